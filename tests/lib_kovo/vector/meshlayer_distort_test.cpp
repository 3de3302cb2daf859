#include "lib_kovo/vector/meshlayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/document/kovodoc.h"

namespace {

int32_t AddPoint(K_Mesh& mesh, const VD_Vector2& at)
{
	auto point = std::make_unique<K_Point>(0);
	point->SetPos(at, 0);
	point->fPos = at;
	mesh.AddPointObject(std::move(point));
	return mesh.CountPoints() - 1;
}

// A closed curve through the corners and a filled shape of all its segments.
K_Shape* AddPolygon(K_Mesh& mesh, const std::vector<VD_Vector2>& corners)
{
	auto curve = std::make_unique<K_Curve>(0);
	for (const VD_Vector2& corner : corners)
		curve->AppendPoint(AddPoint(mesh, corner), 0, 0.0f);
	curve->fClosed = true;
	mesh.AddCurve(std::move(curve));
	mesh.RelinkPointsToCurves();
	K_Shape* shape = mesh.AddShape(std::make_unique<K_Shape>(0));
	for (int32_t s = 0; s < static_cast<int32_t>(corners.size()); s++)
		shape->AddEdge(mesh.CountCurves() - 1, s);
	shape->fHasFill = true;
	return shape;
}

// A warp mesh holding the triangle (0, 0), (1, 0), (0, 1), and a layer distorted through it
// with one point inside the triangle and one outside.
class MeshLayerDistortion : public ::testing::Test {
protected:
	void SetUp() override
	{
		auto meshOwned = std::make_unique<MeshLayer>();
		warp = meshOwned.get();
		auto layerOwned = std::make_unique<MeshLayer>();
		layer = layerOwned.get();
		document.AddLayer(std::move(meshOwned));
		document.AddLayer(std::move(layerOwned));
		AddPolygon(*warp->Mesh(), {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}});
		AddPoint(*layer->Mesh(), {0.2f, 0.2f});
		AddPoint(*layer->Mesh(), {2.0f, 2.0f});
		layer->SetDistortionMeshLayer(warp);
		ASSERT_EQ(layer->GetDistortionMeshLayer(), warp);
	}

	// The warp mesh's current points moved by (dx, dy), as a frame update would leave them.
	void MoveWarp(float dx, float dy)
	{
		for (int32_t i = 0; i < warp->Mesh()->CountPoints(); i++) {
			K_Point* point = warp->Mesh()->Point(i);
			const VD_Vector2 rest = point->fAnimPos.GetValue(0);
			const VD_Vector2 moved(rest.x + dx, rest.y + dy);
			point->SetPos(moved, 1);
			point->fPos = moved;
		}
	}

	void ResetPoints()
	{
		layer->Mesh()->Point(0)->fPos = VD_Vector2(0.2f, 0.2f);
		layer->Mesh()->Point(1)->fPos = VD_Vector2(2.0f, 2.0f);
	}

	VD_Vector2 PointAt(int32_t index) { return layer->Mesh()->Point(index)->fPos; }

	KovoDoc document;
	MeshLayer* warp = nullptr;
	MeshLayer* layer = nullptr;
};

TEST_F(MeshLayerDistortion, PointsInsideFollowTheTriangleAndOthersStay)
{
	document.SetCurFrame(1);
	warp->SetCurFrame(1, false, false);
	MoveWarp(0.5f, 0.25f);
	ResetPoints();
	layer->ApplyDistortion(layer);
	EXPECT_NEAR(PointAt(0).x, 0.7f, 1e-4f);
	EXPECT_NEAR(PointAt(0).y, 0.45f, 1e-4f);
	EXPECT_NEAR(PointAt(1).x, 2.0f, 1e-6f);
	EXPECT_NEAR(PointAt(1).y, 2.0f, 1e-6f);
	EXPECT_NEAR(layer->Mesh()->Point(0)->fUndistortedPos.x, 0.2f, 1e-6f);
	EXPECT_TRUE(layer->IsDistortionApplied());
	EXPECT_TRUE(warp->IsDistortionMesh());
	ASSERT_EQ(warp->DistortedLayers().size(), 1u);
	layer->ApplyDistortion(layer);
	EXPECT_EQ(warp->DistortedLayers().size(), 1u);
}

