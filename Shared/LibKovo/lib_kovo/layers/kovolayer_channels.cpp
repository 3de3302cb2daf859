// The layer's channel list and the layer-wide key commands that walk it.
#include "lib_kovo/layers/kovolayer.h"

#include <algorithm>
#include <functional>

#include "lib_kovo/channels/animtypedchannel.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"

namespace {

enum : int32_t {
	kDocMarkersID = 10130,
	kLastDocEntryID = 10134,
	kLayerTranslationID = 10000,
	kLayerScaleID = 10001,
	kLayerZRotationID = 10002,
	kAllChannelsID = 10026,
	kPointMotionID = 10030,
	kBoneAngleID = 10053
};

enum : uint32_t {
	kMarker = 1u << 0,
	kLastInGroup = 1u << 1,
	kSeparable = 1u << 2,
	kAngular = 1u << 3,
	kSwitched = 1u << 4,
	kVisibility = 1u << 5,
	kNotGraphable = 1u << 6
};

enum EntryGroup : int32_t { kNoGroup, kMarkers, kTransforms, kPhysics, kEffects, kCamera };

const char* const kGroupNames[] = {"", "/Animation/Channels/MarkersGroup=Markers",
    "/Animation/Channels/LayerTransformsGroup=Layer Transforms",
    "/Animation/Channels/PhysicsGroup=Physics",
    "/Animation/Channels/LayerEffectsGroup=Layer Effects",
    "/Animation/Channels/CameraGroup=Camera"};

struct EntryDef {
	int32_t id;
	const char* name;
	const char* icon;
	int32_t subChannels;
	EntryGroup group;
	uint32_t flags;
};

// The entries every layer has, in list order. The All Channels entry computes its count.
const EntryDef kBaseEntries[] = {{10130, "/Animation/Channels/DocumentMarkers=Document Markers",
                                     "lib_kovo/channel_doc_markers", 1, kMarkers, kMarker},
    {10025, "/Animation/Channels/LayerMarkers=Layer Markers", "lib_kovo/channel_layer_markers", 1,
        kMarkers, kMarker | kLastInGroup},
    {10000, "/Animation/Channels/LayerTranslation=Layer Translation", "lib_kovo/channel_layer_t", 1,
        kTransforms, kSeparable},
    {10001, "/Animation/Channels/LayerScale=Layer Scale", "lib_kovo/channel_layer_s", 1,
        kTransforms, kSeparable},
    {10002, "/Animation/Channels/LayerZRotation=Layer Z Rotation", "lib_kovo/channel_layer_rot_z",
        1, kTransforms, kAngular},
    {10003, "/Animation/Channels/LayerYRotation=Layer Y Rotation", "lib_kovo/channel_layer_rot_y",
        1, kTransforms, kAngular},
    {10004, "/Animation/Channels/LayerXRotation=Layer X Rotation", "lib_kovo/channel_layer_rot_x",
        1, kTransforms, kAngular},
    {10005, "/Animation/Channels/LayerHorizontalFlip=Layer Horizontal Flip",
        "lib_kovo/channel_layer_flip_h", 1, kTransforms, 0},
    {10006, "/Animation/Channels/LayerVerticalFlip=Layer Vertical Flip",
        "lib_kovo/channel_layer_flip_v", 1, kTransforms, 0},
    {10007, "/Animation/Channels/LayerShear=Layer Shear", "lib_kovo/channel_layer_sh", 1,
        kTransforms, kSeparable},
    {10008, "/Animation/Channels/PathFollowing=Path Following", "lib_kovo/channel_layer_follow", 1,
        kTransforms, kLastInGroup},
    {10009, "/Animation/Channels/PhysicsNudge=Physics Nudge", "lib_kovo/channel_physics", 1,
        kPhysics, 0},
    {10010, "/Animation/Channels/PhysicsMotorSpeed=Physics Motor Speed", "lib_kovo/channel_physics",
        1, kPhysics, 0},
    {10011, "/Animation/Channels/PhysicsForceField=Physics Force Field", "lib_kovo/channel_physics",
        1, kPhysics, kLastInGroup},
    {10012, "/Animation/Channels/LayerVisibility=Layer Visibility", "lib_kovo/channel_layer_vis", 1,
        kEffects, kSwitched | kVisibility},
    {10013, "/Animation/Channels/LayerBlur=Layer Blur", "lib_kovo/channel_layer_blur", 1, kEffects,
        0},
    {10014, "/Animation/Channels/LayerOpacity=Layer Opacity", "lib_kovo/channel_layer_alpha", 1,
        kEffects, 0},
    {10015, "/Animation/Channels/AutoShading=Auto Shading", "lib_kovo/channel_layer_ao", 1,
        kEffects, 0},
    {10016, "/Animation/Channels/Threshold=Threshold", "lib_kovo/channel_layer_threshold", 1,
        kEffects, 0},
    {10017, "/Animation/Channels/LayerNoise=Layer Noise", "lib_kovo/channel_layer_noise", 1,
        kEffects, 0},
    {10018, "/Animation/Channels/LayerPixelation=Layer Pixelation",
        "lib_kovo/channel_layer_pixelation", 1, kEffects, 0},
    {10019, "/Animation/Channels/LayerShadow=Layer Shadow", "lib_kovo/channel_layer_shadow", 9,
        kEffects, kSwitched | kNotGraphable},
    {10020, "/Animation/Channels/LayerShading=Layer Shading", "lib_kovo/channel_layer_shading", 9,
        kEffects, kSwitched | kNotGraphable},
    {10021, "/Animation/Channels/MotionBlur=Layer Motion Blur", "lib_kovo/channel_layer_mb", 9,
        kEffects, kSwitched | kNotGraphable},
    {10022, "/Animation/Channels/PerspectiveShadow=Perspective Shadow",
        "lib_kovo/channel_layer_perspshadow", 6, kEffects, kSwitched | kNotGraphable},
    {10023, "/Animation/Channels/Outline=Outline", "lib_kovo/channel_layer_outline", 3, kEffects,
        kSwitched | kNotGraphable},
    {10024, "/Animation/Channels/LayerColor=Layer Color", "lib_kovo/channel_layer_color", 2,
        kEffects, kSwitched | kNotGraphable | kLastInGroup},
    {10026, "/Animation/Channels/AllChannels=All Channels", "lib_kovo/channel_layer_all", 0,
        kNoGroup, kNotGraphable | kLastInGroup},
    {10131, "/Animation/Channels/CameraTracking=Camera Tracking", "lib_kovo/channel_camera_track",
        1, kCamera, kSeparable},
    {10132, "/Animation/Channels/CameraZoom=Camera Zoom", "lib_kovo/channel_camera_zoom", 1,
        kCamera, 0},
    {10133, "/Animation/Channels/CameraRoll=Camera Roll", "lib_kovo/channel_camera_roll", 1,
        kCamera, kAngular},
    {10134, "/Animation/Channels/CameraPanTilt=Camera Pan/Tilt", "lib_kovo/channel_camera_pantilt",
        1, kCamera, kSeparable | kAngular | kLastInGroup}};

constexpr int32_t kBaseEntryCount = static_cast<int32_t>(std::size(kBaseEntries));
constexpr int32_t kAllChannelsIndex = 27;
constexpr int32_t kFirstCompositeIndex = 21;
constexpr int32_t kFirstCameraIndex = 28;

bool IsDocumentEntry(int32_t id)
{
	return id >= kDocMarkersID && id <= kLastDocEntryID;
}

// Entries the All Channels entry leaves out.
bool SkippedByAllChannels(const KovoLayerChannel& record)
{
	if (record.selectionBased || record.channelID == kAllChannelsID)
		return true;
	return IsDocumentEntry(record.channelID) && !KovoModelState::Instance().useMasterAnimChannel;
}

enum : uint32_t {
	kWalkBackward = 1u << 0,
	kWalkSkipAll = 1u << 1,
	kWalkSkipSelection = 1u << 2,
	kWalkSkipUnkeyed = 1u << 3
};

using ChannelVisitor = std::function<void(AnimChannel&, const KovoLayerChannel&)>;

// Visits every channel behind the layer's entries. Walks that skip All Channels test the entry
// cheaply first; texts are never needed here.
void WalkChannels(KovoLayer& layer, uint32_t how, KovoDoc* document, bool infoSelectedOnly,
    const ChannelVisitor& visit)
{
	const bool skipSelection = (how & kWalkSkipSelection) != 0;
	const bool skipAll = (how & kWalkSkipAll) != 0;
	const int32_t count = layer.CountChannels();
	KovoLayerChannel record;
	record.skipTexts = true;
	for (int32_t step = 0; step < count; step++) {
		const int32_t index = (how & kWalkBackward) != 0 ? count - 1 - step : step;
		if (skipAll) {
			record.skipSubChannelTotal = true;
			layer.GetChannelInfo(index, record, infoSelectedOnly);
			if (record.channelID == kAllChannelsID || (skipSelection && record.selectionBased))
				continue;
		}
		record.skipSubChannelTotal = false;
		layer.GetChannelInfo(index, record, infoSelectedOnly);
		if (skipSelection && record.selectionBased)
			continue;
		if ((how & kWalkSkipUnkeyed) != 0 && !record.layerKeyed)
			continue;
		for (int32_t sub = 0; sub < record.subChannelCount; sub++) {
			AnimChannel* channel = layer.Channel(index, sub, document, false);
			if (channel != nullptr)
				visit(*channel, record);
		}
	}
}

// The children of a group-like layer, first to last or last to first.
void ForEachChild(KovoLayer& layer, bool backward, const std::function<void(KovoLayer&)>& visit)
{
	if (!layer.IsGroupType())
		return;
	auto* group = dynamic_cast<GroupLayer*>(&layer);
	if (group == nullptr)
		return;
	const int32_t count = group->CountLayers();
	for (int32_t step = 0; step < count; step++) {
		KovoLayer* child = group->Layer(backward ? count - 1 - step : step);
		if (child != nullptr)
			visit(*child);
	}
}

// Flags every channel of the layer and of the layers inside it as taken from the reference.
void MarkSubtreeFromReference(KovoLayer& layer, KovoDoc* document)
{
	WalkChannels(layer, 0, document, true,
	    [](AnimChannel& channel, const KovoLayerChannel&) { channel.SetLayerChannelFlag(true); });
	layer.MarkReferenceOutdated();
	ForEachChild(layer, false, [document](KovoLayer& child) {
		child.Touch();
		MarkSubtreeFromReference(child, document);
	});
}

template <typename T>
void KeyTyped(AnimChannel& target, int32_t frame, const AnimChannel& source, int32_t sourceFrame)
{
	const T value = static_cast<const AnimTypedChannel<T>&>(source).GetValue(sourceFrame);
	static_cast<AnimTypedChannel<T>&>(target).SetValue(frame, value);
}

// Keys at frame the value the source (of the target's kind) has at sourceFrame.
void KeyFromValue(
    AnimChannel& target, int32_t frame, const AnimChannel& source, int32_t sourceFrame)
{
	switch (source.ChannelType()) {
	case CHANNEL_VAL:
		KeyTyped<float>(target, frame, source, sourceFrame);
		break;
	case CHANNEL_VEC2:
		KeyTyped<VD_Vector2>(target, frame, source, sourceFrame);
		break;
	case CHANNEL_COLOR:
		KeyTyped<VD_ColorVector>(target, frame, source, sourceFrame);
		break;
	case CHANNEL_BOOL:
		KeyTyped<bool>(target, frame, source, sourceFrame);
		break;
	case CHANNEL_STRING: {
		// The text lives in the source's keys, which the new key may move.
		VD_String text;
		text.Set(static_cast<const AnimString&>(source).GetValue(sourceFrame));
		static_cast<AnimString&>(target).SetValue(frame, text.Buffer());
		break;
	}
	case CHANNEL_VEC3:
		KeyTyped<VD_Vector3>(target, frame, source, sourceFrame);
		break;
	default:
		break;
	}
}

template <typename T> void StoreTyped(AnimChannel& channel, bool previous)
{
	auto& typed = static_cast<AnimTypedChannel<T>&>(channel);
	(previous ? typed.PrevSnapshot() : typed.NextSnapshot()) = typed.CurValue();
}

float Mix(float from, float to, float fraction)
{
	return from + (to - from) * fraction;
}

// Records the frame after a key edit, stepping away and back. The document frame of the stored
// layer frame is handed in (not the layer frame itself), so a timing offset does not move it.
void RecordFrameAfterKeyEdit(KovoLayer& layer)
{
	const int32_t docFrame = layer.CurFrame() - layer.TotalTimingOffset();
	layer.SetCurFrame(docFrame + 1, true, false);
	layer.SetCurFrame(docFrame, true, false);
}

} // namespace

