#include "charactergen/charactergenerator.h"

#include <algorithm>
#include <cmath>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"

namespace {

int32_t WalkNearest(float x)
{
	return x > 0.0f ? static_cast<int32_t>(x + 0.5f) : -static_cast<int32_t>(0.5f - x);
}

VD_Vector2 WalkBase(const VD_Matrix& matrix)
{
	VD_Vector2 point(0.0f, 0.0f);
	matrix.Transform(point);
	return point;
}

void WalkCycleKey(AnimChannel& channel, int32_t h, int32_t v)
{
	channel.SetKeyInterp(v, INTERP_CYCLE, static_cast<float>(v - h - 1), -1.0f);
}

}  // namespace

void CharacterGenerator::PrepareBuildState(int32_t documentHeight, float fps)
{
	const float total = HeadHeight.value + TorsoHeight.value + LegLength.value;
	fHeadShare = HeadHeight.value / total;
	fTorsoShare = TorsoHeight.value / total;
	fLegShare = LegLength.value / total;
	fUpperArmWidth = ArmWidth.value;
	fElbowWidth = 0.75f * ArmWidth.value;
	if (ArmMuscles.value < 1.0f)
		fElbowWidth *= ArmMuscles.value;
	fWristWidth = 0.5f * ArmWidth.value;
	fThighWidth = LegWidth.value;
	fKneeWidth = 0.75f * LegWidth.value;
	if (LegMuscles.value < 1.0f)
		fKneeWidth *= LegMuscles.value;
	fAnkleWidth = 0.5f * LegWidth.value;
	fOutlineWidth = LineWidth / static_cast<float>(std::max(documentHeight, 1));
	if (ScaleCompensation && Scale.value > 0.0f)
		fOutlineWidth /= Scale.value;
	fFps = fps;
}

void CharacterGenerator::PoseSkeletonAtFrame(int32_t frame)
{
	for (int32_t i = 0; i < fSkeleton->CountBones(); i++) {
		K_Bone* bone = fSkeleton->Bone(i);
		bone->fAnimPos.UpdateCurValue(frame);
		bone->fAnimAngle.UpdateCurValue(frame);
		bone->fAnimScale.UpdateCurValue(frame);
		bone->fFlipH.UpdateCurValue(frame);
		bone->fFlipV.UpdateCurValue(frame);
		bone->fAngle = bone->fAnimAngle.CurValue();
		bone->fScale = bone->fAnimScale.CurValue();
		bone->fPos = bone->fAnimPos.CurValue();
		if (bone->fConstraints) {
			const float a0 = bone->fAnimAngle.GetValue(bone->fAnimAngle.GetKeyWhen(0));
			if (a0 + bone->fMinConstraint > bone->fAngle)
				bone->fAngle = a0 + bone->fMinConstraint;
			else
				bone->fAngle = std::min(a0 + bone->fMaxConstraint, bone->fAngle);
		}
	}
	fSkeleton->UpdateBoneMatrix(-1);
}

void CharacterGenerator::KeySkeleton(int32_t frame)
{
	for (int32_t i = 0; i < fSkeleton->CountBones(); i++) {
		K_Bone* bone = fSkeleton->Bone(i);
		if (bone->fAnimPos.CountKeys() > 1)
			bone->fAnimPos.AddKey(frame);
		bone->fAnimAngle.AddKey(frame);
		if (bone->fAnimScale.CountKeys() > 1)
			bone->fAnimScale.AddKey(frame);
	}
	fSkeleton->UpdateBoneMatrix(-1);
}

void CharacterGenerator::KeyBoneChain(int32_t frame, int32_t boneID)
{
	K_Bone* bone = fSkeleton->Bone(boneID);
	while (bone != nullptr) {
		bone->fAnimAngle.SetValue(frame, bone->fAngle);
		const int32_t parent = bone->fParent;
		if (parent < 0 || fSkeleton->CountBoneChildren(parent) > 1)
			break;
		bone = fSkeleton->Bone(parent);
	}
	fSkeleton->UpdateBoneMatrix(-1);
}

void CharacterGenerator::_ReachWithBone(int32_t role, const VD_Vector2& target, int32_t frame)
{
	fSkeleton->IKAngleSolver(fBoneIndex[role], target, 1, false, false);
	KeyBoneChain(frame, fBoneIndex[role]);
}

void CharacterGenerator::_LevelFoot(int32_t foot, int32_t shin, int32_t frame)
{
	K_Bone* footBone = fBone[foot];
	const VD_Vector2 p = WalkBase(footBone->fMovedMatrix);
	const VD_Vector2 q = WalkBase(fBone[shin]->fMovedMatrix);
	footBone->fAnimAngle.SetValue(
	    frame, footBone->fAngle - (1.5707964f - std::atan2(q.y - p.y, p.x - q.x)));
}

