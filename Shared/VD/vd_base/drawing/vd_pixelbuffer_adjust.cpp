// Whole-buffer colour adjustments of 32-bit buffers, in place. Per-channel mappings are tables of
// 256 entries computed once per call; buffers of other depths are left alone.

#include "vd_base/drawing/vd_pixelbuffer.h"

#include <algorithm>
#include <cmath>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_imageops.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_numeric.h"

namespace {

using Table = uint8_t[256];

bool AdjustIs32(VD_PixelBuffer& buffer)
{
	buffer.EnsureRowBytes();
	return buffer.data != nullptr && buffer.bytesPerPixel == 4 && buffer.width > 0
	    && buffer.height > 0;
}

uint32_t* AdjustRow(const VD_PixelBuffer& buffer, int32_t y)
{
	return reinterpret_cast<uint32_t*>(buffer.data + ptrdiff_t(y) * buffer.rowBytes);
}

template <typename F> void ForEachPixel(VD_PixelBuffer& buffer, F f)
{
	for (int32_t y = 0; y < buffer.height; y++) {
		uint32_t* row = AdjustRow(buffer, y);
		for (int32_t x = 0; x < buffer.width; x++)
			row[x] = f(row[x]);
	}
}

// (blue + 2 green + 2 red) / 5.
uint32_t Grey(uint32_t p)
{
	return ((p & 0xFF) + 2 * ((p >> 8) & 0xFF) + 2 * ((p >> 16) & 0xFF)) / 5;
}

uint32_t Grey3(uint32_t p, uint32_t v)
{
	return (p & 0xFF000000) | (v << 16) | (v << 8) | v;
}

// Halves away from zero, clamped to 0 to 255.
uint8_t AdjustToByte(float x)
{
	return uint8_t(std::clamp(Round(x), 0, 255));
}

void MapColor(VD_PixelBuffer& buffer, const Table& red, const Table& green, const Table& blue)
{
	ForEachPixel(buffer, [&](uint32_t p) {
		return (p & 0xFF000000) | (uint32_t(red[(p >> 16) & 0xFF]) << 16)
		    | (uint32_t(green[(p >> 8) & 0xFF]) << 8) | blue[p & 0xFF];
	});
}

void ContrastTable(float strength, Table& table)
{
	const float a = std::clamp(std::fabs(strength) * 127.0f, 0.0f, 255.0f);
	for (int32_t i = 0; i < 256; i++) {
		const float value
		    = i < 128 ? float(i) / 127.0f * a : float(i - 128) / 127.0f * (255.0f - a) + a;
		table[i] = AdjustToByte(value);
	}
}

// HSV value shifted by delta (clamped), for pixels with some alpha.
void ShiftValue(VD_PixelBuffer& buffer, int32_t delta)
{
	ForEachPixel(buffer, [&](uint32_t p) {
		if ((p >> 24) == 0)
			return p;
		const rgb_color color {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255};
		hsv_color hsv = VD_ColorOps::Rgb2Hsv(color);
		hsv.v = uint8_t(std::clamp(int32_t(hsv.v) + delta, 0, 255));
		const rgb_color out = VD_ColorOps::Hsv2Rgb(hsv);
		return (p & 0xFF000000) | (uint32_t(out.r) << 16) | (uint32_t(out.g) << 8) | out.b;
	});
}

// Amounts times 255, limited so that the shift stays an ordinary integer.
int32_t ValueShift(float amount)
{
	return std::clamp(Round(amount * 255.0f), -1024, 1024);
}

} // namespace

void VD_PixelBuffer::Desaturate()
{
	if (!AdjustIs32(*this))
		return;
	ForEachPixel(*this, [](uint32_t p) { return Grey3(p, Grey(p)); });
}

void VD_PixelBuffer::Threshold(int32_t level)
{
	if (!AdjustIs32(*this))
		return;
	ForEachPixel(
	    *this, [level](uint32_t p) { return Grey3(p, int32_t(Grey(p)) < level ? 0u : 255u); });
}

void VD_PixelBuffer::InvertColors()
{
	if (!AdjustIs32(*this))
		return;
	ForEachPixel(*this, [](uint32_t p) { return p ^ 0x00FFFFFF; });
}

void VD_PixelBuffer::TintColor(rgb_color color)
{
	if (!AdjustIs32(*this))
		return;
	Table red, green, blue;
	for (int32_t i = 0; i < 256; i++) {
		const float c = float(i) / 255.0f;
		red[i] = AdjustToByte(c * (float(color.r) / 255.0f) * 255.0f);
		green[i] = AdjustToByte(c * (float(color.g) / 255.0f) * 255.0f);
		blue[i] = AdjustToByte(c * (float(color.b) / 255.0f) * 255.0f);
	}
	MapColor(*this, red, green, blue);
}

void VD_PixelBuffer::AdjustContrast(float strength)
{
	if (!AdjustIs32(*this))
		return;
	Table table;
	ContrastTable(strength, table);
	MapColor(*this, table, table, table);
}

