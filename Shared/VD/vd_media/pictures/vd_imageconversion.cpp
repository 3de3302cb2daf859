#include "vd_media/pictures/vd_imageconversion.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_palette.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_media/pictures/vd_imageconversion_p.h"

namespace {

constexpr unsigned kImageconversionRedMask = 0x00FF0000;
constexpr unsigned kImageconversionGreenMask = 0x0000FF00;
constexpr unsigned kImageconversionBlueMask = 0x000000FF;

void CopyRowsBottomUp(const VD_PixelBuffer& source, FIBITMAP* bitmap, size_t rowBytes)
{
	for (int32_t y = 0; y < source.height; y++)
		std::memcpy(FreeImage_GetScanLine(bitmap, source.height - 1 - y),
		    source.data + ptrdiff_t(y) * source.rowBytes, rowBytes);
}

} // namespace

FIBITMAP* ToRgbBitmap(VD_PixelBuffer& buffer)
{
	buffer.EnsureRowBytes();
	if (buffer.data == nullptr || buffer.bytesPerPixel != 4 || buffer.width < 1
	    || buffer.height < 1)
		return nullptr;
	FIBITMAP* bitmap
	    = FreeImage_Allocate(buffer.width, buffer.height, 24, kImageconversionRedMask, kImageconversionGreenMask, kImageconversionBlueMask);
	if (bitmap == nullptr)
		return nullptr;
	for (int32_t y = 0; y < buffer.height; y++) {
		const uint8_t* from = buffer.data + ptrdiff_t(y) * buffer.rowBytes;
		uint8_t* to = FreeImage_GetScanLine(bitmap, buffer.height - 1 - y);
		for (int32_t x = 0; x < buffer.width; x++, from += 4, to += 3) {
			to[0] = from[0];
			to[1] = from[1];
			to[2] = from[2];
		}
	}
	return bitmap;
}

FIBITMAP* ToIndexedBitmap(VD_PixelBuffer& buffer, const VD_Palette& palette, bool dither)
{
	buffer.EnsureRowBytes();
	if (buffer.data == nullptr || buffer.width < 1 || buffer.height < 1)
		return nullptr;
	VD_BaseImage indexed;
	VD_PixelBuffer source = buffer;
	if (buffer.bytesPerPixel != 1) {
		if (buffer.bytesPerPixel != 4 || indexed.Allocate(buffer.width, buffer.height, 8) != 0)
			return nullptr;
		buffer.ConvertToIndexed(*indexed.Buffer(), dither, &palette, -1);
		source = *indexed.Buffer();
		source.EnsureRowBytes();
	}
	FIBITMAP* bitmap = FreeImage_Allocate(buffer.width, buffer.height, 8, 0, 0, 0);
	if (bitmap == nullptr)
		return nullptr;
	CopyRowsBottomUp(source, bitmap, size_t(buffer.width));
	return bitmap;
}

void QuantizeToPalette(VD_PixelBuffer& buffer, VD_Palette& palette)
{
	FIBITMAP* rgb = ToRgbBitmap(buffer);
	if (rgb == nullptr)
		return;
	FIBITMAP* quantized = FreeImage_ColorQuantizeEx(rgb, FIQ_WUQUANT, 256, 0, nullptr);
	if (quantized == nullptr) {
		FreeImage_Unload(rgb);
		return;
	}
	rgb_color entries[VD_Palette::kMaxColors];
	const RGBQUAD* colors = FreeImage_GetPalette(quantized);
	const int32_t used = colors != nullptr
	    ? int32_t(std::min<unsigned>(VD_Palette::kMaxColors, FreeImage_GetColorsUsed(quantized)))
	    : 0;
	for (int32_t i = 0; i < used; i++)
		entries[i] = rgb_color {colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue, 255};
	if (used == 0)
		entries[0] = rgb_color {0, 0, 0, 255};
	for (int32_t i = std::max(used, 1); i < VD_Palette::kMaxColors; i++)
		entries[i] = entries[0];
	FreeImage_Unload(quantized);
	(void)palette.SetColors(VD_Palette::kMaxColors, entries);

	// Count the uses of each colour on its first entry.
	VD_BaseImage indexed;
	if (indexed.Allocate(buffer.width, buffer.height, 8) == 0) {
		buffer.ConvertToIndexed(*indexed.Buffer(), false, &palette, -1);
		int32_t first[VD_Palette::kMaxColors];
		for (int32_t i = 0; i < VD_Palette::kMaxColors; i++) {
			first[i] = i;
			for (int32_t j = 0; j < i; j++) {
				if (std::memcmp(&entries[j], &entries[i], sizeof(rgb_color)) == 0) {
					first[i] = j;
					break;
				}
			}
		}
		uint32_t counts[VD_Palette::kMaxColors] = {};
		for (int32_t y = 0; y < indexed.Height(); y++) {
			const uint8_t* row = indexed.RowAddress(y);
			for (int32_t x = 0; x < indexed.Width(); x++)
				counts[first[row[x]]]++;
		}
		// Insertion sort, largest count first; an entry moves in front of every neighbour
		// whose count is not larger, so equal counts end in reverse order.
		for (int32_t i = 1; i < VD_Palette::kMaxColors; i++) {
			const rgb_color entry = entries[i];
			const uint32_t count = counts[i];
			int32_t j = i - 1;
			while (j >= 0 && counts[j] <= count) {
				entries[j + 1] = entries[j];
				counts[j + 1] = counts[j];
				j--;
			}
			entries[j + 1] = entry;
			counts[j + 1] = count;
		}
		(void)palette.SetColors(VD_Palette::kMaxColors, entries);
	}
	FreeImage_Unload(rgb);
}
