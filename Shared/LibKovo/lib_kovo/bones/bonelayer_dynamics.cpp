// The bone layer's frame update: bone channels to pose, IK locks and target bones, and the bone
// dynamics. Each dynamic bone is a damped angular spring pulled towards its animated angle and
// pushed by the lag of its tip behind the moving base and by turbulent wind; the state advances
// by one step of 1/fps per layer frame, so results depend only on the frames visited.
#include "lib_kovo/bones/bonelayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_bonegroup.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/layers/physicsbody.h"
#include "lib_kovo/layers/physicsjoint.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_numeric.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// The step length without a document: one frame at 24 fps.
constexpr float kDefaultStep = 0.041666668f;
constexpr float kDefaultFps = 24.0f;
constexpr float kSpringFactor = 150.0f;
constexpr float kDampingFactor = 3.0f;
constexpr float kTorqueFactor = 100.0f;
constexpr float kAccelerationLimit = 10000.0f;
// The inertia of a bone grows with its length, from this least value on.
constexpr float kLeastInertia = 0.25f;
constexpr float kInertiaLength = 0.2f;
// The share of 45 degrees of direction that the turbulence amplitude gives.
constexpr float kTurbulentAngleDegrees = 45.0f;
// The height of the strength samples in the turbulence field, apart from the angle samples.
constexpr float kStrengthSampleHeight = 23.4f;
constexpr float kLeastDynamicLength = 1e-5f;
constexpr float kUnmovedBaseSquared = 1e-6f;
constexpr float kLeastNudgeSquared = 1e-6f;
// The physics world is this many times the layer's scale.
constexpr float kPhysicsScale = 5.0f;

bool IsDynamic(const K_Bone& bone)
{
	return bone.fBoneDynamics.CurValue() && std::fabs(bone.fLength) >= kLeastDynamicLength;
}

// A stored bone index: rounded half away from zero, and no bone outside the list.
int32_t BoneIndex(float value, int32_t count, int32_t self)
{
	const long index = std::lround(value);
	if (index < 0 || index >= count || index == self)
		return -1;
	return static_cast<int32_t>(index);
}

// The value of the key at or before the frame (the first key before every key).
float KeyValueAtOrBefore(const AnimVal& channel, int32_t frame)
{
	if (channel.CountKeys() == 0)
		return channel.GetValue(frame);
	return channel.GetValueByID(channel.FindKeyIndex(frame));
}

VD_Vector2 Mapped(const VD_Matrix& matrix, float x, float y)
{
	VD_Vector2 point(x, y);
	matrix.Transform(point);
	return point;
}

float Sign(float value)
{
	return value < 0.0f ? -1.0f : 1.0f;
}

bool IsFbxPreview()
{
	return KovoLayer::FBXPreviewMode();
}

void ResetDynamics(K_Bone& bone)
{
	bone.fDynAngle = bone.fAngle;
	bone.fDynAcceleration = 0.0f;
	bone.fDynVelocity = 0.0f;
	bone.fDynFlip = bone.ParentalFlipFactor();
}

void SaveDynamics(K_Bone& bone)
{
	bone.fDynBaseSaved = bone.fDynBase;
	bone.fDynTipSaved = bone.fDynTip;
	bone.fDynAngleSaved = bone.fDynAngle;
	bone.fDynAccelerationSaved = bone.fDynAcceleration;
	bone.fDynVelocitySaved = bone.fDynVelocity;
	bone.fDynFlipSaved = bone.fDynFlip;
}

void RestoreDynamics(K_Bone& bone)
{
	bone.fDynBase = bone.fDynBaseSaved;
	bone.fDynTip = bone.fDynTipSaved;
	bone.fDynAngle = bone.fDynAngleSaved;
	bone.fDynAcceleration = bone.fDynAccelerationSaved;
	bone.fDynVelocity = bone.fDynVelocitySaved;
	bone.fDynFlip = bone.fDynFlipSaved;
}

