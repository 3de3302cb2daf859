#include "vd_media/pictures/vd_tiffreader.h"

#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_media/wall/vd_imagedecodewall.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/pictures/vd_imagefiles_p.h"
#include "vd_media/pictures/vd_imagestatus.h"

namespace {

// The largest block libtiff may allocate at once: a strip of the largest picture the program
// reads (8192 x 8192 samples of four 32-bit channels) and no more.
constexpr tmsize_t kMaxSingleAllocation = tmsize_t(kMaxImageFilePixels) * 16;

// Why a file is refused or told, in the program's words: libtiff's own text names functions and
// the file's path.
constexpr const char* kDamaged = "its image data is damaged";
constexpr const char* kReadInPart = kImageDataReadInPart;

// What libtiff said of one file, kept instead of printed: its first error, and whether a codec
// warned while decoding. A codec warns of data it cannot decode as it stands (a fax line of the
// wrong length, a run past its row, a damaged JPEG stream) and goes on: pixels are lost.
struct TiffMessages {
	std::string error;
	bool decodeWarned = false;
	// A field giving how the pixels are laid out was damaged and libtiff left it out: the
	// picture shows by the field's default, which may not be the file's.
	bool layoutFieldIgnored = false;
};

constexpr const char* kLayoutFieldIgnored = "a part of its header giving how its pixels are laid "
                                            "out is damaged and was left out, so it may not show "
                                            "as it should";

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

// The codecs name their decoding function ("Fax4Decode", "PackBitsDecode") as the module, and the
// JPEG codec passes on the JPEG library's warnings as "JPEGLib".
bool IsDecoderModule(const char* module)
{
	return module != nullptr
	    && (std::strstr(module, "Decode") != nullptr || std::strcmp(module, "JPEGLib") == 0);
}

// libtiff leaves out a field it cannot read ("Incorrect count for "PhotometricInterpretation";
// tag ignored") and goes on with the field's default.
bool NamesIgnoredLayoutField(const char* text)
{
	if (std::strstr(text, "tag ignored") == nullptr)
		return false;
	for (const char* field : {"\"PhotometricInterpretation\"", "\"BitsPerSample\"",
	         "\"SamplesPerPixel\"", "\"SampleFormat\"", "\"PlanarConfiguration\"",
	         "\"ExtraSamples\"", "\"FillOrder\""}) {
		if (std::strstr(text, field) != nullptr)
			return true;
	}
	return false;
}

int KeepWarning(TIFF*, void* user, const char* module, const char* format, va_list arguments)
{
	auto* messages = static_cast<TiffMessages*>(user);
	if (IsDecoderModule(module)) {
		messages->decodeWarned = true;
	} else if (!messages->layoutFieldIgnored) {
		char text[512];
		std::vsnprintf(text, sizeof(text), format, arguments);
		messages->layoutFieldIgnored = NamesIgnoredLayoutField(text);
	}
	// Non-zero: libtiff's own handler, which prints, is not called.
	return 1;
}

// What a file read whole says of itself: damage found while decoding, or a layout field left
// out; empty when neither.
std::string ReadWholeTold(const TiffMessages& messages, bool damaged)
{
	if (damaged || !messages.error.empty() || messages.decodeWarned)
		return kReadInPart;
	if (messages.layoutFieldIgnored)
		return kLayoutFieldIgnored;
	return {};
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
		why = "its header or its first image directory is damaged";
	// What was said of the directory is no damage of the pixels, but for a layout field left out.
	const bool layoutFieldIgnored = messages.layoutFieldIgnored;
	messages = TiffMessages();
	messages.layoutFieldIgnored = layoutFieldIgnored;
	return tiff;
}

// The name of a photometric interpretation, for the refusal of a kind not read.
std::string PhotometricName(uint16_t photometric)
{
	switch (photometric) {
	case PHOTOMETRIC_MINISWHITE:
	case PHOTOMETRIC_MINISBLACK:
		return "grey";
	case PHOTOMETRIC_RGB:
		return "RGB";
	case PHOTOMETRIC_PALETTE:
		return "palette";
	case PHOTOMETRIC_MASK:
		return "transparency mask";
	case PHOTOMETRIC_SEPARATED:
		return "separated (CMYK or inks)";
	case PHOTOMETRIC_YCBCR:
		return "YCbCr";
	case PHOTOMETRIC_CIELAB:
	case PHOTOMETRIC_ICCLAB:
	case PHOTOMETRIC_ITULAB:
		return "Lab";
	case PHOTOMETRIC_LOGL:
	case PHOTOMETRIC_LOGLUV:
		return "LogLuv";
	default:
		return "colour kind " + std::to_string(photometric);
	}
}

// Why the open directory's kind of image is not read.
std::string KindRefusal(TIFF* tiff)
{
	uint16_t bits = 1;
	uint16_t samples = 1;
	uint16_t photometric = PHOTOMETRIC_MINISBLACK;
	TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
	TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
	TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
	return "its kind of image (" + PhotometricName(photometric) + ", " + std::to_string(samples)
	    + (samples == 1 ? " sample of " : " samples of ") + std::to_string(bits)
	    + (bits == 1 ? " bit" : " bits") + " a pixel) is not one this program reads";
}

// The open directory's sample format. Samples of no stated format (an old SGI field of a type
// "void") are unsigned integers, as libtiff's own conversion and the common readers take them.
uint16_t SampleFormatOf(TIFF* tiff)
{
	uint16_t format = SAMPLEFORMAT_UINT;
	TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
	return format == SAMPLEFORMAT_VOID ? uint16_t(SAMPLEFORMAT_UINT) : format;
}

// Classic TIFF, and BigTIFF with its 64-bit offsets.
bool StartsAsTiff(const char* path)
{
	std::unique_ptr<FILE, int (*)(FILE*)> file(OpenRegularFileForReading(path), std::fclose);
	uint8_t start[4] = {};
	if (!file || std::fread(start, 1, sizeof(start), file.get()) != sizeof(start))
		return false;
	return std::memcmp(start, "II*\0", 4) == 0 || std::memcmp(start, "MM\0*", 4) == 0
	    || std::memcmp(start, "II+\0", 4) == 0 || std::memcmp(start, "MM\0+", 4) == 0;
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
	return PixelDataShortfall(held, need, width, height);
}

// Whether ReadSamples takes the open directory rather than the RGBA interface: samples of sizes
// the interface does not take (10, 12 or 24 bits, say), signed and floating-point samples,
// which it reads by their bits, Lab, which it converts otherwise than the common readers, and
// grey and RGB of 16 bits, which it cuts to 8 bits where the common readers round, and grey and
// RGB with alpha, whose straight alpha it premultiplies, losing colour, RGB of other than 8 and
// 16 bits and palettes of other than 1, 2, 4 and 8, which it passes as readable and then
// cannot convert, and CMYK of other than 8 bits, which it cannot convert at all, or with alpha,
// which it drops.
bool ReadBySamples(TIFF* tiff)
{
	uint16_t bits = 1;
	uint16_t photometric = PHOTOMETRIC_MINISBLACK;
	TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
	const uint16_t format = SampleFormatOf(tiff);
	TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
	uint16_t samples = 1;
	TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
	const bool interfaceBits = bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
	const bool grey
	    = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
	const bool greyOrRgb = grey || photometric == PHOTOMETRIC_RGB;
	const bool alpha = samples > (grey ? 1 : 3);
	return !interfaceBits
	    || (greyOrRgb && (format != SAMPLEFORMAT_UINT || bits == 16 || (bits == 8 && alpha)))
	    || (photometric == PHOTOMETRIC_RGB && bits != 8)
	    || (photometric == PHOTOMETRIC_PALETTE && bits == 16)
	    || (photometric == PHOTOMETRIC_CIELAB && (bits == 8 || bits == 16))
	    || (photometric == PHOTOMETRIC_SEPARATED && (bits != 8 || samples > 4));
}

// The bits of sample index of a decoded row: samples of 16, 24, 32 and 64 bits stand whole in
// the machine's byte order, as libtiff leaves them; other sizes are packed from the most
// significant bit of each byte.
uint64_t SampleBits(const uint8_t* row, uint64_t index, int bits)
{
	switch (bits) {
	case 8:
		return row[index];
	case 16: {
		uint16_t value;
		std::memcpy(&value, row + index * 2, 2);
		return value;
	}
	case 24: {
		const uint8_t* p = row + index * 3;
		if constexpr (std::endian::native == std::endian::little)
			return uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16;
		else
			return uint64_t(p[0]) << 16 | uint64_t(p[1]) << 8 | uint64_t(p[2]);
	}
	case 32: {
		uint32_t value;
		std::memcpy(&value, row + index * 4, 4);
		return value;
	}
	case 64: {
		uint64_t value;
		std::memcpy(&value, row + index * 8, 8);
		return value;
	}
	default: {
		uint64_t bit = index * uint64_t(bits);
		uint64_t value = 0;
		for (int b = 0; b < bits; b++, bit++)
			value = value << 1 | ((row[bit >> 3] >> (7 - (bit & 7))) & 1);
		return value;
	}
	}
}

float HalfToFloat(uint16_t half)
{
	const int exponent = (half >> 10) & 0x1F;
	const int mantissa = half & 0x3FF;
	float value;
	if (exponent == 0)
		value = std::ldexp(float(mantissa), -24);
	else if (exponent == 31)
		value = mantissa == 0 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
	else
		value = std::ldexp(float(mantissa + 1024), exponent - 25);
	return (half & 0x8000) != 0 ? -value : value;
}

// How the bits of a sample give its level, from 0 (none) to 1 (full), as the common readers
// take them: unsigned integers over their range; signed integers of 16 bits shifted by half
// their range, those of other sizes by their bits; floating point over 0 to 1, clamped, or over
// the range the file gives in SMinSampleValue and SMaxSampleValue.
struct SampleLevels {
	int bits = 8;
	uint16_t format = SAMPLEFORMAT_UINT;
	double low = 0;
	double high = 1;

