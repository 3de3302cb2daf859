#include "export/animwnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app_test_util.h"
#include "application/appprefs.h"
#include "export/animview.h"
#include "export/exportqueueworker.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/kovorendermgrbase.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_media/movies/vd_gifwriter.h"
#include "vd_media/movies/vd_moviewriter.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_platform/process/vdp_desktop.h"
#include "vd_platform/window/vdp_keepawake.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_taskbar.h"
#include "vd_platform/window/vdp_windowloop.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_widgets/controls/vd_progressbar.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_menubar.h"
#include "vd_widgets/support/widget_fixture.h"
#include "export/window_icon_check.h"
#include "mainwindow/alert_answers.h"
#include "samplescene.h"

namespace {

// A render manager that renders nothing: it reports its workers and steps until the gate opens.
class AnimWndTestManager : public KovoRenderMgrBase {
public:
	struct State {
		std::atomic<int32_t> workers {1};
		std::atomic<int32_t> steps {0};
		std::atomic<int32_t> stops {0};
		std::atomic<bool> finish {false};
		std::atomic<bool> threaded {false};
		// The render ends at its next step with this failure.
		std::atomic<bool> fail {false};
		// Each step waits for the interface thread to take a message, as a render's document
		// notifications do.
		std::atomic<VD_Wnd*> sendTo {nullptr};
	};
	explicit AnimWndTestManager(State& state)
	    : fState(state)
	{
	}
	int32_t Begin(ExportSettings* settings) override
	{
		fSettings = settings;
		return 0;
	}
	bool RenderNext() override
	{
		const int32_t step = ++fState.steps;
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
		if (VD_Wnd* target = fState.sendTo.load())
			(void)VD_Wnd::PostUserMessage(target, std::make_unique<VD_Message>(12345), true);
		fFrame = step / 10;
		if (fState.fail.load()) {
			SetFailure(Failure::kRender, "Frame 2 could not be rendered.");
			return false;
		}
		if (!fState.finish.load())
			return true;
		// The one frame a movie or GIF needs to be finished, as a render hands its writer.
		VD_BaseImage* frame = fSettings != nullptr ? fSettings->targetImage : nullptr;
		if (frame != nullptr && fSettings->movieWriter != nullptr)
			(void)fSettings->movieWriter->WriteFrame(*frame->Buffer());
		if (frame != nullptr && fSettings->gifWriter != nullptr)
			fSettings->gifWriter->AddFrame(*frame->Buffer(), 1.0f / 24.0f);
		return false;
	}
	int32_t CurrentFrame() const override { return fFrame; }
	int32_t WrittenFrame() const override { return fFrame; }
	int32_t WorkerCount() const override { return fState.workers.load(); }
	float RenderedFraction(int32_t) const override { return 0.25f; }
	float WrittenFraction() const override { return 0.5f; }
	void Stop() override
	{
		// A threaded render's stop waits for its workers, whose notifications wait for the
		// interface thread.
		if (VD_Wnd* target = fState.sendTo.load())
			(void)VD_Wnd::PostUserMessage(target, std::make_unique<VD_Message>(12345), true);
		fState.stops++;
	}

private:
	State& fState;
	ExportSettings* fSettings = nullptr;
	std::atomic<int32_t> fFrame {0};
};

// An application whose quit operation is counted.
class AnimWndTestApp : public VD_App {
public:
	AnimWndTestApp()
	    : VD_App("Kovo Test")
	{
	}
	void OnQuit() override { quits++; }
	int32_t quits = 0;
};

// Keeps the taskbar record the window leaves as it goes.
class AnimWndTestWindow : public AnimWnd {
public:
	using AnimWnd::AnimWnd;
	void WindowDestroyed() override
	{
		AnimWnd::WindowDestroyed();
		if (taskbarOut != nullptr) {
			vdp::TaskbarProgress record;
			record.state = vdp::TaskbarState::kNormal;
			record.value = -1;
			(void)vdp::TaskbarProgressOf(GetHWND(), record);
			*taskbarOut = record;
		}
		if (destroyedFlag != nullptr)
			*destroyedFlag = true;
		if (lastPreview != nullptr && FrameImage() != nullptr && FrameImage()->HasPixels())
			lastPreview->CopyFrom(*const_cast<VD_BaseImage*>(FrameImage()));
	}
	vdp::TaskbarProgress* taskbarOut = nullptr;
	bool* destroyedFlag = nullptr;
	VD_BaseImage* lastPreview = nullptr;
};

class AnimWndTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fApp = std::make_unique<AnimWndTestApp>();
		fSavedThreads = KovoModelState::Instance().maxRenderThreads;
		KovoModelState::Instance().maxRenderThreads = 64;
		AnimWnd::SetRenderManagerFactory([this](bool threaded) {
			fState.threaded = threaded;
			return std::make_unique<AnimWndTestManager>(fState);
		});
		vdp::SetDesktopOpener([this](const std::string& target) {
			opened.push_back(target);
			return true;
		});
		const char* runtime = std::getenv("XDG_RUNTIME_DIR");
		fSavedRuntime = runtime != nullptr ? runtime : "";
		setenv("XDG_RUNTIME_DIR", fFolder.Path().c_str(), 1);
		fDocument.SetShape(64, 48);
		fDocument.SetStartFrame(1);
		fDocument.SetEndFrame(3);
		fDocument.SetName("scene");
		fDocument.AddLayer(std::make_unique<GroupLayer>());
	}
	void TearDown() override
	{
		fState.finish = true;
		WidgetFixture::TearDown();
		AnimWnd::SetRenderManagerFactory(nullptr);
		vdp::SetDesktopOpener(nullptr);
		KovoModelState::Instance().maxRenderThreads = fSavedThreads;
		if (fSavedRuntime.empty())
			unsetenv("XDG_RUNTIME_DIR");
		else
			setenv("XDG_RUNTIME_DIR", fSavedRuntime.c_str(), 1);
		fApp.reset();
	}

	std::unique_ptr<ExportSettings> Settings(const char* key, const char* file)
	{
		auto settings = std::make_unique<ExportSettings>();
		settings->Reset();
		settings->outputFormat = ExportFormat::ParseKey(key);
		settings->savePath = VD_Path(fFolder.File(file).c_str());
		settings->startFrame = 1;
		settings->endFrame = 3;
		settings->enableMultithreading = true;
		settings->overwriteExistingFiles = true;
		return settings;
	}
	AnimWndTestWindow* Open(std::unique_ptr<ExportSettings> settings, bool fit = true,
	    bool standAlone = false)
	{
		auto* window = new AnimWndTestWindow(VD_Rect(100, 100, 339, 279), fDocument,
		    std::move(settings), nullptr, fit, standAlone);
		window->destroyedFlag = &fDestroyed;
		window->taskbarOut = &fLastTaskbar;
		fDestroyed = false;
		return window;
	}
	// Pumps, in real time, until the condition holds; false after a long wait.
	bool PumpUntil(const std::function<bool()>& done)
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		while (!done()) {
			if (std::chrono::steady_clock::now() > deadline)
				return false;
			Pump();
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return true;
	}
	bool Gone() const { return fDestroyed; }

	TempFolder fFolder;
	KovoDoc fDocument;
	AnimWndTestManager::State fState;
	std::unique_ptr<AnimWndTestApp> fApp;
	std::vector<std::string> opened;
	int32_t fSavedThreads = 4;
	std::string fSavedRuntime;
	bool fDestroyed = false;
	vdp::TaskbarProgress fLastTaskbar;
};

} // namespace

