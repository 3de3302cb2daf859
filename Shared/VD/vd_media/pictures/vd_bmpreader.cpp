#include "vd_media/pictures/vd_bmpreader.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_media/pictures/vd_byteorder.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/pictures/vd_imagefiles_p.h"
#include "vd_media/pictures/vd_imagestatus.h"

namespace {

constexpr size_t kFileHeaderBytes = 14;
// The core header of OS/2 1.x, with 16-bit sizes and 3-byte palette entries.
constexpr uint32_t kCoreHeaderBytes = 12;
// The info header; longer ones add masks, colour spaces and profiles.
constexpr uint32_t kInfoHeaderBytes = 40;
// OS/2 2.x headers run from 16 to 64 bytes, leaving out the fields at their end.
constexpr uint32_t kShortestOs2HeaderBytes = 16;
constexpr uint32_t kOs2HeaderBytes = 64;
constexpr uint32_t kV5HeaderBytes = 124;

// Compression codes of the info header.
constexpr uint32_t kPlain = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kJpeg = 4;
constexpr uint32_t kPng = 5;
constexpr uint32_t kAlphaBitFields = 6;
// OS/2 2.x gives codes 3 and 4 other meanings.
constexpr uint32_t kOs2Huffman = 3;
constexpr uint32_t kOs2Rle24 = 4;

uint32_t Little(const uint8_t* p, int count)
{
	return uint32_t(LittleEndian(p, count));
}

// What the headers say, read once.
struct BmpHeader {
	uint32_t infoBytes = 0;
	bool os2 = false;
	int64_t width = 0;
	int64_t height = 0;
	bool topDown = false;
	uint32_t planes = 1;
	uint32_t bits = 0;
	uint32_t compression = kPlain;
	uint32_t colorsUsed = 0;
	// Where the masks of bit-field data lie, for an info header of 40 bytes: right after it.
	size_t masksBytes = 0;
	uint32_t paletteEntryBytes = 4;
	uint64_t dataStart = 0;

