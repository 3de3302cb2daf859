#pragma once

class VD_BBox;
class VD_Vector2;
class VD_Vector3;

// A 4x4 float transform, column-major: the element of row r and column c is fM[4c + r] and the
// translation is at 12 to 14. Vectors are columns multiplied from the right, and every operation
// that applies a transform multiplies this matrix on the right (M = M x T), so T acts first.
class VD_Matrix {
public:
	VD_Matrix();

	void Identity();
	void Set(const VD_Matrix& other);
	void Multiply(const VD_Matrix& other);
	void Translate(float x, float y, float z);
	void Scale(float x, float y, float z);
	// Axis 0, 1 or 2, angle in radians; other axes apply the identity.
	void Rotate(int axis, float angle);
	// Axis 0: y' = y + a x, z' = z + b x; axis 1: x' = x + a y, z' = z + b y.
	void ApplyShear(int axis, float a, float b);
	// Field of view in radians. Depth after division by w is +1 at near and -1 at far.
	void Perspective(float fieldOfView, float nearPlane, float farPlane, float aspect);
	void LookAt(const VD_Vector3& eye, const VD_Vector3& target);
	// A singular matrix (determinant below 1e-16) is left holding its adjugate.
	void Invert();
	float Determinant() const;
	float ScaleValue() const;
	bool IsFlipped() const;

	// Projective transform in place; returns the factor the result was scaled by (1 / w, or 10
	// when w is near 0).
	float Transform(VD_Vector3& point) const;
	// Projective transform of (x, y, 0, 1); a point behind the camera scales by 1000000 and the
	// result is clamped to plus or minus 1e30.
	void Transform(VD_Vector2& point) const;
	// The box of the eight corners transformed without perspective division.
	void Transform(VD_BBox& box) const;
	// p' = M (p, 1) without division.
	void TransformPoint3(VD_Vector3& point) const;
	void MultiplyVector4(float vector[4]) const;

	// The map of (1, 0, 0), (0, 1, 0), (0, 0, 1) and (1, 1, 1) onto quad[0], quad[3], quad[2]
	// and quad[1], after division by the third component.
	static VD_Matrix QuadFrameMatrix(const VD_Vector2 quad[4]);
	// Maps each corner of a onto the corner of b with the same index ((x, y) taken as
	// (x, y, 1, 1), the result divided by its third component).
	static VD_Matrix QuadToQuadMatrix(const VD_Vector2 a[4], const VD_Vector2 b[4]);

	float fM[16];
};
