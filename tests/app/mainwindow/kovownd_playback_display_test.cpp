// On a real X display (Xvfb in the tests; skipped without one), with the SDL back end: the main
// window shows the sample while its frame changes the way playback and scrubbing change it, and
// after each change the screen holds exactly the window's own pixels, though only the changed
// parts were copied to it.
#include "mainwindow/kovownd.h"
#include "support/skip_missing.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "application/appprefs.h"
#include "application/kovo.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer.h"
#include "panels/timeline/timelinewnd.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_guibase/views/vd_glview.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "samplescene.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_nativewindow.h"
// Brings in Xlib: after the framework's headers.
#include "vd_widgets/support/display_session.h"

#include <X11/Xutil.h>

namespace {

class PlaybackOnDisplay : public ::testing::Test {
protected:
	void SetUp() override
	{
		const std::string skip = fSession.Open();
		if (!skip.empty())
			KOVO_SKIP_MISSING() << skip;
		fDisplay = fSession.X();
		fSavedState = KovoModelState::Instance();
		fSavedOpenGL = AppPrefs().disableAllOpenGL;
		fApp = std::make_unique<Kovo>(fStatus);
		VD_ResourceImages::Folders folders;
		folders.images = VD_Path(KOVO_IMAGES_DIR);
		fImages = std::make_unique<VD_ResourceImages>(folders);
		SetCurrentResourceImages(fImages.get());
		AppPrefs().disableAllOpenGL = true;
		fMain = new KovoWnd(nullptr);
		fMain->Show();
		fMain->MoveTo(0, 0);
		ASSERT_TRUE(fSession.PumpUntil([this] { return fMain->GetHWND()->IsVisible(); }));
	}
	void TearDown() override
	{
		if (fApp != nullptr) {
			for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows())
				vdp::NativeWindow::Destroy(window);
			DisplaySession::Pump();
			fApp.reset();
			KovoModelState::Instance() = fSavedState;
			AppPrefs().disableAllOpenGL = fSavedOpenGL;
		}
		SetCurrentResourceImages(nullptr);
		fSession.Close();
	}

	// How many of the window's pixels the screen shows otherwise than the window holds them;
	// -1 when the screen cannot be read. The screen's part goes to shown when given.
	int64_t DifferingFromScreen(
	    const std::string& name, std::vector<uint32_t>* shownPixels = nullptr)
	{
		const vdp::NativeWindow& window = *fMain->GetHWND();
		XSync(fDisplay, False);
		XWindowAttributes root {};
		if (XGetWindowAttributes(fDisplay, DefaultRootWindow(fDisplay), &root) == 0)
			return -1;
		// The part of the window on the screen.
		const int32_t width = std::min(window.Width(), root.width - window.X());
		const int32_t height = std::min(window.Height(), root.height - window.Y());
		if (window.X() < 0 || window.Y() < 0 || width <= 0 || height <= 0)
			return -1;
		XImage* shown = XGetImage(fDisplay, DefaultRootWindow(fDisplay), window.X(), window.Y(),
		    unsigned(width), unsigned(height), AllPlanes, ZPixmap);
		if (shown == nullptr)
			return -1;
		KeepScreenshot(shown, width, height, name);
		if (shownPixels != nullptr)
			shownPixels->clear();
		int64_t differing = 0;
		for (int32_t y = 0; y < height; y++) {
			for (int32_t x = 0; x < width; x++) {
				const uint32_t held = window.Surface()[size_t(y) * window.Width() + x] & 0xFFFFFFu;
				const uint32_t pixel = uint32_t(XGetPixel(shown, x, y)) & 0xFFFFFFu;
				differing += pixel != held;
				if (shownPixels != nullptr)
					shownPixels->push_back(pixel);
			}
		}
		XDestroyImage(shown);
		return differing;
	}

	// Opens the document and waits until the window shows it instead of the one it showed.
	void Open(const std::string& path)
	{
		MainLayer* main = fMain->GetMainLayer();
		const KovoDoc* before = main != nullptr ? main->Document() : nullptr;
		fMain->OpenFile(path.c_str(), false);
		ASSERT_TRUE(fSession.PumpUntil([&] {
			main = fMain->GetMainLayer();
			return main != nullptr && main->Document() != nullptr && main->Document() != before;
		}));
		fSession.Settle();
	}

