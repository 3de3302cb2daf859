#include "lib_kovo/bones/bonelayer.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/physics_fakes.h"
#include "lib_kovo/skeleton_test_util.h"

#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

VD_Vector2 TipOf(const K_Bone& bone)
{
	VD_Vector2 tip(bone.fLength, 0.0f);
	bone.fMovedMatrix.Transform(tip);
	return tip;
}

VD_Vector2 BaseOf(const K_Bone& bone)
{
	VD_Vector2 base(0.0f, 0.0f);
	bone.fMovedMatrix.Transform(base);
	return base;
}

// The dynamic state and shown angle of one bone after an update.
struct Pose {
	float angle;
	float dynAngle;
	float velocity;
	float acceleration;
};

Pose PoseOf(const K_Bone& bone)
{
	return {bone.fAngle, bone.fDynAngle, bone.fDynVelocity, bone.fDynAcceleration};
}

void ExpectSamePose(const Pose& expected, const Pose& actual, const char* where)
{
	EXPECT_FLOAT_EQ(expected.angle, actual.angle) << where;
	EXPECT_FLOAT_EQ(expected.dynAngle, actual.dynAngle) << where;
	EXPECT_FLOAT_EQ(expected.velocity, actual.velocity) << where;
	EXPECT_FLOAT_EQ(expected.acceleration, actual.acceleration) << where;
}

// A document with one bone layer: a root arm swinging up from frame 1 to 10 and a dynamic
// tail on its tip.
class BoneDynamicsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		auto owned = std::make_unique<BoneLayer>();
		fLayer = owned.get();
		fDocument.AddLayer(std::move(owned));
		K_Skeleton& skeleton = *fLayer->Skeleton();
		fArm = AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f);
		fArm->fAnimAngle.SetValue(1, 0.0f);
		fArm->fAnimAngle.SetValue(10, kTestHalfPi);
		fTail = AddRestBone(skeleton, 0, VD_Vector2(1.0f, 0.0f), 0.0f, 0.5f);
		fTail->fBoneDynamics.SetValue(0, true);
		fLayer->SetCurFrame(0, false, false);
	}

	void TearDown() override { KovoModelState::Instance().autoLockKeys = false; }

	void Play(int32_t from, int32_t to)
	{
		for (int32_t frame = from; frame <= to; frame++)
			fLayer->SetCurFrame(frame, false, false);
	}

	KovoDoc fDocument;
	BoneLayer* fLayer = nullptr;
	K_Bone* fArm = nullptr;
	K_Bone* fTail = nullptr;
};

} // namespace

TEST_F(BoneDynamicsTest, TailLagsBehindTheSwingingArm)
{
	Play(1, 6);
	// The arm turns counter-clockwise; the tail trails clockwise of its animated angle.
	EXPECT_LT(fTail->fAngle, 0.0f);
	EXPECT_FLOAT_EQ(fTail->fAngle, fTail->fDynAngle);
	EXPECT_FLOAT_EQ(fTail->fAnimAngle.CurValue(), fTail->fDynAngle);
	EXPECT_EQ(fLayer->CurFrame(), 6);
}

TEST_F(BoneDynamicsTest, JumpSimulatesTheFramesBetween)
{
	Play(1, 10);
	const Pose played = PoseOf(*fTail);

	fLayer->SetCurFrame(0, false, false);
	Play(1, 5);
	fLayer->SetCurFrame(10, false, false);
	ExpectSamePose(played, PoseOf(*fTail), "after the jump");
	EXPECT_EQ(fLayer->CurFrame(), 10);
}

