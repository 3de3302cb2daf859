#include "vd_media/media/vd_tiffreader.h"

#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_media/media/vd_imagefiles.h"
#include "vd_media/media/vd_imagefiles_p.h"

namespace {

// The largest block libtiff may allocate at once: a strip of the largest picture the program
// reads (8192 x 8192 samples of four 32-bit channels) and no more.
constexpr tmsize_t kMaxSingleAllocation = tmsize_t(kMaxImageFilePixels) * 16;

// What libtiff said of one file: the first error and the first warning, kept instead of printed.
struct TiffMessages {
	std::string error;
	std::string warning;
};

int KeepMessage(std::string& kept, const char* module, const char* format, va_list arguments)
{
	if (kept.empty()) {
		char text[512];
		std::vsnprintf(text, sizeof(text), format, arguments);
		kept = module != nullptr && module[0] != '\0' ? std::string(module) + ": " + text : text;
	}
	// Non-zero: libtiff's own handlers, which print, are not called.
	return 1;
}

int KeepError(TIFF*, void* user, const char* module, const char* format, va_list arguments)
{
	return KeepMessage(static_cast<TiffMessages*>(user)->error, module, format, arguments);
}

int KeepWarning(TIFF*, void* user, const char* module, const char* format, va_list arguments)
{
	return KeepMessage(static_cast<TiffMessages*>(user)->warning, module, format, arguments);
}

struct TiffCloser {
	void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// The file opened for libtiff with its messages going to messages; null with why when it cannot
// be. Only a regular file is opened (a FIFO would block). It is mapped, as libtiff reads by
// default: libtiff 4.5 refuses the tiles of planar files it reads through the descriptor.
TiffPtr OpenTiff(const char* path, TiffMessages& messages, int64_t& fileSize, std::string& why)
{
	std::unique_ptr<FILE, int (*)(FILE*)> file(OpenRegularFileForReading(path), std::fclose);
	if (!file) {
		why = "it could not be opened";
		return nullptr;
	}
	if (std::fseek(file.get(), 0, SEEK_END) != 0 || (fileSize = std::ftell(file.get())) < 0) {
		why = "it could not be read";
		return nullptr;
	}
	const int descriptor = dup(fileno(file.get()));
	// libtiff reads the header from where the descriptor stands: the start.
	if (descriptor < 0 || lseek(descriptor, 0, SEEK_SET) != 0) {
		if (descriptor >= 0)
			close(descriptor);
		why = "it could not be opened";
		return nullptr;
	}
	TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
	TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, &messages);
	TIFFOpenOptionsSetWarningHandlerExtR(options, KeepWarning, &messages);
	TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxSingleAllocation);
	// libtiff owns the descriptor once it has opened the file; TIFFClose closes it.
	TiffPtr tiff(TIFFFdOpenExt(descriptor, path, "r", options));
	TIFFOpenOptionsFree(options);
	if (!tiff)
		close(descriptor);
	if (!tiff)
		why = messages.error.empty() ? "its first image directory could not be read"
		                             : "libtiff could not read it (" + messages.error + ")";
	return tiff;
}

bool StartsAsTiff(const char* path)
{
	std::unique_ptr<FILE, int (*)(FILE*)> file(OpenRegularFileForReading(path), std::fclose);
	uint8_t start[4] = {};
	if (!file || std::fread(start, 1, sizeof(start), file.get()) != sizeof(start))
		return false;
	return std::memcmp(start, "II*\0", 4) == 0 || std::memcmp(start, "MM\0*", 4) == 0;
}

// Why the strips or tiles of the open directory cannot fill its picture, or empty. Uncompressed
// data must hold every byte its rows need; compressed data must at least be there.
std::string DataShortfall(TIFF* tiff, int64_t fileSize, uint32_t width, uint32_t height)
{
	uint16_t compression = COMPRESSION_NONE;
	TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
	const bool tiled = TIFFIsTiled(tiff) != 0;
	const uint32_t strips = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
	uint32_t rowsPerStrip = height;
	if (!tiled)
		TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
	rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, std::max<uint32_t>(height, 1));
	const uint32_t stripsPerPlane = (height + rowsPerStrip - 1) / rowsPerStrip;
	uint64_t held = 0;
	uint64_t need = 0;
	for (uint32_t s = 0; s < strips; s++) {
		const uint64_t offset = TIFFGetStrileOffset(tiff, s);
		const uint64_t bytes = TIFFGetStrileByteCount(tiff, s);
		// Only what lies inside the file is held.
		if (offset < uint64_t(fileSize))
			held += std::min<uint64_t>(bytes, uint64_t(fileSize) - offset);
		if (compression != COMPRESSION_NONE)
			continue;
		if (tiled) {
			need += uint64_t(TIFFTileSize64(tiff));
		} else if (stripsPerPlane > 0) {
			const uint32_t firstRow = (s % stripsPerPlane) * rowsPerStrip;
			if (firstRow < height)
				need += TIFFVStripSize64(tiff, std::min(rowsPerStrip, height - firstRow));
		}
	}
	if (held == 0)
		return "it holds no image data";
	if (held >= need)
		return {};
	return "its pixel data holds " + std::to_string(held) + " bytes, " + std::to_string(need - held)
	    + " bytes fewer than the " + std::to_string(need) + " its " + std::to_string(width) + " x "
	    + std::to_string(height) + " pixels need";
}

