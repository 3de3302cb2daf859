#include "vd_media/pictures/vd_exrreader.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "vd_media/pictures/vd_byteorder.h"
#include "vd_media/pictures/vd_imagefiles_p.h"

namespace {

// The bytes the OpenEXR library reads for a value of a fixed-size attribute type, whatever size the
// file gives it; 0 for the other types.
int64_t ExrFixedValueBytes(const std::string& type)
{
	struct Fixed {
		const char* type;
		int64_t bytes;
	};
	static constexpr Fixed kFixed[] = {
	    {"box2i", 16}, {"box2f", 16}, {"chromaticities", 32}, {"compression", 1}, {"double", 8},
	    {"envmap", 1}, {"float", 4}, {"int", 4}, {"keycode", 28}, {"lineOrder", 1}, {"m33f", 36},
	    {"m33d", 72}, {"m44f", 64}, {"m44d", 128}, {"rational", 8}, {"tiledesc", 9},
	    {"timecode", 8}, {"v2i", 8}, {"v2f", 8}, {"v2d", 16}, {"v3i", 12}, {"v3f", 12},
	    {"v3d", 24}, {"deepImageState", 1},
	};
	for (const Fixed& fixed : kFixed) {
		if (type == fixed.type)
			return fixed.bytes;
	}
	return 0;
}

// What one part's header of an OpenEXR file says of how its pixels are cut into chunks.
struct ExrPart {
	int64_t width = 0;
	int64_t height = 0;
	int compression = 0;
	// A tiled part's tile size and level mode (levels in the low nibble, rounding above it).
	int64_t tileWidth = 0;
	int64_t tileHeight = 0;
	int tileMode = 0;
	// Stored in the header of each part of a multi-part file; -1 when absent.
	int64_t chunkCount = -1;
};

// The number of levels of a side for mip-maps and rip-maps: log2 of the side rounded down or up,
// plus one.
int64_t ExrLevels(int64_t side, bool roundUp)
{
	int64_t levels = 1;
	while ((int64_t(1) << (levels - 1)) < side && levels < 32) {
		if (!roundUp && (int64_t(1) << levels) > side)
			break;
		levels++;
	}
	return levels;
}

int64_t ExrLevelSide(int64_t side, int64_t level, bool roundUp)
{
	const int64_t scaled = roundUp ? (side + (int64_t(1) << level) - 1) >> level : side >> level;
	return std::max<int64_t>(scaled, 1);
}

// The chunks of a part's offset table: blocks of scan lines, whose height the compression sets,
// or tiles over every level. 0 when the header leaves the library to refuse the file.
int64_t ExrChunkCount(const ExrPart& part)
{
	if (part.chunkCount >= 0)
		return part.chunkCount;
	if (part.width <= 0 || part.height <= 0)
		return 0;
	if (part.tileWidth <= 0 || part.tileHeight <= 0) {
		// Lines per block for none, RLE, ZIPS, ZIP, PIZ, PXR24, B44, B44A, DWAA and DWAB.
		static constexpr int64_t kLinesPerBlock[] = {1, 1, 1, 16, 32, 16, 32, 32, 32, 256};
		if (part.compression < 0 || size_t(part.compression) >= std::size(kLinesPerBlock))
			return 0;
		const int64_t lines = kLinesPerBlock[part.compression];
		return (part.height + lines - 1) / lines;
	}
	const int levelMode = part.tileMode & 0x0F;
	const bool roundUp = (part.tileMode >> 4) != 0;
	const auto tiles = [&part, roundUp](int64_t levelX, int64_t levelY) {
		const int64_t w = ExrLevelSide(part.width, levelX, roundUp);
		const int64_t h = ExrLevelSide(part.height, levelY, roundUp);
		return ((w + part.tileWidth - 1) / part.tileWidth)
		    * ((h + part.tileHeight - 1) / part.tileHeight);
	};
	constexpr int kOneLevel = 0;
	constexpr int kMipMap = 1;
	constexpr int kRipMap = 2;
	int64_t count = 0;
	if (levelMode == kOneLevel) {
		count = tiles(0, 0);
	} else if (levelMode == kMipMap) {
		const int64_t levels = ExrLevels(std::max(part.width, part.height), roundUp);
		for (int64_t level = 0; level < levels; level++)
			count += tiles(level, level);
	} else if (levelMode == kRipMap) {
		const int64_t levelsX = ExrLevels(part.width, roundUp);
		const int64_t levelsY = ExrLevels(part.height, roundUp);
		for (int64_t y = 0; y < levelsY; y++) {
			for (int64_t x = 0; x < levelsX; x++)
				count += tiles(x, y);
		}
	}
	return count;
}

// Every attribute of every part's header is walked the way the library reads it (fixed-size
// types and channel lists take what they take, whatever size the file gives them).
std::string AttributeRefusal(FILE* file)
{
	constexpr const char* kCut = "the file ends inside its header";
	constexpr const char* kClaims = "an attribute of its header claims more bytes than the file holds";
	if (std::fseek(file, 0, SEEK_END) != 0)
		return "it could not be read";
	const int64_t size = std::ftell(file);
	uint8_t start[8];
	if (size < 8 || std::fseek(file, 0, SEEK_SET) != 0 || std::fread(start, 1, 8, file) != 8)
		return kCut;
	constexpr uint8_t kMultiPartFlag = 0x10;
	const bool multiPart = (start[5] & kMultiPartFlag) != 0;
	const auto left = [file, size] { return size - int64_t(std::ftell(file)); };
	const auto readName = [file](std::string& name) {
		name.clear();
		for (;;) {
			const int c = std::fgetc(file);
			if (c == EOF)
				return false;
			if (c == 0)
				return true;
			// Names are at most 255 bytes long.
			if (name.size() >= 255)
				return false;
			name += char(c);
		}
	};
	const auto readInt32 = [file](int64_t& value) {
		uint8_t p[4];
		if (std::fread(p, 1, 4, file) != 4)
			return false;
		value = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16
		    | uint32_t(p[3]) << 24);
		return true;
	};
	const auto skip = [file](int64_t bytes) { return std::fseek(file, long(bytes), SEEK_CUR) == 0; };
	std::string name;
	std::string type;
	bool headerHasAttributes = false;
	ExrPart part;
	int64_t chunks = 0;
	for (;;) {
		if (!readName(name))
			return kCut;
		if (name.empty()) {
			// The end of a header; a multi-part file ends its list of headers with an empty one.
			if (headerHasAttributes) {
				chunks += ExrChunkCount(part);
				part = ExrPart();
			}
			if (!multiPart || !headerHasAttributes)
				break;
			headerHasAttributes = false;
			continue;
		}
		headerHasAttributes = true;
		int64_t valueBytes = 0;
		if (!readName(type) || !readInt32(valueBytes))
			return kCut;
		if (valueBytes < 0)
			return kClaims;
		if (const int64_t fixed = ExrFixedValueBytes(type); fixed > 0) {
			uint8_t value[128];
			if (fixed > left() || std::fread(value, 1, size_t(fixed), file) != size_t(fixed))
				return kCut;
			if (name == "dataWindow" && type == "box2i") {
				const auto at = [&value](int i) {
					return int64_t(int32_t(uint32_t(LittleEndian(value + 4 * i, 4))));
				};
				part.width = at(2) - at(0) + 1;
				part.height = at(3) - at(1) + 1;
				if (!IsAllowedSize(part.width, part.height))
					return TooManyPixels(part.width, part.height);
			} else if (name == "compression" && type == "compression") {
				part.compression = value[0];
			} else if (name == "tiles" && type == "tiledesc") {
				part.tileWidth = LittleEndian(value, 4);
				part.tileHeight = LittleEndian(value + 4, 4);
				part.tileMode = value[8];
			} else if (name == "chunkCount" && type == "int") {
				part.chunkCount = int32_t(uint32_t(LittleEndian(value, 4)));
			}
		} else if (type == "chlist") {
			// Channels up to an empty name, each followed by its type, flags and sampling.
			while (readName(name) && !name.empty()) {
				if (left() < 16 || !skip(16))
					return kCut;
			}
			if (!name.empty())
				return kCut;
		} else if (type == "preview") {
			int64_t width = 0;
			int64_t height = 0;
			if (!readInt32(width) || !readInt32(height))
				return kCut;
			// Four bytes a pixel; weighed against what is left without a product that can wrap.
			const uint64_t pixelsLeft = uint64_t(left()) / 4;
			const uint64_t columns = uint32_t(width);
			const uint64_t rows = uint32_t(height);
			if (rows != 0 && columns > pixelsLeft / rows)
				return kClaims;
			if (!skip(int64_t(columns * rows * 4)))
				return kCut;
		} else {
			if (valueBytes > left())
				return kClaims;
			if (type == "stringvector") {
				// Each string's length, then the string, within the value.
				for (int64_t read = 0; read < valueBytes;) {
					int64_t length = 0;
					if (!readInt32(length))
						return kCut;
					if (length < 0 || length > left())
						return kClaims;
					if (!skip(length))
						return kCut;
					read += 4 + length;
				}
			} else if (!skip(valueBytes)) {
				return kCut;
			}
		}
	}
	// The offset table, one 64-bit offset per chunk, each chunk within the file. The library
	// allocates the whole image before it finds that the chunks are not there.
	const int64_t tableEnd = int64_t(std::ftell(file)) + chunks * 8;
	if (chunks > left() / 8)
		return "its table of " + std::to_string(chunks) + " chunk offsets ends "
		    + std::to_string(tableEnd - size) + " bytes past the end of the file";
	std::vector<uint8_t> table(size_t(chunks) * 8);
	if (std::fread(table.data(), 1, table.size(), file) != table.size())
		return kCut;
	for (int64_t i = 0; i < chunks; i++) {
		const uint64_t offset = uint64_t(LittleEndian(table.data() + i * 8, 8));
		// A chunk starts with at least its position and its size, 8 bytes.
		if (offset < uint64_t(tableEnd) || offset > uint64_t(size) - 8)
			return "the offset of its chunk " + std::to_string(i + 1) + " of "
			    + std::to_string(chunks) + " lies outside the file";
	}
	return std::fseek(file, 0, SEEK_SET) == 0 ? std::string() : "it could not be read";
}

} // namespace

std::string ExrHeaderRefusal(FILE* file)
{
	std::string why = SignatureRefusal(file, "OpenEXR", "\x76\x2F\x31\x01", 4);
	return why.empty() ? AttributeRefusal(file) : why;
}

VD_ImageStatus VD_ExrReader::Read(FILE* file, const char*, VD_BaseImage& image, std::string& why)
{
	VD_LibraryDecode decode;
	decode.format = FIF_EXR;
	decode.beforeHeader = &ExrHeaderRefusal;
	return DecodeWithImageLibrary(file, decode, image, why);
}
