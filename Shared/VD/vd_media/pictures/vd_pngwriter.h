#pragma once

#include <cstdint>
#include <vector>

struct VD_PixelBuffer;

// A PNG writer of our own for rendered frames: 8-bit RGBA from 32-bit 0xAARRGGBB pixels, as they
// lie in memory. Frames are mostly flat colour, so each row takes whichever of None, Sub and Up
// leaves the smallest residuals (flat colour and rows repeating the one above become runs of
// zeros) and zlib looking only for runs (Z_RLE) packs them. Measured on 1920x1080 frames of
// outlined shapes and on the bundled sample's 640x360 frames, this is about four times faster
// than the image library's default setting (level 6, adaptive filters) and its files are some
// 9% smaller on both; Sub alone made the sample's frames 16% larger than the image library's,
// all five filters made the large frames 6% larger, and zlib's other strategies did worse.

// Filters a row can take; kAdaptive chooses per row among all five, kAdaptiveRuns among None,
// Sub and Up.
enum class PngFilter : uint8_t {
	kNone = 0,
	kSub = 1,
	kUp = 2,
	kAverage = 3,
	kPaeth = 4,
	kAdaptive = 5,
	kAdaptiveRuns = 6,
};

struct PngOptions {
	PngFilter filter = PngFilter::kAdaptiveRuns;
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
// The bytes WritePngFile(path, buffer) writes, in memory; false as for EncodePng.
[[nodiscard]] bool EncodePngFile(const VD_PixelBuffer& buffer, std::vector<uint8_t>& out);
