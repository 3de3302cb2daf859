#include "vd_media/pictures/vd_pngwriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "vd_media/media/media_temp_dir.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/pictures/vd_imagestatus.h"

namespace {

class PngWriterTest : public testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }

	MediaTempDir fDir;
};

uint32_t& Pixel(VD_BaseImage& image, int32_t x, int32_t y)
{
	VD_PixelBuffer& buffer = *image.Buffer();
	return reinterpret_cast<uint32_t*>(buffer.data + size_t(y) * buffer.rowBytes)[x];
}

std::vector<char> ReadBytes(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Flat patches with anti-aliased-looking noise along their borders, the kind of picture frames
// are, or pure noise.
void FillRandom(VD_BaseImage& image, std::mt19937& random, bool noise)
{
	std::uniform_int_distribution<uint32_t> any;
	const uint32_t colours[3] = {any(random), any(random), any(random)};
	for (int32_t y = 0; y < image.Height(); y++) {
		for (int32_t x = 0; x < image.Width(); x++) {
			uint32_t value = colours[((x / 7) + (y / 5)) % 3];
			if (noise || any(random) % 13 == 0)
				value = any(random);
			Pixel(image, x, y) = value;
		}
	}
}

// Smooth ramps of red and green with a fast blue one: rows filtered per row pack them smaller.
void FillGradient(VD_BaseImage& image)
{
	const int32_t width = image.Width(), height = image.Height();
	for (int32_t y = 0; y < height; y++) {
		for (int32_t x = 0; x < width; x++)
			Pixel(image, x, y) = 0xFF000000u | uint32_t((x * 255) / width) << 16
			    | uint32_t((y * 255) / height) << 8 | uint32_t(((x + y) * 97) & 0xFF);
	}
}

// Every filter and every choice, at random sizes and levels, pictures tall enough for the
// per-frame choice to judge bands of rows among them: libpng reads back exactly the pixels
// written, alpha included.
TEST_F(PngWriterTest, ImageLibraryReadsBackEveryPixel)
{
	const uint32_t seed = std::random_device {}();
	std::printf("seed %u\n", seed);
	std::mt19937 random(seed);
	const PngFilter filters[] = {PngFilter::kNone, PngFilter::kSub, PngFilter::kUp,
	    PngFilter::kAverage, PngFilter::kPaeth, PngFilter::kAdaptive, PngFilter::kAdaptiveRuns,
	    PngFilter::kPerFrame};
	int32_t round = 0;
	for (const PngFilter filter : filters) {
		for (const bool tall : {false, true}) {
			VD_BaseImage image;
			const int32_t width
			    = std::uniform_int_distribution<int32_t>(1, tall ? 400 : 97)(random);
			const int32_t height = tall ? std::uniform_int_distribution<int32_t>(257, 700)(random)
			                            : std::uniform_int_distribution<int32_t>(1, 61)(random);
			ASSERT_EQ(image.Allocate(width, height, 32), 0);
			FillRandom(image, random, round % 3 == 0);
			PngOptions options;
			options.filter = filter;
			options.level = 1 + round % 12;
			const std::string path = fDir.File("frame" + std::to_string(round++) + ".png");
			ASSERT_EQ(WritePngFile(path.c_str(), *image.Buffer(), options), 0);

			VD_BaseImage back;
			ASSERT_EQ(ReadImageFile(path.c_str(), &back), 0);
			ASSERT_EQ(back.Width(), width);
			ASSERT_EQ(back.Height(), height);
			for (int32_t y = 0; y < height; y++) {
				for (int32_t x = 0; x < width; x++)
					ASSERT_EQ(Pixel(back, x, y), Pixel(image, x, y))
					    << "seed " << seed << " filter " << int(filter) << " at " << x << "," << y;
			}
		}
	}
}

// The default choice per frame: flat patches leave runs and repeated rows unfiltered, a smooth
// gradient packs smaller filtered row by row; each frame comes out as the smaller of the two,
// small pictures judged whole and tall ones by bands of their rows.
TEST_F(PngWriterTest, EachFrameTakesTheFilteringThatPacksItSmaller)
{
	struct Case {
		const char* name;
		int32_t width;
		int32_t height;
		bool gradient;
	};
	const Case cases[] = {{"small flat", 120, 90, false}, {"small gradient", 120, 90, true},
	    {"tall flat", 640, 720, false}, {"tall gradient", 640, 720, true}};
	for (const Case& c : cases) {
		VD_BaseImage image;
		ASSERT_EQ(image.Allocate(c.width, c.height, 32), 0);
		// Flat: anti-aliased discs of one colour each on a plain ground, as frames of shapes are.
		std::mt19937 random(3);
		image.Fill(rgb_color {240, 224, 192, 255});
		for (int32_t disc = 0; disc < c.width * c.height / 2000; disc++) {
			const float cx = float(random() % uint32_t(c.width)),
			            cy = float(random() % uint32_t(c.height));
			const float radius = 8.0f + float(random() % 30);
			const uint32_t colour = random() & 0x00FFFFFFu;
			for (int32_t y = 0; y < c.height; y++) {
				for (int32_t x = 0; x < c.width; x++) {
					const float edge = radius - std::hypot(float(x) - cx, float(y) - cy);
					if (edge <= 0.0f)
						continue;
					const uint32_t a = uint32_t(std::min(edge, 1.0f) * 255.0f);
					uint32_t& at = Pixel(image, x, y);
					uint32_t mixed = 0xFF000000u;
					for (int32_t shift = 0; shift < 24; shift += 8)
						mixed |= ((((colour >> shift) & 0xFF) * a
						              + ((at >> shift) & 0xFF) * (255 - a))
						             / 255)
						    << shift;
					at = mixed;
				}
			}
		}
		for (int32_t y = 0; c.gradient && y < c.height; y++) {
			for (int32_t x = 0; x < c.width; x++) {
				Pixel(image, x, y) = 0xFF000000u | uint32_t((x * 255) / c.width) << 16
				    | uint32_t((y * 255) / c.height) << 8 | uint32_t(((x + y) * 97) & 0xFF);
			}
		}
		std::vector<uint8_t> chosen, none, perRow;
		PngOptions options;
		ASSERT_TRUE(EncodePng(*image.Buffer(), chosen, options)) << c.name;
		options.filter = PngFilter::kNone;
		ASSERT_TRUE(EncodePng(*image.Buffer(), none, options)) << c.name;
		options.filter = PngFilter::kAdaptiveRuns;
		ASSERT_TRUE(EncodePng(*image.Buffer(), perRow, options)) << c.name;
		EXPECT_EQ(chosen, c.gradient ? perRow : none) << c.name;
		EXPECT_EQ(chosen.size(), std::min(none.size(), perRow.size())) << c.name;
	}
}

// A bottom-up buffer (negative stride, data at the top row, the last in memory), as a window's
// image is: rows are read upwards through memory and none beyond the pixels.
TEST_F(PngWriterTest, BottomUpBuffersAreReadUpwards)
{
	constexpr int32_t kWidth = 5;
	constexpr int32_t kHeight = 3;
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(kWidth, kHeight, 32), 0);
	for (int32_t y = 0; y < kHeight; y++) {
		for (int32_t x = 0; x < kWidth; x++)
			Pixel(image, x, y) = 0xFF000000u | uint32_t(y * 40) << 16 | uint32_t(x * 50);
	}
	const VD_PixelBuffer& topDown = *image.Buffer();
	VD_PixelBuffer bottomUp = topDown;
	std::vector<uint8_t> flipped(size_t(topDown.rowBytes) * kHeight);
	for (int32_t y = 0; y < kHeight; y++) {
		std::copy_n(topDown.data + size_t(y) * size_t(topDown.rowBytes), topDown.rowBytes,
		    flipped.data() + size_t(kHeight - 1 - y) * size_t(topDown.rowBytes));
	}
	bottomUp.data = flipped.data() + size_t(kHeight - 1) * size_t(topDown.rowBytes);
	bottomUp.rowBytes = -topDown.rowBytes;
	const std::string path = fDir.File("bottomup.png");
	ASSERT_EQ(WritePngFile(path.c_str(), bottomUp), 0);

	VD_BaseImage back;
	ASSERT_EQ(ReadImageFile(path.c_str(), &back), 0);
	ASSERT_EQ(back.Width(), kWidth);
	ASSERT_EQ(back.Height(), kHeight);
	for (int32_t y = 0; y < kHeight; y++) {
		for (int32_t x = 0; x < kWidth; x++)
			EXPECT_EQ(Pixel(back, x, y), Pixel(image, x, y)) << x << "," << y;
	}

	// A stride shorter than a row is refused.
	VD_PixelBuffer narrow = topDown;
	narrow.rowBytes = -4;
	std::vector<uint8_t> bytes;
	EXPECT_FALSE(EncodePng(narrow, bytes, PngOptions()));
}