void CharacterGenerator::BuildWalkCycle(int32_t view)
{
	const float cycle = (1.0f / StepsPerSecond.value) * 2.5f * fFps;
	// A tempo set directly past its range would key frames out of any range.
	if (!std::isfinite(cycle) || cycle <= 0.0f || cycle > 1.0e6f)
		return;
	const int32_t h = WalkNearest(cycle / 4.0f);
	const int32_t m = WalkNearest(2.0f * cycle / 4.0f);
	const int32_t t = WalkNearest(3.0f * cycle / 4.0f);
	const int32_t u = WalkNearest(cycle);
	const int32_t v = WalkNearest(cycle / 4.0f + cycle);
	const float l = fLegShare;
	const float s = l * StepDistance.value;
	const float k = l * StepHeight.value;
	const bool frontBack = view == kViewFront || view == kViewBack;
	const float f = frontBack ? 0.0f : 0.15f * k;
	const float d = l - std::sqrt(std::max(l * l - s * s, 0.0f));
	const float b = TorsoBend.value;
	const float w = ArmSwing.value;

	const VD_Vector2 restFootR = WalkBase(fBone[kFootR]->fRestMatrix);
	const VD_Vector2 restFootL = WalkBase(fBone[kFootL]->fRestMatrix);
	const VD_Vector2 restHandR = WalkBase(fBone[kHandR]->fRestMatrix);
	const VD_Vector2 restHandL = WalkBase(fBone[kHandL]->fRestMatrix);

	AnimVec2& rootPos = fBone[kRoot]->fAnimPos;
	const VD_Vector2 p0 = rootPos.GetValue(0);
	const VD_Vector2 dropped(p0.x, p0.y - d);
	rootPos.SetValue(h, p0);
	rootPos.SetValue(m, dropped);
	rootPos.SetValue(t, p0);
	rootPos.SetValue(u, dropped);
	rootPos.SetValue(v, p0);
	WalkCycleKey(rootPos, h, v);

	const int32_t frames[5] = {h, m, t, u, v};
	struct {
		int32_t role;
		float e;
	} const bends[3] = {
	    {kAbdomen, view == kViewFront ? b / 2.0f : -b / 2.0f},
	    {kTorso, view == kViewFront ? b / 2.0f : (view == kViewBack ? -b / 2.0f : b)},
	    {kHead, view == kViewBack ? -0.15f * b : 0.15f * b}};
	for (const auto& bend : bends) {
		AnimVal& angle = fBone[bend.role]->fAnimAngle;
		const float a = angle.GetValue(0);
		const float e = bend.e;
		float values[5];
		if (frontBack && bend.role == kHead) {
			const float list[5] = {a + e, a, a - e, a, a + e};
			std::copy(list, list + 5, values);
		} else if (frontBack) {
			const float list[5] = {a - e, a, a + e, a, a - e};
			std::copy(list, list + 5, values);
		} else {
			const float list[5] = {a + e, a - e, a + e, a - e, a + e};
			std::copy(list, list + 5, values);
		}
		for (int32_t i = 0; i < 5; i++)
			angle.SetValue(frames[i], values[i]);
		WalkCycleKey(angle, h, v);
	}
	KeySkeleton(h);
	KeySkeleton(t);

	const float arm = ArmLength.value;
	auto handTarget = [arm](const VD_Vector2& hand, float a) {
		return VD_Vector2(hand.x + arm * std::sin(a), hand.y + arm - arm * std::cos(a));
	};
	float rightM = -w;
	float leftM = w;
	float rightU = w;
	float leftU = -w;
	if (view == kViewFront) {
		rightM = -w / 5.0f;
		leftM = -w;
		rightU = w;
		leftU = w / 5.0f;
	} else if (view == kViewBack) {
		rightM = w / 5.0f;
		leftM = w;
		rightU = -w;
		leftU = -w / 5.0f;
	}
	PoseSkeletonAtFrame(m);
	_ReachWithBone(kForearmR, handTarget(restHandR, rightM), m);
	_ReachWithBone(kForearmL, handTarget(restHandL, leftM), m);
	PoseSkeletonAtFrame(u);
	_ReachWithBone(kForearmR, handTarget(restHandR, rightU), u);
	_ReachWithBone(kForearmL, handTarget(restHandL, leftU), u);
	for (const int32_t role : {kShoulderL, kUpperArmL, kForearmL, kHandL, kShoulderR, kUpperArmR,
	         kForearmR, kHandR}) {
		AnimVal& angle = fBone[role]->fAnimAngle;
		angle.SetValue(v, angle.GetValue(h));
		WalkCycleKey(angle, h, v);
	}

	const VD_Vector2 r = rootPos.GetValue(0);
	PoseSkeletonAtFrame(h);
	_ReachWithBone(kShinR, VD_Vector2(restFootR.x + f, restFootR.y + k), h);
	_ReachWithBone(kShinL, restFootL, h);
	KeySkeleton(h);

	PoseSkeletonAtFrame(m);
	if (view == kViewFront)
		_ReachWithBone(kShinR, VD_Vector2(r.x - s, r.y - 5.0f * l), m);
	else if (view == kViewBack)
		_ReachWithBone(kShinR, VD_Vector2(r.x + s, r.y - 5.0f * l), m);
	else
		_ReachWithBone(kShinR, VD_Vector2(restFootR.x + s, restFootR.y), m);
	_LevelFoot(kFootR, kShinR, m);
	if (frontBack)
		_ReachWithBone(kShinL, VD_Vector2(r.x, r.y - l), m);
	else
		_ReachWithBone(kShinL, VD_Vector2(restFootL.x - s, restFootL.y), m);
	_LevelFoot(kFootL, kShinL, m);
	KeySkeleton(m);

	PoseSkeletonAtFrame(t);
	_ReachWithBone(kShinR, restFootR, t);
	_ReachWithBone(kShinL, VD_Vector2(restFootL.x + f, restFootL.y + k), t);
	KeySkeleton(t);

	PoseSkeletonAtFrame(u);
	if (frontBack)
		_ReachWithBone(kShinR, VD_Vector2(r.x, r.y - l), u);
	else
		_ReachWithBone(kShinR, VD_Vector2(restFootR.x - s, restFootR.y), u);
	_LevelFoot(kFootR, kShinR, u);
	if (view == kViewFront)
		_ReachWithBone(kShinL, VD_Vector2(r.x + s, r.y - 5.0f * l), u);
	else if (view == kViewBack)
		_ReachWithBone(kShinL, VD_Vector2(r.x - s, r.y - 5.0f * l), u);
	else
		_ReachWithBone(kShinL, VD_Vector2(restFootL.x + s, restFootL.y), u);
	_LevelFoot(kFootL, kShinL, u);
	KeySkeleton(u);

	for (const int32_t role : {kThighL, kShinL, kFootL, kThighR, kShinR, kFootR}) {
		AnimVal& angle = fBone[role]->fAnimAngle;
		angle.SetValue(v, angle.GetValue(h));
		WalkCycleKey(angle, h, v);
	}
	PoseSkeletonAtFrame(0);
}

