#include "vd_media/pictures/vd_psdparser.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_media/media/image_tool.h"
#include "vd_media/media/psd_test_util.h"
#include "vd_platform/fs/scratch_folder.h"

namespace {

// Pixels as the parser leaves them: bytes alpha, red, green, blue, read as 0xAARRGGBB.
uint32_t Argb(const uint8_t* p)
{
	return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

class PsdParserTest : public ::testing::Test {
protected:
	std::string Write(const std::string& bytes, const char* name = "file.psd")
	{
		const std::string path = fFolder / name;
		std::ofstream out(path, std::ios::binary | std::ios::trunc);
		out.write(bytes.data(), std::streamsize(bytes.size()));
		return path;
	}

	int32_t OpenBytes(const std::string& bytes) { return fParser.Open(Write(bytes).c_str()); }

	// Decodes a layer of width x height into a zeroed buffer that is `pad` pixels wider, so
	// writes past a row show.
	int32_t Decode(
	    int32_t index, int32_t width, int32_t height, std::vector<uint32_t>& out, int32_t pad = 0)
	{
		const int32_t stride = (width + pad) * 4;
		fBytes.assign(size_t(stride) * size_t(height), 0);
		const int32_t result = fParser.ReadLayer(index, fBytes.data(), stride);
		out.clear();
		for (int32_t y = 0; y < height; y++) {
			for (int32_t x = 0; x < width + pad; x++)
				out.push_back(Argb(fBytes.data() + size_t(y) * size_t(stride) + size_t(x) * 4));
		}
		return result;
	}

	ScratchFolder fFolder;
	VD_PsdParser fParser;
	std::vector<uint8_t> fBytes;
};

// Two layers: a raw 3 x 2 layer and a PackBits 2 x 2 layer with id, section type and a
// Unicode name.
PsdTestFile TwoLayerFile()
{
	PsdTestFile file;
	PsdTestLayer back;
	back.top = 0;
	back.left = 0;
	back.bottom = 2;
	back.right = 3;
	back.name = "Back";
	back.opacity = 128;
	back.flags = 2;
	back.channels = {RawChannel(3, std::string("\xFF\x80\x00\xFF\xFF\xFF", 6)),
	    RawChannel(0, "\x0A\x14\x1E\x28\x32\x3C"), RawChannel(1, std::string(6, 7)),
	    RawChannel(2, std::string(6, 9))};
	PsdTestLayer eyes;
	eyes.top = 1;
	eyes.left = 1;
	eyes.bottom = 3;
	eyes.right = 3;
	eyes.name = "Eyes";
	eyes.blendKey = "mul ";
	eyes.channels = {PackBitsChannel(3, {"\xFF\xC8", "\xFF\xC8"}),
	    PackBitsChannel(0, {"\x01\x05\x06", "\x01\x07\x08"}),
	    PackBitsChannel(1, {std::string("\xFF\x00", 2), std::string("\xFF\x00", 2)}),
	    PackBitsChannel(2, {"\xFF\x01", "\xFF\x01"})};
	eyes.extra = InfoBlock("abcd", "skip") + InfoBlock("lyid", U32Bytes(42))
	    + InfoBlock("lsct", U32Bytes(1)) + LuniBlock(u"Ey\u00e9s");
	file.layers = {back, eyes};
	file.mergedData = std::string(4 * 4 * 3, '\x33');
	return file;
}

TEST_F(PsdParserTest, ReadsRecordsAndDecodesLayers)
{
	ASSERT_EQ(OpenBytes(BuildPsd(TwoLayerFile())), 0);
	ASSERT_EQ(fParser.LayerCount(), 2);
	uint32_t width = 0, height = 0;
	fParser.CanvasSize(width, height);
	EXPECT_EQ(width, 4u);
	EXPECT_EQ(height, 4u);

	int32_t l, t, r, b;
	fParser.LayerRect(1, l, t, r, b);
	EXPECT_EQ((std::vector<int32_t> {l, t, r, b}), (std::vector<int32_t> {1, 1, 3, 3}));
	EXPECT_STREQ(fParser.LayerName(0), "Back");
	EXPECT_STREQ(fParser.LayerName(1), "Eyes");
	EXPECT_STREQ(fParser.BlendKey(1), "mul ");
	EXPECT_EQ(fParser.LayerOpacity(0), 128);
	EXPECT_EQ(fParser.LayerOpacity(1), 256);
	EXPECT_EQ(fParser.LayerFlags(0), 2);
	EXPECT_EQ(fParser.LayerId(0), -1);
	EXPECT_EQ(fParser.LayerId(1), 42);
	EXPECT_EQ(fParser.LayerId(2), -2);
	EXPECT_EQ(fParser.IndexOfLayerId(42), 1);
	EXPECT_EQ(fParser.IndexOfLayerId(7), -2);
	EXPECT_EQ(fParser.SectionType(0), 0u);
	EXPECT_EQ(fParser.SectionType(1), 1u);
	EXPECT_EQ(fParser.Record(1)->unicodeName, "Ey\xC3\xA9s");
	EXPECT_EQ(fParser.LayerName(2), nullptr);
	EXPECT_FALSE(fParser.HasUserMask(0));

	std::vector<uint32_t> pixels;
	ASSERT_EQ(Decode(0, 3, 2, pixels), 0);
	EXPECT_EQ(pixels,
	    (std::vector<uint32_t> {
	        0xFF0A0709, 0x80140709, 0x001E0709, 0xFF280709, 0xFF320709, 0xFF3C0709}));
	ASSERT_EQ(Decode(1, 2, 2, pixels), 0);
	EXPECT_EQ(pixels, (std::vector<uint32_t> {0xC8050001, 0xC8060001, 0xC8070001, 0xC8080001}));
	// Layers decode in any order, again and again.
	ASSERT_EQ(Decode(0, 3, 2, pixels), 0);
	EXPECT_EQ(pixels[1], 0x80140709u);
}

TEST_F(PsdParserTest, DecodesMergedImageRawAndPackBits)
{
	PsdTestFile file;
	file.width = 2;
	file.height = 1;
	file.mergedData = "\x01\x02\x03\x04\x05\x06";
	ASSERT_EQ(OpenBytes(BuildPsd(file)), 0);
	EXPECT_EQ(fParser.LayerCount(), 0);
	std::vector<uint32_t> pixels;
	ASSERT_EQ(Decode(-1, 2, 1, pixels), 0);
	EXPECT_EQ(pixels, (std::vector<uint32_t> {0xFF010305, 0xFF020406}));

	// PackBits: every row count first, then the rows of red, green and blue.
	file.mergedCompression = 1;
	file.mergedData
	    = std::string("\x00\x02\x00\x02\x00\x03", 6) + "\xFF\x11" + "\xFF\x22" + "\x01\x33\x44";
	ASSERT_EQ(OpenBytes(BuildPsd(file)), 0);
	ASSERT_EQ(Decode(-1, 2, 1, pixels), 0);
	EXPECT_EQ(pixels, (std::vector<uint32_t> {0xFF112233, 0xFF112244}));
}

// The merged image of a 16- or 32-bit document is decoded to 8 bits: the high byte of 16-bit
// samples, floating-point samples from 0 to 1 clamped and rounded. Its layers are not decoded.
TEST_F(PsdParserTest, DeepMergedImagesAreDecodedToEightBits)
{
	const auto deep = [](PsdTestFile file, uint16_t depth) {
		std::string bytes = BuildPsd(file);
		bytes[22] = char(depth >> 8);
		bytes[23] = char(depth & 0xFF);
		return bytes;
	};
	PsdTestFile file;
	file.width = 2;
	file.height = 1;
	// Planes of red, green and blue, two samples each.
	file.mergedData = std::string("\xAB\xCD\x00\xFF" "\x12\x34\x80\x00" "\xFF\xFF\x00\x01", 12);
	ASSERT_EQ(OpenBytes(deep(file, 16)), 0);
	std::vector<uint32_t> pixels;
	ASSERT_EQ(Decode(-1, 2, 1, pixels), 0);
	EXPECT_EQ(pixels, (std::vector<uint32_t> {0xFFAB12FF, 0xFF008000}));
	// The same through PackBits: one literal row of 4 bytes per channel.
	file.mergedCompression = 1;
	file.mergedData = std::string("\x00\x05\x00\x05\x00\x05", 6)
	    + std::string("\x03\xAB\xCD\x00\xFF" "\x03\x12\x34\x80\x00" "\x03\xFF\xFF\x00\x01", 15);
	ASSERT_EQ(OpenBytes(deep(file, 16)), 0);
	ASSERT_EQ(Decode(-1, 2, 1, pixels), 0);
	EXPECT_EQ(pixels, (std::vector<uint32_t> {0xFFAB12FF, 0xFF008000}));

	// 1.0 and 0.5; 2.0 and NaN; -1.0 and 0.25. A 32-bit RGB document keeps its HDR toning
	// settings as colour-mode data, which is stepped over.
	file.colorData.assign(74, '\x07');
	file.mergedCompression = 0;
	file.mergedData = std::string("\x3F\x80\x00\x00\x3F\x00\x00\x00"
	                              "\x40\x00\x00\x00\x7F\xC0\x00\x00"
	                              "\xBF\x80\x00\x00\x3E\x80\x00\x00",
	    24);
	ASSERT_EQ(OpenBytes(deep(file, 32)), 0);
	ASSERT_EQ(Decode(-1, 2, 1, pixels), 0);
	EXPECT_EQ(pixels, (std::vector<uint32_t> {0xFFFFFF00, 0xFF800040}));

	// A layer of a deep document is listed but not decoded.
	PsdTestFile layered = TwoLayerFile();
	ASSERT_EQ(OpenBytes(deep(layered, 16)), 0);
	EXPECT_EQ(fParser.LayerCount(), 2);
	EXPECT_EQ(Decode(0, 3, 2, pixels), 3);
}

// PackBits rows that end before the row does keep what they gave and are counted.
TEST_F(PsdParserTest, ShortPackBitsRowsAreCounted)
{
	PsdTestFile file;
	PsdTestLayer layer;
	layer.bottom = 2;
	layer.right = 3;
	const std::string one(1, '\0');
	layer.channels = {PackBitsChannel(0, {one + "\x0A", "\xFE\x0B"}),
	    PackBitsChannel(1, {"\xFE\x11", "\xFE\x22"}), PackBitsChannel(2, {"\xFE\x33", one + "\x44"})};
	file.layers = {layer};
	ASSERT_EQ(OpenBytes(BuildPsd(file)), 0);
	std::vector<uint32_t> pixels;
	ASSERT_EQ(Decode(0, 3, 2, pixels), 0);
	EXPECT_EQ(fParser.ShortRows(), 2);
	EXPECT_EQ(pixels,
	    (std::vector<uint32_t> {0xFF0A1133, 0xFF001133, 0xFF001133, 0xFF0B2244, 0xFF0B2200,
	        0xFF0B2200}));
	// Whole rows count none.
	file.layers[0].channels[0] = PackBitsChannel(0, {"\xFE\x0A", "\xFE\x0B"});
	file.layers[0].channels[2] = PackBitsChannel(2, {"\xFE\x33", "\xFE\x44"});
	ASSERT_EQ(OpenBytes(BuildPsd(file)), 0);
	ASSERT_EQ(Decode(0, 3, 2, pixels), 0);
	EXPECT_EQ(fParser.ShortRows(), 0);
}

TEST_F(PsdParserTest, UserMaskScalesAlpha)
{
	PsdTestFile file;
	PsdTestLayer layer;
	layer.bottom = 2;
	layer.right = 2;
	layer.mask = MaskData(0, 0, 1, 2, 255);
	layer.channels = {RawChannel(3, std::string(4, '\xFF')), RawChannel(0, std::string(4, 1)),
	    RawChannel(1, std::string(4, 2)), RawChannel(2, std::string(4, 3)),
	    RawChannel(-2, std::string("\x00\x80", 2))};
	file.layers = {layer};
	ASSERT_EQ(OpenBytes(BuildPsd(file)), 0);
	EXPECT_TRUE(fParser.HasUserMask(0));
	int32_t l, t, r, b;
	fParser.MaskRect(0, l, t, r, b);
	EXPECT_EQ((std::vector<int32_t> {l, t, r, b}), (std::vector<int32_t> {0, 0, 2, 1}));
	std::vector<uint32_t> pixels;
	ASSERT_EQ(Decode(0, 2, 2, pixels), 0);
	// Inside the mask its value, outside the default colour.
	EXPECT_EQ(pixels, (std::vector<uint32_t> {0x00010203, 0x80010203, 0xFF010203, 0xFF010203}));

	// A default colour of 0 hides everything outside the mask.
	file.layers[0].mask = MaskData(0, 0, 1, 2, 0);
	ASSERT_EQ(OpenBytes(BuildPsd(file)), 0);
	ASSERT_EQ(Decode(0, 2, 2, pixels), 0);
	EXPECT_EQ(pixels, (std::vector<uint32_t> {0x00010203, 0x80010203, 0x00010203, 0x00010203}));
}

// The real user mask (a user mask and a vector mask together, with a rectangle of its own) and
// channels past colour and transparency are stepped over by their stored lengths: sized by the
// user mask's rectangle, they threw every later layer out of place and the file was refused.
TEST_F(PsdParserTest, ChannelsBeyondColourAndMaskAreSteppedOver)
{
	PsdTestFile file;
	PsdTestLayer layer;
	layer.bottom = 2;
	layer.right = 2;
	layer.mask = MaskData(0, 0, 1, 2, 255);
	layer.channels = {RawChannel(3, std::string(4, '\xFF')), RawChannel(0, std::string(4, 1)),
	    RawChannel(1, std::string(4, 2)), RawChannel(2, std::string(4, 3)),
	    RawChannel(-2, std::string("\x00\x80", 2)), RawChannel(-3, std::string(9, '\x55')),
	    RawChannel(4, std::string(4, 0))};
	PsdTestLayer above;
	above.bottom = 1;
	above.right = 1;
	above.channels = {RawChannel(3, "\xFF"), RawChannel(0, "\x0A"), RawChannel(1, "\x0B"),
	    RawChannel(2, "\x0C")};
	file.layers = {layer, above};
	ASSERT_EQ(OpenBytes(BuildPsd(file)), 0);
	std::vector<uint32_t> pixels;
	ASSERT_EQ(Decode(0, 2, 2, pixels), 0);
	EXPECT_EQ(pixels, (std::vector<uint32_t> {0x00010203, 0x80010203, 0xFF010203, 0xFF010203}));
	ASSERT_EQ(Decode(1, 1, 1, pixels), 0);
	EXPECT_EQ(pixels, (std::vector<uint32_t> {0xFF0A0B0C}));
}

// Mask records longer than 20 bytes (the real mask and the mask parameters after the user
// mask's fields) are read like 20-byte ones, the rest stepped over by the record's length.
TEST_F(PsdParserTest, LongerMaskRecordsAreReadByTheirLength)
{
	for (const size_t length : {20, 28, 36, 40, 48, 56}) {
		SCOPED_TRACE(length);
		PsdTestFile file;
		PsdTestLayer layer;
		layer.bottom = 2;
		layer.right = 2;
		// The user mask's fields, then real-mask flags, background and rectangle, or parameters.
		layer.mask = MaskData(0, 0, 1, 2, 0).substr(0, 18);
		layer.mask.resize(length, '\x7F');
		layer.channels = {RawChannel(3, std::string(4, '\xFF')), RawChannel(0, std::string(4, 1)),
		    RawChannel(1, std::string(4, 2)), RawChannel(2, std::string(4, 3)),
		    RawChannel(-2, std::string("\x00\x80", 2))};
		file.layers = {layer, layer};
		file.layers[1].name = "second";
		ASSERT_EQ(OpenBytes(BuildPsd(file)), 0);
		ASSERT_EQ(fParser.LayerCount(), 2);
		EXPECT_STREQ(fParser.LayerName(1), "second");
		int32_t l, t, r, b;
		fParser.MaskRect(1, l, t, r, b);
		EXPECT_EQ((std::vector<int32_t> {l, t, r, b}), (std::vector<int32_t> {0, 0, 2, 1}));
		std::vector<uint32_t> pixels;
		ASSERT_EQ(Decode(1, 2, 2, pixels), 0);
		EXPECT_EQ(pixels, (std::vector<uint32_t> {0x00010203, 0x80010203, 0x00010203, 0x00010203}));
	}
}

TEST_F(PsdParserTest, LayerWithoutTransparencyIsOpaque)
{
	PsdTestFile file;
	PsdTestLayer layer;
	layer.bottom = 1;
	layer.right = 2;
	layer.channels
	    = {RawChannel(0, "\x10\x20"), RawChannel(1, "\x30\x40"), RawChannel(2, "\x50\x60")};
	file.layers = {layer};
	ASSERT_EQ(OpenBytes(BuildPsd(file)), 0);
	std::vector<uint32_t> pixels;
	ASSERT_EQ(Decode(0, 2, 1, pixels), 0);
	EXPECT_EQ(pixels, (std::vector<uint32_t> {0xFF103050, 0xFF204060}));
}

TEST_F(PsdParserTest, PackBitsEdgeCases)
{
	PsdTestFile file;
	PsdTestLayer layer;
	layer.bottom = 1;
	layer.right = 2;
	// -128 is a no-op header; a run of 4 into a row of 2 stops at the row's end.
	layer.channels = {PackBitsChannel(0, {"\x80\x01\x0A\x0B"}), PackBitsChannel(1, {"\xFD\x11"}),
	    PackBitsChannel(2, {std::string("\x00\x05\x00\x06\x00\x07", 6)})};
	file.layers = {layer};
	ASSERT_EQ(OpenBytes(BuildPsd(file)), 0);
	std::vector<uint32_t> pixels;
	ASSERT_EQ(Decode(0, 2, 1, pixels, 2), 0);
	EXPECT_EQ(pixels, (std::vector<uint32_t> {0xFF0A1105, 0xFF0B1106, 0, 0}));

	// A literal that claims more bytes than its row holds is damage.
	file.layers[0].channels[1] = PackBitsChannel(1, {"\x05\x11"});
	ASSERT_EQ(OpenBytes(BuildPsd(file)), 0);
	EXPECT_EQ(Decode(0, 2, 1, pixels, 2), 3);
	// So is a run header with no byte to repeat.
	file.layers[0].channels[1] = PackBitsChannel(1, {std::string("\x00\x11\xFF", 3)});
	ASSERT_EQ(OpenBytes(BuildPsd(file)), 0);
	EXPECT_EQ(Decode(0, 2, 1, pixels, 2), 3);
}

TEST_F(PsdParserTest, ReadLayerRefusals)
{
	struct Case {
		const char* what;
		std::function<void(PsdTestLayer&)> damage;
	};
	const std::vector<Case> cases = {
	    {"empty rectangle", [](PsdTestLayer& l) { l.right = 0; }},
	    {"unknown compression", [](PsdTestLayer& l) { l.channels[0].compression = 4; }},
	};
	for (const Case& c : cases) {
		PsdTestFile file;
		PsdTestLayer layer;
		layer.bottom = 1;
		layer.right = 2;
		layer.channels = {RawChannel(3, std::string(2, 0)), RawChannel(0, std::string(2, 0)),
		    RawChannel(1, std::string(2, 0)), RawChannel(2, std::string(2, 0))};
		c.damage(layer);
		file.layers = {layer};
		ASSERT_EQ(OpenBytes(BuildPsd(file)), 0) << c.what;
		std::vector<uint32_t> pixels;
		EXPECT_EQ(Decode(0, 2, 1, pixels), 3) << c.what;
	}
	ASSERT_EQ(OpenBytes(BuildPsd(TwoLayerFile())), 0);
	std::vector<uint32_t> pixels;
	EXPECT_EQ(Decode(2, 1, 1, pixels), 5);
	EXPECT_EQ(Decode(-2, 1, 1, pixels), 5);
}

// ZIP data, with prediction or none; what damaged data does not fill is short rows, not a
// refusal.
TEST_F(PsdParserTest, ZipRowsAndTheirDamage)
{
	// A zlib stream of one stored block holding 0x10 0x20, and its checksum.
	const std::string stored("\x78\x01\x01\x02\x00\xFD\xFF\x10\x20\x00\x42\x00\x31", 13);
	struct Case {
		const char* what;
		uint16_t compression;
		std::string data;
		uint32_t first, second;
		int64_t shortRows;
	};
	const Case cases[] = {
	    {"ZIP", 2, stored, 0xFF100000u, 0xFF200000u, 0},
	    // Each byte the difference from the one before.
	    {"ZIP with prediction", 3, stored, 0xFF100000u, 0xFF300000u, 0},
	    {"not a zlib stream", 2, "\x01\x02\x03\x04", 0xFF000000u, 0xFF000000u, 1},
	    {"a stream that ends inside the row", 2, stored.substr(0, 8), 0xFF100000u, 0xFF000000u, 1},
	};
	for (const Case& c : cases) {
		PsdTestFile file;
		PsdTestLayer layer;
		layer.bottom = 1;
		layer.right = 2;
		layer.channels = {RawChannel(0, c.data), RawChannel(1, std::string(2, 0)),
		    RawChannel(2, std::string(2, 0))};
		layer.channels[0].compression = c.compression;
		file.layers = {layer};
		ASSERT_EQ(OpenBytes(BuildPsd(file)), 0) << c.what;
		std::vector<uint32_t> pixels;
		ASSERT_EQ(Decode(0, 2, 1, pixels), 0) << c.what;
		EXPECT_EQ(pixels, (std::vector<uint32_t> {c.first, c.second})) << c.what;
		EXPECT_EQ(fParser.ShortRows(), c.shortRows) << c.what;
	}
}

TEST_F(PsdParserTest, OpenRefusesDamagedFiles)
{
	const auto patch = [](std::string bytes, const std::string& from, const std::string& to) {
		const size_t at = bytes.find(from);
		EXPECT_NE(at, std::string::npos) << from;
		if (at != std::string::npos)
			bytes.replace(at, from.size(), to);
		return bytes;
	};
	const auto build = [](const std::function<void(PsdTestFile&)>& change) {
		PsdTestFile file = TwoLayerFile();
		change(file);
		return BuildPsd(file);
	};
	const std::string good = BuildPsd(TwoLayerFile());
	std::string longResource = "8BIM";
	PutU16(longResource, 1000);
	PutU16(longResource, 0);
	PutU32(longResource, 4);
	longResource += "abcd";

	struct Case {
		const char* what;
		std::string bytes;
	};
	const std::vector<Case> cases = {
	    {"signature", patch(good, "8BPS", "8BPX")},
	    {"version", patch(good, std::string("8BPS\x00\x01", 6), std::string("8BPS\x00\x02", 6))},
	    {"CMYK", build([](PsdTestFile& f) { f.colorMode = 4; })},
	    {"indexed colour data of 100 bytes", build([](PsdTestFile& f) {
		     f.colorMode = 2;
		     f.colorData.assign(100, 0);
	     })},
	    {"resource signature", build([&](PsdTestFile& f) { f.resources = "8BIX" + longResource; })},
	    {"resources shorter than their length",
	        build([&](PsdTestFile& f) { f.resources = longResource + "xy"; })},
	    {"resource past its length",
	        build([&](PsdTestFile& f) { f.resources = longResource.substr(0, 14); })},
	    {"blend signature", patch(good, "8BIMnorm", "8BIXnorm")},
	    {"mask block too short for its fields",
	        build([](PsdTestFile& f) { f.layers[0].mask = std::string(10, 0); })},
	    {"extra data past the end",
	        build([](PsdTestFile& f) { f.layers[1].extraLengthOverride = 100000; })},
	    {"raw channel past the end", build([](PsdTestFile& f) {
		     f.layers[0].bottom = 1000;
		     f.layers[0].right = 1000;
	     })},
	    {"absurd raw size", build([](PsdTestFile& f) {
		     f.layers[0].left = INT32_MIN;
		     f.layers[0].right = INT32_MAX;
	     })},
	    {"absurd PackBits rows", build([](PsdTestFile& f) {
		     f.layers[1].top = INT32_MIN;
		     f.layers[1].bottom = INT32_MAX;
	     })},
	    {"row counts past the end", build([](PsdTestFile& f) {
		     f.layers[1].channels[2].data = std::string("\x00\x02\xFF\xFF", 4);
	     })},
	};
	for (const Case& c : cases)
		EXPECT_EQ(OpenBytes(c.bytes), 3) << c.what;

	// A rectangle inside out holds no rows: Photoshop writes fill layers without pixels so.
	EXPECT_EQ(OpenBytes(build([](PsdTestFile& f) { f.layers[0].right = -5; })), 0);

	// The colour mode is kept when it is refused.
	ASSERT_EQ(OpenBytes(build([](PsdTestFile& f) { f.colorMode = 1; })), 3);
	EXPECT_EQ(fParser.ColorMode(), 1);

	// Every cut before the merged image fails cleanly.
	const size_t merged = good.size() - 2 - 4 * 4 * 3;
	for (size_t n = 0; n < merged; n++)
		EXPECT_NE(OpenBytes(good.substr(0, n)), 0) << "cut at " << n;
	EXPECT_EQ(OpenBytes(good.substr(0, merged)), 0);

	// A channel count far beyond the file.
	std::string manyChannels = good;
	const size_t record = manyChannels.find(std::string("\x00\x04\xFF\xFF", 4));
	ASSERT_NE(record, std::string::npos);
	manyChannels[record] = '\xFF';
	manyChannels[record + 1] = '\xFF';
	EXPECT_EQ(OpenBytes(manyChannels), 3);

	EXPECT_EQ(fParser.Open(nullptr), 2);
	EXPECT_EQ(fParser.Open((fFolder / "missing.psd").c_str()), 2);
}

TEST_F(PsdParserTest, ResourcesColourTableAndDamagedExtraData)
{
	PsdTestFile file = TwoLayerFile();
	file.colorMode = 2;
	for (int i = 0; i < 768; i++)
		file.colorData.push_back(char(i < 256 ? i : i < 512 ? 255 - (i - 256) : 7));
	std::string resource = "8BIM";
	PutU16(resource, 1005);
	PutU8(resource, 3);
	resource += "abc";
	PutU32(resource, 3);
	resource += "xyz";
	resource.push_back(0);
	file.resources = resource;
	// A block without its signature ends the scan; the next layer is still read.
	file.layers[0].extra = "XXXX" + InfoBlock("lyid", U32Bytes(5));
	// A block running past the extra data is not read.
	file.layers[1].extra = InfoBlock("lyid", U32Bytes(9)).substr(0, 10) + "ab";
	ASSERT_EQ(OpenBytes(BuildPsd(file)), 0);
	EXPECT_EQ(fParser.Palette()[1], 0xFF01FE07u);
	EXPECT_EQ(fParser.LayerId(0), -1);
	EXPECT_EQ(fParser.LayerId(1), -1);
	EXPECT_STREQ(fParser.LayerName(1), "Eyes");
	std::vector<uint32_t> pixels;
	ASSERT_EQ(Decode(1, 2, 2, pixels), 0);
	// An indexed file's first channel holds indices: 5 is (5, 250, 7) in the table.
	EXPECT_EQ(pixels[0], 0xC805FA07u);
}

TEST_F(PsdParserTest, CloseForgetsLayers)
{
	ASSERT_EQ(OpenBytes(BuildPsd(TwoLayerFile())), 0);
	fParser.Close();
	EXPECT_EQ(fParser.LayerCount(), 0);
	EXPECT_EQ(fParser.LayerName(0), nullptr);
	std::vector<uint32_t> pixels;
	EXPECT_EQ(Decode(0, 3, 2, pixels), 5);
}

// Files written by ImageMagick, raw and PackBits: the first image is the merged one, the others
// are layers.
TEST_F(PsdParserTest, ReadsImageMagickFiles)
{
	for (const char* compression : {"None", "RLE"}) {
		SCOPED_TRACE(compression);
		const std::string path = fFolder / (std::string(compression) + ".psd");
		ASSERT_TRUE(RunImageTool(
		    {"convert", "-size", "4x4", "xc:red", "(", "-size", "3x2", "xc:blue", "-set", "label",
		        "Blue", ")", "(", "-size", "2x2", "xc:rgba(0,255,0,0.5)", "-set", "label", "Half",
		        "-repage", "+1+1", ")", "-depth", "8", "-compress", compression, path},
		    fFolder / "out.txt"));
		ASSERT_EQ(fParser.Open(path.c_str()), 0);
		ASSERT_EQ(fParser.LayerCount(), 2);
		EXPECT_STREQ(fParser.LayerName(0), "Blue");
		EXPECT_STREQ(fParser.LayerName(1), "Half");
		int32_t l, t, r, b;
		fParser.LayerRect(1, l, t, r, b);
		EXPECT_EQ((std::vector<int32_t> {l, t, r, b}), (std::vector<int32_t> {1, 1, 3, 3}));
		std::vector<uint32_t> pixels;
		ASSERT_EQ(Decode(0, 3, 2, pixels), 0);
		EXPECT_EQ(pixels, std::vector<uint32_t>(6, 0xFF0000FF));
		ASSERT_EQ(Decode(1, 2, 2, pixels), 0);
		EXPECT_EQ(pixels, std::vector<uint32_t>(4, 0x8000FF00));
		ASSERT_EQ(Decode(-1, 4, 4, pixels), 0);
		EXPECT_EQ(pixels, std::vector<uint32_t>(16, 0xFFFF0000));
	}
}

// Random damage to a good file never reads or writes out of bounds: every layer that opens is
// decoded into a buffer of exactly its size.
TEST_F(PsdParserTest, SurvivesRandomDamage)
{
	PsdTestFile file = TwoLayerFile();
	PsdTestLayer masked;
	masked.bottom = 2;
	masked.right = 2;
	masked.mask = MaskData(0, 1, 2, 2, 255);
	masked.channels = {RawChannel(3, std::string(4, '\xFF')), RawChannel(0, std::string(4, 1)),
	    RawChannel(1, std::string(4, 2)), RawChannel(2, std::string(4, 3)),
	    PackBitsChannel(-2, {"\x00\x80", "\xFF\x40"})};
	file.layers.push_back(masked);
	const std::string good = BuildPsd(file);
	std::mt19937 random(std::random_device {}());
	const uint32_t seed = random();
	SCOPED_TRACE(testing::Message() << "seed " << seed);
	random.seed(seed);
	for (int round = 0; round < 300; round++) {
		std::string bytes = good;
		const int changes = 1 + int(random() % 4);
		for (int k = 0; k < changes; k++)
			bytes[random() % bytes.size()] = char(random());
		if (OpenBytes(bytes) != 0)
			continue;
		for (int32_t i = -1; i < fParser.LayerCount(); i++) {
			int32_t l = 0, t = 0, r = 0, b = 0;
			uint32_t width = 0, height = 0;
			fParser.CanvasSize(width, height);
			if (i >= 0)
				fParser.LayerRect(i, l, t, r, b);
			const int64_t w = i >= 0 ? int64_t(r) - l : int64_t(width);
			const int64_t h = i >= 0 ? int64_t(b) - t : int64_t(height);
			if (w <= 0 || h <= 0 || w * h > 4096)
				continue;
			std::vector<uint8_t> pixels(size_t(w * h) * 4, 0);
			(void)fParser.ReadLayer(i, pixels.data(), int32_t(w) * 4);
		}
	}
}

// Layers of deeper documents are decoded to 8 bits a sample.
TEST_F(PsdParserTest, SixteenBitLayersAreDecoded)
{
	for (const char* compression : {"None", "RLE"}) {
		SCOPED_TRACE(compression);
		const std::string path = fFolder / "deep.psd";
		ASSERT_TRUE(
		    RunImageTool({"convert", "-size", "4x4", "xc:red", "(", "-size", "3x2", "xc:blue",
		                     "-set", "label", "Blue", ")", "(", "-size", "2x2", "xc:lime", "-set",
		                     "label", "Lime", ")", "-depth", "16", "-compress", compression, path},
		        fFolder / "out.txt"));
		ASSERT_EQ(fParser.Open(path.c_str()), 0);
		ASSERT_EQ(fParser.LayerCount(), 2);
		EXPECT_STREQ(fParser.LayerName(1), "Lime");
		std::vector<uint32_t> pixels;
		ASSERT_EQ(Decode(0, 3, 2, pixels), 0);
		EXPECT_EQ(pixels, std::vector<uint32_t>(6, 0xFF0000FFu));
	}
}

} // namespace
