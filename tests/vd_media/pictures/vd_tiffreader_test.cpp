// TIFF shapes the general image library refuses or reads otherwise than the common readers,
// read through libtiff by the program's image door: grey of 2 and 4 bits, 12-bit grey and RGB,
// tiled planar RGB, signed and floating-point samples, Lab, YCbCr, 16-bit CMYK, BigTIFF; and
// files whose uncompressed strips hold less than their rows claim, refused before the picture
// is allocated.
// Every file is built here, byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "vd_media/media/media_temp_dir.h"
#include "vd_media/media/picture_read.h"

#include "vd_media/pictures/vd_tiffreader.h"

namespace {

constexpr uint16_t kTiffUndefined = 7;
constexpr uint16_t kTiffShort = 3;
constexpr uint16_t kTiffLong = 4;
// Values in pairs, numerator then denominator.
constexpr uint16_t kTiffRational = 5;

struct TiffField {
	uint16_t tag;
	uint16_t type;
	std::vector<uint32_t> values;
};

// A little-endian TIFF of one image: the header, the strips or tiles, then the directory with
// the fields given and the data's offsets and byte counts (claimed when given, else true).
// BigTIFF when big: offsets and counts of 64 bits, entries of 20 bytes.
std::string BuildTiff(uint32_t width, uint32_t height, std::vector<TiffField> fields,
    const std::vector<std::string>& chunks, bool tiled, std::vector<uint32_t> claimed = {},
    bool big = false)
{
	// The width of an offset or a count, and what fits in an entry.
	const int word = big ? 8 : 4;
	const auto putWord = [word](std::string& out, uint32_t value) {
		PutLittle(out, value, 4);
		if (word == 8)
			PutLittle(out, 0, 4);
	};
	std::string out = big ? std::string("II+\0\x08\0\0\0", 8) : std::string("II*\0", 4);
	putWord(out, 0);
	const size_t directoryAt = out.size() - size_t(word);
	std::vector<uint32_t> offsets;
	std::vector<uint32_t> counts;
	for (size_t i = 0; i < chunks.size(); i++) {
		offsets.push_back(uint32_t(out.size()));
		counts.push_back(i < claimed.size() ? claimed[i] : uint32_t(chunks[i].size()));
		out += chunks[i];
	}
	if (out.size() % 2 != 0)
		out += '\0';
	fields.push_back({256, kTiffLong, {width}});
	fields.push_back({257, kTiffLong, {height}});
	fields.push_back({uint16_t(tiled ? 324 : 273), kTiffLong, offsets});
	fields.push_back({uint16_t(tiled ? 325 : 279), kTiffLong, counts});
	std::sort(fields.begin(), fields.end(), [](const TiffField& a, const TiffField& b) { return a.tag < b.tag; });
	const uint32_t directory = uint32_t(out.size());
	for (int i = 0; i < 4; i++)
		out[directoryAt + size_t(i)] = char((directory >> (8 * i)) & 0xFF);
	// Values too long for their entry follow the directory.
	const uint32_t countBytes = big ? 8 : 2;
	const uint32_t entryBytes = big ? 20 : 12;
	const uint32_t spill = directory + countBytes + uint32_t(fields.size()) * entryBytes + uint32_t(word);
	std::string entries;
	std::string later;
	putWord(entries, uint32_t(fields.size()));
	if (!big)
		entries.resize(2);
	for (const TiffField& field : fields) {
		const int size = field.type == kTiffShort ? 2 : field.type == kTiffUndefined ? 1 : 4;
		PutLittle(entries, field.tag, 2);
		PutLittle(entries, field.type, 2);
		putWord(entries, uint32_t(field.type == kTiffRational ? field.values.size() / 2 : field.values.size()));
		std::string value;
		for (uint32_t v : field.values)
			PutLittle(value, v, size);
		if (value.size() <= size_t(word)) {
			value.resize(size_t(word), '\0');
			entries += value;
		} else {
			putWord(entries, spill + uint32_t(later.size()));
			later += value;
		}
	}
	putWord(entries, 0);
	return out + entries + later;
}

std::vector<TiffField> TiffShape(uint16_t bits, uint16_t samples, uint16_t photometric, uint32_t rows)
{
	std::vector<uint32_t> depths(samples, bits);
	return {{258, kTiffShort, depths}, {259, kTiffShort, {1}}, {262, kTiffShort, {photometric}},
	    {277, kTiffShort, {samples}}, {278, kTiffLong, {rows}}};
}

// The little-endian bytes of values of the size given.
template <typename T>
std::string SampleBytes(std::initializer_list<T> values)
{
	std::string out;
	for (T value : values)
		out.append(reinterpret_cast<const char*>(&value), sizeof(T));
	return out;
}

std::vector<TiffField> WithFormat(std::vector<TiffField> fields, uint16_t format, uint16_t samples = 1)
{
	fields.push_back({339, kTiffShort, std::vector<uint32_t>(samples, format)});
	return fields;
}

std::vector<TiffField> WithoutSamplesPerPixel(std::vector<TiffField> fields)
{
	fields.erase(std::remove_if(fields.begin(), fields.end(), [](const TiffField& f) { return f.tag == 277; }),
	    fields.end());
	return fields;
}

std::vector<uint32_t> Greys(std::initializer_list<uint32_t> levels)
{
	std::vector<uint32_t> pixels;
	for (uint32_t level : levels)
		pixels.push_back(0xFF000000u | level << 16 | level << 8 | level);
	return pixels;
}

PictureRead ReadTiff(const std::string& bytes)
{
	return ReadPictureBytes(bytes, "picture.tif");
}

// A file built here and the pixels it reads as.
struct PixelCase {
	const char* what;
	std::string bytes;
	std::vector<uint32_t> pixels;
};

void ExpectPixels(const std::vector<PixelCase>& cases)
{
	for (const PixelCase& c : cases) {
		SCOPED_TRACE(c.what);
		const PictureRead result = ReadTiff(c.bytes);
		EXPECT_EQ(result.status, 0) << result.why;
		EXPECT_EQ(result.pixels, c.pixels);
	}
}

class TiffReaderTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }
};

} // namespace

