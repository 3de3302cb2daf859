#include "lib_kovo/geometry/k_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "lib_kovo/geometry_test_util.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_pointgroup.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_jsonreader.h"

namespace {

double TriangleArea(const std::vector<VD_Vector2>& triangles)
{
	double area = 0.0;
	for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
		const VD_Vector2& a = triangles[i];
		const VD_Vector2& b = triangles[i + 1];
		const VD_Vector2& c = triangles[i + 2];
		area += 0.5
		    * ((double(b.x) - a.x) * (double(c.y) - a.y)
		        - (double(c.x) - a.x) * (double(b.y) - a.y));
	}
	return area;
}

// A shape over every segment of the given curves.
std::unique_ptr<K_Shape> ShapeOver(K_Mesh& mesh, std::initializer_list<int32_t> curves)
{
	auto shape = std::make_unique<K_Shape>(0);
	for (int32_t c : curves) {
		for (int32_t s = 0; s < mesh.Curve(c)->CountSegments(); s++)
			shape->AddEdge(c, s, 0);
	}
	return shape;
}

std::vector<int32_t> CurvePoints(const K_Curve* curve)
{
	std::vector<int32_t> ids;
	for (int32_t q = 0; q < curve->CountPoints(); q++)
		ids.push_back(curve->PointIndex(q));
	return ids;
}

class KMeshTest : public ::testing::Test {
protected:
	void SetUp() override { K_Mesh::SetAutoNaming(true); }

	K_Mesh& Mesh() { return fBuilder.Mesh(); }

	// A unit square curve with a filled shape over it, a triangle curve with a shape, and a
	// group of the square's first two points.
	void BuildSample()
	{
		fBuilder.AddPolygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
		fBuilder.AddPolygon({{3, 0}, {4, 0}, {3, 1}}, true);
		Mesh().AddShape(ShapeOver(Mesh(), {0}));
		Mesh().AddShape(ShapeOver(Mesh(), {1}));
		Mesh().Point(0)->fSelected = true;
		Mesh().Point(1)->fSelected = true;
		Mesh().AddGroup("\"corner\"");
		Mesh().SelectNone();
	}

	MeshBuilder fBuilder;
};

} // namespace

TEST_F(KMeshTest, ElementsByIndexReportOutOfRange)
{
	ConsoleCapture console;
	EXPECT_EQ(Mesh().Point(0), nullptr);
	EXPECT_TRUE(console.Saw("K_Mesh:Point - out of range"));
	EXPECT_EQ(Mesh().Curve(-1), nullptr);
	EXPECT_TRUE(console.Saw("K_Mesh:Curve - out of range"));
	EXPECT_EQ(Mesh().Shape(3), nullptr);
	EXPECT_TRUE(console.Saw("K_Mesh:Shape - out of range"));
	EXPECT_EQ(Mesh().Group(0), nullptr);
	EXPECT_TRUE(console.Saw("K_Mesh:Group - out of range"));
	BuildSample();
	EXPECT_EQ(Mesh().CurveID(Mesh().Curve(1)), 1);
	K_Curve stranger(0);
	EXPECT_EQ(Mesh().CurveID(&stranger), -1);
	EXPECT_EQ(Mesh().PointID(Mesh().Point(5)), 5);
}

TEST_F(KMeshTest, DrawingPointsAndCurves)
{
	// Nothing to append to yet.
	Mesh().AppendPoint(VD_Vector2(1, 1), 0);
	EXPECT_EQ(Mesh().CountPoints(), 0);

	Mesh().AddLonePoint(VD_Vector2(0, 0));
	Mesh().AppendPoint(VD_Vector2(2, 0), 0);
	ASSERT_EQ(Mesh().CountCurves(), 1);
	EXPECT_EQ(Mesh().CountPoints(), 2);
	EXPECT_FLOAT_EQ(Mesh().Point(1)->fPos.x, 2.0f);
	EXPECT_TRUE(Mesh().Point(0)->fSelected);
	EXPECT_FLOAT_EQ(Mesh().Curve(0)->GetCurvature(0, 0), 0.3f);

	Mesh().AppendPoint(VD_Vector2(4, 1), 0);
	EXPECT_EQ(CurvePoints(Mesh().Curve(0)), (std::vector<int32_t> {0, 1, 2}));
	int32_t position = -1;
	EXPECT_EQ(Mesh().Point(2)->Curve(0, position), Mesh().Curve(0));
	EXPECT_EQ(position, 2);

	// Attaching to the start extends the curve backwards.
	const int32_t added = Mesh().AddPoint(VD_Vector2(-2, 0), 0, 0);
	EXPECT_EQ(CurvePoints(Mesh().Curve(0)), (std::vector<int32_t> {added, 0, 1, 2}));
	// Attaching to a middle point starts a branch.
	const int32_t branch = Mesh().AddPoint(VD_Vector2(2, 3), 1, 0);
	ASSERT_EQ(Mesh().CountCurves(), 2);
	EXPECT_EQ(CurvePoints(Mesh().Curve(1)), (std::vector<int32_t> {1, branch}));
	EXPECT_EQ(Mesh().Point(1)->CountCurves(), 2);
}

