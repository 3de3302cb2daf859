#include "lib_kovo/vector/meshlayer.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/meshlayer_test_util.h"

namespace {

constexpr float kQuarterTurn = 1.5707964f;

// A document holding a bone layer with a straight two-bone arm along x (upper arm 0..1, forearm
// 1..2), the elbow keyed to a quarter turn at frame 12, and a vector layer inside it.
class ArmRigTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		auto rig = std::make_unique<BoneLayer>();
		fRig = rig.get();
		K_Skeleton& skeleton = *fRig->Skeleton();
		AddBone(skeleton, -1, 0.0f, 1.0f);
		K_Bone* forearm = AddBone(skeleton, 0, 1.0f, 1.0f);
		forearm->fAnimAngle.SetValue(12, kQuarterTurn);
		auto layer = std::make_unique<MeshLayer>();
		fLayer = layer.get();
		fRig->AddLayer(std::move(layer), true);
		fDocument.AddLayer(std::move(rig));
	}

	static K_Bone* AddBone(K_Skeleton& skeleton, int32_t parent, float x, float length)
	{
		K_Bone* bone = skeleton.AddBone(0);
		bone->fParent = parent;
		bone->fAnimParent.SetValue(0, static_cast<float>(parent));
		bone->fAnimPos.SetValue(0, VD_Vector2(x, 0.0f));
		bone->fAnimAngle.SetValue(0, 0.0f);
		bone->fLength = length;
		return bone;
	}

	// A point bound to the bone (or -1, -2), at the position keyed at frame 0.
	K_Point* AddBoundPoint(float x, float y, int32_t bone)
	{
		K_Point* point = fLayer->Mesh()->Point(AddMeshPoint(*fLayer->Mesh(), x, y));
		point->fParent = bone;
		return point;
	}

	void GoTo(int32_t frame)
	{
		fDocument.SetCurFrame(frame);
		fRig->SetCurFrame(frame, false, false);
		fLayer->SetCurFrame(frame, false, false);
	}

	KovoDoc fDocument;
	BoneLayer* fRig = nullptr;
	MeshLayer* fLayer = nullptr;
};

void ExpectNear(const VD_Vector2& actual, float x, float y)
{
	EXPECT_NEAR(actual.x, x, 1e-4f);
	EXPECT_NEAR(actual.y, y, 1e-4f);
}

} // namespace

TEST_F(ArmRigTest, RigidPointsFollowTheirBone)
{
	K_Point* onForearm = AddBoundPoint(1.5f, 0.0f, 1);
	K_Point* onUpperArm = AddBoundPoint(0.5f, 0.0f, 0);
	GoTo(12);
	ExpectNear(onForearm->fPos, 1.0f, 0.5f);
	ExpectNear(onUpperArm->fPos, 0.5f, 0.0f);
	GoTo(6);
	const float half = kQuarterTurn / 2.0f;
	ExpectNear(onForearm->fPos, 1.0f + 0.5f * std::cos(half), 0.5f * std::sin(half));
}

TEST_F(ArmRigTest, FrameZeroIsTheRestPose)
{
	K_Point* onForearm = AddBoundPoint(1.5f, 0.0f, 1);
	onForearm->fAnimPos.SetValue(12, VD_Vector2(1.5f, 0.0f));
	GoTo(12);
	ASSERT_GT(onForearm->fPos.y, 0.4f);
	// Even with the forearm posed at the rest frame, frame 0 shows the position channel.
	fRig->Skeleton()->Bone(1)->fAnimAngle.SetValue(0, kQuarterTurn);
	GoTo(0);
	ExpectNear(onForearm->fPos, 1.5f, 0.0f);
}

TEST_F(ArmRigTest, FlexiBoundPointsBendWithTheNearestBone)
{
	K_Point* tip = AddBoundPoint(1.9f, 0.0f, -2);
	K_Point* free = AddBoundPoint(1.9f, 0.0f, -1);
	GoTo(12);
	EXPECT_GT(tip->fPos.y, 0.5f);
	EXPECT_LT(tip->fPos.x, 1.5f);
	ExpectNear(free->fPos, 1.9f, 0.0f);
}

TEST_F(ArmRigTest, PointsBoundToNoExistingBoneStayPut)
{
	K_Point* stray = AddBoundPoint(1.5f, 0.0f, 7);
	GoTo(12);
	ExpectNear(stray->fPos, 1.5f, 0.0f);
}

