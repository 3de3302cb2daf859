#include "lib_kovo/bones/k_bone.h"

#include <algorithm>
#include <cmath>

#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/bones/k_bonegroup.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/bones/k_skeleton_p.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_objectgone.h"

using skeleton_p::kHalfPi;

namespace {

constexpr float kZeroLength = 0.00001f;
constexpr int32_t kTagBits = 0xFF;
constexpr int32_t kLabelBit = 0x100;
constexpr int32_t kArcSolverBit = 0x200;

// Brings a channel to the frame and keys the value there.
template <typename Channel, typename Value>
void _KeyAt(Channel& channel, int32_t frame, const Value& value)
{
	channel.UpdateCurValue(frame);
	channel.SetValue(frame, value);
}

// Leaves the channel's only key at frame.
void _MoveFirstKeyTo(AnimChannel& channel, int32_t frame)
{
	channel.AddKey(frame);
	channel.DeleteKey(0);
}

// Sets a key value without touching the layer-channel flag.
template <typename Channel, typename Value>
void _SetKeepingFlag(Channel& channel, int32_t frame, const Value& value)
{
	const bool flag = channel.LayerChannelFlag();
	channel.SetValue(frame, value);
	channel.SetLayerChannelFlag(flag);
}

// Rounds every key value of an index channel and shifts the indices by offset.
void _ShiftIndexKeys(AnimVal& channel, int32_t offset)
{
	const bool flag = channel.LayerChannelFlag();
	for (int32_t i = 0; i < channel.CountKeys(); i++) {
		const float v = std::round(channel.GetValueByID(i));
		channel.SetValueByID(i, v >= 0.0f ? v + static_cast<float>(offset) : v);
	}
	channel.SetLayerChannelFlag(flag);
	channel.RefreshCurValue(channel.GetCurFrame());
}

void _DeselectAll(AnimChannel& channel)
{
	for (int32_t i = channel.CountKeys() - 1; i >= 0; i--)
		channel.SetKeySelectedByID(i, false);
}

bool _AnySelected(const AnimChannel& channel)
{
	for (int32_t i = channel.CountKeys() - 1; i >= 0; i--) {
		if (channel.IsKeySelectedByID(i))
			return true;
	}
	return false;
}

template <typename Channel> void _CopyKeys(Channel& target, const Channel& source)
{
	for (int32_t i = 1; i < source.CountKeys(); i++) {
		const int32_t t = source.GetKeyWhen(i);
		target.SetValue(t, source.GetValue(t));
		InterpSetting interp;
		source.GetKeyInterp(t, interp);
		target.SetKeyInterp(t, interp);
	}
}

template <typename Channel>
void _ReadChannel(KovoDocReader& reader, const char* key, Channel& channel)
{
	reader.WithObjectMember(key, [&] { return channel.ReadJSON(reader, false, false); });
	channel.RefreshCurValue(channel.GetCurFrame());
}

template <typename Channel>
[[nodiscard]] bool _ReadChannelLegacy(VD_IoStream& stream, Channel& channel)
{
	if (!channel.ReadLegacy(stream, true, false))
		return false;
	channel.RefreshCurValue(channel.GetCurFrame());
	return true;
}

void _ReadIndex(KovoDocReader& reader, const char* key, int32_t& field, int32_t offset)
{
	if (reader.GetInt(key, field, false) && field >= 0)
		field += offset;
}

[[nodiscard]] bool _ReadLegacyIndex(VD_IoStream& stream, int32_t& field, int32_t offset)
{
	if (!stream.ReadLong(field))
		return false;
	if (field >= 0)
		field += offset;
	return true;
}

} // namespace

K_Bone::K_Bone(int32_t frame)
    : fAnimAngle(kHalfPi)
    , fAnimScale(1.0f)
    , fTargetBone(-1.0f)
    , fAnimParent(-1.0f)
{
	Reset(frame);
}