// Whether the general image library reads the open directory's shape right. It reads 1, 4
// (palette only), 8, 16 and 32 bits a sample, interleaved, or planar in strips of whole bytes;
// palettes of one sample. Anything else it refuses, reads wrong, or faults on.
bool GeneralLibraryReads(TIFF* tiff)
{
	uint16_t bits = 1;
	uint16_t samples = 1;
	uint16_t planar = PLANARCONFIG_CONTIG;
	uint16_t photometric = PHOTOMETRIC_MINISBLACK;
	TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
	TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
	TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
	TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
	const bool planarFile = planar == PLANARCONFIG_SEPARATE && samples > 1;
	if (planar == PLANARCONFIG_SEPARATE && (TIFFIsTiled(tiff) || bits < 8))
		return false;
	if (photometric == PHOTOMETRIC_PALETTE && samples != 1)
		return false;
	// Grey of 16 bits it stretches between the picture's own darkest and lightest; grey with
	// alpha it reads without the alpha.
	const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
	if (grey && (bits == 16 || samples > 1))
		return false;
	switch (bits) {
	case 1:
	case 8:
	case 16:
	case 32:
		return true;
	case 4:
		return photometric == PHOTOMETRIC_PALETTE && !planarFile;
	default:
		return false;
	}
}

// Grey or RGB samples of sizes the RGBA interface does not take (10, 12 or 24 bits, say), with
// an alpha sample or none: each strip or tile decoded by libtiff and its samples scaled to 8
// bits. Empty on success, else why not.
std::string ReadOddSamples(TIFF* tiff, uint32_t width, uint32_t height, VD_PixelBuffer& buffer,
    const TiffMessages& messages)
{
	uint16_t bits = 1;
	uint16_t samples = 1;
	uint16_t planar = PLANARCONFIG_CONTIG;
	uint16_t photometric = PHOTOMETRIC_MINISBLACK;
	uint16_t format = SAMPLEFORMAT_UINT;
	uint16_t extraCount = 0;
	uint16_t* extraTypes = nullptr;
	TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
	TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
	TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
	TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
	TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
	TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
	const bool rgb = photometric == PHOTOMETRIC_RGB;
	const int colours = rgb ? 3 : 1;
	if ((!rgb && photometric != PHOTOMETRIC_MINISBLACK && photometric != PHOTOMETRIC_MINISWHITE)
	    || format != SAMPLEFORMAT_UINT || bits == 0 || bits > 32 || samples < colours)
		return "its kind of image is not one libtiff reads";
	// The first sample past the colours is alpha; others are left.
	const bool hasAlpha = samples > colours;
	const bool associated
	    = hasAlpha && extraCount > 0 && extraTypes != nullptr && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
	const bool separate = planar == PLANARCONFIG_SEPARATE;
	const uint64_t top = (uint64_t(1) << bits) - 1;
	const auto sampleAt = [bits](const uint8_t* row, uint64_t index) {
		uint64_t bit = index * bits;
		uint32_t value = 0;
		for (int b = 0; b < bits; b++, bit++)
			value = value << 1 | ((row[bit >> 3] >> (7 - (bit & 7))) & 1);
		return value;
	};
	for (uint32_t y = 0; y < height; y++) {
		auto* out = reinterpret_cast<uint32_t*>(buffer.data + ptrdiff_t(y) * buffer.rowBytes);
		std::fill_n(out, width, hasAlpha ? 0u : 0xFF000000u);
	}

	const bool tiled = TIFFIsTiled(tiff) != 0;
	uint32_t chunkWidth = width;
	uint32_t chunkHeight = height;
	if (tiled) {
		TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &chunkWidth);
		TIFFGetField(tiff, TIFFTAG_TILELENGTH, &chunkHeight);
	} else {
		TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &chunkHeight);
	}
	chunkWidth = std::clamp<uint32_t>(chunkWidth, 1, width);
	chunkHeight = std::clamp<uint32_t>(chunkHeight, 1, height);
	const tmsize_t chunkBytes = tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
	const uint64_t rowBytes = tiled ? uint64_t(TIFFTileRowSize64(tiff)) : uint64_t(TIFFScanlineSize64(tiff));
	if (chunkBytes <= 0 || rowBytes == 0)
		return "its strips could not be sized";
	std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[size_t(chunkBytes)]);
	if (!chunk)
		return "there is not enough memory for one of its strips";
	const int planes = separate ? samples : 1;
	const int perPixel = separate ? 1 : samples;
	for (int plane = 0; plane < planes; plane++) {
		for (uint32_t y0 = 0; y0 < height; y0 += chunkHeight) {
			for (uint32_t x0 = 0; x0 < width; x0 += chunkWidth) {
				const tmsize_t got = tiled
				    ? TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, x0, y0, 0, uint16_t(plane)),
				          chunk.get(), chunkBytes)
				    : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, y0, uint16_t(plane)),
				          chunk.get(), chunkBytes);
				if (got < 0)
					return messages.error.empty() ? "its image data is damaged"
					                              : "its image data is damaged (" + messages.error + ")";
				const uint32_t rows = std::min(chunkHeight, height - y0);
				const uint32_t columns = std::min(chunkWidth, width - x0);
				for (uint32_t r = 0; r < rows && uint64_t(r + 1) * rowBytes <= uint64_t(got); r++) {
					const uint8_t* in = chunk.get() + r * rowBytes;
					auto* out = reinterpret_cast<uint32_t*>(
					    buffer.data + ptrdiff_t(y0 + r) * buffer.rowBytes) + x0;
					for (uint32_t x = 0; x < columns; x++) {
						for (int k = 0; k < perPixel; k++) {
							const int channel = separate ? plane : k;
							if (channel > colours)
								continue;
							uint64_t value = sampleAt(in, uint64_t(x) * perPixel + k);
							if (photometric == PHOTOMETRIC_MINISWHITE && channel < colours)
								value = top - value;
							const uint32_t byte = uint32_t((value * 255 + top / 2) / top);
							if (channel == colours)
								out[x] = (out[x] & 0x00FFFFFFu) | byte << 24;
							else if (!rgb)
								out[x] = (out[x] & 0xFF000000u) | byte << 16 | byte << 8 | byte;
							else
								out[x] = (out[x] & ~(0xFFu << (16 - 8 * channel)))
								    | byte << (16 - 8 * channel);
						}
					}
				}
			}
		}
	}
	if (associated)
		buffer.UnpremultiplyTranslucent();
	return {};
}

} // namespace