TEST_F(MeshLayerDistortion, NothingMovesAtFrameZero)
{
	document.SetCurFrame(0);
	MoveWarp(0.5f, 0.25f);
	ResetPoints();
	layer->ApplyDistortion(layer);
	EXPECT_NEAR(PointAt(0).x, 0.2f, 1e-6f);
	EXPECT_NEAR(PointAt(0).y, 0.2f, 1e-6f);
	EXPECT_TRUE(layer->IsDistortionApplied());
}

TEST_F(MeshLayerDistortion, APointOnTheEdgeCountsAsInside)
{
	document.SetCurFrame(1);
	warp->SetCurFrame(1, false, false);
	MoveWarp(0.0f, 1.0f);
	layer->Mesh()->Point(0)->fPos = VD_Vector2(0.5f, 0.0f);
	layer->ApplyDistortion(layer);
	EXPECT_NEAR(PointAt(0).x, 0.5f, 1e-4f);
	EXPECT_NEAR(PointAt(0).y, 1.0f, 1e-4f);
}

TEST_F(MeshLayerDistortion, UnfilledShapesDoNotDistort)
{
	document.SetCurFrame(1);
	warp->SetCurFrame(1, false, false);
	warp->Mesh()->Shape(0)->fHasFill = false;
	MoveWarp(0.5f, 0.25f);
	ResetPoints();
	layer->ApplyDistortion(layer);
	EXPECT_NEAR(PointAt(0).x, 0.2f, 1e-6f);
}

TEST_F(MeshLayerDistortion, ACycleOfDistortionLayersChangesNothing)
{
	auto thirdOwned = std::make_unique<MeshLayer>();
	MeshLayer* third = thirdOwned.get();
	document.AddLayer(std::move(thirdOwned));
	third->SetDistortionMeshLayer(layer);
	warp->SetDistortionMeshLayer(third);
	ASSERT_EQ(warp->GetDistortionMeshLayer(), third);
	document.SetCurFrame(1);
	MoveWarp(0.5f, 0.25f);
	ResetPoints();
	layer->ApplyDistortion(layer);
	EXPECT_NEAR(PointAt(0).x, 0.2f, 1e-6f);
	EXPECT_FALSE(layer->IsDistortionApplied());
	EXPECT_FALSE(warp->IsDistortionMesh());
}

TEST_F(MeshLayerDistortion, WithoutADocumentNothingHappens)
{
	MeshLayer loose;
	AddPoint(*loose.Mesh(), {0.2f, 0.2f});
	loose.ApplyDistortion(&loose);
	EXPECT_FALSE(loose.IsDistortionApplied());
}

TEST_F(MeshLayerDistortion, WarpMeshUpdateAddsAnOutlineOnceAndTriangulates)
{
	document.SetCurFrame(0);
	const int32_t shapesBefore = warp->Mesh()->CountShapes();
	warp->SetContinuousTriangulation(true);
	warp->SetNeedsWarpMeshUpdate();
	warp->UpdateWarpMesh(false);
	bool outlineAdded = false;
	for (int32_t i = shapesBefore; i < warp->Mesh()->CountShapes(); i++) {
		const K_Shape* shape = warp->Mesh()->Shape(i);
		outlineAdded = outlineAdded
		    || (shape->fHasOutline && !shape->fHasFill && !shape->fFillAllowed
		        && shape->CountEdges() == 3);
	}
	EXPECT_TRUE(outlineAdded);
	EXPECT_FALSE(warp->NeedsWarpMeshUpdate());
	int32_t points = 0, curves = 0, shapes = 0;
	warp->TriangulatedCounts(points, curves, shapes);
	EXPECT_EQ(points, warp->Mesh()->CountPoints());
	EXPECT_EQ(shapes, warp->Mesh()->CountShapes());
	EXPECT_GT(shapes, shapesBefore);
	// Unchanged counts and no request: the second call leaves the mesh alone.
	warp->UpdateWarpMesh(false);
	int32_t again = 0;
	warp->TriangulatedCounts(points, curves, again);
	EXPECT_EQ(again, shapes);
	EXPECT_EQ(warp->Mesh()->CountShapes(), shapes);
}