K_Bone::K_Bone(const K_Bone& other)
    : fName(other.fName)
    , fParent(other.fParent)
    , fAngleControlParent(other.fAngleControlParent)
    , fAngleControlScale(other.fAngleControlScale)
    , fPosControlParent(other.fPosControlParent)
    , fPosControlScale(other.fPosControlScale)
    , fScaleControlParent(other.fScaleControlParent)
    , fScaleControlScale(other.fScaleControlScale)
    , fLength(other.fLength)
    , fStrength(other.fStrength)
    , fIgnoredByIK(other.fIgnoredByIK)
    , fPhysicsRadius(other.fPhysicsRadius)
    , fPhysicsReturnToZero(other.fPhysicsReturnToZero)
    , fPhysicsMotorSpeed(other.fPhysicsMotorSpeed)
    , fPhysicsTorque(other.fPhysicsTorque)
    , fPhysicsLockTip(other.fPhysicsLockTip)
    , fOffset(other.fOffset)
    , fFixedAngle(other.fFixedAngle)
    , fScalingMode(other.fScalingMode)
    , fAnimPos(other.fAnimPos)
    , fAnimAngle(other.fAnimAngle)
    , fAnimScale(other.fAnimScale)
    , fFlipH(other.fFlipH)
    , fFlipV(other.fFlipV)
    , fConstraints(other.fConstraints)
    , fMinConstraint(other.fMinConstraint)
    , fMaxConstraint(other.fMaxConstraint)
    , fSquashStretchScaling(other.fSquashStretchScaling)
    , fMaxAutoScaling(other.fMaxAutoScaling)
    , fPos(other.fPos)
    , fAngle(other.fAngle)
    , fScale(other.fScale)
    , fTargetBone(other.fTargetBone)
    , fAnimParent(other.fAnimParent)
    , fIKLock(other.fIKLock)
    , fIKParentTarget(other.fIKParentTarget)
    , fIKGlobalAngle(other.fIKGlobalAngle)
    , fBoneDynamics(other.fBoneDynamics)
    , fWindDynamics(other.fWindDynamics)
    , fTorqueForce(other.fTorqueForce)
    , fSpringForce(other.fSpringForce)
    , fDampingForce(other.fDampingForce)
    , fMatrixValid(other.fMatrixValid)
    , fTags(other.fTags)
    , fLabelShowing(other.fLabelShowing)
    , fArcSolverEnabled(other.fArcSolverEnabled)
    , fInFlexiSubset(other.fInFlexiSubset)
    , fTagsInMotorKey(other.fTagsInMotorKey)
{
	fSelected = other.fSelected;
	fHidden = other.fHidden;
	fShy = other.fShy;
}

K_Bone::~K_Bone()
{
	// Script objects that refer to it or its fields turn into script errors.
	NotifyObjectGone(this, sizeof(*this));
}

void K_Bone::Reset(int32_t frame)
{
	fGroupVisibility = -1;
	fSkeleton = nullptr;
	fPhysicsBody = nullptr;
	fPhysicsJoint = nullptr;
	fSelected = false;
	fHidden = false;
	fShy = false;
	fInFlexiSubset = true;
	fName.Set("");

	fParent = -1;
	fAnimParent.SetInterpolation(false);
	fAnimParent.SetValue(0, static_cast<float>(fParent));

	fPosControlScale = VD_Vector2(1.0f, 1.0f);
	fAngleControlParent = -1;
	fPosControlParent = -1;
	fScaleControlParent = -1;
	fAngleControlScale = 1.0f;
	fScaleControlScale = 1.0f;

	_KeyAt(fAnimPos, frame, VD_Vector2(0.0f, 0.0f));

	fLength = 0.25f;
	fStrength = 1.0f;
	fIgnoredByIK = false;
	fPhysicsRadius = -1.0f;
	fPhysicsReturnToZero = false;
	fPhysicsMotorSpeed.SetValue(0, 0.0f);
	fTags = 0;
	fLabelShowing = false;
	fArcSolverEnabled = false;
	fPhysicsTorque = 10.0f;
	fPhysicsLockTip = false;
	fOffset = VD_Vector2(0.0f, 0.0f);
	fFixedAngle = false;
	fScalingMode = 0;

	_KeyAt(fAnimAngle, frame, kHalfPi);
	_KeyAt(fAnimScale, frame, 1.0f);
	_KeyAt(fFlipH, frame, false);
	_KeyAt(fFlipV, frame, false);

	fConstraints = false;
	fMinConstraint = -1.2217305f;
	fMaxConstraint = 1.2217305f;
	fSquashStretchScaling = 1.0f;
	fMaxAutoScaling = 1.0f;
	fPos = VD_Vector2(0.0f, 0.0f);
	fAngle = kHalfPi;
	fScale = 1.0f;

	_KeyAt(fIKLock, frame, false);
	fBoneDynamics.SetValue(0, false);
	fWindDynamics = false;
	fMatrixValid = false;
	fFbxNode = nullptr;
	fTorqueForce = 2.0f;
	fSpringForce = 2.0f;
	fDampingForce = 1.0f;

	fTargetBone.SetInterpolation(false);
	fTargetBone.SetValue(0, -1.0f);
	fTargetBone.UpdateCurValue(frame);
	fIKParentTarget.UpdateCurValue(frame);
	fIKGlobalAngle.UpdateCurValue(frame);

	if (frame != 0) {
		AnimChannel* channels[] = {&fAnimPos, &fAnimAngle, &fAnimScale, &fFlipH, &fFlipV,
		    &fTargetBone, &fIKLock, &fIKParentTarget, &fIKGlobalAngle, &fBoneDynamics};
		for (AnimChannel* channel : channels)
			_MoveFirstKeyTo(*channel, frame);
	}

	fTagsInMotorKey = false;
	ShowLabel(false);
}