TEST(AnimWndSizeTest, OutputSizes)
{
	const ExportFormat png = ExportFormat::ParseKey("Image|PNG");
	const ExportFormat avi(ExportFormat::kMovie, "AVI Movie", 0);
	const ExportFormat preset = ExportFormat::ParseKey("Preset|MP4 (MPEG4-AAC)");
	const ExportFormat quickTime(ExportFormat::kMovie, "QuickTime Movie", 0);
	const struct {
		const ExportFormat* format;
		bool half;
		bool fit;
		int32_t width, height, wantWidth, wantHeight;
	} cases[] = {
	    {&png, true, true, 1281, 721, 640, 360},
	    {&avi, false, true, 1281, 721, 1284, 721},
	    {&preset, false, true, 1281, 721, 1284, 724},
	    {&quickTime, false, true, 8000, 4500, 4000, 2250},
	    // The command-line setting keeps the document's size.
	    {&png, true, false, 1281, 721, 1281, 721},
	    {&preset, false, false, 1281, 721, 1281, 721},
	};
	for (const auto& c : cases) {
		int32_t width = c.width;
		int32_t height = c.height;
		AnimWnd::OutputSize(*c.format, c.half, c.fit, width, height);
		EXPECT_EQ(width, c.wantWidth) << c.format->name.Buffer() << " " << c.width;
		EXPECT_EQ(height, c.wantHeight) << c.format->name.Buffer() << " " << c.height;
	}
	// Half the frame rate on frames 1 to 101 opens the writer for 50 frames.
	EXPECT_EQ(ExportQueueMovieFrames(1, 101, true), 50);
}

