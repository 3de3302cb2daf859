#pragma once

#include <cmath>

class VD_Vector3;

// A 2D float vector. Operations that change the vector in place also return a copy of the result.
class VD_Vector2 {
public:
	VD_Vector2() = default;
	VD_Vector2(float inX, float inY)
	    : x(inX)
	    , y(inY)
	{
	}

	VD_Vector2 Set(float inX, float inY);
	VD_Vector2 Set(const VD_Vector2& other);

	float Dot(const VD_Vector2& other) const { return x * other.x + y * other.y; }
	// (0, 0, x1 y2 - y1 x2).
	VD_Vector3 Cross(const VD_Vector2& other) const;
	float Mag() const { return static_cast<float>(std::sqrt(static_cast<double>(SquaredMag()))); }
	float SquaredMag() const { return x * x + y * y; }
	// A vector shorter than 1e-6 gives (0, 1).
	VD_Vector2 Norm() const;
	VD_Vector2 NormMe();
	// Turned by +90 degrees.
	VD_Vector2 GetOrthogonal() const { return VD_Vector2(-y, x); }
	// Turns in place by an angle in radians.
	VD_Vector2 Rotate(float angle);

	VD_Vector2 operator+(const VD_Vector2& other) const
	{
		return VD_Vector2(x + other.x, y + other.y);
	}
	VD_Vector2 operator-(const VD_Vector2& other) const
	{
		return VD_Vector2(x - other.x, y - other.y);
	}
	VD_Vector2 operator*(float value) const { return VD_Vector2(x * value, y * value); }
	VD_Vector2 operator/(float value) const { return VD_Vector2(x / value, y / value); }
	VD_Vector2 operator+=(const VD_Vector2& other);
	VD_Vector2 operator-=(const VD_Vector2& other);
	VD_Vector2 operator*=(float value);
	VD_Vector2 operator/=(float value);

	float x = 0.0f;
	float y = 0.0f;
};
