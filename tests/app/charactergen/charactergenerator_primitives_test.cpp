#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "charactergen/charactergenerator.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_rand15.h"

namespace {

using PrimTestCG = CharacterGenerator;

// A bone layer posed for one view, its part layers made by hand.
struct PrimTestRig {
	CharacterGenerator gen;
	BoneLayer bones;
	MeshLayer part;

	explicit PrimTestRig(int32_t view = PrimTestCG::kViewFront)
	{
		gen.PrepareBuildState(480, 24.0f);
		gen.BuildSkeleton(bones.Skeleton());
		gen.SetRestPose(view);
		bones.Skeleton()->UpdateBoneMatrix(-1);
		gen.fBoneLayer = &bones;
	}
	const K_Bone* Bone(int32_t role) const { return gen.fBone[role]; }
	K_Mesh* Mesh() { return part.Mesh(); }
};

// A mesh point in the bone's own space (the rest matrix is a turn and a shift).
VD_Vector2 PrimTestLocal(const K_Bone* bone, const VD_Vector2& p)
{
	VD_Vector2 origin(0.0f, 0.0f);
	VD_Vector2 ex(1.0f, 0.0f);
	VD_Vector2 ey(0.0f, 1.0f);
	bone->fRestMatrix.Transform(origin);
	bone->fRestMatrix.Transform(ex);
	bone->fRestMatrix.Transform(ey);
	ex = ex - origin;
	ey = ey - origin;
	const VD_Vector2 d = p - origin;
	return VD_Vector2((d.x * ex.x + d.y * ex.y) / (ex.x * ex.x + ex.y * ex.y),
	    (d.x * ey.x + d.y * ey.y) / (ey.x * ey.x + ey.y * ey.y));
}

VD_Vector2 PrimTestPoint(K_Mesh* mesh, int32_t index)
{
	return mesh->Point(index)->fAnimPos.GetValue(0);
}

bool PrimTestSameColor(rgb_color x, rgb_color y)
{
	return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

void PrimTestExpectFilledShapesHaveThreeEdges(K_Mesh* mesh)
{
	for (int32_t i = 0; i < mesh->CountShapes(); i++)
		EXPECT_GT(mesh->Shape(i)->CountEdges(), 2);
}

}  // namespace

TEST(CharacterPrimitives, LimbWithMusclesOneIsSymmetric)
{
	PrimTestRig rig;
	rig.gen.ShirtType = 0;
	const float w0 = 0.03f;
	const float w1 = 0.02f;
	rig.gen.BuildLimbSegment(
	    &rig.part, w0, w1, &rig.bones, PrimTestCG::kUpperArmL, 1.0f, false, false);
	K_Mesh* mesh = rig.Mesh();
	ASSERT_EQ(mesh->CountPoints(), 14);
	ASSERT_EQ(mesh->CountCurves(), 1);
	EXPECT_TRUE(mesh->Curve(0)->fClosed);
	const K_Bone* bone = rig.Bone(PrimTestCG::kUpperArmL);
	const int pairs[][2] = {{0, 4}, {1, 3}, {5, 13}, {6, 12}, {7, 11}, {8, 10}};
	for (const auto& pair : pairs) {
		const VD_Vector2 a = PrimTestLocal(bone, PrimTestPoint(mesh, pair[0]));
		const VD_Vector2 b = PrimTestLocal(bone, PrimTestPoint(mesh, pair[1]));
		EXPECT_NEAR(a.x, b.x, 1e-5) << pair[0];
		EXPECT_NEAR(a.y, -b.y, 1e-5) << pair[0];
	}
	ASSERT_EQ(mesh->CountShapes(), 1);
	EXPECT_TRUE(PrimTestSameColor(mesh->Shape(0)->fMyStyle.fFillCol.CurRGB(), rig.gen.SkinColor));
	EXPECT_EQ(mesh->Shape(0)->CountEdges(), 14);
}

TEST(CharacterPrimitives, LimbBulgeFactors)
{
	const float w0 = 0.04f;
	const float w1 = 0.02f;
	auto width = [&](float f) { return w0 + (w1 - w0) * f; };
	const struct {
		float mu;
		float y4;
		float y5;
		float y6;
		float y12;
		float y13;
	} cases[] = {
	    // Y 1.75, X 1.25, Q 1.5, Z 1; the plain side's point 5 is widened by 2.
	    {2.0f, w0 * 1.75f, width(0.25f) * 2.0f, width(0.75f) * 1.25f, -width(0.75f),
	        -width(0.25f) * 1.5f},
	    // Narrowed by 0.5, the start cap keeps its radius.
	    {0.5f, w0, width(0.25f) * 0.5f, width(0.75f) * 0.5f, -width(0.75f) * 0.5f,
	        -width(0.25f) * 0.5f},
	};
	for (const auto& c : cases) {
		PrimTestRig rig;
		rig.gen.PantsType = 0;
		rig.gen.BuildLimbSegment(
		    &rig.part, w0, w1, &rig.bones, PrimTestCG::kThighL, c.mu, false, false);
		K_Mesh* mesh = rig.Mesh();
		const K_Bone* bone = rig.Bone(PrimTestCG::kThighL);
		auto y = [&](int32_t i) { return PrimTestLocal(bone, PrimTestPoint(mesh, i)).y; };
		EXPECT_NEAR(y(4), c.y4, 1e-5) << c.mu;
		EXPECT_NEAR(y(0), -w0, 1e-5) << c.mu;
		EXPECT_NEAR(y(5), c.y5, 1e-5) << c.mu;
		EXPECT_NEAR(y(6), c.y6, 1e-5) << c.mu;
		EXPECT_NEAR(y(12), c.y12, 1e-5) << c.mu;
		EXPECT_NEAR(y(13), c.y13, 1e-5) << c.mu;
		const VD_Vector2 p2 = PrimTestLocal(bone, PrimTestPoint(mesh, 2));
		EXPECT_NEAR(p2.x, -w0, 1e-5);
		EXPECT_NEAR(p2.y, 0.0f, 1e-5);
	}
}

TEST(CharacterPrimitives, LowerSegmentEndsBeforeTheTip)
{
	PrimTestRig rig;
	rig.gen.PantsType = 0;
	const float w1 = 0.02f;
	rig.gen.BuildLimbSegment(&rig.part, 0.03f, w1, &rig.bones, PrimTestCG::kShinL, 1.0f, true, false);
	const K_Bone* bone = rig.Bone(PrimTestCG::kShinL);
	const float length = bone->fLength;
	const VD_Vector2 p7 = PrimTestLocal(bone, PrimTestPoint(rig.Mesh(), 7));
	const VD_Vector2 p9 = PrimTestLocal(bone, PrimTestPoint(rig.Mesh(), 9));
	EXPECT_NEAR(p7.x, length - w1, 1e-5);
	EXPECT_NEAR(p9.x, length + 0.5f * w1, 1e-5);
}

TEST(CharacterPrimitives, ClothingShapesByType)
{
	{
		PrimTestRig rig;
		rig.gen.ShirtType = 2;
		rig.gen.BuildLimbSegment(
		    &rig.part, 0.03f, 0.02f, &rig.bones, PrimTestCG::kUpperArmR, 1.0f, false, true);
		ASSERT_EQ(rig.Mesh()->CountShapes(), 1);
		EXPECT_TRUE(PrimTestSameColor(
		    rig.Mesh()->Shape(0)->fMyStyle.fFillCol.CurRGB(), rig.gen.ShirtColor));
	}
	{
		PrimTestRig rig;
		rig.gen.ShirtType = 1;
		rig.gen.BuildLimbSegment(
		    &rig.part, 0.03f, 0.02f, &rig.bones, PrimTestCG::kUpperArmL, 1.0f, false, false);
		K_Mesh* mesh = rig.Mesh();
		ASSERT_EQ(mesh->CountShapes(), 2);
		EXPECT_TRUE(PrimTestSameColor(mesh->Shape(0)->fMyStyle.fFillCol.CurRGB(), rig.gen.SkinColor));
		EXPECT_TRUE(PrimTestSameColor(mesh->Shape(1)->fMyStyle.fFillCol.CurRGB(), rig.gen.ShirtColor));
		ASSERT_EQ(mesh->CountCurves(), 2);
		EXPECT_EQ(mesh->Curve(1)->CountPoints(), 9);
		EXPECT_FLOAT_EQ(mesh->Curve(1)->GetCurvature(6, 0), 0.3f);
		EXPECT_FLOAT_EQ(mesh->Curve(1)->GetCurvature(7, 0), 0.3f);
		PrimTestExpectFilledShapesHaveThreeEdges(mesh);
	}
	{
		PrimTestRig rig;
		rig.gen.PantsType = 7;
		rig.gen.BuildLimbSegment(
		    &rig.part, 0.03f, 0.02f, &rig.bones, PrimTestCG::kThighL, 1.0f, false, false);
		EXPECT_EQ(rig.Mesh()->CountShapes(), 0);
		EXPECT_EQ(rig.Mesh()->CountPoints(), 14);
	}
}

TEST(CharacterPrimitives, CreatureWipesClothingAtItsFirstSegment)
{
	PrimTestRig rig;
	rig.gen.CharacterType = 4;
	rig.gen.PantsType = 2;
	rig.gen.ShirtType = 2;
	rig.gen.BuildLimbSegment(
	    &rig.part, 0.03f, 0.02f, &rig.bones, PrimTestCG::kUpperArmL, 1.0f, false, false);
	EXPECT_EQ(rig.gen.PantsType, 0);
	EXPECT_EQ(rig.gen.ShirtType, 0);
	ASSERT_EQ(rig.Mesh()->CountShapes(), 1);
	EXPECT_TRUE(PrimTestSameColor(rig.Mesh()->Shape(0)->fMyStyle.fFillCol.CurRGB(), rig.gen.SkinColor));
}

TEST(CharacterPrimitives, HeadWithScalesOneIsACircle)
{
	PrimTestRig rig;
	rig.gen.TopHeadScale.value = 1.0f;
	rig.gen.MiddleHeadScale.value = 1.0f;
	rig.gen.BottomHeadScale.value = 1.0f;
	rig.gen.fHeadLayer = &rig.part;
	rig.gen.BuildHeadOutline();
	K_Mesh* mesh = rig.Mesh();
	ASSERT_EQ(mesh->CountPoints(), 8);
	const K_Bone* head = rig.Bone(PrimTestCG::kHead);
	VD_Vector2 centre(0.5f * head->fLength, 0.0f);
	head->fRestMatrix.Transform(centre);
	for (int32_t i = 0; i < 8; i++) {
		const VD_Vector2 d = PrimTestPoint(mesh, i) - centre;
		EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y), 0.5f * head->fLength, 1e-5) << i;
	}
	// Top first, then the left side.
	EXPECT_GT(PrimTestPoint(mesh, 0).y, centre.y);
	EXPECT_LT(PrimTestPoint(mesh, 1).x, centre.x);
	ASSERT_EQ(mesh->CountShapes(), 1);
	EXPECT_TRUE(mesh->Shape(0)->fHasFill);
}