TEST(AnimWndSizeTest, FrameInWorkAreaIsTheDocumentPlusAMarginCentred)
{
	const VD_Rect area(0, 0, 1279, 999);
	const VD_Rect small = AnimWnd::FrameInWorkArea(400, 300, area);
	EXPECT_EQ(small.right - small.left + 1, 432);
	EXPECT_EQ(small.bottom - small.top + 1, 332);
	EXPECT_EQ(small.left, (1280 - 432) / 2);
	EXPECT_EQ(small.top, (1000 - 332) / 2);
	const VD_Rect large = AnimWnd::FrameInWorkArea(1920, 1080, area);
	EXPECT_EQ(large.right - large.left + 1, 1280 - 96);
	EXPECT_EQ(large.bottom - large.top + 1, 1000 - 96);
	EXPECT_EQ(large.left, 48);
	EXPECT_EQ(large.top, 48);
}

TEST_F(AnimWndTest, HalfSizeRendersTheCopyAtTheOutputSizeAndLeavesTheDocumentAlone)
{
	fDocument.SetShape(1281, 721);
	auto settings = Settings("Image|PNG", "frames");
	settings->halfSize = true;
	AnimWndTestWindow* window = Open(std::move(settings));
	EXPECT_EQ(window->FrameImage()->Width(), 640);
	EXPECT_EQ(window->FrameImage()->Height(), 360);
	EXPECT_EQ(window->DocumentCopy()->Width(), 640);
	EXPECT_EQ(window->DocumentCopy()->Height(), 360);
	EXPECT_EQ(fDocument.Width(), 1281);
	EXPECT_EQ(fDocument.Height(), 721);
	fState.finish = true;
	EXPECT_TRUE(PumpUntil([this] { return Gone(); }));
}

TEST_F(AnimWndTest, KeepsAwakeAndShowsTaskbarProgressWhileItRuns)
{
	AnimWndTestWindow* window = Open(Settings("Image|PNG", "frames"));
	EXPECT_TRUE(vdp::SystemKeptAwake());
	vdp::TaskbarProgress progress;
	ASSERT_TRUE(vdp::TaskbarProgressOf(window->GetHWND(), progress));
	EXPECT_EQ(progress.state, vdp::TaskbarState::kNormal);
	EXPECT_EQ(progress.total, 100);
	// The preview reports the progress (a quarter rendered) when it draws after a pass.
	ASSERT_TRUE(PumpUntil([&] {
		return vdp::TaskbarProgressOf(window->GetHWND(), progress) && progress.value == 25;
	}));
	EXPECT_TRUE(window->IsWorkerRunning());

	// The end of the run closes the window by itself.
	fState.finish = true;
	ASSERT_TRUE(PumpUntil([this] { return Gone(); }));
	EXPECT_TRUE(AnimWnd::LiveWindows().empty());
	EXPECT_FALSE(vdp::SystemKeptAwake());
	EXPECT_EQ(fApp->quits, 0);
	EXPECT_FALSE(vdp::QuitPending());
}

TEST_F(AnimWndTest, TaskbarEndsWithNoProgressWhenTheWindowGoes)
{
	(void)Open(Settings("Image|PNG", "frames"));
	ASSERT_TRUE(PumpUntil([this] { return fState.steps.load() > 5; }));
	fState.finish = true;
	ASSERT_TRUE(PumpUntil([this] { return Gone(); }));
	EXPECT_EQ(fLastTaskbar.state, vdp::TaskbarState::kNone);
	EXPECT_EQ(fLastTaskbar.value, 0);
	EXPECT_EQ(fLastTaskbar.total, 100);
}

