#include "vd_base/foundation/vd_vector2.h"

#include <cmath>

#include "vd_base/foundation/vd_vector3.h"

namespace {

constexpr float kMinLength = 1e-6f;

} // namespace

VD_Vector2 VD_Vector2::Set(float inX, float inY)
{
	x = inX;
	y = inY;
	return *this;
}

VD_Vector2 VD_Vector2::Set(const VD_Vector2& other)
{
	x = other.x;
	y = other.y;
	return *this;
}

VD_Vector3 VD_Vector2::Cross(const VD_Vector2& other) const
{
	return VD_Vector3(0.0f, 0.0f, x * other.y - y * other.x);
}

VD_Vector2 VD_Vector2::Norm() const
{
	VD_Vector2 result(*this);
	return result.NormMe();
}

VD_Vector2 VD_Vector2::NormMe()
{
	const float length = Mag();
	if (length < kMinLength) {
		x = 0.0f;
		y = 1.0f;
		return *this;
	}
	x /= length;
	y /= length;
	return *this;
}

VD_Vector2 VD_Vector2::Rotate(float angle)
{
	const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
	const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
	const float newX = x * c - y * s;
	const float newY = x * s + y * c;
	x = newX;
	y = newY;
	return *this;
}

VD_Vector2 VD_Vector2::operator+=(const VD_Vector2& other)
{
	x += other.x;
	y += other.y;
	return *this;
}

VD_Vector2 VD_Vector2::operator-=(const VD_Vector2& other)
{
	x -= other.x;
	y -= other.y;
	return *this;
}

VD_Vector2 VD_Vector2::operator*=(float value)
{
	x *= value;
	y *= value;
	return *this;
}

VD_Vector2 VD_Vector2::operator/=(float value)
{
	x /= value;
	y /= value;
	return *this;
}
