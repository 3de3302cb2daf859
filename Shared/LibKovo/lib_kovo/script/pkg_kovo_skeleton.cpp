// Scripts' view of the skeleton, its bone groups and its bones.
#include <cstdint>

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_bonegroup.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/script/pkg_kovo_p.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

using namespace vdlua;

constexpr int32_t kLowTagBits = 0xFF;

// Under the key storage the new tags keep every bit of the key's tags above the low eight,
// so a tag value above 255 also sets the label and arc-solver bits it covers.
void SetTags(K_Bone* self, int32_t tags)
{
	if (!self->TagsInMotorKey()) {
		self->SetTags(tags);
		return;
	}
	InterpSetting interp;
	self->fPhysicsMotorSpeed.GetKeyInterp(0, interp);
	interp.tags = tags | (interp.tags & ~kLowTagBits);
	self->fPhysicsMotorSpeed.SetKeyInterp(0, interp);
}

// The first group holding the bone decides; an active position outside its list names the
// list's first bone.
bool IsBoneActiveInAGroup(K_Skeleton* self, int32_t id)
{
	const K_BoneGroup* group = self->GroupForBone(id, false);
	if (group == nullptr)
		return false;
	const int32_t position = group->ActiveBoneIndex();
	return group->BoneIDAt(position >= 0 ? position : 0) == id;
}

// A bone link read and written through the skeleton, which refuses indices outside the list
// and links that close a loop. A bone outside any skeleton takes only -1.
template <BoneLink kKind> int32_t Link(K_Bone* self)
{
	K_Skeleton* skeleton = self->Skeleton();
	const int32_t id = skeleton != nullptr ? skeleton->BoneID(self) : -1;
	if (id >= 0)
		return skeleton->BoneLinkOf(id, kKind);
	switch (kKind) {
	case BoneLink::kAngleControl:
		return self->fAngleControlParent;
	case BoneLink::kPosControl:
		return self->fPosControlParent;
	case BoneLink::kScaleControl:
		return self->fScaleControlParent;
	case BoneLink::kParent:
		break;
	}
	return self->fParent;
}

template <BoneLink kKind> void SetLink(K_Bone* self, int32_t link)
{
	K_Skeleton* skeleton = self->Skeleton();
	const int32_t id = skeleton != nullptr ? skeleton->BoneID(self) : -1;
	if (id >= 0) {
		(void)skeleton->SetBoneLink(id, kKind, link);
		return;
	}
	if (link != -1)
		return;
	switch (kKind) {
	case BoneLink::kAngleControl:
		self->fAngleControlParent = -1;
		break;
	case BoneLink::kPosControl:
		self->fPosControlParent = -1;
		break;
	case BoneLink::kScaleControl:
		self->fScaleControlParent = -1;
		break;
	case BoneLink::kParent:
		self->fParent = -1;
		break;
	}
}

template <BoneLink kKind> void LinkVar(lua_State* L, const char* name)
{
	Property<&Link<kKind>, &SetLink<kKind>>(L, name);
}

// What a script gets for the trailing arguments it leaves out.
constexpr int32_t kNoBone = -1;
constexpr bool kInherited = true; // a bone's group may be its nearest grouped ancestor's
constexpr int32_t kOneIteration = 1;
constexpr bool kWholeChain = false; // not the two-bone solver
constexpr bool kNoStretch = false;

} // namespace