TEST_F(AnimWndTest, RenderWorkersShowOneBarEachThenTheEncoderBar)
{
	fState.workers = 3;
	AnimWndTestWindow* window = Open(Settings("Image|Animated GIF", "scene.gif"));
	ASSERT_EQ(window->CountCpuBars() >= 1, true);
	EXPECT_STREQ(window->CpuBar(0)->Text().Buffer(), "CPU 1");
	ASSERT_TRUE(PumpUntil([&] { return window->CountCpuBars() == 3 && window->EncoderBar(); }));
	for (int32_t i = 0; i < 3; i++) {
		VD_ProgressBar* bar = window->CpuBar(i);
		EXPECT_EQ(std::string(bar->Text().Buffer()), "CPU " + std::to_string(i + 1)) << i;
		EXPECT_EQ(bar->Frame().top, i * bar->Height()) << i;
		EXPECT_FLOAT_EQ(bar->GetValue(), 0.25f);
	}
	VD_ProgressBar* encoder = window->EncoderBar();
	EXPECT_STREQ(encoder->Text().Buffer(), "Animated GIF");
	EXPECT_EQ(encoder->Frame().top, 3 * encoder->Height());
	EXPECT_FLOAT_EQ(encoder->GetValue(), 0.5f);

	// Fewer workers take their bars away; the encoder bar moves up under the last one.
	fState.workers = 1;
	ASSERT_TRUE(PumpUntil([&] { return window->CountCpuBars() == 1; }));
	EXPECT_EQ(window->EncoderBar()->Frame().top, encoder->Height());
	fState.finish = true;
	ASSERT_TRUE(PumpUntil([this] { return Gone(); }));
}

TEST_F(AnimWndTest, AtMostThirtyTwoCpuBars)
{
	fState.workers = 40;
	AnimWndTestWindow* window = Open(Settings("Image|PNG", "frames"));
	ASSERT_TRUE(PumpUntil([&] { return window->CountCpuBars() == AnimWnd::kMaxCpuBars; }));
	Pump();
	EXPECT_EQ(window->CountCpuBars(), 32);
	EXPECT_STREQ(window->CpuBar(31)->Text().Buffer(), "CPU 32");
	EXPECT_EQ(window->EncoderBar(), nullptr);
	fState.finish = true;
	ASSERT_TRUE(PumpUntil([this] { return Gone(); }));
}

TEST_F(AnimWndTest, SvgShowsTheBarsOnly)
{
	auto settings = Settings("Image|SVG", "frames");
	settings->enableMultithreading = false;
	AnimWndTestWindow* window = Open(std::move(settings));
	const int32_t barHeight = window->CpuBar(0)->Height();
	const VD_Rect client = window->GetClientFrame();
	EXPECT_EQ(client.Height(), barHeight + 1);
	EXPECT_EQ(client.Width(), window->CpuBar(0)->Width());
	EXPECT_GE(window->Preview()->Frame().top, client.Height());
	fState.finish = true;
	ASSERT_TRUE(PumpUntil([this] { return Gone(); }));
}

TEST_F(AnimWndTest, ClosingWhileRenderingAsksNoKeepsGoingYesStops)
{
	AlertAnswers answers(fFake);
	AnimWndTestWindow* window = Open(Settings("Image|PNG", "frames"));
	answers.Press(0);
	(void)vdp::NativeWindow::Send(window->GetHWND(), vdp::kWmClose, 0, 0);
	Pump();
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(answers.Seen()[0].message, "Rendering in progress.");
	EXPECT_EQ(answers.Seen()[0].informative, "Are you sure you want to quit?");
	EXPECT_EQ(answers.Seen()[0].buttons, (std::vector<std::string> {"No", "Yes"}));
	ASSERT_FALSE(Gone());
	EXPECT_TRUE(window->IsWorkerRunning());
	const int32_t before = fState.steps.load();
	ASSERT_TRUE(PumpUntil([&] { return fState.steps.load() > before + 3; }));

	answers.Press(1);
	(void)vdp::NativeWindow::Send(window->GetHWND(), vdp::kWmClose, 0, 0);
	ASSERT_TRUE(PumpUntil([this] { return Gone(); }));
	EXPECT_EQ(answers.Seen().size(), 2u);
	EXPECT_EQ(fState.stops.load(), 1);
	const int32_t after = fState.steps.load();
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_EQ(fState.steps.load(), after);
	EXPECT_FALSE(vdp::SystemKeptAwake());
}