int32_t KovoLayer::CountChannels() const
{
	return kBaseEntryCount;
}

void KovoLayer::GetChannelInfo(int32_t index, KovoLayerChannel& record, bool selectedOnly)
{
	record.Clear();
	if (index < 0 || index >= kBaseEntryCount)
		return;
	const EntryDef& entry = kBaseEntries[index];
	record.channelID = entry.id;
	if (!record.skipTexts) {
		record.icon = GetResourceImage(entry.icon, true);
		record.name.Set(Localize(entry.name));
		if (entry.group != kNoGroup)
			record.groupName.Set(Localize(kGroupNames[entry.group]));
	}
	record.subChannelCount = entry.subChannels;
	record.lastInGroup = (entry.flags & kLastInGroup) != 0;
	record.markerEntry = (entry.flags & kMarker) != 0;
	record.separableDimensions = (entry.flags & kSeparable) != 0;
	record.angular = (entry.flags & kAngular) != 0;
	record.switchedByBool = (entry.flags & kSwitched) != 0;
	record.visibilityEntry = (entry.flags & kVisibility) != 0;
	record.graphable = (entry.flags & kNotGraphable) == 0;

	if (entry.id != kAllChannelsID || record.skipSubChannelTotal)
		return;
	int32_t total = 0;
	KovoLayerChannel scratch;
	scratch.skipTexts = record.skipTexts;
	const int32_t count = CountChannels();
	for (int32_t other = 0; other < count; other++) {
		scratch.skipSubChannelTotal = true;
		GetChannelInfo(other, scratch, selectedOnly);
		if (SkippedByAllChannels(scratch))
			continue;
		scratch.skipSubChannelTotal = false;
		GetChannelInfo(other, scratch, selectedOnly);
		total += scratch.subChannelCount;
	}
	record.subChannelCount = total;
}