void K_Bone::SetName(const char* name)
{
	fName.Set(name);
	VD_String cleaned;
	for (int32_t i = 0; i < fName.Length(); i++) {
		if (fName.CharAt(i) != '"')
			cleaned.AppendChar(fName.CharAt(i));
	}
	fName.Set(cleaned);
}

int32_t K_Bone::_MotorKeyTags() const
{
	InterpSetting interp;
	fPhysicsMotorSpeed.GetKeyInterp(0, interp);
	return interp.tags;
}

void K_Bone::_SetMotorKeyTags(int32_t tags)
{
	if (!fPhysicsMotorSpeed.HasKey(0))
		return;
	InterpSetting interp;
	fPhysicsMotorSpeed.GetKeyInterp(0, interp);
	interp.tags = tags;
	fPhysicsMotorSpeed.SetKeyInterp(0, interp);
}

int32_t K_Bone::Tags() const
{
	return fTagsInMotorKey ? (_MotorKeyTags() & kTagBits) : fTags;
}

void K_Bone::SetTags(int32_t tags)
{
	if (fTagsInMotorKey)
		_SetMotorKeyTags((_MotorKeyTags() & ~kTagBits) | (tags & kTagBits));
	else
		fTags = tags;
}

bool K_Bone::_TagFlag(int32_t bit, bool field) const
{
	return fTagsInMotorKey ? (_MotorKeyTags() & bit) != 0 : field;
}

void K_Bone::_SetTagFlag(int32_t bit, bool& field, bool on)
{
	if (!fTagsInMotorKey) {
		field = on;
		return;
	}
	const int32_t tags = _MotorKeyTags();
	_SetMotorKeyTags(on ? (tags | bit) : (tags & ~bit));
}

bool K_Bone::IsLabelShowing() const
{
	return _TagFlag(kLabelBit, fLabelShowing);
}

void K_Bone::ShowLabel(bool show)
{
	_SetTagFlag(kLabelBit, fLabelShowing, show);
}

bool K_Bone::IsArcSolverEnabled() const
{
	return _TagFlag(kArcSolverBit, fArcSolverEnabled);
}

void K_Bone::EnableArcSolver(bool enable)
{
	_SetTagFlag(kArcSolverBit, fArcSolverEnabled, enable);
}

void K_Bone::SetTagsInMotorKey(bool inMotorKey)
{
	if (inMotorKey == fTagsInMotorKey)
		return;
	// The values travel with the switch so that neither file form loses them.
	const int32_t tags = Tags();
	const bool label = IsLabelShowing();
	const bool arc = IsArcSolverEnabled();
	fTagsInMotorKey = inMotorKey;
	SetTags(tags);
	ShowLabel(label);
	EnableArcSolver(arc);
}

bool K_Bone::IsZeroLength() const
{
	return std::fabs(fLength) < kZeroLength;
}

