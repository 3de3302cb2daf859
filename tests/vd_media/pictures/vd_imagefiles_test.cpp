#include "vd_media/pictures/vd_imagefiles.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

#include "vd_media/media/image_tool.h"
#include "vd_media/media/media_temp_dir.h"
#include "vd_media/media/psd_test_util.h"
#include "support/hostile_files.h"
#include "support/skip_missing.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_media/wall/vd_decoderpool.h"
#include "vd_media/wall/vd_imagedecodewall.h"
#include "vd_media/media/vd_unloadablemedia.h"

namespace {

class ImageFilesTest : public testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }

	MediaTempDir fDir;
};

int Channel(uint32_t pixel, int shift)
{
	return static_cast<int>((pixel >> shift) & 0xFF);
}

// Every channel within tolerance.
::testing::AssertionResult PixelNear(uint32_t actual, uint32_t expected, int tolerance)
{
	for (int shift = 0; shift < 32; shift += 8) {
		if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > tolerance)
			return ::testing::AssertionFailure()
			    << std::hex << "0x" << actual << " is not near 0x" << expected;
	}
	return ::testing::AssertionSuccess();
}

// Distinct colours and alphas (0, translucent, opaque) in every pixel.
void MakePattern(VD_BaseImage& image, int32_t width, int32_t height, bool withAlpha)
{
	ASSERT_EQ(image.Allocate(width, height, 32), 0);
	for (int32_t y = 0; y < height; y++) {
		for (int32_t x = 0; x < width; x++) {
			const uint32_t alpha = withAlpha ? (x == 0 ? 0u : (x == 1 ? 128u : 255u)) : 255u;
			// A gentle gradient, so lossy coders stay close.
			const uint32_t red = uint32_t(100 + x * 12);
			const uint32_t green = uint32_t(60 + y * 15);
			const uint32_t blue = uint32_t(140 + (x + y) * 4);
			SetPixel(image, x, y, (alpha << 24) | (red << 16) | (green << 8) | blue);
		}
	}
}

TEST(ImageFormatTest, ExtensionsMapToFreeImageFormats)
{
	const struct {
		const char* path;
		int32_t format;
	} cases[] = {
	    {"a.png", 13},
	    {"a.jpg", 2},
	    {"a.jpeg", 2},
	    {"/d/PHOTO.JPG", 2},
	    {"a.bmp", 0},
	    {"a.tga", 17},
	    {"a.tif", 18},
	    {"a.TIFF", 18},
	    {"a.webp", 35},
	    {"a.exr", 29},
	    {"a.psd", 20},
	    {"a.gif", -1},
	    {"a.GIF", -1},
	    {"noext", -1},
	    {"dir.png/file", -1},
	    {"", -1},
	};
	for (const auto& c : cases)
		EXPECT_EQ(ImageFormatForPath(c.path), c.format) << c.path;
}

TEST(ImageFormatTest, KeepsAlphaOnlyForAlphaFormats)
{
	for (const char* path : {"a.png", "a.tga", "a.tif", "a.TIFF", "a.webp"})
		EXPECT_TRUE(ImageFormatKeepsAlpha(path)) << path;
	for (const char* path : {"a.jpg", "a.jpeg", "a.bmp", "a.exr", "a.psd", "a.gif", "a"})
		EXPECT_FALSE(ImageFormatKeepsAlpha(path)) << path;
}

TEST_F(ImageFilesTest, FilterAndSaveFormatLists)
{
	EXPECT_STREQ(ImageFileFilter().Buffer(),
	    "*.png;*.jpg;*.jpeg;*.bmp;*.tga;*.webp;*.gif;*.tif;*.tiff;*.exr;*.psd");
	ASSERT_EQ(SaveFormatCount(), 6);
	const char* extensions[] = {"png", "jpg", "bmp", "tga", "tif", "webp"};
	const char* names[] = {"PNG", "JPEG", "BMP", "Targa", "TIFF", "WebP"};
	for (int32_t i = 0; i < 6; i++) {
		EXPECT_STREQ(SaveFormatExtension(i), extensions[i]);
		EXPECT_STREQ(SaveFormatName(i), names[i]);
	}
}

struct RoundTripCase {
	const char* extension;
	FREE_IMAGE_FORMAT format;
	// Largest channel difference accepted for colours (lossy formats).
	int tolerance;
};

class ImageRoundTripTest : public ImageFilesTest,
                           public testing::WithParamInterface<RoundTripCase> { };

