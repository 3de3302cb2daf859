// BMP files of every header (V4's 108 bytes, V5's 124, the 56-byte one with masks, the plain
// 40-byte one, OS/2's core header and its second version) read by the program's image door; what
// such a file cannot hold refused with why, and damage it shows with told. Every file is built
// here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vd_media/media/media_temp_dir.h"
#include "vd_media/media/picture_read.h"

#include "vd_media/pictures/vd_bmpreader.h"

namespace {

struct TestBmp {
	uint32_t infoBytes = 124;
	int32_t width = 2;
	int32_t height = 2;
	uint16_t bits = 24;
	uint32_t compression = 0;
	uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
	std::vector<uint32_t> palette;
	std::string data;
};

std::string BuildBmp(const TestBmp& bmp)
{
	std::string info;
	PutLittle(info, bmp.infoBytes, 4);
	PutLittle(info, uint32_t(bmp.width), 4);
	PutLittle(info, uint32_t(bmp.height), 4);
	PutLittle(info, 1, 2);
	PutLittle(info, bmp.bits, 2);
	PutLittle(info, bmp.compression, 4);
	PutLittle(info, uint32_t(bmp.data.size()), 4);
	PutLittle(info, 2835, 4);
	PutLittle(info, 2835, 4);
	PutLittle(info, uint32_t(bmp.palette.size()), 4);
	PutLittle(info, 0, 4);
	for (uint32_t mask : bmp.masks)
		PutLittle(info, mask, 4);
	// Colour space and the rest of a V4 or V5 header.
	info.resize(bmp.infoBytes, '\0');
	std::string palette;
	for (uint32_t entry : bmp.palette)
		PutLittle(palette, entry, 4);
	const uint32_t dataAt = 14 + bmp.infoBytes + uint32_t(palette.size());
	std::string out = "BM";
	PutLittle(out, dataAt + uint32_t(bmp.data.size()), 4);
	PutLittle(out, 0, 4);
	PutLittle(out, dataAt, 4);
	return out + info + palette + bmp.data;
}

PictureRead ReadBmp(const std::string& bytes)
{
	return ReadPictureBytes(bytes, "picture.bmp");
}

class BmpReaderTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }
};

} // namespace

TEST_F(BmpReaderTest, LongerHeadersAreRead)
{
	struct Case {
		const char* what;
		TestBmp bmp;
		std::vector<uint32_t> pixels;
	};
	std::vector<Case> cases;
	// Rows bottom first, each padded to 4 bytes; pixels blue, green, red.
	TestBmp plain24;
	plain24.data = std::string("\x01\x02\x03\x04\x05\x06\0\0\x07\x08\x09\x0A\x0B\x0C\0\0", 16);
	cases.push_back({"V5, 24 bits", plain24, {0xFF090807, 0xFF0C0B0A, 0xFF030201, 0xFF060504}});
	TestBmp v4 = plain24;
	v4.infoBytes = 108;
	cases.push_back({"V4, 24 bits", v4, {0xFF090807, 0xFF0C0B0A, 0xFF030201, 0xFF060504}});
	// Top-down rows, 32 bits under masks with alpha.
	TestBmp fields32;
	fields32.height = -1;
	fields32.bits = 32;
	fields32.compression = 3;
	fields32.data = std::string("\x10\x20\x30\x80\x40\x50\x60\x00", 8);
	cases.push_back({"V5, 32 bits with alpha", fields32, {0x80302010, 0x00605040}});
	// Plain 32-bit data: the fourth byte is padding, the picture opaque.
	TestBmp plain32 = fields32;
	plain32.compression = 0;
	cases.push_back({"V5, 32 bits plain", plain32, {0xFF302010, 0xFF605040}});
	// 16 bits 5-6-5 under masks in a 56-byte header.
	TestBmp rgb565;
	rgb565.infoBytes = 56;
	rgb565.height = 1;
	rgb565.bits = 16;
	rgb565.compression = 3;
	rgb565.masks[0] = 0xF800;
	rgb565.masks[1] = 0x07E0;
	rgb565.masks[2] = 0x001F;
	rgb565.masks[3] = 0;
	rgb565.data = std::string("\x1F\x00\xE0\x07", 4);
	cases.push_back({"56 bytes, 16 bits 5-6-5", rgb565, {0xFF0000FF, 0xFF00FF00}});
	// A 4-bit palette.
	TestBmp palette4;
	palette4.height = 1;
	palette4.width = 3;
	palette4.bits = 4;
	palette4.palette = {0x000000, 0x112233, 0xFFFFFF};
	palette4.data = std::string("\x12\x00\x00\x00", 4);
	cases.push_back({"V5, 4-bit palette", palette4, {0xFF112233, 0xFFFFFFFF, 0xFF000000}});
	// Run-length 8 bits: a run of 3 of entry 1, then end of line, then a literal 2, 1, 0 (padded).
	TestBmp rle8;
	rle8.width = 3;
	rle8.bits = 8;
	rle8.compression = 1;
	rle8.palette = {0x000000, 0x0000FF, 0x00FF00};
	rle8.data = std::string("\x03\x01\x00\x00\x00\x03\x02\x01\x00\x00\x00\x01", 12);
	cases.push_back({"V5, run-length 8 bits", rle8,
	    {0xFF00FF00, 0xFF0000FF, 0xFF000000, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF}});
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		const PictureRead result = ReadBmp(BuildBmp(c.bmp));
		ASSERT_EQ(result.status, 0) << result.why;
		EXPECT_EQ(result.pixels, c.pixels);
	}
}

