#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_bonegroup.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/skeleton_test_util.h"
#include "vd_base/drawing/vd_colorops.h"

namespace {

std::vector<std::string> Names(const K_Skeleton& skeleton)
{
	std::vector<std::string> names;
	for (int32_t i = 0; i < skeleton.CountBones(); i++)
		names.emplace_back(skeleton.Bone(i)->Name());
	return names;
}

std::vector<int32_t> SkeletonMembers(const K_BoneGroup& group)
{
	std::vector<int32_t> members;
	for (int32_t i = 0; i < group.CountBones(); i++)
		members.push_back(group.BoneIDAt(i));
	return members;
}

void AddNamed(K_Skeleton& skeleton, const std::vector<std::string>& names)
{
	for (const std::string& name : names)
		skeleton.AddBone(0)->fName.Set(name.c_str());
}

std::string SkeletonJson(K_Skeleton& skeleton)
{
	return WrittenJson([&](KovoDocWriter& w) { skeleton.WriteJSON(w); });
}

void ReadSkeletonJson(K_Skeleton& skeleton, const std::string& text)
{
	KovoDocReader reader;
	ASSERT_TRUE(ParseInto(reader, text));
	EXPECT_TRUE(skeleton.ReadJSON(reader));
}

// Reads bones named as given (empty for unnamed) through the JSON form.
void ReadNamed(K_Skeleton& skeleton, const std::vector<std::string>& names)
{
	K_Skeleton source;
	for (const std::string& name : names)
		source.AddBone(0)->fName.Set(name.c_str());
	ReadSkeletonJson(skeleton, SkeletonJson(source));
}

// A chain 0 -> 2 -> 5 among six bones laid out at rest, matrices built.
class KSkeletonChain : public ::testing::Test {
protected:
	void SetUp() override
	{
		AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f);
		AddRestBone(skeleton, -1, VD_Vector2(5.0f, 0.0f), 0.0f, 1.0f);
		AddRestBone(skeleton, 0, VD_Vector2(1.0f, 0.0f), kTestHalfPi, 1.0f);
		AddRestBone(skeleton, -1, VD_Vector2(9.0f, 0.0f), 0.0f, 1.0f);
		AddRestBone(skeleton, -1, VD_Vector2(9.0f, 5.0f), 0.0f, 1.0f);
		AddRestBone(skeleton, 2, VD_Vector2(1.0f, 0.0f), 0.0f, 2.0f);
		skeleton.UpdateBoneMatrix(-1);
	}

	K_Skeleton skeleton;
};

} // namespace

TEST(KSkeleton, AddBoneTakesFirstFreeNumberAboveCount)
{
	K_Skeleton empty;
	EXPECT_STREQ("B1", empty.AddBone(0)->Name());

	K_Skeleton skeleton;
	AddNamed(skeleton, {"B1", "B3"});
	EXPECT_STREQ("B4", skeleton.AddBone(0)->Name());
	EXPECT_EQ(&skeleton, skeleton.Bone(2)->Skeleton());

	K_Skeleton read;
	ReadNamed(read, {"B1", "B3", ""});
	EXPECT_EQ((std::vector<std::string> {"B1", "B3", "B2"}), Names(read));

	EXPECT_EQ(4, skeleton.BoneCapacity());
	EXPECT_EQ(6, read.BoneCapacity());
	read.SetBoneCapacity(2);
	EXPECT_EQ(6, read.BoneCapacity());

	auto loose = std::make_unique<K_Bone>(0);
	K_Bone* appended = read.AppendBone(std::move(loose));
	EXPECT_STREQ("B4", appended->Name());
	EXPECT_EQ(&read, appended->Skeleton());
}

