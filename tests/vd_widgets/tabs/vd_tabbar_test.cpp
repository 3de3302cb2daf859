#include "vd_widgets/tabs/vd_tabbar.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_keyvalueobserver.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/controls/vd_spinner.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kTabSwitch = 700;
constexpr int32_t kClose = 701;
constexpr int32_t kContext = 702;
constexpr int32_t kOrder = 703;

// Keeps the parameters of the messages that reach it, besides their codes.
class ParamRecorder : public MessageRecorder {
public:
	void HandleMessage(VD_Message* message) override
	{
		if (message != nullptr) {
			tabs.push_back(message->HasKey("tab") ? message->GetInt("tab") : -1);
			mice.push_back(message->GetString("mouse").Buffer());
			bars.push_back(message->GetString("tabbar").Buffer());
		}
		MessageRecorder::HandleMessage(message);
	}
	std::vector<int32_t> tabs;
	std::vector<std::string> mice;
	std::vector<std::string> bars;
};

struct TabObserverLog {
	MessageRecorder* recorder = nullptr;
	std::vector<std::string> lines;
};

void ObserveTabs(VD_Object*, const char* key, void* context, VD_Message* change)
{
	auto* log = static_cast<TabObserverLog*>(context);
	log->lines.push_back(std::string(change->GetBool(kValueChangeIsPriorKey) ? "will " : "did ")
	    + key + " after " + std::to_string(log->recorder->codes.size()));
}

class TabBarTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fRecorder = new ParamRecorder();
		fRecorder->SetSize(kWidth, kHeight);
		Add(fRecorder, 0, 0);
	}

	// A bar at (10, 10) of the recorder with tabs "Tab 1" ... "Tab n", keys 101 ...
	VD_TabBar* Make(int32_t count, int32_t closeMessage = 0, int32_t contextMessage = 0)
	{
		auto* bar
		    = new VD_TabBar(kTabSwitch, VD_View::FOLLOW_LEFT, closeMessage, contextMessage, false);
		for (int32_t i = 1; i <= count; i++)
			bar->AddTab(("Tab " + std::to_string(i)).c_str(), 100 + i);
		fRecorder->AddChild(bar);
		bar->MoveTo(10, 10);
		bar->Layout();
		return bar;
	}

	// The centre of tab i in window coordinates.
	VD_Point TabCentre(VD_TabBar* bar, int32_t i)
	{
		return VD_Point(10 + bar->TabLeft(i) + bar->TabExtent(i) / 2, 10 + bar->TabHeight() / 2);
	}

	int32_t ChevronWidth() { return GetResourceImage("vd_widgets/chevron", false)->width; }

	std::vector<std::string> MenuLabels(VD_Menu* menu)
	{
		std::vector<std::string> labels;
		for (int32_t i = 0; menu != nullptr && i < menu->CountItems(); i++)
			labels.push_back(menu->ItemLabelAt(i).Buffer());
		return labels;
	}

	// Chooses item index of the bar's open overflow menu as the user does.
	void ChooseInMenu(VD_Menu* menu, int32_t index)
	{
		ASSERT_NE(menu, nullptr);
		ASSERT_TRUE(menu->IsShown());
		Advance(600);
		const VD_Rect r = menu->ItemRect(index);
		const VD_Point point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
		vdp::NativeWindow* native = menu->Window()->GetHWND();
		fFake->InjectMouseMove(native, point.x, point.y);
		Pump();
		fFake->InjectMouseDown(native, 1, point.x, point.y);
		Pump();
		fFake->InjectMouseUp(native, 1, point.x, point.y);
		Pump();
		Advance(400);
	}

	std::vector<int32_t> Keys(VD_TabBar* bar)
	{
		std::vector<int32_t> keys;
		for (int32_t i = 0; i < bar->TabCount(); i++)
			keys.push_back(bar->KeyAt(i));
		return keys;
	}

	ParamRecorder* fRecorder = nullptr;
};

