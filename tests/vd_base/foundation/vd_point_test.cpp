#include "vd_base/foundation/vd_point.h"

#include <string>

#include <gtest/gtest.h>

namespace {

void ExpectPoint(const VD_Point& point, int32_t x, int32_t y)
{
	EXPECT_EQ(point.x, x);
	EXPECT_EQ(point.y, y);
}

TEST(VD_Point, ConstructSetAndOffset)
{
	VD_Point point;
	ExpectPoint(point, 0, 0);
	point.Set(3, -4);
	ExpectPoint(point, 3, -4);
	point.Offset(-5, 10);
	ExpectPoint(point, -2, 6);
	point.Set(VD_Point(7, 8));
	ExpectPoint(point, 7, 8);
}

TEST(VD_Point, Arithmetic)
{
	const VD_Point a(5, 7);
	const VD_Point b(2, -3);
	ExpectPoint(a + b, 7, 4);
	ExpectPoint(a - b, 3, 10);
	ExpectPoint(a, 5, 7);

	VD_Point c(1, 1);
	c += a;
	ExpectPoint(c, 6, 8);
	c -= b;
	ExpectPoint(c, 4, 11);
}

TEST(VD_Point, IdentityAndDescription)
{
	VD_Point point(1, 2);
	EXPECT_STREQ(point.ClassName(), "VD_Point");
	EXPECT_TRUE(point.IsKindOf("VD_Point"));
	EXPECT_TRUE(point.IsKindOf("VD_Object"));
	EXPECT_FALSE(point.IsKindOf("VD_Rect"));
	EXPECT_FALSE(point.IsKindOf(nullptr));
	EXPECT_EQ(std::string(point.Describe()).rfind("VD_Point (", 0), 0u);
}

TEST(VD_Point, CopyTakesCoordinatesOnly)
{
	VD_Point source(9, -9);
	const std::string sourceText = source.Describe();
	VD_Point target(1, 1);
	const std::string before = target.Describe();
	target = source;
	ExpectPoint(target, 9, -9);
	// The description names the object itself, not the one copied from.
	EXPECT_EQ(std::string(target.Describe()), before);
	EXPECT_NE(std::string(target.Describe()), sourceText);

	const VD_Point copy(source);
	ExpectPoint(copy, 9, -9);
	EXPECT_NE(std::string(copy.Describe()), sourceText);
}

} // namespace