TEST_F(AnimWndTest, StoppingAnswersTheRendersSendsWhileItWaits)
{
	AlertAnswers answers(fFake);
	fState.sendTo = fWindow;
	(void)Open(Settings("Image|PNG", "frames"));
	ASSERT_TRUE(PumpUntil([this] { return fState.steps.load() > 3; }));
	answers.Press(1);
	// The stop waits for the worker, whose step waits for this thread: a wait that answered
	// nothing would never end.
	(void)vdp::NativeWindow::Send(fWindow != nullptr ? AnimWnd::LiveWindows().front()->GetHWND()
	                                                 : nullptr,
	    vdp::kWmClose, 0, 0);
	ASSERT_TRUE(PumpUntil([this] { return Gone(); }));
	EXPECT_EQ(fState.stops.load(), 1);
}

TEST_F(AnimWndTest, ClosingAfterTheRunAsksNothing)
{
	AlertAnswers answers(fFake);
	auto* window = Open(Settings("Image|PNG", "frames"));
	fState.finish = true;
	ASSERT_TRUE(PumpUntil([&] { return window->IsDone() || Gone(); }));
	ASSERT_TRUE(PumpUntil([this] { return Gone(); }));
	EXPECT_TRUE(answers.Seen().empty());
}

TEST_F(AnimWndTest, MovieThatWillNotOpenAlertsOnceAndTheWindowCloses)
{
	AlertAnswers answers(fFake);
	answers.Press(0);
	auto settings = Settings("Preset|MP4 (MPEG4-AAC)", "missing/folder/scene.mp4");
	AnimWndTestWindow* window = Open(std::move(settings));
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(answers.Seen()[0].message, "Unable to create movie");
	EXPECT_EQ(answers.Seen()[0].buttons, (std::vector<std::string> {"OK"}));
	EXPECT_TRUE(window->IsDone());
	ASSERT_TRUE(PumpUntil([this] { return Gone(); }));
	EXPECT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(fState.steps.load(), 0);
	EXPECT_TRUE(opened.empty());
}

TEST_F(AnimWndTest, StandAloneHasAFileMenuWithClose)
{
	AnimWndTestWindow* window = Open(Settings("Image|PNG", "frames"), false, true);
	VD_MenuBar* bar = window->MenuBar();
	ASSERT_NE(bar, nullptr);
	ASSERT_EQ(bar->CountMenus(), 1);
	VD_Menu* file = bar->MenuAt(0);
	EXPECT_STREQ(file->Title().Buffer(), "File");
	ASSERT_EQ(file->CountItems(), 1);
	const VD_MenuItem& close = file->ItemAtIndex(0);
	EXPECT_STREQ(close.label.Buffer(), "Close");
	EXPECT_EQ(close.shortcut, 'W');
	EXPECT_EQ(close.message, AnimWnd::kCloseMessage);
	// The bars start under the menu bar.
	EXPECT_EQ(window->CpuBar(0)->Frame().top, bar->Height());
	fState.finish = true;
	ASSERT_TRUE(PumpUntil([this] { return Gone(); }));
}

TEST_F(AnimWndTest, StandAloneCloseAndQuitAskLikeTheCloseBox)
{
	AlertAnswers answers(fFake);
	AnimWndTestWindow* window = Open(Settings("Image|PNG", "frames"), false, true);
	answers.Press(0);
	VD_Message close(AnimWnd::kCloseMessage);
	window->MenuBar()->HandleMessage(&close);
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(answers.Seen()[0].message, "Rendering in progress.");
	ASSERT_FALSE(Gone());

	answers.Press(1);
	VD_Message quit(AnimWnd::kQuitMessage);
	window->HandleMessage(&quit);
	ASSERT_TRUE(PumpUntil([this] { return Gone(); }));
	EXPECT_EQ(answers.Seen().size(), 2u);
	// The process ends without the application's quit operation.
	EXPECT_TRUE(vdp::QuitPending());
	EXPECT_TRUE(fApp->fQuitting);
	EXPECT_EQ(fApp->quits, 0);
	vdp::ClearQuit();
}

TEST_F(AnimWndTest, QuitInsideTheProgramIsNotTheWindows)
{
	AnimWndTestWindow* window = Open(Settings("Image|PNG", "frames"));
	VD_Message quit(AnimWnd::kQuitMessage);
	window->HandleMessage(&quit);
	Pump();
	EXPECT_FALSE(Gone());
	fState.finish = true;
	ASSERT_TRUE(PumpUntil([this] { return Gone(); }));
}

