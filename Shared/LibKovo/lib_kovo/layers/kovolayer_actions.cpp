// Layer actions: named alternative key sets on every channel of a layer, and their blending.
#include "lib_kovo/layers/kovolayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "lib_kovo/channels/animtypedchannel.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/import/inserttextparams.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/bones/kovolayer_bones_p.h"
#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/vector/meshlayer.h"

namespace {

using kovolayer_bones::CountBones;
using kovolayer_bones::IsBoneTool;
using kovolayer_bones::SkeletonOf;

// A cached duration not known yet; anything from kKnownDuration up is a real answer.
constexpr int32_t kUnknownDuration = -10000;
constexpr int32_t kKnownDuration = -9999;
constexpr float kTinyWeight = 0.000001f;
constexpr int32_t kActionsAllChannelsID = 10026;

bool IsNamed(const char* name)
{
	return name != nullptr && name[0] != '\0';
}

bool SameName(const char* a, const char* b)
{
	return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}

using ActionChannelVisitor = std::function<void(AnimChannel&, const KovoLayerChannel&, int32_t)>;

// The walk the action operations share: entries from last to first, without selection-based
// entries, the All Channels entry or the document (whose channels belong to no layer).
void WalkActionChannels(KovoLayer& layer, const ActionChannelVisitor& visit)
{
	KovoLayerChannel record;
	record.skipTexts = true;
	// A channel may be listed under several entries (a bone's angle also under its colour);
	// switching it twice would lose its keys, so each is visited once.
	std::unordered_set<const AnimChannel*> visited;
	for (int32_t index = layer.CountChannels() - 1; index >= 0; index--) {
		record.skipSubChannelTotal = true;
		layer.GetChannelInfo(index, record, false);
		if (record.selectionBased || record.channelID == kActionsAllChannelsID)
			continue;
		for (int32_t sub = 0; sub < record.subChannelCount; sub++) {
			AnimChannel* channel = layer.Channel(index, sub, nullptr, false);
			if (channel != nullptr && visited.insert(channel).second)
				visit(*channel, record, sub);
		}
	}
}

void ForEachChild(KovoLayer& layer, const std::function<void(KovoLayer&)>& visit)
{
	if (!layer.IsGroupType())
		return;
	auto* group = dynamic_cast<GroupLayer*>(&layer);
	if (group == nullptr)
		return;
	for (int32_t i = 0; i < group->CountLayers(); i++) {
		KovoLayer* child = group->Layer(i);
		if (child != nullptr)
			visit(*child);
	}
}

// Moves one element so that it ends up at position to; both lie inside the list.
template <typename T> void MoveElement(std::vector<T>& items, int32_t from, int32_t to)
{
	T item = std::move(items[static_cast<size_t>(from)]);
	items.erase(items.begin() + from);
	items.insert(items.begin() + to, std::move(item));
}

// The float parts of the value kinds that blend arithmetically; other kinds have none.
template <typename T> struct Parts {
	static constexpr int32_t kCount = 0;
};
template <> struct Parts<float> {
	static constexpr int32_t kCount = 1;
	static float& At(float& value, int32_t) { return value; }
};
template <> struct Parts<VD_Vector2> {
	static constexpr int32_t kCount = 2;
	static float& At(VD_Vector2& value, int32_t d) { return d == 0 ? value.x : value.y; }
};
template <> struct Parts<VD_Vector3> {
	static constexpr int32_t kCount = 3;
	static float& At(VD_Vector3& value, int32_t d)
	{
		return d == 0 ? value.x : (d == 1 ? value.y : value.z);
	}
};
template <> struct Parts<VD_ColorVector> {
	static constexpr int32_t kCount = 4;
	static float& At(VD_ColorVector& value, int32_t d)
	{
		float* const parts[] = {&value.r, &value.g, &value.b, &value.a};
		return *parts[d];
	}
};

// Channel entries whose values the direct modes carry over to the mesh and the bones.
enum : int32_t {
	kKovolayerActionsPointMotionID = 10030,
	kPointColorStrengthID = 10050,
	kKovolayerActionsBoneAngleID = 10053,
	kBoneTranslationID = 10066,
	kBoneScaleID = 10079,
	kBoneTargetID = 10098,
	kBoneParentID = 10100
};

bool IsDirectMode(int32_t mode)
{
	return mode >= 3 && mode <= 8;
}

// Whether a mode blends into the entry (the All Channels and selection entries are skipped
// before).
bool ModeTakesEntry(int32_t mode, int32_t id)
{
	switch (mode) {
	case 3:
		return id >= 10030 && id <= 10052 && id % 2 == 0;
	case 4:
		return id == 10053 || id == 10066 || id == 10079 || id == 10092 || id == 10094
		    || id == 10098 || id == 10100 || id == 10106;
	case 6:
		return (id >= 10000 && id <= 10008) || id == 10012 || id == 10013 || id == 10014
		    || (id >= 10016 && id <= 10018) || id == 10113 || id == 10114;
	default:
		return true;
	}
}

struct BlendRequest {
	int32_t mode = 0;
	bool direct = false;
	bool playing = false;
	int32_t keyFrame = 0;
	int32_t baseFrame = 0;
	int32_t count = 0;
	const char* const* names = nullptr;
	const float* weights = nullptr;
	const int32_t* frames = nullptr;
	// On the bone-angle entry of mode 4: the bone's own smart-bone action names.
	VD_String ownAction;
	VD_String ownAction2;
};

bool Weighty(float weight)
{
	return std::fabs(weight) >= kTinyWeight;
}

// Whether the channel has an action the blend can use; while the document plays back the first
// answer is kept on the channel.
bool TakesPart(AnimChannel& channel, const BlendRequest& request)
{
	const int32_t state = channel.BlendMembership();
	if (request.playing && (state == 0 || state == 1))
		return state == 1;
	if (!request.playing)
		channel.SetBlendMembership(-1);

	int32_t newState = channel.BlendMembership();
	bool counts = false;
	bool anyRuns = false;
	for (int32_t a = 0; a < channel.CountActions() && !counts; a++) {
		const int32_t duration = channel.Action(a)->Duration();
		// The key modes take single-frame poses only.
		if (!request.direct && duration != 1)
			continue;
		if (duration > 0)
			anyRuns = true;
		const char* name = channel.ActionName(a);
		for (int32_t k = 0; k < request.count && !counts; k++) {
			if (!Weighty(request.weights[k]))
				continue;
			if (k == 0 && !IsNamed(request.names[0]) && request.count > 1) {
				for (int32_t later = 1; later < request.count; later++) {
					if (SameName(name, request.names[later]))
						counts = true;
				}
			}
			if (SameName(name, request.names[k])) {
				if (!request.direct) {
					counts = true;
				} else if (duration > 0) {
					counts = true;
					newState = 1;
				}
			}
		}
	}
	if (!anyRuns) {
		if (request.direct && request.playing)
			newState = 0;
		else if (!request.playing)
			newState = -1;
	} else if (!request.playing) {
		newState = -1;
	}
	channel.SetBlendMembership(newState);
	return counts;
}

// Blends one channel; true with the result when a name contributed (the weighted average of
// mode 0 writes its keys itself and reports nothing).
template <typename T>
bool BlendTyped(AnimTypedChannel<T>& channel, const BlendRequest& request, T& result)
{
	const T base = channel.GetValue(request.baseFrame);
	const T rest = channel.GetValue(0);
	if (!request.direct) {
		// Numbers start from zero, on/off values and texts from the base value.
		T start = base;
		if constexpr (Parts<T>::kCount > 0) {
			for (int32_t d = 0; d < Parts<T>::kCount; d++)
				Parts<T>::At(start, d) = 0.0f;
		}
		channel.SetValue(request.keyFrame, start);
	}

	if (request.mode == 0) {
		float sum = 0.0f;
		for (int32_t k = 0; k < request.count; k++) {
			if (!Weighty(request.weights[k]))
				continue;
			const char* name = IsNamed(request.names[k]) ? request.names[k] : nullptr;
			sum += channel.AddWeightedAction(name, request.keyFrame, request.weights[k]);
		}
		if constexpr (Parts<T>::kCount > 0) {
			if (sum > kTinyWeight) {
				T value = channel.GetValue(request.keyFrame);
				T fill = base;
				for (int32_t d = 0; d < Parts<T>::kCount; d++) {
					float& part = Parts<T>::At(value, d);
					part = sum < 1.0f ? part + Parts<T>::At(fill, d) * (1.0f - sum) : part / sum;
				}
				channel.SetValue(request.keyFrame, value);
			}
		}
		return false;
	}

	T value = base;
	T restValue = rest;
	bool contributed = false;
	for (int32_t k = 0; k < request.count; k++) {
		const char* name = request.names[k];
		const float weight = request.weights[k];
		if (!IsNamed(name) || !Weighty(weight))
			continue;
		const auto* action = static_cast<const AnimTypedChannel<T>*>(channel.ActionByName(name));
		if (action == nullptr || action->Duration() == 0)
			continue;
		if (!request.ownAction.IsEmpty()
		    && (SameName(name, request.ownAction.Buffer())
		        || SameName(name, request.ownAction2.Buffer())))
			continue;
		T sample = action->GetValue(request.frames != nullptr ? request.frames[k] : 1);
		if constexpr (Parts<T>::kCount > 0) {
			for (int32_t d = 0; d < Parts<T>::kCount; d++) {
				Parts<T>::At(value, d)
				    += weight * (Parts<T>::At(sample, d) - Parts<T>::At(restValue, d));
			}
		} else {
			value = sample;
		}
		contributed = true;
	}
	if (!contributed)
		return false;
	result = value;
	return true;
}

// Blends one channel of any kind; writes the result as a key (key modes) or as the current value
// (direct modes). The float parts of the result are handed back for the mesh and bone updates.
bool BlendChannel(
    AnimChannel& channel, const BlendRequest& request, int32_t entryID, float resultParts[4])
{
	const auto blend = [&]<typename T>() {
		auto& typed = static_cast<AnimTypedChannel<T>&>(channel);
		T value {};
		if (!BlendTyped(typed, request, value))
			return false;
		if constexpr (std::is_same_v<T, float>) {
			if (entryID == kPointColorStrengthID)
				value = std::max(value, 0.0f);
		}
		if (request.direct)
			typed.SetCurValue(value);
		else
			typed.SetValue(request.keyFrame, value);
		if constexpr (Parts<T>::kCount > 0) {
			for (int32_t d = 0; d < Parts<T>::kCount; d++)
				resultParts[d] = Parts<T>::At(value, d);
		}
		return true;
	};
	switch (channel.ChannelType()) {
	case CHANNEL_VAL:
		return blend.template operator()<float>();
	case CHANNEL_VEC2:
		return blend.template operator()<VD_Vector2>();
	case CHANNEL_VEC3:
		return blend.template operator()<VD_Vector3>();
	case CHANNEL_COLOR:
		return blend.template operator()<VD_ColorVector>();
	case CHANNEL_BOOL:
		return blend.template operator()<bool>();
	case CHANNEL_STRING:
		return blend.template operator()<VD_String>();
	default:
		return false;
	}
}

// The tools that pose bones at frame 0, where smart-bone actions otherwise stay off.
// The bone behind an entry's sub-channel of a bone or switch layer.
K_Bone* BoneOf(KovoLayer& layer, int32_t boneIndex)
{
	K_Skeleton* skeleton = SkeletonOf(&layer);
	return skeleton != nullptr ? skeleton->Bone(boneIndex) : nullptr;
}

// Rounds halves away from zero, as bone indices are stored.
int32_t RoundIndex(float value)
{
	return static_cast<int32_t>(std::lround(value));
}

// The direct mode of bone layers carries the blended values over to the bones' live state.
void PoseBone(KovoLayer& layer, int32_t frame, int32_t entryID, int32_t boneIndex,
    AnimChannel& channel, const float parts[4])
{
	K_Bone* bone = BoneOf(layer, boneIndex);
	if (bone == nullptr)
		return;
	switch (entryID) {
	case kKovolayerActionsBoneAngleID: {
		auto& angle = static_cast<AnimTypedChannel<float>&>(channel);
		const float blended = parts[0];
		if (frame == 0 && IsBoneTool(layer.Document())) {
			// While posing at frame 0 the channel keeps its rest value; only a real change moves
			// the bone.
			const float base = angle.GetValue(0);
			angle.SetCurValue(base);
			if (std::fabs(blended - base) > kTinyWeight)
				bone->fAngle = blended;
		} else {
			bone->fAngle = blended;
		}
		if (bone->fConstraints) {
			const int32_t firstKey
			    = bone->fAnimAngle.CountKeys() > 0 ? bone->fAnimAngle.GetKeyWhen(0) : 0;
			const float a = bone->fAnimAngle.GetValue(firstKey);
			if (bone->fAngle < a + bone->fMinConstraint)
				bone->fAngle = a + bone->fMinConstraint;
			else
				bone->fAngle = std::min(bone->fAngle, a + bone->fMaxConstraint);
		}
		break;
	}
	case kBoneTranslationID:
		bone->fPos = VD_Vector2(parts[0], parts[1]);
		break;
	case kBoneScaleID:
		bone->fScale = parts[0];
		break;
	case kBoneTargetID:
	case kBoneParentID: {
		// A mix of indices can name no bone, or the bone itself; the skeleton keeps every index
		// -1 or valid, so such a result is not taken.
		const int32_t index = RoundIndex(parts[0]);
		const int32_t count = SkeletonOf(&layer)->CountBones();
		if (index < -1 || index >= count || index == boneIndex)
			break;
		if (entryID == kBoneTargetID)
			bone->fTargetBone.SetCurValue(static_cast<float>(index));
		else
			bone->fParent = index;
		break;
	}
	default:
		break;
	}
}

// The direct mode of vector layers moves the mesh point along with its motion channel.
void MovePoint(KovoLayer& layer, int32_t pointIndex, const float parts[4])
{
	K_Mesh* mesh = static_cast<MeshLayer&>(layer).Mesh();
	K_Point* point = mesh != nullptr ? mesh->Point(pointIndex) : nullptr;
	if (point != nullptr)
		point->fPos = VD_Vector2(parts[0], parts[1]);
}

} // namespace

