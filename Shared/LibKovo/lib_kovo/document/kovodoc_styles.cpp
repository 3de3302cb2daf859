// The document's styles, layer compositions, user comments and tags.
#include "lib_kovo/document/kovodoc.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/layers/layercomp.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/text/textlayer.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace {

std::string TrimBlanks(const char* text)
{
	std::string result = text != nullptr ? text : "";
	const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
	while (!result.empty() && blank(result.back()))
		result.pop_back();
	size_t start = 0;
	while (start < result.size() && blank(result[start]))
		start++;
	return result.substr(start);
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
	for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
		text.replace(at, from.size(), to);
}

void AppendTags(const char* tags, VD_StringList& list)
{
	if (tags == nullptr || tags[0] == '\0')
		return;
	const char* start = tags;
	for (;;) {
		const char* comma = std::strchr(start, ',');
		if (comma == nullptr) {
			list.Append(start);
			return;
		}
		list.Append(std::string(start, comma).c_str());
		start = comma + 1;
	}
}

// The shapes of a vector layer, or of a text layer's own vector layer; null for other kinds.
K_Mesh* ShapesOf(const KovoLayer& layer)
{
	if (layer.LayerType() == LT_VECTOR)
		return static_cast<const MeshLayer&>(layer).Mesh();
	if (layer.LayerType() == LT_TEXT) {
		const MeshLayer* inner = static_cast<const TextLayer&>(layer).TextMeshLayer();
		return inner != nullptr ? inner->Mesh() : nullptr;
	}
	return nullptr;
}

// A negative width key ends as 1 once divided by the width.
void ReplaceNegativeKeys(AnimVal& channel, float width)
{
	for (int32_t id = 0; id < channel.CountKeys(); id++) {
		if (channel.GetValueByID(id) < 0.0f)
			channel.SetValueByID(id, width);
	}
	for (int32_t i = 0; i < channel.CountActions(); i++)
		ReplaceNegativeKeys(static_cast<AnimVal&>(*channel.Action(i)), width);
}

// Older files stored absolute point widths; they become fractions of the line width of the
// first outlined shape that uses the point, or of the default line width.
void ConvertOldWidths(K_Mesh& mesh)
{
	std::unordered_set<K_Point*> converted;
	const auto convert = [&converted](K_Point* point, float width) {
		if (point == nullptr || !converted.insert(point).second)
			return;
		if (width > 0.0f)
			ReplaceNegativeKeys(point->fWidth, width);
		point->fWidth.DivideValues(width);
	};
	for (int32_t i = 0; i < mesh.CountShapes(); i++) {
		const K_Shape* shape = mesh.Shape(i);
		if (!shape->fHasOutline)
			continue;
		float width = shape->fMyStyle.fLineWidth;
		if (!shape->fMyStyle.fDefineLineWidth) {
			if (shape->fInheritedStyle != nullptr && shape->fInheritedStyle->fDefineLineWidth)
				width = shape->fInheritedStyle->fLineWidth;
			if (shape->fInheritedStyle2 != nullptr && shape->fInheritedStyle2->fDefineLineWidth)
				width = shape->fInheritedStyle2->fLineWidth;
		}
		for (int32_t e = 0; e < shape->CountEdges(); e++) {
			int32_t curveID = 0;
			int32_t segment = 0;
			shape->GetEdge(e, curveID, segment);
			const K_Curve* curve = mesh.Curve(curveID);
			if (curve == nullptr || segment < 0 || segment >= curve->CountPoints())
				continue;
			convert(curve->Point(segment), width);
			int32_t next = segment + 1;
			if (next >= curve->CountPoints())
				next = curve->fClosed ? 0 : -1;
			if (next >= 0)
				convert(curve->Point(next), width);
		}
	}
	const float defaultWidth = KovoModelState::Instance().kovoLineWidth;
	for (int32_t i = 0; i < mesh.CountPoints(); i++)
		convert(mesh.Point(i), defaultWidth);
}