// Keys the bone's angle at the frame, then each ancestor's as long as it has only one child.
void KeyAngleUpward(K_Skeleton& skeleton, int32_t id, int32_t layerFrame)
{
	K_Bone* bone = skeleton.Bone(id);
	bone->fAnimAngle.SetValue(layerFrame, bone->fAngle);
	for (int32_t parent = bone->fParent; parent >= 0;) {
		if (skeleton.CountBoneChildren(parent) != 1)
			break;
		K_Bone* ancestor = skeleton.Bone(parent);
		if (ancestor == nullptr)
			break;
		ancestor->fAnimAngle.SetValue(layerFrame, ancestor->fAngle);
		parent = ancestor->fParent;
	}
}

// Keys of the lock's channels step from lock to lock, except pose keys.
void MakeKeysStep(AnimChannel& channel)
{
	for (int32_t id = 0; id < channel.CountKeys(); id++) {
		InterpSetting interp;
		channel.GetKeyInterpByID(id, interp);
		if (interp.interpMode == INTERP_POSE
		    || (interp.interpMode == INTERP_STEP && interp.val1 == -1.0f && interp.val2 == -1.0f))
			continue;
		interp.interpMode = INTERP_STEP;
		interp.val1 = -1.0f;
		interp.val2 = -1.0f;
		channel.SetKeyInterpByID(id, interp);
	}
}

bool NamesBoneOrAncestor(const K_Skeleton& skeleton, int32_t id, const char* action)
{
	if (action == nullptr || action[0] == '\0')
		return false;
	int32_t guard = skeleton.CountBones();
	for (const K_Bone* bone = skeleton.Bone(id); bone != nullptr && guard-- >= 0;
	     bone = skeleton.Bone(bone->fParent)) {
		const std::string name = bone->Name();
		if (name.empty())
			continue;
		if (name == action || name + " 2" == action)
			return true;
	}
	return false;
}

} // namespace

bool BoneLayer::_DynamicsRuns() const
{
	const KovoDoc* document = Document();
	if (document == nullptr || !document->fRunDynamics)
		return false;
	for (int32_t id = 0; id < fSkeleton->CountBones(); id++) {
		const K_Bone* bone = fSkeleton->Bone(id);
		if (bone != nullptr && IsDynamic(*bone))
			return true;
	}
	return false;
}

void BoneLayer::SetCurFrame(int32_t docFrame, bool skipChannels, bool playMuted)
{
	const int32_t layerFrame = DocToLayerFrame(docFrame);
	for (AnimVal* channel :
	    {&fWindDirection, &fWindStrength, &fWindTurbulentAmplitude, &fWindTurbulentFrequency})
		channel->UpdateCurValue(layerFrame, playMuted);

	const int32_t previous = fCurFrame;
	int32_t first = docFrame;
	bool restore = false;
	if (_DynamicsRuns()) {
		if (layerFrame > previous + 1 && AncestorParticleLayer() == nullptr)
			first = docFrame - (layerFrame - previous - 1);
		else if (layerFrame == previous - 1)
			restore = true;
	}
	for (int32_t frame = first; frame <= docFrame; frame++)
		_UpdateFrame(frame, skipChannels, playMuted, restore);

	fCurFrame = previous;
	GroupLayer::SetCurFrame(docFrame, skipChannels, playMuted);
}

void BoneLayer::_UpdateIKBudget()
{
	const KovoDoc* document = Document();
	if (document == nullptr || !document->IsPlaying() || fIKIterations < kLeastIKIterations) {
		fIKIterations = kFullIKIterations;
		return;
	}
	const float rate = document->fPlaybackRate;
	if (rate > 0.0f && rate < document->Fps() / 2.0f)
		fIKIterations = std::max(kLeastIKIterations, fIKIterations - 2);
}

