#include "vd_media/media/vd_bmpreader.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_media/media/vd_imagefiles.h"
#include "vd_media/media/vd_imagefiles_p.h"

namespace {

constexpr size_t kFileHeaderBytes = 14;
// The plain info header; the general image library reads it, and the 12- and 64-byte OS/2 ones.
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kOs2HeaderBytes = 64;

// Compression codes of the info header.
constexpr uint32_t kPlain = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kJpeg = 4;
constexpr uint32_t kPng = 5;
constexpr uint32_t kAlphaBitFields = 6;

uint32_t Little(const uint8_t* p, int count)
{
	uint32_t value = 0;
	for (int i = count - 1; i >= 0; i--)
		value = value << 8 | p[i];
	return value;
}

// One channel of bit-field data: where it lies in a pixel and how it scales to 8 bits.
struct Channel {
	uint32_t mask = 0;
	int shift = 0;
	uint32_t top = 0;

	explicit Channel(uint32_t m)
	    : mask(m)
	{
		if (mask == 0)
			return;
		shift = std::countr_zero(mask);
		top = mask >> shift;
		// A mask with a gap reads as the run that starts it.
		top = (top & (top + 1)) == 0 ? top : (uint32_t(1) << std::countr_one(top)) - 1;
	}

	uint32_t Get(uint32_t pixel) const
	{
		if (top == 0)
			return 0;
		const uint32_t value = (pixel >> shift) & top;
		return uint32_t((uint64_t(value) * 255 + top / 2) / top);
	}
};

} // namespace

bool BmpNeedsOwnReader(const uint8_t* bytes, size_t size)
{
	if (size < kFileHeaderBytes + 4 || bytes[0] != 'B' || bytes[1] != 'M')
		return false;
	const uint32_t info = Little(bytes + kFileHeaderBytes, 4);
	if (info > kInfoHeaderBytes && info != kOs2HeaderBytes)
		return true;
	// Under the plain header: bit-field and run-length data, and 16- and 32-bit pixels, which
	// the general library reads in wrong colours (16 bits) or with the padding byte as alpha.
	if (info != kInfoHeaderBytes || size < kFileHeaderBytes + 20)
		return false;
	const uint32_t bits = Little(bytes + kFileHeaderBytes + 14, 2);
	const uint32_t compression = Little(bytes + kFileHeaderBytes + 16, 4);
	return compression == kBitFields || compression == kAlphaBitFields || compression == kRle8
	    || compression == kRle4 || bits == 16 || bits == 32;
}

