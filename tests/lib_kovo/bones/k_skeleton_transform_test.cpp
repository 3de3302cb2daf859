#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/skeleton_test_util.h"

namespace {

class FbxPreviewScope {
public:
	FbxPreviewScope() { KovoModelState::Instance().fbxPreviewMode = true; }
	~FbxPreviewScope() { KovoModelState::Instance().fbxPreviewMode = false; }
	FbxPreviewScope(const FbxPreviewScope&) = delete;
	FbxPreviewScope& operator=(const FbxPreviewScope&) = delete;
};

void ExpectIdentity(const VD_Matrix& m)
{
	for (int32_t i = 0; i < 16; i++)
		EXPECT_NEAR(i % 5 == 0 ? 1.0f : 0.0f, m.fM[i], 1e-6f) << i;
}

} // namespace

TEST(KSkeletonTransform, RootAtRestLeavesPointsInPlace)
{
	K_Skeleton skeleton;
	K_Bone* bone = skeleton.AddBone(0);
	bone->fLength = 1.0f;
	skeleton.UpdateBoneMatrix(-1);
	ExpectIdentity(bone->fPtMatrix);
	EXPECT_TRUE(bone->fMatrixValid);
	EXPECT_VEC_NEAR(VD_Vector2(0.0f, 1.0f), bone->fBindTip, 1e-6f);
	for (const VD_Vector2& p : {VD_Vector2(0.0f, 0.5f), VD_Vector2(3.0f, -2.0f)})
		EXPECT_VEC_NEAR(p, Deformed(skeleton, p), 1e-5f);

	K_Skeleton empty;
	EXPECT_VEC_NEAR(VD_Vector2(4.0f, 5.0f), Deformed(empty, VD_Vector2(4.0f, 5.0f)), 0.0f);
}

TEST(KSkeletonTransform, TurningRootTurnsPointsAboutItsBase)
{
	K_Skeleton skeleton;
	K_Bone* bone = AddRestBone(skeleton, -1, VD_Vector2(1.0f, 1.0f), 0.0f, 2.0f);
	skeleton.UpdateBoneMatrix(-1);
	bone->fAngle = kTestHalfPi;
	skeleton.UpdateBoneMatrix(-1);
	EXPECT_VEC_NEAR(VD_Vector2(1.0f, 2.0f), Deformed(skeleton, VD_Vector2(2.0f, 1.0f)), 1e-5f);
	EXPECT_VEC_NEAR(VD_Vector2(1.5f, 1.5f), Deformed(skeleton, VD_Vector2(1.5f, 0.5f)), 1e-5f);
	EXPECT_VEC_NEAR(
	    VD_Vector2(1.0f, 3.0f), Transformed(bone->fMovedMatrix, VD_Vector2(2.0f, 0.0f)), 1e-5f);
	// The bind segment stays at its frame-0 place.
	EXPECT_VEC_NEAR(VD_Vector2(3.0f, 1.0f), bone->fBindTip, 1e-5f);

	VD_Vector2 inPlace(2.0f, 1.0f);
	skeleton.DeformPointInPlace(inPlace);
	EXPECT_VEC_NEAR(VD_Vector2(1.0f, 2.0f), inPlace, 1e-5f);
}

TEST(KSkeletonTransform, ParentScaleMovesChildBaseOnly)
{
	struct Case {
		float parentLength;
		VD_Vector2 base;
	};
	const Case cases[] = {{1.0f, VD_Vector2(2.0f, 0.5f)}, {0.0f, VD_Vector2(2.0f, 1.0f)}};
	for (const Case& c : cases) {
		K_Skeleton skeleton;
		K_Bone* parent = AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.0f, c.parentLength);
		K_Bone* child = AddRestBone(skeleton, 0, VD_Vector2(1.0f, 0.5f), 0.0f, 1.0f);
		parent->fScale = 2.0f;
		skeleton.UpdateBoneMatrix(-1);
		const VD_Vector2 base = Transformed(child->fMovedMatrix, VD_Vector2(0.0f, 0.0f));
		const VD_Vector2 tip = Transformed(child->fMovedMatrix, VD_Vector2(1.0f, 0.0f));
		EXPECT_VEC_NEAR(c.base, base, 1e-5f);
		EXPECT_NEAR(1.0f, (tip - base).Mag(), 1e-5f);
		// Points bound to the child follow its base.
		const VD_Vector2 bound(1.5f, 0.5f);
		EXPECT_VEC_NEAR(
		    bound + (c.base - VD_Vector2(1.0f, 0.5f)), Transformed(child->fPtMatrix, bound), 1e-5f);
	}
}