TEST_F(ArmRigTest, LayerBoundAsAWholeOrLathedIsNotDeformedPointByPoint)
{
	K_Point* rigid = AddBoundPoint(1.5f, 0.0f, 1);
	K_Point* flexi = AddBoundPoint(1.9f, 0.0f, -2);
	fLayer->SetLayerParentBone(0);
	GoTo(12);
	ExpectNear(rigid->fPos, 1.5f, 0.0f);
	ExpectNear(flexi->fPos, 1.9f, 0.0f);

	fLayer->SetLayerParentBone(-1);
	fLayer->f3DMode = VECTOR3D_LATHE;
	GoTo(12);
	ExpectNear(rigid->fPos, 1.5f, 0.0f);
	ExpectNear(flexi->fPos, 1.9f, 0.0f);
}

TEST_F(ArmRigTest, SkippingChannelsStillPosesTheBones)
{
	K_Point* onForearm = AddBoundPoint(1.5f, 0.0f, 1);
	onForearm->fAnimPos.SetValue(12, VD_Vector2(1.8f, 0.0f));
	GoTo(12);
	ExpectNear(onForearm->fPos, 1.0f, 0.8f);
	// While channels are skipped the position channel is not evaluated again, but its current
	// value is still taken and bent by the bones.
	onForearm->fAnimPos.SetCurValue(VD_Vector2(1.5f, 0.0f));
	fLayer->SetCurFrame(12, true, false);
	ExpectNear(onForearm->fPos, 1.0f, 0.5f);
	fLayer->SetCurFrame(12, false, false);
	ExpectNear(onForearm->fPos, 1.0f, 0.8f);
}

TEST_F(ArmRigTest, MirroringBoneFlipsHandleOffsets)
{
	K_Mesh& mesh = *fLayer->Mesh();
	const int32_t curve = AddMeshPolygon(mesh, {VD_Vector2(1.2f, 0), VD_Vector2(1.6f, 0)}, false);
	for (int32_t i = 0; i < 2; i++)
		mesh.Curve(curve)->Point(i)->fParent = 1;
	mesh.Curve(curve)->Offset(0, false)->SetValue(0, 0.25f);
	// A straight forearm flipped along its length.
	fRig->Skeleton()->Bone(1)->fAnimAngle.SetValue(12, 0.0f);
	fRig->Skeleton()->Bone(1)->fAnimScale.SetValue(12, -1.0f);
	GoTo(12);
	const K_Bone* forearm = fRig->Skeleton()->Bone(1);
	const VD_Matrix& matrix = forearm->fPtMatrix;
	ASSERT_LT(matrix.fM[0] * matrix.fM[5] * matrix.fM[10], -1e-6f);
	EXPECT_FLOAT_EQ(mesh.Curve(curve)->Offset(0, false)->CurValue(), -0.25f);
	// Without the flip the offsets keep their sign.
	fRig->Skeleton()->Bone(1)->fAnimScale.SetValue(12, 1.0f);
	GoTo(12);
	EXPECT_FLOAT_EQ(mesh.Curve(curve)->Offset(0, false)->CurValue(), 0.25f);
}

TEST_F(ArmRigTest, FbxPreviewEvaluatesFrameZeroAndBindsFlexibly)
{
	K_Point* moving = AddBoundPoint(0.0f, 3.0f, -1);
	moving->fAnimPos.SetValue(12, VD_Vector2(5.0f, 3.0f));
	KovoLayer::SetFBXPreviewMode(true);
	GoTo(12);
	KovoLayer::SetFBXPreviewMode(false);
	ExpectNear(moving->fPos, 0.0f, 3.0f);
	GoTo(12);
	ExpectNear(moving->fPos, 5.0f, 3.0f);
}

TEST_F(ArmRigTest, PreviewAtRestNeedsABoneToolAndRestores)
{
	K_Point* onForearm = AddBoundPoint(1.5f, 0.0f, 1);
	GoTo(0);
	// The bone tools move bones at frame 0 without keys: the forearm turned about the elbow.
	K_Bone* forearm = fRig->Skeleton()->Bone(1);
	forearm->fPtMatrix.Identity();
	forearm->fPtMatrix.Translate(1.0f, 0.0f, 0.0f);
	forearm->fPtMatrix.Rotate(2, kQuarterTurn);
	forearm->fPtMatrix.Translate(-1.0f, 0.0f, 0.0f);
	EXPECT_FALSE(fLayer->PreviewBoneDeformationAtRest(&fDocument, false));
	ExpectNear(onForearm->fPos, 1.5f, 0.0f);

	fDocument.SetCurrentTool("VD_ManipulateBones");
	ASSERT_TRUE(fLayer->PreviewBoneDeformationAtRest(&fDocument, true));
	ExpectNear(onForearm->fPos, 1.0f, 0.5f);
	fLayer->RestorePointPositions();
	ExpectNear(onForearm->fPos, 1.5f, 0.0f);

	// Not at a later frame, nor for a lathed layer.
	fLayer->f3DMode = VECTOR3D_LATHE;
	EXPECT_FALSE(fLayer->PreviewBoneDeformationAtRest(&fDocument, false));
}

