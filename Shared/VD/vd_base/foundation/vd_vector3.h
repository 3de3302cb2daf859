#pragma once

// A 3D float vector. Operations that change the vector in place also return a copy of the result.
class VD_Vector3 {
public:
	VD_Vector3() = default;
	VD_Vector3(float inX, float inY, float inZ)
	    : x(inX)
	    , y(inY)
	    , z(inZ)
	{
	}

	VD_Vector3 Set(float inX, float inY, float inZ);
	VD_Vector3 Set(const VD_Vector3& other);

	float Dot(const VD_Vector3& other) const { return x * other.x + y * other.y + z * other.z; }
	// this x other.
	VD_Vector3 Cross(const VD_Vector3& other) const;
	float Mag() const;
	float SquaredMag() const { return x * x + y * y + z * z; }
	// A vector shorter than 1e-6 gives (0, 0, 1).
	VD_Vector3 Norm() const;
	VD_Vector3 NormMe();
	// Two unit vectors perpendicular to this one and to each other.
	void GetOrthogonals(VD_Vector3& a, VD_Vector3& b) const;
	// Turns in place about axis 0, 1 or 2 by an angle in radians; other axes change nothing.
	VD_Vector3 Rotate(int axis, float angle);

	VD_Vector3 operator+(const VD_Vector3& other) const
	{
		return VD_Vector3(x + other.x, y + other.y, z + other.z);
	}
	VD_Vector3 operator-(const VD_Vector3& other) const
	{
		return VD_Vector3(x - other.x, y - other.y, z - other.z);
	}
	VD_Vector3 operator*(float value) const { return VD_Vector3(x * value, y * value, z * value); }
	VD_Vector3 operator/(float value) const { return VD_Vector3(x / value, y / value, z / value); }
	VD_Vector3 operator+=(const VD_Vector3& other);
	VD_Vector3 operator-=(const VD_Vector3& other);
	VD_Vector3 operator*=(float value);
	VD_Vector3 operator/=(float value);

	float x = 0.0f;
	float y = 0.0f;
	float z = 0.0f;
};