TEST_F(BoneDynamicsTest, OneFrameBackRestoresThePreviousPose)
{
	Play(1, 9);
	const Pose nine = PoseOf(*fTail);
	fLayer->SetCurFrame(10, false, false);
	const Pose ten = PoseOf(*fTail);
	ASSERT_NE(nine.angle, ten.angle);

	fLayer->SetCurFrame(9, false, false);
	EXPECT_FLOAT_EQ(fTail->fAngle, nine.angle);
	EXPECT_FLOAT_EQ(fTail->fDynVelocity, nine.velocity);
	EXPECT_FLOAT_EQ(fTail->fDynAngle, nine.dynAngle);
	// Playing on from the restored state gives frame 10 again.
	fLayer->SetCurFrame(10, false, false);
	ExpectSamePose(ten, PoseOf(*fTail), "frame 10 again");

	// The same after reaching 10 through a jump.
	fLayer->SetCurFrame(0, false, false);
	Play(1, 4);
	fLayer->SetCurFrame(10, false, false);
	fLayer->SetCurFrame(9, false, false);
	EXPECT_FLOAT_EQ(fTail->fAngle, nine.angle);
}

TEST_F(BoneDynamicsTest, OtherJumpsShowTheAnimatedAngle)
{
	Play(1, 6);
	const float simulated = fTail->fAngle;
	// Two frames back neither steps nor restores.
	fLayer->SetCurFrame(4, false, false);
	EXPECT_FLOAT_EQ(fTail->fAngle, 0.0f);
	EXPECT_NE(simulated, 0.0f);
}

TEST_F(BoneDynamicsTest, StartFrameResetsTheState)
{
	Play(1, 6);
	ASSERT_NE(fTail->fDynVelocity, 0.0f);
	fLayer->SetCurFrame(1, false, false);
	EXPECT_FLOAT_EQ(fTail->fDynVelocity, 0.0f);
	EXPECT_FLOAT_EQ(fTail->fDynAcceleration, 0.0f);
	EXPECT_FLOAT_EQ(fTail->fDynAngle, 0.0f);
	EXPECT_FLOAT_EQ(fTail->fAngle, 0.0f);
}

TEST_F(BoneDynamicsTest, DocumentSwitchOffShowsAnimatedAngles)
{
	fDocument.fRunDynamics = false;
	fTail->fAnimAngle.SetValue(5, 0.3f);
	Play(1, 6);
	EXPECT_FLOAT_EQ(fTail->fAngle, fTail->fAnimAngle.GetValue(6));
	EXPECT_FLOAT_EQ(fTail->fDynVelocity, 0.0f);
	EXPECT_FLOAT_EQ(fTail->fDynAcceleration, 0.0f);
}

TEST_F(BoneDynamicsTest, SwitchingDynamicsOnResetsTheBone)
{
	fTail->fBoneDynamics.SetValue(0, false);
	fTail->fBoneDynamics.SetValue(4, true);
	fLayer->SetCurFrame(0, false, false);
	Play(1, 3);
	EXPECT_FLOAT_EQ(fTail->fAngle, 0.0f);
	// Frame 4 turns it on: the state starts from the angle shown and at rest, then steps.
	fTail->fDynVelocity = 123.0f;
	fLayer->SetCurFrame(4, false, false);
	EXPECT_LT(std::fabs(fTail->fDynVelocity), 10.0f);
}

TEST_F(BoneDynamicsTest, KeyIntervalHoldsTheSimulatedAngle)
{
	InterpSetting interp;
	fTail->fAnimAngle.SetValue(1, 0.0f);
	fTail->fAnimAngle.GetKeyInterp(1, interp);
	interp.interval = 3;
	fTail->fAnimAngle.SetKeyInterp(1, interp);

	std::vector<float> angles;
	for (int32_t frame = 1; frame <= 8; frame++) {
		fLayer->SetCurFrame(frame, false, false);
		angles.push_back(fTail->fAngle);
	}
	// Frames 1, 4 and 7 step; the others hold.
	EXPECT_FLOAT_EQ(angles[1], angles[0]);
	EXPECT_FLOAT_EQ(angles[2], angles[0]);
	EXPECT_NE(angles[3], angles[2]);
	EXPECT_FLOAT_EQ(angles[4], angles[3]);
	EXPECT_FLOAT_EQ(angles[5], angles[3]);
	EXPECT_NE(angles[6], angles[5]);
}