TEST_F(KMeshTest, InsertingAPointKeepsTheCourse)
{
	fBuilder.AddPolygon({{0, 0}, {10, 0}}, false);
	K_Curve* curve = Mesh().Curve(0);
	curve->SetControlHandle(0, VD_Vector2(3, 4), 0, false);
	curve->SetControlHandle(1, VD_Vector2(7, 4), 0, true);
	std::vector<VD_Vector2> before;
	for (int32_t i = 0; i <= 20; i++)
		before.push_back(curve->PointOnSegment(0, i / 20.0f));
	const VD_Vector2 middle = curve->PointOnSegment(0, 0.5f);

	Mesh().Point(1)->fWidth.SetValue(0, 3.0f);
	const int32_t index = Mesh().AddPoint(middle, 0, 0, 0, true);
	ASSERT_EQ(CurvePoints(curve), (std::vector<int32_t> {0, index, 1}));
	EXPECT_NEAR(Mesh().Point(index)->fWidth.GetValue(0), 2.0f, 1e-4f);
	// Every old sample lies on one of the two new segments.
	for (const VD_Vector2& p : before) {
		float nearest = 1e9f;
		for (int32_t s = 0; s < 2; s++) {
			for (int32_t i = 0; i <= 200; i++)
				nearest = std::min(nearest, (curve->PointOnSegment(s, i / 200.0f) - p).Mag());
		}
		EXPECT_LT(nearest, 0.02f);
	}

	ConsoleCapture console;
	EXPECT_EQ(Mesh().AddPoint(middle, 0, 5, 0, true), -1);
	EXPECT_TRUE(console.Saw("K_Mesh:AddPoint - out of range"));
}

TEST_F(KMeshTest, InsertingIntoAShapeEdgeSplitsIt)
{
	BuildSample();
	Mesh().AddPoint(VD_Vector2(1, 0.5f), 0, 1, 0, false);
	const K_Shape* shape = Mesh().Shape(0);
	EXPECT_EQ(shape->CountEdges(), 5);
	for (int32_t s = 0; s < 5; s++)
		EXPECT_TRUE(shape->ContainsEdge(0, s)) << s;
}

TEST_F(KMeshTest, DeletingAPoint)
{
	BuildSample();
	fBuilder.AddPolygon({{5, 5}, {6, 6}}, false);
	Mesh().DeletePoint(1);
	// The square's shape ran through the point; the triangle's shape stays, renumbered.
	ASSERT_EQ(Mesh().CountShapes(), 1);
	EXPECT_EQ(Mesh().CountPoints(), 8);
	EXPECT_EQ(CurvePoints(Mesh().Curve(0)), (std::vector<int32_t> {0, 1, 2}));
	EXPECT_EQ(CurvePoints(Mesh().Curve(1)), (std::vector<int32_t> {3, 4, 5}));
	EXPECT_EQ(Mesh().Group(0)->CountPoints(), 1);
	EXPECT_EQ(Mesh().Group(0)->PointIDAt(0), 0);

	// A two-point curve losing a point goes, and shapes on later curves follow the renumbering.
	Mesh().DeletePoint(6);
	ASSERT_EQ(Mesh().CountCurves(), 2);
	int32_t curve = -1, segment = -1;
	Mesh().Shape(0)->GetEdge(0, curve, segment);
	EXPECT_EQ(curve, 1);

	Mesh().DeletePoint(3);
	EXPECT_EQ(Mesh().CountShapes(), 0);
	ConsoleCapture console;
	Mesh().DeletePoint(99);
	EXPECT_TRUE(console.Saw("K_Mesh:DeletePoint - out of range"));
}

TEST_F(KMeshTest, DeletingACurveRenumbersEveryLaterCurveOnce)
{
	fBuilder.AddPolygon({{0, 0}, {1, 0}}, false);
	for (int32_t i = 0; i < 3; i++)
		fBuilder.AddPolygon({{float(i), 2}, {float(i) + 1, 2}, {float(i), 3}}, true);
	Mesh().AddShape(ShapeOver(Mesh(), {1, 2, 3}));
	Mesh().DeletePoint(0);
	ASSERT_EQ(Mesh().CountCurves(), 3);
	const K_Shape* shape = Mesh().Shape(0);
	ASSERT_EQ(shape->CountEdges(), 9);
	for (int32_t c = 0; c < 3; c++) {
		for (int32_t s = 0; s < 3; s++)
			EXPECT_TRUE(shape->ContainsEdge(c, s)) << c << " " << s;
	}
}

