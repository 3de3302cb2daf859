#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Bilinear blend of the four 32-bit ARGB texels at columns x0, x1 and rows y0, y1, weighted by
// fx and fy in 0..1. A transparent texel takes its partner's colour, so that it never darkens
// the edge; four transparent texels give 0.
inline uint32_t BlendTexelsBilinear(
    const uint8_t* const* rows, int32_t x0, int32_t x1, int32_t y0, int32_t y1, float fx, float fy)
{
	struct Texel {
		float c[3];
		float a;
	};
	const auto read = [rows](int32_t column, int32_t row) {
		uint32_t p;
		std::memcpy(&p, rows[row] + ptrdiff_t(column) * 4, 4);
		return Texel {
		    {float((p >> 16) & 0xFF), float((p >> 8) & 0xFF), float(p & 0xFF)}, float(p >> 24)};
	};
	const auto mix = [](Texel first, Texel second, float t) {
		if (first.a == 0.0f)
			std::copy(second.c, second.c + 3, first.c);
		else if (second.a == 0.0f)
			std::copy(first.c, first.c + 3, second.c);
		Texel out;
		for (int32_t i = 0; i < 3; i++)
			out.c[i] = first.c[i] + (second.c[i] - first.c[i]) * t;
		out.a = first.a + (second.a - first.a) * t;
		return out;
	};
	const Texel bottomLeft = read(x0, y1);
	const Texel bottomRight = read(x1, y1);
	const Texel top = mix(read(x0, y0), read(x1, y0), fx);
	if (top.a == 0.0f && bottomLeft.a == 0.0f && bottomRight.a == 0.0f)
		return 0;
	const Texel result = mix(top, mix(bottomLeft, bottomRight, fx), fy);
	const auto byte = [](float value) {
		return static_cast<uint32_t>(std::clamp(std::floor(value + 0.5f), 0.0f, 255.0f));
	};
	return byte(result.a) << 24 | byte(result.c[0]) << 16 | byte(result.c[1]) << 8
	    | byte(result.c[2]);
}