TEST_F(TiffReaderTest, ShapesTheImageLibraryRefusesAreRead)
{
	// Planes of a 20 x 2 RGB picture in 16 x 16 tiles: red counts up by column, green by row,
	// blue is constant; the tiles past the picture's right edge are padded.
	std::vector<std::string> planarTiles;
	std::vector<uint32_t> planarPixels;
	for (int plane = 0; plane < 3; plane++) {
		for (int tile = 0; tile < 2; tile++) {
			std::string bytes(16 * 16, '\0');
			for (int y = 0; y < 2; y++) {
				for (int x = 0; x < 16; x++) {
					const int column = tile * 16 + x;
					bytes[size_t(y * 16 + x)]
					    = char(plane == 0 ? column * 10 : plane == 1 ? y * 100 + 7 : 0x33);
				}
			}
			planarTiles.push_back(bytes);
		}
	}
	for (int y = 0; y < 2; y++) {
		for (int x = 0; x < 20; x++)
			planarPixels.push_back(0xFF000000u | uint32_t(x * 10) << 16 | uint32_t(y * 100 + 7) << 8 | 0x33);
	}
	std::vector<TiffField> planar = TiffShape(8, 3, 2, 16);
	planar.erase(planar.begin() + 4);
	planar.push_back({284, kTiffShort, {2}});
	planar.push_back({322, kTiffLong, {16}});
	planar.push_back({323, kTiffLong, {16}});

	std::vector<TiffField> whiteIsZero = TiffShape(4, 1, 0, 1);
	// A colour profile beside an Exif block: the image library copied the profile after libtiff
	// had freed it to read the Exif directory.
	std::vector<TiffField> profiled = TiffShape(8, 1, 1, 1);
	profiled.push_back({34675, kTiffUndefined, std::vector<uint32_t>(size_t(300) << 10, 0x41)});
	profiled.push_back({34665, kTiffLong, {0}});
	std::string withExif = BuildTiff(2, 1, profiled, {"\x10\xF0"}, false);
	withExif.resize(withExif.size() + withExif.size() % 2, '\0');
	profiled.back().values = {uint32_t(withExif.size())};
	withExif = BuildTiff(2, 1, profiled, {"\x10\xF0"}, false);
	withExif.resize(withExif.size() + withExif.size() % 2, '\0');
	// One entry, ExifVersion "0230", and no next directory.
	withExif += std::string("\x01\x00\x00\x90\x07\x00\x04\x00\x00\x00" "0230" "\0\0\0\0", 18);
	const std::vector<PixelCase> cases = {
	    {"8-bit grey with a colour profile and an Exif block", withExif, Greys({0x10, 0xF0})},
	    // Samples 0, 1, 2, 3 of 2 bits in one byte.
	    {"2-bit grey", BuildTiff(4, 1, TiffShape(2, 1, 1, 1), {"\x1B"}, false),
	        {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}},
	    {"4-bit grey", BuildTiff(3, 1, TiffShape(4, 1, 1, 1), {std::string("\x0F\x80", 2)}, false),
	        {0xFF000000, 0xFFFFFFFF, 0xFF888888}},
	    {"4-bit grey, white is zero", BuildTiff(2, 1, whiteIsZero, {"\x0F"}, false),
	        {0xFFFFFFFF, 0xFF000000}},
	    // 0x000, 0xFFF, 0x800 and 0x001 packed in 6 bytes.
	    {"12-bit grey",
	        BuildTiff(4, 1, TiffShape(12, 1, 1, 1), {std::string("\x00\x0F\xFF\x80\x00\x01", 6)}, false),
	        {0xFF000000, 0xFFFFFFFF, 0xFF808080, 0xFF000000}},
	    // Red 0xFFF, green 0x000, blue 0x800.
	    {"12-bit RGB", BuildTiff(1, 1, TiffShape(12, 3, 2, 1), {std::string("\xFF\xF0\x00\x80\x00", 5)}, false),
	        {0xFFFF0080}},
	    {"tiled planar RGB", BuildTiff(20, 2, planar, planarTiles, true), planarPixels},
	};
	ExpectPixels(cases);
}