TEST_P(ImageRoundTripTest, SavedImageReadsBack)
{
	const RoundTripCase& c = GetParam();
	if (!FreeImage_FIFSupportsWriting(c.format))
		GTEST_SKIP() << "FreeImage cannot write " << c.extension << " here";
	const std::string path = fDir.File(std::string("round.") + c.extension);
	const bool keepsAlpha = ImageFormatKeepsAlpha(path.c_str());

	VD_BaseImage original;
	MakePattern(original, 7, 5, keepsAlpha);
	ASSERT_EQ(SaveImageFile(path.c_str(), &original), 0);

	VD_BaseImage read;
	ASSERT_EQ(ReadImageFile(path.c_str(), &read), 0);
	ASSERT_EQ(read.Width(), 7);
	ASSERT_EQ(read.Height(), 5);
	ASSERT_EQ(read.Depth(), 32);
	for (int32_t y = 0; y < 5; y++) {
		for (int32_t x = 0; x < 7; x++) {
			const uint32_t expected = PixelAt(original, x, y);
			const uint32_t actual = PixelAt(read, x, y);
			EXPECT_EQ(actual >> 24, expected >> 24) << c.extension << " alpha at " << x << "," << y;
			// A fully transparent pixel's colour need not survive.
			if ((expected >> 24) != 0) {
				EXPECT_TRUE(PixelNear(actual | 0xFF000000, expected | 0xFF000000, c.tolerance))
				    << c.extension << " at " << x << "," << y;
			}
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageRoundTripTest,
    testing::Values(RoundTripCase {"png", FIF_PNG, 0}, RoundTripCase {"tga", FIF_TARGA, 0},
        RoundTripCase {"tif", FIF_TIFF, 0}, RoundTripCase {"bmp", FIF_BMP, 0},
        RoundTripCase {"jpg", FIF_JPEG, 20}, RoundTripCase {"webp", FIF_WEBP, 16}),
    [](const testing::TestParamInfo<RoundTripCase>& info) {
	    return std::string(info.param.extension);
    });

TEST_F(ImageFilesTest, ExrKeepsSizeAndColourOrder)
{
	if (!FreeImage_FIFSupportsWriting(FIF_EXR))
		GTEST_SKIP() << "FreeImage cannot write exr here";
	const std::string path = fDir.File("colour.exr");
	VD_BaseImage original;
	MakeSolid(original, 6, 4, 0xFFE02010);
	ASSERT_EQ(SaveImageFile(path.c_str(), &original), 0);
	VD_BaseImage read;
	ASSERT_EQ(ReadImageFile(path.c_str(), &read), 0);
	ASSERT_EQ(read.Width(), 6);
	ASSERT_EQ(read.Height(), 4);
	const uint32_t pixel = PixelAt(read, 2, 2);
	EXPECT_EQ(pixel >> 24, 0xFFu);
	// Tone mapping changes the levels but a red image must stay red, not turn grey.
	EXPECT_GT(Channel(pixel, 16), Channel(pixel, 8));
	EXPECT_GT(Channel(pixel, 8), Channel(pixel, 0) - 1);
	EXPECT_GT(Channel(pixel, 16), Channel(pixel, 0));
}

TEST_F(ImageFilesTest, ExrStoresColoursAndAlphaAsFloats)
{
	if (!FreeImage_FIFSupportsWriting(FIF_EXR))
		GTEST_SKIP() << "FreeImage cannot write exr here";
	const std::string path = fDir.File("alpha.exr");
	VD_BaseImage original;
	MakePattern(original, 7, 5, true);
	ASSERT_EQ(SaveImageFile(path.c_str(), &original), 0);

	std::unique_ptr<FIBITMAP, decltype(&FreeImage_Unload)> bitmap(
	    FreeImage_Load(FIF_EXR, path.c_str(), 0), &FreeImage_Unload);
	ASSERT_NE(bitmap, nullptr);
	ASSERT_EQ(FreeImage_GetImageType(bitmap.get()), FIT_RGBAF);
	ASSERT_EQ(FreeImage_GetWidth(bitmap.get()), 7u);
	ASSERT_EQ(FreeImage_GetHeight(bitmap.get()), 5u);
	for (int32_t y = 0; y < 5; y++) {
		// FreeImage keeps the bottom row first.
		const auto* row
		    = reinterpret_cast<const FIRGBAF*>(FreeImage_GetScanLine(bitmap.get(), 4 - y));
		for (int32_t x = 0; x < 7; x++) {
			const uint32_t expected = PixelAt(original, x, y);
			const FIRGBAF& p = row[x];
			EXPECT_NEAR(p.alpha, Channel(expected, 24) / 255.0f, 1e-3f) << x << "," << y;
			EXPECT_NEAR(p.red, Channel(expected, 16) / 255.0f, 1e-3f) << x << "," << y;
			EXPECT_NEAR(p.green, Channel(expected, 8) / 255.0f, 1e-3f) << x << "," << y;
			EXPECT_NEAR(p.blue, Channel(expected, 0) / 255.0f, 1e-3f) << x << "," << y;
		}
	}
	// The table still says exr is not a format to pick for keeping transparency.
	EXPECT_FALSE(ImageFormatKeepsAlpha(path.c_str()));
}

TEST_F(ImageFilesTest, JpegDropsAlpha)
{
	const std::string path = fDir.File("alpha.jpg");
	VD_BaseImage original;
	MakeSolid(original, 8, 8, 0x40808080);
	ASSERT_EQ(SaveImageFile(path.c_str(), &original), 0);
	VD_BaseImage read;
	ASSERT_EQ(ReadImageFile(path.c_str(), &read), 0);
	EXPECT_EQ(PixelAt(read, 3, 3) >> 24, 0xFFu);
}

TEST_F(ImageFilesTest, UpperCaseExtensionReadsAsItsFormat)
{
	const std::string path = fDir.File("PHOTO.JPG");
	VD_BaseImage original;
	MakeSolid(original, 4, 4, 0xFF3060C0);
	ASSERT_EQ(SaveImageFile(path.c_str(), &original), 0);
	VD_BaseImage read;
	ASSERT_EQ(ReadImageFile(path.c_str(), &read), 0);
	EXPECT_TRUE(PixelNear(PixelAt(read, 1, 1), 0xFF3060C0, 8));
}

TEST_F(ImageFilesTest, FailuresGiveTheirCodes)
{
	VD_BaseImage image;
	MakeSolid(image, 2, 2, 0xFFFFFFFF);
	ASSERT_EQ(SaveImageFile(fDir.File("ok.png").c_str(), &image), 0);
	fDir.Write("anim.gif", "GIF89a");
	fDir.Write("bad.png", "\x89PNG\r\n\x1a\nthis is no image at all");
	fDir.Write("empty.png", "");

	EXPECT_EQ(SaveImageFile(fDir.File("out.gif").c_str(), &image), -8);
	EXPECT_EQ(ReadImageFile(fDir.File("anim.gif").c_str(), &image), -8);
	EXPECT_EQ(LoadImageFile(fDir.File("anim.gif").c_str(), &image, 0, false, nullptr, false), -8);
	EXPECT_EQ(LoadImageFile(fDir.File("bad.png").c_str(), &image, 0, false, nullptr, false), -5);
	EXPECT_EQ(LoadImageFile(fDir.File("empty.png").c_str(), &image, 0, false, nullptr, false), -5);
	EXPECT_EQ(
	    LoadImageFile(fDir.File("missing.png").c_str(), &image, 0, false, nullptr, false), -6);
	EXPECT_EQ(LoadImageFile(fDir.File("").c_str(), &image, 0, false, nullptr, false), -6);
	// A layer-reference path passes the existence test and fails on opening.
	EXPECT_EQ(
	    LoadImageFile(fDir.File("missing.psd*1|2|a*").c_str(), &image, 0, false, nullptr, false),
	    -5);

	VD_BaseImage empty;
	EXPECT_EQ(SaveImageFile(fDir.File("empty-out.png").c_str(), &empty), -5);
	// A save that cannot create its file is not reported as done.
	EXPECT_EQ(SaveImageFile(fDir.File("no/such/folder/x.png").c_str(), &image), -5);
}

// A 2 x 1 uncompressed little-endian RGBA TIFF whose alpha is declared associated.
std::string AssociatedAlphaTiff(const std::string& pixels)
{
	std::string out = "II";
	const auto u16 = [&out](uint32_t v) {
		out.push_back(char(v & 0xFF));
		out.push_back(char((v >> 8) & 0xFF));
	};
	const auto u32 = [&u16](uint32_t v) {
		u16(v & 0xFFFF);
		u16(v >> 16);
	};
	const auto entry = [&](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
		u16(tag);
		u16(type);
		u32(count);
		u32(value);
	};
	u16(42);
	u32(8);
	constexpr uint32_t kEntries = 11;
	constexpr uint32_t kBitsOffset = 8 + 2 + kEntries * 12 + 4;
	constexpr uint32_t kPixelsOffset = kBitsOffset + 8;
	u16(kEntries);
	entry(256, 3, 1, 2);
	entry(257, 3, 1, 1);
	entry(258, 3, 4, kBitsOffset);
	entry(259, 3, 1, 1);
	entry(262, 3, 1, 2);
	entry(273, 4, 1, kPixelsOffset);
	entry(277, 3, 1, 4);
	entry(278, 3, 1, 1);
	entry(279, 4, 1, uint32_t(pixels.size()));
	entry(284, 3, 1, 1);
	entry(338, 3, 1, 1);
	u32(0);
	for (int i = 0; i < 4; i++)
		u16(8);
	return out + pixels;
}

TEST_F(ImageFilesTest, TiffWithAssociatedAlphaReadsStraight)
{
	// RGBA bytes: premultiplied (100, 50, 25) at alpha 128, then an opaque pixel.
	fDir.Write(
	    "assoc.tif", AssociatedAlphaTiff(std::string("\x64\x32\x19\x80\x0A\x14\x1E\xFF", 8)));
	VD_BaseImage image;
	ASSERT_EQ(ReadImageFile(fDir.File("assoc.tif").c_str(), &image), 0);
	ASSERT_EQ(image.Width(), 2);
	EXPECT_TRUE(PixelNear(PixelAt(image, 0, 0), 0x80C76432, 1));
	EXPECT_EQ(PixelAt(image, 1, 0), 0xFF0A141Eu);
}

TEST_F(ImageFilesTest, SixteenBitFilesAreConvertedToEightBits)
{
	const struct {
		const char* name;
		std::vector<std::string> arguments;
	} cases[] = {
	    {"rgb48.png", {"-size", "3x2", "xc:rgb(200,100,50)", "-depth", "16"}},
	    {"grey16.png", {"-size", "3x2", "xc:gray(50%)", "-depth", "16", "-type", "Grayscale"}},
	};
	for (const auto& c : cases) {
		const std::string path = fDir.File(c.name);
		std::vector<std::string> command = {"convert"};
		command.insert(command.end(), c.arguments.begin(), c.arguments.end());
		command.push_back(path);
		if (!RunImageTool(command, fDir.File("out.txt")))
			KOVO_SKIP_MISSING() << "ImageMagick convert is not available";
		VD_BaseImage image;
		ASSERT_EQ(ReadImageFile(path.c_str(), &image), 0) << c.name;
		ASSERT_EQ(image.Width(), 3) << c.name;
		ASSERT_EQ(image.Height(), 2) << c.name;
		const uint32_t pixel = PixelAt(image, 2, 1);
		EXPECT_EQ(pixel >> 24, 0xFFu) << c.name;
		EXPECT_GT(Channel(pixel, 16), 0) << c.name;
		if (std::string(c.name) == "rgb48.png") {
			EXPECT_GT(Channel(pixel, 16), Channel(pixel, 8));
			EXPECT_GT(Channel(pixel, 8), Channel(pixel, 0));
		} else {
			EXPECT_EQ(Channel(pixel, 16), Channel(pixel, 8));
			EXPECT_EQ(Channel(pixel, 8), Channel(pixel, 0));
		}
	}
}

// Sixteen-bit pixels of random values, with alpha and without, in rows of odd and even count:
// read whole, each pixel is what the image library's own conversion makes of it; scaled down as
// they are read, they are the whole image scaled.
TEST_F(ImageFilesTest, SixteenBitPixelsReadAsTheImageLibraryConvertsThem)
{
	const unsigned seed = testing::UnitTest::GetInstance()->random_seed();
	std::printf("seed %u\n", seed);
	std::srand(seed);
	const struct {
		FREE_IMAGE_TYPE type;
		int32_t width;
		int32_t height;
		FREE_IMAGE_FORMAT format;
		const char* name;
	} cases[] = {
	    {FIT_RGBA16, 37, 23, FIF_TIFF, "rgba.tif"},
	    {FIT_RGBA16, 20, 41, FIF_PNG, "rgba.png"},
	    {FIT_RGB16, 33, 18, FIF_TIFF, "rgb.tif"},
	    {FIT_RGB16, 17, 40, FIF_PNG, "rgb.png"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		std::unique_ptr<FIBITMAP, void (*)(FIBITMAP*)> bitmap(
		    FreeImage_AllocateT(c.type, c.width, c.height), &FreeImage_Unload);
		ASSERT_NE(bitmap, nullptr);
		const unsigned channels = c.type == FIT_RGBA16 ? 4 : 3;
		for (int32_t y = 0; y < c.height; y++) {
			auto* values = reinterpret_cast<uint16_t*>(FreeImage_GetScanLine(bitmap.get(), y));
			for (unsigned i = 0; i < unsigned(c.width) * channels; i++)
				values[i] = uint16_t(std::rand());
		}
		const std::string path = fDir.File(c.name);
		ASSERT_TRUE(FreeImage_Save(c.format, bitmap.get(), path.c_str(), 0));

		// The library's conversion of what it reads back, rows top first: each channel's high
		// byte. A TIFF's samples are rounded to 8 bits instead, as the common TIFF readers
		// round them, with its straight alpha kept as it stands.
		std::unique_ptr<FIBITMAP, void (*)(FIBITMAP*)> read(
		    FreeImage_Load(c.format, path.c_str(), 0), &FreeImage_Unload);
		ASSERT_NE(read, nullptr);
		ASSERT_EQ(FreeImage_GetImageType(read.get()), c.type);
		std::unique_ptr<FIBITMAP, void (*)(FIBITMAP*)> converted(
		    FreeImage_ConvertTo32Bits(read.get()), &FreeImage_Unload);
		ASSERT_NE(converted, nullptr);
		VD_BaseImage expected;
		ASSERT_EQ(expected.Allocate(c.width, c.height, 32), 0);
		FreeImage_ConvertToRawBits(expected.Buffer()->data, converted.get(),
		    expected.Buffer()->rowBytes, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, TRUE);
		if (c.format == FIF_TIFF) {
			const auto rounded = [](uint32_t value) { return (value * 255 + 32767) / 65535; };
			for (int32_t y = 0; y < c.height; y++) {
				// The bitmap's rows go bottom first.
				const auto* values = reinterpret_cast<const uint16_t*>(
				    FreeImage_GetScanLine(read.get(), c.height - 1 - y));
				auto* out = reinterpret_cast<uint32_t*>(
				    expected.Buffer()->data + ptrdiff_t(y) * expected.Buffer()->rowBytes);
				for (int32_t x = 0; x < c.width; x++) {
					const uint16_t* v = values + size_t(x) * channels;
					// FreeImage keeps red first in 16-bit pixels.
					out[x] = (channels == 4 ? rounded(v[3]) : 255u) << 24 | rounded(v[0]) << 16
					    | rounded(v[1]) << 8 | rounded(v[2]);
				}
			}
		}

		VD_BaseImage whole;
		ASSERT_EQ(ReadImageFile(path.c_str(), &whole), 0);
		ASSERT_EQ(whole.Width(), c.width);
		ASSERT_EQ(whole.Height(), c.height);
		int32_t differ = 0;
		for (int32_t y = 0; y < c.height; y++) {
			for (int32_t x = 0; x < c.width; x++)
				differ += PixelAt(whole, x, y) != PixelAt(expected, x, y) ? 1 : 0;
		}
		EXPECT_EQ(differ, 0);

		VD_BaseImage kept;
		ASSERT_EQ(LoadImageFile(path.c_str(), &kept, 16, false, nullptr, false), 0);
		const int32_t keptWidth = kept.Width();
		const int32_t keptHeight = kept.Height();
		EXPECT_EQ(std::max(keptWidth, keptHeight), 16);
		VD_BaseImage scaled;
		ASSERT_EQ(scaled.Allocate(keptWidth, keptHeight, 32), 0);
		expected.Buffer()->BlitScaled(*scaled.Buffer(), 0, 0, keptWidth, keptHeight, true);
		differ = 0;
		for (int32_t y = 0; y < keptHeight; y++) {
			for (int32_t x = 0; x < keptWidth; x++)
				differ += PixelAt(kept, x, y) != PixelAt(scaled, x, y) ? 1 : 0;
		}
		EXPECT_EQ(differ, 0);
	}
}

TEST_F(ImageFilesTest, CompanionIsLoadedBesideTheImage)
{
	VD_BaseImage low;
	MakeSolid(low, 4, 3, 0xFFFF0000);
	VD_BaseImage high;
	MakeSolid(high, 8, 6, 0xFF0000FF);
	ASSERT_EQ(SaveImageFile(fDir.File("tool.png").c_str(), &low), 0);
	ASSERT_EQ(SaveImageFile(fDir.File("tool@2x.png").c_str(), &high), 0);

	VD_BaseImage image;
	ASSERT_EQ(LoadImageFile(fDir.File("tool.png").c_str(), &image, 0, false, nullptr, false), 0);
	EXPECT_EQ(image.Width(), 4);
	EXPECT_EQ(PixelAt(image, 0, 0), 0xFFFF0000u);
	VD_BaseImage* companion = image.HiResImage();
	ASSERT_NE(companion, nullptr);
	EXPECT_EQ(companion->Width(), 8);
	EXPECT_EQ(companion->Height(), 6);
	EXPECT_EQ(PixelAt(*companion, 7, 5), 0xFF0000FFu);
	EXPECT_EQ(image.Buffer()->hiRes, companion->Buffer());

	// The companion itself is never looked for beside a companion-less file.
	VD_BaseImage plain;
	ASSERT_EQ(LoadImageFile(fDir.File("tool@2x.png").c_str(), &plain, 0, false, nullptr, false), 0);
	EXPECT_EQ(plain.HiResImage(), nullptr);

	// A down-scaled image ends without companion.
	VD_BaseImage scaled;
	ASSERT_EQ(LoadImageFile(fDir.File("tool.png").c_str(), &scaled, 2, false, nullptr, false), 0);
	EXPECT_EQ(scaled.Width(), 2);
	EXPECT_EQ(scaled.HiResImage(), nullptr);
	EXPECT_EQ(scaled.Buffer()->hiRes, nullptr);
}

TEST_F(ImageFilesTest, MaxSizeScalesTheLongerSideDown)
{
	const struct {
		int32_t width, height, maxSize, expectedWidth, expectedHeight;
	} cases[] = {
	    {400, 300, 100, 100, 75},
	    {300, 400, 100, 75, 100},
	    {1000, 1, 100, 100, 1},
	    {1, 1000, 100, 1, 100},
	    {50, 40, 100, 50, 40},
	    {50, 40, 0, 50, 40},
	    {3, 2, 2, 2, 1},
	};
	for (const auto& c : cases) {
		const std::string path = fDir.File("size.png");
		VD_BaseImage source;
		MakeSolid(source, c.width, c.height, 0xFF20A040);
		ASSERT_EQ(SaveImageFile(path.c_str(), &source), 0);
		VD_BaseImage image;
		ASSERT_EQ(LoadImageFile(path.c_str(), &image, c.maxSize, false, nullptr, false), 0);
		EXPECT_EQ(image.Width(), c.expectedWidth) << c.width << "x" << c.height;
		EXPECT_EQ(image.Height(), c.expectedHeight) << c.width << "x" << c.height;
		EXPECT_TRUE(PixelNear(PixelAt(image, 0, 0), 0xFF20A040, 1));
	}
}

TEST_F(ImageFilesTest, BleedingColoursOnlyTransparentNeighbours)
{
	// Row 0: red, clear, clear, clear; row 1: blue, clear, clear, clear.
	VD_BaseImage source;
	MakeSolid(source, 4, 2, 0x00123456);
	SetPixel(source, 0, 0, 0xFFFF0000);
	SetPixel(source, 0, 1, 0x800000FF);
	const std::string path = fDir.File("bleed.png");
	ASSERT_EQ(SaveImageFile(path.c_str(), &source), 0);

	VD_BaseImage plain;
	ASSERT_EQ(LoadImageFile(path.c_str(), &plain, 0, false, nullptr, false), 0);
	EXPECT_EQ(PixelAt(plain, 1, 0), 0x00123456u);

	VD_BaseImage image;
	ASSERT_EQ(LoadImageFile(path.c_str(), &image, 0, true, nullptr, false), 0);
	EXPECT_EQ(PixelAt(image, 0, 0), 0xFFFF0000u);
	EXPECT_EQ(PixelAt(image, 0, 1), 0x800000FFu);
	// Red and blue neighbours average to 127.5, rounded up.
	EXPECT_EQ(PixelAt(image, 1, 0), 0x00800080u);
	EXPECT_EQ(PixelAt(image, 1, 1), 0x00800080u);
	// Coloured pixels keep alpha 0 and never feed farther pixels.
	EXPECT_EQ(PixelAt(image, 2, 0), 0x00123456u);
	EXPECT_EQ(PixelAt(image, 3, 1), 0x00123456u);
}

// A scaled image is bled at the size kept. Its alpha and its visible pixels are those of the
// full-size image bled and then scaled, as before: the smoothed scale-down never takes a clear
// pixel's colour into a visible one. Its clear pixels beside visible ones take those neighbours'
// colour, also where their full-size sources lay too far from the shape to be bled.
TEST_F(ImageFilesTest, AScaledImageIsBledAtTheSizeKept)
{
	VD_BaseImage source;
	MakeSolid(source, 48, 36, 0x00000000);
	for (int32_t y = 0; y < 36; y++) {
		for (int32_t x = 0; x < 48; x++) {
			const int32_t dx = x - 20;
			const int32_t dy = y - 17;
			const int32_t distance = dx * dx + dy * dy;
			const uint32_t colour = uint32_t(40 + x * 4) << 16 | uint32_t(200 - y * 5) << 8 | 90;
			if (distance < 100)
				SetPixel(source, x, y, 0xFF000000 | colour);
			else if (distance < 160)
				SetPixel(source, x, y, 0x60000000 | colour);
		}
	}
	SetPixel(source, 45, 2, 0xFF2040E0);
	const std::string path = fDir.File("shapes.png");
	ASSERT_EQ(SaveImageFile(path.c_str(), &source), 0);

	VD_BaseImage kept;
	ASSERT_EQ(LoadImageFile(path.c_str(), &kept, 12, true, nullptr, false), 0);
	ASSERT_EQ(kept.Width(), 12);
	ASSERT_EQ(kept.Height(), 9);
	// The full-size image bled, then scaled as the loader scales.
	VD_BaseImage full;
	ASSERT_EQ(LoadImageFile(path.c_str(), &full, 0, true, nullptr, false), 0);
	VD_BaseImage before;
	ASSERT_EQ(before.Allocate(12, 9, 32), 0);
	full.Buffer()->BlitScaled(*before.Buffer(), 0, 0, 12, 9, true);
	// The scaled image as read, bled.
	VD_BaseImage bledAfter;
	ASSERT_EQ(LoadImageFile(path.c_str(), &bledAfter, 12, false, nullptr, false), 0);
	bledAfter.Buffer()->BleedIntoTransparent();

	int32_t visible = 0;
	int32_t clearBesideVisible = 0;
	for (int32_t y = 0; y < 9; y++) {
		for (int32_t x = 0; x < 12; x++) {
			const uint32_t pixel = PixelAt(kept, x, y);
			EXPECT_EQ(pixel >> 24, PixelAt(before, x, y) >> 24) << x << "," << y;
			if (pixel >> 24 != 0) {
				visible++;
				EXPECT_EQ(pixel, PixelAt(before, x, y)) << x << "," << y;
			} else if (pixel != 0) {
				clearBesideVisible++;
			}
			EXPECT_EQ(pixel, PixelAt(bledAfter, x, y)) << x << "," << y;
		}
	}
	EXPECT_GT(visible, 10);
	EXPECT_GT(clearBesideVisible, 10);
}

// A 662-byte TIFF of 16 bits a channel with alpha, claiming 520 x 65,286 pixels whose one strip
// holds what the file holds: refused with why before the 34 million pixels are allocated (it was
// shown as a picture of zeros). The reference reader refuses it too.
TEST_F(ImageFilesTest, ATallTiffWhoseDataCannotFillItIsRefused)
{
	const std::string path = (std::filesystem::path(KOVO_TESTS_SOURCE) / "vd_media/data"
	    / "tall-transparent-64bit.tif")
	                             .string();
	VD_BaseImage image;
	ClearLastUnloadableMediaReason();
	EXPECT_EQ(LoadImageFile(path.c_str(), &image, 1024, true, nullptr, false), -5);
	EXPECT_FALSE(image.HasPixels());
	const std::string why = LastUnloadableMediaReason();
	EXPECT_NE(why.find("bytes fewer than the 271589760 its 520 x 65286 pixels need"),
	    std::string::npos)
	    << why;
}

TEST_F(ImageFilesTest, PhotoshopLayerIsReadThroughItsReference)
{
	// A 2 x 2 canvas with one opaque green layer named "Face".
	PsdTestFile file;
	file.width = 2;
	file.height = 2;
	PsdTestLayer layer;
	layer.bottom = 2;
	layer.right = 2;
	layer.name = "Face";
	layer.channels = {RawChannel(3, std::string(4, '\xFF')), RawChannel(0, std::string(4, '\0')),
	    RawChannel(1, std::string(4, '\xFF')), RawChannel(2, std::string(4, '\0'))};
	file.layers.push_back(layer);
	file.mergedData = std::string(12, '\x40');
	fDir.Write("a.psd", BuildPsd(file));

	VD_BaseImage image;
	const std::string path = fDir.File("a.psd") + "*0|-2|Face*";
	ASSERT_EQ(LoadImageFile(path.c_str(), &image, 0, false, nullptr, false), 0);
	ASSERT_GE(image.Width(), 2);
	EXPECT_EQ(PixelAt(image, 0, 0), 0xFF00FF00u);

	// The caller's reference follows the layer: a stale index and name resolve by path.
	VD_String reference("5|-2|Face");
	VD_BaseImage byReference;
	ASSERT_EQ(
	    LoadImageFile(fDir.File("a.psd").c_str(), &byReference, 0, false, &reference, false), 0);
	EXPECT_EQ(PixelAt(byReference, 0, 0), 0xFF00FF00u);
	EXPECT_STREQ(reference.Buffer(), "0|-2|Face");
}

// The formats a file of ours is written in and ImageMagick reads, and the reverse.
const char* const kToolFormats[] = {"png", "jpg", "bmp", "tga", "tif", "webp"};

TEST_F(ImageFilesTest, WrittenFilesOpenInImageMagick)
{
	for (const char* extension : kToolFormats) {
		const std::string path = fDir.File(std::string("ours.") + extension);
		const bool keepsAlpha = ImageFormatKeepsAlpha(path.c_str());
		VD_BaseImage image;
		MakePattern(image, 7, 5, keepsAlpha);
		ASSERT_EQ(SaveImageFile(path.c_str(), &image), 0) << extension;

		const std::string output = fDir.File("identify.txt");
		if (!RunImageTool({"identify", "-version"}, output))
			KOVO_SKIP_MISSING() << "ImageMagick identify is not available";
		ASSERT_TRUE(RunImageTool({"identify", "-format", "%w %h %z %[channels]", path}, output))
		    << extension;
		const std::string text = ReadWholeFile(output);
		// Width, height, bits per channel, then the channel set ("srgb", "srgba", ...).
		EXPECT_EQ(text.substr(0, 7), "7 5 8 s") << extension << ": " << text;
		if (keepsAlpha) {
			EXPECT_EQ(text.back(), 'a') << extension << ": " << text;
		}
	}
}

TEST_F(ImageFilesTest, ImageMagickFilesLoad)
{
	for (const char* extension : kToolFormats) {
		const std::string path = fDir.File(std::string("theirs.") + extension);
		// FreeImage reads only the classic bitmap header, not the V4/V5 ones ImageMagick writes
		// by default.
		const std::string target = std::string(extension) == "bmp" ? "BMP3:" + path : path;
		if (!RunImageTool({"convert", "-size", "7x5", "gradient:", target}, fDir.File("out.txt")))
			KOVO_SKIP_MISSING() << "ImageMagick convert is not available";
		VD_BaseImage image;
		ASSERT_EQ(ReadImageFile(path.c_str(), &image), 0) << extension;
		EXPECT_EQ(image.Width(), 7) << extension;
		EXPECT_EQ(image.Height(), 5) << extension;
		EXPECT_EQ(image.Depth(), 32) << extension;
		// The gradient runs from white at the top to black at the bottom. ImageMagick stores a
		// targa's rows top first while its header says bottom first; the program (like other
		// readers) follows the header, so only the contrast is checked there.
		const uint32_t top = PixelAt(image, 3, 0);
		const uint32_t bottom = PixelAt(image, 3, 4);
		EXPECT_EQ(top >> 24, 0xFFu) << extension;
		if (std::string(extension) == "tga")
			EXPECT_GT(std::abs(Channel(top, 8) - Channel(bottom, 8)), 128) << extension;
		else
			EXPECT_GT(Channel(top, 8), Channel(bottom, 8) + 128) << extension;
	}
}

// A PNG chunk: length, type, data and checksum.
std::string PngChunk(const std::string& type, const std::string& data)
{
	uint32_t crc = 0xFFFFFFFFu;
	for (const char c : type + data) {
		crc ^= uint8_t(c);
		for (int bit = 0; bit < 8; bit++)
			crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
	}
	std::string out;
	PutU32(out, uint32_t(data.size()));
	out += type + data;
	PutU32(out, crc ^ 0xFFFFFFFFu);
	return out;
}

// A PNG of signature, header and end chunks only, declaring the given size.
std::string PngHeaderOnly(uint32_t width, uint32_t height)
{
	std::string header;
	PutU32(header, width);
	PutU32(header, height);
	header += std::string("\x08\x06\x00\x00\x00", 5);
	return "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", header)
	    + PngChunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8))
	    + PngChunk("IEND", "");
}

