// The Layers panel docked under the Style panel in the main window, on a display of the test's
// own under openbox, the window sized through the window manager as a person sizes it: at
// 1000 x 800 the panel keeps room for its list below its search bar, the panels keep their places
// when they are arranged again at the same size, and the Style panel above gets its whole height
// back once the window is tall again.
#include <chrono>
#include <string>

#include "mainwindow/mainpanel.h"
#include "panels/layers/layerwnd.h"
#include "panels/style/stylewnd.h"
#include "panels/timeline/timelinewnd.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "mainwindow/mainwindow_display_fixture.h"

namespace {

constexpr int32_t kLayersCommand = 3685;
constexpr int32_t kTimelineCommand = 3686;
constexpr int32_t kStyleCommand = 3687;
constexpr int32_t kDockLayersCommand = 3671;
constexpr int32_t kDockTimelineCommand = 3672;
constexpr int32_t kDockStyleCommand = 3673;

class LayersPanelOnDisplay : public MainWindowOnDisplay {
protected:
	DisplaySession::Kind SessionKind() const override { return DisplaySession::Kind::kOpenbox; }

	void SetUp() override
	{
		MainWindowOnDisplay::SetUp();
		if (IsSkipped() || HasFatalFailure())
			return;
		LayerWnd::RegisterMaker();
		RegisterStylePanel();
		mainpanel::SetMaker(mainpanel::kTimeline, &TimelineWnd::Make);
		if (fMain->CurrentDocument() == nullptr)
			fMain->NewDocument();
		const struct {
			int32_t kind;
			int32_t open;
			int32_t dock;
		} panels[] = {{mainpanel::kStyle, kStyleCommand, kDockStyleCommand},
		    {mainpanel::kLayers, kLayersCommand, kDockLayersCommand},
		    {mainpanel::kTimeline, kTimelineCommand, kDockTimelineCommand}};
		for (const auto& panel : panels) {
			if (fMain->Panel(panel.kind) == nullptr)
				ChooseMenuCommand(panel.open);
			VD_DockingView* view = fMain->Panel(panel.kind);
			ASSERT_NE(view, nullptr);
			if (!view->IsDocked())
				ChooseMenuCommand(panel.dock);
			ASSERT_TRUE(fMain->Panel(panel.kind)->IsDocked());
		}
	}
	void TearDown() override
	{
		for (int32_t kind : {mainpanel::kStyle, mainpanel::kLayers, mainpanel::kTimeline})
			mainpanel::SetMaker(kind, nullptr);
		MainWindowOnDisplay::TearDown();
	}

	// Asks the window manager for the client size, as a person's drag of the frame does, and
	// waits until the window has it.
	bool SizeTo(int32_t width, int32_t height)
	{
		const vdp::NativeWindow& window = *fMain->GetHWND();
		const auto id = ::Window(vdp::WindowSystem::Current()->ServerWindowId(&window));
		XResizeWindow(fX, id, unsigned(width), unsigned(height));
		XSync(fX, False);
		const bool sized = fSession.PumpUntil(
		    [&] { return window.Width() == width && window.Height() == height; });
		fSession.Settle();
		return sized;
	}

	LayerWnd* Layers() const { return dynamic_cast<LayerWnd*>(fMain->Panel(mainpanel::kLayers)); }
	VD_DockingView* Style() const { return fMain->Panel(mainpanel::kStyle); }
};

TEST_F(LayersPanelOnDisplay, AtAThousandByEightHundredTheListKeepsItsRoom)
{
	ASSERT_EQ(fMain->GetPixelScale(), 1);
	ASSERT_TRUE(SizeTo(1000, 1000));
	const int32_t styleHeight = Style()->Height();
	ASSERT_TRUE(SizeTo(1000, 800));
	LayerWnd* layers = Layers();
	ASSERT_NE(layers, nullptr);
	VD_Point least;
	VD_Point most;
	layers->GetSizeLimits(least, most);
	EXPECT_GE(layers->Height(), least.y);
	// The list lies inside the panel, a few rows high, with its scroll bar.
	const VD_Rect list = layers->Table()->Frame();
	EXPECT_LE(list.bottom, layers->Height() - 1);
	EXPECT_GE(list.Height(), 24) << "the list below the search bar has no room";
	// The Style panel over it gave up its lower part, or took its compact layout, whole.
	EXPECT_LE(Style()->Height(), styleHeight);
	// Arranged again at the same size, as a restore from the task bar arranges the panels, the
	// window keeps its layout: the right column and the Timeline stay where the resize put them.
	const auto placed = [](VD_View* view) {
		const VD_Rect r = view->ViewToWindow(view->LocalBounds());
		return std::to_string(r.left) + "," + std::to_string(r.top) + ".."
		    + std::to_string(r.right) + "," + std::to_string(r.bottom);
	};
	VD_DockingView* timeline = fMain->Panel(mainpanel::kTimeline);
	const std::string layersPlace = placed(layers);
	const std::string timelinePlace = placed(timeline);
	fMain->GetMainLayer()->ArrangePanels();
	EXPECT_EQ(placed(layers), layersPlace);
	EXPECT_EQ(placed(timeline), timelinePlace);

	// Tall again, the Style panel is whole again; the same size again changes nothing.
	ASSERT_TRUE(SizeTo(1000, 1000));
	EXPECT_EQ(Style()->Height(), styleHeight);
	const int32_t layersHeight = layers->Height();
	fMain->GetMainLayer()->ArrangePanels();
	EXPECT_EQ(Style()->Height(), styleHeight);
	EXPECT_EQ(layers->Height(), layersHeight);
}

} // namespace
