#include "vd_media/movies/vd_ffmpeg_io_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "vd_media/media/media_temp_dir.h"
#include "vd_media/media/movie_test_util.h"
#include "support/child_wait.h"
#include "support/hostile_files.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_media/movies/vd_ffmpeg_io_writer.h"
#include "vd_media/sounds/vd_soundformat.h"

namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
constexpr int32_t kFrames = 30;

// The colour the ffmpeg command paints frame n with (red, green, blue).
int32_t FrameChannel(int32_t n, int32_t channel)
{
	switch (channel) {
	case 0:
		return (n * 67) % 256;
	case 1:
		return (n * 151 + 40) % 256;
	default:
		return (n * 29 + 90) % 256;
	}
}

const char* kPaintFilter = "geq=r='mod(N*67,256)':g='mod(N*151+40,256)':b='mod(N*29+90,256)'";

// The frame whose colour lies nearest to the pixel.
int32_t NearestFrame(uint32_t pixel)
{
	const int32_t rgb[3]
	    = {int32_t(pixel >> 16 & 0xFF), int32_t(pixel >> 8 & 0xFF), int32_t(pixel & 0xFF)};
	int32_t best = -1;
	int32_t bestDistance = 1 << 30;
	for (int32_t n = 0; n < kFrames; n++) {
		int32_t distance = 0;
		for (int32_t c = 0; c < 3; c++)
			distance += (rgb[c] - FrameChannel(n, c)) * (rgb[c] - FrameChannel(n, c));
		if (distance < bestDistance) {
			bestDistance = distance;
			best = n;
		}
	}
	return best;
}

// What an open in a child process answered, and what it cost.
struct ChildOpen {
	bool ended = false;
	bool opened = false;
	std::string error;
	// Kilobytes, the kernel's count of the child's peak resident size.
	long peakKilobytes = 0;
};

// Opens the movie for its pictures in a child process, waiting no more than a few minutes.
ChildOpen OpenInChild(const std::string& path)
{
	ChildOpen result;
	int channel[2];
	if (pipe(channel) != 0)
		return result;
	std::fflush(nullptr);
	const pid_t child = fork();
	if (child == 0) {
		close(channel[0]);
		const int quiet = open("/dev/null", O_WRONLY);
		dup2(quiet, 2);
		FFMPEGReader reader;
		const bool opened = reader.Open(path.c_str(), true, false);
		const VD_Error* error = reader.LastError();
		const std::string answer = std::string(opened ? "1" : "0")
		    + (error != nullptr && error->fMessage != nullptr ? error->fMessage->Buffer() : "");
		(void)!write(channel[1], answer.data(), answer.size());
		_exit(0);
	}
	close(channel[1]);
	if (child < 0) {
		close(channel[0]);
		return result;
	}
	// Far beyond what an open takes on a busy machine; one still going then never ends.
	const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
	std::string answer;
	char buffer[256];
	for (;;) {
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
		    end - std::chrono::steady_clock::now());
		pollfd wait {channel[0], POLLIN, 0};
		if (left.count() <= 0 || poll(&wait, 1, int(left.count())) <= 0)
			break;
		const ssize_t got = read(channel[0], buffer, sizeof(buffer));
		if (got <= 0)
			break;
		answer.append(buffer, size_t(got));
	}
	close(channel[0]);
	int status = 0;
	rusage usage {};
	if (!WaitForChildUntil(child, end, status, usage))
		return result;
	result.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !answer.empty();
	result.opened = !answer.empty() && answer[0] == '1';
	result.error = answer.empty() ? "" : answer.substr(1);
	result.peakKilobytes = usage.ru_maxrss;
	return result;
}