// Sides near the 32-bit limit, whose product passes a signed 64-bit number (a file the fuzzer
// made), are refused as too many pixels by both the probe and the reader.
TEST_F(TiffReaderTest, SidesWhoseProductPassesSixtyFourBitsAreRefusedAsTooMany)
{
	const std::string huge(
	    "\x49\x49\x2a\x00\x10\x00\x00\x00\xaa\x55\xaa\x55\xaa\x55\xaa\x55\x0a\x00\x00\x01\x04\x00\x01\x00"
	    "\x00\x00\x08\x00\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
	    "\xff\xff\x23\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
	    "\xff\xff\xff\xff\x00\x00\x01\x01\x04\x00\x01\x00\x00\x00\x08\x80\xff\xff\xff\xff\xff\xff\xbe\x00"
	    "\x00\x00\x01\x00\x00\x00\x03\x01\x03\x00\x01\x00\x00\x00\x01\x00\x00\x00\x06\x01\x03\x00\x01\x00"
	    "\x00\x00\x01\x00\x00\x00\x11\x01\x04\x00\x01\x00\x00\x00\x08\x00\x00\x00\x15\x01\x03\x00\x01\x00"
	    "\x00\x00\x01\x00\x00\x00\x16\x01\x04\x00\x01\x00\x00\x00\x08\x00\x00\x00\x17\x01\x04\x00\x01\x00"
	    "\x00\x00\x08\x00\x00\x00\x1c\x01\x03\x00\x01\x00\x00\x00\x02\x00\x02\xff\xff\xff\xf8\x00\x00\x00",
	    192);
	MediaTempDir folder;
	folder.Write("huge.tif", huge);
	const std::string told = "the image declares 4294901768 x 4294934536 pixels, more than the limit";
	std::string why;
	EXPECT_EQ(ProbeTiffFile(folder.File("huge.tif").c_str(), why), VD_TiffRoute::kRefused);
	EXPECT_EQ(why.rfind(told, 0), 0u) << why;
	const PictureRead result = ReadTiff(huge);
	EXPECT_NE(result.status, 0);
	EXPECT_EQ(result.why.rfind(told, 0), 0u) << result.why;
}

