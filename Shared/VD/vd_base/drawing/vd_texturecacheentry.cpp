#include "vd_base/drawing/vd_texturecacheentry.h"

#include <algorithm>
#include <cstring>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"

VD_TextureCacheEntry::VD_TextureCacheEntry() = default;

VD_TextureCacheEntry::~VD_TextureCacheEntry() = default;

void VD_TextureCacheEntry::UpdateCopy()
{
	if (copy == nullptr || !copy->HasPixels() || source == nullptr || source->data == nullptr)
		return;
	VD_PixelBuffer& target = *copy->Buffer();
	if (uint32_t(source->width) == width && uint32_t(source->height) == height) {
		const int32_t bytesPerPixel = source->bytesPerPixel;
		if (bytesPerPixel != 1 && bytesPerPixel != 2 && bytesPerPixel != 4)
			return;
		const int32_t sourceRowBytes
		    = source->rowBytes != 0 ? source->rowBytes : source->width * bytesPerPixel;
		const int32_t rows = std::min(source->height, target.height);
		const size_t rowLength
		    = size_t(std::min(source->width, target.width)) * size_t(bytesPerPixel);
		for (int32_t y = 0; y < rows; y++) {
			std::memcpy(target.data + ptrdiff_t(y) * target.rowBytes,
			    source->data + ptrdiff_t(y) * sourceRowBytes, rowLength);
		}
	} else {
		source->BlitScaled(target, 0, 0, target.width, target.height, true);
	}
	if (grey)
		target.Desaturate();
}