TEST_F(KMeshTest, WeldingPoints)
{
	fBuilder.AddPolygon({{0, 0}, {1, 0}, {1, 1}, {0, 0.01f}}, false);
	ConsoleCapture console;
	EXPECT_FALSE(Mesh().WeldPoints(2, 2, 0));
	EXPECT_TRUE(console.Saw("K_Mesh:WeldPoints - can't weld a point to itself"));
	EXPECT_FALSE(Mesh().WeldPoints(2, 9, 0));
	EXPECT_TRUE(console.Saw("K_Mesh:WeldPoints - out of range"));

	// Welding the last point onto the first closes the curve.
	ASSERT_TRUE(Mesh().WeldPoints(3, 0, 0));
	EXPECT_EQ(Mesh().CountPoints(), 3);
	EXPECT_TRUE(Mesh().Curve(0)->fClosed);
	EXPECT_EQ(CurvePoints(Mesh().Curve(0)), (std::vector<int32_t> {0, 1, 2}));

	// A second curve welded onto the first one's point shares it.
	fBuilder.AddPolygon({{5, 5}, {6, 6}}, false);
	ASSERT_TRUE(Mesh().WeldPoints(3, 1, 0));
	EXPECT_EQ(CurvePoints(Mesh().Curve(1)), (std::vector<int32_t> {1, 3}));
	EXPECT_EQ(Mesh().Point(1)->CountCurves(), 2);
	EXPECT_TRUE(Mesh().ArePointsAdjacent(1, 3));
	EXPECT_FALSE(Mesh().ArePointsAdjacent(0, 3));
}

TEST_F(KMeshTest, FindEdgeInEitherOrder)
{
	BuildSample();
	int32_t curve = -1, segment = -1;
	Mesh().FindEdge(0, 3, curve, segment);
	EXPECT_EQ(curve, 0);
	EXPECT_EQ(segment, 3);
	Mesh().FindEdge(5, 4, curve, segment);
	EXPECT_EQ(curve, 1);
	EXPECT_EQ(segment, 0);
	Mesh().FindEdge(0, 2, curve, segment);
	EXPECT_EQ(curve, -1);
	EXPECT_EQ(segment, -1);
}

TEST_F(KMeshTest, DeletingEdges)
{
	BuildSample();
	// Opening the square at its segment 1 (from point 1 to 2): it now runs 2, 3, 0, 1.
	Mesh().DeleteEdge(0, 1, 0);
	const K_Curve* opened = Mesh().Curve(0);
	EXPECT_FALSE(opened->fClosed);
	EXPECT_EQ(CurvePoints(opened), (std::vector<int32_t> {2, 3, 0, 1}));
	// The shape lost that edge and found its other three again.
	const K_Shape* shape = Mesh().Shape(0);
	EXPECT_EQ(shape->CountEdges(), 3);
	EXPECT_TRUE(shape->ContainsEdge(0, 0));
	EXPECT_TRUE(shape->ContainsEdge(0, 2));

	// A middle segment of an open curve splits it in two.
	Mesh().DeleteEdge(0, 1, 0);
	ASSERT_EQ(Mesh().CountCurves(), 3);
	EXPECT_EQ(CurvePoints(Mesh().Curve(0)), (std::vector<int32_t> {2, 3}));
	EXPECT_EQ(CurvePoints(Mesh().Curve(2)), (std::vector<int32_t> {0, 1}));
	ConsoleCapture console;
	Mesh().DeleteEdge(0, 1, 0);
	EXPECT_TRUE(console.Saw("K_Mesh:DeleteEdge - out of range"));
}

TEST_F(KMeshTest, AutomaticShapeNames)
{
	fBuilder.AddPolygon({{0, 0}, {1, 0}, {1, 1}}, true);
	auto named = ShapeOver(Mesh(), {0});
	named->SetName("S2");
	Mesh().AddShape(std::move(named));
	Mesh().AddShape(ShapeOver(Mesh(), {0}));
	Mesh().AddShape(ShapeOver(Mesh(), {0}));
	EXPECT_STREQ(Mesh().Shape(1)->Name(), "S3");
	EXPECT_STREQ(Mesh().Shape(2)->Name(), "S4");
	EXPECT_EQ(Mesh().ShapeByName("S3"), Mesh().Shape(1));
	EXPECT_EQ(Mesh().ShapeByName("s3"), nullptr);
	// Every shape has its own id.
	EXPECT_NE(Mesh().Shape(0)->ShapeID(), Mesh().Shape(1)->ShapeID());
	EXPECT_NE(Mesh().Shape(1)->ShapeID(), Mesh().Shape(2)->ShapeID());

	K_Mesh::SetAutoNaming(false);
	Mesh().AddShape(ShapeOver(Mesh(), {0}));
	EXPECT_STREQ(Mesh().Shape(3)->Name(), "");
}

