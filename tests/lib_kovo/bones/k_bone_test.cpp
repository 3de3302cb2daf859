#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_bonegroup.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/skeleton_test_util.h"

namespace {

// Restores the bone display width preference.
class DisplayWidthScope {
public:
	explicit DisplayWidthScope(int32_t setting)
	    : fSaved(KovoModelState::Instance().boneDisplayWidth)
	{
		KovoModelState::Instance().boneDisplayWidth = setting;
	}
	~DisplayWidthScope() { KovoModelState::Instance().boneDisplayWidth = fSaved; }
	DisplayWidthScope(const DisplayWidthScope&) = delete;
	DisplayWidthScope& operator=(const DisplayWidthScope&) = delete;

private:
	int32_t fSaved;
};

std::string BoneJson(K_Bone& bone)
{
	return WrittenJson([&](KovoDocWriter& w) { bone.WriteJSON(w); });
}

void ReadBoneJson(K_Bone& bone, const std::string& text, int32_t offset)
{
	KovoDocReader reader;
	ASSERT_TRUE(ParseInto(reader, text));
	EXPECT_TRUE(bone.ReadJSON(reader, offset));
}

} // namespace

TEST(KBone, NewBoneHasItsDefaults)
{
	K_Bone bone(0);
	EXPECT_STREQ("", bone.Name());
	EXPECT_EQ(-1, bone.fParent);
	EXPECT_FLOAT_EQ(0.25f, bone.fLength);
	EXPECT_FLOAT_EQ(kTestHalfPi, bone.fAngle);
	EXPECT_FLOAT_EQ(kTestHalfPi, bone.fAnimAngle.GetValue(0));
	EXPECT_FLOAT_EQ(1.0f, bone.fAnimScale.GetValue(0));
	EXPECT_FLOAT_EQ(-1.0f, bone.fTargetBone.GetValue(0));
	EXPECT_FLOAT_EQ(-1.0f, bone.fAnimParent.GetValue(0));
	EXPECT_FALSE(bone.fTargetBone.Interpolates());
	EXPECT_FALSE(bone.fAnimParent.Interpolates());
	EXPECT_FLOAT_EQ(-1.2217305f, bone.fMinConstraint);
	EXPECT_FLOAT_EQ(10.0f, bone.fPhysicsTorque);
	EXPECT_TRUE(bone.fInFlexiSubset);
	EXPECT_FALSE(bone.TagsInMotorKey());
}

TEST(KBone, BoneMadeAtLaterFrameKeysThereOnly)
{
	K_Bone bone(12);
	const AnimChannel* moved[] = {&bone.fAnimPos, &bone.fAnimAngle, &bone.fAnimScale, &bone.fFlipH,
	    &bone.fFlipV, &bone.fTargetBone, &bone.fIKLock, &bone.fIKParentTarget, &bone.fIKGlobalAngle,
	    &bone.fBoneDynamics};
	for (const AnimChannel* channel : moved) {
		ASSERT_EQ(1, channel->CountKeys()) << channel->ClassName();
		EXPECT_EQ(12, channel->GetKeyWhen(0)) << channel->ClassName();
	}
	for (const AnimChannel* channel : {static_cast<const AnimChannel*>(&bone.fAnimParent),
	         static_cast<const AnimChannel*>(&bone.fPhysicsMotorSpeed)}) {
		ASSERT_EQ(1, channel->CountKeys());
		EXPECT_EQ(0, channel->GetKeyWhen(0));
	}
	EXPECT_FLOAT_EQ(kTestHalfPi, bone.fAnimAngle.GetValue(12));
	EXPECT_FLOAT_EQ(-1.0f, bone.fTargetBone.GetValue(12));
}

TEST(KBone, SetNameDropsDoubleQuotes)
{
	K_Bone bone(0);
	bone.SetName("\"arm\" \"L\"");
	EXPECT_STREQ("arm L", bone.Name());
	bone.SetName("\"\"");
	EXPECT_STREQ("", bone.Name());
}

