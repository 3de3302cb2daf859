#include "vd_widgets/menus/vd_menu.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

// Keeps every number it is sent, and whether the watched menus were still shown then.
class Probe : public VD_Handler {
public:
	void HandleMessage(VD_Message* message) override
	{
		codes.push_back(message->fWhat);
		bool anyShown = false;
		for (VD_Menu* menu : watched)
			anyShown = anyShown || menu->IsShown();
		shownAtDelivery.push_back(anyShown);
	}

	std::vector<int32_t> codes;
	std::vector<bool> shownAtDelivery;
	std::vector<VD_Menu*> watched;
};

class MenuTest : public WidgetFixture {
protected:
	void TearDown() override
	{
		vdp::ClearWorkAreaOverride();
		WidgetFixture::TearDown();
	}

	// Input in a menu's own pop-up window, in its client coordinates.
	void MoveIn(VD_Menu& menu, VD_Point point)
	{
		ASSERT_NE(menu.Window(), nullptr);
		fFake->InjectMouseMove(menu.Window()->GetHWND(), point.x, point.y);
		Pump();
	}
	void ReleaseIn(VD_Menu& menu, VD_Point point)
	{
		ASSERT_NE(menu.Window(), nullptr);
		fFake->InjectMouseUp(menu.Window()->GetHWND(), 1, point.x, point.y);
		Pump();
	}
	void PressIn(VD_Menu& menu, VD_Point point)
	{
		ASSERT_NE(menu.Window(), nullptr);
		fFake->InjectMouseDown(menu.Window()->GetHWND(), 1, point.x, point.y);
		Pump();
	}
	static VD_Point Centre(const VD_Rect& r)
	{
		return VD_Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
	}
	// The menu's top-left corner on the screen.
	static VD_Point ScreenCorner(VD_Menu& menu) { return menu.Window()->ToScreen(VD_Point(0, 0)); }
};

// A pixel of a layer's own image, at scale 1.
rgb_color MenuLayerPixel(VD_Layer& layer, int32_t x, int32_t y)
{
	VD_PixelBuffer* buffer = layer.Image().Buffer();
	buffer->EnsureRowBytes();
	const uint8_t* pixel = buffer->data + ptrdiff_t(y) * buffer->rowBytes + ptrdiff_t(x) * 4;
	return rgb_color {pixel[2], pixel[1], pixel[0], pixel[3]};
}

int32_t MenuLineHeight()
{
	return CurrentMenuFont->Height();
}

} // namespace

TEST_F(MenuTest, EmptyMenuPopsUpAtItsMinimumSize)
{
	VD_Menu menu("Empty");
	menu.Popup(fWindow, VD_Point(10, 20), 0);
	ASSERT_TRUE(menu.IsShown());
	EXPECT_TRUE(menu.IsInOwnPopupWindow());
	EXPECT_EQ(menu.Bounds().Width(), 48);
	EXPECT_EQ(menu.Bounds().Height(), 8);
	EXPECT_EQ(menu.Columns(), 1);
	EXPECT_EQ(ScreenCorner(menu).x, 110);
	EXPECT_EQ(ScreenCorner(menu).y, 120);
	menu.Close();
	EXPECT_FALSE(menu.IsShown());
	EXPECT_EQ(fWindow->CountPopupLayers(), 0);
}

TEST_F(MenuTest, ConstructionAndKindAnswers)
{
	VD_Menu menu("File");
	const int32_t h = MenuLineHeight();
	EXPECT_EQ(menu.ItemHeight(), h + h / 4);
	EXPECT_EQ(menu.MaxImageHeight(), h + h / 4 - 4);
	EXPECT_EQ(menu.Capacity(), 8);
	EXPECT_TRUE(menu.ShowsCheckMarks());
	EXPECT_STREQ(menu.ClassName(), "VD_Menu");
	EXPECT_TRUE(menu.IsKindOf("VD_Layer"));
	EXPECT_FALSE(menu.IsKindOf("VD_Handler"));
	EXPECT_FALSE(menu.BlocksWindowClose());
	EXPECT_TRUE(menu.IsExternallyOwned());
}