AnimChannel* KovoLayer::Channel(
    int32_t index, int32_t subIndex, KovoDoc* document, bool selectedOnly)
{
	AnimChannel* const singles[] = {nullptr, &fTimelineMarkers, &fTranslation, &fScale, &fRotationZ,
	    &fRotationY, &fRotationX, &fFlipH, &fFlipV, &fShear, &fFollowing, &fPhysicsNudge,
	    &fPhysicsOptions.fMotorSpeed, &fPhysicsOptions.fForceVector, &fVisibility, &fBlur, &fAlpha,
	    &fAmbientOcclusionRadius, &fThreshold, &fNoise, &fPixelation};
	// Single-channel entries have nothing past their one sub-channel.
	if (index >= 0 && index < kFirstCompositeIndex && subIndex != 0)
		return nullptr;
	if (index == 0)
		return document != nullptr ? &document->fTimelineMarkers : nullptr;
	if (index > 0 && index < kFirstCompositeIndex)
		return singles[index];

	if (index >= kFirstCompositeIndex && index < kAllChannelsIndex) {
		AnimChannel* const shadow[]
		    = {&fLayerShadow, &fShadowAngle, &fShadowOffset, &fShadowBlur, &fShadowExpansion,
		        &fShadowColor, &fShadowNoiseAmp, &fShadowNoiseScale, &fShadowThreshold};
		AnimChannel* const shading[]
		    = {&fLayerShading, &fShadingAngle, &fShadingOffset, &fShadingBlur, &fShadingContraction,
		        &fShadingColor, &fShadingNoiseAmp, &fShadingNoiseScale, &fShadingThreshold};
		AnimChannel* const motionBlur[] = {&fMotionBlur, &fMotionBlurSubframes, &fMotionBlurFrames,
		    &fMotionBlurSkip, &fMotionBlurAlphaStart, &fMotionBlurAlphaEnd, &fMotionBlurRadius,
		    &fMotionBlurFramePercentage, &fMotionBlurExtendedFrames};
		AnimChannel* const perspective[] = {&fPerspectiveShadow, &fPerspectiveBlur,
		    &fPerspectiveScale, &fPerspectiveShear, &fPerspectiveColor, &fPerspectiveThreshold};
		AnimChannel* const outline[] = {&fLayerOutline, &fOutlineWidth, &fOutlineColor};
		AnimChannel* const color[] = {&fLayerColorOn, &fLayerColor};
		AnimChannel* const* const lists[]
		    = {shadow, shading, motionBlur, perspective, outline, color};
		const int32_t position = index - kFirstCompositeIndex;
		if (subIndex < 0 || subIndex >= kBaseEntries[index].subChannels)
			return nullptr;
		return lists[position][subIndex];
	}

	if (index == kAllChannelsIndex) {
		if (subIndex < 0)
			return nullptr;
		KovoLayerChannel record;
		record.skipTexts = true;
		int32_t before = 0;
		const int32_t count = CountChannels();
		for (int32_t other = 0; other < count; other++) {
			record.skipSubChannelTotal = true;
			GetChannelInfo(other, record, selectedOnly);
			if (SkippedByAllChannels(record))
				continue;
			record.skipSubChannelTotal = false;
			GetChannelInfo(other, record, selectedOnly);
			if (subIndex < before + record.subChannelCount)
				return Channel(other, subIndex - before, document, selectedOnly);
			before += record.subChannelCount;
		}
		return nullptr;
	}

	if (index >= kFirstCameraIndex && index < kBaseEntryCount && document != nullptr
	    && subIndex == 0) {
		AnimChannel* const camera[] = {&document->fCameraTrack, &document->fCameraZoom,
		    &document->fCameraRoll, &document->fCameraPanTilt};
		return camera[index - kFirstCameraIndex];
	}
	return nullptr;
}