TEST(KBone, TagsInMotorKeyKeepLowByteAndNeedTheKey)
{
	K_Bone bone(0);
	bone.SetTags(300);
	EXPECT_EQ(300, bone.Tags());

	K_Bone keyed(0);
	keyed.SetTagsInMotorKey(true);
	keyed.SetTags(300);
	EXPECT_EQ(44, keyed.Tags());
	keyed.ShowLabel(true);
	keyed.EnableArcSolver(true);
	InterpSetting interp;
	keyed.fPhysicsMotorSpeed.GetKeyInterp(0, interp);
	EXPECT_EQ(44 | 0x100 | 0x200, interp.tags);
	keyed.SetTags(7);
	keyed.fPhysicsMotorSpeed.GetKeyInterp(0, interp);
	EXPECT_EQ(7 | 0x100 | 0x200, interp.tags);

	// Without a key at frame 0 there is nowhere to store the settings.
	K_Bone unkeyed(5);
	unkeyed.fPhysicsMotorSpeed.SetValue(5, 1.0f);
	unkeyed.fPhysicsMotorSpeed.DeleteKey(0);
	ASSERT_FALSE(unkeyed.fPhysicsMotorSpeed.HasKey(0));
	unkeyed.SetTagsInMotorKey(true);
	unkeyed.ShowLabel(true);
	EXPECT_FALSE(unkeyed.IsLabelShowing());
}

TEST(KBone, StorageSwitchCarriesTagSettings)
{
	K_Bone bone(0);
	bone.SetTags(9);
	bone.ShowLabel(true);
	bone.EnableArcSolver(true);
	bone.SetTagsInMotorKey(true);
	EXPECT_EQ(9, bone.Tags());
	EXPECT_TRUE(bone.IsLabelShowing());
	EXPECT_TRUE(bone.IsArcSolverEnabled());

	bone.SetTags(12);
	bone.EnableArcSolver(false);
	bone.SetTagsInMotorKey(false);
	EXPECT_EQ(12, bone.Tags());
	EXPECT_EQ(12, bone.fTags);
	EXPECT_TRUE(bone.fLabelShowing);
	EXPECT_FALSE(bone.fArcSolverEnabled);
}

TEST(KBone, DisplayWidthFollowsLengthAndPreference)
{
	K_Bone bone(0);
	struct Case {
		int32_t setting;
		float length;
		float width;
	};
	const Case cases[] = {{0, 100.0f, 5.0f}, {0, 400.0f, 10.0f}, {0, 0.0f, 16.0f}, {2, 0.0f, 32.0f},
	    {1, 0.0f, 24.0f}, {1, 200.0f, 18.0f}, {2, 100.0f, 13.0f}, {7, 0.0f, 16.0f}};
	for (const Case& c : cases) {
		DisplayWidthScope scope(c.setting);
		bone.fLength = c.length;
		EXPECT_FLOAT_EQ(c.width, bone.DisplayWidth(1.0f)) << c.setting << " " << c.length;
	}
	DisplayWidthScope scope(0);
	bone.fLength = 0.0f;
	EXPECT_FLOAT_EQ(8.0f, bone.DisplayWidth(2.0f));
}

TEST(KBone, ParentalFlipFactorCountsAncestorFlipsOnly)
{
	K_Skeleton skeleton;
	K_Bone* grand = skeleton.AddBone(0);
	K_Bone* parent = skeleton.AddBone(0);
	K_Bone* child = skeleton.AddBone(0);
	parent->fParent = 0;
	child->fParent = 1;
	grand->fFlipH.SetCurValue(true);
	grand->fFlipV.SetCurValue(true);
	parent->fFlipH.SetCurValue(true);
	EXPECT_FLOAT_EQ(-1.0f, child->ParentalFlipFactor());
	EXPECT_FLOAT_EQ(1.0f, parent->ParentalFlipFactor());
	EXPECT_FLOAT_EQ(1.0f, grand->ParentalFlipFactor());

	K_Bone loose(0);
	loose.fParent = 0;
	EXPECT_FLOAT_EQ(1.0f, loose.ParentalFlipFactor());
}

class KBoneGroupVisibility : public ::testing::Test {
protected:
	void SetUp() override
	{
		for (int32_t i = 0; i < 4; i++)
			skeleton.AddBone(0);
		skeleton.Bone(1)->fParent = 0;
		skeleton.Bone(3)->fParent = 2;
		group = skeleton.AddGroup();
		group->AddBone(1);
		group->AddBone(2);
		group->fActiveBone.SetValue(0, 0.0f);
		group->fActiveBone.UpdateCurValue(0);
	}

	K_Skeleton skeleton;
	K_BoneGroup* group = nullptr;
};

