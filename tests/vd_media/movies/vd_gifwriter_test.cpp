#include "vd_media/movies/vd_gifwriter.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "vd_media/media/image_tool.h"
#include "vd_media/media/media_temp_dir.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_palette.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_media/movies/vd_gifreader.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

constexpr uint32_t kGifRed = 0xFFFF0000;
constexpr uint32_t kGifBlue = 0xFF0000FF;
constexpr uint32_t kGifLime = 0xFF00FF00;

// One line per frame of identify's answer.
struct FrameInfo {
	int32_t delay = 0;
	std::string dispose;
	int32_t width = 0;
	int32_t height = 0;
	int32_t x = 0;
	int32_t y = 0;
};

class GifWriterTest : public testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }

	std::vector<FrameInfo> Identify(const std::string& path)
	{
		const std::string out = fDir.File("identify.out");
		std::vector<FrameInfo> frames;
		if (!RunImageTool({"identify", "-format", "%T %D %w %h %X %Y\n", path}, out))
			return frames;
		std::istringstream lines(ReadWholeFile(out));
		FrameInfo info;
		char sign = 0;
		while (lines >> info.delay >> info.dispose >> info.width >> info.height >> sign >> info.x
		    >> sign >> info.y)
			frames.push_back(info);
		return frames;
	}

	// Left half red, right half blue, a lime column at stripe.
	static void MakeFrame(VD_BaseImage& image, int32_t stripe)
	{
		MakeSolid(image, 64, 48, kGifRed);
		for (int32_t y = 0; y < 48; y++) {
			for (int32_t x = 32; x < 64; x++)
				SetPixel(image, x, y, kGifBlue);
			SetPixel(image, stripe, y, kGifLime);
		}
	}

	MediaTempDir fDir;
};

TEST_F(GifWriterTest, FramesReadBackWithTheirDelays)
{
	const std::string path = fDir.File("anim.gif");
	VD_GifWriter writer;
	ASSERT_EQ(writer.Open(path.c_str()), 0);
	const float seconds[] = {0.1f, 1.0f / 30.0f, 0.01f, 0.0f};
	std::vector<std::unique_ptr<VD_BaseImage>> frames;
	for (int32_t n = 0; n < 4; n++) {
		frames.push_back(std::make_unique<VD_BaseImage>());
		MakeFrame(*frames.back(), 5 + 10 * n);
		writer.AddFrame(*frames.back()->Buffer(), seconds[n]);
	}
	EXPECT_EQ(writer.FrameCount(), 4);
	ASSERT_TRUE(writer.Close());

	const std::vector<FrameInfo> info = Identify(path);
	ASSERT_EQ(info.size(), 4u);
	// Hundredths of a second: 100 ms, 33 ms, and 20 ms at least.
	EXPECT_EQ(info[0].delay, 10);
	EXPECT_EQ(info[1].delay, 3);
	EXPECT_EQ(info[2].delay, 2);
	EXPECT_EQ(info[3].delay, 2);
	for (const FrameInfo& frame : info)
		EXPECT_EQ(frame.dispose, "Background");
	const std::string verbose = fDir.File("verbose.out");
	ASSERT_TRUE(RunImageTool({"identify", "-verbose", path}, verbose));
	EXPECT_NE(ReadWholeFile(verbose).find("Iterations: 0"), std::string::npos);

	GIFReader reader;
	ASSERT_TRUE(reader.Open(path.c_str()));
	// At the rate of the delays' common divisor, 100 a second, the 17 hundredths span 17 frames;
	// the images are read one by one.
	EXPECT_FLOAT_EQ(reader.FrameRate(), 100.0f);
	EXPECT_EQ(reader.FrameCount(), 17);
	VD_BaseImage target;
	ASSERT_EQ(target.Allocate(64, 48, 32), 0);
	for (int32_t n = 0; n < 4; n++) {
		reader.RenderFrame(n, *target.Buffer());
		for (int32_t y = 0; y < 48; y += 7)
			for (int32_t x = 0; x < 64; x++)
				ASSERT_EQ(PixelAt(target, x, y), PixelAt(*frames[n], x, y))
				    << "frame " << n << " at " << x << ", " << y;
	}
}