TEST(KSkeleton, ReadingMakesNamesUnique)
{
	struct Case {
		std::vector<std::string> in;
		std::vector<std::string> out;
	};
	const Case cases[] = {{{"arm", "arm", "arm"}, {"arm", "arm_2", "arm_3"}},
	    {{"arm_7", "arm_7"}, {"arm_7", "arm_2"}}, {{"x_0", "x_0"}, {"x_0", "x_0_2"}},
	    {{"a", "a_2", "a"}, {"a", "a_2", "a_3"}},
	    // Names are checked against higher ones too, so no repeat is left.
	    {{"arm", "arm", "arm_7", "arm_7"}, {"arm", "arm_3", "arm_7", "arm_2"}}};
	for (const Case& c : cases) {
		K_Skeleton skeleton;
		ReadNamed(skeleton, c.in);
		EXPECT_EQ(c.out, Names(skeleton));
	}
}

TEST(KSkeleton, MakeBoneNameUniqueUsesSpaces)
{
	K_Skeleton skeleton;
	AddNamed(skeleton, {"Leg", "Leg"});
	skeleton.MakeBoneNameUnique(1);
	EXPECT_EQ((std::vector<std::string> {"Leg", "Leg 2"}), Names(skeleton));

	K_Skeleton three;
	AddNamed(three, {"Leg", "Leg 2", "Leg"});
	three.MakeBoneNameUnique(2);
	EXPECT_STREQ("Leg 3", three.Bone(2)->Name());
}

TEST(KSkeleton, RangeErrorsReportAndAnswerDefaults)
{
	K_Skeleton skeleton;
	skeleton.AddBone(0);
	struct Case {
		std::function<void()> call;
		const char* message;
	};
	int32_t answer = 0;
	const Case cases[] = {
	    {[&] { skeleton.DeleteBone(3); }, "K_Skeleton:DeleteBone - out of range"},
	    {[&] { answer = skeleton.GetFirstChildBone(-1); },
	        "K_Skeleton:GetFirstChildBone - out of range"},
	    {[&] { answer = skeleton.CountBoneChildren(1) - 1; },
	        "K_Skeleton:CountBoneChildren - out of range"},
	    {[&] { skeleton.MakeBoneNameUnique(2); }, "K_Skeleton:MakeBoneNameUnique - out of range"},
	    {[&] { skeleton.FlipBone(5); }, "FlipBone - out of range"},
	    {[&] { skeleton.UnlockBone(1, 0); }, "K_Skeleton:UnlockBone - out of range"},
	    {[&] { skeleton.LockBone(-2, 0); }, "K_Skeleton:LockBone - out of range"},
	    {[&] { answer = skeleton.HasTargetedChildren(1) ? 0 : -1; },
	        "K_Skeleton:HasTargetedChildren - out of range"},
	    {[&] { answer = skeleton.TargetOfBoneChain(4, 0); },
	        "K_Skeleton:TargetOfBoneChain - out of range"},
	    {[&] { answer = skeleton.IsBoneATarget(9, 0) ? 0 : -1; },
	        "K_Skeleton:IsBoneATarget - out of range"},
	    {[&] { answer = skeleton.TargetOfBone(-1); }, "K_Skeleton:TargetOfBone - out of range"},
	    {[&] { answer = skeleton.IsAncestorSelected(1) ? 0 : -1; },
	        "K_Skeleton:IsAncestorSelected - out of range"},
	};
	for (const Case& c : cases) {
		ConsoleCapture console;
		answer = -1;
		c.call();
		ASSERT_EQ(1u, console.Lines().size()) << c.message;
		EXPECT_EQ(c.message, console.Lines()[0]);
		EXPECT_EQ(-1, answer) << c.message;
	}
	EXPECT_EQ(1, skeleton.CountBones());
	ConsoleCapture quiet;
	EXPECT_EQ(nullptr, skeleton.Bone(1));
	EXPECT_EQ(nullptr, skeleton.Group(0));
	skeleton.DeleteGroupByID(0);
	EXPECT_EQ(-1, skeleton.IndexAfterDeletingBone(0, 3));
	EXPECT_TRUE(quiet.Lines().empty());
}