TEST_F(MeshLayerDistortion, WarpMeshUpdateWaitsForFrameZeroUnlessForced)
{
	warp->SetContinuousTriangulation(true);
	document.SetCurFrame(3);
	warp->SetNeedsWarpMeshUpdate();
	const int32_t shapesBefore = warp->Mesh()->CountShapes();
	warp->UpdateWarpMesh(false);
	EXPECT_FALSE(warp->NeedsWarpMeshUpdate());
	EXPECT_EQ(warp->Mesh()->CountShapes(), shapesBefore);
	warp->SetNeedsWarpMeshUpdate();
	warp->UpdateWarpMesh(true);
	EXPECT_GT(warp->Mesh()->CountShapes(), shapesBefore);
}

} // namespace

namespace {

// A warp mesh of one filled unit square whose corner (1, 1) is dragged to (1.5, 1.5), and a
// layer with one point inside the square, at (0.75, 0.5), distorted through it.
class QuadDistortion : public ::testing::Test {
protected:
	void SetUp() override
	{
		auto warpOwned = std::make_unique<MeshLayer>();
		warp = warpOwned.get();
		auto layerOwned = std::make_unique<MeshLayer>();
		layer = layerOwned.get();
		document.AddLayer(std::move(warpOwned));
		document.AddLayer(std::move(layerOwned));
		square = AddPolygon(*warp->Mesh(), {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}});
		AddPoint(*layer->Mesh(), {0.75f, 0.5f});
		AddPoint(*layer->Mesh(), {1.2f, 0.5f});
		layer->SetDistortionMeshLayer(warp);
		document.SetCurFrame(1);
		warp->SetCurFrame(1, false, false);
		K_Point* corner = warp->Mesh()->Point(2);
		corner->SetPos(VD_Vector2(1.5f, 1.5f), 1);
		corner->fPos = VD_Vector2(1.5f, 1.5f);
	}

	KovoDoc document;
	MeshLayer* warp = nullptr;
	MeshLayer* layer = nullptr;
	K_Shape* square = nullptr;
};

TEST_F(QuadDistortion, AQuadMapsProjectivelyOrByTrianglesAroundItsCentre)
{
	const struct {
		const char* name;
		bool sharedCorner;
		VD_Vector2 expected;
	} cases[] = {
	    // Unit square to (0,0) (1,0) (1.5,1.5) (0,1): g = h = -0.25, a = e = 0.75, so (u, v) goes
	    // to (0.75 u, 0.75 v) / (1 - 0.25 u - 0.25 v) = (0.5625, 0.375) / 0.6875.
	    {"one curve: projective", false, {0.8181818f, 0.5454545f}},
	    // A corner on a second curve: the triangle (1,0) (1,1) centre (0.5,0.5) holds the point
	    // with weights 0.25, 0.25, 0.5; the dragged triangle (1,0) (1.5,1.5) (0.625,0.625).
	    {"shared corner: triangles", true, {0.9375f, 0.6875f}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		if (c.sharedCorner) {
			auto spur = std::make_unique<K_Curve>(0);
			spur->AppendPoint(2, 0, 0.0f);
			spur->AppendPoint(AddPoint(*warp->Mesh(), {2.0f, 2.0f}), 0, 0.0f);
			warp->Mesh()->AddCurve(std::move(spur));
			warp->Mesh()->RelinkPointsToCurves();
		}
		square->RecordQuadCorners();
		ASSERT_TRUE(square->QuadTransformValid());
		ASSERT_EQ(square->QuadCornersShared(), c.sharedCorner);
		layer->Mesh()->Point(0)->fPos = VD_Vector2(0.75f, 0.5f);
		layer->Mesh()->Point(1)->fPos = VD_Vector2(1.2f, 0.5f);
		layer->ApplyDistortion(layer);
		EXPECT_NEAR(layer->Mesh()->Point(0)->fPos.x, c.expected.x, 1e-4f);
		EXPECT_NEAR(layer->Mesh()->Point(0)->fPos.y, c.expected.y, 1e-4f);
		// Outside the square: unmoved.
		EXPECT_NEAR(layer->Mesh()->Point(1)->fPos.x, 1.2f, 1e-6f);
		EXPECT_NEAR(layer->Mesh()->Point(1)->fPos.y, 0.5f, 1e-6f);
	}
}

} // namespace