float K_Bone::DisplayWidth(float viewScale) const
{
	const int32_t setting = KovoModelState::Instance().boneDisplayWidth;
	if (IsZeroLength()) {
		const float pixels = setting == 1 ? 24.0f : (setting == 2 ? 32.0f : 16.0f);
		return pixels / viewScale;
	}
	const float m = setting == 1 ? 18.0f : (setting == 2 ? 26.0f : 10.0f);
	const float l = 200.0f / viewScale;
	return (std::min(l, fLength) / l * m) / viewScale;
}

float K_Bone::ParentalFlipFactor() const
{
	float factor = 1.0f;
	if (fSkeleton == nullptr)
		return factor;
	// Bounded by the bone count so that a damaged parent chain cannot loop.
	const K_Bone* bone = fSkeleton->Bone(fParent);
	for (int32_t steps = fSkeleton->CountBones(); bone != nullptr && steps > 0; steps--) {
		if (bone->fFlipH.CurValue())
			factor = -factor;
		if (bone->fFlipV.CurValue())
			factor = -factor;
		bone = fSkeleton->Bone(bone->fParent);
	}
	return factor;
}

bool K_Bone::IsGroupVisible(bool quiet) const
{
	if (fSkeleton == nullptr)
		return true;
	if (fGroupVisibility >= 0)
		return fGroupVisibility != 0;
	// Provisionally visible, so that a damaged parent chain ends the recursion.
	fGroupVisibility = 1;
	const K_Bone* parent = fSkeleton->Bone(fParent);
	if (parent != nullptr && !parent->IsGroupVisible(quiet)) {
		fGroupVisibility = 0;
		return false;
	}
	const int32_t id = fSkeleton->BoneID(this);
	for (int32_t g = 0; g < fSkeleton->CountGroups(); g++) {
		K_BoneGroup* group = fSkeleton->Group(g);
		if (!group->ContainsBoneID(id))
			continue;
		const bool visible = !group->fEnabled || group->ActiveBone(quiet) == this;
		fGroupVisibility = visible ? 1 : 0;
		return visible;
	}
	// A root outside every group shows; otherwise the parent (visible here) decides.
	fGroupVisibility = 1;
	return true;
}

int32_t K_Bone::ParentAtFrame(int32_t frame) const
{
	if (fAnimParent.CountKeys() > 1 && frame != fAnimParent.GetCurFrame()) {
		const int32_t key = fAnimParent.FindKeyIndex(frame);
		return static_cast<int32_t>(std::round(fAnimParent.GetValueByID(key)));
	}
	return fParent;
}

bool K_Bone::HasSelectedKeys() const
{
	const AnimChannel* channels[]
	    = {&fPhysicsMotorSpeed, &fAnimPos, &fAnimAngle, &fAnimScale, &fFlipH, &fFlipV, &fTargetBone,
	        &fIKLock, &fIKParentTarget, &fIKGlobalAngle, &fBoneDynamics};
	return std::any_of(std::begin(channels), std::end(channels),
	    [](const AnimChannel* channel) { return _AnySelected(*channel); });
}

void K_Bone::DeselectKeys()
{
	AnimChannel* channels[] = {&fPhysicsMotorSpeed, &fAnimPos, &fAnimAngle, &fAnimScale, &fFlipH,
	    &fFlipV, &fTargetBone, &fIKLock, &fIKParentTarget, &fIKGlobalAngle, &fBoneDynamics};
	for (AnimChannel* channel : channels)
		_DeselectAll(*channel);
}

void K_Bone::CopyAnimationFrom(const K_Bone& source, float positionFactor)
{
	if (std::fabs(positionFactor) > 0.000001f) {
		const VD_Vector2 sourceRest = source.fAnimPos.GetValue(0);
		for (int32_t i = 1; i < source.fAnimPos.CountKeys(); i++) {
			const int32_t t = source.fAnimPos.GetKeyWhen(i);
			VD_Vector2 value = source.fAnimPos.GetValue(t);
			if (positionFactor > 0.0f) {
				const VD_Vector2 rest = fAnimPos.GetValue(0);
				value = VD_Vector2((value.x - sourceRest.x) * positionFactor + rest.x,
				    (value.y - sourceRest.y) * positionFactor + rest.y);
			}
			fAnimPos.SetValue(t, value);
			InterpSetting interp;
			source.fAnimPos.GetKeyInterp(t, interp);
			fAnimPos.SetKeyInterp(t, interp);
		}
	}
	_CopyKeys(fAnimAngle, source.fAnimAngle);
	_CopyKeys(fAnimScale, source.fAnimScale);
	_CopyKeys(fFlipH, source.fFlipH);
	_CopyKeys(fFlipV, source.fFlipV);
	_CopyKeys(fTargetBone, source.fTargetBone);
	_CopyKeys(fAnimParent, source.fAnimParent);
	_CopyKeys(fIKLock, source.fIKLock);
	_CopyKeys(fIKParentTarget, source.fIKParentTarget);
	_CopyKeys(fIKGlobalAngle, source.fIKGlobalAngle);
	_CopyKeys(fBoneDynamics, source.fBoneDynamics);
}