TEST_F(KSkeletonChain, DeletingBoneReparentsAndRenumbers)
{
	skeleton.Bone(1)->fTargetBone.SetValue(0, 2.0f);
	skeleton.Bone(3)->fTargetBone.SetValue(0, 5.0f);
	skeleton.Bone(4)->fAngleControlParent = 2;
	K_BoneGroup* only = skeleton.AddGroup();
	only->AddBone(2);
	K_BoneGroup* shared = skeleton.AddGroup();
	shared->AddBone(2);
	shared->AddBone(5);
	const VD_Vector2 tipBefore = Transformed(skeleton.Bone(5)->fRestMatrix, VD_Vector2(2.0f, 0.0f));

	EXPECT_EQ(4, skeleton.IndexAfterDeletingBone(2, 5));
	EXPECT_EQ(0, skeleton.IndexAfterDeletingBone(2, 2));
	EXPECT_EQ(1, skeleton.IndexAfterDeletingBone(2, 1));
	EXPECT_EQ(-1, skeleton.IndexAfterDeletingBone(0, 0));

	skeleton.DeleteBone(2);
	ASSERT_EQ(5, skeleton.CountBones());
	K_Bone* moved = skeleton.Bone(4);
	EXPECT_EQ(0, moved->fParent);
	EXPECT_FLOAT_EQ(0.0f, moved->fAnimParent.GetValue(0));
	EXPECT_EQ(-1, skeleton.TargetOfBone(1));
	// Bone 3 moved down to 2; its target 5 became 4.
	EXPECT_EQ(4, skeleton.TargetOfBone(2));
	EXPECT_EQ(-1, skeleton.Bone(3)->fAngleControlParent);
	ASSERT_EQ(1, skeleton.CountGroups());
	EXPECT_EQ(std::vector<int32_t> {4}, SkeletonMembers(*skeleton.Group(0)));

	// The child keeps its rest pose: its base at (1, 1) and angle pi/2 in bone 0's frame.
	EXPECT_VEC_NEAR(VD_Vector2(1.0f, 1.0f), moved->fAnimPos.GetValue(0), 1e-5f);
	EXPECT_NEAR(kTestHalfPi, moved->fAnimAngle.GetValue(0), 1e-5f);
	skeleton.UpdateBoneMatrix(-1);
	EXPECT_VEC_NEAR(tipBefore, Transformed(moved->fRestMatrix, VD_Vector2(2.0f, 0.0f)), 1e-5f);
}

TEST_F(KSkeletonChain, KeepSlotLeavesHoleUntilNextCompactingDelete)
{
	skeleton.DeleteBone(3, true);
	EXPECT_EQ(6, skeleton.CountBones());
	EXPECT_EQ(nullptr, skeleton.Bone(3));
	skeleton.DeleteBone(1);
	EXPECT_EQ(4, skeleton.CountBones());
	// Bones 0, 2, 4 and 5 remain; 5 still hangs from what was 2.
	EXPECT_EQ(1, skeleton.Bone(3)->fParent);
	EXPECT_EQ(0, skeleton.Bone(1)->fParent);
}

