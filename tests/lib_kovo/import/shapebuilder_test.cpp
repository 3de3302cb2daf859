#include "lib_kovo/import/shapebuilder.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "vd_base/foundation/rgb_color.h"

namespace {

using V = VD_Vector2;

V Bezier(const V p[4], float t)
{
	const float u = 1.0f - t;
	return p[0] * (u * u * u) + p[1] * (3.0f * u * u * t) + p[2] * (3.0f * u * t * t)
	    + p[3] * (t * t * t);
}

void ExpectNear(const V& a, const V& b, float tolerance)
{
	EXPECT_NEAR(a.x, b.x, tolerance);
	EXPECT_NEAR(a.y, b.y, tolerance);
}

TEST(ShapeBuilder, ScaleZeroOrNegativeActsAsOneIn4096)
{
	for (float scale : {0.0f, -2.0f, 0.000001f}) {
		K_Mesh mesh;
		ShapeBuilder builder(&mesh, 0, scale);
		EXPECT_FLOAT_EQ(builder.Scale(), 1.0f / 4096.0f) << scale;
		builder.MoveTo(V(4096.0f, 0.0f));
		builder.LineTo(V(8192.0f, 4096.0f), false);
		ASSERT_EQ(mesh.CountPoints(), 2);
		ExpectNear(mesh.Point(0)->fPos, V(1.0f, 0.0f), 1e-6f);
		ExpectNear(mesh.Point(1)->fPos, V(2.0f, 1.0f), 1e-6f);
	}
	K_Mesh mesh;
	EXPECT_FLOAT_EQ(ShapeBuilder(&mesh, 0, 2.5f).Scale(), 2.5f);
}

TEST(ShapeBuilder, QuadraticIsRecordedAsTheEquivalentCubic)
{
	K_Mesh mesh;
	ShapeBuilder builder(&mesh, 0, 1.0f);
	builder.MoveTo(V(0.0f, 0.0f));
	builder.QuadTo(V(3.0f, 3.0f), V(6.0f, 0.0f));
	EXPECT_EQ(builder.EndOpenContour(), 0);
	ASSERT_EQ(mesh.CountCurves(), 1);
	V control[4];
	mesh.Curve(0)->GetControlPoints(0, control);
	ExpectNear(control[0], V(0.0f, 0.0f), 1e-4f);
	ExpectNear(control[1], V(2.0f, 2.0f), 1e-4f);
	ExpectNear(control[2], V(4.0f, 2.0f), 1e-4f);
	ExpectNear(control[3], V(6.0f, 0.0f), 1e-4f);
}

// Closing, by how the contour ends: point count of the closed curve and the first point's
// curvature. Plain segments keep their points' curvature (no handles are recorded for them).
TEST(ShapeBuilder, ClosingTable)
{
	const struct {
		const char* name;
		std::vector<V> points; // after the move to the first one
		bool plain;
		int32_t expectedPoints;
		float firstCurvature;
	} cases[] = {
	    {"ends on its start: no closing segment", {V(0, 0), V(10, 0), V(10, 10), V(0, 0)}, true,
	        3, 0.0f},
	    {"ends elsewhere: a closing segment", {V(0, 0), V(10, 0), V(10, 10)}, true, 3, 0.0f},
	    {"sharp start", {V(0, 0), V(10, 0), V(10, 10), V(-10, 10)}, true, 4, 0.0f},
	    {"smooth start", {V(0, 0), V(10, 0), V(10, 10), V(-10, 0)}, true, 4, 0.3f},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		K_Mesh mesh;
		ShapeBuilder builder(&mesh, 0, 1.0f);
		builder.MoveTo(c.points[0]);
		for (size_t i = 1; i < c.points.size(); i++)
			builder.LineTo(c.points[i], c.plain);
		EXPECT_EQ(builder.CloseContour(-1.0f), 0);
		ASSERT_EQ(mesh.CountCurves(), 1);
		const K_Curve* curve = mesh.Curve(0);
		EXPECT_TRUE(curve->fClosed);
		EXPECT_EQ(curve->CountPoints(), c.expectedPoints);
		EXPECT_EQ(mesh.CountPoints(), c.expectedPoints);
		EXPECT_FLOAT_EQ(curve->GetCurvature(0, 0), c.firstCurvature);
		EXPECT_EQ(builder.FirstPoint(), -1);
	}
}

TEST(ShapeBuilder, ClosedCurveFollowsTheRecordedCubics)
{
	// A rounded contour of two cubics and a straight line, scaled and offset.
	const V segments[][4] = {
	    {V(0, 0), V(4, 6), V(10, 8), V(14, 2)},
	    {V(14, 2), V(16, -2), V(12, -6), V(6, -5)},
	};
	K_Mesh mesh;
	ShapeBuilder builder(&mesh, 0, 0.5f);
	builder.SetOffset(V(3.0f, -1.0f));
	builder.MoveTo(segments[0][0]);
	for (const auto& s : segments)
		builder.CubicTo(s[1], s[2], s[3], ShapeBuilder::kExactCubic);
	ASSERT_EQ(builder.CloseContour(-1.0f), 0);
	mesh.SetCurFrame(0);
	K_Curve* curve = mesh.Curve(0);
	ASSERT_EQ(curve->CountPoints(), 3);
	ASSERT_TRUE(curve->fClosed);
	const V closing[4] = {V(6, -5), V(6, -5) * 0.66666f + V(0, 0) * 0.33333f,
	    V(6, -5) * 0.33333f, V(0, 0)};
	for (int32_t s = 0; s < 3; s++) {
		const V* input = s < 2 ? segments[s] : closing;
		for (float t = 0.0f; t <= 1.0f; t += 0.125f) {
			const V expected = Bezier(input, t) * 0.5f + V(3.0f, -1.0f);
			SCOPED_TRACE(testing::Message() << "segment " << s << " t " << t);
			ExpectNear(curve->PointOnSegment(s, t), expected, 1e-4f);
		}
	}
}

TEST(ShapeBuilder, MovesAndEmptyContours)
{
	K_Mesh mesh;
	ShapeBuilder builder(&mesh, 0, 1.0f);
	builder.MoveTo(V(1, 1));
	builder.MoveTo(V(10, 10));
	EXPECT_EQ(mesh.CountPoints(), 0);
	EXPECT_EQ(builder.CloseContour(-1.0f), -1);
	EXPECT_EQ(builder.EndOpenContour(), -1);

	// A zero-length first segment still adds its point; a later one changes nothing.
	builder.MoveTo(V(0, 0));
	builder.LineTo(V(0, 0), false);
	EXPECT_EQ(mesh.CountPoints(), 2);
	builder.LineTo(V(5, 0), false);
	builder.LineTo(V(5, 0), false);
	EXPECT_EQ(mesh.CountPoints(), 3);
	EXPECT_EQ(builder.EndOpenContour(), 0);
	EXPECT_FALSE(mesh.Curve(0)->fClosed);
	EXPECT_EQ(builder.FirstCurve(), 0);
}

TEST(ShapeBuilder, ApproximatedCubicAddsThreePlainPoints)
{
	K_Mesh mesh;
	ShapeBuilder builder(&mesh, 0, 1.0f);
	builder.MoveTo(V(0, 0));
	builder.LineTo(V(4, 0), false);
	// Leaves at a right angle: the point before the first new one becomes a corner.
	builder.CubicTo(V(4, 4), V(8, 4), V(8, 0), 0);
	ASSERT_EQ(mesh.CountPoints(), 5);
	ExpectNear(mesh.Point(2)->fPos, (V(4, 0) + V(4, 4) * 2.0f + V(8, 4)) / 4.0f, 1e-5f);
	ExpectNear(mesh.Point(3)->fPos, (V(4, 4) + V(8, 4) * 2.0f + V(8, 0)) / 4.0f, 1e-5f);
	ExpectNear(mesh.Point(4)->fPos, V(8, 0), 1e-6f);
	EXPECT_FLOAT_EQ(mesh.Curve(0)->GetCurvature(1, 0), 0.0f);
	EXPECT_FLOAT_EQ(mesh.Curve(0)->GetCurvature(2, 0), 0.3f);
}

TEST(ShapeBuilder, MakeShapeStylesAndSkipsLoneCurvesForFills)
{
	K_Mesh mesh;
	ShapeBuilder builder(&mesh, 0, 1.0f);
	builder.SetDocumentHeight(200);
	builder.MoveTo(V(0, 0));
	builder.LineTo(V(10, 0), false);
	builder.LineTo(V(10, 10), false);
	const int32_t last = builder.CloseContour(-1.0f);
	const rgb_color red = {255, 0, 0, 255};
	const rgb_color blue = {0, 0, 255, 128};
	const int32_t index = builder.MakeShape(0, last, true, true, red, blue, 4.0f);
	ASSERT_EQ(index, 0);
	const K_Shape* shape = mesh.Shape(0);
	EXPECT_EQ(shape->CountEdges(), 3);
	EXPECT_TRUE(shape->fHasFill);
	EXPECT_TRUE(shape->fHasOutline);
	EXPECT_FLOAT_EQ(shape->fMyStyle.fLineWidth, 4.0f / 200.0f);
	const VD_ColorVector fill = shape->fMyStyle.fFillCol.GetValue(0);
	EXPECT_FLOAT_EQ(fill.r, 1.0f);
	EXPECT_FLOAT_EQ(fill.b, 0.0f);
	EXPECT_NEAR(shape->fMyStyle.fLineCol.GetValue(0).a, 128.0f / 255.0f, 1e-6f);
	// No curve in range: nothing is made.
	EXPECT_EQ(builder.MakeShape(5, 7, true, false, red, blue, 1.0f), -1);
	EXPECT_EQ(mesh.CountShapes(), 1);
}

} // namespace
