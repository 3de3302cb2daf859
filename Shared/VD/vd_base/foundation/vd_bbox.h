#pragma once

#include "vd_base/foundation/vd_vector3.h"

class VD_Matrix;
class VD_Vector2;

// An axis-aligned 3D box. The empty box carries the corners +1000000 and -1000000, and these
// sentinels take part in every accumulation, so coordinates are assumed to lie within them.
class VD_BBox {
public:
	VD_BBox();

	bool IsEmpty() const { return fEmpty; }
	void Clear();
	void AccumulatePoint(const VD_Vector3& point);
	// Touches x and y only.
	void AccumulatePoint(const VD_Vector2& point);
	// Accumulates the other box's corners as two points; its empty flag is not consulted.
	void AccumulateBBox(const VD_BBox& other);
	// Puts reversed corners in order.
	void Normalize();
	bool Contains(const VD_Vector3& point) const;
	bool Contains(const VD_Vector2& point) const;

	float MaxDimension() const;
	float MinDimension() const;
	float MaxDimension2D() const;
	float MinDimension2D() const;
	// 0, 1 or 2: the axis MaxDimension picks.
	int MaxAxis() const;
	VD_Vector3 Center() const;
	VD_Vector2 Center2D() const;

	// The box of the eight corners transformed with perspective division.
	void TransformBy(const VD_Matrix& matrix);

	bool fEmpty;
	VD_Vector3 fMin;
	VD_Vector3 fMax;
};
