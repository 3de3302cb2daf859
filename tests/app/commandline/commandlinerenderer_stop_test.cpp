// A command-line render stopped as a job runner or a terminal stops it: the program itself, run
// as a child on a long range, is sent SIGTERM, SIGINT or SIGHUP once frames are coming. It must
// end soon after with its own error status and a line saying why, every frame file it leaves
// whole, and no movie (and no part of one) where the unfinished movie was being written.
#include "commandline/commandlinerenderer.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app_test_util.h"
#include "lib_kovo/document/kovodoc.h"
#include "samplescene.h"
#include "support/child_wait.h"
#include "vd_widgets/support/private_display.h"

extern "C" const char* __lsan_default_suppressions();

namespace fs = std::filesystem;

namespace {

// Far more frames than any machine renders before the signal: a render that does not stop runs
// on until the test's bound.
constexpr int kLongRange = 100000;

struct StopCase {
	const char* name;
	int signal;
	// "png" frames, or an "mp4" movie.
	const char* format;
	const char* multithread;
};

class RenderStop : public ::testing::TestWithParam<StopCase> {
protected:
	RenderStop()
	{
		fFolder.Folder("out");
		std::unique_ptr<KovoDoc> document = BuildSampleScene();
		document->SetDimensions(160, 90);
		document->SetEndFrame(kLongRange);
		const std::string path = fFolder.File("long.kovoproj");
		fDocument = fFolder.Write("long.kovoproj", SampleSceneJson(*document, path.c_str()));
	}
	~RenderStop() override
	{
		if (fChild != 0) {
			(void)kill(fChild, SIGKILL);
			(void)waitpid(fChild, nullptr, 0);
		}
	}

	bool Start(const std::vector<std::string>& words)
	{
		std::vector<std::string> all = {KOVO_PROGRAM, "-r"};
		all.insert(all.end(), words.begin(), words.end());
		TestChildOptions options;
		options.environment["XDG_CONFIG_HOME"] = fFolder.File("config");
		options.environment["XDG_CACHE_HOME"] = fFolder.File("cache");
		options.environment["XDG_DATA_HOME"] = fFolder.File("data");
		options.environment["DBUS_SESSION_BUS_ADDRESS"] = "disabled:";
		options.environment["LSAN_OPTIONS"] = "suppressions="
		    + fFolder.Write("lsan_suppressions.txt", __lsan_default_suppressions());
		options.out = fFolder.File("stdout.txt");
		options.err = fFolder.File("stderr.txt");
		options.searchPath = false;
		fChild = SpawnDyingWithTest(all, options);
		return fChild != 0;
	}

	// Waits until the verbose progress has told the frame count; false when the program ended
	// or the bound passed first.
	bool WaitForFrames(int count)
	{
		const std::regex line("Frame -?[0-9]+ \\(([0-9]+)/");
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(300);
		while (std::chrono::steady_clock::now() < end) {
			const std::string out = FileText(fFolder.File("stdout.txt"));
			for (std::sregex_iterator it(out.begin(), out.end(), line), last; it != last; ++it) {
				if (std::stoi((*it)[1].str()) >= count)
					return true;
			}
			if (waitpid(fChild, nullptr, WNOHANG) != 0)
				return false;
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
		return false;
	}

	// The exit status once the program ended within the bound, which only keeps a program that
	// never stops from holding the test; nothing when it had to be killed.
	std::optional<int> Ended(std::chrono::seconds bound)
	{
		int status = 0;
		rusage usage {};
		const bool ended
		    = WaitForChildUntil(fChild, std::chrono::steady_clock::now() + bound, status, usage);
		if (!ended) {
			(void)kill(fChild, SIGKILL);
			(void)waitpid(fChild, nullptr, 0);
		}
		fChild = 0;
		if (!ended)
			return std::nullopt;
		return status;
	}

	TempFolder fFolder;
	std::string fDocument;
	pid_t fChild = 0;
};

// A PNG file is whole when its last chunk, IEND, closes it.
bool WholePng(const std::string& path)
{
	const std::string bytes = FileText(path);
	static const std::string kEnd("IEND\xAE\x42\x60\x82", 8);
	return bytes.size() > 8 + kEnd.size() && bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0
	    && bytes.compare(bytes.size() - kEnd.size(), kEnd.size(), kEnd) == 0;
}

} // namespace

TEST_P(RenderStop, EndsAfterTheFrameInHandWithItsStatusAndNoPartFile)
{
	const StopCase& c = GetParam();
	const bool movie = std::string(c.format) == "mp4";
	std::vector<std::string> words = {fDocument, "-format", c.format, "-start", "1", "-end",
	    std::to_string(kLongRange), "-multithread", c.multithread, "-outfolder",
	    fFolder.File("out"), "-verbose"};
	if (movie)
		words.insert(words.end(), {"-options", "MP4 (MPEG4-AAC)"});
	ASSERT_TRUE(Start(words));
	ASSERT_TRUE(WaitForFrames(3)) << FileText(fFolder.File("stderr.txt"));
	ASSERT_EQ(kill(fChild, c.signal), 0);

	const std::optional<int> status = Ended(std::chrono::seconds(180));
	const std::string err = FileText(fFolder.File("stderr.txt"));
	ASSERT_TRUE(status.has_value()) << "the render ran on after the signal; " << err;
	ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << "; " << err;
	EXPECT_EQ(WEXITSTATUS(*status), CommandLineRenderer::kErrorStopped) << err;
	const std::string named = c.signal == SIGTERM ? "SIGTERM" : c.signal == SIGINT ? "SIGINT" : "SIGHUP";
	EXPECT_NE(err.find("Error (114): The render was stopped by " + named), std::string::npos)
	    << err;

	std::vector<std::string> left;
	for (const fs::directory_entry& entry : fs::directory_iterator(fFolder.File("out")))
		left.push_back(entry.path().filename().string());
	if (movie) {
		// The unfinished movie is removed: nothing at its path, no temporary file beside it.
		EXPECT_TRUE(left.empty()) << left.size() << " files left, the first " << left.front();
		EXPECT_NE(err.find("the unfinished movie was removed"), std::string::npos) << err;
		return;
	}
	// Frames up to the stop, each whole, and nothing else: no file half written, no
	// temporary one.
	EXPECT_FALSE(left.empty());
	EXPECT_LT(left.size(), static_cast<size_t>(kLongRange));
	const std::regex frame("long_[0-9]{5,}\\.png");
	for (const std::string& name : left) {
		EXPECT_TRUE(std::regex_match(name, frame)) << name;
		EXPECT_TRUE(WholePng(fFolder.File("out/" + name))) << name;
	}
}

INSTANTIATE_TEST_SUITE_P(EverySignalAndOutput, RenderStop,
    ::testing::Values(StopCase {"TermFramesOnWorkers", SIGTERM, "png", "yes"},
        StopCase {"InterruptFramesOnOneThread", SIGINT, "png", "no"},
        StopCase {"HangUpFramesOnWorkers", SIGHUP, "png", "yes"},
        StopCase {"TermMovieOnWorkers", SIGTERM, "mp4", "yes"},
        StopCase {"InterruptMovieOnOneThread", SIGINT, "mp4", "no"}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });
