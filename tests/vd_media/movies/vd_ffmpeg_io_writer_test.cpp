#include "vd_media/movies/vd_ffmpeg_io_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "vd_media/media/media_temp_dir.h"
#include "vd_media/media/movie_test_util.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_media/movies/vd_ffmpeg_io_reader.h"
#include "vd_media/movies/vd_movieformats.h"

namespace {

constexpr int32_t kWriterWidth = 64;
constexpr int32_t kWriterHeight = 48;

class FFMPEGWriterTest : public ::testing::Test {
protected:
	// A stereo 44.1 kHz soundtrack of the given length, every sample 1000.
	std::string Soundtrack(int32_t frames)
	{
		const std::string path = fDir.File("sound.wav");
		EXPECT_TRUE(WriteWav16(path, 2, 44100, std::vector<int16_t>(size_t(frames) * 2, 1000)));
		return path;
	}

	// Writes count frames, frame i filled with colour(i); true when Open succeeded.
	bool WriteMovie(FFMPEGWriter& writer, const std::string& path, float rate, int32_t count,
	    const char* format, int32_t width = kWriterWidth, int32_t height = kWriterHeight)
	{
		VD_BaseImage frame;
		MakeSolid(frame, width, height, 0xFF000000);
		if (!writer.Open(path.c_str(), rate, uint32_t(count), *frame.Buffer(), format, nullptr))
			return false;
		for (int32_t i = 0; i < count; i++) {
			MakeSolid(frame, width, height, Colour(i));
			writer.WriteVideoFrame(*frame.Buffer());
		}
		EXPECT_TRUE(writer.Close());
		return true;
	}

	static uint32_t Colour(int32_t i)
	{
		return 0xFF000000 | uint32_t((i * 67) % 256) << 16 | uint32_t((i * 151 + 40) % 256) << 8
		    | uint32_t((i * 29 + 90) % 256);
	}

	ProbedMovie Probe(const std::string& path) { return ProbeMovie(path, fDir.File("probe.txt")); }

	MediaTempDir fDir;
};

struct RowExpectation {
	const char* row;
	const char* videoCodec;
	const char* audioCodec;
};

// Every row of the export-format table with the codecs ffprobe should find in its movie.
constexpr RowExpectation kRows[] = {
    {"MP4 (MPEG4-AAC)", "mpeg4", "aac"},
    {"MP4 (H.265-AAC)", "hevc", "aac"},
    {"M4V (MPEG4-AAC)", "mpeg4", "aac"},
    {"MOV (ProRes alpha-ALAC)", "prores", "alac"},
    {"MOV (PNG alpha-PCM)", "png", "pcm_s16le"},
    {"MOV (MJPEG-AAC)", "mjpeg", "aac"},
    {"MOV (MPEG4-AAC)", "mpeg4", "aac"},
    {"AVI (PNG alpha-PCM)", "png", "pcm_s16le"},
    {"AVI (MJPEG-PCM)", "mjpeg", "pcm_s16le"},
    {"AVI (Raw-PCM)", "rawvideo", "pcm_s16le"},
    {"ASF (WMV-WMA)", "wmv2", "wmav2"},
    {"ASF (Raw-PCM)", "rawvideo", "pcm_s16le"},
    {"ASF (PNG alpha-PCM)", "png", "pcm_s16le"},
    {"ASF (MJPEG-PCM)", "mjpeg", "pcm_s16le"},
};

TEST_F(FFMPEGWriterTest, EveryTableRowWritesAMovieWithItsSoundtrack)
{
	ASSERT_EQ(std::size(kRows) + 4, size_t(MovieFormatCount()));
	const std::string sound = Soundtrack(22050);
	constexpr int32_t kFrames = 5;
	for (const RowExpectation& row : kRows) {
		SCOPED_TRACE(row.row);
		const int32_t index = MovieFormatIndex(row.row);
		ASSERT_GE(index, 0);
		MovieFormatDescription format;
		MovieFormatInfo(index, format);
		const std::string path = fDir.File("movie." + std::string(format.extension.Buffer()));

		FFMPEGWriter writer;
		writer.SetPath(sound.c_str());
		ASSERT_TRUE(WriteMovie(writer, path, 10.0f, kFrames, row.row));

		ProbedMovie movie = Probe(path);
		EXPECT_EQ(row.videoCodec, movie.video["codec_name"]);
		EXPECT_EQ(std::to_string(kFrames), movie.video["nb_read_frames"]);
		EXPECT_EQ("10/1", movie.video["r_frame_rate"]);
		EXPECT_EQ("64", movie.video["width"]);
		EXPECT_EQ("48", movie.video["height"]);
		EXPECT_NEAR(0.5, movie.videoDuration, 0.011);
		EXPECT_EQ(row.audioCodec, movie.audio["codec_name"]);
		EXPECT_EQ("2", movie.audio["channels"]);
	}
}

TEST_F(FFMPEGWriterTest, RowsPickTheirCodecsAndBitRateFactors)
{
	struct Case {
		const char* format;
		int32_t videoOverride;
		int32_t audioOverride;
		int32_t factor;
	};
	// The numbers are libavcodec's codec ids.
	const Case cases[] = {
	    {"MP4 (MPEG4-AAC)", 12, 86018, 3},
	    {"MOV (MJPEG-AAC)", 7, 86018, 4},
	    {"AVI (Raw-PCM)", 13, 65536, 1},
	    {"ASF (WMV-WMA)", 18, 86024, 3},
	    {"mp4 (mpeg4-aac)", 0, 0, 1},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.format);
		FFMPEGWriter writer;
		VD_BaseImage frame;
		MakeSolid(frame, kWriterWidth, kWriterHeight, 0xFF102030);
		const std::string path
		    = fDir.File(std::string("codecs.") + (c.videoOverride == 18 ? "asf" : "avi"));
		ASSERT_TRUE(writer.Open(path.c_str(), 10, 1, *frame.Buffer(), c.format, nullptr));
		EXPECT_EQ(c.videoOverride, writer.VideoCodecOverride());
		EXPECT_EQ(c.audioOverride, writer.AudioCodecOverride());
		EXPECT_EQ(c.factor, writer.BitRateFactor());
		// Without a soundtrack there is no sound stream, whatever the row names.
		EXPECT_TRUE(writer.HasVideo());
		EXPECT_FALSE(writer.HasAudio());
		EXPECT_TRUE(writer.Close());
	}
}