// Frames take this path through SaveImageFile; a sub-buffer's row stride is honoured.
TEST_F(PngWriterTest, SaveImageFileWritesThirtyTwoBitPngsThroughTheWriter)
{
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(40, 30, 32), 0);
	std::mt19937 random(7);
	FillRandom(image, random, false);
	const std::string path = fDir.File("saved.png");
	ASSERT_EQ(SaveImageFile(path.c_str(), &image), 0);
	const std::string direct = fDir.File("direct.png");
	ASSERT_EQ(WritePngFile(direct.c_str(), *image.Buffer()), 0);
	EXPECT_EQ(ReadBytes(path), ReadBytes(direct));

	VD_PixelBuffer part;
	ASSERT_EQ(image.Buffer()->SubBuffer(VD_Rect(5, 4, 24, 20), part, true), 0);
	const std::string partPath = fDir.File("part.png");
	ASSERT_EQ(WritePngFile(partPath.c_str(), part), 0);
	VD_BaseImage back;
	ASSERT_EQ(ReadImageFile(partPath.c_str(), &back), 0);
	ASSERT_EQ(back.Width(), 20);
	ASSERT_EQ(back.Height(), 17);
	for (int32_t y = 0; y < 17; y++) {
		for (int32_t x = 0; x < 20; x++)
			ASSERT_EQ(Pixel(back, x, y), Pixel(image, x + 5, y + 4)) << x << "," << y;
	}
}