	// Brings the document to the frame inside the window's message handling, as a timer tick
	// does, and waits until the screen shows the window; what it shows goes to shown.
	void ShowFrame(int32_t frame, const std::string& name, std::vector<uint32_t>* shown = nullptr)
	{
		MainLayer* main = fMain->GetMainLayer();
		KovoDoc* document = main->Document();
		const int32_t timer = fMain->StartTimer(0.001f, nullptr, 0, [&](VD_Handler*, int32_t) {
			if (document->CurFrame() == frame)
				return;
			document->Refresh(frame, true, false);
			main->SendMessage(MainLayer::kCurrentFrameChanged);
		});
		ASSERT_TRUE(fSession.PumpUntil([&] { return document->CurFrame() == frame; }));
		fMain->StopTimer(timer);
		// The copy reaches the screen through the X server, as late as a loaded machine makes it;
		// a paint that follows the frame's (a panel's late update) is waited for the same way.
		std::vector<uint32_t> seen;
		int64_t differing = 0;
		(void)fSession.PumpUntil([&] {
			seen.clear();
			differing = DifferingFromScreen(name, shown != nullptr ? &seen : nullptr);
			return differing == 0;
		});
		EXPECT_EQ(differing, 0);
		if (shown != nullptr)
			*shown = std::move(seen);
	}

	// With KOVO_KEEP_SCREENSHOT_DIR set, the screen's part as a PPM file of the name in that
	// folder, for a comparison by eye or between runs.
	static void KeepScreenshot(XImage* shown, int32_t width, int32_t height, const std::string& name)
	{
		const char* folder = std::getenv("KOVO_KEEP_SCREENSHOT_DIR");
		if (folder == nullptr || folder[0] == '\0')
			return;
		std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
		out << "P6\n" << width << " " << height << "\n255\n";
		for (int32_t y = 0; y < height; y++) {
			for (int32_t x = 0; x < width; x++) {
				const unsigned long pixel = XGetPixel(shown, x, y);
				const char rgb[3] = {char((pixel >> 16) & 0xFF), char((pixel >> 8) & 0xFF),
				    char(pixel & 0xFF)};
				out.write(rgb, 3);
			}
		}
	}

	DisplaySession fSession;
	Display* fDisplay = nullptr;
	std::unique_ptr<VD_ResourceImages> fImages;
	KovoModelState fSavedState;
	bool fSavedOpenGL = false;
	int32_t fStatus = 0;
	std::unique_ptr<Kovo> fApp;
	KovoWnd* fMain = nullptr;
};

TEST_F(PlaybackOnDisplay, TheScreenHoldsTheWindowsPixelsAfterEachFrameChange)
{
	Open(KOVO_SAMPLE);
	ASSERT_GT(fMain->GetHWND()->Width(), 0);
	for (const int32_t frame : {1, 24, 48, 47}) {
		SCOPED_TRACE(frame);
		ShowFrame(frame, "sample-frame" + std::to_string(frame));
	}
}

// The screen shows the same pixels whether the views paint on one render thread or in bands on
// four: the sample and a scene of many outlined rings, at three frames each.
TEST_F(PlaybackOnDisplay, RenderThreadsShowWhatOneThreadShows)
{
	char folder[] = "/tmp/kovo-bands-XXXXXX";
	ASSERT_NE(mkdtemp(folder), nullptr);
	const std::string rings = std::string(folder) + "/rings.kovoproj";
	ASSERT_EQ(BuildRingScene()->SaveToFile(rings.c_str(), 3, nullptr, false, nullptr, 0, false), 0);
	struct Scene {
		std::string name;
		std::string path;
		int32_t frames[3];
	};
	const Scene scenes[] = {{"sample", KOVO_SAMPLE, {1, 36, 72}}, {"rings", rings, {1, 12, 24}}};
	KovoModelState& state = KovoModelState::Instance();
	for (const Scene& scene : scenes) {
		SCOPED_TRACE(scene.name);
		Open(scene.path);
		for (const int32_t frame : scene.frames) {
			SCOPED_TRACE(frame);
			const std::string name = scene.name + "-frame" + std::to_string(frame);
			std::vector<uint32_t> one;
			std::vector<uint32_t> four;
			state.maxRenderThreads = 1;
			ShowFrame(frame, name + "-1thread", &one);
			// Away and back: the frame is drawn afresh.
			ShowFrame(frame + 1, name + "-next");
			state.maxRenderThreads = 4;
			ShowFrame(frame, name + "-4threads", &four);
			ASSERT_EQ(one.size(), four.size());
			EXPECT_TRUE(one == four) << "the pictures differ";
		}
	}
	std::error_code ignored;
	std::filesystem::remove_all(folder, ignored);
}

