#include "vd_media/sounds/vd_soundclip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sndfile.h>

#include "vd_media/media/image_tool.h"
#include "support/child_wait.h"
#include "vd_media/media/media_temp_dir.h"
#include "vd_media/sounds/vd_soundclip16.h"
#include "vd_media/sounds/vd_soundfile_p.h"
#include "vd_media/media/vd_unloadablemedia.h"
#include "support/sound_spectrum.h"

namespace {

constexpr float kPcm16Step = 1.0f / 32768.0f;

// Frame i holds (100 i, -100 i - 7) in the two channels, (100 i) alone in one.
std::vector<int16_t> Ramp(int32_t frames, int32_t channels)
{
	std::vector<int16_t> samples;
	for (int32_t i = 0; i < frames; i++) {
		samples.push_back(int16_t(100 * i));
		if (channels == 2)
			samples.push_back(int16_t(-100 * i - 7));
	}
	return samples;
}

// The process's peak mapped size (VmPeak), in kilobytes; 0 when unknown.
long PeakMappedKilobytes()
{
	std::ifstream status("/proc/self/status");
	std::string line;
	while (std::getline(status, line))
		if (line.rfind("VmPeak:", 0) == 0)
			return std::atol(line.c_str() + 7);
	return 0;
}

class SoundClipTest : public testing::Test {
protected:
	// Writes 16-bit samples as raw data and has sox turn them into name (its extension picks
	// the format). Empty when sox fails.
	std::string MakeSound(const std::string& name, int32_t rate, int32_t channels,
	    const std::vector<int16_t>& samples)
	{
		const std::string raw = fDir.File(name + ".raw");
		{
			std::ofstream out(raw, std::ios::binary);
			out.write(reinterpret_cast<const char*>(samples.data()),
			    std::streamsize(samples.size() * sizeof(int16_t)));
		}
		const std::string path = fDir.File(name);
		if (!RunImageTool({"sox", "-t", "raw", "-r", std::to_string(rate), "-e", "signed", "-b",
		                      "16", "-c", std::to_string(channels), raw, path},
		        "/dev/null"))
			return std::string();
		return path;
	}

	// What a tool prints, or empty when it fails.
	std::string ToolOutput(const std::vector<std::string>& args)
	{
		const std::string out = fDir.File("tool.out");
		if (!RunImageTool(args, out))
			return std::string();
		return ReadWholeFile(out);
	}

	// A clip made in memory, mono or interleaved.
	static void Fill(
	    VD_SoundClip& clip, int32_t rate, int32_t channels, const std::vector<float>& samples)
	{
		clip.fFormat.samplerate = rate;
		clip.fFormat.channels = channels;
		clip.fFormat.frames = int64_t(samples.size()) / channels;
		clip.fTotalSamples = uint32_t(samples.size());
		clip.fLoadedFrames = clip.fFormat.frames;
		clip.fSamples.reset(new float[samples.size()]);
		for (size_t i = 0; i < samples.size(); i++)
			clip.fSamples[i] = samples[i];
	}