TEST_F(ImageFilesTest, SizeOverTheLimitIsRefusedBeforeDecoding)
{
	fDir.Write("huge.png", PngHeaderOnly(65535, 65535));
	PsdTestFile psd;
	psd.width = 65535;
	psd.height = 65535;
	fDir.Write("huge.psd", BuildPsd(psd));
	VD_BaseImage image;
	for (const char* name : {"huge.png", "huge.psd"}) {
		SCOPED_TRACE(name);
		EXPECT_EQ(ReadImageFile(fDir.File(name).c_str(), &image), -5);
		EXPECT_EQ(LoadImageFile(fDir.File(name).c_str(), &image, 0, false, nullptr, false), -5);
	}
	EXPECT_FALSE(image.HasPixels());
	// Within the limit the same header only fails on its missing pixels, not its size.
	fDir.Write("small.png", PngHeaderOnly(4, 4));
	EXPECT_NE(ReadImageFile(fDir.File("small.png").c_str(), &image), -1);
}

// A run-length Targa file: the 18-byte header (top-left origin), a colour map for the
// colour-mapped kind, then the packets as given.
std::string ImageFilesRleTarga(uint8_t imageType, uint8_t depth, uint16_t width, uint16_t height,
    const std::string& colourMap, const std::string& packets)
{
	std::string out(18, '\0');
	out[1] = colourMap.empty() ? 0 : 1;
	out[2] = char(imageType);
	const uint16_t mapEntries = uint16_t(colourMap.size() / 3);
	out[5] = char(mapEntries & 0xFF);
	out[6] = char(mapEntries >> 8);
	out[7] = colourMap.empty() ? 0 : 24;
	out[12] = char(width & 0xFF);
	out[13] = char(width >> 8);
	out[14] = char(height & 0xFF);
	out[15] = char(height >> 8);
	out[16] = char(depth);
	out[17] = char(0x20 | (depth == 32 ? 8 : 0));
	return out + colourMap + packets;
}

