#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct VD_PixelBuffer;

// A PNG writer of our own for rendered frames: 8-bit RGBA from 32-bit 0xAARRGGBB pixels, as they
// lie in memory, packed by libdeflate. Frames are mostly flat colour: unfiltered rows leave
// libdeflate whole runs and rows repeating earlier ones to match, which packed a 1080p frame of
// outlined shapes 15% smaller than zlib's run matching over the best of None, Sub and Up, in
// half the time. Gradients and pictures pack better filtered, so each frame takes whichever of
// None and the per-row choice among None, Sub and Up packs a sample of its rows smaller.

// Filters a row can take; kAdaptive chooses per row among all five, kAdaptiveRuns among None,
// Sub and Up; kPerFrame one of None and kAdaptiveRuns for the whole picture.
enum class PngFilter : uint8_t {
	kNone = 0,
	kSub = 1,
	kUp = 2,
	kAverage = 3,
	kPaeth = 4,
	kAdaptive = 5,
	kAdaptiveRuns = 6,
	kPerFrame = 7,
};

struct PngOptions {
	PngFilter filter = PngFilter::kPerFrame;
	// libdeflate's level, 1 to 12.
	int32_t level = 1;
};

// The PNG file's bytes in out; false for a buffer that is not 32 bits deep, is empty or too
// large for the format, or when memory runs out.
[[nodiscard]] bool EncodePng(const VD_PixelBuffer& buffer, std::vector<uint8_t>& out,
    const PngOptions& options = PngOptions());

// Writes the buffer as a PNG file with the options given: kImageRead, or kImageRefused when it
// cannot be encoded or written whole (a partial file is removed).
[[nodiscard]] int32_t WritePngFile(const char* path, const VD_PixelBuffer& buffer,
    const PngOptions& options);
// As above with the default options; a picture they pack poorly (more than an eighth of its
// raw size, as photographs and noise do) is encoded again with all five filters at level 6, so
// that no file comes out larger than the image library's would.
[[nodiscard]] int32_t WritePngFile(const char* path, const VD_PixelBuffer& buffer);
// The bytes WritePngFile(path, buffer) writes, in memory; false as for EncodePng.
[[nodiscard]] bool EncodePngFile(const VD_PixelBuffer& buffer, std::vector<uint8_t>& out);

// A picture held as PNG's unfiltered scanlines (per row a filter byte, then its RGBA bytes): the
// form the encoder filters where it lies, so that a frame copied this way for a writing thread
// needs no further buffer of its size to be encoded.
class PngScanlines {
public:
	// Copies the buffer's pixels in; false as EncodePng refuses a buffer, or when memory runs
	// out. The memory stays for the next Load of the same size.
	[[nodiscard]] bool Load(const VD_PixelBuffer& buffer);
	// Turns the buffer's own memory, capacity bytes from its data, into the scanlines: no copy
	// is made, and the pixels are gone. False, with the buffer untouched, when its rows are not
	// top-down without padding or the memory cannot hold a filter byte more per row.
	[[nodiscard]] bool LoadInPlace(VD_PixelBuffer& buffer, size_t capacity);
	// The bytes EncodePngFile gives for the buffer last loaded; the scanlines are filtered by it,
	// and a second call without a Load between fails.
	[[nodiscard]] bool EncodeFile(std::vector<uint8_t>& out);
	void Free();

private:
	std::unique_ptr<uint8_t[]> fBytes;
	// fBytes, or the memory of a buffer loaded in place.
	uint8_t* fData = nullptr;
	size_t fSize = 0;
	int32_t fWidth = 0;
	int32_t fHeight = 0;
	bool fLoaded = false;
};

// Writes the scanlines' picture as WritePngFile(path, buffer) would the buffer they were loaded
// from: kImageRead, or kImageRefused (a partial file is removed).
[[nodiscard]] int32_t WritePngFile(const char* path, PngScanlines& scanlines);