class FFMPEGReaderTest : public ::testing::Test {
protected:
	// A movie made by the ffmpeg command, each frame painted in its own colour.
	std::string CommandMovie(const std::string& name, const std::vector<std::string>& codec,
	    const std::string& rate = "25")
	{
		const std::string path = fDir.File(name);
		std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
		    "color=c=black:s=64x48:r=" + rate, "-frames:v", std::to_string(kFrames), "-vf",
		    kPaintFilter};
		args.insert(args.end(), codec.begin(), codec.end());
		args.push_back(path);
		EXPECT_TRUE(RunTool(args)) << name;
		return path;
	}

	// A small silent movie from our own writer, for tests that need any movie at all.
	std::string WrittenMovie(const std::string& name)
	{
		const std::string path = fDir.File(name);
		FFMPEGWriter writer;
		VD_BaseImage frame;
		MakeSolid(frame, kWidth, kHeight, 0xFF204080);
		EXPECT_TRUE(writer.Open(path.c_str(), 25, 5, *frame.Buffer(), "AVI (MJPEG-PCM)", nullptr));
		for (int32_t i = 0; i < 5; i++)
			writer.WriteVideoFrame(*frame.Buffer());
		EXPECT_TRUE(writer.Close());
		return path;
	}

	MediaTempDir fDir;
};

TEST_F(FFMPEGReaderTest, ReadsEveryFrameOfAMovieWithBFrames)
{
	const std::string path = CommandMovie("bframes.mp4",
	    {"-c:v", "libx264", "-bf", "2", "-g", "12", "-x264-params", "scenecut=0:b-adapt=0", "-crf",
	        "8", "-pix_fmt", "yuv420p"});
	FFMPEGReader reader;
	ASSERT_TRUE(reader.Open(path.c_str(), true, false));
	EXPECT_EQ(kWidth, reader.Width());
	EXPECT_EQ(kHeight, reader.Height());
	EXPECT_EQ(kFrames, reader.FrameCount());
	EXPECT_EQ(25.0f, reader.FrameRate());

	VD_BaseImage target;
	ASSERT_EQ(0, target.Allocate(kWidth, kHeight, 32));
	std::vector<int32_t> order;
	for (int32_t i = 0; i < kFrames; i++)
		order.push_back(i);
	for (int32_t i = kFrames - 1; i >= 0; i--)
		order.push_back(i);
	for (int32_t i : {17, 3, 29, 0, 12, 11, 13, 28, 1, 24, 23, 6})
		order.push_back(i);
	for (int32_t n : order) {
		MakeSolid(target, kWidth, kHeight, 0);
		reader.ReadFrame(n, *target.Buffer());
		const uint32_t pixel = PixelAt(target, kWidth / 2, kHeight / 2);
		ASSERT_EQ(n, NearestFrame(pixel)) << "frame " << n << " pixel " << std::hex << pixel;
		EXPECT_EQ(0xFF000000u, pixel & 0xFF000000u);
	}
}

