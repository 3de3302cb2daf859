#include "lib_kovo/grouplayer.h"

#include <cassert>
#include <cstring>

#include "vd_lua/lua/vd_console.h"

GroupLayer::GroupLayer() = default;

GroupLayer::GroupLayer(const GroupLayer& other)
    : KovoLayer(other)
    , fPhysicsSwitch(other.fPhysicsSwitch)
    , fUsingBakedPhysics(other.fUsingBakedPhysics)
{
	fLayers.reserve(other.fLayers.size());
	for (const std::unique_ptr<KovoLayer>& child : other.fLayers) {
		fLayers.push_back(child->Clone());
		fLayers.back()->SetParent(this);
	}
}

// Children go first, while they can still see their parent.
GroupLayer::~GroupLayer()
{
	while (!fLayers.empty())
		fLayers.pop_back();
}

const char* GroupLayer::ClassName() const
{
	return "GroupLayer";
}

bool GroupLayer::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (strcmp(name, "GroupLayer") == 0)
		return true;
	return KovoLayer::IsKindOf(name);
}

std::unique_ptr<KovoLayer> GroupLayer::Clone() const
{
	return std::make_unique<GroupLayer>(*this);
}

int32_t GroupLayer::LayerType() const
{
	return LT_GROUP;
}

void GroupLayer::SetDocument(KovoDoc* document)
{
	KovoLayer::SetDocument(document);
	for (const std::unique_ptr<KovoLayer>& child : fLayers)
		child->SetDocument(document);
}

bool GroupLayer::IsMyChild(const KovoLayer* layer) const
{
	for (const std::unique_ptr<KovoLayer>& child : fLayers) {
		if (child.get() == layer || child->IsMyChild(layer))
			return true;
	}
	return false;
}

void GroupLayer::ListFontNames(VD_StringList& list) const
{
	for (const std::unique_ptr<KovoLayer>& child : fLayers)
		child->ListFontNames(list);
}

void GroupLayer::ListBrushNames(VD_StringList& list) const
{
	for (const std::unique_ptr<KovoLayer>& child : fLayers)
		child->ListBrushNames(list);
}

void GroupLayer::ListDataFiles(VD_StringList& list) const
{
	for (const std::unique_ptr<KovoLayer>& child : fLayers)
		child->ListDataFiles(list);
}

bool GroupLayer::AddLayer(std::unique_ptr<KovoLayer> child, bool)
{
	assert(child != nullptr);
	child->SetDocument(Document());
	child->SetParent(this);
	fLayers.push_back(std::move(child));
	return true;
}

KovoLayer* GroupLayer::Layer(int32_t index) const
{
	if (index < 0 || index >= CountLayers()) {
		ConsolePrint("GroupLayer:Layer - out of range");
		return nullptr;
	}
	return fLayers[index].get();
}

bool GroupLayer::IsLayerValid(const KovoLayer* layer) const
{
	for (auto it = fLayers.rbegin(); it != fLayers.rend(); ++it) {
		const KovoLayer* child = it->get();
		if (child == layer)
			return true;
		if (child->IsGroupType() && static_cast<const GroupLayer*>(child)->IsLayerValid(layer))
			return true;
	}
	return false;
}

KovoLayer* GroupLayer::FindLayerByUUID(const char* uuid, bool recursive) const
{
	if (uuid == nullptr)
		return nullptr;
	for (const std::unique_ptr<KovoLayer>& child : fLayers) {
		if (strcmp(child->UUID(), uuid) == 0)
			return child.get();
		if (recursive && child->IsGroupType()) {
			KovoLayer* found
			    = static_cast<const GroupLayer*>(child.get())->FindLayerByUUID(uuid, true);
			if (found != nullptr)
				return found;
		}
	}
	return nullptr;
}

bool GroupLayer::IsPhysicsEnabled(int32_t frame) const
{
	if (frame >= 0)
		return fPhysicsSwitch.GetValue(DocToLayerFrame(frame));
	for (int32_t i = 0; i < fPhysicsSwitch.CountKeys(); i++) {
		if (fPhysicsSwitch.GetValueByID(i))
			return true;
	}
	return false;
}

void GroupLayer::SetCurFrame(int32_t docFrame, bool recordOnly, bool renderMuted)
{
	KovoLayer::SetCurFrame(docFrame, recordOnly, renderMuted);
	for (const auto& child : fLayers)
		child->SetCurFrame(docFrame, recordOnly, renderMuted);
}