bool KovoLayer::HasAction(const char* name) const
{
	return ActionID(name) >= 0;
}

int32_t KovoLayer::ActionID(const char* name) const
{
	if (name == nullptr)
		return -1;
	for (int32_t i = 0; i < CountActions(); i++) {
		if (std::strcmp(fActions[i].Buffer(), name) == 0)
			return i;
	}
	return -1;
}

int32_t KovoLayer::ActionPoseValue(int32_t index) const
{
	return fActionPoses.Get(index);
}

void KovoLayer::SetActionPoseValue(int32_t index, int32_t value)
{
	fActionPoses.Set(index, value);
}

void KovoLayer::_DropActionDurations()
{
	fActionDurations.reset();
	fActionDurationCount = 0;
}

bool KovoLayer::_ActionDurationsValid() const
{
	return fActionDurations != nullptr && fActionDurationCount == CountActions();
}

void KovoLayer::ActivateAction(const char* name, bool createIfMissing)
{
	// The name may live in a list entry or in the current action, both of which change below.
	const VD_String requested(IsNamed(name) ? name : "");
	const bool named = !requested.IsEmpty();

	if (_ActionDurationsValid()) {
		const char* entered = named ? requested.Buffer() : fCurrentAction.Buffer();
		for (int32_t i = 0; i < CountActions(); i++) {
			if (SameName(fActions[i].Buffer(), entered)
			    || SameName(fActions[i].Buffer(), fCurrentAction.Buffer()))
				fActionDurations[i] = kUnknownDuration;
		}
	} else if (fActionDurations != nullptr) {
		_DropActionDurations();
	}

	bool changed = false;
	if (named) {
		if (!HasAction(requested.Buffer())) {
			if (!createIfMissing)
				return;
			const int32_t before = CountActions();
			fActions.emplace_back(requested);
			fActionPoses.Set(before, 0);
		}
		changed = !SameName(requested.Buffer(), fCurrentAction.Buffer());
		fCurrentAction = requested;
	} else {
		changed = !fCurrentAction.IsEmpty();
		fCurrentAction.Set("");
	}

	if (changed) {
		const char* action = named ? requested.Buffer() : nullptr;
		WalkActionChannels(*this, [action](AnimChannel& channel, const KovoLayerChannel&, int32_t) {
			const bool referenced = channel.LayerChannelFlag();
			channel.ActivateAction(action);
			channel.SetLayerChannelFlag(referenced);
		});
	}

	// A new action shows no marker at frame 0: the channel keeps only its sentinel key there.
	const char* marker = fTimelineMarkers.GetValue(0);
	if (marker == nullptr || marker[0] == '\0') {
		fTimelineMarkers.SetValue(kMarkerSentinelFrame, "");
		fTimelineMarkers.DeleteKey(0);
	}

	ForEachChild(*this, [&requested, named](KovoLayer& child) {
		child.ActivateAction(named ? requested.Buffer() : nullptr, true);
	});
}

void KovoLayer::InsertAction(const char* name, int32_t frame, bool byReference)
{
	if (!IsNamed(name) || SameName(name, fCurrentAction.Buffer()))
		return;
	const VD_String action(name);
	// Inside an action the offsets are 0: action frames are used as they are.
	const int32_t at = frame + TotalTimingOffset();
	WalkActionChannels(
	    *this, [&action, at, byReference](AnimChannel& channel, const KovoLayerChannel&, int32_t) {
		    if (byReference)
			    channel.InsertActionByReference(action.Buffer(), at);
		    else
			    channel.InsertAction(action.Buffer(), at);
	    });
	ForEachChild(*this, [&action, frame, byReference](KovoLayer& child) {
		child.InsertAction(action.Buffer(), frame, byReference);
	});
}

void KovoLayer::RenameAction(const char* oldName, const char* newName)
{
	const int32_t index = ActionID(oldName);
	if (index < 0)
		return;
	const VD_String from(oldName);
	const VD_String to(newName != nullptr ? newName : "");
	fActions[index] = to;

	WalkActionChannels(*this, [&from, &to](AnimChannel& channel, const KovoLayerChannel&, int32_t) {
		channel.SetLayerChannelFlag(false);
		AnimChannel* action = channel.ActionByName(from.Buffer());
		if (action != nullptr)
			action->SetName(to.Buffer());
	});
	ForEachChild(
	    *this, [&from, &to](KovoLayer& child) { child.RenameAction(from.Buffer(), to.Buffer()); });

	if (SameName(fCurrentAction.Buffer(), from.Buffer()))
		ActivateAction(to.Buffer(), true);
}

void KovoLayer::DeleteAction(const char* name)
{
	if (name == nullptr)
		return;
	const VD_String action(name);
	const int32_t index = ActionID(name);
	if (index >= 0) {
		const bool cacheValid = _ActionDurationsValid();
		fActions.erase(fActions.begin() + index);
		// The last value of the table keeps its value.
		fActionPoses.EraseAt(index);
		if (cacheValid) {
			for (int32_t i = index; i + 1 < fActionDurationCount; i++)
				fActionDurations[i] = fActionDurations[i + 1];
			fActionDurationCount--;
		}
	}

	WalkActionChannels(*this, [&action](AnimChannel& channel, const KovoLayerChannel&, int32_t) {
		channel.DeleteAction(action.Buffer());
	});
	ForEachChild(*this, [&action](KovoLayer& child) { child.DeleteAction(action.Buffer()); });

	if (SameName(fCurrentAction.Buffer(), action.Buffer()))
		ActivateAction(nullptr, true);
}

void KovoLayer::ReorderAction(const char* name, const char* afterName)
{
	int32_t from = -1;
	int32_t after = -1;
	for (int32_t i = 0; i < CountActions(); i++) {
		if (name != nullptr && std::strcmp(fActions[i].Buffer(), name) == 0)
			from = i;
		if (afterName != nullptr && std::strcmp(fActions[i].Buffer(), afterName) == 0)
			after = i;
	}

	int32_t to = -1;
	if (from >= 0 && !IsNamed(afterName))
		to = 0;
	else if (from >= 0 && after >= 0)
		to = from < after ? after : after + 1;

	if (to >= 0) {
		const int32_t count = CountActions();
		// After the last action is no place further down.
		to = std::min(to, count - 1);
		const bool cacheValid = _ActionDurationsValid();
		MoveElement(fActions, from, to);

		// The pose values move through a copy as long as the list, so actions past the fixed
		// table (which have no value) move in and out of it without reading or writing past it.
		std::vector<int32_t> poses(static_cast<size_t>(std::max(count, kMaxActionPoses)), 0);
		for (int32_t i = 0; i < kMaxActionPoses; i++)
			poses[size_t(i)] = fActionPoses.Get(i);
		MoveElement(poses, from, to);
		for (int32_t i = 0; i < kMaxActionPoses; i++)
			fActionPoses.Set(i, poses[size_t(i)]);

		if (cacheValid) {
			std::vector<int32_t> durations(
			    fActionDurations.get(), fActionDurations.get() + fActionDurationCount);
			MoveElement(durations, from, to);
			std::copy(durations.begin(), durations.end(), fActionDurations.get());
		}
	}

	const VD_String action(name != nullptr ? name : "");
	const VD_String target(afterName != nullptr ? afterName : "");
	const bool hasTarget = afterName != nullptr;
	ForEachChild(*this, [&](KovoLayer& child) {
		child.ReorderAction(
		    name != nullptr ? action.Buffer() : nullptr, hasTarget ? target.Buffer() : nullptr);
	});
}