	MediaTempDir fDir;
};

// Short files, and a long one read over many blocks into a buffer that grows as it reads.
TEST_F(SoundClipTest, LosslessFilesLoadWithTheirSamples)
{
	for (const int32_t frames : {100, 150001}) {
		const std::vector<int16_t> ramp = Ramp(frames, 2);
		for (const char* name : {"ramp.wav", "ramp.flac", "ramp.aiff"}) {
			SCOPED_TRACE(std::string(name) + ", " + std::to_string(frames) + " frames");
			const std::string path = MakeSound(name, 8000, 2, ramp);
			ASSERT_FALSE(path.empty());
			VD_SoundClip clip(path.c_str());
			ASSERT_TRUE(clip.HasSamples());
			EXPECT_EQ(clip.Channels(), 2);
			EXPECT_EQ(clip.SampleRate(), 8000);
			EXPECT_EQ(clip.Frames(), frames);
			EXPECT_EQ(clip.fLoadedFrames, frames);
			EXPECT_EQ(clip.TotalSamples(), uint32_t(2 * frames));
			for (size_t i = 0; i < ramp.size(); i++)
				ASSERT_NEAR(clip.SampleAt(i), ramp[i] * kPcm16Step, 1e-6) << "sample " << i;
			EXPECT_DOUBLE_EQ(clip.Duration(), frames / 8000.0);

			VD_SoundClip16 clip16(path.c_str());
			ASSERT_TRUE(clip16.Load());
			EXPECT_EQ(clip16.Frames(), frames);
			ASSERT_EQ(clip16.TotalSamples(), uint32_t(2 * frames));
			for (size_t i = 0; i < ramp.size(); i++)
				ASSERT_EQ(clip16.Samples()[i], ramp[i]) << "sample " << i;
		}
	}
}

// A FLAC of 0.05 s whose header claims 2^36 frames: both clips hold the 2,205 frames it has, and
// the load takes memory for those (a buffer for the claim, cut to the frame limit, would take
// 1.7 GB).
// Loaded in a child, whose peak resident size tells what the load took.
TEST_F(SoundClipTest, AClaimedLengthTakesMemoryOnlyForTheFramesTheFileHolds)
{
	const std::string path = (std::filesystem::path(KOVO_TESTS_SOURCE) / "vd_media/data/sound"
	    / "flac-claims-2pow36-frames.flac")
	                             .string();
	ASSERT_TRUE(std::filesystem::exists(path));
	int channel[2];
	ASSERT_EQ(pipe(channel), 0);
	std::fflush(nullptr);
	const pid_t child = fork();
	if (child == 0) {
		close(channel[0]);
		rusage before {};
		getrusage(RUSAGE_SELF, &before);
		const long mappedBefore = PeakMappedKilobytes();
		VD_SoundClip clip(path.c_str());
		VD_SoundClip16 clip16(path.c_str());
		const bool loaded16 = clip16.Load();
		rusage after {};
		getrusage(RUSAGE_SELF, &after);
		const long mappedAfter = PeakMappedKilobytes();
		const std::string answer = std::to_string(clip.Channels()) + " "
		    + std::to_string(clip.Frames()) + " " + std::to_string(clip.TotalSamples()) + " "
		    + std::to_string(loaded16 ? clip16.Frames() : -1) + " "
		    + std::to_string(after.ru_maxrss - before.ru_maxrss) + " "
		    + std::to_string(mappedAfter - mappedBefore);
		(void)!write(channel[1], answer.data(), answer.size());
		_exit(0);
	}
	close(channel[1]);
	// Far beyond what the load takes on a busy machine (filling a buffer for the claim takes tens
	// of seconds).
	std::string answer;
	const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
	bool ended = false;
	while (!ended) {
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
		    end - std::chrono::steady_clock::now());
		if (left.count() <= 0)
			break;
		pollfd wait {channel[0], POLLIN, 0};
		const int ready = poll(&wait, 1, int(left.count()));
		if (ready < 0 && errno == EINTR)
			continue;
		if (ready <= 0)
			break;
		char buffer[256];
		const ssize_t got = read(channel[0], buffer, sizeof buffer);
		if (got > 0)
			answer.append(buffer, size_t(got));
		else
			ended = got == 0 || errno != EINTR;
	}
	close(channel[0]);
	if (!ended)
		kill(child, SIGKILL);
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_TRUE(ended) << "still loading after 5 minutes";
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
	int channels = 0;
	long long frames = 0;
	long long samples = 0;
	long long frames16 = 0;
	long long grownKilobytes = 0;
	long long mappedKilobytes = 0;
	ASSERT_EQ(std::sscanf(answer.c_str(), "%d %lld %lld %lld %lld %lld", &channels, &frames,
	              &samples, &frames16, &grownKilobytes, &mappedKilobytes),
	    6)
	    << answer;
	EXPECT_EQ(channels, 8);
	EXPECT_EQ(frames, 2205);
	EXPECT_EQ(samples, 8 * 2205);
	EXPECT_EQ(frames16, 2205);
	// Loose: the library's own buffers count too; the claim's buffer would be 1.7 GB, resident
	// when filled, mapped even when not.
	EXPECT_LT(grownKilobytes, 64 * 1024) << answer;
	EXPECT_LT(mappedKilobytes, 256 * 1024) << answer;
}