// Each kind of run-length Targa file decodes to its pixels: runs, literal packets, and a run
// that carries over into the next row.
TEST_F(ImageFilesTest, RunLengthTargaFilesDecodeEveryPacket)
{
	struct Case {
		const char* name;
		uint8_t imageType;
		uint8_t depth;
		std::string colourMap;
		std::string packets;
		// The 3 x 2 pixels, rows top first, 0xAARRGGBB.
		uint32_t pixels[6];
	};
	const Case cases[] = {
	    {"true colour", 10, 24, "",
	        // A run of four blue-green-red (0x102030), then two literal pixels.
	        std::string("\x83\x30\x20\x10", 4) + std::string("\x01\xFF\x00\x00\x00\xFF\x00", 7),
	        {0xFF102030, 0xFF102030, 0xFF102030, 0xFF102030, 0xFF0000FF, 0xFF00FF00}},
	    {"with alpha", 10, 32, "",
	        std::string("\x00\x01\x02\x03\x80", 5) + std::string("\x84\x05\x06\x07\xFF", 5),
	        {0x80030201, 0xFF070605, 0xFF070605, 0xFF070605, 0xFF070605, 0xFF070605}},
	    {"grey", 11, 8, "", std::string("\x82\x40\x02\x80\x90\xA0", 6),
	        {0xFF404040, 0xFF404040, 0xFF404040, 0xFF808080, 0xFF909090, 0xFFA0A0A0}},
	    {"colour-mapped", 9, 8, std::string("\x00\x00\xFF\x00\xFF\x00", 6),
	        std::string("\x81\x01\x03\x00\x01\x00\x01", 7),
	        {0xFF00FF00, 0xFF00FF00, 0xFFFF0000, 0xFF00FF00, 0xFFFF0000, 0xFF00FF00}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fDir.Write(
		    "runs.tga", ImageFilesRleTarga(c.imageType, c.depth, 3, 2, c.colourMap, c.packets));
		VD_BaseImage image;
		ASSERT_EQ(ReadImageFile(fDir.File("runs.tga").c_str(), &image), 0);
		ASSERT_EQ(image.Width(), 3);
		ASSERT_EQ(image.Height(), 2);
		for (int32_t i = 0; i < 6; i++)
			EXPECT_EQ(PixelAt(image, i % 3, i / 3), c.pixels[i]) << "pixel " << i;
	}
}

// A run-length Targa file whose packets end before its pixels do is refused, with why, before
// the image library reads past its end one pixel at a time.
TEST_F(ImageFilesTest, RunLengthTargaShortOfItsPixelsIsRefused)
{
	struct Case {
		const char* name;
		uint16_t width;
		uint16_t height;
		std::string packets;
	};
	const Case cases[] = {
	    // Five pixels of six.
	    {"a pixel short", 3, 2, std::string("\x84\x01\x02\x03", 4)},
	    // The last literal pixel cut off.
	    {"a literal cut off", 3, 2, std::string("\x83\x01\x02\x03\x01\x04\x05\x06\x07\x08", 10)},
	    {"no packets", 3, 2, ""},
	    // A few bytes claiming millions of pixels.
	    {"wide claim", 26996, 102, std::string(40, '\x85')},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fDir.Write("short.tga", ImageFilesRleTarga(10, 24, c.width, c.height, "", c.packets));
		ClearLastUnloadableMediaReason();
		VD_BaseImage image;
		EXPECT_EQ(ReadImageFile(fDir.File("short.tga").c_str(), &image), -5);
		EXPECT_EQ(
		    LoadImageFile(fDir.File("short.tga").c_str(), &image, 0, false, nullptr, false), -5);
		EXPECT_NE(std::string(LastUnloadableMediaReason()).find("run-length data ends before"),
		    std::string::npos)
		    << LastUnloadableMediaReason();
		EXPECT_FALSE(image.HasPixels());
	}
}

// An uncompressed Targa file of each kind decodes whole; one byte short of the pixels its header
// declares, or a few bytes claiming millions of pixels, it is refused with why, before the
// image library reads and then walks the whole area.
TEST_F(ImageFilesTest, UncompressedTargaShortOfItsPixelsIsRefused)
{
	struct Case {
		const char* name;
		uint8_t imageType;
		uint8_t depth;
		std::string colourMap;
		std::string pixels;
		// The top-left and bottom-right pixels.
		uint32_t first;
		uint32_t last;
	};
	const Case cases[] = {
	    {"colour-mapped", 1, 8, std::string("\x00\x00\xFF\x00\xFF\x00", 6),
	        std::string("\x01\x00\x01\x00\x01\x00", 6), 0xFF00FF00, 0xFFFF0000},
	    {"true colour", 2, 24, "", std::string(18, '\x40'), 0xFF404040, 0xFF404040},
	    {"grey", 3, 8, "", std::string(6, '\x80'), 0xFF808080, 0xFF808080},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fDir.Write("whole.tga", ImageFilesRleTarga(c.imageType, c.depth, 3, 2, c.colourMap, c.pixels));
		VD_BaseImage image;
		ASSERT_EQ(ReadImageFile(fDir.File("whole.tga").c_str(), &image), 0);
		EXPECT_EQ(PixelAt(image, 0, 0), c.first);
		EXPECT_EQ(PixelAt(image, 2, 1), c.last);

		const std::string cut = c.pixels.substr(0, c.pixels.size() - 1);
		for (const auto& [width, height, data] :
		    {std::tuple<uint16_t, uint16_t, std::string>(3, 2, cut),
		        std::tuple<uint16_t, uint16_t, std::string>(27656, 1536, "")}) {
			SCOPED_TRACE(width);
			fDir.Write("short.tga",
			    ImageFilesRleTarga(c.imageType, c.depth, width, height, c.colourMap, data));
			ClearLastUnloadableMediaReason();
			VD_BaseImage refused;
			EXPECT_EQ(LoadImageFile(fDir.File("short.tga").c_str(), &refused, 0, true, nullptr, false),
			    -5);
			const std::string expected = "its pixel data ends before the "
			    + std::to_string(int64_t(width) * height) + " pixels it declares";
			EXPECT_NE(std::string(LastUnloadableMediaReason()).find(expected), std::string::npos)
			    << LastUnloadableMediaReason();
			EXPECT_FALSE(refused.HasPixels());
		}
	}
}

// An OpenEXR header is walked before the image library reads it: an attribute claiming more bytes
// than the file holds, or a data window over the size limit, is refused with why; the library
// would allocate either before reading a pixel.
TEST_F(ImageFilesTest, ExrHeaderClaimingTooMuchIsRefused)
{
	const auto attribute = [](const std::string& name, const std::string& type, int32_t size,
	                           const std::string& value) {
		std::string out = name + '\0' + type + '\0';
		for (int32_t i = 0; i < 4; i++)
			out += char((uint32_t(size) >> (8 * i)) & 0xFF);
		return out + value;
	};
	const auto box = [](int32_t xMax, int32_t yMax) {
		std::string out(8, '\0');
		for (int32_t value : {xMax, yMax})
			for (int32_t i = 0; i < 4; i++)
				out += char((uint32_t(value) >> (8 * i)) & 0xFF);
		return out;
	};
	const std::string start("\x76\x2F\x31\x01\x02\x00\x00\x00", 8);
	struct Case {
		const char* name;
		std::string file;
		const char* reason;
	};
	const Case cases[] = {
	    {"an attribute of a gigabyte",
	        start + attribute("comments", "string", 0x40000000, "short") + '\0',
	        "an attribute of its header claims more bytes than the file holds"},
	    {"a negative size", start + attribute("comments", "string", -1, "") + '\0',
	        "an attribute of its header claims more bytes than the file holds"},
	    {"a data window of 100000 x 100000",
	        start + attribute("dataWindow", "box2i", 16, box(99999, 99999)) + '\0',
	        "the image declares 100000 x 100000 pixels"},
	    // The library reads a preview's pixels by its own width and height.
	    {"a preview of 65535 x 65535",
	        start + attribute("preview", "preview", 8, std::string("\xFF\xFF\0\0\xFF\xFF\0\0", 8))
	            + '\0',
	        "an attribute of its header claims more bytes than the file holds"},
	    // A channel list is read to its empty name, whatever size it gives: what follows it is
	    // the next attribute.
	    {"a channel list shorter than its size",
	        start + attribute("channels", "chlist", 40, std::string("R\0", 2) + std::string(16, '\0') + '\0')
	            + attribute("x", "opaque", 0x7FFFFFF0, "") + std::string(40, '\0'),
	        "an attribute of its header claims more bytes than the file holds"},
	    {"cut inside an attribute name", start + "dataWin", "the file ends inside its header"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fDir.Write("claim.exr", c.file);
		ClearLastUnloadableMediaReason();
		VD_BaseImage image;
		EXPECT_EQ(LoadImageFile(fDir.File("claim.exr").c_str(), &image, 0, false, nullptr, false), -5);
		EXPECT_NE(std::string(LastUnloadableMediaReason()).find(c.reason), std::string::npos)
		    << LastUnloadableMediaReason();
	}
}

// Files that hold far less than their headers declare, or are not of the kind their extension
// names, are refused with why before the image library allocates their pixels; a whole file of
// each kind still reads.
TEST_F(ImageFilesTest, FilesShortOfWhatTheyDeclareAreRefusedWithWhy)
{
	std::string exrWithTable = HostileExrBytes();
	const size_t tableAt = exrWithTable.size();
	for (int i = 0; i < 8192; i++)
		exrWithTable += HostileFilesLittleEndian(tableAt + 8192 * 8 + uint64_t(i) * 100000, 8);
	std::string webpWithoutImage = "RIFF" + HostileFilesLittleEndian(22, 4) + "WEBPVP8X"
	    + HostileFilesLittleEndian(10, 4) + std::string(10, '\0');
	struct Case {
		const char* name;
		const char* file;
		std::string bytes;
		const char* reason;
	};
	const Case cases[] = {
	    {"a 60-byte BMP of 8192 x 8192", "short.bmp", HostileBmpBytes(false),
	        "its pixel data holds 6 bytes, 201326586 bytes fewer than the 201326592 its 8192 x "
	        "8192 pixels need"},
	    {"the same, top-down", "top.bmp", HostileBmpBytes(true), "201326586 bytes fewer"},
	    {"an OpenEXR header without its offsets", "cut.exr", HostileExrBytes(),
	        "its table of 8192 chunk offsets ends 65536 bytes past the end of the file"},
	    {"an OpenEXR table pointing past the file", "far.exr", exrWithTable,
	        "the offset of its chunk 1 of 8192 lies outside the file"},
	    {"the first 34 bytes of a WebP", "cut.webp", HostileWebpBytes(),
	        "it claims 100020 bytes and the file holds 34"},
	    {"a WebP without an image", "empty.webp", webpWithoutImage, "it holds no image data"},
	    {"a whole 34-byte lossless WebP of 8192 x 8192", "zeros.webp", HostileWebpLosslessBytes(),
	        "its image data"},
	    {"text named like a PNG", "fake.png", "this is text, not a picture", "it is not a PNG file"},
	    {"text named like a JPEG", "fake.jpg", "this is text, not a picture", "it is not a JPEG file"},
	    {"text named like a BMP", "fake.bmp", "this is text", "it is not a BMP file"},
	    {"a Photoshop file cut inside its resources", "cut.psd", HostilePsdBytes(),
	        "the file ends 960 bytes short inside its image resources"},
	    {"text named like a Photoshop file", "fake.psd", "this is text", "it is not a Photoshop file"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fDir.Write(c.file, c.bytes);
		ClearLastUnloadableMediaReason();
		VD_BaseImage image;
		EXPECT_EQ(LoadImageFile(fDir.File(c.file).c_str(), &image, 0, false, nullptr, false), -5);
		EXPECT_NE(std::string(LastUnloadableMediaReason()).find(c.reason), std::string::npos)
		    << LastUnloadableMediaReason();
		EXPECT_FALSE(image.HasPixels());
	}

	// A whole 3 x 2 uncompressed 24-bit BMP, rows padded to 12 bytes, top-down.
	std::string bmp = "BM" + HostileFilesLittleEndian(78, 4) + HostileFilesLittleEndian(0, 4)
	    + HostileFilesLittleEndian(54, 4) + HostileFilesLittleEndian(40, 4)
	    + HostileFilesLittleEndian(3, 4) + HostileFilesLittleEndian(uint32_t(-2), 4)
	    + HostileFilesLittleEndian(1, 2) + HostileFilesLittleEndian(24, 2) + std::string(24, '\0');
	bmp += std::string("\x00\x00\xFF\x00\x00\xFF\x00\x00\xFF\x00\x00\x00", 12);
	bmp += std::string("\xFF\x00\x00\xFF\x00\x00\xFF\x00\x00\x00\x00\x00", 12);
	fDir.Write("whole.bmp", bmp);
	VD_BaseImage whole;
	ASSERT_EQ(ReadImageFile(fDir.File("whole.bmp").c_str(), &whole), 0);
	EXPECT_EQ(whole.Width(), 3);
	EXPECT_EQ(whole.Height(), 2);
	EXPECT_EQ(PixelAt(whole, 0, 0) & 0xFFFFFF, 0xFF0000u);
	EXPECT_EQ(PixelAt(whole, 2, 1) & 0xFFFFFF, 0x0000FFu);
	// One byte short of its last row.
	fDir.Write("short.bmp", bmp.substr(0, bmp.size() - 1));
	ClearLastUnloadableMediaReason();
	EXPECT_EQ(LoadImageFile(fDir.File("short.bmp").c_str(), &whole, 0, false, nullptr, false), -5);
	EXPECT_NE(std::string(LastUnloadableMediaReason()).find("1 bytes fewer than the 24"),
	    std::string::npos)
	    << LastUnloadableMediaReason();
}

TEST_F(ImageFilesTest, PhotoshopMergedImageIsReadByOurOwnReader)
{
	PsdTestFile file;
	file.width = 2;
	file.height = 1;
	file.mergedData = "\x10\x20\x30\x40\x50\x60";
	fDir.Write("flat.psd", BuildPsd(file));
	VD_BaseImage image;
	ASSERT_EQ(LoadImageFile(fDir.File("flat.psd").c_str(), &image, 0, false, nullptr, false), 0);
	ASSERT_EQ(image.Width(), 2);
	ASSERT_EQ(image.Height(), 1);
	EXPECT_EQ(PixelAt(image, 0, 0), 0xFF103050u);
	EXPECT_EQ(PixelAt(image, 1, 0), 0xFF204060u);

	// Transparency and then a saved selection: the fourth channel is alpha, the fifth ignored.
	// Translucent colours are stored blended over white (0x10 at alpha 0x80 as 0x87).
	file.channels = 5;
	file.mergedData = std::string("\x87\x20\x97\x40\xA7\x60\x80\xFF\x00\x00", 10);
	file.sectionBlocks = InfoBlock("Mtrn", "");
	fDir.Write("alpha.psd", BuildPsd(file));
	ASSERT_EQ(ReadImageFile(fDir.File("alpha.psd").c_str(), &image), 0);
	EXPECT_EQ(PixelAt(image, 0, 0), 0x80103050u);
	EXPECT_EQ(PixelAt(image, 1, 0), 0xFF204060u);

	// Cut short anywhere, even inside the header, the file is unreadable and nothing more.
	const std::string whole = BuildPsd(file);
	for (size_t length : {size_t(40), size_t(26), whole.size() - 3}) {
		fDir.Write("cut.psd", whole.substr(0, length));
		EXPECT_LT(LoadImageFile(fDir.File("cut.psd").c_str(), &image, 0, false, nullptr, false), 0)
		    << length;
	}
	EXPECT_NE(std::string(LastUnloadableMediaReason())
	              .find("the file ends 3 bytes short inside its merged image"),
	    std::string::npos)
	    << LastUnloadableMediaReason();
	// PackBits rows whose lengths reach past the end of the file.
	file.channels = 3;
	file.mergedCompression = 1;
	file.mergedData = std::string("\x00\x03\x00\x03\x00\x09\x01\x10\x20\x01\x30\x40", 12);
	fDir.Write("rows.psd", BuildPsd(file));
	EXPECT_EQ(LoadImageFile(fDir.File("rows.psd").c_str(), &image, 0, false, nullptr, false), -5);
	EXPECT_NE(std::string(LastUnloadableMediaReason())
	              .find("the file ends 9 bytes short inside its merged image"),
	    std::string::npos)
	    << LastUnloadableMediaReason();
}

TEST_F(ImageFilesTest, OnlyRegularFilesAreOpened)
{
	// Opening a FIFO for reading would wait for a writer for good.
	for (const char* name : {"pipe.png", "pipe.psd", "pipe.tif"}) {
		SCOPED_TRACE(name);
		ASSERT_EQ(mkfifo(fDir.File(name).c_str(), 0600), 0);
		VD_BaseImage image;
		EXPECT_EQ(ReadImageFile(fDir.File(name).c_str(), &image), -5);
		EXPECT_LT(LoadImageFile(fDir.File(name).c_str(), &image, 0, false, nullptr, false), 0);
	}
	// A device behind a link with an image's name.
	ASSERT_EQ(symlink("/dev/zero", fDir.File("zero.png").c_str()), 0);
	VD_BaseImage image;
	EXPECT_EQ(LoadImageFile(fDir.File("zero.png").c_str(), &image, 0, false, nullptr, false), -5);
}

} // namespace

namespace {

const std::filesystem::path kImageData = std::filesystem::path(KOVO_TESTS_SOURCE) / "vd_media/data/image";

// Paths told to the application, in order.
std::vector<std::string> sToldFiles;

void RecordTold(const char* path)
{
	sToldFiles.emplace_back(path);
}

// A little-endian TIFF of 8 x 8 pixels in one strip per plane, shaped by its header fields. The
// strips hold noise of the size the fields ask for, whatever the compression says.
std::string ShapedTiff(int bits, int samples, int photometric, int sampleFormat, int planar,
    int compression)
{
	constexpr int kSide = 8;
	struct Entry {
		uint16_t tag;
		uint16_t type;
		std::vector<uint32_t> values;
	};
	constexpr uint16_t kShort = 3;
	constexpr uint16_t kLong = 4;
	const int planes = planar == 2 ? samples : 1;
	const int64_t rowBytes = (int64_t(kSide) * bits * (planar == 2 ? 1 : samples) + 7) / 8;
	const int64_t stripBytes = rowBytes * kSide;
	std::vector<Entry> entries = {{256, kLong, {kSide}}, {257, kLong, {kSide}},
	    {258, kShort, std::vector<uint32_t>(size_t(samples), uint32_t(bits))},
	    {259, kShort, {uint32_t(compression)}}, {262, kShort, {uint32_t(photometric)}},
	    {273, kLong, std::vector<uint32_t>(size_t(planes), 0)}, {277, kShort, {uint32_t(samples)}},
	    {278, kLong, {kSide}},
	    {279, kLong, std::vector<uint32_t>(size_t(planes), uint32_t(stripBytes))},
	    {284, kShort, {uint32_t(planar)}}};
	if (photometric == 3 && bits <= 8) {
		std::vector<uint32_t> map(size_t(3) << bits);
		for (size_t i = 0; i < map.size(); i++)
			map[i] = uint32_t(i * 2654435761u) & 0xFFFF;
		entries.push_back({320, kShort, map});
	}
	// Colour samples by photometric interpretation; the rest are extra (unassociated alpha).
	static constexpr int kColourSamples[] = {1, 1, 3, 1, 1, 4, 3, 0, 3};
	const int colour = photometric < 9 ? kColourSamples[photometric] : 1;
	if (samples > colour)
		entries.push_back({338, kShort, std::vector<uint32_t>(size_t(samples - colour), 2)});
	entries.push_back({339, kShort, std::vector<uint32_t>(size_t(samples), uint32_t(sampleFormat))});

	const auto put = [](std::string& out, uint32_t value, int bytes) {
		out += HostileFilesLittleEndian(value, bytes);
	};
	const uint32_t ifdBytes = uint32_t(2 + entries.size() * 12 + 4);
	uint32_t extraAt = 8 + ifdBytes;
	std::string extra;
	// The strips follow every value that does not fit its entry.
	uint32_t extraBytes = 0;
	for (const Entry& entry : entries) {
		const uint32_t bytes = uint32_t(entry.values.size()) * (entry.type == kShort ? 2 : 4);
		if (bytes > 4)
			extraBytes += bytes;
	}
	const uint32_t stripsAt = extraAt + extraBytes;
	for (size_t p = 0; p < size_t(planes); p++)
		entries[5].values[p] = stripsAt + uint32_t(p * stripBytes);
	std::string tiff = "II";
	put(tiff, 42, 2);
	put(tiff, 8, 4);
	put(tiff, uint32_t(entries.size()), 2);
	for (const Entry& entry : entries) {
		const int size = entry.type == kShort ? 2 : 4;
		const uint32_t bytes = uint32_t(entry.values.size()) * uint32_t(size);
		put(tiff, entry.tag, 2);
		put(tiff, entry.type, 2);
		put(tiff, uint32_t(entry.values.size()), 4);
		if (bytes <= 4) {
			std::string inline_;
			for (uint32_t value : entry.values)
				put(inline_, value, size);
			tiff += inline_ + std::string(4 - inline_.size(), '\0');
		} else {
			put(tiff, extraAt + uint32_t(extra.size()), 4);
			for (uint32_t value : entry.values)
				put(extra, value, size);
		}
	}
	put(tiff, 0, 4);
	tiff += extra;
	uint32_t noise = uint32_t(bits * 131 + samples * 17 + photometric * 7 + compression);
	for (int64_t i = 0; i < stripBytes * planes; i++) {
		noise = noise * 1103515245u + 12345u;
		tiff += char(noise >> 16);
	}
	return tiff;
}

} // namespace

// Files on which the image library aborts or faults, even reading their header alone: the TIFFs
// go to libtiff's own reader, which reads them; the JPEG's Exif block still trips the image
// library, which costs that file only, refused with why and told once.
TEST_F(ImageFilesTest, PicturesTheImageLibraryCrashesOnAreRefusedWithWhy)
{
	struct Case {
		const char* name;
		// Read through a reader other than the image library.
		bool read;
		// The library reads past its Exif block into whatever memory lies there: it faults, or,
		// where that memory is readable, finishes on the damaged data it finds.
		bool mayFinish;
	};
	sToldFiles.clear();
	SetUnloadableMediaHook(&RecordTold);
	for (const Case& c : {Case {"tiff-one-sample-planar2-aborts.tif", true, false},
	         Case {"tiff-palette-two-samples-segfaults.tif", true, false},
	         Case {"jpeg-exif-claims-10496-entries.jpg", false, true}}) {
		SCOPED_TRACE(c.name);
		const std::string path = (kImageData / c.name).string();
		ClearLastUnloadableMediaReason();
		ClearLastPartlyReadMediaReason();
		VD_BaseImage image;
		const int32_t status = LoadImageFile(path.c_str(), &image, 0, true, nullptr, true);
		if (c.read) {
			EXPECT_EQ(status, 0);
			EXPECT_TRUE(image.HasPixels());
			EXPECT_STREQ(LastPartlyReadMediaReason(), "");
			EXPECT_TRUE(sToldFiles.empty());
		} else if (status == 0 && c.mayFinish) {
			// Shown in part: kept for the layer that shows it to tell.
			const std::string why = LastPartlyReadMediaReason();
			EXPECT_NE(why.find("its image data is damaged"), std::string::npos) << why;
			EXPECT_TRUE(sToldFiles.empty());
		} else {
			const std::string why = LastUnloadableMediaReason();
			EXPECT_EQ(status, -5);
			EXPECT_NE(why.find("the image library crashed on it"), std::string::npos) << why;
			EXPECT_FALSE(image.HasPixels());
			EXPECT_EQ(sToldFiles, std::vector<std::string> {path});
		}
		sToldFiles.clear();
	}
	SetUnloadableMediaHook(nullptr);
}

// The program's own interface images, in "Resources" beside it, decode in this process: a request
// to the decoding process for each of the hundreds its windows read would only cost time. A link there to a file elsewhere,
// or a path that only passes through the folder, still decodes behind the wall.
TEST_F(ImageFilesTest, OnlyTheProgramsOwnResourcesDecodeWithoutAChild)
{
	namespace fs = std::filesystem;
	const fs::path program = GetApplicationFolder().Buffer();
	const fs::path resources = program / "Resources";
	const bool made = !fs::exists(resources);
	const std::string name = "imagefiles-test-" + std::to_string(getpid());
	const fs::path own = resources / name;
	const std::string besideProgram = (program / (name + ".png")).string();
	// What the test put beside the program goes, however the test ends.
	struct Tidy {
		fs::path own;
		fs::path resources;
		std::string beside;
		bool made;
		~Tidy()
		{
			std::error_code ignored;
			fs::remove_all(own, ignored);
			fs::remove(beside, ignored);
			if (made)
				fs::remove(resources, ignored);
		}
	} tidy {own, resources, besideProgram, made};
	ASSERT_TRUE(fs::create_directories(own));
	VD_BaseImage pattern;
	MakePattern(pattern, 6, 5, false);
	const std::string inside = (own / "icon.png").string();
	const std::string outside = fDir.File("picture.png");
	for (const std::string& path : {inside, outside, besideProgram})
		ASSERT_EQ(SaveImageFile(path.c_str(), &pattern), 0) << path;
	fs::create_symlink(outside, own / "linked.png");

	struct Case {
		std::string path;
		bool walled;
	};
	for (const Case& c :
	    {Case {inside, false}, Case {(own / ".." / name / "icon.png").string(), false},
	        Case {(own / "linked.png").string(), true},
	        Case {(own / ".." / ".." / (name + ".png")).string(), true}, Case {outside, true}}) {
		SCOPED_TRACE(c.path);
		const uint64_t requestsBefore = DecoderRequestsMade();
		VD_BaseImage image;
		ASSERT_EQ(LoadImageFile(c.path.c_str(), &image, 0, false, nullptr, false), 0);
		EXPECT_EQ(DecoderRequestsMade() - requestsBefore, c.walled ? 1u : 0u);
		ASSERT_EQ(image.Width(), 6);
		ASSERT_EQ(image.Height(), 5);
		for (int32_t y = 0; y < 5; y++)
			for (int32_t x = 0; x < 6; x++)
				EXPECT_EQ(PixelAt(image, x, y), PixelAt(pattern, x, y)) << x << "," << y;
	}
}

// Every shape of TIFF header over bits, samples, photometric interpretation and planar
// configuration, each with a compression and a sample format in turn (every pair of those over the
// shapes), is read or refused with why; none ends the program.
TEST_F(ImageFilesTest, EveryShapeOfTiffIsReadOrRefusedWithWhy)
{
	// Short bounds: a file the library spins on costs seconds, not the default's.
	constexpr VD_ImageDecodeBounds kShort {2, 20000};
	constexpr int kCompressions[] = {1, 5, 7, 8, 32773};
	constexpr int kFormats[] = {1, 2, 3};
	int read = 0;
	int refused = 0;
	int crashed = 0;
	int shape = 0;
	const std::string path = fDir.File("shape.tif");
	for (int bits : {1, 2, 4, 8, 12, 16, 32, 64}) {
		for (int samples : {1, 2, 3, 4}) {
			for (int photometric : {0, 1, 2, 3, 5, 6}) {
				for (int planar : {1, 2}) {
					const int compression = kCompressions[shape % std::size(kCompressions)];
					const int format = kFormats[shape / std::size(kCompressions) % std::size(kFormats)];
					shape++;
					fDir.Write("shape.tif",
					    ShapedTiff(bits, samples, photometric, format, planar, compression));
					ClearLastUnloadableMediaReason();
					VD_BaseImage image;
					const int32_t status
					    = LoadImageFile(path.c_str(), &image, 64, true, nullptr, true, kShort);
					const std::string why = LastUnloadableMediaReason();
					SCOPED_TRACE(testing::Message() << bits << " bits, " << samples << " samples, photometric "
					                                << photometric << ", format " << format << ", planar "
					                                << planar << ", compression " << compression << ": "
					                                << why);
					if (status == 0) {
						read++;
						EXPECT_TRUE(image.HasPixels());
						continue;
					}
					EXPECT_TRUE(status == -5 || status == -1) << status;
					EXPECT_FALSE(why.empty());
					refused++;
					crashed += why.find("crashed") != std::string::npos;
				}
			}
		}
	}
	std::printf("[ figures  ] TIFF shapes: %d read, %d refused, %d of them on a crash\n", read,
	    refused, crashed);
	EXPECT_GT(read, 0);
}

// A file whose data cannot fill its picture is refused before its pixels are allocated.
TEST_F(ImageFilesTest, PicturesWithoutTheDataToFillThemAreRefused)
{
	const auto chunk = [](const char* type, const std::string& data) {
		std::string out;
		for (int shift = 24; shift >= 0; shift -= 8)
			out += char((data.size() >> shift) & 0xFF);
		return out + type + data + std::string(4, '\0');
	};
	const std::string header = std::string("\x00\x00\x20\x00\x00\x00\x20\x00\x08\x06\x00\x00\x00", 13);
	const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header);
	// A JPEG with its start, a comment and its end, and no scan.
	const std::string jpeg = std::string("\xFF\xD8\xFF\xFE\x00\x04hi\xFF\xD9", 10);
	struct Case {
		const char* file;
		std::string bytes;
		const char* reason;
	};
	const Case cases[] = {
	    {"cut.png", png + chunk("IDAT", std::string(1000, 'x')) + chunk("IEND", ""),
	        "its 1000 bytes of image data cannot fill its 8192 x 8192 pixels"},
	    {"empty.png", png + chunk("IEND", ""), "it holds no image data"},
	    {"empty.jpg", jpeg, "it holds no image data"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.file);
		fDir.Write(c.file, c.bytes);
		ClearLastUnloadableMediaReason();
		VD_BaseImage image;
		EXPECT_EQ(LoadImageFile(fDir.File(c.file).c_str(), &image, 0, false, nullptr, false), -5);
		EXPECT_NE(std::string(LastUnloadableMediaReason()).find(c.reason), std::string::npos)
		    << LastUnloadableMediaReason();
	}
}

// A JPEG cut short shows what could be read, and the file is told once.
TEST_F(ImageFilesTest, AJpegCutShortIsShownAndTold)
{
	sToldFiles.clear();
	SetUnloadableMediaHook(&RecordTold);
	const std::string path = (kImageData / "jpeg-cut-short.jpg").string();
	ClearLastPartlyReadMediaReason();
	VD_BaseImage image;
	EXPECT_EQ(LoadImageFile(path.c_str(), &image, 0, true, nullptr, true), 0);
	EXPECT_TRUE(image.HasPixels());
	// Kept for the layer that shows the picture to tell once; the loader tells no refusal.
	EXPECT_NE(std::string(LastPartlyReadMediaReason()).find("cut short"), std::string::npos)
	    << LastPartlyReadMediaReason();
	EXPECT_TRUE(sToldFiles.empty());
	SetUnloadableMediaHook(nullptr);
	// A whole JPEG is told nothing.
	VD_BaseImage picture;
	MakePattern(picture, 16, 16, false);
	const std::string whole = fDir.File("whole.jpg");
	ASSERT_EQ(SaveImageFile(whole.c_str(), &picture), 0);
	sToldFiles.clear();
	SetUnloadableMediaHook(&RecordTold);
	ClearLastPartlyReadMediaReason();
	EXPECT_EQ(LoadImageFile(whole.c_str(), &image, 0, true, nullptr, true), 0);
	EXPECT_TRUE(sToldFiles.empty());
	EXPECT_STREQ(LastPartlyReadMediaReason(), "");
	SetUnloadableMediaHook(nullptr);
}

// A picture that memory cannot hold is refused as that.
TEST_F(ImageFilesTest, APictureMemoryCannotHoldIsToldAsThat)
{
	VD_BaseImage picture;
	MakePattern(picture, 2048, 2048, true);
	const std::string path = fDir.File("large.png");
	ASSERT_EQ(SaveImageFile(path.c_str(), &picture), 0);
	VD_ImageDecodeBounds small;
	small.memoryBytes = uint64_t(8) << 20;
	ClearLastUnloadableMediaReason();
	VD_BaseImage image;
	EXPECT_EQ(LoadImageFile(path.c_str(), &image, 0, false, nullptr, false, small), -1);
	EXPECT_NE(std::string(LastUnloadableMediaReason()).find("memory was short"), std::string::npos)
	    << LastUnloadableMediaReason();
}

// Floating-point OpenEXR pictures are tone-mapped as the image library maps them, in the decoded
// bitmap's own memory rather than beside copies of it. Floating-point TIFFs, written here by the
// same library, are read as the common readers read them: each level over 0 to 1, clamped.
TEST_F(ImageFilesTest, FloatingPointExrIsToneMappedAndFloatingPointTiffTakenLinearly)
{
	constexpr int kWidth = 37;
	constexpr int kHeight = 23;
	for (const FREE_IMAGE_TYPE type : {FIT_RGBAF, FIT_RGBF}) {
		FIBITMAP* bitmap = FreeImage_AllocateT(type, kWidth, kHeight);
		ASSERT_NE(bitmap, nullptr);
		const int floats = type == FIT_RGBAF ? 4 : 3;
		uint32_t noise = 12345;
		for (int y = 0; y < kHeight; y++) {
			auto* pixel = reinterpret_cast<float*>(FreeImage_GetScanLine(bitmap, y));
			for (int x = 0; x < kWidth * floats; x++) {
				noise = noise * 1103515245u + 12345u;
				// Dark, bright and over-bright values, some zero.
				pixel[x] = (noise >> 16) % 7 == 0 ? 0.0F : float((noise >> 16) % 4000) / 500.0F;
			}
			// Opaque: the TIFF's colours are compared as they stand.
			for (int x = 0; x < kWidth && floats == 4; x++)
				pixel[x * 4 + 3] = 1.0F;
		}
		for (const auto& [format, name] : {std::pair {FIF_EXR, "deep.exr"}, std::pair {FIF_TIFF, "deep.tif"}}) {
			SCOPED_TRACE(name);
			const std::string path = fDir.File(name);
			ASSERT_TRUE(FreeImage_Save(format, bitmap, path.c_str(), format == FIF_EXR ? EXR_FLOAT : 0));
			std::vector<uint32_t> expected(size_t(kWidth) * kHeight);
			if (format == FIF_EXR) {
				FIBITMAP* read = FreeImage_Load(format, path.c_str(), 0);
				ASSERT_NE(read, nullptr);
				FIBITMAP* mapped = FreeImage_ToneMapping(read, FITMO_REINHARD05, 0, 0);
				ASSERT_NE(mapped, nullptr);
				FreeImage_ConvertToRawBits(reinterpret_cast<BYTE*>(expected.data()), mapped, kWidth * 4,
				    32, 0x00FF0000, 0x0000FF00, 0x000000FF, TRUE);
				FreeImage_Unload(mapped);
				FreeImage_Unload(read);
			} else {
				const auto level = [](float value) { return uint32_t(std::clamp(value, 0.0F, 1.0F) * 255 + 0.5F); };
				for (int y = 0; y < kHeight; y++) {
					// The bitmap's rows run bottom first.
					const auto* pixel = reinterpret_cast<const float*>(FreeImage_GetScanLine(bitmap, kHeight - 1 - y));
					for (int x = 0; x < kWidth; x++, pixel += floats)
						expected[size_t(y) * kWidth + x]
						    = 0xFF000000u | level(pixel[0]) << 16 | level(pixel[1]) << 8 | level(pixel[2]);
				}
			}
			VD_BaseImage image;
			ASSERT_EQ(LoadImageFile(path.c_str(), &image, 0, false, nullptr, false), 0);
			ASSERT_EQ(image.Width(), kWidth);
			ASSERT_EQ(image.Height(), kHeight);
			int far = 0;
			for (int y = 0; y < kHeight; y++) {
				for (int x = 0; x < kWidth; x++)
					far += !PixelNear(PixelAt(image, x, y), expected[size_t(y) * kWidth + x], 1);
			}
			EXPECT_EQ(far, 0);
		}
		FreeImage_Unload(bitmap);
	}
}

// A floating-point TIFF is read a row at a time into its 8-bit picture: it is never held whole
// at its own depth, so a bound that the 8-bit picture fits with room to spare suffices where
// the image library's reading (its float bitmap beside the picture) took four times as much.
TEST_F(ImageFilesTest, AFloatingPointTiffIsNotHeldWholeAtItsOwnDepth)
{
	constexpr int kWidth = 8192;
	constexpr int kHeight = 1024;
	FIBITMAP* bitmap = FreeImage_AllocateT(FIT_RGBF, kWidth, kHeight);
	ASSERT_NE(bitmap, nullptr);
	for (int y = 0; y < kHeight; y++) {
		auto* pixel = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(bitmap, y));
		for (int x = 0; x < kWidth; x++)
			pixel[x] = {0.5F, 0.25F, 2.0F};
	}
	const std::string path = fDir.File("wide.tif");
	const bool saved = FreeImage_Save(FIF_TIFF, bitmap, path.c_str(), TIFF_DEFLATE);
	FreeImage_Unload(bitmap);
	ASSERT_TRUE(saved);
	// 32 MiB of 8-bit picture; 96 MiB of floats would not fit beside it.
	VD_ImageDecodeBounds bounds;
	bounds.memoryBytes = uint64_t(96) << 20;
	VD_BaseImage image;
	ASSERT_EQ(LoadImageFile(path.c_str(), &image, 0, false, nullptr, false, bounds), 0)
	    << LastUnloadableMediaReason();
	ASSERT_EQ(image.Width(), kWidth);
	ASSERT_EQ(image.Height(), kHeight);
	EXPECT_EQ(PixelAt(image, 0, 0), 0xFF8040FFu);
	EXPECT_EQ(PixelAt(image, kWidth - 1, kHeight - 1), 0xFF8040FFu);
}