TEST(KSkeletonTransform, ScalingModesActAlongAndAcrossTheBone)
{
	struct Case {
		int32_t mode;
		float scale;
		VD_Vector2 point;
		VD_Vector2 moved;
	};
	const Case cases[] = {{0, 2.0f, VD_Vector2(0.5f, 0.4f), VD_Vector2(1.0f, 0.4f)},
	    {1, 2.0f, VD_Vector2(0.5f, 0.4f), VD_Vector2(1.0f, 0.8f)},
	    {2, 2.0f, VD_Vector2(0.5f, 0.4f), VD_Vector2(1.0f, 0.2f)},
	    {2, 0.001f, VD_Vector2(0.5f, 0.01f), VD_Vector2(0.0005f, 1.0f)}};
	for (const Case& c : cases) {
		K_Skeleton skeleton;
		K_Bone* bone = AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f);
		bone->fScalingMode = c.mode;
		bone->fScale = c.scale;
		skeleton.UpdateBoneMatrix(-1);
		EXPECT_VEC_NEAR(c.moved, Transformed(bone->fPtMatrix, c.point), 1e-4f);
		EXPECT_VEC_NEAR(
		    VD_Vector2(c.point.x, c.point.y), Transformed(bone->fPtMatrixNoScale, c.point), 1e-5f);
	}
}

TEST(KSkeletonTransform, FlipsAreNeverKeyedAtFrameZero)
{
	K_Skeleton skeleton;
	K_Bone* bone = AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f);
	bone->fFlipH.SetValue(0, true);
	bone->fFlipH.SetValue(5, true);
	skeleton.UpdateBoneMatrix(-1);
	EXPECT_FALSE(bone->fFlipH.GetValue(0));
	EXPECT_FALSE(bone->fMovedMatrix.IsFlipped());

	bone->fFlipH.UpdateCurValue(5);
	skeleton.UpdateBoneMatrix(-1);
	EXPECT_TRUE(bone->fMovedMatrix.IsFlipped());
	EXPECT_VEC_NEAR(
	    VD_Vector2(-0.5f, 0.2f), Transformed(bone->fPtMatrix, VD_Vector2(0.5f, 0.2f)), 1e-5f);
}

TEST(KSkeletonTransform, FlexiWeightsOfDeformAndInfluenceDiffer)
{
	struct Case {
		float strength;
		VD_Vector2 point;
		float influence;
		float deformWeight;
	};
	const Case cases[] = {{1.0f, VD_Vector2(0.5f, 0.0f), 1.0f, 1.0f},
	    {1.0f, VD_Vector2(0.5f, 1.0f), 1.0f / 1001.0f, 1.0f / 1001.0f},
	    {2.0f, VD_Vector2(0.5f, 1.0f), 1.0f / 63.5f, 1.0f / 251.0f},
	    {1.0f, VD_Vector2(-1.0f, 0.0f), 1.0f / 1001.0f, 1.0f / 1001.0f}};
	for (const Case& c : cases) {
		K_Skeleton skeleton;
		K_Bone* bone = AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f);
		bone->fStrength = c.strength;
		skeleton.UpdateBoneMatrix(-1);
		EXPECT_NEAR(c.influence, skeleton.BoneInfluence(0, c.point), 1e-7f);
		Deformed(skeleton, c.point);
		EXPECT_NEAR(c.deformWeight, bone->fInfluence, 1e-7f);
	}
	K_Skeleton skeleton;
	AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f);
	skeleton.UpdateBoneMatrix(-1);
	const std::vector<int32_t> none {-1};
	skeleton.SetFlexiBoneSubset(&none, false);
	EXPECT_FLOAT_EQ(0.0f, skeleton.BoneInfluence(0, VD_Vector2(0.5f, 0.0f)));
	EXPECT_FLOAT_EQ(0.0f, skeleton.BoneInfluence(3, VD_Vector2(0.5f, 0.0f)));
}

// Two unit bones along x, at 0 and at 3; the second has moved up by 2.
class KSkeletonSecondMoved : public ::testing::Test {
protected:
	void SetUp() override
	{
		AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f);
		second = AddRestBone(skeleton, -1, VD_Vector2(3.0f, 0.0f), 0.0f, 1.0f);
		skeleton.UpdateBoneMatrix(-1);
		second->fPos = VD_Vector2(3.0f, 2.0f);
		skeleton.UpdateBoneMatrix(-1);
	}

	K_Skeleton skeleton;
	K_Bone* second = nullptr;
};

