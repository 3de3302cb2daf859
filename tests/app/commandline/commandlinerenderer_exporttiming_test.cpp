// Movies and animated GIFs exported by the program from the command line, read back as a player
// reads them: a movie's sound, sample by sample, starts at the first exported frame's time, runs
// without a gap or a repeat and ends with the last frame; a GIF's delays add up to the
// animation's length; an H.265 export leaves standard error alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app_test_util.h"
#include "hostile_render.h"
#include "samplescene.h"

#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/document/kovodoc.h"

namespace {

constexpr int32_t kRate = 44100;
// Sample n of the ramp holds (n % kRampPeriod) * 3 - 30000 on both sides, so every value read
// back names the position it came from.
constexpr int32_t kRampPeriod = 20000;

int32_t RampValue(int64_t position)
{
	return int32_t(position % kRampPeriod) * 3 - 30000;
}

// A 16-bit stereo PCM WAV at 44,100 Hz: silence for the first silentFrames sample frames, then
// the ramp, counted from the file's start.
std::string RampWav(int32_t frames, int32_t silentFrames)
{
	const uint32_t dataBytes = uint32_t(frames) * 4;
	std::string out;
	const auto put = [&out](uint32_t value, int bytes) {
		for (int i = 0; i < bytes; i++)
			out += char((value >> (8 * i)) & 0xFF);
	};
	out += "RIFF";
	put(36 + dataBytes, 4);
	out += "WAVEfmt ";
	put(16, 4);
	put(1, 2);
	put(2, 2);
	put(kRate, 4);
	put(kRate * 4, 4);
	put(4, 2);
	put(16, 2);
	out += "data";
	put(dataBytes, 4);
	for (int32_t n = 0; n < frames; n++) {
		const auto value = uint16_t(int16_t(n < silentFrames ? 0 : RampValue(n)));
		put(value, 2);
		put(value, 2);
	}
	return out;
}

// A document of the size and rate with one audio layer playing the sound from frame 1, saved
// as "scene.kovoproj" in the folder; without a sound, the bundled sample's moving arm.
std::string SoundScene(const TempFolder& folder, const std::string& sound, float fps,
    int32_t endFrame, int32_t size = 32)
{
	std::unique_ptr<KovoDoc> document
	    = sound.empty() ? BuildSampleScene() : std::make_unique<KovoDoc>();
	document->SetDimensions(size, size);
	document->SetFps(fps);
	document->SetStartFrame(1);
	document->SetEndFrame(endFrame);
	if (!sound.empty()) {
		auto audio = std::make_unique<AudioLayer>();
		EXPECT_EQ(audio->SetAudioFile(sound.c_str(), false, true), 0) << sound;
		audio->SetName("Sound");
		document->AddLayer(std::move(audio));
	}
	const std::string path = folder.File("scene.kovoproj");
	return folder.Write("scene.kovoproj", SampleSceneJson(*document, path.c_str()));
}

// The program run with the words, its standard output and error kept in the folder's log.
HostileRun RunProgram(const std::vector<std::string>& words, const TempFolder& folder)
{
	const std::string log = folder.File("program.log");
	std::vector<std::string> all = {KOVO_PROGRAM};
	all.insert(all.end(), words.begin(), words.end());
	std::vector<char*> argv;
	for (std::string& word : all)
		argv.push_back(word.data());
	argv.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	posix_spawn_file_actions_adddup2(&actions, 1, 2);
	pid_t child = 0;
	const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	if (spawned != 0)
		return HostileRun();
	return WaitForHostileRender(child, log);
}

// One export of a table of them.
struct ExportJob {
	std::unique_ptr<TempFolder> folder = std::make_unique<TempFolder>();
	std::string format;
	std::string options;
	int32_t first = 1;
	int32_t last = 1;
	HostileRun run;
};

HostileRun Export(const TempFolder& folder, const std::string& format, const std::string& options,
    int32_t first, int32_t last);

// Runs the exports all at once, each in its own process.
void ExportSideBySide(std::vector<ExportJob>& jobs)
{
	std::vector<std::thread> threads;
	for (ExportJob& job : jobs) {
		threads.emplace_back([&job] {
			job.run = Export(*job.folder, job.format, job.options, job.first, job.last);
		});
	}
	for (std::thread& thread : threads)
		thread.join();
}

// Exports frames first to last of the folder's scene in the named format into "out".
HostileRun Export(const TempFolder& folder, const std::string& format, const std::string& options,
    int32_t first, int32_t last)
{
	std::filesystem::create_directories(folder.File("out"));
	std::vector<std::string> words = {"-r", folder.File("scene.kovoproj"), "-format", format};
	if (!options.empty()) {
		words.push_back("-options");
		words.push_back(options);
	}
	for (const std::string& word : std::vector<std::string> {"-start", std::to_string(first),
	         "-end", std::to_string(last), "-outfolder", folder.File("out")})
		words.push_back(word);
	return RunProgram(words, folder);
}

// The movie's first sound stream as ffmpeg decodes it: 16-bit stereo sample frames.
std::vector<int16_t> DecodedSound(const std::string& movie)
{
	const std::string bytes = ToolOutput("ffmpeg -v error -i " + ShellQuoted(movie)
	    + " -map 0:a:0 -f s16le -acodec pcm_s16le -ac 2 -");
	std::vector<int16_t> samples(bytes.size() / 2);
	for (size_t i = 0; i < samples.size(); i++)
		samples[i]
		    = int16_t(uint16_t(uint8_t(bytes[2 * i])) | uint16_t(uint8_t(bytes[2 * i + 1]) << 8));
	return samples;
}

int32_t VideoFrames(const std::string& movie)
{
	return std::atoi(ToolOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
	                            "stream=nb_read_frames -of csv=p=0 "
	    + ShellQuoted(movie))
	                     .c_str());
}

