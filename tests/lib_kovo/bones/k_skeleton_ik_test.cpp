#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/skeleton_test_util.h"

namespace {

VD_Vector2 Base(const K_Bone& bone)
{
	return Transformed(bone.fMovedMatrix, VD_Vector2(0.0f, 0.0f));
}

VD_Vector2 Tip(const K_Bone& bone)
{
	return Transformed(bone.fMovedMatrix, VD_Vector2(bone.fLength, 0.0f));
}

// A straight chain along x from the origin: bone i has length 1 and is bone i-1's child.
void AddChain(K_Skeleton& skeleton, int32_t count, float firstAngle = 0.0f)
{
	AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), firstAngle, 1.0f);
	for (int32_t i = 1; i < count; i++)
		AddRestBone(skeleton, i - 1, VD_Vector2(1.0f, 0.0f), 0.0f, 1.0f);
	skeleton.UpdateBoneMatrix(-1);
}

std::vector<float> Angles(const K_Skeleton& skeleton)
{
	std::vector<float> angles;
	for (int32_t i = 0; i < skeleton.CountBones(); i++)
		angles.push_back(skeleton.Bone(i)->fAngle);
	return angles;
}

} // namespace

TEST(KSkeletonIK, BonesThatMayNotTurnStayPut)
{
	const std::function<void(K_Skeleton&)> setups[] = {
	    [](K_Skeleton& s) { s.Bone(1)->fFixedAngle = true; },
	    [](K_Skeleton& s) { s.Bone(1)->fAngleControlParent = 0; },
	    [](K_Skeleton& s) { s.Bone(1)->fPosControlParent = 0; },
	    [](K_Skeleton& s) { s.Bone(1)->fScaleControlParent = 0; },
	    [](K_Skeleton& s) {
		    s.Bone(1)->fBoneDynamics.SetValue(0, true);
		    s.Bone(1)->fBoneDynamics.UpdateCurValue(0);
	    },
	    [](K_Skeleton& s) { s.Bone(1)->fIgnoredByIK = true; },
	    [](K_Skeleton& s) { s.Bone(1)->fLength = 0.000001f; },
	};
	for (const auto& setup : setups) {
		K_Skeleton skeleton;
		AddChain(skeleton, 2);
		setup(skeleton);
		const std::vector<float> before = Angles(skeleton);
		skeleton.IKAngleSolver(1, VD_Vector2(0.0f, 1.5f), 3, true, true);
		EXPECT_EQ(before, Angles(skeleton));
	}
	K_Skeleton skeleton;
	AddChain(skeleton, 1);
	skeleton.IKAngleSolver(4, VD_Vector2(0.0f, 1.0f), 1, false, false);
	skeleton.IKAngleSolver(-1, VD_Vector2(0.0f, 1.0f), 1, false, false);
	EXPECT_FLOAT_EQ(0.0f, skeleton.Bone(0)->fAngle);
}

TEST(KSkeletonIK, NonFiniteTargetKeepsThePoseAndIsReportedOnce)
{
	const float nan = std::nanf("");
	const float inf = std::numeric_limits<float>::infinity();
	const VD_Vector2 targets[]
	    = {VD_Vector2(nan, 1.0f), VD_Vector2(1.0f, nan), VD_Vector2(inf, 0.5f), VD_Vector2(0.5f, -inf)};
	ConsoleCapture console;
	K_Skeleton skeleton;
	AddChain(skeleton, 3);
	skeleton.Bone(2)->EnableArcSolver(true);
	skeleton.IKAngleSolver(2, VD_Vector2(1.0f, 1.5f), 2, false, true);
	const std::vector<float> pose = Angles(skeleton);
	const VD_Vector2 tip = Tip(*skeleton.Bone(2));
	for (int32_t end : {0, 1, 2}) {
		for (bool twoBone : {false, true}) {
			for (const VD_Vector2& target : targets) {
				skeleton.IKAngleSolver(end, target, 3, twoBone, true);
				EXPECT_EQ(Angles(skeleton), pose);
				EXPECT_VEC_NEAR(tip, Tip(*skeleton.Bone(2)), 1e-6f);
			}
		}
	}
	EXPECT_EQ(console.Lines().size(), 1u);
	// A finite target afterwards is solved as ever.
	skeleton.IKAngleSolver(0, VD_Vector2(0.0f, 2.0f), 1, false, false);
	EXPECT_NEAR(skeleton.Bone(0)->fAngle, kTestPi / 2.0f, 1e-5f);
}