void K_Bone::SyncAnimParent()
{
	if (fAnimParent.CountKeys() < 2)
		_SetKeepingFlag(fAnimParent, 0, static_cast<float>(fParent));
}

void K_Bone::WriteJSON(KovoDocWriter& writer)
{
	SyncAnimParent();
	SetTagsInMotorKey(false);
	writer.StartObject();
	writer.WriteString("type", "Bone");
	writer.WriteString("name", fName.Buffer());
	writer.WriteInt("parent", fParent);
	writer.WriteInt("angle_control_parent", fAngleControlParent);
	writer.Float("angle_control_scale", fAngleControlScale);
	writer.WriteInt("pos_control_parent", fPosControlParent);
	writer.WriteVector2("pos_control_scale", fPosControlScale);
	writer.WriteInt("scale_control_parent", fScaleControlParent);
	writer.Float("scale_control_scale", fScaleControlScale);
	writer.WriteBool("selected", fSelected);
	writer.WriteBool("hidden", fHidden);
	writer.WriteBool("shy", fShy);
	writer.Float("length", fLength);
	writer.Float("strength", fStrength);
	writer.WriteBool("ignored_by_ik", fIgnoredByIK);
	writer.Float("physics_radius", fPhysicsRadius);
	writer.WriteBool("physics_return_to_zero", fPhysicsReturnToZero);
	writer.Key("physics_motor_speed");
	fPhysicsMotorSpeed.WriteJSON(writer, true, false);
	writer.WriteInt("bone_tags", fTags);
	writer.WriteBool("bone_label_showing", fLabelShowing);
	writer.WriteBool("bone_enable_arc_solver", fArcSolverEnabled);
	writer.Float("physics_torque", fPhysicsTorque);
	writer.WriteBool("physics_lock_tip", fPhysicsLockTip);
	writer.WriteVector2("offset", fOffset);
	writer.WriteBool("fixed_angle", fFixedAngle);
	writer.WriteInt("scaling_mode", fScalingMode);
	writer.Float("squash_stretch_scaling", fSquashStretchScaling);
	writer.Float("max_auto_scaling", fMaxAutoScaling);
	writer.WriteBool("constraints", fConstraints);
	writer.Float("min_constraint", fMinConstraint);
	writer.Float("max_constraint", fMaxConstraint);
	writer.Key("bone_dynamics");
	fBoneDynamics.WriteJSON(writer, true, false);
	writer.WriteBool("wind_dynamics", fWindDynamics);
	writer.Float("torque_force", fTorqueForce);
	writer.Float("spring_force", fSpringForce);
	writer.Float("damping_force", fDampingForce);
	const std::pair<const char*, const AnimChannel*> channels[]
	    = {{"anim_pos", &fAnimPos}, {"anim_angle", &fAnimAngle}, {"anim_scale", &fAnimScale},
	        {"flip_h", &fFlipH}, {"flip_v", &fFlipV}, {"target_bone", &fTargetBone},
	        {"anim_parent", &fAnimParent}, {"ik_lock", &fIKLock},
	        {"ik_parent_target", &fIKParentTarget}, {"ik_global_angle", &fIKGlobalAngle}};
	for (const auto& [key, channel] : channels) {
		writer.Key(key);
		channel->WriteJSON(writer, true, false);
	}
	writer.EndObject();
}

