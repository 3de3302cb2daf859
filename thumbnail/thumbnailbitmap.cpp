#include "thumbnailbitmap.h"

#include <new>

ThumbnailBitmap::ThumbnailBitmap(int32_t width, int32_t height, std::unique_ptr<uint8_t[]> bits)
    : fWidth(width)
    , fHeight(height)
    , fBits(std::move(bits))
{
}

uint64_t ThumbnailBitmap::ByteCount(int64_t width, int64_t height)
{
	if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
		return 0;
	return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
}

ThumbnailBitmap* ThumbnailBitmap::Create(int32_t width, int32_t height)
{
	const uint64_t bytes = ByteCount(width, height);
	if (bytes == 0 || bytes > kMaxBytes)
		return nullptr;
	std::unique_ptr<uint8_t[]> bits(new (std::nothrow) uint8_t[bytes]());
	if (!bits)
		return nullptr;
	return new (std::nothrow) ThumbnailBitmap(width, height, std::move(bits));
}

void ThumbnailBitmap::Delete()
{
	delete this;
}