void VD_PixelBuffer::AutoLevels()
{
	if (!AdjustIs32(*this))
		return;
	uint64_t histogram[256] = {};
	ForEachPixel(*this, [&](uint32_t p) {
		histogram[Grey(p)]++;
		return p;
	});
	const double pixels = double(width) * double(height);
	int32_t low = 0, high = 0;
	uint64_t running = 0;
	for (int32_t level = 0; level < 256; level++) {
		running += histogram[level];
		if (double(running) < 0.01 * pixels)
			low = level;
		if (double(running) < 0.99 * pixels)
			high = level;
	}
	if (high <= low)
		high = 255;
	Table table;
	for (int32_t i = 0; i < 256; i++) {
		const float t = std::clamp(float(i - low) / float(high - low), 0.0f, 1.0f);
		table[i] = AdjustToByte(t * 255.0f);
	}
	MapColor(*this, table, table, table);
}

void VD_PixelBuffer::ShadowCorrection(float amount)
{
	if (!AdjustIs32(*this))
		return;
	VD_BaseImage grey, lifted;
	grey.CopyFrom(*this);
	lifted.CopyFrom(*this);
	if (!grey.HasPixels() || !lifted.HasPixels())
		return;
	grey.Buffer()->Desaturate();
	lifted.Buffer()->AdjustContrast(amount);
	// Dark areas take the lifted tones, bright ones keep theirs.
	for (int32_t y = 0; y < height; y++) {
		const uint32_t* g = AdjustRow(*grey.Buffer(), y);
		uint32_t* l = AdjustRow(*lifted.Buffer(), y);
		for (int32_t x = 0; x < width; x++)
			l[x] = (l[x] & 0x00FFFFFF) | ((255 - Grey(g[x])) << 24);
	}
	lifted.Buffer()->CompositeOnto(*this, 0, 0, false);
}

void VD_PixelBuffer::Brighten(float amount)
{
	if (!AdjustIs32(*this))
		return;
	ShiftValue(*this, ValueShift(amount));
}

void VD_PixelBuffer::Darken(float amount)
{
	if (!AdjustIs32(*this))
		return;
	ShiftValue(*this, -ValueShift(amount));
}

void VD_PixelBuffer::HardenChannels(int32_t level)
{
	if (!AdjustIs32(*this))
		return;
	const int32_t lo = level - 8;
	const int32_t hi = level + 8;
	Table table;
	for (int32_t v = 0; v < 256; v++) {
		if (v < lo)
			table[v] = 0;
		else if (v > hi)
			table[v] = 255;
		else
			table[v] = AdjustToByte(float(v - lo) / 16.0f * 255.0f);
	}
	ForEachPixel(*this, [&](uint32_t p) {
		return (uint32_t(table[p >> 24]) << 24) | (uint32_t(table[(p >> 16) & 0xFF]) << 16)
		    | (uint32_t(table[(p >> 8) & 0xFF]) << 8) | table[p & 0xFF];
	});
}

void VD_PixelBuffer::ReplaceMidtones(VD_PixelBuffer& dest, float amount)
{
	EnsureRowBytes();
	dest.EnsureRowBytes();
	if (data == nullptr || dest.data == nullptr || width < 1 || height < 1 || dest.width < 1
	    || dest.height < 1)
		return;
	if (bytesPerPixel != 4 || dest.bytesPerPixel != 4) {
		if (depth == dest.depth)
			Blit(dest, 0, 0);
		return;
	}
	const int32_t hi = Round(amount * 127.0f + 128.0f);
	const int32_t lo = Round(128.0f - amount * 128.0f);
	const int32_t w = std::min(width, dest.width);
	const int32_t h = std::min(height, dest.height);
	for (int32_t y = 0; y < h; y++) {
		const uint32_t* from = AdjustRow(*this, y);
		uint32_t* to = AdjustRow(dest, y);
		for (int32_t x = 0; x < w; x++) {
			const uint32_t p = to[x];
			const int32_t level = int32_t(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
			if (level > lo && level < hi)
				to[x] = from[x];
		}
	}
}

void TintIcon(VD_PixelBuffer& buffer, rgb_color first, rgb_color second)
{
	// The colour of each grey level, once per call.
	uint32_t colors[256];
	for (int32_t g = 0; g < 256; g++) {
		const rgb_color c = VD_ThemeColors::ColorizeIcons
		    ? VD_ColorOps::BlendColors(float(g) / 255.0f, second, first)
		    : first;
		colors[g] = (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
	}
	for (VD_PixelBuffer* b = &buffer; b != nullptr && AdjustIs32(*b);
	     b = b->hiRes != b ? b->hiRes : nullptr) {
		ForEachPixel(*b, [&](uint32_t p) {
			const uint32_t red = (p >> 16) & 0xFF;
			if ((p >> 24) == 0 || red != ((p >> 8) & 0xFF) || red != (p & 0xFF))
				return p;
			return (p & 0xFF000000) | colors[red];
		});
	}
}