TEST_F(BoneDynamicsTest, ConstraintsBounceBackInside)
{
	// The arm stays still; only the tail's own velocity moves it.
	fArm->fAnimAngle.SetValue(10, 0.0f);
	fTail->fConstraints = true;
	fTail->fMinConstraint = -0.1f;
	fTail->fMaxConstraint = 0.1f;
	fLayer->SetCurFrame(1, false, false);
	fTail->fDynVelocity = 3.0f;
	fLayer->SetCurFrame(2, false, false);

	// Damping alone: 3 - 1 * 3 * 3 / max(0.25, 0.5 / 0.2) / 24; the step overshoots 0.1.
	const float velocity = 3.0f - 9.0f / 2.5f / 24.0f;
	const float free = velocity / 24.0f;
	ASSERT_GT(free, 0.1f);
	EXPECT_NEAR(fTail->fDynAngle, 0.2f - free, 1e-5f);
	EXPECT_NEAR(fTail->fDynVelocity, -velocity, 1e-4f);
	EXPECT_NEAR(fTail->fAngle, 0.2f - free, 1e-5f);
}

TEST_F(BoneDynamicsTest, MirroredLayerSimulatesTheSameLocalMotion)
{
	Play(1, 8);
	const Pose plain = PoseOf(*fTail);

	KovoDoc mirroredDoc;
	auto owned = std::make_unique<BoneLayer>(*fLayer);
	BoneLayer* mirrored = owned.get();
	mirroredDoc.AddLayer(std::move(owned));
	mirrored->fScale.SetValue(0, VD_Vector3(-1.0f, 1.0f, 1.0f));
	mirrored->SetCurFrame(0, false, false);
	for (int32_t frame = 1; frame <= 8; frame++)
		mirrored->SetCurFrame(frame, false, false);
	ASSERT_TRUE(mirrored->IsMirrored());
	K_Bone* tail = mirrored->Skeleton()->Bone(1);
	EXPECT_NEAR(tail->fDynAngle, plain.dynAngle, 1e-5f);
	EXPECT_NEAR(tail->fDynVelocity, plain.velocity, 1e-4f);
}

TEST_F(BoneDynamicsTest, WindPushesAWindDynamicBone)
{
	fArm->fAnimAngle.SetValue(10, 0.0f);
	fTail->fWindDynamics = true;
	fLayer->fWindTurbulentAmplitude.SetValue(0, 0.0f);
	fLayer->fWindDirection.SetValue(0, kTestHalfPi);
	fLayer->fWindStrength.SetValue(0, 100.0f);
	Play(1, 2);
	// No turbulence: torque 100 x -sin(0 - pi/2) x 0.5, inertia 2.5, one step of 1/24.
	const float velocity = 50.0f / 2.5f / 24.0f;
	EXPECT_NEAR(fTail->fDynAcceleration, 50.0f, 1e-3f);
	EXPECT_NEAR(fTail->fDynVelocity, velocity, 1e-5f);
	EXPECT_NEAR(fTail->fDynAngle, velocity / 24.0f, 1e-6f);

	// Without wind dynamics the same wind does nothing.
	fTail->fWindDynamics = false;
	fLayer->SetCurFrame(1, false, false);
	fLayer->SetCurFrame(2, false, false);
	EXPECT_FLOAT_EQ(fTail->fDynVelocity, 0.0f);
}

