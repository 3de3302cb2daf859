#include "vd_base/drawing/vd_baseimage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_platform/memory/vdp_sharedblock.h"

namespace {

// The offer this thread's next Allocate may take, the innermost when offers nest.
thread_local VD_MappedPixelsOffer* sOffer = nullptr;

} // namespace

VD_MappedPixelsOffer::VD_MappedPixelsOffer(void* mapping, uint64_t mappedBytes, int32_t rowBytes)
    : fMapping(mapping)
    , fMappedBytes(mappedBytes)
    , fRowBytes(rowBytes)
    , fOuter(sOffer)
{
	sOffer = this;
}

VD_MappedPixelsOffer::~VD_MappedPixelsOffer()
{
	sOffer = fOuter;
}

VD_BaseImage::~VD_BaseImage()
{
	_Release();
}

void VD_BaseImage::_Release()
{
	pixels.reset();
	if (fMapping != nullptr)
		vdp::SharedBlock::ReleaseMapping(fMapping, fMappedBytes);
	fMapping = nullptr;
	fMappedBytes = 0;
	buffer.data = nullptr;
	buffer.width = 0;
	buffer.height = 0;
	buffer.rowBytes = 0;
	buffer.hiRes = nullptr;
	hiResImage.reset();
}

void VD_BaseImage::Free()
{
	_Release();
}

int32_t VD_BaseImage::Allocate(int32_t width, int32_t height, int32_t depth)
{
	if (HasPixels() && width == buffer.width && height == buffer.height
	    && static_cast<uint32_t>(depth) == buffer.depth)
		return 0;
	Free();
	if (width < 1 || height < 1)
		return -3;
	const int32_t bytesPerPixel = BytesPerPixelOfDepth(depth);
	if (bytesPerPixel == 0)
		return -3;

	// Rows are padded to whole 32-bit words.
	const int64_t rowBytes = (static_cast<int64_t>(width) * bytesPerPixel + 3) & ~int64_t(3);
	if (rowBytes > INT32_MAX)
		return -1;
	buffer.bytesPerPixel = bytesPerPixel;
	buffer.width = width;
	buffer.height = height;
	buffer.depth = static_cast<uint32_t>(depth);
	buffer.rowBytes = static_cast<int32_t>(rowBytes);

	const uint64_t total = static_cast<uint64_t>(height) * static_cast<uint64_t>(rowBytes);
	VD_MappedPixelsOffer* offer = sOffer;
	if (offer != nullptr && !offer->fTaken && offer->fMapping != nullptr
	    && offer->fRowBytes == rowBytes && total <= offer->fMappedBytes) {
		offer->fTaken = true;
		fMapping = offer->fMapping;
		fMappedBytes = offer->fMappedBytes;
		buffer.data = static_cast<uint8_t*>(fMapping);
		return 0;
	}
	// Pixels the offer's maker writes whole are not cleared first: for a large picture the
	// clearing is a pass over memory as long as the copy.
	const bool uncleared = offer != nullptr && !offer->fTaken && !offer->fUsedUncleared
	    && offer->fMapping == nullptr && offer->fRowBytes == rowBytes;
	uint8_t* block = nullptr;
	if (total <= SIZE_MAX)
		block = uncleared ? new (std::nothrow) uint8_t[total] : new (std::nothrow) uint8_t[total]();
	if (uncleared && block != nullptr)
		offer->fUsedUncleared = true;
	if (block == nullptr) {
		buffer.width = 0;
		buffer.height = 0;
		buffer.rowBytes = 0;
		return -1;
	}
	pixels.reset(block);
	buffer.data = block;
	return 0;
}

void VD_BaseImage::CopyFrom(VD_PixelBuffer& source)
{
	if (source.data == nullptr) {
		Free();
		return;
	}
	(void)Allocate(source.width, source.height, static_cast<int32_t>(source.depth));
	source.EnsureRowBytes();
	if (buffer.width < 1 || buffer.height < 1 || source.width < 1 || source.height < 1)
		return;

	const int32_t rows = std::min(buffer.height, source.height);
	const size_t rowLength
	    = static_cast<size_t>(std::min(buffer.width, source.width)) * source.bytesPerPixel;
	for (int32_t y = 0; y < rows; y++) {
		std::memcpy(buffer.data + static_cast<ptrdiff_t>(y) * buffer.rowBytes,
		    source.data + static_cast<ptrdiff_t>(y) * source.rowBytes, rowLength);
	}
}

void VD_BaseImage::CopyFrom(VD_BaseImage& source)
{
	if (&source == this)
		return;
	CopyFrom(source.buffer);
}

int32_t VD_BaseImage::GetBuffer(VD_PixelBuffer& out)
{
	out = buffer;
	out.hiRes = hiResImage ? &hiResImage->buffer : nullptr;
	return HasPixels() ? 0 : -4;
}

int32_t VD_BaseImage::SubBuffer(VD_PixelBuffer& out, const VD_Rect& rect)
{
	if (!HasPixels())
		return -4;
	VD_PixelBuffer* keep = buffer.hiRes;
	const int32_t status = buffer.SubBuffer(rect, out, false);
	out.hiRes = keep;
	return status;
}

int32_t VD_BaseImage::Width() const
{
	return HasPixels() ? buffer.width : -1;
}

int32_t VD_BaseImage::Height() const
{
	return HasPixels() ? buffer.height : -1;
}

int32_t VD_BaseImage::Depth() const
{
	return HasPixels() ? static_cast<int32_t>(buffer.depth) : -1;
}

int32_t VD_BaseImage::BytesPerPixel() const
{
	return HasPixels() ? buffer.bytesPerPixel : -1;
}

int32_t VD_BaseImage::RowBytes() const
{
	return HasPixels() ? buffer.rowBytes : -1;
}

uint8_t* VD_BaseImage::RowAddress(int32_t y) const
{
	return buffer.data + static_cast<ptrdiff_t>(y) * buffer.rowBytes;
}

uint8_t* VD_BaseImage::PixelAddress(int32_t x, int32_t y) const
{
	return buffer.data + static_cast<ptrdiff_t>(x) * buffer.bytesPerPixel
	    + static_cast<ptrdiff_t>(y) * buffer.rowBytes;
}

void VD_BaseImage::SetHiResImage(VD_BaseImage* image)
{
	hiResImage.reset(image);
	buffer.hiRes = image ? &image->buffer : nullptr;
}

void VD_BaseImage::Fill(rgb_color color)
{
	buffer.Fill(color);
}
