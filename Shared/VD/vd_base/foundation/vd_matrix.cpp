#include "vd_base/foundation/vd_matrix.h"

#include <algorithm>
#include <cmath>

#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

float Narrow(double value)
{
	return static_cast<float>(value);
}

// Determinant of the 3x3 matrix left when row skipRow and column skipCol are struck out.
float Minor(const float* m, int skipRow, int skipCol)
{
	float v[9];
	int n = 0;
	for (int c = 0; c < 4; c++) {
		if (c == skipCol)
			continue;
		for (int r = 0; r < 4; r++) {
			if (r != skipRow)
				v[n++] = m[4 * c + r];
		}
	}
	// v is column-major: v[3c + r].
	return v[0] * (v[4] * v[8] - v[7] * v[5]) - v[3] * (v[1] * v[8] - v[7] * v[2])
	    + v[6] * (v[1] * v[5] - v[4] * v[2]);
}

VD_Matrix RotationMatrix(int axis, float angle)
{
	VD_Matrix r;
	const float c = Narrow(std::cos(static_cast<double>(angle)));
	const float s = Narrow(std::sin(static_cast<double>(angle)));
	switch (axis) {
	case 0:
		r.fM[5] = c;
		r.fM[6] = s;
		r.fM[9] = -s;
		r.fM[10] = c;
		break;
	case 1:
		r.fM[0] = c;
		r.fM[2] = -s;
		r.fM[8] = s;
		r.fM[10] = c;
		break;
	case 2:
		r.fM[0] = c;
		r.fM[1] = s;
		r.fM[4] = -s;
		r.fM[5] = c;
		break;
	default:
		break;
	}
	return r;
}

} // namespace

VD_Matrix::VD_Matrix()
{
	Identity();
}

void VD_Matrix::Identity()
{
	std::copy(kIdentity, kIdentity + 16, fM);
}

void VD_Matrix::Set(const VD_Matrix& other)
{
	std::copy(other.fM, other.fM + 16, fM);
}

void VD_Matrix::Multiply(const VD_Matrix& other)
{
	float result[16];
	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 4; r++) {
			result[4 * c + r] = fM[r] * other.fM[4 * c] + fM[4 + r] * other.fM[4 * c + 1]
			    + fM[8 + r] * other.fM[4 * c + 2] + fM[12 + r] * other.fM[4 * c + 3];
		}
	}
	std::copy(result, result + 16, fM);
}

void VD_Matrix::Translate(float x, float y, float z)
{
	VD_Matrix t;
	t.fM[12] = x;
	t.fM[13] = y;
	t.fM[14] = z;
	Multiply(t);
}

void VD_Matrix::Scale(float x, float y, float z)
{
	VD_Matrix s;
	s.fM[0] = x;
	s.fM[5] = y;
	s.fM[10] = z;
	Multiply(s);
}

void VD_Matrix::Rotate(int axis, float angle)
{
	Multiply(RotationMatrix(axis, angle));
}

void VD_Matrix::ApplyShear(int axis, float a, float b)
{
	VD_Matrix s;
	if (axis == 0) {
		s.fM[1] = a;
		s.fM[2] = b;
	} else if (axis == 1) {
		s.fM[4] = a;
		s.fM[6] = b;
	}
	Multiply(s);
}

void VD_Matrix::Perspective(float fieldOfView, float nearPlane, float farPlane, float aspect)
{
	const float e = Narrow(std::tan(static_cast<double>(fieldOfView / 2.0f)));
	VD_Matrix p;
	p.fM[0] = 1.0f / (e * aspect);
	p.fM[5] = 1.0f / e;
	p.fM[10] = (nearPlane + farPlane) / (farPlane - nearPlane);
	p.fM[11] = -1.0f;
	p.fM[14] = 2.0f * farPlane * nearPlane / (farPlane - nearPlane);
	p.fM[15] = 0.0f;
	Multiply(p);
}

void VD_Matrix::LookAt(const VD_Vector3& eye, const VD_Vector3& target)
{
	const float dx = target.x - eye.x;
	const float dz = -(target.z - eye.z);
	const float yaw = Narrow(std::atan2(static_cast<double>(dx), static_cast<double>(dz)));
	const float horizontal = Narrow(std::sqrt(static_cast<double>(dx * dx + dz * dz)));
	const float pitch = -Narrow(
	    std::atan2(static_cast<double>(target.y - eye.y), static_cast<double>(horizontal)));
	VD_Matrix look;
	look.Multiply(RotationMatrix(0, pitch));
	look.Multiply(RotationMatrix(1, yaw));
	look.Translate(-eye.x, -eye.y, -eye.z);
	Multiply(look);
}

