#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_object.h"

class VD_Point;

// Integer rectangle with inclusive edges: it covers the columns left to right and the rows top
// to bottom. Operations do not normalise unless they say so.
class VD_Rect : public VD_Object {
public:
	VD_Rect() = default;
	VD_Rect(int32_t left, int32_t top, int32_t right, int32_t bottom);
	VD_Rect(const VD_Rect& other) = default;
	VD_Rect& operator=(const VD_Rect& other) = default;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	// Rebuilt on every call; valid until the next call, an assignment or the end of the object.
	const char* Describe() const override;

	void Set(int32_t left, int32_t top, int32_t right, int32_t bottom);
	// Swaps left and right, and top and bottom, where they are the wrong way round.
	void Normalize();

	int32_t Width() const;
	int32_t Height() const;
	VD_Point Size() const;
	VD_Point LeftTop() const;
	VD_Point RightTop() const;
	VD_Point LeftBottom() const;
	VD_Point RightBottom() const;
	bool IsOnePixel() const;

	bool Contains(const VD_Point& point) const;
	bool Contains(const VD_Rect& rect) const;
	// Whether a normalised copy of rect overlaps this rectangle.
	bool Intersects(const VD_Rect& rect) const;
	// Normalises rect, then clips it to this rectangle; false, with rect only normalised, when
	// the two do not overlap.
	[[nodiscard]] bool Intersect(VD_Rect& rect) const;
	// Grows this rectangle to cover rect as well.
	void Union(const VD_Rect& rect);
	// Moves every edge inwards (negative values enlarge).
	void Inset(int32_t dx, int32_t dy);
	void Offset(int32_t dx, int32_t dy);
	// Puts the left-top corner at (x, y), keeping width and height.
	void MoveTo(int32_t x, int32_t y);

	// Moves the ends of a segment onto this (normalised) rectangle's edges; false when the
	// segment lies wholly beyond one edge. The integer form rounds halves away from zero.
	[[nodiscard]] bool ClipLine(VD_Point& from, VD_Point& to) const;
	[[nodiscard]] bool ClipLine(float& x1, float& y1, float& x2, float& y2) const;

	int32_t left = 0;
	int32_t top = 0;
	int32_t right = 0;
	int32_t bottom = 0;
};
