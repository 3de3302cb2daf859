#include "lib_kovo/vector/meshlayer.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/meshlayer_test_util.h"

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_material3d.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"

namespace {

const std::vector<VD_Vector2> kConvertSquare
    = {VD_Vector2(-0.5f, -0.5f), VD_Vector2(0.5f, -0.5f), VD_Vector2(0.5f, 0.5f), VD_Vector2(-0.5f, 0.5f)};

struct Face3DCounts {
	int32_t triangles = 0;
	int32_t quads = 0;
	int32_t frontTriangles = 0;
	int32_t backTriangles = 0;
};

Face3DCounts CountConvertedFaces(const K_Mesh3D& mesh, float depth)
{
	Face3DCounts counts;
	for (int32_t f = 0; f < mesh.CountFaces(); f++) {
		const K_Face3D& face = *mesh.Face(f);
		if (face.numP == 4) {
			counts.quads++;
			continue;
		}
		counts.triangles++;
		bool front = true;
		bool back = true;
		for (int32_t k = 0; k < 3; k++) {
			const float z = mesh.Point(face.P(k)).z;
			front = front && std::fabs(z - depth) < 1e-6f;
			back = back && std::fabs(z + depth) < 1e-6f;
		}
		counts.frontTriangles += front ? 1 : 0;
		counts.backTriangles += back ? 1 : 0;
	}
	return counts;
}

// The distinct x-z radii of the lathe's rings, counted by the points of one ring.
int32_t LatheRingSize(const K_Mesh3D& mesh)
{
	if (mesh.CountPoints() == 0)
		return 0;
	const float y = mesh.Point(0).y;
	int32_t count = 0;
	for (int32_t i = 0; i < mesh.CountPoints(); i++)
		count += std::fabs(mesh.Point(i).y - y) < 1e-6f ? 1 : 0;
	return count;
}

class MeshLayer3DTest : public ::testing::Test {
protected:
	K_Shape* AddConvertShape(const std::vector<VD_Vector2>& corners, bool closed, bool filled)
	{
		K_Mesh& mesh = *fLayer.Mesh();
		K_Shape* shape = AddMeshShape(mesh, AddMeshPolygon(mesh, corners, closed), filled);
		shape->f3DThickness.SetValue(0, 0.25f);
		shape->f3DThickness.SetCurValue(0.25f);
		shape->SetName("");
		return shape;
	}

	const K_Mesh3D& Convert(int32_t mode, bool fullQuality)
	{
		fLayer.f3DMode = mode;
		fLayer.Convert3D(fullQuality);
		EXPECT_NE(fLayer.Get3DVersion(), nullptr);
		EXPECT_NE(fLayer.Get3DMesh(), nullptr);
		return *fLayer.Get3DMesh();
	}

	MeshLayer fLayer;
};

} // namespace

TEST_F(MeshLayer3DTest, ExtrudedFilledSquareHasFourSidesAndTwoCapsEachSide)
{
	AddConvertShape(kConvertSquare, true, true);
	const K_Mesh3D& mesh = Convert(VECTOR3D_EXTRUDE, true);
	const Face3DCounts counts = CountConvertedFaces(mesh, 0.25f);
	EXPECT_EQ(counts.quads, 4);
	EXPECT_EQ(counts.frontTriangles, 2);
	EXPECT_EQ(counts.backTriangles, 2);
	EXPECT_EQ(counts.triangles, 4);
	// The caps share the sides' corner points: eight points in all.
	EXPECT_EQ(mesh.CountPoints(), 8);
	// Every edge of a closed slab lies between two faces.
	ASSERT_GT(mesh.CountEdges(), 0);
	for (int32_t e = 0; e < mesh.CountEdges(); e++)
		EXPECT_GE(mesh.Edge(e)->f2, 0) << e;
	// Side and cap faces take the shape's material (index 1), not the default one.
	for (int32_t f = 0; f < mesh.CountFaces(); f++)
		EXPECT_EQ(mesh.Face(f)->matID, 1) << f;
}

TEST_F(MeshLayer3DTest, OpenLineBecomesARibbonWithoutCaps)
{
	AddConvertShape({VD_Vector2(0.0f, 0.0f), VD_Vector2(1.0f, 0.0f), VD_Vector2(1.0f, 1.0f)}, false, false);
	const K_Mesh3D& mesh = Convert(VECTOR3D_EXTRUDE, false);
	const Face3DCounts counts = CountConvertedFaces(mesh, 0.25f);
	// Two segments, three samples, no quad closing the line back to its start.
	EXPECT_EQ(counts.quads, 2);
	EXPECT_EQ(counts.triangles, 0);
	EXPECT_EQ(mesh.CountPoints(), 6);
}

