#include "vd_media/movies/vd_moviewriter.h"

#include <gtest/gtest.h>

#include <string>

#include "vd_media/media/media_temp_dir.h"
#include "vd_media/media/movie_test_util.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_media/movies/vd_ffmpeg_io_writer.h"

namespace {

constexpr int32_t kMovieWidth = 64;
constexpr int32_t kMovieHeight = 48;

class VD_MovieWriterTest : public ::testing::Test {
protected:
	MediaTempDir fDir;
	VD_BaseImage fFrame;

	void SetUp() override { MakeSolid(fFrame, kMovieWidth, kMovieHeight, 0xFF336699); }
};

TEST_F(VD_MovieWriterTest, NeverOpenedWritesNothing)
{
	VD_MovieWriter writer;
	EXPECT_FALSE(writer.WriteFrame(*fFrame.Buffer()));
	EXPECT_EQ(nullptr, writer.LastError());
	EXPECT_EQ(nullptr, writer.BackEnd());
	EXPECT_EQ(3, writer.fQualityLevel);
	EXPECT_EQ(32, writer.fPixelDepth);
	EXPECT_TRUE(writer.Path().IsEmpty());
	writer.UpdateBackEndPath();
	EXPECT_TRUE(writer.Close());
	EXPECT_TRUE(writer.Close());
}

TEST_F(VD_MovieWriterTest, FormatKeysReachTheEncoderAsDisplayNames)
{
	struct Case {
		const char* key;
		const char* file;
		int32_t videoOverride;
		const char* probed;
	};
	const Case cases[] = {
	    {"Preset|AVI (MJPEG-PCM)", "a.avi", 7, "mjpeg"},
	    {"Preset!MOV (PNG alpha-PCM)", "b.mov", 61, "png"},
	    // Not a table row: the container's own codecs.
	    {"Movie|QuickTime Movie", "c.avi", 0, "mpeg4"},
	    {nullptr, "d.avi", 0, "mpeg4"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.file);
		const std::string path = fDir.File(c.file);
		VD_MovieWriter writer;
		ASSERT_TRUE(writer.Open(path.c_str(), 10, 2, fFrame, c.key, nullptr));
		ASSERT_NE(nullptr, writer.BackEnd());
		EXPECT_EQ(c.videoOverride, writer.BackEnd()->VideoCodecOverride());
		EXPECT_TRUE(writer.WriteFrame(*fFrame.Buffer()));
		EXPECT_TRUE(writer.WriteFrame(*fFrame.Buffer()));
		EXPECT_TRUE(writer.Close());
		EXPECT_EQ(nullptr, writer.BackEnd());
		EXPECT_FALSE(writer.WriteFrame(*fFrame.Buffer()));
		ProbedMovie movie = ProbeMovie(path, fDir.File("probe.txt"));
		EXPECT_EQ(c.probed, movie.video["codec_name"]);
		EXPECT_EQ("2", movie.video["nb_read_frames"]);
	}
}

TEST_F(VD_MovieWriterTest, SoundtrackIsMuxedIn)
{
	const std::string sound = fDir.File("sound.wav");
	ASSERT_TRUE(WriteWav16(sound, 2, 44100, std::vector<int16_t>(2 * 4410, 100)));
	const std::string path = fDir.File("sound.avi");
	VD_MovieWriter writer;
	writer.SetPath(sound.c_str());
	ASSERT_TRUE(writer.Open(path.c_str(), 10, 1, fFrame, "Preset|AVI (Raw-PCM)", nullptr));
	EXPECT_TRUE(writer.WriteFrame(*fFrame.Buffer()));
	writer.UpdateBackEndPath();
	EXPECT_STREQ(sound.c_str(), writer.BackEnd()->Path().Buffer());
	EXPECT_TRUE(writer.Close());
	ProbedMovie movie = ProbeMovie(path, fDir.File("probe.txt"));
	EXPECT_EQ("pcm_s16le", movie.audio["codec_name"]);
	EXPECT_EQ("rawvideo", movie.video["codec_name"]);
}

TEST_F(VD_MovieWriterTest, FailedOpenKeepsTheBackEndForItsError)
{
	VD_MovieWriter writer;
	EXPECT_FALSE(writer.Open(
	    fDir.File("movie.nothing").c_str(), 10, 1, fFrame, "Preset|AVI (Raw-PCM)", nullptr));
	ASSERT_NE(nullptr, writer.LastError());
	EXPECT_EQ(6601, writer.LastError()->fCode);
	EXPECT_TRUE(writer.Close());
	EXPECT_EQ(nullptr, writer.LastError());
}

} // namespace