void BoneLayer::_UpdateFrame(int32_t frame, bool skipChannels, bool playMuted, bool restore)
{
	KovoDoc* document = Document();
	const int32_t layerFrame = DocToLayerFrame(frame);
	const int32_t offset = TotalTimingOffset();
	// The layer frame of the iteration before: the previous update's, then this run's.
	const int32_t before = fCurFrame;
	bool applied = false;
	bool changed = false;

	_UpdateIKBudget();
	(void)HasPhysicsBones(frame);
	const int32_t startFrame = document != nullptr ? document->StartFrame() : 0;
	restore = restore && layerFrame > startFrame;

	VD_Vector2 nudge;
	bool nudging = false;
	if (frame >= 1 && fPhysicsNudge.HasKey(layerFrame)) {
		const VD_Vector2 value = fPhysicsNudge.GetValue(layerFrame);
		if (value.x * value.x + value.y * value.y > kLeastNudgeSquared) {
			nudge = VD_Vector2(kPhysicsScale * value.x, kPhysicsScale * value.y);
			nudging = true;
		}
	}

	if (!skipChannels) {
		for (int32_t g = 0; g < fSkeleton->CountGroups(); g++) {
			K_BoneGroup* group = fSkeleton->Group(g);
			group->fActiveBone.SetInterpolation(false);
			group->fActiveBone.UpdateCurValue(layerFrame, playMuted);
		}
	}
	fSkeleton->SetLayerTimeOffset(offset);

	const int32_t count = fSkeleton->CountBones();
	const bool grouped = fSkeleton->CountGroups() > 0;
	for (int32_t id = 0; id < count; id++) {
		K_Bone* slot = fSkeleton->Bone(id);
		if (slot == nullptr)
			continue;
		K_Bone& bone = *slot;
		if (grouped)
			bone.MarkGroupVisibilityUnknown();
		bone.fParent = BoneIndex(KeyValueAtOrBefore(bone.fAnimParent, layerFrame), count, id);
		// The angle shown for the frame before, which a one-frame step back shows again.
		if (!restore && layerFrame == before + 1)
			bone.fDynPrevAngle = bone.fAngle;
	}

	bool hasBodies = false;
	for (int32_t id = 0; id < count; id++) {
		K_Bone* slot = fSkeleton->Bone(id);
		if (slot == nullptr)
			continue;
		K_Bone& bone = *slot;
		if (!skipChannels)
			_BringBoneChannels(bone, layerFrame, playMuted);
		bone.fPos = bone.fAnimPos.CurValue();
		bone.fAngle = bone.fAnimAngle.CurValue();
		bone.fScale = bone.fAnimScale.CurValue();
		if (bone.fConstraints) {
			const float rest = bone.fAnimAngle.GetValue(0);
			if (bone.fAngle < rest + bone.fMinConstraint)
				bone.fAngle = rest + bone.fMinConstraint;
			else
				bone.fAngle = std::min(bone.fAngle, rest + bone.fMaxConstraint);
		}
		if (bone.fPhysicsBody != nullptr) {
			hasBodies = true;
			if (nudging && bone.fParent == -1) {
				bone.fPhysicsBody->SetAwake(true);
				bone.fPhysicsBody->ApplyImpulse(nudge.x, nudge.y);
			}
		}
	}
	if (hasBodies && frame > 0 && fPhysicsJoint != nullptr && fPhysicsOptions.fEnableMotor)
		fPhysicsJoint->SetMotorSpeed(fPhysicsOptions.fMotorSpeed.CurValue());

	if (!skipChannels)
		applied = _ApplySmartBones(frame) || applied;
	fSkeleton->UpdateFixedAngles();
	fSkeleton->UpdateBoneMatrix(-1);

	bool solved = false;
	if (frame > 0) {
		if (_ApplyIKLocks(layerFrame)) {
			applied = true;
			changed = true;
		}
		solved = _ApplyTargetBones(layerFrame);
		if (solved) {
			applied = true;
			changed = true;
		}
	}

	const bool readBack = _ReadBackPhysics(frame);
	if (readBack)
		changed = true;

	fSkeleton->UpdateFixedAngles();
	fSkeleton->UpdateBoneMatrix(-1);

	bool moved = false;
	if (_DynamicsRuns())
		moved = _RunDynamics(frame, layerFrame, before, restore);
	if (moved)
		changed = true;

	if (!skipChannels)
		_RecordPhysicsKeys(frame, layerFrame);

	if (solved && (moved || readBack))
		(void)_ApplyTargetBones(layerFrame);

	if (!skipChannels && applied && changed) {
		if (_ApplySmartBones(frame)) {
			fSkeleton->UpdateFixedAngles();
			fSkeleton->UpdateBoneMatrix(-1);
		}
	}
	fCurFrame = layerFrame;
}

