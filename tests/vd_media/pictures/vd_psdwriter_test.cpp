#include "vd_media/pictures/vd_psdwriter.h"

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/media/image_tool.h"
#include "vd_media/pictures/vd_psdparser.h"
#include "vd_media/pictures/vd_psdreader.h"
#include "vd_platform/fs/scratch_folder.h"

namespace {

uint32_t& WrittenPixelAt(VD_BaseImage& image, int32_t x, int32_t y)
{
	return *reinterpret_cast<uint32_t*>(image.PixelAddress(x, y));
}

class PsdWriterTest : public ::testing::Test {
protected:
	// The bytes WritePackBitsRow makes of a row.
	std::string PackBits(const std::vector<uint8_t>& row)
	{
		const std::string path = fFolder / "row.bin";
		VD_PsdWriter writer;
		EXPECT_EQ(writer.Open(path.c_str()), 0);
		writer.WritePackBitsRow(int32_t(row.size()), row.data());
		EXPECT_EQ(writer.CloseFile(), 0);
		return ReadWholeFile(path);
	}

	// A canvas-sized image whose pixels come from a function of x and y.
	template <typename F> void Paint(VD_BaseImage& image, int32_t w, int32_t h, F colour)
	{
		ASSERT_EQ(image.Allocate(w, h, 32), 0);
		for (int32_t y = 0; y < h; y++) {
			for (int32_t x = 0; x < w; x++)
				WrittenPixelAt(image, x, y) = colour(x, y);
		}
	}