TEST_F(KMeshTest, ShapeOrderMovesAndAnimates)
{
	fBuilder.AddPolygon({{0, 0}, {1, 0}, {1, 1}}, true);
	for (int32_t i = 0; i < 3; i++)
		Mesh().AddShape(ShapeOver(Mesh(), {0}));
	auto ids = [this]() {
		std::vector<int32_t> order;
		for (int32_t i = 0; i < Mesh().CountShapes(); i++)
			order.push_back(Mesh().Shape(i)->ShapeID());
		return order;
	};
	ASSERT_EQ(ids(), (std::vector<int32_t> {0, 1, 2}));
	Mesh().RaiseShape(0);
	EXPECT_EQ(ids(), (std::vector<int32_t> {1, 0, 2}));
	Mesh().LowerShape(2, true);
	EXPECT_EQ(ids(), (std::vector<int32_t> {2, 1, 0}));
	Mesh().RaiseShape(2);
	EXPECT_EQ(ids(), (std::vector<int32_t> {2, 1, 0}));

	Mesh().SetAnimatedShapeOrder(true);
	EXPECT_STREQ(Mesh().fShapeOrder->GetValue(0), "2|1|0");
	Mesh().fShapeOrder->SetValue(10, "0|2|1");
	Mesh().SetCurFrame(10);
	EXPECT_EQ(ids(), (std::vector<int32_t> {0, 2, 1}));
	Mesh().SetCurFrame(0);
	EXPECT_EQ(ids(), (std::vector<int32_t> {2, 1, 0}));
	// Ids missing from the text keep their places after the named ones; junk is skipped.
	Mesh().fShapeOrder->SetValue(20, "1|x|7");
	Mesh().SetCurFrame(20);
	EXPECT_EQ(ids(), (std::vector<int32_t> {1, 2, 0}));

	Mesh().SetAnimatedShapeOrder(false);
	EXPECT_EQ(Mesh().fShapeOrder->CountKeys(), 1);
	Mesh().DeleteShape(0);
	EXPECT_EQ(Mesh().CountShapes(), 2);
	ConsoleCapture console;
	Mesh().DeleteShape(5);
	EXPECT_TRUE(console.Saw("K_Mesh:DeleteShape - out of range"));
}