// Where frame first of a document at fps begins, in sample frames.
int64_t FrameStart(int32_t frame, double fps)
{
	return std::llround(double(frame - 1) / fps * kRate);
}

} // namespace

// Sound carried as PCM, read back exactly: every exported sample frame is the source's sample of
// its time, from the first exported frame's time on, one after another to the last frame's end.
TEST(ExportTiming, AMovieSoundIsTheSoundOfItsFramesSampleBySample)
{
	struct Case {
		const char* options;
		const char* extension;
		float fps;
		int32_t first;
		int32_t last;
	};
	const Case cases[] = {
	    {"MOV (PNG alpha-PCM)", "mov", 24.0f, 1, 12},
	    {"MOV (PNG alpha-PCM)", "mov", 24.0f, 13, 24},
	    {"AVI (Raw-PCM)", "avi", 25.0f, 1, 10},
	    {"AVI (MJPEG-PCM)", "avi", 25.0f, 6, 30},
	    {"ASF (Raw-PCM)", "asf", 30.0f, 1, 24},
	    {"ASF (PNG alpha-PCM)", "asf", 30.0f, 11, 20},
	};
	std::vector<ExportJob> jobs(std::size(cases));
	for (size_t i = 0; i < jobs.size(); i++) {
		const Case& c = cases[i];
		const std::string sound = jobs[i].folder->Write("ramp.wav", RampWav(2 * kRate, 0));
		SoundScene(*jobs[i].folder, sound, c.fps, 48);
		jobs[i].format = c.extension;
		jobs[i].options = c.options;
		jobs[i].first = c.first;
		jobs[i].last = c.last;
	}
	ExportSideBySide(jobs);
	for (size_t i = 0; i < jobs.size(); i++) {
		const Case& c = cases[i];
		SCOPED_TRACE(std::string(c.options) + " at " + std::to_string(c.fps) + " fps, frames "
		    + std::to_string(c.first) + " to " + std::to_string(c.last));
		const TempFolder& folder = *jobs[i].folder;
		const HostileRun& run = jobs[i].run;
		ASSERT_TRUE(run.ran) << run.output;
		ASSERT_EQ(run.status, 0) << run.output;
		const std::string movie = folder.File(std::string("out/scene.") + c.extension);
		EXPECT_EQ(VideoFrames(movie), c.last - c.first + 1);
		const std::vector<int16_t> samples = DecodedSound(movie);
		const int64_t frames = int64_t(samples.size() / 2);
		const int64_t start = FrameStart(c.first, c.fps);
		const int64_t length = FrameStart(c.last + 1, c.fps) - start;
		// PCM takes any number of samples at a time: the sound ends with the last frame.
		EXPECT_NEAR(double(frames), double(length), 1.0);
		int64_t wrong = 0;
		int64_t firstWrong = -1;
		for (int64_t k = 0; k < frames && k < length; k++) {
			const int32_t wanted = RampValue(start + k);
			// The sound passes through floating point: a step of one either way is no move.
			for (int side = 0; side < 2; side++) {
				if (std::abs(int32_t(samples[size_t(2 * k + side)]) - wanted) > 1) {
					if (firstWrong < 0)
						firstWrong = k;
					wrong++;
				}
			}
		}
		EXPECT_EQ(wrong, 0) << "first wrong sample frame " << firstWrong << " holds "
		                    << (firstWrong >= 0 ? samples[size_t(2 * firstWrong)] : 0)
		                    << ", the source's " << start + firstWrong << " holds "
		                    << RampValue(start + std::max<int64_t>(firstWrong, 0));
	}
}