TEST_F(KBoneGroupVisibility, OnlyTheActiveMemberOfAnEnabledGroupShows)
{
	EXPECT_TRUE(skeleton.Bone(0)->IsGroupVisible(true));
	EXPECT_TRUE(skeleton.Bone(1)->IsGroupVisible(true));
	EXPECT_FALSE(skeleton.Bone(2)->IsGroupVisible(true));
	// A bone outside every group follows its parent.
	EXPECT_FALSE(skeleton.Bone(3)->IsGroupVisible(true));

	group->fEnabled = false;
	skeleton.MarkGroupVisibilityUnknown();
	EXPECT_TRUE(skeleton.Bone(2)->IsGroupVisible(true));
	EXPECT_TRUE(skeleton.Bone(3)->IsGroupVisible(true));
}

TEST_F(KBoneGroupVisibility, HiddenParentHidesChildWhateverItsGroupSays)
{
	K_BoneGroup* other = skeleton.AddGroup();
	other->AddBone(3);
	other->fActiveBone.UpdateCurValue(0);
	EXPECT_EQ(skeleton.Bone(3), other->ActiveBone(true));
	EXPECT_FALSE(skeleton.Bone(3)->IsGroupVisible(true));
}

TEST_F(KBoneGroupVisibility, AnswerIsCachedUntilMarkedUnknown)
{
	EXPECT_FALSE(skeleton.Bone(2)->IsGroupVisible(true));
	group->fEnabled = false;
	EXPECT_FALSE(skeleton.Bone(2)->IsGroupVisible(true));
	skeleton.Bone(2)->MarkGroupVisibilityUnknown();
	EXPECT_TRUE(skeleton.Bone(2)->IsGroupVisible(true));
}

TEST_F(KBoneGroupVisibility, ParentLoopDoesNotRecurseForever)
{
	skeleton.Bone(0)->fParent = 1;
	skeleton.MarkGroupVisibilityUnknown();
	EXPECT_TRUE(skeleton.Bone(0)->IsGroupVisible(true));
}

TEST(KBone, SelectedKeysIgnoreAnimatedParent)
{
	K_Bone bone(0);
	bone.fAnimParent.SetKeySelectedByID(0, true);
	EXPECT_FALSE(bone.HasSelectedKeys());
	bone.DeselectKeys();
	EXPECT_TRUE(bone.fAnimParent.IsKeySelectedByID(0));

	bone.fIKGlobalAngle.SetValue(4, 1.0f);
	bone.fIKGlobalAngle.SetKeySelected(4, true);
	EXPECT_TRUE(bone.HasSelectedKeys());
	bone.DeselectKeys();
	EXPECT_FALSE(bone.HasSelectedKeys());
}

TEST(KBone, CopyAnimationScalesPositionKeysAboutRest)
{
	K_Bone source(0);
	source.fAnimPos.SetValue(0, VD_Vector2(1.0f, 1.0f));
	source.fAnimPos.SetValue(10, VD_Vector2(4.0f, 1.0f));
	source.fAnimAngle.SetValue(10, 2.0f);
	source.fPhysicsMotorSpeed.SetValue(10, 5.0f);

	struct Case {
		float factor;
		int32_t keys;
		VD_Vector2 at10;
	};
	const Case cases[] = {{0.0f, 1, VD_Vector2(10.0f, 0.0f)}, {-1.0f, 2, VD_Vector2(4.0f, 1.0f)},
	    {2.0f, 2, VD_Vector2(16.0f, 0.0f)}};
	for (const Case& c : cases) {
		K_Bone bone(0);
		bone.fAnimPos.SetValue(0, VD_Vector2(10.0f, 0.0f));
		bone.CopyAnimationFrom(source, c.factor);
		EXPECT_EQ(c.keys, bone.fAnimPos.CountKeys()) << c.factor;
		EXPECT_VEC_NEAR(c.at10, bone.fAnimPos.GetValue(10), 1e-5f);
		EXPECT_VEC_NEAR(VD_Vector2(10.0f, 0.0f), bone.fAnimPos.GetValue(0), 1e-5f);
		EXPECT_FLOAT_EQ(2.0f, bone.fAnimAngle.GetValue(10));
		EXPECT_FLOAT_EQ(kTestHalfPi, bone.fAnimAngle.GetValue(0));
		EXPECT_EQ(1, bone.fPhysicsMotorSpeed.CountKeys());
	}
}

