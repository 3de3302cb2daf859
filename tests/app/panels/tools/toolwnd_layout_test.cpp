// The Tools panel's layout on the fake window system with stub tool scripts: groups, cell sizes
// and panel sizes by mode and work area, inert cells, the 200-tool limit, pixel scale 2, the
// state images of a tool without an icon, and the buttons' labels.
#include "panels/tools/toolwnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/layers/kovomodelstate.h"
#include "panels/tools/toolwnd_fixture.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/controls/vd_toolbar.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

class ToolWndLayoutTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		// A light theme, where the placeholder's black mark stands out.
		VD_ThemeColors::SetThemeBrightness(0.9f);
	}
	void TearDown() override
	{
		panel.reset();
		vdp::ClearWorkAreaOverride();
		vdp::SetDpiOverride(0);
		// A doubled window set it for the rest of the process.
		HiResTextFlag = 0;
		WidgetFixture::TearDown();
	}

	// The panel for the stub tools, owned by the test window, laid out in the mode.
	ToolWnd& Layout(const std::vector<StubTool>& tools, bool beginner)
	{
		KovoModelState::Instance().beginnerMode = beginner;
		scripts.Load(tools);
		panel = std::make_unique<ToolWnd>(fWindow, nullptr);
		panel->SetScriptManager(scripts.bed.manager.get());
		panel->LayoutToolButtons();
		return *panel;
	}
	// A work area of the height (device pixels) on the primary display.
	static void WorkAreaHeight(int32_t height) { vdp::SetWorkAreaOverride(0, 0, 1280, height); }

	static rgb_color PixelOf(VD_BaseImage& image, int32_t x, int32_t y)
	{
		const uint8_t* p = image.PixelAddress(x, y);
		return rgb_color {p[2], p[1], p[0], p[3]};
	}
	// The pixels of the rectangle darker than 80 in every channel: the question mark's ink.
	static VD_Rect DarkInk(VD_BaseImage& image, const VD_Rect& area)
	{
		VD_Rect ink(1 << 20, 1 << 20, -1, -1);
		for (int32_t y = area.top; y <= area.bottom; y++) {
			for (int32_t x = area.left; x <= area.right; x++) {
				const rgb_color c = PixelOf(image, x, y);
				if (c.r < 80 && c.g < 80 && c.b < 80) {
					ink.left = std::min(ink.left, x);
					ink.top = std::min(ink.top, y);
					ink.right = std::max(ink.right, x);
					ink.bottom = std::max(ink.bottom, y);
				}
			}
		}
		return ink;
	}

	StubToolScripts scripts;
	std::unique_ptr<ToolWnd> panel;
};

std::vector<StubTool> ToolWndLayoutBeginners(int32_t n)
{
	std::vector<StubTool> tools = StubGroup("Draw", n);
	for (StubTool& tool : tools)
		tool.beginner = true;
	return tools;
}

