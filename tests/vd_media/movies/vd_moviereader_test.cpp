#include "vd_media/movies/vd_moviereader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "vd_media/media/media_temp_dir.h"
#include "vd_media/media/movie_test_util.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_media/movies/vd_ffmpeg_io_writer.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

constexpr int32_t kReaderWidth = 64;
constexpr int32_t kReaderHeight = 48;

class VD_MovieReaderTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }

	void ExpectNothingAttached(VD_MovieReader& reader)
	{
		EXPECT_FALSE(reader.IsOpen());
		EXPECT_EQ(32, reader.Width());
		EXPECT_EQ(32, reader.Height());
		EXPECT_EQ(1, reader.FrameCount());
		EXPECT_EQ(30.0f, reader.FrameRate());
		EXPECT_EQ(nullptr, reader.LastError());
	}

	// A still image file of one colour.
	std::string Still(const std::string& name, uint32_t colour)
	{
		VD_BaseImage image;
		MakeSolid(image, kReaderWidth, kReaderHeight, colour);
		const std::string path = fDir.File(name);
		EXPECT_EQ(0, SaveImageFile(path.c_str(), &image));
		return path;
	}

	MediaTempDir fDir;
};

TEST_F(VD_MovieReaderTest, NothingOpenAnswersDefaults)
{
	VD_MovieReader reader;
	ExpectNothingAttached(reader);
	VD_BaseImage target;
	MakeSolid(target, kReaderWidth, kReaderHeight, 0x11223344);
	EXPECT_NO_THROW(reader.ReadFrame(0, *target.Buffer(), false));
	EXPECT_EQ(0x11223344u, PixelAt(target, 0, 0));
	EXPECT_TRUE(reader.fHardwareAcceleration);
}

TEST_F(VD_MovieReaderTest, RefusesWhatIsNeitherMovieNorGif)
{
	const std::string sound = fDir.File("sound.wav");
	ASSERT_TRUE(WriteWav16(sound, 1, 8000, std::vector<int16_t>(800, 0)));
	const std::string still = Still("still.png", 0xFF00FF00);
	fDir.Write("broken.gif", "GIF89a not really");
	fDir.Write("broken.mp4", "not a movie at all");
	for (const std::string& path :
	    {sound, still, fDir.File("broken.gif"), fDir.File("broken.mp4")}) {
		SCOPED_TRACE(path);
		VD_MovieReader reader;
		EXPECT_FALSE(reader.Open(path.c_str()));
		ExpectNothingAttached(reader);
	}
}

TEST_F(VD_MovieReaderTest, RefusesWhatIsNoRegularFileAndHugeGifCanvases)
{
	// Opening a FIFO would wait for a writer for good; the decoder would read a device forever.
	ASSERT_EQ(mkfifo(fDir.File("pipe.mp4").c_str(), 0600), 0);
	ASSERT_EQ(mkfifo(fDir.File("pipe.gif").c_str(), 0600), 0);
	ASSERT_EQ(symlink("/dev/zero", fDir.File("zero.mp4").c_str()), 0);
	// A logical screen of 65535 x 65535 pixels and nothing else.
	fDir.Write("huge.gif", std::string("GIF89a\xFF\xFF\xFF\xFF\x00\x00\x00;", 14));
	for (const char* name : {"pipe.mp4", "pipe.gif", "zero.mp4", "huge.gif"}) {
		SCOPED_TRACE(name);
		VD_MovieReader reader;
		EXPECT_FALSE(reader.Open(fDir.File(name).c_str()));
		ExpectNothingAttached(reader);
	}
}