// A long sound is held once: the read grows its memory without a second copy, and the program
// keeps what the decode handed back. Its length puts the growing read's last step just past a
// doubling, where a copying growth held nearly twice the sound. Loaded in a child, whose peak
// resident size (with the decode's own child) tells what the load took beyond what it started
// with.
TEST_F(SoundClipTest, ALongSoundIsHeldOnce)
{
	// 200 s of stereo at 44,100 Hz: 70.6 MB of float samples.
	const int32_t rate = 44100;
	const int64_t frames = int64_t(200) * rate;
	std::string path;
	{
		std::vector<int16_t> tone(size_t(frames * 2));
		for (size_t i = 0; i < tone.size(); i++)
			tone[i] = int16_t(8000 * std::sin(double(i / 2) * 2 * M_PI * 440 / rate));
		path = MakeSound("long.wav", rate, 2, tone);
	}
	ASSERT_FALSE(path.empty());
	const long clipKilobytes = long(frames * 2 * sizeof(float) / 1024);
	long residentKilobytes = 0;
	{
		std::ifstream statm("/proc/self/statm");
		long pages = 0;
		statm >> pages >> pages;
		residentKilobytes = pages * (sysconf(_SC_PAGESIZE) / 1024);
	}
	std::fflush(nullptr);
	const pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		VD_SoundClip clip(path.c_str());
		// Every page read, as the mixer reads them.
		double sum = 0.0;
		for (uint32_t i = 0; i < clip.TotalSamples(); i += 256)
			sum += clip.SampleAt(i);
		_exit(clip.Frames() == frames && sum == sum ? 0 : 1);
	}
	int status = 0;
	rusage usage {};
	ASSERT_TRUE(WaitForChildUntil(
	    child, std::chrono::steady_clock::now() + std::chrono::minutes(5), status, usage))
	    << "still loading after 5 minutes";
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
	const long extra = usage.ru_maxrss - residentKilobytes;
	std::printf("[ figures  ] peak %ld KiB beyond the %ld KiB it started with; the sound is %ld KiB\n",
	    extra, residentKilobytes, clipKilobytes);
	EXPECT_LT(extra, clipKilobytes * 14 / 10);
}

TEST_F(SoundClipTest, OggVorbisLoads)
{
	std::vector<int16_t> sine;
	for (int32_t i = 0; i < 8000; i++)
		sine.push_back(int16_t(16000 * std::sin(i * 2 * M_PI * 440 / 16000)));
	const std::string path = MakeSound("sine.ogg", 16000, 1, sine);
	ASSERT_FALSE(path.empty());
	VD_SoundClip clip(path.c_str());
	ASSERT_TRUE(clip.HasSamples());
	EXPECT_EQ(clip.Channels(), 1);
	EXPECT_EQ(clip.SampleRate(), 16000);
	EXPECT_EQ(clip.Frames(), 8000);
	// Lossy, but a sine of amplitude 0.49 stays one.
	EXPECT_NEAR(clip.MaxAmplitude(0.1f, 0.3f), 0.49f, 0.03f);
	EXPECT_NEAR(clip.RMSAmplitude(0.1f, 0.3f), 0.49f / std::sqrt(2.0f), 0.02f);
}

TEST_F(SoundClipTest, WhatLibsndfileCannotReadGoesThroughTheMovieDecoder)
{
	const std::string path = fDir.File("tone.m4a");
	ASSERT_TRUE(RunImageTool(
	    {"ffmpeg", "-v", "quiet", "-f", "lavfi", "-i",
	        "sine=frequency=440:sample_rate=44100:duration=0.5", "-ac", "2", "-c:a", "aac", path},
	    "/dev/null"));
	VD_SoundClip probe;
	EXPECT_FALSE(probe.LoadFromSoundFile(path.c_str()));

	VD_SoundClip clip(path.c_str());
	ASSERT_TRUE(clip.HasSamples());
	EXPECT_EQ(clip.fFormat.format, VD_SoundFormat::kFloat);
	EXPECT_EQ(clip.Channels(), 2);
	EXPECT_EQ(clip.SampleRate(), 44100);
	EXPECT_EQ(clip.TotalSamples(), uint32_t(clip.Frames() * 2));
	EXPECT_EQ(clip.fLoadedFrames, clip.Frames());
	// ffmpeg's own decoding of the file, as floats.
	const std::string decoded = fDir.File("tone.f32");
	ASSERT_TRUE(
	    RunImageTool({"ffmpeg", "-v", "quiet", "-i", path, "-f", "f32le", decoded}, "/dev/null"));
	const std::string bytes = ReadWholeFile(decoded);
	std::vector<float> reference(bytes.size() / sizeof(float));
	std::memcpy(reference.data(), bytes.data(), reference.size() * sizeof(float));
	float loudest = 0.0f;
	for (float sample : reference)
		loudest = std::max(loudest, std::fabs(sample));
	// ffmpeg drops the coder's priming frames, which the clip keeps.
	EXPECT_NEAR(double(clip.TotalSamples()), double(reference.size()), 2 * 2 * 1024.0);
	EXPECT_NEAR(clip.MaxAmplitude(0.0f, 1.0f), loudest, 0.002f);

	VD_SoundClip direct;
	EXPECT_TRUE(direct.LoadWithMovieDecoder(path.c_str()));
	EXPECT_EQ(direct.TotalSamples(), clip.TotalSamples());
}

