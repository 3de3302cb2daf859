#include "vd_base/foundation/vd_bbox.h"

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

VD_BBox BoxOf(const VD_Vector3& a, const VD_Vector3& b)
{
	VD_BBox box;
	box.AccumulatePoint(a);
	box.AccumulatePoint(b);
	return box;
}

void ExpectCorners(
    const VD_BBox& box, const VD_Vector3& lo, const VD_Vector3& hi, float tolerance = 0.0f)
{
	EXPECT_NEAR(box.fMin.x, lo.x, tolerance);
	EXPECT_NEAR(box.fMin.y, lo.y, tolerance);
	EXPECT_NEAR(box.fMin.z, lo.z, tolerance);
	EXPECT_NEAR(box.fMax.x, hi.x, tolerance);
	EXPECT_NEAR(box.fMax.y, hi.y, tolerance);
	EXPECT_NEAR(box.fMax.z, hi.z, tolerance);
}

TEST(VD_BBox, NewAndClearedBoxesCarryTheSentinels)
{
	VD_BBox box;
	EXPECT_TRUE(box.IsEmpty());
	ExpectCorners(box, VD_Vector3(1e6f, 1e6f, 1e6f), VD_Vector3(-1e6f, -1e6f, -1e6f));
	box.AccumulatePoint(VD_Vector3(1.0f, 2.0f, 3.0f));
	EXPECT_FALSE(box.IsEmpty());
	ExpectCorners(box, VD_Vector3(1.0f, 2.0f, 3.0f), VD_Vector3(1.0f, 2.0f, 3.0f));
	box.Clear();
	EXPECT_TRUE(box.IsEmpty());
	ExpectCorners(box, VD_Vector3(1e6f, 1e6f, 1e6f), VD_Vector3(-1e6f, -1e6f, -1e6f));
}

TEST(VD_BBox, SentinelsTakePartInAccumulation)
{
	// The sentinel is never exceeded: points beyond it keep 1000000 as the minimum.
	const VD_BBox far = BoxOf(VD_Vector3(2e6f, 3e6f, 4e6f), VD_Vector3(5e6f, 5e6f, 5e6f));
	EXPECT_EQ(far.fMin.x, 1e6f);
	EXPECT_EQ(far.fMax.x, 5e6f);

	// An empty box accumulated into another widens it to the sentinels on every axis.
	VD_BBox box = BoxOf(VD_Vector3(0.0f, 0.0f, 0.0f), VD_Vector3(1.0f, 1.0f, 1.0f));
	box.AccumulateBBox(VD_BBox());
	ExpectCorners(box, VD_Vector3(-1e6f, -1e6f, -1e6f), VD_Vector3(1e6f, 1e6f, 1e6f));
}

TEST(VD_BBox, TwoDimensionalAccumulationLeavesZ)
{
	VD_BBox box;
	box.AccumulatePoint(VD_Vector2(-1.0f, 2.0f));
	box.AccumulatePoint(VD_Vector2(3.0f, -4.0f));
	ExpectCorners(box, VD_Vector3(-1.0f, -4.0f, 1e6f), VD_Vector3(3.0f, 2.0f, -1e6f));
	EXPECT_TRUE(box.Contains(VD_Vector2(3.0f, 2.0f)));
	EXPECT_FALSE(box.Contains(VD_Vector2(3.1f, 0.0f)));
	// The 3D test still sees the reversed z range.
	EXPECT_FALSE(box.Contains(VD_Vector3(0.0f, 0.0f, 0.0f)));
	const VD_Vector2 center = box.Center2D();
	EXPECT_EQ(center.x, 1.0f);
	EXPECT_EQ(center.y, -1.0f);
}

TEST(VD_BBox, NormalizeOrdersReversedCorners)
{
	VD_BBox box;
	box.fMin.Set(5.0f, -1.0f, 2.0f);
	box.fMax.Set(1.0f, 4.0f, -3.0f);
	box.Normalize();
	EXPECT_FALSE(box.IsEmpty());
	ExpectCorners(box, VD_Vector3(1.0f, -1.0f, -3.0f), VD_Vector3(5.0f, 4.0f, 2.0f));
}

TEST(VD_BBox, ContainsIncludesBounds)
{
	const VD_BBox box = BoxOf(VD_Vector3(0.0f, 0.0f, 0.0f), VD_Vector3(1.0f, 2.0f, 3.0f));
	EXPECT_TRUE(box.Contains(VD_Vector3(0.0f, 2.0f, 3.0f)));
	EXPECT_TRUE(box.Contains(VD_Vector3(0.5f, 1.0f, 1.5f)));
	EXPECT_FALSE(box.Contains(VD_Vector3(0.5f, 1.0f, 3.5f)));
	const VD_Vector3 center = box.Center();
	EXPECT_EQ(center.z, 1.5f);
}

TEST(VD_BBox, DimensionsAndTies)
{
	const struct {
		VD_Vector3 extent;
		float maxDimension, minDimension;
		int maxAxis;
	} cases[] = {
	    {VD_Vector3(5.0f, 5.0f, 1.0f), 1.0f, 1.0f, 2}, // ties between x and y fall through to z
	    {VD_Vector3(1.0f, 1.0f, 5.0f), 5.0f, 5.0f, 2},
	    {VD_Vector3(4.0f, 2.0f, 3.0f), 4.0f, 2.0f, 0},
	    {VD_Vector3(1.0f, 6.0f, 3.0f), 6.0f, 1.0f, 1},
	};
	for (const auto& c : cases) {
		const VD_BBox box = BoxOf(VD_Vector3(), c.extent);
		EXPECT_EQ(box.MaxDimension(), c.maxDimension);
		EXPECT_EQ(box.MinDimension(), c.minDimension);
		EXPECT_EQ(box.MaxAxis(), c.maxAxis);
	}
	const VD_BBox box = BoxOf(VD_Vector3(), VD_Vector3(2.0f, 7.0f, 100.0f));
	EXPECT_EQ(box.MaxDimension2D(), 7.0f);
	EXPECT_EQ(box.MinDimension2D(), 2.0f);
}

TEST(VD_BBox, TransformByDividesByW)
{
	VD_Matrix m;
	m.Translate(10.0f, 0.0f, 0.0f);
	m.Scale(2.0f, 2.0f, 2.0f);
	// w = 2 everywhere: halves the affine result.
	m.fM[15] = 2.0f;
	VD_BBox box = BoxOf(VD_Vector3(1.0f, 1.0f, 1.0f), VD_Vector3(-1.0f, -1.0f, -1.0f));
	box.TransformBy(m);
	ExpectCorners(box, VD_Vector3(4.0f, -1.0f, -1.0f), VD_Vector3(6.0f, 1.0f, 1.0f), 1e-6f);
}

} // namespace
