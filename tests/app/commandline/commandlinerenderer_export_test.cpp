// Renders through the program that share their pictures and hand their frames straight to the
// writer: the workers of a render decode each file of an image sequence once between them, a
// refused picture is tried once however many copies of the document show it, and a movie or GIF
// export holds the frames it rendered even where no process can be started.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app_test_util.h"
#include "refuse_process_starts.h"
#include "samplescene.h"

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/image/imagelayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

constexpr int32_t kShareWidth = 320;
constexpr int32_t kShareHeight = 180;

// A document of frames 1 to lastFrame at 24 frames a second whose one image layer shows the
// picture, or the sequence when several are given.
void WriteShareDocument(
    const std::string& path, const std::vector<std::string>& pictures, int32_t lastFrame)
{
	KovoDoc document;
	document.SetDimensions(kShareWidth, kShareHeight);
	document.SetStartFrame(1);
	document.SetEndFrame(lastFrame);
	document.SetFps(24.0f);
	auto layer = std::make_unique<ImageLayer>();
	ImageLayer* image = layer.get();
	document.AddLayer(std::move(layer));
	std::string source;
	for (const std::string& picture : pictures)
		source += (source.empty() ? "" : "|") + picture;
	image->SetSourceImage(source.c_str());
	std::ofstream(path, std::ios::binary) << SampleSceneJson(document, path.c_str());
}

struct ProgramRun {
	int status = -1;
	std::string output;
	// How often each file of the watched folder was opened while the program ran.
	std::map<std::string, int32_t> opens;
};

// Runs the program's words with its output in a file, counting the opens of the files in the
// watched folder: every decode of a picture opens its file.
ProgramRun RunWatching(const std::vector<std::string>& words, const std::string& watched,
    const std::string& log, bool withoutForks = false)
{
	ProgramRun run;
	const int notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	// Closes are watched too: the kernel merges an event into an identical one still unread
	// before it, and a close between two opens keeps them apart.
	if (notify < 0 || inotify_add_watch(notify, watched.c_str(), IN_OPEN | IN_CLOSE_NOWRITE) < 0) {
		run.output = "inotify could not watch " + watched;
		return run;
	}
	const pid_t child = StartWithOutputIn(words, log, withoutForks);
	if (child < 0) {
		close(notify);
		return run;
	}
	// The events are read the moment they come, on a thread of their own, so that none waits
	// unread to be merged with the next.
	std::atomic<bool> ended {false};
	std::thread reader([&]() {
		alignas(inotify_event) char buffer[65536];
		for (;;) {
			pollfd ready {notify, POLLIN, 0};
			const bool last = ended.load();
			if (poll(&ready, 1, last ? 0 : 20) <= 0) {
				if (last)
					return;
				continue;
			}
			const ssize_t got = read(notify, buffer, sizeof(buffer));
			for (ssize_t at = 0; at < got;) {
				const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
				if (event->len > 0 && (event->mask & IN_OPEN) != 0)
					run.opens[event->name]++;
				at += ssize_t(sizeof(inotify_event) + event->len);
			}
		}
	});
	int status = 0;
	while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
	}
	ended.store(true);
	reader.join();
	close(notify);
	run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	run.output = FileText(log);
	return run;
}

std::vector<std::string> RenderWords(
    const std::string& document, const std::string& out, int32_t lastFrame)
{
	return {KOVO_PROGRAM, "-r", document, "-format", "png", "-start", "1", "-end",
	    std::to_string(lastFrame), "-outfolder", out, "-v"};
}

// A 64 x 64 picture of one colour.
void WriteSwatch(const std::string& path, uint8_t shade)
{
	VD_BaseImage swatch;
	ASSERT_EQ(swatch.Allocate(64, 64, 32), 0);
	swatch.Fill(rgb_color {shade, uint8_t(255 - shade), 128, 255});
	ASSERT_EQ(SaveImageFile(path.c_str(), &swatch), 0);
}

} // namespace

// The render's workers each step their copy of the document through every frame, so each of
// them shows every picture of the sequence: between them they open each file as often as a
// render on one thread does, and decode it once.
TEST(RenderSharedPictures, EachFileOfASequenceIsDecodedOnceBetweenTheWorkers)
{
	if (std::thread::hardware_concurrency() < 2)
		GTEST_SKIP() << "one processor: the render has one worker";
	InitImageFiles();
	TempFolder folder;
	const std::string pictures = folder.Folder("pictures");
	constexpr int32_t kFiles = 24;
	std::vector<std::string> sequence;
	for (int32_t i = 0; i < kFiles; i++) {
		char name[32];
		std::snprintf(name, sizeof(name), "/shot_%03d.png", i);
		sequence.push_back(pictures + name);
		WriteSwatch(sequence.back(), uint8_t(i * 10));
	}
	const std::string document = folder.File("sequence.kovoproj");
	WriteShareDocument(document, sequence, kFiles);

	std::vector<std::string> words = RenderWords(document, folder.Folder("alone"), kFiles);
	words.insert(words.end(), {"-multithread", "no"});
	const ProgramRun alone = RunWatching(words, pictures, folder.File("alone.log"));
	ASSERT_EQ(alone.status, 0) << alone.output;
	const ProgramRun run = RunWatching(
	    RenderWords(document, folder.Folder("frames"), kFiles), pictures, folder.File("run.log"));
	ASSERT_EQ(run.status, 0) << run.output;
	ASSERT_TRUE(std::filesystem::exists(folder.File("frames/sequence_00024.png"))) << run.output;
	ASSERT_NE(run.output.find("Multi-threaded: YES"), std::string::npos) << run.output;
	for (int32_t i = 0; i < kFiles; i++) {
		const std::string name = std::filesystem::path(sequence[size_t(i)]).filename();
		const int32_t once = alone.opens.count(name) ? alone.opens.at(name) : 0;
		const int32_t opens = run.opens.count(name) ? run.opens.at(name) : 0;
		EXPECT_GT(once, 0) << name;
		EXPECT_EQ(opens, once) << name << " was opened " << opens << " times; on one thread "
		                       << once << " times";
	}
}