int32_t KovoLayer::ActionDuration(const char* name)
{
	const int32_t index = ActionID(name);
	if (_ActionDurationsValid()) {
		if (index >= 0 && fActionDurations[index] >= kKnownDuration)
			return fActionDurations[index];
	} else if (fActionDurations != nullptr) {
		_DropActionDurations();
	}
	if (fActionDurations == nullptr && CountActions() > 0) {
		fActionDurationCount = CountActions();
		fActionDurations = std::make_unique<int32_t[]>(static_cast<size_t>(fActionDurationCount));
		std::fill_n(fActionDurations.get(), fActionDurationCount, kUnknownDuration);
	}

	int32_t duration = 0;
	WalkActionChannels(
	    *this, [name, &duration](AnimChannel& channel, const KovoLayerChannel&, int32_t) {
		    for (int32_t i = 0; i < channel.CountActions(); i++) {
			    if (SameName(channel.ActionName(i), name))
				    duration = std::max(duration, channel.Action(i)->Duration());
		    }
	    });
	ForEachChild(*this, [name, &duration](KovoLayer& child) {
		duration = std::max(duration, child.ActionDuration(name));
	});

	if (index >= 0 && _ActionDurationsValid())
		fActionDurations[index] = duration;
	return duration;
}

void KovoLayer::ClearActions()
{
	fActions.clear();
	fCurrentAction.Set("");
	fActionPoses.Clear();
	// Names read afterwards may be other actions of the same count.
	_DropActionDurations();
}

