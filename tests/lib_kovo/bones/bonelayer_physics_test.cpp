#include "lib_kovo/bones/bonelayer.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/layer_tree_test_util.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/skeleton_test_util.h"

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/physicsbody.h"
#include "lib_kovo/layers/physicsjoint.h"
#include "lib_kovo/layers/physicsworld.h"
#include "lib_kovo/vector/meshlayer.h"

namespace {

// A bone layer that can be put in a drawing pass.
class BonePhysicsLayer : public BoneLayer {
public:
	void SetDrawingPass(bool on) { fRenderingMotionBlur = on; }
};

class BonePhysicsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fGroup = AddTopLayer<GroupLayer>(fDocument);
		fGroup->fPhysicsSwitch.SetValue(1, true);
		fLayer = AddChildLayer<BonePhysicsLayer>(*fGroup);
	}

	void Show(int32_t frame)
	{
		fDocument.SetCurFrame(frame);
		fGroup->SetCurFrame(frame, false, false);
	}

	const PhysicsWorld& World() const { return *fGroup->GetPhysicsWorld(); }

	KovoDoc fDocument;
	GroupLayer* fGroup = nullptr;
	BonePhysicsLayer* fLayer = nullptr;
};

} // namespace

TEST(BonePhysicsRadiusTest, CapsuleRadiusByBindingMode)
{
	struct Case {
		int32_t mode;
		float length;
		float strength;
		float physicsRadius;
		float radius;
	};
	const Case cases[] = {
	    {FLEXI_BINDING, 1.0f, 2.0f, -1.0f, std::pow(0.004f, 0.25f) * 2.0f},
	    {FLEXI_BINDING, 0.0f, 1.0f, -1.0f, std::pow(0.0002f, 0.25f)},
	    {FLEXI_BINDING, 1.0f, 2.0f, 0.5f, std::pow(0.004f, 0.25f) * 0.5f},
	    {REGION_BINDING, 1.0f, 0.4f, -1.0f, 0.2f},
	    {REGION_BINDING, 0.0f, 0.4f, -1.0f, 0.01f},
	    {REGION_BINDING, 2.0f, 0.4f, 0.3f, 0.3f},
	    {0, 1.0f, 0.4f, -1.0f, 0.2f},
	    {0, 0.0f, 0.4f, -1.0f, 0.01f},
	};
	for (const Case& c : cases) {
		K_Bone bone;
		bone.fLength = c.length;
		bone.fStrength = c.strength;
		bone.fPhysicsRadius = c.physicsRadius;
		EXPECT_NEAR(BoneLayer::PhysicsBoneRadius(bone, c.mode), c.radius, 1e-5f)
		    << c.mode << " " << c.length;
	}
	EXPECT_NEAR(std::pow(0.0002f, 0.25f), 0.119f, 0.001f);
}

TEST_F(BonePhysicsTest, CapsulesJointsMotorsAndLimits)
{
	K_Skeleton& skeleton = *fLayer->Skeleton();
	skeleton.fBindingMode = REGION_BINDING;
	K_Bone* root = AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f);
	root->fStrength = 0.4f;
	root->fConstraints = true;
	K_Bone* arm = AddRestBone(skeleton, 0, VD_Vector2(1.0f, 0.0f), 0.0f, 1.0f);
	arm->fStrength = 0.4f;
	arm->fConstraints = true;
	arm->fMinConstraint = -0.5f;
	arm->fMaxConstraint = 0.7f;
	arm->fPhysicsReturnToZero = true;
	arm->fPhysicsTorque = 10.0f;
	K_Bone* dot = AddRestBone(skeleton, 1, VD_Vector2(1.0f, 0.0f), 0.0f, 0.0f);
	dot->fStrength = 4.0f;
	dot->fPhysicsTorque = 0.0f;
	Show(1);

	const std::vector<PhysicsShapeInfo> capsule = World().Shapes(root->fPhysicsBody);
	ASSERT_EQ(capsule.size(), 3u);
	EXPECT_TRUE(capsule[0].isCircle);
	EXPECT_NEAR(capsule[0].radius, 0.2f * 5.0f, 1e-4f);
	EXPECT_TRUE(capsule[1].isCircle);
	EXPECT_NEAR(capsule[1].vertices[0].x, 5.0f, 1e-4f);
	EXPECT_FALSE(capsule[2].isCircle);
	EXPECT_EQ(capsule[2].vertices.size(), 4u);
	// Zero length: one circle, 0.025 x strength.
	const std::vector<PhysicsShapeInfo> point = World().Shapes(dot->fPhysicsBody);
	ASSERT_EQ(point.size(), 1u);
	EXPECT_NEAR(point[0].radius, 0.1f * 5.0f, 1e-4f);

	EXPECT_FALSE(root->fConstraints);
	EXPECT_EQ(root->fPhysicsJoint, nullptr);
	ASSERT_NE(arm->fPhysicsJoint, nullptr);
	EXPECT_EQ(arm->fPhysicsJoint->Body1(), arm->fPhysicsBody);
	EXPECT_EQ(arm->fPhysicsJoint->Body2(), root->fPhysicsBody);
	EXPECT_TRUE(arm->fPhysicsJoint->IsMotorEnabled());
	EXPECT_FLOAT_EQ(arm->fPhysicsJoint->MaxMotorTorque(), 50.0f);
	EXPECT_TRUE(arm->fPhysicsJoint->IsLimitEnabled());
	EXPECT_FLOAT_EQ(arm->fPhysicsJoint->LowerLimit(), -0.7f);
	EXPECT_FLOAT_EQ(arm->fPhysicsJoint->UpperLimit(), 0.5f);
	// No torque, no speed, no return: the motor is off.
	ASSERT_NE(dot->fPhysicsJoint, nullptr);
	EXPECT_FALSE(dot->fPhysicsJoint->IsMotorEnabled());
	EXPECT_FALSE(dot->fPhysicsJoint->IsLimitEnabled());
}

