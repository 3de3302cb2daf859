// The renderer's progress-window mode: the window's frame, and the program run with "-rui" on
// SDL's dummy driver: its frames, its errors, the copies it deletes and its priority.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_test_util.h"
#include "commandline/commandlinerenderer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/layercomp.h"
#include "samplescene.h"
#include "vd_base/foundation/vd_path.h"
#include "mainwindow/exportprocess.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_widgets/support/private_display.h"

namespace {

TEST(CommandLineRendererWindow, TheFrameIsTheDocumentPlusAMarginWithinTheWorkAreaCentred)
{
	const struct {
		const char* name;
		int32_t width;
		int32_t height;
		VD_Rect area;
		VD_Rect expected;
	} cases[] = {
	    // 352 by 272 inclusive; moved by 640 - 176 and 512 - 136.
	    {"small", 320, 240, VD_Rect(0, 0, 1279, 1023), VD_Rect(464, 376, 816, 648)},
	    // Limited to 1185 and 929, the work area less 95; moved by 640 - 593 and 512 - 465.
	    {"larger than the work area", 3000, 2000, VD_Rect(0, 0, 1279, 1023),
	        VD_Rect(47, 47, 1232, 976)},
	    {"wide only", 3000, 100, VD_Rect(0, 0, 1279, 1023), VD_Rect(47, 446, 1232, 578)},
	    // A work area that does not start at the origin keeps the window inside it.
	    {"offset work area", 3000, 2000, VD_Rect(100, 30, 1379, 1053),
	        VD_Rect(147, 77, 1332, 1006)},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const VD_Rect frame = CommandLineRenderer::ProgressWindowFrame(c.width, c.height, c.area);
		EXPECT_EQ(frame.left, c.expected.left);
		EXPECT_EQ(frame.top, c.expected.top);
		EXPECT_EQ(frame.right, c.expected.right);
		EXPECT_EQ(frame.bottom, c.expected.bottom);
	}
}

TEST(CommandLineRendererWindow, TheLaunchersStartTheRunningProgramFile)
{
	EXPECT_EQ(std::string(ApplicationExecutablePath().Buffer()),
	    std::filesystem::read_symlink("/proc/self/exe").string());
}

// The program run with its own settings, cache and runtime folders on SDL's dummy driver.
class CommandLineRendererWindowProgram : public ::testing::Test {
protected:
	CommandLineRendererWindowProgram()
	{
		fFolder.Folder("config");
		fFolder.Folder("data");
		fFolder.Folder("runtime");
		fFolder.Folder("out");
		std::filesystem::permissions(fFolder.File("runtime"), std::filesystem::perms::owner_all);
	}

	// The program's render copies folder under this test's cache folder.
	std::string CopiesFolder() const { return fFolder.Folder("cache/Kovo Vantor/Render Copies"); }

	// The exit status, -1 when it did not end by itself (killed after a generous time).
	int Run(const std::vector<std::string>& words)
	{
		std::string command = "cd " + ShellQuoted(fFolder.Path())
		    + " && timeout -s KILL 240 env HOME=" + ShellQuoted(fFolder.Path())
		    + " SDL_VIDEODRIVER=dummy DBUS_SESSION_BUS_ADDRESS="
		    + " XDG_CONFIG_HOME=" + ShellQuoted(fFolder.File("config"))
		    + " XDG_CACHE_HOME=" + ShellQuoted(fFolder.File("cache"))
		    + " XDG_DATA_HOME=" + ShellQuoted(fFolder.File("data"))
		    + " XDG_RUNTIME_DIR=" + ShellQuoted(fFolder.File("runtime")) + " "
		    + ShellQuoted(KOVO_PROGRAM);
		for (const std::string& word : words)
			command += " " + ShellQuoted(word);
		command += " </dev/null >" + ShellQuoted(fFolder.File("stdout.txt")) + " 2>"
		    + ShellQuoted(fFolder.File("stderr.txt"));
		const int status = std::system(("(" + command + ")").c_str());
		fOut = FileText(fFolder.File("stdout.txt"));
		fErr = FileText(fFolder.File("stderr.txt"));
		return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}
	std::string ErrorLines() const
	{
		std::string lines;
		std::istringstream in(fErr);
		for (std::string line; std::getline(in, line);) {
			if (line.starts_with("Error ("))
				lines += line + "\n";
		}
		return lines;
	}
	// The small sample scene saved at the path, frames 1 to 24; compositions of the names given
	// after a first one holding every layer, each holding no layer.
	std::string Sample(const std::string& path, const std::vector<std::string>& emptyComps = {})
	{
		std::unique_ptr<KovoDoc> document = BuildSampleScene();
		document->SetDimensions(96, 54);
		document->SetStartFrame(1);
		document->SetEndFrame(24);
		if (!emptyComps.empty()) {
			LayerComp* every = document->AddLayerCompWithName("Every");
			for (int32_t i = 0; i < document->CountLayers(); i++)
				every->AddLayer(document->Layer(i));
		}
		for (const std::string& name : emptyComps)
			(void)document->AddLayerCompWithName(name.c_str());
		std::filesystem::create_directories(std::filesystem::path(path).parent_path());
		std::ofstream(path, std::ios::binary) << SampleSceneJson(*document, path.c_str());
		return path;
	}
	// The names of the files in the folder, sorted.
	std::vector<std::string> Names(const std::string& folder) const
	{
		std::vector<std::string> names;
		std::error_code ignored;
		for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
			names.push_back(entry.path().filename().string());
		std::sort(names.begin(), names.end());
		return names;
	}