TEST_F(TiffReaderTest, DataShorterThanItsRowsIsRefusedBeforeThePictureIsMade)
{
	// 8192 x 8192 RGBA of 16 bits a sample, one uncompressed strip of 2 bytes: 512 MiB claimed.
	// libtiff takes the strip to run to the end of the file, which is still far short.
	const std::string big = BuildTiff(8192, 8192, TiffShape(16, 4, 2, 8192), {"\x01\x02"}, false);
	MediaTempDir folder;
	folder.Write("big.tif", big);
	std::string why;
	EXPECT_EQ(ProbeTiffFile(folder.File("big.tif").c_str(), why), VD_TiffRoute::kRefused);
	const std::string fewer = " bytes fewer than the 536870912 its 8192 x 8192 pixels need";
	EXPECT_EQ(why.rfind("its pixel data holds ", 0), 0u) << why;
	EXPECT_NE(why.find(fewer), std::string::npos) << why;
	const PictureRead result = ReadTiff(big);
	EXPECT_EQ(result.status, -5);
	EXPECT_EQ(result.why, why);
	// No data at all, compressed.
	std::vector<TiffField> deflated = TiffShape(8, 1, 1, 4);
	deflated[1].values = {8};
	EXPECT_EQ(ReadTiff(BuildTiff(4, 4, deflated, {""}, false)).why, "it holds no image data");

	// 8192 x 8192 RGBA of 64-bit floating point in one deflated tile of a few bytes: 2 GiB.
	std::vector<TiffField> doubles = WithFormat(TiffShape(64, 4, 2, 8192), 3, 4);
	doubles[1].values = {8};
	doubles.erase(doubles.begin() + 4);
	doubles.push_back({322, kTiffLong, {8192}});
	doubles.push_back({323, kTiffLong, {8192}});
	const PictureRead huge = ReadTiff(BuildTiff(8192, 8192, doubles, {"\x78\x9C\x03\x00"}, true));
	EXPECT_EQ(huge.status, -5);
	EXPECT_EQ(huge.why, "one of its tiles would take 2147483648 bytes, more than the 1073741824 a tile may");

	// Whole data reads, whichever reader takes it.
	const PictureRead whole = ReadTiff(BuildTiff(2, 1, TiffShape(8, 1, 1, 1), {std::string("\x00\xFF", 2)}, false));
	ASSERT_EQ(whole.status, 0) << whole.why;
	EXPECT_EQ(whole.pixels, (std::vector<uint32_t> {0xFF000000, 0xFFFFFFFF}));
}

