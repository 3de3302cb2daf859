// The Splotchy effect's per-pixel loop. Each pixel samples smooth lattice noise at a place that
// three turbulence sums (about ten octaves each) have pushed about, then moves its brightness or
// its three colour bytes by the noise. Nothing is cached between pixels: the turbulence is what
// costs, and it is a chain of table look-ups per octave that the compiler keeps in registers.
#include "lib_kovo/shapeeffects/ss_splotchy.h"

#include <algorithm>
#include <cstdint>

#include "vd_base/drawing/hsv_color.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_numeric.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

uint8_t ShiftByte(uint8_t value, float change)
{
	// The change is truncated towards zero before it is added.
	return uint8_t(std::clamp(int32_t(value) + int32_t(change), 0, 255));
}

} // namespace

void SplotchyRowsReference(VD_PixelBuffer& region, int32_t firstRow, int32_t endRow, float v,
    int32_t amp, bool mono)
{
	const float w = 1.0f / v;
	const float turbulence = 2.0f * v;
	const float a = float(amp);
	region.EnsureRowBytes();
	for (int32_t y = std::max(firstRow, 0); y < std::min(endRow, region.height); y++) {
		auto* row = reinterpret_cast<uint32_t*>(region.data + ptrdiff_t(y) * region.rowBytes);
		const float fy = float(y);
		for (int32_t x = 0; x < region.width; x++) {
			const float fx = float(x);
			const float wx = fx + Turbulence(VD_Vector3(fx, fy, 0.0f), turbulence, w);
			const float wy = fy + Turbulence(VD_Vector3(fx + 16.0f, fy, 0.0f), turbulence, w);
			const float wz = Turbulence(VD_Vector3(fx + 16.0f, fy, 16.0f), turbulence, w);
			const uint32_t pixel = row[x];
			rgb_color colour {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel),
			    uint8_t(pixel >> 24)};
			if (mono) {
				hsv_color hsv = VD_ColorOps::Rgb2Hsv(colour);
				hsv.v = ShiftByte(hsv.v, Noise(VD_Vector3(wx, wy, wz), a, w));
				const rgb_color back = VD_ColorOps::Hsv2Rgb(hsv);
				colour.r = back.r;
				colour.g = back.g;
				colour.b = back.b;
			} else {
				colour.r = ShiftByte(colour.r, Noise(VD_Vector3(wx, wy, wz), a, w));
				colour.g = ShiftByte(colour.g, Noise(VD_Vector3(wx + 16.0f, wy, wz), a, w));
				colour.b = ShiftByte(colour.b, Noise(VD_Vector3(wx + 16.0f, wy, wz + 16.0f), a, w));
			}
			// The alpha stays the shape's coverage.
			row[x] = (pixel & 0xFF000000u) | uint32_t(colour.r) << 16 | uint32_t(colour.g) << 8
			    | colour.b;
		}
	}
}