TEST_F(AnimWndTest, StandAloneEndOfRunQuitsTheLoopAndListensWhileItLives)
{
	AnimWndTestWindow* window = Open(Settings("Image|PNG", "frames"), false, true);
	const std::string endpoint = window->EndpointPath();
	ASSERT_FALSE(endpoint.empty());
	EXPECT_NE(endpoint.find("KovoExporterProgressWnd"), std::string::npos);
	EXPECT_TRUE(std::filesystem::is_socket(endpoint));
	fState.finish = true;
	ASSERT_TRUE(PumpUntil([this] { return Gone(); }));
	EXPECT_FALSE(std::filesystem::exists(endpoint));
	EXPECT_TRUE(vdp::QuitPending());
	EXPECT_EQ(fApp->quits, 0);
	vdp::ClearQuit();
}

TEST_F(AnimWndTest, StandAloneEntryPointRunsTheDocumentAtItsOwnSize)
{
	fDocument.SetShape(1281, 721);
	auto settings = Settings("Preset|MP4 (MPEG4-AAC)", "missing/scene.mp4");
	settings->halfSize = true;
	// Without a real display the stand-alone run says why on its error output: no alert comes.
	testing::internal::CaptureStderr();
	AnimWnd* window = AnimWnd::OpenStandAlone(fDocument, std::move(settings));
	ASSERT_NE(window, nullptr);
	EXPECT_TRUE(window->IsStandAlone());
	EXPECT_NE(window->MenuBar(), nullptr);
	EXPECT_EQ(window->FrameImage()->Width(), 1281);
	EXPECT_EQ(window->FrameImage()->Height(), 721);
	const auto& live = AnimWnd::LiveWindows();
	const bool closed = PumpUntil([&] { return live.empty(); });
	const std::string said = testing::internal::GetCapturedStderr();
	ASSERT_TRUE(closed);
	EXPECT_NE(said.find("Unable to create movie"), std::string::npos) << said;
	EXPECT_TRUE(vdp::QuitPending());
	vdp::ClearQuit();
}

// A render that fails puts no movie in place and says why in an alert before the window goes.
TEST_F(AnimWndTest, AFailedRenderAlertsWhyAndTheWindowCloses)
{
	AlertAnswers answers(fFake);
	answers.Press(0);
	fState.fail = true;
	auto settings = Settings("Preset|MP4 (MPEG4-AAC)", "scene.mp4");
	(void)Open(std::move(settings));
	ASSERT_TRUE(PumpUntil([this] { return Gone(); }));
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(answers.Seen()[0].message, "The export failed");
	EXPECT_NE(answers.Seen()[0].informative.find("Frame 2 could not be rendered."), std::string::npos)
	    << answers.Seen()[0].informative;
	EXPECT_FALSE(std::filesystem::exists(fFolder.File("scene.mp4")));
	EXPECT_TRUE(opened.empty());
}

// Every frame rendered, but the finished file cannot be put in place (a folder took its name
// during the run): the window says so, rather than closing as if the export were done.
TEST_F(AnimWndTest, AMovieOrGifThatCannotBeFinishedAlertsWhy)
{
	AnimWnd::SetRenderManagerFactory(nullptr);
	// A folder at the destination: every frame is written, and only the rename fails.
	const struct {
		const char* key;
		const char* file;
		const char* why;
	} cases[] = {
	    {"Preset|MP4 (MPEG4-AAC)", "scene.mp4",
	        "The movie could not be finished: the finished file could not be put in place: Is a "
	        "directory."},
	    {"Movie|Animated GIF", "scene.gif",
	        "The animated GIF could not be finished: the finished file could not be put in place: "
	        "Is a directory."},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.key);
		AlertAnswers answers(fFake);
		answers.Press(0);
		std::filesystem::create_directories(fFolder.File(std::string(c.file) + "/kept"));
		(void)Open(Settings(c.key, c.file));
		ASSERT_TRUE(PumpUntil([this] { return Gone(); }));
		ASSERT_EQ(answers.Seen().size(), 1u);
		EXPECT_EQ(answers.Seen()[0].message, "The export failed");
		EXPECT_EQ(answers.Seen()[0].informative, c.why);
		EXPECT_TRUE(std::filesystem::is_directory(fFolder.File(std::string(c.file) + "/kept")));
		EXPECT_TRUE(opened.empty());
		// No partial file is left beside it.
		for (const auto& entry : std::filesystem::directory_iterator(fFolder.Path()))
			EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos)
			    << entry.path();
	}
}