TEST(KSkeletonIK, OneBonePointsAtTarget)
{
	K_Skeleton skeleton;
	AddChain(skeleton, 1);
	K_Bone* bone = skeleton.Bone(0);
	skeleton.IKAngleSolver(0, VD_Vector2(-3.0f, 3.0f), 1, false, false);
	EXPECT_NEAR(3.0f * kTestPi / 4.0f, bone->fAngle, 1e-5f);
	EXPECT_VEC_NEAR(VD_Vector2(-std::sqrt(0.5f), std::sqrt(0.5f)), Tip(*bone), 1e-5f);

	bone->fConstraints = true;
	bone->fMinConstraint = -0.5f;
	bone->fMaxConstraint = 0.5f;
	struct Case {
		float targetAngle;
		float result;
	};
	const Case cases[] = {{2.0f, 0.5f}, {-2.0f, -0.5f}, {kTestPi - 0.1f, 0.5f},
	    {-(kTestPi - 0.1f), -0.5f}, {0.25f, 0.25f}};
	for (const Case& c : cases) {
		bone->fAngle = 0.0f;
		skeleton.UpdateBoneMatrix(-1);
		skeleton.IKAngleSolver(0,
		    VD_Vector2(2.0f * std::cos(c.targetAngle), 2.0f * std::sin(c.targetAngle)), 1, false,
		    false);
		EXPECT_NEAR(c.result, bone->fAngle, 1e-5f) << c.targetAngle;
	}
}

TEST(KSkeletonIK, OneBoneStretchesUpToItsLimit)
{
	K_Skeleton skeleton;
	AddChain(skeleton, 1);
	K_Bone* bone = skeleton.Bone(0);
	bone->fMaxAutoScaling = 1.5f;
	skeleton.IKAngleSolver(0, VD_Vector2(0.0f, 1.25f), 1, false, true);
	EXPECT_NEAR(1.25f, bone->fScale, 1e-5f);
	EXPECT_VEC_NEAR(VD_Vector2(0.0f, 1.25f), Tip(*bone), 1e-5f);
	skeleton.IKAngleSolver(0, VD_Vector2(0.0f, 4.0f), 1, false, true);
	EXPECT_NEAR(1.5f, bone->fScale, 1e-5f);
	// In FBX preview mode the solver neither resets nor stretches the scale.
	KovoModelState::Instance().fbxPreviewMode = true;
	skeleton.IKAngleSolver(0, VD_Vector2(4.0f, 0.0f), 1, false, true);
	KovoModelState::Instance().fbxPreviewMode = false;
	EXPECT_NEAR(1.5f, bone->fScale, 1e-5f);
	EXPECT_NEAR(0.0f, bone->fAngle, 1e-5f);
}

TEST(KSkeletonIK, ParentLockedAtRestShortensChainToOneBone)
{
	K_Skeleton skeleton;
	AddChain(skeleton, 3);
	K_Bone* middle = skeleton.Bone(1);
	middle->fConstraints = true;
	middle->fMinConstraint = 0.0f;
	middle->fMaxConstraint = 0.0f;
	skeleton.IKAngleSolver(2, VD_Vector2(2.0f, 1.0f), 2, true, false);
	EXPECT_FLOAT_EQ(0.0f, skeleton.Bone(0)->fAngle);
	EXPECT_FLOAT_EQ(0.0f, middle->fAngle);
	EXPECT_NEAR(kTestHalfPi, skeleton.Bone(2)->fAngle, 1e-5f);
}