// The decoding process reads a movie's sound from the descriptor it is handed: the request's
// path only names the file, and one that names nothing reads the same samples.
TEST_F(SoundClipTest, TheMovieDecoderReadsTheFileItIsHandedNotItsPath)
{
	const std::string path = fDir.File("tone.mov");
	ASSERT_TRUE(RunImageTool({"ffmpeg", "-v", "quiet", "-f", "lavfi", "-i",
	                             "sine=frequency=440:sample_rate=22050:duration=0.5", "-f", "lavfi",
	                             "-i", "testsrc=size=32x24:rate=12:duration=0.5", "-c:a",
	                             "pcm_s16le", "-c:v", "mpeg4", path},
	    "/dev/null"));
	VD_SoundClip byPath;
	ASSERT_TRUE(byPath.LoadWithMovieDecoder(path.c_str()));
	ASSERT_TRUE(byPath.HasSamples());

	const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	ASSERT_GE(descriptor, 0);
	// Where the program stands in its file is no matter to the decoder.
	ASSERT_EQ(lseek(descriptor, 1000, SEEK_SET), 1000);
	VD_DecodeRequest request;
	request.reader = VD_DecodeReader::kMovieSound;
	request.SetPath(fDir.File("no such movie.mov").c_str());
	const DecodedSound<float> decoded
	    = DecodeBounded<float>(request, descriptor, SoundDecodeBounds(), "the movie decoder");
	EXPECT_EQ(lseek(descriptor, 0, SEEK_CUR), 1000);
	close(descriptor);
	ASSERT_TRUE(decoded.opened) << decoded.refusal;
	EXPECT_EQ(decoded.format.samplerate, 22050);
	EXPECT_EQ(decoded.format.channels, byPath.Channels());
	ASSERT_EQ(decoded.sampleCount, int64_t(byPath.TotalSamples()));
	ASSERT_NE(decoded.samples, nullptr);
	EXPECT_EQ(std::memcmp(decoded.samples.get(), byPath.fSamples.get(),
	              size_t(decoded.sampleCount) * sizeof(float)),
	    0);
}

// A file that names others (a playlist, a list of files to join, a numbered pattern) is read as
// the one file it is: the files it names are never opened, by the program or its decoding
// process, and their sound is not taken for its own.
TEST_F(SoundClipTest, AMovieThatNamesOtherFilesOpensNoneOfThem)
{
	const std::string named = MakeSound("named.wav", 8000, 1, Ramp(4000, 1));
	ASSERT_FALSE(named.empty());
	const std::string picture = fDir.File("seq1.png");
	ASSERT_TRUE(RunImageTool({"ffmpeg", "-v", "quiet", "-f", "lavfi", "-i",
	                             "testsrc=size=32x24:rate=1:duration=1", "-frames:v", "1", picture},
	    "/dev/null"));
	struct Case {
		const char* file;
		std::string text;
		// The file it names.
		std::string other;
	};
	const Case cases[] = {
	    {"joined.mov", "ffconcat version 1.0\nfile named.wav\n", named},
	    {"playlist.m3u8",
	        "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n"
	        "#EXTINF:0.5,\nnamed.wav\n#EXT-X-ENDLIST\n",
	        named},
	    // The numbered pattern names seq1.png.
	    {"seq%d.png", "not a picture", picture},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.file);
		fDir.Write(c.file, c.text);
		const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
		ASSERT_GE(watch, 0);
		ASSERT_GE(inotify_add_watch(watch, c.other.c_str(), IN_OPEN | IN_ACCESS), 0);
		VD_SoundClip clip;
		(void)clip.LoadWithMovieDecoder(fDir.File(c.file).c_str());
		EXPECT_FALSE(clip.HasSamples());
		alignas(inotify_event) char events[4096];
		const ssize_t got = read(watch, events, sizeof events);
		EXPECT_LE(got, 0) << c.other << " was opened";
		close(watch);
	}
}

TEST_F(SoundClipTest, NothingReadableGivesAnEmptyClip)
{
	fDir.Write("text.wav", "this is not a sound file at all");
	const std::string text = fDir.File("text.wav");
	const std::string missing = fDir.File("missing.wav");
	for (const char* path :
	    {static_cast<const char*>(nullptr), "", missing.c_str(), text.c_str()}) {
		SCOPED_TRACE(path == nullptr ? "null" : path);
		VD_SoundClip clip(path);
		EXPECT_FALSE(clip.HasSamples());
		EXPECT_EQ(clip.TotalSamples(), 0u);
		EXPECT_EQ(clip.Duration(), 0.0);
		EXPECT_EQ(clip.SampleIndexAt(1.0f, true), 0u);
		EXPECT_EQ(clip.MeanAmplitude(0.0f, 1.0f), 0.0f);
		EXPECT_EQ(clip.MaxAmplitude(0.0f, 1.0f), 0.0f);
		EXPECT_FALSE(clip.SaveWav(fDir.File("out.wav").c_str(), false));
	}
	VD_SoundClip clip;
	EXPECT_FALSE(clip.LoadWithMovieDecoder(""));
	EXPECT_FALSE(clip.LoadWithMovieDecoder(nullptr));
	EXPECT_FALSE(clip.LoadWithMovieDecoder(missing.c_str()));
}