	double Level(uint64_t raw) const
	{
		if (format == SAMPLEFORMAT_IEEEFP) {
			double value;
			if (bits == 16) {
				value = HalfToFloat(uint16_t(raw));
			} else if (bits == 32) {
				float single;
				const uint32_t word = uint32_t(raw);
				std::memcpy(&single, &word, 4);
				value = single;
			} else {
				std::memcpy(&value, &raw, 8);
			}
			const double level = (value - low) / (high - low);
			// Not a number counts as none.
			return level > 0 ? std::min(level, 1.0) : 0.0;
		}
		if (format == SAMPLEFORMAT_INT && bits == 16)
			raw ^= 0x8000u;
		return double(raw) / (std::ldexp(1.0, bits) - 1);
	}
};

// The level as a byte, rounded.
uint32_t LevelByte(double level)
{
	return uint32_t(level * 255 + 0.5);
}

// CIE Lab (lightness 0 to 100, a and b) to sRGB, 0x00RRGGBB: XYZ under a D65 white, the sRGB
// primaries and curve, as the common readers convert it.
uint32_t LabToRgb(double lightness, double a, double b)
{
	constexpr double kEpsilon = 216.0 / 24389.0;
	constexpr double kKappa = 24389.0 / 27.0;
	const auto inverse = [](double f) {
		const double cube = f * f * f;
		return cube > kEpsilon ? cube : (116 * f - 16) / kKappa;
	};
	const double fy = (lightness + 16) / 116;
	const double x = 0.950456 * inverse(fy + a / 500);
	const double y = inverse(fy);
	const double z = 1.088754 * inverse(fy - b / 200);
	const auto encode = [](double linear) {
		const double value = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
		return LevelByte(std::clamp(value, 0.0, 1.0));
	};
	return encode(3.2406 * x - 1.5372 * y - 0.4986 * z) << 16
	    | encode(-0.9689 * x + 1.8758 * y + 0.0415 * z) << 8 | encode(0.0557 * x - 0.2040 * y + 1.0570 * z);
}

// A Lab a or b sample as a byte of 128 plus its value, from its bits: the level shifted by half
// and wrapped, as the common readers take it (a negative value of 8 bits thus lies one step of
// 255 nearer zero than two's complement puts it).
uint32_t LabChromaByte(uint64_t raw, int bits)
{
	const double top = std::ldexp(1.0, bits) - 1;
	const double half = std::ldexp(1.0, bits - 1);
	const double value = 255 * (double(raw) >= half ? double(raw) - top : double(raw)) / top;
	return uint32_t(std::clamp(std::lround(value) + 128, 0L, 255L));
}

// Cyan, magenta, yellow and black levels to sRGB, 0x00RRGGBB, as the common readers convert CMYK
// that carries no colour profile: each colour is what its ink and the black leave of white.
uint32_t CmykToRgb(const double ink[4])
{
	const double white = 1 - ink[3];
	return LevelByte((1 - ink[0]) * white) << 16 | LevelByte((1 - ink[1]) * white) << 8
	    | LevelByte((1 - ink[2]) * white);
}

// One ink's level laid on a pixel whose planes come one at a time: cyan, magenta and yellow set
// what they leave of red, green and blue; black then darkens all three.
uint32_t LayInk(uint32_t pixel, int ink, double level)
{
	if (ink < 3) {
		const int shift = 16 - 8 * ink;
		return (pixel & ~(0xFFu << shift)) | LevelByte(1 - level) << shift;
	}
	uint32_t laid = pixel & 0xFF000000u;
	for (int shift = 0; shift < 24; shift += 8)
		laid |= LevelByte(double(pixel >> shift & 0xFF) / 255 * (1 - level)) << shift;
	return laid;
}

// Why a tile of the open directory is too large to decode at once, or empty: compressed data
// may claim tiles far larger than the file. Strips are read row by row.
std::string ChunkTooLarge(TIFF* tiff)
{
	const tmsize_t bytes = TIFFIsTiled(tiff) != 0 ? TIFFTileSize(tiff) : 0;
	if (bytes <= kMaxSingleAllocation)
		return {};
	return "one of its tiles would take " + std::to_string(bytes) + " bytes, more than the "
	    + std::to_string(kMaxSingleAllocation) + " a tile may";
}

// The colours of a palette of the given bits, 0x00RRGGBB; empty when the file has none. Entries
// are 16 bits, but some writers store 8-bit ones: a palette with no entry above 255 is taken as
// 8 bits, as libtiff's own conversion and the common readers take it.
std::vector<uint32_t> PaletteColours(TIFF* tiff, int bits)
{
	uint16_t* red = nullptr;
	uint16_t* green = nullptr;
	uint16_t* blue = nullptr;
	if (bits < 1 || bits > 16 || TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) == 0
	    || red == nullptr || green == nullptr || blue == nullptr)
		return {};
	const size_t count = size_t(1) << bits;
	bool eightBits = true;
	for (size_t i = 0; i < count && eightBits; i++)
		eightBits = red[i] < 256 && green[i] < 256 && blue[i] < 256;
	const double top = eightBits ? 255 : 65535;
	std::vector<uint32_t> colours(count);
	for (size_t i = 0; i < count; i++)
		colours[i] = LevelByte(red[i] / top) << 16 | LevelByte(green[i] / top) << 8
		    | LevelByte(blue[i] / top);
	return colours;
}