TEST_F(TabBarTest, TabsOverlapAndSizeFromTheirLabels)
{
	VD_TabBar bar(kTabSwitch, VD_View::FOLLOW_LEFT, 0, 0, false);
	EXPECT_EQ(bar.PreferredSize().x, 2);
	EXPECT_EQ(bar.PreferredSize().y, bar.TabHeight() + 2);
	VD_Font* font = ButtonFont();
	EXPECT_EQ(bar.TabHeight(), font->Ascent() + font->Ascent() / 2 + 2);
	bar.AddTab("Scene", 1);
	bar.AddTab("Longer label", 2);
	EXPECT_EQ(bar.WidthAt(0), font->StringWidth("Scene") + 16);
	EXPECT_EQ(bar.TabExtent(1), font->StringWidth("Longer label") + 16);
	EXPECT_EQ(bar.TabLeft(0), 1);
	EXPECT_EQ(bar.TabLeft(1), 1 + bar.TabExtent(0) - 2);
	EXPECT_EQ(bar.PreferredSize().x, 2 + bar.TabExtent(0) + bar.TabExtent(1) - 2);
	EXPECT_STREQ(bar.ClassName(), "VD_TabBar");
	EXPECT_TRUE(bar.IsKindOf("VD_View"));
	EXPECT_FALSE(bar.IsKindOf("VD_BaseWidget"));

	// With close boxes AddTab gives label + 12 and the close room, SetTabLabel label + 16.
	VD_TabBar closing(kTabSwitch, VD_View::FOLLOW_LEFT, kClose, 0, false);
	closing.AddTab("Scene", 1);
	EXPECT_EQ(closing.WidthAt(0), font->StringWidth("Scene") + 12);
	EXPECT_EQ(closing.TabExtent(0), font->StringWidth("Scene") + 12 + 24);
	closing.SetTabLabel(0, "Scene");
	EXPECT_EQ(closing.WidthAt(0), font->StringWidth("Scene") + 16);
	closing.SetTabLabel(5, "nothing");
	EXPECT_EQ(closing.TabCount(), 1);
}

TEST_F(TabBarTest, StorageGrowsByTenSlots)
{
	VD_TabBar bar(kTabSwitch, VD_View::FOLLOW_LEFT, 0, 0, false);
	EXPECT_EQ(bar.Capacity(), 20);
	for (int32_t i = 0; i < 21; i++)
		bar.AddTab("x", i);
	EXPECT_EQ(bar.Capacity(), 30);
	EXPECT_EQ(bar.TabCount(), 21);
	EXPECT_EQ(bar.KeyAt(20), 20);
}

TEST_F(TabBarTest, TheOverflowMenuListsExactlyTheHiddenTabs)
{
	struct Case {
		const char* name;
		int32_t shownTabs; // tabs that fit beside the chevron; 6 = the bar is wide enough
		int32_t active;
		int32_t visible;
		std::vector<std::string> items;
		int32_t checked;
	};
	const Case cases[] = {
	    {"all fit", 6, 0, 6, {}, -1},
	    {"two shown", 2, 0, 2, {"Tab 3", "Tab 4", "Tab 5", "Tab 6"}, -1},
	    {"three shown, active hidden", 3, 4, 3, {"Tab 4", "Tab 5", "Tab 6"}, 1},
	    {"four shown, last active", 4, 5, 4, {"Tab 5", "Tab 6"}, 1},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		VD_TabBar* bar = Make(6);
		const int32_t advance = bar->TabExtent(0) - 2;
		ASSERT_EQ(bar->TabExtent(5), bar->TabExtent(0));
		// The chevron takes less room than two tabs: four tabs and the chevron overflow.
		ASSERT_LT(ChevronWidth() + 16, 2 * advance);
		const int32_t width
		    = c.shownTabs == 6 ? 1 + 6 * advance : 1 + c.shownTabs * advance + ChevronWidth() + 16;
		bar->SetSize(width, bar->Height());
		bar->SetActiveTab(c.active);
		EXPECT_EQ(bar->VisibleTabCount(), c.visible);
		EXPECT_EQ(bar->IsOverflowing(), c.shownTabs < 6);
		EXPECT_EQ(MenuLabels(bar->OverflowMenu()), c.items);
		if (bar->OverflowMenu() != nullptr) {
			EXPECT_STREQ(bar->OverflowMenu()->Title().Buffer(), "Tabs");
			EXPECT_EQ(bar->OverflowMenu()->FirstChecked(), c.checked);
		}
		fRecorder->RemoveChild(bar);
		delete bar;
	}
}

