#include "vd_widgets/color/vd_colorpickermodel.h"

#include <cstddef>
#include <cmath>
#include <cstdio>

#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr uint32_t kCheckerLight = 0xFFFFFFFFu;
constexpr uint32_t kCheckerDark = 0xFF808080u;

// Rounded half away from zero and limited to low..high.
int32_t _RoundLimited(float value, int32_t low, int32_t high)
{
	const int32_t rounded = RoundHalfAway(value);
	return rounded < low ? low : (rounded > high ? high : rounded);
}

// Signed: a window's bottom-up buffer steps up through memory.
uint32_t* _Row(VD_PixelBuffer& pixels, int32_t y)
{
	return reinterpret_cast<uint32_t*>(pixels.data + ptrdiff_t(y) * pixels.rowBytes);
}

bool _Fillable(const VD_PixelBuffer& pixels)
{
	return pixels.data != nullptr && pixels.bytesPerPixel == 4 && pixels.width > 0
	    && pixels.height > 0;
}

// i / (n - 1), 0 for a single row.
float _Fraction(int32_t i, int32_t n)
{
	return n > 1 ? float(i) / float(n - 1) : 0.0f;
}

// The piece of the text read as a byte: "%x", 0 when it holds no number.
uint8_t _HexByte(const VD_String& piece)
{
	unsigned int value = 0;
	if (piece.IsEmpty() || sscanf(piece.Buffer(), "%x", &value) != 1)
		return 0;
	return uint8_t(value & 0xFFu);
}

} // namespace

rgb_color VD_ColorPickerModel::ParseHex(const char* text, rgb_color current)
{
	VD_String rest(text != nullptr ? text : "");
	uint8_t bytes[3] = {0, 0, 0};
	for (uint8_t& byte : bytes) {
		const int32_t length = rest.Length();
		const VD_String piece = length > 2 ? rest.Right(2) : rest;
		byte = _HexByte(piece);
		rest = length - 2 > 0 ? rest.Left(length - 2) : VD_String();
	}
	return rgb_color {bytes[2], bytes[1], bytes[0], current.a};
}

VD_String VD_ColorPickerModel::FormatHex(rgb_color color)
{
	char text[8];
	snprintf(text, sizeof(text), "%02X%02X%02X", color.r, color.g, color.b);
	return VD_String(text);
}

void VD_ColorPickerModel::SaturationValueAt(
    VD_Point point, const VD_Rect& square, uint8_t& saturation, uint8_t& value)
{
	const float width = float(square.right - square.left);
	const float height = float(square.top - square.bottom);
	saturation = uint8_t(_RoundLimited(
	    width != 0.0f ? float(point.x - square.left) * 255.0f / width : 0.0f, 0, 255));
	value = uint8_t(_RoundLimited(
	    height != 0.0f ? float(point.y - square.bottom) * 255.0f / height : 0.0f, 0, 255));
}

uint8_t VD_ColorPickerModel::HueAt(VD_Point point, const VD_Rect& bar)
{
	const float height = float(bar.top - bar.bottom);
	return uint8_t(_RoundLimited(
	    height != 0.0f ? float(point.y - bar.bottom) * 254.0f / height : 0.0f, 0, 254));
}

uint8_t VD_ColorPickerModel::AlphaAt(VD_Point point, const VD_Rect& bar)
{
	const float height = float(bar.top - bar.bottom);
	return uint8_t(_RoundLimited(
	    height != 0.0f ? float(point.y - bar.bottom) * 255.0f / height : 0.0f, 0, 255));
}

VD_Point VD_ColorPickerModel::SaturationValueMarker(
    const VD_Rect& square, uint8_t saturation, uint8_t value)
{
	return {RoundHalfAway(float(square.left)
	            + float(square.right - square.left) * float(saturation) / 255.0f),
	    RoundHalfAway(
	        float(square.bottom) - float(square.bottom - square.top) * float(value) / 255.0f)};
}

int32_t VD_ColorPickerModel::HueMarkerY(const VD_Rect& bar, uint8_t hue)
{
	return RoundHalfAway(float(bar.bottom - 1) - float(bar.bottom - bar.top) * float(hue) / 255.0f);
}

