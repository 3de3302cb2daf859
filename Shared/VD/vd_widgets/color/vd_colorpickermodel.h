#pragma once

#include <cstdint>

#include "vd_base/drawing/hsv_color.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_string.h"

struct VD_PixelBuffer;
class VD_Rect;

// The arithmetic of the colour picker, apart from its dialog: the hexadecimal text, the points
// of its square and bars, and the pixels of its four areas (32-bit 0xAARRGGBB, opaque, rows
// from the top). Areas are given by their inclusive layer rectangles.
struct VD_ColorPickerModel {
	// The text read from the right in pairs, blue first, then green, then red, each pair as
	// far as "%x" reads it (0 when it holds no hexadecimal number); alpha is kept. "1A2B3C"
	// gives 1A, 2B, 3C; "ABC" gives 0, 0A, BC; a "#" before six digits is never read.
	static rgb_color ParseHex(const char* text, rgb_color current);
	// Six upper-case digits of red, green and blue.
	static VD_String FormatHex(rgb_color color);

	// Saturation grows to the right, value upwards, each 0 to 255.
	static void SaturationValueAt(
	    VD_Point point, const VD_Rect& square, uint8_t& saturation, uint8_t& value);
	// 254 at the top of the bar, 0 at its bottom.
	static uint8_t HueAt(VD_Point point, const VD_Rect& bar);
	// 255 at the top, 0 at the bottom.
	static uint8_t AlphaAt(VD_Point point, const VD_Rect& bar);

	// Where the markers are drawn.
	static VD_Point SaturationValueMarker(const VD_Rect& square, uint8_t saturation, uint8_t value);
	static int32_t HueMarkerY(const VD_Rect& bar, uint8_t hue);
	static int32_t AlphaMarkerY(const VD_Rect& bar, uint8_t alpha);

	// The areas' pixels; buffers that are not 32-bit are left alone.
	static void FillSaturationValueSquare(VD_PixelBuffer& pixels, uint8_t hue);
	static void FillHueBar(VD_PixelBuffer& pixels);
	static void FillAlphaBar(VD_PixelBuffer& pixels);
	// A checkerboard, the colour over its upper half and the initial colour over the rest.
	static void FillPreview(VD_PixelBuffer& pixels, rgb_color color, rgb_color initial);

	// The colour's hue, saturation and value with its alpha, and back.
	static hsv_color ToHsv(rgb_color color);
	static rgb_color ToRgb(hsv_color hsv);
};
