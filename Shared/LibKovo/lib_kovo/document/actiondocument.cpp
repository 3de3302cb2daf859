#include "lib_kovo/document/actiondocument.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "archive/vd_documentwrapper.h"
#include "lib_kovo/channels/animtypedchannel.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/layers/layerfactory.h"
#include "lib_kovo/document/rootedpathset.h"
#include "vd_base/foundation/vd_colorvector.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_statics.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"
#include "vd_guibase/shell/vd_localize.h"

namespace {

constexpr const char* kVersionMismatchText
    = "/Kovo/Action/VersionMismatch=This action is newer than Kovo can work with.";
constexpr const char* kLayerMissingText
    = "/Kovo/Action/ActionLayerMissing=The Action document is missing required information.";
constexpr const char* kLayerUnknownText
    = "/Kovo/Action/ActionLayerUnknown=The Action document is invalid.";
constexpr const char* kReaderErrorDomain = "KovoDocReaderError";

// Channel-list entries the layer pass leaves alone: All Channels, the bone channel groups (the
// bone pass copies those) and the document's markers and camera.
enum : int32_t {
	kAllChannelsID = 10026,
	kFirstBoneEntryID = 10053,
	kLastBoneEntryID = 10105,
	kFirstDocEntryID = 10130,
	kLastDocEntryID = 10134
};
// Across layer kinds only the entries every layer shares take part: the last entry and the 31
// before it, of which the walk never uses the last.
constexpr int32_t kSharedEntrySpan = 33;

bool SkippedEntry(int32_t id)
{
	return id == kAllChannelsID || (id >= kFirstBoneEntryID && id <= kLastBoneEntryID)
	    || (id >= kFirstDocEntryID && id <= kLastDocEntryID);
}

void SetError(VD_Error** error, int32_t code, const char* key)
{
	if (error == nullptr)
		return;
	DeleteOwnedError(*error);
	*error = NewError(code, VD_String(Localize(key)), kActionDocumentErrorDomain);
}

void WriteChannel(KovoDocWriter& writer, const char* key, const AnimChannel& channel)
{
	writer.Key(key);
	channel.WriteJSON(writer, true, false);
}

void ReadChannel(KovoDocReader& reader, const char* key, AnimChannel& channel)
{
	reader.ReadObject(key, false, [&]() { (void)channel.ReadJSON(reader, false, false); });
}

// Numbers and vectors move by the difference of the two reference values; colours, switches
// and texts are taken as they are.
template <typename T> T Shifted(const T& value, const T&, const T&)
{
	return value;
}

template <> float Shifted(const float& value, const float& sourceRef, const float& targetRef)
{
	return value + (targetRef - sourceRef);
}

template <>
VD_Vector2 Shifted(
    const VD_Vector2& value, const VD_Vector2& sourceRef, const VD_Vector2& targetRef)
{
	return value + (targetRef - sourceRef);
}

template <>
VD_Vector3 Shifted(
    const VD_Vector3& value, const VD_Vector3& sourceRef, const VD_Vector3& targetRef)
{
	return value + (targetRef - sourceRef);
}

template <typename T>
void CopyTypedKeys(AnimChannel& targetChannel, const AnimChannel& sourceChannel, bool relative,
    int32_t targetFrame)
{
	auto& target = static_cast<AnimTypedChannel<T>&>(targetChannel);
	const auto& source = static_cast<const AnimTypedChannel<T>&>(sourceChannel);
	const T sourceRef = source.GetValue(0);
	const T targetRef = target.GetValue(targetFrame);
	for (int32_t id = 0; id < source.CountKeys(); id++) {
		const int32_t frame = source.GetKeyWhen(id);
		if (frame == 0)
			continue;
		if (relative)
			target.AddKey(frame);
		const T value = source.GetValue(frame);
		target.SetValue(frame, relative ? Shifted<T>(value, sourceRef, targetRef) : value);
		InterpSetting interp;
		source.GetKeyInterpByID(id, interp);
		target.SetKeyInterp(frame, interp);
		target.SetKeySelected(frame, false);
	}
}

// Copies the source's keys at frames other than 0 onto a target of the same kind; reference
// values for relative mode are the source at frame 0 and the target at targetFrame.
void CopyKeys(AnimChannel& target, const AnimChannel& source, bool relative, int32_t targetFrame)
{
	if (source.ChannelType() != target.ChannelType())
		return;
	switch (source.ChannelType()) {
	case CHANNEL_VAL:
		CopyTypedKeys<float>(target, source, relative, targetFrame);
		break;
	case CHANNEL_VEC2:
		CopyTypedKeys<VD_Vector2>(target, source, relative, targetFrame);
		break;
	case CHANNEL_COLOR:
		CopyTypedKeys<VD_ColorVector>(target, source, relative, targetFrame);
		break;
	case CHANNEL_BOOL:
		CopyTypedKeys<bool>(target, source, relative, targetFrame);
		break;
	case CHANNEL_STRING:
		CopyTypedKeys<VD_String>(target, source, relative, targetFrame);
		break;
	case CHANNEL_VEC3:
		CopyTypedKeys<VD_Vector3>(target, source, relative, targetFrame);
		break;
	default:
		break;
	}
}

// The twelve animation channels of a bone, in the bone's order.
std::vector<AnimChannel*> BoneChannels(K_Bone& bone)
{
	return {&bone.fPhysicsMotorSpeed, &bone.fAnimPos, &bone.fAnimAngle, &bone.fAnimScale,
	    &bone.fFlipH, &bone.fFlipV, &bone.fTargetBone, &bone.fAnimParent, &bone.fIKLock,
	    &bone.fIKParentTarget, &bone.fIKGlobalAngle, &bone.fBoneDynamics};
}

K_Skeleton* SkeletonOf(KovoLayer& layer)
{
	if (layer.LayerType() != LT_BONE && layer.LayerType() != LT_SWITCH)
		return nullptr;
	auto* bones = dynamic_cast<BoneLayer*>(&layer);
	return bones != nullptr ? bones->Skeleton() : nullptr;
}

bool Contains(const std::vector<int32_t>& list, int32_t id)
{
	return std::find(list.begin(), list.end(), id) != list.end();
}

// A list of bones forms one chain when at most one of them has no parent in the list and none
// branches in its skeleton.
bool IsSingleChain(const K_Skeleton& skeleton, const std::vector<int32_t>& list)
{
	int32_t count = 0;
	for (int32_t id : list) {
		if (!Contains(list, skeleton.Bone(id)->fParent))
			count++;
		if (skeleton.CountBoneChildren(id) > 1)
			count += 2;
	}
	return count <= 1;
}

// Parents before children: ordered by the number of ancestors.
void SortChain(const K_Skeleton& skeleton, std::vector<int32_t>& list)
{
	auto depth = [&skeleton](int32_t id) {
		int32_t steps = 0;
		// A damaged parent loop must not hang the sort.
		for (int32_t parent = skeleton.Bone(id)->fParent;
		     parent >= 0 && steps <= skeleton.CountBones(); steps++) {
			const K_Bone* bone = skeleton.Bone(parent);
			parent = bone != nullptr ? bone->fParent : -1;
		}
		return steps;
	};
	std::stable_sort(
	    list.begin(), list.end(), [&depth](int32_t a, int32_t b) { return depth(a) < depth(b); });
}

} // namespace