TEST_F(TabBarTest, ShowAllTabsOrNoOverflowMenuDrawNoChevron)
{
	VD_TabBar* bar = Make(6);
	bar->SetSize(bar->TabExtent(0) * 3, bar->Height());
	bar->SetShowAllTabs(true);
	bar->Refresh();
	EXPECT_EQ(bar->VisibleTabCount(), 6);
	EXPECT_EQ(bar->OverflowMenu(), nullptr);
	bar->SetShowAllTabs(false);
	bar->SetOverflowMenuEnabled(false);
	bar->Refresh();
	EXPECT_FALSE(bar->IsOverflowing());
	EXPECT_EQ(bar->OverflowMenu(), nullptr);
	EXPECT_EQ(bar->VisibleTabCount(), (bar->Width() - 1) / (bar->TabExtent(0) - 2));
}

TEST_F(TabBarTest, ChoosingAHiddenTabFromTheMenu)
{
	for (bool reordering : {false, true}) {
		SCOPED_TRACE(reordering ? "reordering" : "plain");
		fRecorder->codes.clear();
		VD_TabBar* bar = Make(6);
		bar->SetReordering(reordering);
		const int32_t advance = bar->TabExtent(0) - 2;
		bar->SetSize(1 + 2 * advance + ChevronWidth() + 16, bar->Height());
		DrawAll();
		ASSERT_TRUE(bar->IsOverflowing());
		const VD_Point chevron(10 + bar->Width() - 8 - ChevronWidth() / 2, 10 + 3);
		Press(chevron);
		Release(chevron);
		VD_Menu* menu = bar->OverflowMenu();
		ChooseInMenu(menu, 2); // "Tab 5"
		EXPECT_EQ(fRecorder->Count(kTabSwitch), 1);
		if (reordering) {
			EXPECT_EQ(bar->ActiveTab(), 0);
			EXPECT_EQ(Keys(bar), (std::vector<int32_t> {105, 101, 102, 103, 104, 106}));
		} else {
			EXPECT_EQ(bar->ActiveTab(), 4);
			EXPECT_EQ(Keys(bar), (std::vector<int32_t> {101, 102, 103, 104, 105, 106}));
			// The rebuilt menu checks the active hidden tab.
			ASSERT_NE(bar->OverflowMenu(), nullptr);
			EXPECT_EQ(bar->OverflowMenu()->FirstChecked(), 2);
		}
		EXPECT_EQ(bar->ActiveKey(), 105);
		fRecorder->RemoveChild(bar);
		delete bar;
	}
}

TEST_F(TabBarTest, ClickingAnotherTabSendsOnceAfterTheNotification)
{
	VD_TabBar* bar = Make(3);
	DrawAll();
	TabObserverLog log;
	log.recorder = fRecorder;
	bar->AddValueObserver(&ObserveTabs, kValueObservePrior, VD_TabBar::kActiveTabKey, &log);
	Click(TabCentre(bar, 0));
	EXPECT_TRUE(fRecorder->codes.empty()) << "the active tab";
	EXPECT_TRUE(log.lines.empty());
	Click(TabCentre(bar, 2));
	EXPECT_EQ(bar->ActiveTab(), 2);
	EXPECT_EQ(fRecorder->Count(kTabSwitch), 1);
	EXPECT_EQ(log.lines,
	    (std::vector<std::string> {
	        "will VD_TabBar_ActiveTabKey after 0", "did VD_TabBar_ActiveTabKey after 0"}));
	std::unique_ptr<VD_Message> prior(bar->PriorValueForKey(VD_TabBar::kActiveTabKey));
	std::unique_ptr<VD_Message> now(bar->ValueForKey(VD_TabBar::kActiveTabKey));
	EXPECT_EQ(prior->GetInt(VD_TabBar::kActiveTabKey), 0);
	EXPECT_EQ(now->GetInt(VD_TabBar::kActiveTabKey), 2);
	// Below the tabs nothing is hit.
	Click({TabCentre(bar, 1).x, 10 + bar->TabHeight() + 1});
	EXPECT_EQ(bar->ActiveTab(), 2);
	bar->RemoveValueObserver(&ObserveTabs, nullptr, nullptr);
	SavePng("tabbar");
}