int32_t ReadBmpImage(const uint8_t* bytes, size_t size, VD_BaseImage& image, std::string& why)
{
	why.clear();
	const uint32_t info = size >= kFileHeaderBytes + 4 ? Little(bytes + kFileHeaderBytes, 4) : 0;
	if (info < kInfoHeaderBytes || kFileHeaderBytes + info > size) {
		why = "the file ends inside its header";
		return -5;
	}
	const uint8_t* header = bytes + kFileHeaderBytes;
	const int64_t width = int32_t(Little(header + 4, 4));
	const int64_t storedHeight = int32_t(Little(header + 8, 4));
	const uint32_t bits = Little(header + 14, 2);
	const uint32_t compression = Little(header + 16, 4);
	const uint32_t colorsUsed = Little(header + 32, 4);
	const bool topDown = storedHeight < 0;
	const int64_t height = topDown ? -storedHeight : storedHeight;
	if (width <= 0 || height <= 0) {
		why = "the image has no pixels";
		return -5;
	}
	if (width * height > kMaxImageFilePixels) {
		why = TooManyPixels(width, height);
		return -5;
	}
	if (compression == kJpeg || compression == kPng) {
		why = std::string("it holds a ") + (compression == kJpeg ? "JPEG" : "PNG")
		    + " picture inside, which is not read";
		return -5;
	}
	const bool rle = compression == kRle8 || compression == kRle4;
	const bool fields = compression == kBitFields || compression == kAlphaBitFields;
	const bool bitsFit = (compression == kPlain
	                         && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24
	                             || bits == 32))
	    || (compression == kRle8 && bits == 8) || (compression == kRle4 && bits == 4)
	    || (fields && (bits == 16 || bits == 32));
	if (!bitsFit || (rle && topDown)) {
		why = "its pixel format (" + std::to_string(bits) + " bits, compression "
		    + std::to_string(compression) + ") is not one BMP files use";
		return -5;
	}

	// Masks: in the header from 52 bytes on (56 with alpha), else right after a 40-byte one.
	uint32_t masks[4] = {0x7C00, 0x03E0, 0x001F, 0};
	if (bits == 32 || bits == 24) {
		masks[0] = 0xFF0000;
		masks[1] = 0xFF00;
		masks[2] = 0xFF;
	}
	if (fields) {
		const int count = compression == kAlphaBitFields || info >= 56 ? 4 : 3;
		if (kFileHeaderBytes + kInfoHeaderBytes + 4 * count > size) {
			why = "the file ends inside its header";
			return -5;
		}
		for (int i = 0; i < count; i++)
			masks[i] = Little(header + kInfoHeaderBytes + 4 * i, 4);
	}
	const Channel red(masks[0]);
	const Channel green(masks[1]);
	const Channel blue(masks[2]);
	// Only bit-field data carries alpha; plain 32-bit data's fourth byte is padding.
	const Channel alpha(fields ? masks[3] : 0);

	std::vector<uint32_t> palette;
	if (bits <= 8) {
		const size_t most = size_t(1) << bits;
		size_t count = colorsUsed == 0 ? most : std::min<size_t>(colorsUsed, most);
		size_t at = kFileHeaderBytes + info + (compression == kBitFields ? 12 : 0);
		// A palette cut short keeps what the file holds; missing entries are black.
		count = std::min(count, at < size ? (size - at) / 4 : 0);
		palette.assign(most, 0xFF000000u);
		for (size_t i = 0; i < count; i++, at += 4)
			palette[i] = 0xFF000000u | Little(bytes + at, 3);
	}

	const size_t dataStart = Little(bytes + 10, 4);
	if (dataStart >= size) {
		why = "it holds no pixel data";
		return -5;
	}
	const uint8_t* data = bytes + dataStart;
	const size_t held = size - dataStart;
	const int64_t rowBytes = (width * bits + 31) / 32 * 4;
	if (!rle && held < uint64_t(rowBytes * height)) {
		why = "its pixel data holds " + std::to_string(held) + " bytes, "
		    + std::to_string(uint64_t(rowBytes * height) - held) + " bytes fewer than the "
		    + std::to_string(rowBytes * height) + " its " + std::to_string(width) + " x "
		    + std::to_string(height) + " pixels need";
		return -5;
	}
	if (image.Allocate(int32_t(width), int32_t(height), 32) != 0)
		return -1;
	VD_PixelBuffer& buffer = *image.Buffer();
	// Row y of the file, counted as stored, is row `Row(y)` of the picture.
	const auto row = [&](int64_t y) {
		const int64_t line = topDown ? y : height - 1 - y;
		return reinterpret_cast<uint32_t*>(buffer.data + line * buffer.rowBytes);
	};

	if (rle) {
		// Pixels the runs skip keep palette entry 0, as other readers give them.
		for (int64_t y = 0; y < height; y++)
			std::fill_n(row(y), width, palette[0]);
		int64_t x = 0;
		int64_t y = 0;
		size_t i = 0;
		const auto put = [&](uint32_t index) {
			if (x < width && y < height)
				row(y)[x] = palette[index & (palette.size() - 1)];
			x++;
		};
		bool ended = false;
		while (!ended && i + 1 < held && y < height) {
			const uint32_t count = data[i];
			const uint32_t value = data[i + 1];
			i += 2;
			if (count > 0) {
				for (uint32_t k = 0; k < count; k++)
					put(bits == 8 ? value : (k % 2 == 0 ? value >> 4 : value & 0x0F));
			} else if (value == 0) {
				x = 0;
				y++;
			} else if (value == 1) {
				ended = true;
			} else if (value == 2) {
				if (i + 1 >= held)
					break;
				x += data[i];
				y += data[i + 1];
				i += 2;
			} else {
				// Absolute mode: value pixels, padded to a whole 16-bit word.
				const size_t length = bits == 8 ? value : (value + 1) / 2;
				if (i + length > held)
					break;
				for (uint32_t k = 0; k < value; k++) {
					put(bits == 8 ? data[i + k]
					              : (k % 2 == 0 ? data[i + k / 2] >> 4 : data[i + k / 2] & 0x0F));
				}
				i += (length + 1) & ~size_t(1);
			}
		}
		if (!ended && y < height)
			why = "its run-length data ends before the picture does";
		if (!why.empty()) {
			image.Free();
			return -5;
		}
		return 0;
	}

	for (int64_t y = 0; y < height; y++) {
		const uint8_t* in = data + y * rowBytes;
		uint32_t* out = row(y);
		for (int64_t x = 0; x < width; x++) {
			if (bits <= 8) {
				const int64_t bit = x * bits;
				const uint32_t index = (in[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
				out[x] = palette[index];
				continue;
			}
			const uint32_t pixel = Little(in + x * (bits / 8), int(bits / 8));
			const uint32_t a = alpha.mask != 0 ? alpha.Get(pixel) : 255;
			out[x] = a << 24 | red.Get(pixel) << 16 | green.Get(pixel) << 8 | blue.Get(pixel);
		}
	}
	return 0;
}