TEST_F(TiffReaderTest, RoutesByShape)
{
	struct Case {
		const char* what;
		std::string bytes;
		VD_TiffRoute route;
	};
	const auto palette = [](uint16_t bits, uint16_t samples) {
		std::vector<TiffField> fields = TiffShape(bits, samples, 3, 1);
		fields.push_back({320, kTiffShort, std::vector<uint32_t>(size_t(3) << bits, 0x8000)});
		return fields;
	};
	std::vector<TiffField> ycbcr = TiffShape(8, 3, 6, 1);
	ycbcr.push_back({530, kTiffShort, {1, 1}});
	// The image library copied a colour profile out of libtiff's directory after libtiff had
	// freed it: a file with one never goes there.
	std::vector<TiffField> profiled = TiffShape(8, 1, 1, 1);
	profiled.push_back({34675, kTiffUndefined, std::vector<uint32_t>(size_t(300) << 10, 0x41)});
	const Case cases[] = {
	    {"8-bit grey with a colour profile", BuildTiff(2, 1, profiled, {"ab"}, false),
	        VD_TiffRoute::kOwn},
	    {"8-bit grey", BuildTiff(2, 1, TiffShape(8, 1, 1, 1), {"ab"}, false), VD_TiffRoute::kOwn},
	    {"16-bit RGB", BuildTiff(1, 1, TiffShape(16, 3, 2, 1), {"abcdef"}, false), VD_TiffRoute::kOwn},
	    {"4-bit palette", BuildTiff(2, 1, palette(4, 1), {"a"}, false), VD_TiffRoute::kOwn},
	    {"4-bit grey", BuildTiff(2, 1, TiffShape(4, 1, 1, 1), {"a"}, false), VD_TiffRoute::kOwn},
	    {"12-bit grey", BuildTiff(2, 1, TiffShape(12, 1, 1, 1), {"abc"}, false), VD_TiffRoute::kOwn},
	    {"palette of two samples", BuildTiff(1, 1, palette(8, 2), {"ab"}, false),
	        VD_TiffRoute::kOwn},
	    {"8-bit signed grey", BuildTiff(2, 1, WithFormat(TiffShape(8, 1, 1, 1), 2), {"ab"}, false),
	        VD_TiffRoute::kOwn},
	    {"32-bit floating-point RGB", BuildTiff(1, 1, WithFormat(TiffShape(32, 3, 2, 1), 3, 3), {"abcdefghijkl"}, false),
	        VD_TiffRoute::kOwn},
	    {"8-bit Lab", BuildTiff(1, 1, TiffShape(8, 3, 8, 1), {"abc"}, false), VD_TiffRoute::kOwn},
	    {"8-bit YCbCr", BuildTiff(1, 1, ycbcr, {"abc"}, false), VD_TiffRoute::kOwn},
	    {"palette without SamplesPerPixel", BuildTiff(2, 1, WithoutSamplesPerPixel(palette(8, 1)), {"ab"}, false),
	        VD_TiffRoute::kOwn},
	    {"8-bit grey in BigTIFF", BuildTiff(2, 1, TiffShape(8, 1, 1, 1), {"ab"}, false, {}, true),
	        VD_TiffRoute::kOwn},
	    {"not a TIFF", "GIF89a and so on", VD_TiffRoute::kRefused},
	    {"a TIFF header and nothing", std::string("II*\0\x08\0\0\0", 8), VD_TiffRoute::kRefused},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		MediaTempDir folder;
		folder.Write("picture.tif", c.bytes);
		std::string why;
		EXPECT_EQ(ProbeTiffFile(folder.File("picture.tif").c_str(), why), c.route) << why;
		EXPECT_EQ(why.empty(), c.route != VD_TiffRoute::kRefused) << why;
	}
}


