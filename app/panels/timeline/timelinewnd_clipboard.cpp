// The Timeline panel's key clipboard: the selected keys written as whole copies of the layers
// and document channels that own them, pasted back at the current frame (also into other
// layers and documents), and cleared from their channels.
#include <algorithm>
#include <string>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/animbool.h"
#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/layers/layerfactory.h"
#include "panels/timeline/timelinewnd.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/views/vd_layer.h"

namespace {

constexpr int32_t kKeyClipboardFormat = 1040;
constexpr int32_t kKeyClipboardNoBase = 1000000;
constexpr int32_t kKeyClipboardAllChannels = 10026;
constexpr int32_t kKeyClipboardFirstBone = 10053;
constexpr int32_t kKeyClipboardLastBone = 10105;
constexpr int32_t kKeyClipboardDocumentMarkers = 10130;
constexpr int32_t kKeyClipboardLastDocument = 10134;
// Layers of different kinds pair at most this many channel-list entries.
constexpr int32_t kKeyClipboardForeignPairs = 31;

bool KeyClipboardIsDocumentChannel(int32_t id)
{
	return id >= kKeyClipboardDocumentMarkers && id <= kKeyClipboardLastDocument;
}

// Where pasted keys go and which values a relative paste measures from: a key at source frame
// f lands on f + shift; the source's reference value is at sourceRef, the target's (and the
// key a relative paste adds first) at targetRef.
struct KeyClipboardPlacement {
	int32_t shift = 0;
	int32_t sourceRef = 0;
	int32_t targetRef = 0;
	bool relative = false;
};

template <typename T> T KeyClipboardShifted(const T& value, const T&, const T&)
{
	return value;
}

template <> float KeyClipboardShifted(const float& value, const float& from, const float& to)
{
	return value + (to - from);
}

template <>
VD_Vector2 KeyClipboardShifted(
    const VD_Vector2& value, const VD_Vector2& from, const VD_Vector2& to)
{
	return value + (to - from);
}

template <>
VD_Vector3 KeyClipboardShifted(
    const VD_Vector3& value, const VD_Vector3& from, const VD_Vector3& to)
{
	return value + (to - from);
}

template <typename T>
void KeyClipboardPasteTyped(
    AnimChannel& targetChannel, AnimChannel& sourceChannel, const KeyClipboardPlacement& place)
{
	auto& target = static_cast<AnimTypedChannel<T>&>(targetChannel);
	auto& source = static_cast<AnimTypedChannel<T>&>(sourceChannel);
	std::vector<int32_t> selected;
	for (int32_t id = 0; id < source.CountKeys(); id++) {
		if (source.IsKeySelectedByID(id))
			selected.push_back(id);
	}
	if (selected.empty())
		return;
	const T sourceRef = source.GetValue(place.sourceRef);
	const T targetRef = target.GetValue(place.targetRef);
	if (place.relative)
		target.AddKey(place.targetRef);
	for (int32_t id : selected) {
		const int32_t frame = source.GetKeyWhen(id) + place.shift;
		const T value = source.GetValueByID(id);
		target.SetValue(
		    frame, place.relative ? KeyClipboardShifted<T>(value, sourceRef, targetRef) : value);
		InterpSetting interp;
		source.GetKeyInterpByID(id, interp);
		target.SetKeyInterp(frame, interp);
		target.SetKeySelected(frame, false);
	}
}

// One channel's selected keys onto a channel of the same kind.
void KeyClipboardPasteChannel(
    AnimChannel& target, AnimChannel& source, const KeyClipboardPlacement& place)
{
	if (source.ChannelType() != target.ChannelType())
		return;
	switch (source.ChannelType()) {
	case CHANNEL_VAL:
		KeyClipboardPasteTyped<float>(target, source, place);
		break;
	case CHANNEL_VEC2:
		KeyClipboardPasteTyped<VD_Vector2>(target, source, place);
		break;
	case CHANNEL_COLOR:
		KeyClipboardPasteTyped<VD_ColorVector>(target, source, place);
		break;
	case CHANNEL_BOOL:
		KeyClipboardPasteTyped<bool>(target, source, place);
		break;
	case CHANNEL_STRING:
		KeyClipboardPasteTyped<VD_String>(target, source, place);
		break;
	case CHANNEL_VEC3:
		KeyClipboardPasteTyped<VD_Vector3>(target, source, place);
		break;
	default:
		break;
	}
}

template <typename V>
bool KeyClipboardPasteSplit(AnimChannel& target, AnimChannel& source, int32_t dimensions,
    const KeyClipboardPlacement& place)
{
	auto& splitTarget = static_cast<V&>(target);
	auto& splitSource = static_cast<V&>(source);
	if (!splitTarget.AreDimensionsSplit() || !splitSource.AreDimensionsSplit())
		return false;
	for (int32_t d = 0; d < dimensions; d++) {
		AnimVal* to = splitTarget.DimensionChannel(d);
		AnimVal* from = splitSource.DimensionChannel(d);
		if (to != nullptr && from != nullptr)
			KeyClipboardPasteChannel(*to, *from, place);
	}
	return true;
}

// A vector channel split on both sides goes dimension by dimension, anything else whole.
void KeyClipboardPastePair(
    AnimChannel& target, AnimChannel& source, const KeyClipboardPlacement& place)
{
	if (source.ChannelType() != target.ChannelType())
		return;
	if (source.ChannelType() == CHANNEL_VEC3
	    && KeyClipboardPasteSplit<AnimVec3>(target, source, 3, place))
		return;
	if (source.ChannelType() == CHANNEL_VEC2
	    && KeyClipboardPasteSplit<AnimVec2>(target, source, 2, place))
		return;
	KeyClipboardPasteChannel(target, source, place);
}

KovoLayerChannel KeyClipboardInfo(KovoLayer& layer, int32_t index)
{
	KovoLayerChannel info;
	info.skipTexts = true;
	layer.GetChannelInfo(index, info, true);
	return info;
}

// The channel lists walked from their second-last entries down in step.
void KeyClipboardPasteChannels(
    KovoLayer& target, KovoLayer& source, KovoDoc* document, const KeyClipboardPlacement& place)
{
	const bool sameKind = target.LayerType() == source.LayerType();
	int32_t walked = 0;
	for (int32_t j = source.CountChannels() - 2, k = target.CountChannels() - 2; j >= 0 && k >= 0;
	     j--, k--) {
		if (!sameKind && walked >= kKeyClipboardForeignPairs)
			break;
		walked++;
		const KovoLayerChannel from = KeyClipboardInfo(source, j);
		const KovoLayerChannel to = KeyClipboardInfo(target, k);
		const int32_t id = from.channelID;
		if (id != to.channelID || id == kKeyClipboardAllChannels
		    || (id >= kKeyClipboardFirstBone && id <= kKeyClipboardLastBone)
		    || KeyClipboardIsDocumentChannel(id) || from.selectionBased || from.subChannelCount < 1)
			continue;
		for (int32_t sub = 0; sub < from.subChannelCount; sub++) {
			AnimChannel* s = source.Channel(j, sub, nullptr, true);
			AnimChannel* d = target.Channel(k, sub, document, true);
			if (s != nullptr && d != nullptr)
				KeyClipboardPastePair(*d, *s, place);
		}
	}
}

K_Skeleton* KeyClipboardSkeleton(KovoLayer& layer)
{
	if (layer.LayerType() != LT_BONE && layer.LayerType() != LT_SWITCH)
		return nullptr;
	auto* bones = dynamic_cast<BoneLayer*>(&layer);
	return bones != nullptr ? bones->Skeleton() : nullptr;
}

std::vector<AnimChannel*> KeyClipboardBoneChannels(K_Bone& bone)
{
	return {&bone.fPhysicsMotorSpeed, &bone.fAnimPos, &bone.fAnimAngle, &bone.fAnimScale,
	    &bone.fFlipH, &bone.fFlipV, &bone.fTargetBone, &bone.fAnimParent, &bone.fIKLock,
	    &bone.fIKParentTarget, &bone.fIKGlobalAngle, &bone.fBoneDynamics};
}

bool KeyClipboardListed(const std::vector<int32_t>& list, int32_t id)
{
	return std::find(list.begin(), list.end(), id) != list.end();
}

int32_t KeyClipboardChildCount(const K_Skeleton& skeleton, int32_t id)
{
	int32_t count = 0;
	for (int32_t i = 0; i < skeleton.CountBones(); i++) {
		const K_Bone* bone = skeleton.Bone(i);
		if (bone != nullptr && bone->fParent == id)
			count++;
	}
	return count;
}

// One unbranched chain: exactly one bone without its parent in the list, none with more than
// one child in the skeleton. On success the list is reordered parents first.
bool KeyClipboardChain(const K_Skeleton& skeleton, std::vector<int32_t>& list)
{
	int32_t start = -1;
	for (int32_t id : list) {
		if (KeyClipboardChildCount(skeleton, id) > 1)
			return false;
		if (!KeyClipboardListed(list, skeleton.Bone(id)->fParent)) {
			if (start >= 0)
				return false;
			start = id;
		}
	}
	if (start < 0)
		return false;
	std::vector<int32_t> ordered {start};
	while (ordered.size() < list.size()) {
		int32_t next = -1;
		for (int32_t id : list) {
			if (skeleton.Bone(id)->fParent == ordered.back() && !KeyClipboardListed(ordered, id))
				next = id;
		}
		if (next < 0)
			return false;
		ordered.push_back(next);
	}
	list = ordered;
	return true;
}

void KeyClipboardPasteBones(
    KovoLayer& target, KovoLayer& source, const KeyClipboardPlacement& place)
{
	K_Skeleton* to = KeyClipboardSkeleton(target);
	K_Skeleton* from = KeyClipboardSkeleton(source);
	if (to == nullptr || from == nullptr)
		return;
	std::vector<int32_t> sources;
	for (int32_t i = 0; i < from->CountBones(); i++) {
		const K_Bone* bone = from->Bone(i);
		if (bone != nullptr && bone->HasSelectedKeys())
			sources.push_back(i);
	}
	std::vector<int32_t> targets;
	for (int32_t i = 0; i < to->CountBones(); i++) {
		const K_Bone* bone = to->Bone(i);
		if (bone != nullptr && bone->fSelected)
			targets.push_back(i);
	}
	std::vector<std::pair<K_Bone*, K_Bone*>> pairs;
	bool paired = false;
	if (!sources.empty() && sources.size() == targets.size()) {
		if (sources.size() == 1
		    || (KeyClipboardChain(*from, sources) && KeyClipboardChain(*to, targets))) {
			for (size_t i = 0; i < sources.size(); i++)
				pairs.emplace_back(from->Bone(sources[i]), to->Bone(targets[i]));
			paired = true;
		}
	}
	if (!paired) {
		for (int32_t id : sources) {
			K_Bone* bone = from->Bone(id);
			if (bone->fName.IsEmpty())
				continue;
			if (K_Bone* namesake = to->BoneByName(bone->fName.Buffer()))
				pairs.emplace_back(bone, namesake);
		}
	}
	for (auto& [sourceBone, targetBone] : pairs) {
		const std::vector<AnimChannel*> s = KeyClipboardBoneChannels(*sourceBone);
		const std::vector<AnimChannel*> d = KeyClipboardBoneChannels(*targetBone);
		for (size_t c = 0; c < s.size(); c++)
			KeyClipboardPasteChannel(*d[c], *s[c], place);
	}
}

std::unique_ptr<KovoLayer> KeyClipboardReadLayer(
    KovoDocReader& reader, int32_t type, const char* key, KovoDoc* document, bool& read)
{
	read = false;
	if (type <= 0)
		return nullptr;
	std::unique_ptr<KovoLayer> layer = CreateLayerByType(type);
	// The factory falls back to some layer for an id it does not know.
	if (layer == nullptr || layer->LayerType() != type)
		return nullptr;
	layer->SetDocument(document);
	bool present = false;
	reader.ReadObject(key, false, [&]() {
		present = true;
		read = layer->ReadJSONObject(reader);
	});
	// An absent layer object leaves the new layer with its defaults.
	if (!present)
		read = true;
	return layer;
}

} // namespace