bool CompNameLess(const std::unique_ptr<LayerComp>& a, const std::unique_ptr<LayerComp>& b)
{
	return std::strcmp(a->Name(), b->Name()) < 0;
}

} // namespace

K_Style* KovoDoc::StyleByID(int32_t index) const
{
	if (index < 0 || index >= CountStyles())
		return nullptr;
	return fStyles[index].get();
}

K_Style* KovoDoc::Style(const char* key) const
{
	if (key == nullptr)
		return nullptr;
	for (const std::unique_ptr<K_Style>& style : fStyles) {
		if (std::strcmp(style->fUUID.Buffer(), key) == 0)
			return style.get();
	}
	for (const std::unique_ptr<K_Style>& style : fStyles) {
		if (std::strcmp(style->fName.Buffer(), key) == 0)
			return style.get();
	}
	return nullptr;
}

int32_t KovoDoc::StyleIndex(const K_Style* style) const
{
	for (int32_t i = 0; i < CountStyles(); i++) {
		if (fStyles[i].get() == style)
			return i;
	}
	return -1;
}

void KovoDoc::AddStyle(std::unique_ptr<K_Style> style)
{
	if (style == nullptr)
		return;
	fStyles.push_back(std::move(style));
	_Notify(kDocStylesChangedNotification);
}

void KovoDoc::_StylesChanged(const char* oldName, const char* newName) const
{
	std::unique_ptr<VD_Message> message = _NewNotification(kDocStylesChangedNotification);
	if (oldName != nullptr || newName != nullptr) {
		message->Set("OldName", oldName != nullptr ? oldName : "");
		message->Set("NewName", newName != nullptr ? newName : "");
	}
	VD_NotificationCenter::NotifyAndDelete(std::move(message));
}

std::unique_ptr<K_Style> KovoDoc::RemoveStyle(K_Style* style, KovoLayer* layer)
{
	if (layer != nullptr) {
		if (layer->IsGroupType()) {
			const auto* group = static_cast<const GroupLayer*>(layer);
			for (int32_t i = 0; i < group->CountLayers(); i++)
				RemoveStyle(style, group->Layer(i));
		} else if (K_Mesh* mesh = ShapesOf(*layer)) {
			if (layer->LayerType() == LT_TEXT && style != nullptr) {
				auto* text = static_cast<TextLayer*>(layer);
				if (text->TextSettings().InheritedStyle1 == style->fUUID)
					text->TextSettings().InheritedStyle1.Set("");
				if (text->TextSettings().InheritedStyle2 == style->fUUID)
					text->TextSettings().InheritedStyle2.Set("");
			}
			for (int32_t i = 0; i < mesh->CountShapes(); i++) {
				K_Shape* shape = mesh->Shape(i);
				if (shape->fInheritedStyle == style) {
					shape->fInheritedStyle = nullptr;
					shape->fInheritedStyleName.Set("");
				}
				if (shape->fInheritedStyle2 == style) {
					shape->fInheritedStyle2 = nullptr;
					shape->fInheritedStyleName2.Set("");
				}
			}
		}
		_StylesChanged();
		return nullptr;
	}

	for (int32_t i = 0; i < CountLayers(); i++)
		RemoveStyle(style, fRoot->Layer(i));
	std::unique_ptr<K_Style> removed;
	const int32_t index = StyleIndex(style);
	if (index >= 0) {
		removed = std::move(fStyles[index]);
		fStyles.erase(fStyles.begin() + index);
	}
	RelinkStyles(nullptr, false, true);
	_StylesChanged();
	return removed;
}