ActionDocument::ActionDocument() = default;

ActionDocument::~ActionDocument() = default;

bool ActionDocument::Write(
    const char* actionName, const KovoDoc& document, const char* path, VD_Error** error)
{
	KovoLayer* layer = document.CurrentLayer();
	if (layer == nullptr) {
		SetError(error, kActionDocumentInvalid, kLayerMissingText);
		return false;
	}
	// Only the project root: files beside the action file are stored relative to it.
	const RootedPathSet noRoots;
	KovoDocWriter writer(path, noRoots, false);
	return WriteStandaloneProject(path, writer, error, [&](VD_JSONWriter&) {
		writer.StartObject();
		writer.WriteUInt("version", kVersion);
		writer.WriteString("created", CurrentTimeText().Buffer());
		writer.WriteString("comment", fComment.Buffer());
		writer.WriteString("action", actionName != nullptr ? actionName : "");
		writer.WriteInt("type", layer->LayerType());
		layer->WriteJSONObject(writer, "layer");
		WriteChannel(writer, "camera_track", document.fCameraTrack);
		WriteChannel(writer, "camera_zoom", document.fCameraZoom);
		WriteChannel(writer, "camera_roll", document.fCameraRoll);
		WriteChannel(writer, "camera_pan_tilt", document.fCameraPanTilt);
		WriteChannel(writer, "timeline_markers", document.fTimelineMarkers);
		writer.EndObject();
		return 0;
	});
}

