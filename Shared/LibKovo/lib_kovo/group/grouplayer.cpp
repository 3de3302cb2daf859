// The group's life cycle, its child list, lookups, tree-wide operations, settings and channel
// list. Ordering and the frame update live in grouplayer_order.cpp, the file forms in
// grouplayer_io.cpp.
#include "lib_kovo/group/grouplayer.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <string>
#include <unordered_set>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/group/groupcontactlistener.h"
#include "lib_kovo/layers/physicsworld.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_statics.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_lua/lua/vd_console.h"

namespace {

std::atomic<uint64_t> sTreeVersion {0};

// The group's camera starts where the document's does.
constexpr float kDefaultCameraDistance = 3.7320509f;
constexpr float kDefaultCameraZoom = 2.0f;
constexpr float kDefaultGravityY = -10.0f;
// The channel list: two entries of the group's own after the base's two marker entries.
constexpr int32_t kOwnEntries = 2;
constexpr int32_t kFirstOwnEntry = 2;
constexpr int32_t kLayerOrderingID = 10114;
constexpr int32_t kEnablePhysicsID = 10115;

// Appends the comma-separated pieces of a tag text (untrimmed, duplicates kept).
void AppendTags(const char* tags, VD_StringList& list)
{
	if (tags == nullptr || tags[0] == '\0')
		return;
	const std::unique_ptr<VD_StringList> pieces(VD_String(tags).Split(","));
	list.AppendList(*pieces);
}

} // namespace

GroupLayer::GroupLayer()
    : fCameraTrack(VD_Vector3(0.0f, 0.0f, kDefaultCameraDistance))
    , fCameraZoom(kDefaultCameraZoom)
    , fGravity(0.0f, kDefaultGravityY)
{
	fLayers.reserve(4);
	fOrdered.reserve(4);
}

GroupLayer::GroupLayer(const GroupLayer& other)
    : GroupLayer()
{
	KovoLayer::operator=(other);
	fExpanded = other.fExpanded;
	fGroupMask = other.fGroupMask;
	fDepthSorted = other.fDepthSorted;
	fDistanceSorted = other.fDistanceSorted;
	fLayerOrdering = other.fLayerOrdering;
	fPhysicsSwitch = other.fPhysicsSwitch;
	fGravity = other.fGravity;
	fUsingBakedPhysics = other.fUsingBakedPhysics;

	const int32_t docFrame = fCurFrame - TotalTimingOffset();
	// Sorted once, before the last child takes its frame as it always was, and no child joins
	// the layer order, which the source's replaces below: both after each child made copying a
	// big group quadratic.
	const bool ordered = IsLayerOrdered();
	const size_t count = other.fLayers.size();
	fLayers.reserve(count);
	for (size_t i = 0; i < count; i++) {
		std::unique_ptr<KovoLayer> clone = other.fLayers[i]->Clone();
		KovoLayer* child = clone.get();
		child->SetDocument(Document());
		child->SetParent(this);
		fLayers.push_back(std::move(clone));
		_TreeChanged();
		if (i + 1 == count)
			FullDepthSort(nullptr);
		child->SetCurFrame(docFrame, false, false);
		_LetCompositionsAdoptChild();
	}
	if (ordered && count > 0)
		Touch();

	fLayerOrder = other.fLayerOrder;
	fChildrenNotWritten = other.fChildrenNotWritten;
	if (fLayerOrder.CountKeys() > 1)
		fLayerOrdering = true;
	// The children were sorted before the copied layer order arrived.
	if (fChildrenNotWritten || IsLayerOrdered())
		FullDepthSort(nullptr);
	fCameraTrack = other.fCameraTrack;
	fCameraZoom = other.fCameraZoom;
	fCameraRoll = other.fCameraRoll;
	RefreshFromPsd(true, true);
}