TEST(CharacterPrimitives, HeadScalesWidenTheirBands)
{
	PrimTestRig rig;
	rig.gen.TopHeadScale.value = 2.0f;
	rig.gen.MiddleHeadScale.value = 1.0f;
	rig.gen.BottomHeadScale.value = 0.5f;
	rig.gen.fHeadLayer = &rig.part;
	rig.gen.BuildHeadOutline();
	const K_Bone* head = rig.Bone(PrimTestCG::kHead);
	VD_Vector2 centre(0.5f * head->fLength, 0.0f);
	head->fRestMatrix.Transform(centre);
	const float r = 0.5f * head->fLength;
	const float c45 = static_cast<float>(std::cos(3.14159265358979323846 / 4.0));
	K_Mesh* mesh = rig.Mesh();
	EXPECT_NEAR(PrimTestPoint(mesh, 1).x - centre.x, -r * c45 * 2.0f, 1e-5);
	EXPECT_NEAR(PrimTestPoint(mesh, 2).x - centre.x, -r * 1.0f, 1e-5);
	EXPECT_NEAR(PrimTestPoint(mesh, 3).x - centre.x, -r * c45 * 0.5f, 1e-5);
}

TEST(CharacterPrimitives, QuadAndDisc)
{
	PrimTestRig rig;
	rig.gen.BuildBoneSpan(&rig.part, 0.01f, 0.02f, &rig.bones, PrimTestCG::kHandL, 0.1f);
	K_Mesh* mesh = rig.Mesh();
	ASSERT_EQ(mesh->CountPoints(), 4);
	const K_Bone* hand = rig.Bone(PrimTestCG::kHandL);
	const VD_Vector2 q0 = PrimTestLocal(hand, PrimTestPoint(mesh, 0));
	const VD_Vector2 q1 = PrimTestLocal(hand, PrimTestPoint(mesh, 1));
	EXPECT_NEAR(q0.x, 0.0f, 1e-5);
	EXPECT_NEAR(q0.y, 0.01f, 1e-5);
	EXPECT_NEAR(q1.x, hand->fLength, 1e-5);
	EXPECT_NEAR(q1.y, 0.02f, 1e-5);
	EXPECT_FLOAT_EQ(mesh->Curve(0)->GetCurvature(0, 0), 0.1f);
	ASSERT_EQ(mesh->CountShapes(), 1);

	MeshLayer disc;
	rig.gen.BuildJointDisc(&disc, 0.05f, &rig.bones, PrimTestCG::kShinL, 0.0f);
	K_Mesh* discMesh = disc.Mesh();
	ASSERT_EQ(discMesh->CountPoints(), 4);
	VD_Vector2 base(0.0f, 0.0f);
	rig.Bone(PrimTestCG::kShinL)->fRestMatrix.Transform(base);
	EXPECT_NEAR(PrimTestPoint(discMesh, 0).y - base.y, 0.05f, 1e-6);
	EXPECT_NEAR(PrimTestPoint(discMesh, 1).x - base.x, 0.05f, 1e-6);
	EXPECT_FLOAT_EQ(discMesh->Curve(0)->GetCurvature(2, 0), 0.391379f);
}

