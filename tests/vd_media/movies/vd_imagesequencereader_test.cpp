#include "vd_media/movies/vd_imagesequencereader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "vd_media/media/media_temp_dir.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_memorycache.h"
#include "vd_base/drawing/vd_memorycacheentry.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_media/pictures/vd_imagecache.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

// A distinct opaque colour per frame.
uint32_t FrameColor(int32_t n)
{
	return 0xFF000000u | uint32_t(n * 20) << 16 | uint32_t(200 - n * 10) << 8 | 0x40u;
}

class ImageSequenceReaderTest : public testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }

	// frames numbered PNG files of 32 x 24 pixels, "shot_00000.png" on.
	void MakeSequence(int32_t frames)
	{
		for (int32_t n = 0; n < frames; n++) {
			VD_BaseImage image;
			MakeSolid(image, 32, 24, FrameColor(n));
			char name[32];
			std::snprintf(name, sizeof(name), "shot_%05d.png", n);
			const std::string path = fDir.File(name);
			ASSERT_EQ(SaveImageFile(path.c_str(), &image), 0);
			fPaths.Append(path.c_str());
		}
	}

	VD_MemoryCacheEntry* Entry(int32_t n) { return fReader.FrameCache()->Find(fPaths.StringAt(n)); }

	MediaTempDir fDir;
	VD_StringList fPaths;
	VD_ImageSequenceReader fReader;
};

TEST_F(ImageSequenceReaderTest, FramesComeFromTheirFilesAndRepeat)
{
	MakeSequence(10);
	ASSERT_TRUE(fReader.Open(fPaths));
	EXPECT_EQ(fReader.FrameCount(), 10);
	EXPECT_EQ(fReader.Width(), 32);
	EXPECT_EQ(fReader.Height(), 24);
	VD_BaseImage target;
	ASSERT_EQ(target.Allocate(32, 24, 32), 0);
	for (int32_t n : {0, 4, 9, 23, 10}) {
		ASSERT_TRUE(fReader.ReadFrame(n, *target.Buffer(), false)) << n;
		EXPECT_EQ(fReader.CurrentFrame(), n % 10);
		EXPECT_EQ(PixelAt(target, 0, 0), FrameColor(n % 10)) << n;
		EXPECT_EQ(PixelAt(target, 31, 23), FrameColor(n % 10)) << n;
	}
}

TEST_F(ImageSequenceReaderTest, OpenNamesWhatIsMissing)
{
	const struct {
		const char* first;
		int32_t code;
		const char* message;
	} cases[] = {
	    {nullptr, VD_ImageSequenceReader::kUnspecifiedPath, "unspecified path"},
	    {"", VD_ImageSequenceReader::kUnspecifiedPath, "unspecified path"},
	    {"missing.png", VD_ImageSequenceReader::kMissingSource, "source path does not exist"},
	    {".", VD_ImageSequenceReader::kMissingSource, "source path does not exist"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.message);
		VD_StringList paths;
		if (c.first != nullptr)
			paths.Append(c.first[0] == '\0' ? "" : fDir.File(c.first).c_str());
		VD_ImageSequenceReader reader;
		EXPECT_FALSE(reader.Open(paths));
		ASSERT_NE(reader.LastError(), nullptr);
		EXPECT_EQ(reader.LastError()->fCode, c.code);
		EXPECT_STREQ(reader.LastError()->fMessage->Buffer(), c.message);
		EXPECT_STREQ(reader.LastError()->fDomain->Buffer(), "MediaPluginErrorDomain");
		EXPECT_EQ(reader.FrameCount(), 0);
	}

	// A first file that is there but unreadable fails without a record.
	fDir.Write("broken.png", "not a png");
	VD_StringList paths;
	paths.Append(fDir.File("broken.png").c_str());
	VD_ImageSequenceReader reader;
	EXPECT_FALSE(reader.Open(paths));
	EXPECT_EQ(reader.LastError(), nullptr);
}

TEST_F(ImageSequenceReaderTest, ReadingFailsWithoutTheFrameFile)
{
	MakeSequence(3);
	ASSERT_TRUE(fReader.Open(fPaths));
	ASSERT_EQ(std::remove(fPaths.StringAt(1)), 0);
	VD_BaseImage target;
	MakeSolid(target, 32, 24, 0xFF123456);
	EXPECT_FALSE(fReader.ReadFrame(1, *target.Buffer(), true));
	EXPECT_EQ(PixelAt(target, 0, 0), 0xFF123456u);
	EXPECT_TRUE(fReader.ReadFrame(2, *target.Buffer(), true));

	VD_ImageSequenceReader closed;
	EXPECT_FALSE(closed.ReadFrame(0, *target.Buffer(), true));
}