TEST_F(FFMPEGWriterTest, TimeBaseIsTheExactFrameRate)
{
	struct Case {
		float rate;
		const char* probed;
	};
	const Case cases[] = {{29.97f, "30000/1001"}, {12.5f, "25/2"}, {23.976f, "24000/1001"},
	    {24.0f, "24/1"}, {30.0f, "30/1"}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.probed);
		const std::string path = fDir.File("rate.mov");
		FFMPEGWriter writer;
		ASSERT_TRUE(WriteMovie(writer, path, c.rate, 3, "MOV (PNG alpha-PCM)"));
		ProbedMovie movie = Probe(path);
		EXPECT_EQ(c.probed, movie.video["r_frame_rate"]);
		EXPECT_EQ("3", movie.video["nb_read_frames"]);
		EXPECT_NEAR(3.0 / c.rate, movie.videoDuration, 0.002);
	}
}

TEST_F(FFMPEGWriterTest, DrainsEncodersThatHoldFramesBack)
{
	// The mp4 container's own default encoder is H.264 with B-frames and look-ahead.
	const std::string path = fDir.File("drain.mp4");
	FFMPEGWriter writer;
	ASSERT_TRUE(WriteMovie(writer, path, 24.0f, 30, nullptr));
	ProbedMovie movie = Probe(path);
	EXPECT_EQ("h264", movie.video["codec_name"]);
	EXPECT_EQ("30", movie.video["nb_read_frames"]);
	EXPECT_NEAR(1.25, movie.videoDuration, 0.001);
}

TEST_F(FFMPEGWriterTest, FramesArriveBottomRowFirstAndInOrder)
{
	const std::string path = fDir.File("order.mov");
	FFMPEGWriter writer;
	VD_BaseImage frame;
	MakeSolid(frame, kWriterWidth, kWriterHeight, 0xFF000000);
	ASSERT_TRUE(writer.Open(path.c_str(), 10, 4, *frame.Buffer(), "MOV (PNG alpha-PCM)", nullptr));
	for (int32_t i = 0; i < 4; i++) {
		MakeSolid(frame, kWriterWidth, kWriterHeight, Colour(i));
		// The handed frame's first row ends up as the picture's last row.
		for (int32_t x = 0; x < kWriterWidth; x++)
			SetPixel(frame, x, 0, 0xFFFFFFFF);
		writer.WriteVideoFrame(*frame.Buffer());
	}
	EXPECT_TRUE(writer.Close());

	FFMPEGReader reader;
	ASSERT_TRUE(reader.Open(path.c_str(), true, false));
	EXPECT_EQ(4, reader.FrameCount());
	VD_BaseImage target;
	ASSERT_EQ(0, target.Allocate(kWriterWidth, kWriterHeight, 32));
	for (int32_t i : {2, 0, 3, 1}) {
		SCOPED_TRACE(i);
		reader.ReadFrame(i, *target.Buffer());
		EXPECT_EQ(Colour(i), PixelAt(target, 5, 5));
		EXPECT_EQ(0xFFFFFFFFu, PixelAt(target, 5, kWriterHeight - 1));
	}
}

