// TIFF shapes the general image library refuses, read through libtiff by the program's image
// door: grey of 2 and 4 bits, 12-bit grey and RGB, tiled planar RGB; and files whose
// uncompressed strips hold less than their rows claim, refused before the picture is allocated.
// Every file is built here, byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "media_temp_dir.h"
#include "picture_read.h"

#include "vd_media/media/vd_tiffreader.h"

namespace {

constexpr uint16_t kTiffShort = 3;
constexpr uint16_t kTiffLong = 4;

struct TiffField {
	uint16_t tag;
	uint16_t type;
	std::vector<uint32_t> values;
};

// A little-endian TIFF of one image: the header, the strips or tiles, then the directory with
// the fields given and the data's offsets and byte counts (claimed when given, else true).
std::string BuildTiff(uint32_t width, uint32_t height, std::vector<TiffField> fields,
    const std::vector<std::string>& chunks, bool tiled, std::vector<uint32_t> claimed = {})
{
	std::string out = "II*";
	out += '\0';
	PutLittle(out, 0, 4);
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
	out.replace(4, 4, std::string(4, '\0'));
	for (int i = 0; i < 4; i++)
		out[size_t(4 + i)] = char((directory >> (8 * i)) & 0xFF);
	// Values too long for their entry follow the directory.
	uint32_t spill = directory + 2 + uint32_t(fields.size()) * 12 + 4;
	std::string entries;
	std::string later;
	PutLittle(entries, uint32_t(fields.size()), 2);
	for (const TiffField& field : fields) {
		const int size = field.type == kTiffShort ? 2 : 4;
		PutLittle(entries, field.tag, 2);
		PutLittle(entries, field.type, 2);
		PutLittle(entries, uint32_t(field.values.size()), 4);
		std::string value;
		for (uint32_t v : field.values)
			PutLittle(value, v, size);
		if (value.size() <= 4) {
			value.resize(4, '\0');
			entries += value;
		} else {
			PutLittle(entries, spill + uint32_t(later.size()), 4);
			later += value;
		}
	}
	PutLittle(entries, 0, 4);
	return out + entries + later;
}

std::vector<TiffField> TiffShape(uint16_t bits, uint16_t samples, uint16_t photometric, uint32_t rows)
{
	std::vector<uint32_t> depths(samples, bits);
	return {{258, kTiffShort, depths}, {259, kTiffShort, {1}}, {262, kTiffShort, {photometric}},
	    {277, kTiffShort, {samples}}, {278, kTiffLong, {rows}}};
}

PictureRead ReadTiff(const std::string& bytes)
{
	return ReadPictureBytes(bytes, "picture.tif");
}

class TiffReaderTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }
};

} // namespace

TEST_F(TiffReaderTest, ShapesTheImageLibraryRefusesAreRead)
{
	struct Case {
		const char* what;
		std::string bytes;
		std::vector<uint32_t> pixels;
	};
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
	const Case cases[] = {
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
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		const PictureRead result = ReadTiff(c.bytes);
		ASSERT_EQ(result.status, 0) << result.why;
		EXPECT_EQ(result.pixels, c.pixels);
	}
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
	const Case cases[] = {
	    {"8-bit grey", BuildTiff(2, 1, TiffShape(8, 1, 1, 1), {"ab"}, false), VD_TiffRoute::kGeneral},
	    {"16-bit RGB", BuildTiff(1, 1, TiffShape(16, 3, 2, 1), {"abcdef"}, false), VD_TiffRoute::kGeneral},
	    {"4-bit palette", BuildTiff(2, 1, palette(4, 1), {"a"}, false), VD_TiffRoute::kGeneral},
	    {"4-bit grey", BuildTiff(2, 1, TiffShape(4, 1, 1, 1), {"a"}, false), VD_TiffRoute::kOwn},
	    {"12-bit grey", BuildTiff(2, 1, TiffShape(12, 1, 1, 1), {"abc"}, false), VD_TiffRoute::kOwn},
	    {"palette of two samples", BuildTiff(1, 1, palette(8, 2), {"ab"}, false),
	        VD_TiffRoute::kOwn},
	    {"not a TIFF", "GIF89a and so on", VD_TiffRoute::kGeneral},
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