void BoneLayer::_BringBoneChannels(K_Bone& bone, int32_t layerFrame, bool playMuted)
{
	const int32_t scaleFrame = IsFbxPreview() ? 0 : layerFrame;
	bone.fAnimPos.UpdateCurValue(layerFrame, playMuted);
	bone.fAnimAngle.UpdateCurValue(layerFrame, playMuted);
	bone.fAnimScale.UpdateCurValue(scaleFrame, playMuted);
	bone.fFlipH.UpdateCurValue(scaleFrame, playMuted);
	bone.fFlipV.UpdateCurValue(scaleFrame, playMuted);
	bone.fAnimParent.SetInterpolation(false);
	bone.fAnimParent.UpdateCurValue(layerFrame, playMuted);
	bone.fTargetBone.SetInterpolation(false);
	bone.fTargetBone.UpdateCurValue(layerFrame, playMuted);
	bone.fIKLock.UpdateCurValue(layerFrame, playMuted);
	bone.fIKParentTarget.UpdateCurValue(layerFrame, playMuted);
	bone.fIKGlobalAngle.UpdateCurValue(layerFrame, playMuted);
	const bool wasDynamic = bone.fBoneDynamics.CurValue();
	bone.fBoneDynamics.UpdateCurValue(layerFrame, playMuted);
	// fAngle still holds the angle shown before this frame.
	if (bone.fBoneDynamics.CurValue() != wasDynamic)
		ResetDynamics(bone);
	bone.fPhysicsMotorSpeed.UpdateCurValue(layerFrame, playMuted);
}

bool BoneLayer::_ApplySmartBones(int32_t frame)
{
	const KovoDoc* document = Document();
	const bool playing = document != nullptr && document->IsPlaying();
	if (!playing) {
		fOwnSmartBonesIdle = false;
		fParentSmartBonesIdle = false;
	}
	bool applied = false;
	if (!fOwnSmartBonesIdle) {
		const int32_t answer = ApplySmartBoneActions(frame, 4);
		applied = answer == 1;
		fOwnSmartBonesIdle = playing && answer == 0;
	}
	if (!fParentSmartBonesIdle) {
		const int32_t answer = ApplySmartBoneActions(frame, 5);
		applied = answer == 1 || applied;
		fParentSmartBonesIdle = playing && answer == 0;
	}
	return applied;
}

bool BoneLayer::_ApplyIKLocks(int32_t layerFrame)
{
	const bool autoLock = KovoModelState::Instance().autoLockKeys;
	bool locked = false;
	for (int32_t id = 0; id < fSkeleton->CountBones(); id++) {
		K_Bone* slot = fSkeleton->Bone(id);
		if (slot == nullptr)
			continue;
		K_Bone& bone = *slot;
		if (bone.fParent < 0 || !bone.fIKLock.CurValue())
			continue;
		MakeKeysStep(bone.fIKParentTarget);
		MakeKeysStep(bone.fIKGlobalAngle);
		if (autoLock && bone.fIKLock.HasKey(layerFrame) && !bone.fIKLock.GetValue(layerFrame - 1))
			KeyAngleUpward(*fSkeleton, id, layerFrame);

		fSkeleton->IKAngleSolver(
		    bone.fParent, bone.fIKParentTarget.CurValue(), fIKIterations, true, true);
		fSkeleton->UpdateBoneMatrix(-1);
		locked = true;

		const VD_Vector2 base = Mapped(bone.fMovedMatrix, 0.0f, 0.0f);
		const VD_Vector2 tip = Mapped(bone.fMovedMatrix, bone.fLength, 0.0f);
		float worldAngle = std::atan2(tip.y - base.y, tip.x - base.x);
		const float goal = bone.fIKGlobalAngle.CurValue();
		while (worldAngle > goal + kTwoPi)
			worldAngle -= kTwoPi;
		while (worldAngle < goal - kTwoPi)
			worldAngle += kTwoPi;
		bone.fAngle += goal - worldAngle;
		while (bone.fAngle > kTwoPi)
			bone.fAngle -= kTwoPi;
		while (bone.fAngle < 0.0f)
			bone.fAngle += kTwoPi;

		if (autoLock && bone.fIKLock.HasKey(layerFrame + 1)
		    && !bone.fIKLock.GetValue(layerFrame + 1))
			KeyAngleUpward(*fSkeleton, id, layerFrame);
	}
	return locked;
}