// A picture the readers refuse is tried once in a render, as on one thread, not once by each
// worker's copy of the document, and told once.
TEST(RenderSharedPictures, ARefusedPictureIsTriedOnce)
{
	if (std::thread::hardware_concurrency() < 2)
		GTEST_SKIP() << "one processor: the render has one worker";
	InitImageFiles();
	TempFolder folder;
	const std::string pictures = folder.Folder("pictures");
	// A PNG signature and then nothing a PNG reader takes.
	std::string bytes = "\x89PNG\r\n\x1a\n";
	bytes += std::string(600, '\x5a');
	const std::string broken = pictures + "/broken.png";
	std::ofstream(broken, std::ios::binary) << bytes;

	const std::string document = folder.File("many.kovoproj");
	WriteShareDocument(document, {broken}, 12);
	std::vector<std::string> words = RenderWords(document, folder.Folder("once"), 12);
	words.insert(words.end(), {"-multithread", "no"});
	const ProgramRun single = RunWatching(words, pictures, folder.File("once.log"));
	ASSERT_EQ(single.status, 0) << single.output;
	const int32_t opensPerTry = single.opens.count("broken.png") ? single.opens.at("broken.png") : 0;
	ASSERT_GT(opensPerTry, 0) << single.output;

	const ProgramRun run = RunWatching(
	    RenderWords(document, folder.Folder("frames"), 12), pictures, folder.File("many.log"));
	ASSERT_EQ(run.status, 0) << run.output;
	ASSERT_TRUE(std::filesystem::exists(folder.File("frames/many_00012.png"))) << run.output;
	ASSERT_NE(run.output.find("Multi-threaded: YES"), std::string::npos) << run.output;
	const int32_t opens = run.opens.count("broken.png") ? run.opens.at("broken.png") : 0;
	EXPECT_EQ(opens, opensPerTry) << run.output;
	const std::string told = "Could not read the media file " + broken;
	const size_t first = run.output.find(told);
	ASSERT_NE(first, std::string::npos) << run.output;
	EXPECT_EQ(run.output.find(told, first + 1), std::string::npos) << run.output;
}

// The sample exported as a movie and as an animated GIF where no process can be started (a
// process limit): every frame is the frame rendered, none a black stand-in, and the run ends as
// done. The export's frames never pass through a reader of outside files.
TEST(RenderExportFrames, MovieAndGifHoldTheRenderedFramesWhereNoProcessStarts)
{
	TempFolder folder;
	const struct {
		const char* format;
		const char* file;
	} exports[] = {{"mp4", "sample.mp4"}, {"gif", "sample.gif"}};
	for (const auto& kind : exports) {
		SCOPED_TRACE(kind.format);
		const std::string out = folder.Folder(kind.format);
		const std::string movie = out + "/" + kind.file;
		const ProgramRun run = RunWatching({KOVO_PROGRAM, "-r", KOVO_SAMPLE, "-format", kind.format,
		                                       "-o", movie, "-v"},
		    out, folder.File(std::string(kind.format) + ".log"), true);
		ASSERT_EQ(run.status, 0) << run.output;
		EXPECT_NE(run.output.find("Done!"), std::string::npos) << run.output;
		ASSERT_TRUE(std::filesystem::exists(movie)) << run.output;
		// Every frame, gray: the sample's paper is light everywhere a frame shows it.
		const std::string gray = ToolOutput("ffmpeg -v error -i " + ShellQuoted(movie)
		    + " -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt gray -");
		const size_t frameBytes = size_t(640) * 360;
		ASSERT_EQ(gray.size() % frameBytes, 0u);
		ASSERT_EQ(gray.size() / frameBytes, 72u) << run.output;
		int32_t dark = 0;
		for (size_t f = 0; f < gray.size() / frameBytes; f++) {
			uint64_t sum = 0;
			for (size_t i = 0; i < frameBytes; i++)
				sum += uint8_t(gray[f * frameBytes + i]);
			if (sum / frameBytes < 100)
				dark++;
		}
		EXPECT_EQ(dark, 0) << dark << " of 72 frames are dark";
	}
}