TEST_F(TabBarTest, CloseBoxesSendOnlyWhenReleasedInside)
{
	VD_TabBar* bar = Make(3, kClose);
	DrawAll();
	const int32_t boxX = 10 + bar->TabLeft(1) + 2 + 10;
	const int32_t boxY = 10 + (bar->TabHeight() - 13) / 2 + 8;
	ASSERT_TRUE(bar->InCloseBox(1, {boxX - 10, boxY - 10}));
	MoveTo({boxX, boxY});
	EXPECT_EQ(bar->HoverTab(), 1);
	Press({boxX, boxY});
	EXPECT_EQ(bar->PressedCloseBox(), 1);
	EXPECT_TRUE(bar->IsCloseBoxHot());
	EXPECT_EQ(bar->ActiveTab(), 1);
	MoveTo({boxX, 10 + bar->TabHeight() + 5});
	EXPECT_FALSE(bar->IsCloseBoxHot());
	Release({boxX, 10 + bar->TabHeight() + 5});
	EXPECT_EQ(fRecorder->Count(kClose), 0);
	EXPECT_EQ(bar->PressedCloseBox(), -1);

	Press({boxX, boxY});
	Release({boxX, boxY});
	ASSERT_EQ(fRecorder->Count(kClose), 1);
	EXPECT_EQ(fRecorder->tabs.back(), 1);
	EXPECT_EQ(bar->TabCount(), 3) << "the owner removes the tab";
	MoveTo({390, 290});
	bar->MouseExited();
	EXPECT_EQ(bar->HoverTab(), -1);
}

TEST_F(TabBarTest, ARightClickSendsTheContextMessage)
{
	VD_TabBar* bar = Make(3, 0, kContext);
	DrawAll();
	const VD_Point point = TabCentre(bar, 2);
	Press(point, 2);
	Release(point, 2);
	ASSERT_EQ(fRecorder->Count(kContext), 1);
	EXPECT_EQ(fRecorder->tabs.back(), 2);
	EXPECT_EQ(
	    fRecorder->mice.back(), std::to_string(point.x - 10) + " " + std::to_string(point.y - 10));
	EXPECT_EQ(bar->ActiveTab(), 0);
	EXPECT_EQ(fRecorder->Count(kTabSwitch), 0);
}

TEST_F(TabBarTest, MovingATabNotifiesSendsAndActivatesIt)
{
	VD_TabBar* bar = Make(4);
	bar->SetTabOrderMessage(kOrder);
	TabObserverLog log;
	log.recorder = fRecorder;
	bar->AddValueObserver(&ObserveTabs, kValueObservePrior, VD_TabBar::kTabOrderChangedKey, &log);
	bar->MoveTab(3, 1);
	EXPECT_EQ(Keys(bar), (std::vector<int32_t> {101, 104, 102, 103}));
	EXPECT_EQ(log.lines,
	    (std::vector<std::string> {"will VD_TabBar_TabOrderChangedKey after 0",
	        "did VD_TabBar_TabOrderChangedKey after 0"}));
	ASSERT_EQ(fRecorder->Count(kOrder), 1);
	EXPECT_EQ(std::strtoll(fRecorder->bars.back().c_str(), nullptr, 10),
	    static_cast<long long>(reinterpret_cast<intptr_t>(bar)));
	EXPECT_EQ(bar->ActiveTab(), 1);
	std::unique_ptr<VD_Message> now(bar->ValueForKey(VD_TabBar::kTabOrderChangedKey));
	EXPECT_STREQ(now->GetString(VD_TabBar::kTabOrderChangedKey).Buffer(), "TRUE");
	bar->MoveTab(1, 1);
	bar->MoveTab(0, 9);
	EXPECT_EQ(fRecorder->Count(kOrder), 1);
	bar->RemoveValueObserver(&ObserveTabs, nullptr, nullptr);
}

TEST_F(TabBarTest, DraggingDropsOnTheTabWhoseHalfWasPassed)
{
	struct Case {
		int32_t from;
		// The displacement: whole advances, half advances (integer halves) and pixels.
		int32_t advances;
		int32_t halves;
		int32_t extra;
		int32_t target;
	};
	const Case cases[] = {
	    {1, 0, 0, 0, 1},
	    {1, 0, 1, -1, 1},
	    {1, 0, 1, 0, 2},
	    {1, 1, 0, 0, 2},
	    {1, 1, 1, -1, 2},
	    {1, 1, 1, 0, 3},
	    {1, 40, 0, 0, 4},
	    {3, 0, -1, 1, 3},
	    {3, 0, -1, 0, 2},
	    {3, -1, -1, 1, 2},
	    {3, -1, -1, 0, 1},
	    {3, -40, 0, 0, 0},
	    {0, 2, 1, 0, 3},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.advances) + " and "
		    + std::to_string(c.halves) + " halves " + std::to_string(c.extra));
		fRecorder->codes.clear();
		VD_TabBar* bar = Make(5);
		bar->SetReordering(true);
		bar->SetTabOrderMessage(kOrder);
		DrawAll();
		const int32_t advance = bar->TabExtent(0) - 2;
		const int32_t key = bar->KeyAt(c.from);
		const VD_Point start = TabCentre(bar, c.from);
		Press(start);
		EXPECT_EQ(bar->DraggedTab(), c.from);
		const VD_Point end(
		    start.x + c.advances * advance + c.halves * (advance / 2) + c.extra, start.y);
		MoveTo(end);
		Release(end);
		EXPECT_EQ(bar->DraggedTab(), -1);
		EXPECT_EQ(bar->IndexOfKey(key), c.target);
		EXPECT_EQ(bar->ActiveTab(), c.target);
		EXPECT_EQ(fRecorder->Count(kOrder), c.target != c.from ? 1 : 0);
		fRecorder->RemoveChild(bar);
		delete bar;
	}
}

TEST_F(TabBarTest, ABarWithNoTabsAnswersItsActiveKeyAsAnOutOfRangeKey)
{
	VD_TabBar* bar = Make(0);
	EXPECT_EQ(bar->ActiveKey(), bar->KeyAt(5));
	EXPECT_EQ(bar->ActiveKey(), 0);
	bar->SetActiveTab(3);
	EXPECT_EQ(bar->ActiveTab(), -1);
	EXPECT_EQ(bar->ActiveKey(), 0);
	DrawAll();

	VD_TabBar* other = Make(2);
	other->SetActiveTab(1);
	other->RemoveTabAt(1);
	EXPECT_EQ(other->ActiveTab(), 0);
	other->RemoveTabWithKey(101);
	EXPECT_EQ(other->TabCount(), 0);
	EXPECT_EQ(other->ActiveKey(), 0) << "a removed tab's key is not answered";
	other->RemoveTabWithKey(555);
	EXPECT_EQ(other->IndexOfKey(101), -1);
}

