// Playing a document in the main window on a real X display with the SDL back end, as the
// program plays it: the window timer's ticks, the document views, the Tools, Style, Layers and
// Timeline panels, bars and fields drawn, and the copy to the screen. For the bundled sample and
// the reference scene (saved as a document first) it reports this process's CPU milliseconds per
// shown frame, the frames shown per second and the frames skipped per second, on the document's
// clock with "FrameSkipping" on; the X server's CPU per shown frame too when the benchmark
// started the server. Beside it, in the same run, the view's own redraw: the document brought to
// each of as many frames and the view drawn and shown, nothing else (view_ms_per_frame), and
// the ratio of the two (play_over_view). The third argument is the drawing mode: 0 with
// "DisableAllOpenGL", 1 the default, OpenGL where it is made (gl_context says whether the view
// kept a context). The machine's one-minute load average goes with each figure. BM_Scrub changes the
// frame (forward to the end, back to the start) as fast as it is asked, on a 1 ms timer, and
// reports the frame changes shown per second. BM_EmptyTick reports the CPU of a timer tick that
// finds nothing to do. The second argument is the render workers the view may draw on. Uses DISPLAY when it answers, else starts Xvfb at 1920 x 1080 on a free
// display; skips with a message without either.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "application/appprefs.h"
#include "application/kovo.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd.h"
#include "panels/layers/layerwnd.h"
#include "panels/style/stylewnd.h"
#include "panels/timeline/timelinewnd.h"
#include "panels/tools/toolwnd.h"
#include "support/benchprocesscpu.h"
#include "support/referencescene.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_framework.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_uifonts.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemsdl.h"

// Last: X's macros would clash with names in the headers above.
#include <X11/Xlib.h>

extern char** environ;

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kShownFrames = 96;
constexpr int32_t kScrubChanges = 240;
constexpr int32_t kKindProject = 3;

double ProcessCpuSeconds()
{
	timespec now {};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double Now()
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
	    .count();
}

// The X display of the run: DISPLAY when it answers, else an Xvfb of our own, stopped at exit.
class BenchDisplay {
public:
	static BenchDisplay& Shared()
	{
		static BenchDisplay display;
		return display;
	}

	// Empty when a display answers, else why not.
	const std::string& Problem() const { return fProblem; }
	// The server's process when the benchmark started it, else 0.
	pid_t ServerPid() const { return fServer; }

private:
	BenchDisplay()
	{
		if (const char* name = std::getenv("DISPLAY"); name != nullptr && name[0] != '\0') {
			if (_Answers(name))
				return;
		}
		for (int32_t number = 150; number < 200; number++) {
			const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
			const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
			if (std::filesystem::exists(socket) || std::filesystem::exists(lock))
				continue;
			if (_StartServer(number))
				return;
		}
		fProblem = "no X display: set DISPLAY or install Xvfb (scripts/install-deps test)";
	}

	~BenchDisplay()
	{
		if (fServer > 0) {
			(void)kill(fServer, SIGTERM);
			(void)waitpid(fServer, nullptr, 0);
		}
	}

	static bool _Answers(const char* name)
	{
		Display* display = XOpenDisplay(name);
		if (display == nullptr)
			return false;
		XCloseDisplay(display);
		return true;
	}

	bool _StartServer(int32_t number)
	{
		std::string name(1, ':');
		name += std::to_string(number);
		const std::string screen = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
		const char* arguments[] = {"Xvfb", name.c_str(), "-screen", "0", screen.c_str(),
		    "-nolisten", "tcp", nullptr};
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
		posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
		pid_t pid = 0;
		const int failed = posix_spawnp(
		    &pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(arguments), environ);
		posix_spawn_file_actions_destroy(&actions);
		if (failed != 0)
			return false;
		for (int32_t attempt = 0; attempt < 100; attempt++) {
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
			if (waitpid(pid, nullptr, WNOHANG) == pid)
				return false;
			if (_Answers(name.c_str())) {
				setenv("DISPLAY", name.c_str(), 1);
				fServer = pid;
				return true;
			}
		}
		(void)kill(pid, SIGTERM);
		(void)waitpid(pid, nullptr, 0);
		return false;
	}