bool ActionDocument::Load(const char* path, VD_Error** error)
{
	VD_DocumentWrapper wrapper;
	wrapper.AddProjectName("Project.kovoproj");
	wrapper.AddProjectName("Project.zeltoproj");
	if (!wrapper.Open(path, error))
		return false;
	// No project path and no roots: stored paths are taken as written.
	KovoDocReader reader;
	if (!reader.Parse(wrapper.Data(), size_t(wrapper.Size()), error))
		return false;
	try {
		if (!Read(reader, error))
			return false;
	} catch (const std::exception& e) {
		// Malformed members come from outside: they are a refused file, never a crash.
		fLayer.reset();
		SetError(error, kActionDocumentInvalid, kLayerUnknownText);
		if (error != nullptr)
			(*error)->fUnderlyingError.reset(NewError(-1, VD_String(e.what()), kReaderErrorDomain));
		return false;
	}
	fModified = VD_Path(path).ModificationTime();
	return true;
}

bool ActionDocument::Read(KovoDocReader& reader, VD_Error** error)
{
	uint32_t version = 0;
	reader.GetUInt("version", version, false);
	if (version > kVersion) {
		SetError(error, kActionDocumentTooNew, kVersionMismatchText);
		return false;
	}
	int32_t type = LT_UNKNOWN;
	reader.GetInt("type", type, false);
	VD_String name;
	if (reader.GetString("action", name, false))
		fName = name;

	// The factory answers a vector layer for ids it does not know; a file naming no layer kind
	// is refused instead.
	fLayer.reset();
	if (type >= LT_VECTOR && type <= LT_TEXT)
		fLayer = CreateLayerByType(type);
	if (fLayer == nullptr) {
		SetError(error, kActionDocumentInvalid, kLayerMissingText);
		return false;
	}
	bool layerRead = true;
	reader.ReadObject("layer", false, [&]() { layerRead = fLayer->ReadJSONObject(reader); });
	if (!layerRead)
		fLayer.reset();
	if (fLayer == nullptr) {
		SetError(error, kActionDocumentInvalid, kLayerUnknownText);
		return false;
	}

	ReadChannel(reader, "camera_track", fCameraTrack);
	ReadChannel(reader, "camera_zoom", fCameraZoom);
	ReadChannel(reader, "camera_roll", fCameraRoll);
	ReadChannel(reader, "camera_pan_tilt", fCameraPanTilt);
	ReadChannel(reader, "timeline_markers", fTimelineMarkers);

	fLayer->ActivateAction(fName.IsEmpty() ? nullptr : fName.Buffer(), true);
	return true;
}

void ActionDocument::ApplyToLayer(KovoLayer* target, bool relative)
{
	if (target == nullptr || fLayer == nullptr)
		return;
	_ApplyLayerChannels(*target, relative);
	_ApplyBones(*target, relative);
}