TEST_F(MenuTest, ArrayDoublesAndKeepsOptionsAttached)
{
	VD_Menu menu("Recent");
	menu.AddItem("zero", 0, 100);
	menu.AddDeleteOption(0, 900);
	for (int32_t i = 1; i < 20; i++)
		menu.AddItem("item", 0, 100 + i);
	EXPECT_EQ(menu.Capacity(), 32);
	EXPECT_EQ(menu.CountItems(), 21);
	ASSERT_EQ(menu.ItemAtIndex(0).options.size(), 1u);
	EXPECT_EQ(menu.ItemAtIndex(0).options[0], 1);
	EXPECT_EQ(menu.ItemAtIndex(1).parentIndex, 0);
}

TEST_F(MenuTest, InsertClampsIndexAndAlphabeticalOrderIsByteWise)
{
	VD_Menu menu("M");
	menu.AddItem("b", 0, 2);
	menu.InsertItem(99, "end", 0, 3);
	menu.InsertItem(-4, "top", 0, 1);
	EXPECT_EQ(menu.ItemMessage(0), 1);
	EXPECT_EQ(menu.ItemMessage(2), 3);

	VD_Menu sorted("S");
	for (const char* label : {"delta", "Alpha", "beta", "beta", "\xC3\xA9t\xC3\xA9"})
		sorted.AddItemAlphabetically(label, 0, sorted.CountItems() + 1);
	std::vector<std::string> labels;
	for (int32_t i = 0; i < sorted.CountItems(); i++)
		labels.emplace_back(sorted.ItemLabelAt(i).Buffer());
	EXPECT_EQ(
	    labels, (std::vector<std::string> {"Alpha", "beta", "beta", "delta", "\xC3\xA9t\xC3\xA9"}));
	// Equal labels go after: the second "beta" was added later.
	EXPECT_EQ(sorted.ItemMessage(1), 3);
	EXPECT_EQ(sorted.ItemMessage(2), 4);
}

TEST_F(MenuTest, RemovingItemsKeepsOptionsAndSubmenusConsistent)
{
	VD_Menu menu("Folders");
	menu.AddItem("a", 0, 1);
	menu.AddItem("b", 0, 2);
	menu.AddItem("c", 0, 3);
	menu.AddDeleteOption(1, 20);
	menu.AddDeleteOption(2, 30);
	auto* sub = new VD_Menu("sub");
	sub->AddItem("s", 0, 7);
	menu.AddSubmenu("more", sub);

	menu.RemoveItem(1);
	// "b" and its option went; "c" and its option moved up.
	ASSERT_EQ(menu.CountItems(), 4);
	EXPECT_EQ(menu.ItemMessage(1), 3);
	EXPECT_EQ(menu.FindItemIndex(20), -1);
	const int32_t option = menu.FindItemIndex(30);
	ASSERT_GE(option, 0);
	EXPECT_EQ(menu.ItemAtIndex(option).parentIndex, 1);
	ASSERT_EQ(menu.ItemAtIndex(1).options.size(), 1u);
	EXPECT_EQ(menu.ItemAtIndex(1).options[0], option);
	EXPECT_TRUE(menu.ContainsMessage(7));

	menu.RemoveItem(menu.FindItemIndex(0) >= 0 ? 3 : 3);
	EXPECT_FALSE(menu.ContainsMessage(7));
	menu.RemoveItem(17);
	menu.RemoveItem(-1);
	EXPECT_EQ(menu.CountItems(), 3);
	menu.RemoveAllItems();
	EXPECT_EQ(menu.CountItems(), 0);
	// Adding again after the clear reuses cleared slots only.
	menu.AddItem("again", 0, 5);
	EXPECT_EQ(menu.ItemSubmenu(0), nullptr);
}

