// Targa files read by the program's image door: each kind of pixel and colour map, all four
// corners, plain and run-length data; what a file cannot hold, refused with why; and what the
// program writes, read back the same. Every file is built here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vd_media/media/media_temp_dir.h"
#include "vd_media/media/picture_read.h"

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/pictures/vd_tgareader.h"

namespace {

struct TestTarga {
	uint8_t imageType = 2;
	uint16_t width = 2;
	uint16_t height = 2;
	uint8_t bits = 24;
	// Attribute bits and the corner: 0x20 top first, 0x10 right to left.
	uint8_t descriptor = 0x20;
	std::string id;
	bool hasMap = false;
	uint16_t mapFirst = 0;
	uint16_t mapLength = 0;
	uint8_t mapBits = 0;
	std::string map;
	std::string data;
};

std::string BuildTarga(const TestTarga& tga)
{
	std::string out;
	out += char(tga.id.size());
	out += char(tga.hasMap ? 1 : 0);
	out += char(tga.imageType);
	PutLittle(out, tga.mapFirst, 2);
	PutLittle(out, tga.mapLength, 2);
	out += char(tga.mapBits);
	PutLittle(out, 0, 4);
	PutLittle(out, tga.width, 2);
	PutLittle(out, tga.height, 2);
	out += char(tga.bits);
	out += char(tga.descriptor);
	return out + tga.id + tga.map + tga.data;
}

std::string Bytes(std::initializer_list<int> values)
{
	std::string out;
	for (int value : values)
		out += char(value);
	return out;
}

PictureRead ReadTarga(const std::string& bytes)
{
	return ReadPictureBytes(bytes, "picture.tga");
}

class TgaReaderTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }
};

} // namespace