TEST_F(VD_MovieReaderTest, ReadsAMovieFile)
{
	const std::string path = fDir.File("movie.avi");
	{
		FFMPEGWriter writer;
		VD_BaseImage frame;
		MakeSolid(frame, kReaderWidth, kReaderHeight, 0xFF000000);
		ASSERT_TRUE(
		    writer.Open(path.c_str(), 12.0f, 3, *frame.Buffer(), "AVI (PNG alpha-PCM)", nullptr));
		for (uint32_t colour : {0xFF102030u, 0xFF405060u, 0xFF708090u}) {
			MakeSolid(frame, kReaderWidth, kReaderHeight, colour);
			writer.WriteVideoFrame(*frame.Buffer());
		}
		EXPECT_TRUE(writer.Close());
	}
	VD_MovieReader reader;
	ASSERT_TRUE(reader.Open(path.c_str()));
	EXPECT_TRUE(reader.IsOpen());
	EXPECT_EQ(kReaderWidth, reader.Width());
	EXPECT_EQ(kReaderHeight, reader.Height());
	EXPECT_EQ(3, reader.FrameCount());
	EXPECT_EQ(12.0f, reader.FrameRate());
	VD_BaseImage target;
	ASSERT_EQ(0, target.Allocate(kReaderWidth, kReaderHeight, 32));
	reader.ReadFrame(1, *target.Buffer(), false);
	EXPECT_EQ(0xFF405060u, PixelAt(target, 3, 3));
	reader.Close();
	ExpectNothingAttached(reader);
}

TEST_F(VD_MovieReaderTest, ReadsAnAnimatedGif)
{
	const std::string path = fDir.File("anim.gif");
	// Red, blue, green.
	ASSERT_TRUE(
	    RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=black:s=16x8:r=10",
	        "-frames:v", "3", "-vf", "geq=r='255*eq(N,0)':g='255*eq(N,2)':b='255*eq(N,1)'", path}));
	VD_MovieReader reader;
	ASSERT_TRUE(reader.Open(path.c_str()));
	EXPECT_EQ(16, reader.Width());
	EXPECT_EQ(8, reader.Height());
	EXPECT_EQ(3, reader.FrameCount());
	VD_BaseImage target;
	ASSERT_EQ(0, target.Allocate(16, 8, 32));
	reader.ReadFrame(1, *target.Buffer(), false);
	EXPECT_EQ(0xFF0000FFu, PixelAt(target, 4, 4));
	reader.ReadFrame(2, *target.Buffer(), false);
	// The GIF's palette keeps green to a few bits.
	const uint32_t green = PixelAt(target, 4, 4);
	EXPECT_EQ(0xFF000000u, green & 0xFFFF00FFu);
	EXPECT_GE(green >> 8 & 0xFF, 0xF0u);
}

TEST_F(VD_MovieReaderTest, ReadsAnImageSequence)
{
	VD_PathList paths;
	paths.Append(Still("shot_1.png", 0xFFFF0000).c_str());
	paths.Append(Still("shot_2.png", 0xFF0000FF).c_str());
	VD_MovieReader reader;
	ASSERT_TRUE(reader.OpenImageSequence(paths));
	EXPECT_EQ(kReaderWidth, reader.Width());
	EXPECT_EQ(2, reader.FrameCount());
	VD_BaseImage target;
	ASSERT_EQ(0, target.Allocate(kReaderWidth, kReaderHeight, 32));
	reader.ReadFrame(1, *target.Buffer(), false);
	EXPECT_EQ(0xFF0000FFu, PixelAt(target, 1, 1));

	// A frame whose file went away cannot be delivered.
	std::remove(fDir.File("shot_1.png").c_str());
	EXPECT_THROW(reader.ReadFrame(0, *target.Buffer(), false), VD_MovieReader::OutOfMemory);
	try {
		reader.ReadFrame(0, *target.Buffer(), false);
	} catch (const VD_MovieReader::OutOfMemory& error) {
		EXPECT_STREQ("ReadFrame failed to allocate memory", error.what());
	}
}

TEST_F(VD_MovieReaderTest, FailedSequenceStaysAttached)
{
	VD_PathList paths;
	paths.Append(fDir.File("missing_1.png").c_str());
	VD_MovieReader reader;
	EXPECT_FALSE(reader.OpenImageSequence(paths));
	EXPECT_FALSE(reader.IsOpen());
	EXPECT_EQ(0, reader.Width());
	EXPECT_EQ(0, reader.Height());
	EXPECT_EQ(0, reader.FrameCount());
	ASSERT_NE(nullptr, reader.LastError());
	EXPECT_EQ(7402, reader.LastError()->fCode);
	// The next open detaches it.
	EXPECT_FALSE(reader.Open(fDir.File("missing.mov").c_str()));
	ExpectNothingAttached(reader);
}

} // namespace