TEST(KSkeletonIK, TwoBonesFormTriangleAndKeepBendSide)
{
	for (float bend : {0.3f, -0.3f}) {
		K_Skeleton skeleton;
		AddChain(skeleton, 2);
		skeleton.Bone(1)->fAngle = bend;
		skeleton.UpdateBoneMatrix(-1);
		skeleton.IKAngleSolver(1, VD_Vector2(1.0f, 0.0f), 1, true, false);
		const VD_Vector2 joint = Base(*skeleton.Bone(1));
		EXPECT_NEAR(1.0f, joint.Mag(), 1e-5f);
		EXPECT_VEC_NEAR(VD_Vector2(1.0f, 0.0f), Tip(*skeleton.Bone(1)), 1e-5f);
		// Bending counter-clockwise puts the elbow below the line to the target.
		EXPECT_NEAR(bend > 0.0f ? -0.8660254f : 0.8660254f, joint.y, 1e-5f) << bend;
		EXPECT_GT(skeleton.Bone(1)->fAngle * bend, 0.0f);
	}
}

TEST(KSkeletonIK, TwoBonesOutOfReachLieStraightAndStretchByAtMostLimit)
{
	K_Skeleton skeleton;
	AddChain(skeleton, 2);
	skeleton.Bone(1)->fAngle = 0.4f;
	skeleton.UpdateBoneMatrix(-1);
	skeleton.IKAngleSolver(1, VD_Vector2(0.0f, 5.0f), 1, true, false);
	EXPECT_VEC_NEAR(VD_Vector2(0.0f, 1.0f), Base(*skeleton.Bone(1)), 1e-5f);
	EXPECT_VEC_NEAR(VD_Vector2(0.0f, 2.0f), Tip(*skeleton.Bone(1)), 1e-5f);

	for (int32_t i = 0; i < 2; i++)
		skeleton.Bone(i)->fMaxAutoScaling = 1.5f;
	skeleton.IKAngleSolver(1, VD_Vector2(0.0f, 5.0f), 1, true, true);
	EXPECT_NEAR(1.5f, skeleton.Bone(0)->fScale, 1e-5f);
	EXPECT_NEAR(1.5f, skeleton.Bone(1)->fScale, 1e-5f);
	EXPECT_VEC_NEAR(VD_Vector2(0.0f, 3.0f), Tip(*skeleton.Bone(1)), 1e-4f);
}

TEST(KSkeletonIK, BranchEndsTheChain)
{
	K_Skeleton skeleton;
	AddChain(skeleton, 2);
	AddRestBone(skeleton, 0, VD_Vector2(1.0f, 0.0f), 1.0f, 1.0f);
	skeleton.UpdateBoneMatrix(-1);
	skeleton.IKAngleSolver(1, VD_Vector2(1.0f, 1.0f), 2, true, false);
	EXPECT_FLOAT_EQ(0.0f, skeleton.Bone(0)->fAngle);
	EXPECT_NEAR(kTestHalfPi, skeleton.Bone(1)->fAngle, 1e-5f);
}

TEST(KSkeletonIK, IterativeSolveReachesTarget)
{
	K_Skeleton skeleton;
	AddChain(skeleton, 3);
	const VD_Vector2 target(1.0f, 1.5f);
	skeleton.IKAngleSolver(2, target, 5, true, false);
	EXPECT_LT((Tip(*skeleton.Bone(2)) - target).SquaredMag(), 3.24e-6f);

	K_Skeleton idle;
	AddChain(idle, 3);
	const std::vector<float> before = Angles(idle);
	idle.IKAngleSolver(2, target, 0, true, false);
	EXPECT_EQ(before, Angles(idle));
}

TEST(KSkeletonIK, IterativeChainOutOfReachStretchesTowardsTarget)
{
	K_Skeleton skeleton;
	AddChain(skeleton, 3, 0.3f);
	skeleton.Bone(1)->fAngle = 0.5f;
	skeleton.UpdateBoneMatrix(-1);
	skeleton.IKAngleSolver(2, VD_Vector2(0.0f, 10.0f), 4, false, false);
	const VD_Vector2 tip = Tip(*skeleton.Bone(2));
	EXPECT_NEAR(0.0f, tip.x, 0.02f);
	EXPECT_NEAR(3.0f, tip.y, 0.02f);
}