TEST_F(MenuTest, DeleteOptionAlwaysBelongsToAnExistingRow)
{
	VD_Menu empty("E");
	empty.AddDeleteOption(0, 5);
	EXPECT_EQ(empty.CountItems(), 0);

	VD_Menu menu("M");
	menu.AddItem("only", 0, 1);
	menu.AddDeleteOption(7, 5);
	ASSERT_EQ(menu.CountItems(), 2);
	EXPECT_EQ(menu.ItemAtIndex(1).parentIndex, 0);
	EXPECT_EQ(menu.ItemAtIndex(1).chooseMessage, VD_Menu::kBlinkMessage);
	EXPECT_STREQ(menu.ItemAtIndex(1).label.Buffer(), "DELETE_OPT");
	// An option cannot hold options.
	menu.AddDeleteOption(1, 6);
	EXPECT_EQ(menu.CountItems(), 2);

	menu.Popup(fWindow, VD_Point(10, 10), 0);
	const int32_t h = menu.ItemHeight();
	const VD_Rect cell = menu.ItemRect(1);
	EXPECT_EQ(cell.left, 16);
	EXPECT_EQ(cell.right, 16 + h);
	EXPECT_EQ(menu.ItemRect(0).left, 16 + (h + 2));
	EXPECT_EQ(menu.ItemAt(Centre(cell)), 1);
	menu.Close();
}

TEST_F(MenuTest, FlagsSearchSubmenus)
{
	VD_Menu menu("M");
	menu.AddItem("one", 0, 1);
	auto* sub = new VD_Menu("sub");
	sub->AddItem("also one", 0, 1);
	sub->AddItem("two", 0, 2);
	menu.AddSubmenu("sub", sub);

	menu.SetChecked(1, true);
	EXPECT_TRUE(menu.IsItemCheckedAt(0));
	EXPECT_TRUE(sub->IsItemCheckedAt(0));
	sub->SetChecked(1, false);
	EXPECT_TRUE(menu.IsChecked(1));
	menu.SetEnabled(2, false);
	EXPECT_FALSE(menu.IsEnabled(2));
	EXPECT_FALSE(menu.IsEnabled(99));
	menu.SetCheckedLabel("two", true);
	EXPECT_TRUE(menu.IsChecked(2));
	EXPECT_EQ(menu.FindSubmenu("sub"), sub);
	EXPECT_EQ(menu.FirstCheckedMsg(), 1);
	menu.UncheckAll();
	EXPECT_EQ(menu.FirstChecked(), -1);
	EXPECT_TRUE(menu.IsChecked(2));
	EXPECT_STREQ(menu.ItemLabel(1).Buffer(), "one");
	EXPECT_TRUE(menu.ItemLabel(42).IsEmpty());
}

// Each row shows its label and its shortcut whole: the shortcut, in the widget font, ends clear
// of the menu's edge and clear of the widest label, whatever the modifiers and the letter.
TEST_F(MenuTest, ShortcutsShowWholeClearOfTheEdgeAndOfTheLabels)
{
	struct Row {
		const char* label;
		char letter;
		int32_t modifiers;
	};
	const std::vector<std::vector<Row>> menus = {
	    {{"Save", 'S', VD_Menu::kControl}},
	    {{"Find", 'F', VD_Menu::kControl}, {"Find Again", 'F', VD_Menu::kControl | VD_Menu::kShift},
	        {"Plain", 0, 0}},
	    {{"Wide", 'W', VD_Menu::kControl | VD_Menu::kShift | VD_Menu::kAlt},
	        {"A rather longer label", 'M', VD_Menu::kShift}},
	    {{"No shortcut at all", 0, 0}},
	};
	for (const auto& rows : menus) {
		VD_Menu menu("M");
		int32_t message = 1;
		int32_t widestLabel = 0;
		int32_t widestShortcut = 0;
		for (const Row& row : rows)
			menu.AddItem(row.label, row.letter, message++, row.modifiers);
		menu.Popup(fWindow, VD_Point(0, 0), 0);
		Advance(600);
		for (int32_t i = 0; i < menu.CountItems(); i++) {
			widestLabel = std::max(widestLabel, menu.Font()->StringWidth(rows[size_t(i)].label));
			const std::string shortcut = VD_Menu::ShortcutText(menu.ItemAtIndex(i));
			widestShortcut = std::max(widestShortcut, WidgetFont()->StringWidth(shortcut.c_str()));
		}
		for (int32_t i = 0; i < menu.CountItems(); i++) {
			SCOPED_TRACE(rows[size_t(i)].label);
			const VD_Rect row = menu.ItemRect(i);
			// The rightmost drawn pixel of the row.
			int32_t inked = row.left;
			for (int32_t x = row.right; x > row.left && inked == row.left; x--) {
				for (int32_t y = row.top; y <= row.bottom; y++) {
					if (!NearColor(MenuLayerPixel(menu, x, y), VD_ThemeColors::WidgetFill, 24)) {
						inked = x;
						break;
					}
				}
			}
			EXPECT_LE(inked, row.right - 6) << "drawn up to the edge at " << row.right;
			// Label, a gap and the shortcut fit side by side in the text box.
			EXPECT_GE(row.right - 16 - row.left + 1,
			    widestLabel + (widestShortcut > 0 ? widestShortcut + 8 : 0) + 8);
		}
		menu.Close();
	}
	EXPECT_EQ(VD_Menu::ShortcutFormat(0), nullptr);
	VD_MenuItem item;
	item.shortcut = 'F';
	item.modifiers = VD_Menu::kControl | VD_Menu::kShift;
	EXPECT_EQ(VD_Menu::ShortcutText(item), "Ctrl+Shift+F");
	item.modifiers = 0;
	EXPECT_EQ(VD_Menu::ShortcutText(item), "");
}