TEST_F(KSkeletonSecondMoved, WeightedPointsBlendBoneMotions)
{
	// Halfway between the bones both weigh the same: the point moves by half.
	EXPECT_VEC_NEAR(VD_Vector2(2.0f, 1.0f), Deformed(skeleton, VD_Vector2(2.0f, 0.0f)), 1e-4f);
	// On the second bone it follows that bone almost alone.
	EXPECT_VEC_NEAR(VD_Vector2(3.5f, 2.0f), Deformed(skeleton, VD_Vector2(3.5f, 0.0f)), 1e-3f);
	EXPECT_NEAR(1.0f, second->fInfluence, 1e-6f);
}

TEST(KSkeletonTransform, RegionBinding)
{
	K_Skeleton skeleton;
	skeleton.fBindingMode = REGION_BINDING;
	K_Bone* first = AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 2.0f);
	K_Bone* second = AddRestBone(skeleton, -1, VD_Vector2(10.0f, 0.0f), 0.0f, 2.0f);
	skeleton.UpdateBoneMatrix(-1);
	first->fPos = VD_Vector2(0.0f, 1.0f);
	second->fPos = VD_Vector2(10.0f, -1.0f);
	skeleton.UpdateBoneMatrix(-1);

	// h = strength x length / 2 = 1: weight 1 on the segment, 0.5 at half of h.
	EXPECT_NEAR(1.0f, skeleton.BoneInfluence(0, VD_Vector2(1.0f, 0.0f)), 1e-6f);
	EXPECT_NEAR(0.5f, skeleton.BoneInfluence(0, VD_Vector2(1.0f, 0.5f)), 1e-6f);
	EXPECT_FLOAT_EQ(0.0f, skeleton.BoneInfluence(0, VD_Vector2(1.0f, 1.5f)));

	// Inside one region only: that bone alone.
	EXPECT_VEC_NEAR(VD_Vector2(1.0f, 1.5f), Deformed(skeleton, VD_Vector2(1.0f, 0.5f)), 1e-5f);
	// Outside every region: the bone whose region edge is nearest, fully.
	EXPECT_VEC_NEAR(VD_Vector2(8.0f, -1.0f), Deformed(skeleton, VD_Vector2(8.0f, 0.0f)), 1e-5f);
	EXPECT_VEC_NEAR(VD_Vector2(4.0f, 4.0f), Deformed(skeleton, VD_Vector2(4.0f, 3.0f)), 1e-5f);
}

TEST_F(KSkeletonSecondMoved, SingleSubsetBoneMovesPointsRigidly)
{
	const std::vector<int32_t> only {1, -1};
	skeleton.SetFlexiBoneSubset(&only, false);
	EXPECT_VEC_NEAR(VD_Vector2(0.0f, 2.0f), Deformed(skeleton, VD_Vector2(0.0f, 0.0f)), 1e-5f);
	VD_Matrix matrix;
	skeleton.GetPointDeformMatrix(VD_Vector2(0.0f, 0.0f), matrix);
	EXPECT_VEC_NEAR(VD_Vector2(1.0f, 2.0f), Transformed(matrix, VD_Vector2(1.0f, 0.0f)), 1e-5f);
}

class KSkeletonElbow : public ::testing::Test {
protected:
	void SetUp() override
	{
		parent = AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 2.0f);
		child = AddRestBone(skeleton, 0, VD_Vector2(2.0f, 0.0f), 0.0f, 2.0f);
		skeleton.UpdateBoneMatrix(-1);
		const std::vector<int32_t> pair {0, 1, -1};
		skeleton.SetFlexiBoneSubset(&pair, true);
		ASSERT_TRUE(skeleton.IsElbow());
	}

	void Bend(float angle)
	{
		child->fAngle = angle;
		skeleton.UpdateBoneMatrix(-1);
	}

	K_Skeleton skeleton;
	K_Bone* parent = nullptr;
	K_Bone* child = nullptr;
};

TEST_F(KSkeletonElbow, OppositeBendsMirrorAcrossChildAxis)
{
	const VD_Vector2 points[] = {VD_Vector2(1.0f, 0.3f), VD_Vector2(2.1f, 0.2f),
	    VD_Vector2(2.1f, -0.25f), VD_Vector2(3.5f, 0.1f), VD_Vector2(1.9f, -0.4f)};
	for (const VD_Vector2& p : points) {
		Bend(kTestPi / 6.0f);
		const VD_Vector2 up = Deformed(skeleton, p);
		Bend(-kTestPi / 6.0f);
		const VD_Vector2 down = Deformed(skeleton, VD_Vector2(p.x, -p.y));
		EXPECT_VEC_NEAR(VD_Vector2(up.x, -up.y), down, 1e-5f);
	}
}