TEST(KBoneJson, BoneIndicesTakeTheOffset)
{
	K_Bone bone(0);
	bone.fParent = 3;
	bone.fAngleControlParent = -1;
	bone.fPosControlParent = 0;
	bone.fTargetBone.SetValue(0, 1.6f);
	bone.fTargetBone.SetValue(8, -1.0f);
	const std::string text = BoneJson(bone);

	K_Bone read(0);
	ReadBoneJson(read, text, 5);
	EXPECT_EQ(8, read.fParent);
	EXPECT_EQ(-1, read.fAngleControlParent);
	EXPECT_EQ(5, read.fPosControlParent);
	EXPECT_FLOAT_EQ(7.0f, read.fTargetBone.GetValue(0));
	EXPECT_FLOAT_EQ(-1.0f, read.fTargetBone.GetValue(8));
	// The animated parent follows the shifted parent.
	EXPECT_FLOAT_EQ(8.0f, read.fAnimParent.GetValue(0));
}

TEST(KBoneJson, RoundTripKeepsEveryStoredValue)
{
	K_Bone bone(0);
	bone.SetName("forearm");
	bone.fParent = 2;
	bone.fAngleControlParent = 1;
	bone.fAngleControlScale = 0.5f;
	bone.fPosControlScale = VD_Vector2(2.0f, 3.0f);
	bone.fScaleControlParent = 0;
	bone.fSelected = true;
	bone.fShy = true;
	bone.fLength = 1.75f;
	bone.fStrength = 0.5f;
	bone.fIgnoredByIK = true;
	bone.fPhysicsRadius = 0.3f;
	bone.SetTags(5);
	bone.ShowLabel(true);
	bone.fOffset = VD_Vector2(0.25f, -0.5f);
	bone.fScalingMode = 2;
	bone.fConstraints = true;
	bone.fMaxConstraint = 0.5f;
	bone.fWindDynamics = true;
	bone.fDampingForce = 4.0f;
	bone.fAnimAngle.SetValue(6, 1.0f);
	bone.fFlipV.SetValue(3, true);
	bone.fIKParentTarget.SetValue(2, VD_Vector2(1.0f, 2.0f));
	const std::string text = BoneJson(bone);

	K_Bone read(0);
	ReadBoneJson(read, text, 0);
	EXPECT_EQ(text, BoneJson(read));
	EXPECT_STREQ("forearm", read.Name());
	EXPECT_EQ(5, read.Tags());
	EXPECT_TRUE(read.IsLabelShowing());
	EXPECT_FLOAT_EQ(1.0f, read.fAnimAngle.GetValue(6));
	EXPECT_NE(std::string::npos, text.find("\"type\":\"Bone\""));
}

TEST(KBoneJson, MissingMembersKeepDefaultsAndWrongKindsRaise)
{
	K_Bone read(0);
	ReadBoneJson(read, "{\"length\":2.0}", 0);
	EXPECT_FLOAT_EQ(2.0f, read.fLength);
	EXPECT_FLOAT_EQ(1.0f, read.fStrength);
	EXPECT_EQ(-1, read.fParent);

	K_Bone bad(0);
	KovoDocReader reader;
	ASSERT_TRUE(ParseInto(reader, "{\"parent\":\"x\"}"));
	EXPECT_THROW(bad.ReadJSON(reader, 0), VD_JSONReader::TypeMismatch);
}

TEST(KBoneJson, TagsFromTheLineFormatReachTheJsonFields)
{
	K_Bone bone(0);
	bone.SetTags(6);
	bone.EnableArcSolver(true);
	LegacyText buffer(56);
	bone.WriteLegacy(buffer.Writer());
	K_Bone read(0);
	ASSERT_TRUE(read.ReadLegacy(buffer.Reader(), 0)) << buffer.Text();
	EXPECT_TRUE(read.TagsInMotorKey());
	EXPECT_EQ(6, read.Tags());
	EXPECT_TRUE(read.IsArcSolverEnabled());

	const std::string text = BoneJson(read);
	EXPECT_NE(std::string::npos, text.find("\"bone_tags\":6")) << text;
	EXPECT_NE(std::string::npos, text.find("\"bone_enable_arc_solver\":true")) << text;
	EXPECT_FALSE(read.TagsInMotorKey());
}