// #pragma mark - Format

void TimelineWnd::WriteKeySelection(KovoDocWriter& writer, KovoLayer* current)
{
	if (current == nullptr || fDocument == nullptr)
		return;
	writer.WriteInt("version", kKeyClipboardFormat);
	writer.WriteInt("sel_type", current->LayerType());
	current->WriteJSONObject(writer, "sel_layer");
	writer.WriteString("pose", current->CurrentAction());
	const std::pair<const char*, const AnimChannel*> channels[] = {
	    {"camera_track", &fDocument->fCameraTrack}, {"camera_zoom", &fDocument->fCameraZoom},
	    {"camera_roll", &fDocument->fCameraRoll}, {"camera_pan_tilt", &fDocument->fCameraPanTilt},
	    {"timeline_markers", &fDocument->fTimelineMarkers}};
	for (const auto& [key, channel] : channels) {
		writer.Key(key);
		channel->WriteJSON(writer, true, false);
	}
	const int32_t count = fDocument->CollectTimelineLayers(nullptr);
	for (int32_t i = 0; i < count; i++) {
		KovoLayer* layer = fDocument->TimelineLayer(i);
		if (layer == nullptr || layer == current)
			continue;
		const std::string uuid = layer->UUID();
		writer.WriteInt(("type_" + uuid).c_str(), layer->LayerType());
		layer->WriteJSONObject(writer, ("layer_" + uuid).c_str());
	}
}

