// The program's start-up modes and its windowed start, run as a child process: the mode table,
// settings files left alone by the command-line modes, the start without a display, and under an
// X display (Xvfb in the tests) the main window, its close and the fatal shortcuts failure; a
// second start handing its documents to the running window; the display going away under it.
#include "application/kovo.h"
#include "support/child_wait.h"
#include "support/skip_missing.h"

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app_test_util.h"
#include "lib_kovo/audio/audiolayer.h"
#include "application/instancemessages.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/text/textlayer.h"
#include "samplescene.h"
#include "test_picture.h"
#include "vd_media/media/movie_test_util.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_platform/process/vdp_instancechannel.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/thread/vdp_thread.h"
#include "vd_platform/window/vdp_windowsystemsdl.h"
#include "vd_widgets/support/private_display.h"
#include "vd_widgets/support/x_test_util.h"

// The test programs' leak-checker suppressions, handed on to the program run as a child.
extern "C" const char* __lsan_default_suppressions();

namespace {

using KovoMode = Kovo::StartMode;

TEST(KovoModeTable, TheFirstArgumentChoosesModeLoopSettingsAndLock)
{
	const struct {
		const char* argument;
		KovoMode mode;
		bool loop;
		bool saves;
		const char* lock;
	} cases[] = {
	    {"-RENDER", KovoMode::kCommandLineRender, false, false, ""},
	    {"-r", KovoMode::kCommandLineRender, false, false, ""},
	    {"-rend", KovoMode::kFullInterface, true, true, "13.5.4KovoVantor"},
	    {"-fileformatxyz", KovoMode::kFileFormatTools, false, false, ""},
	    {"-FF-Convert", KovoMode::kFileFormatTools, false, false, ""},
	    {"-Info", KovoMode::kInformation, false, false, ""},
	    {"-exporter", KovoMode::kExporter, true, true, "13.5.4ExporterQueue"},
	    {"-batchexport", KovoMode::kBatchExport, true, true, "13.5.4ExporterQueue"},
	    {"-RenderUI", KovoMode::kRenderWithWindow, true, false, ""},
	    {"scene.kovo", KovoMode::kFullInterface, true, true, "13.5.4KovoVantor"},
	    {nullptr, KovoMode::kFullInterface, true, true, "13.5.4KovoVantor"},
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(row.argument != nullptr ? row.argument : "(none)");
		const Kovo::ModeInfo info = Kovo::ModeInfoFor(row.argument);
		EXPECT_EQ(info.mode, row.mode);
		EXPECT_EQ(info.messageLoop, row.loop);
		EXPECT_EQ(info.savesSettings, row.saves);
		EXPECT_STREQ(info.lockName, row.lock);
		EXPECT_EQ(Kovo::EndsAtOnce(info.mode), !row.loop);
	}
}

TEST(KovoPreferencesFormat, WithoutTheMarkerOnlyTheLocaleStays)
{
	const struct {
		const char* name;
		std::vector<std::pair<const char*, const char*>> before;
		std::vector<std::pair<const char*, const char*>> after;
	} cases[] = {
	    {"no marker, a locale", {{"Locale", "DE"}, {"AutoSave", "FALSE"}},
	        {{"Locale", "DE"}, {"KovoVersion", "20220425"}}},
	    {"no marker, no locale", {{"AutoSave", "FALSE"}}, {{"KovoVersion", "20220425"}}},
	    {"an old marker", {{"KovoVersion", "1"}, {"AutoSave", "FALSE"}},
	        {{"KovoVersion", "20220425"}, {"AutoSave", "FALSE"}}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		VD_Message prefs;
		for (const auto& [key, value] : c.before)
			prefs.Set(key, value);
		Kovo::CheckPreferencesFormat(prefs);
		ASSERT_EQ(prefs.CountKeys(), static_cast<int32_t>(c.after.size()));
		for (const auto& [key, value] : c.after)
			EXPECT_STREQ(prefs.GetString(key).Buffer(), value) << key;
	}
}

// Whether the program is found in PATH.
bool KovoUiHasTool(const char* name)
{
	const char* path = std::getenv("PATH");
	std::stringstream folders(path != nullptr ? path : "");
	for (std::string folder; std::getline(folders, folder, ':');) {
		if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
			return true;
	}
	return false;
}

// The xdotool command that types the keys once the window holds the X focus, through the
// server's keyboard as a hand types them. xdotool's --window chooses for each key event: a real
// one while the window holds the focus, one sent to it (which leaves the server's keyboard as it
// was) once it no longer does. The release of a shortcut that opens a dialog, read after the
// dialog took the focus, was so sent and the server kept the key down: the next shortcut came
// with it (Control E as Control Shift E). Bounded: a window that closes or never takes the focus
// would keep the wait for it going.
std::string KovoUiKeysCommand(const std::string& window, const std::string& keys)
{
	return "timeout 20 xdotool windowfocus --sync " + window + " key " + keys;
}

// The program started as a child in a private configuration folder, with environment changes.
class KovoUiProgram : public ::testing::Test {
protected:
	KovoUiProgram()
	{
		fEnvironment["XDG_CONFIG_HOME"] = fFolder.File("config");
		fEnvironment["XDG_CACHE_HOME"] = fFolder.File("cache");
		fEnvironment["XDG_DATA_HOME"] = fFolder.File("data");
		// No session bus is ever reached or started from the tests: without an address, libdbus
		// (through SDL, on a display) launches a bus of its own that outlives the test. An
		// address of no known kind connects nowhere.
		fEnvironment["DBUS_SESSION_BUS_ADDRESS"] = "disabled:";
		// A runtime folder of the test's own: instance locks and sockets meet no other test's.
		std::filesystem::create_directory(fFolder.File("runtime"));
		std::filesystem::permissions(
		    fFolder.File("runtime"), std::filesystem::perms::owner_all);
		fEnvironment["XDG_RUNTIME_DIR"] = fFolder.File("runtime");
		// In sanitizer builds the child checks its leaks with the tests' suppressions.
		fEnvironment["LSAN_OPTIONS"] = "suppressions="
		    + fFolder.Write("lsan_suppressions.txt", __lsan_default_suppressions());
	}
	~KovoUiProgram() override { Stop(); }

	// A start script that saves the new document as saved, then changes it (a layer named
	// layerName) and leaves it unsaved; it makes the file changed when it is done.
	std::string WriteChangingScript(
	    const std::string& saved, const std::string& layerName, const std::string& changed)
	{
		return fFolder.Write("change.lua",
		    "function KovoScript(si)\n\tsi:FileSaveAs(\"" + saved
		        + "\")\n\tlocal layer = si:CreateNewLayer(1)\n\tlayer:SetName(\"" + layerName
		        + "\")\n\tsi.document:SetDirty()\n\tlocal out = io.open(\"" + changed
		        + "\", \"w\")\n\tout:close()\nend\n");
	}

	// The user settings file of the program (its folder and name follow the framework).
	std::string SettingsFile() const
	{
		return fFolder.File("config") + "/Vardel/Kovo Vantor 13/13/Kovo Vantor 1313.user.settings";
	}

	void Unset(const char* name) { fEnvironment[name] = std::nullopt; }

	// The program dies with the test (a test killed at its time limit leaves nothing running).
	bool Start(const std::vector<std::string>& words, const std::string& program = KOVO_PROGRAM)
	{
		std::vector<std::string> all = {program};
		all.insert(all.end(), words.begin(), words.end());
		TestChildOptions options;
		options.environment = fEnvironment;
		options.out = fFolder.File("stdout.txt");
		options.err = fFolder.File("stderr.txt");
		options.searchPath = false;
		fChild = SpawnDyingWithTest(all, options);
		return fChild != 0;
	}

	// The exit status once the child ends within the time; -1 (the child killed) otherwise.
	// Either way fErr then holds what the child wrote to its standard error, after a line that
	// says it was killed when it was.
	int Wait(std::chrono::seconds limit = std::chrono::seconds(60))
	{
		if (fChild == 0)
			return -1;
		int status = 0;
		rusage usage {};
		const bool ended = WaitForChildUntil(
		    fChild, std::chrono::steady_clock::now() + limit, status, usage);
		if (!ended) {
			fErr = "the program did not end within " + std::to_string(limit.count())
			    + " s and was killed; its standard error:\n"
			    + FileText(fFolder.File("stderr.txt"));
			// The programs it started go with it.
			(void)kill(-fChild, SIGKILL);
		}
		fChild = 0;
		if (!ended)
			return -1;
		fErr = FileText(fFolder.File("stderr.txt"));
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}

	int Run(const std::vector<std::string>& words)
	{
		if (!Start(words))
			return -1;
		return Wait();
	}

	// How the child ended; nothing while it runs (or was never started). It is not reaped.
	std::optional<siginfo_t> Ended() const
	{
		siginfo_t info {};
		if (fChild == 0
		    || waitid(P_PID, static_cast<id_t>(fChild), &info, WEXITED | WNOHANG | WNOWAIT) != 0
		    || info.si_pid != fChild)
			return std::nullopt;
		return info;
	}

	// Whether the child still runs, or how it ended, and what it wrote to its standard error:
	// the message of a failed wait for its windows.
	std::string Report() const
	{
		std::string state = fChild == 0 ? "the program was not started" : "the program still runs";
		if (const std::optional<siginfo_t> ended = Ended()) {
			state = ended->si_code == CLD_EXITED
			    ? "the program ended with status " + std::to_string(ended->si_status)
			    : "the program ended by signal " + std::to_string(ended->si_status);
		}
		return state + "; its standard error:\n" + FileText(fFolder.File("stderr.txt"));
	}

	void Stop()
	{
		if (fChild == 0)
			return;
		// The programs it started (its exporter) with it: it leads their group.
		(void)kill(-fChild, SIGKILL);
		(void)kill(fChild, SIGKILL);
		int status = 0;
		(void)waitpid(fChild, &status, 0);
		fChild = 0;
	}

	TempFolder fFolder;
	std::map<std::string, std::optional<std::string>> fEnvironment;
	pid_t fChild = 0;
	std::string fErr;
};

TEST_F(KovoUiProgram, CommandLineModesLeaveTheSettingsFileAsItWas)
{
	std::filesystem::create_directories(std::filesystem::path(SettingsFile()).parent_path());
	// A settings file the program reads (quoted keys and values), so a rewrite would show.
	const std::string before
	    = "\"Locale\"\t\"DE\"\n\"KovoVersion\"\t\"20220425\"\n\"CurrentDirectory\"\t\"/nowhere\"\n";
	{
		std::ofstream(SettingsFile(), std::ios::binary) << before;
	}
	// The file-format tool without documents has nothing to do and succeeds.
	const std::pair<std::vector<std::string>, int> runs[] = {{{"-r"}, 103},
	    {{"-RENDER", "missing.kovoproj"}, 107}, {{"-i"}, 121}, {{"-ff-convert"}, 0},
	    {{"-fileformatxyz"}, 0}};
	for (const auto& [words, expected] : runs) {
		SCOPED_TRACE(words.front());
		EXPECT_EQ(Run(words), expected);
		EXPECT_EQ(FileText(SettingsFile()), before);
	}
}

TEST_F(KovoUiProgram, WithoutADisplayTheInterfaceSaysSoAndFails)
{
	Unset("DISPLAY");
	Unset("WAYLAND_DISPLAY");
	Unset("SDL_VIDEODRIVER");
	const int status = Run({});
	EXPECT_NE(status, 0);
	EXPECT_NE(status, -1);
	EXPECT_NE(fErr.find("no display"), std::string::npos) << fErr;
	EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

TEST_F(KovoUiProgram, OnlyExportProfilesStartTheProgramAgainAsTheExporter)
{
	const std::string profile = fFolder.Write("queue one.kovoexport", "{}");
	Unset("DISPLAY");
	Unset("WAYLAND_DISPLAY");
	EXPECT_EQ(Run({profile}), 0) << fErr;
	// The exporter started with an argument vector reports on the same standard error.
	std::string err;
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	while (std::chrono::steady_clock::now() < end) {
		err = FileText(fFolder.File("stderr.txt"));
		if (err.find("no display") != std::string::npos)
			break;
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	// The exporter needs a display for its window: here it says so.
	EXPECT_NE(err.find("cannot open its window: no display"), std::string::npos) << err;

	// A profile beside another kind of file opens the interface as usual: here, without a
	// display, that fails.
	const std::string project = fFolder.Write("scene.kovoproj", "{}");
	EXPECT_EQ(Run({profile, project}), 1) << fErr;
	EXPECT_NE(fErr.find("no display"), std::string::npos) << fErr;
}

// Ignores the errors of a window that went between two requests.
int KovoUiIgnoreXError(Display*, XErrorEvent*)
{
	return 0;
}

// While it lives, the errors of windows that come and go between requests are ignored.
struct KovoUiXErrorsIgnored {
	XErrorHandler previous = XSetErrorHandler(KovoUiIgnoreXError);
	~KovoUiXErrorsIgnored() { XSetErrorHandler(previous); }
};

// An X connection for the windowed tests; null without one.
class KovoUiDisplay {
public:
	// The display named, by default the tests' own.
	explicit KovoUiDisplay(const char* name = std::getenv("DISPLAY"))
	{
		if (name != nullptr && name[0] != '\0')
			fDisplay = vdp::OpenXDisplay(name);
	}
	~KovoUiDisplay()
	{
		if (fDisplay != nullptr)
			XCloseDisplay(fDisplay);
	}
	KovoUiDisplay(const KovoUiDisplay&) = delete;
	KovoUiDisplay& operator=(const KovoUiDisplay&) = delete;

	Display* Get() const { return fDisplay; }

	// Asks the window to close as a window manager does.
	void RequestClose(Window window) const
	{
		XEvent event {};
		event.xclient.type = ClientMessage;
		event.xclient.window = window;
		event.xclient.message_type = XInternAtom(fDisplay, "WM_PROTOCOLS", False);
		event.xclient.format = 32;
		event.xclient.data.l[0] = static_cast<long>(XInternAtom(fDisplay, "WM_DELETE_WINDOW", False));
		event.xclient.data.l[1] = CurrentTime;
		XSendEvent(fDisplay, window, False, NoEventMask, &event);
		XFlush(fDisplay);
	}

private:
	Display* fDisplay = nullptr;
};

// Whether the start-up splash (a window of the splash picture's size, 480 x 320) shows: it is
// titled like the main window and lies over it for a second and a half.
bool KovoUiSplashShown(pid_t child)
{
	std::istringstream listed(ToolOutput(
	    "xdotool search --all --onlyvisible --pid " + std::to_string(child) + " 2>/dev/null"));
	for (std::string id; std::getline(listed, id);) {
		if (!id.empty()
		    && ToolOutput("xdotool getwindowgeometry " + id + " 2>/dev/null").find("480x320")
		        != std::string::npos)
			return true;
	}
	return false;
}

// Whether a window of that size is the start screen (320 wide to 560 tall), which bears the
// program's name as the main window without a document does.
bool KovoUiStartScreenShape(int width, int height)
{
	return width > 0 && height * 320 == width * 560;
}

// The first visible window of the child with the name (any name when empty), found by xdotool
// once the splash has gone, the start screen left out; 0 when none comes within the time.
// "--all": by default xdotool takes a window that meets any one condition, which finds another
// program's window of the same name.
Window KovoUiFindWindow(pid_t child, const std::string& name, std::chrono::seconds limit)
{
	const auto end = std::chrono::steady_clock::now() + limit;
	while (std::chrono::steady_clock::now() < end) {
		if (KovoUiSplashShown(child)) {
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
			continue;
		}
		std::string command = "xdotool search --all --onlyvisible --pid " + std::to_string(child);
		if (!name.empty())
			command += " --name " + ShellQuoted("^" + name + "$");
		std::istringstream listed(ToolOutput(command + " 2>/dev/null"));
		unsigned long id = 0;
		for (std::string line; id == 0 && std::getline(listed, line);) {
			id = std::strtoul(line.c_str(), nullptr, 10);
			const std::string size = ToolOutput(
			    "xdotool getwindowgeometry " + std::to_string(id) + " 2>/dev/null");
			int width = 0;
			int height = 0;
			const size_t at = size.find("Geometry: ");
			if (at != std::string::npos
			    && std::sscanf(size.c_str() + at, "Geometry: %dx%d", &width, &height) == 2
			    && KovoUiStartScreenShape(width, height))
				id = 0;
		}
		if (id == 0) {
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
			continue;
		}
		// The main window shows a moment before the splash comes over it.
		std::this_thread::sleep_for(std::chrono::milliseconds(500));
		if (!KovoUiSplashShown(child))
			return static_cast<Window>(id);
	}
	return 0;
}

// The ids of the child's visible windows, as xdotool lists them.
std::vector<std::string> KovoUiShownWindows(pid_t child)
{
	std::istringstream listed(ToolOutput(
	    "xdotool search --all --onlyvisible --pid " + std::to_string(child) + " 2>/dev/null"));
	std::vector<std::string> shown;
	for (std::string line; std::getline(listed, line);) {
		if (!line.empty())
			shown.push_back(line);
	}
	return shown;
}

// Return answers each window the child shows (an alert, a question) until a window with the
// name comes; that window, or 0 when none comes within the time.
Window KovoUiAnswerUntilShown(pid_t child, const std::string& name, std::chrono::seconds limit)
{
	const auto end = std::chrono::steady_clock::now() + limit;
	while (std::chrono::steady_clock::now() < end) {
		const Window window = KovoUiFindWindow(child, name, std::chrono::seconds(1));
		if (window != 0)
			return window;
		for (const std::string& shown : KovoUiShownWindows(child)) {
			(void)ToolOutput(KovoUiKeysCommand(shown, "Return") + " 2>/dev/null");
		}
	}
	return 0;
}

class KovoUiOnDisplay : public KovoUiProgram {
protected:
	void SetUp() override
	{
		if (fDisplay.Get() == nullptr)
			KOVO_SKIP_MISSING() << "no X display: the test script runs this under Xvfb when installed";
		for (const char* tool : {"xdotool", "import", "convert"}) {
			if (!KovoUiHasTool(tool))
				KOVO_SKIP_MISSING() << tool << " is not installed (scripts/install-deps test)";
		}
		Unset("SDL_VIDEODRIVER");
		// No content-folder prompt before the window: these runs have chosen "Never". Nor a
		// start-up document: the window opens empty unless a run names a document. The Style
		// panel and the Library stay closed, so the view and the Layers panel keep the places
		// these runs know and the main window is the only one shown.
		std::filesystem::create_directories(std::filesystem::path(SettingsFile()).parent_path());
		std::ofstream(SettingsFile(), std::ios::binary)
		    << "\"KovoVersion\"\t\"20220425\"\n\"AskToCopyAppFiles\"\t\"FALSE\"\n"
		    << "\"WelcomeScreen\"\t\"FALSE\"\n"
		    << "\"StartupFile\"\t\"NoDocument\"\n\"StyleWnd_Open\"\t\"FALSE\"\n"
		    << "\"LibraryDockingView_Open\"\t\"FALSE\"\n";
	}

	// Keeps the screenshot for a look by eye when the test runs with KOVO_KEEP_SCREENSHOT set,
	// then asks the window to close and answers the settings file once the program ended.
	std::string KeepShotAndClose(const std::string& shot, Window window)
	{
		if (const char* keep = std::getenv("KOVO_KEEP_SCREENSHOT"))
			std::filesystem::copy_file(
			    shot, keep, std::filesystem::copy_options::overwrite_existing);
		fDisplay.RequestClose(window);
		EXPECT_EQ(Wait(std::chrono::seconds(30)), 0) << fErr;
		return FileText(SettingsFile());
	}

	// A shown window of the child: its id, its size and its top-left corner on the screen.
	struct Placed {
		Window id = 0;
		int width = 0;
		int height = 0;
		int left = 0;
		int top = 0;
	};
	// The child's window of that title once it shows; id 0 when it did not.
	// A window found that goes before it is measured (another of the child's windows of that
	// title, closing) is looked for again while the child runs.
	Placed FindPlaced(const std::string& title, std::chrono::seconds limit)
	{
		const auto end = std::chrono::steady_clock::now() + limit;
		for (;;) {
			Placed placed;
			const auto left = std::chrono::duration_cast<std::chrono::seconds>(
			    end - std::chrono::steady_clock::now());
			placed.id = KovoUiFindWindow(fChild, title, std::max(left, std::chrono::seconds(1)));
			if (placed.id == 0)
				return placed;
			XWindowAttributes attributes {};
			if (xtest::WindowAttributes(fDisplay.Get(), placed.id, attributes)
			    && xtest::ClientCorner(fDisplay.Get(), placed.id, placed.left, placed.top)) {
				placed.width = attributes.width;
				placed.height = attributes.height;
				return placed;
			}
			if (Ended().has_value() || std::chrono::steady_clock::now() >= end)
				return Placed {};
		}
	}

	KovoUiDisplay fDisplay;
};

TEST_F(KovoUiOnDisplay, TheMainWindowShowsTheBackgroundAndClosesCleanly)
{
	ASSERT_TRUE(Start({}));
	const Placed placed = FindPlaced("Kovo Vantor", std::chrono::seconds(30));
	const Window window = placed.id;
	ASSERT_NE(window, 0u) << Report();
	XWindowAttributes attributes {};
	ASSERT_TRUE(xtest::WindowAttributes(fDisplay.Get(), window, attributes));
	EXPECT_EQ(attributes.map_state, IsViewable);

	// A look at the whole screen: the window's middle shows the theme's grey, not the root.
	const int x = placed.left + placed.width / 2;
	const int y = placed.top + placed.height / 2;
	const std::string shot = fFolder.File("screen.png");
	std::string pixel;
	int r = -1;
	int g = -1;
	int b = -1;
	for (int attempt = 0; attempt < 100; attempt++) {
		(void)ToolOutput("import -window root " + ShellQuoted(shot) + " 2>/dev/null");
		pixel = ToolOutput("convert " + ShellQuoted(shot) + " -format '%[pixel:p{"
		    + std::to_string(x) + "," + std::to_string(y) + "}]' info: 2>/dev/null");
		// "srgb(r,g,b)", or "gray(v)" for a picture without colour.
		const size_t open = pixel.find('(');
		if (open != std::string::npos && pixel.starts_with("gray")) {
			if (std::sscanf(pixel.c_str() + open, "(%d", &r) == 1)
				g = b = r;
		} else if (open != std::string::npos) {
			(void)std::sscanf(pixel.c_str() + open, "(%d,%d,%d", &r, &g, &b);
		}
		if (r > 0)
			break;
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	EXPECT_GT(r, 20) << pixel;
	EXPECT_EQ(r, g) << pixel;
	EXPECT_EQ(g, b) << pixel;
	const std::string settings = KeepShotAndClose(shot, window);
	EXPECT_NE(settings.find("KovoVersion"), std::string::npos) << settings;
	// Settings may hold logins: readable by their owner only.
	struct stat info {};
	ASSERT_EQ(stat(SettingsFile().c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0600u);
	EXPECT_NE(settings.find("20220425"), std::string::npos) << settings;
}

// The number of distinct colours in a part of a screenshot; -1 when it cannot be read.
int KovoUiColourCount(const std::string& shot, int x, int y, int width, int height)
{
	const std::string count = ToolOutput("convert " + ShellQuoted(shot) + " -crop "
	    + std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+"
	    + std::to_string(y) + " +repage -format %k info: 2>/dev/null");
	return count.empty() ? -1 : std::atoi(count.c_str());
}

TEST_F(KovoUiOnDisplay, TheSampleOpensInItsOwnTabAndIsRemembered)
{
	ASSERT_TRUE(Start({KOVO_SAMPLE}));
	const Placed placed = FindPlaced("sample.kovoproj - Kovo Vantor", std::chrono::seconds(60));
	const Window window = placed.id;
	ASSERT_NE(window, 0u) << Report();
	const int x = placed.left;
	const int y = placed.top;

	// The tab row along the top holds the label's letters and the tab's outline; below it the
	// view draws the document, the arm's orange among it.
	const std::string shot = fFolder.File("sample.png");
	int row = -1;
	bool drawn = false;
	for (int attempt = 0; attempt < 100 && (row < 8 || !drawn); attempt++) {
		(void)ToolOutput("import -window root " + ShellQuoted(shot) + " 2>/dev/null");
		row = KovoUiColourCount(shot, x, y, std::min(placed.width, 300), 24);
		const std::string colours = ToolOutput("convert " + ShellQuoted(shot) + " -crop "
		    + std::to_string(placed.width) + "x" + std::to_string(placed.height) + "+"
		    + std::to_string(x) + "+" + std::to_string(y)
		    + " +repage -unique-colors txt:- 2>/dev/null");
		drawn = colours.find("#DC6E28") != std::string::npos;
		if (row < 8 || !drawn)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	EXPECT_GE(row, 8) << shot;
	EXPECT_TRUE(drawn) << shot;
	const std::string settings = KeepShotAndClose(shot, window);
	EXPECT_NE(settings.find(std::string("\"RecentFile1\"\t\"") + KOVO_SAMPLE + "\"\n"),
	    std::string::npos)
	    << settings;
}

// Documents whose first layer's script runs away where no instruction count looks (a pattern
// that backtracks in one C call, a message handler that loops, a megabyte made an
// instruction), fills program objects (texts, a channel's keys) or copies its own layer: each
// opens in its tab with the scene drawn, and the window closes when asked.
TEST_F(KovoUiOnDisplay, DocumentsWhoseLayerScriptsRunAwayOpenAndTheWindowAnswers)
{
	const char* const scripts[] = {
	    "function LayerScript(si) string.find(string.rep('a', 40), string.rep('a*', 40) .. 'b') "
	    "end\n",
	    "function LayerScript(si) xpcall(function() while true do end end, function(m) while true "
	    "do "
	    "end end) end\n",
	    "function LayerScript(si) while true do local x = string.rep('x', 1048576) end end\n",
	    "kept = {}\nfunction LayerScript(si)\n  local big = string.rep('x', 100 * 1048576)\n"
	    "  for i = 1, 12 do local text = VD.String:new() text:Set(big) kept[i] = text end\nend\n",
	    "function LayerScript(si)\n  local frame = 0\n  while true do frame = frame + 1 "
	    "si.layer.fRotationZ:AddKey(frame) end\nend\n",
	    "function LayerScript(si) for i = 1, 3 do si.document:DuplicateLayer(si.layer) end end\n",
	};
	int index = 0;
	for (const char* script : scripts) {
		SCOPED_TRACE(script);
		const std::string folder = fFolder.Folder("case" + std::to_string(index++));
		std::ofstream(folder + "/layer.lua", std::ios::binary) << script;
		std::unique_ptr<KovoDoc> scene = BuildSampleScene();
		scene->Layer(0)->SetLayerScript((folder + "/layer.lua").c_str());
		const std::string path = folder + "/scripted.kovoproj";
		std::ofstream(path, std::ios::binary) << SampleSceneJson(*scene, path.c_str());

		ASSERT_TRUE(Start({path}));
		// Generous: the script's one call may spend its whole budget, slowly on a busy machine.
		const Placed placed
		    = FindPlaced("scripted.kovoproj - Kovo Vantor", std::chrono::seconds(600));
		ASSERT_NE(placed.id, 0u) << Report();
		// The view shows the scene: more than the background's few colours.
		const std::string shot = fFolder.File("scripted.png");
		int colours = -1;
		for (int attempt = 0; attempt < 100 && colours < 16; attempt++) {
			(void)ToolOutput("import -window root " + ShellQuoted(shot) + " 2>/dev/null");
			colours = KovoUiColourCount(shot, placed.left + placed.width / 4,
			    placed.top + placed.height / 4, placed.width / 2, placed.height / 2);
			if (colours < 16)
				std::this_thread::sleep_for(std::chrono::milliseconds(200));
		}
		EXPECT_GE(colours, 16) << shot;
		fDisplay.RequestClose(placed.id);
		EXPECT_EQ(Wait(std::chrono::seconds(600)), 0) << fErr;
		EXPECT_EQ(fErr.find("C levels"), std::string::npos) << fErr;
	}
}

// The only document given cannot be opened: after the alert, an untitled document, not an empty
// window.
TEST_F(KovoUiOnDisplay, AnOnlyDocumentThatCannotOpenLeavesAnUntitledDocument)
{
	ASSERT_TRUE(Start({fFolder.Write("broken.kovo", "not a document")}));
	// Return answers the alert that says why the file did not open.
	const Window window = KovoUiAnswerUntilShown(
	    fChild, "Untitled.kovo - Kovo Vantor", std::chrono::seconds(60));
	ASSERT_NE(window, 0u) << Report();
	fDisplay.RequestClose(window);
	// The untitled document is unchanged: the window closes without asking.
	EXPECT_EQ(Wait(std::chrono::seconds(30)), 0) << fErr;
}

// A document whose sound's INFO list holds an item of 4294967288 bytes, which the sound library
// would walk for ever: the window opens on it with the warnings that tell of the file, which
// Return answers, and closes.
TEST_F(KovoUiOnDisplay, ADocumentWhoseSoundRunsPastItsListOpensTellsAndCloses)
{
	// Found from the source tree, not from __FILE__, which a compiler cache may make relative.
	std::ifstream in(std::filesystem::path(KOVO_TESTS_SOURCE)
	        / "vd_media/data/info_subchunk_past_its_list.wav",
	    std::ios::binary);
	const std::string bytes {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
	ASSERT_EQ(bytes.size(), 68u);
	const std::string sound = fFolder.File("voice.wav");
	std::unique_ptr<KovoDoc> scene = BuildSampleScene();
	auto layer = std::make_unique<AudioLayer>();
	// Set before the file is there: this process never reads it.
	(void)layer->SetAudioFile(sound.c_str(), false, true, nullptr);
	scene->AddLayer(std::move(layer));
	const std::string path = fFolder.File("voice.kovoproj");
	std::ofstream(path, std::ios::binary) << SampleSceneJson(*scene, path.c_str());
	std::ofstream(sound, std::ios::binary) << bytes;

	ASSERT_TRUE(Start({path}));
	Window window = 0;
	int alerts = 0;
	const auto answer = [&] {
		for (const std::string& shown : KovoUiShownWindows(fChild)) {
			if (std::stoul(shown) == window)
				continue;
			alerts++;
			(void)ToolOutput(KovoUiKeysCommand(shown, "Return") + " 2>/dev/null");
		}
	};
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
	while (window == 0 && !Ended().has_value() && std::chrono::steady_clock::now() < end) {
		window = KovoUiFindWindow(fChild, "voice.kovoproj - Kovo Vantor", std::chrono::seconds(1));
		answer();
	}
	ASSERT_NE(window, 0u) << Report();
	// The warnings that come as the opened document is checked are answered too.
	for (int i = 0; i < 20 && alerts == 0; i++) {
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		answer();
	}
	EXPECT_GT(alerts, 0);
	for (int i = 0; i < 5; i++) {
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		answer();
	}
	// On a loaded machine a warning can still come after the close was asked, and a modal
	// warning drops it: answer what comes and ask again until the program ends.
	const KovoUiXErrorsIgnored ignored;
	const auto closeEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	for (int i = 0; !Ended().has_value() && std::chrono::steady_clock::now() < closeEnd; i++) {
		if (i % 10 == 0)
			fDisplay.RequestClose(window);
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		answer();
	}
	EXPECT_EQ(Wait(std::chrono::seconds(10)), 0) << fErr;
}

// Where the arm's orange lies in a screenshot: "WxH+X+Y", empty when there is none.
std::string KovoUiArmBox(const std::string& shot)
{
	return ToolOutput("convert " + ShellQuoted(shot)
	    + " -fuzz 8% -fill black +opaque '#DC6E28' -trim -format '%wx%h%X%Y' info: 2>/dev/null");
}

TEST_F(KovoUiOnDisplay, ARightDragAcrossTheViewMovesTheArmByTheDrag)
{
	ASSERT_TRUE(Start({KOVO_SAMPLE}));
	const Placed placed = FindPlaced("sample.kovoproj - Kovo Vantor", std::chrono::seconds(60));
	const Window window = placed.id;
	ASSERT_NE(window, 0u) << Report();
	const int x = placed.left + placed.width / 2;
	const int y = placed.top + placed.height / 3;
	const std::string before = fFolder.File("before.png");
	std::string boxBefore;
	int width = 0;
	int height = 0;
	int left = 0;
	int top = 0;
	// The arm is some 300 wide once the view has drawn it, and stays put once the window's
	// first layout has settled (on a busy machine the bars may still move the view).
	std::string previous;
	for (int attempt = 0; attempt < 100 && (width < 100 || boxBefore != previous); attempt++) {
		previous = boxBefore;
		(void)ToolOutput("import -window root " + ShellQuoted(before) + " 2>/dev/null");
		boxBefore = KovoUiArmBox(before);
		if (std::sscanf(boxBefore.c_str(), "%dx%d+%d+%d", &width, &height, &left, &top) != 4)
			width = 0;
		if (width < 100 || boxBefore != previous)
			std::this_thread::sleep_for(std::chrono::milliseconds(200));
	}
	ASSERT_GE(width, 100) << boxBefore;
	ASSERT_EQ(boxBefore, previous) << "the view kept moving";

	// The right button pans: the drag goes 120 right and 60 down in steps, as a hand moves.
	constexpr int kDx = 120;
	constexpr int kDy = 60;
	std::string drag = "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y)
	    + " mousedown 3";
	for (int step = 1; step <= 6; step++)
		drag += " mousemove --sync " + std::to_string(x + kDx * step / 6) + " "
		    + std::to_string(y + kDy * step / 6);
	drag += " mouseup 3";
	(void)ToolOutput(drag + " 2>/dev/null");

	const std::string after = fFolder.File("after.png");
	const std::string wanted = std::to_string(width) + "x" + std::to_string(height) + "+"
	    + std::to_string(left + kDx) + "+" + std::to_string(top + kDy);
	std::string boxAfter;
	for (int attempt = 0; attempt < 100 && boxAfter != wanted; attempt++) {
		(void)ToolOutput("import -window root " + ShellQuoted(after) + " 2>/dev/null");
		boxAfter = KovoUiArmBox(after);
		if (boxAfter != wanted)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	EXPECT_EQ(boxAfter, wanted) << before << " " << after;
	(void)KeepShotAndClose(after, window);
}

// Two documents, the second zoomed with the wheel: a switch to the first tab and back to the
// second shows the second as zoomed as before, the first at its own view. Each step waits for
// its outcome (a title, the arm's box), however slowly the program gets there.
TEST_F(KovoUiOnDisplay, ADocumentKeepsItsZoomAcrossATabSwitch)
{
	const std::string text = FileText(KOVO_SAMPLE);
	const std::string first = fFolder.Write("first.kovoproj", text);
	const std::string second = fFolder.Write("second.kovoproj", text);
	ASSERT_TRUE(Start({first, second}));
	const Placed placed = FindPlaced("second.kovoproj - Kovo Vantor", std::chrono::seconds(60));
	ASSERT_NE(placed.id, 0u) << Report();
	const std::string shot = fFolder.File("tabs.png");
	std::string box;
	const auto look = [&] {
		(void)ToolOutput("import -window root " + ShellQuoted(shot) + " 2>/dev/null");
		box = KovoUiArmBox(shot);
	};
	// The arm's box once it stays put and differs from `unlike`.
	const auto settledBox = [&](const std::string& unlike) {
		std::string previous;
		for (int attempt = 0; attempt < 100; attempt++) {
			previous = box;
			look();
			if (!box.empty() && box == previous && box != unlike)
				return box;
			std::this_thread::sleep_for(std::chrono::milliseconds(200));
		}
		return std::string();
	};
	// Whether the arm's box comes to be `wanted`.
	const auto boxBecomes = [&](const std::string& wanted) {
		for (int attempt = 0; attempt < 150; attempt++) {
			look();
			if (box == wanted)
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(200));
		}
		return false;
	};
	// Control+Tab makes the next tab's document current, and the title follows: one key, one
	// switch. (Clicks along the tab row could land on a close box, or on the other tab while a
	// slow switch was still under way.)
	const std::string id = std::to_string(placed.id);
	const auto switchTo = [&](const std::string& title) {
		(void)ToolOutput("xdotool windowfocus --sync " + id + " key --clearmodifiers ctrl+Tab"
		    + " 2>/dev/null");
		return KovoUiFindWindow(fChild, title, std::chrono::seconds(60)) != 0;
	};

	// The title names the second document before the window's start is over: the first one
	// may still be drawn, and the panels still come and move the view. The keys are handled
	// after what the start left to do, so once both switches are through the start is over.
	ASSERT_TRUE(switchTo("first.kovoproj - Kovo Vantor")) << FileText(fFolder.File("stderr.txt"));
	ASSERT_TRUE(switchTo("second.kovoproj - Kovo Vantor"))
	    << FileText(fFolder.File("stderr.txt"));
	box.clear();
	const std::string fitted = settledBox("");
	ASSERT_FALSE(fitted.empty());

	// One step of the wheel: the view has one zoomed state to wait for, where with several
	// steps each could be drawn on a slow machine and the first taken for the last.
	const int cx = placed.left + placed.width / 2;
	const int cy = placed.top + placed.height / 3;
	(void)ToolOutput("xdotool mousemove --sync " + std::to_string(cx) + " " + std::to_string(cy)
	    + " click 4 2>/dev/null");
	const std::string zoomed = settledBox(fitted);
	ASSERT_FALSE(zoomed.empty()) << "the wheel did not zoom";

	ASSERT_TRUE(switchTo("first.kovoproj - Kovo Vantor")) << FileText(fFolder.File("stderr.txt"));
	EXPECT_TRUE(boxBecomes(fitted)) << box << " for " << fitted;
	ASSERT_TRUE(switchTo("second.kovoproj - Kovo Vantor"))
	    << FileText(fFolder.File("stderr.txt"));
	EXPECT_TRUE(boxBecomes(zoomed)) << box << " for " << zoomed;
	(void)KeepShotAndClose(shot, placed.id);
}

TEST_F(KovoUiOnDisplay, TheMainWindowOpensWithItsImagesAndNoAlert)
{
	ASSERT_TRUE(Start({KOVO_SAMPLE}));
	// A missing image would stop the start at a modal alert (titled like the program) before
	// the document's window.
	const Window window
	    = KovoUiFindWindow(fChild, "sample.kovoproj - Kovo Vantor", std::chrono::seconds(60));
	ASSERT_NE(window, 0u) << Report();
	EXPECT_EQ(KovoUiShownWindows(fChild), std::vector<std::string> {std::to_string(window)});
	const std::string shot = fFolder.File("images.png");
	(void)ToolOutput("import -window root " + ShellQuoted(shot) + " 2>/dev/null");
	(void)KeepShotAndClose(shot, window);
	EXPECT_EQ(fErr.find("Missing resource image"), std::string::npos) << fErr;
}

// The first start without a content folder asks where to make one (Choose... / Not Now /
// Never). Escape, the way past a question, means "Not Now": the question comes back a day later
// rather than never.
TEST_F(KovoUiOnDisplay, EscapeOnTheContentFolderQuestionAsksAgainLater)
{
	std::ofstream(SettingsFile(), std::ios::binary)
	    << "\"KovoVersion\"\t\"20220425\"\n\"StartupFile\"\t\"NoDocument\"\n"
	    << "\"WelcomeScreen\"\t\"FALSE\"\n"
	    << "\"LibraryDockingView_Open\"\t\"FALSE\"\n";
	const auto started = static_cast<long>(std::time(nullptr));
	ASSERT_TRUE(Start({}));
	// The question comes before the main window: the child's first window is the alert.
	const Window question = KovoUiFindWindow(fChild, "", std::chrono::seconds(60));
	ASSERT_NE(question, 0u) << Report();
	const std::string id = std::to_string(question);
	(void)ToolOutput(KovoUiKeysCommand(id, "Escape") + " 2>/dev/null");

	// The main window follows once the question is answered, the start-up splash over it for a
	// moment. The splash can come and go between two looks, so a window counts only when it is
	// the one shown, with no splash, before and after a pause.
	Window window = 0;
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (window == 0 && std::chrono::steady_clock::now() < end) {
		std::this_thread::sleep_for(std::chrono::milliseconds(500));
		if (KovoUiSplashShown(fChild))
			continue;
		const std::vector<std::string> before = KovoUiShownWindows(fChild);
		std::this_thread::sleep_for(std::chrono::milliseconds(500));
		if (KovoUiSplashShown(fChild))
			continue;
		if (before.size() == 1 && before[0] != id && KovoUiShownWindows(fChild) == before)
			window = static_cast<Window>(std::strtoul(before[0].c_str(), nullptr, 10));
	}
	ASSERT_NE(window, 0u) << Report();
	EXPECT_EQ(KovoUiShownWindows(fChild), std::vector<std::string> {std::to_string(window)});
	fDisplay.RequestClose(window);
	ASSERT_EQ(Wait(std::chrono::seconds(30)), 0) << fErr;

	const std::string settings = FileText(SettingsFile());
	EXPECT_NE(settings.find("\"AskToCopyAppFiles\"\t\"TRUE\"\n"), std::string::npos) << settings;
	const std::string key = "\"LastUserContentFolderPromptTime\"\t\"";
	const size_t at = settings.find(key);
	ASSERT_NE(at, std::string::npos) << settings;
	const long stored = std::strtol(settings.c_str() + at + key.size(), nullptr, 10);
	EXPECT_GE(stored, started);
	EXPECT_LE(stored, static_cast<long>(std::time(nullptr)));
}

// The exporter in a fresh home opens its own window and nothing else: the content-folder
// question belongs to the full interface.
TEST_F(KovoUiOnDisplay, TheExporterInAFreshHomeOpensItsWindowWithoutTheContentFolderQuestion)
{
	std::filesystem::remove(SettingsFile());
	ASSERT_TRUE(Start({"-exporter"}));
	const Window first = KovoUiFindWindow(fChild, "", std::chrono::seconds(60));
	ASSERT_NE(first, 0u) << Report();
	const std::string id = std::to_string(first);
	const std::string name = ToolOutput("xdotool getwindowname " + id + " 2>/dev/null");
	EXPECT_EQ(name.rfind("Kovo Exporter", 0), 0u) << name;
	EXPECT_EQ(KovoUiShownWindows(fChild), std::vector<std::string> {id});
	fDisplay.RequestClose(first);
	EXPECT_EQ(Wait(std::chrono::seconds(30)), 0) << fErr;
}

// The viewable window of the display with that title among the root's children and, under a
// window manager, their children (the managed windows inside their frames); 0 when none.
Window KovoUiViewableNamed(Display* display, const char* title, Window parent = 0, int depth = 0)
{
	if (parent == 0)
		parent = DefaultRootWindow(display);
	Window root = 0;
	Window above = 0;
	Window* children = nullptr;
	unsigned int count = 0;
	if (XQueryTree(display, parent, &root, &above, &children, &count) == 0)
		return 0;
	Window found = 0;
	for (unsigned int i = 0; i < count && found == 0; i++) {
		char* name = nullptr;
		if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
			XWindowAttributes attributes {};
			if (std::strcmp(name, title) == 0
			    && XGetWindowAttributes(display, children[i], &attributes) != 0
			    && attributes.map_state == IsViewable)
				found = children[i];
			XFree(name);
		}
		if (found == 0 && depth < 2)
			found = KovoUiViewableNamed(display, title, children[i], depth + 1);
	}
	if (children != nullptr)
		XFree(children);
	return found;
}

// How many columns of the progress window's bar (512 wide, 8 in from the window's corner) the
// fill covers, read on a row just inside the bar: the run from the bar's left end in the colour
// found there, 0 when that colour is the track's at the right end.
int KovoUiBarFill(XImage* image)
{
	constexpr int kLeft = 8;
	constexpr int kWidth = 512;
	const int y = 8 + 6;
	const auto near = [](unsigned long a, unsigned long b) {
		int difference = 0;
		for (int shift : {0, 8, 16})
			difference += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
		return difference < 24;
	};
	const unsigned long start = XGetPixel(image, kLeft + 10, y);
	if (near(start, XGetPixel(image, kLeft + kWidth - 10, y)))
		return 0;
	int x = kLeft + 10;
	while (x < kLeft + kWidth - 10 && near(XGetPixel(image, x, y), start))
		x++;
	return x - kLeft;
}

// The content folder made for this version from factory content of a few thousand small files:
// the program's own progress window, "Creating Content Folder", shows centred on the screen while
// the files are copied, its bar advancing, and closes once they are all there.
TEST_F(KovoUiOnDisplay, CreatingTheContentFolderShowsItsProgressWindowAndClosesIt)
{
	// The program with a copy of its resources beside it, and factory content of its own.
	namespace fs = std::filesystem;
	const fs::path install = fFolder.File("install");
	fs::create_directories(install);
	const fs::path program = install / "kovo";
	fs::copy_file(KOVO_PROGRAM, program);
	fs::copy(fs::path(KOVO_PROGRAM).parent_path() / "Resources", install / "Resources",
	    fs::copy_options::recursive);
	const fs::path samples = install / "Resources/Support/Vantor/Samples/Many";
	fs::create_directories(samples);
	constexpr int kFiles = 4000;
	const std::string text(1024, 'k');
	for (int i = 0; i < kFiles; i++)
		std::ofstream(samples / ("file " + std::to_string(i) + ".txt"), std::ios::binary) << text;
	// A content folder of an older version: the start asks to bring it up to date.
	const fs::path content = fFolder.File("content/Kovo Vantor");
	fs::create_directories(content);
	std::ofstream(SettingsFile(), std::ios::binary)
	    << "\"KovoVersion\"\t\"20220425\"\n\"StartupFile\"\t\"NoDocument\"\n"
	    << "\"WelcomeScreen\"\t\"FALSE\"\n\"StyleWnd_Open\"\t\"FALSE\"\n"
	    << "\"LibraryDockingView_Open\"\t\"FALSE\"\n"
	    << "\"EditableFilesDir\"\t\"" << content.string() << "\"\n";

	ASSERT_TRUE(Start({}, program.string()));
	const Window question = KovoUiFindWindow(fChild, "", std::chrono::seconds(60));
	ASSERT_NE(question, 0u) << Report();
	Display* display = fDisplay.Get();
	// The windows come and go between requests: their errors are ignored until the test ends.
	const KovoUiXErrorsIgnored ignored;
	const std::string id = std::to_string(question);
	(void)ToolOutput(KovoUiKeysCommand(id, "Return") + " 2>/dev/null");

	// The window comes, then the bar is read as often as the display answers until it goes.
	Window progress = 0;
	XWindowAttributes placed {};
	int left = 0;
	int top = 0;
	std::vector<int> fills;
	bool gone = false;
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
	while (std::chrono::steady_clock::now() < end) {
		if (progress == 0) {
			progress = KovoUiViewableNamed(display, "Creating Content Folder");
			Window child = 0;
			if (progress == 0 || XGetWindowAttributes(display, progress, &placed) == 0
			    || XTranslateCoordinates(display, progress, DefaultRootWindow(display), 0, 0, &left,
			           &top, &child)
			        == 0)
				progress = 0;
			continue;
		}
		XWindowAttributes now {};
		if (XGetWindowAttributes(display, progress, &now) == 0 || now.map_state != IsViewable) {
			gone = true;
			break;
		}
		XImage* image
		    = XGetImage(display, progress, 0, 0, unsigned(now.width), unsigned(now.height), AllPlanes, ZPixmap);
		if (image == nullptr)
			continue;
		const int fill = KovoUiBarFill(image);
		XDestroyImage(image);
		if (fills.empty() || fills.back() != fill)
			fills.push_back(fill);
	}
	XSync(display, False);

	ASSERT_NE(progress, 0u) << "no progress window came; " << FileText(fFolder.File("stderr.txt"));
	EXPECT_TRUE(gone) << "the progress window stayed";
	// Centred on the screen (no window manager here: the window lies where it was put), that is
	// on the work area the program places windows in: the screen less 16 pixels at the right
	// and 40 at the bottom.
	const int screenWidth = DisplayWidth(display, DefaultScreen(display));
	const int screenHeight = DisplayHeight(display, DefaultScreen(display));
	EXPECT_LE(std::abs(left + placed.width / 2 - (screenWidth - 16) / 2), 1) << left;
	EXPECT_LE(std::abs(top + placed.height / 2 - (screenHeight - 40) / 2), 1) << top;
	EXPECT_GE(placed.width, 512 + 16);
	// The bar was seen at two or more partial fills, never going back. (Empty readings are the
	// first pass, which only counts the files, and the window's last moment as it goes.)
	std::string seen;
	std::vector<int> filled;
	for (int fill : fills) {
		seen += std::to_string(fill) + " ";
		if (fill > 0)
			filled.push_back(fill);
	}
	int partial = 0;
	for (int fill : filled)
		partial += fill < 512 - 20;
	EXPECT_GE(partial, 2) << seen;
	EXPECT_TRUE(std::is_sorted(filled.begin(), filled.end())) << seen;

	// Every file is there, and the main window follows.
	int copied = 0;
	for (const auto& entry : fs::directory_iterator(content / "Samples/Many"))
		copied += entry.is_regular_file();
	EXPECT_EQ(copied, kFiles);
	const Window window = KovoUiFindWindow(fChild, "Kovo Vantor", std::chrono::seconds(60));
	ASSERT_NE(window, 0u) << Report();
	EXPECT_EQ(KovoUiViewableNamed(display, "Creating Content Folder"), 0u);
	XSync(display, False);
	fDisplay.RequestClose(window);
	EXPECT_EQ(Wait(std::chrono::seconds(30)), 0) << fErr;
}

// The space bar as a person presses it (XTEST through xdotool): a tap plays the sample, so that
// two looks half a second apart differ; a second tap stops it on one frame.
TEST_F(KovoUiOnDisplay, ATapOfTheSpaceBarPlaysTheSampleAndASecondTapStopsIt)
{
	ASSERT_TRUE(Start({KOVO_SAMPLE}));
	const Window window
	    = KovoUiFindWindow(fChild, "sample.kovoproj - Kovo Vantor", std::chrono::seconds(60));
	ASSERT_NE(window, 0u) << Report();
	const std::string id = std::to_string(window);
	int shots = 0;
	const auto shot = [&] {
		const std::string path = fFolder.File("play" + std::to_string(shots++) + ".png");
		(void)ToolOutput("import -window root " + ShellQuoted(path) + " 2>/dev/null");
		return path;
	};
	const auto differing = [](const std::string& a, const std::string& b) {
		const std::string count = ToolOutput(
		    "compare -metric AE " + ShellQuoted(a) + " " + ShellQuoted(b) + " null: 2>&1");
		return count.empty() ? -1L : std::atol(count.c_str());
	};
	// The view is drawn (the arm's orange shows) before the keys come.
	bool drawn = false;
	for (int attempt = 0; attempt < 100 && !drawn; attempt++) {
		const std::string colours = ToolOutput(
		    "convert " + ShellQuoted(shot()) + " -unique-colors txt:- 2>/dev/null");
		drawn = colours.find("#DC6E28") != std::string::npos;
		if (!drawn)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	ASSERT_TRUE(drawn);
	(void)ToolOutput("xdotool windowfocus --sync " + id + " 2>/dev/null");

	(void)ToolOutput("xdotool key space");
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	const std::string playing1 = shot();
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	const std::string playing2 = shot();
	EXPECT_GT(differing(playing1, playing2), 100) << playing1 << " " << playing2;

	(void)ToolOutput("xdotool key space");
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	const std::string stopped1 = shot();
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	const std::string stopped2 = shot();
	EXPECT_EQ(differing(stopped1, stopped2), 0) << stopped1 << " " << stopped2;
	// No alert came up on the way (a missing image would bring one).
	EXPECT_EQ(KovoUiShownWindows(fChild), std::vector<std::string> {id});
	(void)KeepShotAndClose(stopped2, window);
	EXPECT_EQ(fErr.find("Missing resource image"), std::string::npos) << fErr;
}

TEST_F(KovoUiOnDisplay, ASecondStartHandsItsDocumentToTheRunningWindow)
{
	ASSERT_TRUE(Start({}));
	const pid_t first = fChild;
	const Window window = KovoUiFindWindow(first, "Kovo Vantor", std::chrono::seconds(30));
	ASSERT_NE(window, 0u) << Report();
	// The window listens once it is there.
	const std::string socket
	    = fFolder.File("runtime") + "/kovo-instances/13.5.4KovoVantor.KovoMainWnd.sock";
	const auto listening = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < listening)
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	ASSERT_TRUE(std::filesystem::exists(socket));

	// The second start, from another folder, with one document that exists and one that does
	// not: it ends, handing over, and the first window opens the one.
	fChild = 0;
	EXPECT_EQ(Run({KOVO_SAMPLE, fFolder.File("missing.kovo")}), 0) << fErr;
	fChild = first;
	const Window titled
	    = KovoUiFindWindow(first, "sample.kovoproj - Kovo Vantor", std::chrono::seconds(30));
	EXPECT_EQ(titled, window);
	const std::string shot = fFolder.File("second.png");
	(void)ToolOutput("import -window root " + ShellQuoted(shot) + " 2>/dev/null");
	(void)KeepShotAndClose(shot, window);
	// Its teardown took the window's socket with it.
	EXPECT_FALSE(std::filesystem::exists(socket));
}

// "-rui" with a document larger than the screen: the whole progress window, its menu bar and
// processor bars included, keeps to the work area less its margin, centred, on a real display.
TEST_F(KovoUiOnDisplay, TheRenderWindowOfALargeDocumentKeepsToTheWorkAreaCentred)
{
	std::unique_ptr<KovoDoc> document = BuildSampleScene();
	document->SetDimensions(3000, 2000);
	document->SetStartFrame(1);
	document->SetEndFrame(240);
	const std::string path = fFolder.File("large.kovoproj");
	std::ofstream(path, std::ios::binary) << SampleSceneJson(*document, path.c_str());
	std::filesystem::create_directories(fFolder.File("frames"));
	ASSERT_TRUE(Start({"-rui", path, "-format", "png", "-start", "1", "-end", "240", "-outfolder",
	    fFolder.File("frames")}));
	const Placed placed = FindPlaced("", std::chrono::seconds(60));
	ASSERT_NE(placed.id, 0u) << Report();
	// The work area the program takes: the screen less 16 pixels at the right and 40 below.
	Display* display = fDisplay.Get();
	const int areaWidth = DisplayWidth(display, DefaultScreen(display)) - 16;
	const int areaHeight = DisplayHeight(display, DefaultScreen(display)) - 40;
	// At most the work area less 95 (counted as the program counts it, one past the right and
	// bottom edges), whatever the bars add.
	EXPECT_LE(placed.width, areaWidth + 1 - 94);
	EXPECT_LE(placed.height, areaHeight + 1 - 94);
	EXPECT_NEAR(placed.left, (areaWidth - placed.width) / 2, 2);
	EXPECT_NEAR(placed.top, (areaHeight - placed.height) / 2, 2);
	Stop();
}

TEST_F(KovoUiOnDisplay, TheLockHeldWithoutAWindowStillLetsTheInterfaceOpen)
{
	// Another run holds the interface's lock and has no window (a render from the command
	// line, say): the interface opens all the same.
	const ScopedEnvironment runtime("XDG_RUNTIME_DIR", fFolder.File("runtime"));
	bool held = false;
	const uint64_t lock = vdp::NewNamedMutex("13.5.4KovoVantor", &held);
	ASSERT_TRUE(Start({}));
	const Window window = KovoUiFindWindow(fChild, "Kovo Vantor", std::chrono::seconds(30));
	EXPECT_NE(window, 0u) << Report();
	if (window != 0) {
		fDisplay.RequestClose(window);
		EXPECT_EQ(Wait(std::chrono::seconds(30)), 0) << fErr;
	}
	(void)vdp::CloseHandle(lock);
	EXPECT_FALSE(held);
}

// Waits until the child shows that many windows; false when it does not within the time.
bool KovoUiWaitForWindowCount(pid_t child, size_t count, std::chrono::seconds limit)
{
	const auto end = std::chrono::steady_clock::now() + limit;
	while (std::chrono::steady_clock::now() < end) {
		if (KovoUiShownWindows(child).size() == count)
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	return false;
}

// Presses Control S in the window, raised and given the keys, until the check sees the document
// saved; false when it never does. On a busy machine a press can reach the window before it
// holds the keys again after a dialog closed.
bool KovoUiSaveWithControlS(Window window, const std::function<bool()>& saved)
{
	const std::string id = std::to_string(window);
	for (int attempt = 0; attempt < 5; attempt++) {
		(void)ToolOutput("xdotool windowraise " + id + " windowfocus --sync " + id + " key ctrl+s");
		for (int check = 0; check < 25; check++) {
			if (saved())
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(200));
		}
	}
	return saved();
}

// A document whose layer script runs away in one C call (a pattern that backtracks): the script
// runs once, while the document opens, and the redraws of playing the document and stopping it
// run it no more, so each frame comes without paying the script's budget again. The script marks
// each of its runs in its layer's name, which Control S saves.
TEST_F(KovoUiOnDisplay, ALayerScriptThatRanAwayIsNotRunAgainByTheWindowsRedraws)
{
	std::unique_ptr<KovoDoc> scene = BuildSampleScene();
	const std::string name = scene->Layer(0)->Name();
	const std::string script = fFolder.Write("layer.lua",
	    "function LayerScript(si)\n  si.layer:SetName(si.layer:Name() .. '+')\n"
	    "  string.find(string.rep('a', 40), string.rep('a*', 40) .. 'b')\nend\n");
	scene->Layer(0)->SetLayerScript(script.c_str());
	const std::string path = fFolder.File("runaway.kovoproj");
	std::ofstream(path, std::ios::binary) << SampleSceneJson(*scene, path.c_str());

	ASSERT_TRUE(Start({path}));
	// Generous: the one call spends the script's whole budget, slowly on a busy machine.
	const Placed placed = FindPlaced("runaway.kovoproj - Kovo Vantor", std::chrono::seconds(600));
	ASSERT_NE(placed.id, 0u) << Report();
	const std::string id = std::to_string(placed.id);
	int shots = 0;
	const auto shot = [&] {
		const std::string file = fFolder.File("play" + std::to_string(shots++) + ".png");
		(void)ToolOutput("import -window root " + ShellQuoted(file) + " 2>/dev/null");
		return file;
	};
	const auto differing = [](const std::string& a, const std::string& b) {
		const std::string count = ToolOutput(
		    "compare -metric AE " + ShellQuoted(a) + " " + ShellQuoted(b) + " null: 2>&1");
		return count.empty() ? -1L : std::atol(count.c_str());
	};
	// The view shows the scene: more than the background's few colours.
	std::string opened;
	int colours = -1;
	for (int attempt = 0; attempt < 100 && colours < 16; attempt++) {
		opened = shot();
		colours = KovoUiColourCount(opened, placed.left + placed.width / 4,
		    placed.top + placed.height / 4, placed.width / 2, placed.height / 2);
		if (colours < 16)
			std::this_thread::sleep_for(std::chrono::milliseconds(200));
	}
	ASSERT_GE(colours, 16) << opened;

	// The space bar plays the document: the view moves on from frame to frame; a second tap
	// stops it.
	(void)ToolOutput("xdotool windowraise " + id + " windowfocus --sync " + id + " key space");
	bool moved = false;
	for (int attempt = 0; attempt < 100 && !moved; attempt++) {
		moved = differing(opened, shot()) > 100;
		if (!moved)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	EXPECT_TRUE(moved) << opened;
	(void)ToolOutput("xdotool windowfocus --sync " + id + " key space");
	bool still = false;
	for (int attempt = 0; attempt < 100 && !still; attempt++) {
		const std::string before = shot();
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		still = differing(before, shot()) == 0;
	}
	EXPECT_TRUE(still);

	// Saved, the layer's name carries the mark of the one run.
	std::string saved;
	const auto savedName = [&] {
		std::unique_ptr<KovoDoc> document = KovoDoc::CreateFromFile(path.c_str());
		saved = document != nullptr && !document->LoadFailed() && document->CountLayers() > 0
		    ? document->Layer(0)->Name()
		    : name;
		return saved != name;
	};
	EXPECT_TRUE(KovoUiSaveWithControlS(placed.id, savedName));
	EXPECT_EQ(saved, name + "+");
	fDisplay.RequestClose(placed.id);
	EXPECT_EQ(Wait(std::chrono::seconds(60)), 0) << fErr;
}

TEST_F(KovoUiOnDisplay, TheMenuBarOpensItsMenusAndTheKeysStillReachTheWindowAfterwards)
{
	ASSERT_TRUE(Start({KOVO_SAMPLE}));
	const Placed placed = FindPlaced("sample.kovoproj - Kovo Vantor", std::chrono::seconds(60));
	const Window window = placed.id;
	ASSERT_NE(window, 0u) << Report();
	const int x = placed.left;
	const int y = placed.top;
	// Input as a person gives it: the pointer and the keys through XTest.
	const auto click = [&](int atX, int atY) {
		(void)ToolOutput("xdotool mousemove " + std::to_string(x + atX) + " "
		    + std::to_string(y + atY) + " click 1 2>/dev/null");
	};
	const auto key = [](const char* name) {
		(void)ToolOutput(std::string("xdotool key ") + name + " 2>/dev/null");
	};
	ASSERT_TRUE(KovoUiWaitForWindowCount(fChild, 1, std::chrono::seconds(10)));

	// A click on "File" opens its menu in a pop-up window of its own. The window may take its
	// first input a moment after it is shown, and the bar takes a press just after a menu
	// closed for the one that closed it: the click is given again while no menu came.
	const auto openFileMenu = [&] {
		for (int attempt = 0; attempt < 10; attempt++) {
			(void)ToolOutput("xdotool mousemove " + std::to_string(x + 300) + " "
			    + std::to_string(y + 300) + " 2>/dev/null");
			click(12, 10);
			if (KovoUiWaitForWindowCount(fChild, 2, std::chrono::seconds(2)))
				return true;
		}
		return false;
	};
	ASSERT_TRUE(openFileMenu());
	const std::string shot = fFolder.File("file-menu.png");
	(void)ToolOutput("import -window root " + ShellQuoted(shot) + " 2>/dev/null");
	// The menu's rows under the title: text on the menu's face, more than the view's few colours.
	// Escape closes it.
	EXPECT_GT(KovoUiColourCount(shot, x + 4, y + 26, 180, 200), 8) << shot;
	key("Escape");
	ASSERT_TRUE(KovoUiWaitForWindowCount(fChild, 1, std::chrono::seconds(10)));

	// The keyboard still reaches the main window: Control N of the shipped bindings.
	key("ctrl+n");
	EXPECT_NE(KovoUiFindWindow(fChild, "Untitled.kovo - Kovo Vantor", std::chrono::seconds(20)), 0u);

	// File > New chosen with the pointer, then Control N again. The item is clicked once the
	// menu shows on the screen: on a busy machine a click at once could reach the window under
	// the menu before the menu is mapped.
	ASSERT_TRUE(openFileMenu());
	const std::string again = fFolder.File("file-menu-again.png");
	bool shown = false;
	for (int attempt = 0; attempt < 50 && !shown; attempt++) {
		(void)ToolOutput("import -window root " + ShellQuoted(again) + " 2>/dev/null");
		shown = KovoUiColourCount(again, x + 4, y + 26, 180, 200) > 8;
		if (!shown)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	ASSERT_TRUE(shown) << again;
	click(40, 36);
	EXPECT_NE(
	    KovoUiFindWindow(fChild, "Untitled 2.kovo - Kovo Vantor", std::chrono::seconds(20)), 0u);
	ASSERT_TRUE(KovoUiWaitForWindowCount(fChild, 1, std::chrono::seconds(10)));
	key("ctrl+n");
	EXPECT_NE(
	    KovoUiFindWindow(fChild, "Untitled 3.kovo - Kovo Vantor", std::chrono::seconds(20)), 0u);
	(void)KeepShotAndClose(shot, window);
}

TEST_F(KovoUiOnDisplay, WithoutTheShortcutsFileTheFatalAlertEndsTheRun)
{
	// The program alone in a folder of its own has no resources beside it.
	const std::string program = fFolder.File("kovo");
	std::filesystem::copy_file(KOVO_PROGRAM, program);
	ASSERT_TRUE(Start({}, program));
	// Without its images the program first says that the alert's icon is missing, then shows
	// the fatal alert: Return answers whatever window it shows, until the run ends.
	int answered = 0;
	const auto ended = [this] {
		siginfo_t info {};
		return waitid(P_PID, id_t(fChild), &info, WEXITED | WNOHANG | WNOWAIT) == 0
		    && info.si_pid == fChild;
	};
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (!ended() && std::chrono::steady_clock::now() < end) {
		for (const std::string& shown : KovoUiShownWindows(fChild)) {
			(void)ToolOutput(KovoUiKeysCommand(shown, "Return") + " 2>/dev/null");
			answered++;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
	}
	const int status = Wait(std::chrono::seconds(10));
	EXPECT_GT(answered, 0);
	EXPECT_NE(status, 0);
	EXPECT_NE(status, -1);
	EXPECT_NE(fErr.find("A fatal error occurred loading the application."), std::string::npos)
	    << fErr;
	// Nothing saved at quit: the preference values (written only then) are not in the file,
	// which holds at most the crash guard the touch start wrote before the shortcuts.
	EXPECT_EQ(FileText(SettingsFile()).find("AutoSave"), std::string::npos);
}

// A display of the test's own with a window manager on it (Xvfb and openbox, or another
// manager): what the tests' display without one cannot show, the frames a window manager puts
// around the windows. The server and the manager die with the test, and every look at a window
// survives its going (the splash closes while the test looks for the main window).
class KovoUiUnderWindowManager : public KovoUiProgram {
protected:
	// A fixture may leave the manager out (a display of the test's own all the same), or run
	// another.
	virtual TestWindowManager Manager() const { return TestWindowManager::kOpenbox; }
	// The display's screen, as Xvfb takes it.
	virtual std::string ScreenSize() const { return "1280x1024x24"; }

	void SetUp() override
	{
		if (!KovoUiHasTool("xdotool"))
			KOVO_SKIP_MISSING() << "xdotool is not installed (scripts/install-deps test)";
		const std::string failed = fScreen.Start(Manager(), ScreenSize().c_str());
		if (!failed.empty())
			KOVO_SKIP_MISSING() << failed;
		fName = fScreen.Name();
		fConnection = std::make_unique<KovoUiDisplay>(fName.c_str());
		fDisplay = fConnection->Get();
		ASSERT_NE(fDisplay, nullptr);
		if (Manager() != TestWindowManager::kNone) {
			const std::string notReady = xtest::WaitUntilWindowManagerFrames(fDisplay);
			ASSERT_TRUE(notReady.empty())
			    << "the window manager on " << fName << " is not ready: " << notReady;
		}
		fEnvironment["DISPLAY"] = fName;
		Unset("SDL_VIDEODRIVER");
		std::filesystem::create_directories(std::filesystem::path(SettingsFile()).parent_path());
	}

	void TearDown() override
	{
		Stop();
		fConnection.reset();
		fDisplay = nullptr;
		fScreen.Stop();
	}

	// The child's shown windows titled so (any title when empty), with their attributes; a
	// window that goes while it is looked at is left out.
	std::vector<std::pair<Window, XWindowAttributes>> ShownWindows(const std::string& title = "")
	{
		std::string command = "DISPLAY=" + fName + " xdotool search --all --onlyvisible --pid "
		    + std::to_string(fChild);
		if (!title.empty())
			command += " --name " + ShellQuoted("^" + title + "$");
		std::istringstream listed(ToolOutput(command + " 2>/dev/null"));
		std::vector<std::pair<Window, XWindowAttributes>> shown;
		for (std::string id; std::getline(listed, id);) {
			const Window window = std::strtoul(id.c_str(), nullptr, 10);
			XWindowAttributes attributes {};
			if (xtest::WindowAttributes(fDisplay, window, attributes)
			    && attributes.map_state == IsViewable)
				shown.emplace_back(window, attributes);
		}
		return shown;
	}

	// Whether the start-up splash (480 x 320, titled as the main window) shows.
	bool SplashShown()
	{
		for (const auto& [window, attributes] : ShownWindows("Kovo Vantor")) {
			if (attributes.width == 480 && attributes.height == 320)
				return true;
		}
		return false;
	}

	// The child's shown main window once the start-up splash (480 x 320, titled the same) has
	// gone; 0 when none comes within the time.
	Window MainWindow(std::chrono::seconds limit)
	{
		const auto end = std::chrono::steady_clock::now() + limit;
		while (std::chrono::steady_clock::now() < end) {
			Window main = 0;
			bool splash = false;
			for (const auto& [window, attributes] : ShownWindows("Kovo Vantor")) {
				if (attributes.width == 480 && attributes.height == 320)
					splash = true;
				else if (!KovoUiStartScreenShape(attributes.width, attributes.height))
					main = window;
			}
			if (main != 0 && !splash)
				return main;
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		return 0;
	}

	// The client area's top-left corner on the screen; (-1, -1) when the window has gone.
	std::pair<int, int> ClientCorner(Window window)
	{
		int x = -1;
		int y = -1;
		if (!xtest::ClientCorner(fDisplay, window, x, y))
			return {-1, -1};
		return {x, y};
	}
	// Where the client area stands once the manager has placed it: the same at two looks a
	// moment apart.
	std::pair<int, int> SteadyCorner(Window window)
	{
		std::pair<int, int> before = ClientCorner(window);
		for (int look = 0; look < 100; look++) {
			std::this_thread::sleep_for(std::chrono::milliseconds(250));
			const std::pair<int, int> now = ClientCorner(window);
			if (now == before)
				return now;
			before = now;
		}
		return before;
	}

	// The client area's picture now; empty when the window has gone. Masked, the rows of the
	// Layers table, at the bottom right, are left out: bringing the current row into view
	// scrolls them within an unmoved panel.
	std::string Shot(Window window, const std::string& name, bool masked)
	{
		const std::pair<int, int> corner = SteadyCorner(window);
		XWindowAttributes attributes {};
		if (!xtest::WindowAttributes(fDisplay, window, attributes))
			return "";
		const std::string shot = fFolder.File(name + ".png");
		(void)ToolOutput("DISPLAY=" + fName + " import -window root -crop "
		    + std::to_string(attributes.width) + "x" + std::to_string(attributes.height) + "+"
		    + std::to_string(corner.first) + "+" + std::to_string(corner.second) + " +repage "
		    + ShellQuoted(shot) + " 2>/dev/null");
		if (masked) {
			(void)ToolOutput("convert " + ShellQuoted(shot) + " -fill black -draw 'rectangle "
			    + std::to_string(attributes.width - 320) + ","
			    + std::to_string(attributes.height - 90) + " " + std::to_string(attributes.width)
			    + "," + std::to_string(attributes.height) + "' " + ShellQuoted(shot)
			    + " 2>/dev/null");
		}
		return shot;
	}
	// The picture once the program has drawn and settled (its panels' refresh timers run a
	// moment after an activation or a resize): three pictures in a row alike; empty when it
	// does not settle within the time.
	std::string Settled(Window window, const std::string& name, bool masked = true,
	    std::chrono::seconds limit = std::chrono::seconds(30))
	{
		const auto end = std::chrono::steady_clock::now() + limit;
		std::string last = Shot(window, name + ".0", masked);
		int alike = 0;
		for (int look = 1; !last.empty() && std::chrono::steady_clock::now() < end; look++) {
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
			const std::string now = Shot(window, name + "." + std::to_string(look % 3), masked);
			alike = !now.empty() && DifferingPixels(last, now) == 0 ? alike + 1 : 0;
			last = now;
			if (alike == 2) {
				const std::string kept = fFolder.File(name + ".png");
				std::filesystem::copy_file(
				    last, kept, std::filesystem::copy_options::overwrite_existing);
				return kept;
			}
		}
		return "";
	}
	// The settled picture once it shows what the reference shows; the last settled one (or
	// empty) when it does not within the time.
	std::string SettledLike(Window window, const std::string& name, const std::string& reference,
	    std::chrono::seconds limit = std::chrono::seconds(20))
	{
		const auto end = std::chrono::steady_clock::now() + limit;
		std::string now = Settled(window, name);
		while (!now.empty() && DifferingPixels(reference, now) != 0
		    && std::chrono::steady_clock::now() < end)
			now = Settled(window, name);
		return now;
	}
	// How many pixels of the two pictures differ; -1 when they cannot be compared.
	long DifferingPixels(const std::string& one, const std::string& other)
	{
		// compare writes the count to its error stream.
		const std::string count = ToolOutput("compare -metric AE " + ShellQuoted(one) + " "
		    + ShellQuoted(other) + " null: 2>&1");
		char* end = nullptr;
		const long value = std::strtol(count.c_str(), &end, 10);
		return end != count.c_str() ? value : -1;
	}
	// Ends the display under the running program, this test's own connection first.
	void EndTheDisplay()
	{
		fConnection.reset();
		fDisplay = nullptr;
		fScreen.Stop();
	}
	// A new display of the same kind for the next start; false when it could not be had.
	bool NewDisplay()
	{
		const std::string failed = fScreen.Start(Manager(), ScreenSize().c_str());
		EXPECT_EQ(failed, "");
		if (!failed.empty())
			return false;
		fName = fScreen.Name();
		fConnection = std::make_unique<KovoUiDisplay>(fName.c_str());
		fDisplay = fConnection->Get();
		if (fDisplay == nullptr)
			return false;
		if (Manager() != TestWindowManager::kNone
		    && !xtest::WaitUntilWindowManagerFrames(fDisplay).empty())
			return false;
		fEnvironment["DISPLAY"] = fName;
		return true;
	}

	std::string fName;
	std::unique_ptr<KovoUiDisplay> fConnection;
	Display* fDisplay = nullptr;

private:
	PrivateDisplay fScreen;
};

// Under a window manager the main window comes back where it was at every start: its client
// area where the last run left it, not a title bar lower each time.
TEST_F(KovoUiUnderWindowManager, TheMainWindowComesBackWhereItWasStartAfterStart)
{
	std::ofstream(SettingsFile(), std::ios::binary)
	    << "\"KovoVersion\"\t\"20220425\"\n\"AskToCopyAppFiles\"\t\"FALSE\"\n"
	    << "\"WelcomeScreen\"\t\"FALSE\"\n\"StartupFile\"\t\"NoDocument\"\n"
	    << "\"StyleWnd_Open\"\t\"FALSE\"\n\"LibraryDockingView_Open\"\t\"FALSE\"\n"
	    << "\"KovoWnd_location\"\t\"100 80\"\n\"KovoWnd_shape\"\t\"900 600\"\n";
	for (int start = 1; start <= 3; start++) {
		SCOPED_TRACE(::testing::Message() << "start " << start);
		ASSERT_TRUE(Start({})) << Report();
		const Window window = MainWindow(std::chrono::seconds(60));
		ASSERT_NE(window, 0u) << Report();
		// The manager has framed it: the client area lies inside a frame of its own.
		Window root = 0;
		Window parent = 0;
		Window* children = nullptr;
		unsigned int count = 0;
		ASSERT_NE(XQueryTree(fDisplay, window, &root, &parent, &children, &count), 0) << Report();
		if (children != nullptr)
			XFree(children);
		EXPECT_NE(parent, root) << Report();
		std::pair<int, int> corner;
		for (int look = 0; look < 50; look++) {
			corner = ClientCorner(window);
			if (corner == std::pair(100, 80))
				break;
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		EXPECT_EQ(corner.first, 100) << Report();
		EXPECT_EQ(corner.second, 80) << Report();
		fConnection->RequestClose(window);
		ASSERT_EQ(Wait(std::chrono::seconds(60)), 0) << fErr;
		EXPECT_NE(FileText(SettingsFile()).find("\"KovoWnd_location\"\t\"100 80\"\n"),
		    std::string::npos)
		    << FileText(SettingsFile());
	}
}

// Under fluxbox the first start asks where to make the content folder and, once answered, shows
// the main window and runs on: the keys given to a window the manager has not shown yet are
// refused there, which must not end the program. Started a few times: the refusal depends on the
// manager's timing.
class KovoUiUnderFluxbox : public KovoUiUnderWindowManager {
protected:
	TestWindowManager Manager() const override { return TestWindowManager::kFluxbox; }
};

TEST_F(KovoUiUnderFluxbox, TheFirstStartAsksForTheContentFolderThenRunsOn)
{
	for (int start = 1; start <= 3; start++) {
		SCOPED_TRACE(::testing::Message() << "start " << start);
		// No content folder chosen yet: the question comes before the main window.
		std::ofstream(SettingsFile(), std::ios::binary | std::ios::trunc)
		    << "\"KovoVersion\"\t\"20220425\"\n\"StartupFile\"\t\"NoDocument\"\n"
		    << "\"WelcomeScreen\"\t\"FALSE\"\n\"StyleWnd_Open\"\t\"FALSE\"\n"
		    << "\"LibraryDockingView_Open\"\t\"FALSE\"\n";
		ASSERT_TRUE(Start({})) << Report();
		Window question = 0;
		const auto asked = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (question == 0 && std::chrono::steady_clock::now() < asked) {
			const auto shown = ShownWindows();
			if (!shown.empty())
				question = shown.front().first;
			else
				std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		ASSERT_NE(question, 0u) << Report();
		// Escape answers "Not Now".
		const std::string id = std::to_string(question);
		(void)ToolOutput("DISPLAY=" + fName + " " + KovoUiKeysCommand(id, "Escape") + " 2>/dev/null");
		Window window = 0;
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (window == 0 && std::chrono::steady_clock::now() < end) {
			const Window main = MainWindow(std::chrono::seconds(1));
			if (main != 0 && main != question)
				window = main;
		}
		ASSERT_NE(window, 0u) << Report();
		// It runs on once the window has come, drawing it whole.
		EXPECT_FALSE(Settled(window, "shown", false).empty()) << "the window did not settle";
		ASSERT_FALSE(Ended().has_value()) << Report();
		fConnection->RequestClose(window);
		ASSERT_EQ(Wait(std::chrono::seconds(60)), 0) << fErr;
		EXPECT_EQ(fErr.find("X Error"), std::string::npos) << fErr;
		EXPECT_EQ(fErr.find("refused a request"), std::string::npos) << fErr;
	}
}

// The windows that keep their place (three dialogs and the floating Library), each opened and
// closed ten times under a window manager and once more after a restart: each stands where it
// first stood, to the pixel, and not a title bar higher at each opening.
class KovoUiPlacesUnderWindowManager : public KovoUiUnderWindowManager {
protected:
	// Types the keys (xdotool's names) to the window holding the keyboard.
	void Keys(const std::string& keys)
	{
		(void)ToolOutput("DISPLAY=" + fName + " xdotool key " + keys + " 2>/dev/null");
	}
	void ClickAt(int x, int y)
	{
		(void)ToolOutput("DISPLAY=" + fName + " xdotool mousemove --sync " + std::to_string(x) + " "
		    + std::to_string(y) + " click 1 2>/dev/null");
	}
	// The child's shown window of the title; 0 when none comes within the time.
	Window Shown(const std::string& title, std::chrono::seconds limit = std::chrono::seconds(60))
	{
		const auto end = std::chrono::steady_clock::now() + limit;
		while (std::chrono::steady_clock::now() < end) {
			const auto shown = ShownWindows(title);
			if (!shown.empty())
				return shown.front().first;
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		return 0;
	}
	bool Gone(const std::string& title)
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (std::chrono::steady_clock::now() < end) {
			if (ShownWindows(title).empty())
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		return false;
	}
	// An item of the Edit menu, the given height above the menu's bottom edge: the menu opened
	// with a click on its title, the item with a click on it.
	void EditMenuItem(Window main, int aboveBottom)
	{
		const std::pair<int, int> corner = ClientCorner(main);
		// "Edit" is the bar's second title, after "File".
		ClickAt(corner.first + 59, corner.second + 12);
		Window menu = 0;
		XWindowAttributes shape {};
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		while (menu == 0 && std::chrono::steady_clock::now() < end) {
			for (const auto& [window, attributes] : ShownWindows()) {
				if (attributes.override_redirect) {
					menu = window;
					shape = attributes;
				}
			}
			if (menu == 0)
				std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		ASSERT_NE(menu, 0u) << "the Edit menu did not open";
		const std::pair<int, int> at = ClientCorner(menu);
		ClickAt(at.first + 60, at.second + shape.height - aboveBottom);
	}

	struct Opener {
		const char* title;
		std::function<void(Window main)> open;
		std::function<void(Window shown)> close;
	};
	std::vector<Opener> Openers()
	{
		// Keyboard Shortcuts has no Cancel: its Done button, at its bottom right, closes it.
		return {
		    {"Preferences", [this](Window main) { EditMenuItem(main, 17); },
		        [this](Window) { Keys("Escape"); }},
		    {"Keyboard Shortcuts", [this](Window main) { EditMenuItem(main, 38); },
		        [this](Window shown) {
			        XWindowAttributes attributes {};
			        const std::pair<int, int> at = ClientCorner(shown);
			        if (xtest::WindowAttributes(fDisplay, shown, attributes))
				        ClickAt(at.first + attributes.width - 40, at.second + attributes.height - 23);
		        }},
		    {"Export Animation", [this](Window) { Keys("ctrl+e"); },
		        [this](Window) { Keys("Escape"); }},
		    {"Library", [this](Window) { Keys("ctrl+shift+l"); },
		        [this](Window) { Keys("ctrl+shift+l"); }},
		};
	}
};

TEST_F(KovoUiPlacesUnderWindowManager, DialogsAndTheLibraryStandWhereTheyFirstStoodAtEveryOpening)
{
	std::ofstream(SettingsFile(), std::ios::binary)
	    << "\"KovoVersion\"\t\"20220425\"\n\"AskToCopyAppFiles\"\t\"FALSE\"\n"
	    << "\"WelcomeScreen\"\t\"FALSE\"\n\"StyleWnd_Open\"\t\"FALSE\"\n"
	    << "\"LibraryDockingView_Open\"\t\"FALSE\"\n";
	const std::string sample = fFolder.File("places.kovoproj");
	std::filesystem::copy_file(KOVO_SAMPLE, sample);
	std::map<std::string, std::pair<int, int>> first;
	for (int start = 1; start <= 2; start++) {
		SCOPED_TRACE(::testing::Message() << "start " << start);
		ASSERT_TRUE(Start({sample}));
		// The main window, titled by its document, once the start-up splash has gone.
		const Window main = Shown("places.kovoproj - Kovo Vantor");
		ASSERT_NE(main, 0u) << Report();
		const auto splashEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (SplashShown() && std::chrono::steady_clock::now() < splashEnd)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		for (const Opener& opener : Openers()) {
			SCOPED_TRACE(opener.title);
			for (int opening = 1; opening <= (start == 1 ? 10 : 1); opening++) {
				SCOPED_TRACE(::testing::Message() << "opening " << opening);
				opener.open(main);
				const Window window = Shown(opener.title);
				ASSERT_NE(window, 0u);
				const std::pair<int, int> corner = SteadyCorner(window);
				if (first.count(opener.title) == 0)
					first[opener.title] = corner;
				EXPECT_EQ(corner, first[opener.title]);
				opener.close(window);
				ASSERT_TRUE(Gone(opener.title));
			}
		}
		fConnection->RequestClose(main);
		ASSERT_EQ(Wait(std::chrono::seconds(60)), 0) << fErr;
	}
}

// The main window's panels keep their places while its size stays: a minimise and a restore
// (the activation refreshes the Layers panel) and a size set again give the layout the size gave.
// A window made smaller from a larger one squeezes the docked Layers panel until its row needs a
// vertical scroll bar, which is what the panel widens for.
class KovoUiLayoutUnderWindowManager : public KovoUiUnderWindowManager {
protected:
	// Sets the client size through the manager and waits until the window has it.
	bool Resize(Window window, int width, int height)
	{
		const auto hasSize = [&] {
			XWindowAttributes attributes {};
			return xtest::WindowAttributes(fDisplay, window, attributes)
			    && attributes.width == width && attributes.height == height;
		};
		// A program still settling its first size may take it back: asked again then.
		for (int attempt = 0; attempt < 3; attempt++) {
			(void)ToolOutput("DISPLAY=" + fName + " xdotool windowsize --sync "
			    + std::to_string(window) + " " + std::to_string(width) + " "
			    + std::to_string(height) + " 2>/dev/null");
			const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
			while (!hasSize() && std::chrono::steady_clock::now() < end)
				std::this_thread::sleep_for(std::chrono::milliseconds(100));
			// Drawn at that size, and still at it.
			if (hasSize() && !Settled(window, "resized", false).empty() && hasSize())
				return true;
		}
		return false;
	}
	// Waits until the window is shown (or hidden); false when it does not come to it in time.
	bool Viewable(Window window, bool shown)
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		while (std::chrono::steady_clock::now() < end) {
			XWindowAttributes attributes {};
			if (xtest::WindowAttributes(fDisplay, window, attributes)
			    && (attributes.map_state == IsViewable) == shown)
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		return false;
	}
	void ExpectPanelsKeptThroughMinimiseAndResize();
};

void KovoUiLayoutUnderWindowManager::ExpectPanelsKeptThroughMinimiseAndResize()
{
	if (!KovoUiHasTool("import") || !KovoUiHasTool("compare"))
		KOVO_SKIP_MISSING() << "ImageMagick is not installed (scripts/install-deps test)";
	// The Kind column shown: the Layers panel's columns then fill its width.
	std::ofstream(SettingsFile(), std::ios::binary)
	    << "\"KovoVersion\"\t\"20220425\"\n\"AskToCopyAppFiles\"\t\"FALSE\"\n"
	    << "\"WelcomeScreen\"\t\"FALSE\"\n\"LibraryDockingView_Open\"\t\"FALSE\"\n"
	    << "\"NoShowLayerKindColumn\"\t\"FALSE\"\n"
	    << "\"KovoWnd_location\"\t\"100 80\"\n\"KovoWnd_shape\"\t\"1200 950\"\n";
	ASSERT_TRUE(Start({})) << Report();
	// Titled by the untitled document it opens (the title it has before that can be gone by
	// the first look of a busy machine), once the splash has gone.
	Window window = 0;
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (window == 0 && std::chrono::steady_clock::now() < end) {
		const auto shown = ShownWindows("Untitled.kovo - Kovo Vantor");
		if (!shown.empty() && !SplashShown())
			window = shown.front().first;
		else
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	ASSERT_NE(window, 0u) << Report();
	const std::string id = std::to_string(window);
	ASSERT_TRUE(Resize(window, 1000, 800)) << Report();
	const std::string first = Settled(window, "first");
	ASSERT_FALSE(first.empty()) << "the window did not settle; " << Report();

	(void)ToolOutput("DISPLAY=" + fName + " xdotool windowminimize --sync " + id + " 2>/dev/null");
	ASSERT_TRUE(Viewable(window, false)) << "the window was not minimised; " << Report();
	(void)ToolOutput("DISPLAY=" + fName + " xdotool windowactivate --sync " + id + " 2>/dev/null");
	ASSERT_TRUE(Viewable(window, true)) << "the window was not restored; " << Report();
	const std::string restored = SettledLike(window, "restored", first);
	ASSERT_FALSE(restored.empty()) << "the window did not settle; " << Report();
	EXPECT_EQ(DifferingPixels(first, restored), 0) << "after a minimise and a restore";

	// Another size, drawn, and this one again: the layout this size gave.
	ASSERT_TRUE(Resize(window, 1150, 900)) << Report();
	ASSERT_TRUE(Resize(window, 1000, 800)) << Report();
	const std::string again = SettledLike(window, "again", first);
	ASSERT_FALSE(again.empty()) << "the window did not settle; " << Report();
	EXPECT_EQ(DifferingPixels(first, again), 0) << "after another size and this one again";
	ASSERT_FALSE(Ended().has_value()) << Report();
}

TEST_F(KovoUiLayoutUnderWindowManager, MinimiseRestoreAndTheSameSizeAgainKeepThePanelsWhereTheyStood)
{
	ExpectPanelsKeptThroughMinimiseAndResize();
}

class KovoUiLayoutUnderFluxbox : public KovoUiLayoutUnderWindowManager {
protected:
	TestWindowManager Manager() const override { return TestWindowManager::kFluxbox; }
};

TEST_F(KovoUiLayoutUnderFluxbox, MinimiseRestoreAndTheSameSizeAgainKeepThePanelsWhereTheyStood)
{
	ExpectPanelsKeptThroughMinimiseAndResize();
}

// The main window at a small size and a dialog cancelled, as a person meets them under a window
// manager: real clicks and keys, and pictures of the screen.
class KovoUiSmallWindow : public KovoUiLayoutUnderWindowManager {
protected:
	// Starts the program on the document (the untitled one when empty) in a window of that size
	// and answers the main window once the splash has gone; 0 when it did not show.
	Window StartAt(int width, int height, const std::string& document, const std::string& title)
	{
		// Without a document the program opens an untitled one.
		std::ofstream(SettingsFile(), std::ios::binary | std::ios::trunc)
		    << "\"KovoVersion\"\t\"20220425\"\n\"AskToCopyAppFiles\"\t\"FALSE\"\n"
		    << "\"WelcomeScreen\"\t\"FALSE\"\n\"LibraryDockingView_Open\"\t\"FALSE\"\n"
		    << (document.empty() ? "" : "\"StartupFile\"\t\"NoDocument\"\n")
		    << "\"NoShowLayerKindColumn\"\t\"FALSE\"\n"
		    << "\"NoShowLayerLabelColumn\"\t\"FALSE\"\n"
		    << "\"KovoWnd_location\"\t\"0 0\"\n\"KovoWnd_shape\"\t\"" << width << " " << height
		    << "\"\n";
		if (!Start(document.empty() ? std::vector<std::string> {} : std::vector {document}))
			return 0;
		Window window = 0;
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (window == 0 && std::chrono::steady_clock::now() < end) {
			const auto shown = ShownWindows(title);
			if (!shown.empty() && !SplashShown())
				window = shown.front().first;
			else
				std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		if (window == 0 || !Resize(window, width, height))
			return 0;
		return window;
	}
	void Keys(Window window, const std::string& keys)
	{
		const std::string id = std::to_string(window);
		(void)ToolOutput("DISPLAY=" + fName + " " + KovoUiKeysCommand(id, keys) + " 2>/dev/null");
	}
	void ClickAt(int x, int y)
	{
		(void)ToolOutput("DISPLAY=" + fName + " xdotool mousemove --sync " + std::to_string(x) + " "
		    + std::to_string(y) + " click 1 2>/dev/null");
	}
	// The child's shown window of the title; 0 when none comes within the time.
	Window Shown(const std::string& title)
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (std::chrono::steady_clock::now() < end) {
			const auto shown = ShownWindows(title);
			if (!shown.empty())
				return shown.front().first;
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		return 0;
	}
	bool Gone(const std::string& title)
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (std::chrono::steady_clock::now() < end) {
			if (ShownWindows(title).empty())
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		return false;
	}
	// The whole client area's picture once the program has settled, the pointer moved off the
	// window first (a hover or a tool tip shows where it stands).
	std::string WholePicture(Window window, const std::string& name)
	{
		(void)ToolOutput("DISPLAY=" + fName + " xdotool mousemove 1279 1023 2>/dev/null");
		return Settled(window, name, false);
	}
	void SetUp() override
	{
		KovoUiLayoutUnderWindowManager::SetUp();
		if (IsSkipped())
			return;
		for (const char* tool : {"import", "compare", "convert"}) {
			if (!KovoUiHasTool(tool))
				KOVO_SKIP_MISSING() << "ImageMagick is not installed (scripts/install-deps test)";
		}
	}

	void ExpectInsertTextCancelChangesNothing();
	void ExpectTheSmallWindowWorks();
	void ExpectEveryModesToolRowFits();

	// A picture's pixels, 3 bytes a pixel (4 with alpha), read through ImageMagick.
	struct Raster {
		int width = 0;
		int height = 0;
		int channels = 3;
		std::string bytes;
		const uint8_t* At(int x, int y) const
		{
			return reinterpret_cast<const uint8_t*>(bytes.data())
			    + (size_t(y) * size_t(width) + size_t(x)) * size_t(channels);
		}
	};
	static Raster ReadRaster(const std::string& picture, bool alpha)
	{
		Raster raster;
		raster.channels = alpha ? 4 : 3;
		const std::string size
		    = ToolOutput("identify -format '%w %h' " + ShellQuoted(picture) + " 2>/dev/null");
		if (std::sscanf(size.c_str(), "%d %d", &raster.width, &raster.height) != 2)
			return Raster {};
		raster.bytes = ToolOutput("convert " + ShellQuoted(picture) + " -depth 8 "
		    + (alpha ? "rgba:-" : "rgb:-") + " 2>/dev/null");
		if (raster.bytes.size()
		    != size_t(raster.width) * size_t(raster.height) * size_t(raster.channels))
			return Raster {};
		return raster;
	}
	// Where the screen shows the image (drawn over what lies under the first clear pixel of its
	// middle row, past the button's edge), searched from row top to row bottom: the image's
	// top-left corner, or (-1, -1) when it is nowhere whole.
	static std::pair<int, int> FindImage(
	    const Raster& screen, const Raster& image, int top, int bottom)
	{
		const long pixels = long(image.width) * image.height;
		const long limit = pixels * 3 * 5;
		long best = limit;
		std::pair<int, int> found(-1, -1);
		std::pair<int, int> clear(2, 2);
		for (int x = 3; x < image.width / 2; x++) {
			if (image.At(x, image.height / 2)[3] == 0) {
				clear = {x, image.height / 2};
				break;
			}
		}
		bottom = std::min(bottom, screen.height - image.height);
		for (int y = std::max(0, top); y < bottom; y++) {
			for (int x = 0; x + image.width <= screen.width; x++) {
				const uint8_t* under = screen.At(x + clear.first, y + clear.second);
				long difference = 0;
				for (int j = 0; j < image.height && difference < best; j++) {
					for (int i = 0; i < image.width; i++) {
						const uint8_t* want = image.At(i, j);
						const uint8_t* got = screen.At(x + i, y + j);
						for (int c = 0; c < 3; c++) {
							const int expected
							    = (want[c] * want[3] + under[c] * (255 - want[3])) / 255;
							difference += std::abs(int(got[c]) - expected);
						}
					}
				}
				if (difference < best) {
					best = difference;
					found = {x, y};
				}
			}
		}
		return found;
	}
	// The client area's picture, the pointer moved off the window first (without waiting for
	// it to move: it may stand there already), once the program has drawn what that and the
	// last step changed: two pictures in a row alike. Moving, the first picture is taken
	// (something that keeps changing, a playing animation). fSettled says whether it settled
	// within the time.
	Raster ScreenNow(Window window, const std::string& name, bool moving = false,
	    std::chrono::seconds limit = std::chrono::seconds(15))
	{
		(void)ToolOutput("DISPLAY=" + fName + " xdotool mousemove 1279 1023 2>/dev/null");
		const auto end = std::chrono::steady_clock::now() + limit;
		Raster last;
		fSettled = false;
		for (int look = 0;; look++) {
			const std::string shot = Shot(window, name + "." + std::to_string(look % 2), false);
			Raster now = shot.empty() ? Raster {} : ReadRaster(shot, false);
			if (moving || now.width == 0)
				return now;
			fSettled = look > 0 && now.width == last.width && now.height == last.height
			    && now.bytes == last.bytes;
			if (fSettled || std::chrono::steady_clock::now() >= end)
				return now;
			last = std::move(now);
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
	}
	bool fSettled = false;
	// The client area's picture once it shows what a click is awaited to show (a loaded
	// machine draws late), or the last one after the time.
	Raster ScreenShowing(Window window, const std::string& name,
	    const std::function<bool(const Raster&)>& shows,
	    std::chrono::seconds limit = std::chrono::seconds(10), bool moving = false)
	{
		const auto end = std::chrono::steady_clock::now() + limit;
		Raster now = ScreenNow(window, name, moving);
		while (now.width > 0 && !shows(now) && std::chrono::steady_clock::now() < end)
			now = ScreenNow(window, name, moving);
		return now;
	}
	// How many pixels of rows top to top + height differ between two pictures of one size.
	static long BandDifference(const Raster& one, const Raster& other, int top, int height)
	{
		if (one.width != other.width || one.height != other.height)
			return -1;
		long count = 0;
		for (int y = std::max(0, top); y < std::min(one.height, top + height); y++) {
			for (int x = 0; x < one.width; x++)
				count += std::memcmp(one.At(x, y), other.At(x, y), 3) != 0 ? 1 : 0;
		}
		return count;
	}
	static bool Reddish(const uint8_t* pixel)
	{
		return pixel[0] > 90 && pixel[0] > pixel[1] + 35 && pixel[0] > pixel[2] + 35;
	}
	// The current view's right edge: the last column that its red outline runs down, from a
	// fifth to a half of the window's height.
	static int ViewRightEdge(const Raster& screen)
	{
		int edge = -1;
		const int from = screen.height / 5;
		const int to = screen.height / 2;
		for (int x = 0; x < screen.width; x++) {
			int red = 0;
			for (int y = from; y < to; y++)
				red += Reddish(screen.At(x, y)) ? 1 : 0;
			if (red >= (to - from) * 9 / 10)
				edge = x;
		}
		return edge;
	}
	// The most Layers rows with a red label that one column of the right-hand panels crosses:
	// runs of red from 4 to 40 rows tall.
	static int RedRowsShown(const Raster& screen, int fromColumn)
	{
		int most = 0;
		for (int x = std::max(0, fromColumn); x < screen.width; x++) {
			int rows = 0;
			int run = 0;
			for (int y = 0; y <= screen.height; y++) {
				if (y < screen.height && Reddish(screen.At(x, y))) {
					run++;
					continue;
				}
				rows += run >= 4 && run <= 40 ? 1 : 0;
				run = 0;
			}
			most = std::max(most, rows);
		}
		return most;
	}
	// The playback button showing the image: its centre on the screen once clicked, after which
	// the pointer leaves the window; (-1, -1) when the button is not seen whole.
	std::pair<int, int> ClickImage(Window window, const Raster& screen, const char* image, int top,
	    int bottom)
	{
		const Raster picture
		    = ReadRaster(std::string(KOVO_IMAGES_DIR) + "/" + image + ".png", true);
		if (picture.width == 0)
			return {-1, -1};
		const std::pair<int, int> at = FindImage(screen, picture, top, bottom);
		if (at.first < 0)
			return at;
		const std::pair<int, int> corner = ClientCorner(window);
		const int x = corner.first + at.first + picture.width / 2;
		const int y = corner.second + at.second + picture.height / 2;
		ClickAt(x, y);
		return at;
	}

	// Column spans [first, second].
	using Span = std::pair<int, int>;
	static int Distance(const uint8_t* one, const uint8_t* other)
	{
		return std::abs(one[0] - other[0]) + std::abs(one[1] - other[1])
		    + std::abs(one[2] - other[2]);
	}
	// What rows top to bottom - 1 show between columns from and to, split at the columns that
	// show only the background there: one span for each control standing apart.
	static std::vector<Span> Pieces(
	    const Raster& screen, int top, int bottom, int from, int to, const uint8_t* background)
	{
		std::vector<Span> pieces;
		int start = -1;
		to = std::min(to, screen.width - 1);
		for (int x = std::max(0, from); x <= to + 1; x++) {
			bool drawn = false;
			for (int y = std::max(0, top); x <= to && y < std::min(bottom, screen.height) && !drawn;
			     y++)
				drawn = Distance(screen.At(x, y), background) > 24;
			if (drawn && start < 0)
				start = x;
			if (!drawn && start >= 0) {
				pieces.emplace_back(start, x - 1);
				start = -1;
			}
		}
		return pieces;
	}
	// The text of a piece, light or dimmed, in runs of columns less than 10 apart: one for each
	// label.
	static std::vector<Span> Labels(const Raster& screen, int top, int bottom, Span piece)
	{
		std::vector<Span> labels;
		for (int x = piece.first; x <= piece.second; x++) {
			bool light = false;
			for (int y = std::max(0, top); y < std::min(bottom, screen.height) && !light; y++) {
				const uint8_t* pixel = screen.At(x, y);
				light = std::max({pixel[0], pixel[1], pixel[2]}) > 95;
			}
			if (!light)
				continue;
			if (!labels.empty() && x - labels.back().second < 10)
				labels.back().second = x;
			else
				labels.emplace_back(x, x);
		}
		return labels;
	}
	// The rectangle in which two pictures of one size differ below row top: left, top, right,
	// bottom; left -1 when they do not.
	static std::vector<int> ChangedBelow(const Raster& one, const Raster& other, int top)
	{
		std::vector<int> box = {-1, -1, -1, -1};
		if (one.width != other.width || one.height != other.height)
			return box;
		for (int y = std::max(0, top); y < one.height; y++) {
			for (int x = 0; x < one.width; x++) {
				if (std::memcmp(one.At(x, y), other.At(x, y), 3) == 0)
					continue;
				if (box[0] < 0)
					box = {x, y, x, y};
				box[0] = std::min(box[0], x);
				box[2] = std::max(box[2], x);
				box[3] = y;
			}
		}
		return box;
	}
	// The Timeline's tool row as the screen shows it: the rows of its controls, where each of
	// its image buttons stands whole (left column; -1 when it is not seen whole) and the spans
	// of what stands apart there.
	struct ToolRow {
		int top = -1;
		int bottom = -1;
		std::map<std::string, Span> images;
		std::vector<Span> pieces;
		uint8_t background[3] = {0, 0, 0};
		// The piece holding the column; -1 for none.
		int PieceAt(int x) const
		{
			for (size_t i = 0; i < pieces.size(); i++) {
				if (pieces[i].first <= x && x <= pieces[i].second)
					return int(i);
			}
			return -1;
		}
	};
	// Where the screen shows the image's shape, whatever colours the theme gave it: the
	// top-left corners, from left to right, at which the image's opaque pixels stand out from
	// what shows under its first clear pixel of its middle row (the button's face) and its clear
	// pixels show just that, with a pixel in twelve amiss at most.
	static std::vector<std::pair<int, int>> FindShapes(
	    const Raster& screen, const Raster& image, int top, int bottom)
	{
		std::pair<int, int> clear(2, 2);
		for (int x = 3; x < image.width / 2; x++) {
			if (image.At(x, image.height / 2)[3] == 0) {
				clear = {x, image.height / 2};
				break;
			}
		}
		const int allowed = image.width * image.height / 12;
		struct Match {
			int x;
			int y;
			int misses;
		};
		std::vector<Match> matches;
		bottom = std::min(bottom, screen.height - image.height);
		for (int y = std::max(0, top); y < bottom; y++) {
			for (int x = 0; x + image.width <= screen.width; x++) {
				const uint8_t* under = screen.At(x + clear.first, y + clear.second);
				int misses = 0;
				for (int j = 0; j < image.height && misses <= allowed; j++) {
					for (int i = 0; i < image.width; i++) {
						const uint8_t alpha = image.At(i, j)[3];
						if (alpha != 0 && alpha != 255)
							continue;
						const bool standsOut = Distance(screen.At(x + i, y + j), under) > 30;
						misses += standsOut != (alpha == 255) ? 1 : 0;
					}
				}
				if (misses <= allowed)
					matches.push_back({x, y, misses});
			}
		}
		// The best of the matches that overlap.
		std::sort(matches.begin(), matches.end(),
		    [](const Match& one, const Match& other) { return one.misses < other.misses; });
		std::vector<std::pair<int, int>> found;
		for (const Match& match : matches) {
			const bool overlaps = std::any_of(found.begin(), found.end(), [&](const auto& kept) {
				return std::abs(kept.first - match.x) < image.width
				    && std::abs(kept.second - match.y) < image.height;
			});
			if (!overlaps)
				found.emplace_back(match.x, match.y);
		}
		std::sort(found.begin(), found.end());
		return found;
	}
	static ToolRow LookAtToolRow(const Raster& screen)
	{
		ToolRow row;
		std::map<std::string, Raster> images;
		for (const char* name : {"onion", "add_marker", "zoom_out", "zoom_in"}) {
			images[name] = ReadRaster(std::string(KOVO_IMAGES_DIR) + "/" + name + ".png", true);
			if (images[name].width == 0)
				return row;
		}
		// The zoom buttons stand at the row's right end, below the view and its bar: the
		// zoom-in button is the right one of a zoom-out and a zoom-in button side by side.
		const Raster& zoomIn = images["zoom_in"];
		const auto zooms = FindShapes(screen, zoomIn, screen.height / 2, screen.height * 4 / 5);
		const auto zoomOuts
		    = FindShapes(screen, images["zoom_out"], screen.height / 2, screen.height * 4 / 5);
		std::pair<int, int> at(-1, -1);
		for (const auto& zoom : zooms) {
			for (const auto& out : zoomOuts) {
				if (out.second == zoom.second && out.first < zoom.first
				    && zoom.first - out.first < 3 * zoomIn.width)
					at = zoom;
			}
		}
		if (at.first < 0)
			return row;
		// The rows of the zoom buttons' images: the other controls, centred on the row and
		// taller, cross them all.
		row.top = at.second;
		row.bottom = at.second + zoomIn.height;
		std::memcpy(row.background, screen.At(4, (row.top + row.bottom) / 2), 3);
		for (const auto& [name, image] : images) {
			Span span(-1, -1);
			for (const auto& found : FindShapes(screen, image, row.top - 4, row.top + 5)) {
				// The zoom-out button is the one left of the zoom-in button.
				if (name == "zoom_in" ? found.first == at.first
				                      : found.first <= at.first - image.width)
					span = Span(found.first, found.first + image.width - 1);
			}
			row.images[name] = span;
		}
		// The row ends at the zoom-in button, a little way from the Timeline's right edge.
		row.pieces
		    = Pieces(screen, row.top, row.bottom, 0, at.first + zoomIn.width + 1, row.background);
		return row;
	}
};

// Draw > Insert Text (Ctrl+T) shows its text on the artboard as a layer of its own, which makes
// the window choose a tool for it; Cancel leaves the window as it was before, to the pixel (the
// document's tab without its changed mark, the tool and its options, the Layers panel), and the
// unchanged document closes without a question.
void KovoUiSmallWindow::ExpectInsertTextCancelChangesNothing()
{
	const Window window = StartAt(1280, 720, "", "Untitled.kovo - Kovo Vantor");
	ASSERT_NE(window, 0u) << Report();
	const std::string before = WholePicture(window, "before");
	ASSERT_FALSE(before.empty()) << Report();

	const Raster start = ReadRaster(before, false);
	const int edge = ViewRightEdge(start);
	ASSERT_GT(edge, 0) << "no view outline seen";
	// What the view shows, between its outline's left edge and its right one, from a fifth to
	// a half of the window's height: the artboard's middle, where the text shows.
	int dialogLeft = start.width;
	const auto viewDifference = [&](const Raster& one, const Raster& other) {
		long count = 0;
		for (int y = one.height / 5; y < one.height / 2; y++) {
			for (int x = 110; x < std::min(edge, dialogLeft - 20); x++)
				count += std::memcmp(one.At(x, y), other.At(x, y), 3) != 0 ? 1 : 0;
		}
		return count;
	};

	Keys(window, "ctrl+t");
	const Window dialog = Shown("Insert Text");
	ASSERT_NE(dialog, 0u) << "Ctrl+T showed no Insert Text dialog; " << Report();
	// Out of the way of the view's middle, at the screen's right edge, where a person would
	// drag it.
	XWindowAttributes shape {};
	ASSERT_TRUE(xtest::WindowAttributes(fDisplay, dialog, shape));
	dialogLeft = DisplayWidth(fDisplay, DefaultScreen(fDisplay)) - shape.width - 8;
	ASSERT_GT(dialogLeft, 600) << "no room beside the view's middle";
	(void)ToolOutput("DISPLAY=" + fName + " xdotool windowmove --sync " + std::to_string(dialog)
	    + " " + std::to_string(dialogLeft) + " 100 2>/dev/null");
	// The preview of the dialog's text shows on the artboard.
	const Raster opened = ScreenShowing(window, "opened",
	    [&](const Raster& now) { return viewDifference(start, now) > 0; });
	ASSERT_GT(viewDifference(start, opened), 0) << "no preview showed on the artboard";
	// While the dialog holds the keys, typed text replaces it there.
	Keys(dialog, "H i");
	const Raster typed = ScreenShowing(window, "typed",
	    [&](const Raster& now) { return viewDifference(opened, now) > 0; });
	EXPECT_GT(viewDifference(opened, typed), 0) << "the typed text did not reach the preview";
	// Cancel stands at the dialog's bottom right, under its last column.
	const std::pair<int, int> at = SteadyCorner(dialog);
	ClickAt(at.first + shape.width - 41, at.second + shape.height - 23);
	ASSERT_TRUE(Gone("Insert Text")) << "Cancel did not close the dialog";

	const std::string after = WholePicture(window, "after");
	// All but the right-hand column, whose panels redraw their edges a pixel apart after a
	// refresh: the tab with its changed mark, the tools and the tool's options, the view and
	// the Timeline's rows.
	const auto leftPart = [&](const std::string& shot) {
		const std::string part = shot + ".left.png";
		(void)ToolOutput("convert " + ShellQuoted(shot) + " -gravity NorthWest -crop 70%x100%+0+0"
		    + " +repage " + ShellQuoted(part) + " 2>/dev/null");
		return part;
	};
	EXPECT_EQ(DifferingPixels(leftPart(before), leftPart(after)), 0)
	    << "the window after Cancel differs from before Ctrl+T: " << before << " " << after;
	fConnection->RequestClose(window);
	EXPECT_EQ(Wait(std::chrono::seconds(30)), 0)
	    << "closing the unchanged document did not end the program at once; " << fErr;
}

TEST_F(KovoUiSmallWindow, InsertTextCancelLeavesTheWindowAndTheDocumentAsTheyWere)
{
	ExpectInsertTextCancelChangesNothing();
}

// At 1000 x 800 and at 1280 x 720: the playback buttons show whole under the view and each
// click on go-to-end, go-to-start, step forward, step back and Play changes the frame shown (and
// Play again stops it); the Layers panel shows five rows of a document that has eight; and a
// document whose layer has a name far wider than the panel, opened beside the first, leaves the
// view's right edge where it was, as does going back to the first document's tab.
void KovoUiSmallWindow::ExpectTheSmallWindowWorks()
{
	// Eight top-level layers with a red label, one named at length.
	const std::string rows = fFolder.File("rows.kovoproj");
	{
		std::unique_ptr<KovoDoc> document = KovoDoc::CreateFromFile(KOVO_SAMPLE);
		ASSERT_FALSE(document->LoadFailed());
		while (document->CountLayers() < 8)
			ASSERT_NE(document->DuplicateLayer(document->Layer(0)), nullptr);
		for (int32_t i = 0; i < document->CountLayers(); i++) {
			document->Layer(i)->SetName(("Row " + std::to_string(i)).c_str());
			document->Layer(i)->SetLabelColor(1);
		}
		document->Layer(0)->SetName(
		    "A layer whose name is far wider than the Layers panel and then wider still");
		ASSERT_EQ(document->SaveToFile(rows.c_str(), 3, "", false, nullptr, 0, false), 0);
	}
	const std::string sample = fFolder.File("first.kovoproj");
	std::filesystem::copy_file(KOVO_SAMPLE, sample);

	for (const auto& [width, height] : {std::pair(1000, 800), std::pair(1280, 720)}) {
		SCOPED_TRACE(::testing::Message() << width << " x " << height);
		const Window window = StartAt(width, height, sample, "first.kovoproj - Kovo Vantor");
		ASSERT_NE(window, 0u) << Report();
		Raster screen = ScreenNow(window, "start");
		ASSERT_GT(screen.width, 0);
		const int edge = ViewRightEdge(screen);
		ASSERT_GT(edge, 0) << "no view outline seen";

		// The Play button lies in the lower half; the others beside it.
		const Raster play
		    = ReadRaster(std::string(KOVO_IMAGES_DIR) + "/play.png", true);
		ASSERT_GT(play.width, 0);
		const std::pair<int, int> playAt
		    = FindImage(screen, play, screen.height * 2 / 5, screen.height * 4 / 5);
		ASSERT_GE(playAt.first, 0) << "the Play button is not seen whole";
		const int band = playAt.second - 4;
		const int bandHeight = play.height + 8;
		for (const char* image : {"forward", "rewind", "step_forward", "step_back"}) {
			SCOPED_TRACE(image);
			const std::pair<int, int> at = ClickImage(window, screen, image, band, band + bandHeight);
			ASSERT_GE(at.first, 0) << "the button is not seen whole";
			const Raster after = ScreenNow(window, std::string("after_") + image);
			EXPECT_GT(BandDifference(screen, after, band, bandHeight), 0)
			    << "the frame did not change";
			screen = after;
		}
		{
			SCOPED_TRACE("Play");
			const std::pair<int, int> corner = ClientCorner(window);
			ClickAt(corner.first + playAt.first + play.width / 2,
			    corner.second + playAt.second + play.height / 2);
			const Raster playing = ScreenShowing(
			    window, "playing",
			    [&](const Raster& now) {
				    return BandDifference(screen, now, band, bandHeight) > 0;
			    },
			    std::chrono::seconds(10), true);
			EXPECT_GT(BandDifference(screen, playing, band, bandHeight), 0) << "it did not play";
			ClickAt(corner.first + playAt.first + play.width / 2,
			    corner.second + playAt.second + play.height / 2);
			// Stopped, the frame shown stays: the picture settles.
			(void)ScreenNow(window, "stopped");
			EXPECT_TRUE(fSettled) << "it did not stop";
		}

		// The second document opened from outside comes in a tab of its own.
		const pid_t first = fChild;
		fChild = 0;
		EXPECT_EQ(Run({rows}), 0) << fErr;
		fChild = first;
		ASSERT_NE(Shown("rows.kovoproj - Kovo Vantor"), 0u) << Report();
		const Raster opened = ScreenNow(window, "opened");
		EXPECT_EQ(ViewRightEdge(opened), edge) << "the view's right edge moved";
		EXPECT_GE(RedRowsShown(opened, edge + 1), 5) << "too few Layers rows shown";
		Keys(window, "ctrl+Tab");
		ASSERT_NE(Shown("first.kovoproj - Kovo Vantor"), 0u) << Report();
		const Raster back = ScreenNow(window, "back");
		EXPECT_EQ(ViewRightEdge(back), edge) << "the view's right edge moved at the tab switch";

		Stop();
	}
}

TEST_F(KovoUiSmallWindow, AtSmallSizesThePlaybackButtonsWorkAndThePanelsKeepTheirPlaces)
{
	ExpectTheSmallWindowWorks();
}

// At 1000 x 800 the Timeline's tool row fits in each of its view modes, switched as a person
// does (the Sequencer's tab, then the Motion Graph item of the modes' pop-up): each image button
// shows whole with nothing against it, the zoom buttons zoom, the controls the mode adds stand
// apart in the row or in the pop-up of the row's last control before the zoom buttons, the
// Sequencer's Audio Level opens its dialog for the current sound layer, and the Motion Graph's
// Scale field and Auto Zoom button change the graph.
void KovoUiSmallWindow::ExpectEveryModesToolRowFits()
{
	// The sample with a sound layer, the current one: the Sequencer's sound commands act on it.
	const std::string sample = fFolder.File("modes.kovoproj");
	{
		// Half a second of a 444 Hz square wave, 8000 16-bit samples a second.
		constexpr uint32_t kRate = 8000;
		constexpr uint32_t kSamples = kRate / 2;
		const auto le = [](uint32_t value, int bytes) {
			std::string out;
			for (int i = 0; i < bytes; i++)
				out += char((value >> (8 * i)) & 0xff);
			return out;
		};
		std::string wave = "RIFF" + le(36 + 2 * kSamples, 4) + "WAVEfmt " + le(16, 4) + le(1, 2)
		    + le(1, 2) + le(kRate, 4) + le(2 * kRate, 4) + le(2, 2) + le(16, 2) + "data"
		    + le(2 * kSamples, 4);
		for (uint32_t i = 0; i < kSamples; i++)
			wave += le(uint32_t(int16_t((i / 9) % 2 != 0 ? 8000 : -8000)), 2);
		const std::string sound = fFolder.File("tone.wav");
		std::ofstream(sound, std::ios::binary) << wave;
		std::unique_ptr<KovoDoc> document = KovoDoc::CreateFromFile(KOVO_SAMPLE);
		ASSERT_FALSE(document->LoadFailed());
		auto layer = std::make_unique<AudioLayer>();
		(void)layer->SetAudioFile(sound.c_str(), false, true, nullptr);
		layer->SetName("Tone");
		KovoLayer* tone = layer.get();
		ASSERT_TRUE(document->AddLayer(std::move(layer)));
		document->SetCurrentLayer(tone);
		ASSERT_EQ(document->SaveToFile(sample.c_str(), 3, "", false, nullptr, 0, false), 0);
	}
	const Window window = StartAt(1000, 800, sample, "modes.kovoproj - Kovo Vantor");
	ASSERT_NE(window, 0u) << Report();
	const std::pair<int, int> corner = ClientCorner(window);
	const auto clickSpan = [&](int left, int right, int y) {
		ClickAt(corner.first + (left + right) / 2, corner.second + y);
	};
	int channelsPieces = 0;
	for (const char* mode : {"Channels", "Sequencer", "Motion Graph"}) {
		SCOPED_TRACE(mode);
		Raster screen = ScreenNow(window, std::string("row_") + mode);
		ASSERT_GT(screen.width, 0);
		ToolRow row = LookAtToolRow(screen);
		ASSERT_GE(row.top, 0) << "the zoom-in button is not seen whole";
		const int middle = (row.top + row.bottom) / 2;
		for (const char* name : {"onion", "add_marker", "zoom_out", "zoom_in"}) {
			SCOPED_TRACE(name);
			const Span image = row.images[name];
			ASSERT_GE(image.first, 0) << "the button is not seen whole";
			// Nothing else drawn against the button.
			const int piece = row.PieceAt(image.first);
			ASSERT_GE(piece, 0);
			EXPECT_GE(row.pieces[piece].first, image.first - 6);
			EXPECT_LE(row.pieces[piece].second, image.second + 6);
		}
		EXPECT_LT(row.images["onion"].second, row.images["add_marker"].first);
		EXPECT_LT(row.images["add_marker"].second, row.images["zoom_out"].first);
		EXPECT_LT(row.images["zoom_out"].second, row.images["zoom_in"].first);
		const int marker = row.PieceAt(row.images["add_marker"].first);
		const int zoomOut = row.PieceAt(row.images["zoom_out"].first);
		ASSERT_GE(marker, 0);
		ASSERT_GE(zoomOut, 0);
		const int between = zoomOut - marker - 1;

		// The zoom buttons zoom: the ruler under the row changes, and changes back.
		const Span zoomInAt = row.images["zoom_in"];
		const Span zoomOutAt = row.images["zoom_out"];
		const auto rulerChanged = [&](const Raster& before) {
			return [&before, &row](const Raster& now) {
				return BandDifference(before, now, row.bottom + 2, 24) > 0;
			};
		};
		clickSpan(zoomInAt.first, zoomInAt.second, middle);
		const Raster zoomed
		    = ScreenShowing(window, std::string("zoomed_") + mode, rulerChanged(screen));
		EXPECT_TRUE(rulerChanged(screen)(zoomed)) << "Zoom In did nothing";
		clickSpan(zoomOutAt.first, zoomOutAt.second, middle);
		screen = ScreenShowing(window, std::string("unzoomed_") + mode, rulerChanged(zoomed));
		EXPECT_TRUE(rulerChanged(zoomed)(screen)) << "Zoom Out did nothing";

		if (std::string(mode) == "Channels") {
			channelsPieces = between;
		} else {
			// The mode's controls: in the row before the zoom buttons, or in the pop-up of the
			// last piece there.
			const size_t count = std::string(mode) == "Sequencer" ? 3 : 5;
			ASSERT_GT(between, channelsPieces) << "the mode added nothing to the row";
			std::vector<Span> controls;
			int controlsTop = row.top;
			int controlsBottom = row.bottom;
			const Span last = row.pieces[zoomOut - 1];
			clickSpan(last.first, last.second, middle);
			const Raster opened = ScreenShowing(
			    window, std::string("opened_") + mode,
			    [&](const Raster& now) {
				    return ChangedBelow(screen, now, row.bottom + 1)[0] >= 0;
			    },
			    std::chrono::seconds(3));
			const std::vector<int> popup = ChangedBelow(screen, opened, row.bottom + 1);
			if (popup[0] >= 0) {
				// A pop-up: its controls' names stand apart inside it, and inside the window.
				EXPECT_EQ(between, channelsPieces + 1) << "a pop-up beside the controls";
				controlsTop = popup[1] + 3;
				controlsBottom = popup[3] - 2;
				controls
				    = Labels(opened, controlsTop, controlsBottom, Span(popup[0] + 2, popup[2] - 2));
				EXPECT_LT(popup[2], opened.width - 1) << "the pop-up runs out of the window";
				EXPECT_LT(popup[3], opened.height - 1) << "the pop-up runs out of the window";
			} else {
				EXPECT_GE(size_t(between), count + 1) << "the controls run into each other";
				controls.assign(
				    row.pieces.begin() + zoomOut - int(count), row.pieces.begin() + zoomOut);
			}
			ASSERT_EQ(controls.size(), count) << "the mode's controls do not stand apart";
			for (const Span& control : controls)
				EXPECT_GE(control.second - control.first, 4) << "a control shows only a sliver";
			if (count == 3) {
				// Audio Level opens its dialog for the sound layer; Escape closes it.
				clickSpan(controls[1].first, controls[1].second, (controlsTop + controlsBottom) / 2);
				Window level = 0;
				const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
				while (level == 0 && std::chrono::steady_clock::now() < end) {
					const auto shown = ShownWindows("Audio Level");
					if (!shown.empty())
						level = shown.front().first;
					else
						std::this_thread::sleep_for(std::chrono::milliseconds(100));
				}
				ASSERT_NE(level, 0u) << "Audio Level opened no dialog; " << Report();
				Keys(level, "Escape");
				ASSERT_TRUE(Gone("Audio Level")) << "Escape did not close Audio Level";
			}
			if (count == 5) {
				// Scale: typed, the graph's scale changes; Auto Zoom fits it again.
				const int y = (controlsTop + controlsBottom) / 2;
				clickSpan(controls[1].first, controls[1].second, y);
				// Typed as a person types, to the field the click gave the keyboard.
				(void)ToolOutput(
				    "DISPLAY=" + fName + " xdotool key --delay 60 ctrl+a 2 Return 2>/dev/null");
				// The graph, under the row and the pop-up.
				const int graph = row.bottom + 50;
				const auto graphChanged = [&](const Raster& before) {
					return [&before, graph](const Raster& now) {
						return BandDifference(before, now, graph, 120) > 0;
					};
				};
				const Raster scaled = ScreenShowing(window, "scaled", graphChanged(opened));
				EXPECT_TRUE(graphChanged(opened)(scaled)) << "the Scale field changed nothing";
				const Span autoZoom = controls[4];
				const auto autoZoomShown = [&](const Raster& now) {
					for (int x = autoZoom.first; x <= autoZoom.second; x++) {
						for (int y2 = controlsTop; y2 < controlsBottom; y2++) {
							if (std::memcmp(now.At(x, y2), opened.At(x, y2), 3) != 0)
								return false;
						}
					}
					return true;
				};
				if (!autoZoomShown(scaled)) {
					// The field's Return closed the pop-up: open it again.
					clickSpan(last.first, last.second, middle);
					EXPECT_TRUE(autoZoomShown(ScreenShowing(window, "reopened", autoZoomShown)))
					    << "the pop-up did not open again";
				}
				clickSpan(autoZoom.first, autoZoom.second, y);
				const Raster fitted = ScreenShowing(window, "fitted", graphChanged(scaled));
				EXPECT_TRUE(graphChanged(scaled)(fitted)) << "Auto Zoom changed nothing";
			}
			// Escape closes the pop-up: its first control's name goes.
			(void)ToolOutput("DISPLAY=" + fName + " xdotool key Escape 2>/dev/null");
			const Span name = controls.front();
			const auto closed = [&](const Raster& now) {
				for (int x = name.first; x <= name.second; x++) {
					for (int y = controlsTop; y < controlsBottom; y++) {
						if (std::memcmp(now.At(x, y), opened.At(x, y), 3) != 0)
							return true;
					}
				}
				return false;
			};
			if (popup[0] >= 0) {
				screen = ScreenShowing(window, std::string("closed_") + mode, closed);
				EXPECT_TRUE(closed(screen)) << "Escape left the pop-up open";
			} else {
				screen = ScreenNow(window, std::string("closed_") + mode);
			}
		}

		// The next mode: its tab, or its item in the modes' pop-up. The names shown from the
		// first control on: the tabs' or the pop-up's first, which opens its menu.
		if (std::string(mode) == "Motion Graph")
			break;
		const int next = std::string(mode) == "Channels" ? 1 : 2;
		const auto first = std::find_if(row.pieces.begin(), row.pieces.end(),
		    [](const Span& piece) { return piece.second - piece.first >= 20; });
		ASSERT_NE(first, row.pieces.end());
		const std::vector<Span> names = Labels(
		    screen, row.top, row.bottom, Span(first->first, row.images["onion"].first - 1));
		ASSERT_GE(names.size(), 3u);
		clickSpan(names[0].first, names[0].second, middle);
		const Raster menu = ScreenShowing(
		    window, std::string("modes_") + mode,
		    [&](const Raster& now) { return ChangedBelow(screen, now, row.bottom + 4)[0] >= 0; },
		    std::chrono::seconds(3));
		const std::vector<int> items = ChangedBelow(screen, menu, row.bottom + 4);
		if (items[0] < 0) {
			clickSpan(names[size_t(next)].first, names[size_t(next)].second, middle);
		} else {
			// Three items of one height, the next mode's among them.
			clickSpan(items[0], items[2], items[1] + (items[3] - items[1]) * (2 * next + 1) / 6);
		}
	}
	ASSERT_FALSE(Ended().has_value()) << Report();
}

TEST_F(KovoUiSmallWindow, AtASmallSizeTheTimelinesToolRowFitsInEveryViewMode)
{
	ExpectEveryModesToolRowFits();
}

class KovoUiSmallWindowUnderFluxbox : public KovoUiSmallWindow {
protected:
	TestWindowManager Manager() const override { return TestWindowManager::kFluxbox; }
};

TEST_F(KovoUiSmallWindowUnderFluxbox, InsertTextCancelLeavesTheWindowAndTheDocumentAsTheyWere)
{
	ExpectInsertTextCancelChangesNothing();
}

TEST_F(KovoUiSmallWindowUnderFluxbox, AtSmallSizesThePlaybackButtonsWorkAndThePanelsKeepTheirPlaces)
{
	ExpectTheSmallWindowWorks();
}

TEST_F(KovoUiSmallWindowUnderFluxbox, AtASmallSizeTheTimelinesToolRowFitsInEveryViewMode)
{
	ExpectEveryModesToolRowFits();
}

// The program on the screens most laptops have, under openbox and fluxbox: every dialog the
// window opens stands with its frame on the work area and its buttons on the screen (a dialog
// taller than the screen scrolls), and a click on its OK, the default button, closes it.
class KovoUiDialogsOnLaptopScreen
    : public KovoUiSmallWindow,
      public ::testing::WithParamInterface<std::tuple<TestWindowManager, int, int>> {
protected:
	TestWindowManager Manager() const override { return std::get<0>(GetParam()); }
	std::string ScreenSize() const override
	{
		return std::to_string(std::get<1>(GetParam())) + "x"
		    + std::to_string(std::get<2>(GetParam())) + "x24";
	}
	// Starts the program without a document, the start screen or the Library, and waits for its
	// main window once the splash has gone.
	void StartUntitled(Window& main)
	{
		std::ofstream(SettingsFile(), std::ios::binary | std::ios::trunc)
		    << "\"KovoVersion\"\t\"20220425\"\n\"AskToCopyAppFiles\"\t\"FALSE\"\n"
		    << "\"WelcomeScreen\"\t\"FALSE\"\n\"LibraryDockingView_Open\"\t\"FALSE\"\n";
		ASSERT_TRUE(Start({})) << Report();
		main = 0;
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (main == 0 && std::chrono::steady_clock::now() < end) {
			const auto shown = ShownWindows("Untitled.kovo - Kovo Vantor");
			if (!shown.empty() && !SplashShown())
				main = shown.front().first;
			else
				std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		ASSERT_NE(main, 0u) << Report();
	}
	// The root window's work area (left, top, right, bottom, inclusive); the screen without one.
	std::vector<int> WorkArea()
	{
		std::vector<int> area = {0, 0, std::get<1>(GetParam()) - 1, std::get<2>(GetParam()) - 1};
		const Atom atom = XInternAtom(fDisplay, "_NET_WORKAREA", True);
		if (atom == None)
			return area;
		Atom type = None;
		int format = 0;
		unsigned long count = 0;
		unsigned long after = 0;
		unsigned char* data = nullptr;
		if (XGetWindowProperty(fDisplay, DefaultRootWindow(fDisplay), atom, 0, 4, False,
		        XA_CARDINAL, &type, &format, &count, &after, &data)
		        == Success
		    && data != nullptr && format == 32 && count >= 4) {
			const auto* values = reinterpret_cast<const long*>(data);
			area = {int(values[0]), int(values[1]), int(values[0] + values[2] - 1),
			    int(values[1] + values[3] - 1)};
		}
		if (data != nullptr)
			XFree(data);
		return area;
	}
	// The frame the manager put around the window: its outermost ancestor below the root.
	bool FrameRect(Window window, std::vector<int>& rect)
	{
		Window frame = window;
		for (;;) {
			Window root = 0;
			Window parent = 0;
			Window* children = nullptr;
			unsigned int count = 0;
			if (XQueryTree(fDisplay, frame, &root, &parent, &children, &count) == 0)
				return false;
			if (children != nullptr)
				XFree(children);
			if (parent == root || parent == 0)
				break;
			frame = parent;
		}
		XWindowAttributes attributes {};
		if (!xtest::WindowAttributes(fDisplay, frame, attributes))
			return false;
		int x = 0;
		int y = 0;
		Window child = 0;
		XTranslateCoordinates(fDisplay, frame, DefaultRootWindow(fDisplay), 0, 0, &x, &y, &child);
		rect = {x, y, x + attributes.width + 2 * attributes.border_width - 1,
		    y + attributes.height + 2 * attributes.border_width - 1};
		return true;
	}
};

TEST_P(KovoUiDialogsOnLaptopScreen, EveryDialogFitsTheWorkAreaAndItsOKClosesIt)
{
	Window main = 0;
	ASSERT_NO_FATAL_FAILURE(StartUntitled(main));
	const std::vector<int> area = WorkArea();
	const struct {
		const char* title;
		std::function<void()> open;
	} dialogs[] = {
	    {"Insert Text", [&] { Keys(main, "ctrl+t"); }},
	    {"Layer Settings", [&] { Keys(main, "ctrl+shift+i"); }},
	    {"Project Settings", [&] { Keys(main, "ctrl+shift+p"); }},
	    {"Grid Settings", [&] { Keys(main, "ctrl+shift+g"); }},
	    {"Preferences",
	        [&] {
		        // Edit > Preferences, the Edit menu's last item.
		        const std::pair<int, int> corner = ClientCorner(main);
		        ClickAt(corner.first + 59, corner.second + 12);
		        Window menu = 0;
		        XWindowAttributes shape {};
		        const auto opened = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		        while (menu == 0 && std::chrono::steady_clock::now() < opened) {
			        // The menu, not a tool tip shown meanwhile: the Edit menu is tall.
			        for (const auto& [window, attributes] : ShownWindows()) {
				        if (attributes.override_redirect && attributes.height > 150) {
					        menu = window;
					        shape = attributes;
				        }
			        }
			        if (menu == 0)
				        std::this_thread::sleep_for(std::chrono::milliseconds(100));
		        }
		        if (menu == 0)
			        return;
		        const std::pair<int, int> at = ClientCorner(menu);
		        ClickAt(at.first + 60, at.second + shape.height - 17);
	        }},
	    // Last: its OK goes on to the export.
	    {"Export Animation", [&] { Keys(main, "ctrl+e"); }},
	};
	for (const auto& dialog : dialogs) {
		SCOPED_TRACE(dialog.title);
		// A key the manager gives a window that is not ready yet is lost: given again.
		Window shown = 0;
		for (int attempt = 0; attempt < 3 && shown == 0; attempt++) {
			// A menu a lost click left open would take the next one.
			if (attempt > 0)
				Keys(main, "Escape");
			dialog.open();
			const auto opened = std::chrono::steady_clock::now() + std::chrono::seconds(20);
			while (shown == 0 && std::chrono::steady_clock::now() < opened) {
				const auto windows = ShownWindows(dialog.title);
				if (!windows.empty())
					shown = windows.front().first;
				else
					std::this_thread::sleep_for(std::chrono::milliseconds(100));
			}
		}
		ASSERT_NE(shown, 0u) << "the dialog did not open; " << Report();
		// Placed by the manager: its frame on the screen, its top on the work area.
		const std::pair<int, int> corner = SteadyCorner(shown);
		std::vector<int> frame;
		ASSERT_TRUE(FrameRect(shown, frame));
		EXPECT_GE(frame[0], 0);
		EXPECT_GE(frame[1], area[1]);
		EXPECT_LT(frame[2], std::get<1>(GetParam()));
		EXPECT_LT(frame[3], std::get<2>(GetParam())) << "the frame runs below the screen";
		// OK, the default button, is outlined in the theme's highlight colour at the bottom of
		// the dialog (a loaded machine draws it late): its middle is clicked.
		// Only the rows on the work area: a manager's panel shows over the rest (fluxbox's
		// toolbar, with the program's icon in it).
		const int shownRows = area[3] - corner.second + 1;
		const auto defaultButton = [shownRows](const Raster& now) {
			std::vector<int> box = {-1, -1, -1, -1};
			const int height = std::min(now.height, shownRows);
			const uint8_t outline[3] = {0x69, 0xA9, 0xA1};
			const auto teal = [&](int x, int y) { return Distance(now.At(x, y), outline) <= 24; };
			// The lowest run of it is the outline's bottom edge (a selected field above it may
			// show the colour too), its left end the outline's left edge going up.
			for (int y = height - 1; y >= std::max(0, height - 60) && box[0] < 0; y--) {
				for (int x = now.width / 3; x < now.width && box[0] < 0; x++) {
					if (!teal(x, y))
						continue;
					int right = x;
					while (right + 1 < now.width && teal(right + 1, y))
						right++;
					if (right - x < 20) {
						x = right;
						continue;
					}
					// The outline's top edge: the next run as long, a button's height higher.
					int top = y;
					for (int row = y - 8; row >= std::max(0, y - 40) && top == y; row--) {
						int count = 0;
						for (int column = x; column <= right; column++)
							count += teal(column, row) ? 1 : 0;
						if (2 * count >= right - x)
							top = row;
					}
					box = {x, top, right, y};
				}
			}
			return box;
		};
		const Raster picture = ScreenShowing(shown, std::string("dialog_") + dialog.title,
		    [&](const Raster& now) { return defaultButton(now)[0] >= 0; });
		ASSERT_GT(picture.width, 0);
		const std::vector<int> button = defaultButton(picture);
		const int left = button[0];
		const int top = button[1];
		const int right = button[2];
		const int bottom = button[3];
		ASSERT_GE(left, 0) << "no default button seen at the bottom of the dialog";
		EXPECT_GE(bottom - top, 12) << "the OK button is not seen whole";
		EXPECT_LE(corner.second + bottom, area[3]) << "the OK button lies below the work area";
		// A click the window was not ready for is lost: given again while the dialog shows.
		bool closed = false;
		for (int attempt = 0; attempt < 3 && !closed; attempt++) {
			ClickAt(corner.first + (left + right) / 2, corner.second + (top + bottom) / 2);
			const auto clicked = std::chrono::steady_clock::now() + std::chrono::seconds(10);
			// The dialog's own window: what its OK goes on to may be titled the same (the
			// export's progress window).
			const auto gone = [&] {
				XWindowAttributes attributes {};
				return !xtest::WindowAttributes(fDisplay, shown, attributes)
				    || attributes.map_state != IsViewable;
			};
			while (!(closed = gone()) && std::chrono::steady_clock::now() < clicked)
				std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		ASSERT_TRUE(closed) << "OK did not close the dialog";
	}
	ASSERT_FALSE(Ended().has_value()) << Report();
	Stop();
}

// The Style panel on the same screens: its swatch palette shows, and under it the row of
// Copy, Paste and Reset and the row of the Advanced and Checker selection boxes, by the layout
// or, where the window is too short for them, once the divider over the Layers panel is dragged
// down as a person drags it.
TEST_P(KovoUiDialogsOnLaptopScreen, TheStylePanelShowsItsLastRowsByTheLayoutOrTheDivider)
{
	Window main = 0;
	ASSERT_NO_FATAL_FAILURE(StartUntitled(main));
	Raster screen = ScreenNow(main, "start");
	ASSERT_GT(screen.width, 0);
	const int edge = ViewRightEdge(screen);
	ASSERT_GT(edge, 0) << "no view outline seen";
	const int from = edge + 8;
	// The palette: the rows of the right column with many strongly coloured pixels.
	const auto paletteBottom = [&](const Raster& now) {
		int bottom = -1;
		for (int y = 0; y < now.height; y++) {
			int coloured = 0;
			for (int x = from; x < now.width; x++) {
				const uint8_t* pixel = now.At(x, y);
				coloured += std::max({pixel[0], pixel[1], pixel[2]})
				        - std::min({pixel[0], pixel[1], pixel[2]})
				        > 100
				    ? 1
				    : 0;
			}
			if (coloured > 60)
				bottom = y;
		}
		return bottom;
	};
	// The rows under the palette, down to the next text: light pixels at the column's left,
	// the Copy button's label, else the Layers tab's.
	const auto lightRows = [&](const Raster& now, int top, int left, int right) {
		std::vector<int> rows;
		for (int y = top; y < now.height; y++) {
			for (int x = left; x < right; x++) {
				if (std::min({now.At(x, y)[0], now.At(x, y)[1], now.At(x, y)[2]}) > 150) {
					rows.push_back(y);
					break;
				}
			}
		}
		return rows;
	};
	// The Copy, Paste and Reset row: three buttons standing apart, right under the palette.
	const auto lastRowsShown = [&](const Raster& now) {
		const int bottom = paletteBottom(now);
		if (bottom < 0)
			return false;
		// Under the palette's coloured rows: its grey ones, then the buttons.
		if (bottom + 120 >= now.height)
			return false;
		const uint8_t* background = now.At(from + 2, bottom);
		const std::vector<Span> buttons
		    = Pieces(now, bottom + 45, bottom + 70, from + 4, now.width - 8, background);
		int wide = 0;
		for (const Span& button : buttons)
			wide += button.second - button.first >= 40 ? 1 : 0;
		// And under it the check boxes' labels, before the Layers tab.
		const std::vector<int> rows = lightRows(now, bottom + 80, from, now.width - 4);
		return wide >= 3 && !rows.empty() && rows.front() < bottom + 115;
	};
	ASSERT_GE(paletteBottom(screen), 0) << "no swatch palette in the Style panel";
	if (!lastRowsShown(screen)) {
		// The Layers tab's label is the first text under the palette: the divider is its
		// group's top, a few rows over it.
		const std::vector<int> rows = lightRows(screen, paletteBottom(screen) + 4, from, from + 60);
		ASSERT_FALSE(rows.empty()) << "no Layers tab under the Style panel";
		const std::pair<int, int> corner = ClientCorner(main);
		const int x = corner.first + from + 120;
		const int y = corner.second + rows.front() - 6;
		(void)ToolOutput("DISPLAY=" + fName + " xdotool mousemove --sync " + std::to_string(x) + " "
		    + std::to_string(y) + " mousedown 1 mousemove --sync " + std::to_string(x) + " "
		    + std::to_string(y + 40) + " mousemove --sync " + std::to_string(x) + " "
		    + std::to_string(y + 90) + " mouseup 1 2>/dev/null");
		screen = ScreenShowing(main, "dragged", lastRowsShown);
	}
	EXPECT_TRUE(lastRowsShown(screen)) << "the Style panel's last rows cannot be reached";
	ASSERT_FALSE(Ended().has_value()) << Report();
	Stop();
}

std::string LaptopScreenName(
    const ::testing::TestParamInfo<std::tuple<TestWindowManager, int, int>>& info)
{
	return std::string(
	           std::get<0>(info.param) == TestWindowManager::kFluxbox ? "Fluxbox" : "Openbox")
	    + "At" + std::to_string(std::get<1>(info.param)) + "x"
	    + std::to_string(std::get<2>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Screens, KovoUiDialogsOnLaptopScreen,
    ::testing::Values(std::tuple(TestWindowManager::kOpenbox, 1280, 720),
        std::tuple(TestWindowManager::kOpenbox, 1366, 768),
        std::tuple(TestWindowManager::kFluxbox, 1280, 720),
        std::tuple(TestWindowManager::kFluxbox, 1366, 768)),
    LaptopScreenName);

// A close of the main window (its close box, as the window manager asks it) or a session's end
// (SIGTERM) while one of the program's modal runs is open ends that run first, as its Cancel
// would, then goes the usual way: the question about a changed document, answered here each way.
// Nothing crashes and nothing is lost: the program ends cleanly, writes the document on Save, and
// runs on when Cancel is answered.
// Whether the process is gone (or only a zombie waits for its parent), within the time.
bool ProcessGoneWithin(pid_t pid, std::chrono::seconds limit)
{
	const auto end = std::chrono::steady_clock::now() + limit;
	for (;;) {
		const std::string stat = FileText("/proc/" + std::to_string(pid) + "/stat");
		const size_t close = stat.rfind(')');
		if (stat.empty()
		    || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z'))
			return true;
		if (std::chrono::steady_clock::now() >= end)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
}

enum class ModalKind { kProjectSettings, kPreferences, kShortcuts, kSaveAs, kAlert, kWelcome };
// kKill: the program killed outright (SIGKILL), nothing of it left to act.
enum class ModalEnd { kCloseBox, kTerminate, kKill };
enum class SaveAnswer { kNone, kSave, kDontSave, kCancel };

struct ModalCloseCase {
	const char* name;
	TestWindowManager manager;
	ModalKind kind;
	ModalEnd end;
	// kNone: the document is unchanged and nothing is asked.
	SaveAnswer answer;
};

class KovoUiModalClose : public KovoUiPlacesUnderWindowManager,
                         public ::testing::WithParamInterface<ModalCloseCase> {
protected:
	TestWindowManager Manager() const override { return GetParam().manager; }

	// The first shown window of the child outside the set; 0 when none comes within the time
	// or the child ends.
	Window NewWindow(const std::vector<Window>& known, std::chrono::seconds limit)
	{
		const auto end = std::chrono::steady_clock::now() + limit;
		while (std::chrono::steady_clock::now() < end && !Ended().has_value()) {
			for (const auto& [window, attributes] : ShownWindows()) {
				if (std::find(known.begin(), known.end(), window) == known.end()
				    && !attributes.override_redirect)
					return window;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		return 0;
	}
	bool IsShown(Window window)
	{
		for (const auto& [shown, attributes] : ShownWindows()) {
			if (shown == window)
				return true;
		}
		return false;
	}
	// Gives the window the keys and types them there (a focus the manager refuses is not waited
	// for beyond a bound).
	void KeysTo(Window window, const std::string& keys)
	{
		(void)ToolOutput("DISPLAY=" + fName + " "
		    + KovoUiKeysCommand(std::to_string(window), keys) + " 2>/dev/null");
	}
	void End(Window main)
	{
		if (GetParam().end == ModalEnd::kCloseBox)
			fConnection->RequestClose(main);
		else
			ASSERT_EQ(kill(fChild, GetParam().end == ModalEnd::kKill ? SIGKILL : SIGTERM), 0);
	}
	// Answers the save question that comes in a window outside the set; false when none came.
	// The modal run (its window, or the chooser) has ended by then: the question never comes
	// over it.
	bool Answer(const std::vector<Window>& known, SaveAnswer answer, Window modal, pid_t chooser)
	{
		const Window question = NewWindow(known, std::chrono::seconds(30));
		if (question == 0)
			return false;
		EXPECT_FALSE(modal != 0 && IsShown(modal)) << "the question came over the modal run";
		EXPECT_FALSE(chooser != 0 && RunningChildNamed(fChild, "zenity") == chooser)
		    << "the question came over the chooser";
		// Return saves, "d" is Don't Save, Escape cancels.
		KeysTo(question,
		    answer == SaveAnswer::kSave       ? "Return"
		        : answer == SaveAnswer::kDontSave ? "d"
		                                          : "Escape");
		return true;
	}
};

TEST_P(KovoUiModalClose, EndsTheRunFirstThenAsksAndEndsCleanly)
{
	const ModalCloseCase& c = GetParam();
	std::ofstream(SettingsFile(), std::ios::binary)
	    << "\"KovoVersion\"\t\"20220425\"\n\"AskToCopyAppFiles\"\t\"FALSE\"\n"
	    << (c.kind == ModalKind::kWelcome ? "" : "\"WelcomeScreen\"\t\"FALSE\"\n")
	    << "\"StyleWnd_Open\"\t\"FALSE\"\n\"LibraryDockingView_Open\"\t\"FALSE\"\n";
	// A changed document: saved by the start script, then changed and left unsaved. An
	// unchanged one: the sample, opened (a start script would skip the start screen).
	const std::string saved = fFolder.File("modal.kovoproj");
	const bool changed = c.answer != SaveAnswer::kNone;
	if (changed) {
		const std::string done = fFolder.File("changed.txt");
		ASSERT_TRUE(Start({WriteChangingScript(saved, "AddedBeforeTheClose", done)}));
		for (int attempt = 0; attempt < 600 && !std::filesystem::exists(done) && !Ended();
		     attempt++)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		ASSERT_TRUE(std::filesystem::exists(done)) << Report();
	} else {
		std::filesystem::copy_file(KOVO_SAMPLE, saved);
		ASSERT_TRUE(Start({saved}));
	}
	const Window main = Shown("modal.kovoproj - Kovo Vantor");
	ASSERT_NE(main, 0u) << Report();
	// The start-up splash (480 x 320, titled with the program's name) goes first.
	const auto splashEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	for (bool splash = true; splash && std::chrono::steady_clock::now() < splashEnd;) {
		splash = false;
		for (const auto& [window, attributes] : ShownWindows("Kovo Vantor"))
			splash = splash || (attributes.width == 480 && attributes.height == 320);
		if (splash)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	const std::string before = FileText(saved);

	// The modal run, open.
	Window modal = 0;
	pid_t chooser = 0;
	switch (c.kind) {
	case ModalKind::kProjectSettings:
		Keys("ctrl+shift+p");
		modal = Shown("Project Settings", std::chrono::seconds(30));
		break;
	case ModalKind::kPreferences:
		EditMenuItem(main, 17);
		modal = Shown("Preferences", std::chrono::seconds(30));
		break;
	case ModalKind::kShortcuts:
		EditMenuItem(main, 38);
		modal = Shown("Keyboard Shortcuts", std::chrono::seconds(30));
		break;
	case ModalKind::kSaveAs: {
		Keys("ctrl+shift+s");
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		while ((chooser = RunningChildNamed(fChild, "zenity")) == 0
		    && std::chrono::steady_clock::now() < end)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		ASSERT_NE(chooser, 0) << "no chooser came up; " << Report();
		// The chooser's window shows; it is zenity's own, not the program's.
		const std::string search = "DISPLAY=" + fName + " xdotool search --onlyvisible --pid "
		    + std::to_string(chooser) + " 2>/dev/null";
		while (ToolOutput(search).empty() && std::chrono::steady_clock::now() < end + std::chrono::seconds(30))
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		break;
	}
	case ModalKind::kAlert:
		// Closing the changed document asks about it.
		Keys("ctrl+w");
		modal = NewWindow({main}, std::chrono::seconds(30));
		break;
	case ModalKind::kWelcome:
		modal = NewWindow({main}, std::chrono::seconds(60));
		break;
	}
	ASSERT_TRUE(modal != 0 || chooser != 0) << "the modal run did not open; " << Report();
	std::this_thread::sleep_for(std::chrono::milliseconds(500));

	End(main);
	if (c.end == ModalEnd::kKill) {
		// Only the program itself is killed, not its process group: what it started must go by
		// itself.
		const auto killedBy = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (!Ended().has_value() && std::chrono::steady_clock::now() < killedBy)
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		ASSERT_TRUE(Ended().has_value());
		EXPECT_EQ(Ended()->si_code, CLD_KILLED);
		ASSERT_NE(chooser, 0);
		EXPECT_TRUE(ProcessGoneWithin(chooser, std::chrono::seconds(30)))
		    << "the chooser outlived the killed program";
		(void)kill(chooser, SIGKILL);
		return;
	}
	if (c.answer == SaveAnswer::kNone) {
		EXPECT_EQ(Wait(std::chrono::seconds(60)), 0) << fErr;
	} else {
		ASSERT_TRUE(Answer({main, modal}, c.answer, modal, chooser))
		    << "no save question; " << Report();
		if (c.answer == SaveAnswer::kCancel) {
			// The program runs on without its modal run; a later close ends it as usual.
			std::this_thread::sleep_for(std::chrono::seconds(1));
			EXPECT_FALSE(Ended().has_value()) << Report();
			EXPECT_TRUE(IsShown(main)) << Report();
			EXPECT_FALSE(modal != 0 && IsShown(modal)) << "the modal run is still open";
			fConnection->RequestClose(main);
			ASSERT_TRUE(Answer({main, modal}, SaveAnswer::kDontSave, 0, 0)) << Report();
		}
		EXPECT_EQ(Wait(std::chrono::seconds(60)), 0) << fErr;
	}
	if (c.answer == SaveAnswer::kSave) {
		EXPECT_NE(FileText(saved).find("AddedBeforeTheClose"), std::string::npos);
	} else {
		EXPECT_EQ(FileText(saved), before);
	}
	if (chooser != 0) {
		EXPECT_NE(kill(chooser, 0), 0) << "the chooser outlived the program";
	}
}

INSTANTIATE_TEST_SUITE_P(EveryRunKind, KovoUiModalClose,
    ::testing::Values(
        ModalCloseCase {"ProjectSettingsCloseBox", TestWindowManager::kOpenbox,
            ModalKind::kProjectSettings, ModalEnd::kCloseBox, SaveAnswer::kNone},
        ModalCloseCase {"ProjectSettingsTerminateSave", TestWindowManager::kFluxbox,
            ModalKind::kProjectSettings, ModalEnd::kTerminate, SaveAnswer::kSave},
        ModalCloseCase {"PreferencesTerminate", TestWindowManager::kOpenbox,
            ModalKind::kPreferences, ModalEnd::kTerminate, SaveAnswer::kNone},
        ModalCloseCase {"PreferencesCloseBoxDontSave", TestWindowManager::kOpenbox,
            ModalKind::kPreferences, ModalEnd::kCloseBox, SaveAnswer::kDontSave},
        ModalCloseCase {"ShortcutsCloseBoxSave", TestWindowManager::kOpenbox,
            ModalKind::kShortcuts, ModalEnd::kCloseBox, SaveAnswer::kSave},
        ModalCloseCase {"ShortcutsTerminateCancel", TestWindowManager::kOpenbox,
            ModalKind::kShortcuts, ModalEnd::kTerminate, SaveAnswer::kCancel},
        ModalCloseCase {"SaveAsCloseBoxCancel", TestWindowManager::kOpenbox, ModalKind::kSaveAs,
            ModalEnd::kCloseBox, SaveAnswer::kCancel},
        ModalCloseCase {"SaveAsTerminateSave", TestWindowManager::kFluxbox, ModalKind::kSaveAs,
            ModalEnd::kTerminate, SaveAnswer::kSave},
        ModalCloseCase {"SaveAsKilled", TestWindowManager::kOpenbox, ModalKind::kSaveAs,
            ModalEnd::kKill, SaveAnswer::kNone},
        ModalCloseCase {"SaveAsKilledUnderFluxbox", TestWindowManager::kFluxbox,
            ModalKind::kSaveAs, ModalEnd::kKill, SaveAnswer::kNone},
        ModalCloseCase {"AlertCloseBoxDontSave", TestWindowManager::kFluxbox, ModalKind::kAlert,
            ModalEnd::kCloseBox, SaveAnswer::kDontSave},
        ModalCloseCase {"AlertTerminateSave", TestWindowManager::kOpenbox, ModalKind::kAlert,
            ModalEnd::kTerminate, SaveAnswer::kSave},
        ModalCloseCase {"WelcomeTerminate", TestWindowManager::kOpenbox, ModalKind::kWelcome,
            ModalEnd::kTerminate, SaveAnswer::kNone},
        ModalCloseCase {"WelcomeTerminateUnderFluxbox", TestWindowManager::kFluxbox,
            ModalKind::kWelcome, ModalEnd::kTerminate, SaveAnswer::kNone}),
    [](const ::testing::TestParamInfo<ModalCloseCase>& info) { return info.param.name; });

// The ends the program hears of from outside while a changed document is open: the terminal
// that started it hangs up (SIGHUP) or is interrupted (SIGINT, Ctrl+C there), or the display
// ends. With the display alive the save question comes, as at a log-out's SIGTERM, and it works;
// whether or not anyone answers it, the changed document is kept for the next start from the
// moment of the signal (here it is killed unanswered, as a session killing what is left would).
// With the display gone nobody can answer: the next start offers the document. Automatic saves
// are off, so the only copy is the one kept at the end. A chooser the program started (Save As)
// goes on every one of these ends, not left on the screen without its window.
enum class OutsideEnd { kHangUp, kInterrupt, kDisplay };
enum class AfterQuestion { kSave, kKilled };

struct OutsideEndCase {
	const char* name;
	TestWindowManager manager;
	OutsideEnd end;
	bool chooser;
	// For the signals: the question answered Save, or the program killed unanswered.
	AfterQuestion after;
};

class KovoUiOutsideEnd : public KovoUiPlacesUnderWindowManager,
                         public ::testing::WithParamInterface<OutsideEndCase> {
protected:
	TestWindowManager Manager() const override { return GetParam().manager; }

	// The first shown window of the child outside the set; 0 when none comes within the time
	// or the child ends.
	Window NewWindow(const std::vector<Window>& known, std::chrono::seconds limit)
	{
		const auto end = std::chrono::steady_clock::now() + limit;
		while (std::chrono::steady_clock::now() < end && !Ended().has_value()) {
			for (const auto& [window, attributes] : ShownWindows()) {
				if (std::find(known.begin(), known.end(), window) == known.end()
				    && !attributes.override_redirect)
					return window;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		return 0;
	}

	static bool ProcessGone(pid_t pid, std::chrono::seconds limit)
	{
		return ProcessGoneWithin(pid, limit);
	}

	// The changed documents kept in the autosave folder.
	std::vector<std::string> KeptCopies() const
	{
		std::vector<std::string> names;
		std::error_code ignored;
		const std::string folder
		    = std::filesystem::path(SettingsFile()).parent_path().string() + "/Autosave";
		for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
			const std::string name = entry.path().filename().string();
			if (entry.is_regular_file(ignored) && name.rfind("Autosave_", 0) == 0)
				names.push_back(name);
		}
		return names;
	}

	// The next start offers to recover the kept document; Return says yes, and the recovered
	// document's window shows.
	void ExpectTheNextStartRecovers()
	{
		ASSERT_TRUE(Start({}));
		// Seen once is recovered: under fluxbox a second look a moment later has missed the
		// window it had just found shown.
		bool recovered = false;
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
		while (std::chrono::steady_clock::now() < end && !Ended().has_value()) {
			recovered = !ShownWindows("Recovered File[.]kovo - Kovo Vantor").empty();
			if (recovered)
				break;
			for (const auto& [window, attributes] : ShownWindows()) {
				if (attributes.override_redirect || (attributes.width == 480 && attributes.height == 320))
					continue;
				(void)ToolOutput("DISPLAY=" + fName + " "
				    + KovoUiKeysCommand(std::to_string(window), "Return") + " 2>/dev/null");
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(500));
		}
		EXPECT_TRUE(recovered) << "the next start did not recover the document; " << Report();
	}
};

TEST_P(KovoUiOutsideEnd, KeepsTheChangedDocumentAndEndsTheChooser)
{
	const OutsideEndCase& c = GetParam();
	std::ofstream(SettingsFile(), std::ios::binary)
	    << "\"KovoVersion\"\t\"20220425\"\n\"AskToCopyAppFiles\"\t\"FALSE\"\n"
	    << "\"WelcomeScreen\"\t\"FALSE\"\n\"StartupFile\"\t\"NoDocument\"\n"
	    << "\"StyleWnd_Open\"\t\"FALSE\"\n\"LibraryDockingView_Open\"\t\"FALSE\"\n"
	    << "\"AutoSave\"\t\"FALSE\"\n";
	const std::string saved = fFolder.File("end.kovoproj");
	const std::string done = fFolder.File("changed.txt");
	ASSERT_TRUE(Start({WriteChangingScript(saved, "AddedBeforeTheEnd", done)}));
	for (int attempt = 0; attempt < 600 && !std::filesystem::exists(done) && !Ended(); attempt++)
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	ASSERT_TRUE(std::filesystem::exists(done)) << Report();
	const Window main = Shown("end.kovoproj - Kovo Vantor");
	ASSERT_NE(main, 0u) << Report();
	const auto splashEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (SplashShown() && std::chrono::steady_clock::now() < splashEnd)
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	const std::string before = FileText(saved);
	ASSERT_EQ(before.find("AddedBeforeTheEnd"), std::string::npos);

	pid_t chooser = 0;
	if (c.chooser) {
		Keys("ctrl+shift+s");
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while ((chooser = RunningChildNamed(fChild, "zenity")) == 0
		    && std::chrono::steady_clock::now() < end)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		ASSERT_NE(chooser, 0) << "no chooser came up; " << Report();
		const std::string search = "DISPLAY=" + fName + " xdotool search --onlyvisible --pid "
		    + std::to_string(chooser) + " 2>/dev/null";
		while (ToolOutput(search).empty() && std::chrono::steady_clock::now() < end)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		ASSERT_FALSE(ToolOutput(search).empty()) << "the chooser shows no window";
	}

	if (c.end == OutsideEnd::kDisplay) {
		EndTheDisplay();
		const int status = Wait(std::chrono::seconds(90));
		EXPECT_EQ(status, vdp::kDisplayLostExitStatus) << fErr;
		if (chooser != 0) {
			EXPECT_TRUE(ProcessGone(chooser, std::chrono::seconds(60)))
			    << "the chooser outlived the program";
		}
		EXPECT_FALSE(KeptCopies().empty()) << "nothing kept; " << fErr;
		ASSERT_TRUE(NewDisplay());
		ExpectTheNextStartRecovers();
		return;
	}

	ASSERT_EQ(kill(fChild, c.end == OutsideEnd::kHangUp ? SIGHUP : SIGINT), 0);
	if (chooser != 0) {
		EXPECT_TRUE(ProcessGone(chooser, std::chrono::seconds(60)))
		    << "the chooser stayed after the signal; " << Report();
	}
	const Window question = NewWindow({main}, std::chrono::seconds(60));
	ASSERT_NE(question, 0u) << "no save question; " << Report();
	EXPECT_FALSE(KeptCopies().empty()) << "nothing kept at the signal";
	if (c.after == AfterQuestion::kSave) {
		(void)ToolOutput("DISPLAY=" + fName + " "
		    + KovoUiKeysCommand(std::to_string(question), "Return") + " 2>/dev/null");
		EXPECT_EQ(Wait(std::chrono::seconds(60)), 0) << fErr;
		EXPECT_NE(FileText(saved).find("AddedBeforeTheEnd"), std::string::npos);
		// A clean end leaves nothing to recover.
		EXPECT_TRUE(KeptCopies().empty());
		return;
	}
	// Nobody answers; the session kills what is left.
	Stop();
	EXPECT_EQ(FileText(saved), before);
	ExpectTheNextStartRecovers();
}

INSTANTIATE_TEST_SUITE_P(EveryOutsideEnd, KovoUiOutsideEnd,
    ::testing::Values(
        OutsideEndCase {"HangUpAsksAndSaves", TestWindowManager::kOpenbox, OutsideEnd::kHangUp,
            false, AfterQuestion::kSave},
        OutsideEndCase {"InterruptAsksAndSavesUnderFluxbox", TestWindowManager::kFluxbox,
            OutsideEnd::kInterrupt, false, AfterQuestion::kSave},
        OutsideEndCase {"HangUpOverTheChooserKeepsUnanswered", TestWindowManager::kFluxbox,
            OutsideEnd::kHangUp, true, AfterQuestion::kKilled},
        OutsideEndCase {"InterruptOverTheChooserKeepsUnanswered", TestWindowManager::kOpenbox,
            OutsideEnd::kInterrupt, true, AfterQuestion::kKilled},
        OutsideEndCase {"DisplayEndKeeps", TestWindowManager::kOpenbox, OutsideEnd::kDisplay,
            false, AfterQuestion::kKilled},
        OutsideEndCase {"DisplayEndOverTheChooserKeepsUnderFluxbox", TestWindowManager::kFluxbox,
            OutsideEnd::kDisplay, true, AfterQuestion::kKilled}),
    [](const ::testing::TestParamInfo<OutsideEndCase>& info) { return info.param.name; });

// Where the keys are once the program has started, and the first drag in the Layers panel after
// a start, on a display of the test's own without a window manager and under openbox. The
// Library floats in a window of its own (it opens at a start unless it was closed), and the
// start screen comes last, over the main window.
class KovoUiStartKeys : public KovoUiPlacesUnderWindowManager,
                        public ::testing::WithParamInterface<bool> {
protected:
	TestWindowManager Manager() const override
	{
		return GetParam() ? TestWindowManager::kOpenbox : TestWindowManager::kNone;
	}

	// The settings of a start with the Library open and the start screen on or off.
	void WriteSettings(bool welcome)
	{
		std::ofstream(SettingsFile(), std::ios::binary | std::ios::trunc)
		    << "\"KovoVersion\"\t\"20220425\"\n\"AskToCopyAppFiles\"\t\"FALSE\"\n"
		    << "\"StartupFile\"\t\"NoDocument\"\n\"StyleWnd_Open\"\t\"FALSE\"\n"
		    << (welcome ? "" : "\"WelcomeScreen\"\t\"FALSE\"\n");
	}
	// The window holding the keys, as the server says.
	Window KeysHolder()
	{
		Window focus = 0;
		int revert = 0;
		XGetInputFocus(fDisplay, &focus, &revert);
		return focus;
	}
	std::string TitleOf(Window window)
	{
		std::string title = ToolOutput("DISPLAY=" + fName + " xdotool getwindowname "
		    + std::to_string(window) + " 2>/dev/null");
		while (!title.empty() && title.back() == '\n')
			title.pop_back();
		return title;
	}
	// Whether the keys come to the window and stay there a moment.
	bool KeysStayOn(Window window)
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		while (KeysHolder() != window && std::chrono::steady_clock::now() < end)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		std::this_thread::sleep_for(std::chrono::seconds(1));
		return KeysHolder() == window;
	}
	// The main window of a document, once the start-up splash (titled "Kovo Vantor") has gone.
	Window DocumentWindow(const std::string& title)
	{
		const Window main = Shown(title);
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (main != 0 && SplashShown() && std::chrono::steady_clock::now() < end)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		return main;
	}
	// The start screen (320 wide to 560 tall) closed with a click on its picture, as a
	// person closes it; false when it did not show or stayed.
	bool CloseStartScreen()
	{
		Window welcome = 0;
		int width = 0;
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (welcome == 0 && std::chrono::steady_clock::now() < end) {
			for (const auto& [window, attributes] : ShownWindows()) {
				if (KovoUiStartScreenShape(attributes.width, attributes.height)) {
					welcome = window;
					width = attributes.width;
				}
			}
			if (welcome == 0)
				std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		if (welcome == 0)
			return false;
		// Its top part, above the links, closes it.
		const std::pair<int, int> corner = SteadyCorner(welcome);
		ClickAt(corner.first + width / 2, corner.second + 100 * width / 320);
		const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (std::chrono::steady_clock::now() < gone) {
			bool shown = false;
			for (const auto& [window, attributes] : ShownWindows())
				shown = shown || window == welcome;
			if (!shown)
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		return false;
	}
};

std::string KovoUiDisplayKind(const ::testing::TestParamInfo<bool>& info)
{
	return info.param ? "UnderOpenbox" : "WithoutWindowManager";
}

INSTANTIATE_TEST_SUITE_P(
    Displays, KovoUiStartKeys, ::testing::Values(false, true), KovoUiDisplayKind);

// A start ends with the keys on the main window, not on the Library that opened just before:
// with the start screen, once a click has closed it, and without it.
TEST_P(KovoUiStartKeys, TheMainWindowHoldsTheKeysAtTheEndOfAStart)
{
	for (const bool welcome : {true, false}) {
		SCOPED_TRACE(welcome ? "with the start screen" : "without the start screen");
		WriteSettings(welcome);
		ASSERT_TRUE(Start({}));
		const Window main = MainWindow(std::chrono::seconds(60));
		ASSERT_NE(main, 0u) << Report();
		ASSERT_NE(Shown("Library"), 0u);
		if (welcome) {
			ASSERT_TRUE(CloseStartScreen()) << "the start screen did not show and close";
		}
		EXPECT_TRUE(KeysStayOn(main)) << "the keys are on \"" << TitleOf(KeysHolder()) << "\"";
		fConnection->RequestClose(main);
		ASSERT_EQ(Wait(std::chrono::seconds(60)), 0) << fErr;
	}
}

// The first drag of a Layers panel row after a start moves the layer: after a full start (the
// start screen closed with a click), and after a click on the Library's tab, which gives the
// Library the keys that the press on the row takes back while the button is down.
TEST_P(KovoUiStartKeys, TheFirstDragOfALayersRowAfterAStartMovesTheLayer)
{
	// Four top-level layers, named by their place.
	const std::string copy = fFolder.File("rows.kovoproj");
	const auto write = [&copy] {
		std::unique_ptr<KovoDoc> document = KovoDoc::CreateFromFile(KOVO_SAMPLE);
		if (document->LoadFailed())
			return false;
		while (document->CountLayers() < 4) {
			if (document->DuplicateLayer(document->Layer(0)) == nullptr)
				return false;
		}
		for (int32_t i = 0; i < document->CountLayers(); i++)
			document->Layer(i)->SetName(("Row " + std::to_string(i)).c_str());
		return document->SaveToFile(copy.c_str(), 3, "", false, nullptr, 0, false) == 0;
	};
	const auto names = [&copy] {
		std::vector<std::string> found;
		std::unique_ptr<KovoDoc> saved = KovoDoc::CreateFromFile(copy.c_str());
		for (int32_t i = 0; !saved->LoadFailed() && i < saved->CountLayers(); i++)
			found.emplace_back(saved->Layer(i)->Name());
		return found;
	};
	for (const bool welcome : {true, false}) {
		SCOPED_TRACE(welcome ? "after a full start" : "after a click on the Library's tab");
		ASSERT_TRUE(write());
		ASSERT_EQ(names(), std::vector<std::string>({"Row 0", "Row 1", "Row 2", "Row 3"}));
		WriteSettings(welcome);
		ASSERT_TRUE(Start({copy}));
		const Window main = DocumentWindow("rows.kovoproj - Kovo Vantor");
		ASSERT_NE(main, 0u) << Report();
		const Window library = Shown("Library");
		ASSERT_NE(library, 0u);
		if (welcome) {
			ASSERT_TRUE(CloseStartScreen()) << "the start screen did not show and close";
		} else {
			const std::pair<int, int> at = SteadyCorner(library);
			ClickAt(at.first + 30, at.second + 10);
			ASSERT_TRUE(KeysStayOn(library));
		}
		// The Layers panel lies along the right edge, the top row (the last layer, selected)
		// under its search bar and column headers; the rows follow a unit apart.
		const std::pair<int, int> corner = SteadyCorner(main);
		XWindowAttributes attributes {};
		ASSERT_TRUE(xtest::WindowAttributes(fDisplay, main, attributes));
		const int right = corner.first + attributes.width;
		const std::string shot = fFolder.File("rows.png");
		int rowTop = 0;
		int rowHeight = 0;
		for (int attempt = 0; attempt < 100 && rowHeight == 0; attempt++) {
			(void)ToolOutput(
			    "DISPLAY=" + fName + " import -window root " + ShellQuoted(shot) + " 2>/dev/null");
			const std::string box = ToolOutput("convert " + ShellQuoted(shot) + " -crop 280x400+"
			    + std::to_string(right - 280) + "+" + std::to_string(corner.second + 80)
			    + " +repage -fill black +opaque '#69A9A1' -format '%@' info: 2>/dev/null");
			int width = 0;
			int height = 0;
			int x = 0;
			int y = 0;
			if (std::sscanf(box.c_str(), "%dx%d+%d+%d", &width, &height, &x, &y) == 4
			    && width >= 100 && height >= 10 && height <= 40) {
				rowTop = corner.second + 80 + y;
				rowHeight = height;
			} else {
				std::this_thread::sleep_for(std::chrono::milliseconds(200));
			}
		}
		ASSERT_GT(rowHeight, 0) << "no selected row in the Layers panel: " << shot;
		const int pitch = rowHeight + 1;
		// The press on the top row, the release in the top quarter of the bottom row: the gap
		// between the two lowest rows.
		const int x = right - 140;
		const int from = rowTop + rowHeight / 2;
		const int to = rowTop + 3 * pitch + pitch / 5;
		std::string drag = "DISPLAY=" + fName + " xdotool mousemove --sync " + std::to_string(x)
		    + " " + std::to_string(from) + " sleep 0.3 mousedown 1 sleep 0.3";
		for (int y = from + 4; y < to; y += 4)
			drag += " mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.05";
		drag += " mousemove " + std::to_string(x) + " " + std::to_string(to)
		    + " sleep 0.3 mouseup 1 2>/dev/null";
		(void)ToolOutput(drag);

		// The top row (the last layer) now lies between the first two.
		const std::vector<std::string> moved = {"Row 0", "Row 3", "Row 1", "Row 2"};
		for (int attempt = 0; attempt < 5 && names() != moved; attempt++) {
			(void)ToolOutput("DISPLAY=" + fName + " xdotool windowfocus --sync "
			    + std::to_string(main) + " key ctrl+s 2>/dev/null");
			for (int look = 0; look < 15 && names() != moved; look++)
				std::this_thread::sleep_for(std::chrono::milliseconds(200));
		}
		EXPECT_EQ(names(), moved);
		fConnection->RequestClose(main);
		ASSERT_EQ(Wait(std::chrono::seconds(60)), 0) << fErr;
	}
}

// The display the program runs on goes away under it: its X server ends, as a remote or virtual
// display closes. Idle, playing or asking a question, the program ends within seconds, with a
// failure status and one line saying why, and holds on to nothing: the next start, on another
// display, runs as the first and opens its own window.
class KovoUiDisplayLoss : public KovoUiProgram {
protected:
	void SetUp() override
	{
		for (const char* tool : {"xdotool", "import", "convert", "compare"}) {
			if (!KovoUiHasTool(tool))
				KOVO_SKIP_MISSING() << tool << " is not installed (scripts/install-deps test)";
		}
		Unset("SDL_VIDEODRIVER");
		fRuntime.emplace("XDG_RUNTIME_DIR", fFolder.File("runtime"));
		// No question before the window, no start-up document, only the main window.
		std::filesystem::create_directories(std::filesystem::path(SettingsFile()).parent_path());
		std::ofstream(SettingsFile(), std::ios::binary)
		    << "\"KovoVersion\"\t\"20220425\"\n\"AskToCopyAppFiles\"\t\"FALSE\"\n"
		    << "\"WelcomeScreen\"\t\"FALSE\"\n"
		    << "\"StartupFile\"\t\"NoDocument\"\n\"StyleWnd_Open\"\t\"FALSE\"\n"
		    << "\"LibraryDockingView_Open\"\t\"FALSE\"\n";
		ASSERT_TRUE(UseNewDisplay());
	}

	void TearDown() override
	{
		// The program first: it must not see its display go once more.
		Stop();
		fDisplayName.reset();
		fScreen.Stop();
		fRuntime.reset();
	}

	// A private display (Xvfb, no window manager) for the program and this test's X tools, in
	// place of the one before; the X tools run as separate programs, so that no connection of
	// this process is there when the display goes.
	bool UseNewDisplay()
	{
		fDisplayName.reset();
		const std::string failed = fScreen.Start(false);
		EXPECT_EQ(failed, "");
		if (!failed.empty())
			return false;
		fDisplayName.emplace("DISPLAY", fScreen.Name());
		fEnvironment["DISPLAY"] = fScreen.Name();
		return true;
	}

	// A screenshot of the whole display.
	std::string Shot()
	{
		const std::string path = fFolder.File("shot" + std::to_string(fShots++) + ".png");
		(void)ToolOutput("import -window root " + ShellQuoted(path) + " 2>/dev/null");
		return path;
	}

	// Takes the display away under the running program, which must end within the time: its
	// exit status then, or nothing when it ran on (it is killed then). Once the program has
	// said that it lost the display, and it still runs, reported is called.
	std::optional<int> LoseTheDisplay(
	    std::chrono::seconds limit, const std::function<void()>& reported)
	{
		fScreen.Stop();
		const auto end = std::chrono::steady_clock::now() + limit;
		bool told = !reported;
		int status = 0;
		while (waitpid(fChild, &status, WNOHANG) != fChild) {
			if (std::chrono::steady_clock::now() > end) {
				Stop();
				return std::nullopt;
			}
			if (!told
			    && FileText(fFolder.File("stderr.txt")).find(kLostDisplay) != std::string::npos) {
				told = true;
				reported();
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		fChild = 0;
		fErr = FileText(fFolder.File("stderr.txt"));
		return status;
	}

	// The program ended at once, as it should on a lost display; reported as LoseTheDisplay
	// has it.
	void ExpectEndedForTheLostDisplay(const std::function<void()>& reported = {})
	{
		const std::string display = fScreen.Name();
		const std::optional<int> status = LoseTheDisplay(std::chrono::seconds(20), reported);
		ASSERT_TRUE(status.has_value())
		    << "the program still ran 20 seconds after its display went\n" << fErr;
		ASSERT_TRUE(WIFEXITED(*status))
		    << "the program ended by signal " << WTERMSIG(*status) << "\n" << fErr;
		EXPECT_EQ(WEXITSTATUS(*status), vdp::kDisplayLostExitStatus) << fErr;
		// One line of its own; Xlib's own report would say it went through exit().
		const std::string reason
		    = std::string("kovo: ") + kLostDisplay + " \"" + display + "\"; ending.\n";
		const size_t at = fErr.find(reason);
		EXPECT_NE(at, std::string::npos) << fErr;
		EXPECT_EQ(fErr.find(reason, at + 1), std::string::npos) << fErr;
		EXPECT_EQ(fErr.find("X connection to"), std::string::npos) << fErr;
		EXPECT_EQ(fErr.find("XIO:"), std::string::npos) << fErr;
	}

	// On a display of its own, the next start runs as the first: it opens a window and stays.
	Window ExpectTheNextStartOpensItsWindow(const std::string& title = "Kovo Vantor")
	{
		if (!UseNewDisplay())
			return 0;
		EXPECT_TRUE(Start({}));
		const Window window = KovoUiFindWindow(fChild, title, std::chrono::seconds(60));
		EXPECT_NE(window, 0u) << Report();
		EXPECT_EQ(waitpid(fChild, nullptr, WNOHANG), 0) << "the next start ended";
		return window;
	}

	// The program started with a script that saves its new document as the file and then
	// changes it; its main window, titled after the file, or 0.
	Window StartWithAChangedDocument(const std::string& saved)
	{
		const std::string changed = fFolder.File("changed.txt");
		const std::string script = WriteChangingScript(saved, "AddedBeforeTheLoss", changed);
		if (!Start({script}))
			return 0;
		for (int attempt = 0; attempt < 600 && !std::filesystem::exists(changed); attempt++)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		EXPECT_TRUE(std::filesystem::exists(changed)) << FileText(fFolder.File("stderr.txt"));
		const std::string title
		    = std::filesystem::path(saved).filename().string() + " - Kovo Vantor";
		const Window window = KovoUiFindWindow(fChild, title, std::chrono::seconds(60));
		EXPECT_NE(window, 0u) << Report();
		return window;
	}

	std::string AutosaveFolder() const
	{
		return std::filesystem::path(SettingsFile()).parent_path().string() + "/Autosave";
	}

	// The names of the files in the autosave folder that begin so, sorted.
	std::vector<std::string> AutosaveFolderFiles(const std::string& prefix) const
	{
		std::vector<std::string> names;
		std::error_code ignored;
		for (const auto& entry : std::filesystem::directory_iterator(AutosaveFolder(), ignored)) {
			const std::string name = entry.path().filename().string();
			if (entry.is_regular_file(ignored) && name.rfind(prefix, 0) == 0)
				names.push_back(name);
		}
		std::sort(names.begin(), names.end());
		return names;
	}

	// The finished autosave copies, named as the window names them; a save under way writes
	// a temporary file first ("saving_...").
	std::vector<std::string> AutosaveCopies() const { return AutosaveFolderFiles("Autosave_"); }
	std::vector<std::string> SaveTemporaries() const { return AutosaveFolderFiles("saving_"); }

	// Waits for the first autosave copy, which comes half a minute after the document changed.
	bool WaitForAnAutosaveCopy()
	{
		const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(120);
		while (AutosaveCopies().empty() && std::chrono::steady_clock::now() < due)
			std::this_thread::sleep_for(std::chrono::milliseconds(200));
		return !AutosaveCopies().empty();
	}

	// On a display of its own, the next start asks whether to recover the copy; Return says yes.
	// The recovered document's window, or 0.
	Window ExpectTheNextStartRecoversTheCopy()
	{
		if (!UseNewDisplay())
			return 0;
		EXPECT_TRUE(Start({}));
		const Window recovered = KovoUiAnswerUntilShown(
		    fChild, "Recovered File[.]kovo - Kovo Vantor", std::chrono::seconds(90));
		EXPECT_NE(recovered, 0u) << Report();
		return recovered;
	}

	static constexpr const char* kLostDisplay = "lost the connection to the X display";

	std::optional<ScopedEnvironment> fRuntime;
	std::optional<ScopedEnvironment> fDisplayName;
	PrivateDisplay fScreen;
	int fShots = 0;
};

TEST_F(KovoUiDisplayLoss, IdleTheProgramEndsAndTheNextStartIsTheFirst)
{
	ASSERT_TRUE(Start({}));
	ASSERT_NE(KovoUiFindWindow(fChild, "Kovo Vantor", std::chrono::seconds(60)), 0u)
	    << FileText(fFolder.File("stderr.txt"));
	const std::string socket
	    = fFolder.File("runtime") + "/kovo-instances/13.5.4KovoVantor.KovoMainWnd.sock";
	const auto listening = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < listening)
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	ASSERT_TRUE(std::filesystem::exists(socket));
	ExpectEndedForTheLostDisplay();
	// Its socket stays behind, as after a crash, and nobody answers on it.
	EXPECT_FALSE(vdp::InstanceReceiverAnswers("13.5.4KovoVantor.KovoMainWnd", 500));

	const Window window = ExpectTheNextStartOpensItsWindow();
	ASSERT_NE(window, 0u);
	// A third start hands its document to the new window, not to the one that went.
	const pid_t second = fChild;
	const auto listened = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (!vdp::InstanceReceiverAnswers("13.5.4KovoVantor.KovoMainWnd", 500)
	    && std::chrono::steady_clock::now() < listened)
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	fChild = 0;
	EXPECT_EQ(Run({KOVO_SAMPLE}), 0) << fErr;
	fChild = second;
	EXPECT_EQ(KovoUiFindWindow(second, "sample.kovoproj - Kovo Vantor", std::chrono::seconds(60)),
	    window);
}

TEST_F(KovoUiDisplayLoss, WhilePlayingTheProgramEndsAndTheNextStartIsTheFirst)
{
	ASSERT_TRUE(Start({KOVO_SAMPLE}));
	const Window window
	    = KovoUiFindWindow(fChild, "sample.kovoproj - Kovo Vantor", std::chrono::seconds(60));
	ASSERT_NE(window, 0u) << Report();
	// The view is drawn (the arm's orange shows) before the space bar plays it.
	bool drawn = false;
	for (int attempt = 0; attempt < 100 && !drawn; attempt++) {
		drawn = ToolOutput("convert " + ShellQuoted(Shot()) + " -unique-colors txt:- 2>/dev/null")
		            .find("#DC6E28")
		    != std::string::npos;
		if (!drawn)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	ASSERT_TRUE(drawn);
	const std::string id = std::to_string(window);
	(void)ToolOutput("xdotool windowfocus --sync " + id + " key space 2>/dev/null");
	bool playing = false;
	for (int attempt = 0; attempt < 50 && !playing; attempt++) {
		const std::string before = Shot();
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		const std::string count = ToolOutput("compare -metric AE " + ShellQuoted(before) + " "
		    + ShellQuoted(Shot()) + " null: 2>&1");
		playing = std::atol(count.c_str()) > 100;
	}
	ASSERT_TRUE(playing) << "the space bar did not play the sample";
	ExpectEndedForTheLostDisplay();
	(void)ExpectTheNextStartOpensItsWindow();
}

// A changed document and the question whether to save it, asked at a log-out, open as the display
// goes: the program ends all the same, and its autosaved copy stays for the next start, which
// offers to recover it.
TEST_F(KovoUiDisplayLoss, WithTheSaveQuestionOpenTheProgramEndsAndTheNextStartOffersTheCopy)
{
	const std::string saved = fFolder.File("lost.kovoproj");
	ASSERT_NE(StartWithAChangedDocument(saved), 0u);
	ASSERT_TRUE(WaitForAnAutosaveCopy()) << "no autosave copy in " << AutosaveFolder();
	// A log-out's termination asks whether to save it.
	ASSERT_EQ(kill(fChild, SIGTERM), 0);
	bool asked = false;
	for (int attempt = 0; attempt < 300 && !asked; attempt++) {
		asked = KovoUiShownWindows(fChild).size() > 1;
		if (!asked)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	ASSERT_TRUE(asked) << "no save question";
	ExpectEndedForTheLostDisplay();
	EXPECT_FALSE(AutosaveCopies().empty()) << "the autosave copy went with the program";
	EXPECT_EQ(FileText(saved).find("AddedBeforeTheLoss"), std::string::npos);
	(void)ExpectTheNextStartRecoversTheCopy();
}

// The display goes while the autosave writes its copy, held between its write and its rename
// as on a slow disk: the program says why it ends, lets the copy be put in place, then ends.
// The next start offers the copy, and no temporary file of the save stays behind.
TEST_F(KovoUiDisplayLoss, WhileAnAutosaveWritesItsCopyIsPutInPlaceBeforeTheProgramEnds)
{
	const std::string hold = fFolder.File("hold");
	std::filesystem::create_directory(hold);
	fEnvironment["LD_PRELOAD"] = KOVO_AUTOSAVE_HOLD;
	fEnvironment["KOVO_TEST_RENAME_HOLD"] = hold;
	// In sanitizer builds the held rename comes before the sanitizer's own library.
	const char* sanitizer = std::getenv("ASAN_OPTIONS");
	fEnvironment["ASAN_OPTIONS"]
	    = std::string(sanitizer != nullptr ? sanitizer : "") + ":verify_asan_link_order=0";
	ASSERT_NE(StartWithAChangedDocument(fFolder.File("held.kovoproj")), 0u);
	const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(120);
	while (!std::filesystem::exists(hold + "/held") && std::chrono::steady_clock::now() < due)
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	ASSERT_TRUE(std::filesystem::exists(hold + "/held")) << "no autosave came to its rename\n"
	                                                     << Report();
	EXPECT_TRUE(AutosaveCopies().empty());
	EXPECT_EQ(SaveTemporaries().size(), 1u);

	ExpectEndedForTheLostDisplay([&] { std::ofstream(hold + "/release") << "go"; });
	EXPECT_EQ(AutosaveCopies().size(), 1u) << "the autosave copy was cut short";
	EXPECT_EQ(SaveTemporaries(), std::vector<std::string> {});

	Unset("LD_PRELOAD");
	Unset("KOVO_TEST_RENAME_HOLD");
	(void)ExpectTheNextStartRecoversTheCopy();
	EXPECT_EQ(SaveTemporaries(), std::vector<std::string> {});
}

// A second start while a first run holds the instance lock, the first run played by the test:
// it holds the lock and, when asked to, listens where the main window would.
class KovoSecondStart : public KovoUiProgram {
protected:
	void SetUp() override
	{
		fRuntime.emplace("XDG_RUNTIME_DIR", fFolder.File("runtime"));
		bool held = false;
		fLock = vdp::NewNamedMutex("13.5.4KovoVantor", &held);
		ASSERT_FALSE(held);
		fPump.BindToCurrentThread();
		Unset("DISPLAY");
		Unset("WAYLAND_DISPLAY");
	}
	void TearDown() override
	{
		fReceiver.reset();
		(void)vdp::CloseHandle(fLock);
		fRuntime.reset();
	}
	// By default where the program's main window listens.
	void Listen(const char* endpoint = "13.5.4KovoVantor.KovoMainWnd")
	{
		vdp::InstanceReceiverOptions options;
		options.marker = kInstanceMessageMarker;
		options.pump = &fPump;
		fReceiver = vdp::InstanceReceiver::Listen(endpoint,
		    std::move(options), [this](const std::string& text) { fTexts.push_back(text); });
		ASSERT_NE(fReceiver, nullptr);
	}
	void PumpFor(std::chrono::milliseconds time)
	{
		const auto end = std::chrono::steady_clock::now() + time;
		while (std::chrono::steady_clock::now() < end)
			fPump.PumpOne(false);
	}

	std::optional<ScopedEnvironment> fRuntime;
	uint64_t fLock = 0;
	vdp::MessagePump fPump;
	std::unique_ptr<vdp::InstanceReceiver> fReceiver;
	std::vector<std::string> fTexts;
};

TEST_F(KovoSecondStart, HandsItsExistingDocumentsToTheRunningWindowAndEnds)
{
	Listen();
	const std::string document = fFolder.Write("a.kovo", "x");
	const auto start = std::chrono::steady_clock::now();
	ASSERT_TRUE(Start({document, fFolder.File("missing.kovo")}));
	// The test's own pump stands for the running window meanwhile.
	int status = -1;
	std::thread waiter([&] { status = Wait(std::chrono::seconds(30)); });
	while (fTexts.empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
		fPump.PumpOne(false);
	waiter.join();
	EXPECT_EQ(status, 0) << fErr;
	ASSERT_EQ(fTexts.size(), 1u);
	EXPECT_EQ(fTexts[0], std::string(kInstanceMessageMarker) + "\t" + document);
}

TEST_F(KovoSecondStart, WithoutDocumentsSendsNothingAndEnds)
{
	Listen();
	const std::string missing = fFolder.File("missing.kovo");
	const std::string folder = fFolder.Folder("a folder");
	// Only paths that name no file: each is named and the start fails.
	EXPECT_EQ(Run({missing, folder}), 1) << fErr;
	EXPECT_NE(fErr.find("no such file: " + missing), std::string::npos) << fErr;
	EXPECT_NE(fErr.find(folder + ": It is a folder."), std::string::npos) << fErr;
	EXPECT_EQ(fErr.find("no such file: " + folder), std::string::npos) << fErr;
	PumpFor(std::chrono::milliseconds(100));
	EXPECT_TRUE(fTexts.empty());
}

// A second exporter or batch export start given a folder named like a document says it is a
// folder, as opening one does, and hands over the document beside it.
TEST_F(KovoSecondStart, AnExportStartSaysAFolderNamedLikeADocumentIsAFolder)
{
	struct Case {
		const char* modeSwitch;
		const char* endpoint;
	};
	const Case cases[] = {{"-exporter", "13.5.4KovoVantor.KovoExporterWnd"},
	    {"-batchexport", "13.5.4KovoVantor.KovoBatchExportWnd"}};
	// The export windows' run holds a lock of its own.
	bool held = false;
	const uint64_t exportLock = vdp::NewNamedMutex("13.5.4ExporterQueue", &held);
	ASSERT_FALSE(held);
	const std::string folder = fFolder.Folder("scene.kovoproj");
	const std::string document = fFolder.Write("other.kovoproj", "x");
	for (const Case& c : cases) {
		SCOPED_TRACE(c.modeSwitch);
		fTexts.clear();
		Listen(c.endpoint);
		EXPECT_EQ(Run({c.modeSwitch, folder}), 1) << fErr;
		EXPECT_NE(fErr.find(folder + ": It is a folder."), std::string::npos) << fErr;
		EXPECT_EQ(fErr.find("no such file"), std::string::npos) << fErr;
		PumpFor(std::chrono::milliseconds(100));
		EXPECT_TRUE(fTexts.empty());

		const auto start = std::chrono::steady_clock::now();
		ASSERT_TRUE(Start({c.modeSwitch, folder, document}));
		int status = -1;
		std::thread waiter([&] { status = Wait(std::chrono::seconds(30)); });
		while (fTexts.empty()
		    && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
			fPump.PumpOne(false);
		waiter.join();
		EXPECT_EQ(status, 0) << fErr;
		EXPECT_NE(fErr.find(folder + ": It is a folder."), std::string::npos) << fErr;
		ASSERT_EQ(fTexts.size(), 1u);
		EXPECT_EQ(fTexts[0], std::string(kInstanceMessageMarker) + "\t" + document);
		fReceiver.reset();
	}
	(void)vdp::CloseHandle(exportLock);
}

TEST_F(KovoSecondStart, AHeldLockWithoutAWindowLetsTheStartGoOnAsTheFirst)
{
	// A run that holds the lock but has no window listening: the interface starts all the same
	// (and here, without a display, says that it cannot).
	const int status = Run({fFolder.Write("a.kovo", "x")});
	EXPECT_EQ(status, 1) << fErr;
	EXPECT_NE(fErr.find("no display"), std::string::npos) << fErr;
}

// ---- Saving from a script, and the saved file opened and rendered ----

TEST_F(KovoUiOnDisplay, AScriptSavesAsThenQuitsAndTheFileOpensTitledAndRenders)
{
	const std::string saved = fFolder.File("driven.kovo");
	const std::string script = fFolder.Write("drive.lua",
	    "function KovoScript(si)\n\tsi:FileSaveAs(\"" + saved
	        + "\")\n\tsi:Quit()\nend\n");
	ASSERT_TRUE(Start({script}));
	EXPECT_EQ(Wait(std::chrono::seconds(60)), 0) << fErr;
	ASSERT_TRUE(std::filesystem::is_regular_file(saved)) << fErr;
	EXPECT_FALSE(KovoDoc::CreateFromFile(saved.c_str())->LoadFailed());

	ASSERT_TRUE(Start({saved}));
	const Window window
	    = KovoUiFindWindow(fChild, "driven.kovo - Kovo Vantor", std::chrono::seconds(60));
	ASSERT_NE(window, 0u) << Report();
	const std::string shot = fFolder.File("driven.png");
	(void)ToolOutput("import -window root " + ShellQuoted(shot) + " 2>/dev/null");
	(void)KeepShotAndClose(shot, window);

	const std::string frames = fFolder.Folder("frames");
	EXPECT_EQ(Run({"-r", saved, "-o", frames + "/frame.png", "-format", "PNG", "-start", "1",
	              "-end", "1"}),
	    0)
	    << fErr;
	EXPECT_FALSE(std::filesystem::is_empty(frames));
}

TEST_F(KovoUiOnDisplay, AScriptImportsARedPictureAndTheSavedDocumentRendersRed)
{
	const std::string picture = fFolder.File("red.png");
	ASSERT_TRUE(WriteTestPicture(picture, rgb_color {255, 0, 0, 255}));
	const std::string saved = fFolder.File("imported.kovo");
	const std::string script = fFolder.Write("drive.lua",
	    "function KovoScript(si)\n\tsi:FileImport(\"" + picture
	        + "\")\n\tsi:FileSaveAs(\"" + saved + "\")\n\tsi:Quit()\nend\n");
	ASSERT_TRUE(Start({script}));
	EXPECT_EQ(Wait(std::chrono::seconds(60)), 0) << fErr;
	ASSERT_TRUE(std::filesystem::is_regular_file(saved)) << fErr;

	const std::string frames = fFolder.Folder("frames");
	ASSERT_EQ(Run({"-r", saved, "-o", frames + "/frame.png", "-format", "PNG", "-start", "1",
	              "-end", "1"}),
	    0)
	    << fErr;
	std::string frame;
	for (const auto& entry : std::filesystem::directory_iterator(frames))
		frame = entry.path().string();
	VD_BaseImage image;
	ASSERT_EQ(LoadImageFile(frame.c_str(), &image, 0, false, nullptr, false), 0) << frame;
	VD_PixelBuffer* buffer = image.Buffer();
	buffer->EnsureRowBytes();
	int32_t red = 0;
	for (int32_t y = 0; y < image.Height(); y++) {
		const auto* row
		    = reinterpret_cast<const uint32_t*>(buffer->data + ptrdiff_t(y) * buffer->rowBytes);
		for (int32_t x = 0; x < image.Width(); x++)
			red += (row[x] & 0x00FFFFFFu) == 0x00FF0000u;
	}
	EXPECT_GT(red, 0);
}

// ---- The Style panel's swatch image ----

// The screenshot's pixels of the colour within the window's rectangle part; -1 when unreadable.
// found gets the first such pixel in reading order.
int KovoUiPixelsOf(const std::string& shot, uint32_t rgb, int left, int top, int right,
    int bottom, int& foundX, int& foundY)
{
	VD_BaseImage image;
	if (LoadImageFile(shot.c_str(), &image, 0, false, nullptr, false) != 0)
		return -1;
	VD_PixelBuffer* buffer = image.Buffer();
	buffer->EnsureRowBytes();
	int count = 0;
	foundX = foundY = -1;
	for (int y = std::max(top, 0); y <= bottom && y < image.Height(); y++) {
		const auto* row
		    = reinterpret_cast<const uint32_t*>(buffer->data + ptrdiff_t(y) * buffer->rowBytes);
		for (int x = std::max(left, 0); x <= right && x < image.Width(); x++) {
			if ((row[x] & 0x00FFFFFFu) != rgb)
				continue;
			if (count++ == 0) {
				foundX = x;
				foundY = y;
			}
		}
	}
	return count;
}

TEST_F(KovoUiOnDisplay, AColourPickedInTheStylePanelsSwatchFillsTheShapeDrawnNext)
{
	// The start-up document this time: a new one.
	std::ofstream(SettingsFile(), std::ios::binary)
	    << "\"KovoVersion\"\t\"20220425\"\n\"AskToCopyAppFiles\"\t\"FALSE\"\n"
	    << "\"WelcomeScreen\"\t\"FALSE\"\n"
	    << "\"LibraryDockingView_Open\"\t\"FALSE\"\n";
	// A green cell of the factory swatch the panel shows first.
	VD_BaseImage swatch;
	ASSERT_EQ(LoadImageFile(KOVO_SHIPPED_RESOURCES "/Support/Common/Swatches/.Default.png",
	              &swatch, 0, false, nullptr, false),
	    0);
	swatch.Buffer()->EnsureRowBytes();
	const uint32_t green = reinterpret_cast<const uint32_t*>(
	                           swatch.Buffer()->data + ptrdiff_t(28) * swatch.Buffer()->rowBytes)[68]
	    & 0x00FFFFFFu;
	ASSERT_TRUE(Start({}));
	const Placed placed = FindPlaced("Untitled.kovo - Kovo Vantor", std::chrono::seconds(60));
	ASSERT_NE(placed.id, 0u) << Report();
	const int x = placed.left;
	const int y = placed.top;
	const int right = x + placed.width - 1;
	const int bottom = y + placed.height - 1;
	const std::string shot = fFolder.File("style-swatch.png");
	// The panel docks at the right: the swatch's green shows there once it is drawn.
	int cellX = -1;
	int cellY = -1;
	for (int attempt = 0; attempt < 100 && cellX < 0; attempt++) {
		(void)ToolOutput("import -window root " + ShellQuoted(shot) + " 2>/dev/null");
		(void)KovoUiPixelsOf(shot, green, x + placed.width / 2, y, right, bottom, cellX, cellY);
		if (cellX < 0)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	ASSERT_GE(cellX, 0) << shot;
	const auto pointer = [](const std::string& what) {
		(void)ToolOutput("xdotool " + what + " 2>/dev/null");
	};
	// A click inside the cell, the shape tool's key, then a drag over the middle of the view.
	pointer("mousemove " + std::to_string(cellX + 3) + " " + std::to_string(cellY + 3)
	    + " click 1");
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	pointer("key r");
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	const int fromX = x + 360;
	const int fromY = y + 380;
	pointer("mousemove " + std::to_string(fromX) + " " + std::to_string(fromY) + " mousedown 1");
	for (int step = 1; step <= 8; step++) {
		pointer("mousemove " + std::to_string(fromX + step * 20) + " "
		    + std::to_string(fromY + step * 20));
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	pointer("mouseup 1");
	// The view left of the panel shows the new shape in the picked colour.
	int filled = 0;
	int ignoredX = 0;
	int ignoredY = 0;
	for (int attempt = 0; attempt < 100 && filled < 2000; attempt++) {
		(void)ToolOutput("import -window root " + ShellQuoted(shot) + " 2>/dev/null");
		filled = KovoUiPixelsOf(shot, green, x + 120, y + 100, x + placed.width / 2 + 100,
		    bottom - 100, ignoredX, ignoredY);
		if (filled < 2000)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	EXPECT_GE(filled, 2000) << shot;
	fDisplay.RequestClose(placed.id);
	// The new document asks to be saved: the program is ended here.
	Stop();
	if (const char* keep = std::getenv("KOVO_KEEP_SCREENSHOT"))
		std::filesystem::copy_file(shot, keep, std::filesystem::copy_options::overwrite_existing);
}

// ---- Copy and paste from a script through the internal clipboard ----

TEST_F(KovoUiOnDisplay, AScriptCopiesAndPastesThePointsOfTheNewDocument)
{
	// The window opens with its new document this time.
	std::ofstream(SettingsFile(), std::ios::binary)
	    << "\"KovoVersion\"\t\"20220425\"\n\"AskToCopyAppFiles\"\t\"FALSE\"\n"
	    << "\"WelcomeScreen\"\t\"FALSE\"\n"
	    << "\"LibraryDockingView_Open\"\t\"FALSE\"\n";
	const std::string script = fFolder.Write("drive.lua",
	    "function KovoScript(si)\n"
	    "\tlocal mesh = si:Mesh()\n"
	    "\tlocal at = VD.Vector2:new_local()\n"
	    "\tmesh:AddLonePoint(at, 0)\n"
	    "\tmesh:AppendPoint(at, 0)\n"
	    "\tmesh:AppendPoint(at, 0)\n"
	    "\tat:delete()\n"
	    "\tmesh:SelectAll()\n"
	    "\tprint(mesh:CountPoints())\n"
	    "\tsi:Copy(mesh)\n"
	    "\tsi:Paste()\n"
	    "\tprint(mesh:CountPoints())\n"
	    "\tsi:Quit()\n"
	    "end\n");
	ASSERT_TRUE(Start({script}));
	EXPECT_EQ(Wait(std::chrono::seconds(60)), 0) << fErr;
	EXPECT_EQ(FileText(fFolder.File("stdout.txt")), "3\n6\n") << fErr;
}

// ---- The Layers panel's row menu and eye column ----

// The first Layers row, found by its highlight in the panel along the window's right edge:
// "WxH+X+Y" on the screen, empty when it is not there.
std::string KovoUiLayerRowBox(const std::string& shot, int windowRight, int windowTop)
{
	const int left = windowRight - 280;
	const int top = windowTop + 80;
	const std::string box = ToolOutput("convert " + ShellQuoted(shot) + " -crop 280x400+"
	    + std::to_string(left) + "+" + std::to_string(top)
	    + " +repage -fill black +opaque '#69A9A1' -format '%@' info: 2>/dev/null");
	int width = 0;
	int height = 0;
	int x = 0;
	int y = 0;
	if (std::sscanf(box.c_str(), "%dx%d+%d+%d", &width, &height, &x, &y) != 4 || width < 100
	    || height < 10 || height > 40)
		return std::string();
	return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(left + x)
	    + "+" + std::to_string(top + y);
}

// A two-layer copy of the sample: a right click on its row opens the row menu in a pop-up
// window of its own; a click on the row's eye hides the layer and the view redraws without the
// arm; the close request then asks to save, and saving keeps the layer hidden.
TEST_F(KovoUiOnDisplay, ARightClickOpensTheLayerRowMenuAndAHiddenLayerAsksToBeSaved)
{
	const std::string copy = fFolder.Write("two.kovoproj", FileText(KOVO_SAMPLE));
	ASSERT_TRUE(Start({copy}));
	const Placed placed = FindPlaced("two.kovoproj - Kovo Vantor", std::chrono::seconds(60));
	const Window window = placed.id;
	ASSERT_NE(window, 0u) << Report();
	const std::string shot = fFolder.File("layers.png");
	std::string row;
	int armWidth = 0;
	for (int attempt = 0; attempt < 100 && (row.empty() || armWidth < 100); attempt++) {
		(void)ToolOutput("import -window root " + ShellQuoted(shot) + " 2>/dev/null");
		row = KovoUiLayerRowBox(shot, placed.left + placed.width, placed.top);
		armWidth = std::atoi(KovoUiArmBox(shot).c_str());
		if (row.empty() || armWidth < 100)
			std::this_thread::sleep_for(std::chrono::milliseconds(200));
	}
	ASSERT_FALSE(row.empty()) << shot;
	ASSERT_GE(armWidth, 100) << shot;
	int width = 0;
	int height = 0;
	int left = 0;
	int top = 0;
	ASSERT_EQ(std::sscanf(row.c_str(), "%dx%d+%d+%d", &width, &height, &left, &top), 4);
	const int middle = top + height / 2;

	// The right button on the row's name: a new pop-up window, gone again with Escape.
	const size_t windows = KovoUiShownWindows(fChild).size();
	(void)ToolOutput("xdotool mousemove --sync " + std::to_string(left + 120) + " "
	    + std::to_string(middle) + " click 3 2>/dev/null");
	size_t shown = windows;
	for (int attempt = 0; attempt < 100 && shown <= windows; attempt++) {
		shown = KovoUiShownWindows(fChild).size();
		if (shown <= windows)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	EXPECT_EQ(shown, windows + 1);
	(void)ToolOutput("xdotool key Escape 2>/dev/null");
	for (int attempt = 0; attempt < 100 && shown > windows; attempt++) {
		shown = KovoUiShownWindows(fChild).size();
		if (shown > windows)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	EXPECT_EQ(shown, windows);

	// The eye at the row's left end: the only top-level layer hides, and the arm with it.
	(void)ToolOutput("xdotool mousemove --sync " + std::to_string(left + 15) + " "
	    + std::to_string(middle) + " click 1 2>/dev/null");
	const std::string hidden = fFolder.File("hidden.png");
	bool gone = false;
	for (int attempt = 0; attempt < 100 && !gone; attempt++) {
		(void)ToolOutput("import -window root " + ShellQuoted(hidden) + " 2>/dev/null");
		// Nothing left to trim to gives a 1x1 box.
		const std::string box = KovoUiArmBox(hidden);
		gone = box.empty() || box.starts_with("1x1");
		if (!gone)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	EXPECT_TRUE(gone) << hidden;

	// The close request asks first: a question window; Return saves and the program ends.
	fDisplay.RequestClose(window);
	bool asked = false;
	for (int attempt = 0; attempt < 100 && !asked; attempt++) {
		asked = KovoUiShownWindows(fChild).size() > windows;
		if (!asked)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	ASSERT_TRUE(asked);
	for (const std::string& one : KovoUiShownWindows(fChild)) {
		if (std::strtoul(one.c_str(), nullptr, 10) != window)
			(void)ToolOutput(KovoUiKeysCommand(one, "Return") + " 2>/dev/null");
	}
	EXPECT_EQ(Wait(std::chrono::seconds(30)), 0) << fErr;
	const std::string saved = FileText(copy);
	// The saved document keeps the hidden layer (the only "visible" that can be false).
	EXPECT_NE(saved.find("\"visible\":false"), std::string::npos);
}

} // namespace

// A log-out ends the session's programs with SIGTERM: the program asks about the changed
// document first, Return saves it, and only then does the program end. Escape keeps it running
// with the change and its autosave copy.
TEST_F(KovoUiOnDisplay, ALogoutsTerminationAsksToSaveTheChangedDocumentFirst)
{
	const std::string saved = fFolder.File("logout.kovoproj");
	const std::string changed = fFolder.File("changed.txt");
	const std::string script = WriteChangingScript(saved, "AddedBeforeLogout", changed);
	ASSERT_TRUE(Start({script}));
	for (int attempt = 0; attempt < 600 && !std::filesystem::exists(changed); attempt++)
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	ASSERT_TRUE(std::filesystem::exists(changed)) << FileText(fFolder.File("stderr.txt"));
	const Window window
	    = KovoUiFindWindow(fChild, "logout.kovoproj - Kovo Vantor", std::chrono::seconds(60));
	ASSERT_NE(window, 0u) << Report();
	const std::string before = FileText(saved);
	ASSERT_EQ(before.find("AddedBeforeLogout"), std::string::npos);
	const size_t windows = KovoUiShownWindows(fChild).size();
	const auto question = [&] {
		for (int attempt = 0; attempt < 100; attempt++) {
			for (const std::string& one : KovoUiShownWindows(fChild)) {
				if (std::strtoul(one.c_str(), nullptr, 10) != window)
					return one;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		return std::string();
	};

	// Escape answers Cancel: the session end is refused and nothing is lost.
	ASSERT_EQ(kill(fChild, SIGTERM), 0);
	std::string asked = question();
	ASSERT_FALSE(asked.empty()) << FileText(fFolder.File("stderr.txt"));
	(void)ToolOutput(KovoUiKeysCommand(asked, "Escape") + " 2>/dev/null");
	for (int attempt = 0; attempt < 100 && KovoUiShownWindows(fChild).size() > windows; attempt++)
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	EXPECT_EQ(KovoUiShownWindows(fChild).size(), windows);
	EXPECT_EQ(waitpid(fChild, nullptr, WNOHANG), 0) << "the program runs on";
	EXPECT_EQ(FileText(saved), before);

	// Return saves, and the program ends as it would at its own quit.
	ASSERT_EQ(kill(fChild, SIGTERM), 0);
	asked = question();
	ASSERT_FALSE(asked.empty()) << FileText(fFolder.File("stderr.txt"));
	(void)ToolOutput(KovoUiKeysCommand(asked, "Return") + " 2>/dev/null");
	EXPECT_EQ(Wait(std::chrono::seconds(30)), 0) << fErr;
	EXPECT_NE(FileText(saved).find("AddedBeforeLogout"), std::string::npos);
}

// Without a stored choice the Library opens at the start, floating in a window of its own beside
// the main window, and quitting remembers it as open.
TEST_F(KovoUiOnDisplay, TheLibraryOpensAtTheStartUnlessItWasClosed)
{
	std::ofstream(SettingsFile(), std::ios::binary | std::ios::trunc)
	    << "\"KovoVersion\"\t\"20220425\"\n\"AskToCopyAppFiles\"\t\"FALSE\"\n"
	    << "\"WelcomeScreen\"\t\"FALSE\"\n"
	    << "\"StartupFile\"\t\"NoDocument\"\n\"StyleWnd_Open\"\t\"FALSE\"\n";
	const std::string copy = fFolder.File("library sample.kovoproj");
	std::filesystem::copy_file(KOVO_SAMPLE, copy);
	ASSERT_TRUE(Start({copy}));
	const Placed main
	    = FindPlaced("library sample.kovoproj - Kovo Vantor", std::chrono::seconds(60));
	ASSERT_NE(main.id, 0u) << Report();
	const Placed library = FindPlaced("Library", std::chrono::seconds(30));
	ASSERT_NE(library.id, 0u) << Report();
	EXPECT_NE(library.id, main.id);
	EXPECT_GE(library.width, 280);
	const std::string shot = fFolder.File("library.png");
	(void)ToolOutput("import -window root " + ShellQuoted(shot) + " 2>/dev/null");
	const std::string settings = KeepShotAndClose(shot, main.id);
	EXPECT_NE(settings.find("\"LibraryDockingView_Open\"\t\"TRUE\"\n"), std::string::npos)
	    << settings;
}

// The Switch Selection panel remembered as open comes back at the start: a floating window of
// its own with its message (the sample's current layer is no switch layer), and the close test
// remembers it as open again.
TEST_F(KovoUiOnDisplay, TheSwitchSelectionPanelRememberedOpenFloatsWithItsMessage)
{
	std::ofstream(SettingsFile(), std::ios::binary | std::ios::app)
	    << "\"SwitchWnd_Open\"\t\"TRUE\"\n";
	const std::string copy = fFolder.File("switch sample.kovoproj");
	std::filesystem::copy_file(KOVO_SAMPLE, copy);
	ASSERT_TRUE(Start({copy}));
	const Placed main
	    = FindPlaced("switch sample.kovoproj - Kovo Vantor", std::chrono::seconds(60));
	ASSERT_NE(main.id, 0u) << Report();
	const Placed panel = FindPlaced("Switch Selection", std::chrono::seconds(30));
	ASSERT_NE(panel.id, 0u) << Report();
	EXPECT_NE(panel.id, main.id);
	EXPECT_GE(panel.width, 300);

	// The message's letters: more than the background's few colours in the panel's middle band.
	const std::string shot = fFolder.File("switch.png");
	int colours = -1;
	for (int attempt = 0; attempt < 100 && colours < 8; attempt++) {
		(void)ToolOutput("import -window root " + ShellQuoted(shot) + " 2>/dev/null");
		colours = KovoUiColourCount(shot, panel.left + 4, panel.top + panel.height / 2 - 12,
		    panel.width - 8, 24);
		if (colours < 8)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	EXPECT_GE(colours, 8) << shot;
	const std::string settings = KeepShotAndClose(shot, main.id);
	EXPECT_NE(settings.find("\"SwitchWnd_Open\"\t\"TRUE\"\n"), std::string::npos) << settings;
}

// The Keyframe panel remembered as open comes back at the start in a floating window of its own
// titled "Keyframe", and the close test remembers it as open again.
TEST_F(KovoUiOnDisplay, TheKeyframePanelRememberedOpenFloatsInItsOwnWindow)
{
	std::ofstream(SettingsFile(), std::ios::binary | std::ios::app)
	    << "\"KeyframeDlog_Open\"\t\"TRUE\"\n";
	const std::string copy = fFolder.File("keyframe sample.kovoproj");
	std::filesystem::copy_file(KOVO_SAMPLE, copy);
	ASSERT_TRUE(Start({copy}));
	const Placed main
	    = FindPlaced("keyframe sample.kovoproj - Kovo Vantor", std::chrono::seconds(60));
	ASSERT_NE(main.id, 0u) << Report();
	const Placed panel = FindPlaced("Keyframe", std::chrono::seconds(30));
	ASSERT_NE(panel.id, 0u) << Report();
	EXPECT_NE(panel.id, main.id);
	EXPECT_GE(panel.width, 100);
	EXPECT_GE(panel.height, 100);

	const std::string shot = fFolder.File("keyframe.png");
	(void)ToolOutput("import -window root " + ShellQuoted(shot) + " 2>/dev/null");
	const std::string settings = KeepShotAndClose(shot, main.id);
	EXPECT_NE(settings.find("\"KeyframeDlog_Open\"\t\"TRUE\"\n"), std::string::npos)
	    << settings;
}

TEST_F(KovoUiOnDisplay, ADoubleClickOnTheTopLayerRowOpensLayerSettingsAndItsNewNameIsSaved)
{
	// A copy of the sample with eight top-level layers.
	const std::string copy = fFolder.File("eight.kovoproj");
	{
		std::unique_ptr<KovoDoc> document = KovoDoc::CreateFromFile(KOVO_SAMPLE);
		ASSERT_FALSE(document->LoadFailed());
		while (document->CountLayers() < 8)
			ASSERT_NE(document->DuplicateLayer(document->Layer(0)), nullptr);
		ASSERT_EQ(document->SaveToFile(copy.c_str(), 3, "", false, nullptr, 0, false), 0);
	}
	const auto names = [&copy] {
		std::vector<std::string> found;
		std::unique_ptr<KovoDoc> saved = KovoDoc::CreateFromFile(copy.c_str());
		for (int32_t i = 0; !saved->LoadFailed() && i < saved->CountLayers(); i++)
			found.emplace_back(saved->Layer(i)->Name());
		return found;
	};
	ASSERT_EQ(names().size(), 8u);
	ASSERT_TRUE(Start({copy}));
	const Placed placed = FindPlaced("eight.kovoproj - Kovo Vantor", std::chrono::seconds(60));
	ASSERT_NE(placed.id, 0u) << Report();
	const std::string shot = fFolder.File("layers.png");
	bool drawn = false;
	for (int attempt = 0; attempt < 100 && !drawn; attempt++) {
		(void)ToolOutput("import -window root " + ShellQuoted(shot) + " 2>/dev/null");
		drawn = ToolOutput("convert " + ShellQuoted(shot) + " -unique-colors txt:- 2>/dev/null")
		            .find("#DC6E28")
		    != std::string::npos;
		if (!drawn)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	ASSERT_TRUE(drawn);

	// The Layers panel lies along the right edge; its top row under the search bar and the
	// column headers.
	const int x = placed.left + placed.width - 140;
	const int y = placed.top + 201;
	const auto heroSaved = [&names] {
		const std::vector<std::string> now = names();
		return now.size() == 8 && std::count(now.begin(), now.end(), "Hero") == 1;
	};
	// Other tests share the display: their windows may cover the row for a moment or take the
	// keys while the name is typed, so the whole gesture is given again while nothing was saved.
	bool saved = false;
	for (int gesture = 0; gesture < 3 && !saved; gesture++) {
		Window dialog = 0;
		for (int attempt = 0; attempt < 5 && dialog == 0; attempt++) {
			(void)ToolOutput("xdotool windowraise " + std::to_string(placed.id) + " mousemove "
			    + std::to_string(x) + " " + std::to_string(y) + " click --repeat 2 --delay 80 1");
			dialog = KovoUiFindWindow(fChild, "Layer Settings", std::chrono::seconds(8));
		}
		ASSERT_NE(dialog, 0u);
		(void)ToolOutput("xdotool type --delay 50 Hero");
		(void)ToolOutput("xdotool key Return");
		EXPECT_TRUE(KovoUiWaitForWindowCount(fChild, 1, std::chrono::seconds(20)));
		saved = KovoUiSaveWithControlS(placed.id, heroSaved);
	}
	EXPECT_TRUE(saved);
	(void)ToolOutput("import -window root " + ShellQuoted(shot) + " 2>/dev/null");
	(void)KeepShotAndClose(shot, placed.id);
}

// Draw > Insert Text as a person uses it: Control T in a new document opens the dialog, whose
// OK inserts the default text into the drawing layer, where the view shows it.
TEST_F(KovoUiOnDisplay, ControlTOpensInsertTextAndOkShowsTheDefaultTextInTheView)
{
	ASSERT_TRUE(Start({}));
	const Placed placed = FindPlaced("Kovo Vantor", std::chrono::seconds(30));
	ASSERT_NE(placed.id, 0u) << Report();
	const std::string id = std::to_string(placed.id);
	const auto key = [&](const char* name) {
		(void)ToolOutput("xdotool windowraise " + id + " windowfocus --sync " + id + " key "
		    + name + " 2>/dev/null");
	};
	Window document = 0;
	for (int attempt = 0; attempt < 5 && document == 0; attempt++) {
		key("ctrl+n");
		document = KovoUiFindWindow(fChild, "Untitled.kovo - Kovo Vantor", std::chrono::seconds(10));
	}
	ASSERT_NE(document, 0u);
	// The middle of the window above the docked Timeline, where the new document's origin
	// shows.
	const int cropWidth = placed.width / 2;
	const int cropHeight = placed.height / 4;
	const int cropX = placed.left + placed.width / 4;
	const int cropY = placed.top + placed.height / 4;
	const auto crop = [&](const std::string& shot, const std::string& name) {
		const std::string path = fFolder.File(name);
		(void)ToolOutput("convert " + ShellQuoted(shot) + " -crop " + std::to_string(cropWidth)
		    + "x" + std::to_string(cropHeight) + "+" + std::to_string(cropX) + "+"
		    + std::to_string(cropY) + " +repage " + ShellQuoted(path) + " 2>/dev/null");
		return path;
	};
	// Dark pixels in the middle: the inserted text is black.
	const auto darkPixels = [&](const std::string& part) {
		const std::string count = ToolOutput("convert " + ShellQuoted(part)
		    + " -colorspace gray -threshold 25% -negate -format '%[fx:mean*w*h]' info: 2>/dev/null");
		return count.empty() ? -1L : std::lround(std::atof(count.c_str()));
	};
	// The new document's light canvas fills the middle once the view is drawn.
	const std::string before = fFolder.File("before.png");
	long darkBefore = -1;
	for (int attempt = 0; attempt < 100; attempt++) {
		(void)ToolOutput("import -window root " + ShellQuoted(before) + " 2>/dev/null");
		darkBefore = darkPixels(crop(before, "before-middle.png"));
		if (darkBefore >= 0 && darkBefore < cropWidth * cropHeight / 20)
			break;
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	ASSERT_LT(darkBefore, cropWidth * cropHeight / 20) << before;

	Placed dialog;
	for (int attempt = 0; attempt < 5 && dialog.id == 0; attempt++) {
		key("ctrl+t");
		dialog = FindPlaced("Insert Text", std::chrono::seconds(10));
	}
	ASSERT_NE(dialog.id, 0u) << Report();
	const std::string open = fFolder.File("dialog.png");
	(void)ToolOutput("import -window root " + ShellQuoted(open) + " 2>/dev/null");
	if (const char* keep = std::getenv("KOVO_KEEP_SCREENSHOT"))
		std::filesystem::copy_file(open, std::string(keep) + ".dialog.png",
		    std::filesystem::copy_options::overwrite_existing);
	// OK is the left one of the two 64-wide buttons in the bottom right corner.
	const int okX = dialog.left + dialog.width - 8 - 64 - 8 - 32;
	const int okY = dialog.top + dialog.height - 8 - 12;
	for (int attempt = 0; attempt < 5 && KovoUiShownWindows(fChild).size() > 1; attempt++) {
		(void)ToolOutput("xdotool mousemove " + std::to_string(okX) + " " + std::to_string(okY)
		    + " click 1 2>/dev/null");
		(void)KovoUiWaitForWindowCount(fChild, 1, std::chrono::seconds(5));
	}
	ASSERT_TRUE(KovoUiWaitForWindowCount(fChild, 1, std::chrono::seconds(10))) << open;

	const std::string after = fFolder.File("after.png");
	long darkAfter = -1;
	for (int attempt = 0; attempt < 50; attempt++) {
		(void)ToolOutput("import -window root " + ShellQuoted(after) + " 2>/dev/null");
		darkAfter = darkPixels(crop(after, "after-middle.png"));
		if (darkAfter > darkBefore + 200)
			break;
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	EXPECT_GT(darkAfter, darkBefore + 200) << before << " " << after;
	if (const char* keep = std::getenv("KOVO_KEEP_SCREENSHOT"))
		std::filesystem::copy_file(after, keep, std::filesystem::copy_options::overwrite_existing);
	// The changed document would ask to be saved: the program is ended without closing.
	Stop();
}

namespace {

// Whether a layer of the tree, at any depth, has the action.
bool KovoUiHasAction(KovoLayer* layer, const char* name)
{
	if (layer == nullptr)
		return false;
	if (layer->HasAction(name))
		return true;
	if (!layer->IsGroupType())
		return false;
	auto* group = static_cast<GroupLayer*>(layer);
	for (int32_t i = 0; i < group->CountLayers(); i++) {
		if (KovoUiHasAction(group->Layer(i), name))
			return true;
	}
	return false;
}

} // namespace

TEST_F(KovoUiOnDisplay, TheActionsPanelRememberedOpenMakesAnActionThatIsSaved)
{
	std::ofstream(SettingsFile(), std::ios::binary | std::ios::app)
	    << "\"ActionWnd_Open\"\t\"TRUE\"\n";
	const std::string copy = fFolder.File("actions sample.kovoproj");
	std::filesystem::copy_file(KOVO_SAMPLE, copy);
	const auto hasWave = [&copy] {
		std::unique_ptr<KovoDoc> saved = KovoDoc::CreateFromFile(copy.c_str());
		for (int32_t i = 0; !saved->LoadFailed() && i < saved->CountLayers(); i++) {
			if (KovoUiHasAction(saved->Layer(i), "wave"))
				return true;
		}
		return false;
	};
	ASSERT_FALSE(hasWave());
	ASSERT_TRUE(Start({copy}));
	const Placed main
	    = FindPlaced("actions sample.kovoproj - Kovo Vantor", std::chrono::seconds(60));
	ASSERT_NE(main.id, 0u) << Report();
	// Opened from the Window command, the panel floats in a window of its own.
	const Placed panel = FindPlaced("Actions", std::chrono::seconds(30));
	ASSERT_NE(panel.id, 0u) << Report();
	EXPECT_NE(panel.id, main.id);

	// Its New button, the first at the top left, opens the name dialog.
	Window dialog = 0;
	for (int attempt = 0; attempt < 5 && dialog == 0; attempt++) {
		(void)ToolOutput("xdotool windowraise " + std::to_string(panel.id) + " mousemove "
		    + std::to_string(panel.left + 10) + " " + std::to_string(panel.top + 10)
		    + " click 1");
		dialog = KovoUiFindWindow(fChild, "Action Name", std::chrono::seconds(8));
	}
	ASSERT_NE(dialog, 0u);
	// The proposed name is selected: typing replaces it.
	(void)ToolOutput("xdotool type --delay 50 wave");
	(void)ToolOutput("xdotool key Return");
	EXPECT_TRUE(KovoUiWaitForWindowCount(fChild, 2, std::chrono::seconds(20)));
	// With the panel holding the keys, the main window's shortcut saves: the panel passes the
	// command keys it does not use on to its owner.
	EXPECT_TRUE(KovoUiSaveWithControlS(panel.id, hasWave));
	const std::string shot = fFolder.File("actions.png");
	(void)ToolOutput("import -window root " + ShellQuoted(shot) + " 2>/dev/null");
	const std::string settings = KeepShotAndClose(shot, main.id);
	EXPECT_NE(settings.find("\"ActionWnd_Open\"\t\"TRUE\"\n"), std::string::npos) << settings;
}

TEST_F(KovoUiOnDisplay, ADoubleClickOnANoteRowOpensItsNotePageAndTheTypedTextIsSavedWithoutQuotes)
{
	// A start script makes the document: a new note layer over the new document's layer. The
	// Style panel stays closed, so the Layers panel's rows are where the test looks.
	std::ofstream(SettingsFile(), std::ios::binary)
	    << "\"KovoVersion\"\t\"20220425\"\n\"AskToCopyAppFiles\"\t\"FALSE\"\n"
	    << "\"WelcomeScreen\"\t\"FALSE\"\n\"StyleWnd_Open\"\t\"FALSE\"\n"
	    << "\"LibraryDockingView_Open\"\t\"FALSE\"\n";
	const std::string copy = fFolder.File("note.kovo");
	const std::string script = fFolder.Write("drive.lua",
	    "function KovoScript(si)\n\tsi:CreateNewLayer(KOVO.LT_NOTE, "
	    "false)\n\tsi:FileSaveAs(\""
	        + copy + "\")\n\tsi:Quit()\nend\n");
	ASSERT_TRUE(Start({script}));
	EXPECT_EQ(Wait(std::chrono::seconds(60)), 0) << fErr;
	const auto noteText = [&copy]() -> std::string {
		std::unique_ptr<KovoDoc> saved = KovoDoc::CreateFromFile(copy.c_str());
		if (saved->LoadFailed())
			return "(unreadable)";
		for (int32_t i = 0; i < saved->CountLayers(); i++) {
			if (saved->Layer(i)->LayerType() == LT_NOTE)
				return saved->Layer(i)->Name();
		}
		return "(no note)";
	};
	const std::string before = noteText();
	ASSERT_EQ(before.find('('), std::string::npos) << before;

	ASSERT_TRUE(Start({copy}));
	const Placed placed = FindPlaced("note.kovo - Kovo Vantor", std::chrono::seconds(60));
	ASSERT_NE(placed.id, 0u) << Report();
	// The note is the top row of the Layers panel along the window's right edge: drawn once the
	// row shows its icon and name.
	const int x = placed.left + placed.width - 140;
	const int y = placed.top + 201;
	const std::string shot = fFolder.File("note.png");
	int colours = 0;
	for (int attempt = 0; attempt < 100 && colours < 8; attempt++) {
		(void)ToolOutput("import -window root " + ShellQuoted(shot) + " 2>/dev/null");
		colours = KovoUiColourCount(shot, x - 100, y - 10, 200, 20);
		if (colours < 8)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	ASSERT_GE(colours, 8) << shot;
	Window dialog = 0;
	for (int attempt = 0; attempt < 5 && dialog == 0; attempt++) {
		(void)ToolOutput("xdotool windowraise " + std::to_string(placed.id) + " mousemove "
		    + std::to_string(x) + " " + std::to_string(y) + " click --repeat 2 --delay 80 1");
		dialog = KovoUiFindWindow(fChild, "Layer Settings", std::chrono::seconds(8));
	}
	ASSERT_NE(dialog, 0u);
	// The note text has the focus with all of it selected: typing replaces it. Keys typed before
	// the dialog holds the focus go to the main window on a busy machine.
	(void)ToolOutput("xdotool windowfocus --sync " + std::to_string(dialog));
	(void)ToolOutput("xdotool type --delay 50 " + ShellQuoted("He said \"hi\""));
	(void)ToolOutput("xdotool key Return");
	EXPECT_TRUE(KovoUiWaitForWindowCount(fChild, 1, std::chrono::seconds(20)));
	EXPECT_TRUE(KovoUiSaveWithControlS(placed.id, [&noteText] { return noteText() == "He said hi"; }))
	    << noteText();
	(void)ToolOutput("import -window root " + ShellQuoted(shot) + " 2>/dev/null");
	(void)KeepShotAndClose(shot, placed.id);
}

// The start screen comes over the main window at a start while "WelcomeScreen" is on (the
// default); its "Do not show again" strip closes it for good.
TEST_F(KovoUiOnDisplay, TheWelcomeScreenShowsAtStartUntilItIsToldNotTo)
{
	std::ofstream(SettingsFile(), std::ios::binary)
	    << "\"KovoVersion\"\t\"20220425\"\n\"AskToCopyAppFiles\"\t\"FALSE\"\n"
	    << "\"StartupFile\"\t\"NoDocument\"\n\"LibraryDockingView_Open\"\t\"FALSE\"\n";
	ASSERT_TRUE(Start({}));
	const Placed main = FindPlaced("Kovo Vantor", std::chrono::seconds(60));
	ASSERT_NE(main.id, 0u) << Report();
	// The screen is the child's other shown window, as tall as 560 of its 320 wide.
	Placed welcome;
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (welcome.id == 0 && std::chrono::steady_clock::now() < end) {
		for (const std::string& shown : KovoUiShownWindows(fChild)) {
			const auto id = static_cast<Window>(std::strtoul(shown.c_str(), nullptr, 10));
			XWindowAttributes attributes {};
			if (id == main.id || !xtest::WindowAttributes(fDisplay.Get(), id, attributes))
				continue;
			if (KovoUiStartScreenShape(attributes.width, attributes.height)) {
				welcome.id = id;
				welcome.width = attributes.width;
				welcome.height = attributes.height;
				if (!xtest::ClientCorner(fDisplay.Get(), id, welcome.left, welcome.top))
					welcome.id = 0;
			}
		}
		if (welcome.id == 0)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	ASSERT_NE(welcome.id, 0u) << "no start screen";
	const std::string shot = fFolder.File("welcome.png");
	(void)ToolOutput("import -window root " + ShellQuoted(shot) + " 2>/dev/null");

	// "Do not show again" lies at (80..238, 510..538) of the picture.
	const int x = welcome.left + 100 * welcome.width / 320;
	const int y = welcome.top + 524 * welcome.height / 560;
	(void)ToolOutput("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y)
	    + " click 1 2>/dev/null");
	bool gone = false;
	for (int attempt = 0; attempt < 300 && !gone; attempt++) {
		gone = true;
		for (const std::string& shown : KovoUiShownWindows(fChild))
			gone = gone && std::strtoul(shown.c_str(), nullptr, 10) != welcome.id;
		if (!gone)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	EXPECT_TRUE(gone) << shot;
	const std::string settings = KeepShotAndClose(shot, main.id);
	EXPECT_NE(settings.find("\"WelcomeScreen\"\t\"FALSE\"\n"), std::string::npos) << settings;
}

TEST_F(KovoUiOnDisplay, ASecondBatchExportStartHandsItsDocumentToTheFirst)
{
	const std::string one = fFolder.File("one.kovoproj");
	const std::string two = fFolder.File("two.kovoproj");
	std::filesystem::copy_file(KOVO_SAMPLE, one);
	std::filesystem::copy_file(KOVO_SAMPLE, two);
	ASSERT_TRUE(Start({"-batchexport", one}));
	const pid_t first = fChild;
	const Window window = KovoUiFindWindow(first, "Kovo Batch Export", std::chrono::seconds(60));
	ASSERT_NE(window, 0u) << Report();
	// The second start finds the window's endpoint, hands over its document and ends at once.
	fChild = 0;
	ASSERT_TRUE(Start({"-batchexport", two}));
	EXPECT_EQ(Wait(std::chrono::seconds(30)), 0) << fErr;
	EXPECT_EQ(fErr.find("not available"), std::string::npos) << fErr;
	fChild = first;
	EXPECT_EQ(KovoUiShownWindows(first).size(), 1u);
	fDisplay.RequestClose(window);
	EXPECT_EQ(Wait(std::chrono::seconds(30)), 0) << fErr;
}

// ---- The panels at a first start ----

// A first start on a laptop's screen and on a larger one, under openbox and fluxbox: no panel
// sizes stored, the Kind column of the Layers panel shown.
class KovoUiPanelsAtFirstStart : public KovoUiDialogsOnLaptopScreen {
protected:
	// The program on the document (the untitled one when empty) in a window of the size it
	// chooses, once the splash has gone; 0 when it did not show.
	Window StartFresh(const std::string& document, const std::string& title)
	{
		std::ofstream(SettingsFile(), std::ios::binary | std::ios::trunc)
		    << "\"KovoVersion\"\t\"20220425\"\n\"AskToCopyAppFiles\"\t\"FALSE\"\n"
		    << "\"WelcomeScreen\"\t\"FALSE\"\n\"LibraryDockingView_Open\"\t\"FALSE\"\n"
		    << "\"NoShowLayerKindColumn\"\t\"FALSE\"\n";
		if (!Start(document.empty() ? std::vector<std::string> {} : std::vector {document}))
			return 0;
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (std::chrono::steady_clock::now() < end) {
			const auto shown = ShownWindows(title);
			if (!shown.empty() && !SplashShown())
				return shown.front().first;
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		return 0;
	}
	// What the window covers of the screen once placed: its client area and the decorations
	// the manager puts around it (_NET_FRAME_EXTENTS: a title bar may stand outside the frame
	// window, as fluxbox's does), left, top, right, bottom inclusive.
	bool DecoratedRect(Window window, std::vector<int>& rect)
	{
		const std::pair<int, int> corner = SteadyCorner(window);
		XWindowAttributes attributes {};
		if (corner.first < -1 || !xtest::WindowAttributes(fDisplay, window, attributes))
			return false;
		long extents[4] = {0, 0, 0, 0};
		(void)xtest::CardinalProperty(fDisplay, window, "_NET_FRAME_EXTENTS", extents, 4);
		std::vector<int> frame;
		if (!FrameRect(window, frame))
			return false;
		rect = {std::min(frame[0], corner.first - int(extents[0])),
		    std::min(frame[1], corner.second - int(extents[2])),
		    std::max(frame[2], corner.first + attributes.width - 1 + int(extents[1])),
		    std::max(frame[3], corner.second + attributes.height - 1 + int(extents[3]))};
		return true;
	}
	// The view that holds the keys: the box its red outline draws (left, top, right, bottom);
	// -1 where no outline was found.
	static std::vector<int> ViewBox(const Raster& now)
	{
		std::vector<int> box = {-1, -1, ViewRightEdge(now), -1};
		const int middle = box[2] - 20;
		for (int y = 0; middle > 0 && y < now.height; y++) {
			if (Reddish(now.At(middle, y))) {
				box[1] = box[1] < 0 ? y : box[1];
				box[3] = y;
			}
		}
		for (int x = 0; box[1] >= 0 && x < box[2] && box[0] < 0; x++) {
			if (Reddish(now.At(x, (box[1] + box[3]) / 2)))
				box[0] = x;
		}
		return box;
	}
	// How many pixels inside the view's outline match; -1 without an outline of some height.
	static long PixelsInView(const Raster& now, const std::function<bool(const uint8_t*)>& matches)
	{
		const std::vector<int> box = ViewBox(now);
		if (box[0] < 0 || box[3] - box[1] < 50)
			return -1;
		long count = 0;
		for (int y = box[1] + 2; y < box[3] - 1; y++) {
			for (int x = box[0] + 2; x < box[2] - 1; x++)
				count += matches(now.At(x, y)) ? 1 : 0;
		}
		return count;
	}
};

// The Layers panel's selected row right of the view: the rows of its highlight (the theme's
// #69A9A1) and the highlight's right end. A text cut by the panel's edge reaches that end; a
// whole one stops short of it.
TEST_P(KovoUiPanelsAtFirstStart, TheLayersPanelShowsItsKindColumnWhole)
{
	const Window main = StartFresh("", "Untitled.kovo - Kovo Vantor");
	ASSERT_NE(main, 0u) << Report();
	const uint8_t highlight[3] = {0x69, 0xA9, 0xA1};
	int edge = -1;
	int top = -1;
	int bottom = -1;
	int right = -1;
	const auto findRow = [&](const Raster& now) {
		edge = ViewRightEdge(now);
		top = bottom = right = -1;
		if (edge < 0)
			return false;
		for (int y = now.height / 2; y < now.height; y++) {
			int run = 0;
			int end = -1;
			for (int x = edge + 1; x < now.width; x++) {
				if (Distance(now.At(x, y), highlight) <= 24) {
					run++;
					end = x;
				}
			}
			if (run >= 100) {
				top = top < 0 ? y : top;
				bottom = y;
				right = std::max(right, end);
			} else if (top >= 0) {
				break;
			}
		}
		return bottom - top >= 10;
	};
	const Raster screen = ScreenShowing(main, "first_start", findRow, std::chrono::seconds(30));
	ASSERT_TRUE(findRow(screen)) << "no selected Layers row seen right of the view";
	// The row's texts are dark on the highlight: the rightmost of them.
	int ink = -1;
	for (int y = top + 2; y <= bottom - 2; y++) {
		for (int x = edge + 1; x <= right; x++) {
			const uint8_t* pixel = screen.At(x, y);
			if (std::max({pixel[0], pixel[1], pixel[2]}) < 60)
				ink = std::max(ink, x);
		}
	}
	ASSERT_GT(ink, edge) << "no text on the selected row";
	EXPECT_LT(ink, right - 4) << "the row's last text runs to the panel's edge";
	ASSERT_FALSE(Ended().has_value()) << Report();
	Stop();
}

// A document with text, a picture filling its frame, a movie and a sound, opened at a first
// start; Export Animation, Preview and Insert Object (File > Import > Kovo Object, the chooser
// answering with another document) opened and closed one after another as a person does. While
// each is open, where it opened and once dragged below the view, the view shows what it showed
// before wherever the window does not cover it.
TEST_P(KovoUiPanelsAtFirstStart, TheViewKeepsItsPictureWhileEachMediaWindowIsOpen)
{
	for (const char* tool : {"ffmpeg", "convert"}) {
		if (!KovoUiHasTool(tool))
			KOVO_SKIP_MISSING() << tool << " is not installed (scripts/install-deps test)";
	}
	const std::string picture = fFolder.File("frame.png");
	(void)ToolOutput("convert -size 1280x720 gradient:red-blue -fill yellow -draw "
	                 "'circle 200,360 200,200' "
	    + ShellQuoted(picture) + " 2>/dev/null");
	const std::string movie = fFolder.File("bars.mp4");
	(void)ToolOutput("ffmpeg -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=24 -t 2 "
	                 "-pix_fmt yuv420p "
	    + ShellQuoted(movie) + " 2>/dev/null");
	ASSERT_TRUE(
	    std::filesystem::is_regular_file(picture) && std::filesystem::is_regular_file(movie));
	const std::string sound = fFolder.File("tone.wav");
	std::vector<int16_t> samples(8000);
	for (size_t i = 0; i < samples.size(); i++)
		samples[i] = (i / 9) % 2 != 0 ? 8000 : -8000;
	ASSERT_TRUE(WriteWav16(sound, 1, 8000, samples));
	const std::string path = fFolder.File("media.kovoproj");
	{
		std::unique_ptr<KovoDoc> document = KovoDoc::CreateFromFile(KOVO_SAMPLE);
		ASSERT_FALSE(document->LoadFailed());
		for (const std::string& file : {picture, movie}) {
			auto image = std::make_unique<ImageLayer>();
			image->SetSourceImage(file.c_str());
			image->SetName(std::filesystem::path(file).filename().c_str());
			ASSERT_TRUE(document->AddLayer(std::move(image)));
		}
		auto audio = std::make_unique<AudioLayer>();
		(void)audio->SetAudioFile(sound.c_str(), false, true, nullptr);
		ASSERT_TRUE(document->AddLayer(std::move(audio)));
		auto text = std::make_unique<TextLayer>();
		InsertTextParams params = text->GetTextSettings();
		params.Text.Set("Kovo");
		text->SetTextParams(&params);
		ASSERT_TRUE(document->AddLayer(std::move(text)));
		ASSERT_EQ(document->SaveToFile(path.c_str(), 3, "", false, nullptr, 0, false), 0);
	}
	// The chooser the program starts answers with another document.
	const std::string source = fFolder.File("source.kovoproj");
	std::filesystem::copy_file(KOVO_SAMPLE, source);
	const std::string chooser = fFolder.Folder("chooser") + "/zenity";
	std::ofstream(chooser) << "#!/bin/sh\necho " << ShellQuoted(source) << "\n";
	std::filesystem::permissions(chooser, std::filesystem::perms::owner_all);
	const char* search = std::getenv("PATH");
	fEnvironment["PATH"]
	    = fFolder.File("chooser") + ":" + (search != nullptr ? search : "/usr/bin:/bin");

	const Window main = StartFresh(path, "media.kovoproj - Kovo Vantor");
	ASSERT_NE(main, 0u) << Report();
	// The picture's yellow disc, inside the frame, away from the view's outline.
	const auto showsPicture = [](const Raster& now) {
		return PixelsInView(now, [](const uint8_t* pixel) {
			return pixel[0] > 200 && pixel[1] > 200 && pixel[2] < 80;
		}) > 100;
	};
	const Raster before
	    = ScreenShowing(main, "media_before", showsPicture, std::chrono::seconds(30));
	ASSERT_TRUE(showsPicture(before)) << "the view does not show the picture";
	const std::vector<int> box = ViewBox(before);
	const std::pair<int, int> corner = ClientCorner(main);

	const auto menuItem = [&](int aboveTop, int minHeight) {
		Window menu = 0;
		XWindowAttributes shape {};
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (menu == 0 && std::chrono::steady_clock::now() < end) {
			for (const auto& [window, attributes] : ShownWindows()) {
				if (attributes.override_redirect && attributes.height > minHeight
				    && attributes.height < 2 * minHeight + 200)
					menu = window;
				if (menu == window)
					shape = attributes;
			}
			if (menu == 0)
				std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		if (menu == 0)
			return false;
		const std::pair<int, int> at = ClientCorner(menu);
		ClickAt(at.first + 60, at.second + aboveTop);
		return true;
	};
	const struct {
		const char* title;
		std::function<void()> open;
	} windows[] = {
	    {"Export Animation", [&] { Keys(main, "ctrl+e"); }},
	    {"Insert Object",
	        [&] {
		        // File > Import, the File menu's ninth group, then its second item.
		        ClickAt(corner.first + 18, corner.second + 12);
		        if (menuItem(372, 400))
			        (void)menuItem(40, 200);
	        }},
	    {"Render...done!", [&] { Keys(main, "ctrl+r"); }},
	};
	for (const auto& each : windows) {
		SCOPED_TRACE(each.title);
		Window shown = 0;
		for (int attempt = 0; attempt < 3 && shown == 0; attempt++) {
			if (attempt > 0)
				Keys(main, "Escape");
			each.open();
			const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
			while (shown == 0 && std::chrono::steady_clock::now() < end) {
				const auto found = ShownWindows(each.title);
				if (!found.empty())
					shown = found.front().first;
				else
					std::this_thread::sleep_for(std::chrono::milliseconds(100));
			}
		}
		ASSERT_NE(shown, 0u) << "it did not open; " << Report();
		// The view's pixels that the window does not cover, as they were; how many it leaves
		// uncovered.
		const auto unchangedAround = [&](const std::string& name) -> long {
			std::vector<int> frame;
			if (!DecoratedRect(shown, frame)) {
				ADD_FAILURE() << "the window went; " << Report();
				return 0;
			}
			const Raster open = ScreenNow(main, name);
			if (open.width != before.width || open.height != before.height) {
				ADD_FAILURE() << "the main window's picture is " << open.width << " x "
				              << open.height << ", " << before.width << " x " << before.height
				              << " before";
				return 0;
			}
			long uncovered = 0;
			long changed = 0;
			std::vector<int> where = {open.width, open.height, -1, -1};
			for (int y = box[1]; y <= box[3]; y++) {
				for (int x = box[0]; x <= box[2]; x++) {
					const int sx = corner.first + x;
					const int sy = corner.second + y;
					if (sx >= frame[0] && sx <= frame[2] && sy >= frame[1] && sy <= frame[3])
						continue;
					uncovered++;
					if (std::memcmp(open.At(x, y), before.At(x, y), 3) == 0)
						continue;
					changed++;
					where = {std::min(where[0], x), std::min(where[1], y), std::max(where[2], x),
					    std::max(where[3], y)};
				}
			}
			EXPECT_EQ(changed, 0)
			    << name << ": of " << uncovered << " pixels of the view left uncovered, from ("
			    << where[0] << ", " << where[1] << ") to (" << where[2] << ", " << where[3]
			    << "); the view (" << box[0] << ", " << box[1] << ") to (" << box[2] << ", "
			    << box[3] << "), the window's frame (" << frame[0] << ", " << frame[1] << ") to ("
			    << frame[2] << ", " << frame[3] << ") on the screen";
			return uncovered;
		};
		(void)unchangedAround(std::string("media_") + each.title);
		// Dragged by its title bar below the view, as a person moves a window aside to look at
		// the document: on a laptop's screen Insert Object covers the whole view where it opens.
		std::vector<int> frame;
		ASSERT_TRUE(DecoratedRect(shown, frame));
		const std::pair<int, int> client = ClientCorner(shown);
		const int grabX = (frame[0] + frame[2]) / 2;
		const int grabY = (frame[1] + client.second) / 2;
		const int below = corner.second + box[3] + 12 - frame[1];
		ASSERT_GT(client.second - frame[1], 4) << "the window has no title bar to drag";
		(void)ToolOutput("DISPLAY=" + fName + " xdotool mousemove --sync " + std::to_string(grabX)
		    + " " + std::to_string(grabY) + " mousedown 1 2>/dev/null");
		constexpr int kDragSteps = 8;
		for (int step = 1; step <= kDragSteps; step++) {
			(void)ToolOutput("DISPLAY=" + fName + " xdotool mousemove --sync "
			    + std::to_string(grabX) + " " + std::to_string(grabY + below * step / kDragSteps)
			    + " 2>/dev/null");
		}
		(void)ToolOutput("DISPLAY=" + fName + " xdotool mouseup 1 2>/dev/null");
		std::vector<int> moved = frame;
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (moved[1] - frame[1] < below / 2 && std::chrono::steady_clock::now() < end
		    && DecoratedRect(shown, moved))
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		ASSERT_GE(moved[1] - frame[1], below / 2)
		    << "the window did not follow the drag from (" << grabX << ", " << grabY << ")";
		const long viewPixels = long(box[2] - box[0] + 1) * long(box[3] - box[1] + 1);
		EXPECT_GE(unchangedAround(std::string("media_moved_") + each.title) * 2, viewPixels)
		    << "the window still covers most of the view";
		Keys(shown, "Escape");
		ASSERT_TRUE(Gone(each.title)) << Report();
		const Raster after
		    = ScreenShowing(main, std::string("media_after_") + each.title, showsPicture);
		EXPECT_TRUE(showsPicture(after)) << "the view does not show the picture again";
	}
	ASSERT_FALSE(Ended().has_value()) << Report();
	Stop();
}

// A picture that another program damages while the person works there: back in the window, the
// picture is read again, cannot be, and the warning that says so comes over the whole view (its
// frame, its outline, the picture's placeholder), never over a view cleared for a draw that the
// warning held up until it was closed.
TEST_P(KovoUiPanelsAtFirstStart, APictureDamagedMeanwhileIsToldOverTheWholeView)
{
	// A picture as large as the frame.
	const std::string picture = fFolder.File("photo.png");
	{
		InitImageFiles();
		VD_BaseImage pixels;
		ASSERT_EQ(pixels.Allocate(960, 540, 32), 0);
		pixels.Fill(rgb_color {40, 200, 40, 255});
		ASSERT_EQ(SaveImageFile(picture.c_str(), &pixels), 0);
	}
	const std::string path = fFolder.File("damaged.kovoproj");
	{
		std::unique_ptr<KovoDoc> document = KovoDoc::CreateFromFile(KOVO_SAMPLE);
		ASSERT_FALSE(document->LoadFailed());
		auto image = std::make_unique<ImageLayer>();
		image->SetSourceImage(picture.c_str());
		image->SetName("photo");
		ASSERT_TRUE(document->AddLayer(std::move(image)));
		ASSERT_EQ(document->SaveToFile(path.c_str(), 3, "", false, nullptr, 0, false), 0);
	}
	const Window main = StartFresh(path, "damaged.kovoproj - Kovo Vantor");
	ASSERT_NE(main, 0u) << Report();
	const auto showsPicture = [](const Raster& now) {
		const uint8_t green[3] = {40, 200, 40};
		return PixelsInView(now, [&](const uint8_t* pixel) { return Distance(pixel, green) <= 24; })
		    > 1000;
	};
	const Raster before
	    = ScreenShowing(main, "damaged_before", showsPicture, std::chrono::seconds(30));
	ASSERT_TRUE(showsPicture(before)) << "the view does not show the picture";
	const std::vector<int> box = ViewBox(before);
	const std::pair<int, int> corner = ClientCorner(main);

	// The other program's window takes the keys with a click, and the picture is damaged
	// meanwhile (dated a minute back, so the program has no reason to wait for the writer).
	Window other = XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), 0, 0, 320, 200, 0,
	    0, WhitePixel(fDisplay, DefaultScreen(fDisplay)));
	XStoreName(fDisplay, other, "Another program");
	XWMHints hints {};
	hints.flags = InputHint;
	hints.input = True;
	XSetWMHints(fDisplay, other, &hints);
	XMapRaised(fDisplay, other);
	XSync(fDisplay, False);
	const auto activeWindow = [&] {
		const std::vector<unsigned long> active = xtest::Property32(
		    fDisplay, DefaultRootWindow(fDisplay), "_NET_ACTIVE_WINDOW", XA_WINDOW);
		return active.empty() ? Window(0) : Window(active.front());
	};
	const auto becomesActive = [&](Window window, bool active) {
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		while ((activeWindow() == window) != active && std::chrono::steady_clock::now() < end)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		return (activeWindow() == window) == active;
	};
	const std::pair<int, int> otherCorner = SteadyCorner(other);
	ClickAt(otherCorner.first + 160, otherCorner.second + 100);
	ASSERT_TRUE(becomesActive(other, true)) << "the other window did not take the keys";
	(void)fFolder.Write("photo.png", "this is text, not a picture");
	std::filesystem::last_write_time(
	    picture, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));

	// Back in the program by a click on its status bar (the warning may take the keys at once).
	XWindowAttributes attributes {};
	ASSERT_TRUE(xtest::WindowAttributes(fDisplay, main, attributes));
	ClickAt(corner.first + attributes.width / 3, corner.second + attributes.height - 6);
	ASSERT_TRUE(becomesActive(other, false)) << "the main window did not take the keys back";
	const Window warning = Shown("Kovo Vantor");
	ASSERT_NE(warning, 0u) << "the damaged picture was not told; " << Report();
	XDestroyWindow(fDisplay, other);
	XSync(fDisplay, False);
	std::vector<int> frame;
	ASSERT_TRUE(DecoratedRect(warning, frame));
	const Raster told = ScreenNow(main, "damaged_told");
	ASSERT_EQ(told.width, before.width);
	ASSERT_EQ(told.height, before.height);
	// The view where the warning leaves it uncovered: a cleared view is one colour throughout.
	std::map<uint32_t, long> colours;
	long uncovered = 0;
	for (int y = box[1]; y <= box[3]; y++) {
		for (int x = box[0]; x <= box[2]; x++) {
			const int sx = corner.first + x;
			const int sy = corner.second + y;
			if (sx >= frame[0] && sx <= frame[2] && sy >= frame[1] && sy <= frame[3])
				continue;
			const uint8_t* pixel = told.At(x, y);
			colours[uint32_t(pixel[0]) << 16 | uint32_t(pixel[1]) << 8 | pixel[2]]++;
			uncovered++;
		}
	}
	long commonest = 0;
	for (const auto& [colour, count] : colours)
		commonest = std::max(commonest, count);
	ASSERT_GT(uncovered, 1000) << "the warning covers the whole view";
	EXPECT_GE((uncovered - commonest) * 10, uncovered)
	    << "of " << uncovered << " pixels of the view the warning leaves uncovered, " << commonest
	    << " are of one colour: the view shows nothing of the document";
	Keys(warning, "Return");
	ASSERT_TRUE(Gone("Kovo Vantor")) << Report();
	ASSERT_FALSE(Ended().has_value()) << Report();
	Stop();
}

INSTANTIATE_TEST_SUITE_P(Screens, KovoUiPanelsAtFirstStart,
    ::testing::Values(std::tuple(TestWindowManager::kOpenbox, 1280, 720),
        std::tuple(TestWindowManager::kOpenbox, 1366, 768),
        std::tuple(TestWindowManager::kOpenbox, 1920, 1080),
        std::tuple(TestWindowManager::kFluxbox, 1280, 720),
        std::tuple(TestWindowManager::kFluxbox, 1366, 768)));

// Keys typed with a slow hand: a shortcut let go of only once the dialog it opened holds the
// keys, and the key that closes a dialog let go of once the main window holds them again. The
// releases reach the server's keyboard as a hand's do, so no key stays down: the next shortcut
// (Control E, the Export Animation dialog) comes alone, and no Escape held down and repeated
// closes the menu a click on the menu bar opens.
class KovoUiShortcutReleasedInItsDialog : public KovoUiDialogsOnLaptopScreen {
protected:
	// The keys the server's keyboard holds down now, by name.
	std::vector<std::string> KeysDown()
	{
		char map[32] = {};
		XQueryKeymap(fDisplay, map);
		std::vector<std::string> down;
		for (int code = 8; code < 256; code++) {
			if ((map[code / 8] & (1 << (code % 8))) == 0)
				continue;
			const KeySym symbol = XkbKeycodeToKeysym(fDisplay, KeyCode(code), 0, 0);
			const char* name = symbol != NoSymbol ? XKeysymToString(symbol) : nullptr;
			down.push_back(name != nullptr ? name : std::to_string(code));
		}
		return down;
	}
	// Waits until the server's keyboard holds no key down; the keys still down otherwise.
	std::vector<std::string> KeysStillDown()
	{
		std::vector<std::string> down = KeysDown();
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (!down.empty() && std::chrono::steady_clock::now() < end) {
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
			down = KeysDown();
		}
		return down;
	}
	static std::string Named(const std::vector<std::string>& keys)
	{
		std::string text;
		for (const std::string& key : keys)
			text += (text.empty() ? "" : ", ") + key;
		return text;
	}
};

TEST_P(KovoUiShortcutReleasedInItsDialog, NoKeyStaysDownAndTheNextShortcutComesAlone)
{
	Window main = 0;
	ASSERT_NO_FATAL_FAILURE(StartUntitled(main));
	// Each key event half a second after the one before: the dialog shows and takes the keys
	// while Control, Shift and G are still down.
	Keys(main, "--delay 1000 ctrl+shift+g");
	const Window grid = Shown("Grid Settings");
	ASSERT_NE(grid, 0u) << Report();
	std::vector<std::string> down = KeysStillDown();
	EXPECT_TRUE(down.empty()) << "held down after the shortcut: " << Named(down);
	// Return, the dialog's OK, closes it and gives the keys back to the main window before it
	// is let go of.
	Keys(grid, "--delay 1000 Return");
	ASSERT_TRUE(Gone("Grid Settings")) << Report();
	down = KeysStillDown();
	EXPECT_TRUE(down.empty()) << "held down after the dialog's Return: " << Named(down);
	Keys(main, "ctrl+e");
	const Window exporting = Shown("Export Animation");
	ASSERT_NE(exporting, 0u) << "Control E did not open the export; held down: "
	                         << Named(KeysDown()) << "; " << Report();
	Keys(exporting, "Escape");
	ASSERT_TRUE(Gone("Export Animation")) << Report();
	ASSERT_FALSE(Ended().has_value()) << Report();
	Stop();
}

TEST_P(KovoUiShortcutReleasedInItsDialog, AfterEscapeClosesADialogTheMenuBarOpensItsMenus)
{
	Window main = 0;
	ASSERT_NO_FATAL_FAILURE(StartUntitled(main));
	Keys(main, "ctrl+e");
	const Window exporting = Shown("Export Animation");
	ASSERT_NE(exporting, 0u) << Report();
	// Let go of once the main window holds the keys again.
	Keys(exporting, "--delay 1000 Escape");
	ASSERT_TRUE(Gone("Export Animation")) << Report();
	const std::vector<std::string> down = KeysStillDown();
	EXPECT_TRUE(down.empty()) << "held down after the dialog's Escape: " << Named(down);
	// The Edit menu opens at a click on its title and stays open.
	const std::pair<int, int> corner = ClientCorner(main);
	ClickAt(corner.first + 59, corner.second + 12);
	const auto menuShown = [&] {
		for (const auto& [window, attributes] : ShownWindows()) {
			if (attributes.override_redirect && attributes.height > 150)
				return true;
		}
		return false;
	};
	// Seen at two looks in a row: a repeated Escape closes it again as soon as it shows.
	int looks = 0;
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	while (looks < 2 && std::chrono::steady_clock::now() < end) {
		looks = menuShown() ? looks + 1 : 0;
		if (looks < 2)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	EXPECT_EQ(looks, 2) << "a click on Edit opened no menu that stayed; held down: "
	                    << Named(KeysDown());
	ASSERT_FALSE(Ended().has_value()) << Report();
	Stop();
}

INSTANTIATE_TEST_SUITE_P(Managers, KovoUiShortcutReleasedInItsDialog,
    ::testing::Values(std::tuple(TestWindowManager::kOpenbox, 1280, 720),
        std::tuple(TestWindowManager::kFluxbox, 1280, 720)),
    LaptopScreenName);