TEST_F(MeshLayer3DTest, LatheRingHasSixteenStepsInDraftAndSixtyFourAtFullQuality)
{
	AddConvertShape({VD_Vector2(1.0f, -0.5f), VD_Vector2(1.0f, 0.5f)}, false, false);
	const struct {
		bool full;
		int32_t ring;
	} cases[] = {{false, 16}, {true, 64}};
	for (const auto& entry : cases) {
		const K_Mesh3D& mesh = Convert(VECTOR3D_LATHE, entry.full);
		EXPECT_EQ(LatheRingSize(mesh), entry.ring) << entry.full;
		// One band of quads between the line's two ends, all on the cylinder of radius 1.
		EXPECT_EQ(mesh.CountFaces(), entry.ring) << entry.full;
		for (int32_t i = 0; i < mesh.CountPoints(); i++) {
			const VD_Vector3& p = mesh.Point(i);
			EXPECT_NEAR(p.x * p.x + p.z * p.z, 1.0f, 1e-4f) << i;
		}
	}
}

TEST_F(MeshLayer3DTest, LatheNormalPointsAwayFromTheAxisOnBothSides)
{
	// A line left of the axis drawn downwards: its normal points at the axis and is reversed.
	// The middle ring is looked at: a sharp end has no tangent of its own.
	AddConvertShape({VD_Vector2(-1.0f, 0.5f), VD_Vector2(-1.0f, 0.0f), VD_Vector2(-1.0f, -0.5f)},
	    false, false);
	const K_Mesh3D& mesh = Convert(VECTOR3D_LATHE, false);
	ASSERT_EQ(mesh.CountNormals(), 3 * 16);
	for (int32_t i = 16; i < 32; i++) {
		const VD_Vector3& p = mesh.Point(i);
		const VD_Vector3& n = mesh.Normal(i);
		EXPECT_NEAR(p.y, 0.0f, 1e-6f);
		EXPECT_NEAR(p.x * n.x + p.z * n.z, 1.0f, 1e-4f) << i;
	}
}

TEST_F(MeshLayer3DTest, InflatedSquareIsACushionMeetingTheBackAlongTheOutline)
{
	AddConvertShape(kConvertSquare, true, true);
	for (const bool full : {false, true}) {
		const K_Mesh3D& mesh = Convert(VECTOR3D_INFLATE, full);
		float top = -1.0f;
		float centreHeight = -1.0f;
		int32_t rims = 0;
		// Points of faces only: the grid's outside points stay in the mesh unused.
		for (int32_t f = 0; f < mesh.CountFaces(); f++) {
			const K_Face3D& face = *mesh.Face(f);
			for (int32_t k = 0; k < face.numP; k++) {
				const VD_Vector3& p = mesh.Point(face.P(k));
				top = std::max(top, std::fabs(p.z));
				if (std::fabs(p.x) < 1e-5f && std::fabs(p.y) < 1e-5f && p.z > 0.0f)
					centreHeight = p.z;
			}
		}
		// The height field peaks at 1.5 x thickness in the middle; the blur leaves a little
		// of the outside in the middle's average.
		EXPECT_NEAR(centreHeight, 1.5f * 0.25f, 0.02f) << full;
		EXPECT_LE(top, 1.5f * 0.25f + 1e-5f) << full;
		// Faces reach z = 0 only at the crossings on the outline, which both sides share.
		for (int32_t f = 0; f < mesh.CountFaces(); f++) {
			const K_Face3D& face = *mesh.Face(f);
			for (int32_t k = 0; k < face.numP; k++) {
				const VD_Vector3& p = mesh.Point(face.P(k));
				if (std::fabs(p.z) < 1e-6f) {
					rims++;
					EXPECT_NEAR(std::max(std::fabs(p.x), std::fabs(p.y)), 0.5f, 0.03f) << full;
				}
			}
		}
		EXPECT_GT(rims, 0) << full;
		// Every face has a texture point for each of its points.
		EXPECT_GE(mesh.CountTexturePoints(), mesh.CountPoints()) << full;
	}
}

