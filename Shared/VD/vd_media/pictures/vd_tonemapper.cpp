#include "vd_media/pictures/vd_tonemapper.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_media/wall/vd_imagedecodewall.h"

namespace {

// Rows converted between two reports of progress.
constexpr unsigned kRowsBetweenProgress = 512;

} // namespace

void ToneMapInPlace(FIBITMAP* bitmap, VD_PixelBuffer& out)
{
	const unsigned width = FreeImage_GetWidth(bitmap);
	const unsigned height = FreeImage_GetHeight(bitmap);
	const bool alpha = FreeImage_GetImageType(bitmap) == FIT_RGBAF;
	const unsigned floats = alpha ? 4 : 3;
	const auto row
	    = [bitmap](unsigned y) { return reinterpret_cast<float*>(FreeImage_GetScanLine(bitmap, int(y))); };
	// The library's mapping of RGBA goes through RGB clamped to 0 ... 1.
	if (alpha) {
		for (unsigned y = 0; y < height; y++) {
			float* pixel = row(y);
			for (unsigned x = 0; x < width * floats; x++)
				pixel[x] = std::clamp(pixel[x], 0.0F, 1.0F);
		}
	}
	const auto luminance = [](const float* pixel) {
		const float value = 0.2126F * pixel[0] + 0.7152F * pixel[1] + 0.0722F * pixel[2];
		return value > 0 ? value : 0.0F;
	};
	// The scene's luminance: its largest, its smallest (zero counts, as the library counts it),
	// and its log average.
	float maxLum = -1e20F;
	float minLum = 1e20F;
	double sumLogLum = 0;
	for (unsigned y = 0; y < height; y++) {
		if (y % kRowsBetweenProgress == 0)
			VD_ImageDecodeWall::TellProgress();
		const float* pixel = row(y);
		for (unsigned x = 0; x < width; x++, pixel += floats) {
			const float lum = luminance(pixel);
			maxLum = maxLum < lum ? lum : maxLum;
			minLum = (lum > 0 && minLum < lum) ? minLum : lum;
			sumLogLum += std::log(2.3e-5F + lum);
		}
	}
	const float logAverage = float(std::exp(sumLogLum / (double(width) * double(height))));
	// The key of the scene sets the contrast.
	float key = (std::log(maxLum) - logAverage) / (std::log(maxLum) - std::log(minLum));
	float contrast = 0;
	if (key < 0) {
		key = (std::log(maxLum) - std::log(logAverage)) / (std::log(maxLum) - std::log(minLum));
		if (key < 0)
			contrast = 0.3F;
	}
	if (contrast <= 0)
		contrast = float(0.3 + 0.7 * std::pow(key, 1.4F));
	// Each channel over itself plus the adapted luminance, written over the channel.
	float maxColour = -1e6F;
	float minColour = 1e6F;
	for (unsigned y = 0; y < height; y++) {
		if (y % kRowsBetweenProgress == 0)
			VD_ImageDecodeWall::TellProgress();
		float* pixel = row(y);
		for (unsigned x = 0; x < width; x++, pixel += floats) {
			const float adapted = std::pow(luminance(pixel), contrast);
			for (unsigned c = 0; c < 3; c++) {
				pixel[c] /= pixel[c] + adapted;
				maxColour = pixel[c] > maxColour ? pixel[c] : maxColour;
				minColour = pixel[c] < minColour ? pixel[c] : minColour;
			}
		}
	}
	// Stretched over 0 to 1, then 8 bits, the rows top first.
	const float range = maxColour - minColour;
	const auto byte = [range, minColour](float value) {
		if (range != 0)
			value = (value - minColour) / range;
		value = value > 1 ? 1.0F : value;
		return uint32_t(value > 0 ? uint8_t(255.0F * value + 0.5F) : 0);
	};
	for (unsigned y = 0; y < height; y++) {
		const float* pixel = row(height - 1 - y);
		auto* target = reinterpret_cast<uint32_t*>(out.data + int64_t(y) * out.rowBytes);
		for (unsigned x = 0; x < width; x++, pixel += floats)
			target[x] = 0xFF000000u | byte(pixel[0]) << 16 | byte(pixel[1]) << 8 | byte(pixel[2]);
	}
}
