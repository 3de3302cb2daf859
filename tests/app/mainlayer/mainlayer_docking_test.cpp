// Palettes docking into the main layer's tab groups, the selected tabs, the arrangement of the
// docked palettes around the viewports, and the main layer's drawing between them.
#include "mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/ctrlview.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayerlayout.h"
#include "mainlayer/mainlayer_window_fixture.h"
#include "samplescene.h"
#include "mainwindow/mainpanel.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_guibase/shell/vd_platformimage.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/tabs/vd_tabview.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr const char* kToolsGroup = "kDockingTabGroupName_ToolWnd";
constexpr const char* kStyleGroup = "kDockingTabGroupName_StyleWnd";
constexpr const char* kLayersGroup = "kDockingTabGroupName_LayerWnd";

// A palette answering the class name of one of the program's panels, of a given size and
// preferred width, keeping the codes sent to it.
class NamedPalette : public VD_DockingView {
public:
	NamedPalette(const char* className, const char* group, int32_t width, int32_t height,
	    int32_t preferredWidth = 0)
	    : VD_DockingView(className, VD_Rect(0, 0, width - 1, height - 1), false, 0, nullptr, "")
	    , fClass(className)
	    , fPreferredWidth(preferredWidth > 0 ? preferredWidth : width)
	{
		SetTabGroupName(group);
	}
	const char* ClassName() const override { return fClass.c_str(); }
	VD_Point PreferredSize() override { return VD_Point(fPreferredWidth, Height()); }
	void HandleMessage(VD_Message* message) override { codes.push_back(message->fWhat); }
	void KeyDown(int32_t key, int32_t, int32_t) override { keys.push_back(key); }

	std::string fClass;
	int32_t fPreferredWidth;
	std::vector<int32_t> codes;
	std::vector<int32_t> keys;
};