TEST_F(KSkeletonElbow, OuterSkinRunsOnACircleAboutTheJoint)
{
	Bend(kTestPi / 6.0f);
	const VD_Vector2 joint(2.0f, 0.0f);
	for (float x : {2.0f, 2.05f, 1.95f}) {
		const VD_Vector2 moved = Deformed(skeleton, VD_Vector2(x, -0.3f));
		EXPECT_NEAR(0.3f, (moved - joint).Mag(), 1e-5f) << x;
	}
	// Far along the child a point turns with it; far along the parent it stays.
	const VD_Vector2 along = Deformed(skeleton, VD_Vector2(3.5f, 0.0f));
	EXPECT_VEC_NEAR(
	    VD_Vector2(2.0f + 1.5f * std::cos(kTestPi / 6.0f), 1.5f * std::sin(kTestPi / 6.0f)), along,
	    1e-5f);
	EXPECT_VEC_NEAR(VD_Vector2(0.5f, 0.1f), Deformed(skeleton, VD_Vector2(0.5f, 0.1f)), 1e-5f);
}

TEST_F(KSkeletonElbow, FbxPreviewUsesWeightsInstead)
{
	Bend(kTestPi / 6.0f);
	const VD_Vector2 elbow = Deformed(skeleton, VD_Vector2(2.0f, -0.3f));
	FbxPreviewScope preview;
	const VD_Vector2 weighted = Deformed(skeleton, VD_Vector2(2.0f, -0.3f));
	EXPECT_GT((elbow - weighted).Mag(), 1e-3f);
}

TEST(KSkeletonTransform, PointDeformMatrixMirrorsOnlyUnderFlips)
{
	K_Skeleton skeleton;
	K_Bone* first = AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f);
	AddRestBone(skeleton, -1, VD_Vector2(20.0f, 0.0f), 0.0f, 1.0f);
	skeleton.UpdateBoneMatrix(-1);
	first->fAngle = 0.5f;
	skeleton.UpdateBoneMatrix(-1);
	VD_Matrix matrix;
	skeleton.GetPointDeformMatrix(VD_Vector2(0.5f, 0.0f), matrix);
	EXPECT_FALSE(matrix.IsFlipped());
	const VD_Vector2 expected = Deformed(skeleton, VD_Vector2(0.5f, 0.0f));
	EXPECT_VEC_NEAR(expected, Transformed(matrix, VD_Vector2(0.5f, 0.0f)), 1e-5f);

	first->fFlipH.SetValue(3, true);
	first->fFlipH.UpdateCurValue(3);
	skeleton.UpdateBoneMatrix(-1);
	skeleton.GetPointDeformMatrix(VD_Vector2(0.5f, 0.0f), matrix);
	EXPECT_TRUE(matrix.IsFlipped());
}

TEST(KSkeletonTransform, FixedAngleBoneKeepsItsGlobalDirection)
{
	K_Skeleton skeleton;
	K_Bone* parent = AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.2f, 1.0f);
	K_Bone* child = AddRestBone(skeleton, 0, VD_Vector2(1.0f, 0.0f), 0.3f, 1.0f);
	child->fFixedAngle = true;
	skeleton.UpdateBoneMatrix(-1);
	parent->fAngle = 1.2f;
	skeleton.UpdateFixedAngles();
	skeleton.UpdateBoneMatrix(-1);
	EXPECT_NEAR(-0.7f, child->fAngle, 1e-5f);
	const VD_Vector2 base = Transformed(child->fMovedMatrix, VD_Vector2(0.0f, 0.0f));
	const VD_Vector2 tip = Transformed(child->fMovedMatrix, VD_Vector2(1.0f, 0.0f));
	EXPECT_NEAR(0.5f, std::atan2(tip.y - base.y, tip.x - base.x), 1e-5f);

	child->fConstraints = true;
	child->fMinConstraint = -0.5f;
	skeleton.UpdateFixedAngles();
	EXPECT_NEAR(-0.2f, child->fAngle, 1e-5f);
}

