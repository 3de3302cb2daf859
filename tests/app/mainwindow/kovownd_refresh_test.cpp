// The codes the main window hands to its main layer, sent the ways their senders send them: the
// refreshes of the Timeline's ruler, the Switch Selection panel and the Display Quality pop-up,
// Preferences on a page, a frame step, files to insert. Each reaches its step there; a code the
// main layer does not carry out goes on once.
#include "mainwindow/kovownd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/preferences/prefsdlog.h"
#include "kovownd_command_fixture.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/displaypopup.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/mainpanel.h"
#include "panels/layers/layerwnd.h"
#include "panels/smallpanels/switchwnd.h"
#include "panels/timeline/timelinewnd.h"
#include "test_picture.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/menus/vd_popupdialog.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

// The page the Preferences dialog was run on; -1 while it has not run.
int32_t sRefreshPreferencesPage = -1;
int32_t RefreshAnswerPreferences(VD_Dialog* dialog)
{
	const std::unique_ptr<VD_Dialog> owned(dialog);
	if (auto* preferences = dynamic_cast<PrefsDlog*>(dialog))
		sRefreshPreferencesPage = preferences->CurrentTab();
	return VD_Dialog::MSG_CANCEL;
}

// Counts the bottom bar's updates: the main layer announces each.
class RefreshControlsUpdates : public VD_Handler {
public:
	void HandleMessage(VD_Message*) override { count++; }
	int32_t count = 0;
};

class MainLayerRefreshTest : public KovoWndCommandFixture {
protected:
	void SetUp() override
	{
		KovoWndCommandFixture::SetUp();
		mainpanel::SetMaker(mainpanel::kLayers, &LayerWnd::Make);
		mainpanel::SetMaker(mainpanel::kTimeline, &TimelineWnd::Make);
		mainpanel::SetMaker(mainpanel::kSwitchSelection, &GroupLayerSelectionWindow::Make);
		VD_NotificationCenter::Get()->AddObserver(&fUpdates, MainLayer::kControlsUpdated);
		Command(3110);
		ASSERT_NE(Document(), nullptr);
		fLayer = fMain->GetMainLayer();
		ASSERT_NE(fLayer, nullptr);
	}
	void TearDown() override
	{
		VD_NotificationCenter::ForgetHandler(&fUpdates);
		MainLayer::SetDialogRunner(nullptr);
		for (int32_t kind : {mainpanel::kLayers, mainpanel::kTimeline, mainpanel::kSwitchSelection})
			mainpanel::SetMaker(kind, nullptr);
		KovoWndCommandFixture::TearDown();
	}
	KovoDoc* Document() const { return fMain->CurrentDocument(); }
	int32_t Reached(int32_t code) const
	{
		return int32_t(std::count(fRecording->codes.begin(), fRecording->codes.end(), code));
	}
	// A press and release of the button at a point of the view, as the system reports them to
	// the view's window; the keys held are pressed first and let go last.
	void ClickIn(VD_View* view, VD_Point point, int32_t button = 1, std::vector<int32_t> held = {})
	{
		VD_Wnd* window = view->GetWnd();
		ASSERT_NE(window, nullptr);
		vdp::NativeWindow* native = window->GetHWND();
		const VD_Point at = window->ToPixels(view->ViewToWindow(point));
		for (int32_t key : held)
			fFake->InjectKeyDown(native, key);
		fFake->InjectMouseDown(native, button, at.x, at.y);
		fFake->InjectMouseUp(native, button, at.x, at.y);
		for (auto key = held.rbegin(); key != held.rend(); ++key)
			fFake->InjectKeyUp(native, *key);
		Pump();
	}
	void ClickMiddle(VD_View* view)
	{
		ClickIn(view, VD_Point(view->Width() / 2, view->Height() / 2));
	}
	// The button of that label below the view.
	static VD_Button* FindButton(VD_View* view, const char* label)
	{
		if (auto* button = dynamic_cast<VD_Button*>(view);
		    button != nullptr && button->Label() == label)
			return button;
		for (int32_t i = 0; i < view->CountChildren(); i++) {
			if (VD_Button* found = FindButton(view->ChildAt(i), label))
				return found;
		}
		return nullptr;
	}
	std::string EndField() const { return fLayer->EndFrameField()->Text().Buffer(); }

	MainLayer* fLayer = nullptr;
	RefreshControlsUpdates fUpdates;
};