bool KovoLayer::IsStaticFlat()
{
	if (!IsFlat())
		return false;
	// From the blur entry to the layer colour entry: what changes the look, not the place.
	constexpr int32_t kFirstEffectIndex = 15;
	for (int32_t index = kFirstEffectIndex; index < kAllChannelsIndex; index++) {
		for (int32_t sub = 0; sub < kBaseEntries[index].subChannels; sub++) {
			const AnimChannel* channel = KovoLayer::Channel(index, sub, nullptr, false);
			if (channel != nullptr && channel->CountKeys() > 1)
				return false;
		}
	}
	return true;
}

int32_t KovoLayer::AnimDuration()
{
	int32_t duration = 0;
	WalkChannels(*this, kWalkBackward | kWalkSkipAll | kWalkSkipSelection, nullptr, false,
	    [&duration](AnimChannel& channel, const KovoLayerChannel&) {
		    duration = std::max(duration, channel.Duration());
	    });
	// Keys are in layer time; the timing offsets (0 inside an action) take them back.
	if (duration > 0)
		duration -= TotalTimingOffset();
	return duration;
}

void KovoLayer::MarkChannelsFromReference(KovoDoc* document)
{
	// One undo step covers the layer and everything inside it.
	Touch();
	if (document != nullptr) {
		document->PrepUndo(nullptr, this, false);
		document->MarkModified();
	}
	MarkSubtreeFromReference(*this, document);
}