// Grey, palette, RGB, Lab or CMYK samples, with an alpha sample or none: each strip or tile
// decoded by libtiff and its samples made 8 bits here. Lab is converted once every plane is in;
// CMYK pixel by pixel, or ink by ink where each ink has a plane of its own. Empty on success,
// else why not; partly says why when some strips or tiles could not be decoded.
std::string ReadSamples(TIFF* tiff, uint32_t width, uint32_t height, VD_PixelBuffer& buffer,
    const TiffMessages& messages, std::string& partly)
{
	uint16_t bits = 1;
	uint16_t samples = 1;
	uint16_t planar = PLANARCONFIG_CONTIG;
	uint16_t photometric = PHOTOMETRIC_MINISBLACK;
	uint16_t extraCount = 0;
	uint16_t* extraTypes = nullptr;
	TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
	TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
	TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
	const uint16_t format = SampleFormatOf(tiff);
	TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
	TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
	uint16_t inks = INKSET_CMYK;
	TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inks);
	const bool lab = photometric == PHOTOMETRIC_CIELAB;
	const bool rgb = photometric == PHOTOMETRIC_RGB || lab;
	const bool cmyk = photometric == PHOTOMETRIC_SEPARATED && inks == INKSET_CMYK;
	const bool palette = photometric == PHOTOMETRIC_PALETTE;
	const int colours = cmyk ? 4 : rgb ? 3 : 1;
	const bool sizeTaken = format == SAMPLEFORMAT_IEEEFP ? bits == 16 || bits == 32 || bits == 64
	                                                      : bits >= 1 && bits <= 32;
	const std::vector<uint32_t> paletteColours
	    = palette && format == SAMPLEFORMAT_UINT ? PaletteColours(tiff, bits) : std::vector<uint32_t>();
	if ((!rgb && !cmyk && !palette && photometric != PHOTOMETRIC_MINISBLACK
	        && photometric != PHOTOMETRIC_MINISWHITE)
	    || (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_INT && format != SAMPLEFORMAT_IEEEFP)
	    || (lab && format != SAMPLEFORMAT_UINT) || (palette && paletteColours.empty())
	    || !sizeTaken || samples < colours)
		return KindRefusal(tiff);
	SampleLevels levels {bits, format};
	// One value for every sample, as libtiff gives it unless asked for each.
	double low = 0;
	double high = 0;
	if (format == SAMPLEFORMAT_IEEEFP && TIFFGetField(tiff, TIFFTAG_SMINSAMPLEVALUE, &low) != 0
	    && TIFFGetField(tiff, TIFFTAG_SMAXSAMPLEVALUE, &high) != 0 && std::isfinite(low)
	    && std::isfinite(high) && high > low) {
		levels.low = low;
		levels.high = high;
	}
	// The first sample past the colours is alpha; others are left.
	const bool hasAlpha = samples > colours;
	const bool associated
	    = hasAlpha && extraCount > 0 && extraTypes != nullptr && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
	const bool separate = planar == PLANARCONFIG_SEPARATE;
	for (uint32_t y = 0; y < height; y++) {
		auto* out = reinterpret_cast<uint32_t*>(buffer.data + ptrdiff_t(y) * buffer.rowBytes);
		std::fill_n(out, width, hasAlpha ? 0u : 0xFF000000u);
	}

	// Tiles one at a time; strips row by row, so that a picture of one strip is never held
	// whole at its own depth beside the 8-bit one.
	const bool tiled = TIFFIsTiled(tiff) != 0;
	uint32_t chunkWidth = width;
	uint32_t chunkHeight = 1;
	if (tiled) {
		TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &chunkWidth);
		TIFFGetField(tiff, TIFFTAG_TILELENGTH, &chunkHeight);
	}
	chunkWidth = std::clamp<uint32_t>(chunkWidth, 1, width);
	chunkHeight = std::clamp<uint32_t>(chunkHeight, 1, height);
	const tmsize_t chunkBytes = tiled ? TIFFTileSize(tiff) : TIFFScanlineSize(tiff);
	const uint64_t rowBytes = tiled ? uint64_t(TIFFTileRowSize64(tiff)) : uint64_t(TIFFScanlineSize64(tiff));
	if (chunkBytes <= 0 || rowBytes == 0)
		return "its strips could not be sized";
	std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[size_t(chunkBytes)]);
	if (!chunk)
		return "there is not enough memory for one of its strips";
	const int planes = separate ? samples : 1;
	const int perPixel = separate ? 1 : samples;
	bool damaged = false;
	bool decoded = false;
	for (int plane = 0; plane < planes; plane++) {
		for (uint32_t y0 = 0; y0 < height; y0 += chunkHeight) {
			for (uint32_t x0 = 0; x0 < width; x0 += chunkWidth) {
				if (tiled || y0 % 256 == 0)
					VD_ImageDecodeWall::TellProgress();
				tmsize_t got = chunkBytes;
				if (tiled)
					got = TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, x0, y0, 0, uint16_t(plane)),
					    chunk.get(), chunkBytes);
				else if (TIFFReadScanline(tiff, chunk.get(), y0, uint16_t(plane)) < 0)
					got = -1;
				// A damaged strip or tile leaves its pixels empty; the rest still shows.
				if (got < 0) {
					damaged = true;
					continue;
				}
				decoded = true;
				const uint32_t rows = std::min(chunkHeight, height - y0);
				const uint32_t columns = std::min(chunkWidth, width - x0);
				for (uint32_t r = 0; r < rows && uint64_t(r + 1) * rowBytes <= uint64_t(got); r++) {
					const uint8_t* in = chunk.get() + r * rowBytes;
					auto* out = reinterpret_cast<uint32_t*>(
					    buffer.data + ptrdiff_t(y0 + r) * buffer.rowBytes) + x0;
					for (uint32_t x = 0; x < columns; x++) {
						double ink[4] = {};
						for (int k = 0; k < perPixel; k++) {
							const int channel = separate ? plane : k;
							if (channel > colours)
								continue;
							const uint64_t raw = SampleBits(in, uint64_t(x) * perPixel + k, bits);
							if (cmyk && channel < colours) {
								if (separate)
									out[x] = LayInk(out[x], channel, levels.Level(raw));
								else
									ink[channel] = levels.Level(raw);
								continue;
							}
							if (palette && channel == 0) {
								out[x] = (out[x] & 0xFF000000u) | paletteColours[size_t(raw)];
								continue;
							}
							uint32_t byte;
							if (lab && (channel == 1 || channel == 2)) {
								byte = LabChromaByte(raw, bits);
							} else {
								double level = levels.Level(raw);
								if (photometric == PHOTOMETRIC_MINISWHITE && channel < colours)
									level = 1 - level;
								byte = LevelByte(level);
							}
							if (channel == colours)
								out[x] = (out[x] & 0x00FFFFFFu) | byte << 24;
							else if (!rgb)
								out[x] = (out[x] & 0xFF000000u) | byte << 16 | byte << 8 | byte;
							else
								out[x] = (out[x] & ~(0xFFu << (16 - 8 * channel)))
								    | byte << (16 - 8 * channel);
						}
						if (cmyk && !separate)
							out[x] = (out[x] & 0xFF000000u) | CmykToRgb(ink);
					}
				}
			}
		}
	}
	if (lab) {
		for (uint32_t y = 0; y < height; y++) {
			if (y % 256 == 0)
				VD_ImageDecodeWall::TellProgress();
			auto* out = reinterpret_cast<uint32_t*>(buffer.data + ptrdiff_t(y) * buffer.rowBytes);
			for (uint32_t x = 0; x < width; x++) {
				const uint32_t p = out[x];
				out[x] = (p & 0xFF000000u)
				    | LabToRgb(double(p >> 16 & 0xFF) * 100 / 255, double(p >> 8 & 0xFF) - 128,
				        double(p & 0xFF) - 128);
			}
		}
	}
	if (associated)
		buffer.UnpremultiplyTranslucent();
	if (!decoded)
		return kDamaged;
	partly = ReadWholeTold(messages, damaged);
	return {};
}