void KovoDoc::RenameStyle(const char* oldName, const char* newName, KovoLayer* layer)
{
	const std::string from = oldName != nullptr ? oldName : "";
	if (layer != nullptr) {
		if (layer->IsGroupType()) {
			const auto* group = static_cast<const GroupLayer*>(layer);
			for (int32_t i = 0; i < group->CountLayers(); i++)
				RenameStyle(oldName, newName, group->Layer(i));
		} else if (K_Mesh* mesh = ShapesOf(*layer)) {
			const char* to = newName != nullptr ? newName : "";
			for (int32_t i = 0; i < mesh->CountShapes(); i++) {
				K_Shape* shape = mesh->Shape(i);
				if (from == shape->fInheritedStyleName.Buffer())
					shape->fInheritedStyleName.Set(to);
				if (from == shape->fInheritedStyleName2.Buffer())
					shape->fInheritedStyleName2.Set(to);
			}
			if (layer->LayerType() == LT_TEXT && newName != nullptr) {
				auto* text = static_cast<TextLayer*>(layer);
				if (from == text->TextSettings().InheritedStyle1.Buffer())
					text->TextSettings().InheritedStyle1.Set(newName);
				if (from == text->TextSettings().InheritedStyle2.Buffer())
					text->TextSettings().InheritedStyle2.Set(newName);
			}
		}
		_StylesChanged(oldName, newName);
		return;
	}

	for (int32_t i = 0; i < CountLayers(); i++)
		RenameStyle(oldName, newName, fRoot->Layer(i));
	RelinkStyles(nullptr, false, true);
	_StylesChanged(oldName, newName);
}

void KovoDoc::RelinkStyles(KovoLayer* layer, bool oldWidths, bool notify)
{
	if (layer != nullptr) {
		if (layer->IsGroupType()) {
			const auto* group = static_cast<const GroupLayer*>(layer);
			for (int32_t i = 0; i < group->CountLayers(); i++)
				RelinkStyles(group->Layer(i), oldWidths, notify);
			return;
		}
		K_Mesh* mesh = ShapesOf(*layer);
		if (mesh == nullptr)
			return;
		const auto relink = [this](VD_String& reference, K_Style*& pointer) {
			if (reference.IsEmpty()) {
				pointer = nullptr;
				return;
			}
			pointer = Style(reference.Buffer());
			if (pointer != nullptr)
				reference.Set(pointer->fUUID.Buffer());
		};
		for (int32_t i = 0; i < mesh->CountShapes(); i++) {
			K_Shape* shape = mesh->Shape(i);
			relink(shape->fInheritedStyleName, shape->fInheritedStyle);
			relink(shape->fInheritedStyleName2, shape->fInheritedStyle2);
		}
		if (oldWidths)
			ConvertOldWidths(*mesh);
		return;
	}

	KovoModelState& state = KovoModelState::Instance();
	if (notify && !fEditedStyleName.empty()) {
		K_Style* edited = Style(fEditedStyleName.c_str());
		state.styleWndStyle = edited;
		if (edited != nullptr)
			_Notify(kDocStyleRelinkedNotification);
	}
	for (int32_t i = 0; i < CountLayers(); i++)
		RelinkStyles(fRoot->Layer(i), oldWidths, notify);
	if (notify) {
		for (K_Shape* shape : state.styleWndShapes) {
			if (shape == nullptr)
				continue;
			shape->fInheritedStyle = shape->fInheritedStyleName.IsEmpty()
			    ? nullptr
			    : Style(shape->fInheritedStyleName.Buffer());
			shape->fInheritedStyle2 = shape->fInheritedStyleName2.IsEmpty()
			    ? nullptr
			    : Style(shape->fInheritedStyleName2.Buffer());
		}
	}
}

void KovoDoc::ForgetBrushes(KovoLayer* layer)
{
	if (layer == nullptr) {
		for (const std::unique_ptr<K_Style>& style : fStyles)
			style->ForgetBrush();
		for (int32_t i = 0; i < CountLayers(); i++)
			ForgetBrushes(fRoot->Layer(i));
		return;
	}
	if (layer->IsGroupType()) {
		const auto* group = static_cast<const GroupLayer*>(layer);
		for (int32_t i = 0; i < group->CountLayers(); i++)
			ForgetBrushes(group->Layer(i));
		return;
	}
	if (K_Mesh* mesh = ShapesOf(*layer)) {
		for (int32_t i = 0; i < mesh->CountShapes(); i++)
			mesh->Shape(i)->fMyStyle.ForgetBrush();
	}
}