TEST_F(FFMPEGWriterTest, AlphaReachesFormatsThatKeepIt)
{
	struct Case {
		const char* format;
		const char* pixelFormat;
	};
	const Case cases[]
	    = {{"MOV (PNG alpha-PCM)", "rgba"}, {"MOV (ProRes alpha-ALAC)", "yuva444p12le"}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.format);
		const std::string path = fDir.File("alpha.mov");
		FFMPEGWriter writer;
		VD_BaseImage frame;
		MakeSolid(frame, kWriterWidth, kWriterHeight, 0x80204060);
		ASSERT_TRUE(writer.Open(path.c_str(), 10, 1, *frame.Buffer(), c.format, nullptr));
		writer.WriteVideoFrame(*frame.Buffer());
		EXPECT_TRUE(writer.Close());
		EXPECT_EQ(c.pixelFormat, Probe(path).video["pix_fmt"]);
	}
}

TEST_F(FFMPEGWriterTest, PngKeepsTheFramesAlphaUnchanged)
{
	const std::string path = fDir.File("alpha.mov");
	FFMPEGWriter writer;
	VD_BaseImage frame;
	MakeSolid(frame, kWriterWidth, kWriterHeight, 0x80204060);
	ASSERT_TRUE(writer.Open(path.c_str(), 10, 1, *frame.Buffer(), "MOV (PNG alpha-PCM)", nullptr));
	writer.WriteVideoFrame(*frame.Buffer());
	EXPECT_TRUE(writer.Close());

	FFMPEGReader reader;
	ASSERT_TRUE(reader.Open(path.c_str(), true, false));
	VD_BaseImage target;
	ASSERT_EQ(0, target.Allocate(kWriterWidth, kWriterHeight, 32));
	reader.ReadFrame(0, *target.Buffer());
	EXPECT_EQ(0x80204060u, PixelAt(target, 10, 10));
}

TEST_F(FFMPEGWriterTest, OddFrameSizesRoundDownToEven)
{
	const std::string path = fDir.File("odd.avi");
	FFMPEGWriter writer;
	ASSERT_TRUE(WriteMovie(writer, path, 10, 2, "AVI (MJPEG-PCM)", 65, 49));
	ProbedMovie movie = Probe(path);
	EXPECT_EQ("64", movie.video["width"]);
	EXPECT_EQ("48", movie.video["height"]);
	EXPECT_EQ("2", movie.video["nb_read_frames"]);
}

TEST_F(FFMPEGWriterTest, OpenFailuresAreRecorded)
{
	VD_BaseImage frame;
	MakeSolid(frame, kWriterWidth, kWriterHeight, 0xFF000000);
	{
		FFMPEGWriter writer;
		EXPECT_FALSE(writer.Open(
		    fDir.File("movie.unknownext").c_str(), 10, 1, *frame.Buffer(), nullptr, nullptr));
		ASSERT_NE(nullptr, writer.LastError());
		EXPECT_EQ(6601, writer.LastError()->fCode);
		EXPECT_STREQ(
		    "could not deduce format from extension", writer.LastError()->fMessage->Buffer());
		EXPECT_STREQ("MediaPluginErrorDomain", writer.LastError()->fDomain->Buffer());
	}
	{
		FFMPEGWriter writer;
		writer.SetPath(fDir.File("missing.wav").c_str());
		EXPECT_FALSE(
		    writer.Open(fDir.File("movie.mov").c_str(), 10, 1, *frame.Buffer(), nullptr, nullptr));
		ASSERT_NE(nullptr, writer.LastError());
		EXPECT_EQ(6608, writer.LastError()->fCode);
		EXPECT_STREQ("soundtrack is unreadable", writer.LastError()->fMessage->Buffer());
	}
	{
		FFMPEGWriter writer;
		EXPECT_FALSE(writer.Open(fDir.File("no/such/folder/movie.mov").c_str(), 10, 1,
		    *frame.Buffer(), nullptr, nullptr));
		ASSERT_NE(nullptr, writer.LastError());
		EXPECT_EQ(6601, writer.LastError()->fCode);
		EXPECT_STREQ("could not open video file", writer.LastError()->fMessage->Buffer());
	}
	{
		// One pixel wide leaves nothing to encode.
		VD_BaseImage thin;
		MakeSolid(thin, 1, kWriterHeight, 0xFF000000);
		FFMPEGWriter writer;
		EXPECT_FALSE(writer.Open(
		    fDir.File("thin.mov").c_str(), 10, 1, *thin.Buffer(), "MOV (MJPEG-AAC)", nullptr));
		ASSERT_NE(nullptr, writer.LastError());
		EXPECT_EQ(6606, writer.LastError()->fCode);
		EXPECT_STREQ("could not open video codec", writer.LastError()->fMessage->Buffer());
		// Writing into a movie that did not open does nothing.
		EXPECT_EQ(0, writer.WriteVideoFrame(*frame.Buffer()));
		// A movie that never opened cannot be completed, and leaves no file behind.
		EXPECT_FALSE(writer.Close());
		EXPECT_FALSE(std::filesystem::exists(fDir.File("thin.mov")));
	}
	{
		// An H.265 encoder that does not open is reported with the hint about the graphics card.
		VD_BaseImage thin;
		MakeSolid(thin, 1, kWriterHeight, 0xFF000000);
		FFMPEGWriter writer;
		EXPECT_FALSE(writer.Open(
		    fDir.File("thin.mp4").c_str(), 10, 1, *thin.Buffer(), "MP4 (H.265-AAC)", nullptr));
		ASSERT_NE(nullptr, writer.LastError());
		EXPECT_EQ(6606, writer.LastError()->fCode);
		EXPECT_STREQ("Can't encode H.265 video. Your GPU may not be supported. An NVIDIA GPU is "
		             "recommended for H.265 encoding.",
		    writer.LastError()->fMessage->Buffer());
	}
}

