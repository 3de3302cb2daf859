#pragma once

#include <ostream>

#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"

// Points and rectangles compared and printed by value in the window and view tests (found by
// argument lookup; shared, so test files compiled together do not define them twice).
inline bool operator==(const VD_Point& a, const VD_Point& b)
{
	return a.x == b.x && a.y == b.y;
}

inline bool operator==(const VD_Rect& a, const VD_Rect& b)
{
	return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::ostream& operator<<(std::ostream& out, const VD_Point& p)
{
	return out << "(" << p.x << ", " << p.y << ")";
}

inline std::ostream& operator<<(std::ostream& out, const VD_Rect& r)
{
	return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
