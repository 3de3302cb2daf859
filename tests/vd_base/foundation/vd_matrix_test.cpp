#include "vd_base/foundation/vd_matrix.h"

#include <cmath>
#include <cstdio>
#include <random>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

constexpr float kMatrixPi = 3.14159265f;

void ExpectMatrixNear(const VD_Matrix& m, const float expected[16], float tolerance)
{
	for (int i = 0; i < 16; i++)
		EXPECT_NEAR(m.fM[i], expected[i], tolerance) << "element " << i;
}

void ExpectIdentity(const VD_Matrix& m, float tolerance)
{
	const VD_Matrix identity;
	ExpectMatrixNear(m, identity.fM, tolerance);
}

VD_Matrix MatrixOf(const float values[16])
{
	VD_Matrix m;
	for (int i = 0; i < 16; i++)
		m.fM[i] = values[i];
	return m;
}

TEST(VD_Matrix, NewMatrixIsIdentityAndLayoutIsColumnMajor)
{
	VD_Matrix m;
	ExpectIdentity(m, 0.0f);
	m.Translate(1.0f, 2.0f, 3.0f);
	EXPECT_EQ(m.fM[12], 1.0f);
	EXPECT_EQ(m.fM[13], 2.0f);
	EXPECT_EQ(m.fM[14], 3.0f);
	VD_Matrix copy;
	copy.Set(m);
	ExpectMatrixNear(copy, m.fM, 0.0f);
	copy.Identity();
	ExpectIdentity(copy, 0.0f);
}

TEST(VD_Matrix, AppliedTransformsActFirst)
{
	// M = T x S: a point is scaled, then translated.
	VD_Matrix m;
	m.Translate(10.0f, 0.0f, 0.0f);
	m.Scale(2.0f, 3.0f, 4.0f);
	VD_Vector3 p(1.0f, 1.0f, 1.0f);
	m.TransformPoint3(p);
	EXPECT_FLOAT_EQ(p.x, 12.0f);
	EXPECT_FLOAT_EQ(p.y, 3.0f);
	EXPECT_FLOAT_EQ(p.z, 4.0f);

	VD_Matrix other;
	other.Scale(2.0f, 3.0f, 4.0f);
	other.Translate(10.0f, 0.0f, 0.0f);
	VD_Vector3 q(1.0f, 1.0f, 1.0f);
	other.TransformPoint3(q);
	EXPECT_FLOAT_EQ(q.x, 22.0f);
}

TEST(VD_Matrix, RotationsAreRightHanded)
{
	const struct {
		int axis;
		VD_Vector3 from;
		VD_Vector3 to;
	} cases[] = {
	    {0, VD_Vector3(0.0f, 1.0f, 0.0f), VD_Vector3(0.0f, 0.0f, 1.0f)},
	    {1, VD_Vector3(0.0f, 0.0f, 1.0f), VD_Vector3(1.0f, 0.0f, 0.0f)},
	    {2, VD_Vector3(1.0f, 0.0f, 0.0f), VD_Vector3(0.0f, 1.0f, 0.0f)},
	    {7, VD_Vector3(1.0f, 2.0f, 3.0f), VD_Vector3(1.0f, 2.0f, 3.0f)},
	};
	for (const auto& c : cases) {
		VD_Matrix m;
		m.Rotate(c.axis, kMatrixPi / 2.0f);
		VD_Vector3 p = c.from;
		m.TransformPoint3(p);
		EXPECT_NEAR(p.x, c.to.x, 1e-6f) << "axis " << c.axis;
		EXPECT_NEAR(p.y, c.to.y, 1e-6f) << "axis " << c.axis;
		EXPECT_NEAR(p.z, c.to.z, 1e-6f) << "axis " << c.axis;
		// The matrix rotation agrees with the vector's own.
		VD_Vector3 v = c.from;
		v.Rotate(c.axis, kMatrixPi / 2.0f);
		EXPECT_NEAR(v.x, p.x, 1e-6f);
		EXPECT_NEAR(v.y, p.y, 1e-6f);
		EXPECT_NEAR(v.z, p.z, 1e-6f);
	}
}

TEST(VD_Matrix, Shear)
{
	VD_Matrix m;
	m.ApplyShear(0, 2.0f, 3.0f);
	VD_Vector3 p(1.0f, 1.0f, 1.0f);
	m.TransformPoint3(p);
	EXPECT_FLOAT_EQ(p.y, 3.0f);
	EXPECT_FLOAT_EQ(p.z, 4.0f);

	VD_Matrix n;
	n.ApplyShear(1, 2.0f, 3.0f);
	VD_Vector3 q(1.0f, 1.0f, 1.0f);
	n.TransformPoint3(q);
	EXPECT_FLOAT_EQ(q.x, 3.0f);
	EXPECT_FLOAT_EQ(q.z, 4.0f);

	VD_Matrix none;
	none.ApplyShear(2, 2.0f, 3.0f);
	ExpectIdentity(none, 0.0f);
}

