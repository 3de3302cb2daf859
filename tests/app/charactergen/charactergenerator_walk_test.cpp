#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "charactergen/charactergenerator.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "vd_base/foundation/vd_message.h"

namespace {

using WalkTestCG = CharacterGenerator;

struct WalkTestRig {
	CharacterGenerator gen;
	BoneLayer bones;

	void Build(int32_t view, bool walk = true)
	{
		gen.PrepareBuildState(480, 24.0f);
		gen.BuildSkeleton(bones.Skeleton());
		gen.SetRestPose(view);
		bones.Skeleton()->UpdateBoneMatrix(-1);
		if (walk)
			gen.BuildWalkCycle(view);
	}
	K_Bone* Bone(int32_t role) const { return gen.fBone[role]; }
};

VD_Vector2 WalkTestBase(const VD_Matrix& matrix, float x = 0.0f)
{
	VD_Vector2 p(x, 0.0f);
	matrix.Transform(p);
	return p;
}

// A document with a bone layer named for the view, its bones named and keyed at frame 10.
std::unique_ptr<KovoDoc> WalkTestActionDoc(const char* layerName, int32_t boneCount, bool withRoot)
{
	auto document = std::make_unique<KovoDoc>();
	auto layer = std::make_unique<BoneLayer>();
	layer->SetName(layerName);
	K_Skeleton* skeleton = layer->Skeleton();
	for (int32_t i = 0; i < boneCount; i++) {
		K_Bone* bone = skeleton->AddBone(0);
		bone->SetName(i == 0 && withRoot ? "Root" : ("Bone" + std::to_string(i)).c_str());
		bone->fLength = 0.2f;
		bone->fAnimPos.SetValue(10, VD_Vector2(0.1f, 0.2f));
		bone->fAnimAngle.SetValue(10, 0.5f);
	}
	document->AddLayer(std::move(layer));
	return document;
}

}  // namespace

TEST(CharacterWalk, KeyFramesAndCycleKeyAtTwentyFourFps)
{
	WalkTestRig rig;
	rig.Build(WalkTestCG::kViewFront);
	const AnimVec2& root = rig.Bone(WalkTestCG::kRoot)->fAnimPos;
	ASSERT_EQ(root.CountKeys(), 6);
	const int32_t frames[] = {0, 6, 12, 18, 24, 30};
	for (int32_t i = 0; i < 6; i++)
		EXPECT_EQ(root.GetKeyWhen(i), frames[i]);
	for (const int32_t role : {WalkTestCG::kRoot, WalkTestCG::kTorso, WalkTestCG::kForearmL,
	         WalkTestCG::kShinR}) {
		const AnimChannel& channel = role == WalkTestCG::kRoot
		    ? static_cast<const AnimChannel&>(rig.Bone(role)->fAnimPos)
		    : static_cast<const AnimChannel&>(rig.Bone(role)->fAnimAngle);
		InterpSetting interp;
		channel.GetKeyInterp(30, interp);
		EXPECT_EQ(interp.interpMode, INTERP_CYCLE) << role;
		EXPECT_EQ(interp.val1, 23.0f) << role;
		EXPECT_EQ(interp.val2, -1.0f) << role;
	}
	// The hips drop at the passing frames.
	EXPECT_LT(root.GetValue(12).y, root.GetValue(6).y);
	EXPECT_EQ(root.GetValue(30).y, root.GetValue(0).y);
	// The skeleton is left at frame 0.
	EXPECT_EQ(rig.Bone(WalkTestCG::kShinR)->fAngle,
	    rig.Bone(WalkTestCG::kShinR)->fAnimAngle.GetValue(0));
}