bool BoneLayer::_ApplyTargetBones(int32_t layerFrame)
{
	bool solved = false;
	for (int32_t id = 0; id < fSkeleton->CountBones(); id++) {
		const int32_t target = fSkeleton->TargetOfBone(id, layerFrame);
		const K_Bone* targetBone = fSkeleton->Bone(target);
		if (target < 0 || target == id || targetBone == nullptr)
			continue;
		// An action named after the bone or an ancestor poses them itself.
		if (NamesBoneOrAncestor(*fSkeleton, id, CurrentAction()))
			continue;
		fSkeleton->IKAngleSolver(
		    id, Mapped(targetBone->fMovedMatrix, 0.0f, 0.0f), fIKIterations, true, true);
		fSkeleton->UpdateBoneMatrix(-1);
		solved = true;
	}
	return solved;
}

bool BoneLayer::_RunDynamics(
    int32_t frame, int32_t layerFrame, int32_t previousLayerFrame, bool restore)
{
	const int32_t count = fSkeleton->CountBones();
	bool moved = false;
	if (restore) {
		for (int32_t id = 0; id < count; id++) {
			K_Bone* slot = fSkeleton->Bone(id);
			if (slot == nullptr)
				continue;
			K_Bone& bone = *slot;
			if (!IsDynamic(bone))
				continue;
			RestoreDynamics(bone);
			bone.fAngle = bone.fDynPrevAngle;
			bone.fAnimAngle.SetCurValue(bone.fDynPrevAngle);
			moved = true;
		}
	} else {
		const KovoDoc* document = Document();
		const int32_t startFrame = document != nullptr ? document->StartFrame() : 0;
		const bool atStart = layerFrame <= startFrame;
		if (layerFrame != previousLayerFrame + 1 && !atStart)
			return false;
		const float fps
		    = document != nullptr && document->Fps() > 0.0f ? document->Fps() : kDefaultFps;
		const float dt = document != nullptr ? 1.0f / fps : kDefaultStep;
		const float windTime = static_cast<float>(frame) / fps;
		float windAngle = fWindDirection.CurValue();
		if (IsMirrored())
			windAngle += kPi;
		VD_Matrix world;
		GetFullTransform(frame, world, nullptr);
		for (int32_t id = 0; id < count; id++) {
			const K_Bone* bone = fSkeleton->Bone(id);
			if (bone == nullptr || !IsDynamic(*bone))
				continue;
			_StepBone(id, world, dt, windTime, windAngle, layerFrame, previousLayerFrame, atStart);
			moved = true;
		}
	}
	if (moved) {
		fSkeleton->UpdateFixedAngles();
		fSkeleton->UpdateBoneMatrix(-1);
	}
	return moved;
}