TEST_F(KSkeletonChain, ChildrenTargetsAndAncestry)
{
	EXPECT_EQ(1, skeleton.CountBoneChildren(0));
	EXPECT_EQ(2, skeleton.GetFirstChildBone(0));
	EXPECT_EQ(-1, skeleton.GetFirstChildBone(5));
	EXPECT_TRUE(skeleton.IsBoneChild(0, 5));
	EXPECT_TRUE(skeleton.IsBoneChild(5, 5));
	EXPECT_FALSE(skeleton.IsBoneChild(5, 0));
	EXPECT_TRUE(skeleton.IsBoneParent(5, 0));
	EXPECT_TRUE(skeleton.IsBoneIKChild(0, 5));
	skeleton.Bone(5)->fIgnoredByIK = true;
	EXPECT_EQ(0, skeleton.CountBoneChildren(2, true));
	EXPECT_EQ(1, skeleton.CountBoneChildren(2));
	skeleton.Bone(5)->fIgnoredByIK = false;

	skeleton.Bone(2)->fTargetBone.SetValue(0, 2.0f);
	EXPECT_EQ(-1, skeleton.TargetOfBone(2));
	skeleton.Bone(2)->fTargetBone.SetValue(0, 6.0f);
	EXPECT_EQ(-1, skeleton.TargetOfBone(2));
	skeleton.Bone(5)->fTargetBone.SetValue(0, 3.0f);
	skeleton.Bone(5)->fTargetBone.SetValue(10, 4.0f);
	skeleton.Bone(5)->fTargetBone.UpdateCurValue(0);
	EXPECT_EQ(3, skeleton.TargetOfBone(5, 0));
	EXPECT_EQ(4, skeleton.TargetOfBone(5, 12));
	EXPECT_EQ(3, skeleton.TargetOfBoneChain(0, 0));
	EXPECT_TRUE(skeleton.IsBoneATarget(3, 0));
	EXPECT_FALSE(skeleton.IsBoneATarget(4, 0));
	EXPECT_TRUE(skeleton.HasTargetedChildren(0));
	EXPECT_FALSE(skeleton.HasTargetedChildren(1));

	// A fork ends the chain walk.
	skeleton.Bone(2)->fTargetBone.SetValue(0, -1.0f);
	AddRestBone(skeleton, 2, VD_Vector2(1.0f, 0.0f), 1.0f, 1.0f);
	EXPECT_EQ(-1, skeleton.TargetOfBoneChain(0, 0));

	skeleton.Bone(0)->fSelected = true;
	EXPECT_TRUE(skeleton.IsAncestorSelected(5));
	EXPECT_FALSE(skeleton.IsAncestorSelected(0));
}

TEST_F(KSkeletonChain, SelectionOperations)
{
	KovoModelState::Instance().timelineKeysSelected = true;
	skeleton.Bone(5)->fSelected = true;
	skeleton.SelectConnected();
	for (int32_t i = 0; i < skeleton.CountBones(); i++)
		EXPECT_EQ(i == 0 || i == 2 || i == 5, skeleton.Bone(i)->fSelected) << i;
	EXPECT_FALSE(KovoModelState::Instance().timelineKeysSelected);
	EXPECT_EQ(0, skeleton.SelectedBoneID());
	skeleton.SelectInverse();
	EXPECT_EQ(1, skeleton.SelectedBoneID());
	skeleton.SelectAll();
	EXPECT_EQ(0, skeleton.SelectedBoneID());
	skeleton.SelectNone();
	EXPECT_EQ(-1, skeleton.SelectedBoneID());

	skeleton.SelectAll();
	skeleton.Bone(1)->fHidden = true;
	K_BoneGroup* group = skeleton.AddGroup();
	group->AddBone(3);
	group->AddBone(4);
	group->fActiveBone.SetValue(0, 1.0f);
	group->fActiveBone.UpdateCurValue(0);
	EXPECT_EQ(4, skeleton.CountVisibleBones());
	skeleton.DeselectInvisibleBones();
	for (int32_t i = 0; i < skeleton.CountBones(); i++)
		EXPECT_EQ(i != 1 && i != 3, skeleton.Bone(i)->fSelected) << i;
}

TEST_F(KSkeletonChain, NearestBoneUsesFrameZeroSegments)
{
	EXPECT_EQ(1, skeleton.NearestBone(VD_Vector2(5.5f, 0.3f)));
	EXPECT_EQ(5, skeleton.NearestBone(VD_Vector2(1.5f, 2.5f)));
	skeleton.Bone(1)->fHidden = true;
	EXPECT_EQ(1, skeleton.NearestBone(VD_Vector2(5.5f, 0.3f)));
	// Bones 3 (base (9, 0)) and 4 (base (9, 5)) are both 2.5 away: the lower index wins.
	EXPECT_EQ(3, skeleton.NearestBone(VD_Vector2(8.0f, 2.5f)));
	K_Skeleton empty;
	EXPECT_EQ(-1, empty.NearestBone(VD_Vector2(0.0f, 0.0f)));
	K_Skeleton far;
	AddRestBone(far, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f);
	far.UpdateBoneMatrix(-1);
	EXPECT_EQ(-1, far.NearestBone(VD_Vector2(2000000.0f, 0.0f)));
}

