#include "vd_base/foundation/vd_rect.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_point.h"

namespace {

void ExpectRect(const VD_Rect& rect, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
	EXPECT_EQ(rect.left, left);
	EXPECT_EQ(rect.top, top);
	EXPECT_EQ(rect.right, right);
	EXPECT_EQ(rect.bottom, bottom);
}

TEST(VD_Rect, NewRectIsOnePixelAtTheOrigin)
{
	const VD_Rect rect;
	ExpectRect(rect, 0, 0, 0, 0);
	EXPECT_EQ(rect.Width(), 1);
	EXPECT_EQ(rect.Height(), 1);
	EXPECT_TRUE(rect.IsOnePixel());
	EXPECT_TRUE(rect.Contains(rect.LeftTop()));
	EXPECT_TRUE(rect.Contains(rect.RightBottom()));
	EXPECT_FALSE(rect.Contains(VD_Point(1, 0)));
}

TEST(VD_Rect, SizeAndCorners)
{
	VD_Rect rect(2, 3, 11, 7);
	EXPECT_EQ(rect.Width(), 10);
	EXPECT_EQ(rect.Height(), 5);
	EXPECT_FALSE(rect.IsOnePixel());
	const VD_Point size = rect.Size();
	EXPECT_EQ(size.x, 10);
	EXPECT_EQ(size.y, 5);
	const VD_Point corners[]
	    = {rect.LeftTop(), rect.RightTop(), rect.LeftBottom(), rect.RightBottom()};
	const int32_t expected[][2] = {{2, 3}, {11, 3}, {2, 7}, {11, 7}};
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(corners[i].x, expected[i][0]) << i;
		EXPECT_EQ(corners[i].y, expected[i][1]) << i;
		EXPECT_TRUE(rect.Contains(corners[i])) << i;
	}
	rect.Set(-1, -1, -1, -1);
	EXPECT_TRUE(rect.IsOnePixel());
	// Extreme edges wrap instead of overflowing.
	rect.Set(INT32_MIN, 0, INT32_MAX, 0);
	EXPECT_EQ(rect.Width(), 0);
}

TEST(VD_Rect, Normalize)
{
	VD_Rect rect(10, 20, 0, 5);
	rect.Normalize();
	ExpectRect(rect, 0, 5, 10, 20);
	rect.Normalize();
	ExpectRect(rect, 0, 5, 10, 20);
}

TEST(VD_Rect, ContainsIsInclusive)
{
	const VD_Rect rect(0, 0, 10, 10);
	struct Case {
		int32_t x, y;
		bool inside;
	};
	const Case points[] = {{0, 0, true}, {10, 10, true}, {5, 10, true}, {-1, 5, false},
	    {11, 5, false}, {5, -1, false}, {5, 11, false}};
	for (const Case& c : points)
		EXPECT_EQ(rect.Contains(VD_Point(c.x, c.y)), c.inside) << c.x << "," << c.y;

	EXPECT_TRUE(rect.Contains(VD_Rect(0, 0, 10, 10)));
	EXPECT_TRUE(rect.Contains(VD_Rect(2, 3, 4, 5)));
	EXPECT_FALSE(rect.Contains(VD_Rect(2, 3, 11, 5)));
	EXPECT_FALSE(rect.Contains(VD_Rect(-1, 3, 4, 5)));
}

TEST(VD_Rect, IntersectsNormalisesACopy)
{
	const VD_Rect rect(0, 0, 10, 10);
	VD_Rect reversed(12, 5, 3, 20);
	EXPECT_TRUE(rect.Intersects(reversed));
	ExpectRect(reversed, 12, 5, 3, 20);
	EXPECT_TRUE(rect.Intersects(VD_Rect(10, 10, 20, 20))); // shares one corner pixel
	EXPECT_FALSE(rect.Intersects(VD_Rect(11, 0, 20, 10)));
	EXPECT_FALSE(rect.Intersects(VD_Rect(0, -5, 10, -1)));
}

TEST(VD_Rect, IntersectClipsTheArgument)
{
	const VD_Rect rect(0, 0, 10, 10);
	VD_Rect other(12, 5, 3, 20);
	EXPECT_TRUE(rect.Intersect(other));
	ExpectRect(other, 3, 5, 10, 10);

	VD_Rect apart(20, 20, 30, 30);
	EXPECT_FALSE(rect.Intersect(apart));
	ExpectRect(apart, 20, 20, 30, 30);

	VD_Rect apartReversed(30, 30, 20, 20);
	EXPECT_FALSE(rect.Intersect(apartReversed));
	ExpectRect(apartReversed, 20, 20, 30, 30);

	VD_Rect covering(-5, -5, 50, 50);
	EXPECT_TRUE(rect.Intersect(covering));
	ExpectRect(covering, 0, 0, 10, 10);
}

TEST(VD_Rect, UnionInsetOffsetMoveTo)
{
	VD_Rect rect(0, 0, 10, 10);
	rect.Union(VD_Rect(5, -3, 20, 4));
	ExpectRect(rect, 0, -3, 20, 10);

	rect.Set(0, 0, 10, 10);
	rect.Inset(2, 3);
	ExpectRect(rect, 2, 3, 8, 7);
	rect.Inset(-2, -3);
	ExpectRect(rect, 0, 0, 10, 10);

	rect.Offset(-4, 6);
	ExpectRect(rect, -4, 6, 6, 16);

	rect.Set(1, 2, 3, 8);
	rect.MoveTo(5, 5);
	ExpectRect(rect, 5, 5, 7, 11);
}