TEST_F(AnimWndTest, RealRenderWritesEveryFrameAndCloses)
{
	AnimWnd::SetRenderManagerFactory(nullptr);
	std::filesystem::create_directories(fFolder.File("frames"));
	auto settings = Settings("Image|PNG", "frames/scene.png");
	(void)Open(std::move(settings));
	ASSERT_TRUE(PumpUntil([this] { return Gone(); }));
	int32_t pngs = 0;
	for (const auto& entry : std::filesystem::directory_iterator(fFolder.File("frames")))
		pngs += entry.path().extension() == ".png" ? 1 : 0;
	EXPECT_EQ(pngs, 3);
	EXPECT_TRUE(opened.empty());
}

// The Export Animation window renders its copy of the document with the muted channels the
// settings ask for, whatever the document's own last export said.
TEST_F(AnimWndTest, TheCopyHoldsOrPlaysMutedChannelsAsTheSettingsSay)
{
	AnimWnd::SetRenderManagerFactory(nullptr);
	std::filesystem::create_directories(fFolder.File("frames"));
	for (const bool renderMuted : {false, true}) {
		SCOPED_TRACE(renderMuted ? "render muted channels" : "hold muted channels");
		std::unique_ptr<KovoDoc> scene = BuildRingScene();
		scene->SetDimensions(160, 90);
		scene->SetRenderMutedChannels(true);
		KovoLayer* rings = scene->Layer(0);
		rings->fRotationZ.Mute(true);
		rings->fTranslation.Mute(true);
		auto settings = Settings("Image|PNG", "frames/scene.png");
		settings->renderMutedChannels = renderMuted;
		// On the calling thread: a threaded render draws its first frame from the document itself
		// and the others from copies read back from text, a few edge pixels apart.
		settings->enableMultithreading = false;
		auto* window = new AnimWndTestWindow(
		    VD_Rect(100, 100, 339, 279), *scene, std::move(settings), nullptr, true, false);
		window->destroyedFlag = &fDestroyed;
		fDestroyed = false;
		ASSERT_TRUE(PumpUntil([this] { return Gone(); }));
		const std::string first = FileText(fFolder.File("frames/scene_00001.png"));
		const std::string last = FileText(fFolder.File("frames/scene_00003.png"));
		ASSERT_FALSE(first.empty());

		EXPECT_EQ(first == last, !renderMuted);
		EXPECT_TRUE(scene->RenderMutedChannels());
	}
}

TEST_F(AnimWndTest, FinishedMovieOpensWithTheDesktopAndIsRemembered)
{
	AnimWnd::SetRenderManagerFactory(nullptr);
	const std::string movie = fFolder.File("scene.mp4");
	AppPrefs().previousExportedMovie = VD_Path();
	AnimWndTestWindow* window = Open(Settings("Preset|MP4 (MPEG4-AAC)", "scene.mp4"));
	// The preview shows the first frame before the run's first frame arrives.
	EXPECT_TRUE(window->FrameImage()->HasPixels());
	ASSERT_TRUE(PumpUntil([this] { return Gone(); }));
	ASSERT_TRUE(std::filesystem::is_regular_file(movie));
	EXPECT_GT(std::filesystem::file_size(movie), 0u);
	EXPECT_EQ(opened, std::vector<std::string> {movie});
	EXPECT_STREQ(AppPrefs().previousExportedMovie.Buffer(), movie.c_str());
	AppPrefs().previousExportedMovie = VD_Path();
}