namespace {

std::string sToldPath;
std::string sToldReason;

void RecordTold(const char* path)
{
	sToldPath = path;
	sToldReason = LastUnloadableMediaReason();
}

} // namespace

// A file that no decoder opens is told; a movie without sound opens as a sound of nothing and is
// not.
TEST_F(SoundClipTest, AFileNoDecoderOpensIsToldAndASilentMovieIsNot)
{
	fDir.Write("noise.wav", "RIFX\x13\x77 not a sound, not a movie either");
	const std::string noise = fDir.File("noise.wav");
	const std::string movie = fDir.File("silent.avi");
	ASSERT_TRUE(RunImageTool({"ffmpeg", "-v", "quiet", "-f", "lavfi", "-i",
	                             "testsrc=size=32x24:rate=12:duration=0.5", "-c:v", "mpeg4", movie},
	    "/dev/null"));
	SetUnloadableMediaHook(&RecordTold);
	sToldPath.clear();
	VD_SoundClip unreadable(noise.c_str());
	EXPECT_FALSE(unreadable.HasSamples());
	EXPECT_EQ(sToldPath, noise);
	EXPECT_EQ(sToldReason, "neither the sound library nor the movie decoder could open it");

	sToldPath.clear();
	VD_SoundClip silent(movie.c_str());
	EXPECT_FALSE(silent.HasSamples());
	EXPECT_EQ(sToldPath, "");
	SetUnloadableMediaHook(nullptr);
}

TEST_F(SoundClipTest, ReverseSwapsWholeFrames)
{
	const std::vector<int16_t> ramp = Ramp(101, 2);
	const std::string path = MakeSound("ramp.wav", 8000, 2, ramp);
	ASSERT_FALSE(path.empty());
	VD_SoundClip clip(path.c_str(), true);
	ASSERT_EQ(clip.TotalSamples(), 202u);
	for (int32_t frame = 0; frame < 101; frame++) {
		const int32_t source = 100 - frame;
		ASSERT_NEAR(clip.SampleAt(2 * frame), ramp[2 * source] * kPcm16Step, 1e-6);
		ASSERT_NEAR(clip.SampleAt(2 * frame + 1), ramp[2 * source + 1] * kPcm16Step, 1e-6);
	}
}

// The clip holds the frames the file delivers, however many its header claims.
TEST_F(SoundClipTest, AFileShorterThanItsHeaderEndsWhereItsFramesEnd)
{
	std::vector<int16_t> sine;
	for (int32_t i = 0; i < 20000; i++)
		sine.push_back(int16_t(10000 * std::sin(i * 0.3)));
	const std::string path = MakeSound("long.flac", 8000, 1, sine);
	ASSERT_FALSE(path.empty());
	// Cut the stream short; its header still announces every frame.
	std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);

	VD_SoundClip clip(path.c_str());
	ASSERT_TRUE(clip.HasSamples());
	ASSERT_GT(clip.fLoadedFrames, 0);
	ASSERT_LT(clip.fLoadedFrames, 20000);
	EXPECT_EQ(clip.Frames(), clip.fLoadedFrames);
	EXPECT_EQ(clip.TotalSamples(), uint32_t(clip.fLoadedFrames));
	EXPECT_DOUBLE_EQ(clip.Duration(), double(clip.fLoadedFrames) / 8000.0);
	for (uint32_t i = 0; i < clip.TotalSamples(); i++)
		ASSERT_NEAR(clip.SampleAt(i), sine[i] * kPcm16Step, 1e-6) << "sample " << i;

	VD_SoundClip16 clip16(path.c_str());
	ASSERT_TRUE(clip16.Load());
	EXPECT_EQ(int64_t(clip16.Frames()), clip.fLoadedFrames);
	EXPECT_EQ(clip16.TotalSamples(), uint32_t(clip16.Frames()));
	for (uint32_t i = 0; i < clip16.TotalSamples(); i++)
		ASSERT_EQ(clip16.Samples()[i], sine[i]) << "sample " << i;
}