TEST_F(KMeshTest, CurveEndMarks)
{
	// An open curve 0-1-2-3 whose point 2 also starts a second open curve 2-4.
	fBuilder.AddPolygon({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false);
	const int32_t extra = fBuilder.AddPoint(2, 1);
	fBuilder.AddCurve({2, extra}, false);
	fBuilder.AddPolygon({{0, 5}, {1, 5}, {1, 6}}, true);
	Mesh().MarkCurveEnds(false);
	const bool expected[] = {true, true, false, true, true, false, false, false};
	for (int32_t i = 0; i < Mesh().CountPoints(); i++)
		EXPECT_EQ(Mesh().Point(i)->fCurveEnd, expected[i]) << i;

	Mesh().Point(5)->fSelected = true;
	Mesh().MarkCurveEnds(true);
	EXPECT_FALSE(Mesh().Point(5)->fCurveEnd);
	EXPECT_TRUE(Mesh().Point(6)->fCurveEnd);
	EXPECT_TRUE(Mesh().Point(2)->fCurveEnd);
}

TEST_F(KMeshTest, SelectionHelpers)
{
	BuildSample();
	VD_Vector2 minimum, maximum;
	Mesh().SelectedBounds(minimum, maximum);
	EXPECT_FLOAT_EQ(minimum.x, 1000000.0f);
	EXPECT_FLOAT_EQ(maximum.y, -1000000.0f);

	Mesh().Point(4)->fSelected = true;
	Mesh().SelectConnected();
	for (int32_t i = 0; i < Mesh().CountPoints(); i++)
		EXPECT_EQ(Mesh().Point(i)->fSelected, i >= 4) << i;
	const VD_Vector2 centre = Mesh().SelectedCenter();
	EXPECT_FLOAT_EQ(centre.x, 3.5f);
	EXPECT_FLOAT_EQ(centre.y, 0.5f);

	Mesh().PrepMovePoints();
	Mesh().ScalePoints(2.0f, -1.0f, VD_Vector2(3, 0), false);
	EXPECT_FLOAT_EQ(Mesh().Point(5)->fPos.x, 5.0f);
	EXPECT_FLOAT_EQ(Mesh().Point(6)->fPos.y, -1.0f);
	EXPECT_FLOAT_EQ(Mesh().Point(0)->fPos.x, 0.0f);

	Mesh().SelectInverse();
	EXPECT_TRUE(Mesh().Point(0)->fSelected);
	Mesh().SelectAll();
	Mesh().Shape(0)->fSelected = true;
	Mesh().SelectNone();
	EXPECT_FALSE(Mesh().Point(3)->fSelected);
	EXPECT_FALSE(Mesh().Shape(0)->fSelected);
}

TEST_F(KMeshTest, EverySelectionOperationEndsTheTimelineKeySelection)
{
	fBuilder.AddPolygon({{0, 0}, {1, 0}, {1, 1}}, true);
	const struct {
		const char* name;
		void (K_Mesh::*select)();
	} operations[] = {{"all", &K_Mesh::SelectAll}, {"none", &K_Mesh::SelectNone},
	    {"inverse", &K_Mesh::SelectInverse}, {"connected", &K_Mesh::SelectConnected}};
	for (const auto& operation : operations) {
		SCOPED_TRACE(operation.name);
		KovoModelState::Instance().timelineKeysSelected = true;
		(Mesh().*operation.select)();
		EXPECT_FALSE(KovoModelState::Instance().timelineKeysSelected);
	}
}

TEST_F(KMeshTest, PreservingHandlesBesideMovedPoints)
{
	fBuilder.AddPolygon({{0, 0}, {2, 0}, {4, 0}, {6, 0}}, false);
	K_Curve* curve = Mesh().Curve(0);
	curve->SetCurvature(1, 0.3f, 0);
	curve->SetCurvature(2, 0.3f, 0);
	const VD_Vector2 before = curve->GetControlHandle(1, false);
	const VD_Vector2 other = curve->GetControlHandle(1, true);
	Mesh().PrepMovePoints();
	Mesh().Point(2)->fSelected = true;
	Mesh().Point(2)->fPos = VD_Vector2(4, 3);
	EXPECT_GT((curve->GetControlHandle(1, false) - before).Mag(), 0.1f);
	Mesh().PreserveHandlePositions();
	EXPECT_NEAR(curve->GetControlHandle(1, false).x, before.x, 1e-4f);
	EXPECT_NEAR(curve->GetControlHandle(1, false).y, before.y, 1e-4f);
	EXPECT_NEAR(curve->GetControlHandle(1, true).x, other.x, 1e-4f);
	EXPECT_NEAR(curve->GetControlHandle(1, true).y, other.y, 1e-4f);
}

TEST_F(KMeshTest, PointGroups)
{
	BuildSample();
	ASSERT_EQ(Mesh().CountGroups(), 1);
	EXPECT_STREQ(Mesh().Group(0)->Name(), "corner");
	// Nothing selected: no group.
	Mesh().AddGroup("empty");
	EXPECT_EQ(Mesh().CountGroups(), 1);
	// The same name replaces the group.
	Mesh().Point(6)->fSelected = true;
	Mesh().AddGroup("corner");
	ASSERT_EQ(Mesh().CountGroups(), 1);
	EXPECT_EQ(Mesh().Group(0)->PointIDAt(0), 6);
	Mesh().DeleteGroup("\"corner\"");
	EXPECT_EQ(Mesh().CountGroups(), 0);
}

TEST_F(KMeshTest, TriangulatedFillsCoverTheShapeArea)
{
	// A 4 x 4 square with a 2 x 2 square hole, both as curves, one shape over both.
	fBuilder.AddPolygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true);
	fBuilder.AddPolygon({{1, 1}, {3, 1}, {3, 3}, {1, 3}}, true);
	Mesh().AddShape(ShapeOver(Mesh(), {0, 1}));
	std::vector<VD_Vector2> triangles;
	Mesh().TriangulateShape(0, triangles);
	EXPECT_NEAR(TriangleArea(triangles), 12.0, 12.0 * 0.001);

	// A round shape: the circle of four cubics.
	fBuilder.AddPolygon({{11, 0}, {10, 1}, {9, 0}, {10, -1}}, true);
	K_Curve* circle = Mesh().Curve(2);
	const VD_Vector2 centre(10, 0);
	for (int32_t q = 0; q < 4; q++) {
		const VD_Vector2 radius = Mesh().Point(circle->PointIndex(q))->fPos - centre;
		circle->SetControlHandle(
		    q, centre + radius + radius.GetOrthogonal() * 0.55228475f, 0, false);
		circle->SetControlHandle(
		    q, centre + radius - radius.GetOrthogonal() * 0.55228475f, 0, true);
	}
	Mesh().AddShape(ShapeOver(Mesh(), {2}));
	triangles.clear();
	Mesh().TriangulateShape(1, triangles);
	EXPECT_NEAR(TriangleArea(triangles), 3.14159265, 3.14159265 * 0.002);

	EXPECT_EQ(Mesh().ShapeTriangles(0), nullptr);
	Mesh().fContinuousTriangulation = true;
	Mesh().Triangulate();
	ASSERT_NE(Mesh().ShapeTriangles(1), nullptr);
	EXPECT_NEAR(TriangleArea(*Mesh().ShapeTriangles(0)), 12.0, 0.012);
}

TEST_F(KMeshTest, UserEdgeShape)
{
	BuildSample();
	EXPECT_EQ(Mesh().UserEdgeShape(), nullptr);
	Mesh().fContinuousTriangulation = true;
	K_Shape* last = Mesh().Shape(1);
	last->fHasOutline = true;
	last->fMyStyle.fLineWidth = 0.01f;
	last->fMyStyle.fLineCol.SetValue(0, VD_ColorVector(0, 0, 0, 1));
	EXPECT_EQ(Mesh().UserEdgeShape(), last);
	last->fMyStyle.fLineWidth = 0.0f;
	EXPECT_EQ(Mesh().UserEdgeShape(), nullptr);
}