bool TimelineWnd::ReadKeySelection(KeySelectionReadTargets& targets, KovoDocReader& reader)
{
	KovoDoc* document = targets.timeline != nullptr ? targets.timeline->Document() : nullptr;
	int32_t type = 0;
	reader.GetInt("sel_type", type, false);
	(void)reader.GetString("pose", targets.pose, false);
	bool read = false;
	std::unique_ptr<KovoLayer> layer
	    = KeyClipboardReadLayer(reader, type, "sel_layer", document, read);
	if (layer == nullptr || !read)
		return false;
	targets.layer = std::move(layer);
	const std::pair<const char*, AnimChannel*> channels[]
	    = {{"camera_track", &targets.cameraTrack}, {"camera_zoom", &targets.cameraZoom},
	        {"camera_roll", &targets.cameraRoll}, {"camera_pan_tilt", &targets.cameraPanTilt},
	        {"timeline_markers", &targets.timelineMarkers}};
	for (const auto& [key, channel] : channels) {
		AnimChannel* into = channel;
		reader.ReadObject(key, false, [&]() { (void)into->ReadJSON(reader, false, false); });
	}
	if (document == nullptr)
		return true;
	for (int32_t i = 0; i < targets.selectedCount; i++) {
		KovoLayer* shown = document->TimelineLayer(i);
		if (shown == nullptr || shown == document->CurrentLayer())
			continue;
		const std::string uuid = shown->UUID();
		int32_t otherType = 0;
		if (!reader.GetInt(("type_" + uuid).c_str(), otherType, false))
			continue;
		bool otherRead = false;
		std::unique_ptr<KovoLayer> other = KeyClipboardReadLayer(
		    reader, otherType, ("layer_" + uuid).c_str(), document, otherRead);
		if (other != nullptr && otherRead)
			targets.otherLayers.push_back(std::move(other));
	}
	return true;
}