TEST_F(TabBarTest, KeysAndBringingHiddenTabsToTheFront)
{
	VD_TabBar* bar = Make(6);
	bar->SetKeyAt(999, 5);
	bar->SetKeyAt(1, 17);
	EXPECT_EQ(bar->KeyAt(5), 999);
	const int32_t advance = bar->TabExtent(0) - 2;
	bar->SetSize(1 + 2 * advance + ChevronWidth() + 16, bar->Height());
	bar->Refresh();
	bar->SetActiveTabByKey(12345, true);
	EXPECT_EQ(bar->ActiveTab(), 0);
	bar->SetActiveTabByKey(999, true);
	EXPECT_EQ(bar->ActiveTab(), 5) << "without reordering the tab stays in place";
	bar->SetReordering(true);
	bar->SetActiveTabByKey(105, true);
	EXPECT_EQ(bar->ActiveTab(), 0);
	EXPECT_EQ(bar->KeyAt(0), 105);
	bar->SetActiveTabByKey(101, true);
	EXPECT_EQ(bar->ActiveTab(), 1) << "a shown tab is only activated";
	EXPECT_TRUE(fRecorder->codes.empty());
}

TEST_F(TabBarTest, BusyTabsCarryASpinnerAndEditableTabsAPencil)
{
	auto* bar = new VD_TabBar(kTabSwitch, VD_View::FOLLOW_LEFT, 0, 0, true);
	bar->AddTab("One", 1);
	bar->AddTab("Two", 2);
	fRecorder->AddChild(bar);
	bar->MoveTo(10, 10);
	bar->Layout();
	VD_PixelBuffer* pencil = GetResourceImage("vd_widgets/pencil", false);
	EXPECT_EQ(bar->TabExtent(0), bar->WidthAt(0) + pencil->width + 4);
	bar->SetTabEditable(2, true);
	EXPECT_TRUE(bar->IsTabEditable(1));
	bar->SetTabBusy(1, true);
	ASSERT_NE(bar->SpinnerAt(0), nullptr);
	EXPECT_EQ(bar->SpinnerAt(0)->Parent(), bar);
	EXPECT_EQ(bar->CountChildren(), 1);
	DrawAll();
	EXPECT_EQ(bar->SpinnerAt(0)->Origin().x, bar->TabLeft(0) + bar->WidthAt(0) - 8);
	bar->SetTabBusy(1, false);
	EXPECT_EQ(bar->SpinnerAt(0), nullptr);
	EXPECT_EQ(bar->CountChildren(), 0);
	bar->SetTabBusy(2, true);
	bar->RemoveTabWithKey(2);
	EXPECT_EQ(bar->CountChildren(), 0) << "the spinner goes with its tab";
	bar->SetTabBusy(77, true);
	EXPECT_EQ(bar->CountChildren(), 0);
}

// With close boxes the label moves right to make room for the box; the pencil follows it.
TEST_F(TabBarTest, APencilBesideAClosableTabsLabelLeavesTheLabelClear)
{
	class Bar : public VD_TabBar {
	public:
		Bar() : VD_TabBar(kTabSwitch, VD_View::FOLLOW_LEFT, kClose, 0, true) {}
		void DrawTabImage(const VD_Rect& rect, VD_Graphics* graphics, int32_t index) override
		{
			imageLeft.push_back(rect.left);
			VD_TabBar::DrawTabImage(rect, graphics, index);
		}
		std::vector<int32_t> imageLeft;
	};
	auto* bar = new Bar();
	bar->AddTab("moved.kovo", 1);
	fRecorder->AddChild(bar);
	bar->MoveTo(10, 10);
	bar->Layout();
	bar->SetTabEditable(1, true);
	DrawAll();
	ASSERT_FALSE(bar->imageLeft.empty());
	const int32_t labelWidth = bar->WidthAt(0) - 12;
	const int32_t labelEnd = bar->TabLeft(0) + bar->TabOverlap() + 20 + labelWidth;
	EXPECT_GE(bar->imageLeft.back(), labelEnd);
	VD_PixelBuffer* pencil = GetResourceImage("vd_widgets/pencil", false);
	EXPECT_LT(bar->imageLeft.back() + pencil->width, bar->TabLeft(0) + bar->TabExtent(0));
}

} // namespace