// A picture held in memory is decoded behind the wall too: its pixels come back, scaled to fit,
// and bytes the library faults on cost the call only.
TEST_F(ImageFilesTest, APictureInMemoryIsDecodedBehindTheWall)
{
	VD_BaseImage picture;
	MakePattern(picture, 40, 20, true);
	const std::string path = fDir.File("preview.png");
	ASSERT_EQ(SaveImageFile(path.c_str(), &picture), 0);
	const std::string png = ReadWholeFile(path);
	VD_BaseImage image;
	ASSERT_EQ(ReadImageData(png.data(), int64_t(png.size()), &image, 0), 0);
	ASSERT_EQ(image.Width(), 40);
	ASSERT_EQ(image.Height(), 20);
	EXPECT_EQ(PixelAt(image, 5, 7), PixelAt(picture, 5, 7));
	ASSERT_EQ(ReadImageData(png.data(), int64_t(png.size()), &image, 10), 0);
	EXPECT_EQ(image.Width(), 10);
	EXPECT_EQ(image.Height(), 5);
	for (const char* name : {"jpeg-exif-claims-10496-entries.jpg", "tiff-palette-two-samples-segfaults.tif"}) {
		SCOPED_TRACE(name);
		const std::string bytes = ReadWholeFile((kImageData / name).string());
		ASSERT_FALSE(bytes.empty());
		VD_BaseImage hostile;
		const int32_t status = ReadImageData(bytes.data(), int64_t(bytes.size()), &hostile, 0);
		EXPECT_TRUE(status == 0 || status == -5) << status;
	}
}