TEST(MeshLayerFrameTest, ChannelsComeToTheLayerFrame)
{
	KovoDoc document;
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* layer = owned.get();
	document.AddLayer(std::move(owned));
	K_Mesh& mesh = *layer->Mesh();
	const int32_t curve = AddMeshPolygon(mesh, {VD_Vector2(0, 0), VD_Vector2(1, 0)}, false);
	mesh.Point(1)->fAnimPos.SetValue(10, VD_Vector2(3, 0));
	mesh.Point(1)->fWidth.SetValue(10, 2.0f);
	mesh.Curve(curve)->fEndPercent->SetValue(10, 0.5f);
	layer->SetTimingOffset(2);

	document.SetCurFrame(8);
	layer->SetCurFrame(8, false, false);
	ExpectNear(mesh.Point(1)->fPos, 3.0f, 0.0f);
	EXPECT_FLOAT_EQ(mesh.Point(1)->fWidth.CurValue(), 2.0f);
	EXPECT_FLOAT_EQ(mesh.Curve(curve)->fEndPercent->CurValue(), 0.5f);

	document.SetCurFrame(0);
	layer->SetCurFrame(0, false, false);
	ExpectNear(mesh.Point(1)->fPos, 1.0f, 0.0f);
}

TEST(MeshLayerFrameTest, DistortedLayersThatLeftTheDocumentAreDropped)
{
	KovoDoc document;
	auto ownedMesh = std::make_unique<MeshLayer>();
	MeshLayer* warp = ownedMesh.get();
	document.AddLayer(std::move(ownedMesh));
	auto ownedKept = std::make_unique<MeshLayer>();
	MeshLayer* kept = ownedKept.get();
	document.AddLayer(std::move(ownedKept));
	MeshLayer outside;
	warp->AddDistortedLayer(&outside);
	warp->AddDistortedLayer(kept);

	document.SetCurFrame(3);
	warp->SetCurFrame(3, false, false);
	ASSERT_EQ(warp->DistortedLayers().size(), 1u);
	EXPECT_EQ(warp->DistortedLayers()[0], kept);
	EXPECT_FALSE(warp->IsDistortionApplied());
}

TEST(MeshLayerFrameTest, FollowingAnOpenCurveSpansItWithTheOffset)
{
	KovoDoc document;
	auto ownedPath = std::make_unique<MeshLayer>();
	MeshLayer* path = ownedPath.get();
	const int32_t curve
	    = AddMeshPolygon(*path->Mesh(), {VD_Vector2(0, 0), VD_Vector2(10, 0)}, false);
	document.AddLayer(std::move(ownedPath));
	auto ownedRider = std::make_unique<MeshLayer>();
	MeshLayer* rider = ownedRider.get();
	AddMeshPolygon(*rider->Mesh(), {VD_Vector2(0, 0), VD_Vector2(1, 0), VD_Vector2(1, 1)}, false);
	document.AddLayer(std::move(ownedRider));
	rider->SetFollowingCurve(path, path->Mesh()->Curve(curve), 0.0f, true);

	document.SetCurFrame(1);
	path->SetCurFrame(1, false, false);
	rider->SetCurFrame(1, false, false);
	ASSERT_TRUE(rider->IsCurveFollowingInEffect());
	// Positions along the curve come from its sampled length table, hence the looser tolerance.
	const auto expectAround = [](const VD_Vector2& actual, float x, float y) {
		EXPECT_NEAR(actual.x, x, 0.02f);
		EXPECT_NEAR(actual.y, y, 1e-3f);
	};
	expectAround(rider->Mesh()->Point(0)->fPos, 0.0f, -0.5f);
	expectAround(rider->Mesh()->Point(1)->fPos, 1.0f, -0.5f);
	expectAround(rider->Mesh()->Point(2)->fPos, 1.0f, 0.5f);

	rider->fFollowing.SetValue(1, 1.0f);
	rider->SetCurFrame(1, false, false);
	expectAround(rider->Mesh()->Point(0)->fPos, 9.0f, -0.5f);
	expectAround(rider->Mesh()->Point(1)->fPos, 10.0f, -0.5f);

	// In FBX preview the measurement is still made, but nothing bends.
	KovoLayer::SetFBXPreviewMode(true);
	rider->SetCurFrame(1, false, false);
	KovoLayer::SetFBXPreviewMode(false);
	EXPECT_TRUE(rider->IsCurveFollowingInEffect());
	ExpectNear(rider->Mesh()->Point(1)->fPos, 1.0f, 0.0f);
}