void KovoLayer::CollectActionNames()
{
	KovoLayerChannel record;
	record.skipTexts = true;
	for (int32_t index = 0; index < CountChannels(); index++) {
		GetChannelInfo(index, record, false);
		for (int32_t sub = 0; sub < record.subChannelCount; sub++) {
			const AnimChannel* channel = Channel(index, sub, fDocument, false);
			if (channel == nullptr)
				continue;
			for (int32_t i = 0; i < channel->CountActions(); i++) {
				const char* action = channel->ActionName(i);
				if (action == nullptr || HasAction(action))
					continue;
				fActions.emplace_back(action);
				fActionPoses.Set(CountActions() - 1, 0);
			}
		}
	}
}

void KovoLayer::ApplyActionWeights(const char* text)
{
	if (!IsNamed(text) || CountActions() == 0)
		return;
	std::vector<const char*> names;
	std::vector<float> weights;
	for (const VD_String& action : fActions) {
		const int32_t number = FindTabbedNumber(action.Buffer(), text);
		if (number == 0)
			continue;
		names.push_back(action.Buffer());
		weights.push_back(static_cast<float>(number) / 100.0f);
	}
	if (names.empty())
		return;
	// A frame far past any animation holds the mix for a moment, then becomes frame 0.
	constexpr int32_t kScratchFrame = 10000;
	BlendActions(kScratchFrame, 1, static_cast<int32_t>(names.size()), names.data(), weights.data(),
	    nullptr);
	CopyFrame(kScratchFrame, 0, true);
	DeleteFrame(kScratchFrame, true);
}