TEST_F(AnimWndTest, AThreadedRenderShowsItsFramesInThePreview)
{
	if (std::thread::hardware_concurrency() < 2)
		GTEST_SKIP() << "a threaded render needs two processors";
	AnimWnd::SetRenderManagerFactory(nullptr);
	std::unique_ptr<KovoDoc> sample = KovoDoc::CreateFromFile(KOVO_SAMPLE);
	ASSERT_FALSE(sample->LoadFailed());
	std::filesystem::create_directories(fFolder.File("frames"));
	auto settings = Settings("Image|PNG", "frames/sample.png");
	settings->endFrame = 12;
	VD_BaseImage preview;
	auto* window = new AnimWndTestWindow(
	    VD_Rect(100, 100, 339, 279), *sample, std::move(settings), nullptr, true, false);
	window->destroyedFlag = &fDestroyed;
	window->lastPreview = &preview;
	fDestroyed = false;
	ASSERT_TRUE(PumpUntil([this] { return Gone(); }));
	ASSERT_TRUE(preview.HasPixels());
	// The sample's arm and floor differ from its background; a preview nobody wrote does not.
	const rgb_color back = sample->BackCol();
	VD_PixelBuffer& pixels = *preview.Buffer();
	pixels.EnsureRowBytes();
	int64_t drawn = 0;
	for (int32_t y = 0; y < pixels.height; y++) {
		const uint8_t* row = pixels.data + ptrdiff_t(y) * pixels.rowBytes;
		for (int32_t x = 0; x < pixels.width; x++) {
			const uint8_t* p = row + ptrdiff_t(x) * 4;
			drawn += std::abs(p[2] - back.r) + std::abs(p[1] - back.g) + std::abs(p[0] - back.b)
			        > 60
			    ? 1
			    : 0;
		}
	}
	EXPECT_GT(drawn, int64_t(pixels.width) * pixels.height / 50);
}

TEST_F(AnimWndTest, PreviewStartsWithTheFirstFrameOnTheDocumentBackground)
{
	const rgb_color back = {10, 200, 30, 255};
	fDocument.SetBackCol(back);
	AnimWndTestWindow* window = Open(Settings("Image|Animated GIF", "scene.gif"));
	// Bytes blue, green, red, alpha.
	const uint8_t* corner
	    = const_cast<VD_BaseImage*>(window->FrameImage())->Buffer()->data;
	ASSERT_NE(corner, nullptr);
	EXPECT_EQ(corner[3], 255);
	EXPECT_NEAR(corner[2], back.r, 2);
	EXPECT_NEAR(corner[1], back.g, 2);
	EXPECT_NEAR(corner[0], back.b, 2);
	fState.finish = true;
	ASSERT_TRUE(PumpUntil([this] { return Gone(); }));
}

TEST_F(AnimWndTest, StandAloneShowsTheRenderIconAndInsideTheProgramTheProgramIcon)
{
	VD_ResourceImages::Folders folders;
	folders.images = VD_Path(KOVO_IMAGES_DIR);
	VD_ResourceImages images(folders);
	SetCurrentResourceImages(&images);
	AnimWndTestWindow* standAlone = Open(Settings("Image|PNG", "frames"), false, true);
	EXPECT_TRUE(WindowShowsIcon(standAlone, "AppIcons/134"));
	AnimWndTestWindow* inside = Open(Settings("Image|PNG", "more"));
	EXPECT_TRUE(WindowShowsIcon(inside, VD_Wnd::kClassIconName));
	EXPECT_EQ(WindowIconSets(inside), 1);
	bool standAloneGone = false;
	bool insideGone = false;
	standAlone->destroyedFlag = &standAloneGone;
	inside->destroyedFlag = &insideGone;
	fState.finish = true;
	ASSERT_TRUE(PumpUntil([&] { return standAloneGone && insideGone; }));
	SetCurrentResourceImages(nullptr);
}

TEST_F(AnimWndTest, StandAloneWithoutTheIconPictureOpensWithNoIcon)
{
	VD_ResourceImages::Folders folders;
	folders.images = VD_Path(fFolder.Folder("no images").c_str());
	VD_ResourceImages images(folders);
	SetCurrentResourceImages(&images);
	AlertAnswers answers(fFake);
	AnimWndTestWindow* window = Open(Settings("Image|PNG", "frames"), false, true);
	EXPECT_EQ(WindowIconSets(window), 0);
	EXPECT_TRUE(answers.Seen().empty());
	fState.finish = true;
	ASSERT_TRUE(PumpUntil([this] { return Gone(); }));
	EXPECT_EQ(images.Count(), 0);
	SetCurrentResourceImages(nullptr);
}

TEST_F(AnimWndTest, InsideTheProgramNothingListens)
{
	AnimWndTestWindow* window = Open(Settings("Image|PNG", "frames"));
	EXPECT_STREQ(window->EndpointPath(), "");
	EXPECT_EQ(window->MenuBar(), nullptr);
	fState.finish = true;
	ASSERT_TRUE(PumpUntil([this] { return Gone(); }));
	EXPECT_FALSE(vdp::QuitPending());
}