// #pragma mark - Commands

bool TimelineWnd::_HandleKeyClipboardMessage(VD_Message* message)
{
	switch (message->fWhat) {
	case kCutKeys:
		CopyKeys();
		ClearSelectedKeys();
		return true;
	case kCopyKeys:
		CopyKeys();
		return true;
	case kPasteKeys:
	case kPasteKeysRelative:
		PasteKeys(message->fWhat == kPasteKeysRelative);
		return true;
	case kClearKeys:
		ClearSelectedKeys();
		return true;
	case kSyncChannelToOriginal:
	case kMuteChannel:
	case kConsolidateChannels:
	case kSeparateDimensions:
		_ChannelCommand(message->fWhat);
		return true;
	case kShowChannelsDialog:
		ShowChannelsDialog();
		return true;
	default:
		return false;
	}
}

bool TimelineWnd::HasCopiedKeys() const
{
	return fKeyClipboard->HasContent();
}

void TimelineWnd::CopyKeys()
{
	KovoLayer* current = fDocument != nullptr ? fDocument->CurrentLayer() : nullptr;
	if (current == nullptr || CountSelectedKeys() < 1)
		return;
	fKeyClipboard->Write([&](KovoDocWriter& writer) { WriteKeySelection(writer, current); });

	fCopyBaseFrame = kKeyClipboardNoBase;
	const int32_t offset = current->TotalTimingOffset();
	auto consider = [&](const AnimChannel& channel, bool documentChannel) {
		for (int32_t id = 0; id < channel.CountKeys(); id++) {
			if (!channel.IsKeySelectedByID(id))
				continue;
			const int32_t frame = channel.GetKeyWhen(id) + (documentChannel ? offset : 0);
			fCopyBaseFrame = std::min(fCopyBaseFrame, frame);
		}
	};
	auto considerLayer = [&](KovoLayer& layer) {
		for (int32_t n = layer.CountChannels() - 1; n >= 0; n--) {
			const KovoLayerChannel info = KeyClipboardInfo(layer, n);
			const bool documentChannel = KeyClipboardIsDocumentChannel(info.channelID);
			for (int32_t sub = 0; sub < info.subChannelCount; sub++) {
				AnimChannel* channel = layer.Channel(n, sub, fDocument, true);
				if (channel == nullptr)
					continue;
				consider(*channel, documentChannel);
				// A split vector keeps its keys, and their selection, in its dimensions.
				for (int32_t d = 0; d < 3; d++) {
					AnimVal* dimension = nullptr;
					if (channel->ChannelType() == CHANNEL_VEC2 && d < 2)
						dimension = static_cast<AnimVec2*>(channel)->DimensionChannel(d);
					else if (channel->ChannelType() == CHANNEL_VEC3)
						dimension = static_cast<AnimVec3*>(channel)->DimensionChannel(d);
					if (dimension != nullptr)
						consider(*dimension, documentChannel);
				}
			}
		}
	};
	considerLayer(*current);
	// Keys selected only in other layers' rows would otherwise paste a million frames early.
	if (fCopyBaseFrame == kKeyClipboardNoBase) {
		std::vector<KovoLayer*> others;
		for (const auto& row : fRows) {
			if (row->layer != nullptr && row->layer != current
			    && std::find(others.begin(), others.end(), row->layer) == others.end())
				others.push_back(row->layer);
		}
		for (KovoLayer* other : others)
			considerLayer(*other);
	}
}