TEST(KSkeleton, GroupQueries)
{
	K_Skeleton skeleton;
	for (int32_t i = 0; i < 5; i++)
		skeleton.AddBone(0);
	skeleton.Bone(1)->fParent = 0;
	skeleton.Bone(2)->fParent = 1;
	K_BoneGroup* a = skeleton.AddGroup();
	a->AddBone(1);
	a->AddBone(3);
	K_BoneGroup* b = skeleton.AddGroup();
	b->AddBone(4);
	EXPECT_EQ(a, skeleton.GroupForBone(2));
	EXPECT_EQ(nullptr, skeleton.GroupForBone(2, false));
	EXPECT_EQ(nullptr, skeleton.GroupForBone(-1));
	EXPECT_EQ(a, skeleton.GroupForBone(skeleton.Bone(1)));
	EXPECT_TRUE(skeleton.IsBoneInAGroup(3));
	EXPECT_FALSE(skeleton.IsBoneInAGroup(2));
	a->fActiveBone.SetValue(0, 1.0f);
	a->fActiveBone.UpdateCurValue(0);
	EXPECT_TRUE(skeleton.IsBoneActiveInAGroup(3));
	EXPECT_FALSE(skeleton.IsBoneActiveInAGroup(1));

	skeleton.Bone(1)->fSelected = true;
	skeleton.Bone(3)->fSelected = true;
	EXPECT_EQ(a, skeleton.FirstSelectedGroup());
	skeleton.Bone(2)->fSelected = true;
	EXPECT_EQ(nullptr, skeleton.FirstSelectedGroup());
	skeleton.Bone(2)->fSelected = false;
	skeleton.Bone(4)->fSelected = true;
	EXPECT_EQ(nullptr, skeleton.FirstSelectedGroup());
	skeleton.SelectNone();
	EXPECT_EQ(nullptr, skeleton.FirstSelectedGroup());

	skeleton.DeleteGroup(a);
	EXPECT_EQ(1, skeleton.CountGroups());
	EXPECT_EQ(b, skeleton.Group(0));
	K_BoneGroup stray;
	skeleton.DeleteGroup(&stray);
	skeleton.DeleteGroupByID(0);
	EXPECT_EQ(0, skeleton.CountGroups());
}

TEST(KSkeleton, FlipBoneMirrorsDescendants)
{
	K_Skeleton skeleton;
	for (int32_t i = 0; i < 6; i++)
		skeleton.AddBone(0);
	skeleton.Bone(4)->fParent = 3;
	skeleton.Bone(5)->fParent = 4;
	skeleton.Bone(3)->fAnimAngle.SetValue(0, kTestPi / 4.0f);
	skeleton.Bone(4)->fAnimPos.SetValue(0, VD_Vector2(2.0f, 1.0f));
	skeleton.Bone(5)->fAnimAngle.SetValue(0, kTestPi / 3.0f);
	skeleton.Bone(5)->fAnimAngle.SetValue(10, 0.2f);
	skeleton.Bone(1)->fAnimPos.SetValue(0, VD_Vector2(2.0f, 1.0f));

	skeleton.FlipBone(3, true);
	EXPECT_NEAR(5.0f * kTestPi / 4.0f, skeleton.Bone(3)->fAnimAngle.GetValue(0), 1e-5f);
	EXPECT_VEC_NEAR(VD_Vector2(2.0f, -1.0f), skeleton.Bone(4)->fAnimPos.GetValue(0), 1e-6f);
	EXPECT_VEC_NEAR(VD_Vector2(2.0f, 1.0f), skeleton.Bone(1)->fAnimPos.GetValue(0), 1e-6f);
	EXPECT_NEAR(5.0f * kTestPi / 3.0f, skeleton.Bone(5)->fAnimAngle.GetValue(0), 1e-5f);
	EXPECT_NEAR(2.0f * kTestPi - 0.2f, skeleton.Bone(5)->fAnimAngle.GetValue(10), 1e-5f);
	EXPECT_NEAR(3.0f * kTestPi / 2.0f, skeleton.Bone(4)->fAnimAngle.GetValue(0), 1e-5f);
}