// PNG files built byte by byte: every colour type and depth, tRNS, gamma, interlacing, cuts.
namespace {

// A zlib stream of stored (uncompressed) deflate blocks.
std::string StoredZlib(const std::string& raw)
{
	std::string out("\x78\x01", 2);
	size_t at = 0;
	do {
		const size_t length = std::min<size_t>(raw.size() - at, 65535);
		const bool last = at + length == raw.size();
		out += char(last ? 1 : 0);
		out += char(length & 0xFF);
		out += char(length >> 8);
		out += char(~length & 0xFF);
		out += char((~length >> 8) & 0xFF);
		out += raw.substr(at, length);
		at += length;
	} while (at < raw.size());
	uint32_t a = 1;
	uint32_t b = 0;
	for (const char c : raw) {
		a = (a + uint8_t(c)) % 65521;
		b = (b + a) % 65521;
	}
	PutU32(out, b << 16 | a);
	return out;
}

struct PngShape {
	uint32_t width;
	uint32_t height;
	int bitDepth;
	int colourType;
	bool interlaced = false;
};

// A whole PNG of the given rows, each already with its filter byte, and the chunks that go
// before the image data.
std::string MakePng(const PngShape& shape, const std::string& ancillary, const std::string& rows)
{
	std::string header;
	PutU32(header, shape.width);
	PutU32(header, shape.height);
	header += char(shape.bitDepth);
	header += char(shape.colourType);
	header += std::string("\x00\x00", 2);
	header += char(shape.interlaced ? 1 : 0);
	return "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", header) + ancillary
	    + PngChunk("IDAT", StoredZlib(rows)) + PngChunk("IEND", "");
}