void CharacterGenerator::ApplyActionDocument(const KovoDoc* document, int32_t view)
{
	static const char* const kWalkViewNames[] = {"Front", "Front 3/4", "Side", "Back 3/4", "Back"};
	if (document == nullptr || view < kViewFront || view > kViewBack)
		return;
	KovoLayer* layer = document->LayerByName(kWalkViewNames[view - 1]);
	if (layer == nullptr || layer->LayerType() != LT_BONE)
		return;
	const K_Skeleton* source = static_cast<BoneLayer*>(layer)->Skeleton();
	if (source == nullptr || source->BoneByName("Root") == nullptr)
		return;

	float xFactor = 1.0f;
	if (view == kViewFront || view == kViewBack)
		xFactor = HipWidth.value * 0.5f / 0.075f;
	else if (view == kViewFront34 || view == kViewBack34)
		xFactor = HipWidth.value * 0.5f * static_cast<float>(std::sin(1.0471975803375244)) /
		    0.0649f;
	const float yFactor = 2.0f * fLegShare;

	for (const int32_t role : {kRoot, kPelvis, kAbdomen, kTorso, kShoulderL, kUpperArmL, kForearmL,
	         kHandL, kShoulderR, kUpperArmR, kForearmR, kHandR, kThighL, kShinL, kFootL, kThighR,
	         kShinR, kFootR, kHead}) {
		K_Bone* target = fBone[role];
		const K_Bone* from = source->Bone(fBoneIndex[role]);
		if (target == nullptr || from == nullptr)
			continue;
		if (role == kRoot) {
			target->CopyAnimationFrom(*from, -1.0f);
			continue;
		}
		// A bone of (almost) no length has no ratio to scale by.
		if (!(std::fabs(from->fLength) >= 1e-6f))
			continue;
		target->CopyAnimationFrom(*from, target->fLength / from->fLength);
	}
	for (const int32_t role : {kRoot, kFootL, kFootR}) {
		AnimVec2& position = fBone[role]->fAnimPos;
		for (int32_t key = 1; key < position.CountKeys(); key++) {
			const int32_t frame = position.GetKeyWhen(key);
			const VD_Vector2 value = position.GetValue(frame);
			position.SetValue(frame, VD_Vector2(value.x * xFactor, value.y * yFactor));
		}
	}
}
