// The bake: what the channels show after bones, inverse kinematics, dynamics and scripts is
// recorded frame by frame into a temporary action of each channel, then turned into plain step
// keys. A sweep records only where the live value leaves the keys or the keys are not plain.

#include "lib_kovo/document/kovodoc.h"

#include <cmath>
#include <cstring>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/animbool.h"
#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/channels/animvec3.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"

namespace {

constexpr const char* kBakeAction = "_VD_Temp_Bake_";
constexpr int32_t kBoneAngleGroup = 10053;
constexpr int32_t kBoneTranslationGroup = 10066;
constexpr int32_t kBoneScaleGroup = 10079;
constexpr float kBakeTolerance = 1e-6f;

// Groups the bake leaves alone: markers, the all-channels row, the per-point and per-shape
// groups (with their selected-point forms) and the document's camera rows.
bool IsSkippedGroup(int32_t id)
{
	return id == 10025 || id == 10026 || (id >= 10030 && id <= 10047)
	    || (id >= 10130 && id <= 10134);
}

bool IsPlainInterpolation(const AnimChannel& channel, int32_t frame)
{
	InterpSetting interp;
	channel.GetKeyInterpByID(channel.FindKeyIndex(frame), interp);
	const bool plainMode = interp.interpMode == INTERP_LINEAR || interp.interpMode == INTERP_SMOOTH
	    || interp.interpMode == INTERP_STEP;
	return plainMode && interp.interval < 2 && interp.hold == 0 && !interp.stagger;
}

// The bone whose channel of the group this is; null when none.
K_Bone* BoneOfChannel(KovoLayer& layer, int32_t group, const AnimChannel* channel)
{
	auto* boneLayer = dynamic_cast<BoneLayer*>(&layer);
	if (boneLayer == nullptr || boneLayer->Skeleton() == nullptr)
		return nullptr;
	K_Skeleton& skeleton = *boneLayer->Skeleton();
	for (int32_t i = 0; i < skeleton.CountBones(); i++) {
		K_Bone* bone = skeleton.Bone(i);
		if (bone == nullptr)
			continue;
		if ((group == kBoneAngleGroup && channel == &bone->fAnimAngle)
		    || (group == kBoneScaleGroup && channel == &bone->fAnimScale)
		    || (group == kBoneTranslationGroup && channel == &bone->fAnimPos))
			return bone;
	}
	return nullptr;
}

template <typename Channel, typename Value>
void KeyValue(Channel& channel, int32_t frame, const Value& value)
{
	channel.SetValue(frame, value);
}

void KeyValue(AnimString& channel, int32_t frame, const VD_String& value)
{
	channel.SetValue(frame, value.Buffer());
}

// Records the present value into the bake action unless it matches the keys, and leaves the
// channel showing that value. The value is a copy: switching actions changes the channel's own.
template <typename Channel, typename Value, typename Same>
void RecordValue(Channel& channel, int32_t frame, const Value present, const char* layerAction,
    bool plain, Same same)
{
	if (same(present, channel.GetValue(frame)) && plain)
		return;
	channel.ActivateAction(kBakeAction);
	channel.SetValue(frame, present);
	channel.ActivateAction(layerAction);
	channel.SetCurValue(present);
}

// On/off values and texts: the bake action's own value counts as well, and pose keys are
// always recorded.
template <typename Channel>
void RecordDiscrete(Channel& channel, int32_t frame, const char* layerAction)
{
	const auto present = channel.CurValue();
	bool same = present == channel.GetValue(frame);
	if (same) {
		if (const auto* baked = dynamic_cast<const Channel*>(channel.ActionByName(kBakeAction)))
			same = baked->GetValue(frame) == present;
	}
	InterpSetting interp;
	channel.GetKeyInterpByID(channel.FindKeyIndex(frame), interp);
	if (same && interp.interpMode != INTERP_POSE)
		return;
	channel.ActivateAction(kBakeAction);
	KeyValue(channel, frame, present);
	channel.ActivateAction(layerAction);
	channel.SetCurValue(present);
}

void RecordChannel(KovoLayer& layer, int32_t group, AnimChannel& channel, int32_t frame)
{
	const char* layerAction = layer.CurrentAction();
	const bool plain = IsPlainInterpolation(channel, frame);
	K_Bone* bone = BoneOfChannel(layer, group, &channel);
	switch (channel.ChannelType()) {
	case CHANNEL_VAL: {
		auto& typed = static_cast<AnimVal&>(channel);
		float present = typed.CurValue();
		if (bone != nullptr)
			present = group == kBoneAngleGroup ? bone->fAngle : bone->fScale;
		RecordValue(typed, frame, present, layerAction, plain,
		    [](float a, float b) { return std::fabs(a - b) <= kBakeTolerance; });
		break;
	}
	case CHANNEL_VEC2: {
		auto& typed = static_cast<AnimVec2&>(channel);
		const VD_Vector2 present = bone != nullptr ? bone->fPos : typed.CurValue();
		RecordValue(typed, frame, present, layerAction, plain,
		    [](const VD_Vector2& a, const VD_Vector2& b) { return (a - b).Mag() <= kBakeTolerance; });
		break;
	}
	case CHANNEL_VEC3: {
		auto& typed = static_cast<AnimVec3&>(channel);
		RecordValue(typed, frame, typed.CurValue(), layerAction, plain,
		    [](const VD_Vector3& a, const VD_Vector3& b) { return (a - b).Mag() <= kBakeTolerance; });
		break;
	}
	case CHANNEL_COLOR: {
		auto& typed = static_cast<AnimColor&>(channel);
		// Colours compare as their four bytes and are keyed as fractions of 255.
		const VD_ColorVector present = AnimColor::FromRGB(AnimColor::ToRGB(typed.CurValue()));
		RecordValue(typed, frame, present, layerAction, plain,
		    [](const VD_ColorVector& a, const VD_ColorVector& b) {
			    const rgb_color x = AnimColor::ToRGB(a);
			    const rgb_color y = AnimColor::ToRGB(b);
			    return x.r == y.r && x.g == y.g && x.b == y.b
			        && x.a == y.a;
		    });
		break;
	}
	case CHANNEL_BOOL:
		RecordDiscrete(static_cast<AnimBool&>(channel), frame, layerAction);
		break;
	case CHANNEL_STRING:
		RecordDiscrete(static_cast<AnimString&>(channel), frame, layerAction);
		break;
	default:
		break;
	}
}

// The bake action's keys become the channel's own step keys, last key first.
template <typename Channel> void FinishTyped(Channel& channel)
{
	const auto* baked = dynamic_cast<const Channel*>(channel.ActionByName(kBakeAction));
	if (baked == nullptr)
		return;
	for (int32_t id = baked->CountKeys() - 1; id >= 0; id--) {
		const int32_t frame = baked->GetKeyWhen(id);
		KeyValue(channel, frame, baked->GetValueByID(id));
		channel.SetKeyInterp(frame, INTERP_STEP, 0.1f, 0.5f);
	}
}

void FinishChannel(AnimChannel& channel)
{
	if (channel.ActionByName(kBakeAction) == nullptr)
		return;
	switch (channel.ChannelType()) {
	case CHANNEL_VAL:
		FinishTyped(static_cast<AnimVal&>(channel));
		break;
	case CHANNEL_VEC2:
		FinishTyped(static_cast<AnimVec2&>(channel));
		break;
	case CHANNEL_VEC3:
		FinishTyped(static_cast<AnimVec3&>(channel));
		break;
	case CHANNEL_COLOR:
		FinishTyped(static_cast<AnimColor&>(channel));
		break;
	case CHANNEL_BOOL:
		FinishTyped(static_cast<AnimBool&>(channel));
		break;
	case CHANNEL_STRING:
		FinishTyped(static_cast<AnimString&>(channel));
		break;
	default:
		break;
	}
	channel.DeleteAction(kBakeAction);
}

// Every top-level layer onto the action (none: the main timeline).
void ActivateOnAll(KovoDoc& document, const char* action)
{
	for (int32_t i = 0; i < document.CountLayers(); i++)
		document.Layer(i)->ActivateAction(action);
}

} // namespace