TEST(KSkeleton, LockAndUnlockKeyTheIKChannels)
{
	K_Skeleton skeleton;
	AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 2.0f);
	AddRestBone(skeleton, 0, VD_Vector2(2.0f, 0.0f), kTestHalfPi, 1.0f);
	skeleton.UpdateBoneMatrix(-1);
	skeleton.LockBone(0, 5);
	EXPECT_FALSE(skeleton.Bone(0)->fIKLock.GetValue(5));
	skeleton.LockBone(1, 5);
	K_Bone* bone = skeleton.Bone(1);
	EXPECT_TRUE(bone->fIKLock.GetValue(5));
	EXPECT_VEC_NEAR(VD_Vector2(2.0f, 0.0f), bone->fIKParentTarget.GetValue(5), 1e-5f);
	EXPECT_NEAR(kTestHalfPi, bone->fIKGlobalAngle.GetValue(5), 1e-5f);
	skeleton.UnlockBone(1, 9);
	EXPECT_FALSE(bone->fIKLock.GetValue(9));
	EXPECT_TRUE(bone->fIKParentTarget.HasKey(9));
	EXPECT_VEC_NEAR(VD_Vector2(2.0f, 0.0f), bone->fIKParentTarget.GetValue(9), 1e-5f);
}

TEST(KSkeleton, FlexiSubsetAndElbow)
{
	K_Skeleton skeleton;
	for (int32_t i = 0; i < 10; i++)
		skeleton.AddBone(0);
	skeleton.Bone(9)->fParent = 4;
	const std::vector<int32_t> pair {4, 9, -1, 2};
	skeleton.SetFlexiBoneSubset(&pair, true);
	EXPECT_EQ(2, skeleton.SubsetCount());
	EXPECT_EQ(-1, skeleton.SingleSubsetBone());
	EXPECT_TRUE(skeleton.IsElbow());
	EXPECT_EQ(skeleton.Bone(9), skeleton.ElbowChild());
	EXPECT_EQ(skeleton.Bone(4), skeleton.ElbowParent());
	EXPECT_FALSE(skeleton.Bone(2)->fInFlexiSubset);

	const std::vector<int32_t> single {4, -1};
	skeleton.SetFlexiBoneSubset(&single, true);
	EXPECT_EQ(4, skeleton.SingleSubsetBone());
	EXPECT_FALSE(skeleton.IsElbow());

	skeleton.Bone(9)->fStrength = 0.0f;
	skeleton.SetFlexiBoneSubset(&pair, true);
	EXPECT_FALSE(skeleton.Bone(9)->fInFlexiSubset);
	EXPECT_EQ(4, skeleton.SingleSubsetBone());

	const std::vector<int32_t> none {-1};
	skeleton.SetFlexiBoneSubset(&none, false);
	EXPECT_EQ(-1, skeleton.SubsetCount());
	skeleton.SetFlexiBoneSubset(nullptr, true);
	EXPECT_FALSE(skeleton.IsElbow());
	EXPECT_TRUE(skeleton.Bone(2)->fInFlexiSubset);
}

TEST(KSkeleton, BindingColourHueSteps)
{
	K_Skeleton skeleton;
	const rgb_color bone0 = skeleton.BindingColor(0);
	const rgb_color expected0 = VD_ColorOps::Hsv2Rgb(HsvColor(47, 255, 255, 255));
	EXPECT_EQ(expected0.r, bone0.r);
	EXPECT_EQ(expected0.g, bone0.g);
	EXPECT_EQ(expected0.b, bone0.b);
	EXPECT_EQ(255, bone0.a);
	const rgb_color bone5 = skeleton.BindingColor(5);
	const rgb_color expected5 = VD_ColorOps::Hsv2Rgb(HsvColor(26, 255, 255, 255));
	EXPECT_EQ(expected5.r, bone5.r);
	EXPECT_EQ(expected5.g, bone5.g);
	EXPECT_EQ(expected5.b, bone5.b);
}

