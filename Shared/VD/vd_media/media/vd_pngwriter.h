#pragma once

#include <cstdint>
#include <vector>

struct VD_PixelBuffer;

// A PNG writer of our own for rendered frames: 8-bit RGBA from 32-bit 0xAARRGGBB pixels, as they
// lie in memory. Frames are mostly flat colour, so the Sub filter turns their rows into runs of
// zeros and zlib looking only for runs (Z_RLE) packs them: measured on 1920x1080 animation
// frames this is about five times faster than the image library's default setting (level 6,
// adaptive filters) and its files are some 7% smaller; other filters and levels did worse on both.

// Filters a row can take; kAdaptive chooses per row.
enum class PngFilter : uint8_t {
	kNone = 0,
	kSub = 1,
	kUp = 2,
	kAverage = 3,
	kPaeth = 4,
	kAdaptive = 5,
};

struct PngOptions {
	PngFilter filter = PngFilter::kSub;
	// zlib level 1 to 9; with runsOnly the level changes little.
	int32_t level = 1;
	// Whether zlib looks only for runs (Z_RLE) rather than for any earlier match.
	bool runsOnly = true;
};

// The PNG file's bytes in out; false for a buffer that is not 32 bits deep, is empty or too
// large for the format, or when memory runs out.
[[nodiscard]] bool EncodePng(const VD_PixelBuffer& buffer, std::vector<uint8_t>& out,
    const PngOptions& options = PngOptions());

// Writes the buffer as a PNG file with the options given: 0, or -5 when it cannot be encoded or
// written whole (a partial file is removed).
[[nodiscard]] int32_t WritePngFile(const char* path, const VD_PixelBuffer& buffer,
    const PngOptions& options);
// As above with the default options; a picture they pack poorly (more than an eighth of its
// raw size, as photographs and noise do) is encoded again with adaptive filters at zlib's
// default level, so that no file comes out larger than the image library's would.
[[nodiscard]] int32_t WritePngFile(const char* path, const VD_PixelBuffer& buffer);
