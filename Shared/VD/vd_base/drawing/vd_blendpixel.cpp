#include "vd_base/drawing/vd_blendpixel.h"

#include <algorithm>
#include <cstring>

#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_palette.h"
#include "vd_base/foundation/rgb_color.h"

namespace {

// c over p, both 8-bit, weighted by alpha through the multiply table rows.
inline uint32_t Over(uint32_t c, uint32_t p, const uint8_t* mc, const uint8_t* mp)
{
	return mc[c] + mp[p];
}

// The 5- and 6-bit channels widened by shifting, blended, and shifted back.
void BlendPacked(uint8_t* pixel, rgb_color color, int redShift, int greenBits)
{
	uint16_t p;
	std::memcpy(&p, pixel, sizeof(p));
	const int greenLoss = 8 - greenBits;
	uint16_t out;
	if (color.a == 255) {
		out = static_cast<uint16_t>(
		    ((color.r >> 3) << redShift) | ((color.g >> greenLoss) << 5) | (color.b >> 3));
	} else {
		const uint8_t* mc = gMultiplyTable.data() + color.a * 256;
		const uint8_t* mp = gMultiplyTable.data() + (255 - color.a) * 256;
		const uint32_t r = ((p >> redShift) & 31) << 3;
		const uint32_t g = ((p >> 5) & ((1 << greenBits) - 1)) << greenLoss;
		const uint32_t b = (p & 31) << 3;
		out = static_cast<uint16_t>(((Over(color.r, r, mc, mp) >> 3) << redShift)
		    | ((Over(color.g, g, mc, mp) >> greenLoss) << 5) | (Over(color.b, b, mc, mp) >> 3));
	}
	std::memcpy(pixel, &out, sizeof(out));
}

} // namespace

void BlendPixel16(uint8_t* pixel, rgb_color color)
{
	BlendPacked(pixel, color, 11, 6);
}

void BlendPixel15(uint8_t* pixel, rgb_color color)
{
	BlendPacked(pixel, color, 10, 5);
}

void BlendPixel8(uint8_t* pixel, rgb_color color)
{
	const VD_Palette* palette = GetDefaultPalette();
	const uint32_t entry = palette->ColorAt(*pixel);
	const uint8_t* mc = gMultiplyTable.data() + color.a * 256;
	const uint8_t* mp = gMultiplyTable.data() + (255 - color.a) * 256;
	const uint32_t r = Over(color.r, (entry >> 16) & 0xFF, mc, mp);
	const uint32_t g = Over(color.g, (entry >> 8) & 0xFF, mc, mp);
	const uint32_t b = Over(color.b, entry & 0xFF, mc, mp);
	*pixel = palette->IndexOf(
	    static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
}