void KovoLayer::AddKey(int32_t frame, bool recursive, bool onlyAnimated)
{
	const int32_t layerFrame = DocToLayerFrame(frame);
	const int32_t minKeys = onlyAnimated ? 1 : 0;
	WalkChannels(*this, kWalkSkipSelection | kWalkSkipUnkeyed, nullptr, false,
	    [layerFrame, minKeys](AnimChannel& channel, const KovoLayerChannel& record) {
		    const int32_t id = record.channelID;
		    const bool always = id == kLayerTranslationID || id == kLayerScaleID
		        || id == kLayerZRotationID || id == kPointMotionID || id == kBoneAngleID;
		    if (always || channel.CountKeys() > minKeys)
			    KeyFromValue(channel, layerFrame, channel, layerFrame);
	    });
	if (recursive) {
		ForEachChild(*this, false,
		    [frame, onlyAnimated](KovoLayer& child) { child.AddKey(frame, true, onlyAnimated); });
	}
}

void KovoLayer::ResetAnimation(bool recursive, bool onlyAnimated)
{
	const int32_t minKeys = onlyAnimated ? 1 : 0;
	const int32_t frame = fCurFrame;
	WalkChannels(*this, kWalkSkipSelection, nullptr, false,
	    [frame, minKeys](AnimChannel& channel, const KovoLayerChannel&) {
		    if (channel.CountKeys() > minKeys)
			    channel.Reset(frame);
	    });
	if (recursive) {
		ForEachChild(*this, false,
		    [onlyAnimated](KovoLayer& child) { child.ResetAnimation(true, onlyAnimated); });
	}
}

