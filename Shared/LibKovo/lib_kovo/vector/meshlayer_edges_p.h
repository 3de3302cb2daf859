#pragma once

#include <cstdint>

#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_point.h"

// Edge tests shared by the vector layer's render and editing-view drawing.
namespace meshlayer_edges {

// Whether a shape's edge names a segment its curve has: as many as points on a closed curve,
// one fewer on an open one (a stale edge past an open curve's end would close it).
inline bool IsEdgeDrawable(const K_Curve* curve, int32_t segment)
{
	return curve != nullptr && segment >= 0 && segment < curve->CountSegments();
}

// Whether either end of the segment carries the curve-end mark, which keeps it out of fills.
inline bool HasCurveEndMark(const K_Curve& curve, int32_t segment)
{
	const K_Point* first = curve.Point(segment);
	const K_Point* second = curve.Point(segment + 1);
	return (first != nullptr && first->fCurveEnd) || (second != nullptr && second->fCurveEnd);
}

} // namespace meshlayer_edges