// Modes: 0 keys the weighted average at the frame; 1 keys the actions added to the rest pose; 2
// (and any mode past 8) keys them added to the present animation. 3 to 8 are direct: they set
// current values only and write no key at all; 3 takes the vector layer's point entries and moves
// the mesh points, 4 the bone entries and poses the bones, 6 the layer's transform and effect
// entries, 5, 7 and 8 every entry.
bool KovoLayer::BlendActions(int32_t frame, int32_t mode, int32_t count, const char* const* names,
    const float* weights, const int32_t* frames)
{
	if (count <= 0 || names == nullptr || weights == nullptr)
		return false;
	bool anyWeight = false;
	for (int32_t k = 0; k < count; k++)
		anyWeight = anyWeight || std::fabs(weights[k]) > kTinyWeight;
	if (!anyWeight)
		return false;
	if ((mode == 3 && LayerType() != LT_VECTOR) || (mode == 4 && !IsBoneType()))
		return false;

	BlendRequest request;
	request.mode = mode;
	request.direct = IsDirectMode(mode);
	request.playing = fDocument != nullptr && fDocument->IsPlaying();
	const int32_t offset = TotalTimingOffset();
	request.keyFrame = frame + offset;
	request.baseFrame = (mode == 1 ? 0 : frame) + offset;
	request.count = count;
	request.names = names;
	request.weights = weights;
	request.frames = frames;
	const bool renderMuted = fDocument != nullptr && fDocument->RenderMutedChannels();

	bool tookPart = false;
	KovoLayerChannel record;
	record.skipTexts = true;
	// A channel listed under two entries (a bone's angle under its colour too) blends once, or
	// an additive blend would count twice.
	std::unordered_set<const AnimChannel*> blended;
	for (int32_t index = CountChannels() - 1; index >= 0; index--) {
		record.skipSubChannelTotal = true;
		GetChannelInfo(index, record, false);
		if (record.selectionBased || record.channelID == kActionsAllChannelsID
		    || !ModeTakesEntry(mode, record.channelID))
			continue;
		for (int32_t sub = 0; sub < record.subChannelCount; sub++) {
			AnimChannel* channel = Channel(index, sub, nullptr, false);
			if (channel == nullptr || (channel->IsMuted() && !renderMuted)
			    || !blended.insert(channel).second)
				continue;
			if (!TakesPart(*channel, request))
				continue;
			tookPart = true;
			BlendRequest entry = request;
			if (mode == 4 && record.channelID == kKovolayerActionsBoneAngleID) {
				// A bone's own smart-bone actions follow from its angle; they never drive it.
				if (K_Bone* bone = BoneOf(*this, sub); bone != nullptr) {
					entry.ownAction.Set(bone->Name());
					entry.ownAction2.Set(bone->Name());
					entry.ownAction2.Append(" 2");
				}
			}
			float parts[4] = {};
			if (!BlendChannel(*channel, entry, record.channelID, parts))
				continue;
			if (mode == 3 && record.channelID == kKovolayerActionsPointMotionID)
				MovePoint(*this, sub, parts);
			else if (mode == 4)
				PoseBone(*this, frame, record.channelID, sub, *channel, parts);
		}
	}

	if (K_Skeleton* skeleton = SkeletonOf(this); skeleton != nullptr)
		skeleton->MarkGroupVisibilityUnknown();

	if (!request.direct) {
		ForEachChild(*this, [&](KovoLayer& child) {
			if (child.BlendActions(frame, mode, count, names, weights, frames))
				tookPart = true;
		});
	}
	return tookPart;
}

bool KovoLayer::IsSmartBoneAction(const char* name)
{
	if (!IsNamed(name) || !HasAction(name))
		return false;
	const std::string action(name);
	std::string baseName;
	const size_t length = action.size();
	if (length >= 2 && action.compare(length - 2, 2, " 2") == 0)
		baseName = action.substr(0, action.rfind(' '));
	const auto namesBone = [&action, &baseName](KovoLayer* layer) {
		K_Skeleton* skeleton = SkeletonOf(layer);
		if (skeleton == nullptr)
			return false;
		return skeleton->BoneByName(action.c_str()) != nullptr
		    || (!baseName.empty() && skeleton->BoneByName(baseName.c_str()) != nullptr);
	};
	if (namesBone(this))
		return true;
	return namesBone(ControllingBoneLayer());
}

