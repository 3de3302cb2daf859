#include "charactergen/charactergenerator.h"

#include <cmath>

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "vd_guibase/shell/vd_localize.h"

namespace {

// Radians of the rest poses and limits, as single-precision values.
constexpr float kSkelPi = 3.1415927f;
constexpr float kSkelHalfPi = 1.5707964f;
constexpr float kSkelDeg6 = 0.10471976f;
constexpr float kSkelDeg7 = 0.12217306f;
constexpr float kSkelDeg10 = 0.17453294f;
constexpr float kSkelDeg12 = 0.20943952f;
constexpr float kSkelDeg15 = 0.2617994f;
constexpr float kSkelDeg20 = 0.34906587f;
constexpr float kSkelDeg30 = 0.52359879f;
constexpr float kSkelDeg35 = 0.6108653f;
constexpr float kSkelDeg40 = 0.69813174f;
constexpr float kSkelDeg45 = 0.78539819f;
constexpr float kSkelDeg50 = 0.87266463f;
constexpr float kSkelDeg60 = 1.0471976f;
constexpr float kSkelDeg70 = 1.2217306f;
constexpr float kSkelDeg80 = 1.3962635f;
constexpr float kSkelDeg90 = 1.5707964f;
constexpr float kSkelDeg94 = 1.6406096f;
constexpr float kSkelDeg110 = 1.9198622f;
constexpr float kSkelDeg120 = 2.0943952f;
constexpr float kSkelDeg140 = 2.4434612f;
constexpr float kSkelDeg150 = 2.6179941f;
constexpr float kSkelDeg160 = 2.792527f;
constexpr float kSkelDeg165 = 2.8797934f;
constexpr float kSkelDeg210 = 3.6651917f;
constexpr float kSkelTwoThirds = 0.666667f;
constexpr float kSkelOneThird = 0.333333f;

using SkelCG = CharacterGenerator;

struct SkelBoneEntry {
	const char* name;
	int32_t parent;
	float strength;
};

constexpr SkelBoneEntry kSkelBones[SkelCG::kBoneCount] = {{"Root", -1, 0.0f},
    {"/CharacterWizard/Pelvis=Pelvis", SkelCG::kRoot, 0.1f},
    {"/CharacterWizard/Abdomen=Abdomen", SkelCG::kRoot, 0.1f},
    {"/CharacterWizard/Torso=Torso", SkelCG::kAbdomen, 0.1f},
    {"/CharacterWizard/ShoulderL=Shoulder L", SkelCG::kTorso, 0.1f},
    {"/CharacterWizard/UpperArmL=Upper Arm L", SkelCG::kShoulderL, 0.1f},
    {"/CharacterWizard/ForearmL=Forearm L", SkelCG::kUpperArmL, 0.1f},
    {"/CharacterWizard/HandL=Hand L", SkelCG::kForearmL, 0.1f},
    {"/CharacterWizard/ShoulderR=Shoulder R", SkelCG::kTorso, 0.1f},
    {"/CharacterWizard/UpperArmR=Upper Arm R", SkelCG::kShoulderR, 0.1f},
    {"/CharacterWizard/ForearmR=Forearm R", SkelCG::kUpperArmR, 0.1f},
    {"/CharacterWizard/HandR=Hand R", SkelCG::kForearmR, 0.1f},
    {"/CharacterWizard/ThighL=Thigh L", SkelCG::kPelvis, 0.1f},
    {"/CharacterWizard/ShinL=Shin L", SkelCG::kThighL, 0.1f},
    {"/CharacterWizard/FootL=Foot L", SkelCG::kShinL, 0.1f},
    {"/CharacterWizard/ThighR=Thigh R", SkelCG::kPelvis, 0.1f},
    {"/CharacterWizard/ShinR=Shin R", SkelCG::kThighR, 0.1f},
    {"/CharacterWizard/FootR=Foot R", SkelCG::kShinR, 0.1f},
    {"/CharacterWizard/Head=Head", SkelCG::kTorso, 0.1f}};

struct SkelLimit {
	int32_t bone;
	float min;
	float max;
};

// The angle limits of each view; a bone not listed is left unconstrained.
constexpr SkelLimit kSkelLimitsFront[] = {{SkelCG::kAbdomen, -kSkelDeg20, kSkelDeg20},
    {SkelCG::kPelvis, -kSkelDeg20, kSkelDeg20}, {SkelCG::kTorso, -kSkelDeg70, kSkelDeg70},
    {SkelCG::kHead, -kSkelDeg70, kSkelDeg70}, {SkelCG::kShoulderL, -kSkelDeg10, kSkelDeg10},
    {SkelCG::kUpperArmL, -kSkelDeg150, kSkelDeg150}, {SkelCG::kHandL, -kSkelDeg120, kSkelDeg40},
    {SkelCG::kShoulderR, -kSkelDeg10, kSkelDeg10}, {SkelCG::kUpperArmR, -kSkelDeg150, kSkelDeg150},
    {SkelCG::kHandR, -kSkelDeg40, kSkelDeg120}, {SkelCG::kThighL, -kSkelDeg70, kSkelDeg70},
    {SkelCG::kShinL, -kSkelDeg160, kSkelDeg10}, {SkelCG::kFootL, -kSkelDeg40, kSkelDeg70},
    {SkelCG::kThighR, -kSkelDeg70, kSkelDeg70}, {SkelCG::kShinR, -kSkelDeg10, kSkelDeg160},
    {SkelCG::kFootR, -kSkelDeg70, kSkelDeg40}};

constexpr SkelLimit kSkelLimitsBack[] = {{SkelCG::kAbdomen, -kSkelDeg20, kSkelDeg20},
    {SkelCG::kPelvis, -kSkelDeg20, kSkelDeg20}, {SkelCG::kTorso, -kSkelDeg70, kSkelDeg70},
    {SkelCG::kHead, -kSkelDeg70, kSkelDeg70}, {SkelCG::kShoulderL, -kSkelDeg10, kSkelDeg10},
    {SkelCG::kUpperArmL, -kSkelDeg150, kSkelDeg150}, {SkelCG::kHandL, -kSkelDeg40, kSkelDeg120},
    {SkelCG::kShoulderR, -kSkelDeg10, kSkelDeg10}, {SkelCG::kUpperArmR, -kSkelDeg150, kSkelDeg150},
    {SkelCG::kHandR, -kSkelDeg120, kSkelDeg40}, {SkelCG::kThighL, -kSkelDeg70, kSkelDeg70},
    {SkelCG::kShinL, -kSkelDeg10, kSkelDeg160}, {SkelCG::kFootL, -kSkelDeg20, kSkelDeg120},
    {SkelCG::kThighR, -kSkelDeg70, kSkelDeg70}, {SkelCG::kShinR, -kSkelDeg160, kSkelDeg10},
    {SkelCG::kFootR, -kSkelDeg120, kSkelDeg20}};

constexpr SkelLimit kSkelLimitsTurned[] = {{SkelCG::kAbdomen, -kSkelDeg20, kSkelDeg20},
    {SkelCG::kPelvis, -kSkelDeg20, kSkelDeg20}, {SkelCG::kTorso, -kSkelDeg140, kSkelDeg30},
    {SkelCG::kHead, -kSkelDeg110, kSkelDeg50}, {SkelCG::kShoulderL, -kSkelDeg10, kSkelDeg10},
    {SkelCG::kUpperArmL, -kSkelDeg80, kSkelDeg210}, {SkelCG::kForearmL, -kSkelDeg30, kSkelDeg140},
    {SkelCG::kHandL, -kSkelDeg70, kSkelDeg70}, {SkelCG::kShoulderR, -kSkelDeg10, kSkelDeg10},
    {SkelCG::kUpperArmR, -kSkelDeg80, kSkelDeg210}, {SkelCG::kForearmR, -kSkelDeg30, kSkelDeg140},
    {SkelCG::kHandR, -kSkelDeg70, kSkelDeg70}, {SkelCG::kThighL, -kSkelDeg50, kSkelDeg150},
    {SkelCG::kShinL, -kSkelDeg160, kSkelDeg10}, {SkelCG::kFootL, -kSkelDeg90, kSkelDeg40},
    {SkelCG::kThighR, -kSkelDeg50, kSkelDeg150}, {SkelCG::kShinR, -kSkelDeg160, kSkelDeg10},
    {SkelCG::kFootR, -kSkelDeg90, kSkelDeg40}};

constexpr SkelLimit kSkelLimitsSide[] = {{SkelCG::kAbdomen, -kSkelDeg45, kSkelDeg20},
    {SkelCG::kPelvis, -kSkelDeg45, kSkelDeg45}, {SkelCG::kTorso, -kSkelDeg140, kSkelDeg30},
    {SkelCG::kHead, -kSkelDeg110, kSkelDeg50}, {SkelCG::kShoulderL, -kSkelDeg20, kSkelDeg45},
    {SkelCG::kUpperArmL, -kSkelDeg80, kSkelDeg210}, {SkelCG::kForearmL, -kSkelDeg30, kSkelDeg140},
    {SkelCG::kHandL, -kSkelDeg70, kSkelDeg70}, {SkelCG::kShoulderR, -kSkelDeg90, kSkelDeg10},
    {SkelCG::kUpperArmR, -kSkelDeg80, kSkelDeg210}, {SkelCG::kForearmR, -kSkelDeg30, kSkelDeg140},
    {SkelCG::kHandR, -kSkelDeg70, kSkelDeg70}, {SkelCG::kThighL, -kSkelDeg50, kSkelDeg150},
    {SkelCG::kShinL, -kSkelDeg160, kSkelDeg10}, {SkelCG::kFootL, -kSkelDeg90, kSkelDeg40},
    {SkelCG::kThighR, -kSkelDeg50, kSkelDeg150}, {SkelCG::kShinR, -kSkelDeg160, kSkelDeg10},
    {SkelCG::kFootR, -kSkelDeg90, kSkelDeg40}};

float SkelRound(double value) { return static_cast<float>(value); }

void SkelPlace(K_Bone* bone, VD_Vector2 position, float angle)
{
	bone->fAnimPos.SetValue(0, position);
	bone->fAnimAngle.SetValue(0, angle);
}

}  // namespace