TEST(CharacterPrimitives, NoFilledShapeFromTwoInnerEdgesOrFewer)
{
	CharacterGenerator gen;
	MeshLayer layer;
	K_Mesh* mesh = layer.Mesh();
	mesh->AddLonePoint(VD_Vector2(0.0f, 0.0f), 0);
	mesh->AppendPoint(VD_Vector2(1.0f, 0.0f), 0);
	mesh->AppendPoint(VD_Vector2(1.0f, 1.0f), 0);
	mesh->SelectAll();
	gen.MakeShapeFromSelection(true, mesh, nullptr);
	EXPECT_EQ(mesh->CountShapes(), 0);
	gen.MakeShapeFromSelection(false, mesh, nullptr);
	ASSERT_EQ(mesh->CountShapes(), 1);
	EXPECT_FALSE(mesh->Shape(0)->fHasFill);
	EXPECT_FALSE(mesh->Shape(0)->fFillAllowed);
	mesh->SelectNone();
	gen.MakeShapeFromSelection(false, mesh, nullptr);
	EXPECT_EQ(mesh->CountShapes(), 1);
}

TEST(CharacterPrimitives, RandomLineWidthsKeepZeroWidths)
{
	SeedRand15(3);
	PrimTestRig rig;
	rig.gen.PantsType = 0;
	rig.gen.BuildLimbSegment(&rig.part, 0.03f, 0.02f, &rig.bones, PrimTestCG::kThighL, 1.0f, false, false);
	K_Mesh* mesh = rig.Mesh();
	mesh->Point(3)->fWidth.SetValue(0, 0.0f);
	mesh->Point(3)->fWidth.UpdateCurValue(0);
	rig.gen.RandomizeLineWidths(&rig.part);
	for (int32_t i = 0; i < mesh->CountPoints(); i++) {
		const float w = mesh->Point(i)->fWidth.GetValue(0);
		if (i == 3) {
			EXPECT_EQ(w, 0.0f);
			continue;
		}
		EXPECT_GE(w, 0.3f) << i;
		EXPECT_LE(w, 1.75f) << i;
		EXPECT_EQ(mesh->Point(i)->fTempWidth, w);
	}
}