TEST_F(BmpReaderTest, WhatCannotBeReadIsRefusedWithWhy)
{
	struct Case {
		const char* what;
		TestBmp bmp;
		std::string why;
	};
	std::vector<Case> cases;
	TestBmp shortRows;
	shortRows.width = 4096;
	shortRows.height = 4096;
	shortRows.data = std::string(100, '\0');
	cases.push_back({"rows cut short", shortRows,
	    "its pixel data holds 100 bytes, 50331548 bytes fewer than the 50331648 its 4096 x 4096 "
	    "pixels need"});
	TestBmp jpeg;
	jpeg.compression = 4;
	jpeg.data = "\xFF\xD8\xFF";
	cases.push_back({"a JPEG inside", jpeg, "it holds a JPEG picture inside, which is not read"});
	TestBmp odd;
	odd.bits = 7;
	odd.data = std::string(16, '\0');
	cases.push_back(
	    {"7 bits", odd, "its pixel format (7 bits, compression 0) is not one BMP files use"});
	TestBmp huge;
	huge.width = 100000;
	huge.height = 100000;
	cases.push_back({"too many pixels", huge,
	    "the image declares 100000 x 100000 pixels, more than the limit of 67108864 pixels"});
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		const PictureRead result = ReadBmp(BuildBmp(c.bmp));
		EXPECT_EQ(result.status, -5);
		EXPECT_EQ(result.why, c.why);
	}
	// Fields no builder writes: the pixel data said to start at byte 0 (its headers' bytes were
	// shown as pixels), and a header size no BMP has.
	TestBmp whole;
	whole.data = std::string(16, '\0');
	std::string atZero = BuildBmp(whole);
	atZero.replace(10, 4, std::string(4, '\0'));
	const PictureRead zero = ReadBmp(atZero);
	EXPECT_EQ(zero.status, -5);
	EXPECT_EQ(zero.why, "its header says its pixels start at byte 0, inside its headers");
	std::string oddHeader = BuildBmp(whole);
	oddHeader[14] = 100;
	EXPECT_EQ(ReadBmp(oddHeader).why, "its header of 100 bytes is not one BMP files have");
}