// Open files of the process, counted in /proc/self/fd.
int32_t OpenFileCount()
{
	int32_t count = 0;
	for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
		count++;
	return count;
}

TEST_F(FFMPEGWriterTest, AFailedHeaderReleasesEverything)
{
	// Raw video and PCM sound cannot go into an MP4 container: the muxer refuses the header
	// after the streams, the encoders and the output file were all made.
	VD_BaseImage frame;
	MakeSolid(frame, kWriterWidth, kWriterHeight, 0xFF000000);
	const int32_t filesBefore = OpenFileCount();
	for (int round = 0; round < 3; round++) {
		FFMPEGWriter writer;
		EXPECT_FALSE(writer.Open(fDir.File("raw.mp4").c_str(), 10, 1, *frame.Buffer(),
		    "AVI (Raw-PCM)", nullptr));
		ASSERT_NE(nullptr, writer.LastError());
		EXPECT_EQ(6601, writer.LastError()->fCode);
		EXPECT_STREQ("error writing header", writer.LastError()->fMessage->Buffer());
		// Nothing is left to write into or to close.
		EXPECT_EQ(0, writer.WriteVideoFrame(*frame.Buffer()));
		// A writer whose header failed has no movie to finish.
		(void)writer.Close();
		// The same writer still writes a good movie afterwards (the helper closes it).
		ASSERT_TRUE(WriteMovie(writer, fDir.File("after.avi"), 10, 2, "AVI (Raw-PCM)"));
		EXPECT_EQ("2", Probe(fDir.File("after.avi")).video["nb_read_frames"]);
	}
	// The failed headers' output files were closed (the sanitizer build checks the memory).
	EXPECT_EQ(OpenFileCount(), filesBefore);
}

TEST_F(FFMPEGWriterTest, CloseIsHarmlessWhenNothingIsOpen)
{
	FFMPEGWriter writer;
	EXPECT_TRUE(writer.Close());
	EXPECT_TRUE(writer.Close());
	const std::string path = fDir.File("twice.avi");
	ASSERT_TRUE(WriteMovie(writer, path, 10, 2, "AVI (Raw-PCM)"));
	EXPECT_TRUE(writer.Close());
	EXPECT_EQ("2", Probe(path).video["nb_read_frames"]);
	// The same writer may write another movie.
	ASSERT_TRUE(WriteMovie(writer, fDir.File("again.avi"), 10, 3, "AVI (Raw-PCM)"));
	EXPECT_EQ("3", Probe(fDir.File("again.avi")).video["nb_read_frames"]);
}

