#include "lib_kovo/document/kovodoc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

class KovoDocThumbnailTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }

	void SetUp() override
	{
		const char* base = std::getenv("TMPDIR");
		std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : "/tmp")
		    + "/kovo-thumbnail-XXXXXX";
		ASSERT_NE(mkdtemp(pattern.data()), nullptr);
		fFolder = pattern;
		ASSERT_EQ(fImage.Allocate(400, 300, 32), 0);
		fImage.Fill(rgb_color {20, 120, 220, 255});
	}

	void TearDown() override
	{
		std::error_code ignored;
		std::filesystem::remove_all(fFolder, ignored);
	}

	// Writes the thumbnail of a document of the given shape and reads back its size; -1 x -1
	// when nothing could be read.
	int32_t Write(int32_t width, int32_t height, int32_t minSize, int32_t maxSize,
	    int32_t& outWidth, int32_t& outHeight, const char* name = "thumb.png")
	{
		KovoDoc document;
		document.SetShape(width, height);
		const std::string path = fFolder + "/" + name;
		const int32_t result
		    = document.WriteThumbnailImage(path.c_str(), &fImage, minSize, maxSize);
		VD_BaseImage read;
		outWidth = -1;
		outHeight = -1;
		if (result == 0 && ReadImageFile(path.c_str(), &read) == 0) {
			outWidth = read.Width();
			outHeight = read.Height();
			fRead.CopyFrom(read);
		}
		return result;
	}

	std::string fFolder;
	VD_BaseImage fImage;
	VD_BaseImage fRead;
};

} // namespace

TEST_F(KovoDocThumbnailTest, SizeFollowsTheDocumentsAspectRatio)
{
	struct Case {
		int32_t width, height, minSize, maxSize, expectedWidth, expectedHeight;
	};
	const Case cases[] = {
	    {872, 486, 64, 256, 256, 142},
	    {486, 872, 64, 256, 142, 256},
	    {500, 500, 128, 128, 128, 128},
	    {872, 486, 512, 512, 512, 285},
	    // A very wide document: the box is raised to the least height, then the longer side is
	    // held to the largest size.
	    {2000, 100, 64, 512, 512, 25},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
		int32_t width;
		int32_t height;
		ASSERT_EQ(Write(c.width, c.height, c.minSize, c.maxSize, width, height), 0);
		EXPECT_EQ(width, c.expectedWidth);
		EXPECT_EQ(height, c.expectedHeight);
	}
}

TEST_F(KovoDocThumbnailTest, PixelsAreScaledNotCropped)
{
	int32_t width;
	int32_t height;
	ASSERT_EQ(Write(400, 300, 100, 100, width, height), 0);
	ASSERT_EQ(width, 100);
	ASSERT_EQ(height, 75);
	for (const auto& [x, y] : {std::pair {0, 0}, std::pair {99, 74}, std::pair {50, 37}}) {
		const uint8_t* pixel = fRead.PixelAddress(x, y);
		// Bytes blue, green, red, alpha.
		EXPECT_EQ(pixel[0], 220);
		EXPECT_EQ(pixel[1], 120);
		EXPECT_EQ(pixel[2], 20);
	}
}

TEST_F(KovoDocThumbnailTest, JpegPreview)
{
	int32_t width;
	int32_t height;
	ASSERT_EQ(Write(872, 486, 256, 256, width, height, "preview.jpg"), 0);
	EXPECT_EQ(width, 256);
	EXPECT_EQ(height, 142);
}

TEST_F(KovoDocThumbnailTest, FailuresAreAnsweredAsCodes)
{
	KovoDoc document;
	const std::string path = fFolder + "/thumb.png";
	EXPECT_EQ(document.WriteThumbnailImage(path.c_str(), nullptr, 64, 64), -4);
	VD_BaseImage empty;
	EXPECT_EQ(document.WriteThumbnailImage(path.c_str(), &empty, 64, 64), -4);
	EXPECT_EQ(
	    document.WriteThumbnailImage((fFolder + "/thumb.unknown").c_str(), &fImage, 64, 64), -8);
	EXPECT_NE(
	    document.WriteThumbnailImage((fFolder + "/missing/thumb.png").c_str(), &fImage, 64, 64), 0);
	EXPECT_FALSE(std::filesystem::exists(path));
}