// Sample kinds the general image library reads otherwise than the common readers, or not at all:
// floating point over 0 to 1 (or the range the file gives), signed integers by their bits (16
// bits shifted by half their range), 24-bit samples in the order libtiff leaves them, files
// without a SamplesPerPixel field, YCbCr with coefficients libtiff refuses, and BigTIFF.
TEST_F(TiffReaderTest, SamplesAreReadAsTheCommonReadersReadThem)
{
	constexpr uint16_t kUnsigned = 1;
	constexpr uint16_t kSigned = 2;
	constexpr uint16_t kFloat = 3;
	const std::string floats = SampleBytes<float>({-0.5F, 0.0F, 0.25F, 1.0F, 2.0F});
	std::vector<TiffField> ranged = WithFormat(TiffShape(32, 1, 1, 1), kFloat);
	ranged.push_back({340, kTiffShort, {0}});
	ranged.push_back({341, kTiffShort, {4}});
	// Red 1, green 0.5, blue 0, alpha 0.5 (straight).
	std::vector<TiffField> floatRgba = WithFormat(TiffShape(32, 4, 2, 1), kFloat, 4);
	floatRgba.push_back({338, kTiffShort, {2}});
	std::vector<TiffField> palette = WithoutSamplesPerPixel(TiffShape(8, 1, 3, 1));
	std::vector<uint32_t> colours(768, 0);
	colours[0] = 0xFFFF;
	colours[256 + 1] = 0x8000;
	palette.push_back({320, kTiffShort, colours});
	// Grey then alpha, each plane its own strip of two rows.
	std::vector<TiffField> planarFloat = WithFormat(TiffShape(32, 2, 1, 2), kFloat, 2);
	planarFloat.push_back({284, kTiffShort, {2}});
	planarFloat.push_back({338, kTiffShort, {2}});
	// A pure magenta of Rec. 601 under coefficients of zero.
	std::vector<TiffField> ycbcr = TiffShape(8, 3, 6, 1);
	ycbcr.push_back({529, kTiffRational, {0, 1, 0, 1, 0, 1}});
	ycbcr.push_back({530, kTiffShort, {1, 1}});
	const std::vector<PixelCase> cases = {
	    {"32-bit floating point", BuildTiff(5, 1, WithFormat(TiffShape(32, 1, 1, 1), kFloat), {floats}, false),
	        Greys({0x00, 0x00, 0x40, 0xFF, 0xFF})},
	    {"floating point over the file's range", BuildTiff(5, 1, ranged, {floats}, false),
	        Greys({0x00, 0x00, 0x10, 0x40, 0x80})},
	    // 1, 0.5, -1 and infinity.
	    {"16-bit floating point",
	        BuildTiff(4, 1, WithFormat(TiffShape(16, 1, 1, 1), kFloat), {SampleBytes<uint16_t>({0x3C00, 0x3800, 0xBC00, 0x7C00})}, false),
	        Greys({0xFF, 0x80, 0x00, 0xFF})},
	    {"64-bit floating point",
	        BuildTiff(2, 1, WithFormat(TiffShape(64, 1, 1, 1), kFloat), {SampleBytes<double>({0.5, 1.5})}, false),
	        Greys({0x80, 0xFF})},
	    {"floating-point RGBA", BuildTiff(1, 1, floatRgba, {SampleBytes<float>({1.0F, 0.5F, 0.0F, 0.5F})}, false),
	        {0x80FF8000}},
	    {"planar floating-point grey and alpha",
	        BuildTiff(1, 2, planarFloat, {SampleBytes<float>({0.0F, 1.0F}), SampleBytes<float>({1.0F, 0.5F})}, false),
	        {0xFF000000, 0x80FFFFFF}},
	    {"8-bit signed", BuildTiff(4, 1, WithFormat(TiffShape(8, 1, 1, 1), kSigned), {std::string("\x80\xFF\x00\x7F", 4)}, false),
	        Greys({0x80, 0xFF, 0x00, 0x7F})},
	    {"16-bit signed",
	        BuildTiff(4, 1, WithFormat(TiffShape(16, 1, 1, 1), kSigned), {SampleBytes<int16_t>({-32768, -1, 0, 32767})}, false),
	        Greys({0x00, 0x7F, 0x80, 0xFF})},
	    {"32-bit signed",
	        BuildTiff(4, 1, WithFormat(TiffShape(32, 1, 1, 1), kSigned), {SampleBytes<int32_t>({INT32_MIN, -1, 0, 1 << 30})}, false),
	        Greys({0x80, 0xFF, 0x00, 0x40})},
	    // 0x000000, 0xFFFFFF, 0x800000 and 0x0000FF, lowest byte first.
	    {"24-bit grey",
	        BuildTiff(4, 1, WithFormat(TiffShape(24, 1, 1, 1), kUnsigned),
	            {std::string("\x00\x00\x00\xFF\xFF\xFF\x00\x00\x80\xFF\x00\x00", 12)}, false),
	        Greys({0x00, 0xFF, 0x80, 0x00})},
	    {"palette without SamplesPerPixel", BuildTiff(2, 1, palette, {std::string("\x00\x01", 2)}, false),
	        {0xFFFF0000, 0xFF008000}},
	    {"grey without SamplesPerPixel", BuildTiff(2, 1, WithoutSamplesPerPixel(TiffShape(8, 1, 1, 1)), {std::string("\x00\x80", 2)}, false),
	        Greys({0x00, 0x80})},
	    {"YCbCr with coefficients of zero", BuildTiff(1, 1, ycbcr, {"\x69\xD4\xEA"}, false), {0xFFFE00FE}},
	    {"BigTIFF", BuildTiff(2, 1, TiffShape(8, 3, 2, 1), {"\x10\x20\x30\x40\x50\x60"}, false, {}, true),
	        {0xFF102030, 0xFF405060}},
	};
	ExpectPixels(cases);
}