TEST_F(MeshLayer3DTest, MaterialsAreNamedAfterShapesOrTheirIndex)
{
	AddConvertShape(kConvertSquare, true, true)->SetName("Body");
	AddConvertShape(kConvertSquare, true, true);
	K_Shape* third = AddConvertShape(kConvertSquare, true, true);
	third->fMyStyle.fFillCol.SetCurValue(AnimColor::FromRGB(rgb_color{10, 20, 30, 255}));
	fLayer.Mesh()->Shape(0)->fHasOutline = true;
	const K_Mesh3D& mesh = Convert(VECTOR3D_EXTRUDE, true);
	ASSERT_EQ(mesh.CountMaterials(), 4);
	EXPECT_STREQ(mesh.MaterialAt(1)->Name(), "Body");
	EXPECT_STREQ(mesh.MaterialAt(2)->Name(), "1");
	EXPECT_STREQ(mesh.MaterialAt(3)->Name(), "2");
	EXPECT_EQ(mesh.MaterialAt(3)->fColor.r, 10);
	EXPECT_EQ(mesh.MaterialAt(3)->fColor.b, 30);
	EXPECT_TRUE(mesh.MaterialAt(1)->fDrawEdges);
	EXPECT_FALSE(mesh.MaterialAt(3)->fDrawEdges);
	// The first material's edge width is set before the clearing, so it lasts from the second
	// build on: without a document, 2 pixels of a 486-pixel frame. The first build's is a
	// default material's, the line width of new shapes.
	EXPECT_FLOAT_EQ(mesh.MaterialAt(0)->fEdgeWidth, KovoModelState::Instance().kovoLineWidth);
	fLayer.Convert3D(true);
	EXPECT_FLOAT_EQ(fLayer.Get3DMesh()->Material(0)->fEdgeWidth, 0.004115226f);
	EXPECT_STREQ(fLayer.Get3DMesh()->Material(1)->Name(), "Body");
}

TEST_F(MeshLayer3DTest, UnfilledShapeMaterialTakesTheLineColour)
{
	K_Shape* line = AddConvertShape({VD_Vector2(0.0f, 0.0f), VD_Vector2(1.0f, 0.0f)}, false, false);
	line->fMyStyle.fLineCol.SetCurValue(AnimColor::FromRGB(rgb_color{200, 100, 50, 255}));
	line->fMyStyle.fFillCol.SetCurValue(AnimColor::FromRGB(rgb_color{1, 2, 3, 255}));
	const K_Mesh3D& mesh = Convert(VECTOR3D_EXTRUDE, false);
	ASSERT_EQ(mesh.CountMaterials(), 2);
	EXPECT_EQ(mesh.MaterialAt(1)->fColor.r, 200);
	EXPECT_EQ(mesh.MaterialAt(1)->fEdgeColor.r, 0);
	EXPECT_EQ(mesh.MaterialAt(1)->fEdgeColor.a, 255);
}

TEST_F(MeshLayer3DTest, ModeZeroNeverMakesA3DVersion)
{
	AddConvertShape(kConvertSquare, true, true);
	fLayer.f3DMode = VECTOR3D_NONE;
	fLayer.Convert3D(true);
	fLayer.Convert3D(false);
	EXPECT_EQ(fLayer.Get3DVersion(), nullptr);
	EXPECT_EQ(fLayer.Get3DMesh(), nullptr);
}

TEST_F(MeshLayer3DTest, ModeChangeRebuildsAndModeZeroLeavesTheVersionAlone)
{
	AddConvertShape(kConvertSquare, true, true);
	const K_Mesh3D& mesh = Convert(VECTOR3D_EXTRUDE, true);
	const int32_t faces = mesh.CountFaces();
	// A mode change rebuilds; switching back to 0 leaves the old version alone.
	fLayer.f3DMode = VECTOR3D_LATHE;
	fLayer.Convert3D(true);
	EXPECT_NE(fLayer.Get3DMesh()->CountFaces(), faces);
	fLayer.f3DMode = VECTOR3D_NONE;
	const int32_t latheFaces = fLayer.Get3DMesh()->CountFaces();
	fLayer.Convert3D(true);
	EXPECT_EQ(fLayer.Get3DMesh()->CountFaces(), latheFaces);
}

