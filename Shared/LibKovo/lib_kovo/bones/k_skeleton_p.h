#pragma once

#include <cmath>
#include <cstdint>

#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_vector2.h"

// Angle constants and small helpers shared by the skeleton's source files.
namespace skeleton_p {

// Angles wrap and compare with these single-precision values.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;

// A point carried by a matrix, divided by w.
inline VD_Vector2 Apply(const VD_Matrix& m, const VD_Vector2& p)
{
	VD_Vector2 result = p;
	m.Transform(result);
	return result;
}

inline float Atan2(const VD_Vector2& v)
{
	return std::atan2(v.y, v.x);
}

// Bone indices and list positions stored in channels round half away from zero.
inline int32_t Rounded(float value)
{
	return static_cast<int32_t>(std::round(value));
}

} // namespace skeleton_p
