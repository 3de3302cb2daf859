// Conversions of 32-bit buffers between straight and premultiplied colour. Premultiplying uses the
// exact integer form (c * a + 127) / 255; the way back reads the divide table, one row of it per
// pixel, so each channel costs one byte load, and skips blocks of clear and opaque pixels.

#include "vd_base/drawing/vd_pixelbuffer.h"

#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_premultiply_p.h"

void VD_PixelBuffer::PremultiplyAlpha()
{
	if (data == nullptr)
		return;
	EnsureRowBytes();
	for (int32_t y = 0; y < height; y++) {
		uint32_t* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * rowBytes);
		for (int32_t x = 0; x < width; x++) {
			const uint32_t p = row[x];
			const uint32_t a = p >> 24;
			if (a == 255)
				continue;
			if (a == 0) {
				row[x] = 0;
				continue;
			}
			const uint32_t r = (((p >> 16) & 0xFF) * a + 127) / 255;
			const uint32_t g = (((p >> 8) & 0xFF) * a + 127) / 255;
			const uint32_t b = ((p & 0xFF) * a + 127) / 255;
			row[x] = (a << 24) | (r << 16) | (g << 8) | b;
		}
	}
}

namespace {

// Rows 0 and 255 of the table are the identity.
inline uint32_t UnpremultiplyPixel(uint32_t p)
{
	const uint32_t a = p >> 24;
	const uint8_t* divide = gDivideTable.data() + a * 256;
	return (a << 24) | (uint32_t(divide[(p >> 16) & 0xFF]) << 16)
	    | (uint32_t(divide[(p >> 8) & 0xFF]) << 8) | divide[p & 0xFF];
}

void UnpremultiplyBuffer(VD_PixelBuffer& buffer)
{
	if (buffer.data == nullptr)
		return;
	buffer.EnsureRowBytes();
	for (int32_t y = 0; y < buffer.height; y++) {
		UnpremultiplyRow(reinterpret_cast<uint32_t*>(
		                     buffer.data + static_cast<ptrdiff_t>(y) * buffer.rowBytes),
		    buffer.width);
	}
}

} // namespace

// Clear and opaque pixels, most of a rendered frame, stay as they are: a block of eight of them
// is passed over after one branch-free test of its alphas ((a + 1) & 0xFE is 0 for 0 and 255).
void UnpremultiplyRow(uint32_t* row, int32_t width)
{
	constexpr int32_t kBlock = 8;
	int32_t x = 0;
	for (; x + kBlock <= width; x += kBlock) {
		uint32_t translucent = 0;
		for (int32_t k = 0; k < kBlock; k++)
			translucent |= ((row[x + k] >> 24) + 1) & 0xFE;
		if (translucent == 0)
			continue;
		for (int32_t k = 0; k < kBlock; k++)
			row[x + k] = UnpremultiplyPixel(row[x + k]);
	}
	for (; x < width; x++)
		row[x] = UnpremultiplyPixel(row[x]);
}

void UnpremultiplyRowReference(uint32_t* row, int32_t width)
{
	for (int32_t x = 0; x < width; x++)
		row[x] = UnpremultiplyPixel(row[x]);
}

void VD_PixelBuffer::UnpremultiplyAlpha()
{
	UnpremultiplyBuffer(*this);
}

void VD_PixelBuffer::UnpremultiplyTranslucent()
{
	UnpremultiplyBuffer(*this);
}