// Sound carried as AAC or WMA, which no sample survives exactly: the sound's onset, a frame of
// silence turning into the ramp, is heard at its time, and the sound lasts as long as the frames
// to within one frame of the codec (1,024 samples for AAC, 2,048 for WMA, whose decoder drops its
// first frame's worth unasked). Nothing is heard before the onset but the codec's smear of it,
// within one of its transform blocks.
TEST(ExportTiming, ALossyMovieSoundStartsAtItsTimeAndEndsWithTheFrames)
{
	struct Case {
		const char* options;
		const char* extension;
		float fps;
		int32_t first;
		int32_t last;
		int32_t codecFrame;
		int32_t smear;
	};
	const Case cases[] = {
	    {"MP4 (MPEG4-AAC)", "mp4", 24.0f, 1, 24, 1024, 64},
	    {"MP4 (MPEG4-AAC)", "mp4", 24.0f, 7, 30, 1024, 64},
	    {"MOV (MJPEG-AAC)", "mov", 30.0f, 4, 33, 1024, 64},
	    {"ASF (WMV-WMA)", "asf", 24.0f, 1, 24, 2048, 2048},
	    {"ASF (WMV-WMA)", "asf", 25.0f, 9, 40, 2048, 2048},
	};
	// The ramp starts at its lowest 0.907 s in, between frames at every rate here.
	const int32_t onset = 2 * kRampPeriod;
	std::vector<ExportJob> jobs(std::size(cases));
	for (size_t i = 0; i < jobs.size(); i++) {
		const Case& c = cases[i];
		const std::string sound = jobs[i].folder->Write("ramp.wav", RampWav(2 * kRate, onset));
		SoundScene(*jobs[i].folder, sound, c.fps, 48);
		jobs[i].format = c.extension;
		jobs[i].options = c.options;
		jobs[i].first = c.first;
		jobs[i].last = c.last;
	}
	ExportSideBySide(jobs);
	for (size_t i = 0; i < jobs.size(); i++) {
		const Case& c = cases[i];
		SCOPED_TRACE(std::string(c.options) + " at " + std::to_string(c.fps) + " fps, frames "
		    + std::to_string(c.first) + " to " + std::to_string(c.last));
		const TempFolder& folder = *jobs[i].folder;
		const HostileRun& run = jobs[i].run;
		const std::string extension = c.extension;
		ASSERT_TRUE(run.ran) << run.output;
		ASSERT_EQ(run.status, 0) << run.output;
		const std::string movie = folder.File("out/scene." + extension);
		const std::vector<int16_t> samples = DecodedSound(movie);
		const int64_t frames = int64_t(samples.size() / 2);
		const int64_t start = FrameStart(c.first, c.fps);
		const int64_t length = FrameStart(c.last + 1, c.fps) - start;
		EXPECT_GE(frames, length - 1);
		EXPECT_LE(frames, length + c.codecFrame);
		int64_t heard = -1;
		for (int64_t k = 0; k < frames && heard < 0; k++) {
			if (std::abs(samples[size_t(2 * k)]) > 8000)
				heard = k;
		}
		// The ramp starts at full scale; the codec may smear its edge by a few samples.
		EXPECT_NEAR(double(heard), double(onset - start), 32.0);
		// And nothing was heard before it: no piece of another time.
		for (int64_t k = 0; k + c.smear < heard; k++)
			ASSERT_LT(std::abs(samples[size_t(2 * k)]), 2000) << "at " << k;
	}
}