// Delays are whole hundredths: each frame's rounding is carried into the next, so frames of 1/24 s
// last 4 or 5 hundredths and the whole its own length.
TEST_F(GifWriterTest, DelaysCarryTheirRemainder)
{
	const std::string path = fDir.File("rate.gif");
	VD_GifWriter writer;
	ASSERT_EQ(writer.Open(path.c_str()), 0);
	VD_BaseImage frame;
	for (int32_t n = 0; n < 24; n++) {
		MakeFrame(frame, n);
		writer.AddFrame(*frame.Buffer(), 1.0f / 24.0f);
	}
	ASSERT_TRUE(writer.Close());
	const std::vector<FrameInfo> info = Identify(path);
	ASSERT_EQ(info.size(), 24u);
	int32_t elapsed = 0;
	for (size_t n = 0; n < info.size(); n++) {
		elapsed += info[n].delay;
		EXPECT_NEAR(double(elapsed), 100.0 * double(n + 1) / 24.0, 0.5 + 1e-9) << n;
	}
	EXPECT_EQ(elapsed, 100);
}

TEST_F(GifWriterTest, EverySettingReadsBackTheSameFrames)
{
	for (int32_t settings = 0; settings < 4; settings++) {
		const bool differencing = (settings & 1) != 0;
		const bool transparency = (settings & 2) != 0;
		SCOPED_TRACE(testing::Message()
		    << "differencing " << differencing << ", transparency " << transparency);
		const std::string path = fDir.File("settings.gif");
		VD_GifWriter writer;
		writer.fFrameDifferencing = differencing;
		writer.fTransparency = transparency;
		ASSERT_EQ(writer.Open(path.c_str()), 0);
		VD_BaseImage frames[3];
		MakeFrame(frames[0], 3);
		MakeFrame(frames[1], 40);
		MakeFrame(frames[2], 40);
		// Half of the last frame is see-through.
		for (int32_t y = 0; y < 24; y++)
			for (int32_t x = 0; x < 64; x++)
				SetPixel(frames[2], x, y, 0x20FF0000);
		for (VD_BaseImage& frame : frames)
			writer.AddFrame(*frame.Buffer(), 0.05f);
		ASSERT_TRUE(writer.Close());

		GIFReader reader;
		ASSERT_TRUE(reader.Open(path.c_str()));
		ASSERT_EQ(reader.FrameCount(), 3);
		VD_BaseImage target;
		ASSERT_EQ(target.Allocate(64, 48, 32), 0);
		for (int32_t n = 0; n < 3; n++) {
			reader.ReadFrame(n, *target.Buffer());
			for (int32_t y = 0; y < 48; y++) {
				for (int32_t x = 0; x < 64; x++) {
					uint32_t expected = PixelAt(frames[n], x, y);
					// Without transparency a see-through pixel takes its nearest colour.
					if ((expected >> 24) < 128)
						expected = transparency ? 0 : (expected | 0xFF000000);
					const uint32_t actual = PixelAt(target, x, y);
					ASSERT_EQ(transparency ? actual : actual | 0xFF000000, expected)
					    << "frame " << n << " at " << x << ", " << y;
				}
			}
		}
	}
}

TEST_F(GifWriterTest, OnlyTheChangedRectangleIsWritten)
{
	const std::string path = fDir.File("diff.gif");
	VD_GifWriter writer;
	writer.fTransparency = false;
	ASSERT_EQ(writer.Open(path.c_str()), 0);
	VD_BaseImage frame;
	MakeSolid(frame, 100, 10, kGifRed);
	SetPixel(frame, 50, 5, kGifBlue);
	writer.AddFrame(*frame.Buffer(), 0.1f);
	// Three columns, widened to four on the right.
	for (int32_t x = 10; x <= 12; x++)
		SetPixel(frame, x, 2, kGifBlue);
	writer.AddFrame(*frame.Buffer(), 0.1f);
	// At the right edge, widened to the left instead.
	for (int32_t x = 97; x <= 99; x++)
		SetPixel(frame, x, 7, kGifBlue);
	writer.AddFrame(*frame.Buffer(), 0.1f);
	// Nothing changed: one pixel.
	writer.AddFrame(*frame.Buffer(), 0.1f);
	ASSERT_TRUE(writer.Close());

	const std::vector<FrameInfo> info = Identify(path);
	ASSERT_EQ(info.size(), 4u);
	EXPECT_EQ(info[0].width, 100);
	EXPECT_EQ(info[0].height, 10);
	EXPECT_EQ(info[0].dispose, "None");
	EXPECT_EQ(info[1].x, 10);
	EXPECT_EQ(info[1].y, 2);
	EXPECT_EQ(info[1].width, 4);
	EXPECT_EQ(info[1].height, 1);
	EXPECT_EQ(info[2].x, 96);
	EXPECT_EQ(info[2].y, 7);
	EXPECT_EQ(info[2].width, 4);
	EXPECT_EQ(info[2].height, 1);
	EXPECT_EQ(info[3].x, 0);
	EXPECT_EQ(info[3].y, 0);
	EXPECT_EQ(info[3].width, 1);
	EXPECT_EQ(info[3].height, 1);
}

