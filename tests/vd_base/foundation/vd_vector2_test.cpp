#include "vd_base/foundation/vd_vector2.h"

#include <cmath>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_vector3.h"

namespace {

constexpr float kPi = 3.14159265f;

TEST(VD_Vector2, NewVectorIsZeroAndSetReturnsCopy)
{
	VD_Vector2 v;
	EXPECT_EQ(v.x, 0.0f);
	EXPECT_EQ(v.y, 0.0f);
	const VD_Vector2 copy = v.Set(3.0f, 4.0f);
	EXPECT_EQ(copy.x, 3.0f);
	EXPECT_EQ(copy.y, 4.0f);
	EXPECT_FLOAT_EQ(v.Mag(), 5.0f);
	EXPECT_FLOAT_EQ(v.SquaredMag(), 25.0f);
}

TEST(VD_Vector2, DotAndCross)
{
	const VD_Vector2 a(2.0f, 3.0f);
	const VD_Vector2 b(-1.0f, 4.0f);
	EXPECT_FLOAT_EQ(a.Dot(b), 10.0f);
	const VD_Vector3 cross = a.Cross(b);
	EXPECT_EQ(cross.x, 0.0f);
	EXPECT_EQ(cross.y, 0.0f);
	EXPECT_FLOAT_EQ(cross.z, 11.0f);
}

TEST(VD_Vector2, NormOfShortVectorPointsUp)
{
	const struct {
		VD_Vector2 v;
		float x, y;
	} cases[] = {
	    {VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f},
	    {VD_Vector2(5e-7f, 0.0f), 0.0f, 1.0f},
	    {VD_Vector2(3.0f, -4.0f), 0.6f, -0.8f},
	    {VD_Vector2(0.0f, -2.0f), 0.0f, -1.0f},
	};
	for (const auto& c : cases) {
		const VD_Vector2 n = c.v.Norm();
		EXPECT_FLOAT_EQ(n.x, c.x);
		EXPECT_FLOAT_EQ(n.y, c.y);
		VD_Vector2 inPlace = c.v;
		const VD_Vector2 returned = inPlace.NormMe();
		EXPECT_FLOAT_EQ(inPlace.x, c.x);
		EXPECT_FLOAT_EQ(returned.y, c.y);
	}
}

TEST(VD_Vector2, RotateAndOrthogonalTurnCounterClockwise)
{
	VD_Vector2 v(1.0f, 0.0f);
	v.Rotate(kPi / 2.0f);
	EXPECT_NEAR(v.x, 0.0f, 1e-6f);
	EXPECT_NEAR(v.y, 1.0f, 1e-6f);
	const VD_Vector2 o = VD_Vector2(2.0f, 5.0f).GetOrthogonal();
	EXPECT_EQ(o.x, -5.0f);
	EXPECT_EQ(o.y, 2.0f);
}

TEST(VD_Vector2, Operators)
{
	VD_Vector2 a(1.0f, 2.0f);
	const VD_Vector2 b(3.0f, -1.0f);
	const VD_Vector2 sum = a + b;
	EXPECT_EQ(sum.x, 4.0f);
	EXPECT_EQ(sum.y, 1.0f);
	const VD_Vector2 scaled = b * 2.0f / 4.0f;
	EXPECT_EQ(scaled.x, 1.5f);
	EXPECT_EQ(scaled.y, -0.5f);
	const VD_Vector2 result = (a -= b);
	EXPECT_EQ(a.x, -2.0f);
	EXPECT_EQ(result.y, 3.0f);
	a *= 3.0f;
	a /= 2.0f;
	EXPECT_EQ(a.x, -3.0f);
	EXPECT_EQ(a.y, 4.5f);
}

} // namespace