GroupLayer::~GroupLayer()
{
	_DropPhysicsWorld();
	DeleteAllLayers();
	// Its address may be taken by a layer made next.
	_TreeChanged();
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
	fSortDocument = document;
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

void GroupLayer::Bounds(VD_BBox& bounds) const
{
	bounds.Clear();
	const int32_t docFrame = fCurFrame - TotalTimingOffset();
	for (const std::unique_ptr<KovoLayer>& child : fLayers) {
		VD_BBox box;
		child->Bounds(box);
		if (box.IsEmpty())
			continue;
		VD_Matrix matrix;
		child->GetLayerTransform(docFrame, matrix, nullptr);
		matrix.Transform(box);
		bounds.AccumulateBBox(box);
		bounds.fEmpty = false;
	}
}

void GroupLayer::BoundsAt(int32_t frame, VD_BBox& bounds) const
{
	bounds.Clear();
	for (const std::unique_ptr<KovoLayer>& child : fLayers) {
		VD_BBox box;
		child->BoundsAt(frame, box);
		if (box.IsEmpty())
			continue;
		VD_Matrix matrix;
		child->GetLayerTransform(frame, matrix, nullptr);
		matrix.Transform(box);
		bounds.AccumulateBBox(box);
		bounds.fEmpty = false;
	}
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

void GroupLayer::FileChanged(const char* path)
{
	for (const std::unique_ptr<KovoLayer>& child : fLayers)
		child->FileChanged(path);
}

int32_t GroupLayer::AnimDuration()
{
	int32_t duration = KovoLayer::AnimDuration();
	for (const std::unique_ptr<KovoLayer>& child : fLayers)
		duration = std::max(duration, child->AnimDuration());
	return duration;
}

void GroupLayer::CollectFiles(
    const char* destination, const VD_StringList* keepPrefixes, bool makeUnique)
{
	KovoLayer::CollectFiles(destination, keepPrefixes, makeUnique);
	for (const std::unique_ptr<KovoLayer>& child : fLayers)
		child->CollectFiles(destination, keepPrefixes, makeUnique);
}

void GroupLayer::AddToLayerTree(std::vector<std::unique_ptr<VD_Message>>& tree)
{
	// Derived kinds wrap these nodes in their own; the group's stay of type 3.
	auto branch = [this](const char* nodeType) {
		auto node = std::make_unique<VD_Message>();
		node->Set("NodeType", nodeType);
		node->Set("LayerType", "3");
		node->Set("BranchName", Name());
		return node;
	};
	tree.push_back(branch("LStart"));
	KovoLayer::AddToLayerTree(tree);
	for (const std::unique_ptr<KovoLayer>& child : fLayers)
		child->AddToLayerTree(tree);
	tree.push_back(branch("LEnd"));
}

bool GroupLayer::HasMissingFiles()
{
	for (const std::unique_ptr<KovoLayer>& child : fLayers) {
		if (child->HasMissingFiles())
			return true;
	}
	return KovoLayer::HasMissingFiles();
}

void GroupLayer::ListMissingFiles(VD_StringList& list)
{
	for (const std::unique_ptr<KovoLayer>& child : fLayers)
		child->ListMissingFiles(list);
	KovoLayer::ListMissingFiles(list);
}

void GroupLayer::ListReferencedDocuments(VD_StringList& list)
{
	KovoLayer::ListReferencedDocuments(list);
	for (const std::unique_ptr<KovoLayer>& child : fLayers)
		child->ListReferencedDocuments(list);
}

void GroupLayer::ListFiles(VD_StringList& list)
{
	KovoLayer::ListFiles(list);
	for (const std::unique_ptr<KovoLayer>& child : fLayers)
		child->ListFiles(list);
}

bool GroupLayer::RefersToFile(const char* text)
{
	if (KovoLayer::RefersToFile(text))
		return true;
	for (const std::unique_ptr<KovoLayer>& child : fLayers) {
		if (child->RefersToFile(text))
			return true;
	}
	return false;
}

int32_t GroupLayer::CountChannels() const
{
	return KovoLayer::CountChannels() + kOwnEntries;
}

void GroupLayer::GetChannelInfo(int32_t index, KovoLayerChannel& record, bool selectedOnly)
{
	if (index < kFirstOwnEntry) {
		KovoLayer::GetChannelInfo(index, record, selectedOnly);
		return;
	}
	if (index >= kFirstOwnEntry + kOwnEntries) {
		KovoLayer::GetChannelInfo(index - kOwnEntries, record, selectedOnly);
		return;
	}
	record.Clear();
	record.lastInGroup = true;
	if (index == kFirstOwnEntry) {
		record.channelID = kLayerOrderingID;
		record.graphable = false;
		if (!record.skipTexts) {
			record.icon = GetResourceImage("lib_kovo/channel_layer_ordering", true);
			record.name.Set(Localize("/Animation/Channels/LayerOrdering=Layer Ordering"));
			record.groupName.Set(Localize("/Animation/Channels/GroupGroup=Group"));
		}
		return;
	}
	record.channelID = kEnablePhysicsID;
	record.switchedByBool = true;
	record.visibilityEntry = true;
	if (!record.skipTexts) {
		record.icon = GetResourceImage("lib_kovo/channel_physics", true);
		record.name.Set(Localize("/Animation/Channels/EnablePhysics=Enable Physics"));
		record.groupName.Set(Localize("/Animation/Channels/PhysicsGroup=Physics"));
	}
}

AnimChannel* GroupLayer::Channel(
    int32_t index, int32_t subIndex, KovoDoc* document, bool selectedOnly)
{
	if (index < kFirstOwnEntry)
		return KovoLayer::Channel(index, subIndex, document, selectedOnly);
	if (index == kFirstOwnEntry)
		return subIndex == 0 ? &fLayerOrder : nullptr;
	if (index == kFirstOwnEntry + 1)
		return subIndex == 0 ? &fPhysicsSwitch : nullptr;
	return KovoLayer::Channel(index - kOwnEntries, subIndex, document, selectedOnly);
}

bool GroupLayer::AddLayer(std::unique_ptr<KovoLayer> child, bool resort)
{
	assert(child != nullptr);
	KovoLayer* added = child.get();
	added->SetDocument(Document());
	added->SetParent(this);
	fLayers.push_back(std::move(child));
	_TreeChanged();
	if (resort)
		FullDepthSort(nullptr);
	// The group's frame is in layer time; the child is given the document frame it stands for.
	// A group being read gives its children their frame once, when the read ends.
	if (!fLoading)
		added->SetCurFrame(fCurFrame - TotalTimingOffset(), false, false);
	InsertIntoLayerOrder(added, CountLayers() - 1);
	_LetCompositionsAdoptChild();
	return true;
}

void GroupLayer::InsertLayer(
    std::unique_ptr<KovoLayer> child, KovoLayer* neighbour, bool after, bool resort)
{
	assert(child != nullptr);
	KovoLayer* inserted = child.get();
	inserted->SetDocument(Document());
	int32_t index = neighbour != nullptr ? IndexOfLayer(neighbour) : -1;
	if (after)
		index++;
	if (index < 0 || index > CountLayers())
		index = CountLayers();
	fLayers.insert(fLayers.begin() + index, std::move(child));
	_TreeChanged();
	inserted->SetParent(this);
	if (resort)
		FullDepthSort(nullptr);
	InsertIntoLayerOrder(inserted, index);
	_LetCompositionsAdoptChild();
	Touch();
}

void GroupLayer::_LetCompositionsAdoptChild()
{
	KovoDoc* document = Document();
	// A file being read brings its compositions with it.
	if (document != nullptr && !fLoading && !document->IsLoading())
		document->LayerCompsAdoptLayer(this);
}

std::unique_ptr<KovoLayer> GroupLayer::RemoveLayer(KovoLayer* child, bool resort)
{
	std::unique_ptr<KovoLayer> removed;
	// Searched from the end, where a group being emptied last first finds each child at once:
	// searching from the front made emptying a group quadratic.
	const auto owned = std::find_if(fLayers.rbegin(), fLayers.rend(),
	    [child](const std::unique_ptr<KovoLayer>& layer) { return layer.get() == child; });
	if (owned != fLayers.rend()) {
		removed = std::move(*owned);
		fLayers.erase(std::next(owned).base());
		_TreeChanged();
		// The drawing order must never keep a layer the group no longer owns; it holds each
		// child at most once.
		const auto drawn = std::find(fOrdered.rbegin(), fOrdered.rend(), child);
		if (drawn != fOrdered.rend())
			fOrdered.erase(std::next(drawn).base());
		removed->SetParent(nullptr);
	}
	if (child != nullptr && !fLoading)
		_RemoveFromLayerOrder(child->UUID());
	if (resort)
		FullDepthSort(nullptr);
	Touch();
	return removed;
}

VD_String GroupLayer::DescribeTree() const
{
	std::string text;
	for (auto it = fLayers.rbegin(); it != fLayers.rend(); ++it) {
		const KovoLayer* child = it->get();
		text += child->Describe();
		text += '\n';
		if (child->IsGroupType())
			text += static_cast<const GroupLayer*>(child)->DescribeTree().Buffer();
	}
	return VD_String(text.c_str());
}

void GroupLayer::DeleteAllLayers()
{
	fOrdered.clear();
	// Last first, each child leaving the list before it is deleted.
	while (!fLayers.empty()) {
		std::unique_ptr<KovoLayer> child = std::move(fLayers.back());
		fLayers.pop_back();
		_TreeChanged();
		child.reset();
	}
}

KovoLayer* GroupLayer::Layer(int32_t index) const
{
	if (index < 0 || index >= CountLayers()) {
		ConsolePrintError("GroupLayer:Layer - out of range");
		return nullptr;
	}
	return fLayers[index].get();
}

KovoLayer* GroupLayer::LayerByDepth(int32_t index) const
{
	if (index < 0 || index >= CountLayersByDepth()) {
		ConsolePrintError("GroupLayer:LayerByDepth - out of range");
		return nullptr;
	}
	return fOrdered[index];
}

KovoLayer* GroupLayer::LayerByName(const char* name) const
{
	const char* wanted = name != nullptr ? name : "";
	for (const std::unique_ptr<KovoLayer>& child : fLayers) {
		if (strcmp(child->Name(), wanted) == 0)
			return child.get();
	}
	return nullptr;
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

int32_t GroupLayer::IndexOfLayer(const KovoLayer* layer) const
{
	for (int32_t i = 0; i < CountLayers(); i++) {
		if (fLayers[i].get() == layer)
			return i;
	}
	return -1;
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

bool GroupLayer::IsLayerValid(const char* uuid) const
{
	if (uuid == nullptr)
		return false;
	for (auto it = fLayers.rbegin(); it != fLayers.rend(); ++it) {
		const KovoLayer* child = it->get();
		if (strcmp(child->UUID(), uuid) == 0)
			return true;
		if (child->IsGroupType() && static_cast<const GroupLayer*>(child)->IsLayerValid(uuid))
			return true;
	}
	return false;
}

KovoLayer* GroupLayer::LayerByAbsoluteID(int32_t id, int32_t& counter) const
{
	for (const std::unique_ptr<KovoLayer>& child : fLayers) {
		counter++;
		if (counter == id)
			return child.get();
		if (child->IsGroupType()) {
			KovoLayer* found
			    = static_cast<const GroupLayer*>(child.get())->LayerByAbsoluteID(id, counter);
			if (found != nullptr)
				return found;
		}
	}
	return nullptr;
}

int32_t GroupLayer::LayerAbsoluteID(const KovoLayer* layer, int32_t& counter) const
{
	for (const std::unique_ptr<KovoLayer>& child : fLayers) {
		counter++;
		if (child.get() == layer)
			return counter;
		if (child->IsGroupType()) {
			const int32_t found
			    = static_cast<const GroupLayer*>(child.get())->LayerAbsoluteID(layer, counter);
			if (found != -1)
				return found;
		}
	}
	return -1;
}

void GroupLayer::CollectLayers(VD_ArrayList& list) const
{
	for (const std::unique_ptr<KovoLayer>& child : fLayers) {
		list.Append(child.get());
		if (child->IsGroupType())
			static_cast<const GroupLayer*>(child.get())->CollectLayers(list);
	}
}

uint64_t GroupLayer::TreeVersion()
{
	return sTreeVersion.load(std::memory_order_acquire);
}

void GroupLayer::_TreeChanged()
{
	sTreeVersion.fetch_add(1, std::memory_order_acq_rel);
}

void GroupLayer::CollectUserTags(VD_StringList& list) const
{
	AppendTags(UserTags(), list);
	for (auto it = fLayers.rbegin(); it != fLayers.rend(); ++it) {
		const KovoLayer* child = it->get();
		if (child->IsGroupType())
			static_cast<const GroupLayer*>(child)->CollectUserTags(list);
		else
			AppendTags(child->UserTags(), list);
	}
}

namespace {

// The children from the last, each subtree before the next child: a uuid already seen is renewed,
// the others join the set.
void GroupLayerRenewSeenUUIDs(const GroupLayer& group, std::unordered_set<std::string>& seen)
{
	for (int32_t i = group.CountLayers() - 1; i >= 0; i--) {
		KovoLayer* child = group.Layer(i);
		if (!seen.insert(child->UUID()).second)
			child->SetUUID(NewUuidText().Buffer());
		if (child->IsGroupType())
			GroupLayerRenewSeenUUIDs(static_cast<const GroupLayer&>(*child), seen);
	}
}

} // namespace

void GroupLayer::MakeUUIDsUnique(VD_StringList& uuids)
{
	// Looked up in a set: sorting the list again after each new uuid made this quadratic.
	std::unordered_set<std::string> seen;
	for (int32_t i = 0; i < uuids.Count(); i++)
		seen.insert(uuids.StringAt(i));
	const std::unordered_set<std::string> before = seen;
	GroupLayerRenewSeenUUIDs(*this, seen);
	for (const std::string& uuid : seen) {
		if (before.count(uuid) == 0)
			uuids.Append(uuid.c_str());
	}
	uuids.Sort();
}

void GroupLayer::StripUserComments()
{
	SetUserComments("");
	for (const std::unique_ptr<KovoLayer>& child : fLayers) {
		if (child->IsGroupType())
			static_cast<GroupLayer*>(child.get())->StripUserComments();
		else
			child->SetUserComments("");
	}
}

void GroupLayer::StripUserTags()
{
	SetUserTags("");
	for (const std::unique_ptr<KovoLayer>& child : fLayers) {
		if (child->IsGroupType())
			static_cast<GroupLayer*>(child.get())->StripUserTags();
		else
			child->SetUserTags("");
	}
}

void GroupLayer::SetGroupMask(int32_t mode)
{
	fGroupMask = mode;
	if (fOrdered.empty())
		return;
	KovoLayer* bottom = fOrdered.front();
	switch (mode) {
	case GROUP_MASK_HIDE_ALL:
		bottom->SetMaskingMode(MM_ADD_MASK);
		break;
	case GROUP_MASK_SHOW_ALL:
		bottom->SetMaskingMode(MM_SUB_MASK_INVIS);
		break;
	case GROUP_MASK_NONE:
		bottom->SetMaskingMode(MM_MASKED);
		break;
	default:
		break;
	}
}

void GroupLayer::SetDepthSorted(bool on)
{
	fDepthSorted = on;
	FullDepthSort(nullptr);
}

void GroupLayer::EnableLayerOrdering(bool on)
{
	fLayerOrdering = on;
	if (!on)
		fLayerOrder.Clear(TotalTimingOffset());
}

bool GroupLayer::IsPhysicsEnabledWithin(int32_t first, int32_t last) const
{
	first = std::max(first, 0);
	if (last < first)
		return false;
	if (IsPhysicsEnabled(first) || (first < 1 && last >= 1 && IsPhysicsEnabled(1)))
		return true;
	// Between keys the switch holds its value and document frames map to layer frames in
	// order, so it can only turn on at a key.
	const int64_t offset = TotalTimingOffset();
	for (int32_t i = 0; i < fPhysicsSwitch.CountKeys(); i++) {
		const int32_t mode = fPhysicsSwitch.GetKeyInterpModeByID(i);
		if (mode == INTERP_CYCLE || mode == INTERP_POSE)
			return true;
		if (!fPhysicsSwitch.GetValueByID(i))
			continue;
		const int64_t docFrame = int64_t(fPhysicsSwitch.GetKeyWhen(i)) - offset;
		if (docFrame > first && docFrame <= last && IsPhysicsEnabled(int32_t(docFrame)))
			return true;
	}
	return false;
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