// The codes for the main layer, as a panel, a pop-up or the Welcome window sends them to the
// main window.
TEST_F(MainLayerRefreshTest, EachCodeForTheMainLayerReachesItsStep)
{
	const std::string picture = fFolder.File("dot.png");
	ASSERT_TRUE(WriteTestPicture(picture));
	MainLayer::SetDialogRunner(&RefreshAnswerPreferences);
	struct Case {
		const char* what;
		int32_t code;
		// Changes behind the main layer's back and fills the message.
		std::function<void(VD_Message&)> prepare;
		std::function<bool()> done;
		// Times the code climbs past the window.
		int32_t goesOn;
	};
	const Case cases[] = {
	    {"1000: the bottom bar reads the end", 1000,
	        [&](VD_Message&) { Document()->SetEndFrame(48); }, [&] { return EndField() == "48"; },
	        0},
	    {"1003: the views redraw and the Show Curves box follows the flags", 1003,
	        [&](VD_Message&) {
		        fLayer->SetViewQualityFlags(fLayer->ViewQualityFlags() & ~0x2u);
		        fLayer->ShowCurvesCheck()->SetValue(true, true, false);
	        },
	        [&] { return !fLayer->ShowCurvesCheck()->Value(); }, 0},
	    {"1105: one frame forward", 1105, [&](VD_Message&) { Document()->SetCurFrame(5); },
	        [&] { return Document()->CurFrame() == 6; }, 0},
	    {"-1012: Preferences on the page asked for", -1012,
	        [&](VD_Message& message) {
		        sRefreshPreferencesPage = -1;
		        message.Set("ActivateTab", int32_t(3));
	        },
	        [&] { return sRefreshPreferencesPage == 3; }, 0},
	    {"1010: the file named by path is inserted", 1010,
	        [&](VD_Message& message) { message.Set("path", picture.c_str()); },
	        [&] { return Document()->CountLayers() == 2; }, 0},
	    // Carried out by nobody: through the main layer and on, once.
	    {"3385", 3385, [](VD_Message&) {}, [&] { return Reached(3385) > 0; }, 1},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		VD_Message message(c.code);
		c.prepare(message);
		fRecording->codes.clear();
		ASSERT_FALSE(c.done());
		fMain->SendMessage(&message);
		Pump();
		EXPECT_TRUE(c.done());
		EXPECT_EQ(Reached(c.code), c.goesOn);
	}
}

// An Alt-click with the right button on the Timeline's ruler moves the document's end there;
// the bottom bar reads the new end at once.
TEST_F(MainLayerRefreshTest, AnAltClickOnTheRulerMovesTheEndTheBottomBarReads)
{
	ASSERT_NE(EndField(), "48");
	Command(3686);
	auto* timeline = dynamic_cast<TimelineWnd*>(fMain->Panel(mainpanel::kTimeline));
	ASSERT_NE(timeline, nullptr);
	Pump();
	const VD_Rect ruler = timeline->RulerRect();
	ClickIn(timeline, VD_Point(timeline->FrameX(48), (ruler.top + ruler.bottom) / 2), 2,
	    {vdp::kVkMenu});
	ASSERT_EQ(Document()->RawEndFrame(), 48);
	EXPECT_EQ(EndField(), "48");
}

// A child picked on the Switch Selection panel's slider, and a key cleared there, bring the
// bottom bar up to date and give the keys back to the document view.
TEST_F(MainLayerRefreshTest, TheSwitchPanelsSliderAndClearRefreshTheMainLayer)
{
	KovoDoc* document = Document();
	auto owned = std::make_unique<SwitchLayer>();
	SwitchLayer* mouth = owned.get();
	mouth->SetName("mouth");
	document->AddLayer(std::move(owned));
	for (const char* name : {"c0", "c1", "c2"}) {
		auto child = std::make_unique<MeshLayer>();
		child->SetName(name);
		mouth->AddLayer(std::move(child), true);
	}
	mouth->SetSwitchValue(0, "c0");
	mouth->SetSwitchValue(5, "c1");
	document->SetCurrentLayer(mouth);
	document->SetCurFrame(10);
	Command(3688);
	auto* panel
	    = dynamic_cast<GroupLayerSelectionWindow*>(fMain->Panel(mainpanel::kSwitchSelection));
	ASSERT_NE(panel, nullptr);
	Pump();
	ASSERT_EQ(panel->ChildSlider()->Value(), 1);
	KovoView* view = fLayer->CurrentView();
	ASSERT_NE(view, nullptr);

	// The last thumb position: the slider lets go there.
	VD_Slider* slider = panel->ChildSlider();
	fLayer->SetFocusView(nullptr);
	fUpdates.count = 0;
	ClickIn(slider, VD_Point(slider->Width() - 1 - slider->ThumbSize() / 2, slider->Height() / 2));
	ASSERT_STREQ(mouth->ActiveChildAt(10)->Name(), "c2");
	EXPECT_GT(fUpdates.count, 0);
	EXPECT_EQ(fLayer->FocusView(), view);

	VD_Button* clear = FindButton(panel, "Clear");
	ASSERT_NE(clear, nullptr);
	fLayer->SetFocusView(nullptr);
	fUpdates.count = 0;
	ClickMiddle(clear);
	ASSERT_STREQ(mouth->ActiveChildAt(10)->Name(), "c1");
	EXPECT_GT(fUpdates.count, 0);
	EXPECT_EQ(fLayer->FocusView(), view);
}

// Display Quality > Preview shows no curves: the bottom bar's Show Curves box is cleared while
// the pop-up is still open.
TEST_F(MainLayerRefreshTest, DisplayQualityPreviewClearsTheShowCurvesBox)
{
	fLayer->SetViewQualityFlags(0x6EE);
	fLayer->UpdateControls();
	ASSERT_TRUE(fLayer->ShowCurvesCheck()->Value());
	ClickMiddle(fLayer->DisplayQualityButton());
	DisplayPopup* popup = fLayer->QualityPopup();
	ASSERT_NE(popup->Window(), nullptr);
	VD_Button* preview = nullptr;
	for (int32_t i = 0; i < popup->CountViews() && preview == nullptr; i++)
		preview = FindButton(popup->ViewAt(i), "Preview");
	ASSERT_NE(preview, nullptr);
	ClickMiddle(preview);
	ASSERT_EQ(fLayer->ViewQualityFlags(), 0x6ECu);
	EXPECT_NE(popup->Window(), nullptr);
	EXPECT_FALSE(fLayer->ShowCurvesCheck()->Value());
}

} // namespace