int32_t KovoLayer::ApplySmartBoneActions(int32_t frame, int32_t mode)
{
	if (fDocument != nullptr && fDocument->CurFrame() == 0) {
		if (!IsBoneTool(fDocument)) {
			if (fSmartBoneFlag) {
				fSmartBoneFlag = false;
				SetCurFrame(0, false, false);
			}
			return -1;
		}
		fSmartBoneFlag = true;
	}
	if (mode < 3 || mode > 7)
		return 0;

	const auto posable
	    = [](KovoLayer* layer) { return layer->CountActions() > 0 && CountBones(layer) > 0; };
	KovoLayer* skeletonLayer = nullptr;
	int32_t blendMode = 0;
	if (mode == 4) {
		if (!posable(this))
			return 0;
		skeletonLayer = this;
		blendMode = 4;
	} else if (mode == 5) {
		skeletonLayer = ControllingBoneLayer();
		blendMode = 4;
	} else if (mode == 6 && posable(this)) {
		(void)ApplySmartBoneActions(frame, 7);
		skeletonLayer = this;
		blendMode = 6;
	} else {
		skeletonLayer = ControllingBoneLayer();
		if (skeletonLayer == nullptr)
			skeletonLayer = NearestBoneLayer();
		blendMode = mode == 3 ? 3 : 6;
	}
	K_Skeleton* skeleton = SkeletonOf(skeletonLayer);
	if (skeleton == nullptr || skeletonLayer->CountActions() == 0)
		return 0;

	const int32_t offset = skeletonLayer->TimingOffset();
	std::vector<std::string> names;
	std::vector<float> weights;
	std::vector<int32_t> frames;
	bool seen = false;
	bool notApplied = false;
	for (int32_t b = 0; b < skeleton->CountBones(); b++) {
		K_Bone* bone = skeleton->Bone(b);
		if (bone == nullptr)
			continue;
		const std::string nameA = bone->Name();
		const std::string nameB = nameA + " 2";
		const std::string directions[2] = {nameA, nameB};
		bool exists[2];
		const AnimTypedChannel<float>* actions[2];
		for (int32_t d = 0; d < 2; d++) {
			exists[d] = skeletonLayer->HasAction(directions[d].c_str());
			actions[d] = exists[d] ? static_cast<const AnimTypedChannel<float>*>(
			                 bone->fAnimAngle.ActionByName(directions[d].c_str()))
			                       : nullptr;
		}
		// An action being edited is not applied to itself.
		if (SameName(fCurrentAction.Buffer(), nameA.c_str())
		    || SameName(fCurrentAction.Buffer(), nameB.c_str()))
			continue;

		const float rest = offset < 0 && bone->fAnimAngle.HasKey(offset)
		    ? bone->fAnimAngle.GetValue(offset)
		    : bone->fAnimAngle.GetValue(0);
		const float deviation = bone->fAngle - rest;
		if (std::fabs(deviation) < kTinyWeight) {
			bool takesPart = false;
			for (const AnimTypedChannel<float>* action : actions) {
				if (action == nullptr)
					continue;
				seen = true;
				const int32_t last
				    = action->CountKeys() > 0 ? action->GetKeyWhen(action->CountKeys() - 1) : 0;
				const float low = std::min(action->GetValue(1), action->GetValue(last));
				const float high = std::max(action->GetValue(1), action->GetValue(last));
				if (last >= 2 && rest > low && rest < high)
					takesPart = true;
				else
					notApplied = true;
			}
			if (!takesPart)
				continue;
		}

		for (int32_t d = 0; d < 2; d++) {
			const AnimTypedChannel<float>* action = actions[d];
			if (action == nullptr)
				continue;
			seen = true;
			// The action frame whose angle lies nearest to the bone's.
			int32_t actionFrame = 0;
			const int32_t keys = action->CountKeys();
			if (keys == 1) {
				actionFrame = action->GetKeyWhen(0);
			} else if (keys > 1) {
				actionFrame = 1;
				float best = 1000000.0f;
				const int32_t last = action->GetKeyWhen(keys - 1);
				for (int32_t f = std::max(action->GetKeyWhen(0), 0); f <= last; f++) {
					const float distance = std::fabs(action->GetValue(f) - bone->fAngle);
					if (f != 0 && distance < best) {
						best = distance;
						actionFrame = f;
					}
				}
			}

			float weight = 1.0f;
			const int32_t duration = action->Duration();
			if (!(d == 0 && duration > 1 && !exists[1])) {
				const float delta = action->GetValue(actionFrame) - rest;
				if (std::fabs(delta) < kTinyWeight)
					continue;
				const float ratio = deviation / delta;
				if (ratio < 0.0f)
					continue;
				weight = std::min(ratio, 1.0f);
				if (weight < kTinyWeight)
					continue;
				if (duration > 1)
					weight = 1.0f;
			}
			names.push_back(directions[d]);
			weights.push_back(weight);
			frames.push_back(actionFrame);
		}
	}

	bool blended = false;
	if (!names.empty()) {
		std::vector<const char*> texts;
		for (const std::string& name : names)
			texts.push_back(name.c_str());
		blended = BlendActions(frame, blendMode, static_cast<int32_t>(texts.size()), texts.data(),
		    weights.data(), frames.data());
	}
	if (blended)
		return 1;
	return seen && (names.empty() || notApplied) ? -1 : 0;
}