TEST_F(GifWriterTest, TransparentColourIsTheLastEntry)
{
	const std::string path = fDir.File("palette.gif");
	VD_GifWriter writer;
	ASSERT_EQ(writer.Open(path.c_str()), 0);
	VD_BaseImage frame;
	MakeFrame(frame, 10);
	writer.AddFrame(*frame.Buffer(), 0.1f);
	EXPECT_EQ(writer.Palette().Count(), 16);
	EXPECT_EQ(writer.TransparentIndex(), 15);
	EXPECT_EQ(writer.Palette().ColorAt(15), writer.Palette().ColorAt(0));
	EXPECT_TRUE(writer.Close());
}

TEST_F(GifWriterTest, PaletteTextGivesTheColours)
{
	const std::string path = fDir.File("text.gif");
	VD_GifWriter writer;
	writer.fColorCount = 4;
	writer.fTransparency = false;
	// Two colours for four entries: the others read as black.
	writer.fPaletteText = "2|255|0|0|255|0|255|0|255";
	ASSERT_EQ(writer.Open(path.c_str()), 0);
	VD_BaseImage frame;
	MakeSolid(frame, 8, 8, kGifLime);
	writer.AddFrame(*frame.Buffer(), 0.1f);
	ASSERT_EQ(writer.Palette().Count(), 4);
	EXPECT_EQ(writer.Palette().ColorAt(0) & 0xFFFFFF, 0xFF0000u);
	EXPECT_EQ(writer.Palette().ColorAt(1) & 0xFFFFFF, 0x00FF00u);
	EXPECT_EQ(writer.Palette().ColorAt(2) & 0xFFFFFF, 0u);
	EXPECT_EQ(writer.Palette().ColorAt(3) & 0xFFFFFF, 0u);
	EXPECT_EQ(writer.TransparentIndex(), -1);
	ASSERT_TRUE(writer.Close());

	GIFReader reader;
	ASSERT_TRUE(reader.Open(path.c_str()));
	VD_BaseImage target;
	ASSERT_EQ(target.Allocate(8, 8, 32), 0);
	reader.ReadFrame(0, *target.Buffer());
	EXPECT_EQ(PixelAt(target, 3, 3), kGifLime);
}

TEST_F(GifWriterTest, PalettesOfAnySizeKeepEveryColour)
{
	// 19 colours in a palette of 20 (the last kept for transparency): not a power of two.
	const std::string path = fDir.File("twenty.gif");
	VD_GifWriter writer;
	writer.fColorCount = 20;
	ASSERT_EQ(writer.Open(path.c_str()), 0);
	VD_BaseImage frame;
	MakeSolid(frame, 19, 4, 0);
	for (int32_t x = 0; x < 19; x++)
		for (int32_t y = 0; y < 4; y++)
			SetPixel(frame, x, y, 0xFF000000u | uint32_t(x * 13) << 16 | uint32_t(255 - x * 13));
	writer.AddFrame(*frame.Buffer(), 0.1f);
	ASSERT_TRUE(writer.Close());

	GIFReader reader;
	ASSERT_TRUE(reader.Open(path.c_str()));
	VD_BaseImage target;
	ASSERT_EQ(target.Allocate(19, 4, 32), 0);
	reader.ReadFrame(0, *target.Buffer());
	for (int32_t x = 0; x < 19; x++)
		EXPECT_EQ(PixelAt(target, x, 1), PixelAt(frame, x, 1)) << x;
}