void VD_Matrix::Invert()
{
	const VD_Matrix original(*this);
	for (int r = 0; r < 4; r++) {
		for (int c = 0; c < 4; c++) {
			// The adjugate's (r, c) is the cofactor of (c, r).
			const float cofactor = Minor(original.fM, c, r);
			fM[4 * c + r] = ((r + c) & 1) ? -cofactor : cofactor;
		}
	}
	const float determinant = original.Determinant();
	if (std::fabs(static_cast<double>(determinant)) < 1e-16)
		return;
	const float scale = 1.0f / determinant;
	for (float& value : fM)
		value *= scale;
}

float VD_Matrix::Determinant() const
{
	return fM[0] * Minor(fM, 0, 0) - fM[1] * Minor(fM, 1, 0) + fM[2] * Minor(fM, 2, 0)
	    - fM[3] * Minor(fM, 3, 0);
}

float VD_Matrix::ScaleValue() const
{
	return (fM[0] + fM[5] + fM[10]) / 3.0f;
}

bool VD_Matrix::IsFlipped() const
{
	return fM[0] * fM[5] * fM[10] < -1e-6f;
}

float VD_Matrix::Transform(VD_Vector3& point) const
{
	const float x = fM[0] * point.x + fM[4] * point.y + fM[8] * point.z + fM[12];
	const float y = fM[1] * point.x + fM[5] * point.y + fM[9] * point.z + fM[13];
	const float z = fM[2] * point.x + fM[6] * point.y + fM[10] * point.z + fM[14];
	const float w = fM[3] * point.x + fM[7] * point.y + fM[11] * point.z + fM[15];
	const float factor = std::fabs(w) < 1e-6f ? 10.0f : 1.0f / w;
	point.Set(x * factor, y * factor, z * factor);
	return factor;
}

void VD_Matrix::Transform(VD_Vector2& point) const
{
	constexpr float kLimit = 1e30f;
	const float x = fM[0] * point.x + fM[4] * point.y + fM[12];
	const float y = fM[1] * point.x + fM[5] * point.y + fM[13];
	const float w = fM[3] * point.x + fM[7] * point.y + fM[15];
	const float factor = w < 1e-6f ? 1000000.0f : 1.0f / w;
	point.x = std::clamp(x * factor, -kLimit, kLimit);
	point.y = std::clamp(y * factor, -kLimit, kLimit);
}

void VD_Matrix::Transform(VD_BBox& box) const
{
	box.Normalize();
	const VD_Vector3 lo = box.fMin;
	const VD_Vector3 hi = box.fMax;
	box.Clear();
	for (int corner = 0; corner < 8; corner++) {
		VD_Vector3 p(
		    (corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z);
		TransformPoint3(p);
		box.AccumulatePoint(p);
	}
}

void VD_Matrix::TransformPoint3(VD_Vector3& point) const
{
	const float x = fM[0] * point.x + fM[4] * point.y + fM[8] * point.z + fM[12];
	const float y = fM[1] * point.x + fM[5] * point.y + fM[9] * point.z + fM[13];
	const float z = fM[2] * point.x + fM[6] * point.y + fM[10] * point.z + fM[14];
	point.Set(x, y, z);
}

void VD_Matrix::MultiplyVector4(float vector[4]) const
{
	float result[4];
	for (int r = 0; r < 4; r++) {
		result[r] = fM[r] * vector[0] + fM[4 + r] * vector[1] + fM[8 + r] * vector[2]
		    + fM[12 + r] * vector[3];
	}
	std::copy(result, result + 4, vector);
}

VD_Matrix VD_Matrix::QuadFrameMatrix(const VD_Vector2 quad[4])
{
	// Columns q0, q3, q2 as homogeneous points; the weights k solve for q1 so that the sum of the
	// columns lands on it.
	const VD_Vector2* columnPoints[3] = {&quad[0], &quad[3], &quad[2]};
	VD_Matrix frame;
	for (int c = 0; c < 3; c++) {
		frame.fM[4 * c] = columnPoints[c]->x;
		frame.fM[4 * c + 1] = columnPoints[c]->y;
		frame.fM[4 * c + 2] = 1.0f;
		frame.fM[4 * c + 3] = 0.0f;
	}
	VD_Matrix inverse(frame);
	inverse.Invert();
	float k[4] = {quad[1].x, quad[1].y, 1.0f, 0.0f};
	inverse.MultiplyVector4(k);
	for (int c = 0; c < 3; c++) {
		for (int r = 0; r < 3; r++)
			frame.fM[4 * c + r] *= k[c];
	}
	return frame;
}

VD_Matrix VD_Matrix::QuadToQuadMatrix(const VD_Vector2 a[4], const VD_Vector2 b[4])
{
	VD_Matrix result = QuadFrameMatrix(b);
	VD_Matrix inverseA = QuadFrameMatrix(a);
	inverseA.Invert();
	result.Multiply(inverseA);
	return result;
}
