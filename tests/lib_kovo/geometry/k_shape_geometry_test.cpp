#include "lib_kovo/geometry/k_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "lib_kovo/geometry_test_util.h"
#include "vd_base/foundation/rgb_color.h"

namespace {

constexpr float kTolerance = 1e-4f;

class KShapeGeometry : public ::testing::Test {
protected:
	// A shape of every segment of a new curve through the corners.
	K_Shape* ShapeOf(const std::vector<VD_Vector2>& corners, bool closed)
	{
		const int32_t curve = fBuilder.AddPolygon(corners, closed);
		K_Shape* shape = fBuilder.Mesh().AddShape(std::make_unique<K_Shape>(0));
		const int32_t segments = fBuilder.Mesh().Curve(curve)->CountSegments();
		for (int32_t segment = 0; segment < segments; segment++)
			shape->AddEdge(curve, segment);
		return shape;
	}
	K_Point* PointOf(K_Shape* shape, int32_t index)
	{
		shape->CountPoints();
		return fBuilder.Mesh().Point(shape->GetPoint(index));
	}

	MeshBuilder fBuilder;
};

void ExpectVector(float x, float y, const VD_Vector2& v)
{
	EXPECT_NEAR(x, v.x, kTolerance);
	EXPECT_NEAR(y, v.y, kTolerance);
}

// A point through a quad transform: (x, y) taken as (x, y, 1, 1), divided by the third component.
VD_Vector2 ThroughQuad(const VD_Matrix& transform, float x, float y)
{
	float v[4] = {x, y, 1.0f, 1.0f};
	transform.MultiplyVector4(v);
	return VD_Vector2(v[0] / v[2], v[1] / v[2]);
}

TEST_F(KShapeGeometry, BoundsOfNothingAreInsideOut)
{
	K_Shape* shape = fBuilder.Mesh().AddShape(std::make_unique<K_Shape>(0));
	VD_Vector2 minimum;
	VD_Vector2 maximum;
	shape->ShapeBounds(minimum, maximum);
	ExpectVector(1000000.0f, 1000000.0f, minimum);
	ExpectVector(-1000000.0f, -1000000.0f, maximum);
	K_Shape loose(0);
	loose.ShapeBounds(minimum, maximum, 3);
	ExpectVector(1000000.0f, 1000000.0f, minimum);
}

TEST_F(KShapeGeometry, BoundsAndCentreOfASquare)
{
	K_Shape* shape = ShapeOf({{10, 0}, {12, 0}, {12, 2}, {10, 2}}, true);
	VD_Vector2 minimum;
	VD_Vector2 maximum;
	shape->ShapeBounds(minimum, maximum);
	ExpectVector(10.0f, 0.0f, minimum);
	ExpectVector(12.0f, 2.0f, maximum);
	ExpectVector(11.0f, 1.0f, shape->ShapeCenter());

	// A corner keyed elsewhere at frame 10 moves the bounds at that frame only.
	PointOf(shape, 2)->fAnimPos.SetValue(10, VD_Vector2(20.0f, 2.0f));
	shape->ShapeBounds(minimum, maximum, 10);
	EXPECT_NEAR(20.0f, maximum.x, kTolerance);
	shape->ShapeBounds(minimum, maximum);
	EXPECT_NEAR(12.0f, maximum.x, kTolerance);
	ExpectVector(11.0f, 1.0f, shape->ShapeCenter());
}

TEST_F(KShapeGeometry, EffectHandles)
{
	K_Shape* line = ShapeOf({{0, 0}, {4, 0}}, false);
	ExpectVector(2.0f, 0.0f, line->EffectHandle1());
	// A flat box takes its width.
	ExpectVector(2.0f, 2.0f, line->EffectHandle2());

	K_Shape* tall = ShapeOf({{0, 0}, {1, 0}, {1, 6}}, false);
	tall->fEffectOffset.SetCurValue(VD_Vector2(1.0f, 1.0f));
	tall->fEffectScale.SetCurValue(2.0f);
	tall->fEffectRotation.SetCurValue(static_cast<float>(M_PI / 2));
	ExpectVector(1.5f, 4.0f, tall->EffectHandle1());
	// The height, turned a quarter.
	ExpectVector(-4.5f, 4.0f, tall->EffectHandle2());

	K_Shape* dot = ShapeOf({{3, 3}, {3, 3}}, false);
	ExpectVector(3.0f, 3.0005f, dot->EffectHandle2());
}

TEST_F(KShapeGeometry, UncolouredPointsGiveTheBaseColour)
{
	K_Shape* shape = ShapeOf({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, true);
	shape->fMyStyle.fFillCol.SetCurValue(VD_ColorVector(0.2f, 0.4f, 0.6f, 1.0f));
	const rgb_color base = shape->fMyStyle.fFillCol.CurRGB();
	for (const VD_Vector2& at : {VD_Vector2(1, 1), VD_Vector2(0, 0), VD_Vector2(5, -3)}) {
		const rgb_color color = shape->ColorAtPoint(at);
		EXPECT_NEAR(base.r, color.r, 1);
		EXPECT_NEAR(base.g, color.g, 1);
		EXPECT_NEAR(base.b, color.b, 1);
		EXPECT_NEAR(base.a, color.a, 1);
	}
}

TEST_F(KShapeGeometry, BaseColourComesFromDefiningStyles)
{
	K_Shape shape(0);
	shape.fMyStyle.fFillCol.SetCurValue(VD_ColorVector(1, 0, 0, 1));
	shape.fMyStyle.fLineCol.SetCurValue(VD_ColorVector(0, 0, 1, 1));
	EXPECT_EQ(255, shape.ColorAtPoint(VD_Vector2()).r);

	K_Style first(0);
	first.fFillCol.SetCurValue(VD_ColorVector(0, 1, 0, 1));
	K_Style second(0);
	second.fFillCol.SetCurValue(VD_ColorVector(0, 0, 0, 1));
	second.fDefineFillCol = false;
	shape.fInheritedStyle = &first;
	shape.fInheritedStyle2 = &second;
	EXPECT_EQ(255, shape.ColorAtPoint(VD_Vector2()).g) << "the second defines no fill";
	second.fDefineFillCol = true;
	EXPECT_EQ(0, shape.ColorAtPoint(VD_Vector2()).g) << "the second wins";
	shape.fMyStyle.fDefineFillCol = true;
	EXPECT_EQ(255, shape.ColorAtPoint(VD_Vector2()).r) << "the own style defines it";

	shape.fHasFill = false;
	second.fLineCol.SetCurValue(VD_ColorVector(0, 1, 0, 1));
	EXPECT_EQ(255, shape.ColorAtPoint(VD_Vector2()).g) << "the second style's line colour";
	shape.fMyStyle.fDefineLineCol = true;
	EXPECT_EQ(255, shape.ColorAtPoint(VD_Vector2()).b);
	EXPECT_EQ(0, shape.ColorAtPoint(VD_Vector2()).g);
}

TEST_F(KShapeGeometry, ColouredCornerDominatesNearby)
{
	K_Shape* shape = ShapeOf({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, true);
	shape->fMyStyle.fFillCol.SetCurValue(VD_ColorVector(1, 1, 1, 1));
	K_Point* corner = PointOf(shape, 0);
	corner->fColored = true;
	corner->fColor.SetCurValue(VD_ColorVector(1, 0, 0, 1));
	const rgb_color nearCorner = shape->ColorAtPoint(corner->fPos);
	EXPECT_GT(nearCorner.r, 250);
	EXPECT_LT(nearCorner.g, 20);
	const VD_Vector2 far = PointOf(shape, 2)->fPos;
	const rgb_color farCorner = shape->ColorAtPoint(far);
	EXPECT_GT(farCorner.g, 240);
	EXPECT_TRUE(shape->HasPointColors());
}

TEST_F(KShapeGeometry, PointWidths)
{
	K_Shape* shape = ShapeOf({{0, 0}, {2, 0}, {2, 2}}, true);
	EXPECT_FLOAT_EQ(1.0f, shape->AveragePointWidth());
	EXPECT_FALSE(shape->HasVariableWidth());
	PointOf(shape, 1)->fWidth.SetCurValue(1.0005f);
	EXPECT_FALSE(shape->HasVariableWidth());
	PointOf(shape, 2)->fWidth.SetCurValue(1.0015f);
	EXPECT_TRUE(shape->HasVariableWidth());
	PointOf(shape, 2)->fWidth.SetCurValue(4.0f);
	PointOf(shape, 1)->fWidth.SetCurValue(1.0f);
	EXPECT_FLOAT_EQ(2.0f, shape->AveragePointWidth());

	K_Shape empty(0);
	EXPECT_FLOAT_EQ(1.0f, empty.AveragePointWidth());
	EXPECT_FALSE(empty.HasVariableWidth());
}

TEST_F(KShapeGeometry, ConcavityOfSingleCurveOutlines)
{
	K_Shape* square = ShapeOf({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, true);
	ASSERT_TRUE(square->IsSingleCurve());
	EXPECT_FALSE(square->IsConcave());
	K_Shape* dart = ShapeOf({{0, 0}, {4, 0}, {2, 1}, {2, 4}}, true);
	ASSERT_TRUE(dart->IsSingleCurve());
	EXPECT_TRUE(dart->IsConcave());
	EXPECT_FALSE(K_Shape(0).IsConcave());
}

class KShapeQuad : public KShapeGeometry {
protected:
	void SetUp() override { fQuad = ShapeOf({{0, 0}, {4, 0}, {4, 2}, {0, 2}}, true); }

	K_Shape* fQuad = nullptr;
};

TEST_F(KShapeQuad, CornersInOrder)
{
	EXPECT_TRUE(fQuad->IsQuad());
	K_Point* corners[4];
	fQuad->CountPoints();
	fQuad->GetQuadCorners(corners);
	const K_Curve* curve = fBuilder.Mesh().Curve(0);
	for (int32_t i = 0; i < 4; i++)
		EXPECT_EQ(curve->Point(i), corners[i]) << i;
	fQuad->fHasFill = false;
	EXPECT_FALSE(fQuad->IsQuad());
}

TEST_F(KShapeQuad, CornersAcrossSeveralCurves)
{
	// Four two-point curves around a rectangle, added out of order.
	MeshBuilder& b = fBuilder;
	const int32_t p0 = b.AddPoint(0, 10);
	const int32_t p1 = b.AddPoint(3, 10);
	const int32_t p2 = b.AddPoint(3, 12);
	const int32_t p3 = b.AddPoint(0, 12);
	const int32_t c01 = b.AddCurve({p0, p1}, false);
	const int32_t c23 = b.AddCurve({p2, p3}, false);
	const int32_t c12 = b.AddCurve({p1, p2}, false);
	const int32_t c30 = b.AddCurve({p3, p0}, false);
	K_Shape* shape = b.Mesh().AddShape(std::make_unique<K_Shape>(0));
	for (int32_t curve : {c01, c23, c30, c12})
		shape->AddEdge(curve, 0);
	ASSERT_TRUE(shape->IsQuad());
	K_Point* corners[4];
	shape->GetQuadCorners(corners);
	EXPECT_EQ(b.Mesh().Point(p0), corners[0]);
	EXPECT_EQ(b.Mesh().Point(p1), corners[1]);
	EXPECT_EQ(b.Mesh().Point(p2), corners[2]);
	EXPECT_EQ(b.Mesh().Point(p3), corners[3]);

	shape->RecordQuadCorners();
	EXPECT_TRUE(shape->QuadCornersShared()) << "every corner ends two curves";
}

TEST_F(KShapeQuad, UnmovedQuadHasTheIdentityTransform)
{
	fQuad->RecordQuadCorners();
	VD_Matrix transform;
	ASSERT_TRUE(fQuad->GetQuadTransform(transform));
	EXPECT_FALSE(fQuad->QuadCornersShared());
	ExpectVector(1.0f, 1.5f, ThroughQuad(transform, 1.0f, 1.5f));
	ExpectVector(4.0f, 2.0f, ThroughQuad(transform, 4.0f, 2.0f));
}

TEST_F(KShapeQuad, MovedCornerIsCarriedOver)
{
	K_Point* corner = PointOf(fQuad, 2);
	corner->fPos = VD_Vector2(6.0f, 3.0f);
	fQuad->RecordQuadCorners();
	VD_Matrix transform;
	ASSERT_TRUE(fQuad->GetQuadTransform(transform));
	ExpectVector(6.0f, 3.0f, ThroughQuad(transform, 4.0f, 2.0f));
	ExpectVector(0.0f, 0.0f, ThroughQuad(transform, 0.0f, 0.0f));
	ExpectVector(4.0f, 0.0f, ThroughQuad(transform, 4.0f, 0.0f));
}

TEST_F(KShapeQuad, CornerDraggedAcrossTheQuadIsInvalid)
{
	PointOf(fQuad, 2)->fPos = VD_Vector2(-8.0f, -6.0f);
	fQuad->RecordQuadCorners();
	VD_Matrix transform;
	EXPECT_FALSE(fQuad->GetQuadTransform(transform));
	EXPECT_FALSE(fQuad->QuadTransformValid());
}

TEST_F(KShapeQuad, TriangleWithSharedCornerIsMarked)
{
	K_Shape* triangle = ShapeOf({{10, 0}, {12, 0}, {11, 2}}, true);
	triangle->RecordQuadCorners();
	EXPECT_FALSE(triangle->QuadCornersShared());
	// A second curve through one corner.
	K_Point* corner = PointOf(triangle, 0);
	const int32_t id = fBuilder.Mesh().PointID(corner);
	const int32_t other = fBuilder.AddPoint(9.0f, -1.0f);
	fBuilder.AddCurve({other, id}, false);
	triangle->RecordQuadCorners();
	EXPECT_TRUE(triangle->QuadCornersShared());
	VD_Matrix transform;
	EXPECT_FALSE(triangle->GetQuadTransform(transform));
}

} // namespace