	std::string fProblem;
	pid_t fServer = 0;
};

void Pump()
{
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
}

// The program's main window on the display, 1920 x 1080 at the screen's top left, with the
// document of the path open in it; everything goes again when it ends.
class PlayingWindow {
public:
	~PlayingWindow() { _Close(); }

	// Empty when the document shows, else why not.
	std::string Open(const std::string& document, int32_t workers, bool openGL = false)
	{
		const std::string& problem = BenchDisplay::Shared().Problem();
		if (!problem.empty())
			return problem;
		fFolder = "/tmp/kovo-playback-XXXXXX";
		if (mkdtemp(fFolder.data()) == nullptr)
			return "no temporary folder";
		setenv("XDG_CONFIG_HOME", fFolder.c_str(), 1);
		(void)RecordMainThread();
		vdp::MessagePump::Shared().BindToCurrentThread();
		InitFramework();
		UIFontMetrics metrics;
		if (ReadSystemFontMetrics(metrics))
			SetUpUIFontSlots(PlanUIFonts(nullptr, &metrics), false);
		VD_ThemeColors::SetThemeColors(0);
		setenv("SDL_VIDEODRIVER", "x11", 1);
		if (!vdp::WindowSystem::Install(std::make_unique<vdp::SdlWindowSystem>()))
			return "SDL does not start on the display";
		fInstalled = true;
		fApp = std::make_unique<Kovo>(fStatus);
		VD_ResourceImages::Folders folders;
		folders.images = VD_Path(KOVO_IMAGES_DIR);
		fImages = std::make_unique<VD_ResourceImages>(folders);
		SetCurrentResourceImages(fImages.get());
		AppPrefs().disableAllOpenGL = !openGL;
		KovoModelState::Instance().frameSkipping = true;
		KovoModelState::Instance().maxRenderThreads = workers;
		// The panels the program opens at start.
		LayerWnd::RegisterMaker();
		RegisterToolsPanel();
		RegisterStylePanel();
		TimelineWnd::RegisterMaker();
		fWindow = new KovoWnd(nullptr);
		fWindow->Show();
		fWindow->MoveTo(0, 0);
		fWindow->SetContentSize(kWidth, kHeight);
		Pump();
		fWindow->OpenFile(document.c_str(), false);
		if (!_PumpUntil([this] { return Main() != nullptr && Main()->Document() != nullptr; }))
			return "the document did not open";
		// Tools, Layers, Timeline and Style, as the program opens them after its documents.
		for (const int32_t command : {3684, 3685, 3686, 3687})
			fWindow->SendMessage(command);
		Pump();
		for (const char* panel : {"ToolWnd", "StyleWnd", "LayerWnd", "TimelineWnd"}) {
			if (Main()->DockedPalette(panel) == nullptr)
				return std::string("the window opened without its panel ") + panel;
		}
		// Time for the window to reach its size and be drawn once.
		const double settle = Now() + 0.5;
		while (Now() < settle) {
			Pump();
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return std::string();
	}

	KovoWnd* Window() const { return fWindow; }
	MainLayer* Main() const { return fWindow != nullptr ? fWindow->GetMainLayer() : nullptr; }

private:
	bool _PumpUntil(const std::function<bool()>& condition)
	{
		const double deadline = Now() + 30.0;
		while (!condition()) {
			if (Now() > deadline)
				return false;
			Pump();
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return true;
	}

	void _Close()
	{
		if (fInstalled) {
			for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows())
				vdp::NativeWindow::Destroy(window);
			Pump();
			fWindow = nullptr;
			fApp.reset();
			SetCurrentResourceImages(nullptr);
			fImages.reset();
			(void)vdp::WindowSystem::Install(nullptr);
			fInstalled = false;
		}
		std::error_code ignored;
		if (!fFolder.empty())
			std::filesystem::remove_all(fFolder, ignored);
	}

	std::string fFolder;
	bool fInstalled = false;
	int32_t fStatus = 0;
	std::unique_ptr<Kovo> fApp;
	std::unique_ptr<VD_ResourceImages> fImages;
	KovoWnd* fWindow = nullptr;
};

// The reference scene saved as a document in a folder of its own; empty when it cannot be.
std::string ReferenceSceneFile()
{
	static std::string path;
	if (!path.empty())
		return path;
	std::string folder = "/tmp/kovo-reference-XXXXXX";
	if (mkdtemp(folder.data()) == nullptr)
		return std::string();
	KovoDoc document;
	referencescene::Build(document);
	const std::string file = folder + "/reference.kovoproj";
	if (document.SaveToFile(file.c_str(), kKindProject, nullptr, false, nullptr, 0, false) != 0)
		return std::string();
	path = file;
	std::atexit([] { std::filesystem::remove_all(std::filesystem::path(path).parent_path()); });
	return path;
}

std::string DocumentOf(int64_t which)
{
	return which == 0 ? std::string(KOVO_SAMPLE) : ReferenceSceneFile();
}

// Frames the picture moved over from one shown frame to the next, a loop back included.
int32_t FramesAdvanced(int32_t before, int32_t after, int32_t first, int32_t last)
{
	if (after > before)
		return after - before;
	return (last - before) + (after - first) + 1;
}

double LoadAverage()
{
	double load[1] = {0.0};
	return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

// CPU milliseconds a frame of the view's own redraw, while the document plays (no tick comes
// meanwhile: nothing pumps): the document brought to each frame from the first and the view
// drawn and shown, as a playback tick has it done, without the panels, bars and fields. The
// frames come at the document's rate, as in playing: drawn back to back they would find the
// caches warm that a busy machine empties between two frames.
double ViewRedrawMs(MainLayer* main, int32_t first, int32_t last)
{
	KovoDoc* doc = main->Document();
	KovoView* view = main->CurrentView();
	if (view == nullptr)
		return 0.0;
	const int32_t frames = std::min(kShownFrames, last - first + 1);
	const auto period = std::chrono::duration<double>(1.0 / std::max(doc->Fps(), 1.0f));
	auto next = std::chrono::steady_clock::now();
	double cpu = 0.0;
	for (int32_t i = 0; i < frames; i++) {
		next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
		std::this_thread::sleep_until(next);
		const double cpu0 = ProcessCpuSeconds();
		doc->Refresh(first + i, true, false);
		view->Refresh();
		cpu += ProcessCpuSeconds() - cpu0;
	}
	return 1000.0 * cpu / std::max(frames, 1);
}

void BM_Play(benchmark::State& state)
{
	PlayingWindow playing;
	const std::string document = DocumentOf(state.range(0));
	const std::string problem = document.empty()
	    ? "the reference scene could not be saved"
	    : playing.Open(document, int32_t(state.range(1)), state.range(2) != 0);
	if (!problem.empty()) {
		state.SkipWithError(problem.c_str());
		return;
	}
	MainLayer* main = playing.Main();
	KovoDoc* doc = main->Document();
	const int32_t first = doc->StartFrame();
	const int32_t last = doc->EffectiveEndFrame();
	const pid_t server = BenchDisplay::Shared().ServerPid();
	for (auto _ : state) {
		main->SendMessage(MainLayer::kStopPlayback);
		Pump();
		const double cpu0 = ProcessCpuSeconds();
		const double server0 = server > 0 ? OtherProcessCpuSeconds(server) : 0.0;
		const double wall0 = Now();
		main->SendMessage(MainLayer::kPlayStop);
		int32_t shown = 0;
		int64_t advanced = 0;
		int32_t previous = doc->CurFrame();
		while (shown < kShownFrames) {
			(void)vdp::MessagePump::Shared().PumpOne(true);
			const int32_t now = doc->CurFrame();
			if (now == previous)
				continue;
			shown++;
			advanced += FramesAdvanced(previous, now, first, last);
			previous = now;
		}
		const double wall = Now() - wall0;
		const double cpu = ProcessCpuSeconds() - cpu0;
		const double serverCpu = server > 0 ? OtherProcessCpuSeconds(server) - server0 : 0.0;
		const double load = LoadAverage();
		const double viewMs = ViewRedrawMs(main, first, last);
		main->SendMessage(MainLayer::kStopPlayback);
		Pump();
		state.counters["cpu_ms_per_frame"] = 1000.0 * cpu / shown;
		state.counters["view_ms_per_frame"] = viewMs;
		state.counters["play_over_view"] = viewMs > 0.0 ? 1000.0 * cpu / shown / viewMs : 0.0;
		state.counters["load_avg"] = load;
		state.counters["gl_context"] = main->CurrentView() != nullptr && main->CurrentView()->HasContext();
		state.counters["shown_fps"] = shown / wall;
		state.counters["skipped_per_s"] = double(advanced - shown) / wall;
		if (server > 0)
			state.counters["xserver_cpu_ms_per_frame"] = 1000.0 * serverCpu / shown;
	}
	state.SetLabel(state.range(0) == 0 ? "sample" : "reference scene");
}
BENCHMARK(BM_Play)
    ->ArgNames({"document", "workers", "opengl"})
    ->Args({0, 1, 0})
    ->Args({0, 1, 1})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Args({1, 4, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_Scrub(benchmark::State& state)
{
	PlayingWindow playing;
	const std::string document = DocumentOf(state.range(0));
	const std::string problem
	    = document.empty() ? "the reference scene could not be saved" : playing.Open(document, int32_t(state.range(1)));
	if (!problem.empty()) {
		state.SkipWithError(problem.c_str());
		return;
	}
	MainLayer* main = playing.Main();
	KovoDoc* doc = main->Document();
	const int32_t first = doc->StartFrame();
	const int32_t last = doc->EffectiveEndFrame();
	for (auto _ : state) {
		int32_t changes = 0;
		int32_t step = 1;
		// A timeline drag: each tick moves the document and tells the main layer, as the
		// timeline does, from within the window's message handling.
		const int32_t timer = playing.Window()->StartTimer(0.001f, nullptr, 0,
		    [&](VD_Handler*, int32_t) {
			    if (changes >= kScrubChanges)
				    return;
			    int32_t next = doc->CurFrame() + step;
			    if (next > last || next < first) {
				    step = -step;
				    next = doc->CurFrame() + step;
			    }
			    doc->Refresh(next, true, false);
			    main->SendMessage(MainLayer::kCurrentFrameChanged);
			    changes++;
		    });
		const double cpu0 = ProcessCpuSeconds();
		const double wall0 = Now();
		while (changes < kScrubChanges)
			(void)vdp::MessagePump::Shared().PumpOne(true);
		const double wall = Now() - wall0;
		const double cpu = ProcessCpuSeconds() - cpu0;
		playing.Window()->StopTimer(timer);
		Pump();
		state.counters["shown_fps"] = changes / wall;
		state.counters["cpu_ms_per_frame"] = 1000.0 * cpu / changes;
	}
	state.SetLabel(state.range(0) == 0 ? "sample" : "reference scene");
}
BENCHMARK(BM_Scrub)
    ->ArgNames({"document", "workers"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 4})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The window timer's tick that finds nothing to do, as three of the four ticks of every frame
// played at 24 frames a second do: the sample open in the whole window with its panels, a timer
// at a quarter of a frame whose tick only counts, and the pump waiting for it as the program's
// loop does. Reports this process's CPU microseconds per tick.
void BM_EmptyTick(benchmark::State& state)
{
	constexpr int32_t kTicks = 400;
	PlayingWindow playing;
	const std::string problem = playing.Open(DocumentOf(0), 1);
	if (!problem.empty()) {
		state.SkipWithError(problem.c_str());
		return;
	}
	for (auto _ : state) {
		int32_t ticks = 0;
		const int32_t timer = playing.Window()->StartTimer(
		    0.25f / 24.0f, nullptr, 0, [&](VD_Handler*, int32_t) { ticks++; });
		const double cpu0 = ProcessCpuSeconds();
		while (ticks < kTicks)
			(void)vdp::MessagePump::Shared().PumpOne(true);
		const double cpu = ProcessCpuSeconds() - cpu0;
		playing.Window()->StopTimer(timer);
		Pump();
		state.counters["cpu_us_per_tick"] = 1e6 * cpu / kTicks;
		state.counters["load_avg"] = LoadAverage();
	}
}
BENCHMARK(BM_EmptyTick)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