// Movies of the common kinds open within the bounds an open is held to, and show their frames.
TEST_F(FFMPEGReaderTest, MoviesOfEachKindOpenAndShowTheirFrames)
{
	struct Case {
		const char* name;
		std::vector<std::string> codec;
	};
	const Case cases[] = {
	    {"hevc.mp4", {"-c:v", "libx265", "-x265-params", "log-level=error", "-crf", "4"}},
	    {"vp9.webm", {"-c:v", "libvpx-vp9", "-crf", "4", "-b:v", "0", "-cpu-used", "8"}},
	    {"prores-alpha.mov", {"-c:v", "prores_ks", "-pix_fmt", "yuva444p10le"}},
	    {"png-alpha.avi", {"-c:v", "png", "-pix_fmt", "rgba"}},
	    {"flv1.flv", {"-c:v", "flv", "-q:v", "2"}},
	    {"theora.ogv", {"-c:v", "libtheora", "-q:v", "10"}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		const std::string path = CommandMovie(c.name, c.codec);
		FFMPEGReader reader;
		ASSERT_TRUE(reader.Open(path.c_str(), true, false));
		EXPECT_EQ(kWidth, reader.Width());
		EXPECT_EQ(kHeight, reader.Height());
		EXPECT_EQ(kFrames, reader.FrameCount());
		VD_BaseImage target;
		ASSERT_EQ(0, target.Allocate(kWidth, kHeight, 32));
		for (int32_t n : {0, 7, 29, 12}) {
			reader.ReadFrame(n, *target.Buffer());
			EXPECT_EQ(n, NearestFrame(PixelAt(target, kWidth / 2, kHeight / 2))) << n;
		}
	}
}

TEST_F(FFMPEGReaderTest, FrameCountComesFromTheDurationWhenTheStreamHasNone)
{
	// Matroska keeps no frame count per stream.
	const std::string path = CommandMovie("count.mkv", {"-c:v", "mjpeg"});
	FFMPEGReader reader;
	ASSERT_TRUE(reader.Open(path.c_str(), true, false));
	EXPECT_EQ(kFrames, reader.FrameCount());
	VD_BaseImage target;
	ASSERT_EQ(0, target.Allocate(kWidth, kHeight, 32));
	reader.ReadFrame(7, *target.Buffer());
	EXPECT_EQ(7, NearestFrame(PixelAt(target, 10, 10)));
}

TEST_F(FFMPEGReaderTest, NtscRateIsReportedExactly)
{
	const std::string path = CommandMovie("ntsc.mov", {"-c:v", "mjpeg"}, "30000/1001");
	FFMPEGReader reader;
	ASSERT_TRUE(reader.Open(path.c_str(), true, false));
	// Rounded to 30, frame times drift a whole frame by the 500th.
	EXPECT_EQ(30000, reader.FrameRateNumerator());
	EXPECT_EQ(1001, reader.FrameRateDenominator());
	EXPECT_FLOAT_EQ(float(30000.0 / 1001.0), reader.FrameRate());
	EXPECT_EQ(kFrames, reader.FrameCount());
	// Frame times of the exact rate, truncated into the stream's time base.
	EXPECT_EQ(0, reader.FrameToTimestamp(0));
	EXPECT_EQ(29, reader.TimestampToFrame(reader.FrameToTimestamp(29) + 1));
}

// Movies whose headers do not tell their length, or tell it wrong, are as long as what decodes;
// a movie none of whose pictures decode is refused with why.
TEST_F(FFMPEGReaderTest, LengthComesFromWhatDecodes)
{
	const std::string path = CommandMovie("count.avi", {"-c:v", "mjpeg", "-q:v", "2"});
	std::string bytes = ReadWholeFile(path);
	// The frame counts of the main header and of the stream header become 0xffffffff.
	const size_t main = bytes.find("avih");
	const size_t stream = bytes.find("strh");
	ASSERT_NE(main, std::string::npos);
	ASSERT_NE(stream, std::string::npos);
	bytes.replace(main + 8 + 16, 4, "\xFF\xFF\xFF\xFF", 4);
	bytes.replace(stream + 8 + 32, 4, "\xFF\xFF\xFF\xFF", 4);
	fDir.Write("count-unknown.avi", bytes);
	// Every picture's bytes zeroed: the container reads, no picture decodes.
	fDir.Write("undecodable.avi", AviWithPicturesZeroed(ReadWholeFile(path)));
	// An ASF file whose play and send durations are 0: no length anywhere in its header.
	std::string asf = ReadWholeFile(CommandMovie("made.wmv", {"-c:v", "wmv2", "-q:v", "2"}));
	const std::string fileProperties("\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C"
	                                 "\x20\x53\x65",
	    16);
	const size_t properties = asf.find(fileProperties);
	ASSERT_NE(properties, std::string::npos);
	asf.replace(properties + 64, 16, std::string(16, '\0'));
	fDir.Write("duration-unknown.wmv", asf);

	FFMPEGReader reader;
	for (const char* name : {"count-unknown.avi", "duration-unknown.wmv"}) {
		SCOPED_TRACE(name);
		ASSERT_TRUE(reader.Open(fDir.File(name).c_str(), true, false));
		EXPECT_EQ(kFrames, reader.FrameCount());
		VD_BaseImage target;
		ASSERT_EQ(0, target.Allocate(kWidth, kHeight, 32));
		for (int32_t n : {kFrames - 1, 3}) {
			reader.ReadFrame(n, *target.Buffer());
			EXPECT_EQ(n, NearestFrame(PixelAt(target, kWidth / 2, kHeight / 2))) << n;
		}
	}

	EXPECT_FALSE(reader.Open(fDir.File("undecodable.avi").c_str(), true, false));
	EXPECT_EQ("none of its pictures can be decoded", reader.FailureReason());
	EXPECT_EQ(nullptr, reader.Input());
}

TEST_F(FFMPEGReaderTest, TargetsOfAnotherSizeStayUnchanged)
{
	const std::string path = WrittenMovie("size.avi");
	FFMPEGReader reader;
	ASSERT_TRUE(reader.Open(path.c_str(), true, false));
	for (auto [width, height] :
	    {std::pair {kWidth - 1, kHeight}, std::pair {kWidth + 8, kHeight + 8}}) {
		VD_BaseImage target;
		MakeSolid(target, width, height, 0x12345678);
		reader.ReadFrame(3, *target.Buffer());
		EXPECT_EQ(0x12345678u, PixelAt(target, 0, 0));
		EXPECT_EQ(0x12345678u, PixelAt(target, width - 1, height - 1));
	}
}

TEST_F(FFMPEGReaderTest, OpenFailures)
{
	const std::string sound = fDir.File("sound.wav");
	ASSERT_TRUE(WriteWav16(sound, 2, 44100, std::vector<int16_t>(2000, 5)));
	const std::string movie = WrittenMovie("movie.avi");
	// Opening a FIFO would wait for a writer; it is refused unopened.
	const std::string fifo = fDir.File("pipe.mp4");
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	struct Case {
		std::string path;
		bool video;
		bool sound;
		int32_t code;
		const char* message;
	};
	const Case cases[] = {
	    {fDir.File("missing.mp4"), true, false, 6503, "could not open video file"},
	    {fifo, true, false, 6503, "it is not a regular file"},
	    {movie, false, false, 6505, "Could not find audio or video stream in the input"},
	    {sound, true, false, 6505, "Could not find audio or video stream in the input"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.path);
		FFMPEGReader reader;
		EXPECT_FALSE(reader.Open(c.path.c_str(), c.video, c.sound));
		ASSERT_NE(nullptr, reader.LastError());
		EXPECT_EQ(c.code, reader.LastError()->fCode);
		EXPECT_STREQ(c.message, reader.LastError()->fMessage->Buffer());
		EXPECT_STREQ("MediaPluginErrorDomain", reader.LastError()->fDomain->Buffer());
		EXPECT_EQ(nullptr, reader.Input());
	}
	// The reason is kept for the caller to tell, once; the reader itself prints nothing.
	{
		FFMPEGReader reader;
		testing::internal::CaptureStderr();
		EXPECT_FALSE(reader.Open(sound.c_str(), true, false));
		EXPECT_EQ("", testing::internal::GetCapturedStderr());
		EXPECT_EQ("Could not find audio or video stream in the input", reader.FailureReason());
	}
	FFMPEGReader reader;
	EXPECT_FALSE(reader.Open("", false, false));
	EXPECT_FALSE(reader.DecodeAll());
	VD_BaseImage target;
	MakeSolid(target, kWidth, kHeight, 0x01020304);
	reader.ReadFrame(0, *target.Buffer());
	EXPECT_EQ(0x01020304u, PixelAt(target, 0, 0));
}

// A 71-byte WAV whose INFO item claims 2 GiB, named as a movie of each kind: the file is probed
// by its bytes, and its claim was once filled with zeros before the open went on. It is refused
// in a small part of that memory. So are claims below the libraries' limit on one block, which
// the writer needs high: an open is held to what the file can justify.
TEST_F(FFMPEGReaderTest, AFileClaimingGigabytesIsRefusedInBoundedMemory)
{
	const std::filesystem::path data = std::filesystem::path(KOVO_TESTS_SOURCE) / "vd_media/data";
	std::vector<std::string> files;
	// The last, found by the sound fuzz target: an INAM item of 0x7FFFFFF0 bytes after the sound.
	for (const char* name : {"info_item_of_2gb.avi", "info_item_of_2gb.mov", "info_item_of_2gb.mp4",
	         "inam_item_of_2gb_after_data.avi"})
		files.push_back((data / name).string());
	// The same file with its item claiming 1 GiB, 512 MiB and 128 MiB.
	const std::string claim = ReadWholeFile((data / "info_item_of_2gb.avi").string());
	ASSERT_EQ(claim.size(), 71u);
	ASSERT_EQ(claim.substr(0x3C, 4), "INAM");
	for (const uint32_t size : {0x40000000u, 0x20000000u, 0x08000000u}) {
		std::string smaller = claim;
		for (int32_t i = 0; i < 4; i++)
			smaller[size_t(0x40 + i)] = char(size >> (8 * i) & 0xFF);
		const std::string name = "info_item_of_" + std::to_string(size >> 20) + "mib.avi";
		fDir.Write(name, smaller);
		files.push_back(fDir.File(name));
	}
	for (const std::string& file : files) {
		SCOPED_TRACE(file);
		ASSERT_EQ(std::filesystem::file_size(file), 71u);
		const ChildOpen open = OpenInChild(file);
		ASSERT_TRUE(open.ended);
		EXPECT_FALSE(open.opened);
		EXPECT_EQ("Could not find audio or video stream in the input", open.error);
		// The program's own pages take far less; the claims far more.
		EXPECT_LT(open.peakKilobytes, 100L * 1024);
		std::printf("[ figures  ] %s: peak %ld KiB\n", file.c_str(), open.peakKilobytes);
	}
}

// An FLV of a million video packets of one byte each, none of which tells the picture's size:
// probing would hold every packet it reads, many times the file's 17 MB. It is refused after a
// bounded number of them.
TEST_F(FFMPEGReaderTest, AMovieOfCountlessTinyPacketsIsRefusedInBoundedMemory)
{
	std::string flv("FLV\x01\x01\x00\x00\x00\x09\x00\x00\x00\x00", 13);
	// A video tag of 2 bytes at time 0 (an H.263 inter frame of one byte), and its size.
	const std::string tag("\x09\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x22\x00"
	                      "\x00\x00\x00\x0D",
	    17);
	flv.reserve(flv.size() + tag.size() * 1000000);
	for (int32_t i = 0; i < 1000000; i++)
		flv += tag;
	fDir.Write("tiny.flv", flv);
	const ChildOpen open = OpenInChild(fDir.File("tiny.flv"));
	ASSERT_TRUE(open.ended);
	EXPECT_FALSE(open.opened);
	EXPECT_EQ("its streams were still unknown after 100000 packets", open.error);
	EXPECT_LT(open.peakKilobytes, 400L * 1024);
	std::printf("[ figures  ] tiny.flv: peak %ld KiB\n", open.peakKilobytes);
}

TEST_F(FFMPEGReaderTest, DecodesSoundIntoInterleavedFloats)
{
	std::vector<int16_t> samples;
	for (int32_t i = 0; i < 1000; i++) {
		samples.push_back(int16_t(i * 30));
		samples.push_back(int16_t(-i * 30));
	}
	const std::string path = fDir.File("stereo.wav");
	ASSERT_TRUE(WriteWav16(path, 2, 22050, samples));

	FFMPEGReader reader;
	ASSERT_TRUE(reader.Open(path.c_str(), false, true));
	ASSERT_TRUE(reader.DecodeAll());
	ASSERT_EQ(2000u, reader.SampleCount());
	for (uint32_t i = 0; i < 2000; i++)
		ASSERT_FLOAT_EQ(float(samples[i]) / 32767.0f, reader.Samples()[i]) << i;

	VD_SoundFormat format;
	reader.AudioFormat(format);
	EXPECT_EQ(1000, format.frames);
	EXPECT_EQ(2, format.channels);
	EXPECT_EQ(22050, format.samplerate);
	EXPECT_EQ(VD_SoundFormat::kFloat, format.format);

	std::unique_ptr<float[]> taken = reader.TakeSamples();
	ASSERT_NE(nullptr, taken);
	EXPECT_EQ(0u, reader.SampleCount());
	EXPECT_EQ(nullptr, reader.Samples());
}

TEST_F(FFMPEGReaderTest, AudioFormatWithoutSoundLeavesTheRecord)
{
	const std::string path = WrittenMovie("silent.avi");
	FFMPEGReader reader;
	ASSERT_TRUE(reader.Open(path.c_str(), true, true));
	VD_SoundFormat format;
	format.frames = 77;
	reader.AudioFormat(format);
	EXPECT_EQ(77, format.frames);
	// The sound search failed, the video one did not: the record tells of the failure.
	ASSERT_NE(nullptr, reader.LastError());
	EXPECT_STREQ("Could not find stream in input file", reader.LastError()->fMessage->Buffer());
	EXPECT_FALSE(reader.DecodeAll());
}

// A picture is read into a target whose rows are packed and whose last row ends where the next
// heap block would start: the converter's vector code writes whole blocks of pixels, and a width
// of no whole number of them once ran past the last row. Every width keeps within the target
// and paints it whole, the widths read straight and the widths read through padded rows alike.
TEST_F(FFMPEGReaderTest, APictureOfAnyWidthStaysInsideItsTarget)
{
	for (const int32_t width : {6, 10, 24, 30, 32, 64, 720}) {
		for (const char* format : {"yuv420p", "yuv422p"}) {
			SCOPED_TRACE(std::to_string(width) + " wide, " + format);
			const std::string path = fDir.File("w" + std::to_string(width) + format + ".mkv");
			ASSERT_TRUE(RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
			    "color=c=0x3080C0:s=" + std::to_string(width) + "x6:r=10:d=0.3", "-c:v", "ffv1",
			    "-pix_fmt", format, path}));
			FFMPEGReader reader;
			ASSERT_TRUE(reader.Open(path.c_str(), true, false));
			ASSERT_EQ(reader.Width(), width);
			constexpr size_t kGuardBytes = 256;
			const size_t pictureBytes = size_t(width) * 6 * 4;
			std::vector<uint8_t> block(pictureBytes + kGuardBytes, uint8_t(0x5A));
			VD_PixelBuffer pixels;
			pixels.data = block.data();
			pixels.width = width;
			pixels.height = 6;
			pixels.depth = 32;
			pixels.bytesPerPixel = 4;
			pixels.rowBytes = width * 4;
			for (const int32_t frame : {0, 1, 0})
				reader.ReadFrame(frame, pixels);
			const auto guard = block.begin() + ptrdiff_t(pictureBytes);
			EXPECT_EQ(std::count(guard, block.end(), uint8_t(0x5A)), ptrdiff_t(kGuardBytes))
			    << "the picture was written past the target's end";
			// Every pixel the movie's colour, near enough for its chroma's rounding.
			for (size_t i = 0; i < pictureBytes; i += 4) {
				ASSERT_NEAR(block[i], 0xC0, 4) << "blue at byte " << i;
				ASSERT_NEAR(block[i + 1], 0x80, 4) << "green at byte " << i;
				ASSERT_NEAR(block[i + 2], 0x30, 4) << "red at byte " << i;
			}
		}
	}
}