void BoneLayer::_StepBone(int32_t id, const VD_Matrix& world, float dt, float windTime,
    float windAngle, int32_t layerFrame, int32_t previousLayerFrame, bool atStart)
{
	K_Bone& bone = *fSkeleton->Bone(id);

	// Keys with an interval move the simulated angle only on their beat.
	InterpSetting interp;
	const int32_t keys = bone.fAnimAngle.CountKeys();
	const int32_t keyID = bone.fAnimAngle.FindKeyIndex(layerFrame);
	int32_t keyFrame = layerFrame;
	if (keys > 0 && bone.fAnimAngle.GetKeyWhen(keyID) <= layerFrame) {
		bone.fAnimAngle.GetKeyInterpByID(keyID, interp);
		keyFrame = bone.fAnimAngle.GetKeyWhen(keyID);
	}
	// An interval of 0 or less steps every frame, as an interval of 1 does.
	if (interp.interval > 1 && (layerFrame - keyFrame) % interp.interval != 0) {
		bone.fAngle = bone.fDynAngle;
		bone.fAnimAngle.SetCurValue(bone.fDynAngle);
		return;
	}

	if (previousLayerFrame == layerFrame - 1)
		SaveDynamics(bone);

	VD_Matrix placed = world;
	placed.Multiply(bone.fMovedMatrix);
	const VD_Vector2 base = Mapped(placed, 0.0f, 0.0f);
	const VD_Vector2 tip = Mapped(placed, bone.fLength, 0.0f);
	const VD_Vector2 unitX = Mapped(placed, 1.0f, 0.0f);
	const VD_Vector2 unitY = Mapped(placed, 0.0f, 1.0f);
	const float orientation
	    = Sign((unitX.x - base.x) * (unitY.y - base.y) - (unitX.y - base.y) * (unitY.x - base.x));
	const float baseDX = base.x - bone.fDynBase.x;
	const float baseDY = base.y - bone.fDynBase.y;
	VD_Vector2 lag;
	if (baseDX * baseDX + baseDY * baseDY < kUnmovedBaseSquared)
		lag = VD_Vector2(tip.x - base.x, tip.y - base.y);
	else
		lag = VD_Vector2(bone.fDynTip.x - base.x, bone.fDynTip.y - base.y);
	bone.fDynBase = base;
	bone.fDynTip = tip;

	if (atStart) {
		ResetDynamics(bone);
		return;
	}

	const float flip = bone.ParentalFlipFactor();
	float acceleration = 0.0f;
	if (Sign(flip) == Sign(bone.fDynFlip)) {
		const float heading = std::atan2(tip.y - base.y, tip.x - base.x);
		const float c = std::cos(-heading);
		const float s = std::sin(-heading);
		const float deflection = std::atan2(lag.x * s + lag.y * c, lag.x * c - lag.y * s);
		float torque = bone.fTorqueForce * kTorqueFactor * deflection;
		float spring = bone.fSpringForce;
		if (bone.fWindDynamics) {
			const float amplitude = fWindTurbulentAmplitude.CurValue();
			const float frequency = fWindTurbulentFrequency.CurValue();
			const float strength = fWindStrength.CurValue();
			const float sampleX = bone.fDynBase.x - windTime * std::cos(windAngle);
			const float sampleY = bone.fDynBase.y - windTime * std::sin(windAngle);
			const float m = amplitude * kTurbulentAngleDegrees * kPi / 180.0f;
			const float wind = Turbulence(VD_Vector3(sampleX, sampleY, 0.0f), m, frequency)
			    - m / 2.0f + windAngle;
			float global = bone.fDynAngle;
			bool halving = true;
			int32_t guard = fSkeleton->CountBones();
			for (const K_Bone* ancestor = fSkeleton->Bone(bone.fParent);
			     ancestor != nullptr && guard-- > 0;
			     ancestor = fSkeleton->Bone(ancestor->fParent)) {
				const bool dynamic = ancestor->fBoneDynamics.CurValue();
				global += dynamic ? ancestor->fDynAngle : ancestor->fAngle;
				// A chain swaying in the wind as one shares the spring.
				halving = halving && dynamic && ancestor->fWindDynamics;
				if (halving)
					spring /= 2.0f;
			}
			const float gust = Turbulence(VD_Vector3(sampleX, sampleY, kStrengthSampleHeight),
			                       strength * amplitude, frequency)
			    - strength * amplitude / 2.0f + strength;
			torque += gust * -std::sin(global - wind) * bone.fLength;
		}
		if (orientation < 0.0f)
			torque = -torque;
		acceleration = (bone.fAngle - bone.fDynAngle) * spring * kSpringFactor + torque
		    - bone.fDampingForce * kDampingFactor * bone.fDynVelocity;
		acceleration = std::clamp(acceleration, -kAccelerationLimit, kAccelerationLimit);
	}

	bone.fDynAcceleration = acceleration;
	bone.fDynFlip = flip;
	bone.fDynVelocity += acceleration / std::max(kLeastInertia, bone.fLength / kInertiaLength) * dt;
	bone.fDynAngle += bone.fDynVelocity * dt;

	if (bone.fConstraints) {
		const float rest = bone.fAnimAngle.GetValue(0);
		const float low = rest + bone.fMinConstraint;
		const float high = rest + bone.fMaxConstraint;
		if (bone.fDynAngle < low) {
			bone.fDynAngle = 2.0f * low - bone.fDynAngle;
			bone.fDynVelocity = -bone.fDynVelocity;
		} else if (bone.fDynAngle > high) {
			bone.fDynAngle = 2.0f * high - bone.fDynAngle;
			bone.fDynVelocity = -bone.fDynVelocity;
		}
	}

	bone.fAngle = bone.fDynAngle;
	bone.fAnimAngle.SetCurValue(bone.fDynAngle);
}