TEST_F(FFMPEGWriterTest, SoundPastTheSoundtrackIsSilent)
{
	// 0.25 s of sound under a 1 s movie: the rest of the movie's sound is zeros, not left-overs.
	const std::string sound = Soundtrack(11025);
	const std::string path = fDir.File("short.avi");
	FFMPEGWriter writer;
	writer.SetPath(sound.c_str());
	ASSERT_TRUE(WriteMovie(writer, path, 10, 10, "AVI (Raw-PCM)"));

	FFMPEGReader reader;
	ASSERT_TRUE(reader.Open(path.c_str(), false, true));
	ASSERT_TRUE(reader.DecodeAll());
	ASSERT_EQ(2, reader.AudioChannels());
	const uint32_t count = reader.SampleCount();
	ASSERT_GE(count, 2u * 44100u);
	const float* samples = reader.Samples();
	const float level = 1000.0f / 32767.0f;
	EXPECT_NEAR(level, samples[0], 1e-4);
	EXPECT_NEAR(level, samples[2 * 11025 - 1], 1e-4);
	for (uint32_t i = 2 * 11025; i < count; i++)
		ASSERT_EQ(0.0f, samples[i]) << i;
}

// The sound stops with the last frame whatever the soundtrack holds beyond it: exactly for PCM,
// which takes any number of samples at a time; within one frame of the codec for the others.
// And it starts with the soundtrack's first sample.
TEST_F(FFMPEGWriterTest, TheSoundEndsWithTheLastFrame)
{
	// Two seconds of a ramp: sample n (both sides) holds n % 20000 - 10000.
	std::vector<int16_t> ramp(size_t(2 * 44100) * 2);
	for (size_t n = 0; n < ramp.size(); n++)
		ramp[n] = int16_t(int32_t((n / 2) % 20000) - 10000);
	const std::string sound = fDir.File("ramp.wav");
	ASSERT_TRUE(WriteWav16(sound, 2, 44100, ramp));
	struct Case {
		const char* row;
		float rate;
		int32_t frames;
		// Samples per frame of the sound codec; 1 for PCM.
		int32_t codecFrame;
	};
	const Case cases[] = {
	    {"MOV (PNG alpha-PCM)", 24.0f, 12, 1},
	    {"AVI (Raw-PCM)", 25.0f, 7, 1},
	    {"ASF (Raw-PCM)", 30.0f, 5, 1},
	    {"MOV (PNG alpha-PCM)", 29.97f, 13, 1},
	    {"MP4 (MPEG4-AAC)", 24.0f, 12, 1024},
	    {"MOV (ProRes alpha-ALAC)", 24.0f, 3, 4096},
	    {"ASF (WMV-WMA)", 24.0f, 12, 2048},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.row) + " at " + std::to_string(c.rate));
		MovieFormatDescription format;
		MovieFormatInfo(MovieFormatIndex(c.row), format);
		const std::string path = fDir.File("ending." + std::string(format.extension.Buffer()));
		FFMPEGWriter writer;
		writer.SetPath(sound.c_str());
		ASSERT_TRUE(WriteMovie(writer, path, c.rate, c.frames, c.row));
		const std::string decoded = fDir.File("ending.raw");
		ASSERT_TRUE(RunImageTool({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a:0", "-f",
		                             "s16le", "-acodec", "pcm_s16le", "-ac", "2", "-"},
		    decoded));
		const std::string bytes = ReadWholeFile(decoded);
		const auto samples = int64_t(bytes.size() / 4);
		const double wanted = double(c.frames) / c.rate * 44100.0;
		// A codec's own delay may cost a frame at the start (WMA's decoder keeps its first).
		EXPECT_GE(double(samples), wanted - std::max(1, c.codecFrame));
		EXPECT_LE(double(samples), wanted + c.codecFrame);
		if (c.codecFrame == 1 && samples > 0) {
			const auto first = int16_t(uint16_t(uint8_t(bytes[0]) | uint8_t(bytes[1]) << 8));
			EXPECT_EQ(first, -10000);
		}
	}
}

TEST_F(FFMPEGWriterTest, MonoSoundtrackIsSpreadOverBothChannels)
{
	const std::string sound = fDir.File("mono.wav");
	ASSERT_TRUE(WriteWav16(sound, 1, 44100, std::vector<int16_t>(44100, 2000)));
	const std::string path = fDir.File("mono.avi");
	FFMPEGWriter writer;
	writer.SetPath(sound.c_str());
	ASSERT_TRUE(WriteMovie(writer, path, 10, 10, "AVI (Raw-PCM)"));

	FFMPEGReader reader;
	ASSERT_TRUE(reader.Open(path.c_str(), false, true));
	ASSERT_TRUE(reader.DecodeAll());
	ASSERT_EQ(2, reader.AudioChannels());
	// One second of sound stays one second long.
	ASSERT_GE(reader.SampleCount(), 2u * 44100u);
	EXPECT_GT(reader.Samples()[2 * 44100 - 1], 0.0f);
	EXPECT_EQ(reader.Samples()[0], reader.Samples()[1]);
}

} // namespace