bool K_Bone::ReadJSON(KovoDocReader& reader, int32_t boneOffset)
{
	fTagsInMotorKey = false;
	reader.GetString("name", fName);
	_ReadIndex(reader, "parent", fParent, boneOffset);
	_ReadIndex(reader, "angle_control_parent", fAngleControlParent, boneOffset);
	reader.GetFloat("angle_control_scale", fAngleControlScale, false);
	_ReadIndex(reader, "pos_control_parent", fPosControlParent, boneOffset);
	reader.ReadVector2("pos_control_scale", fPosControlScale);
	_ReadIndex(reader, "scale_control_parent", fScaleControlParent, boneOffset);
	reader.GetFloat("scale_control_scale", fScaleControlScale, false);
	reader.GetBool("selected", fSelected, false);
	reader.GetBool("hidden", fHidden, false);
	reader.GetBool("shy", fShy, false);
	reader.GetFloat("length", fLength, false);
	reader.GetFloat("strength", fStrength, false);
	reader.GetBool("ignored_by_ik", fIgnoredByIK, false);
	reader.GetFloat("physics_radius", fPhysicsRadius, false);
	reader.GetBool("physics_return_to_zero", fPhysicsReturnToZero, false);
	_ReadChannel(reader, "physics_motor_speed", fPhysicsMotorSpeed);
	reader.GetInt("bone_tags", fTags, false);
	reader.GetBool("bone_label_showing", fLabelShowing, false);
	reader.GetBool("bone_enable_arc_solver", fArcSolverEnabled, false);
	reader.GetFloat("physics_torque", fPhysicsTorque, false);
	reader.GetBool("physics_lock_tip", fPhysicsLockTip, false);
	reader.ReadVector2("offset", fOffset);
	reader.GetBool("fixed_angle", fFixedAngle, false);
	reader.GetInt("scaling_mode", fScalingMode, false);
	reader.GetFloat("squash_stretch_scaling", fSquashStretchScaling, false);
	reader.GetFloat("max_auto_scaling", fMaxAutoScaling, false);
	reader.GetBool("constraints", fConstraints, false);
	reader.GetFloat("min_constraint", fMinConstraint, false);
	reader.GetFloat("max_constraint", fMaxConstraint, false);
	_ReadChannel(reader, "bone_dynamics", fBoneDynamics);
	reader.GetBool("wind_dynamics", fWindDynamics, false);
	reader.GetFloat("torque_force", fTorqueForce, false);
	reader.GetFloat("spring_force", fSpringForce, false);
	reader.GetFloat("damping_force", fDampingForce, false);
	_ReadChannel(reader, "anim_pos", fAnimPos);
	_ReadChannel(reader, "anim_angle", fAnimAngle);
	_ReadChannel(reader, "anim_scale", fAnimScale);
	_ReadChannel(reader, "flip_h", fFlipH);
	_ReadChannel(reader, "flip_v", fFlipV);
	_ReadChannel(reader, "target_bone", fTargetBone);
	_ShiftIndexKeys(fTargetBone, boneOffset);
	_ReadChannel(reader, "anim_parent", fAnimParent);
	_ShiftIndexKeys(fAnimParent, boneOffset);
	_ReadChannel(reader, "ik_lock", fIKLock);
	_ReadChannel(reader, "ik_parent_target", fIKParentTarget);
	_ReadChannel(reader, "ik_global_angle", fIKGlobalAngle);
	SyncAnimParent();
	return true;
}