TEST(CharacterPrimitives, RandomLineWidthsReachLayersInsideGroups)
{
	SeedRand15(5);
	CharacterGenerator gen;
	BoneLayer group;
	auto child = std::make_unique<MeshLayer>();
	MeshLayer* part = child.get();
	part->Mesh()->AddLonePoint(VD_Vector2(0.0f, 0.0f), 0);
	part->Mesh()->AppendPoint(VD_Vector2(1.0f, 0.0f), 0);
	group.AddLayer(std::move(child), false);
	gen.RandomizeLineWidths(&group);
	for (int32_t i = 0; i < part->Mesh()->CountPoints(); i++) {
		const float w = part->Mesh()->Point(i)->fWidth.GetValue(0);
		EXPECT_GE(w, 0.3f);
		EXPECT_LE(w, 1.75f);
	}
}

TEST(CharacterPrimitives, HandEndPieceGetsAThumb)
{
	for (const int32_t view : {PrimTestCG::kViewFront, PrimTestCG::kViewSide}) {
		PrimTestRig rig(view);
		rig.gen.BuildHandEndPiece(&rig.part, &rig.bones, PrimTestCG::kHandL);
		K_Mesh* mesh = rig.Mesh();
		ASSERT_EQ(mesh->CountCurves(), 1) << view;
		EXPECT_EQ(mesh->Curve(0)->CountPoints(), 6) << view;
		EXPECT_EQ(mesh->CountShapes(), 1) << view;
		for (int32_t i = 0; i < mesh->CountPoints(); i++) {
			const VD_Vector2 p = PrimTestPoint(mesh, i);
			EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
		}
	}
}