TEST_F(BoneDynamicsTest, WindQueries)
{
	const VD_Vector2 point(0.3f, -0.2f);
	fLayer->fWindDirection.SetValue(0, 0.5f);
	fLayer->SetCurFrame(3, false, false);
	// While not playing: the plain direction and strength.
	EXPECT_FLOAT_EQ(fLayer->EvaluateWindTurbulentAngle(point), 0.5f);
	EXPECT_FLOAT_EQ(fLayer->EvaluateWindTurbulentStrength(point), 100.0f);

	fDocument.SetPlaying(true);
	fDocument.SetCurFrame(3);
	const float angle = fLayer->EvaluateWindTurbulentAngle(point);
	const float strength = fLayer->EvaluateWindTurbulentStrength(point);
	// Turbulence adds a non-negative amount less than twice the amplitude, centred by half.
	const float m = 0.8f * 45.0f * kTestPi / 180.0f;
	EXPECT_GE(angle, 0.5f - m / 2.0f);
	EXPECT_LE(angle, 0.5f + 1.5f * m);
	EXPECT_GE(strength, 100.0f - 40.0f);
	EXPECT_LE(strength, 100.0f + 120.0f);
	EXPECT_FLOAT_EQ(fLayer->EvaluateWindTurbulentAngle(point), angle);

	fLayer->fWindTurbulentAmplitude.SetValue(0, 0.0f);
	fLayer->SetCurFrame(0, false, false);
	fLayer->SetCurFrame(3, false, false);
	EXPECT_FLOAT_EQ(fLayer->EvaluateWindTurbulentAngle(point), 0.5f);
	EXPECT_FLOAT_EQ(fLayer->EvaluateWindTurbulentStrength(point), 100.0f);
	fDocument.SetPlaying(false);
}

TEST_F(BoneDynamicsTest, IKBudgetFallsWhilePlaybackLags)
{
	fLayer->SetCurFrame(1, false, false);
	EXPECT_EQ(fLayer->IKIterations(), BoneLayer::kFullIKIterations);

	fDocument.SetPlaying(true);
	fDocument.fPlaybackRate = 5.0f;
	const int32_t expected[] = {14, 12, 10, 8, 6, 4, 2, 2};
	int32_t frame = 2;
	for (int32_t iterations : expected) {
		fLayer->SetCurFrame(frame++, false, false);
		EXPECT_EQ(fLayer->IKIterations(), iterations) << "frame " << frame - 1;
	}
	// Keeping up leaves it; stopping restores it.
	fDocument.fPlaybackRate = 24.0f;
	fLayer->SetCurFrame(frame++, false, false);
	EXPECT_EQ(fLayer->IKIterations(), 2);
	fDocument.SetPlaying(false);
	fLayer->SetCurFrame(frame, false, false);
	EXPECT_EQ(fLayer->IKIterations(), BoneLayer::kFullIKIterations);
}

// A document holding one empty bone layer.
class BoneLayerFrameTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		auto owned = std::make_unique<BoneLayer>();
		layer = owned.get();
		document.AddLayer(std::move(owned));
	}

	KovoDoc document;
	BoneLayer* layer = nullptr;
};

TEST_F(BoneLayerFrameTest, TargetBonesPullTheirChainUnlessAnActionPosesIt)
{
	K_Skeleton& skeleton = *layer->Skeleton();
	K_Bone* upper = AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f);
	upper->SetName("upper");
	K_Bone* lower = AddRestBone(skeleton, 0, VD_Vector2(1.0f, 0.0f), 0.0f, 1.0f);
	lower->SetName("lower");
	K_Bone* target = AddRestBone(skeleton, -1, VD_Vector2(1.0f, 1.0f), 0.0f, 0.2f);
	target->SetName("target");
	lower->fTargetBone.SetValue(0, 2.0f);

	layer->SetCurFrame(1, false, false);
	EXPECT_NEAR(TipOf(*lower).x, 1.0f, 1e-3f);
	EXPECT_NEAR(TipOf(*lower).y, 1.0f, 1e-3f);
	EXPECT_NEAR(BaseOf(*upper).x, 0.0f, 1e-5f);

	// Frame 0 is never solved.
	layer->SetCurFrame(0, false, false);
	EXPECT_NEAR(TipOf(*lower).x, 2.0f, 1e-4f);

	// While the layer edits an action named after the chain's root, the chain stays.
	layer->ActivateAction("upper");
	document.SetEditingAction("upper");
	layer->SetCurFrame(1, false, false);
	EXPECT_NEAR(TipOf(*lower).x, 2.0f, 1e-4f);
	EXPECT_NEAR(TipOf(*lower).y, 0.0f, 1e-4f);
}