void K_Bone::WriteLegacy(VD_IoStream& stream)
{
	SyncAnimParent();
	SetTagsInMotorKey(true);
	const int32_t v = stream.Version();
	// Each optional token is written exactly when the reader of the same version reads it.
	stream.WriteIndent();
	stream.WriteQuotedString(fName.Buffer());
	stream.WriteSpace();
	stream.WriteInt(fParent);
	stream.WriteSpace();
	stream.WriteInt(fAngleControlParent);
	stream.WriteSpace();
	stream.WriteFloat(fAngleControlScale);
	stream.WriteSpace();
	stream.WriteInt(fPosControlParent);
	stream.WriteSpace();
	stream.WriteFloat(fPosControlScale.x);
	stream.WriteSpace();
	stream.WriteFloat(fPosControlScale.y);
	stream.WriteSpace();
	stream.WriteInt(fScaleControlParent);
	stream.WriteSpace();
	stream.WriteFloat(fScaleControlScale);
	stream.WriteSpace();
	stream.WriteBool(fSelected);
	stream.WriteSpace();
	if (v >= 39) {
		stream.WriteBool(fHidden);
		stream.WriteSpace();
	}
	if (v >= 46) {
		stream.WriteBool(fShy);
		stream.WriteSpace();
	}
	stream.WriteFloat(fLength);
	stream.WriteSpace();
	stream.WriteFloat(fStrength);
	stream.WriteSpace();
	if (v >= 21) {
		stream.WriteFloat(fPhysicsRadius);
		stream.WriteSpace();
	}
	if (v >= 22) {
		stream.WriteBool(fPhysicsReturnToZero);
		stream.WriteSpace();
	}
	if (v >= 25) {
		fPhysicsMotorSpeed.WriteLegacy(stream, true, false);
	} else if (v >= 22) {
		stream.WriteFloat(fPhysicsMotorSpeed.GetValue(0));
		stream.WriteSpace();
	}
	if (v >= 22) {
		stream.WriteFloat(fPhysicsTorque);
		stream.WriteSpace();
	}
	if (v >= 24) {
		stream.WriteBool(fPhysicsLockTip);
		stream.WriteSpace();
	}
	stream.WriteFloat(fOffset.x);
	stream.WriteSpace();
	stream.WriteFloat(fOffset.y);
	if (v >= 41) {
		stream.WriteSpace();
		stream.WriteBool(fFixedAngle);
	}
	if (v >= 43) {
		stream.WriteSpace();
		stream.WriteInt(fScalingMode);
	}
	if (v >= 44) {
		stream.WriteSpace();
		stream.WriteFloat(fSquashStretchScaling);
	}
	if (v >= 43) {
		stream.WriteSpace();
		stream.WriteFloat(fMaxAutoScaling);
	}
	stream.WriteNewline();
	stream.WriteIndent();
	stream.WriteBool(fConstraints);
	stream.WriteSpace();
	stream.WriteFloat(fMinConstraint);
	stream.WriteSpace();
	stream.WriteFloat(fMaxConstraint);
	stream.WriteNewline();
	if (v >= 13) {
		fBoneDynamics.WriteLegacy(stream, true, false);
	} else {
		stream.WriteIndent();
		stream.WriteBool(fBoneDynamics.GetValue(0));
		stream.WriteNewline();
	}
	stream.WriteIndent();
	if (v >= 57) {
		stream.WriteBool(fWindDynamics);
		stream.WriteSpace();
	}
	stream.WriteFloat(fTorqueForce);
	stream.WriteSpace();
	stream.WriteFloat(fSpringForce);
	stream.WriteSpace();
	stream.WriteFloat(fDampingForce);
	stream.WriteNewline();
	fAnimPos.WriteLegacy(stream, true, false);
	fAnimAngle.WriteLegacy(stream, true, false);
	fAnimScale.WriteLegacy(stream, true, false);
	if (v >= 53) {
		fFlipH.WriteLegacy(stream, true, false);
		fFlipV.WriteLegacy(stream, true, false);
	}
	if (v >= 42)
		fTargetBone.WriteLegacy(stream, true, false);
	if (v >= 49)
		fAnimParent.WriteLegacy(stream, true, false);
	fIKLock.WriteLegacy(stream, true, false);
	fIKParentTarget.WriteLegacy(stream, true, false);
	fIKGlobalAngle.WriteLegacy(stream, true, false);
}