namespace kovoscript {

void RegisterSkeletonMembers(lua_State* L)
{
	using S = K_Skeleton;
	Def<&S::CountBones>(L, "CountBones");
	Def<&S::CountVisibleBones>(L, "CountVisibleBones");
	Def<&S::Bone>(L, "Bone");
	Def<[](S* self, const char* name) {
		return name != nullptr ? self->BoneByName(name) : nullptr;
	}>(L, "BoneByName");
	Def<&S::BoneID>(L, "BoneID");
	Def<&S::SelectedBoneID>(L, "SelectedBoneID");
	Def<&S::SelectNone>(L, "SelectNone");
	Def<&S::SelectAll>(L, "SelectAll");
	Def<&S::SelectInverse>(L, "SelectInverse");
	Def<&S::SelectConnected>(L, "SelectConnected");
	Def<&S::UpdateBoneMatrix, kNoBone>(L, "UpdateBoneMatrix");
	Def<&S::AddBone>(L, "AddBone");
	Def<[](S* self, int32_t id, int32_t keepSlot) { self->DeleteBone(id, keepSlot != 0); }>(
	    L, "DeleteBone");
	Def<&S::MakeBoneNameUnique>(L, "MakeBoneNameUnique");
	Def<&S::CountBoneChildren>(L, "CountBoneChildren");
	Def<&S::GetFirstChildBone>(L, "GetFirstChildBone");
	Def<&S::IsBoneChild>(L, "IsBoneChild");
	Def<&S::IsBoneIKChild>(L, "IsBoneIKChild");
	Def<&S::IsBoneParent>(L, "IsBoneParent");
	Def<&S::IsAncestorSelected>(L, "IsAncestorSelected");
	Def<&S::NearestBone>(L, "NearestBone");
	Def<&S::TargetOfBone>(L, "TargetOfBone");
	Def<&S::IsBoneATarget>(L, "IsBoneATarget");
	Def<&S::TargetOfBoneChain>(L, "TargetOfBoneChain");
	Def<&S::CountGroups>(L, "CountGroups");
	Def<&S::Group>(L, "Group");
	Def<&S::FirstSelectedGroup>(L, "FirstSelectedGroup");
	Def<[](S* self, double) { return self->AddGroup(); }>(L, "AddGroup");
	Def<[](S* self, K_BoneGroup* group) {
		if (group != nullptr)
			self->DeleteGroup(group);
	}>(L, "DeleteGroup");
	Def<&S::DeleteGroupByID>(L, "DeleteGroupByID");
	Def<static_cast<K_BoneGroup* (S::*)(int32_t, bool) const>(&S::GroupForBone), kInherited>(
	    L, "GroupForBone");
	Def<&S::IsBoneInAGroup>(L, "IsBoneInAGroup");
	Def<&IsBoneActiveInAGroup>(L, "IsBoneActiveInAGroup");
	Def<&S::MarkGroupVisibilityUnknown>(L, "MarkGroupVisibilityUnknown");
	Def<&S::LockBone>(L, "LockBone");
	Def<&S::UnlockBone>(L, "UnlockBone");
	Def<&S::FlipBone>(L, "FlipBone");
	Def<&S::IKAngleSolver, kOneIteration, kWholeChain, kNoStretch>(L, "IKAngleSolver");
	Var<&S::fBindingMode>(L, "fBindingMode");
}

void RegisterBoneGroupMembers(lua_State* L)
{
	using G = K_BoneGroup;
	Def<&G::Name>(L, "Name");
	Def<&G::SetName>(L, "SetName");
	Def<&G::CountBones>(L, "CountBones");
	Def<&G::Bone>(L, "Bone");
	Def<[](G* self) { return self->ActiveBone(false); }>(L, "ActiveBone");
	Def<&G::ContainsBoneID>(L, "ContainsBoneID");
	Def<&G::AddBone>(L, "AddBone");
	Def<&G::RemoveBone>(L, "RemoveBone");
	Var<&G::fActiveBone>(L, "fActiveBone");
	Var<&G::fEnabled>(L, "fEnabled");
}

void RegisterBoneMembers(lua_State* L)
{
	using B = K_Bone;
	Def<&B::Name>(L, "Name");
	Def<&B::SetName>(L, "SetName");
	Def<&SetTags>(L, "SetTags");
	Def<&B::Tags>(L, "Tags");
	Def<&B::ShowLabel>(L, "ShowLabel");
	Def<&B::IsLabelShowing>(L, "IsLabelShowing");
	Def<&B::EnableArcSolver>(L, "EnableArcSolver");
	Def<&B::IsArcSolverEnabled>(L, "IsArcSolverEnabled");
	Def<&B::IsZeroLength>(L, "IsZeroLength");
	Def<&B::DisplayWidth>(L, "DisplayWidth");
	Def<&B::HasSelectedKeys>(L, "HasSelectedKeys");
	Def<&B::DeselectKeys>(L, "DeselectKeys");
	Def<&B::ParentalFlipFactor>(L, "ParentalFlipFactor");
	Def<[](B* self) { return self->IsGroupVisible(false); }>(L, "IsGroupVisible");

	Var<&B::fSelected>(L, "fSelected");
	Var<&B::fHidden>(L, "fHidden");
	Var<&B::fShy>(L, "fShy");
	Var<&B::fName>(L, "fName");
	LinkVar<BoneLink::kParent>(L, "fParent");
	LinkVar<BoneLink::kAngleControl>(L, "fAngleControlParent");
	Var<&B::fAngleControlScale>(L, "fAngleControlScale");
	LinkVar<BoneLink::kPosControl>(L, "fPosControlParent");
	Var<&B::fPosControlScale>(L, "fPosControlScale");
	LinkVar<BoneLink::kScaleControl>(L, "fScaleControlParent");
	Var<&B::fScaleControlScale>(L, "fScaleControlScale");
	Var<&B::fLength>(L, "fLength");
	Var<&B::fStrength>(L, "fStrength");
	Var<&B::fIgnoredByIK>(L, "fIgnoredByIK");
	Var<&B::fPhysicsRadius>(L, "fPhysicsRadius");
	Var<&B::fPhysicsReturnToZero>(L, "fPhysicsReturnToZero");
	Var<&B::fPhysicsMotorSpeed>(L, "fPhysicsMotorSpeed");
	Var<&B::fPhysicsTorque>(L, "fPhysicsTorque");
	Var<&B::fPhysicsLockTip>(L, "fPhysicsLockTip");
	Var<&B::fOffset>(L, "fOffset");
	Var<&B::fFixedAngle>(L, "fFixedAngle");
	Var<&B::fScalingMode>(L, "fScalingMode");
	Var<&B::fAnimPos>(L, "fAnimPos");
	Var<&B::fAnimAngle>(L, "fAnimAngle");
	Var<&B::fAnimScale>(L, "fAnimScale");
	Var<&B::fFlipH>(L, "fFlipH");
	Var<&B::fFlipV>(L, "fFlipV");
	Var<&B::fConstraints>(L, "fConstraints");
	Var<&B::fMinConstraint>(L, "fMinConstraint");
	Var<&B::fMaxConstraint>(L, "fMaxConstraint");
	Var<&B::fSquashStretchScaling>(L, "fSquashStretchScaling");
	Var<&B::fMaxAutoScaling>(L, "fMaxAutoScaling");
	Var<&B::fPos>(L, "fPos");
	Var<&B::fAngle>(L, "fAngle");
	Var<&B::fScale>(L, "fScale");
	Var<&B::fTempPos>(L, "fTempPos");
	Var<&B::fTempLength>(L, "fTempLength");
	Var<&B::fTempAngle>(L, "fTempAngle");
	Var<&B::fTempScale>(L, "fTempScale");
	Var<&B::fTargetBone>(L, "fTargetBone");
	Var<&B::fAnimParent>(L, "fAnimParent");
	Var<&B::fIKLock>(L, "fIKLock");
	Var<&B::fIKParentTarget>(L, "fIKParentTarget");
	Var<&B::fIKGlobalAngle>(L, "fIKGlobalAngle");
	Var<&B::fBoneDynamics>(L, "fBoneDynamics");
	Var<&B::fWindDynamics>(L, "fWindDynamics");
	Var<&B::fTorqueForce>(L, "fTorqueForce");
	Var<&B::fSpringForce>(L, "fSpringForce");
	Var<&B::fDampingForce>(L, "fDampingForce");
	Var<&B::fRestMatrix>(L, "fRestMatrix");
	Var<&B::fMovedMatrix>(L, "fMovedMatrix");
	Var<&B::fPtMatrix>(L, "fPtMatrix");
}

} // namespace kovoscript