TEST(KSkeleton, CopyIsDeepAndOwnsItsParts)
{
	K_Skeleton skeleton;
	skeleton.fBindingMode = REGION_BINDING;
	skeleton.SetLayerTimeOffset(4);
	AddNamed(skeleton, {"a", "b"});
	skeleton.AddGroup()->AddBone(1);
	K_Skeleton copy(skeleton);
	EXPECT_EQ(REGION_BINDING, copy.fBindingMode);
	EXPECT_EQ(4, copy.LayerTimeOffset());
	ASSERT_EQ(2, copy.CountBones());
	EXPECT_NE(skeleton.Bone(1), copy.Bone(1));
	EXPECT_EQ(&copy, copy.Bone(1)->Skeleton());
	EXPECT_EQ(&copy, copy.Group(0)->Skeleton());
	EXPECT_EQ(copy.Bone(1), copy.Group(0)->Bone(0));
	copy.Bone(0)->fName.Set("changed");
	EXPECT_STREQ("a", skeleton.Bone(0)->Name());
}

TEST(KSkeletonFiles, JsonAppendsWithShiftedIndices)
{
	K_Skeleton source;
	AddNamed(source, {"hip", "leg", "foot"});
	source.Bone(1)->fParent = 0;
	source.Bone(2)->fParent = 1;
	source.Bone(2)->fAngleControlParent = 0;
	source.Bone(2)->fTargetBone.SetValue(0, 1.0f);
	source.Bone(2)->fAnimParent.SetValue(0, 1.0f);
	source.Bone(2)->fAnimParent.SetValue(6, 0.0f);
	K_BoneGroup* group = source.AddGroup();
	group->SetName("feet");
	group->AddBone(2);
	const std::string text = SkeletonJson(source);
	EXPECT_NE(std::string::npos, text.find("\"bones_groups\"")) << text;

	K_Skeleton target;
	for (int32_t i = 0; i < 10; i++)
		target.AddBone(0);
	ReadSkeletonJson(target, text);
	ASSERT_EQ(13, target.CountBones());
	const K_Bone* foot = target.Bone(12);
	EXPECT_STREQ("foot", foot->Name());
	EXPECT_EQ(11, foot->fParent);
	EXPECT_EQ(10, foot->fAngleControlParent);
	EXPECT_EQ(11, target.TargetOfBone(12));
	EXPECT_FLOAT_EQ(11.0f, foot->fAnimParent.GetValue(0));
	EXPECT_FLOAT_EQ(10.0f, foot->fAnimParent.GetValue(6));
	EXPECT_EQ(-1, target.Bone(10)->fParent);
	ASSERT_EQ(1, target.CountGroups());
	EXPECT_EQ(std::vector<int32_t> {12}, SkeletonMembers(*target.Group(0)));
	EXPECT_EQ(&target, foot->Skeleton());

	K_Skeleton again;
	ReadSkeletonJson(again, text);
	EXPECT_EQ(text, SkeletonJson(again));
}

TEST(KSkeletonFiles, DamagedIndicesAreCutLoose)
{
	K_Skeleton source;
	AddNamed(source, {"a", "b", "c"});
	source.Bone(0)->fParent = 1;
	source.Bone(1)->fParent = 0;
	source.Bone(2)->fParent = 40;
	source.Bone(2)->fTargetBone.SetValue(0, 17.0f);
	K_Skeleton read;
	ReadSkeletonJson(read, SkeletonJson(source));
	ASSERT_EQ(3, read.CountBones());
	EXPECT_EQ(-1, read.Bone(2)->fParent);
	EXPECT_FLOAT_EQ(-1.0f, read.Bone(2)->fTargetBone.GetValue(0));
	// The loop is broken, so matrix updates and parent walks end.
	EXPECT_TRUE(read.Bone(0)->fParent == -1 || read.Bone(1)->fParent == -1);
	read.UpdateBoneMatrix(-1);
	EXPECT_TRUE(read.Bone(0)->fMatrixValid);
}