void CharacterGenerator::SetAngleConstraints(K_Bone* bone, float minimum, float maximum)
{
	bone->fConstraints = true;
	bone->fMinConstraint = minimum;
	bone->fMaxConstraint = maximum;
}

void CharacterGenerator::BuildSkeleton(K_Skeleton* skeleton)
{
	fSkeleton = skeleton;
	for (int32_t role = 0; role < kBoneCount; role++) {
		K_Bone* bone = skeleton->AddBone(0);
		const SkelBoneEntry& entry = kSkelBones[role];
		bone->SetName(role == kRoot ? entry.name : Localize(entry.name));
		bone->fParent = entry.parent < 0 ? -1 : fBoneIndex[entry.parent];
		bone->fStrength = entry.strength;
		fBoneIndex[role] = skeleton->BoneID(bone);
		fBone[role] = bone;
	}
	for (int32_t i = 0; i < skeleton->CountBones(); i++) {
		K_Bone* bone = skeleton->Bone(i);
		bone->fAnimParent.SetValue(0, static_cast<float>(bone->fParent));
	}

	auto len = [this](int32_t role) -> float& { return fBone[role]->fLength; };
	auto pos = [this](int32_t role, float x, float y) {
		fBone[role]->fAnimPos.SetValue(0, VD_Vector2(x, y));
	};
	len(kRoot) = kSkelTwoThirds * fTorsoShare;
	pos(kRoot, 0.0f, 0.0f);
	len(kPelvis) = std::fmin(0.5f * fLegShare, kSkelOneThird * fTorsoShare);
	pos(kPelvis, 0.0f, 0.0f);
	len(kAbdomen) = kSkelOneThird * fTorsoShare;
	pos(kAbdomen, 0.0f, 0.0f);
	len(kTorso) = kSkelTwoThirds * fTorsoShare;
	pos(kTorso, len(kAbdomen), 0.0f);
	if (CharacterType == kCreature)
		len(kTorso) = len(kAbdomen);
	len(kHead) = fHeadShare;
	pos(kHead, 1.25f * len(kTorso), 0.0f);
	const float halfShoulder = 0.5f * ShoulderWidth.value;
	const float halfArm = 0.5f * ArmLength.value;
	const float halfLeg = 0.5f * fLegShare;
	const float halfHip = 0.5f * HipWidth.value;
	for (const bool right : {false, true}) {
		const int32_t shoulder = right ? kShoulderR : kShoulderL;
		len(shoulder) = halfShoulder;
		pos(shoulder, len(kTorso), 0.0f);
		len(shoulder + 1) = halfArm;
		pos(shoulder + 1, right ? halfShoulder : -halfShoulder, 0.0f);
		len(shoulder + 2) = halfArm;
		pos(shoulder + 2, len(shoulder + 1), 0.0f);
		len(shoulder + 3) = HandLength.value;
		pos(shoulder + 3, len(shoulder + 2), 0.0f);
	}
	for (const bool right : {false, true}) {
		const int32_t thigh = right ? kThighR : kThighL;
		len(thigh) = halfLeg;
		pos(thigh, 0.0f, right ? halfHip : -halfHip);
		len(thigh + 1) = halfLeg;
		pos(thigh + 1, len(thigh), 0.0f);
		len(thigh + 2) = FootLength.value;
		pos(thigh + 2, len(thigh + 1), 0.0f);
	}

	auto radius = [this](int32_t role) -> float& { return fBone[role]->fPhysicsRadius; };
	radius(kRoot) = 0.0f;
	radius(kPelvis) = 0.0f;
	radius(kAbdomen) = 0.5f * BellyWidth.value;
	radius(kTorso) = 0.5f * BellyWidth.value;
	radius(kHead) = 0.5f * len(kHead) * MiddleHeadScale.value;
	for (const int32_t upper : {kUpperArmL, kUpperArmR}) {
		radius(upper) = (fUpperArmWidth + fElbowWidth) / 2.0f;
		radius(upper + 1) = (fElbowWidth + fWristWidth) / 2.0f;
		radius(upper + 2) = fWristWidth;
	}
	for (const int32_t thigh : {kThighL, kThighR}) {
		radius(thigh) = (fThighWidth + fKneeWidth) / 2.0f;
		radius(thigh + 1) = (fKneeWidth + fAnkleWidth) / 2.0f;
		radius(thigh + 2) = fAnkleWidth;
	}
	skeleton->fBindingMode = FLEXI_BINDING;
	for (int32_t i = 0; i < skeleton->CountBones(); i++) {
		K_Bone* bone = skeleton->Bone(i);
		const float r = std::sqrt(std::sqrt(bone->fLength * 4.0f * 0.001f));
		// A bone of no length would divide by zero; its radius stays as set.
		if (r > 0.0f)
			bone->fPhysicsRadius = bone->fPhysicsRadius / r;
	}
}

