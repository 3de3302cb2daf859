#include "lib_kovo/document/kovodoc.h"

#include <algorithm>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

// Drawing status codes.
constexpr int32_t kBadSize = -3;
constexpr int32_t kNoPixels = -4;

// A description of the image's pixels for reading; the image keeps them.
VD_PixelBuffer _ReadBuffer(const VD_BaseImage& image)
{
	VD_PixelBuffer buffer;
	buffer.data = image.Pixels();
	buffer.width = image.Width();
	buffer.height = image.Height();
	buffer.depth = static_cast<uint32_t>(image.Depth());
	buffer.bytesPerPixel = image.BytesPerPixel();
	buffer.rowBytes = image.RowBytes();
	return buffer;
}

} // namespace

int32_t KovoDoc::WriteThumbnailImage(
    const char* path, const VD_BaseImage* image, int32_t minSize, int32_t maxSize)
{
	if (image == nullptr || !image->HasPixels())
		return kNoPixels;
	if (fWidth <= 0 || fHeight <= 0)
		return kBadSize;

	const float aspect = static_cast<float>(fWidth) / static_cast<float>(fHeight);
	int32_t longer = maxSize;
	if (minSize < maxSize) {
		const float box = static_cast<float>(maxSize);
		float width = aspect > 1.0f ? box : box * aspect;
		float height = aspect > 1.0f ? box / aspect : box;
		const float least = static_cast<float>(minSize);
		if (width < least) {
			height = least / aspect;
		} else if (height < least) {
			height = least;
			width = least * aspect;
		}
		longer = std::clamp(static_cast<int32_t>(std::max(width, height)), minSize, maxSize);
	}
	const float side = static_cast<float>(longer);
	const int32_t width = static_cast<int32_t>(aspect > 1.0f ? side : side * aspect);
	const int32_t height = static_cast<int32_t>(aspect > 1.0f ? side / aspect : side);

	VD_BaseImage thumbnail;
	const int32_t allocated = thumbnail.Allocate(width, height, image->Depth());
	if (allocated != 0)
		return allocated;
	VD_PixelBuffer source = _ReadBuffer(*image);
	source.BlitScaled(*thumbnail.Buffer(), 0, 0, width, height, true);
	return SaveImageFile(path, &thumbnail);
}