TEST_F(SoundClipTest, SaveWavWritesTheClipAsItIs)
{
	const std::vector<int16_t> ramp = Ramp(100, 2);
	const std::string source = MakeSound("ramp.flac", 48000, 2, ramp);
	ASSERT_FALSE(source.empty());
	VD_SoundClip clip(source.c_str());
	ASSERT_TRUE(clip.HasSamples());
	for (bool upsample : {false, true}) {
		SCOPED_TRACE(upsample);
		const std::string path = fDir.File(upsample ? "up.wav" : "plain.wav");
		ASSERT_TRUE(clip.SaveWav(path.c_str(), upsample));
		EXPECT_EQ(ToolOutput({"soxi", "-r", path}), "48000\n");
		EXPECT_EQ(ToolOutput({"soxi", "-c", path}), "2\n");
		EXPECT_EQ(ToolOutput({"soxi", "-s", path}), "100\n");
		EXPECT_EQ(ToolOutput({"soxi", "-b", path}), "16\n");
		VD_SoundClip16 back(path.c_str());
		ASSERT_TRUE(back.Load());
		ASSERT_EQ(back.TotalSamples(), 200u);
		for (size_t i = 0; i < ramp.size(); i++)
			ASSERT_EQ(back.Samples()[i], ramp[i]) << "sample " << i;
	}
}

// A 9 kHz sine at 22,050 Hz, mono: written at 44,100 Hz on both sides as its band-limited
// conversion, with nothing else within 60 dB of the tone (holding each sample for two frames put
// 13,050 Hz at -2.5 dB beside it), then 1/24 s of silence.
TEST_F(SoundClipTest, SaveWavUpsamplesSlowClipsToStereo44100)
{
	std::vector<float> samples;
	for (int32_t i = 0; i < 22050; i++)
		samples.push_back(0.5f * float(std::sin(2 * M_PI * 9000.0 * i / 22050)));
	VD_SoundClip clip;
	Fill(clip, 22050, 1, samples);
	const std::string path = fDir.File("up.wav");
	ASSERT_TRUE(clip.SaveWav(path.c_str(), true));
	EXPECT_EQ(ToolOutput({"soxi", "-r", path}), "44100\n");
	EXPECT_EQ(ToolOutput({"soxi", "-c", path}), "2\n");
	EXPECT_EQ(ToolOutput({"soxi", "-s", path}), "45938\n");

	VD_SoundClip back(path.c_str());
	ASSERT_EQ(back.Frames(), 45938);
	ASSERT_EQ(back.Channels(), 2);
	const auto out = [&back](int64_t i) { return back.SampleAt(size_t(i)); };
	const VD_SoundClip* converted = clip.AtRate(44100);
	ASSERT_NE(converted, nullptr);
	const int64_t sounding = converted->Frames();
	ASSERT_GE(sounding, 44100);
	ASSERT_LT(sounding, 45938 - 1800);
	std::vector<float> left(static_cast<size_t>(sounding));
	for (int64_t frame = 0; frame < sounding; frame++) {
		ASSERT_NEAR(out(2 * frame), converted->SampleAt(size_t(frame)), 1e-4) << "frame " << frame;
		ASSERT_EQ(out(2 * frame + 1), out(2 * frame)) << "frame " << frame;
		left[size_t(frame)] = out(2 * frame);
	}
	for (int64_t frame = sounding; frame < 45938; frame++)
		ASSERT_EQ(out(2 * frame), 0.0f) << "frame " << frame;
	const ToneSpectrum spectrum = MeasureTone(left, 44100, 4410);
	EXPECT_NEAR(spectrum.toneHz, 9000, 3);
	EXPECT_LT(spectrum.otherDb, -60) << spectrum.otherHz << " Hz";
}

TEST_F(SoundClipTest, SaveWavUpsamplingStereoKeepsChannelsApart)
{
	std::vector<float> samples;
	for (int32_t i = 0; i < 11025; i++) {
		samples.push_back(0.5f * float(std::sin(2 * M_PI * 1000.0 * i / 11025)));
		samples.push_back(0.0f);
	}
	VD_SoundClip clip;
	Fill(clip, 11025, 2, samples);
	const std::string path = fDir.File("up.wav");
	ASSERT_TRUE(clip.SaveWav(path.c_str(), true));
	VD_SoundClip back(path.c_str());
	// (11025 / 11025 + 1/24) s at 44,100 Hz.
	ASSERT_EQ(back.Frames(), 45938);
	double left = 0;
	for (int64_t frame = 0; frame < back.Frames(); frame++) {
		left += double(back.SampleAt(2 * frame)) * back.SampleAt(2 * frame);
		ASSERT_EQ(back.SampleAt(2 * frame + 1), 0.0f) << "frame " << frame;
	}
	// The sine's power, 0.5^2 / 2 a frame, over its second.
	EXPECT_NEAR(left / 44100, 0.125, 0.005);
}