void KovoDoc::BakeLayer(KovoLayer* layer, bool recording)
{
	if (layer == nullptr)
		return;
	const int32_t frame = layer->TotalTimingOffset() + fCurFrame;
	for (int32_t i = 0; i < layer->CountChannels(); i++) {
		KovoLayerChannel info;
		layer->GetChannelInfo(i, info, false);
		if (info.selectionBased || IsSkippedGroup(info.channelID))
			continue;
		for (int32_t sub = 0; sub < info.subChannelCount; sub++) {
			AnimChannel* channel = layer->Channel(i, sub, this, false);
			if (channel == nullptr)
				continue;
			if (recording)
				RecordChannel(*layer, info.channelID, *channel, frame);
			else
				FinishChannel(*channel);
		}
	}
	if (auto* group = dynamic_cast<GroupLayer*>(layer)) {
		for (int32_t i = 0; i < group->CountLayers(); i++)
			BakeLayer(group->Layer(i), recording);
	}
}

void KovoDoc::BakeAllActions()
{
	KovoLayer* top = CountLayers() > 0 ? Layer(CountLayers() - 1) : nullptr;
	const int32_t actions = top != nullptr ? top->CountActions() : 0;
	for (int32_t i = 0; i <= actions; i++) {
		int32_t length = fEndFrame;
		if (i == 0) {
			SetCurrentDocAction("");
			ActivateOnAll(*this, nullptr);
		} else {
			// A copy: activating actions may rebuild the layer's name list.
			const std::string name = top->ActionName(i - 1) != nullptr ? top->ActionName(i - 1) : "";
			if (name.empty() || top->IsSmartBoneAction(name.c_str()))
				continue;
			length = top->ActionDuration(name.c_str());
			SetCurrentDocAction(name.c_str());
			ActivateOnAll(*this, name.c_str());
		}
		Refresh(0, false, false);
		for (int32_t frame = 1; frame <= length; frame++) {
			Refresh(frame, false, false);
			for (int32_t j = 0; j < CountLayers(); j++)
				BakeLayer(Layer(j), true);
		}
		Refresh(0, true, false);
		for (int32_t j = 0; j < CountLayers(); j++)
			BakeLayer(Layer(j), false);
	}
	SetCurrentDocAction("");
	ActivateOnAll(*this, nullptr);
}