TEST(CharacterPrimitives, FootEndPieceByView)
{
	{
		PrimTestRig rig(PrimTestCG::kViewSide);
		rig.gen.BuildFootEndPiece(&rig.part, &rig.bones, PrimTestCG::kFootL);
		const K_Bone* foot = rig.Bone(PrimTestCG::kFootL);
		const VD_Vector2 q1 = PrimTestLocal(foot, PrimTestPoint(rig.Mesh(), 1));
		EXPECT_NEAR(q1.y, 0.75f * rig.gen.fAnkleWidth, 1e-5);
	}
	{
		PrimTestRig rig(PrimTestCG::kViewFront);
		rig.gen.BuildFootEndPiece(&rig.part, &rig.bones, PrimTestCG::kFootL);
		const K_Bone* foot = rig.Bone(PrimTestCG::kFootL);
		const VD_Vector2 q2 = PrimTestLocal(foot, PrimTestPoint(rig.Mesh(), 2));
		const VD_Vector2 q3 = PrimTestLocal(foot, PrimTestPoint(rig.Mesh(), 3));
		// Q2 pulled two thirds of the way from Q3.
		EXPECT_NEAR(q2.x, q3.x + 0.666667f * (foot->fLength - q3.x), 1e-5);
		EXPECT_NEAR(q2.y, q3.y + 0.666667f * (-0.3f * rig.gen.FootLength.value - q3.y), 1e-5);
	}
}