TEST_F(SoundClipTest, SaveWavClipsRatherThanWrapsLoudSamples)
{
	VD_SoundClip clip;
	Fill(clip, 44100, 1, {1.5f, -1.5f, 0.5f});
	const std::string path = fDir.File("loud.wav");
	ASSERT_TRUE(clip.SaveWav(path.c_str(), false));
	VD_SoundClip16 back(path.c_str());
	ASSERT_TRUE(back.Load());
	ASSERT_EQ(back.TotalSamples(), 3u);
	EXPECT_EQ(back.Samples()[0], 32767);
	EXPECT_EQ(back.Samples()[1], -32768);
	EXPECT_NEAR(back.Samples()[2], 16384, 1);
}

TEST_F(SoundClipTest, SaveWavFailsWhereNothingCanBeWritten)
{
	VD_SoundClip clip;
	Fill(clip, 8000, 1, {0.1f, 0.2f});
	const std::string path = fDir.File("no/such/folder/out.wav");
	EXPECT_FALSE(clip.SaveWav(path.c_str(), false));
	EXPECT_FALSE(clip.SaveWav(path.c_str(), true));
}

TEST_F(SoundClipTest, SampleIndexAtMovesDownToWholeFrames)
{
	VD_SoundClip clip;
	// Stereo at 10 Hz: 20 samples a second, 40 in all.
	Fill(clip, 10, 2, std::vector<float>(40, 0.0f));
	const struct {
		float seconds;
		bool limit;
		uint32_t expected;
	} cases[] = {
	    {0.0f, false, 0}, {0.25f, false, 4}, // 5 moves down to a whole frame
	    {0.125f, false, 2}, // 2.5 rounds away from zero to 3
	    {1.5f, false, 30}, {5.0f, false, 100}, {5.0f, true, 39},
	    {-1.0f, true, 39}, // taken as unsigned
	};
	for (const auto& c : cases)
		EXPECT_EQ(clip.SampleIndexAt(c.seconds, c.limit), c.expected)
		    << c.seconds << (c.limit ? " limited" : "");
	EXPECT_DOUBLE_EQ(clip.TimeOfSample(30), 1.5);
	EXPECT_DOUBLE_EQ(clip.Duration(), 2.0);
}

TEST_F(SoundClipTest, MeasuresOverAWindow)
{
	VD_SoundClip clip;
	// Mono at 10 Hz; samples 4 and 5 are beyond plausible.
	Fill(clip, 10, 1, {0.5f, -0.5f, 0.25f, -1.0f, 2.0f, -3.0f, 0.1f, 0.2f, 0.3f, 0.4f});
	const struct {
		const char* name;
		float start;
		float duration;
		float mean;
		float max;
		float rms;
	} cases[] = {
	    {"first four", 0.0f, 0.4f, 0.5625f, 1.0f, std::sqrt(1.5625f / 4)},
	    // Skipped samples count in the divisor.
	    {"with garbage", 0.2f, 0.4f, 1.25f / 4, 1.0f, std::sqrt(1.0625f / 4)},
	    {"only garbage", 0.4f, 0.2f, 0.0f, -1000000.0f, 0.0f},
	    {"zero length", 0.3f, 0.0f, 0.0f, 0.0f, 0.0f},
	    {"negative length", 0.3f, -0.2f, 0.0f, 0.0f, 0.0f},
	    // Both ends past the end land on the last sample.
	    {"past the end", 2.0f, 1.0f, 0.0f, 0.0f, 0.0f},
	    {"up to the end", 0.6f, 10.0f, 0.2f, 0.3f, std::sqrt(0.14f / 3)},
	    // A negative start lands on the last sample, after the end of the window.
	    {"backwards", -0.1f, 0.5f, 0.0f, -1000000.0f, 0.0f},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_NEAR(clip.MeanAmplitude(c.start, c.duration), c.mean, 1e-6);
		EXPECT_NEAR(clip.MaxAmplitude(c.start, c.duration), c.max, 1e-6);
		EXPECT_NEAR(clip.RMSAmplitude(c.start, c.duration), c.rms, 1e-6);
	}
}

