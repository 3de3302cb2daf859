// The Timeline's Keyframe panel floating in a window of its own on a real X display: a command
// shortcut typed while it holds the keys reaches the main window, as from any other panel.
#include <optional>

#include "mainwindow/mainpanel.h"
#include "mainwindow/mainwindow_display_fixture.h"
#include "panels/timeline/keyframedlog.h"
#include "panels/timeline/timelinewnd.h"

namespace {

constexpr int32_t kKeyframeCommand = 3689;

class KeyframePanelOnDisplay : public MainWindowOnDisplay {
protected:
	void SetUp() override
	{
		MainWindowOnDisplay::SetUp();
		mainpanel::SetMaker(mainpanel::kTimeline, &TimelineWnd::Make);
	}
	void TearDown() override
	{
		mainpanel::SetMaker(mainpanel::kTimeline, nullptr);
		MainWindowOnDisplay::TearDown();
	}
};

TEST_F(KeyframePanelOnDisplay, CtrlOTypedInTheFloatingPanelAsksTheMainWindowForAFile)
{
	ChooseMenuCommand(kKeyframeCommand);
	auto* timeline = dynamic_cast<TimelineWnd*>(fMain->Panel(mainpanel::kTimeline));
	ASSERT_NE(timeline, nullptr);
	KeyframeDlog* keys = timeline->KeyframePanel();
	ASSERT_NE(keys, nullptr);
	ASSERT_TRUE(keys->IsFloating());
	VD_Wnd* floating = keys->GetWnd();
	ASSERT_NE(floating, nullptr);
	ASSERT_NE(floating, fMain);
	ASSERT_TRUE(fSession.PumpUntil([floating] { return floating->GetHWND()->IsVisible(); }));
	fSession.Settle();

	bool asked = false;
	vdp::SetChooser([&asked](const vdp::ChooserRequest&) {
		asked = true;
		return std::optional<vdp::ChooserAnswer>();
	});
	// A press on the panel's title row gives its window the keys.
	const vdp::NativeWindow* native = floating->GetHWND();
	ClickAt(native->X() + native->Width() / 2, native->Y() + 4);
	fSession.Settle();
	TypeKey(XK_o, XK_Control_L);
	EXPECT_TRUE(fSession.PumpUntil([&asked] { return asked; }));
}

} // namespace