// libtiff's YCbCr conversion refuses coefficients of zero green or that are not numbers, and a
// reference black and white that is not; the common readers take the defaults then, as the
// open directory is made to.
void MendYCbCrFields(TIFF* tiff)
{
	uint16_t photometric = PHOTOMETRIC_MINISBLACK;
	TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
	if (photometric != PHOTOMETRIC_YCBCR)
		return;
	float* luma = nullptr;
	if (TIFFGetFieldDefaulted(tiff, TIFFTAG_YCBCRCOEFFICIENTS, &luma) != 0 && luma != nullptr
	    && !(std::isfinite(luma[0]) && std::isfinite(luma[1]) && std::isfinite(luma[2]) && luma[1] != 0)) {
		float kRec601[3] = {0.299F, 0.587F, 0.114F};
		TIFFSetField(tiff, TIFFTAG_YCBCRCOEFFICIENTS, kRec601);
	}
	float* reference = nullptr;
	if (TIFFGetFieldDefaulted(tiff, TIFFTAG_REFERENCEBLACKWHITE, &reference) != 0 && reference != nullptr
	    && !std::all_of(reference, reference + 6, [](float v) { return std::isfinite(v); })) {
		float kFullRange[6] = {0, 255, 128, 255, 128, 255};
		TIFFSetField(tiff, TIFFTAG_REFERENCEBLACKWHITE, kFullRange);
	}
}

} // namespace

