#include "vd_guibase/shell/vd_platformimage.h"

#include <cstring>
#include <new>

#include "vd_base/drawing/vd_palette.h"
#include "vd_guibase/shell/vd_dc.h"

namespace {

// Field offsets of the version-5 bitmap header.
constexpr size_t kOffWidth = 4;
constexpr size_t kOffHeight = 8;
constexpr size_t kOffPlanes = 12;
constexpr size_t kOffBitCount = 14;
constexpr size_t kOffCompression = 16;
constexpr size_t kOffSizeImage = 20;
constexpr size_t kOffRedMask = 40;
constexpr size_t kOffGreenMask = 44;
constexpr size_t kOffBlueMask = 48;
constexpr size_t kOffAlphaMask = 52;
constexpr size_t kOffColorSpace = 56;
constexpr size_t kOffIntent = 108;

constexpr uint32_t kCompressionBitFields = 3;
constexpr int32_t kPaletteEntries = 256;

// The bit-field masks take 12 bytes after the header; a colour table 256 four-byte entries.
constexpr int32_t kBitFieldsBlockSize = VD_PlatformImage::kHeaderSize + 12;
constexpr int32_t kPaletteBlockSize = VD_PlatformImage::kHeaderSize + kPaletteEntries * 4;

// Bitmaps beyond this are refused as a system refuses a DIB section it cannot map.
constexpr uint64_t kMaxBitsSize = uint64_t(1) << 31;

void Put32(uint8_t* block, size_t offset, uint32_t value)
{
	block[offset] = uint8_t(value);
	block[offset + 1] = uint8_t(value >> 8);
	block[offset + 2] = uint8_t(value >> 16);
	block[offset + 3] = uint8_t(value >> 24);
}

void Put16(uint8_t* block, size_t offset, uint16_t value)
{
	block[offset] = uint8_t(value);
	block[offset + 1] = uint8_t(value >> 8);
}

} // namespace

VD_PlatformImage::VD_PlatformImage(VD_PixelBuffer* source, bool alpha)
    : fAlpha(alpha)
{
	if (source == nullptr || source->data == nullptr)
		return;
	if (Allocate(source->width, source->height, int32_t(source->depth), alpha) == 0)
		VD_BaseImage::CopyFrom(*source);
}

VD_PlatformImage::~VD_PlatformImage()
{
	Free();
}

int32_t VD_PlatformImage::Allocate(int32_t width, int32_t height, int32_t depth)
{
	return Allocate(width, height, depth, false);
}

int32_t VD_PlatformImage::Allocate(int32_t width, int32_t height, int32_t depth, bool alpha)
{
	if (fBits != nullptr && width == buffer.width && height == buffer.height
	    && uint32_t(depth) == buffer.depth)
		return 0;
	Free();
	const int32_t bytesPerPixel = BytesPerPixelOfDepth(depth);
	if (width < 1 || height < 1 || bytesPerPixel == 0)
		return -3;
	fAlpha = alpha;

	const int64_t dibWidth = (int64_t(width) + 3) & ~int64_t(3);
	const int64_t widthBytes = dibWidth * bytesPerPixel;
	const uint64_t bitsSize = uint64_t(widthBytes) * uint64_t(height);
	if (bitsSize > kMaxBitsSize)
		return -5;

	const int32_t headerSize = depth == 8 ? kPaletteBlockSize
	    : (depth == 15 || depth == 16)    ? kBitFieldsBlockSize
	                                      : kHeaderSize;
	std::unique_ptr<uint8_t[]> header(new (std::nothrow) uint8_t[size_t(headerSize)]());
	if (header == nullptr)
		return -5;
	uint8_t* h = header.get();
	Put32(h, 0, uint32_t(kHeaderSize));
	Put32(h, kOffWidth, uint32_t(dibWidth));
	Put32(h, kOffHeight, uint32_t(height));
	Put16(h, kOffPlanes, 1);
	Put16(h, kOffBitCount, uint16_t(bytesPerPixel * 8));
	Put32(h, kOffCompression, (depth == 15 || depth == 16) ? kCompressionBitFields : 0);
	Put32(h, kOffSizeImage, uint32_t(bitsSize));
	if (depth == 15) {
		Put32(h, kOffRedMask, 0x7C00);
		Put32(h, kOffGreenMask, 0x03E0);
		Put32(h, kOffBlueMask, 0x001F);
	} else if (depth == 16) {
		Put32(h, kOffRedMask, 0xF800);
		Put32(h, kOffGreenMask, 0x07E0);
		Put32(h, kOffBlueMask, 0x001F);
	}
	if (depth == 32 && alpha)
		Put32(h, kOffAlphaMask, 0xFF000000);
	Put32(h, kOffColorSpace, kWindowsColorSpace);
	Put32(h, kOffIntent, kIntentGraphics);
	if (depth == 8) {
		const VD_Palette* palette = GetDefaultPalette();
		const int32_t count
		    = palette->Count() < kPaletteEntries ? palette->Count() : kPaletteEntries;
		for (int32_t i = 0; i < count; i++) {
			// Palette words are 0x00RRGGBB: little-endian they are the table's blue, green, red.
			Put32(h, size_t(kHeaderSize + i * 4), palette->ColorAt(uint8_t(i)) & 0x00FFFFFF);
		}
	}

	std::unique_ptr<uint8_t[]> bits(new (std::nothrow) uint8_t[size_t(bitsSize)]());
	if (bits == nullptr)
		return -5;

	fHeader = std::move(header);
	fHeaderSize = headerSize;
	fBits = std::move(bits);
	fBitsSize = size_t(bitsSize);
	fBitmap.type = 0;
	fBitmap.width = width;
	fBitmap.height = height;
	fBitmap.widthBytes = int32_t(widthBytes);
	fBitmap.planes = 1;
	fBitmap.bitsPixel = uint16_t(bytesPerPixel * 8);
	fBitmap.bits = fBits.get();

	// Rows are stored bottom-up; the buffer reads them top to bottom.
	buffer.data = fBits.get() + (ptrdiff_t(height) - 1) * widthBytes;
	buffer.rowBytes = -int32_t(widthBytes);
	buffer.width = width;
	buffer.height = height;
	buffer.depth = uint32_t(depth);
	buffer.bytesPerPixel = bytesPerPixel;
	buffer.hiRes = nullptr;
	return 0;
}

void VD_PlatformImage::Free()
{
	fHeader.reset();
	fHeaderSize = 0;
	fBits.reset();
	fBitsSize = 0;
	fBitmap.bits = nullptr;
	buffer.data = nullptr;
}

VD_PlatformImage& VD_PlatformImage::CopyFrom(VD_PlatformImage& source)
{
	if (&source == this)
		return *this;
	Free();
	fAlpha = source.fAlpha;
	if (source.HasBitmap() && source.buffer.data != nullptr
	    && Allocate(source.buffer.width, source.buffer.height, int32_t(source.buffer.depth), fAlpha)
	        == 0)
		VD_BaseImage::CopyFrom(source.buffer);
	return *this;
}

void VD_PlatformImage::Draw(VD_DC& dc, int32_t x, int32_t y)
{
	dc.DrawImage(*this, x, y);
}

std::vector<uint8_t> VD_PlatformImage::CopyToGlobalDIB() const
{
	std::vector<uint8_t> packed;
	if (fBits == nullptr)
		return packed;
	packed.resize(size_t(fHeaderSize) + fBitsSize);
	std::memcpy(packed.data(), fHeader.get(), size_t(fHeaderSize));
	std::memcpy(packed.data() + fHeaderSize, fBits.get(), fBitsSize);
	return packed;
}
