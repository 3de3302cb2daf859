#include "vd_media/pictures/vd_pngreader.h"

#include <png.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_media/pictures/vd_byteorder.h"
#include "vd_media/wall/vd_imagedecodewall.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/pictures/vd_imagefiles_p.h"
#include "vd_media/pictures/vd_imagestatus.h"

namespace {

// Progress is told to the decode wall each time about this many more pixels were read.
constexpr int64_t kPixelsBetweenProgress = int64_t(1) << 20;

// The bytes of image data libpng asks for at once, 8192 by default.
constexpr size_t kImageDataPieceBytes = 512;

// One read: what libpng said and how far the rows got. It lives outside the function that sets
// the jump, so what that function wrote survives libpng's long jump back into it.
struct PngRead {
	std::jmp_buf jump;
	// libpng's first error, kept rather than printed.
	char error[200] = {};
	uint32_t width = 0;
	uint32_t height = 0;
	bool interlaced = false;
	// Passes begun and rows asked of the current one; 0 until the pixels are allocated.
	int pass = 0;
	int64_t rowsRead = 0;
	bool tooLarge = false;
	bool memoryShort = false;
	// A chunk bearing on the pixels shown that libpng skipped with a warning.
	bool transparencySkipped = false;
	bool gammaSkipped = false;
};

// Linear light, from 0 to 65535, encoded as 8-bit sRGB.
const uint8_t* LinearToSrgbTable()
{
	static const std::vector<uint8_t> sTable = [] {
		std::vector<uint8_t> table(65536);
		for (size_t i = 0; i < table.size(); i++) {
			const double linear = double(i) / 65535.0;
			const double encoded = linear <= 0.0031308
			    ? 12.92 * linear
			    : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
			table[i] = uint8_t(std::lround(std::clamp(encoded, 0.0, 1.0) * 255.0));
		}
		return table;
	}();
	return sTable.data();
}

// The last step of each row of a file in linear light: its colour encoded as sRGB from the
// samples as stored, 16 bits before they are cut to 8 (which would leave the darkest steps
// black), alpha cut to its high byte as other files' is.
void EncodeLinearRow(png_structp, png_row_infop row, png_bytep data)
{
	const uint8_t* table = LinearToSrgbTable();
	const size_t samples = size_t(row->width) * 4;
	if (row->bit_depth == 16) {
		// Big-endian pairs, read ahead of the byte each becomes.
		for (size_t i = 0; i < samples; i++) {
			const unsigned value = unsigned(data[2 * i]) << 8 | data[2 * i + 1];
			data[i] = i % 4 == 3 ? data[2 * i] : table[value];
		}
		row->bit_depth = 8;
		row->pixel_depth = 32;
		row->rowbytes = samples;
		return;
	}
	for (size_t i = 0; i < samples; i++) {
		if (i % 4 != 3)
			data[i] = table[data[i] * 257u];
	}
}

[[noreturn]] void KeepError(png_structp png, png_const_charp message)
{
	auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
	if (read->error[0] == '\0')
		std::snprintf(read->error, sizeof(read->error), "%s", message);
	std::longjmp(read->jump, 1);
}

// libpng skips a damaged or misplaced ancillary chunk with a warning naming it first ("tRNS: CRC
// error"). Most change no pixel (text, a known wrong sRGB profile); transparency does, and so
// does a gamma saying the samples are linear light. A flipped bit in a chunk's name changes a
// letter's case, and the chunk, fails its check, and is skipped as one of an unknown kind: the
// name is compared in either case.
void KeepWarning(png_structp png, png_const_charp message)
{
	auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
	if (strncasecmp(message, "tRNS", 4) == 0)
		read->transparencySkipped = true;
	else if (strncasecmp(message, "gAMA", 4) == 0)
		read->gammaSkipped = true;
}

void ReadFromFile(png_structp png, png_bytep data, size_t length)
{
	if (std::fread(data, 1, length, static_cast<FILE*>(png_get_io_ptr(png))) != length)
		png_error(png, "the file ends early");
}

// Whether every chunk of a PNG file lies within the file. The PNG library allocates a chunk's
// declared length before reading it: a few hundred bytes may claim a gigabyte of text. Image
// data is streamed instead, so a file cut inside its image data passes, to be shown in part.
bool PngChunksFitTheFile(FILE* file)
{
	if (std::fseek(file, 0, SEEK_END) != 0)
		return false;
	const long size = std::ftell(file);
	constexpr long kSignatureBytes = 8;
	// Length, type and checksum around each chunk's data.
	constexpr long kChunkFrameBytes = 12;
	long at = kSignatureBytes;
	bool fits = size >= kSignatureBytes;
	while (fits && at + kChunkFrameBytes <= size) {
		uint8_t length[8];
		if (std::fseek(file, at, SEEK_SET) != 0 || std::fread(length, 1, 8, file) != 8) {
			fits = false;
			break;
		}
		const long data = long(BigEndian(length, 4));
		if (data > size - at - kChunkFrameBytes) {
			fits = std::memcmp(length + 4, "IDAT", 4) == 0;
			break;
		}
		at += kChunkFrameBytes + data;
	}
	return std::fseek(file, 0, SEEK_SET) == 0 && fits;
}

// Why the image data of a PNG file cannot fill the picture its header declares, or empty. The
// image library allocates the whole picture before the PNG library finds the data short: a
// kilobyte with a cut IDAT took 566 MB. Deflate codes at best 258 bytes in two bits, so the
// compressed bytes bound what they can inflate to.
std::string PngDataShortfall(FILE* file)
{
	constexpr long kSignatureBytes = 8;
	constexpr long kChunkFrameBytes = 12;
	constexpr int64_t kMostInflation = 258 * 8 / 2;
	int64_t width = 0;
	int64_t height = 0;
	int64_t bitsPerPixel = 0;
	int64_t dataBytes = 0;
	bool sawHeader = false;
	if (std::fseek(file, 0, SEEK_END) != 0)
		return "it could not be read";
	const long size = std::ftell(file);
	for (long at = kSignatureBytes;;) {
		uint8_t chunk[8 + 13];
		if (std::fseek(file, at, SEEK_SET) != 0)
			break;
		const size_t got = std::fread(chunk, 1, sizeof chunk, file);
		if (got < 8)
			break;
		const int64_t length = int64_t(BigEndian(chunk, 4));
		if (std::memcmp(chunk + 4, "IHDR", 4) == 0 && got == sizeof chunk && !sawHeader) {
			width = int64_t(BigEndian(chunk + 8, 4));
			height = int64_t(BigEndian(chunk + 12, 4));
			// Samples a pixel by colour type: grey, -, RGB, palette, grey and alpha, -, RGBA.
			static constexpr int kSamples[] = {1, 0, 3, 1, 2, 0, 4};
			const int colourType = chunk[17];
			const int samples = colourType < 7 ? kSamples[colourType] : 0;
			bitsPerPixel = int64_t(chunk[16]) * samples;
			sawHeader = true;
		} else if (std::memcmp(chunk + 4, "IDAT", 4) == 0) {
			// What the file holds of it, when it is cut.
			dataBytes += std::min<int64_t>(length, size - at - 8);
		} else if (std::memcmp(chunk + 4, "IEND", 4) == 0) {
			break;
		}
		at += kChunkFrameBytes + long(length);
	}
	if (std::fseek(file, 0, SEEK_SET) != 0)
		return "it could not be read";
	// A header the library refuses on its own.
	// Sides of up to 32 bits each: their product is checked by division, not computed.
	if (!sawHeader || bitsPerPixel <= 0 || width <= 0 || height <= 0
	    || width > kMaxImageFilePixels / height)
		return {};
	if (dataBytes == 0)
		return "it holds no image data";
	// Each row starts with its filter byte; interlaced rows need more, never less.
	const int64_t need = height * (1 + (width * bitsPerPixel + 7) / 8);
	if (need <= dataBytes * kMostInflation)
		return {};
	return "its " + std::to_string(dataBytes) + " bytes of image data cannot fill its "
	    + std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// Why the file may not be handed to libpng, or empty: it is no PNG, a chunk claims more than
// the file holds, or its image data cannot fill its picture.
std::string PngRefusal(FILE* file)
{
	uint8_t start[8] = {};
	const size_t got = std::fread(start, 1, sizeof(start), file);
	if (std::fseek(file, 0, SEEK_SET) != 0)
		return "it could not be read";
	if (got < sizeof(start) || std::memcmp(start, "\x89PNG\r\n\x1a\n", sizeof(start)) != 0)
		return "it is not a PNG file";
	if (!PngChunksFitTheFile(file))
		return "a chunk of it claims more bytes than the file holds";
	return PngDataShortfall(file);
}

struct PngDestroyer {
	png_structp png;
	png_infop info;
	~PngDestroyer() { png_destroy_read_struct(&png, &info, nullptr); }
};

// The decode proper, true when every row was read. No object with a destructor lives here: a
// libpng error jumps back into it past everything called since the jump was set.
bool DecodePng(png_structp png, png_infop info, PngRead& read, VD_BaseImage& image)
{
	if (setjmp(read.jump) != 0)
		return false;
	// The size is bounded by the program's own limit below, not libpng's default of a million.
	png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
	png_read_info(png, info);
	read.width = png_get_image_width(png, info);
	read.height = png_get_image_height(png, info);
	read.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
	if (int64_t(read.width) * read.height > kMaxImageFilePixels) {
		read.tooLarge = true;
		return false;
	}
	// No gamma is set, so libpng applies none: samples come as stored. A file that says its
	// samples are linear light (a gamma of exactly 1) is encoded as sRGB, as other readers
	// show it; any other gamma describes samples already meant for a screen.
	png_fixed_point gamma = 0;
	const bool linear = png_get_gAMA_fixed(png, info, &gamma) != 0 && gamma == PNG_GAMMA_LINEAR;
	png_set_expand(png);
	if (!linear)
		png_set_strip_16(png);
	png_set_gray_to_rgb(png);
	png_set_bgr(png);
	png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
	if (linear) {
		png_set_read_user_transform_fn(png, &EncodeLinearRow);
		png_set_user_transform_info(png, nullptr, 8, 4);
	}
	const int passes = png_set_interlace_handling(png);
	png_read_update_info(png, info);
	if (png_get_rowbytes(png, info) != size_t(read.width) * 4)
		png_error(png, "its pixels could not be made 8-bit RGBA");
	if (image.Allocate(int32_t(read.width), int32_t(read.height), 32) != 0) {
		read.memoryShort = true;
		return false;
	}
	VD_PixelBuffer& buffer = *image.Buffer();
	// Rows the data never reaches stay transparent; later passes fill in rows left by earlier.
	for (uint32_t y = 0; y < read.height; y++)
		std::memset(buffer.data + int64_t(y) * buffer.rowBytes, 0, size_t(read.width) * 4);
	int64_t sinceProgress = 0;
	for (int pass = 0; pass < passes; pass++) {
		read.pass = pass + 1;
		read.rowsRead = 0;
		for (uint32_t y = 0; y < read.height; y++) {
			png_read_row(png, buffer.data + int64_t(y) * buffer.rowBytes, nullptr);
			read.rowsRead = y + 1;
			sinceProgress += read.width;
			if (sinceProgress >= kPixelsBetweenProgress) {
				sinceProgress = 0;
				VD_ImageDecodeWall::TellProgress();
			}
		}
	}
	return true;
}

} // namespace

VD_ImageStatus ReadPngFile(FILE* file, VD_BaseImage& image, std::string& why)
{
	why = PngRefusal(file);
	if (!why.empty())
		return kImageRefused;
	PngRead read;
	PngDestroyer libpng {
	    png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, &KeepError, &KeepWarning), nullptr};
	if (libpng.png != nullptr)
		libpng.info = png_create_info_struct(libpng.png);
	if (libpng.info == nullptr) {
		why = "memory was short for the PNG library";
		return kImageMemoryShort;
	}
	png_set_read_fn(libpng.png, file, &ReadFromFile);
	// Image data is asked for in small pieces, so a file cut inside it loses at most one
	// piece's rows besides those it does not hold.
	png_set_compression_buffer_size(libpng.png, kImageDataPieceBytes);
	if (DecodePng(libpng.png, libpng.info, read, image)) {
		if (read.transparencySkipped)
			why = "the part of it giving its transparency is damaged and was left out, so it shows "
			      "without it";
		else if (read.gammaSkipped)
			why = "the part of it giving its gamma is damaged and was left out, so its colours may "
			      "show too dark or too light";
		return kImageRead;
	}
	if (read.tooLarge) {
		why = TooManyPixels(read.width, read.height);
		return kImageRefused;
	}
	if (read.memoryShort) {
		why = PixelsMemoryShort(read.width, read.height);
		return kImageMemoryShort;
	}
	// libpng's own words name its functions and chunks; the program says what they mean.
	if (read.pass == 0 || (read.pass == 1 && read.rowsRead == 0)) {
		image.Free();
		why = read.pass == 0 ? "its header is damaged" : "its image data is damaged";
		return kImageRefused;
	}
	// Shown as far as it was read, as a cut JPEG is.
	const std::string where = read.interlaced
	    ? "in pass " + std::to_string(read.pass) + " of its 7 interlaced passes"
	    : "after " + std::to_string(read.rowsRead) + " of its " + std::to_string(read.height)
	        + " rows";
	why = "its image data is damaged or cut short " + where + ", so only part of it shows";
	return kImageRead;
}

VD_ImageStatus VD_PngReader::Read(FILE* file, const char*, VD_BaseImage& image, std::string& why)
{
	return ReadPngFile(file, image, why);
}