TEST(KBoneLegacy, RoundTripAtWrittenVersions)
{
	// Versions between the written ones too: every token written is one the reader expects.
	for (int32_t version : {37, 40, 46, 50, 56, 57}) {
		K_Bone bone(0);
		bone.fName.Set("spine \"2\"");
		bone.fParent = 1;
		bone.fPosControlParent = 2;
		bone.fPosControlScale = VD_Vector2(0.5f, 2.0f);
		bone.fSelected = true;
		bone.fHidden = true;
		bone.fShy = true;
		bone.fLength = 1.5f;
		bone.fPhysicsRadius = 0.25f;
		bone.fPhysicsLockTip = true;
		bone.fOffset = VD_Vector2(1.0f, 2.0f);
		bone.fFixedAngle = true;
		bone.fScalingMode = 1;
		bone.fSquashStretchScaling = 0.75f;
		bone.fMaxAutoScaling = 1.5f;
		bone.fConstraints = true;
		bone.fWindDynamics = true;
		bone.fTorqueForce = 3.0f;
		bone.fAnimPos.SetValue(4, VD_Vector2(2.0f, 2.0f));
		bone.fAnimAngle.SetValue(0, 0.5f);
		bone.fFlipH.SetValue(5, true);
		bone.fTargetBone.SetValue(0, 2.0f);
		bone.fAnimParent.SetValue(9, 2.0f);
		bone.fIKLock.SetValue(3, true);

		LegacyText buffer(version);
		bone.WriteLegacy(buffer.Writer());
		K_Bone read(0);
		ASSERT_TRUE(read.ReadLegacy(buffer.Reader(), 0)) << version << "\n" << buffer.Text();
		EXPECT_STREQ("spine \"2\"", read.Name()) << version;
		EXPECT_EQ(1, read.fParent);
		EXPECT_EQ(2, read.fPosControlParent);
		EXPECT_FLOAT_EQ(2.0f, read.fPosControlScale.y);
		EXPECT_FLOAT_EQ(1.5f, read.fLength);
		EXPECT_FLOAT_EQ(0.25f, read.fPhysicsRadius);
		EXPECT_TRUE(read.fPhysicsLockTip);
		EXPECT_VEC_NEAR(VD_Vector2(1.0f, 2.0f), read.fOffset, 1e-6f);
		EXPECT_TRUE(read.fConstraints);
		EXPECT_FLOAT_EQ(3.0f, read.fTorqueForce);
		EXPECT_VEC_NEAR(VD_Vector2(2.0f, 2.0f), read.fAnimPos.GetValue(4), 1e-6f);
		EXPECT_FLOAT_EQ(0.5f, read.fAngle);
		EXPECT_TRUE(read.fIKLock.GetValue(3));
		EXPECT_EQ(version >= 46, read.fHidden && read.fShy) << version;
		EXPECT_EQ(version >= 46, read.fFixedAngle) << version;
		EXPECT_FLOAT_EQ(version >= 46 ? 2.0f : -1.0f, read.fTargetBone.GetValue(0)) << version;
		EXPECT_EQ(version >= 56, read.fFlipH.GetValue(5)) << version;
		EXPECT_EQ(version >= 49 ? 2 : 1, read.fAnimParent.CountKeys()) << version;
		// Wind dynamics has a token from version 57 on; before it reads as on.
		EXPECT_TRUE(read.fWindDynamics);

		// Writing the read bone again gives the same text.
		LegacyText again(version);
		read.WriteLegacy(again.Writer());
		EXPECT_EQ(buffer.Text(), again.Text()) << version;
	}
}

TEST(KBoneLegacy, WindTokenOnlyFromVersion57)
{
	K_Bone bone(0);
	bone.fWindDynamics = false;
	LegacyText v56(56);
	bone.WriteLegacy(v56.Writer());
	LegacyText v57(57);
	bone.WriteLegacy(v57.Writer());
	EXPECT_LT(v56.Text().size(), v57.Text().size());
	K_Bone read(0);
	ASSERT_TRUE(read.ReadLegacy(v57.Reader(), 0));
	EXPECT_FALSE(read.fWindDynamics);
}