	size_t PaletteAt() const { return kFileHeaderBytes + infoBytes + masksBytes; }
	bool RunLength() const { return compression == kRle8 || compression == kRle4; }
	bool BitFields() const
	{
		return !os2 && (compression == kBitFields || compression == kAlphaBitFields);
	}
};

// Reads the headers into h; empty, else why the file is not a BMP this reader takes.
std::string ReadHeaders(const uint8_t* bytes, size_t size, BmpHeader& h)
{
	if (size < 2 || bytes[0] != 'B' || bytes[1] != 'M')
		return "it is not a BMP file";
	if (size < kFileHeaderBytes + 4)
		return "the file ends inside its header";
	h.infoBytes = Little(bytes + kFileHeaderBytes, 4);
	const uint32_t info = h.infoBytes;
	const bool windows = info == kInfoHeaderBytes || info == 52 || info == 56 || info == 108
	    || info == kV5HeaderBytes;
	const bool core = info == kCoreHeaderBytes;
	h.os2 = !windows && !core && info >= kShortestOs2HeaderBytes && info <= kOs2HeaderBytes;
	if (!windows && !core && !h.os2)
		return "its header of " + std::to_string(info) + " bytes is not one BMP files have";
	if (kFileHeaderBytes + info > size)
		return "the file ends inside its header";
	const uint8_t* header = bytes + kFileHeaderBytes;
	// A field of the header; 0 where a short OS/2 header leaves it out.
	const auto field = [header, info](uint32_t at, int count) {
		return at + uint32_t(count) <= info ? Little(header + at, count) : 0;
	};
	if (core) {
		h.width = field(4, 2);
		h.height = field(6, 2);
		h.planes = field(8, 2);
		h.bits = field(10, 2);
		h.paletteEntryBytes = 3;
	} else {
		h.width = int32_t(field(4, 4));
		const int64_t storedHeight = int32_t(field(8, 4));
		h.topDown = storedHeight < 0;
		h.height = h.topDown ? -storedHeight : storedHeight;
		h.planes = field(12, 2);
		h.bits = field(14, 2);
		h.compression = field(16, 4);
		h.colorsUsed = field(32, 4);
	}
	if (h.BitFields() && info == kInfoHeaderBytes)
		h.masksBytes = h.compression == kAlphaBitFields ? 16 : 12;
	h.dataStart = Little(bytes + 10, 4);
	if (h.planes != 1)
		return "its header gives " + std::to_string(h.planes)
		    + " colour planes where BMP files have one";
	// A start inside the headers would show the headers' own bytes as pixels.
	if (h.dataStart < kFileHeaderBytes + info + h.masksBytes)
		return "its header says its pixels start at byte " + std::to_string(h.dataStart)
		    + ", inside its headers";
	return {};
}

// Why the header describes no picture this reader takes, or empty.
std::string PictureRefusal(const BmpHeader& h)
{
	if (h.width <= 0 || h.height <= 0)
		return "the image has no pixels";
	if (h.width * h.height > kMaxImageFilePixels)
		return TooManyPixels(h.width, h.height);
	if (h.os2 && (h.compression == kOs2Huffman || h.compression == kOs2Rle24))
		return std::string("its pixels are ")
		    + (h.compression == kOs2Huffman ? "Huffman-coded" : "24-bit run-length coded")
		    + ", which is not read";
	if (!h.os2 && (h.compression == kJpeg || h.compression == kPng))
		return std::string("it holds a ") + (h.compression == kJpeg ? "JPEG" : "PNG")
		    + " picture inside, which is not read";
	const uint32_t bits = h.bits;
	const bool bitsFit = (h.compression == kPlain
	                         && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24
	                             || bits == 32))
	    || (h.compression == kRle8 && bits == 8) || (h.compression == kRle4 && bits == 4)
	    || (h.BitFields() && (bits == 16 || bits == 32));
	if (!bitsFit)
		return "its pixel format (" + std::to_string(bits) + " bits, compression "
		    + std::to_string(h.compression) + ") is not one BMP files use";
	return {};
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

// The colours pixels of 8 bits or fewer index. Indices past the entries the header declares
// take the first, as other readers give them, and are counted.
class Palette {
public:
	Palette(const uint8_t* bytes, size_t size, const BmpHeader& h)
	{
		if (h.bits > 8)
			return;
		const size_t most = size_t(1) << h.bits;
		fDeclared = h.colorsUsed == 0 ? most : std::min<size_t>(h.colorsUsed, most);
		size_t at = h.PaletteAt();
		// A palette cut short keeps what the file holds; missing entries are black.
		const size_t count = std::min(fDeclared, at < size ? (size - at) / h.paletteEntryBytes : 0);
		fColours.assign(fDeclared, 0xFF000000u);
		for (size_t i = 0; i < count; i++, at += h.paletteEntryBytes)
			fColours[i] = 0xFF000000u | Little(bytes + at, 3);
	}

	uint32_t operator[](uint32_t index)
	{
		if (index < fDeclared)
			return fColours[index];
		fPast++;
		return fColours[0];
	}

	size_t Declared() const { return fDeclared; }
	uint64_t Past() const { return fPast; }

private:
	std::vector<uint32_t> fColours;
	size_t fDeclared = 0;
	uint64_t fPast = 0;
};

// Run-length data into the picture, row(y) giving row y as stored. False when the data ends
// before the picture does.
template <typename Row>
bool DecodeRunLength(const uint8_t* data, size_t held, const BmpHeader& h, Palette& palette, Row row)
{
	const int64_t width = h.width;
	const int64_t height = h.height;
	const uint32_t bits = h.bits;
	// Pixels the runs skip keep the palette's first entry, as other readers give them.
	for (int64_t y = 0; y < height; y++)
		std::fill_n(row(y), width, palette[0]);
	int64_t x = 0;
	int64_t y = 0;
	size_t i = 0;
	const auto put = [&](uint32_t index) {
		if (x < width && y < height)
			row(y)[x] = palette[index];
		x++;
	};
	while (i + 1 < held && y < height) {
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
			// The end of the picture: early, it leaves rows the file never gave.
			return y >= height - 1 && (y >= height || x >= width);
		} else if (value == 2) {
			if (i + 1 >= held)
				return false;
			x += data[i];
			y += data[i + 1];
			i += 2;
		} else {
			// Absolute mode: value pixels, padded to a whole 16-bit word.
			const size_t length = bits == 8 ? value : (value + 1) / 2;
			if (i + length > held)
				return false;
			for (uint32_t k = 0; k < value; k++) {
				put(bits == 8 ? data[i + k]
				              : (k % 2 == 0 ? data[i + k / 2] >> 4 : data[i + k / 2] & 0x0F));
			}
			i += (length + 1) & ~size_t(1);
		}
	}
	return y >= height;
}

} // namespace