TEST(KSkeletonIK, ConstraintsHoldInTheIterativeStage)
{
	K_Skeleton skeleton;
	AddChain(skeleton, 3);
	for (int32_t i = 0; i < 3; i++) {
		skeleton.Bone(i)->fConstraints = true;
		skeleton.Bone(i)->fMinConstraint = -0.3f;
		skeleton.Bone(i)->fMaxConstraint = 0.3f;
	}
	skeleton.IKAngleSolver(2, VD_Vector2(-1.0f, 1.0f), 3, false, false);
	for (int32_t i = 0; i < 3; i++) {
		EXPECT_GE(skeleton.Bone(i)->fAngle, -0.3f - 1e-6f) << i;
		EXPECT_LE(skeleton.Bone(i)->fAngle, 0.3f + 1e-6f) << i;
	}
}

TEST(KSkeletonIK, LongChainsUseTheNearestThirtyTwoBones)
{
	K_Skeleton skeleton;
	AddChain(skeleton, 40);
	skeleton.IKAngleSolver(39, VD_Vector2(20.0f, 15.0f), 2, false, false);
	for (int32_t i = 0; i < 8; i++)
		EXPECT_FLOAT_EQ(0.0f, skeleton.Bone(i)->fAngle) << i;
	bool moved = false;
	for (int32_t i = 8; i < 40; i++)
		moved = moved || skeleton.Bone(i)->fAngle != 0.0f;
	EXPECT_TRUE(moved);
}

TEST(KSkeletonIK, ArcSolverSweepsToReachableTarget)
{
	K_Skeleton skeleton;
	AddChain(skeleton, 3);
	skeleton.Bone(2)->EnableArcSolver(true);
	const VD_Vector2 target(0.5f, 1.5f);
	skeleton.IKAngleSolver(2, target, 5, false, false);
	EXPECT_LT((Tip(*skeleton.Bone(2)) - target).Mag(), 0.01f);
	// A second solve (no nested arc solve left behind) still reaches.
	const VD_Vector2 next(1.5f, 0.5f);
	skeleton.IKAngleSolver(2, next, 5, false, false);
	EXPECT_LT((Tip(*skeleton.Bone(2)) - next).Mag(), 0.01f);
	for (int32_t i = 0; i < 3; i++)
		EXPECT_LT(std::fabs(skeleton.Bone(i)->fAngle), 2.0f * kTestPi) << i;
}

TEST(KSkeletonIK, FlippedAncestorMirrorsTheTurn)
{
	K_Skeleton skeleton;
	K_Bone* parent = AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f);
	K_Bone* bone = AddRestBone(skeleton, 0, VD_Vector2(1.0f, 0.0f), 0.0f, 1.0f);
	parent->fIgnoredByIK = true;
	parent->fFlipH.SetValue(5, true);
	parent->fFlipH.UpdateCurValue(5);
	skeleton.UpdateBoneMatrix(-1);
	EXPECT_VEC_NEAR(VD_Vector2(-1.0f, 0.0f), Base(*bone), 1e-5f);
	skeleton.IKAngleSolver(1, VD_Vector2(-1.0f, 1.0f), 1, true, false);
	EXPECT_NEAR(kTestHalfPi, bone->fAngle, 1e-5f);
	EXPECT_VEC_NEAR(VD_Vector2(-1.0f, 1.0f), Tip(*bone), 1e-5f);
}

// A script may ask for any number of rounds; the solver still ends.
TEST(KSkeletonIK, AHugeRoundCountEnds)
{
	K_Skeleton skeleton;
	AddChain(skeleton, 3);
	skeleton.IKAngleSolver(2, VD_Vector2(1.0f, 1.5f), std::numeric_limits<int32_t>::max(), false,
	    false);
	const VD_Vector2 tip = Tip(*skeleton.Bone(2));
	EXPECT_TRUE(std::isfinite(tip.x) && std::isfinite(tip.y));
}