TEST_F(ToolWndLayoutTest, SizesFollowTheModeAndTheWorkArea)
{
	struct Case {
		const char* name;
		std::vector<StubTool> tools;
		bool beginner;
		int32_t workAreaHeight;
		int32_t groups;
		int32_t width;
		int32_t cellWidth;
		int32_t cellHeight;
		int32_t columns;
		int32_t rows;
		bool smallScreen;
		const char* title;
	};
	const Case cases[] = {
	    {"five tools", StubGroup("Draw", 5), false, 1040, 1, 102, 25, 21, 4, 2, false, "Tools"},
	    {"beginner's, 768 high", ToolWndLayoutBeginners(5), true, 768, 1, 198, 49, 41, 4, 2, false,
	        "Beginner's Mode Tools"},
	    {"beginner's, 767 high", ToolWndLayoutBeginners(5), true, 767, 1, 202, 25, 21, 8, 1, true,
	        "Beginner's Mode Tools"},
	    {"standard on a small screen", StubGroup("Draw", 5), false, 767, 1, 102, 25, 21, 4, 2, true,
	        "Tools"},
	    {"no tools", {}, false, 1040, 0, 32, 25, 21, 4, 0, false, "Tools"},
	    {"no tools, beginner's", {}, true, 1040, 0, 32, 49, 41, 4, 0, false,
	        "Beginner's Mode Tools"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		WorkAreaHeight(c.workAreaHeight);
		ToolWnd& tools = Layout(c.tools, c.beginner);
		EXPECT_STREQ(tools.GetTitle(), c.title);
		EXPECT_EQ(tools.SmallScreen(), c.smallScreen);
		ASSERT_EQ(tools.CountGroups(), c.groups);
		EXPECT_EQ(tools.Width(), c.width);
		EXPECT_EQ(tools.CellWidth(), c.cellWidth);
		EXPECT_EQ(tools.CellHeight(), c.cellHeight);
		EXPECT_EQ(tools.Columns(), c.columns);
		const int32_t description = c.beginner ? ToolWnd::kDescriptionHeight : 0;
		if (c.groups == 0) {
			EXPECT_EQ(tools.Height(), 32 + description);
			continue;
		}
		VD_ToolBar* bar = tools.ToolBarAt(0);
		EXPECT_EQ(bar->Columns(), c.columns);
		EXPECT_EQ(bar->Rows(), c.rows);
		EXPECT_EQ(bar->CellWidth(), c.cellWidth);
		EXPECT_EQ(bar->CellHeight(), c.cellHeight);
		// One heading row (its font's line height and 5) above the bar, 2 below it.
		VD_Font* heading
		    = c.beginner && !c.smallScreen ? LargeSecondaryFont.get() : CurrentRegularFont;
		const int32_t top = heading->Height() + 5;
		EXPECT_EQ(bar->Frame().left, 1);
		EXPECT_EQ(bar->Frame().top, top);
		EXPECT_EQ(tools.Height(), top + c.rows * c.cellHeight + 1 + description);
	}
}

TEST_F(ToolWndLayoutTest, FiveToolsLeaveThreeInertCellsOfBareGround)
{
	ToolWnd& tools = Layout(StubGroup("Draw", 5), false);
	VD_ToolBar* bar = tools.ToolBarAt(0);
	for (int32_t i = 0; i < 8; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(bar->ButtonMessage(i), i < 5 ? ToolWnd::kFirstToolCommand + i : 0);
		EXPECT_FALSE(bar->IsButtonChecked(i));
		EXPECT_TRUE(bar->IsButtonEnabled(i));
	}
	// A press on an inert cell finds no button.
	EXPECT_EQ(bar->ButtonAt(VD_Point(2 * 25 + 10, 21 + 10)), -1);
	EXPECT_EQ(bar->ButtonAt(VD_Point(10, 21 + 10)), 4);
	for (int32_t state = 0; state < ToolWnd::kStateCount; state++) {
		SCOPED_TRACE(state);
		VD_BaseImage& image = *tools.GroupImage(0, state);
		ASSERT_EQ(image.Width(), 100);
		ASSERT_EQ(image.Height(), 42);
		for (const VD_Point& p : {VD_Point(25, 21), VD_Point(60, 30), VD_Point(99, 41)})
			EXPECT_TRUE(NearColor(PixelOf(image, p.x, p.y), VD_ThemeColors::WindowBackground, 0))
			    << p.x << "," << p.y;
	}
}

TEST_F(ToolWndLayoutTest, GroupsOfOneNameSplitByAnotherKeepTheirOwnHeadings)
{
	// The unlisted tool lands in the default group "Other", after "Beta".
	std::vector<StubTool> tools = StubGroup("Other", 2);
	std::vector<StubTool> beta = StubGroup("Beta", 1, 2);
	tools.insert(tools.end(), beta.begin(), beta.end());
	StubTool unlisted;
	unlisted.name = "T3";
	tools.push_back(unlisted);
	ToolWnd& panelRef = Layout(tools, false);
	ASSERT_EQ(panelRef.CountGroups(), 3);
	EXPECT_STREQ(panelRef.GroupNameAt(0), "Other");
	EXPECT_STREQ(panelRef.GroupNameAt(1), "Beta");
	EXPECT_STREQ(panelRef.GroupNameAt(2), "Other");
	// Each group numbers its cells by the tools' places in the one list.
	EXPECT_EQ(panelRef.ToolBarAt(1)->ButtonMessage(0), ToolWnd::kFirstToolCommand + 2);
	EXPECT_EQ(panelRef.ToolBarAt(2)->ButtonMessage(0), ToolWnd::kFirstToolCommand + 3);
	// One heading row between consecutive groups.
	const int32_t row = CurrentRegularFont->Height() + 5;
	EXPECT_EQ(panelRef.ToolBarAt(1)->Frame().top, panelRef.ToolBarAt(0)->Frame().bottom + 1 + row);
	EXPECT_EQ(panelRef.ToolBarAt(2)->Frame().top, panelRef.ToolBarAt(1)->Frame().bottom + 1 + row);
}

TEST_F(ToolWndLayoutTest, OnlyTheFirst200ToolsGetCells)
{
	// 220 tools in four groups: tool commands end at 21599, so the fourth group has 35 cells.
	std::vector<StubTool> tools;
	for (int32_t g = 0; g < 4; g++) {
		std::vector<StubTool> group = StubGroup("G" + std::to_string(g), 55, g * 55);
		tools.insert(tools.end(), group.begin(), group.end());
	}
	ToolWnd& panelRef = Layout(tools, false);
	ASSERT_EQ(panelRef.CountGroups(), 4);
	int32_t cells = 0;
	int32_t highest = 0;
	for (int32_t g = 0; g < 4; g++) {
		VD_ToolBar* bar = panelRef.ToolBarAt(g);
		for (int32_t i = 0; i < VD_ToolBar::kMaxButtons; i++) {
			if (bar->ButtonMessage(i) != 0) {
				cells++;
				highest = std::max(highest, bar->ButtonMessage(i));
			}
		}
	}
	EXPECT_EQ(cells, 200);
	EXPECT_EQ(highest, ToolWnd::kLastToolCommand);
	EXPECT_EQ(panelRef.ToolBarAt(3)->Rows(), 9);
}

TEST_F(ToolWndLayoutTest, AGroupBeyond128CellsShowsEveryIconButButtonsOnlyFor128)
{
	ToolWnd& panelRef = Layout(StubGroup("Big", 130), false);
	VD_ToolBar* bar = panelRef.ToolBarAt(0);
	EXPECT_EQ(bar->Rows(), 33);
	EXPECT_EQ(bar->Height(), 33 * 21);
	EXPECT_EQ(bar->ButtonMessage(127), ToolWnd::kFirstToolCommand + 127);
	EXPECT_EQ(bar->ButtonMessage(128), 0);
}

TEST_F(ToolWndLayoutTest, AtPixelScaleTwoSizesStayInLayoutUnits)
{
	vdp::DisplayInfo display;
	display.right = 3840;
	display.bottom = 2160;
	display.workRight = 3840;
	display.workBottom = 2100;
	display.bitsPerPixel = 32;
	display.primary = true;
	fFake->SetDisplays({display});
	vdp::SetDpiOverride(192);
	ASSERT_EQ(fWindow->GetPixelScale(), 2);
	ToolWnd& tools = Layout(StubGroup("Draw", 5), false);
	EXPECT_FALSE(tools.SmallScreen());
	EXPECT_EQ(tools.Width(), 102);
	EXPECT_EQ(tools.ToolBarAt(0)->Width(), 100);
	EXPECT_EQ(tools.ToolBarAt(0)->Height(), 42);
	EXPECT_EQ(tools.ToolBarAt(0)->CellWidth(), 25);
	for (int32_t state = 0; state < ToolWnd::kStateCount; state++) {
		SCOPED_TRACE(state);
		VD_BaseImage* image = tools.GroupImage(0, state);
		EXPECT_EQ(image->Width(), 100);
		EXPECT_EQ(image->Height(), 42);
		ASSERT_NE(image->HiResImage(), nullptr);
		EXPECT_EQ(image->HiResImage()->Width(), 200);
		EXPECT_EQ(image->HiResImage()->Height(), 84);
		EXPECT_EQ(image->Buffer()->hiRes, image->HiResImage()->Buffer());
	}
}

TEST_F(ToolWndLayoutTest, AToolWithoutAnIconShowsACrossedQuestionMarkInEveryState)
{
	std::vector<StubTool> tools = StubGroup("Draw", 2);
	tools[1].icon = true;
	ToolWnd& panelRef = Layout(tools, false);
	const VD_Rect cell(0, 0, 24, 20);
	const VD_Rect normalInk = DarkInk(*panelRef.GroupImage(0, ToolWnd::kNormalImage), cell);
	ASSERT_GE(normalInk.right, normalInk.left) << "no question mark";
	// Inside the cell inset by 6, centred.
	EXPECT_GE(normalInk.left, 6);
	EXPECT_LE(normalInk.right, 18);
	EXPECT_NEAR((normalInk.left + normalInk.right) / 2.0, 12.0, 1.5);
	for (int32_t state : {ToolWnd::kDisabledImage, ToolWnd::kRolloverImage}) {
		SCOPED_TRACE(state);
		const VD_Rect ink = DarkInk(*panelRef.GroupImage(0, state), cell);
		EXPECT_EQ(ink.left, normalInk.left);
		EXPECT_EQ(ink.top, normalInk.top);
		EXPECT_EQ(ink.right, normalInk.right);
	}
	// Pressed, it moves one unit down and right.
	const VD_Rect pressedInk = DarkInk(*panelRef.GroupImage(0, ToolWnd::kPressedImage), cell);
	EXPECT_EQ(pressedInk.left, normalInk.left + 1);
	EXPECT_EQ(pressedInk.top, normalInk.top + 1);
	EXPECT_EQ(pressedInk.bottom, normalInk.bottom + 1);
	// The diagonal from (6, 6) to (18, 14) in the highlight colour passes (15, 12); pressed, it
	// runs from (7, 7) and passes (16, 13).
	const rgb_color highlight = VD_ThemeColors::HighlightColor;
	const struct {
		int32_t state;
		VD_Point on;
		VD_Point off;
	} lines[] = {{ToolWnd::kNormalImage, {15, 12}, {15, 14}},
	    {ToolWnd::kPressedImage, {16, 13}, {16, 15}},
	    {ToolWnd::kRolloverImage, {15, 12}, {15, 14}}};
	for (const auto& line : lines) {
		SCOPED_TRACE(line.state);
		VD_BaseImage& image = *panelRef.GroupImage(0, line.state);
		EXPECT_TRUE(NearColor(PixelOf(image, line.on.x, line.on.y), highlight, 40))
		    << Describe(PixelOf(image, line.on.x, line.on.y));
		EXPECT_FALSE(NearColor(PixelOf(image, line.off.x, line.off.y), highlight, 40))
		    << Describe(PixelOf(image, line.off.x, line.off.y));
	}
	// The tool with an icon shows it at its cell's corner, faded when disabled, and no mark.
	VD_BaseImage& icon = scripts.Tool("T1")->icon;
	ASSERT_TRUE(icon.HasPixels());
	int32_t opaque = 0;
	for (int32_t y = 0; y < 21; y++) {
		for (int32_t x = 0; x < icon.Width(); x++) {
			const rgb_color own = PixelOf(icon, x, y);
			if (own.a != 255)
				continue;
			opaque++;
			const rgb_color shown
			    = PixelOf(*panelRef.GroupImage(0, ToolWnd::kNormalImage), 25 + x, y);
			EXPECT_TRUE(NearColor(shown, own, 1)) << x << "," << y;
			const rgb_color faded
			    = PixelOf(*panelRef.GroupImage(0, ToolWnd::kDisabledImage), 25 + x, y);
			const rgb_color ground = VD_ThemeColors::WindowBackground;
			const auto mix
			    = [](uint8_t a, uint8_t b) { return uint8_t((a * 63 + b * 192 + 127) / 255); };
			EXPECT_TRUE(NearColor(
			    faded, {mix(own.r, ground.r), mix(own.g, ground.g), mix(own.b, ground.b), 255}, 3))
			    << x << "," << y << " " << Describe(faded);
		}
	}
	EXPECT_GT(opaque, 20);
}

// A 24 x 24 icon in a 25 x 21 cell above and beside bare cells: in no state does any of it reach
// past its cell, so it covers no neighbour.
TEST_F(ToolWndLayoutTest, AnIconTallerThanItsCellStaysInsideIt)
{
	std::vector<StubTool> tools = StubGroup("Draw", 5);
	tools[0].icon = true;
	for (size_t i = 1; i < tools.size(); i++)
		tools[i].spacer = true;
	ToolWnd& panelRef = Layout(tools, false);
	ASSERT_EQ(scripts.Tool("T0")->icon.Height(), 24);
	const rgb_color ground = VD_ThemeColors::WindowBackground;
	for (int32_t state = 0; state < ToolWnd::kStateCount; state++) {
		SCOPED_TRACE(state);
		VD_BaseImage& image = *panelRef.GroupImage(0, state);
		ASSERT_EQ(image.Height(), 42);
		int64_t outside = 0;
		int64_t inside = 0;
		for (int32_t y = 0; y < image.Height(); y++) {
			for (int32_t x = 0; x < image.Width(); x++) {
				const bool own = x < 25 && y < 21;
				const bool bare = NearColor(PixelOf(image, x, y), ground, 0);
				outside += !own && !bare;
				inside += own && !bare;
			}
		}
		EXPECT_EQ(outside, 0);
		EXPECT_GT(inside, 20);
	}
}

// The bundled tools' icons are drawn for the cells they sit in: 24 x 20 in the standard cells,
// 48 x 40 in beginner's mode, so none is cut.
TEST_F(ToolWndLayoutTest, EveryBundledIconFitsItsCell)
{
	ScriptingTestBed bed;
	bed.host.applicationScripts = std::string(KOVO_SHIPPED_RESOURCES) + "/Support/Scripts";
	bed.manager->LoadScripts();
	int32_t icons = 0;
	for (const auto& tool : bed.manager->ToolScripts()) {
		if (tool->isSpacer || !tool->icon.HasPixels())
			continue;
		SCOPED_TRACE(tool->name.Buffer());
		icons++;
		EXPECT_LE(tool->icon.Width(), 25 - 1);
		EXPECT_LE(tool->icon.Height(), 21 - 1);
		if (tool->largeIcon.HasPixels()) {
			EXPECT_LE(tool->largeIcon.Width(), 49 - 1);
			EXPECT_LE(tool->largeIcon.Height(), 41 - 1);
		}
	}
	EXPECT_GE(icons, 20);
}

TEST_F(ToolWndLayoutTest, ACheckedCellIsFilledWithAFifthOfTheHighlight)
{
	ToolWnd& panelRef = Layout(StubGroup("Draw", 2), false);
	const rgb_color h = VD_ThemeColors::HighlightColor;
	const rgb_color w = VD_ThemeColors::WindowBackground;
	const auto mix = [](uint8_t a, uint8_t b) { return uint8_t((a * 2 + b * 8 + 5) / 10); };
	const rgb_color checked {mix(h.r, w.r), mix(h.g, w.g), mix(h.b, w.b), 255};
	VD_BaseImage& pressed = *panelRef.GroupImage(0, ToolWnd::kPressedImage);
	EXPECT_TRUE(NearColor(PixelOf(pressed, 2, 2), checked, 1)) << Describe(PixelOf(pressed, 2, 2));
	// Its outline is the highlight colour itself.
	EXPECT_TRUE(NearColor(PixelOf(pressed, 0, 10), h, 1)) << Describe(PixelOf(pressed, 0, 10));
	EXPECT_TRUE(NearColor(PixelOf(pressed, 24, 10), h, 1));
	// On screen: the panel in the test window with its first tool checked.
	panel->SetFollowFlags(VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	ToolWnd* shown = panel.release();
	Add(shown, 10, 10);
	shown->ToolBarAt(0)->CheckRadioButton(ToolWnd::kFirstToolCommand);
	DrawAll();
	const VD_Point bar = shown->ToolBarAt(0)->Frame().LeftTop();
	EXPECT_TRUE(NearColor(PixelAt(10 + bar.x + 2, 10 + bar.y + 2), checked, 1))
	    << Describe(PixelAt(10 + bar.x + 2, 10 + bar.y + 2));
	// The unchecked cell beside it shows bare ground around its placeholder.
	EXPECT_TRUE(NearColor(PixelAt(10 + bar.x + 25 + 2, 10 + bar.y + 2), w, 1));
	// The heading row above in the window background, the panel's ground in the outline colour.
	EXPECT_TRUE(NearColor(PixelAt(10 + shown->Width() - 3, 10 + bar.y - 4), w, 1));
	EXPECT_TRUE(NearColor(PixelAt(10 + shown->Width() - 1, 10 + shown->Height() - 1),
	    VD_ThemeColors::WidgetOutline, 1));
}

TEST_F(ToolWndLayoutTest, LabelsCarryTheShortcut)
{
	ToolScript tool(nullptr);
	tool.label.Set("Label");
	struct Case {
		int32_t key;
		int32_t modifiers;
		const char* label;
	};
	const Case cases[] = {
	    {'t', 0, "Label (T)"},
	    {'t', 1, "Label (Shift T)"},
	    {0, 0, "Label"},
	    {'4', 0, "Label (4)"},
	    {-24, 0, "Label (F5)"},
	};
	for (const Case& c : cases) {
		tool.keyCode = c.key;
		tool.keyModifiers = c.modifiers;
		EXPECT_STREQ(ToolWnd::ButtonLabel(tool).Buffer(), c.label);
	}
}

TEST_F(ToolWndLayoutTest, NewShortcutsRelabelTheButtonsWithoutANewLayout)
{
	std::vector<StubTool> tools = StubGroup("Draw", 6);
	tools[4].spacer = true;
	ToolWnd& panelRef = Layout(tools, false);
	VD_ToolBar* bar = panelRef.ToolBarAt(0);
	EXPECT_STREQ(bar->ButtonToolTip(1), "Label T1");
	scripts.Tool("T1")->keyCode = 'e';
	scripts.Tool("T5")->keyCode = 'k';
	scripts.Tool("T5")->keyModifiers = 1;
	VD_NotificationCenter::Get()->NotifyCode(ToolWnd::kShortcutsChanged);
	EXPECT_EQ(panelRef.ToolBarAt(0), bar);
	EXPECT_STREQ(bar->ButtonToolTip(1), "Label T1 (E)");
	EXPECT_STREQ(bar->ButtonToolTip(0), "Label T0");
	// The tool after the spacer sits in the second row.
	EXPECT_STREQ(bar->ButtonToolTip(4), "");
	EXPECT_STREQ(bar->ButtonToolTip(5), "Label T5 (Shift K)");
}

} // namespace