void ActionDocument::_ApplyLayerChannels(KovoLayer& target, bool relative)
{
	const int32_t sourceCount = fLayer->CountChannels();
	const int32_t targetCount = target.CountChannels();
	int32_t sourceLimit = -1;
	int32_t targetLimit = -1;
	if (fLayer->LayerType() != target.LayerType()) {
		sourceLimit = std::max(sourceCount - kSharedEntrySpan, -1);
		targetLimit = std::max(targetCount - kSharedEntrySpan, -1);
	}
	KovoLayerChannel from;
	KovoLayerChannel to;
	// The All Channels entry is never copied: its sub-channel total need not be counted.
	from.skipTexts = to.skipTexts = true;
	from.skipSubChannelTotal = to.skipSubChannelTotal = true;
	for (int32_t i = sourceCount - 2, j = targetCount - 2; i > sourceLimit && j > targetLimit;
	     i--, j--) {
		fLayer->GetChannelInfo(i, from, false);
		target.GetChannelInfo(j, to, false);
		if (from.channelID != to.channelID || SkippedEntry(from.channelID))
			continue;
		const int32_t count = std::min(from.subChannelCount, to.subChannelCount);
		for (int32_t m = 0; m < count; m++) {
			AnimChannel* source = fLayer->Channel(i, m, nullptr, false);
			AnimChannel* channel = target.Channel(j, m, nullptr, false);
			if (source != nullptr && channel != nullptr)
				CopyKeys(*channel, *source, relative, target.CurFrame());
		}
	}
}

void ActionDocument::_ApplyBones(KovoLayer& target, bool relative)
{
	K_Skeleton* sourceSkeleton = SkeletonOf(*fLayer);
	K_Skeleton* targetSkeleton = SkeletonOf(target);
	if (sourceSkeleton == nullptr || targetSkeleton == nullptr)
		return;

	std::vector<int32_t> sources;
	for (int32_t id = 0; id < sourceSkeleton->CountBones(); id++) {
		if (sourceSkeleton->Bone(id)->HasSelectedKeys())
			sources.push_back(id);
	}
	std::vector<int32_t> targets;
	for (int32_t id = 0; id < targetSkeleton->CountBones(); id++) {
		if (targetSkeleton->Bone(id)->fSelected)
			targets.push_back(id);
	}

	std::vector<std::pair<K_Bone*, K_Bone*>> pairs;
	// Two empty lists would pair nothing by position; they are matched by name like any other
	// lists that do not correspond.
	const bool byPosition = !sources.empty() && sources.size() == targets.size()
	    && (sources.size() == 1
	        || (IsSingleChain(*sourceSkeleton, sources)
	            && IsSingleChain(*targetSkeleton, targets)));
	if (byPosition) {
		SortChain(*sourceSkeleton, sources);
		SortChain(*targetSkeleton, targets);
		for (size_t i = 0; i < sources.size(); i++)
			pairs.emplace_back(sourceSkeleton->Bone(sources[i]), targetSkeleton->Bone(targets[i]));
	} else {
		for (int32_t id = 0; id < sourceSkeleton->CountBones(); id++) {
			K_Bone* bone = sourceSkeleton->Bone(id);
			if (bone->fName.IsEmpty())
				continue;
			if (K_Bone* namesake = targetSkeleton->BoneByName(bone->Name()))
				pairs.emplace_back(bone, namesake);
		}
	}

	// Only channels inside an action take part: a bone channel that activating the action left
	// on its main keys would otherwise hand main-timeline keys over, or receive them.
	const int32_t targetFrame = target.CurFrame();
	for (const auto& [source, bone] : pairs) {
		const std::vector<AnimChannel*> from = BoneChannels(*source);
		const std::vector<AnimChannel*> to = BoneChannels(*bone);
		for (size_t c = 0; c < from.size(); c++) {
			if (from[c]->ActiveAction() != nullptr && to[c]->ActiveAction() != nullptr)
				CopyKeys(*to[c], *from[c], relative, targetFrame);
		}
	}
}