	ScratchFolder fFolder;
};

TEST_F(PsdWriterTest, PackBitsRows)
{
	EXPECT_EQ(PackBits({7, 7, 7, 7, 7}), std::string("\xFC\x07", 2));
	EXPECT_EQ(PackBits({1, 2, 3, 4}), std::string("\x03\x01\x02\x03\x04", 5));
	EXPECT_EQ(PackBits(std::vector<uint8_t>(130, 9)), std::string("\x81\x09\x01\x09\x09", 5));
	EXPECT_EQ(PackBits({}), "");
	EXPECT_EQ(PackBits({5}), std::string("\x00\x05", 2));
	// A literal stops just before three equal bytes.
	EXPECT_EQ(PackBits({1, 2, 6, 6, 6, 6, 3, 4, 5, 8}),
	    std::string("\x01\x01\x02\xFD\x06\x03\x03\x04\x05\x08", 10));
	// Literals hold at most 128 bytes.
	std::vector<uint8_t> ramp(200);
	for (size_t i = 0; i < ramp.size(); i++)
		ramp[i] = uint8_t(i);
	const std::string packed = PackBits(ramp);
	ASSERT_EQ(packed.size(), 202u);
	EXPECT_EQ(uint8_t(packed[0]), 127);
	EXPECT_EQ(uint8_t(packed[129]), 71);
}

TEST_F(PsdWriterTest, LayersRoundTripThroughTheReader)
{
	const std::string path = fFolder / "out.psd";
	const int32_t w = 37, h = 5;
	std::mt19937 random(std::random_device {}());
	const uint32_t seed = random();
	SCOPED_TRACE(testing::Message() << "seed " << seed);
	random.seed(seed);

	VD_BaseImage first, second;
	// Runs and noise mixed, so both kinds of PackBits blocks occur.
	Paint(first, w, h, [&](int32_t x, int32_t y) {
		return x < 20 ? 0xFF102030u + uint32_t(y) : uint32_t(random()) | 0x01000000u;
	});
	Paint(second, w, h, [](int32_t x, int32_t y) { return x == y ? 0x80FF0000u : 0u; });

	VD_PsdWriter writer;
	ASSERT_EQ(writer.Open(path.c_str()), 0);
	writer.Begin(w, h);
	writer.WriteLayerRecord("Back", "norm", 255, 7);
	writer.WriteLayerRecord("Top", "div", 255, -2);
	writer.WriteLayerPixels(*first.Buffer());
	writer.WriteLayerPixels(*second.Buffer());
	// Beyond the records: ignored.
	writer.WriteLayerPixels(*second.Buffer());
	writer.Finish();
	ASSERT_EQ(writer.CloseFile(), 0);

	VD_PsdReader reader;
	ASSERT_EQ(reader.Open(path.c_str()), 0);
	ASSERT_EQ(reader.LayerCount(), 2);
	EXPECT_STREQ(reader.LayerName(0).Buffer(), "Back");
	EXPECT_STREQ(reader.LayerBlendKey(0), "norm");
	EXPECT_STREQ(reader.LayerBlendKey(1), "div ");
	EXPECT_EQ(reader.LayerId(0), 7);
	EXPECT_EQ(reader.LayerId(1), -2);
	EXPECT_EQ(reader.LayerOpacity(1), 256);
	VD_BaseImage image;
	for (int32_t i = 0; i < 2; i++) {
		VD_BaseImage& expected = i == 0 ? first : second;
		ASSERT_EQ(reader.ReadLayerPixels(i, image, false), 0);
		ASSERT_EQ(image.Width(), w + 1);
		for (int32_t y = 0; y < h; y++) {
			for (int32_t x = 0; x < w; x++)
				ASSERT_EQ(WrittenPixelAt(image, x, y), WrittenPixelAt(expected, x, y)) << x << "," << y;
		}
	}

	// The merged image is white.
	VD_PsdParser parser;
	ASSERT_EQ(parser.Open(path.c_str()), 0);
	std::vector<uint8_t> merged(size_t(w) * h * 4, 0);
	ASSERT_EQ(parser.ReadLayer(-1, merged.data(), w * 4), 0);
	EXPECT_EQ(merged, std::vector<uint8_t>(merged.size(), 255));
}

TEST_F(PsdWriterTest, FileWithoutLayersHoldsOneEmptyLayer)
{
	const std::string path = fFolder / "empty.psd";
	VD_PsdWriter writer;
	ASSERT_EQ(writer.Open(path.c_str()), 0);
	writer.Begin(3, 2);
	writer.Finish();
	ASSERT_EQ(writer.CloseFile(), 0);
	EXPECT_EQ(ReadWholeFile(path).find("lyid"), std::string::npos);

	VD_PsdParser parser;
	ASSERT_EQ(parser.Open(path.c_str()), 0);
	ASSERT_EQ(parser.LayerCount(), 1);
	EXPECT_STREQ(parser.LayerName(0), "Empty Layer");
	EXPECT_STREQ(parser.BlendKey(0), "norm");
	EXPECT_EQ(parser.LayerOpacity(0), 256);
	EXPECT_EQ(parser.LayerId(0), -1);
	std::vector<uint8_t> pixels(3 * 2 * 4, 0xEE);
	ASSERT_EQ(parser.ReadLayer(0, pixels.data(), 12), 0);
	EXPECT_EQ(pixels, std::vector<uint8_t>(pixels.size(), 0));
}

TEST_F(PsdWriterTest, LayerNames)
{
	const std::string path = fFolder / "names.psd";
	VD_PsdWriter writer;
	ASSERT_EQ(writer.Open(path.c_str()), 0);
	writer.Begin(1, 1);
	const std::string longName(300, 'n');
	writer.WriteLayerRecord(longName.c_str(), "norm", 255, -2);
	writer.WriteLayerRecord("Abcd", "norm", 255, -2);
	writer.WriteLayerRecord("", "norm", 255, -2);
	// Layers left without pixels are written transparent.
	writer.Finish();
	ASSERT_EQ(writer.CloseFile(), 0);

	const std::string bytes = ReadWholeFile(path);
	const size_t at = bytes.find(std::string(255, 'n'));
	ASSERT_NE(at, std::string::npos);
	EXPECT_EQ(uint8_t(bytes[at - 1]), 255);
	// No padding: the next record's top edge follows.
	EXPECT_EQ(bytes.substr(at + 255, 4), std::string(4, '\0'));
	const size_t abcd = bytes.find("\x04"
	                               "Abcd");
	ASSERT_NE(abcd, std::string::npos);
	EXPECT_EQ(bytes.substr(abcd + 5, 3), std::string(3, '\0'));

	VD_PsdParser parser;
	ASSERT_EQ(parser.Open(path.c_str()), 0);
	ASSERT_EQ(parser.LayerCount(), 3);
	EXPECT_EQ(std::string(parser.LayerName(0)), std::string(255, 'n'));
	EXPECT_STREQ(parser.LayerName(1), "Abcd");
	EXPECT_STREQ(parser.LayerName(2), "");
	std::vector<uint8_t> pixel(4, 0xEE);
	EXPECT_EQ(parser.ReadLayer(2, pixel.data(), 4), 0);
	EXPECT_EQ(pixel, std::vector<uint8_t>(4, 0));
}

TEST_F(PsdWriterTest, EmptyCanvasStaysReadable)
{
	const std::string path = fFolder / "zero.psd";
	VD_PsdWriter writer;
	ASSERT_EQ(writer.Open(path.c_str()), 0);
	writer.Begin(0, 0);
	writer.Finish();
	ASSERT_EQ(writer.CloseFile(), 0);
	VD_PsdParser parser;
	ASSERT_EQ(parser.Open(path.c_str()), 0);
	EXPECT_EQ(parser.LayerCount(), 1);
	uint8_t pixel[4] = {};
	EXPECT_EQ(parser.ReadLayer(0, pixel, 4), 3);
}

TEST_F(PsdWriterTest, ManyLayersKeepEveryRecordsLengthPosition)
{
	// Far more layers than any fixed table would hold: each record's channel lengths are
	// filled in afterwards, so every position must have been kept.
	const std::string path = fFolder / "many.psd";
	constexpr int32_t kLayers = 1500;
	VD_PsdWriter writer;
	ASSERT_EQ(writer.Open(path.c_str()), 0);
	writer.Begin(2, 1);
	const auto Name = [](int32_t i) {
		std::string name = "L";
		name += std::to_string(i);
		return name;
	};
	for (int32_t i = 0; i < kLayers; i++)
		writer.WriteLayerRecord(Name(i).c_str(), "norm", 255, i);
	VD_BaseImage layer;
	for (int32_t i = 0; i < kLayers; i++) {
		Paint(layer, 2, 1, [i](int32_t x, int32_t) { return 0xFF000000u | uint32_t(i * 2 + x); });
		writer.WriteLayerPixels(*layer.Buffer());
	}
	writer.Finish();
	ASSERT_EQ(writer.CloseFile(), 0);

	VD_PsdReader reader;
	ASSERT_EQ(reader.Open(path.c_str()), 0);
	ASSERT_EQ(reader.LayerCount(), kLayers);
	VD_BaseImage image;
	for (int32_t i = 0; i < kLayers; i += 137) {
		EXPECT_EQ(std::string(reader.LayerName(i).Buffer()), Name(i));
		EXPECT_EQ(reader.LayerId(i), i);
		ASSERT_EQ(reader.ReadLayerPixels(i, image, false), 0) << i;
		for (int32_t x = 0; x < 2; x++)
			EXPECT_EQ(WrittenPixelAt(image, x, 0), 0xFF000000u | uint32_t(i * 2 + x)) << i;
	}
}

TEST_F(PsdWriterTest, AFailedWriteIsReportedAtClose)
{
	// Every write to /dev/full fails (no space left): the file must not pass for written.
	VD_PsdWriter writer;
	ASSERT_EQ(writer.Open("/dev/full"), 0);
	writer.Begin(64, 64);
	writer.WriteLayerRecord("Layer", "norm", 255, 1);
	VD_BaseImage layer;
	Paint(layer, 64, 64, [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x * y); });
	writer.WriteLayerPixels(*layer.Buffer());
	writer.Finish();
	EXPECT_EQ(writer.CloseFile(), -5);
}