TEST_F(BoneLayerFrameTest, ParentsAndConstraintsFromChannels)
{
	K_Skeleton& skeleton = *layer->Skeleton();
	K_Bone* root = AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f);
	K_Bone* child = AddRestBone(skeleton, 0, VD_Vector2(1.0f, 0.0f), 0.0f, 1.0f);
	child->fConstraints = true;
	child->fMinConstraint = -0.5f;
	child->fMaxConstraint = 0.25f;
	child->fAnimAngle.SetValue(5, 2.0f);
	child->fAnimAngle.SetValue(6, -2.0f);
	// Bone indices round half away from zero; outside the list means no bone.
	child->fAnimParent.SetValue(7, -0.5f);
	child->fAnimParent.SetValue(8, 0.49f);
	child->fAnimParent.SetValue(9, 7.0f);
	(void)root;

	layer->SetCurFrame(5, false, false);
	EXPECT_FLOAT_EQ(child->fAngle, 0.25f);
	layer->SetCurFrame(6, false, false);
	EXPECT_FLOAT_EQ(child->fAngle, -0.5f);
	layer->SetCurFrame(7, false, false);
	EXPECT_EQ(child->fParent, -1);
	layer->SetCurFrame(8, false, false);
	EXPECT_EQ(child->fParent, 0);
	layer->SetCurFrame(9, false, false);
	EXPECT_EQ(child->fParent, -1);

	// The same pose without channel updates.
	layer->PoseBonesAtFrame(5);
	EXPECT_FLOAT_EQ(child->fAngle, 0.25f);
	EXPECT_EQ(child->fParent, 0);
	layer->PoseBonesAtFrame(9);
	EXPECT_EQ(child->fParent, -1);
}

TEST_F(BoneLayerFrameTest, FbxPreviewHoldsScalesAtFrameZero)
{
	K_Bone* bone = AddRestBone(*layer->Skeleton(), -1, VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f);
	bone->fAnimScale.SetValue(4, 3.0f);
	bone->fAnimAngle.SetValue(4, 1.0f);

	KovoLayer::SetFBXPreviewMode(true);
	layer->SetCurFrame(4, false, false);
	const float previewScale = bone->fScale;
	const float previewAngle = bone->fAngle;
	KovoLayer::SetFBXPreviewMode(false);
	EXPECT_FLOAT_EQ(previewScale, 1.0f);
	EXPECT_FLOAT_EQ(previewAngle, 1.0f);
	layer->SetCurFrame(3, false, false);
	layer->SetCurFrame(4, false, false);
	EXPECT_FLOAT_EQ(bone->fScale, 3.0f);
}

TEST_F(BoneLayerFrameTest, IKLockHoldsTheBoneAndKeysWithAutoLock)
{
	K_Skeleton& skeleton = *layer->Skeleton();
	K_Bone* upper = AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f);
	K_Bone* lower = AddRestBone(skeleton, 0, VD_Vector2(1.0f, 0.0f), 0.0f, 1.0f);
	lower->fIKLock.SetValue(0, false);
	lower->fIKLock.SetValue(3, true);
	lower->fIKLock.SetValue(6, false);
	lower->fIKParentTarget.SetValue(0, VD_Vector2(0.0f, 1.0f));
	lower->fIKGlobalAngle.SetValue(0, 0.25f);
	KovoModelState::Instance().autoLockKeys = true;

	layer->SetCurFrame(3, false, false);
	KovoModelState::Instance().autoLockKeys = false;
	// The base sits on the target; the world angle is the lock's.
	skeleton.UpdateBoneMatrix(-1);
	EXPECT_NEAR(BaseOf(*lower).x, 0.0f, 1e-3f);
	EXPECT_NEAR(BaseOf(*lower).y, 1.0f, 1e-3f);
	const VD_Vector2 base = BaseOf(*lower);
	const VD_Vector2 tip = TipOf(*lower);
	EXPECT_NEAR(std::atan2(tip.y - base.y, tip.x - base.x), 0.25f, 1e-3f);
	// The lock starts at 3: the bone and its single-child parent got angle keys there.
	EXPECT_TRUE(lower->fAnimAngle.HasKey(3));
	EXPECT_TRUE(upper->fAnimAngle.HasKey(3));
	// The lock's channels now step.
	InterpSetting interp;
	lower->fIKGlobalAngle.GetKeyInterpByID(0, interp);
	EXPECT_EQ(interp.interpMode, INTERP_STEP);
	EXPECT_FLOAT_EQ(interp.val1, -1.0f);
}