void CharacterGenerator::_SetCommonPose()
{
	const float torso = fBone[kTorso]->fLength;
	const float s = CharacterType == kCreature ? 0.25f * torso : torso;
	SkelPlace(fBone[kRoot], VD_Vector2(0.0f, 0.0f), kSkelPi);
	SkelPlace(fBone[kPelvis], VD_Vector2(0.0f, 0.0f), kSkelHalfPi);
	SkelPlace(fBone[kAbdomen], VD_Vector2(0.0f, 0.0f), -kSkelHalfPi);
	SkelPlace(fBone[kTorso], VD_Vector2(fBone[kAbdomen]->fLength, 0.0f), 0.0f);
	SkelPlace(fBone[kHead], VD_Vector2(1.25f * torso, 0.0f), 0.0f);
	fBone[kShoulderL]->fAnimPos.SetValue(0, VD_Vector2(s, 0.0f));
	fBone[kShoulderR]->fAnimPos.SetValue(0, VD_Vector2(s, 0.0f));
}

void CharacterGenerator::_SetFrontBackPose(bool back)
{
	_SetCommonPose();
	const float sign = back ? -1.0f : 1.0f;
	const float halfShoulder = 0.5f * ShoulderWidth.value;
	const float halfHip = 0.5f * HipWidth.value;
	auto parentTip = [this](int32_t role) {
		return VD_Vector2(fBone[role - 1]->fLength, 0.0f);
	};
	fBone[kShoulderL]->fAnimAngle.SetValue(0, -sign * kSkelDeg90);
	SkelPlace(fBone[kUpperArmL], VD_Vector2(halfShoulder, 0.0f), -sign * kSkelDeg60);
	SkelPlace(fBone[kForearmL], parentTip(kForearmL), -sign * kSkelDeg40);
	SkelPlace(fBone[kHandL], parentTip(kHandL), sign * kSkelDeg6);
	fBone[kShoulderR]->fAnimAngle.SetValue(0, sign * kSkelDeg90);
	SkelPlace(fBone[kUpperArmR], VD_Vector2(halfShoulder, 0.0f), sign * kSkelDeg60);
	SkelPlace(fBone[kForearmR], parentTip(kForearmR), sign * kSkelDeg40);
	SkelPlace(fBone[kHandR], parentTip(kHandR), -sign * kSkelDeg6);
	SkelPlace(fBone[kThighL], VD_Vector2(0.0f, sign * halfHip), sign * kSkelDeg7);
	SkelPlace(fBone[kShinL], parentTip(kShinL), -sign * kSkelDeg15);
	SkelPlace(fBone[kFootL], parentTip(kFootL), back ? -kSkelDeg140 : kSkelDeg70);
	SkelPlace(fBone[kThighR], VD_Vector2(0.0f, -sign * halfHip), -sign * kSkelDeg7);
	SkelPlace(fBone[kShinR], parentTip(kShinR), sign * kSkelDeg15);
	SkelPlace(fBone[kFootR], parentTip(kFootR), back ? kSkelDeg140 : -kSkelDeg70);
	_ConstrainFrontBack(back);
}