void KovoLayer::DeleteKeysAtFrame(bool recursive, int32_t frame)
{
	const int32_t layerFrame = DocToLayerFrame(frame);
	WalkChannels(*this, kWalkSkipAll | kWalkSkipSelection, nullptr, false,
	    [layerFrame](AnimChannel& channel, const KovoLayerChannel&) {
		    if (channel.CountKeys() > 1)
			    channel.DeleteKey(layerFrame);
	    });
	if (recursive)
		ForEachChild(
		    *this, false, [frame](KovoLayer& child) { child.DeleteKeysAtFrame(true, frame); });
}

void KovoLayer::ClearAnimation(bool recursive, int32_t frame, bool before, bool keepReferenced)
{
	const int32_t layerFrame = DocToLayerFrame(frame);
	const bool keepFlagged = keepReferenced && IsReferencedLayer();
	WalkChannels(*this, kWalkSkipAll | kWalkSkipSelection, nullptr, false,
	    [layerFrame, before, keepFlagged](AnimChannel& channel, const KovoLayerChannel&) {
		    if (channel.CountKeys() <= 1 || (keepFlagged && channel.LayerChannelFlag()))
			    return;
		    if (before)
			    channel.ClearBefore(layerFrame);
		    else
			    channel.ClearAfter(layerFrame);
	    });
	if (recursive) {
		ForEachChild(*this, false, [frame, before](KovoLayer& child) {
			child.ClearAnimation(true, frame, before, false);
		});
	}
	ClearLayerKeyCount();
	Touch();
}

void KovoLayer::DeleteFrame(int32_t frame, bool recursive)
{
	const int32_t layerFrame = DocToLayerFrame(frame);
	WalkChannels(*this, kWalkBackward | kWalkSkipSelection, nullptr, false,
	    [layerFrame](
	        AnimChannel& channel, const KovoLayerChannel&) { channel.DeleteKey(layerFrame); });
	if (recursive)
		ForEachChild(*this, true, [frame](KovoLayer& child) { child.DeleteFrame(frame, true); });
	RecordFrameAfterKeyEdit(*this);
}

void KovoLayer::CopyFrame(int32_t fromFrame, int32_t toFrame, bool recursive)
{
	const int32_t offset = TotalTimingOffset();
	const int32_t source = fromFrame + offset;
	const int32_t target = toFrame + offset;
	WalkChannels(*this, kWalkBackward | kWalkSkipSelection, nullptr, false,
	    [source, target](AnimChannel& channel, const KovoLayerChannel&) {
		    KeyFromValue(channel, target, channel, source);
	    });
	if (recursive) {
		ForEachChild(*this, true,
		    [fromFrame, toFrame](KovoLayer& child) { child.CopyFrame(fromFrame, toFrame, true); });
	}
	RecordFrameAfterKeyEdit(*this);
}