TEST_F(GifWriterTest, AnExistingFileStaysUntilTheNewOneIsDone)
{
	const std::string path = fDir.File("keep.gif");
	fDir.Write("keep.gif", "the old animation");
	auto folderEntries = [&] {
		int32_t count = 0;
		for ([[maybe_unused]] const auto& entry :
		    std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
			count++;
		return count;
	};
	{
		VD_GifWriter writer;
		ASSERT_EQ(writer.Open(path.c_str()), 0);
		EXPECT_EQ(ReadWholeFile(path), "the old animation");
		// Closed without a frame: nothing replaces the old file, nothing is left behind.
		EXPECT_FALSE(writer.Close());
		EXPECT_STREQ(writer.CloseFailure().Buffer(), "no frame was added");
		EXPECT_EQ(ReadWholeFile(path), "the old animation");
		EXPECT_EQ(folderEntries(), 1);
	}
	VD_GifWriter writer;
	ASSERT_EQ(writer.Open(path.c_str()), 0);
	VD_BaseImage frame;
	MakeSolid(frame, 8, 8, kGifRed);
	writer.AddFrame(*frame.Buffer(), 0.1f);
	EXPECT_EQ(ReadWholeFile(path), "the old animation");
	EXPECT_TRUE(writer.Close());
	EXPECT_STREQ(writer.CloseFailure().Buffer(), "");
	EXPECT_EQ(ReadWholeFile(path).substr(0, 6), "GIF89a");
	EXPECT_EQ(folderEntries(), 1);
	// A second Close has nothing to do.
	EXPECT_FALSE(writer.Close());
}

// A stopped export ends at once: the frames held are dropped, not encoded into a file that is
// then removed (seconds for a long animation). Nothing is written after the discard, the old file
// stays and nothing is left beside it.
TEST_F(GifWriterTest, ADiscardEncodesNothing)
{
	const std::string path = fDir.File("stopped.gif");
	fDir.Write("stopped.gif", "the old animation");
	const std::string folder = std::filesystem::path(path).parent_path().string();
	VD_GifWriter writer;
	ASSERT_EQ(writer.Open(path.c_str()), 0);
	VD_BaseImage frame;
	for (int32_t i = 0; i < 12; i++) {
		MakeFrame(frame, 2 + i);
		writer.AddFrame(*frame.Buffer(), 0.1f);
	}
	const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	ASSERT_GE(watch, 0);
	ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO), 0);
	writer.Discard();
	std::vector<std::string> written;
	alignas(inotify_event) char events[16 * 1024];
	for (;;) {
		const ssize_t got = read(watch, events, sizeof events);
		if (got <= 0)
			break;
		for (ssize_t at = 0; at < got;) {
			const auto* event = reinterpret_cast<const inotify_event*>(events + at);
			const std::string name = event->len > 0 ? event->name : "?";
			// The library's page cache is only closed.
			if (name.size() < 8 || name.compare(name.size() - 8, 8, ".ficache") != 0)
				written.push_back(name);
			at += ssize_t(sizeof(inotify_event) + event->len);
		}
	}
	close(watch);
	EXPECT_TRUE(written.empty()) << "written after the discard: " << written.front();
	EXPECT_EQ(ReadWholeFile(path), "the old animation");
	int32_t entries = 0;
	for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
		entries++;
	EXPECT_EQ(entries, 1);
	// The writer opens again after a discard and finishes a file as usual.
	ASSERT_EQ(writer.Open(path.c_str()), 0);
	MakeFrame(frame, 3);
	writer.AddFrame(*frame.Buffer(), 0.1f);
	EXPECT_TRUE(writer.Close());
	EXPECT_EQ(ReadWholeFile(path).substr(0, 6), "GIF89a");
}

TEST_F(GifWriterTest, WhatCannotBeWrittenIsReported)
{
	VD_GifWriter writer;
	EXPECT_EQ(writer.Open(fDir.File("no/such/folder/a.gif").c_str()), VD_GifWriter::kCannotWrite);
	EXPECT_EQ(writer.Open(""), VD_GifWriter::kCannotWrite);
	EXPECT_EQ(writer.Open(nullptr), VD_GifWriter::kCannotWrite);
	VD_BaseImage frame;
	MakeSolid(frame, 8, 8, kGifRed);
	// Without an open file frames go nowhere.
	writer.AddFrame(*frame.Buffer(), 0.1f);
	EXPECT_EQ(writer.FrameCount(), 0);
	EXPECT_FALSE(writer.Close());
}

TEST_F(GifWriterTest, FramesOfAnotherSizeAreSkipped)
{
	const std::string path = fDir.File("sizes.gif");
	VD_GifWriter writer;
	ASSERT_EQ(writer.Open(path.c_str()), 0);
	VD_BaseImage first, other, indexed;
	MakeSolid(first, 8, 8, kGifRed);
	MakeSolid(other, 9, 8, kGifBlue);
	ASSERT_EQ(indexed.Allocate(8, 8, 8), 0);
	writer.AddFrame(*first.Buffer(), 0.1f);
	writer.AddFrame(*other.Buffer(), 0.1f);
	writer.AddFrame(*indexed.Buffer(), 0.1f);
	writer.AddFrame(*first.Buffer(), 0.1f);
	EXPECT_EQ(writer.FrameCount(), 2);
	ASSERT_TRUE(writer.Close());
	EXPECT_EQ(Identify(path).size(), 2u);
}

} // namespace
