#include "vd_base/foundation/vd_vector3.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

constexpr float kVector3Pi = 3.14159265f;

void ExpectNear(const VD_Vector3& v, float x, float y, float z, float tolerance = 1e-6f)
{
	EXPECT_NEAR(v.x, x, tolerance);
	EXPECT_NEAR(v.y, y, tolerance);
	EXPECT_NEAR(v.z, z, tolerance);
}

TEST(VD_Vector3, CrossIsRightHanded)
{
	const VD_Vector3 x(1.0f, 0.0f, 0.0f);
	const VD_Vector3 y(0.0f, 1.0f, 0.0f);
	ExpectNear(x.Cross(y), 0.0f, 0.0f, 1.0f);
	ExpectNear(y.Cross(x), 0.0f, 0.0f, -1.0f);
	EXPECT_FLOAT_EQ(VD_Vector3(1.0f, 2.0f, 3.0f).Dot(VD_Vector3(4.0f, -5.0f, 6.0f)), 12.0f);
}

TEST(VD_Vector3, NormOfShortVectorIsZAxis)
{
	ExpectNear(VD_Vector3().Norm(), 0.0f, 0.0f, 1.0f, 0.0f);
	ExpectNear(VD_Vector3(1e-7f, 0.0f, 0.0f).Norm(), 0.0f, 0.0f, 1.0f, 0.0f);
	VD_Vector3 v(0.0f, 3.0f, 4.0f);
	v.NormMe();
	ExpectNear(v, 0.0f, 0.6f, 0.8f);
}

TEST(VD_Vector3, GetOrthogonalsGivesAnOrthonormalPair)
{
	const VD_Vector3 cases[] = {
	    VD_Vector3(1.0f, 0.0f, 0.0f),
	    VD_Vector3(0.0f, -2.0f, 0.0f),
	    VD_Vector3(0.0f, 0.0f, 5.0f),
	    VD_Vector3(1.0f, 2.0f, 3.0f),
	    VD_Vector3(-3.0f, 1.0f, 0.5f),
	    VD_Vector3(2.0f, 2.0f, 2.0f),
	};
	for (const VD_Vector3& v : cases) {
		VD_Vector3 a;
		VD_Vector3 b;
		v.GetOrthogonals(a, b);
		EXPECT_NEAR(a.Mag(), 1.0f, 1e-5f);
		EXPECT_NEAR(b.Mag(), 1.0f, 1e-5f);
		EXPECT_NEAR(a.Dot(v), 0.0f, 1e-5f);
		EXPECT_NEAR(b.Dot(v), 0.0f, 1e-5f);
		EXPECT_NEAR(a.Dot(b), 0.0f, 1e-5f);
	}
	VD_Vector3 a;
	VD_Vector3 b;
	VD_Vector3().GetOrthogonals(a, b);
	ExpectNear(a, 1.0f, 0.0f, 0.0f, 0.0f);
	ExpectNear(b, 0.0f, 1.0f, 0.0f, 0.0f);
}

TEST(VD_Vector3, RotateAboutEachAxis)
{
	const struct {
		int axis;
		VD_Vector3 from;
		VD_Vector3 to;
	} cases[] = {
	    {0, VD_Vector3(0.0f, 1.0f, 0.0f), VD_Vector3(0.0f, 0.0f, 1.0f)},
	    {1, VD_Vector3(0.0f, 0.0f, 1.0f), VD_Vector3(1.0f, 0.0f, 0.0f)},
	    {2, VD_Vector3(1.0f, 0.0f, 0.0f), VD_Vector3(0.0f, 1.0f, 0.0f)},
	    {3, VD_Vector3(1.0f, 2.0f, 3.0f), VD_Vector3(1.0f, 2.0f, 3.0f)},
	    {-1, VD_Vector3(1.0f, 2.0f, 3.0f), VD_Vector3(1.0f, 2.0f, 3.0f)},
	};
	for (const auto& c : cases) {
		VD_Vector3 v = c.from;
		v.Rotate(c.axis, kVector3Pi / 2.0f);
		ExpectNear(v, c.to.x, c.to.y, c.to.z);
	}
}

TEST(VD_Vector3, Operators)
{
	VD_Vector3 a(1.0f, 2.0f, 3.0f);
	const VD_Vector3 b(0.5f, -1.0f, 2.0f);
	ExpectNear(a + b, 1.5f, 1.0f, 5.0f, 0.0f);
	ExpectNear(a - b, 0.5f, 3.0f, 1.0f, 0.0f);
	ExpectNear(a * 2.0f, 2.0f, 4.0f, 6.0f, 0.0f);
	ExpectNear(a / 2.0f, 0.5f, 1.0f, 1.5f, 0.0f);
	const VD_Vector3 returned = (a += b);
	ExpectNear(returned, 1.5f, 1.0f, 5.0f, 0.0f);
	a -= b;
	a *= 4.0f;
	a /= 2.0f;
	ExpectNear(a, 2.0f, 4.0f, 6.0f, 0.0f);
}

} // namespace