TEST_F(TgaReaderTest, EachKindOfPixelIsRead)
{
	struct Case {
		const char* what;
		TestTarga tga;
		// Rows top first, 0xAARRGGBB.
		std::vector<uint32_t> pixels;
	};
	std::vector<Case> cases;
	// 16 bits: A RRRRR GGGGG BBBBB, little-endian. Pure red with the top bit set, then half
	// green (15 of 31) with it clear, pure blue clear, white set.
	TestTarga sixteen;
	sixteen.bits = 16;
	sixteen.descriptor = 0x21;
	sixteen.data = Bytes({0x00, 0xFC, 0xE0, 0x01, 0x1F, 0x00, 0xFF, 0xFF});
	cases.push_back(
	    {"16 bits, one attribute bit", sixteen, {0xFFFF0000, 0x00007B00, 0x000000FF, 0xFFFFFFFF}});
	TestTarga noAttribute = sixteen;
	noAttribute.descriptor = 0x20;
	cases.push_back({"16 bits, no attribute bits", noAttribute,
	    {0xFFFF0000, 0xFF007B00, 0xFF0000FF, 0xFFFFFFFF}});
	TestTarga fifteen = noAttribute;
	fifteen.bits = 15;
	cases.push_back({"15 bits", fifteen, {0xFFFF0000, 0xFF007B00, 0xFF0000FF, 0xFFFFFFFF}});
	// 32 bits carry alpha whatever the attribute bits say.
	TestTarga rgba;
	rgba.bits = 32;
	rgba.data = Bytes({1, 2, 3, 0x80, 4, 5, 6, 0, 7, 8, 9, 0xFF, 10, 11, 12, 0x40});
	cases.push_back(
	    {"32 bits, no attribute bits", rgba, {0x80030201, 0x00060504, 0xFF090807, 0x400C0B0A}});
	// An image ID before the pixels.
	TestTarga withId;
	withId.id = "made by hand";
	withId.data = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
	cases.push_back(
	    {"24 bits after an image ID", withId, {0xFF030201, 0xFF060504, 0xFF090807, 0xFF0C0B0A}});
	// A colour map of 15-bit entries from index 10: indices below it, and past its end, are
	// opaque black.
	TestTarga mapped;
	mapped.imageType = 1;
	mapped.bits = 8;
	mapped.hasMap = true;
	mapped.mapFirst = 10;
	mapped.mapLength = 2;
	mapped.mapBits = 15;
	mapped.map = Bytes({0x00, 0x7C, 0x1F, 0x00});
	mapped.data = Bytes({10, 11, 3, 12});
	cases.push_back({"15-bit colour map from index 10", mapped,
	    {0xFFFF0000, 0xFF0000FF, 0xFF000000, 0xFF000000}});
	// 32-bit entries carry alpha; 16-bit indices.
	TestTarga wideIndex;
	wideIndex.imageType = 1;
	wideIndex.bits = 16;
	wideIndex.hasMap = true;
	wideIndex.mapFirst = 0x100;
	wideIndex.mapLength = 2;
	wideIndex.mapBits = 32;
	wideIndex.map = Bytes({1, 2, 3, 0x80, 4, 5, 6, 0xFF});
	wideIndex.data = Bytes({0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x01, 0x01});
	cases.push_back({"16-bit indices, 32-bit entries", wideIndex,
	    {0xFF060504, 0x80030201, 0x80030201, 0xFF060504}});
	// A true-colour picture with a colour map it does not use.
	TestTarga unusedMap = withId;
	unusedMap.hasMap = true;
	unusedMap.mapLength = 3;
	unusedMap.mapBits = 16;
	unusedMap.map = std::string(6, '\x55');
	cases.push_back({"24 bits after an unused colour map", unusedMap,
	    {0xFF030201, 0xFF060504, 0xFF090807, 0xFF0C0B0A}});
	// Grey, and grey with alpha in its second byte when it has attribute bits.
	TestTarga grey;
	grey.imageType = 3;
	grey.bits = 8;
	grey.data = Bytes({0, 0x40, 0x80, 0xFF});
	cases.push_back({"8-bit grey", grey, {0xFF000000, 0xFF404040, 0xFF808080, 0xFFFFFFFF}});
	TestTarga greyAlpha = grey;
	greyAlpha.bits = 16;
	greyAlpha.descriptor = 0x28;
	greyAlpha.data = Bytes({0x10, 0xFF, 0x20, 0x00, 0x30, 0x80, 0x40, 0x01});
	cases.push_back(
	    {"16-bit grey with alpha", greyAlpha, {0xFF101010, 0x00202020, 0x80303030, 0x01404040}});
	TestTarga greyNoAlpha = greyAlpha;
	greyNoAlpha.descriptor = 0x20;
	cases.push_back({"16-bit grey without attribute bits", greyNoAlpha,
	    {0xFF101010, 0xFF202020, 0xFF303030, 0xFF404040}});
	// Run-length: a run of three crossing into the second row, then a literal pixel.
	TestTarga runs = withId;
	runs.imageType = 10;
	runs.data = Bytes({0x82, 1, 2, 3, 0x00, 4, 5, 6});
	cases.push_back(
	    {"run-length 24 bits across rows", runs, {0xFF030201, 0xFF030201, 0xFF030201, 0xFF060504}});
	// Run-length colour-mapped and grey; a last run past the picture's end is cut to it.
	TestTarga mappedRuns = mapped;
	mappedRuns.imageType = 9;
	mappedRuns.data = Bytes({0x01, 11, 10, 0x85, 11});
	cases.push_back(
	    {"run-length colour-mapped", mappedRuns, {0xFF0000FF, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF}});
	TestTarga greyRuns = greyAlpha;
	greyRuns.imageType = 11;
	greyRuns.data = Bytes({0x83, 0x90, 0x40});
	cases.push_back(
	    {"run-length grey with alpha", greyRuns, {0x40909090, 0x40909090, 0x40909090, 0x40909090}});
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		const PictureRead result = ReadTarga(BuildTarga(c.tga));
		ASSERT_EQ(result.status, 0) << result.why;
		EXPECT_EQ(result.pixels, c.pixels);
	}
}