int32_t VD_ColorPickerModel::AlphaMarkerY(const VD_Rect& bar, uint8_t alpha)
{
	return RoundHalfAway(float(bar.bottom) - float(bar.bottom - bar.top) * float(alpha) / 255.0f);
}

void VD_ColorPickerModel::FillSaturationValueSquare(VD_PixelBuffer& pixels, uint8_t hue)
{
	if (!_Fillable(pixels))
		return;
	for (int32_t i = 0; i < pixels.height; i++) {
		uint32_t* row = _Row(pixels, i);
		const auto value
		    = uint8_t(_RoundLimited(255.0f - _Fraction(i, pixels.height) * 255.0f, 0, 255));
		for (int32_t j = 0; j < pixels.width; j++) {
			const auto saturation
			    = uint8_t(_RoundLimited(_Fraction(j, pixels.width) * 255.0f, 0, 255));
			row[j] = ColorToPixel(VD_ColorOps::Hsv2Rgb(hsv_color {hue, saturation, value, 255}));
		}
	}
}

void VD_ColorPickerModel::FillHueBar(VD_PixelBuffer& pixels)
{
	if (!_Fillable(pixels))
		return;
	for (int32_t i = 0; i < pixels.height; i++) {
		// The integer part of (1 - i / (n - 1)) x 255, exact in integers.
		const int32_t last = pixels.height - 1;
		const int32_t hue = last > 0 ? (last - i) * 255 / last : 255;
		const uint32_t pixel
		    = ColorToPixel(VD_ColorOps::Hsv2Rgb(hsv_color {uint8_t(hue), 255, 255, 255}));
		uint32_t* row = _Row(pixels, i);
		for (int32_t j = 0; j < pixels.width; j++)
			row[j] = pixel;
	}
}

void VD_ColorPickerModel::FillAlphaBar(VD_PixelBuffer& pixels)
{
	if (!_Fillable(pixels))
		return;
	auto limit = [](float value) {
		return uint8_t(value < 0.0f ? 0 : (value > 255.0f ? 255 : int32_t(value)));
	};
	for (int32_t i = 0; i < pixels.height; i++) {
		const float t = 1.0f - _Fraction(i, pixels.height);
		const uint8_t a = limit(154.0f + 101.0f * t);
		const uint8_t b = limit(179.0f + 76.0f * t);
		const uint8_t c = limit(205.0f + 50.0f * t);
		const uint32_t same = ColorToPixel(rgb_color {b, c, a, 255});
		const uint32_t other = ColorToPixel(rgb_color {a, b, c, 255});
		uint32_t* row = _Row(pixels, i);
		for (int32_t j = 0; j < pixels.width; j++)
			row[j] = ((i >> 3) & 1) == ((j >> 3) & 1) ? same : other;
	}
}

void VD_ColorPickerModel::FillPreview(VD_PixelBuffer& pixels, rgb_color color, rgb_color initial)
{
	if (!_Fillable(pixels))
		return;
	for (int32_t i = 0; i < pixels.height; i++) {
		uint32_t* row = _Row(pixels, i);
		for (int32_t j = 0; j < pixels.width; j++)
			row[j] = ((i >> 3) & 1) == ((j >> 3) & 1) ? kCheckerLight : kCheckerDark;
	}
	const int32_t half = pixels.height / 2;
	VD_PixelBuffer upper = pixels;
	upper.height = half;
	upper.hiRes = nullptr;
	VD_PixelBuffer lower = pixels;
	lower.data = pixels.data + ptrdiff_t(half) * pixels.rowBytes;
	lower.height = pixels.height - half;
	lower.hiRes = nullptr;
	if (upper.height > 0)
		upper.FillOver(color);
	if (lower.height > 0)
		lower.FillOver(initial);
}

hsv_color VD_ColorPickerModel::ToHsv(rgb_color color)
{
	hsv_color hsv = VD_ColorOps::Rgb2Hsv(color);
	hsv.a = color.a;
	return hsv;
}

rgb_color VD_ColorPickerModel::ToRgb(hsv_color hsv)
{
	rgb_color color = VD_ColorOps::Hsv2Rgb(hsv);
	color.a = hsv.a;
	return color;
}