TEST_F(BonePhysicsTest, OneGroupIndexPerBoneLayerAndItsBoundLayers)
{
	K_Skeleton& skeleton = *fLayer->Skeleton();
	K_Bone* root = AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f);
	AddRestBone(skeleton, 0, VD_Vector2(1.0f, 0.0f), 0.0f, 1.0f);
	MeshLayer* bound = AddChildLayer<MeshLayer>(*fLayer);
	AddMeshShape(*bound->Mesh(),
	    AddMeshPolygon(*bound->Mesh(),
	        {VD_Vector2(0.0f, -0.1f), VD_Vector2(1.0f, -0.1f), VD_Vector2(1.0f, 0.1f)}, true),
	    true);
	bound->SetLayerParentBone(0);
	MeshLayer* loose = AddChildLayer<MeshLayer>(*fLayer);
	AddMeshShape(*loose->Mesh(),
	    AddMeshPolygon(*loose->Mesh(),
	        {VD_Vector2(0.0f, 2.0f), VD_Vector2(1.0f, 2.0f), VD_Vector2(1.0f, 3.0f)}, true),
	    true);
	BoneLayer* other = AddChildLayer<BoneLayer>(*fGroup);
	K_Bone* otherRoot = AddRestBone(*other->Skeleton(), -1, VD_Vector2(0.0f, 3.0f), 0.0f, 1.0f);
	Show(1);

	for (const PhysicsShapeInfo& shape : World().Shapes(root->fPhysicsBody)) {
		EXPECT_EQ(shape.filter.groupIndex, -1);
		EXPECT_EQ(shape.filter.categoryBits, 0x0002);
	}
	for (const PhysicsShapeInfo& shape : World().Shapes(otherRoot->fPhysicsBody))
		EXPECT_EQ(shape.filter.groupIndex, -2);
	// Only bone-bound vector children get a body through the bone layer.
	EXPECT_EQ(loose->CachedPhysicsBody(), nullptr);
	// Bones, the bound layer and the other layer's bone; the joint between the two bones and
	// the weld.
	EXPECT_EQ(World().CountBodies(), 4);
	EXPECT_EQ(World().CountJoints(), 2);
	// The bound layer's body is welded to its bone. The layer itself lets go of the pointer
	// once brought to a frame (no plain group above it runs the world); it follows its bone.
	const PhysicsJoint* weld = World().Joint(1);
	EXPECT_EQ(weld->Body1(), root->fPhysicsBody);
	ASSERT_NE(weld->Body2(), nullptr);
	EXPECT_EQ(weld->Body2()->Layer(), bound);
	for (const PhysicsShapeInfo& shape : World().Shapes(weld->Body2()))
		EXPECT_EQ(shape.filter.groupIndex, -1);
	EXPECT_TRUE(weld->IsLimitEnabled());
	EXPECT_FLOAT_EQ(weld->LowerLimit(), 0.0f);
	EXPECT_FLOAT_EQ(weld->UpperLimit(), 0.0f);
}

TEST_F(BonePhysicsTest, ChainSwingsUnderGravityAndIsKeyed)
{
	fLayer->PhysicsOptions().fPivotOnOrigin = true;
	K_Skeleton& skeleton = *fLayer->Skeleton();
	K_Bone* upper = AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f);
	K_Bone* lower = AddRestBone(skeleton, 0, VD_Vector2(1.0f, 0.0f), 0.0f, 1.0f);
	for (K_Bone* bone : {upper, lower})
		bone->fPhysicsTorque = 0.0f;
	Show(1);
	ASSERT_NE(fLayer->CachedPhysicsJoint(), nullptr);

	float previous = upper->fAngle;
	for (int32_t frame = 2; frame <= 12; frame++) {
		Show(frame);
		// The arm falls clockwise about the pinned base.
		EXPECT_LT(upper->fAngle, previous) << frame;
		previous = upper->fAngle;
		// Read back from the body and keyed at the frame.
		EXPECT_NEAR(upper->fAngle, upper->fPhysicsBody->Angle(), 1e-5f) << frame;
		ASSERT_TRUE(upper->fAnimAngle.HasKey(frame)) << frame;
		EXPECT_FLOAT_EQ(upper->fAnimAngle.GetValue(frame), upper->fAngle) << frame;
		EXPECT_TRUE(lower->fAnimAngle.HasKey(frame)) << frame;
		EXPECT_TRUE(lower->fAnimPos.HasKey(frame)) << frame;
	}
	// The base stays on the pivot; the lower bone follows the upper one's tip.
	EXPECT_NEAR(upper->fPos.x, 0.0f, 0.01f);
	EXPECT_NEAR(upper->fPos.y, 0.0f, 0.01f);
	VD_Vector2 tip(upper->fLength, 0.0f);
	upper->fMovedMatrix.Transform(tip);
	VD_Vector2 lowerBase(0.0f, 0.0f);
	lower->fMovedMatrix.Transform(lowerBase);
	EXPECT_NEAR(lowerBase.x, tip.x, 0.02f);
	EXPECT_NEAR(lowerBase.y, tip.y, 0.02f);
	EXPECT_LT(upper->fAngle, -0.3f);

	// A drawing pass reads the bodies back but keys nothing.
	fLayer->SetDrawingPass(true);
	Show(13);
	fLayer->SetDrawingPass(false);
	EXPECT_LT(upper->fAngle, previous);
	EXPECT_FALSE(upper->fAnimAngle.HasKey(13));
}