TEST(VD_Matrix, InvertIdentityAndGeneralMatrix)
{
	VD_Matrix identity;
	identity.Invert();
	ExpectIdentity(identity, 0.0f);

	VD_Matrix m;
	m.Translate(3.0f, -2.0f, 5.0f);
	m.Rotate(0, 0.3f);
	m.Rotate(1, -1.1f);
	m.Scale(2.0f, 0.5f, 4.0f);
	m.ApplyShear(0, 0.25f, -0.5f);
	VD_Matrix inverse(m);
	inverse.Invert();
	VD_Matrix product(m);
	product.Multiply(inverse);
	ExpectIdentity(product, 1e-5f);
	EXPECT_NEAR(m.Determinant() * inverse.Determinant(), 1.0f, 1e-5f);
}

TEST(VD_Matrix, DeterminantByCofactors)
{
	const float values[16] = {2, 0, 0, 0, 1, 3, 0, 0, 4, 5, 6, 0, 7, 8, 9, 10};
	EXPECT_FLOAT_EQ(MatrixOf(values).Determinant(), 360.0f);
	const float swapped[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
	EXPECT_FLOAT_EQ(MatrixOf(swapped).Determinant(), -1.0f);
}

TEST(VD_Matrix, InvertOfSingularMatrixLeavesTheAdjugate)
{
	// Third column twice the first: rank 3, so the adjugate is not zero.
	const float values[16] = {1, 2, 3, 0, 0, 1, 4, 0, 2, 4, 6, 0, 0, 0, 0, 1};
	const VD_Matrix singular = MatrixOf(values);
	ASSERT_EQ(singular.Determinant(), 0.0f);
	VD_Matrix adjugate(singular);
	adjugate.Invert();
	bool anyNonZero = false;
	for (float v : adjugate.fM)
		anyNonZero = anyNonZero || v != 0.0f;
	EXPECT_TRUE(anyNonZero);
	// M x adj(M) = det(M) I = 0.
	VD_Matrix product(singular);
	product.Multiply(adjugate);
	const float zero[16] = {};
	ExpectMatrixNear(product, zero, 1e-5f);
}

TEST(VD_Matrix, PerspectiveMapsNearToPlusOneAndFarToMinusOne)
{
	VD_Matrix m;
	m.Perspective(kMatrixPi / 2.0f, 1.0f, 100.0f, 2.0f);
	EXPECT_NEAR(m.fM[0], 0.5f, 1e-6f);
	EXPECT_NEAR(m.fM[5], 1.0f, 1e-6f);
	EXPECT_EQ(m.fM[11], -1.0f);
	EXPECT_EQ(m.fM[15], 0.0f);
	VD_Vector3 nearPoint(0.0f, 0.0f, -1.0f);
	m.Transform(nearPoint);
	EXPECT_NEAR(nearPoint.z, 1.0f, 1e-5f);
	VD_Vector3 farPoint(0.0f, 0.0f, -100.0f);
	m.Transform(farPoint);
	EXPECT_NEAR(farPoint.z, -1.0f, 1e-5f);
}

TEST(VD_Matrix, LookAtPutsTheTargetAheadOnMinusZ)
{
	std::mt19937 random(20240611);
	std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
	for (int i = 0; i < 50; i++) {
		const VD_Vector3 eye(coordinate(random), coordinate(random), coordinate(random));
		const VD_Vector3 target(coordinate(random), coordinate(random), coordinate(random));
		VD_Matrix m;
		m.LookAt(eye, target);
		VD_Vector3 p = target;
		m.TransformPoint3(p);
		const float distance = (target - eye).Mag();
		EXPECT_NEAR(p.x, 0.0f, 1e-4f);
		EXPECT_NEAR(p.y, 0.0f, 1e-4f);
		EXPECT_NEAR(p.z, -distance, 1e-4f);
		VD_Vector3 e = eye;
		m.TransformPoint3(e);
		EXPECT_NEAR(e.Mag(), 0.0f, 1e-4f);
	}
}

TEST(VD_Matrix, ProjectiveTransformOfVector3)
{
	VD_Matrix m;
	m.fM[15] = 4.0f;
	VD_Vector3 p(2.0f, 4.0f, 8.0f);
	EXPECT_FLOAT_EQ(m.Transform(p), 0.25f);
	EXPECT_FLOAT_EQ(p.x, 0.5f);
	EXPECT_FLOAT_EQ(p.z, 2.0f);

	// w near 0 scales by 10.
	VD_Matrix flat;
	flat.fM[15] = 0.0f;
	VD_Vector3 q(1.0f, 2.0f, 3.0f);
	EXPECT_EQ(flat.Transform(q), 10.0f);
	EXPECT_FLOAT_EQ(q.y, 20.0f);
}

TEST(VD_Matrix, ProjectiveTransformOfVector2BehindTheCamera)
{
	VD_Matrix m;
	m.Scale(1e30f, 1e30f, 1.0f);
	m.fM[15] = -1.0f;
	VD_Vector2 p(5.0f, -5.0f);
	m.Transform(p);
	EXPECT_EQ(p.x, 1e30f);
	EXPECT_EQ(p.y, -1e30f);

	VD_Matrix small;
	small.fM[15] = -2.0f;
	VD_Vector2 q(1e-3f, 2e-3f);
	small.Transform(q);
	EXPECT_FLOAT_EQ(q.x, 1000.0f);
	EXPECT_FLOAT_EQ(q.y, 2000.0f);

	VD_Matrix ahead;
	ahead.Translate(1.0f, 1.0f, 0.0f);
	ahead.fM[15] = 2.0f;
	VD_Vector2 r(3.0f, 5.0f);
	ahead.Transform(r);
	EXPECT_FLOAT_EQ(r.x, 2.0f);
	EXPECT_FLOAT_EQ(r.y, 3.0f);
}

TEST(VD_Matrix, BoxTransformIsAffine)
{
	VD_Matrix m;
	m.Rotate(2, kMatrixPi / 4.0f);
	m.fM[15] = 2.0f; // ignored: no perspective division
	VD_BBox box;
	box.AccumulatePoint(VD_Vector3(-1.0f, -1.0f, 0.0f));
	box.AccumulatePoint(VD_Vector3(1.0f, 1.0f, 2.0f));
	m.Transform(box);
	const float r = std::sqrt(2.0f);
	EXPECT_NEAR(box.fMin.x, -r, 1e-5f);
	EXPECT_NEAR(box.fMax.y, r, 1e-5f);
	EXPECT_NEAR(box.fMax.z, 2.0f, 1e-6f);
}

TEST(VD_Matrix, ScaleValueFlipAndVector4)
{
	VD_Matrix m;
	m.Scale(-1.0f, 2.0f, 5.0f);
	EXPECT_FLOAT_EQ(m.ScaleValue(), 2.0f);
	EXPECT_TRUE(m.IsFlipped());
	VD_Matrix n;
	EXPECT_FALSE(n.IsFlipped());
	m.Translate(1.0f, 1.0f, 1.0f);
	float v[4] = {1.0f, 1.0f, 1.0f, 0.0f}; // a direction ignores the translation
	m.MultiplyVector4(v);
	EXPECT_FLOAT_EQ(v[0], -1.0f);
	EXPECT_FLOAT_EQ(v[1], 2.0f);
	EXPECT_FLOAT_EQ(v[2], 5.0f);
	EXPECT_FLOAT_EQ(v[3], 0.0f);
}

VD_Vector2 MapThroughThirdComponent(const VD_Matrix& m, const VD_Vector2& p)
{
	float v[4] = {p.x, p.y, 1.0f, 1.0f};
	m.MultiplyVector4(v);
	return VD_Vector2(v[0] / v[2], v[1] / v[2]);
}

TEST(VD_Matrix, QuadFrameMapsTheUnitCorners)
{
	const VD_Vector2 quad[4] = {VD_Vector2(1.0f, 1.0f), VD_Vector2(5.0f, 0.0f),
	    VD_Vector2(6.0f, 4.0f), VD_Vector2(0.0f, 3.0f)};
	const VD_Matrix h = VD_Matrix::QuadFrameMatrix(quad);
	const float sources[4][4] = {{1, 0, 0, 0}, {1, 1, 1, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}};
	for (int i = 0; i < 4; i++) {
		float v[4] = {sources[i][0], sources[i][1], sources[i][2], sources[i][3]};
		h.MultiplyVector4(v);
		EXPECT_NEAR(v[0] / v[2], quad[i].x, 1e-5f) << "corner " << i;
		EXPECT_NEAR(v[1] / v[2], quad[i].y, 1e-5f) << "corner " << i;
	}
}

TEST(VD_Matrix, QuadToQuadMapsCornerOntoCorner)
{
	const VD_Vector2 a[4] = {VD_Vector2(0.0f, 0.0f), VD_Vector2(10.0f, 0.0f),
	    VD_Vector2(10.0f, 10.0f), VD_Vector2(0.0f, 10.0f)};
	const VD_Vector2 b[4] = {VD_Vector2(2.0f, 1.0f), VD_Vector2(9.0f, -1.0f),
	    VD_Vector2(12.0f, 8.0f), VD_Vector2(-1.0f, 6.0f)};
	const VD_Matrix m = VD_Matrix::QuadToQuadMatrix(a, b);
	for (int i = 0; i < 4; i++) {
		const VD_Vector2 mapped = MapThroughThirdComponent(m, a[i]);
		EXPECT_NEAR(mapped.x, b[i].x, 1e-4f) << "corner " << i;
		EXPECT_NEAR(mapped.y, b[i].y, 1e-4f) << "corner " << i;
	}
	// A square onto itself is the identity map.
	const VD_Matrix same = VD_Matrix::QuadToQuadMatrix(a, a);
	const VD_Vector2 inside = MapThroughThirdComponent(same, VD_Vector2(3.0f, 7.0f));
	EXPECT_NEAR(inside.x, 3.0f, 1e-4f);
	EXPECT_NEAR(inside.y, 7.0f, 1e-4f);
}

} // namespace