TEST(KSkeletonFiles, LineFormatRoundTripsWithGroupsAndAppends)
{
	K_Skeleton source;
	source.fBindingMode = REGION_BINDING;
	AddNamed(source, {"root", "arm"});
	source.Bone(1)->fParent = 0;
	K_BoneGroup* group = source.AddGroup();
	group->SetName("arms");
	group->AddBone(1);
	group->AddBone(0);
	LegacyText buffer(56);
	source.WriteLegacy(buffer.Writer());
	const std::string text = buffer.Text();
	EXPECT_EQ(0u, text.find("[\n\tbinding_mode 2\n\tbones 2\n\t\t\"root\"")) << text;

	K_Skeleton read;
	ASSERT_TRUE(read.ReadLegacy(buffer.Reader())) << buffer.Reader().ErrorText();
	EXPECT_EQ(REGION_BINDING, read.fBindingMode);
	ASSERT_EQ(2, read.CountBones());
	EXPECT_EQ(0, read.Bone(1)->fParent);
	ASSERT_EQ(1, read.CountGroups());
	EXPECT_STREQ("arms", read.Group(0)->Name());
	EXPECT_EQ((std::vector<int32_t> {1, 0}), SkeletonMembers(*read.Group(0)));
	LegacyText again(56);
	read.WriteLegacy(again.Writer());
	EXPECT_EQ(text, again.Text());

	K_Skeleton appended;
	AddNamed(appended, {"x", "y", "z"});
	ASSERT_TRUE(appended.ReadLegacy(buffer.Reader()));
	ASSERT_EQ(5, appended.CountBones());
	EXPECT_EQ(3, appended.Bone(4)->fParent);
	EXPECT_EQ((std::vector<int32_t> {4, 3}), SkeletonMembers(*appended.Group(0)));
}

TEST(KSkeletonFiles, LineFormatErrors)
{
	K_Skeleton source;
	AddNamed(source, {"root"});
	LegacyText buffer(56);
	source.WriteLegacy(buffer.Writer());

	std::string unknown = "[\n";
	for (int32_t line = 2; line < 12; line++)
		unknown += "\t# comment\n";
	unknown += "\tfoo 3\n]\n";
	K_Skeleton skeleton;
	VD_MemStream& stream = buffer.Reader(&unknown);
	EXPECT_FALSE(skeleton.ReadLegacy(stream));
	EXPECT_STREQ("Unknown keyword: foo at line 12", stream.ErrorText());

	struct Case {
		std::string text;
		int32_t step;
	};
	const std::string full = buffer.Text();
	const std::string bones = full.substr(0, full.find("groups"));
	const Case cases[]
	    = {{"[ binding_mode x ]", 160}, {"[ bones -1 ]", 164}, {"[ bones 2 \"a\" 0", 174},
	        {bones + "groups x", 181}, {bones + "groups 1 true \"g\" 1", 191}};
	for (const Case& c : cases) {
		K_Skeleton read;
		read.AddBone(0);
		VD_MemStream& in = buffer.Reader(&c.text);
		EXPECT_FALSE(read.ReadLegacy(in)) << c.text;
		const std::string error = in.ErrorText();
		const std::string suffix = ". In code file Shared/LibKovo/lib_kovo/k_skeleton, line "
		    + std::to_string(c.step) + ".";
		EXPECT_EQ(0u, error.find("Read error at line ")) << error;
		EXPECT_NE(std::string::npos, error.find(suffix)) << error;
		EXPECT_EQ(1, read.CountBones()) << c.text;
		EXPECT_EQ(0, read.CountGroups()) << c.text;
	}
}