VD_TiffRoute ProbeTiffFile(const char* path, std::string& why)
{
	why.clear();
	if (!StartsAsTiff(path))
		return VD_TiffRoute::kGeneral;
	TiffMessages messages;
	int64_t fileSize = 0;
	TiffPtr tiff = OpenTiff(path, messages, fileSize, why);
	if (!tiff)
		return VD_TiffRoute::kRefused;
	uint32_t width = 0;
	uint32_t height = 0;
	TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
	TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
	if (width == 0 || height == 0) {
		why = "the image has no pixels";
		return VD_TiffRoute::kRefused;
	}
	if (int64_t(width) * height > kMaxImageFilePixels) {
		why = TooManyPixels(width, height);
		return VD_TiffRoute::kRefused;
	}
	why = DataShortfall(tiff.get(), fileSize, width, height);
	if (!why.empty())
		return VD_TiffRoute::kRefused;
	return GeneralLibraryReads(tiff.get()) ? VD_TiffRoute::kGeneral : VD_TiffRoute::kOwn;
}

int32_t ReadTiffFile(const char* path, VD_BaseImage& image, std::string& why)
{
	why.clear();
	TiffMessages messages;
	int64_t fileSize = 0;
	TiffPtr tiff = OpenTiff(path, messages, fileSize, why);
	if (!tiff)
		return -5;
	uint32_t width = 0;
	uint32_t height = 0;
	TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
	TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
	if (width == 0 || height == 0 || int64_t(width) * height > kMaxImageFilePixels) {
		why = "the image has no pixels or more than the limit";
		return -5;
	}
	char refusal[1024] = {};
	const bool rgba = TIFFRGBAImageOK(tiff.get(), refusal) != 0;
	uint16_t bits = 1;
	TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
	// The RGBA interface takes 1, 2, 4, 8 and 16 bits a sample.
	const bool oddBits = bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16;
	if (!rgba && !oddBits) {
		why = std::string("libtiff cannot read its kind of image (") + refusal + ")";
		return -5;
	}
	if (image.Allocate(int32_t(width), int32_t(height), 32) != 0)
		return -1;
	VD_PixelBuffer& buffer = *image.Buffer();
	if (!rgba) {
		why = ReadOddSamples(tiff.get(), width, height, buffer, messages);
		if (why.empty())
			return 0;
		image.Free();
		return -5;
	}
	// 32-bit rows are exactly width words apart, as libtiff's raster is.
	auto* raster = reinterpret_cast<uint32_t*>(buffer.data);
	if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster, ORIENTATION_TOPLEFT, 1)) {
		image.Free();
		why = messages.error.empty() ? "its image data is damaged"
		                             : "its image data is damaged (" + messages.error + ")";
		return -5;
	}
	// libtiff gives red in the low byte and alpha premultiplied; the program keeps 0xAARRGGBB
	// words with straight alpha.
	const size_t count = size_t(width) * height;
	for (size_t i = 0; i < count; i++) {
		const uint32_t p = raster[i];
		raster[i] = (p & 0xFF00FF00u) | (p & 0xFFu) << 16 | (p >> 16 & 0xFFu);
	}
	buffer.UnpremultiplyTranslucent();
	return 0;
}