TEST_F(SoundClipTest, Clip16ReadsSignedSamples)
{
	const std::vector<int16_t> ramp = Ramp(300, 2);
	const std::string path = MakeSound("ramp.wav", 22050, 2, ramp);
	ASSERT_FALSE(path.empty());
	VD_SoundClip16 clip(path.c_str());
	EXPECT_FALSE(clip.IsLoaded());
	EXPECT_EQ(clip.Samples(), nullptr);
	ASSERT_TRUE(clip.Load());
	EXPECT_TRUE(clip.IsLoaded());
	EXPECT_EQ(clip.SampleRate(), 22050);
	EXPECT_EQ(clip.Channels(), 2);
	EXPECT_EQ(clip.Frames(), 300);
	ASSERT_EQ(clip.TotalSamples(), 600u);
	for (size_t i = 0; i < ramp.size(); i++)
		ASSERT_EQ(clip.Samples()[i], ramp[i]) << "sample " << i;

	const std::string missing = fDir.File("missing.wav");
	VD_SoundClip16 none(missing.c_str());
	EXPECT_FALSE(none.Load());
	EXPECT_FALSE(none.IsLoaded());
	EXPECT_EQ(none.Samples(), nullptr);
}

// Every integer and float storage the sound library reads is decoded to the very floats of the
// library's own float reading (and to its shorts for the 16-bit clip): full-scale values, the
// extremes, three channels and enough frames to cross several blocks read.
TEST_F(SoundClipTest, DecodedSamplesAreTheLibrarysOwnForEveryStorage)
{
	struct Case {
		const char* name;
		int32_t format;
	};
	const Case cases[] = {
	    {"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8},
	    {"s16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
	    {"s24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
	    {"s32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32},
	    {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
	    {"double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE},
	    {"s8.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8},
	    {"s16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
	    {"s24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
	    {"s32.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_32},
	    {"s8.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_S8},
	    {"s16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
	    {"s24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
	    {"ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW},
	};
	constexpr int32_t kChannels = 3;
	constexpr int32_t kFrames = 70001;
	// Pseudo-random full-range integers, with the extremes and the values next to zero first.
	std::vector<int32_t> integers = {INT32_MIN, INT32_MAX, 0, 1, -1, INT32_MIN + 1, 65536, -65536,
	    256, -256};
	uint32_t state = 2024;
	while (integers.size() < size_t(kFrames) * kChannels) {
		state = state * 1664525u + 1013904223u;
		integers.push_back(int32_t(state));
	}
	std::vector<float> floats(integers.size());
	for (size_t i = 0; i < integers.size(); i++)
		floats[i] = float(integers[i]) / 2147483648.0f * 1.25f;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		const std::string path = fDir.File(c.name);
		SF_INFO info {};
		info.samplerate = 44100;
		info.channels = kChannels;
		info.format = c.format;
		SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
		ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
		const bool isFloat = (c.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT
		    || (c.format & SF_FORMAT_SUBMASK) == SF_FORMAT_DOUBLE;
		const sf_count_t written = isFloat ? sf_writef_float(out, floats.data(), kFrames)
		                                   : sf_writef_int(out, integers.data(), kFrames);
		ASSERT_EQ(sf_close(out), 0);
		ASSERT_EQ(written, kFrames);

		// The library's own reading, in one call each.
		SF_INFO readInfo {};
		SNDFILE* in = sf_open(path.c_str(), SFM_READ, &readInfo);
		ASSERT_NE(in, nullptr);
		std::vector<float> expected(size_t(kFrames) * kChannels);
		ASSERT_EQ(sf_readf_float(in, expected.data(), kFrames), kFrames);
		ASSERT_EQ(sf_seek(in, 0, SEEK_SET), 0);
		std::vector<int16_t> expectedShorts(size_t(kFrames) * kChannels);
		ASSERT_EQ(sf_readf_short(in, expectedShorts.data(), kFrames), kFrames);
		sf_close(in);

		VD_SoundClip clip(path.c_str());
		ASSERT_TRUE(clip.HasSamples());
		EXPECT_EQ(clip.Channels(), kChannels);
		ASSERT_EQ(clip.TotalSamples(), expected.size());
		for (size_t i = 0; i < expected.size(); i++) {
			uint32_t got = 0;
			uint32_t want = 0;
			const float value = clip.SampleAt(i);
			std::memcpy(&got, &value, sizeof got);
			std::memcpy(&want, &expected[i], sizeof want);
			ASSERT_EQ(got, want) << "sample " << i << ": " << clip.SampleAt(i) << " where the "
			                     << "library reads " << expected[i];
		}

		VD_SoundClip16 clip16(path.c_str());
		ASSERT_TRUE(clip16.Load());
		ASSERT_EQ(clip16.TotalSamples(), expectedShorts.size());
		for (size_t i = 0; i < expectedShorts.size(); i++)
			ASSERT_EQ(clip16.Samples()[i], expectedShorts[i]) << "sample " << i;
	}
}

} // namespace
