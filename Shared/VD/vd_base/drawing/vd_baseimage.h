#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/drawing/vd_pixelbuffer.h"

class VD_Rect;
struct rgb_color;

// Pixels another process left in a shared mapping, offered while the offer lives to the
// VD_BaseImage::Allocate made on this thread for their layout: that image takes the mapping over
// in place of zeros (a large picture is not copied), and unmaps it when it frees or reallocates
// its pixels. An image that places its pixels itself (an Allocate that never reaches
// VD_BaseImage's) leaves it, and the maker copies the pixels. Without a mapping (null), an offer
// tells that Allocate the maker writes every byte of pixels of that layout: they are not cleared
// first.
class VD_MappedPixelsOffer {
public:
	// mapping is mappedBytes made by mmap, holding rows of rowBytes from its start.
	VD_MappedPixelsOffer(void* mapping, uint64_t mappedBytes, int32_t rowBytes);
	~VD_MappedPixelsOffer();
	VD_MappedPixelsOffer(const VD_MappedPixelsOffer&) = delete;
	VD_MappedPixelsOffer& operator=(const VD_MappedPixelsOffer&) = delete;

	// Whether an image took the mapping: it is then the image's to unmap, no longer the maker's.
	[[nodiscard]] bool Taken() const { return fTaken; }

private:
	friend class VD_BaseImage;

	void* fMapping;
	uint64_t fMappedBytes;
	int32_t fRowBytes;
	bool fTaken = false;
	// An Allocate of the layout was left uncleared for the maker to write.
	bool fUsedUncleared = false;
	VD_MappedPixelsOffer* fOuter;
};

// An image that owns its pixel array and describes it with one VD_PixelBuffer, with an optional
// high-resolution companion. Subclasses may place the pixels elsewhere by overriding Allocate and
// Free; every consumer reads the pixels only through the buffer.
class VD_BaseImage {
public:
	VD_BaseImage() = default;
	VD_BaseImage(const VD_BaseImage&) = delete;
	VD_BaseImage& operator=(const VD_BaseImage&) = delete;
	virtual ~VD_BaseImage();

	// Become a copy of the source's pixels (not of its companion); a source without pixels
	// empties the image. Fills in the source's rowBytes when it is 0.
	virtual void CopyFrom(VD_PixelBuffer& source);
	virtual void CopyFrom(VD_BaseImage& source);
	// Zero-filled pixels of the given size and depth (8, 15, 16, 24 or 32), or the mapping a
	// VD_MappedPixelsOffer holds out when its rows are these and it holds them all. Returns 0 at
	// once, keeping the present pixels, when nothing changes; -3 for a bad size or depth and -1
	// when memory runs out, both leaving the image empty.
	[[nodiscard]] virtual int32_t Allocate(int32_t width, int32_t height, int32_t depth);
	virtual void Free();

	VD_PixelBuffer* Buffer() { return &buffer; }
	// A copy of the buffer with hiRes at the companion's buffer; -4 without pixels.
	[[nodiscard]] int32_t GetBuffer(VD_PixelBuffer& out);
	// The part of the image inside rect (inclusive edges, not clamped), keeping hiRes; -3 when
	// rect lies outside, -4 without pixels.
	[[nodiscard]] int32_t SubBuffer(VD_PixelBuffer& out, const VD_Rect& rect);

	// The field, or -1 without pixels.
	int32_t Width() const;
	int32_t Height() const;
	int32_t Depth() const;
	int32_t BytesPerPixel() const;
	int32_t RowBytes() const;

	uint8_t* Pixels() const { return buffer.data; }
	bool HasPixels() const { return buffer.data != nullptr; }
	// No bounds checks.
	uint8_t* RowAddress(int32_t y) const;
	uint8_t* PixelAddress(int32_t x, int32_t y) const;

	VD_BaseImage* HiResImage() const { return hiResImage.get(); }
	// Takes ownership of image (may be null), deleting the present companion.
	void SetHiResImage(VD_BaseImage* image);

	void Fill(rgb_color color);

protected:
	VD_PixelBuffer buffer;
	std::unique_ptr<VD_BaseImage> hiResImage;
	std::unique_ptr<uint8_t[]> pixels;

private:
	void _Release();

	// Pixels taken over from a VD_MappedPixelsOffer, unmapped with them; null otherwise.
	void* fMapping = nullptr;
	uint64_t fMappedBytes = 0;
};
