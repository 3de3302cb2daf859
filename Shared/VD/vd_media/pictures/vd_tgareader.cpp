#include "vd_media/pictures/vd_tgareader.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_media/pictures/vd_byteorder.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/pictures/vd_imagefiles_p.h"
#include "vd_media/pictures/vd_imagestatus.h"

namespace {

constexpr size_t kHeaderBytes = 18;

// Image types: colour-mapped, true-colour and grey, and their run-length forms.
constexpr uint32_t kMapped = 1;
constexpr uint32_t kTrueColour = 2;
constexpr uint32_t kGrey = 3;
constexpr uint32_t kRunLength = 8;

// The image descriptor: the count of attribute (alpha) bits a pixel holds, and the corner the
// pixels start from. Its top two bits, once an interleaving of rows, are reserved and ignored.
constexpr uint32_t kAttributeBits = 0x0F;
constexpr uint32_t kRightToLeft = 0x10;
constexpr uint32_t kTopToBottom = 0x20;

// A run-length packet stands for at most this many pixels.
constexpr uint64_t kMostPacketPixels = 128;

// Entries below a colour map's first index, and indices past its end, are opaque black, as
// other readers give them.
constexpr uint32_t kMissingEntry = 0xFF000000u;

uint32_t Word(const uint8_t* p)
{
	return uint32_t(LittleEndian(p, 2));
}

uint32_t FiveToEight(uint32_t value)
{
	return (value * 255 + 15) / 31;
}

// Five bits a channel, red highest; the top bit is alpha when `alpha`, else unused.
uint32_t FromFive(uint32_t word, bool alpha)
{
	const uint32_t a = !alpha || (word & 0x8000) != 0 ? 0xFF : 0;
	return a << 24 | FiveToEight((word >> 10) & 31) << 16 | FiveToEight((word >> 5) & 31) << 8
	    | FiveToEight(word & 31);
}

// Blue, green and red, then alpha when there are four bytes.
uint32_t FromBytes(const uint8_t* p, uint32_t count)
{
	const uint32_t a = count == 4 ? p[3] : 0xFF;
	return a << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

uint32_t FromGrey(uint32_t grey, uint32_t alpha)
{
	return alpha << 24 | grey << 16 | grey << 8 | grey;
}

struct Header {
	uint32_t idBytes = 0;
	uint32_t mapType = 0;
	uint32_t imageType = 0;
	uint32_t mapFirst = 0;
	uint32_t mapLength = 0;
	uint32_t mapBits = 0;
	int64_t width = 0;
	int64_t height = 0;
	uint32_t bits = 0;
	uint32_t descriptor = 0;

	explicit Header(const uint8_t* b)
	    : idBytes(b[0])
	    , mapType(b[1])
	    , imageType(b[2])
	    , mapFirst(Word(b + 3))
	    , mapLength(Word(b + 5))
	    , mapBits(b[7])
	    , width(Word(b + 12))
	    , height(Word(b + 14))
	    , bits(b[16])
	    , descriptor(b[17])
	{
	}

	uint32_t Kind() const { return imageType & ~kRunLength; }
	bool RunLength() const { return (imageType & kRunLength) != 0; }
	uint32_t PixelBytes() const { return (bits + 7) / 8; }
	// Where the pixel data starts: after the header, the image ID and the colour map, which a
	// picture that is not colour-mapped may hold too.
	uint64_t DataStart() const
	{
		const uint64_t map = mapType == 1 ? uint64_t(mapLength) * ((mapBits + 7) / 8) : 0;
		return kHeaderBytes + idBytes + map;
	}
};

// Why the header describes no picture this reader takes, or empty.
std::string HeaderRefusal(const Header& h)
{
	if (h.imageType == 0)
		return "it holds no image";
	const uint32_t kind = h.Kind();
	if (kind != kMapped && kind != kTrueColour && kind != kGrey)
		return "its image type (" + std::to_string(h.imageType) + ") is not one this program reads";
	if (h.mapType > 1)
		return "its colour map type (" + std::to_string(h.mapType) + ") is not one Targa files use";
	if (kind == kMapped) {
		if (h.mapType == 0 || h.mapLength == 0)
			return "it is colour-mapped but holds no colour map";
		if (h.mapBits != 15 && h.mapBits != 16 && h.mapBits != 24 && h.mapBits != 32) {
			return "its colour map entries of " + std::to_string(h.mapBits)
			    + " bits are not ones Targa files use";
		}
	}
	const bool bitsFit = (kind == kMapped && (h.bits == 8 || h.bits == 16))
	    || (kind == kTrueColour && (h.bits == 15 || h.bits == 16 || h.bits == 24 || h.bits == 32))
	    || (kind == kGrey && (h.bits == 8 || h.bits == 16));
	if (!bitsFit) {
		return "its pixel format (" + std::to_string(h.bits) + " bits, image type "
		    + std::to_string(h.imageType) + ") is not one Targa files use";
	}
	if (h.width == 0 || h.height == 0)
		return "the image has no pixels";
	if (h.width * h.height > kMaxImageFilePixels)
		return TooManyPixels(h.width, h.height);
	return {};
}

// One pixel's colour from its bytes in the file.
class PixelFormat {
public:
	PixelFormat(const Header& h, std::vector<uint32_t> map)
	    : fKind(h.Kind())
	    , fBytes(h.PixelBytes())
	    , fAlpha((h.descriptor & kAttributeBits) != 0)
	    , fMap(std::move(map))
	{
	}

	uint32_t operator()(const uint8_t* p) const
	{
		if (fKind == kMapped) {
			const uint32_t index = fBytes == 1 ? p[0] : Word(p);
			if (index < fMap.size())
				return fMap[index];
			fPast++;
			return kMissingEntry;
		}
		if (fKind == kGrey)
			return FromGrey(p[0], fBytes == 2 && fAlpha ? p[1] : 0xFF);
		if (fBytes == 2)
			return FromFive(Word(p), fAlpha);
		return FromBytes(p, fBytes);
	}

	// Pixels that named an entry past the colour map's end.
	uint64_t Past() const { return fPast; }
	size_t MapEnd() const { return fMap.size(); }

private:
	uint32_t fKind;
	uint32_t fBytes;
	bool fAlpha;
	std::vector<uint32_t> fMap;
	mutable uint64_t fPast = 0;
};

// The colour map as pixels index it: entries below its first index are missing.
std::vector<uint32_t> ReadColourMap(const Header& h, const uint8_t* at)
{
	std::vector<uint32_t> map(size_t(h.mapFirst) + h.mapLength, kMissingEntry);
	const uint32_t entryBytes = (h.mapBits + 7) / 8;
	for (uint32_t i = 0; i < h.mapLength; i++, at += entryBytes) {
		// Entries of 15 and 16 bits hold no alpha.
		map[h.mapFirst + i]
		    = entryBytes == 2 ? FromFive(Word(at), false) : FromBytes(at, entryBytes);
	}
	return map;
}

// Pixels in the order the file stores them, row after row.
class RowWriter {
public:
	explicit RowWriter(VD_PixelBuffer& buffer)
	    : fBuffer(buffer)
	    , fRow(reinterpret_cast<uint32_t*>(buffer.data))
	{
	}

	void Put(uint32_t colour)
	{
		fRow[fX] = colour;
		if (++fX == fBuffer.width) {
			fX = 0;
			if (++fY < fBuffer.height)
				fRow = reinterpret_cast<uint32_t*>(fBuffer.data + int64_t(fY) * fBuffer.rowBytes);
		}
	}

private:
	VD_PixelBuffer& fBuffer;
	uint32_t* fRow;
	int32_t fX = 0;
	int32_t fY = 0;
};

// Rows stored bottom first, or pixels right to left, turned to the picture's own order.
void TurnToCorner(VD_PixelBuffer& buffer, uint32_t descriptor)
{
	const auto row = [&buffer](int32_t y) {
		return reinterpret_cast<uint32_t*>(buffer.data + int64_t(y) * buffer.rowBytes);
	};
	if ((descriptor & kTopToBottom) == 0) {
		for (int32_t y = 0; y < buffer.height / 2; y++)
			std::swap_ranges(row(y), row(y) + buffer.width, row(buffer.height - 1 - y));
	}
	if ((descriptor & kRightToLeft) != 0) {
		for (int32_t y = 0; y < buffer.height; y++)
			std::reverse(row(y), row(y) + buffer.width);
	}
}

} // namespace

size_t TargaBytesNeeded(const uint8_t* bytes, size_t size)
{
	if (size < kHeaderBytes)
		return kHeaderBytes;
	const Header h(bytes);
	const uint64_t pixels = uint64_t(h.width * h.height);
	if (pixels > uint64_t(kMaxImageFilePixels))
		return kHeaderBytes;
	return size_t(h.DataStart() + pixels * (h.PixelBytes() + (h.RunLength() ? 1 : 0)));
}

VD_ImageStatus ReadTargaImage(
    const uint8_t* bytes, size_t size, VD_BaseImage& image, std::string& why)
{
	why.clear();
	if (size < kHeaderBytes) {
		why = "the file ends inside its header";
		return kImageRefused;
	}
	const Header h(bytes);
	why = HeaderRefusal(h);
	if (!why.empty())
		return kImageRefused;
	const uint64_t dataStart = h.DataStart();
	if (dataStart > size) {
		why = "the file ends inside its image ID or colour map";
		return kImageRefused;
	}
	const uint64_t pixels = uint64_t(h.width * h.height);
	const uint64_t pixelBytes = h.PixelBytes();
	const uint64_t held = size - dataStart;
	// Before the picture is allocated: plain data must hold every pixel, and run-length data at
	// least a packet for every 128.
	const uint64_t fewest = h.RunLength()
	    ? (pixels + kMostPacketPixels - 1) / kMostPacketPixels * (1 + pixelBytes)
	    : pixels * pixelBytes;
	const std::string shortfall
	    = std::string(h.RunLength() ? "its run-length data" : "its pixel data")
	    + " ends before the " + std::to_string(pixels) + " pixels it declares";
	if (held < fewest) {
		why = shortfall;
		return kImageRefused;
	}
	const PixelFormat pixel(h,
	    h.Kind() == kMapped ? ReadColourMap(h, bytes + kHeaderBytes + h.idBytes)
	                        : std::vector<uint32_t>());
	if (image.Allocate(int32_t(h.width), int32_t(h.height), 32) != 0)
		return kImageMemoryShort;
	VD_PixelBuffer& buffer = *image.Buffer();
	RowWriter out(buffer);
	const uint8_t* data = bytes + dataStart;

	if (!h.RunLength()) {
		for (uint64_t i = 0; i < pixels; i++, data += pixelBytes)
			out.Put(pixel(data));
	} else {
		// Packets may run on from one row into the next; a last one past the picture's end is
		// cut to it.
		const uint8_t* const end = bytes + size;
		uint64_t done = 0;
		while (done < pixels && data < end) {
			const uint32_t packet = *data++;
			const uint64_t count = std::min<uint64_t>((packet & 0x7F) + 1, pixels - done);
			const uint64_t needed = (packet & 0x80) != 0 ? pixelBytes : count * pixelBytes;
			if (uint64_t(end - data) < needed)
				break;
			if ((packet & 0x80) != 0) {
				const uint32_t colour = pixel(data);
				for (uint64_t k = 0; k < count; k++)
					out.Put(colour);
			} else {
				for (uint64_t k = 0; k < count; k++)
					out.Put(pixel(data + k * pixelBytes));
			}
			data += needed;
			done += count;
		}
		if (done < pixels) {
			why = shortfall;
			image.Free();
			return kImageRefused;
		}
	}
	TurnToCorner(buffer, h.descriptor);
	if (pixel.Past() > 0)
		why = std::to_string(pixel.Past()) + " of its pixels name colours past the "
		    + std::to_string(pixel.MapEnd()) + " of its colour map, and show black instead";
	return kImageRead;
}

VD_ImageStatus VD_TgaReader::Read(FILE* file, const char*, VD_BaseImage& image, std::string& why)
{
	// The bytes the reader can use, all of them when the file is shorter.
	uint8_t header[kHeaderBytes] = {};
	const size_t got = std::fread(header, 1, sizeof(header), file);
	const long size = RewoundFileSize(file);
	if (size >= 0) {
		std::vector<uint8_t> bytes(std::min(size_t(size), TargaBytesNeeded(header, got)));
		if (std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size())
			return ReadTargaImage(bytes.data(), bytes.size(), image, why);
	}
	why = "it could not be read";
	return kImageRefused;
}