void KovoLayer::CopyKeysFromLayer(int32_t sourceFrame, int32_t targetFrame, KovoLayer& source)
{
	const int32_t fromFrame = sourceFrame + source.TotalTimingOffset();
	const int32_t toFrame = targetFrame + TotalTimingOffset();
	const int32_t ownCount = CountChannels();
	KovoLayerChannel from;
	KovoLayerChannel own;
	from.skipTexts = true;
	own.skipTexts = true;
	for (int32_t index = source.CountChannels() - 1; index >= 0; index--) {
		source.GetChannelInfo(index, from, false);
		if (from.selectionBased || IsDocumentEntry(from.channelID))
			continue;
		int32_t match = -1;
		if (index < ownCount) {
			GetChannelInfo(index, own, false);
			if (own.channelID == from.channelID)
				match = index;
		}
		for (int32_t other = ownCount - 1; match < 0 && other >= 0; other--) {
			GetChannelInfo(other, own, false);
			if (own.channelID == from.channelID && !own.selectionBased
			    && !IsDocumentEntry(own.channelID))
				match = other;
		}
		if (match < 0 || own.subChannelCount != from.subChannelCount || from.subChannelCount <= 0)
			continue;
		for (int32_t sub = 0; sub < from.subChannelCount; sub++) {
			AnimChannel* sourceChannel = source.Channel(index, sub, nullptr, false);
			AnimChannel* channel = Channel(match, sub, nullptr, false);
			if (sourceChannel == nullptr || channel == nullptr)
				continue;
			if (sourceChannel->ChannelType() != channel->ChannelType()
			    || sourceChannel->CountKeys() <= 1)
				continue;
			KeyFromValue(*channel, toFrame, *sourceChannel, fromFrame);
			if (sourceChannel->HasKey(fromFrame)) {
				InterpSetting interp;
				sourceChannel->GetKeyInterp(fromFrame, interp);
				channel->SetKeyInterp(toFrame, interp);
			} else {
				channel->SetKeyInterp(toFrame, InterpSetting::EffectiveDefaultInterp(), 0.1f, 0.5f);
			}
		}
	}

	auto* group = IsGroupType() ? dynamic_cast<GroupLayer*>(this) : nullptr;
	auto* sourceGroup = source.IsGroupType() ? dynamic_cast<GroupLayer*>(&source) : nullptr;
	if (group != nullptr && sourceGroup != nullptr
	    && group->CountLayers() == sourceGroup->CountLayers()) {
		for (int32_t child = group->CountLayers() - 1; child >= 0; child--) {
			KovoLayer* mine = group->Layer(child);
			KovoLayer* theirs = sourceGroup->Layer(child);
			if (mine != nullptr && theirs != nullptr)
				mine->CopyKeysFromLayer(sourceFrame, targetFrame, *theirs);
		}
	}
	RecordFrameAfterKeyEdit(*this);
}

void KovoLayer::UnmuteChannels(bool keepReferenced)
{
	const bool keepFlagged = keepReferenced && IsReferencedLayer();
	WalkChannels(*this, kWalkSkipAll | kWalkSkipSelection, nullptr, false,
	    [keepFlagged](AnimChannel& channel, const KovoLayerChannel&) {
		    if (!(keepFlagged && channel.LayerChannelFlag()))
			    channel.Mute(false);
	    });
	const bool childrenKeep = IsReferencedLayer() ? keepReferenced : false;
	ForEachChild(
	    *this, false, [childrenKeep](KovoLayer& child) { child.UnmuteChannels(childrenKeep); });
	ClearLayerKeyCount();
	Touch();
}

int32_t KovoLayer::CountLayerKeys()
{
	if (fLayerKeys.CountKeys() < 2) {
		fLayerKeys.RemoveAllKeys();
		const int32_t index = CountChannels() - 5;
		KovoLayerChannel record;
		record.skipTexts = true;
		GetChannelInfo(index, record, false);
		for (int32_t sub = 0; sub < record.subChannelCount; sub++) {
			const AnimChannel* channel = Channel(index, sub, nullptr, false);
			if (channel == nullptr)
				continue;
			for (int32_t key = 0; key < channel->CountKeys(); key++) {
				const int32_t when = channel->GetKeyWhen(key);
				// The marker channel's sentinel is no key of the animation.
				if (when == kMarkerSentinelFrame)
					continue;
				if (!fLayerKeys.HasKey(when))
					fLayerKeys.SetValue(when, 0.0f);
				if (channel->IsKeySelectedByID(key))
					fLayerKeys.SetKeySelected(when, true);
			}
		}
	}
	return fLayerKeys.CountKeys();
}

void KovoLayer::SetAnimatedLayerEffects(bool on)
{
	fAnimatedLayerEffects = on;
	if (on)
		return;
	AnimChannel* const effects[] = {&fBlur, &fAlpha, &fAmbientOcclusionRadius, &fThreshold, &fNoise,
	    &fPixelation, &fLayerShadow, &fShadowAngle, &fShadowOffset, &fShadowBlur, &fShadowExpansion,
	    &fShadowColor, &fShadowThreshold, &fLayerShading, &fShadingAngle, &fShadingOffset,
	    &fShadingBlur, &fShadingContraction, &fShadingColor, &fShadingThreshold,
	    &fPerspectiveShadow, &fPerspectiveBlur, &fPerspectiveScale, &fPerspectiveShear,
	    &fPerspectiveColor, &fPerspectiveThreshold, &fMotionBlur, &fMotionBlurSubframes,
	    &fMotionBlurFrames, &fMotionBlurSkip, &fMotionBlurAlphaStart, &fMotionBlurAlphaEnd,
	    &fMotionBlurRadius, &fMotionBlurFramePercentage, &fMotionBlurExtendedFrames, &fLayerOutline,
	    &fOutlineWidth, &fOutlineColor, &fLayerColorOn, &fLayerColor};
	const int32_t restFrame = TotalTimingOffset();
	for (AnimChannel* channel : effects) {
		KeyFromValue(*channel, 0, *channel, fCurFrame);
		channel->Clear(restFrame);
	}
}

