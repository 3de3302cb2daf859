#pragma once

#include <cstdint>
#include <memory>

#include "thumbnail_com.h"

// The bitmap handed to the shell: a top-down 32-bit BGRA pixel block that deletes itself when
// the receiver calls DeleteObject.
class ThumbnailBitmap final : public IBitmapObject {
public:
	// A zero-filled bitmap, or null when the size is not positive, is over the limit, or the
	// memory can't be had.
	static ThumbnailBitmap* Create(int32_t width, int32_t height);

	// Width x height x 4 in 64 bits: what the pixels of a size would take.
	static uint64_t ByteCount(int64_t width, int64_t height);
	// The largest pixel block the handler makes (a 8192 x 8192 image).
	static constexpr uint64_t kMaxBytes = uint64_t(8192) * 8192 * 4;

	int32_t Width() const override { return fWidth; }
	int32_t Height() const override { return fHeight; }
	const uint8_t* Bits() const override { return fBits.get(); }
	void Delete() override;

	uint8_t* MutableBits() { return fBits.get(); }

private:
	ThumbnailBitmap(int32_t width, int32_t height, std::unique_ptr<uint8_t[]> bits);
	~ThumbnailBitmap() = default;

	int32_t fWidth;
	int32_t fHeight;
	std::unique_ptr<uint8_t[]> fBits;
};