struct ClipCase {
	const char* name;
	int32_t x1, y1, x2, y2;
	bool visible;
	int32_t cx1, cy1, cx2, cy2; // checked only when visible
};

TEST(VD_Rect, ClipLineIntegers)
{
	const VD_Rect rect(0, 0, 9, 9);
	const ClipCase cases[] = {
	    // The right edge moves the second point to (9, 10) (9.5 rounded up), the bottom edge
	    // then to (7, 9).
	    {"through two edges", -10, 0, 10, 10, true, 0, 5, 7, 9},
	    {"inside", 1, 2, 8, 7, true, 1, 2, 8, 7},
	    {"reversed", 10, 10, -10, 0, true, 7, 9, 0, 5},
	    {"across horizontally", -5, 4, 20, 4, true, 0, 4, 9, 4},
	    {"across vertically", 3, -5, 3, 20, true, 3, 0, 3, 9},
	    // Both ends left of the left edge.
	    {"wholly left", -5, -5, -1, 20, false, 0, 0, 0, 0},
	    {"wholly below", 0, 10, 9, 30, false, 0, 0, 0, 0},
	    {"wholly right", 10, 0, 12, 9, false, 0, 0, 0, 0},
	    {"wholly above", 0, -1, 9, -1, false, 0, 0, 0, 0},
	    // Halves round away from zero: the left edge gives y = -0.5, which becomes -1, and the
	    // top edge then gives x = 0.5, which becomes 1.
	    {"half away from zero", -1, -2, 1, 1, true, 1, 0, 1, 1},
	};
	for (const ClipCase& c : cases) {
		VD_Point from(c.x1, c.y1);
		VD_Point to(c.x2, c.y2);
		EXPECT_EQ(rect.ClipLine(from, to), c.visible) << c.name;
		if (!c.visible)
			continue;
		EXPECT_EQ(from.x, c.cx1) << c.name;
		EXPECT_EQ(from.y, c.cy1) << c.name;
		EXPECT_EQ(to.x, c.cx2) << c.name;
		EXPECT_EQ(to.y, c.cy2) << c.name;
	}
}

TEST(VD_Rect, ClipLineFloats)
{
	const VD_Rect rect(0, 0, 9, 9);
	float x1 = -10, y1 = 0, x2 = 10, y2 = 10;
	EXPECT_TRUE(rect.ClipLine(x1, y1, x2, y2));
	EXPECT_FLOAT_EQ(x1, 0);
	EXPECT_FLOAT_EQ(y1, 5);
	EXPECT_FLOAT_EQ(x2, 8);
	EXPECT_FLOAT_EQ(y2, 9);

	float a = -5, b = -5, c = -1, d = 20;
	EXPECT_FALSE(rect.ClipLine(a, b, c, d));

	// Every clipped end of a visible segment lies on or inside the edges.
	for (int i = 0; i < 200; i++) {
		float px = static_cast<float>((i * 37) % 41 - 15);
		float py = static_cast<float>((i * 53) % 43 - 17);
		float qx = static_cast<float>((i * 29) % 47 - 19);
		float qy = static_cast<float>((i * 31) % 39 - 14);
		if (!rect.ClipLine(px, py, qx, qy))
			continue;
		for (const float v : {px, py, qx, qy}) {
			EXPECT_GE(v, -1e-3f) << i;
			EXPECT_LE(v, 9 + 1e-3f) << i;
		}
	}
}

TEST(VD_Rect, IdentityAndDescription)
{
	VD_Rect rect(1, 2, 3, 4);
	EXPECT_STREQ(rect.ClassName(), "VD_Rect");
	EXPECT_TRUE(rect.IsKindOf("VD_Rect"));
	EXPECT_TRUE(rect.IsKindOf("VD_Object"));
	EXPECT_FALSE(rect.IsKindOf("VD_Point"));
	EXPECT_FALSE(rect.IsKindOf(nullptr));

	char expected[128];
	std::snprintf(expected, sizeof expected,
	    "VD_Rect (%p) { left = 1, top = 2, right = 3, bottom = 4 }", static_cast<void*>(&rect));
	EXPECT_STREQ(rect.Describe(), expected);
	rect.Offset(10, 10);
	std::snprintf(expected, sizeof expected,
	    "VD_Rect (%p) { left = 11, top = 12, right = 13, bottom = 14 }", static_cast<void*>(&rect));
	EXPECT_STREQ(rect.Describe(), expected);
}

TEST(VD_Rect, CopyTakesEdgesOnly)
{
	const VD_Rect source(1, 2, 3, 4);
	VD_Rect target;
	target = source;
	ExpectRect(target, 1, 2, 3, 4);
	char expected[128];
	std::snprintf(expected, sizeof expected,
	    "VD_Rect (%p) { left = 1, top = 2, right = 3, bottom = 4 }", static_cast<void*>(&target));
	EXPECT_STREQ(target.Describe(), expected);

	const VD_Rect copy(source);
	ExpectRect(copy, 1, 2, 3, 4);
}

} // namespace