void KovoLayer::StoreChannelSnapshot(bool previous)
{
	WalkChannels(*this, kWalkSkipAll | kWalkSkipSelection, nullptr, false,
	    [previous](AnimChannel& channel, const KovoLayerChannel&) {
		    switch (channel.ChannelType()) {
		    case CHANNEL_VAL:
			    StoreTyped<float>(channel, previous);
			    break;
		    case CHANNEL_VEC2:
			    StoreTyped<VD_Vector2>(channel, previous);
			    break;
		    case CHANNEL_VEC3:
			    StoreTyped<VD_Vector3>(channel, previous);
			    break;
		    case CHANNEL_BOOL:
			    StoreTyped<bool>(channel, previous);
			    break;
		    case CHANNEL_STRING:
			    StoreTyped<VD_String>(channel, previous);
			    break;
		    case CHANNEL_COLOR: {
			    auto& color = static_cast<AnimColor&>(channel);
			    (previous ? color.PrevSnapshot() : color.NextSnapshot())
			        = AnimColor::FromRGB(color.CurRGB());
			    break;
		    }
		    default:
			    break;
		    }
	    });
	ForEachChild(
	    *this, false, [previous](KovoLayer& child) { child.StoreChannelSnapshot(previous); });
}

void KovoLayer::BlendChannelSnapshots(float fraction)
{
	WalkChannels(*this, kWalkSkipAll | kWalkSkipSelection, nullptr, false,
	    [fraction](AnimChannel& channel, const KovoLayerChannel&) {
		    switch (channel.ChannelType()) {
		    case CHANNEL_VAL: {
			    auto& value = static_cast<AnimTypedChannel<float>&>(channel);
			    value.SetCurValue(Mix(value.PrevSnapshot(), value.NextSnapshot(), fraction));
			    break;
		    }
		    case CHANNEL_VEC2: {
			    auto& vector = static_cast<AnimTypedChannel<VD_Vector2>&>(channel);
			    const VD_Vector2& from = vector.PrevSnapshot();
			    const VD_Vector2& to = vector.NextSnapshot();
			    VD_Vector2 mixed = from;
			    mixed.x = Mix(from.x, to.x, fraction);
			    mixed.y = Mix(from.y, to.y, fraction);
			    vector.SetCurValue(mixed);
			    break;
		    }
		    case CHANNEL_VEC3: {
			    auto& vector = static_cast<AnimTypedChannel<VD_Vector3>&>(channel);
			    const VD_Vector3& from = vector.PrevSnapshot();
			    const VD_Vector3& to = vector.NextSnapshot();
			    VD_Vector3 mixed = from;
			    mixed.x = Mix(from.x, to.x, fraction);
			    mixed.y = Mix(from.y, to.y, fraction);
			    mixed.z = Mix(from.z, to.z, fraction);
			    vector.SetCurValue(mixed);
			    break;
		    }
		    case CHANNEL_COLOR: {
			    auto& color = static_cast<AnimColor&>(channel);
			    const VD_ColorVector& from = color.PrevSnapshot();
			    const VD_ColorVector& to = color.NextSnapshot();
			    const VD_ColorVector mixed(Mix(from.r, to.r, fraction), Mix(from.g, to.g, fraction),
			        Mix(from.b, to.b, fraction), from.a);
			    color.SetCurValue(AnimColor::FromRGB(AnimColor::ToRGB(mixed)));
			    break;
		    }
		    default:
			    // On/off values and texts keep their current value.
			    break;
		    }
	    });
	ForEachChild(
	    *this, false, [fraction](KovoLayer& child) { child.BlendChannelSnapshots(fraction); });
	// Records the frame only: the channels keep the blended values.
	if (fDocument != nullptr)
		SetCurFrame(fDocument->CurFrame(), true, false);
}