bool KovoDoc::IsStyleUsed(const K_Style* style, const KovoLayer* layer) const
{
	if (layer == nullptr) {
		for (int32_t i = 0; i < CountLayers(); i++) {
			if (IsStyleUsed(style, fRoot->Layer(i)))
				return true;
		}
		return false;
	}
	if (layer->IsGroupType()) {
		const auto* group = static_cast<const GroupLayer*>(layer);
		for (int32_t i = 0; i < group->CountLayers(); i++) {
			if (IsStyleUsed(style, group->Layer(i)))
				return true;
		}
		return false;
	}
	if (layer->LayerType() == LT_TEXT) {
		const auto* text = static_cast<const TextLayer*>(layer);
		const InsertTextParams& settings = text->TextSettings();
		if (style == nullptr)
			return !settings.InheritedStyle1.IsEmpty() || !settings.InheritedStyle2.IsEmpty();
		return settings.InheritedStyle1 == style->fUUID || settings.InheritedStyle2 == style->fUUID;
	}
	if (layer->LayerType() != LT_VECTOR)
		return false;
	const K_Mesh* mesh = ShapesOf(*layer);
	if (mesh == nullptr)
		return false;
	for (int32_t i = 0; i < mesh->CountShapes(); i++) {
		const K_Shape* shape = mesh->Shape(i);
		if (style == nullptr) {
			if (shape->fInheritedStyle != nullptr || shape->fInheritedStyle2 != nullptr)
				return true;
		} else if (shape->fInheritedStyle == style || shape->fInheritedStyle2 == style) {
			return true;
		}
	}
	return false;
}

LayerComp* KovoDoc::GetLayerComp(int32_t index) const
{
	if (index < 0 || index >= CountLayerComps())
		return nullptr;
	return fLayerComps[index].get();
}

int32_t KovoDoc::LayerCompIndex(const LayerComp* comp) const
{
	for (int32_t i = 0; i < CountLayerComps(); i++) {
		if (fLayerComps[i].get() == comp)
			return i;
	}
	return -1;
}

LayerComp* KovoDoc::LayerCompByUUID(const char* uuid) const
{
	if (uuid == nullptr)
		return nullptr;
	for (const std::unique_ptr<LayerComp>& comp : fLayerComps) {
		if (std::strcmp(comp->UUID(), uuid) == 0)
			return comp.get();
	}
	return nullptr;
}

void KovoDoc::AddLayerComp(std::unique_ptr<LayerComp> comp)
{
	if (comp != nullptr) {
		fLayerComps.push_back(std::move(comp));
		SortLayerComps();
	}
	MarkModified();
}

LayerComp* KovoDoc::AddLayerCompWithName(const char* name)
{
	if (name == nullptr || name[0] == '\0')
		return nullptr;
	auto owned = std::make_unique<LayerComp>();
	owned->SetName(name);
	LayerComp* comp = owned.get();
	AddLayerComp(std::move(owned));

	std::unique_ptr<VD_Message> message = _NewNotification(kDocLayerCompAddedNotification);
	message->Set("LayerComp", std::to_string(reinterpret_cast<intptr_t>(comp)).c_str());
	VD_NotificationCenter::NotifyAndDelete(std::move(message));
	return comp;
}

void KovoDoc::DeleteLayerComp(int32_t index)
{
	if (index < 0 || index >= CountLayerComps())
		return;
	fLayerComps.erase(fLayerComps.begin() + index);
	MarkModified();
}

void KovoDoc::SortLayerComps()
{
	std::stable_sort(fLayerComps.begin(), fLayerComps.end(), CompNameLess);
	fLayerCompsSorted = true;
}

