// The Render window on the fake window system: the render on its worker with a stand-in render
// manager, the completion, saving, zoom controls, the GIF palette, the layer's geometry and
// closing during the render.
#include "export/renderwnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app_test_util.h"
#include "application/appprefs.h"
#include "export/renderlayer.h"
#include "export/renderview.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/kovorendermgrbase.h"
#include "mainwindow/alert_answers.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

// Paints the left half of the frame in one colour and leaves the right half transparent, in a
// number of steps; with hold set it keeps stepping until it is stopped.
class RenderWndTestManager : public KovoRenderMgrBase {
public:
	struct State {
		std::atomic<int32_t> steps {0};
		std::atomic<bool> hold {false};
		std::atomic<VD_Wnd*> closeAtNextStep {nullptr};
		rgb_color left = {255, 0, 0, 255};
		rgb_color right = {0, 0, 0, 0};
	};
	explicit RenderWndTestManager(State& state)
	    : fState(state)
	{
	}
	int32_t Begin(ExportSettings* settings) override
	{
		fTarget = settings->targetImage;
		return 0;
	}
	bool RenderNext() override
	{
		const int32_t step = ++fState.steps;
		if (fTarget != nullptr && fTarget->HasPixels()) {
			const int32_t w = fTarget->Width();
			const int32_t h = fTarget->Height();
			fTarget->Buffer()->FillRect(VD_Rect(0, 0, w / 2 - 1, h - 1), fState.left);
			fTarget->Buffer()->FillRect(VD_Rect(w / 2, 0, w - 1, h - 1), fState.right);
		}
		// The worker may take its first steps before the test names the window: the close is
		// asked at the first step after that, once.
		if (VD_Wnd* window = fState.closeAtNextStep.exchange(nullptr))
			(void)VD_Wnd::PostUserMessage(window, std::make_unique<VD_Message>(12345), false);
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
		return fState.hold.load() || step < 3;
	}
	int32_t CurrentFrame() const override { return 0; }
	int32_t WrittenFrame() const override { return 0; }
	int32_t WorkerCount() const override { return 1; }
	float RenderedFraction(int32_t) const override { return 0.0f; }
	float WrittenFraction() const override { return 0.0f; }
	void Stop() override { }

private:
	State& fState;
	VD_BaseImage* fTarget = nullptr;
};

// Closes itself on the stand-in's message, as a person closing the window mid-render.
class RenderWndTestWindow : public RenderWnd {
public:
	using RenderWnd::RenderWnd;
	void HandleMessage(VD_Message* message) override
	{
		if (message->fWhat == 12345) {
			Close();
			return;
		}
		RenderWnd::HandleMessage(message);
	}
	void WindowDestroyed() override
	{
		RenderWnd::WindowDestroyed();
		if (destroyed != nullptr)
			*destroyed = true;
	}
	bool* destroyed = nullptr;
};

// Alerts show only while an application object exists.
class RenderWndTestApp : public VD_App {
public:
	RenderWndTestApp()
	    : VD_App("Kovo Test")
	{
	}
	void OnQuit() override { }
};

uint32_t RenderWndTestPixel(VD_BaseImage& image, int32_t x, int32_t y)
{
	const VD_PixelBuffer& buffer = *image.Buffer();
	const int32_t row = buffer.rowBytes != 0 ? buffer.rowBytes : buffer.width * 4;
	return *reinterpret_cast<const uint32_t*>(buffer.data + size_t(y) * size_t(row) + size_t(x) * 4);
}

class RenderWndTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fSavedContent = KovoModelState::Instance().editableFilesDir;
		fSavedCount = AppPrefs().maxRenderCacheFiles;
		fSavedBeep = KovoModelState::Instance().disableAudioFeedback.Get();
		KovoModelState::Instance().disableAudioFeedback.Set(true);
		KovoModelState::Instance().editableFilesDir = VD_Path(fFolder.Folder("content").c_str());
		AppPrefs().maxRenderCacheFiles = 100;
		RenderView::SetRenderManagerFactory(
		    [this] { return std::make_unique<RenderWndTestManager>(fState); });
		fDocument.SetShape(64, 48);
		fDocument.SetBackCol(rgb_color {0, 0, 255, 255});
		fDocument.SetFilePath(fFolder.File("fixture.kovo").c_str());
	}
	void TearDown() override
	{
		fState.hold = false;
		WidgetFixture::TearDown();
		RenderView::SetRenderManagerFactory(nullptr);
		KovoModelState::Instance().editableFilesDir = fSavedContent;
		KovoModelState::Instance().disableAudioFeedback.Set(fSavedBeep);
		AppPrefs().maxRenderCacheFiles = fSavedCount;
	}
	// A finished render window.
	RenderWndTestWindow* Rendered(bool render = true)
	{
		auto* window = new RenderWndTestWindow(&fDocument, render, nullptr);
		window->destroyed = &fDestroyed;
		EXPECT_EQ(window->DoModal(), -1007);
		return window;
	}
	std::string Cache() const { return fFolder.File("content/Render Cache"); }

	TempFolder fFolder;
	KovoDoc fDocument;
	RenderWndTestManager::State fState;
	VD_Path fSavedContent;
	int32_t fSavedCount = 100;
	bool fSavedBeep = false;
	bool fDestroyed = false;
};

} // namespace