namespace {

// The delays of a GIF's frames, in hundredths of a second, as its graphic control blocks hold
// them; empty when the file is not a GIF the walk understands.
std::vector<int32_t> GifDelays(const std::string& bytes)
{
	std::vector<int32_t> delays;
	const auto byte = [&bytes](size_t at) { return at < bytes.size() ? uint8_t(bytes[at]) : 0; };
	if (bytes.compare(0, 3, "GIF") != 0 || bytes.size() < 13)
		return {};
	size_t at = 13;
	if ((byte(10) & 0x80) != 0)
		at += size_t(3) << ((byte(10) & 7) + 1);
	const auto skipSubBlocks = [&](size_t from) {
		while (from < bytes.size() && byte(from) != 0)
			from += size_t(byte(from)) + 1;
		return from + 1;
	};
	while (at < bytes.size()) {
		const uint8_t kind = byte(at);
		if (kind == 0x3B)
			return delays;
		if (kind == 0x21) {
			if (byte(at + 1) == 0xF9 && byte(at + 2) == 4)
				delays.push_back(int32_t(byte(at + 4)) | (int32_t(byte(at + 5)) << 8));
			at = skipSubBlocks(at + 2);
		} else if (kind == 0x2C) {
			const uint8_t flags = byte(at + 9);
			at += 10;
			if ((flags & 0x80) != 0)
				at += size_t(3) << ((flags & 7) + 1);
			at = skipSubBlocks(at + 1);
		} else {
			return {};
		}
	}
	return {};
}

} // namespace

// A GIF's delays are whole hundredths: the remainder of each frame is carried into the next, so
// the animation lasts its own length and no frame is more than a hundredth off its time.
TEST(ExportTiming, AGifLastsAsLongAsItsAnimation)
{
	struct Case {
		float fps;
		int32_t frames;
	};
	const Case cases[] = {{24.0f, 48}, {30.0f, 30}, {12.0f, 12}, {25.0f, 25}};
	std::vector<ExportJob> jobs(std::size(cases));
	for (size_t i = 0; i < jobs.size(); i++) {
		SoundScene(*jobs[i].folder, "", cases[i].fps, cases[i].frames, 16);
		jobs[i].format = "gif";
		jobs[i].last = cases[i].frames;
	}
	ExportSideBySide(jobs);
	for (size_t i = 0; i < jobs.size(); i++) {
		const Case& c = cases[i];
		SCOPED_TRACE(std::to_string(c.fps) + " fps, " + std::to_string(c.frames) + " frames");
		const TempFolder& folder = *jobs[i].folder;
		const HostileRun& run = jobs[i].run;
		ASSERT_TRUE(run.ran) << run.output;
		ASSERT_EQ(run.status, 0) << run.output;
		const std::vector<int32_t> delays = GifDelays(FileText(folder.File("out/scene.gif")));
		ASSERT_EQ(int32_t(delays.size()), c.frames);
		int32_t elapsed = 0;
		for (int32_t n = 0; n < c.frames; n++) {
			elapsed += delays[size_t(n)];
			EXPECT_NEAR(double(elapsed), 100.0 * (n + 1) / c.fps, 0.5 + 1e-6) << "frame " << n;
		}
		EXPECT_NEAR(double(elapsed), 100.0 * c.frames / c.fps, 1.0);
	}
}

// The H.265 encoder prints through a logger of its own: an export leaves standard error and
// standard output with the program's own lines only.
TEST(ExportTiming, AnH265ExportPrintsNothingOfTheEncoder)
{
	TempFolder folder;
	SoundScene(folder, "", 24.0f, 4, 64);
	const HostileRun run = Export(folder, "mp4", "MP4 (H.265-AAC)", 1, 4);
	ASSERT_TRUE(run.ran) << run.output;
	ASSERT_EQ(run.status, 0) << run.output;
	EXPECT_EQ(VideoFrames(folder.File("out/scene.mp4")), 4);
	EXPECT_EQ(run.output.find("x265"), std::string::npos) << run.output;
	EXPECT_EQ(run.output, "");
}