	TempFolder fFolder;
	std::string fOut;
	std::string fErr;
};

TEST_F(CommandLineRendererWindowProgram, TheWindowWritesTheFramesTheCommandLineRenderWrites)
{
	const std::string copy = Sample(CopiesFolder() + "/copy.kovoproj");
	ASSERT_EQ(Run({"-r", copy, "-format", "png", "-start", "1", "-end", "24", "-outfolder",
	              fFolder.Folder("byline")}),
	    0)
	    << fErr;
	ASSERT_EQ(Run({"-rui", copy, "-format", "png", "-start", "1", "-end", "24", "-outfolder",
	              fFolder.Folder("bywindow")}),
	    0)
	    << fErr;
	const std::vector<std::string> names = Names(fFolder.File("byline"));
	ASSERT_EQ(names.size(), 24u);
	EXPECT_EQ(Names(fFolder.File("bywindow")), names);
	for (const std::string& name : names) {
		SCOPED_TRACE(name);
		EXPECT_EQ(FileText(fFolder.File("bywindow/" + name)), FileText(fFolder.File("byline/" + name)));
	}
	// Not asked to, the copy stays.
	EXPECT_TRUE(std::filesystem::exists(copy));
}

TEST_F(CommandLineRendererWindowProgram, OnlyTheFirstDocumentRendersAndBothCopiesGo)
{
	const std::string first = Sample(CopiesFolder() + "/first.kovoproj");
	const std::string second = Sample(CopiesFolder() + "/second.kovoproj");
	ASSERT_EQ(Run({"-render-with-ui", first, second, "-format", "png", "-start", "1", "-end", "2",
	              "-outfolder", fFolder.File("out"), "-deletedocument", "yes"}),
	    0)
	    << fErr;
	EXPECT_EQ(Names(fFolder.File("out")),
	    (std::vector<std::string> {"first_00001.png", "first_00002.png"}));
	EXPECT_FALSE(std::filesystem::exists(first));
	EXPECT_FALSE(std::filesystem::exists(second));
}

TEST_F(CommandLineRendererWindowProgram, AllPicksACompositionOfThatNameElseNone)
{
	const auto render = [this](const std::string& document, const char* mode, const char* folder,
	                        std::vector<std::string> more) {
		std::vector<std::string> words = {mode, document, "-format", "png", "-start", "12",
		    "-end", "12", "-outfolder", fFolder.Folder(folder)};
		words.insert(words.end(), more.begin(), more.end());
		EXPECT_EQ(Run(words), 0) << fErr;
		const std::vector<std::string> names = Names(fFolder.File(folder));
		EXPECT_EQ(names.size(), 1u);
		return names.empty() ? std::string() : FileText(fFolder.File(folder) + "/" + names[0]);
	};
	// A composition named All, empty: the frame shows the background only.
	const std::string named = Sample(fFolder.File("named.kovoproj"), {"Other", "All"});
	const std::string whole = render(named, "-rui", "whole", {});
	const std::string all = render(named, "-rui", "all", {"-layercomp", "all"});
	EXPECT_NE(all, whole);
	EXPECT_EQ(all, render(named, "-r", "all-byline", {"-layercomp", "all"}));
	// Without one, "all" selects nothing: no composition applied, one output.
	const std::string unnamed = Sample(fFolder.File("unnamed.kovoproj"), {"Other"});
	EXPECT_EQ(render(unnamed, "-rui", "none", {"-layercomp", "all"}),
	    render(unnamed, "-rui", "none-whole", {}));
	EXPECT_EQ(render(unnamed, "-rui", "none-whole2", {}), whole);
}

TEST_F(CommandLineRendererWindowProgram, ErrorsEndWithTheirLineAndTheirStatusAndNoWindow)
{
	const std::string sample = Sample(fFolder.File("sample.kovoproj"));
	const std::string damaged = fFolder.Write("damaged.kovoproj", "{ not a document");
	const struct {
		const char* name;
		std::vector<std::string> words;
		int status;
		const char* line;
		// The warning alert that comes first, on the console without a screen; or none.
		const char* alert;
	} cases[] = {
	    {"no document", {"-rui", "-format", "png"}, 103, "Error (103): No input file specified.",
	        nullptr},
	    {"missing output folder", {"-rui", sample, "-format", "png", "-outfolder", "nowhere"},
	        104, "Error (104): The output folder does not exist: ", nullptr},
	    {"missing document", {"-rui", fFolder.File("missing.kovoproj")}, 107,
	        "Error (107): The project document does not exist: ",
	        "Warning: The project document does not exist\n"},
	    {"wrong type", {"-rui", fFolder.Write("notes.txt", "text")}, 108,
	        "Error (108): Unable to load project document (invalid type): ",
	        "Warning: Unable to load project document (invalid type)\n"},
	    {"damaged", {"-rui", damaged, "-format", "png", "-outfolder", fFolder.File("out")}, 108,
	        "Error (108): Unable to load document (corrupt): ", nullptr},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(Run(c.words), c.status) << fErr;
		const size_t error = fErr.find("Error (");
		const size_t warning = fErr.find("Warning: ");
		if (c.alert != nullptr) {
			EXPECT_EQ(fErr.find(c.alert), warning) << fErr;
			EXPECT_LT(warning, error) << fErr;
		} else {
			EXPECT_EQ(warning, std::string::npos) << fErr;
		}
		const std::string lines = ErrorLines();
		EXPECT_TRUE(lines.starts_with(c.line)) << lines;
		EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
		EXPECT_TRUE(Names(fFolder.File("out")).empty());
	}
}

// A movie the window cannot create ends the run with a failure, its reason on the console when
// there is no screen to show it on, rather than waiting for a press on an alert nobody sees.
// A movie in a folder that is not there ends it before any window, naming the folder.
TEST_F(CommandLineRendererWindowProgram, AMovieThatCannotBeCreatedEndsTheRunAsAFailure)
{
	const std::string sample = Sample(fFolder.File("sample.kovoproj"));
	EXPECT_EQ(Run({"-rui", sample, "-format", "mp4", "-start", "1", "-end", "2", "-output",
	              fFolder.File("missing/take.mp4")}),
	    104)
	    << fErr;
	EXPECT_NE(fErr.find("The output folder does not exist: " + fFolder.File("missing")),
	    std::string::npos)
	    << fErr;
	EXPECT_FALSE(std::filesystem::exists(fFolder.File("missing")));

	// A movie format no preset is made for gives the writer no file kind: it refuses.
	EXPECT_EQ(Run({"-rui", sample, "-format", "mpg", "-start", "1", "-end", "2", "-output",
	              fFolder.File("take.mpg")}),
	    1)
	    << fErr;
	EXPECT_NE(fErr.find("Unable to create movie"), std::string::npos) << fErr;
	EXPECT_FALSE(std::filesystem::exists(fFolder.File("take.mpg")));
}

// The progress-window mode refuses a frame too large to render before its window opens.
TEST_F(CommandLineRendererWindowProgram, AFrameTooLargeToRenderOpensNoWindow)
{
	std::unique_ptr<KovoDoc> document = BuildSampleScene();
	document->SetDimensions(65536, 65536);
	const std::string path = fFolder.File("huge.kovoproj");
	std::ofstream(path, std::ios::binary) << SampleSceneJson(*document, path.c_str());
	EXPECT_EQ(Run({"-rui", path, "-format", "png", "-outfolder", fFolder.File("out")}), 113)
	    << fErr;
	EXPECT_NE(fErr.find(path + " cannot be rendered: its frame of 65536 x 65536 pixels"),
	    std::string::npos)
	    << fErr;
}

TEST_F(CommandLineRendererWindowProgram, OnlyTheProgramsOwnCopiesAreDeletedAlsoAfterAnError)
{
	// A damaged copy is still the program's own: it goes although nothing rendered.
	const std::string damaged = CopiesFolder() + "/damaged.kovoproj";
	std::ofstream(damaged, std::ios::binary) << "{ not a document";
	EXPECT_EQ(Run({"-rui", damaged, "-deletedocument", "yes"}), 108) << fErr;
	EXPECT_FALSE(std::filesystem::exists(damaged));

	// A document of the user's own, and a link of the user's into the copies' folder, stay, and
	// the console says why.
	const std::string own = Sample(fFolder.File("own.kovoproj"));
	const std::string target = Sample(CopiesFolder() + "/target.kovoproj");
	const std::string link = fFolder.File("link.kovoproj");
	std::filesystem::create_symlink(target, link);
	for (const std::string& path : {own, link}) {
		SCOPED_TRACE(path);
		EXPECT_EQ(Run({"-rui", path, "-format", "png", "-start", "1", "-end", "1", "-outfolder",
		              fFolder.File("out"), "-deletedocument", "yes"}),
		    0)
		    << fErr;
		EXPECT_TRUE(std::filesystem::exists(path));
		EXPECT_NE(fOut.find("Not deleting " + path), std::string::npos) << fOut;
	}
	EXPECT_TRUE(std::filesystem::exists(target));
}


// The render an export starts beside the interface ("-render-with-ui", the program's own
// switch for it) runs below normal priority, every one of its threads, so that the window the
// animator goes on using is not slowed; a render from the command line keeps its priority.
TEST_F(CommandLineRendererWindowProgram, TheExportsRenderRunsBelowNormalPriority)
{
	std::unique_ptr<KovoDoc> document = BuildSampleScene();
	document->SetDimensions(96, 54);
	document->SetStartFrame(1);
	document->SetEndFrame(100000);
	const std::string path = fFolder.File("long.kovoproj");
	std::ofstream(path, std::ios::binary) << SampleSceneJson(*document, path.c_str());
	errno = 0;
	const int ours = getpriority(PRIO_PROCESS, 0);
	ASSERT_EQ(errno, 0);
	const struct {
		const char* mode;
		bool lowered;
		int nice;
	} cases[] = {{"-render-with-ui", true, std::min(ours + 10, 19)}, {"-render", false, ours}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.mode);
		const std::string out = fFolder.Folder(std::string("frames") + c.mode);
		TestChild::Options options;
		options.environment = {{"HOME", fFolder.Path()}, {"SDL_VIDEODRIVER", "dummy"},
		    {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
		    {"XDG_CONFIG_HOME", fFolder.File("config")}, {"XDG_CACHE_HOME", fFolder.File("cache")},
		    {"XDG_DATA_HOME", fFolder.File("data")},
		    {"XDG_RUNTIME_DIR", fFolder.File("runtime")}};
		options.err = fFolder.File("stderr.txt");
		options.searchPath = false;
		TestChild render;
		ASSERT_TRUE(render.Start({KOVO_PROGRAM, c.mode, path, "-format", "png", "-start", "1",
		                             "-end", "100000", "-outfolder", out},
		    options));
		// Looked at while it renders, held still meanwhile.
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
		while (Names(out).empty() && render.Running() && std::chrono::steady_clock::now() < end)
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		ASSERT_TRUE(render.Running()) << FileText(fFolder.File("stderr.txt"));
		ASSERT_FALSE(Names(out).empty()) << "no frame rendered";
		ASSERT_EQ(kill(render.Pid(), SIGSTOP), 0);
		const std::string tasks = "/proc/" + std::to_string(render.Pid()) + "/task";
		std::map<long, int> niceByThread;
		for (const auto& entry : std::filesystem::directory_iterator(tasks)) {
			const long thread = std::stol(entry.path().filename().string());
			errno = 0;
			const int nice = getpriority(PRIO_PROCESS, id_t(thread));
			if (errno == 0)
				niceByThread[thread] = nice;
		}
		ASSERT_EQ(niceByThread.count(render.Pid()), 1u);
		EXPECT_EQ(niceByThread[render.Pid()], c.nice);
		// Threads keep their levels relative to the main thread: one above normal still
		// stays below the interface's normal.
		if (c.lowered) {
			for (const auto& [thread, nice] : niceByThread)
				EXPECT_GT(nice, ours) << "thread " << thread;
		}
		render.Kill();
	}
}

} // namespace
