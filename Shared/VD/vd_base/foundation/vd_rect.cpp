#include "vd_base/foundation/vd_rect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_string.h"

namespace {

// Half away from zero, computed in double so that values just below a half do not round up,
// and kept within the 32-bit range.
int32_t RoundToInt(float value)
{
	constexpr double kMin = std::numeric_limits<int32_t>::min();
	constexpr double kMax = std::numeric_limits<int32_t>::max();
	if (std::isnan(value))
		return 0;
	const double v = std::clamp(static_cast<double>(value), kMin, kMax);
	const double rounded = v > 0 ? std::trunc(v + 0.5) : -std::trunc(0.5 - v);
	return static_cast<int32_t>(std::clamp(rounded, kMin, kMax));
}

float KeepFloat(float value)
{
	return value;
}

// Along the axis a, moves the end (movingA, movingOther) onto the edge value e; the other
// coordinate is interpolated from the end that stays. Callers only move an end when the two ends
// lie on different sides of the edge, so the axis difference is never 0.
template <typename T, typename Round>
void MoveOntoEdge(T& movingA, T& movingOther, T stayA, T stayOther, int32_t e, Round round)
{
	const float slope = (static_cast<float>(movingOther) - static_cast<float>(stayOther))
	    / (static_cast<float>(movingA) - static_cast<float>(stayA));
	movingOther = round(slope * (static_cast<float>(e) - static_cast<float>(stayA))
	    + static_cast<float>(stayOther));
	movingA = static_cast<T>(e);
}

template <typename T, typename Round>
bool ClipSegment(const VD_Rect& rect, T& x1, T& y1, T& x2, T& y2, Round round)
{
	const int32_t l = rect.left;
	const int32_t r = rect.right;
	const int32_t t = rect.top;
	const int32_t b = rect.bottom;

	if (x1 < l && x2 >= l)
		MoveOntoEdge(x1, y1, x2, y2, l, round);
	else if (x2 < l && x1 >= l)
		MoveOntoEdge(x2, y2, x1, y1, l, round);

	if (x1 <= r && x2 > r)
		MoveOntoEdge(x2, y2, x1, y1, r, round);
	else if (x2 <= r && x1 > r)
		MoveOntoEdge(x1, y1, x2, y2, r, round);

	if (y1 < t && y2 >= t)
		MoveOntoEdge(y1, x1, y2, x2, t, round);
	else if (y2 < t && y1 >= t)
		MoveOntoEdge(y2, x2, y1, x1, t, round);

	if (y1 <= b && y2 > b)
		MoveOntoEdge(y2, x2, y1, x1, b, round);
	else if (y2 <= b && y1 > b)
		MoveOntoEdge(y1, x1, y2, x2, b, round);

	return !((x1 < l && x2 < l) || (y1 < t && y2 < t) || (x1 > r && x2 > r) || (y1 > b && y2 > b));
}

} // namespace

VD_Rect::VD_Rect(int32_t left, int32_t top, int32_t right, int32_t bottom)
    : left(left)
    , top(top)
    , right(right)
    , bottom(bottom)
{
}

const char* VD_Rect::ClassName() const
{
	return "VD_Rect";
}

bool VD_Rect::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	return std::strcmp(name, "VD_Rect") == 0 || VD_Object::IsKindOf(name);
}

const char* VD_Rect::Describe() const
{
	VD_String& description = _DescriptionCache();
	description = VD_String("%s (%p) { left = %d, top = %d, right = %d, bottom = %d }", ClassName(),
	    static_cast<const void*>(this), left, top, right, bottom);
	return description.Buffer();
}

void VD_Rect::Set(int32_t newLeft, int32_t newTop, int32_t newRight, int32_t newBottom)
{
	left = newLeft;
	top = newTop;
	right = newRight;
	bottom = newBottom;
}

void VD_Rect::Normalize()
{
	if (right < left)
		std::swap(left, right);
	if (bottom < top)
		std::swap(top, bottom);
}

// In unsigned arithmetic so that extreme edges wrap instead of overflowing.
int32_t VD_Rect::Width() const
{
	return static_cast<int32_t>(static_cast<uint32_t>(right) - static_cast<uint32_t>(left) + 1u);
}

int32_t VD_Rect::Height() const
{
	return static_cast<int32_t>(static_cast<uint32_t>(bottom) - static_cast<uint32_t>(top) + 1u);
}

VD_Point VD_Rect::Size() const
{
	return VD_Point(Width(), Height());
}

VD_Point VD_Rect::LeftTop() const
{
	return VD_Point(left, top);
}

VD_Point VD_Rect::RightTop() const
{
	return VD_Point(right, top);
}

VD_Point VD_Rect::LeftBottom() const
{
	return VD_Point(left, bottom);
}

VD_Point VD_Rect::RightBottom() const
{
	return VD_Point(right, bottom);
}

bool VD_Rect::IsOnePixel() const
{
	return left == right && top == bottom;
}

bool VD_Rect::Contains(const VD_Point& point) const
{
	return left <= point.x && point.x <= right && top <= point.y && point.y <= bottom;
}

bool VD_Rect::Contains(const VD_Rect& rect) const
{
	return left <= rect.left && rect.right <= right && top <= rect.top && rect.bottom <= bottom;
}

bool VD_Rect::Intersects(const VD_Rect& rect) const
{
	const int32_t otherLeft = std::min(rect.left, rect.right);
	const int32_t otherRight = std::max(rect.left, rect.right);
	const int32_t otherTop = std::min(rect.top, rect.bottom);
	const int32_t otherBottom = std::max(rect.top, rect.bottom);
	return right >= otherLeft && bottom >= otherTop && otherRight >= left && otherBottom >= top;
}

bool VD_Rect::Intersect(VD_Rect& rect) const
{
	rect.Normalize();
	if (!Intersects(rect))
		return false;
	rect.left = std::max(rect.left, left);
	rect.top = std::max(rect.top, top);
	rect.right = std::min(rect.right, right);
	rect.bottom = std::min(rect.bottom, bottom);
	return true;
}

void VD_Rect::Union(const VD_Rect& rect)
{
	left = std::min(left, rect.left);
	top = std::min(top, rect.top);
	right = std::max(right, rect.right);
	bottom = std::max(bottom, rect.bottom);
}

void VD_Rect::Inset(int32_t dx, int32_t dy)
{
	left += dx;
	top += dy;
	right -= dx;
	bottom -= dy;
}

void VD_Rect::Offset(int32_t dx, int32_t dy)
{
	left += dx;
	top += dy;
	right += dx;
	bottom += dy;
}

void VD_Rect::MoveTo(int32_t x, int32_t y)
{
	Offset(x - left, y - top);
}

bool VD_Rect::ClipLine(VD_Point& from, VD_Point& to) const
{
	return ClipSegment(*this, from.x, from.y, to.x, to.y, RoundToInt);
}

bool VD_Rect::ClipLine(float& x1, float& y1, float& x2, float& y2) const
{
	return ClipSegment(*this, x1, y1, x2, y2, KeepFloat);
}