// The same picture stored from each corner reads the same, plain and run-length, whatever the
// corner the rows start from.
TEST_F(TgaReaderTest, EveryCornerGivesThePicture)
{
	// A 3 x 2 picture, rows top first, as 24-bit blue, green, red.
	const std::vector<uint32_t> picture
	    = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006};
	struct Corner {
		uint8_t descriptor;
		// The picture's pixels in the order the file stores them.
		int order[6];
	};
	const Corner corners[] = {
	    {0x20, {0, 1, 2, 3, 4, 5}},
	    {0x00, {3, 4, 5, 0, 1, 2}},
	    {0x30, {2, 1, 0, 5, 4, 3}},
	    {0x10, {5, 4, 3, 2, 1, 0}},
	};
	for (const Corner& corner : corners) {
		for (const uint8_t imageType : {uint8_t(2), uint8_t(10)}) {
			SCOPED_TRACE(testing::Message()
			    << "descriptor " << int(corner.descriptor) << ", type " << int(imageType));
			TestTarga tga;
			tga.imageType = imageType;
			tga.width = 3;
			tga.descriptor = corner.descriptor;
			// Run-length: one literal packet across both rows.
			if (imageType == 10)
				tga.data += char(5);
			for (const int index : corner.order)
				tga.data += Bytes({int(picture[size_t(index)] & 0xFF), 0, 0});
			const PictureRead result = ReadTarga(BuildTarga(tga));
			ASSERT_EQ(result.status, 0) << result.why;
			EXPECT_EQ(result.pixels, picture);
		}
	}
}