// The main layer with palettes docked into it as a test asks.
class DockingTest : public MainLayerWindowFixture<MainLayer> {
protected:
	NamedPalette* Dock(const char* className, const char* group, int32_t width, int32_t height,
	    int32_t preferredWidth = 0)
	{
		auto* palette = new NamedPalette(className, group, width, height, preferredWidth);
		palette->Dock(fMain, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
		return palette;
	}

	rgb_color PixelOf(int32_t x, int32_t y) { return MainPixel(VD_Point(x, y)); }
};

TEST_F(DockingTest, APaletteLandsInItsGroupAndTheHomePaletteLeadsKeepingTheSelection)
{
	NamedPalette* comps = Dock("LayerCompsView", kLayersGroup, 240, 200);
	VD_TabView* bottom = fMain->DockGroup(mainlayer::kGroupBottom);
	ASSERT_EQ(bottom->TabCount(), 1);
	EXPECT_EQ(bottom->CurrentTab(), 0);
	EXPECT_EQ(fMain->SelectedDockedView(kLayersGroup), comps);
	// Not one of the layer's own views.
	for (int32_t i = 0; i < fMain->CountViews(); i++)
		EXPECT_NE(fMain->ViewAt(i), comps);

	NamedPalette* layers = Dock("LayerWnd", kLayersGroup, 240, 300);
	ASSERT_EQ(bottom->TabCount(), 2);
	EXPECT_EQ(bottom->ViewAt(0), layers);
	EXPECT_EQ(bottom->CurrentTab(), 1);
	EXPECT_EQ(fMain->SelectedDockedView(kLayersGroup), comps);
	EXPECT_EQ(fMain->DockedPalette("LayerWnd"), layers);

	// Another palette of the Style group goes last, the selection stays.
	NamedPalette* style = Dock("StyleWnd", kStyleGroup, 232, 250);
	NamedPalette* actions = Dock("ActionWnd", kStyleGroup, 232, 150);
	VD_TabView* right = fMain->DockGroup(mainlayer::kGroupRight);
	ASSERT_EQ(right->TabCount(), 2);
	EXPECT_EQ(right->ViewAt(1), actions);
	EXPECT_EQ(fMain->SelectedDockedView(kStyleGroup), style);

	fMain->SelectDockedTabByClass(kStyleGroup, "ActionWnd");
	EXPECT_EQ(fMain->SelectedDockedView(kStyleGroup), actions);
	fMain->SelectDockedView(style);
	EXPECT_EQ(fMain->SelectedDockedView(kStyleGroup), style);
	EXPECT_EQ(fMain->SelectedDockedView("kDockingTabGroupName_Nothing"), nullptr);
	EXPECT_EQ(fMain->SelectedDockedView(kToolsGroup), nullptr);

	// A single tab is not reselected; a palette leaving its group leaves the layer's views alone.
	NamedPalette* tools = Dock("ToolWnd", kToolsGroup, 80, 400);
	fMain->SelectDockedTabByClass(kToolsGroup, "Nothing");
	EXPECT_EQ(fMain->SelectedDockedView(kToolsGroup), tools);
	const int32_t views = fMain->CountViews();
	actions->Close();
	EXPECT_EQ(right->TabCount(), 1);
	EXPECT_EQ(fMain->CountViews(), views);
	EXPECT_EQ(fMain->DockedPalette("ActionWnd"), nullptr);
}

TEST_F(DockingTest, TheTimelineLeavesRoomForTheLayersAndKeyframesPalettes)
{
	constexpr int32_t kW = 1000;
	NamedPalette* layers = Dock("LayerWnd", kLayersGroup, 240, 300);
	NamedPalette* timeline = Dock("TimelineWnd", "", 600, 150);
	EXPECT_EQ(timeline->Width(), kW - 245);
	EXPECT_EQ(timeline->Frame().left, 0);
	// Directly above the status bar; the bottom bar 6 above it, beside the Layers column.
	const VD_Rect status = fMain->StatusBarView()->Frame();
	EXPECT_EQ(timeline->Frame().bottom, status.top - 1);
	const VD_Rect bar = fMain->PlaybackBar()->Frame();
	EXPECT_EQ(bar.bottom, timeline->Frame().top - 6);
	EXPECT_EQ(bar.Width(), kW - layers->Width() - 5);
	// The Layers group fills the right column down to the status bar.
	const VD_Rect group = fMain->DockGroup(mainlayer::kGroupBottom)->Frame();
	EXPECT_EQ(group.left, kW - 240);
	// Its last row is the status bar's first.
	EXPECT_EQ(group.bottom, status.top);
	EXPECT_EQ(fMain->ViewportArea().right, group.left - 6);
	EXPECT_EQ(fMain->ViewportArea().bottom, bar.top - 1);

	NamedPalette* keyframes = Dock("KeyframeDlog", "", 300, 150, 200);
	EXPECT_EQ(timeline->Width(), kW - 450);
	EXPECT_EQ(keyframes->Frame().left, timeline->Frame().right + 5);
	EXPECT_EQ(keyframes->Frame().top, timeline->Frame().top);
	EXPECT_EQ(keyframes->Width(), 200);
	EXPECT_EQ(keyframes->Height(), timeline->Height());
}

TEST_F(DockingTest, TheToolsColumnStretchedBesideTheViewsLeavesTheTimelineItsHeight)
{
	Dock("ToolWnd", kToolsGroup, 80, 200);
	NamedPalette* timeline = Dock("TimelineWnd", "", 600, 150);
	EXPECT_EQ(timeline->Height(), 150);
	fMain->ArrangePanels();
	EXPECT_EQ(timeline->Height(), 150);
	EXPECT_GT(fMain->MaxDockedTimelineHeight(), 150);
}

TEST_F(DockingTest, ATallTimelineKeepsRoomForTheBarsAndTheRightColumnMovesWithItsEdge)
{
	NamedPalette* timeline = Dock("TimelineWnd", "", 600, 2000);
	const int32_t limit = fMain->MaxDockedTimelineHeight();
	EXPECT_LT(limit, 700);
	EXPECT_EQ(timeline->Height(), limit);
	EXPECT_GE(fMain->PlaybackBar()->Frame().top, fMain->ToolOptionsBar()->Frame().bottom);

	// Dragging the strip beside the right column widens the Layers palette with its group.
	NamedPalette* layers = Dock("LayerWnd", kLayersGroup, 240, 300);
	const VD_Rect strip = fMain->DockDividerRect();
	const VD_Rect before = fMain->DockGroup(mainlayer::kGroupBottom)->Frame();
	const VD_Point press(strip.left + 2, strip.top + 50);
	fMain->MouseDown(press, 1, 0, nullptr);
	ASSERT_TRUE(fMain->LayerDragging());
	fMain->MouseMoved(VD_Point(press.x - 60, press.y), 0, nullptr);
	fMain->MouseUp(VD_Point(press.x - 60, press.y), 1, 0, nullptr);
	const VD_Rect after = fMain->DockGroup(mainlayer::kGroupBottom)->Frame();
	EXPECT_EQ(after.left, before.left - 60);
	EXPECT_EQ(after.right, before.right);
	EXPECT_EQ(layers->Width(), after.Width());
	EXPECT_EQ(timeline->Width(), 1000 - layers->Width() - 5);
}

TEST_F(DockingTest, ANarrowLayersPaletteWidensToTheRightColumnAndTheStylePaletteFollows)
{
	NamedPalette* layers = Dock("LayerWnd", kLayersGroup, 180, 300);
	EXPECT_EQ(layers->Width(), MainLayer::MinRightColumnWidth);
	NamedPalette* style = Dock("StyleWnd", kStyleGroup, 150, 250);
	EXPECT_EQ(style->Width(), layers->Width());
	const VD_Rect right = fMain->DockGroup(mainlayer::kGroupRight)->Frame();
	const VD_Rect bottom = fMain->DockGroup(mainlayer::kGroupBottom)->Frame();
	EXPECT_EQ(right.right, 999);
	EXPECT_EQ(bottom.top, right.bottom + 1);
	// The tab row above each palette: the font height and 4.
	EXPECT_EQ(right.Height(), style->Height() + WidgetFont()->Height() + 4);
	// The Tools column reaches down to the bottom bar.
	Dock("ToolWnd", kToolsGroup, 80, 300);
	const VD_Rect left = fMain->DockGroup(mainlayer::kGroupLeft)->Frame();
	EXPECT_EQ(left.left, 0);
	EXPECT_EQ(left.top, fMain->ToolOptionsBar()->Frame().bottom + 1);
	EXPECT_EQ(left.bottom + 1, fMain->PlaybackBar()->Frame().top - 1);
	EXPECT_EQ(fMain->ViewportArea().left, left.right + 1);
}

TEST_F(DockingTest, TheViewportsFitANewWindowSizeKeepingTheFirstOne)
{
	std::unique_ptr<KovoDoc> document = BuildSampleScene();
	fMain->SetDocument(document.get());
	fMain->SetViewportLayout(2, false, false);
	const VD_Rect area = fMain->ViewportArea();
	fMain->MoveViewportDivider(VD_Point(area.left + 602, 300), 1);
	ASSERT_EQ(fMain->Viewport(0)->Width(), 600);
	fMain->FitViewports();
	EXPECT_EQ(fMain->Viewport(1)->Frame().left, area.left + 605);
	EXPECT_EQ(fMain->Viewport(1)->Frame().right, area.right);
	// The window narrows: the second view keeps 64, the first takes the rest.
	fMainWindow->SetContentSize(600, 700);
	Pump();
	const VD_Rect narrow = fMain->ViewportArea();
	EXPECT_EQ(fMain->Viewport(1)->Width(), 64);
	EXPECT_EQ(fMain->Viewport(0)->Width(), narrow.Width() - 69);
	fMain->ClearDocument();
}

TEST_F(DockingTest, DrawingShowsTheDividerBesideTheRightColumn)
{
	Dock("LayerWnd", kLayersGroup, 240, 300);
	fMain->DrawViews();
	const VD_Rect strip = fMain->DockDividerRect();
	ASSERT_GE(strip.left, 0);
	EXPECT_TRUE(NearColor(PixelOf(strip.left, 200), VD_ThemeColors::WidgetOutline, 1));
	EXPECT_TRUE(NearColor(PixelOf(strip.left + 2, 200), VD_ThemeColors::WidgetFill, 1));
	EXPECT_TRUE(NearColor(PixelOf(strip.right, 200), VD_ThemeColors::WidgetOutline, 1));
}

// ---- The Timeline's Keyframes palette ----

// A Keyframes palette that would like to be 220 by 180.
class KeyframesPalette : public NamedPalette {
public:
	KeyframesPalette()
	    : NamedPalette("KeyframeDlog", "", 300, 100)
	{
	}
	VD_Point PreferredSize() override { return VD_Point(220, 180); }
};

// A Timeline palette holding its Keyframes palette, as the real one does.
class HoldingTimeline : public NamedPalette, public MainPanel {
public:
	explicit HoldingTimeline(VD_DockingView* keyframes)
	    : NamedPalette("TimelineWnd", "", 600, 150)
	    , fHeld(keyframes)
	{
	}
	VD_DockingView* HeldPanel() const override { return fHeld; }
	VD_DockingView* fHeld;
};

TEST_F(DockingTest, AFloatingKeyframesPaletteKeepsItsSizeAndTakesNoRoomBesideTheTimeline)
{
	auto* keyframes = new KeyframesPalette();
	keyframes->Float();
	ASSERT_TRUE(keyframes->IsFloating());
	const VD_Point floated(keyframes->Width(), keyframes->Height());
	auto* timeline = new HoldingTimeline(keyframes);
	timeline->Dock(fMain, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);

	// Its window holds it at the size it floated with: arranging the main layer leaves it be.
	EXPECT_EQ(keyframes->Width(), floated.x);
	EXPECT_EQ(keyframes->Height(), floated.y);
	EXPECT_TRUE(keyframes->IsFloating());
	EXPECT_EQ(fMain->DockedPalette("KeyframeDlog"), nullptr);
	// The Timeline spans the layer: the floating palette takes none of its row.
	EXPECT_EQ(timeline->Width(), 1000);
	Dock("LayerWnd", kLayersGroup, 240, 300);
	EXPECT_EQ(timeline->Width(), 1000 - 245);
	EXPECT_EQ(keyframes->Width(), floated.x);
	EXPECT_EQ(keyframes->Height(), floated.y);

	// Once docked it sits beside the Timeline at its preferred width instead.
	timeline->fHeld = nullptr;
	keyframes->Dock(fMain, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	EXPECT_EQ(keyframes->Width(), 220);
	EXPECT_EQ(keyframes->Height(), timeline->Height());
	EXPECT_EQ(timeline->Width(), 1000 - 245 - 225);
}

TEST_F(DockingTest, ANewWindowSizeKeepsTheDockedKeyframesPaletteBesideTheTimeline)
{
	NamedPalette* timeline = Dock("TimelineWnd", "", 600, 150);
	NamedPalette* keyframes = Dock("KeyframeDlog", "", 300, 150, 200);
	// The Timeline keeps to the bottom edge; the Keyframes palette alone would stay put.
	timeline->SetFollowFlags(VD_View::FOLLOW_LEFT | VD_View::FOLLOW_BOTTOM);
	const VD_Rect before = keyframes->Frame();

	fMainWindow->SetContentSize(1000, 800);
	Pump();
	ASSERT_EQ(timeline->Frame().top, before.top + 100);
	EXPECT_EQ(keyframes->Frame().top, timeline->Frame().top);
	EXPECT_EQ(keyframes->Frame().bottom, timeline->Frame().bottom);
	EXPECT_EQ(keyframes->Frame().left, before.left);
	EXPECT_EQ(keyframes->Frame().right, before.right);
}

} // namespace
