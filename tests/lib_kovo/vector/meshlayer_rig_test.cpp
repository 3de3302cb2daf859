#include "lib_kovo/vector/meshlayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/render_test_layer.h"
#include "lib_kovo/skeleton_test_util.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"

namespace {

constexpr float kRigQuarterTurn = 1.5707964f;

// A two-bone arm (upper arm from (-0.4, 0) to the elbow at the origin, forearm from there to
// (0.4, 0)) and, below it, a filled bar along the arm whose right half is bound to the forearm.
class ArmRig : public ::testing::Test {
protected:
	void SetUp() override
	{
		document.SetDimensions(kSize, kSize);
		ASSERT_EQ(target.Allocate(kSize, kSize, 32), 0);
		ASSERT_EQ(working.Allocate(kSize, kSize, 32), 0);
		ASSERT_EQ(graphics.AttachBuffer(working.Buffer()), 0);
		graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		graphics.ApplyViewTransform();
		graphics.SetSmoothing(true);

		auto rigOwned = std::make_unique<BoneLayer>();
		rig = rigOwned.get();
		document.AddLayer(std::move(rigOwned));
		rig->SetImmuneToCamera(true);
		K_Skeleton& skeleton = *rig->Skeleton();
		AddRestBone(skeleton, -1, VD_Vector2(-0.4f, 0.0f), 0.0f, 0.4f);
		K_Bone* forearm = AddRestBone(skeleton, 0, VD_Vector2(0.4f, 0.0f), 0.0f, 0.4f);
		forearm->fAnimAngle.SetValue(12, kRigQuarterTurn);

		auto barOwned = std::make_unique<MeshLayer>();
		bar = barOwned.get();
		rig->AddLayer(std::move(barOwned), true);
		K_Mesh& mesh = *bar->Mesh();
		const VD_Vector2 corners[] = {{-0.4f, -0.05f}, {0.0f, -0.05f}, {0.4f, -0.05f},
		    {0.4f, 0.05f}, {0.0f, 0.05f}, {-0.4f, 0.05f}};
		const int32_t bones[] = {0, 0, 1, 1, 0, 0};
		auto curve = std::make_unique<K_Curve>(0);
		for (int32_t i = 0; i < 6; i++) {
			auto point = std::make_unique<K_Point>(0);
			point->SetPos(corners[i], 0);
			point->fPos = corners[i];
			point->fParent = bones[i];
			mesh.AddPointObject(std::move(point));
			curve->AppendPoint(mesh.CountPoints() - 1, 0, 0.0f);
		}
		curve->fClosed = true;
		mesh.AddCurve(std::move(curve));
		mesh.RelinkPointsToCurves();
		K_Shape* shape = mesh.AddShape(std::make_unique<K_Shape>(0));
		for (int32_t s = 0; s < 6; s++)
			shape->AddEdge(0, s);
		shape->fHasFill = true;
		shape->fMyStyle.fFillCol.SetValue(0, rgb_color {200, 40, 40, 255});
	}

	void DrawAt(int32_t frame)
	{
		document.SetCurFrame(frame);
		rig->SetCurFrame(frame, false, false);
		graphics.AttachBuffer(target.Buffer());
		graphics.Clear(0, 0, 0, 0);
		graphics.AttachBuffer(working.Buffer());
		graphics.BeginDraw();
		for (int32_t i = 0; i < rig->CountDrawPasses(); i++)
			rig->DrawPass(&document, graphics, *target.Buffer(), scratch, i, settings);
		graphics.EndDraw();
	}

	// The coverage under a point of the rig's space.
	uint32_t CoverageAt(float x, float y)
	{
		graphics.Push();
		rig->ApplyParentTransforms(document.CurFrame(), graphics);
		VD_Point pixel;
		const bool seen = graphics.WorldToScreen(VD_Vector2(x, y), pixel);
		graphics.Pop();
		EXPECT_TRUE(seen);
		return Alpha(Pixel(*target.Buffer(), pixel.x, pixel.y));
	}

	static constexpr int32_t kSize = 256;
	KovoDoc document;
	VD_BaseImage target;
	VD_BaseImage working;
	VD_BaseImage scratch;
	VD_Graphics graphics;
	ExportSettings settings;
	BoneLayer* rig = nullptr;
	MeshLayer* bar = nullptr;
};

TEST_F(ArmRig, RestFrameShowsTheStraightBar)
{
	DrawAt(0);
	EXPECT_EQ(CoverageAt(-0.2f, 0.0f), 255u);
	EXPECT_EQ(CoverageAt(0.3f, 0.0f), 255u);
	EXPECT_EQ(CoverageAt(0.0f, 0.3f), 0u);
	EXPECT_EQ(CoverageAt(0.0f, -0.3f), 0u);
}

TEST_F(ArmRig, BentElbowMovesTheForearm)
{
	// A positive angle turns counter-clockwise: the forearm bends to +y; a negative one to -y.
	rig->Skeleton()->Bone(1)->fAnimAngle.SetValue(24, -kRigQuarterTurn);
	const struct {
		int32_t frame;
		float side;
	} cases[] = {{12, 1.0f}, {24, -1.0f}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.frame);
		DrawAt(c.frame);
		// The upper arm stays; the forearm leaves where it lay for the side the key says.
		EXPECT_EQ(CoverageAt(-0.2f, 0.0f), 255u);
		EXPECT_EQ(CoverageAt(0.3f, 0.0f), 0u);
		EXPECT_EQ(CoverageAt(0.35f, 0.03f), 0u);
		EXPECT_EQ(CoverageAt(0.0f, 0.3f * c.side), 255u);
		EXPECT_EQ(CoverageAt(0.0f, -0.3f * c.side), 0u);
	}
	// Back at rest the bar is straight again.
	DrawAt(0);
	EXPECT_EQ(CoverageAt(0.3f, 0.0f), 255u);
	EXPECT_EQ(std::max(CoverageAt(0.0f, 0.3f), CoverageAt(0.0f, -0.3f)), 0u);
}

} // namespace

namespace {

TEST_F(ArmRig, DeletingABoneRenumbersPointBindings)
{
	AddRestBone(*rig->Skeleton(), 1, VD_Vector2(0.4f, 0.0f), 0.0f, 0.2f);
	K_Mesh& mesh = *bar->Mesh();
	mesh.Point(2)->fParent = 2;
	mesh.Point(5)->fParent = -2;
	const int32_t expected = rig->Skeleton()->IndexAfterDeletingBone(1, 2);
	bar->DeleteParentBone(1);
	EXPECT_EQ(mesh.Point(2)->fParent, expected);
	EXPECT_EQ(expected, 1);
	EXPECT_EQ(mesh.Point(0)->fParent, 0);
	EXPECT_EQ(mesh.Point(5)->fParent, -2);
}

} // namespace

namespace {

TEST_F(ArmRig, BoneToolPreviewLeavesThePointsWhereTheyWere)
{
	DrawAt(0);
	K_Mesh& mesh = *bar->Mesh();
	std::vector<VD_Vector2> before;
	for (int32_t i = 0; i < mesh.CountPoints(); i++)
		before.push_back(mesh.Point(i)->fPos);
	document.SetCurrentTool("VD_ManipulateBones");
	DrawAt(0);
	for (int32_t i = 0; i < mesh.CountPoints(); i++) {
		EXPECT_FLOAT_EQ(mesh.Point(i)->fPos.x, before[size_t(i)].x) << i;
		EXPECT_FLOAT_EQ(mesh.Point(i)->fPos.y, before[size_t(i)].y) << i;
	}
	EXPECT_FALSE(bar->IsDrawing());
}

} // namespace