TEST_F(ImageSequenceReaderTest, KeptFramesStayUntilClose)
{
	MakeSequence(6);
	ASSERT_TRUE(fReader.Open(fPaths));
	VD_BaseImage target;
	ASSERT_EQ(target.Allocate(32, 24, 32), 0);

	ASSERT_TRUE(fReader.ReadFrame(0, *target.Buffer(), false));
	EXPECT_EQ(Entry(0), nullptr);

	// A budget of two frames: held frames are never evicted.
	const uint64_t frameBytes = 32 * 4 * 24 + VD_ImageSequenceReader::kFrameOverhead;
	fReader.FrameCache()->SetBudget(2 * frameBytes);
	for (int32_t n = 0; n < 6; n++)
		ASSERT_TRUE(fReader.ReadFrame(n, *target.Buffer(), true));
	for (int32_t n = 0; n < 6; n++) {
		ASSERT_NE(Entry(n), nullptr) << n;
		EXPECT_NE(Entry(n)->Block(), nullptr) << n;
		EXPECT_EQ(Entry(n)->Size(), frameBytes);
		EXPECT_EQ(Entry(n)->UseCount(), 1);
	}
	EXPECT_EQ(fReader.FrameCache()->BytesInUse(), 6 * frameBytes);

	fReader.Close();
	EXPECT_EQ(fReader.FrameCache()->CountEntries(), 0);
	EXPECT_EQ(fReader.FrameCache()->BytesInUse(), 0u);
	EXPECT_EQ(fReader.Paths().Count(), 6);
}

TEST_F(ImageSequenceReaderTest, NarrowTargetsAreConverted)
{
	MakeSequence(1);
	ASSERT_TRUE(fReader.Open(fPaths));
	const uint32_t color = FrameColor(0);

	VD_BaseImage packed;
	ASSERT_EQ(packed.Allocate(32, 24, 16), 0);
	ASSERT_TRUE(fReader.ReadFrame(0, *packed.Buffer(), false));
	const uint16_t pixel = *reinterpret_cast<const uint16_t*>(packed.PixelAddress(5, 5));
	EXPECT_NEAR(pixel >> 11, ((color >> 16) & 0xFF) >> 3, 1);
	EXPECT_NEAR((pixel >> 5) & 0x3F, ((color >> 8) & 0xFF) >> 2, 1);
	EXPECT_NEAR(pixel & 0x1F, (color & 0xFF) >> 3, 1);

	VD_BaseImage indexed;
	ASSERT_EQ(indexed.Allocate(32, 24, 8), 0);
	std::fill(indexed.Pixels(), indexed.Pixels() + indexed.RowBytes() * 24, uint8_t(0xEE));
	ASSERT_TRUE(fReader.ReadFrame(0, *indexed.Buffer(), false));
	EXPECT_NE(*indexed.PixelAddress(5, 5), 0xEE);
}

} // namespace

// Two readers of one sequence (two render workers' copies of a document) share the decodes of
// its files through the process's image cache while a render holds it.
TEST_F(ImageSequenceReaderTest, ReadersOfOneSequenceShareItsDecodes)
{
	MakeSequence(6);
	DeleteImageCache();
	{
		const VD_ImageCache::Hold render;
		VD_ImageSequenceReader other;
		ASSERT_TRUE(fReader.Open(fPaths));
		ASSERT_TRUE(other.Open(fPaths));
		VD_BaseImage target;
		ASSERT_EQ(target.Allocate(32, 24, 32), 0);
		for (int32_t n = 0; n < 6; n++) {
			for (VD_ImageSequenceReader* reader : {&fReader, &other}) {
				MakeSolid(target, 32, 24, 0u);
				ASSERT_TRUE(reader->ReadFrame(n, *target.Buffer(), false));
				EXPECT_EQ(PixelAt(target, 3, 3), FrameColor(n)) << "frame " << n;
			}
		}
		EXPECT_EQ(GetImageCache()->DecodeCount(), 6u);
	}
	DeleteImageCache();
}