TEST(MeshLayerOutlineTest, ClosedCurveIsTakenInCurveOrderHoweverItsEdgesAreListed)
{
	MeshLayer layer;
	K_Mesh& mesh = *layer.Mesh();
	const int32_t curve = AddMeshPolygon(mesh, kConvertSquare, true);
	auto shape = std::make_unique<K_Shape>(0);
	for (const int32_t segment : {2, 0, 3, 1})
		shape->AddEdge(curve, segment, 0);
	K_Shape* added = mesh.AddShape(std::move(shape));
	std::vector<MeshLayer::OutlineSegment> outline;
	layer.CollectShapeOutline(added, outline, true);
	ASSERT_EQ(outline.size(), 4u);
	for (size_t i = 0; i < outline.size(); i++) {
		EXPECT_EQ(outline[i].fSegment, int32_t(i));
		EXPECT_EQ(outline[i].fOutlineStartsContour, i == 0);
		EXPECT_FALSE(outline[i].fOutlineReversed);
	}
}

TEST(MeshLayerOutlineTest, SegmentsChainEndToStartAndTurnRoundWhereNeeded)
{
	MeshLayer layer;
	K_Mesh& mesh = *layer.Mesh();
	// Two open curves meeting at (1, 0), the second drawn towards the meeting point, and a
	// third curve apart from both.
	const int32_t first = AddMeshPolygon(mesh, {VD_Vector2(0.0f, 0.0f), VD_Vector2(1.0f, 0.0f)}, false);
	const int32_t second = AddMeshPolygon(mesh, {VD_Vector2(1.0f, 1.0f), VD_Vector2(1.0f, 0.0f)}, false);
	const int32_t apart = AddMeshPolygon(mesh, {VD_Vector2(5.0f, 5.0f), VD_Vector2(6.0f, 5.0f)}, false);
	auto shape = std::make_unique<K_Shape>(0);
	shape->AddEdge(apart, 0, 0);
	shape->AddEdge(second, 0, 0);
	shape->AddEdge(first, 0, 0);
	shape->fHasFill = false;
	shape->fHasOutline = true;
	K_Shape* added = mesh.AddShape(std::move(shape));
	std::vector<MeshLayer::OutlineSegment> outline;
	layer.CollectShapeOutline(added, outline, false);
	ASSERT_EQ(outline.size(), 3u);
	// Walked from the last edge: the first curve, the second turned round, then the other.
	EXPECT_EQ(outline[0].fCurveIndex, first);
	EXPECT_EQ(outline[1].fCurveIndex, second);
	EXPECT_TRUE(outline[1].fOutlineReversed);
	EXPECT_FALSE(outline[1].fOutlineStartsContour);
	EXPECT_NEAR(outline[1].fPoints[3].y, 1.0f, 1e-6f);
	EXPECT_EQ(outline[2].fCurveIndex, apart);
	EXPECT_TRUE(outline[2].fOutlineStartsContour);
}

TEST(K_Mesh3DTest, FacesClampCornersAndUniquePointsMatchWithinTolerance)
{
	K_Mesh3D mesh;
	ASSERT_EQ(mesh.CountMaterials(), 1);
	mesh.AddFace(0, 1, 2);
	EXPECT_EQ(mesh.CountFaces(), 0);
	const int32_t a = mesh.AddPoint(VD_Vector3(0.0f, 0.0f, 0.0f));
	mesh.AddPoint(VD_Vector3(1.0f, 0.0f, 0.0f));
	EXPECT_EQ(mesh.AddUniquePoint(VD_Vector3(0.0000005f, 0.0f, 0.0f)), a);
	EXPECT_EQ(mesh.AddUniquePoint(VD_Vector3(0.0f, 0.00001f, 0.0f)), 2);
	mesh.CreateNewMaterial("Red");
	mesh.AddFace(-4, 1, 99);
	ASSERT_EQ(mesh.CountFaces(), 1);
	EXPECT_EQ(mesh.Face(0)->p1, 0);
	EXPECT_EQ(mesh.Face(0)->p3, 2);
	EXPECT_EQ(mesh.Face(0)->matID, 1);
	mesh.RebuildNormals(false);
	ASSERT_EQ(mesh.CountNormals(), 3);
	EXPECT_NEAR(std::fabs(mesh.Normal(0).z), 1.0f, 1e-6f);
	mesh.RebuildEdgeList();
	EXPECT_EQ(mesh.CountEdges(), 3);
	// Keeping the materials keeps "Red"; otherwise one default material is left.
	mesh.Clear(true);
	EXPECT_EQ(mesh.CountMaterials(), 2);
	EXPECT_EQ(mesh.CountPoints(), 0);
	mesh.Clear(false);
	EXPECT_EQ(mesh.CountMaterials(), 1);
	// The current material stays inside the shortened list.
	EXPECT_EQ(mesh.CurMaterial(), 0);
}