// Noise packs poorly with the frame settings: the default writer falls back to the thorough
// setting and its file is the smaller; a flat picture keeps the fast setting.
TEST_F(PngWriterTest, PoorlyPackedPicturesAreEncodedAgainThoroughly)
{
	std::mt19937 random(11);
	VD_BaseImage noise;
	ASSERT_EQ(noise.Allocate(64, 64, 32), 0);
	FillRandom(noise, random, true);
	std::uniform_int_distribution<uint32_t> low(0, 3);
	for (int32_t y = 0; y < 64; y++) {
		for (int32_t x = 0; x < 64; x++)
			Pixel(noise, x, y) = 0xFF000000u | (uint32_t(x * 4) << 16) | (uint32_t(y * 4) << 8) | low(random);
	}
	std::vector<uint8_t> fast;
	std::vector<uint8_t> thorough;
	ASSERT_TRUE(EncodePng(*noise.Buffer(), fast));
	PngOptions options;
	options.filter = PngFilter::kAdaptive;
	options.level = 6;
	ASSERT_TRUE(EncodePng(*noise.Buffer(), thorough, options));
	ASSERT_LT(thorough.size(), fast.size());
	const std::string path = fDir.File("noise.png");
	ASSERT_EQ(WritePngFile(path.c_str(), *noise.Buffer()), 0);
	EXPECT_EQ(std::filesystem::file_size(path), thorough.size());

	VD_BaseImage flat;
	ASSERT_EQ(flat.Allocate(64, 64, 32), 0);
	flat.Fill(rgb_color {10, 20, 30, 255});
	ASSERT_TRUE(EncodePng(*flat.Buffer(), fast));
	ASSERT_EQ(WritePngFile(path.c_str(), *flat.Buffer()), 0);
	EXPECT_EQ(std::filesystem::file_size(path), fast.size());
}

// The bytes in memory are the file's, for flat and for poorly packed pictures alike.
TEST_F(PngWriterTest, EncodedFileBytesEqualTheWrittenFile)
{
	std::mt19937 random(5);
	for (bool noise : {false, true}) {
		VD_BaseImage image;
		ASSERT_EQ(image.Allocate(48, 40, 32), 0);
		FillRandom(image, random, noise);
		std::vector<uint8_t> bytes;
		ASSERT_TRUE(EncodePngFile(*image.Buffer(), bytes));
		const std::string path = fDir.File("same.png");
		ASSERT_EQ(WritePngFile(path.c_str(), *image.Buffer()), 0);
		const std::vector<char> written = ReadBytes(path);
		EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), bytes) << noise;
	}
	VD_BaseImage empty;
	std::vector<uint8_t> none;
	EXPECT_FALSE(EncodePngFile(*empty.Buffer(), none));
}

TEST_F(PngWriterTest, RefusesWhatItCannotWriteAndLeavesNoFile)
{
	VD_BaseImage grey;
	ASSERT_EQ(grey.Allocate(8, 8, 8), 0);
	std::vector<uint8_t> encoded;
	EXPECT_FALSE(EncodePng(*grey.Buffer(), encoded));
	EXPECT_FALSE(EncodePng(VD_PixelBuffer(), encoded));

	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(8, 8, 32), 0);
	EXPECT_EQ(WritePngFile(fDir.File("no/such/folder/x.png").c_str(), *image.Buffer()), -5);
	const std::string greyPath = fDir.File("grey.png");
	EXPECT_EQ(WritePngFile(greyPath.c_str(), *grey.Buffer()), -5);
	EXPECT_FALSE(std::filesystem::exists(greyPath));
}

} // namespace