TEST_F(KMeshTest, CopyFromIsDeep)
{
	BuildSample();
	Mesh().Curve(0)->SetCurvature(2, 0.8f, 0);
	K_Mesh copy;
	copy.CopyFrom(Mesh());
	ASSERT_EQ(copy.CountPoints(), Mesh().CountPoints());
	ASSERT_EQ(copy.CountCurves(), 2);
	ASSERT_EQ(copy.CountShapes(), 2);
	ASSERT_EQ(copy.CountGroups(), 1);
	EXPECT_EQ(copy.Curve(0)->Mesh(), &copy);
	EXPECT_EQ(copy.Curve(0)->Point(1), copy.Point(1));
	EXPECT_FLOAT_EQ(copy.Curve(0)->GetCurvature(2, 0), 0.8f);
	EXPECT_EQ(copy.Shape(1)->ShapeID(), Mesh().Shape(1)->ShapeID());
	Mesh().Clear();
	EXPECT_EQ(Mesh().CountPoints(), 0);
	EXPECT_EQ(copy.Shape(0)->CountEdges(), 4);
}

namespace {

// The Bezier the view draws for every segment, from the channels' shown values.
void ExpectSameDrawing(const K_Curve& a, const K_Curve& b)
{
	ASSERT_EQ(a.CountSegments(), b.CountSegments());
	for (int32_t s = 0; s < a.CountSegments(); s++) {
		VD_Vector2 x[4], y[4];
		a.GetControlPoints(s, x);
		b.GetControlPoints(s, y);
		for (int32_t k = 0; k < 4; k++) {
			EXPECT_NEAR(x[k].x, y[k].x, 1e-5f) << "segment " << s << " point " << k;
			EXPECT_NEAR(x[k].y, y[k].y, 1e-5f) << "segment " << s << " point " << k;
		}
	}
}

void ExpectSameMesh(const K_Mesh& a, const K_Mesh& b)
{
	ASSERT_EQ(a.CountPoints(), b.CountPoints());
	ASSERT_EQ(a.CountCurves(), b.CountCurves());
	ASSERT_EQ(a.CountShapes(), b.CountShapes());
	ASSERT_EQ(a.CountGroups(), b.CountGroups());
	for (int32_t i = 0; i < a.CountPoints(); i++) {
		EXPECT_FLOAT_EQ(a.Point(i)->fPos.x, b.Point(i)->fPos.x);
		EXPECT_FLOAT_EQ(a.Point(i)->fPos.y, b.Point(i)->fPos.y);
		EXPECT_EQ(a.Point(i)->CountCurves(), b.Point(i)->CountCurves());
	}
	for (int32_t c = 0; c < a.CountCurves(); c++) {
		EXPECT_EQ(CurvePoints(a.Curve(c)), CurvePoints(b.Curve(c)));
		EXPECT_EQ(a.Curve(c)->fClosed, b.Curve(c)->fClosed);
		for (int32_t q = 0; q < a.Curve(c)->CountPoints(); q++)
			EXPECT_FLOAT_EQ(a.Curve(c)->GetCurvature(q, 0), b.Curve(c)->GetCurvature(q, 0));
		ExpectSameDrawing(*a.Curve(c), *b.Curve(c));
	}
	for (int32_t s = 0; s < a.CountShapes(); s++) {
		EXPECT_STREQ(a.Shape(s)->Name(), b.Shape(s)->Name());
		EXPECT_EQ(a.Shape(s)->ShapeID(), b.Shape(s)->ShapeID());
		ASSERT_EQ(a.Shape(s)->CountEdges(), b.Shape(s)->CountEdges());
		for (int32_t e = 0; e < a.Shape(s)->CountEdges(); e++) {
			int32_t c1 = 0, s1 = 0, c2 = 0, s2 = 0;
			a.Shape(s)->GetEdge(e, c1, s1);
			b.Shape(s)->GetEdge(e, c2, s2);
			EXPECT_EQ(c1, c2);
			EXPECT_EQ(s1, s2);
		}
	}
	EXPECT_STREQ(a.Group(0)->Name(), b.Group(0)->Name());
	EXPECT_EQ(a.fAnimatedShapeOrder, b.fAnimatedShapeOrder);
	EXPECT_EQ(a.fCurveInterpretation, b.fCurveInterpretation);
}

} // namespace

TEST_F(KMeshTest, JsonRoundTripAndMerge)
{
	BuildSample();
	Mesh().Curve(1)->SetCurvature(1, 0.45f, 0);
	Mesh().fCurveInterpretation = CURVE_INTERP_LEGACY;
	Mesh().SetAnimatedShapeOrder(true);

	VD_JSONDocReader reader;
	JsonRoundTrip([&](VD_JSONDocWriter& w) { Mesh().WriteJSON(w); }, reader);
	K_Mesh read;
	ASSERT_TRUE(read.ReadJSON(reader));
	ExpectSameMesh(Mesh(), read);
	EXPECT_STREQ(read.fShapeOrder->GetValue(0), "0|1");

	// Reading into a mesh that holds elements appends, shifting the stored indices.
	VD_JSONDocReader again;
	JsonRoundTrip([&](VD_JSONDocWriter& w) { Mesh().WriteJSON(w); }, again);
	ASSERT_TRUE(read.ReadJSON(again));
	ASSERT_EQ(read.CountPoints(), 14);
	ASSERT_EQ(read.CountCurves(), 4);
	EXPECT_EQ(CurvePoints(read.Curve(3)), (std::vector<int32_t> {11, 12, 13}));
	int32_t curve = 0, segment = 0;
	read.Shape(3)->GetEdge(0, curve, segment);
	EXPECT_EQ(curve, 3);
	EXPECT_EQ(read.Group(1)->PointIDAt(0), 7);
	EXPECT_NE(read.Shape(3)->ShapeID(), read.Shape(1)->ShapeID());
	EXPECT_EQ(read.Point(12)->CountCurves(), 1);
	// The appended curves draw as the ones they were copied from, before any frame change.
	for (int32_t c = 0; c < 2; c++)
		ExpectSameDrawing(*Mesh().Curve(c), *read.Curve(c + 2));
}