VD_TiffRoute ProbeTiffFile(const char* path, std::string& why)
{
	why.clear();
	if (!StartsAsTiff(path)) {
		why = "it is not a TIFF file";
		return VD_TiffRoute::kRefused;
	}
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
	// Unsigned: two 32-bit sides can multiply past a signed 64-bit number.
	if (uint64_t(width) * height > uint64_t(kMaxImageFilePixels)) {
		why = TooManyPixels(width, height);
		return VD_TiffRoute::kRefused;
	}
	why = DataShortfall(tiff.get(), fileSize, width, height);
	return why.empty() ? VD_TiffRoute::kOwn : VD_TiffRoute::kRefused;
}

VD_ImageStatus ReadTiffFile(const char* path, VD_BaseImage& image, std::string& why)
{
	why.clear();
	TiffMessages messages;
	int64_t fileSize = 0;
	TiffPtr tiff = OpenTiff(path, messages, fileSize, why);
	if (!tiff)
		return kImageRefused;
	uint32_t width = 0;
	uint32_t height = 0;
	TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
	TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
	if (width == 0 || height == 0) {
		why = "the image has no pixels";
		return kImageRefused;
	}
	// Unsigned: two 32-bit sides can multiply past a signed 64-bit number.
	if (uint64_t(width) * height > uint64_t(kMaxImageFilePixels)) {
		why = TooManyPixels(width, height);
		return kImageRefused;
	}
	const bool bySamples = ReadBySamples(tiff.get());
	MendYCbCrFields(tiff.get());
	char refusal[1024] = {};
	if (!bySamples && TIFFRGBAImageOK(tiff.get(), refusal) == 0) {
		why = KindRefusal(tiff.get());
		return kImageRefused;
	}
	if (bySamples) {
		why = ChunkTooLarge(tiff.get());
		if (!why.empty())
			return kImageRefused;
	}
	if (image.Allocate(int32_t(width), int32_t(height), 32) != 0) {
		why = PixelsMemoryShort(width, height);
		return kImageMemoryShort;
	}
	VD_PixelBuffer& buffer = *image.Buffer();
	if (bySamples) {
		std::string partly;
		why = ReadSamples(tiff.get(), width, height, buffer, messages, partly);
		if (why.empty()) {
			why = partly;
			return kImageRead;
		}
		image.Free();
		return kImageRefused;
	}
	// Rows and columns as stored, as other readers show them: the orientation field is not
	// applied. libtiff flips the rows and columns of the transposed orientations as it flips
	// those of the plain ones they start from. Past a damaged strip or tile the read goes on,
	// and what decoded shows.
	uint16_t orientation = ORIENTATION_TOPLEFT;
	TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
	int asStored = ORIENTATION_TOPLEFT;
	if (orientation >= ORIENTATION_TOPLEFT && orientation <= ORIENTATION_BOTLEFT)
		asStored = orientation;
	else if (orientation >= ORIENTATION_LEFTTOP && orientation <= ORIENTATION_LEFTBOT)
		asStored = orientation - (ORIENTATION_LEFTTOP - ORIENTATION_TOPLEFT);
	// 32-bit rows are exactly width words apart, as libtiff's raster is.
	auto* raster = reinterpret_cast<uint32_t*>(buffer.data);
	std::fill_n(raster, size_t(width) * height, 0u);
	if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster, asStored, 0)) {
		image.Free();
		why = kDamaged;
		return kImageRefused;
	}
	why = ReadWholeTold(messages, false);
	// libtiff gives red in the low byte; the program keeps 0xAARRGGBB words.
	const size_t count = size_t(width) * height;
	for (size_t i = 0; i < count; i++) {
		const uint32_t p = raster[i];
		raster[i] = (p & 0xFF00FF00u) | (p & 0xFFu) << 16 | (p >> 16 & 0xFFu);
	}
	// libtiff premultiplies alpha the file says is unassociated, and keeps associated alpha as
	// stored: both are made straight. Alpha of no stated kind it takes as it stands.
	uint16_t extraCount = 0;
	uint16_t* extraTypes = nullptr;
	if (TIFFGetField(tiff.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) != 0
	    && extraCount > 0 && extraTypes != nullptr && extraTypes[0] != EXTRASAMPLE_UNSPECIFIED)
		buffer.UnpremultiplyTranslucent();
	return kImageRead;
}

VD_ImageStatus VD_TiffReader::Read(FILE*, const char* path, VD_BaseImage& image, std::string& why)
{
	// Data too short for the picture is refused before the picture is allocated.
	if (ProbeTiffFile(path, why) == VD_TiffRoute::kRefused)
		return kImageRefused;
	return ReadTiffFile(path, image, why);
}