TEST_F(MenuTest, TallMenuLaysOutInColumns)
{
	// 200 device pixels of work area.
	vdp::SetWorkAreaOverride(0, 0, 1920, 200);
	VD_Menu menu("Tall");
	for (int32_t i = 0; i < 30; i++)
		menu.AddItem("entry", 0, i + 1);
	menu.Popup(fWindow, VD_Point(0, 0), 0);
	const int32_t h = menu.ItemHeight();
	const int32_t rows = (200 - 7) / h;
	ASSERT_GT(rows, 1);
	EXPECT_EQ(menu.RowsPerColumn(), rows);
	EXPECT_EQ(menu.ColumnHeight(), rows * h);
	EXPECT_EQ(menu.Columns(), (30 + rows - 1) / rows);
	EXPECT_EQ(menu.Bounds().Width(), menu.Columns() * menu.ColumnWidth());
	// The first item of the second column sits beside the first.
	const VD_Rect first = menu.ItemRect(0);
	const VD_Rect second = menu.ItemRect(rows);
	EXPECT_EQ(second.left, first.left + menu.ColumnWidth());
	EXPECT_EQ(second.top, first.top);
	EXPECT_EQ(menu.ItemAt(Centre(second)), rows);
	menu.Close();
}

TEST_F(MenuTest, WorkAreaLowerThanOneRowStillLaysOutOneRowPerColumn)
{
	vdp::SetWorkAreaOverride(0, 0, 1920, 10);
	VD_Menu menu("Low");
	for (int32_t i = 0; i < 4; i++)
		menu.AddItem("entry", 0, i + 1);
	menu.Popup(fWindow, VD_Point(0, 0), 0);
	EXPECT_EQ(menu.RowsPerColumn(), 1);
	EXPECT_EQ(menu.Columns(), 4);
	// Cut to the work area's height.
	EXPECT_LE(menu.Bounds().Height(), 11);
	EXPECT_EQ(menu.ItemRect(3).top, menu.ItemRect(0).top);
	menu.Close();
}

TEST_F(MenuTest, MenuNearTheRightEdgeMovesLeftAndSubmenuOpensLeftwards)
{
	VD_Menu menu("Top");
	auto* sub = new VD_Menu("Sub");
	sub->AddItem("a rather long submenu entry", 0, 5);
	menu.AddSubmenu("More", sub);
	menu.AddItem("Plain", 0, 6);

	// The window's client area starts at screen x 100; the display is 1920 wide.
	menu.Popup(fWindow, VD_Point(1900, 10), 0);
	ASSERT_TRUE(menu.IsShown());
	const int32_t width = menu.Bounds().Width();
	EXPECT_EQ(ScreenCorner(menu).x, 1920 + 1 - width);

	Advance(600);
	const VD_Rect r = menu.ItemRect(0);
	MoveIn(menu, Centre(r));
	EXPECT_EQ(menu.Highlighted(), 0);
	ASSERT_TRUE(sub->IsShown());
	EXPECT_EQ(menu.OpenSubmenu(), sub);
	const int32_t subWidth = sub->Bounds().Width();
	EXPECT_EQ(
	    ScreenCorner(*sub).x, ScreenCorner(menu).x + r.right - subWidth - (r.right - r.left + 1));

	// Hovering another item takes the submenu down.
	MoveIn(menu, Centre(menu.ItemRect(1)));
	EXPECT_FALSE(sub->IsShown());
	EXPECT_TRUE(menu.IsShown());
	menu.Close();
}