TEST(KBoneLegacy, OldRecordGivesDefaults)
{
	K_Bone bone(0);
	bone.fParent = 4;
	bone.fPhysicsRadius = 5.0f;
	bone.fPhysicsTorque = 1.0f;
	bone.fPhysicsReturnToZero = true;
	bone.fPhysicsLockTip = true;
	bone.fPhysicsMotorSpeed.SetValue(0, 3.0f);
	bone.fFlipH.SetValue(0, true);
	bone.fTargetBone.SetValue(0, 2.0f);
	LegacyText buffer(20);
	bone.WriteLegacy(buffer.Writer());

	K_Bone read(0);
	read.fPhysicsRadius = 9.0f;
	read.fFlipV.SetValue(0, true);
	ASSERT_TRUE(read.ReadLegacy(buffer.Reader(), 0)) << buffer.Text();
	EXPECT_FLOAT_EQ(-1.0f, read.fPhysicsRadius);
	EXPECT_FLOAT_EQ(10.0f, read.fPhysicsTorque);
	EXPECT_FLOAT_EQ(0.0f, read.fPhysicsMotorSpeed.GetValue(0));
	EXPECT_FALSE(read.fPhysicsReturnToZero);
	EXPECT_FALSE(read.fPhysicsLockTip);
	EXPECT_TRUE(read.fWindDynamics);
	EXPECT_FALSE(read.fFlipH.GetValue(0));
	EXPECT_FALSE(read.fFlipV.GetValue(0));
	EXPECT_FLOAT_EQ(-1.0f, read.fTargetBone.GetValue(0));
	EXPECT_EQ(4, read.fParent);
	EXPECT_EQ(1, read.fAnimParent.CountKeys());
	EXPECT_FLOAT_EQ(4.0f, read.fAnimParent.GetValue(0));
}

TEST(KBoneLegacy, MotorSpeedAsPlainNumberBeforeVersion25)
{
	K_Bone bone(0);
	bone.fPhysicsMotorSpeed.SetValue(0, 2.5f);
	bone.fPhysicsMotorSpeed.SetValue(10, 4.0f);
	LegacyText buffer(23);
	bone.WriteLegacy(buffer.Writer());
	K_Bone read(0);
	ASSERT_TRUE(read.ReadLegacy(buffer.Reader(), 0)) << buffer.Text();
	EXPECT_EQ(1, read.fPhysicsMotorSpeed.CountKeys());
	EXPECT_FLOAT_EQ(2.5f, read.fPhysicsMotorSpeed.GetValue(0));
}

TEST(KBoneLegacy, OffsetShiftsIndicesAndTruncatedRecordsFail)
{
	K_Bone bone(0);
	bone.fParent = 1;
	bone.fScaleControlParent = 0;
	bone.fTargetBone.SetValue(0, 0.6f);
	LegacyText buffer(56);
	bone.WriteLegacy(buffer.Writer());
	K_Bone read(0);
	ASSERT_TRUE(read.ReadLegacy(buffer.Reader(), 3));
	EXPECT_EQ(4, read.fParent);
	EXPECT_EQ(3, read.fScaleControlParent);
	EXPECT_FLOAT_EQ(4.0f, read.fTargetBone.GetValue(0));

	const std::string text = buffer.Text();
	for (size_t cut = 1; cut + 1 < text.size(); cut += 7) {
		std::string part = text.substr(0, cut);
		K_Bone partial(0);
		LegacyText source(56);
		EXPECT_FALSE(partial.ReadLegacy(source.Reader(&part), 0)) << part;
	}
}

TEST(KBone, CopyKeepsStoredValuesAndLeavesSkeleton)
{
	K_Skeleton skeleton;
	K_Bone* bone = skeleton.AddBone(0);
	bone->SetName("hand");
	bone->fLength = 3.0f;
	bone->fAnimAngle.SetValue(7, 0.25f);
	bone->fMatrixValid = true;
	bone->fInFlexiSubset = false;
	bone->fInfluence = 0.5f;
	bone->fTempAngle = 2.0f;
	bone->fMovedMatrix.Translate(3.0f, 0.0f, 0.0f);
	K_Bone copy(*bone);
	EXPECT_STREQ("hand", copy.Name());
	EXPECT_FLOAT_EQ(3.0f, copy.fLength);
	EXPECT_FLOAT_EQ(0.25f, copy.fAnimAngle.GetValue(7));
	EXPECT_TRUE(copy.fMatrixValid);
	EXPECT_FALSE(copy.fInFlexiSubset);
	EXPECT_EQ(nullptr, copy.Skeleton());
	EXPECT_FLOAT_EQ(0.0f, copy.fTempAngle);
	EXPECT_FLOAT_EQ(0.0f, copy.fMovedMatrix.fM[12]);
}
