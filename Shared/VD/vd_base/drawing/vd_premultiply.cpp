// Conversions of 32-bit buffers between straight and premultiplied colour. Premultiplying uses the
// exact integer form (c * a + 127) / 255; the way back reads the divide table, one row of it per
// pixel, so each channel costs one byte load.

#include "vd_base/drawing/vd_pixelbuffer.h"

#include "vd_base/drawing/vd_blendtables.h"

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

template <bool kTranslucentOnly> void Unpremultiply(VD_PixelBuffer& buffer)
{
	if (buffer.data == nullptr)
		return;
	buffer.EnsureRowBytes();
	for (int32_t y = 0; y < buffer.height; y++) {
		uint32_t* row = reinterpret_cast<uint32_t*>(
		    buffer.data + static_cast<ptrdiff_t>(y) * buffer.rowBytes);
		for (int32_t x = 0; x < buffer.width; x++) {
			const uint32_t p = row[x];
			const uint32_t a = p >> 24;
			// Rows 0 and 255 of the table are the identity.
			if (kTranslucentOnly && (a == 0 || a == 255))
				continue;
			const uint8_t* divide = gDivideTable.data() + a * 256;
			row[x] = (a << 24) | (uint32_t(divide[(p >> 16) & 0xFF]) << 16)
			    | (uint32_t(divide[(p >> 8) & 0xFF]) << 8) | divide[p & 0xFF];
		}
	}
}

} // namespace

void VD_PixelBuffer::UnpremultiplyAlpha()
{
	Unpremultiply<false>(*this);
}

void VD_PixelBuffer::UnpremultiplyTranslucent()
{
	Unpremultiply<true>(*this);
}