TEST_F(RenderWndTest, ARenderKeepsItsFrameInTheCacheAndSaysSoInTheTitle)
{
	RenderWndTestWindow* window = Rendered();
	EXPECT_TRUE(window->IsFinished());
	EXPECT_FALSE(window->View()->IsWorkerRunning() && !window->View()->IsDone());
	EXPECT_STREQ(window->GetTitle().Buffer(), "Rendered: fixture - Frame 0 - Render 1");
	EXPECT_EQ(std::string(window->LastCacheFile().Buffer()),
	    Cache() + "/fixture - Frame 0 - Render 1.png");
	EXPECT_TRUE(std::filesystem::is_regular_file(window->LastCacheFile().Buffer()));
	EXPECT_NE(window->CompletionTimer(), 0);
	window->Close();
	Pump();
	EXPECT_TRUE(fDestroyed);

	// A preview says so whatever the cache kept; without a cache a render says it is done.
	Rendered(false);
	AppPrefs().maxRenderCacheFiles = 0;
	RenderWndTestWindow* plain = Rendered(true);
	EXPECT_STREQ(plain->GetTitle().Buffer(), "Render...done!");
	EXPECT_TRUE(plain->LastCacheFile().IsEmpty());
}

TEST_F(RenderWndTest, JpegShowsTheBackgroundWherePngKeepsAlpha)
{
	RenderWndTestWindow* window = Rendered();
	const std::string png = fFolder.File("frame.png");
	const std::string jpg = fFolder.File("frame.jpg");
	ASSERT_EQ(window->SaveFrame(png.c_str()), 0);
	ASSERT_EQ(window->SaveFrame(jpg.c_str()), 0);
	VD_BaseImage fromPng;
	VD_BaseImage fromJpg;
	ASSERT_EQ(LoadImageFile(png.c_str(), &fromPng, 0, false, nullptr, false), 0);
	ASSERT_EQ(LoadImageFile(jpg.c_str(), &fromJpg, 0, false, nullptr, false), 0);
	ASSERT_EQ(fromPng.Width(), 64);
	ASSERT_EQ(fromJpg.Height(), 48);
	// Left half red in both; the right half transparent in the PNG, the blue background in the
	// JPEG (give or take the JPEG's loss).
	EXPECT_EQ(RenderWndTestPixel(fromPng, 60, 20) >> 24, 0u);
	const uint32_t right = RenderWndTestPixel(fromJpg, 60, 20);
	EXPECT_EQ(right >> 24, 255u);
	EXPECT_GT(right & 255u, 200u);
	EXPECT_LT((right >> 16) & 255u, 60u);
	EXPECT_GT((RenderWndTestPixel(fromJpg, 4, 20) >> 16) & 255u, 200u);

	// A Save As whose file cannot be written says so.
	VD_Message save(RenderWnd::kSaveAsFirst + 1);
	save.Set("path", fFolder.File("missing/folder/frame.jpg").c_str());
	EXPECT_NE(window->SaveFrame(fFolder.File("missing/folder/frame.jpg").c_str()), 0);
	RenderWndTestApp app;
	AlertAnswers answers(fFake);
	answers.Press(0);
	window->HandleMessage(&save);
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(answers.Seen()[0].message, "The image could not be saved.");
}

TEST_F(RenderWndTest, WheelAndFieldKeepTheZoomInRange)
{
	EXPECT_FLOAT_EQ(RenderView::WheelZoom(1.0f, 1.0f, true), 1.2f);
	EXPECT_FLOAT_EQ(RenderView::WheelZoom(3.5f, 1.0f, true), 4.0f);
	EXPECT_FLOAT_EQ(RenderView::WheelZoom(1.0f, 1.0f, false), 0.8f);
	EXPECT_FLOAT_EQ(RenderView::WheelZoom(0.11f, 5.0f, false), 0.1f);

	RenderWndTestWindow* window = Rendered();
	RenderLayer* layer = window->Layer();
	window->ShowZoom(RenderView::WheelZoom(1.0f, 1.0f, true));
	EXPECT_EQ(layer->ZoomSlider()->Value(), 120);
	EXPECT_FLOAT_EQ(window->View()->Zoom(), 1.2f);
	window->ShowZoom(RenderView::WheelZoom(3.5f, 1.0f, true));
	EXPECT_EQ(layer->ZoomSlider()->Value(), 400);

	const struct {
		const char* typed;
		int32_t shown;
	} rows[] = {{"5", 10}, {"1000", 400}, {"250", 250}};
	for (const auto& row : rows) {
		SCOPED_TRACE(row.typed);
		layer->ZoomField()->SetValue(row.typed, false, false);
		VD_Message typed(RenderLayer::kZoomField);
		window->HandleMessage(&typed);
		EXPECT_EQ(layer->ZoomField()->IntValue(), row.shown);
		EXPECT_EQ(layer->ZoomSlider()->Value(), row.shown);
		EXPECT_FLOAT_EQ(window->View()->Zoom(), float(row.shown) * 0.01f);
	}
	VD_Message defaults(RenderLayer::kRestoreDefaults);
	window->HandleMessage(&defaults);
	EXPECT_EQ(layer->ZoomSlider()->Value(), 100);
	EXPECT_EQ(window->View()->PanOffset().x, 0);
	EXPECT_EQ(window->View()->PanOffset().y, 0);
}