TEST_F(PsdWriterTest, OpenFailsWithoutFolder)
{
	VD_PsdWriter writer;
	EXPECT_EQ(writer.Open((fFolder / "no/such/file.psd").c_str()), -5);
	EXPECT_EQ(writer.Open(nullptr), -5);
	// Without a file everything is a no-op.
	writer.Begin(2, 2);
	writer.Finish();
	EXPECT_EQ(writer.CloseFile(), 0);
}

// ImageMagick reads what the writer makes: the merged image first, then every layer.
TEST_F(PsdWriterTest, ImageMagickReadsTheFile)
{
	const std::string path = fFolder / "magick.psd";
	VD_BaseImage red, half;
	Paint(red, 6, 3, [](int32_t, int32_t) { return 0xFFFF0000u; });
	Paint(half, 6, 3, [](int32_t x, int32_t) { return x < 3 ? 0x800000FFu : 0u; });
	VD_PsdWriter writer;
	ASSERT_EQ(writer.Open(path.c_str()), 0);
	writer.Begin(6, 3);
	writer.WriteLayerRecord("Red", "norm", 255, 1);
	writer.WriteLayerRecord("Half", "norm", 255, 2);
	writer.WriteLayerPixels(*red.Buffer());
	writer.WriteLayerPixels(*half.Buffer());
	writer.Finish();
	ASSERT_EQ(writer.CloseFile(), 0);

	const std::string out = fFolder / "identify.txt";
	ASSERT_TRUE(RunImageTool({"identify", "-format", "%w %h %l\\n", path}, out));
	EXPECT_EQ(ReadWholeFile(out), "6 3 \n6 3 Red\n6 3 Half\n");

	ASSERT_TRUE(RunImageTool({"convert", path + "[1]", "-depth", "8", "txt:-"}, out));
	EXPECT_NE(ReadWholeFile(out).find("5,2: (255,0,0,255)"), std::string::npos)
	    << ReadWholeFile(out);
	ASSERT_TRUE(RunImageTool({"convert", path + "[2]", "-depth", "8", "txt:-"}, out));
	const std::string text = ReadWholeFile(out);
	EXPECT_NE(text.find("0,0: (0,0,255,128)"), std::string::npos) << text;
	EXPECT_NE(text.find("4,1: (0,0,0,0)"), std::string::npos) << text;
}

} // namespace