TEST_F(KMeshTest, JsonWithBadIndicesFails)
{
	const char* text = R"({"type":"Mesh","points":[],"curves":[{"type":"Curve","closed":false,)"
	                   R"("points":[0,5]}],"shapes":[],"groups":[]})";
	VD_JSONDocReader reader;
	ASSERT_TRUE(reader.Parse(text, std::strlen(text)));
	K_Mesh mesh;
	EXPECT_FALSE(mesh.ReadJSON(reader));

	const char* other = R"({"type":"Layer"})";
	VD_JSONDocReader wrong;
	ASSERT_TRUE(wrong.Parse(other, std::strlen(other)));
	EXPECT_FALSE(mesh.ReadJSON(wrong));

	// Edges on missing curves and group entries of missing points are dropped.
	const char* dangling = R"({"points":[{"type":"Point"},{"type":"Point"}],)"
	                       R"("curves":[{"closed":false,"points":[0,1]}],)"
	                       R"("shapes":[{"type":"Shape","id":4,"edges":{"curve":[0,9],)"
	                       R"("segment":[0,0],"flag":[0,0]},"style":{}}],)"
	                       R"("groups":[{"type":"PointGroup","name":"g","points":[1,7]}]})";
	VD_JSONDocReader danglingReader;
	ASSERT_TRUE(danglingReader.Parse(dangling, std::strlen(dangling)));
	K_Mesh repaired;
	ConsoleCapture console;
	ASSERT_TRUE(repaired.ReadJSON(danglingReader));
	ASSERT_EQ(repaired.CountShapes(), 1);
	EXPECT_EQ(repaired.Shape(0)->CountEdges(), 1);
	EXPECT_EQ(repaired.Shape(0)->ShapeID(), 4);
	ASSERT_EQ(repaired.Group(0)->CountPoints(), 1);
	EXPECT_EQ(repaired.Group(0)->PointIDAt(0), 1);

	// A point index of the wrong JSON kind is a type error of the reader.
	const char* typed = R"({"curves":[{"points":["a"]}]})";
	VD_JSONDocReader typedReader;
	ASSERT_TRUE(typedReader.Parse(typed, std::strlen(typed)));
	EXPECT_THROW((void)mesh.ReadJSON(typedReader), VD_JSONReader::TypeMismatch);
}

TEST_F(KMeshTest, LegacyRoundTrip)
{
	BuildSample();
	Mesh().Curve(0)->SetCurvature(3, 0.9f, 0);
	LegacyText text(56);
	Mesh().WriteLegacy(text.Writer());
	K_Mesh read;
	ASSERT_TRUE(read.ReadLegacy(text.Reader()));
	ExpectSameMesh(Mesh(), read);

	// An unknown keyword fails with the stream's error text.
	const std::string bad = "{\n\tbogus 3\n}\n";
	K_Mesh other;
	VD_MemStream& stream = text.Reader(&bad);
	EXPECT_FALSE(other.ReadLegacy(stream));
	EXPECT_STREQ(stream.ErrorText(), "Unknown keyword: bogus at line 2");

	// A cut-off block fails.
	const std::string full = text.Text();
	const std::string cut = full.substr(0, full.size() * 2 / 3);
	K_Mesh partial;
	EXPECT_FALSE(partial.ReadLegacy(text.Reader(&cut)));
}

TEST_F(KMeshTest, SimplifyingCurves)
{
	fBuilder.AddPolygon({{0, 0}, {1, 0.001f}, {2, 0}, {3, 1}}, false);
	Mesh().SimplifyCurve(0, 0.1f);
	EXPECT_EQ(CurvePoints(Mesh().Curve(0)), (std::vector<int32_t> {0, 1, 2}));
	EXPECT_FLOAT_EQ(Mesh().Point(1)->fPos.x, 2.0f);

	// A straight run loses its middle point; a corner stays.
	fBuilder.AddPolygon({{0, 5}, {5, 5}, {10, 5}}, false);
	fBuilder.AddPolygon({{0, 9}, {5, 14}, {10, 9}}, false);
	Mesh().AdvancedCurveSimplification(1, 0, 0.01f, 0.05f, 0.01f);
	Mesh().AdvancedCurveSimplification(2, 0, 0.01f, 0.05f, 0.01f);
	EXPECT_EQ(Mesh().Curve(1)->CountPoints(), 2);
	EXPECT_NEAR(Mesh().Curve(1)->CurveLength(), 10.0f, 1e-3f);
	EXPECT_EQ(Mesh().Curve(2)->CountPoints(), 3);

	ConsoleCapture console;
	Mesh().SimplifyCurve(7, 0.1f);
	EXPECT_TRUE(console.Saw("K_Mesh:SimplifyCurve - out of range"));
	Mesh().AdvancedCurveSimplification(-1, 0, 1, 1, 1);
	EXPECT_TRUE(console.Saw("K_Mesh:AdvancedCurveSimplification - out of range"));
}