void TimelineWnd::ClearSelectedKeys()
{
	KovoLayer* current = fDocument != nullptr ? fDocument->CurrentLayer() : nullptr;
	if (current == nullptr)
		return;
	PrepareUndoForRows(true);
	fDocument->MarkModified();
	const bool master = KovoModelState::Instance().useMasterAnimChannel;
	for (const auto& row : fRows) {
		const int32_t id = row->info.channelID;
		if (id == kKeyClipboardAllChannels && !master
		    && (row->layer == nullptr || !row->layer->AreChannelsConsolidated()))
			continue;
		const bool documentRow = row->IsDocumentRow();
		const int32_t offset = documentRow ? 0 : row->frameOffset;
		std::vector<int32_t> selected;
		for (int32_t k = 0; k < row->mergedKeys.CountKeys(); k++) {
			if (row->mergedKeys.IsKeySelectedByID(k))
				selected.push_back(row->mergedKeys.GetKeyWhen(k));
		}
		if (selected.empty())
			continue;
		for (int32_t sub = 0; sub < row->info.subChannelCount; sub++) {
			AnimChannel* channel = row->Channel(sub, fDocument, true);
			if (channel == nullptr || channel->CountKeys() < 2)
				continue;
			for (int32_t c : selected) {
				const int32_t frame = offset + c;
				// Frame-0 keys stay, layer markers included; only document markers go.
				if (frame == 0 && !(documentRow && id == kKeyClipboardDocumentMarkers))
					continue;
				if (channel->HasKey(frame))
					channel->DeleteKey(frame);
			}
		}
	}
	DeselectAllKeys();
	RefreshRowLayers();
	RebuildRows(true);
	_RedrawToScreen();
	_SendToPanelLayer(kRedrawAll);
	_SendToPanelLayer(kMainLayerUpdate);
}

