// Draws the factory colour swatches of the Style panel into the resources' "Swatches" folder:
//
//   kovo_swatches_gen <Support/Common/Swatches folder>
//
// ".Default.png" is a grid of hues from light to dark above a row of greys; "Skin Tones.png" and
// "Earth Tones.png" are grids of blended tones. Every cell is a flat colour, so a pick anywhere
// in a cell gives that cell's colour.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_widgets/resources/vd_imagegen_support.h"

namespace {

using imagegen::Picture;

constexpr int32_t kSwatchCell = 8;
// The hue grid: 24 hues across, 8 steps from light to dark, then two rows of greys.
constexpr int32_t kHueColumns = 24;
constexpr int32_t kHueRows = 8;
constexpr int32_t kGreyRows = 2;
// The tone grids: 16 blends across, 6 shades down.
constexpr int32_t kToneColumns = 16;
constexpr int32_t kToneRows = 6;

void SwatchCell(Picture& p, int32_t column, int32_t row, rgb_color color)
{
	VD_BaseImage& image = *p.image;
	for (int32_t y = row * kSwatchCell; y < (row + 1) * kSwatchCell; y++) {
		uint8_t* line = image.Pixels() + size_t(y) * size_t(image.Buffer()->rowBytes);
		for (int32_t x = column * kSwatchCell; x < (column + 1) * kSwatchCell; x++) {
			uint8_t* pixel = line + size_t(x) * 4;
			// 32-bit pixels hold blue, green, red and alpha in this order.
			pixel[0] = color.b;
			pixel[1] = color.g;
			pixel[2] = color.r;
			pixel[3] = 255;
		}
	}
}

uint8_t SwatchByte(float value)
{
	return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Hue in turns, saturation and lightness 0..1.
rgb_color SwatchHsl(float hue, float saturation, float lightness)
{
	const auto channel = [&](float n) {
		const float k = std::fmod(n + hue * 12.0f, 12.0f);
		const float a = saturation * std::min(lightness, 1.0f - lightness);
		return lightness - a * std::max(-1.0f, std::min({k - 3.0f, 9.0f - k, 1.0f}));
	};
	return {SwatchByte(channel(0.0f)), SwatchByte(channel(8.0f)), SwatchByte(channel(4.0f)), 255};
}

rgb_color SwatchMix(rgb_color a, rgb_color b, float t, float shade)
{
	const auto mix = [&](uint8_t x, uint8_t y) {
		return SwatchByte((float(x) + (float(y) - float(x)) * t) / 255.0f * shade);
	};
	return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), 255};
}

void DrawHueGrid(Picture& p)
{
	for (int32_t row = 0; row < kHueRows; row++) {
		const float lightness = 0.85f - 0.7f * float(row) / float(kHueRows - 1);
		for (int32_t column = 0; column < kHueColumns; column++)
			SwatchCell(p, column, row, SwatchHsl(float(column) / kHueColumns, 0.85f, lightness));
	}
	const int32_t greys = kHueColumns * kGreyRows;
	for (int32_t i = 0; i < greys; i++) {
		const uint8_t level = SwatchByte(float(i) / float(greys - 1));
		SwatchCell(p, i % kHueColumns, kHueRows + i / kHueColumns, {level, level, level, 255});
	}
}

void DrawTones(Picture& p, rgb_color from, rgb_color to)
{
	for (int32_t row = 0; row < kToneRows; row++) {
		const float shade = 1.1f - 0.55f * float(row) / float(kToneRows - 1);
		for (int32_t column = 0; column < kToneColumns; column++)
			SwatchCell(p, column, row,
			    SwatchMix(from, to, float(column) / float(kToneColumns - 1), shade));
	}
}

void DrawSkinTones(Picture& p)
{
	DrawTones(p, {255, 224, 196, 255}, {110, 66, 40, 255});
}

void DrawEarthTones(Picture& p)
{
	DrawTones(p, {196, 180, 120, 255}, {74, 96, 58, 255});
}

} // namespace

int main(int argc, char** argv)
{
	std::string folder;
	if (!imagegen::StartGenerator(argc, argv, "kovo_swatches_gen", folder))
		return 2;
	const imagegen::Recipe recipes[] = {
	    {".Default", kHueColumns * kSwatchCell, (kHueRows + kGreyRows) * kSwatchCell, DrawHueGrid},
	    {"Skin Tones", kToneColumns * kSwatchCell, kToneRows * kSwatchCell, DrawSkinTones},
	    {"Earth Tones", kToneColumns * kSwatchCell, kToneRows * kSwatchCell, DrawEarthTones},
	};
	return imagegen::DrawAll(folder, recipes) ? 0 : 1;
}
