// The Timeline's Keyframe panel floating in a window of its own on a real X display: a command
// shortcut typed while it holds the keys reaches the main window, as from any other panel, and
// the first click on the main window after one in the panel does what it says, with or without
// a window manager, and the panel keeps the layout it was drawn with when its keys' layer goes
// and comes back.
#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/channels/animchannel.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainwindow/mainpanel.h"
#include "panels/layers/layerwnd.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "mainwindow/mainwindow_display_fixture.h"
#include "panels/timeline/keyframedlog.h"
#include "panels/timeline/timelinechanneldata.h"
#include "panels/timeline/timelinewnd.h"
#include "samplescene.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kKeyframeCommand = 3689;
constexpr int32_t kLayersCommand = 3685;
constexpr int32_t kTimelineCommand = 3686;
constexpr int32_t kDockLayersCommand = 3671;
constexpr int32_t kDockTimelineCommand = 3672;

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

	// A view's rectangle on the screen, in pixels.
	static VD_Rect OnScreen(VD_View* view)
	{
		VD_Wnd* window = view->GetWnd();
		VD_Layer* layer = view->FindLayer();
		const VD_Rect inLayer = view->GetLayerFrame();
		const VD_Point topLeft = layer->LayerToWindow(inLayer.LeftTop());
		const VD_Rect inWindow = window->ToPixels(VD_Rect(topLeft.x, topLeft.y,
		    topLeft.x + inLayer.Width() - 1, topLeft.y + inLayer.Height() - 1));
		const vdp::NativeWindow* native = window->GetHWND();
		return VD_Rect(native->X() + inWindow.left, native->Y() + inWindow.top,
		    native->X() + inWindow.right, native->Y() + inWindow.bottom);
	}
	static std::vector<int32_t> Corners(const VD_Rect& rect)
	{
		return {rect.left, rect.top, rect.right, rect.bottom};
	}
	// A point of a view on the screen, in pixels.
	static VD_Point PointOnScreen(VD_View* view, VD_Point point)
	{
		VD_Wnd* window = view->GetWnd();
		const VD_Point inWindow
		    = window->ToPixels(view->FindLayer()->LayerToWindow(view->ViewToLayer(point)));
		return VD_Point(window->GetHWND()->X() + inWindow.x, window->GetHWND()->Y() + inWindow.y);
	}
	// Waits until the screen shows what the window drew.
	bool ShowsWhatItDrew(VD_Wnd* window)
	{
		fSession.Settle();
		return fSession.PumpUntil([this, window] {
			VD_BaseImage screen;
			return CaptureScreen(screen) && DifferingFromSurface(screen, *window->GetHWND()) == 0;
		});
	}
	// Pixels of the window that two screens show differently, the areas aside.
	static int64_t Differing(VD_BaseImage& before, VD_BaseImage& after,
	    const vdp::NativeWindow& window, const std::vector<VD_Rect>& skipped)
	{
		int64_t differing = 0;
		for (int32_t y = window.Y(); y < window.Y() + window.Height(); y++) {
			const auto* a = reinterpret_cast<const uint32_t*>(before.RowAddress(y));
			const auto* b = reinterpret_cast<const uint32_t*>(after.RowAddress(y));
			for (int32_t x = window.X(); x < window.X() + window.Width(); x++) {
				bool skip = false;
				for (const VD_Rect& area : skipped)
					skip = skip || area.Contains(VD_Point(x, y));
				differing += !skip && a[x] != b[x];
			}
		}
		return differing;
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

// The sample opened (with a second layer), a key of the Rig at frame 36 clicked in the Timeline,
// Window > Keyframe, then the Rig deleted with the Layers panel's trash button and brought back
// with Ctrl+Z: the panel looks as it was drawn first wherever no value changed (its scroll bar,
// its labels, its background), and its controls keep their places.
TEST_P(KeyframePanelOnDisplay, DeletingTheKeysLayerAndUndoingKeepThePanelsLayout)
{
	const std::string path = ::testing::TempDir() + "kovo_keyframe_panel_sample.kovoproj";
	{
		std::unique_ptr<KovoDoc> sample = BuildSampleScene();
		// A second layer beside the Rig: the only layer of a document cannot be deleted.
		auto base = std::make_unique<MeshLayer>();
		base->SetName("Base");
		(void)sample->AddLayer(std::move(base));
		ASSERT_EQ(sample->SaveToFile(path.c_str(), 3, "", false, nullptr, 0, false), 0);
	}
	fMain->OpenFile(path.c_str(), false);
	std::filesystem::remove(path);
	KovoDoc* document = fMain->CurrentDocument();
	ASSERT_NE(document, nullptr);
	KovoLayer* rig = document->LayerByName("Rig");
	ASSERT_NE(rig, nullptr);
	document->SetCurrentLayer(rig);
	if (fMain->Panel(mainpanel::kTimeline) == nullptr)
		ChooseMenuCommand(kTimelineCommand);
	if (fMain->Panel(mainpanel::kLayers) == nullptr)
		ChooseMenuCommand(kLayersCommand);
	auto* timeline = dynamic_cast<TimelineWnd*>(fMain->Panel(mainpanel::kTimeline));
	auto* layers = dynamic_cast<LayerWnd*>(fMain->Panel(mainpanel::kLayers));
	ASSERT_NE(timeline, nullptr);
	ASSERT_NE(layers, nullptr);
	// The Timeline and the Layers panel docked in the main window, as the program starts them.
	if (!timeline->IsDocked())
		ChooseMenuCommand(kDockTimelineCommand);
	if (!layers->IsDocked())
		ChooseMenuCommand(kDockLayersCommand);
	timeline = dynamic_cast<TimelineWnd*>(fMain->Panel(mainpanel::kTimeline));
	layers = dynamic_cast<LayerWnd*>(fMain->Panel(mainpanel::kLayers));
	ASSERT_NE(timeline, nullptr);
	ASSERT_NE(layers, nullptr);
	ASSERT_TRUE(timeline->IsDocked());
	ASSERT_TRUE(layers->IsDocked());
	fMain->SendMessage(1006);
	ASSERT_TRUE(ShowsWhatItDrew(fMain));

	// The Rig's row with a key at frame 36, clicked where the Timeline draws the key.
	timeline->ScrollToFrame(0, true);
	int32_t row = -1;
	for (int32_t i = 0; i < timeline->CountRows() && row < 0; i++) {
		TimelineChannelData* data = timeline->Row(i);
		if (data != nullptr && data->layer == rig && timeline->IsRowShown(i)
		    && data->mergedKeys.HasKey(36))
			row = i;
	}
	ASSERT_GE(row, 0);
	const VD_Point key
	    = PointOnScreen(timeline, VD_Point(timeline->FrameX(36), timeline->RowCentreY(row)));
	ClickAt(key.x, key.y);
	ASSERT_TRUE(fSession.PumpUntil([timeline] { return timeline->CountSelectedKeys() > 0; }));
	ASSERT_EQ(timeline->FirstSelectedKeyFrame(), 36);

	ChooseMenuCommand(kKeyframeCommand);
	KeyframeDlog* panel = timeline->KeyframePanel();
	ASSERT_NE(panel, nullptr);
	ASSERT_TRUE(panel->IsFloating());
	VD_Wnd* floating = panel->GetWnd();
	ASSERT_NE(floating, nullptr);
	ASSERT_TRUE(fSession.PumpUntil([floating] { return floating->GetHWND()->IsVisible(); }));
	ASSERT_TRUE(ShowsWhatItDrew(floating));
	VD_BaseImage first;
	ASSERT_TRUE(CaptureScreen(first));
	const VD_Point size(panel->Width(), panel->Height());
	// The panel fills its window: nothing of an older picture shows beside it.
	EXPECT_EQ(size.x, floating->GetClientFrame().Width());
	EXPECT_EQ(size.y, floating->GetClientFrame().Height());
	const VD_Rect next = OnScreen(panel->NextButton());
	// What shows a value or an enabled state: they change when the keys go.
	std::vector<VD_Rect> values;
	const std::vector<VD_View*> controls = {panel->KeyText(), panel->InterpolationPopup(),
	    panel->IntervalPopup(), panel->LabelPopup(), panel->StaggerCheck(), panel->NextButton(),
	    panel->PreviousButton(), panel->HoldField(), panel->CustomIntervalField(),
	    panel->GroupView(0), panel->GroupView(1), panel->GroupView(2), panel->GroupView(3),
	    panel->GroupView(4)};
	for (VD_View* control : controls)
		values.push_back(OnScreen(control));

	// The trash button of the Layers panel, clicked.
	const VD_Rect trash = OnScreen(layers->DeleteButton());
	const auto rigGone = [document] { return document->LayerByName("Rig") == nullptr; };
	for (int32_t press = 0; press < 3 && !rigGone(); press++) {
		// A window manager may take a press for giving the main window the focus: once the
		// press has had its time without effect, it is given again.
		ClickAt((trash.left + trash.right) / 2, (trash.top + trash.bottom) / 2);
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
		(void)fSession.PumpUntil(
		    [&] { return rigGone() || std::chrono::steady_clock::now() > end; });
	}
	ASSERT_TRUE(rigGone());
	ASSERT_TRUE(fSession.PumpUntil([timeline] { return timeline->CountSelectedKeys() == 0; }));
	fSession.Settle();
	// Without a window manager the click raised the main window over the panel: it comes back
	// to the top, as a window manager keeps it.
	floating->GetHWND()->Show(true);
	ASSERT_TRUE(ShowsWhatItDrew(floating));
	VD_BaseImage deleted;
	ASSERT_TRUE(CaptureScreen(deleted));
	EXPECT_EQ(panel->Width(), size.x);
	EXPECT_EQ(panel->Height(), size.y);
	EXPECT_EQ(Corners(OnScreen(panel->NextButton())), Corners(next));
	EXPECT_EQ(Differing(first, deleted, *floating->GetHWND(), values), 0);

	// Control Z brings the Rig back (the panel passes it to the main window); the panel stays as
	// it was.
	TypeKey(XK_z, XK_Control_L);
	ASSERT_TRUE(fSession.PumpUntil([document] { return document->LayerByName("Rig") != nullptr; }));
	ASSERT_TRUE(fSession.PumpUntil([timeline] { return timeline->CountSelectedKeys() > 0; }));
	ASSERT_TRUE(ShowsWhatItDrew(floating));
	VD_BaseImage undone;
	ASSERT_TRUE(CaptureScreen(undone));
	EXPECT_EQ(panel->Width(), size.x);
	EXPECT_EQ(panel->Height(), size.y);
	EXPECT_EQ(Corners(OnScreen(panel->NextButton())), Corners(next));
	EXPECT_EQ(Differing(first, undone, *floating->GetHWND(), values), 0);
}

} // namespace
