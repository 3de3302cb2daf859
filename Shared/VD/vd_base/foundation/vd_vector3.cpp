#include "vd_base/foundation/vd_vector3.h"

#include <cmath>

namespace {

constexpr float kVector3MinLength = 1e-6f;

} // namespace

VD_Vector3 VD_Vector3::Set(float inX, float inY, float inZ)
{
	x = inX;
	y = inY;
	z = inZ;
	return *this;
}

VD_Vector3 VD_Vector3::Set(const VD_Vector3& other)
{
	x = other.x;
	y = other.y;
	z = other.z;
	return *this;
}

VD_Vector3 VD_Vector3::Cross(const VD_Vector3& other) const
{
	return VD_Vector3(
	    y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x);
}

float VD_Vector3::Mag() const
{
	return static_cast<float>(std::sqrt(static_cast<double>(SquaredMag())));
}

VD_Vector3 VD_Vector3::Norm() const
{
	VD_Vector3 result(*this);
	return result.NormMe();
}

VD_Vector3 VD_Vector3::NormMe()
{
	const float length = Mag();
	if (length < kVector3MinLength) {
		x = 0.0f;
		y = 0.0f;
		z = 1.0f;
		return *this;
	}
	x /= length;
	y /= length;
	z /= length;
	return *this;
}

void VD_Vector3::GetOrthogonals(VD_Vector3& a, VD_Vector3& b) const
{
	if (x == 0.0f && y == 0.0f && z == 0.0f) {
		a.Set(1.0f, 0.0f, 0.0f);
		b.Set(0.0f, 1.0f, 0.0f);
		return;
	}
	const float ax = std::fabs(x);
	const float ay = std::fabs(y);
	const float az = std::fabs(z);
	if (ax >= ay && ax >= az)
		a.Set((y + z) / x, -1.0f, -1.0f);
	else if (ax <= ay && ay >= az)
		a.Set(-1.0f, (z + x) / y, -1.0f);
	else
		a.Set(-1.0f, -1.0f, (x + y) / z);
	a.NormMe();
	b = a.Cross(*this);
	b.NormMe();
}

VD_Vector3 VD_Vector3::Rotate(int axis, float angle)
{
	if (axis < 0 || axis > 2)
		return *this;
	const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
	const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
	switch (axis) {
	case 0: {
		const float newY = y * c - z * s;
		z = z * c + y * s;
		y = newY;
		break;
	}
	case 1: {
		const float newX = x * c + z * s;
		z = z * c - x * s;
		x = newX;
		break;
	}
	default: {
		const float newX = x * c - y * s;
		y = x * s + y * c;
		x = newX;
		break;
	}
	}
	return *this;
}

VD_Vector3 VD_Vector3::operator+=(const VD_Vector3& other)
{
	x += other.x;
	y += other.y;
	z += other.z;
	return *this;
}

VD_Vector3 VD_Vector3::operator-=(const VD_Vector3& other)
{
	x -= other.x;
	y -= other.y;
	z -= other.z;
	return *this;
}

VD_Vector3 VD_Vector3::operator*=(float value)
{
	x *= value;
	y *= value;
	z *= value;
	return *this;
}

VD_Vector3 VD_Vector3::operator/=(float value)
{
	x /= value;
	y /= value;
	z /= value;
	return *this;
}