TEST_F(RenderWndTest, TwoColoursMakeAPaletteOfTwo)
{
	fState.right = rgb_color {0, 255, 0, 255};
	RenderWndTestWindow* window = Rendered();
	const VD_String text = window->PaletteText();
	const std::string palette(text.Buffer());
	ASSERT_EQ(palette.rfind("2|", 0), 0u) << palette;
	EXPECT_EQ(std::count(palette.begin(), palette.end(), '|'), 9) << palette;
	EXPECT_NE(palette.find("255|0|0|"), std::string::npos) << palette;
	EXPECT_NE(palette.find("0|255|0|"), std::string::npos) << palette;
	// Without the main window's current document it is not stored.
	VD_Message sample(RenderLayer::kSampleGifColors);
	window->HandleMessage(&sample);
	EXPECT_FALSE(fDocument.Metadata().HasKey("gifPalette"));
}

TEST_F(RenderWndTest, ALargeLayerCentresTheDocumentsView)
{
	KovoDoc small;
	small.SetShape(320, 240);
	int32_t minimum = 0;
	RenderLayer layer(&small, true, 800, 600, minimum);
	const VD_Rect frame = layer.View()->Frame();
	EXPECT_EQ(frame.Width(), 320);
	EXPECT_EQ(frame.Height(), 240);
	// Centred in the area 8 in from the left, top and right and 40 above the bottom (the layer
	// is as wide as its controls need when they need more than 800).
	const int32_t width = std::max(800, minimum);
	EXPECT_EQ(layer.Bounds().Width(), width);
	EXPECT_EQ(frame.left - 8, (width - 8) - 1 - frame.right);
	EXPECT_EQ(frame.top - 8, (600 - 40) - 1 - frame.bottom);
	EXPECT_GT(minimum, 220);

	KovoDoc large;
	large.SetShape(2000, 2000);
	RenderLayer full(&large, true, 800, 600, minimum);
	const VD_Rect area = full.View()->Frame();
	EXPECT_EQ(area.left, 8);
	EXPECT_EQ(area.top, 8);
	EXPECT_EQ(area.right, std::max(800, minimum) - 9);
	EXPECT_EQ(area.bottom, 559);

	RenderLayer narrow(&small, true, 50, 600, minimum);
	EXPECT_EQ(narrow.Bounds().Width(), minimum);
}

TEST_F(RenderWndTest, ClosingDuringTheRenderWritesNothingAndEndsTheWorker)
{
	fState.hold = true;
	auto* window = new RenderWndTestWindow(&fDocument, true, nullptr);
	window->destroyed = &fDestroyed;
	fState.closeAtNextStep = window;
	(void)window->DoModal();
	Pump();
	EXPECT_TRUE(fDestroyed);
	EXPECT_GE(fState.steps.load(), 1);
	const int32_t steps = fState.steps.load();
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	// The worker has ended: no step comes after the close.
	EXPECT_EQ(fState.steps.load(), steps);
	EXPECT_FALSE(std::filesystem::exists(Cache() + "/fixture - Frame 0 - Render 1.png"));
}

TEST_F(RenderWndTest, ManyWindowsOpenAndCloseCleanly)
{
	// Run under ThreadSanitizer (-fsanitize=thread) this shows the frame guarded between the
	// worker and the drawing.
	AppPrefs().maxRenderCacheFiles = 0;
	for (int32_t i = 0; i < 200; i++) {
		auto* window = new RenderWndTestWindow(&fDocument, (i % 2) == 0, nullptr);
		window->destroyed = &fDestroyed;
		fDestroyed = false;
		if (i % 3 == 0) {
			(void)window->DoModal();
		} else {
			// Closed while the worker may still run.
			window->Layer()->View()->LayerRefreshed();
			window->View()->UpdateScreen();
		}
		window->Close();
		Pump();
		ASSERT_TRUE(fDestroyed) << i;
	}
}