TEST_F(KMeshTest, KeyingPointsWithTheirNeighbours)
{
	fBuilder.AddPolygon({{0, 0}, {1, 0}, {2, 0}}, false);
	Mesh().Point(0)->SetPos(VD_Vector2(0, 1), 10);
	Mesh().MakePointConsistentWithNeighbors(1, 10);
	EXPECT_TRUE(Mesh().Point(1)->fAnimPos.HasKey(10));
	EXPECT_FALSE(Mesh().Point(2)->fAnimPos.HasKey(10));
	Mesh().MakePointConsistentWithNeighbors(2, 10);
	EXPECT_TRUE(Mesh().Point(2)->fAnimPos.HasKey(10));
}

TEST_F(KMeshTest, DeletingSelectedPoints)
{
	BuildSample();
	Mesh().Point(4)->fSelected = true;
	Mesh().Point(5)->fSelected = true;
	Mesh().DeleteSelectedPoints();
	EXPECT_EQ(Mesh().CountPoints(), 5);
	EXPECT_EQ(Mesh().CountCurves(), 1);
	EXPECT_EQ(Mesh().CountShapes(), 1);
}

TEST_F(KMeshTest, HeldRebuildOrdersShapesOnResume)
{
	fBuilder.AddPolygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
	Mesh().HoldRebuild();
	K_Shape* shape = Mesh().AddShape(std::make_unique<K_Shape>(0));
	shape->AddEdge(0, 2, 0);
	shape->AddEdge(0, 0, 0);
	shape->AddEdge(0, 1, 0);
	EXPECT_TRUE(shape->IsOrderPending());
	Mesh().ResumeRebuild();
	EXPECT_FALSE(shape->IsOrderPending());
	int32_t curve = 0, segment = 0;
	shape->GetEdge(1, curve, segment);
	EXPECT_EQ(segment, 0);
}

TEST_F(KMeshTest, SimplifyingUndoesAKeptCourseInsertion)
{
	fBuilder.AddPolygon({{0, 0}, {10, 0}}, false);
	K_Curve* curve = Mesh().Curve(0);
	curve->SetControlHandle(0, VD_Vector2(3, 4), 0, false);
	curve->SetControlHandle(1, VD_Vector2(7, 4), 0, true);
	std::vector<VD_Vector2> before;
	for (int32_t i = 0; i <= 20; i++)
		before.push_back(curve->PointOnSegment(0, i / 20.0f));
	Mesh().AddPoint(curve->PointOnSegment(0, 0.5f), 0, 0, 0, true);
	ASSERT_EQ(curve->CountPoints(), 3);

	Mesh().AdvancedCurveSimplification(0, 0, 0.05f, 0.2f, 0.02f);
	ASSERT_EQ(curve->CountPoints(), 2);
	for (int32_t i = 0; i <= 20; i++) {
		const VD_Vector2 p = curve->PointOnSegment(0, i / 20.0f);
		EXPECT_NEAR(p.x, before[i].x, 0.05f);
		EXPECT_NEAR(p.y, before[i].y, 0.05f);
	}
}

// A stored mesh keeps the curves it was drawn with: the preference for new layers, which a new
// vector layer's mesh starts with, does not reach a mesh whose file leaves the key out.
TEST_F(KMeshTest, AStoredMeshWithoutItsCurveInterpretationReadsAsTheNewerOne)
{
	KovoModelState& state = KovoModelState::Instance();
	const int32_t saved = state.curveInterpretation;
	state.curveInterpretation = CURVE_INTERP_LEGACY;
	struct Case {
		const char* json;
		int32_t expected;
	};
	const Case cases[] = {
	    {R"({"type":"Mesh","points":[],"curves":[],"shapes":[],"groups":[]})", CURVE_INTERP_V7},
	    {R"({"type":"Mesh","curve_interpretation":0,"points":[],"curves":[],"shapes":[],)"
	     R"("groups":[]})",
	        CURVE_INTERP_LEGACY},
	};
	for (const Case& c : cases) {
		MeshLayer fromJson;
		ASSERT_EQ(fromJson.Mesh()->fCurveInterpretation, CURVE_INTERP_LEGACY) << "a new layer";
		VD_JSONDocReader reader;
		ASSERT_TRUE(reader.Parse(c.json, std::strlen(c.json)));
		ASSERT_TRUE(fromJson.Mesh()->ReadJSON(reader));
		EXPECT_EQ(fromJson.Mesh()->fCurveInterpretation, c.expected) << c.json;
	}
	state.curveInterpretation = saved;
}