TEST_F(MenuTest, ChoosingBlinksThenDeliversAfterTheChainClosed)
{
	Probe probe;
	VD_Menu menu("Top");
	menu.AddItem("First", 0, 11);
	auto* sub = new VD_Menu("Sub");
	sub->AddItem("Deep", 0, 22);
	menu.AddSubmenu("More", sub);
	menu.SetMessageTarget(&probe);
	probe.watched = {&menu, sub};

	menu.Popup(fWindow, VD_Point(20, 20), 0);
	Advance(600);
	MoveIn(menu, Centre(menu.ItemRect(1)));
	ASSERT_TRUE(sub->IsShown());
	const VD_Point inSub = Centre(sub->ItemRect(0));
	MoveIn(*sub, inSub);
	EXPECT_EQ(sub->Highlighted(), 0);
	Advance(600);
	ReleaseIn(*sub, inSub);
	EXPECT_TRUE(sub->IsChoosing());
	EXPECT_EQ(sub->BlinkCount(), 0);

	// Off, on, off, on: nothing yet, both still shown, the pointer no longer matters.
	for (int32_t tick = 1; tick <= 4; tick++) {
		Advance(60);
		EXPECT_EQ(sub->BlinkCount(), tick);
		EXPECT_TRUE(probe.codes.empty());
		EXPECT_TRUE(sub->IsShown());
	}
	MoveIn(*sub, VD_Point(1, 1));
	EXPECT_EQ(sub->Highlighted(), 0);
	Advance(60);
	ASSERT_EQ(probe.codes, std::vector<int32_t> {22});
	EXPECT_EQ(probe.shownAtDelivery, std::vector<bool> {false});
	EXPECT_FALSE(menu.IsShown());
	EXPECT_EQ(fWindow->CountPopupLayers(), 0);
	Advance(300);
	EXPECT_EQ(probe.codes.size(), 1u);
}