VD_ImageStatus ReadBmpImage(
    const uint8_t* bytes, size_t size, VD_BaseImage& image, std::string& why)
{
	BmpHeader h;
	why = ReadHeaders(bytes, size, h);
	if (why.empty())
		why = PictureRefusal(h);
	if (!why.empty())
		return kImageRefused;
	const int64_t width = h.width;
	const int64_t height = h.height;
	const uint32_t bits = h.bits;

	// Masks: in the header from 52 bytes on (56 with alpha), else right after a 40-byte one.
	uint32_t masks[4] = {0x7C00, 0x03E0, 0x001F, 0};
	if (bits == 32 || bits == 24) {
		masks[0] = 0xFF0000;
		masks[1] = 0xFF00;
		masks[2] = 0xFF;
	}
	if (h.BitFields()) {
		const int count = h.compression == kAlphaBitFields || h.infoBytes >= 56 ? 4 : 3;
		if (kFileHeaderBytes + kInfoHeaderBytes + 4 * size_t(count) > size) {
			why = "the file ends inside its header";
			return kImageRefused;
		}
		for (int i = 0; i < count; i++)
			masks[i] = Little(bytes + kFileHeaderBytes + kInfoHeaderBytes + 4 * size_t(i), 4);
	}
	const Channel red(masks[0]);
	const Channel green(masks[1]);
	const Channel blue(masks[2]);
	// Only bit-field data carries alpha; plain 32-bit data's fourth byte is padding.
	const Channel alpha(h.BitFields() ? masks[3] : 0);

	if (h.dataStart >= size) {
		why = "it holds no pixel data";
		return kImageRefused;
	}
	const uint8_t* data = bytes + h.dataStart;
	const size_t held = size - size_t(h.dataStart);
	const int64_t rowBytes = (width * bits + 31) / 32 * 4;
	if (!h.RunLength() && held < uint64_t(rowBytes * height)) {
		why = PixelDataShortfall(held, uint64_t(rowBytes * height), width, height);
		return kImageRefused;
	}
	Palette palette(bytes, size, h);
	if (bits <= 8 && palette.Declared() == 0) {
		why = "its palette holds no colours";
		return kImageRefused;
	}
	if (image.Allocate(int32_t(width), int32_t(height), 32) != 0) {
		why = PixelsMemoryShort(width, height);
		return kImageMemoryShort;
	}
	VD_PixelBuffer& buffer = *image.Buffer();
	// Row y of the file, counted as stored, is row `Row(y)` of the picture.
	const auto row = [&](int64_t y) {
		const int64_t line = h.topDown ? y : height - 1 - y;
		return reinterpret_cast<uint32_t*>(buffer.data + line * buffer.rowBytes);
	};

	if (h.RunLength()) {
		if (!DecodeRunLength(data, held, h, palette, row))
			why = kImageDataReadInPart;
	} else {
		for (int64_t y = 0; y < height; y++) {
			const uint8_t* in = data + y * rowBytes;
			uint32_t* out = row(y);
			for (int64_t x = 0; x < width; x++) {
				if (bits <= 8) {
					const int64_t bit = x * bits;
					out[x] = palette[(in[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1)];
					continue;
				}
				const uint32_t pixel = Little(in + x * (bits / 8), int(bits / 8));
				const uint32_t a = alpha.mask != 0 ? alpha.Get(pixel) : 255;
				out[x] = a << 24 | red.Get(pixel) << 16 | green.Get(pixel) << 8 | blue.Get(pixel);
			}
		}
	}
	if (why.empty() && palette.Past() > 0)
		why = std::to_string(palette.Past()) + " of its pixels name colours past the "
		    + std::to_string(palette.Declared())
		    + " of its palette, and show its first colour instead";
	return kImageRead;
}

VD_ImageStatus VD_BmpReader::Read(FILE* file, const char*, VD_BaseImage& image, std::string& why)
{
	// The whole file, unless it is larger than any BMP the reader takes.
	const long size = RewoundFileSize(file);
	if (size >= 0 && size_t(size) <= kMostBmpFileBytes) {
		std::vector<uint8_t> bytes(static_cast<size_t>(size));
		if (std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size())
			return ReadBmpImage(bytes.data(), bytes.size(), image, why);
	}
	why = "it could not be read whole";
	return kImageRefused;
}