bool K_Bone::ReadLegacy(VD_IoStream& stream, int32_t boneOffset)
{
	SyncAnimParent();
	SetTagsInMotorKey(true);
	fGroupVisibility = -1;
	const int32_t v = stream.Version();
	if (!stream.ReadString(fName) || !_ReadLegacyIndex(stream, fParent, boneOffset)
	    || !_ReadLegacyIndex(stream, fAngleControlParent, boneOffset)
	    || !stream.ReadFloat(fAngleControlScale)
	    || !_ReadLegacyIndex(stream, fPosControlParent, boneOffset)
	    || !stream.ReadFloat(fPosControlScale.x) || !stream.ReadFloat(fPosControlScale.y)
	    || !_ReadLegacyIndex(stream, fScaleControlParent, boneOffset)
	    || !stream.ReadFloat(fScaleControlScale) || !stream.ReadBool(fSelected))
		return false;
	fHidden = false;
	if (v >= 39 && !stream.ReadBool(fHidden))
		return false;
	fShy = false;
	if (v >= 46 && !stream.ReadBool(fShy))
		return false;
	if (!stream.ReadFloat(fLength) || !stream.ReadFloat(fStrength))
		return false;
	fPhysicsRadius = -1.0f;
	if (v >= 21 && !stream.ReadFloat(fPhysicsRadius))
		return false;
	fPhysicsReturnToZero = false;
	if (v >= 22 && !stream.ReadBool(fPhysicsReturnToZero))
		return false;
	if (v >= 25) {
		if (!_ReadChannelLegacy(stream, fPhysicsMotorSpeed))
			return false;
	} else {
		float speed = 0.0f;
		if (v >= 22 && !stream.ReadFloat(speed))
			return false;
		fPhysicsMotorSpeed.Clear(0);
		fPhysicsMotorSpeed.SetValue(0, speed);
	}
	fPhysicsTorque = 10.0f;
	if (v >= 22 && !stream.ReadFloat(fPhysicsTorque))
		return false;
	fPhysicsLockTip = false;
	if (v >= 24 && !stream.ReadBool(fPhysicsLockTip))
		return false;
	if (!stream.ReadFloat(fOffset.x) || !stream.ReadFloat(fOffset.y))
		return false;
	fFixedAngle = false;
	if (v >= 41 && !stream.ReadBool(fFixedAngle))
		return false;
	fScalingMode = 0;
	if (v >= 43 && !stream.ReadLong(fScalingMode))
		return false;
	fSquashStretchScaling = 1.0f;
	if (v >= 44 && !stream.ReadFloat(fSquashStretchScaling))
		return false;
	fMaxAutoScaling = 1.0f;
	if (v >= 43 && !stream.ReadFloat(fMaxAutoScaling))
		return false;
	if (!stream.ReadBool(fConstraints) || !stream.ReadFloat(fMinConstraint)
	    || !stream.ReadFloat(fMaxConstraint))
		return false;
	if (v >= 13) {
		if (!_ReadChannelLegacy(stream, fBoneDynamics))
			return false;
	} else {
		bool dynamics = false;
		if (!stream.ReadBool(dynamics))
			return false;
		fBoneDynamics.SetValue(0, dynamics);
	}
	fWindDynamics = true;
	if (v >= 57 && !stream.ReadBool(fWindDynamics))
		return false;
	if (!stream.ReadFloat(fTorqueForce) || !stream.ReadFloat(fSpringForce)
	    || !stream.ReadFloat(fDampingForce))
		return false;
	if (!_ReadChannelLegacy(stream, fAnimPos))
		return false;
	fPos = fAnimPos.GetValue(0);
	if (!_ReadChannelLegacy(stream, fAnimAngle))
		return false;
	fAngle = fAnimAngle.GetValue(0);
	if (!_ReadChannelLegacy(stream, fAnimScale))
		return false;
	fScale = fAnimScale.GetValue(0);
	if (v >= 53) {
		if (!_ReadChannelLegacy(stream, fFlipH) || !_ReadChannelLegacy(stream, fFlipV))
			return false;
	} else {
		fFlipH.Clear(0);
		fFlipH.SetValue(0, false);
		fFlipV.Clear(0);
		fFlipV.SetValue(0, false);
	}
	if (v >= 42) {
		if (!_ReadChannelLegacy(stream, fTargetBone))
			return false;
		_ShiftIndexKeys(fTargetBone, boneOffset);
	} else {
		fTargetBone.Clear(0);
		fTargetBone.SetValue(0, -1.0f);
	}
	if (v >= 49) {
		if (!_ReadChannelLegacy(stream, fAnimParent))
			return false;
		_ShiftIndexKeys(fAnimParent, boneOffset);
	} else {
		fAnimParent.Clear(0);
		fAnimParent.SetValue(0, static_cast<float>(fParent));
	}
	if (!_ReadChannelLegacy(stream, fIKLock) || !_ReadChannelLegacy(stream, fIKParentTarget)
	    || !_ReadChannelLegacy(stream, fIKGlobalAngle))
		return false;
	SyncAnimParent();
	return true;
}