// Without swing the arms keep their rest angles at the contact frames; at the passing frames,
// where the hips have dropped, the hands are pointed back at their rest positions.
TEST(CharacterWalk, NoArmSwingKeysTheArmsAtRest)
{
	for (const int32_t view : {WalkTestCG::kViewFront, WalkTestCG::kViewSide}) {
		WalkTestRig rig;
		rig.gen.ArmSwing.value = 0.0f;
		rig.Build(view, false);
		const VD_Vector2 restHandL = WalkTestBase(rig.Bone(WalkTestCG::kHandL)->fRestMatrix);
		const VD_Vector2 restHandR = WalkTestBase(rig.Bone(WalkTestCG::kHandR)->fRestMatrix);
		rig.gen.BuildWalkCycle(view);
		for (const int32_t role : {WalkTestCG::kShoulderL, WalkTestCG::kUpperArmL,
		         WalkTestCG::kForearmL, WalkTestCG::kHandL, WalkTestCG::kUpperArmR,
		         WalkTestCG::kForearmR}) {
			const AnimVal& angle = rig.Bone(role)->fAnimAngle;
			for (const int32_t frame : {6, 18, 30})
				EXPECT_NEAR(angle.GetValue(frame), angle.GetValue(0), 1e-5) << role << " " << frame;
		}
		for (const int32_t frame : {12, 24}) {
			rig.gen.PoseSkeletonAtFrame(frame);
			const VD_Vector2 handL = WalkTestBase(rig.Bone(WalkTestCG::kHandL)->fMovedMatrix);
			const VD_Vector2 handR = WalkTestBase(rig.Bone(WalkTestCG::kHandR)->fMovedMatrix);
			const float drop = rig.gen.fLegShare -
			    std::sqrt(rig.gen.fLegShare * rig.gen.fLegShare -
			        std::pow(rig.gen.fLegShare * rig.gen.StepDistance.value, 2.0f));
			EXPECT_LT(std::hypot(handL.x - restHandL.x, handL.y - restHandL.y), 0.5f * drop)
			    << view << " " << frame;
			EXPECT_LT(std::hypot(handR.x - restHandR.x, handR.y - restHandR.y), 0.5f * drop)
			    << view << " " << frame;
		}
	}
}

TEST(CharacterWalk, SideViewLeansAbdomenAndTorso)
{
	WalkTestRig rig;
	rig.Build(WalkTestCG::kViewSide);
	const float b = rig.gen.TorsoBend.value;
	const AnimVal& abdomen = rig.Bone(WalkTestCG::kAbdomen)->fAnimAngle;
	const AnimVal& torso = rig.Bone(WalkTestCG::kTorso)->fAnimAngle;
	const float a0 = abdomen.GetValue(0);
	const float t0 = torso.GetValue(0);
	EXPECT_NEAR(abdomen.GetValue(6), a0 - b / 2.0f, 1e-6);
	EXPECT_NEAR(abdomen.GetValue(12), a0 + b / 2.0f, 1e-6);
	EXPECT_NEAR(torso.GetValue(6), t0 + b, 1e-6);
	EXPECT_NEAR(torso.GetValue(12), t0 - b, 1e-6);
}

TEST(CharacterWalk, FrontViewSwaysTheTorsoAndHead)
{
	WalkTestRig rig;
	rig.Build(WalkTestCG::kViewFront);
	const float b = rig.gen.TorsoBend.value;
	const AnimVal& torso = rig.Bone(WalkTestCG::kTorso)->fAnimAngle;
	const AnimVal& head = rig.Bone(WalkTestCG::kHead)->fAnimAngle;
	EXPECT_NEAR(torso.GetValue(6), torso.GetValue(0) - b / 2.0f, 1e-6);
	EXPECT_NEAR(torso.GetValue(12), torso.GetValue(0), 1e-6);
	EXPECT_NEAR(torso.GetValue(18), torso.GetValue(0) + b / 2.0f, 1e-6);
	EXPECT_NEAR(head.GetValue(6), head.GetValue(0) + 0.15f * b, 1e-6);
}

TEST(CharacterWalk, ShinTipReachesItsTargetAtThePassingFrame)
{
	WalkTestRig rig;
	rig.Build(WalkTestCG::kViewSide, false);
	const VD_Vector2 restFootL = WalkTestBase(rig.Bone(WalkTestCG::kFootL)->fRestMatrix);
	rig.gen.BuildWalkCycle(WalkTestCG::kViewSide);
	const float s = rig.gen.fLegShare * rig.gen.StepDistance.value;
	rig.gen.PoseSkeletonAtFrame(12);
	const K_Bone* shin = rig.Bone(WalkTestCG::kShinL);
	const VD_Vector2 tip = WalkTestBase(shin->fMovedMatrix, shin->fLength);
	EXPECT_NEAR(tip.x, restFootL.x - s, 0.02f);
	EXPECT_NEAR(tip.y, restFootL.y, 0.02f);
}

TEST(CharacterWalk, EveryKeyIsFiniteInEveryView)
{
	for (int32_t view = 1; view <= 5; view++) {
		for (const int32_t preset : {WalkTestCG::kPresetBoySpiky, WalkTestCG::kPresetCreature}) {
			WalkTestRig rig;
			rig.gen.ApplyStockPreset(preset);
			rig.Build(view);
			for (int32_t frame = 0; frame <= 40; frame += 2) {
				rig.gen.PoseSkeletonAtFrame(frame);
				for (int32_t i = 0; i < 19; i++) {
					const K_Bone* bone = rig.Bone(i);
					const VD_Vector2 base = WalkTestBase(bone->fMovedMatrix);
					ASSERT_TRUE(std::isfinite(base.x) && std::isfinite(base.y))
					    << view << " " << i << " " << frame;
					ASSERT_TRUE(std::isfinite(bone->fAnimAngle.GetValue(frame)));
				}
			}
		}
	}
}