// Every header the common readers take is read by the one reader: the plain 40-byte one, OS/2's
// 12-byte core header and its 64-byte second version, run-length rows stored top first. A
// picture whose data ends early or names colours past its palette shows and is told.
TEST_F(BmpReaderTest, EveryHeaderIsReadAndDamageTold)
{
	struct Case {
		const char* what;
		std::string bytes;
		std::vector<uint32_t> pixels;
		std::string why;
	};
	std::vector<Case> cases;
	TestBmp plain;
	plain.infoBytes = 40;
	plain.data = std::string("\x01\x02\x03\x04\x05\x06\0\0\x07\x08\x09\x0A\x0B\x0C\0\0", 16);
	cases.push_back({"40 bytes, 24 bits", BuildBmp(plain),
	    {0xFF090807, 0xFF0C0B0A, 0xFF030201, 0xFF060504}, ""});
	TestBmp os2 = plain;
	os2.infoBytes = 64;
	os2.bits = 8;
	os2.palette = {0x112233, 0x445566};
	os2.data = std::string("\x00\x01\0\0\x01\x00\0\0", 8);
	cases.push_back({"OS/2 version 2, 8 bits", BuildBmp(os2),
	    {0xFF445566, 0xFF112233, 0xFF112233, 0xFF445566}, ""});
	// The core header: size, 16-bit width and height, planes and bits; 3-byte palette entries.
	std::string core = "BM";
	PutLittle(core, 14 + 12 + 6 + 8, 4);
	PutLittle(core, 0, 4);
	PutLittle(core, 14 + 12 + 6, 4);
	PutLittle(core, 12, 4);
	PutLittle(core, 2, 2);
	PutLittle(core, 2, 2);
	PutLittle(core, 1, 2);
	PutLittle(core, 1, 2);
	core += std::string("\x00\x00\xFF\xFF\x00\x00", 6);
	// Bits 10 on the bottom row, 01 on the top, each row padded to 4 bytes.
	core += std::string("\x80\0\0\0\x40\0\0\0", 8);
	cases.push_back({"OS/2 core header, 1 bit", core,
	    {0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFFFF0000}, ""});
	TestBmp topDown;
	topDown.infoBytes = 40;
	topDown.height = -2;
	topDown.bits = 8;
	topDown.compression = 1;
	topDown.palette = {0x000000, 0x0000FF, 0x00FF00};
	topDown.data = std::string("\x02\x01\x00\x00\x02\x02\x00\x01", 8);
	cases.push_back({"run-length 8 bits, top first", BuildBmp(topDown),
	    {0xFF0000FF, 0xFF0000FF, 0xFF00FF00, 0xFF00FF00}, ""});
	TestBmp early = topDown;
	early.height = 2;
	early.data = std::string("\x02\x01\x00\x01", 4);
	cases.push_back({"run-length data ending a row early", BuildBmp(early),
	    {0xFF000000, 0xFF000000, 0xFF0000FF, 0xFF0000FF},
	    "its image data is damaged or cut short, so only part of it shows"});
	TestBmp past = os2;
	past.infoBytes = 40;
	past.data = std::string("\x00\x07\0\0\x01\x00\0\0", 8);
	cases.push_back({"an index past the palette", BuildBmp(past),
	    {0xFF445566, 0xFF112233, 0xFF112233, 0xFF112233},
	    "1 of its pixels name colours past the 2 of its palette, and show its first colour "
	    "instead"});
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		const PictureRead result = ReadBmp(c.bytes);
		ASSERT_EQ(result.status, 0) << result.why;
		EXPECT_EQ(result.pixels, c.pixels);
		EXPECT_EQ(result.why, c.why);
	}
}

// Where other readers differ, the picture the file means: bit fields of two, three and one bits
// reach the full range (a field's top value is 255, not 192 or 128), and a run-length run
// longer than its row ends at the row's end instead of spilling into the next row.
TEST_F(BmpReaderTest, ShortFieldsReachFullScaleAndRunsEndWithTheirRow)
{
	// 2-3-1 bit fields under the 40-byte header, whose masks follow it where a palette would.
	TestBmp fields;
	fields.infoBytes = 40;
	fields.height = 1;
	fields.bits = 16;
	fields.compression = 3;
	fields.palette = {0x30, 0x0E, 0x01};
	// Red 3, green 2, blue 1; then red 1, green 7, blue 0.
	fields.data = std::string("\x35\x00\x1E\x00", 4);
	// A run of six in a row of three, then one pixel of the next row.
	TestBmp runs;
	runs.width = 3;
	runs.bits = 8;
	runs.compression = 1;
	runs.palette = {0x000000, 0x0000FF, 0x00FF00};
	runs.data = std::string("\x06\x01\x00\x00\x01\x02\x00\x01", 8);
	const struct {
		const char* what;
		TestBmp bmp;
		std::vector<uint32_t> pixels;
	} cases[] = {
	    {"2-3-1 bit fields", fields, {0xFFFF49FF, 0xFF55FF00}},
	    {"a run past its row", runs,
	        {0xFF00FF00, 0xFF000000, 0xFF000000, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		const PictureRead result = ReadBmp(BuildBmp(c.bmp));
		ASSERT_EQ(result.status, 0) << result.why;
		EXPECT_EQ(result.pixels, c.pixels);
	}
}