TEST_F(BoneLayerFrameTest, BodiesForgottenOutsideAPhysicsWorld)
{
	K_Bone* bone = AddRestBone(*layer->Skeleton(), -1, VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f);
	FakeBody body;
	FakeJoint joint;
	bone->fPhysicsBody = &body;
	bone->fPhysicsJoint = &joint;
	EXPECT_FALSE(layer->HasPhysicsBones(1));
	EXPECT_EQ(bone->fPhysicsBody, nullptr);
	EXPECT_EQ(bone->fPhysicsJoint, nullptr);
}

TEST(BoneLayerPhysicsTest, NudgeReachesRootBodiesInAPhysicsWorld)
{
	KovoDoc document;
	auto ownedWorld = std::make_unique<GroupLayer>();
	GroupLayer* world = ownedWorld.get();
	world->fPhysicsSwitch.SetValue(0, true);
	auto ownedLayer = std::make_unique<BoneLayer>();
	BoneLayer* layer = ownedLayer.get();
	world->AddLayer(std::move(ownedLayer), true);
	document.AddLayer(std::move(ownedWorld));
	K_Skeleton& skeleton = *layer->Skeleton();
	K_Bone* root = AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f);
	K_Bone* child = AddRestBone(skeleton, 0, VD_Vector2(1.0f, 0.0f), 0.0f, 1.0f);
	FakeBody rootBody;
	FakeBody childBody;
	rootBody.fAwake = false;
	root->fPhysicsBody = &rootBody;
	child->fPhysicsBody = &childBody;
	layer->fPhysicsNudge.SetValue(3, VD_Vector2(1.0f, -2.0f));

	ASSERT_TRUE(layer->HasPhysicsBones(3));
	layer->SetCurFrame(3, false, false);
	ASSERT_EQ(rootBody.fImpulses.size(), 1u);
	EXPECT_FLOAT_EQ(rootBody.fImpulses[0].x, 5.0f);
	EXPECT_FLOAT_EQ(rootBody.fImpulses[0].y, -10.0f);
	EXPECT_TRUE(rootBody.fAwake);
	EXPECT_TRUE(childBody.fImpulses.empty());

	// No key at the frame, no nudge.
	layer->SetCurFrame(4, false, false);
	EXPECT_EQ(rootBody.fImpulses.size(), 1u);

	// Physics off in the world: the bones forget their bodies.
	world->fPhysicsSwitch.SetValue(0, false);
	layer->SetCurFrame(5, false, false);
	EXPECT_EQ(root->fPhysicsBody, nullptr);
	EXPECT_EQ(child->fPhysicsBody, nullptr);
}

TEST_F(BoneLayerFrameTest, SkippingChannelsOnlyPosesTheBonesAgain)
{
	K_Bone* bone = AddRestBone(*layer->Skeleton(), -1, VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f);
	bone->fAnimAngle.SetValue(10, 1.0f);
	layer->SetCurFrame(3, false, false);
	const float shown = bone->fAngle;
	bone->fAngle = 5.0f;
	layer->SetCurFrame(7, true, false);
	EXPECT_EQ(bone->fAnimAngle.GetCurFrame(), 3);
	EXPECT_FLOAT_EQ(bone->fAngle, shown);
}