TEST_F(TgaReaderTest, WhatCannotBeReadIsRefusedWithWhy)
{
	struct Case {
		const char* what;
		std::string bytes;
		std::string why;
	};
	std::vector<Case> cases;
	TestTarga plain;
	plain.data = std::string(12, '\x40');
	cases.push_back(
	    {"a cut header", BuildTarga(plain).substr(0, 17), "the file ends inside its header"});
	TestTarga none = plain;
	none.imageType = 0;
	cases.push_back({"no image", BuildTarga(none), "it holds no image"});
	TestTarga huffman = plain;
	huffman.imageType = 32;
	cases.push_back({"image type 32", BuildTarga(huffman),
	    "its image type (32) is not one this program reads"});
	TestTarga noMap = plain;
	noMap.imageType = 1;
	noMap.bits = 8;
	cases.push_back({"colour-mapped without a map", BuildTarga(noMap),
	    "it is colour-mapped but holds no colour map"});
	TestTarga greyMap = noMap;
	greyMap.hasMap = true;
	greyMap.mapLength = 4;
	greyMap.mapBits = 8;
	greyMap.map = std::string(4, '\0');
	cases.push_back({"8-bit map entries", BuildTarga(greyMap),
	    "its colour map entries of 8 bits are not ones Targa files use"});
	TestTarga oddBits = plain;
	oddBits.bits = 12;
	cases.push_back({"12 bits", BuildTarga(oddBits),
	    "its pixel format (12 bits, image type 2) is not one Targa files use"});
	TestTarga empty = plain;
	empty.width = 0;
	cases.push_back({"no width", BuildTarga(empty), "the image has no pixels"});
	TestTarga huge = plain;
	huge.width = 65535;
	huge.height = 65535;
	cases.push_back({"too many pixels", BuildTarga(huge),
	    "the image declares 65535 x 65535 pixels, more than the limit of 67108864 pixels"});
	TestTarga cutMap = greyMap;
	cutMap.mapLength = 300;
	cutMap.mapBits = 24;
	cases.push_back({"a colour map past the end", BuildTarga(cutMap),
	    "the file ends inside its image ID or colour map"});
	TestTarga cutPixels = plain;
	cutPixels.data.pop_back();
	cases.push_back({"a byte short", BuildTarga(cutPixels),
	    "its pixel data ends before the 4 pixels it declares"});
	TestTarga cutRuns = plain;
	cutRuns.imageType = 10;
	// A literal packet of four whose last pixel is cut.
	cutRuns.data = Bytes({0x03, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
	cases.push_back({"a literal packet cut", BuildTarga(cutRuns),
	    "its run-length data ends before the 4 pixels it declares"});
	// A few bytes claiming a large picture are refused before it is allocated.
	TestTarga claim = cutRuns;
	claim.width = 8000;
	claim.height = 8000;
	claim.data = std::string(40, '\xFF');
	cases.push_back({"runs claiming 8000 x 8000", BuildTarga(claim),
	    "its run-length data ends before the 64000000 pixels it declares"});
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		const PictureRead result = ReadTarga(c.bytes);
		EXPECT_EQ(result.status, -5);
		EXPECT_EQ(result.why, c.why);
	}
}

// The bytes the reader asks for stop at the longest pixel data the header allows, so a file
// with a large tail is not read whole; a header over the size limit asks for nothing more.
TEST_F(TgaReaderTest, BytesNeededFollowTheHeader)
{
	TestTarga tga;
	tga.imageType = 10;
	tga.width = 3;
	tga.height = 2;
	tga.id = "id";
	tga.hasMap = true;
	tga.mapLength = 5;
	tga.mapBits = 15;
	tga.map = std::string(10, '\0');
	const std::string bytes = BuildTarga(tga);
	const auto needed = [](const std::string& file) {
		return TargaBytesNeeded(reinterpret_cast<const uint8_t*>(file.data()), file.size());
	};
	// Header, ID, map, then a packet byte and three bytes for each of six pixels.
	EXPECT_EQ(needed(bytes), size_t(18 + 2 + 10 + 6 * 4));
	EXPECT_EQ(needed(bytes.substr(0, 10)), size_t(18));
	tga.width = 65535;
	tga.height = 65535;
	EXPECT_EQ(needed(BuildTarga(tga)), size_t(18));
}

// What the program writes as Targa (run-length, 32 bits) reads back pixel for pixel: runs
// longer than a packet, runs across rows, every level of alpha.
TEST_F(TgaReaderTest, WrittenFilesReadBackTheSame)
{
	MediaTempDir folder;
	const std::string path = folder.File("written.tga");
	VD_BaseImage original;
	constexpr int32_t kWidth = 301;
	constexpr int32_t kHeight = 5;
	ASSERT_EQ(original.Allocate(kWidth, kHeight, 32), 0);
	VD_PixelBuffer& buffer = *original.Buffer();
	for (int32_t y = 0; y < kHeight; y++) {
		auto* row = reinterpret_cast<uint32_t*>(buffer.data + int64_t(y) * buffer.rowBytes);
		for (int32_t x = 0; x < kWidth; x++) {
			// Long flat stretches (runs) and stretches that change every pixel (literals).
			const uint32_t alpha = uint32_t(x < 200 ? 255 : (x * 7 + y) & 0xFF);
			const uint32_t colour = x < 150 ? 0x123456u : uint32_t(x * 2654435761u) & 0xFFFFFF;
			row[x] = alpha << 24 | colour;
		}
	}
	ASSERT_EQ(SaveImageFile(path.c_str(), &original), 0);
	VD_BaseImage read;
	ASSERT_EQ(ReadImageFile(path.c_str(), &read), 0);
	ASSERT_EQ(read.Width(), kWidth);
	ASSERT_EQ(read.Height(), kHeight);
	const VD_PixelBuffer& back = *read.Buffer();
	for (int32_t y = 0; y < kHeight; y++) {
		const auto* expected
		    = reinterpret_cast<const uint32_t*>(buffer.data + int64_t(y) * buffer.rowBytes);
		const auto* actual
		    = reinterpret_cast<const uint32_t*>(back.data + int64_t(y) * back.rowBytes);
		for (int32_t x = 0; x < kWidth; x++)
			ASSERT_EQ(actual[x], expected[x]) << "at " << x << ", " << y;
	}
}

// Pixels naming entries past the colour map's end show black, and the file is told: it was
// shown changed without a word.
TEST_F(TgaReaderTest, IndicesPastTheColourMapAreTold)
{
	TestTarga mapped;
	mapped.imageType = 1;
	mapped.bits = 8;
	mapped.hasMap = true;
	mapped.mapLength = 2;
	mapped.mapBits = 24;
	mapped.map = std::string("\x00\x00\xFF\x00\xFF\x00", 6);
	mapped.data = std::string("\x00\x01\x05\x01", 4);
	const PictureRead result = ReadTarga(BuildTarga(mapped));
	ASSERT_EQ(result.status, 0) << result.why;
	EXPECT_EQ(result.pixels, (std::vector<uint32_t> {0xFFFF0000, 0xFF00FF00, 0xFF000000, 0xFF00FF00}));
	EXPECT_EQ(result.why, "1 of its pixels name colours past the 2 of its colour map, and show black instead");
}