void KovoDoc::CleanLayerComps()
{
	if (fLayerComps.empty())
		return;
	VD_StringList present;
	for (int32_t i = 0; i < CountLayers(); i++)
		AppendLayerUUIDs(fRoot->Layer(i), present);
	present.Sort();
	for (const std::unique_ptr<LayerComp>& comp : fLayerComps) {
		VD_StringList gone;
		for (int32_t i = 0; i < comp->CountLayers(); i++) {
			const char* uuid = comp->LayerID(i);
			if (present.IndexOf(uuid) < 0)
				gone.Append(uuid);
		}
		comp->RemoveLayerIDs(gone);
	}
}

bool KovoDoc::LayerCompsAdoptLayer(const KovoLayer* layer)
{
	bool changed = false;
	for (const std::unique_ptr<LayerComp>& comp : fLayerComps)
		changed = comp->AutoAddChildLayers(this, layer) || changed;
	return changed;
}

void KovoDoc::ApplyLayerComp(const LayerComp* comp, int32_t mode)
{
	if (comp == nullptr)
		return;
	for (int32_t i = 0; i < CountLayers(); i++)
		ApplyLayerComp(comp, mode, fRoot->Layer(i));
}

void KovoDoc::ApplyLayerComp(const LayerComp* comp, int32_t mode, KovoLayer* layer)
{
	if (comp == nullptr || layer == nullptr)
		return;
	if (layer->IsGroupType()) {
		const auto* group = static_cast<const GroupLayer*>(layer);
		for (int32_t i = 0; i < group->CountLayers(); i++)
			ApplyLayerComp(comp, mode, group->Layer(i));
	}
	const bool member = comp->ContainsLayer(layer);
	switch (mode) {
	case 0:
		if (member)
			layer->SetVisible(true);
		break;
	case 1:
		if (member && !layer->IsGroupType())
			layer->SetVisible(false);
		break;
	case 2:
		layer->SetVisible(member);
		break;
	case 3:
		if (member)
			layer->SetShownOnTimeline(true);
		break;
	case 4:
		if (member)
			layer->SetShownOnTimeline(false);
		break;
	case 5:
		layer->SetShownOnTimeline(member);
		break;
	default:
		break;
	}
}

void KovoDoc::SetUserComments(const char* text)
{
	std::string comments = TrimBlanks(text);
	ReplaceAll(comments, ", ", " ");
	std::replace(comments.begin(), comments.end(), ',', ' ');
	fUserComments = comments;
}

void KovoDoc::SetUserTags(const char* text)
{
	fUserTags = TrimBlanks(text);
}

void KovoDoc::StripUserComments()
{
	fUserComments.clear();
	for (int32_t i = CountLayers() - 1; i >= 0; i--) {
		KovoLayer* layer = fRoot->Layer(i);
		if (layer->IsGroupType())
			static_cast<GroupLayer*>(layer)->StripUserComments();
		else
			layer->SetUserComments("");
	}
	MarkModified();
}

void KovoDoc::StripUserTags()
{
	fUserTags.clear();
	for (int32_t i = CountLayers() - 1; i >= 0; i--) {
		KovoLayer* layer = fRoot->Layer(i);
		if (layer->IsGroupType())
			static_cast<GroupLayer*>(layer)->StripUserTags();
		else
			layer->SetUserTags("");
	}
	MarkModified();
}

void KovoDoc::CollectUserTags(VD_StringList& list) const
{
	list.RemoveAll();
	AppendTags(fUserTags.c_str(), list);
	for (int32_t i = CountLayers() - 1; i >= 0; i--) {
		const KovoLayer* layer = fRoot->Layer(i);
		if (layer->IsGroupType())
			static_cast<const GroupLayer*>(layer)->CollectUserTags(list);
		else
			AppendTags(layer->UserTags(), list);
	}
	if (!list.IsSorted())
		list.Sort();
}