// A frame copied as scanlines and filtered where it lies packs into the very bytes the buffer
// encodes to: flat pictures (no filter), gradients (chosen per row), noise (encoded again with
// every filter), small pictures judged whole, tall ones by bands, and a buffer loaded again after
// an encoding into the same memory.
TEST_F(PngWriterTest, ScanlinesEncodeToTheBuffersBytes)
{
	struct Case {
		const char* name;
		int32_t width;
		int32_t height;
		int32_t kind;
	};
	const Case cases[] = {{"small flat", 37, 29, 0}, {"tall flat", 301, 700, 0},
	    {"small gradient", 64, 48, 1}, {"tall gradient", 257, 640, 1}, {"noise", 64, 64, 2},
	    {"tall noise", 90, 600, 2}};
	const uint32_t seed = std::random_device()();
	std::printf("seed %u\n", seed);
	std::mt19937 random(seed);
	PngScanlines scanlines;
	for (const Case& c : cases) {
		VD_BaseImage image;
		ASSERT_EQ(image.Allocate(c.width, c.height, 32), 0);
		FillRandom(image, random, c.kind == 2);
		if (c.kind == 1)
			FillGradient(image);
		std::vector<uint8_t> expected;
		ASSERT_TRUE(EncodePngFile(*image.Buffer(), expected)) << c.name;
		for (int32_t round = 0; round < 2; round++) {
			ASSERT_TRUE(scanlines.Load(*image.Buffer())) << c.name;
			std::vector<uint8_t> bytes;
			ASSERT_TRUE(scanlines.EncodeFile(bytes)) << c.name;
			EXPECT_EQ(bytes, expected) << c.name << " round " << round;
			// The scanlines were filtered: they encode again only once loaded again.
			EXPECT_FALSE(scanlines.EncodeFile(bytes)) << c.name;
		}
	}
	const std::string path = fDir.File("scanlines.png");
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(40, 30, 32), 0);
	FillRandom(image, random, false);
	ASSERT_TRUE(scanlines.Load(*image.Buffer()));
	ASSERT_EQ(WritePngFile(path.c_str(), scanlines), 0);
	std::vector<uint8_t> expected;
	ASSERT_TRUE(EncodePngFile(*image.Buffer(), expected));
	const std::vector<char> written = ReadBytes(path);
	EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), expected);
	VD_BaseImage empty;
	EXPECT_FALSE(scanlines.Load(*empty.Buffer()));
	EXPECT_EQ(WritePngFile(path.c_str(), scanlines), kImageRefused);
}

// A buffer turned into scanlines in its own memory encodes to the buffer's bytes, for each kind
// of picture; a buffer whose memory has no room for the filter bytes, or whose rows are padded,
// is refused and left as it was.
TEST_F(PngWriterTest, BuffersEncodedInTheirOwnMemoryGiveTheSameBytes)
{
	const uint32_t seed = std::random_device()();
	std::printf("seed %u\n", seed);
	std::mt19937 random(seed);
	for (const int32_t kind : {0, 1, 2}) {
		for (const int32_t width : {1, 33, 301}) {
			const int32_t height = width == 301 ? 700 : 37;
			VD_BaseImage image;
			ASSERT_EQ(image.Allocate(width, height, 32), 0);
			FillRandom(image, random, kind == 2);
			if (kind == 1)
				FillGradient(image);
			std::vector<uint8_t> expected;
			ASSERT_TRUE(EncodePngFile(*image.Buffer(), expected));
			const size_t pixels = size_t(width) * size_t(height) * 4;
			std::vector<uint8_t> memory(pixels + size_t(height));
			std::memcpy(memory.data(), image.Pixels(), pixels);
			VD_PixelBuffer buffer = *image.Buffer();
			buffer.data = memory.data();
			PngScanlines scanlines;
			// One byte short of a filter byte per row.
			EXPECT_FALSE(scanlines.LoadInPlace(buffer, memory.size() - 1));
			EXPECT_EQ(std::memcmp(memory.data(), image.Pixels(), pixels), 0);
			ASSERT_TRUE(scanlines.LoadInPlace(buffer, memory.size()));
			std::vector<uint8_t> bytes;
			ASSERT_TRUE(scanlines.EncodeFile(bytes));
			EXPECT_EQ(bytes, expected) << "kind " << kind << " width " << width;
		}
	}
	VD_BaseImage padded;
	ASSERT_EQ(padded.Allocate(8, 8, 32), 0);
	VD_PixelBuffer rows = *padded.Buffer();
	rows.width = 7;
	PngScanlines scanlines;
	EXPECT_FALSE(scanlines.LoadInPlace(rows, 1024));
}