// In the default drawing mode, where OpenGL would draw on the processor (Mesa's llvmpipe, as on
// any machine without graphics hardware), the view does without it and the screen shows the
// very pixels that "DisableAllOpenGL" shows.
TEST_F(PlaybackOnDisplay, TheDefaultModeShowsTheSoftwarePictureWhereOpenGLHasNoHardware)
{
	Open(KOVO_SAMPLE);
	const int32_t frames[] = {1, 36, 72};
	std::vector<std::vector<uint32_t>> software(3);
	for (size_t i = 0; i < 3; i++)
		ShowFrame(frames[i], "software-frame" + std::to_string(frames[i]), &software[i]);
	// As the preferences dialog switches it back on.
	AppPrefs().disableAllOpenGL = false;
	KovoView* view = fMain->GetMainLayer()->Viewport(0);
	ASSERT_NE(view, nullptr);
	view->SetUseOpenGL(true);
	if (view->HasContext())
		GTEST_SKIP() << "OpenGL has graphics hardware here: the view keeps its context";
	for (size_t i = 0; i < 3; i++) {
		SCOPED_TRACE(frames[i]);
		ShowFrame(frames[i] + 1, "default-next");
		std::vector<uint32_t> shown;
		ShowFrame(frames[i], "default-frame" + std::to_string(frames[i]), &shown);
		EXPECT_TRUE(shown == software[i]) << "the pictures differ";
	}
}

// While the document plays on the window's timer, each frame it shows is also the frame the
// Frame field reads and the one the Timeline's playhead stands on in the panel's picture.
TEST_F(PlaybackOnDisplay, PlayingMovesTheFrameFieldAndTheTimelinePlayheadWithEachFrame)
{
	TimelineWnd::RegisterMaker();
	Open(KOVO_SAMPLE);
	// The Window menu's Timeline command.
	fMain->SendMessage(3686);
	DisplaySession::Pump();
	MainLayer* main = fMain->GetMainLayer();
	auto* timeline = dynamic_cast<TimelineWnd*>(main->DockedPalette("TimelineWnd"));
	ASSERT_NE(timeline, nullptr);
	KovoDoc* document = main->Document();
	main->SendMessage(MainLayer::kPlayStop);
	ASSERT_TRUE(main->IsPlaying());
	int32_t previous = document->CurFrame();
	int32_t seen = 0;
	const rgb_color highlight = VD_ThemeColors::HighlightColor;
	const uint32_t playhead = 0xFF000000u | uint32_t(highlight.r) << 16 | uint32_t(highlight.g) << 8
	    | uint32_t(highlight.b);
	ASSERT_TRUE(fSession.PumpUntil([&] {
		const int32_t frame = document->CurFrame();
		if (frame == previous)
			return false;
		previous = frame;
		seen++;
		EXPECT_EQ(std::string(main->FrameField()->Text().Buffer()), std::to_string(frame));
		EXPECT_EQ(timeline->ShownFrame(), frame);
		VD_PixelBuffer* pixels = timeline->GetPixelBuffer();
		const int32_t scale = std::max(timeline->GetPixelScale(), 1);
		const VD_Rect area = timeline->ChannelAreaRect();
		if (pixels != nullptr && frame >= 1) {
			pixels->EnsureRowBytes();
			const auto at = [&](int32_t x) {
				const uint8_t* row
				    = pixels->data + ptrdiff_t(area.bottom - 1) * scale * pixels->rowBytes;
				uint32_t word = 0;
				std::memcpy(&word, row + ptrdiff_t(x) * scale * 4, 4);
				return word | 0xFF000000u;
			};
			EXPECT_EQ(at(timeline->FrameX(frame)), playhead) << frame;
			EXPECT_NE(at(timeline->FrameX(frame - 1)), playhead) << frame;
		}
		return seen >= 12;
	}));
	main->SendMessage(MainLayer::kPlayStop);
	EXPECT_FALSE(main->IsPlaying());
}

} // namespace