TEST(KSkeletonTransform, ControlParentsDriveAngleAndPositionAndScale)
{
	K_Skeleton skeleton;
	K_Bone* driver = AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f);
	K_Bone* driven = AddRestBone(skeleton, -1, VD_Vector2(5.0f, 0.0f), 1.0f, 1.0f);
	driven->fAngleControlParent = 0;
	driven->fAngleControlScale = 2.0f;
	driven->fPosControlParent = 0;
	driven->fPosControlScale = VD_Vector2(1.0f, -1.0f);
	driven->fScaleControlParent = 0;
	driven->fScaleControlScale = 0.5f;
	driver->fAngle = 0.3f;
	driver->fPos = VD_Vector2(1.0f, 2.0f);
	driver->fScale = 3.0f;
	skeleton.UpdateBoneMatrix(-1);
	EXPECT_NEAR(1.6f, driven->fAngle, 1e-6f);
	EXPECT_VEC_NEAR(VD_Vector2(6.0f, -2.0f), driven->fPos, 1e-6f);
	EXPECT_NEAR(2.0f, driven->fScale, 1e-6f);

	driven->fConstraints = true;
	driven->fMaxConstraint = 0.4f;
	driven->fScale = 1.0f;
	{
		FbxPreviewScope preview;
		skeleton.UpdateBoneMatrix(-1);
	}
	EXPECT_NEAR(1.4f, driven->fAngle, 1e-6f);
	EXPECT_NEAR(1.0f, driven->fScale, 1e-6f);
}

TEST(KSkeletonTransform, OffsetMovesTheCurrentPoseOnly)
{
	K_Skeleton skeleton;
	K_Bone* bone = AddRestBone(skeleton, -1, VD_Vector2(1.0f, 0.0f), 0.0f, 1.0f);
	bone->fOffset = VD_Vector2(0.0f, 2.0f);
	skeleton.UpdateBoneMatrix(-1);
	EXPECT_VEC_NEAR(
	    VD_Vector2(1.0f, 0.0f), Transformed(bone->fRestMatrix, VD_Vector2(0.0f, 0.0f)), 1e-6f);
	EXPECT_VEC_NEAR(
	    VD_Vector2(1.0f, 2.0f), Transformed(bone->fMovedMatrix, VD_Vector2(0.0f, 0.0f)), 1e-6f);
	EXPECT_VEC_NEAR(
	    VD_Vector2(1.5f, 2.0f), Transformed(bone->fPtMatrix, VD_Vector2(1.5f, 0.0f)), 1e-6f);
}

TEST(KSkeletonTransform, SingleBoneUpdateBuildsStaleAncestorsFirst)
{
	K_Skeleton skeleton;
	K_Bone* root = AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f);
	K_Bone* child = AddRestBone(skeleton, 0, VD_Vector2(1.0f, 0.0f), 0.0f, 1.0f);
	skeleton.UpdateBoneMatrix(-1);
	root->fAngle = kTestHalfPi;
	root->fMatrixValid = false;
	skeleton.UpdateBoneMatrix(1);
	EXPECT_TRUE(root->fMatrixValid);
	EXPECT_VEC_NEAR(
	    VD_Vector2(0.0f, 1.0f), Transformed(child->fMovedMatrix, VD_Vector2(0.0f, 0.0f)), 1e-5f);
	skeleton.UpdateBoneMatrix(7);
	skeleton.UpdateBoneMatrix(-5);
}

TEST(KSkeletonTransform, AnimatedReparentingKeepsBoundPointsOnTheBone)
{
	K_Skeleton skeleton;
	K_Bone* first = AddRestBone(skeleton, -1, VD_Vector2(1.0f, 0.0f), 0.0f, 1.0f);
	K_Bone* bone = AddRestBone(skeleton, -1, VD_Vector2(2.0f, 0.0f), 0.0f, 1.0f);
	// From frame 10 the bone hangs from the first one, at the same place.
	bone->fAnimParent.SetValue(10, 0.0f);
	bone->fAnimPos.SetValue(10, VD_Vector2(1.0f, 0.0f));
	bone->fAnimAngle.SetValue(10, 0.0f);
	skeleton.UpdateBoneMatrix(-1);

	for (AnimChannel* channel :
	    {static_cast<AnimChannel*>(&bone->fAnimParent), static_cast<AnimChannel*>(&bone->fAnimPos),
	        static_cast<AnimChannel*>(&bone->fAnimAngle)})
		channel->UpdateCurValue(10);
	bone->fParent = 0;
	bone->fPos = bone->fAnimPos.CurValue();
	EXPECT_EQ(-1, bone->ParentAtFrame(0));
	EXPECT_EQ(0, bone->ParentAtFrame(10));
	first->fAngle = kTestHalfPi;
	skeleton.UpdateBoneMatrix(-1);
	// A point bound at rest turns with the new parent about the parent's base.
	EXPECT_VEC_NEAR(
	    VD_Vector2(1.0f, 1.5f), Transformed(bone->fPtMatrix, VD_Vector2(2.5f, 0.0f)), 1e-5f);
	// The frame-0 segment stays where it was bound.
	EXPECT_VEC_NEAR(VD_Vector2(2.0f, 0.0f), bone->fBindBase, 1e-6f);
}