TEST_F(FFMPEGReaderTest, SoundOfAMovieDecodesFromAllItsPackets)
{
	const std::string path = fDir.File("av.mkv");
	ASSERT_TRUE(
	    RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=64x48:r=10:d=1",
	        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=1", "-c:v", "mjpeg",
	        "-c:a", "pcm_u8", "-ac", "1", path}));
	FFMPEGReader reader;
	ASSERT_TRUE(reader.Open(path.c_str(), true, true));
	ASSERT_TRUE(reader.DecodeAll());
	EXPECT_EQ(8000u, reader.SampleCount());
	// Unsigned bytes come out centred on 0.
	float low = 1, high = -1;
	for (uint32_t i = 0; i < reader.SampleCount(); i++) {
		low = std::min(low, reader.Samples()[i]);
		high = std::max(high, reader.Samples()[i]);
	}
	EXPECT_LT(low, -0.05f);
	EXPECT_GT(high, 0.05f);
	EXPECT_GE(low, -1.0f);
	EXPECT_LE(high, 1.0f);
}

} // namespace

// A transport stream, a program stream or an ASF file whose file ends inside one of its packets,
// or short of the size its ASF header gives, says its data breaks off; the same file whole, and
// headers whose fields say nothing (a broadcast, sizes past any file), say nothing.
TEST_F(FFMPEGReaderTest, AFileThatBreaksOffInsideAPacketIsTold)
{
	const auto bytesOf = [](const std::string& path) {
		std::FILE* file = std::fopen(path.c_str(), "rb");
		std::string bytes;
		char block[4096];
		for (size_t got; file != nullptr && (got = std::fread(block, 1, sizeof(block), file)) > 0;)
			bytes.append(block, got);
		if (file != nullptr)
			std::fclose(file);
		return bytes;
	};
	const auto told = [this](const std::string& name, const std::string& bytes) {
		fDir.Write(name, bytes);
		FFMPEGReader reader;
		EXPECT_TRUE(reader.Open(fDir.File(name).c_str(), true, false)) << name;
		return reader.PartlyReadReason();
	};
	const std::string mpeg2 = "mpeg2video";
	const std::string ts = bytesOf(
	    CommandMovie("whole-ts.mpg", {"-c:v", mpeg2, "-g", "12", "-q:v", "2", "-f", "mpegts"}));
	const std::string ps = bytesOf(CommandMovie("whole-ps.mpg", {"-c:v", mpeg2, "-q:v", "2"}));
	const std::string asf = bytesOf(CommandMovie("whole.wmv", {"-c:v", "wmv2", "-q:v", "2"}));
	ASSERT_FALSE(ts.empty() || ps.empty() || asf.empty());
	EXPECT_EQ(told("ts.mpg", ts), "");
	EXPECT_EQ(told("ps.mpg", ps), "");
	EXPECT_EQ(told("asf.wmv", asf), "");
	const std::string breaksOff = "its data breaks off after ";
	// Cut inside a transport packet: whole packets, then part of one.
	EXPECT_EQ(
	    told("ts-cut.mpg", ts.substr(0, (ts.size() / 2 / 188) * 188 + 100)).rfind(breaksOff, 0),
	    0u);
	// Between transport packets, inside a picture: the last picture does not decode whole. Of
	// pictures large enough to take many transport packets each, the one of the 15th packet.
	const std::string large = fDir.File("large-ts.mpg");
	ASSERT_TRUE(
	    RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=320x240:r=25",
	        "-frames:v", "30", "-c:v", mpeg2, "-q:v", "2", "-f", "mpegts", large}));
	const std::string positions = fDir.File("positions.txt");
	ASSERT_TRUE(RunImageTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
	                             "packet=pos", "-of", "csv=p=0", large},
	    positions));
	std::istringstream lines(ReadWholeFile(positions));
	std::vector<size_t> starts;
	for (std::string line; std::getline(lines, line);) {
		if (!line.empty())
			starts.push_back(size_t(std::atoll(line.c_str())));
	}
	ASSERT_GT(starts.size(), 16u);
	const std::string largeBytes = bytesOf(large);
	EXPECT_EQ(told("large-ts.mpg", largeBytes), "");
	EXPECT_EQ(
	    told("large-ts-cut.mpg", largeBytes.substr(0, starts[15] + 2 * 188)).rfind(breaksOff, 0),
	    0u);
	// Inside a pack of the program stream, and bytes no pack begins with after the last one.
	EXPECT_EQ(told("ps-cut.mpg", ps.substr(0, ps.size() / 2 + 8)).rfind(breaksOff, 0), 0u);
	EXPECT_EQ(told("ps-garbage.mpg", ps + std::string(100, '\x7f')), "");
	EXPECT_EQ(told("asf-cut.wmv", asf.substr(0, asf.size() / 2 + 8)).rfind(breaksOff, 0), 0u);

	// The ASF file properties: its file size, play duration and flags.
	const std::string properties(
	    "\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65", 16);
	const size_t at = asf.find(properties);
	ASSERT_NE(at, std::string::npos);
	const auto patched = [&asf, at](size_t field, uint64_t value, int bytes) {
		return asf.substr(0, at + field) + HostileFilesLittleEndian(value, bytes)
		    + asf.substr(at + field + size_t(bytes));
	};
	// Twice the bytes the file holds.
	EXPECT_EQ(told("asf-larger.wmv", patched(40, asf.size() * 2, 8)).rfind(breaksOff, 0), 0u);
	// Sizes unknown (a broadcast), and a size past any file's.
	std::string broadcast = patched(40, asf.size() * 2, 8);
	broadcast[at + 88] = char(broadcast[at + 88] | 1);
	EXPECT_EQ(told("asf-broadcast.wmv", broadcast), "");
	EXPECT_EQ(told("asf-huge-size.wmv", patched(40, uint64_t(1) << 62, 8)), "");
	// A header object claiming the whole range of sizes.
	EXPECT_EQ(told("asf-header-size.wmv",
	              asf.substr(0, 16) + HostileFilesLittleEndian(~uint64_t(0), 8) + asf.substr(24)),
	    "");
}