void TimelineWnd::PasteKeys(bool relative)
{
	KovoLayer* current = fDocument != nullptr ? fDocument->CurrentLayer() : nullptr;
	if (current == nullptr || !HasCopiedKeys())
		return;
	KeySelectionReadTargets targets;
	targets.timeline = this;
	targets.selectedCount = fDocument->CollectTimelineLayers(nullptr);
	if (!fKeyClipboard->Read(
	        [&](KovoDocReader& reader) { return ReadKeySelection(targets, reader); })
	    || targets.layer == nullptr)
		return;
	if (!targets.pose.IsEmpty())
		targets.layer->ActivateAction(targets.pose.Buffer());

	PrepareUndoForRows(false);
	fDocument->MarkModified();
	const int32_t frame = fDocument->CurFrame();
	const int32_t offset = current->TotalTimingOffset();
	const int32_t base = fCopyBaseFrame;
	KeyClipboardPlacement place;
	place.relative = relative;
	place.shift = frame + offset - base;
	place.sourceRef = base;
	place.targetRef = frame + offset;

	for (int32_t i = 0; i < targets.selectedCount; i++) {
		KovoLayer* target = fDocument->TimelineLayer(i);
		if (target == nullptr)
			continue;
		KovoLayer* source = nullptr;
		if (target == current) {
			source = targets.layer.get();
		} else {
			for (const auto& other : targets.otherLayers) {
				if (std::string(other->UUID()) == target->UUID())
					source = other.get();
			}
		}
		if (source == nullptr)
			continue;
		KeyClipboardPasteChannels(*target, *source, fDocument, place);
		KeyClipboardPasteBones(*target, *source, place);
		if (target == current) {
			// The document's channels run in document time.
			KeyClipboardPlacement documentPlace = place;
			documentPlace.sourceRef = base - offset;
			documentPlace.targetRef = frame;
			const std::pair<AnimChannel*, AnimChannel*> channels[]
			    = {{&fDocument->fCameraTrack, &targets.cameraTrack},
			        {&fDocument->fCameraZoom, &targets.cameraZoom},
			        {&fDocument->fCameraRoll, &targets.cameraRoll},
			        {&fDocument->fCameraPanTilt, &targets.cameraPanTilt},
			        {&fDocument->fTimelineMarkers, &targets.timelineMarkers}};
			for (const auto& [to, from] : channels)
				KeyClipboardPasteChannel(*to, *from, documentPlace);
		}
		target->SetCurFrame(0, false, false);
		target->SetCurFrame(frame, false, false);
	}
	targets.otherLayers.clear();
	targets.layer.reset();
	RebuildRows(true);
	UpdateAudioLevels();
	_RedrawToScreen();
	_SendToPanelLayer(kRedrawAll);
	_SendToPanelLayer(kMainLayerUpdate);
}