void CharacterGenerator::_SetTurnedPose(float phi, float psi, bool back)
{
	_SetCommonPose();
	const float cosPhi = SkelRound(std::cos(static_cast<double>(phi)));
	const float sinPhi = SkelRound(std::sin(static_cast<double>(phi)));
	const float sinPsi = SkelRound(std::sin(static_cast<double>(psi)));
	auto projectX = [&](float a) { return a * cosPhi * sinPsi; };
	auto projectY = [&](float a) { return -a * sinPhi; };
	const float torso = fBone[kTorso]->fLength;
	const float s = CharacterType == kCreature ? 0.25f * torso : torso;
	const float halfShoulder = 0.5f * ShoulderWidth.value;
	const float halfHip = 0.5f * HipWidth.value;
	const float aL = back ? halfShoulder : -halfShoulder;
	const float hL = back ? halfHip : -halfHip;
	auto parentTip = [this](int32_t role) {
		return VD_Vector2(fBone[role - 1]->fLength, 0.0f);
	};

	float shoulderLAngle = 0.0f;
	for (const bool right : {false, true}) {
		const int32_t shoulder = right ? kShoulderR : kShoulderL;
		const float a = right ? -aL : aL;
		const float x = projectX(a);
		const float y = projectY(a);
		fBone[shoulder]->fLength =
		    SkelRound(std::sqrt(static_cast<double>(x * x + y * y)));
		float angle = 0.0f;
		if (!right) {
			angle = -kSkelHalfPi - std::atan2(x, y);
			shoulderLAngle = angle;
		} else {
			angle = back ? shoulderLAngle - kSkelPi : shoulderLAngle + kSkelPi;
		}
		SkelPlace(fBone[shoulder], VD_Vector2(s, 0.0f), angle);
		SkelPlace(fBone[shoulder + 1], VD_Vector2(fBone[shoulder]->fLength, 0.0f),
		    kSkelDeg165 - angle);
		SkelPlace(fBone[shoulder + 2], parentTip(shoulder + 2), kSkelDeg35);
		SkelPlace(fBone[shoulder + 3], parentTip(shoulder + 3), kSkelDeg10);
	}
	for (const bool right : {false, true}) {
		const int32_t thigh = right ? kThighR : kThighL;
		const float h = right ? -hL : hL;
		SkelPlace(fBone[thigh], VD_Vector2(projectX(h), projectY(h)), kSkelDeg6);
		SkelPlace(fBone[thigh + 1], parentTip(thigh + 1), -kSkelDeg12);
		SkelPlace(fBone[thigh + 2], parentTip(thigh + 2), kSkelDeg94);
	}
}