std::string Bytes(std::initializer_list<int> values)
{
	std::string out;
	for (const int value : values)
		out += char(value);
	return out;
}

// 8-bit RGBA pixels (bytes R, G, B, A) in Adam7 order, each pass's rows with a filter byte.
std::string Adam7Rows(const std::vector<std::string>& rows, uint32_t width)
{
	struct Pass {
		uint32_t x, y, dx, dy;
	};
	static constexpr Pass kPasses[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
	    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
	std::string out;
	for (const Pass& pass : kPasses) {
		if (pass.x >= width)
			continue;
		for (uint32_t y = pass.y; y < rows.size(); y += pass.dy) {
			out += '\0';
			for (uint32_t x = pass.x; x < width; x += pass.dx)
				out += rows[y].substr(size_t(x) * 4, 4);
		}
	}
	return out;
}

} // namespace

// Every colour type and depth reads as stored: a tRNS key, in grey of 1 to 16 bits or in
// colour, makes its pixels transparent and only those; a 16-bit key is matched on all 16 bits.
// No gamma other than linear light changes a sample, nor do chromaticities or an sRGB chunk.
TEST_F(ImageFilesTest, PngSamplesAndTransparencyReadAsStored)
{
	const std::string gamma18 = PngChunk("gAMA", Bytes({0, 0, 0xD9, 0x04}));
	const std::string chromaticities = PngChunk("cHRM",
	    Bytes({0, 0, 0x7A, 0x26, 0, 0, 0x80, 0x84, 0, 0, 0xFA, 0, 0, 0, 0x80, 0xE8, 0, 0, 0x75,
	        0x30, 0, 0, 0xEA, 0x60, 0, 0, 0x3A, 0x98, 0, 0, 0x17, 0x70}));
	const std::string linear = PngChunk("gAMA", Bytes({0, 1, 0x86, 0xA0}));
	struct Case {
		const char* name;
		PngShape shape;
		std::string ancillary;
		// One row, its filter byte first.
		std::string row;
		std::vector<uint32_t> pixels;
	};
	const Case cases[] = {
	    {"grey 1 with key 1", {8, 1, 1, 0}, PngChunk("tRNS", Bytes({0, 1})), Bytes({0, 0xA0}),
	        {0x00FFFFFF, 0xFF000000, 0x00FFFFFF, 0xFF000000}},
	    {"grey 2 with key 2", {4, 1, 2, 0}, PngChunk("tRNS", Bytes({0, 2})), Bytes({0, 0x1B}),
	        {0xFF000000, 0xFF555555, 0x00AAAAAA, 0xFFFFFFFF}},
	    {"grey 4 with key 12", {2, 1, 4, 0}, PngChunk("tRNS", Bytes({0, 12})), Bytes({0, 0x3C}),
	        {0xFF333333, 0x00CCCCCC}},
	    {"grey 8 with key 0x80", {2, 1, 8, 0}, PngChunk("tRNS", Bytes({0, 0x80})),
	        Bytes({0, 0x40, 0x80}), {0xFF404040, 0x00808080}},
	    {"grey 16 with key 0x4001", {2, 1, 16, 0}, PngChunk("tRNS", Bytes({0x40, 0x01})),
	        Bytes({0, 0x40, 0x00, 0x40, 0x01}), {0xFF404040, 0x00404040}},
	    {"RGB 8 with a key", {2, 1, 8, 2}, PngChunk("tRNS", Bytes({0, 40, 0, 50, 0, 60})),
	        Bytes({0, 10, 20, 30, 40, 50, 60}), {0xFF0A141E, 0x0028323C}},
	    {"RGB 16 with a key", {2, 1, 16, 2}, PngChunk("tRNS", Bytes({0x12, 0x34, 0, 0, 0xFF, 0})),
	        Bytes({0, 0x12, 0x34, 0, 1, 0xFF, 0, 0x12, 0x34, 0, 0, 0xFF, 0}),
	        {0xFF1200FF, 0x001200FF}},
	    {"palette with a translucent entry", {2, 1, 8, 3},
	        PngChunk("PLTE", Bytes({10, 20, 30, 40, 50, 60})) + PngChunk("tRNS", Bytes({0x80})),
	        Bytes({0, 0, 1}), {0x800A141E, 0xFF28323C}},
	    {"grey and alpha 8", {1, 1, 8, 4}, "", Bytes({0, 0x40, 0x80}), {0x80404040}},
	    {"RGBA 16", {1, 1, 16, 6}, "", Bytes({0, 0x12, 0xFF, 0x34, 0xFF, 0x56, 0xFF, 0x78, 0xFF}),
	        {0x78123456}},
	    {"RGB 8 of gamma 1.8 with chromaticities", {1, 1, 8, 2}, gamma18 + chromaticities,
	        Bytes({0, 0x40, 0x80, 0xC0}), {0xFF4080C0}},
	    {"RGB 8 marked sRGB", {1, 1, 8, 2}, PngChunk("sRGB", Bytes({0})),
	        Bytes({0, 0x40, 0x80, 0xC0}), {0xFF4080C0}},
	    // Linear light encoded as sRGB, the darkest steps from all 16 bits.
	    {"grey 8 of gamma 1", {2, 1, 8, 0}, linear, Bytes({0, 0x38, 0xFF}),
	        {0xFF818181, 0xFFFFFFFF}},
	    {"grey 16 of gamma 1", {2, 1, 16, 0}, linear, Bytes({0, 0, 100, 0, 0}),
	        {0xFF050505, 0xFF000000}},
	    {"RGBA 8 of gamma 1 keeps its alpha", {1, 1, 8, 6}, linear, Bytes({0, 0x38, 0, 0xFF, 0x38}),
	        {0x388100FF}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		const std::string path = fDir.File("case.png");
		fDir.Write("case.png", MakePng(c.shape, c.ancillary, c.row));
		VD_BaseImage image;
		ClearLastPartlyReadMediaReason();
		ASSERT_EQ(LoadImageFile(path.c_str(), &image, 0, false, nullptr, false), 0)
		    << LastUnloadableMediaReason();
		EXPECT_STREQ(LastPartlyReadMediaReason(), "");
		ASSERT_EQ(image.Height(), 1);
		for (size_t x = 0; x < c.pixels.size(); x++)
			EXPECT_EQ(PixelAt(image, int32_t(x), 0), c.pixels[x]) << std::hex << "x " << x;
		// A picture kept in memory reads alike.
		const std::string bytes = ReadWholeFile(path);
		VD_BaseImage held;
		ASSERT_EQ(ReadImageData(bytes.data(), int64_t(bytes.size()), &held, 0), 0);
		EXPECT_EQ(PixelAt(held, 0, 0), c.pixels[0]);
	}
}

// An interlaced PNG reads as the same picture stored row by row; a PNG cut inside its image
// data shows the rows it holds, the rest transparent, and says so.
TEST_F(ImageFilesTest, PngInterlacedAndCutFilesRead)
{
	// Rows of distinct pixels, and the plain file's image data.
	const auto pixelRows = [](uint32_t width, uint32_t height, std::string& plain) {
		std::vector<std::string> rows(height);
		for (uint32_t y = 0; y < height; y++) {
			for (uint32_t x = 0; x < width; x++)
				rows[y] += Bytes({int(x * 19), int(y * 6), int((x + y) * 5), int(255 - x)});
			plain += '\0' + rows[y];
		}
		return rows;
	};
	// Sizes that leave some of the seven passes empty, which the file then leaves out.
	const std::pair<uint32_t, uint32_t> sizes[] = {{13, 40}, {1, 1}, {2, 3}, {5, 1}, {3, 9}};
	for (const auto& [width, height] : sizes) {
		SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
		std::string plain;
		const std::vector<std::string> rows = pixelRows(width, height, plain);
		fDir.Write("plain.png", MakePng({width, height, 8, 6}, "", plain));
		fDir.Write(
		    "interlaced.png", MakePng({width, height, 8, 6, true}, "", Adam7Rows(rows, width)));
		VD_BaseImage expected;
		ASSERT_EQ(
		    LoadImageFile(fDir.File("plain.png").c_str(), &expected, 0, false, nullptr, false), 0);
		EXPECT_EQ(PixelAt(expected, 0, 0), 0xFF000000u);
		VD_BaseImage interlaced;
		ASSERT_EQ(LoadImageFile(
		              fDir.File("interlaced.png").c_str(), &interlaced, 0, false, nullptr, false),
		    0);
		int differ = 0;
		for (uint32_t y = 0; y < height; y++) {
			for (uint32_t x = 0; x < width; x++)
				differ += PixelAt(interlaced, int32_t(x), int32_t(y))
				        != PixelAt(expected, int32_t(x), int32_t(y))
				    ? 1
				    : 0;
		}
		EXPECT_EQ(differ, 0);
	}

	constexpr uint32_t kWidth = 13;
	constexpr uint32_t kHeight = 40;
	std::string plain;
	pixelRows(kWidth, kHeight, plain);
	const std::string whole = MakePng({kWidth, kHeight, 8, 6}, "", plain);
	fDir.Write("plain.png", whole);
	VD_BaseImage expected;
	ASSERT_EQ(
	    LoadImageFile(fDir.File("plain.png").c_str(), &expected, 0, false, nullptr, false), 0);
	EXPECT_EQ(PixelAt(expected, 3, 2), 0xFC390C19u);
	// Cut halfway through its image data, past its first 16 rows.
	const size_t rowBytes = 1 + kWidth * 4;
	fDir.Write("cut.png", whole.substr(0, whole.find("IDAT") + 4 + 2 + 5 + 20 * rowBytes));
	ClearLastUnloadableMediaReason();
	ClearLastPartlyReadMediaReason();
	VD_BaseImage cut;
	ASSERT_EQ(LoadImageFile(fDir.File("cut.png").c_str(), &cut, 0, false, nullptr, false), 0)
	    << LastUnloadableMediaReason();
	const std::string why = LastPartlyReadMediaReason();
	EXPECT_NE(why.find("cut short after"), std::string::npos) << why;
	EXPECT_NE(why.find("of its 40 rows"), std::string::npos) << why;
	EXPECT_EQ(PixelAt(cut, 5, 15), PixelAt(expected, 5, 15));
	EXPECT_EQ(PixelAt(cut, 5, kHeight - 1), 0u);
	// Cut before its first row is refused.
	fDir.Write("early.png", whole.substr(0, whole.find("IDAT") + 4 + 2 + 5 + 10));
	ClearLastUnloadableMediaReason();
	VD_BaseImage early;
	EXPECT_EQ(LoadImageFile(fDir.File("early.png").c_str(), &early, 0, false, nullptr, false), -5);
	EXPECT_NE(std::string(LastUnloadableMediaReason()).find("its image data is damaged"),
	    std::string::npos)
	    << LastUnloadableMediaReason();
	EXPECT_FALSE(early.HasPixels());
}

// A comment whose length is below its own two bytes is read past, as the JPEG library reads it:
// the picture after it shows.
TEST_F(ImageFilesTest, JpegWithAZeroLengthCommentReads)
{
	VD_BaseImage picture;
	MakePattern(picture, 16, 16, false);
	const std::string path = fDir.File("comment.jpg");
	ASSERT_EQ(SaveImageFile(path.c_str(), &picture), 0);
	const std::string jpeg = ReadWholeFile(path);
	fDir.Write(
	    "comment.jpg", jpeg.substr(0, 2) + std::string("\xFF\xFE\x00\x00", 4) + jpeg.substr(2));
	ClearLastUnloadableMediaReason();
	VD_BaseImage image;
	ASSERT_EQ(LoadImageFile(path.c_str(), &image, 0, false, nullptr, false), 0)
	    << LastUnloadableMediaReason();
	EXPECT_TRUE(PixelNear(PixelAt(image, 8, 8), PixelAt(picture, 8, 8), 8));
}