TEST_F(MenuTest, ReleasesThatDoNotChoose)
{
	struct Case {
		const char* name;
		bool pressInside;
		uint32_t wait;
		int32_t item;
		bool chooses;
	};
	const Case cases[] = {
	    {"release right after opening", false, 100, 0, false},
	    {"release after the guard", false, 600, 0, true},
	    {"press inside lifts the guard", true, 100, 0, true},
	    {"disabled item", false, 600, 1, false},
	    {"item without a number", false, 600, 2, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Probe probe;
		VD_Menu menu("M");
		menu.AddItem("Go", 0, 1);
		menu.AddItem("Off", 0, 2);
		menu.AddItem("Nothing", 0, 0);
		menu.SetItemEnabledAt(1, false);
		menu.SetMessageTarget(&probe);
		menu.Popup(fWindow, VD_Point(20, 20), 0);
		const VD_Point at = Centre(menu.ItemRect(c.item));
		MoveIn(menu, Centre(menu.ItemRect(0)));
		if (c.pressInside)
			PressIn(menu, at);
		Advance(c.wait);
		MoveIn(menu, at);
		ReleaseIn(menu, at);
		Advance(400);
		EXPECT_EQ(probe.codes.size(), c.chooses ? 1u : 0u);
		EXPECT_EQ(menu.IsShown(), !c.chooses);
		menu.Close();
	}
}

TEST_F(MenuTest, EscapeClosesTheWholeChainAndAPressOutsideClosesTheMenu)
{
	VD_Menu menu("Top");
	auto* sub = new VD_Menu("Sub");
	sub->AddItem("Deep", 0, 22);
	menu.AddSubmenu("More", sub);
	menu.Popup(fWindow, VD_Point(20, 20), 0);
	MoveIn(menu, Centre(menu.ItemRect(0)));
	ASSERT_TRUE(sub->IsShown());
	fFake->InjectKeyDown(sub->Window()->GetHWND(), 'A');
	fFake->InjectKeyUp(sub->Window()->GetHWND(), 'A');
	Pump();
	EXPECT_TRUE(sub->IsShown());
	fFake->InjectKeyUp(sub->Window()->GetHWND(), 0x1B);
	Pump();
	EXPECT_FALSE(sub->IsShown());
	EXPECT_FALSE(menu.IsShown());

	menu.Popup(fWindow, VD_Point(20, 20), 0);
	ASSERT_TRUE(menu.IsShown());
	Press(VD_Point(350, 250));
	Release(VD_Point(350, 250));
	EXPECT_FALSE(menu.IsShown());
	EXPECT_GT(menu.ClosedAt(), 0);
}

TEST_F(MenuTest, ShortcutsReachTheTargetOfTheMenuThatHoldsThem)
{
	Probe top;
	Probe inner;
	VD_Menu menu("Top");
	menu.AddItem("Save", 's', 1, VD_Menu::kControl);
	auto* sub = new VD_Menu("Sub");
	sub->AddItem("Export", 'E', 2, VD_Menu::kControl | VD_Menu::kShift);
	menu.AddSubmenu("More", sub);
	menu.SetMessageTarget(&top);
	sub->SetMessageTarget(&inner);

	EXPECT_TRUE(menu.HasShortcut('S', VD_Menu::kControl));
	EXPECT_FALSE(menu.HasShortcut('s', VD_Menu::kControl | VD_Menu::kShift));
	EXPECT_TRUE(menu.HasShortcut('e', VD_Menu::kControl | VD_Menu::kShift));
	menu.HandleShortcut('s', VD_Menu::kControl);
	menu.HandleShortcut('e', VD_Menu::kControl | VD_Menu::kShift);
	EXPECT_EQ(top.codes, std::vector<int32_t> {1});
	EXPECT_EQ(inner.codes, std::vector<int32_t> {2});
	menu.SetEnabled(1, false);
	EXPECT_FALSE(menu.HasShortcut('s', VD_Menu::kControl));
	menu.HandleShortcut('s', VD_Menu::kControl);
	EXPECT_EQ(top.codes.size(), 1u);
	EXPECT_FALSE(menu.IsShown());
}

TEST_F(MenuTest, CloneCopiesItemsAndSubmenusIntoAFreshMenu)
{
	Probe probe;
	VD_Menu menu("Top");
	menu.AddItem("a", 'A', 1, VD_Menu::kControl);
	auto* sub = new VD_Menu("Sub");
	sub->AddItem("b", 0, 2);
	menu.AddSubmenu("More", sub);
	menu.SetMessageTarget(&probe);
	std::unique_ptr<VD_Layer> layer = menu.Clone();
	auto* copy = static_cast<VD_Menu*>(layer.get());
	ASSERT_EQ(copy->CountItems(), 2);
	ASSERT_NE(copy->ItemSubmenu(1), nullptr);
	EXPECT_NE(copy->ItemSubmenu(1), sub);
	EXPECT_EQ(copy->ItemSubmenu(1)->ParentMenu(), copy);
	EXPECT_EQ(copy->MessageTarget(), &probe);
	EXPECT_TRUE(copy->HasShortcut('a', VD_Menu::kControl));
}

TEST_F(MenuTest, HighlightAndBlinkShowInTheMenuImage)
{
	Probe probe;
	VD_Menu menu("M");
	menu.AddItem("First", 0, 1);
	menu.AddSeparator();
	menu.AddItem("Second", 0, 2);
	menu.SetMessageTarget(&probe);
	menu.Popup(fWindow, VD_Point(20, 20), 0);
	Advance(600);
	const VD_Rect first = menu.ItemRect(0);
	const VD_Rect second = menu.ItemRect(2);
	// A spot of the row clear of text and marks.
	const VD_Point spot(first.right - 3, first.top + 1);
	EXPECT_TRUE(NearColor(MenuLayerPixel(menu, spot.x, spot.y), VD_ThemeColors::WidgetFill, 2));
	MoveIn(menu, Centre(first));
	EXPECT_TRUE(NearColor(MenuLayerPixel(menu, spot.x, spot.y), VD_ThemeColors::Selection, 2));
	EXPECT_TRUE(NearColor(
	    MenuLayerPixel(menu, second.right - 3, second.top + 1), VD_ThemeColors::WidgetFill, 2));
	// The separator's two lines.
	const VD_Rect line = menu.ItemRect(1);
	const int32_t m = line.top + (line.bottom - line.top + 1) / 2;
	EXPECT_TRUE(NearColor(
	    MenuLayerPixel(menu, (line.left + line.right) / 2, m), VD_ThemeColors::WidgetOutline, 2));

	ReleaseIn(menu, Centre(first));
	const bool expected[] = {false, true, false, true};
	for (bool lit : expected) {
		Advance(60);
		EXPECT_TRUE(NearColor(MenuLayerPixel(menu, spot.x, spot.y),
		    lit ? VD_ThemeColors::Selection : VD_ThemeColors::WidgetFill, 2))
		    << "blink " << menu.BlinkCount();
	}
	Advance(60);
	EXPECT_EQ(probe.codes, std::vector<int32_t> {1});
}

TEST_F(MenuTest, MenuAddedAsAnOrdinaryLayerStaysInsideTheClientArea)
{
	VD_Menu menu("Direct");
	menu.AddItem("entry", 0, 1);
	menu.SetSize(60, 40);
	menu.MoveTo(kWidth - 20, kHeight - 10);
	fWindow->AddLayer(&menu, false, false, false);
	const VD_Rect client = fWindow->GetClientFrame();
	EXPECT_LE(menu.Bounds().right, client.right);
	EXPECT_LE(menu.Bounds().bottom, client.bottom);
	EXPECT_EQ(menu.Bounds().Width(), 60);
	// A press outside takes it out and reaches what lies beneath.
	Click(VD_Point(5, 5));
	EXPECT_FALSE(menu.IsShown());
	EXPECT_EQ(fWindow->CountLayers(), 1);
}

TEST_F(MenuTest, MenuOutlivesTheWindowItWasShownOver)
{
	auto menu = std::make_unique<VD_Menu>("Orphan");
	menu->AddItem("entry", 0, 1);
	menu->Popup(fWindow, VD_Point(10, 10), 0);
	ASSERT_TRUE(menu->IsShown());
	vdp::NativeWindow::Destroy(fNative);
	Pump();
	fWindow = nullptr;
	menu.reset();
}

namespace {

// A menu of recent folders: its delete cells remove their folder's row, and may skip the blink.
class RecentFolders : public VD_Menu {
public:
	RecentFolders()
	    : VD_Menu("Recent")
	{
	}
	void OptionChosen(int32_t index, VD_MenuItem item) override
	{
		parents.push_back(item.parentIndex);
		if (skipBlink)
			SetItemChooseMessage(index, kChooseNowMessage);
		if (removeRow)
			RemoveItem(item.parentIndex);
	}

	std::vector<int32_t> parents;
	bool skipBlink = false;
	bool removeRow = false;
};

} // namespace

TEST_F(MenuTest, InlineOptionsRunTheirHookAndDeliverTheirNumber)
{
	struct Case {
		const char* name;
		bool skipBlink;
		bool removeRow;
		uint32_t delivery;
	};
	const Case cases[] = {
	    {"blinks", false, false, 300},
	    {"skips the blink", true, false, 60},
	    {"removes its own row", true, true, 60},
	    // With the option gone nothing is left to blink.
	    {"removes its row without asking", false, true, 60},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Probe probe;
		RecentFolders menu;
		menu.skipBlink = c.skipBlink;
		menu.removeRow = c.removeRow;
		menu.AddItem("/tmp/a", 0, 1);
		menu.AddItem("/tmp/b", 0, 2);
		menu.AddDeleteOption(1, 90);
		menu.SetMessageTarget(&probe);
		menu.Popup(fWindow, VD_Point(20, 20), 0);
		Advance(600);
		const VD_Point cell = Centre(menu.ItemRect(2));
		MoveIn(menu, cell);
		EXPECT_EQ(menu.Highlighted(), 2);
		ReleaseIn(menu, cell);
		EXPECT_EQ(menu.parents, std::vector<int32_t> {1});
		EXPECT_EQ(menu.CountItems(), c.removeRow ? 1 : 3);
		Advance(c.delivery - 60);
		EXPECT_TRUE(probe.codes.empty());
		Advance(60);
		EXPECT_EQ(probe.codes, std::vector<int32_t> {90});
		EXPECT_FALSE(menu.IsShown());
	}
}