void CharacterGenerator::_ConstrainFrontBack(bool back)
{
	for (const SkelLimit& limit : back ? kSkelLimitsBack : kSkelLimitsFront)
		SetAngleConstraints(fBone[limit.bone], limit.min, limit.max);
}

void CharacterGenerator::_ConstrainTurned(bool side)
{
	if (side) {
		for (const SkelLimit& limit : kSkelLimitsSide)
			SetAngleConstraints(fBone[limit.bone], limit.min, limit.max);
	} else {
		for (const SkelLimit& limit : kSkelLimitsTurned)
			SetAngleConstraints(fBone[limit.bone], limit.min, limit.max);
	}
}

void CharacterGenerator::SetRestPoseFront() { _SetFrontBackPose(false); }

void CharacterGenerator::SetRestPoseBack() { _SetFrontBackPose(true); }

void CharacterGenerator::SetRestPoseFront34()
{
	_SetTurnedPose(kSkelDeg60, kSkelDeg10, false);
	_ConstrainTurned(false);
}

void CharacterGenerator::SetRestPoseSide()
{
	_SetTurnedPose(kSkelDeg10, kSkelDeg10, false);
	_ConstrainTurned(true);
}

void CharacterGenerator::SetRestPoseBack34()
{
	_SetTurnedPose(kSkelDeg60, -kSkelDeg10, true);
	_ConstrainTurned(false);
}

void CharacterGenerator::SetRestPose(int32_t view)
{
	fView = view;
	switch (view) {
	case kViewFront: SetRestPoseFront(); break;
	case kViewFront34: SetRestPoseFront34(); break;
	case kViewSide: SetRestPoseSide(); break;
	case kViewBack34: SetRestPoseBack34(); break;
	case kViewBack: SetRestPoseBack(); break;
	default: break;
	}
}