float BoneLayer::EvaluateWindTurbulentAngle(const VD_Vector2& point) const
{
	const float direction = fWindDirection.CurValue();
	const KovoDoc* document = Document();
	if (document == nullptr || !document->IsPlaying() || document->Fps() <= 0.0f)
		return direction;
	const float t = static_cast<float>(document->CurrentFrame()) / document->Fps();
	const float m = fWindTurbulentAmplitude.CurValue() * kTurbulentAngleDegrees * kPi / 180.0f;
	const VD_Vector3 sample(
	    point.x - t * std::cos(direction), point.y - t * std::sin(direction), 0.0f);
	return Turbulence(sample, m, fWindTurbulentFrequency.CurValue()) - m / 2.0f + direction;
}

float BoneLayer::EvaluateWindTurbulentStrength(const VD_Vector2& point) const
{
	const float strength = fWindStrength.CurValue();
	const KovoDoc* document = Document();
	if (document == nullptr || !document->IsPlaying() || document->Fps() <= 0.0f)
		return strength;
	const float direction = fWindDirection.CurValue();
	const float t = static_cast<float>(document->CurrentFrame()) / document->Fps();
	const float amount = strength * fWindTurbulentAmplitude.CurValue();
	const VD_Vector3 sample(point.x - t * std::cos(direction), point.y - t * std::sin(direction),
	    kStrengthSampleHeight);
	return Turbulence(sample, amount, fWindTurbulentFrequency.CurValue()) - amount / 2.0f
	    + strength;
}

void BoneLayer::PoseBonesAtFrame(int32_t layerFrame)
{
	const int32_t count = fSkeleton->CountBones();
	for (int32_t id = 0; id < count; id++) {
		K_Bone* slot = fSkeleton->Bone(id);
		if (slot == nullptr)
			continue;
		K_Bone& bone = *slot;
		bone.fPos = bone.fAnimPos.GetValue(layerFrame);
		bone.fAngle = bone.fAnimAngle.GetValue(layerFrame);
		bone.fScale = bone.fAnimScale.GetValue(layerFrame);
		bone.fParent = BoneIndex(KeyValueAtOrBefore(bone.fAnimParent, layerFrame), count, id);
		if (bone.fConstraints) {
			const float rest = bone.fAnimAngle.GetValue(0);
			if (bone.fAngle < rest + bone.fMinConstraint)
				bone.fAngle = rest + bone.fMinConstraint;
			else
				bone.fAngle = std::min(bone.fAngle, rest + bone.fMaxConstraint);
		}
	}
	fSkeleton->UpdateFixedAngles();
	fSkeleton->UpdateBoneMatrix(-1);
}

bool BoneLayer::HasPhysicsBones(int32_t frame)
{
	if (PhysicsParent(frame) != nullptr && fPhysicsOptions.fPhysicsEnabled) {
		for (int32_t id = 0; id < fSkeleton->CountBones(); id++) {
			const K_Bone* bone = fSkeleton->Bone(id);
			if (bone != nullptr && bone->fPhysicsBody != nullptr)
				return true;
		}
		return false;
	}
	for (int32_t id = 0; id < fSkeleton->CountBones(); id++) {
		K_Bone* bone = fSkeleton->Bone(id);
		if (bone == nullptr)
			continue;
		bone->fPhysicsBody = nullptr;
		bone->fPhysicsJoint = nullptr;
	}
	return false;
}