// CIE Lab of 8 and 16 bits converted to sRGB as the common readers convert it: a D65 white, the
// sRGB primaries and curve, and a and b taken as they take them.
TEST_F(TiffReaderTest, LabIsConvertedAsTheCommonReadersConvertIt)
{
	std::vector<TiffField> wide = TiffShape(16, 3, 8, 1);
	// White, a red and a green: L 100, 50, 50 with a of 0, 100 and -100, b of 0.
	const std::string eight("\xFF\x00\x00\x80\x64\x00\x80\x9C\x00", 9);
	const std::string sixteen = SampleBytes<uint16_t>({0xFFFF, 0, 0, 0x8080, 0x6464, 0, 0x8080, 0x9C9C, 0});
	for (const auto& [what, bytes] : {std::pair {"8 bits", BuildTiff(3, 1, TiffShape(8, 3, 8, 1), {eight}, false)},
	         std::pair {"16 bits", BuildTiff(3, 1, wide, {sixteen}, false)}}) {
		SCOPED_TRACE(what);
		const PictureRead result = ReadTiff(bytes);
		ASSERT_EQ(result.status, 0) << result.why;
		const std::vector<uint32_t> expected {0xFFFEFFFE, 0xFFFF007B, 0xFF009675};
		ASSERT_EQ(result.pixels.size(), expected.size());
		for (size_t i = 0; i < expected.size(); i++) {
			for (int shift = 0; shift < 32; shift += 8)
				EXPECT_NEAR(int(result.pixels[i] >> shift & 0xFF), int(expected[i] >> shift & 0xFF), 1)
				    << i << ": 0x" << std::hex << result.pixels[i];
		}
	}
}

// CMYK of 16 bits, which libtiff's own conversion refuses, converted as the common readers
// convert CMYK without a colour profile: each colour is what its ink and the black leave of
// white. Samples interleaved or a plane an ink, with an alpha sample or none.
TEST_F(TiffReaderTest, CmykOf16BitsIsConvertedAsTheCommonReadersConvertIt)
{
	constexpr uint16_t kSeparated = 5;
	// White; full cyan; magenta 0.2, full yellow and black 0.4.
	const std::vector<uint16_t> inks = {0, 0, 0, 0, 0xFFFF, 0, 0, 0, 0, 0x3333, 0xFFFF, 0x6666};
	const std::vector<uint32_t> colours = {0xFFFFFFFF, 0xFF00FFFF, 0xFF997A00};
	std::string interleaved;
	for (uint16_t ink : inks)
		interleaved += SampleBytes<uint16_t>({ink});
	std::vector<std::string> planes(4);
	for (size_t i = 0; i < inks.size(); i++)
		planes[i % 4] += SampleBytes<uint16_t>({inks[i]});
	std::vector<TiffField> planar = TiffShape(16, 4, kSeparated, 1);
	planar.push_back({284, kTiffShort, {2}});
	// Full cyan and magenta, half covered: straight alpha.
	std::vector<TiffField> withAlpha = TiffShape(16, 5, kSeparated, 1);
	withAlpha.push_back({338, kTiffShort, {2}});
	const std::vector<PixelCase> cases = {
	    {"interleaved", BuildTiff(3, 1, TiffShape(16, 4, kSeparated, 1), {interleaved}, false), colours},
	    {"a plane an ink", BuildTiff(3, 1, planar, planes, false), colours},
	    {"with alpha", BuildTiff(1, 1, withAlpha, {SampleBytes<uint16_t>({0xFFFF, 0xFFFF, 0, 0, 0x8000})}, false),
	        {0x800000FF}},
	};
	ExpectPixels(cases);
}