TEST(CharacterWalk, TransferNeedsARootInTheViewLayer)
{
	WalkTestRig rig;
	rig.Build(WalkTestCG::kViewFront, false);
	auto noRoot = WalkTestActionDoc("Front", 19, false);
	rig.gen.ApplyActionDocument(noRoot.get(), WalkTestCG::kViewFront);
	auto otherView = WalkTestActionDoc("Side", 19, true);
	rig.gen.ApplyActionDocument(otherView.get(), WalkTestCG::kViewFront);
	for (int32_t i = 0; i < 19; i++) {
		EXPECT_EQ(rig.Bone(i)->fAnimPos.CountKeys(), 1) << i;
		EXPECT_EQ(rig.Bone(i)->fAnimAngle.CountKeys(), 1) << i;
	}
}

TEST(CharacterWalk, TransferCopiesTheBonesTheDocumentHas)
{
	WalkTestRig rig;
	rig.Build(WalkTestCG::kViewFront, false);
	auto document = WalkTestActionDoc("Front", 3, true);
	rig.gen.ApplyActionDocument(document.get(), WalkTestCG::kViewFront);
	for (int32_t i = 0; i < 3; i++)
		EXPECT_EQ(rig.Bone(i)->fAnimAngle.CountKeys(), 2) << i;
	for (int32_t i = 3; i < 19; i++)
		EXPECT_EQ(rig.Bone(i)->fAnimAngle.CountKeys(), 1) << i;
	// The root's positions come over unchanged, then are fitted to the hips and legs.
	const float x = rig.gen.HipWidth.value * 0.5f / 0.075f;
	const float y = 2.0f * rig.gen.fLegShare;
	const VD_Vector2 root = rig.Bone(WalkTestCG::kRoot)->fAnimPos.GetValue(10);
	EXPECT_NEAR(root.x, 0.1f * x, 1e-6);
	EXPECT_NEAR(root.y, 0.2f * y, 1e-6);
}

TEST(CharacterWalk, TransferSkipsBonesOfNoLength)
{
	WalkTestRig rig;
	rig.Build(WalkTestCG::kViewSide, false);
	auto document = WalkTestActionDoc("Side", 19, true);
	auto* layer = static_cast<BoneLayer*>(document->LayerByName("Side"));
	layer->Skeleton()->Bone(WalkTestCG::kFootL)->fLength = 0.0f;
	layer->Skeleton()->Bone(WalkTestCG::kShinL)->fLength = 1e-9f;
	rig.gen.ApplyActionDocument(document.get(), WalkTestCG::kViewSide);
	EXPECT_EQ(rig.Bone(WalkTestCG::kFootL)->fAnimAngle.CountKeys(), 1);
	EXPECT_EQ(rig.Bone(WalkTestCG::kShinL)->fAnimAngle.CountKeys(), 1);
	EXPECT_EQ(rig.Bone(WalkTestCG::kFootR)->fAnimAngle.CountKeys(), 2);
	for (int32_t i = 0; i < 19; i++) {
		const AnimVec2& position = rig.Bone(i)->fAnimPos;
		for (int32_t k = 0; k < position.CountKeys(); k++) {
			const VD_Vector2 p = position.GetValue(position.GetKeyWhen(k));
			EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << i;
		}
	}
}

// A preset file out of range must still give a walk of finite keys.
TEST(CharacterWalk, HostilePresetValuesStillWalkFinitely)
{
	WalkTestRig rig;
	VD_Message preset;
	preset.Set("StepDistance", "2");
	preset.Set("StepsPerSecond", "0");
	preset.Set("Scale", "0");
	preset.Set("LegLength", "nan");
	rig.gen.ReadDescription(preset);
	rig.Build(WalkTestCG::kViewSide);
	const AnimVec2& root = rig.Bone(WalkTestCG::kRoot)->fAnimPos;
	ASSERT_GT(root.CountKeys(), 1);
	for (int32_t i = 0; i < 19; i++) {
		const AnimVal& angle = rig.Bone(i)->fAnimAngle;
		for (int32_t k = 0; k < angle.CountKeys(); k++)
			EXPECT_TRUE(std::isfinite(angle.GetValue(angle.GetKeyWhen(k)))) << i;
	}
	for (int32_t k = 0; k < root.CountKeys(); k++) {
		const VD_Vector2 p = root.GetValue(root.GetKeyWhen(k));
		EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
	}
	EXPECT_TRUE(std::isfinite(rig.gen.fOutlineWidth));
}
