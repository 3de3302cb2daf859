// Sound files rendered by the program from the command line, each as the sound of a document's
// layer: a file on which the sound library spins is told as unreadable media and the frame is
// still made; every file the library reads is read and told nothing; a file claiming far more
// frames than it holds takes memory for what it holds. The renders run side by side, so the files
// that spin are waited for once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app_test_util.h"

namespace {

// A document whose third image layer plays "voice.wav" beside it, from the document fuzz corpus.
const std::filesystem::path kDocument = std::filesystem::path(__FILE__).parent_path()
    / "../../lib_kovo/fuzz/corpus/json/image_layers.kovoproj";
const std::filesystem::path kSounds
    = std::filesystem::path(__FILE__).parent_path() / "../../vd_media/media/data";

struct Render {
	bool ran = false;
	int status = -1;
	// Kilobytes, as the kernel counts the render's peak resident size.
	long peakKilobytes = 0;
	std::string output;
	std::string sound;
	std::string frame;
};

std::string Bytes(const std::filesystem::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Starts the program rendering frame 1 of a copy of the document in a folder of its own, with
// the sound as voice.wav beside it; the child's id, or -1.
pid_t StartRender(const TempFolder& folder, const std::string& name, const std::string& sound,
    Render& render)
{
	const std::string case_ = folder.File(name);
	std::filesystem::create_directories(case_ + "/frames");
	const std::string document = case_ + "/scene.kovoproj";
	std::ofstream(document, std::ios::binary) << Bytes(kDocument);
	render.sound = case_ + "/voice.wav";
	std::ofstream(render.sound, std::ios::binary) << sound;
	render.frame = case_ + "/frames/scene_00001.png";
	const std::string log = case_ + "/render.log";
	std::vector<std::string> words = {KOVO_PROGRAM, "-r", document, "-format", "png", "-start", "1",
	    "-end", "1", "-outfolder", case_ + "/frames"};
	std::vector<char*> argv;
	for (std::string& word : words)
		argv.push_back(word.data());
	argv.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	posix_spawn_file_actions_adddup2(&actions, 1, 2);
	pid_t child = -1;
	const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	return spawned == 0 ? child : -1;
}

// Waits for every render; one still running after far longer than any of them takes on a busy
// machine is killed and counts as not ran.
void WaitForRenders(const std::vector<pid_t>& children, std::vector<Render>& renders,
    const TempFolder& folder, const std::vector<std::string>& names)
{
	const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
	std::vector<bool> done(children.size(), false);
	size_t left = 0;
	for (size_t i = 0; i < children.size(); i++) {
		done[i] = children[i] < 0;
		left += done[i] ? 0 : 1;
	}
	while (left > 0 && std::chrono::steady_clock::now() < end) {
		for (size_t i = 0; i < children.size(); i++) {
			if (done[i])
				continue;
			int status = 0;
			rusage usage {};
			if (wait4(children[i], &status, WNOHANG, &usage) != children[i])
				continue;
			done[i] = true;
			left--;
			renders[i].ran = true;
			renders[i].status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
			renders[i].peakKilobytes = usage.ru_maxrss;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	for (size_t i = 0; i < children.size(); i++) {
		if (!done[i]) {
			kill(children[i], SIGKILL);
			int status = 0;
			(void)waitpid(children[i], &status, 0);
		}
		renders[i].output = FileText(folder.File(names[i] + "/render.log"));
		if (!done[i] && children[i] >= 0)
			renders[i].output = "still running after 5 minutes: " + renders[i].output;
	}
}

} // namespace

TEST(RenderSoundFile, SpinningSoundsAreToldAndTheFrameMadeEveryOtherIsRead)
{
	struct Case {
		const char* file;
		// The sound library spins on it: told as unreadable media.
		bool spins;
	};
	const Case cases[] = {
	    {"info_subchunk_past_its_list.wav", true},
	    {"sound/id3v2-tag-then-wrapping-info-item.wav", true},
	    {"sound/exif-list-then-wrapping-info-item.wav", true},
	    {"sound/info-item-of-2gb.wav", false},
	    {"sound/flac-claims-2pow36-frames.flac", false},
	    {"sound/readable-float-fmt18-then-ff-bytes.wav", false},
	    {"sound/readable-id3v1-trailer.wav", false},
	    {"sound/readable-last-list-cut-short.wav", false},
	    {"sound/readable-list-of-another-type.wav", false},
	    {"sound/readable-odd-data-unpadded-then-list.wav", false},
	    {"sound/readable-odd-info-items-unpadded.wav", false},
	    {"sound/readable-text-after-riff.wav", false},
	};
	TempFolder folder;
	std::vector<Render> renders(std::size(cases));
	std::vector<pid_t> children;
	std::vector<std::string> names;
	for (size_t i = 0; i < std::size(cases); i++) {
		const std::string sound = Bytes(kSounds / cases[i].file);
		ASSERT_FALSE(sound.empty()) << cases[i].file;
		names.push_back("case" + std::to_string(i));
		children.push_back(StartRender(folder, names.back(), sound, renders[i]));
	}
	WaitForRenders(children, renders, folder, names);
	for (size_t i = 0; i < std::size(cases); i++) {
		const Case& c = cases[i];
		const Render& run = renders[i];
		SCOPED_TRACE(c.file);
		if (!run.ran) {
			ADD_FAILURE() << run.output;
			continue;
		}
		EXPECT_EQ(run.status, 0) << run.output;
		EXPECT_TRUE(std::filesystem::exists(run.frame)) << run.output;
		const std::string told = "Could not read the media file " + run.sound;
		const size_t first = run.output.find(told);
		if (c.spins) {
			// Processor time runs out first; on a machine too busy to give the child its five
			// seconds within the wall bound, that bound ends it.
			const bool spun = run.output.find(told
			                      + ": the sound library spent 5 s of processor time on it "
			                        "without reading on")
			    != std::string::npos;
			const bool stalled
			    = run.output.find(told + ": the sound library made no progress on it for 25 s")
			    != std::string::npos;
			EXPECT_TRUE(spun || stalled) << run.output;
			// Once, though the render's copy of the document loads the sound again.
			if (first != std::string::npos) {
				EXPECT_EQ(run.output.find(told, first + 1), std::string::npos) << run.output;
			}
		} else {
			EXPECT_EQ(first, std::string::npos) << run.output;
		}
		// Loose on purpose: the program's own start costs some, the sound must cost little (a
		// buffer for the FLAC's claimed 2^36 frames took 1.7 GB).
		EXPECT_LT(run.peakKilobytes, 600L * 1024) << run.output;
		std::printf("[ figures  ] %s: peak %ld KiB, exit %d\n", c.file, run.peakKilobytes,
		    run.status);
	}
}
