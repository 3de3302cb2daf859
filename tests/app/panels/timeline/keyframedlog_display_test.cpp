// The Timeline's Keyframe panel floating in a window of its own on a real X display: a command
// shortcut typed while it holds the keys reaches the main window, as from any other panel, and
// the first click on the main window after one in the panel does what it says, with or without
// a window manager.
#include <optional>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "mainwindow/mainpanel.h"
#include "panels/layers/layerwnd.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "mainwindow/mainwindow_display_fixture.h"
#include "panels/timeline/keyframedlog.h"
#include "panels/timeline/timelinewnd.h"

namespace {

constexpr int32_t kKeyframeCommand = 3689;
constexpr int32_t kLayersCommand = 3685;

class KeyframePanelOnDisplayBase : public MainWindowOnDisplay {
protected:
	void SetUp() override
	{
		MainWindowOnDisplay::SetUp();
		mainpanel::SetMaker(mainpanel::kTimeline, &TimelineWnd::Make);
		LayerWnd::RegisterMaker();
	}
	void TearDown() override
	{
		mainpanel::SetMaker(mainpanel::kTimeline, nullptr);
		mainpanel::SetMaker(mainpanel::kLayers, nullptr);
		MainWindowOnDisplay::TearDown();
	}

	// The panel floating in its window, shown on the screen.
	VD_Wnd* FloatingPanel()
	{
		ChooseMenuCommand(kKeyframeCommand);
		auto* timeline = dynamic_cast<TimelineWnd*>(fMain->Panel(mainpanel::kTimeline));
		KeyframeDlog* keys = timeline != nullptr ? timeline->KeyframePanel() : nullptr;
		if (keys == nullptr || !keys->IsFloating())
			return nullptr;
		VD_Wnd* floating = keys->GetWnd();
		if (floating == nullptr || floating == fMain
		    || !fSession.PumpUntil([floating] { return floating->GetHWND()->IsVisible(); }))
			return nullptr;
		fSession.Settle();
		return floating;
	}
};

using KeyframePanelOnDisplay = UnderEitherDisplay<KeyframePanelOnDisplayBase>;
KOVO_ON_EITHER_DISPLAY(KeyframePanelOnDisplay);

TEST_P(KeyframePanelOnDisplay, CtrlOTypedInTheFloatingPanelAsksTheMainWindowForAFile)
{
	VD_Wnd* floating = FloatingPanel();
	ASSERT_NE(floating, nullptr);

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

// Under a window manager the press on the main window both gives it the focus and is a click:
// the menu opens at once and stays open when the focus change has been told.
TEST_P(KeyframePanelOnDisplay, OneClickOnAMenuTitleRightAfterAClickInThePanelOpensTheMenu)
{
	VD_Wnd* floating = FloatingPanel();
	ASSERT_NE(floating, nullptr);
	for (int round = 0; round < 2; round++) {
		SCOPED_TRACE(round);
		const vdp::NativeWindow* native = floating->GetHWND();
		ClickAt(native->X() + native->Width() / 2, native->Y() + 4);
		ASSERT_TRUE(fSession.PumpUntil([native] { return native->IsActive(); }));
		fSession.Settle();
		const VD_Point title = MenuTitleOnScreen(1);
		ClickAt(title.x, title.y);
		EXPECT_TRUE(fSession.PumpUntil([this] { return MenuOpen(1); }));
		// Longer than a back end holds a focus change back: the menu is still open after it.
		const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
		while (std::chrono::steady_clock::now() < end)
			fSession.Settle();
		EXPECT_TRUE(MenuOpen(1));
		TypeKey(XK_Escape);
		EXPECT_TRUE(fSession.PumpUntil([this] { return fMain->OpenMenu() == nullptr; }));
		// The bar takes a press on a title that comes at once after its menu closed for the
		// press that closed it: the next round's comes later, as a person's does.
		const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
		while (std::chrono::steady_clock::now() < later)
			fSession.Settle();
	}
}

// The same for a press on a row of the Layers panel docked in the main window: the row is
// selected by the one click.
TEST_P(KeyframePanelOnDisplay, OneClickOnALayersRowRightAfterAClickInThePanelSelectsIt)
{
	fMain->NewDocument();
	KovoDoc* doc = fMain->CurrentDocument();
	ASSERT_NE(doc, nullptr);
	auto bones = std::make_unique<BoneLayer>();
	bones->SetDocument(doc);
	bones->SetName("Rig");
	KovoLayer* rig = bones.get();
	(void)doc->AddLayer(std::move(bones));
	KovoLayer* first = doc->Layer(0);
	doc->SetCurrentLayer(first);
	ChooseMenuCommand(kLayersCommand);
	auto* layers = dynamic_cast<LayerWnd*>(fMain->Panel(mainpanel::kLayers));
	ASSERT_NE(layers, nullptr);
	layers->SetDocument(doc);
	fSession.Settle();
	ASSERT_EQ(layers->GetWnd(), fMain);
	VD_Table* table = layers->Table();
	VD_Wnd* floating = FloatingPanel();
	ASSERT_NE(floating, nullptr);
	// A row's Name cell on the screen.
	const auto rowOnScreen = [this, table](KovoLayer* layer) {
		const VD_Rect row = table->RowRect(table->VisibleIndexOfItem(layer));
		const VD_Rect cell = table->ColumnRectForColumn(table->ColumnByID("Name"));
		const VD_Point inWindow
		    = table->ViewToWindow(VD_Point((cell.left + cell.right) / 2, (row.top + row.bottom) / 2));
		const VD_Point pixels = fMain->ToPixels(inWindow);
		return VD_Point(fMain->GetHWND()->X() + pixels.x, fMain->GetHWND()->Y() + pixels.y);
	};
	for (KovoLayer* layer : {rig, first}) {
		SCOPED_TRACE(layer->Name());
		ASSERT_GE(table->VisibleIndexOfItem(layer), 0);
		const vdp::NativeWindow* native = floating->GetHWND();
		ClickAt(native->X() + native->Width() / 2, native->Y() + 4);
		ASSERT_TRUE(fSession.PumpUntil([native] { return native->IsActive(); }));
		fSession.Settle();
		const VD_Point at = rowOnScreen(layer);
		ClickAt(at.x, at.y);
		EXPECT_TRUE(fSession.PumpUntil([doc, layer] { return doc->CurrentLayer() == layer; }));
	}
}

} // namespace
