#include "mainlayer/mainlayerlayout.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using namespace mainlayer;

std::string Text(const VD_Rect& r)
{
	return std::to_string(r.left) + "," + std::to_string(r.top) + ".." + std::to_string(r.right)
	    + "," + std::to_string(r.bottom);
}

// A 1000 x 700 layer without a menu bar: widget height 18 (bars 30 and 22 high), font 14
// (status bar 17 high), a Library button of 60 x 20.
MainLayerLayoutInput Input(bool topStatusBar, bool showBottomBar)
{
	MainLayerLayoutInput input;
	input.width = 1000;
	input.height = 700;
	input.widgetHeight = 18;
	input.fontHeight = 14;
	input.topStatusBar = topStatusBar;
	input.showBottomBar = showBottomBar;
	input.libraryButtonSize = VD_Point(60, 20);
	for (VD_Rect& frame : input.groupFrame)
		frame = VD_Rect(0, 0, 199, 399);
	return input;
}

TEST(MainLayerLayout, BarsStatusAndViewportAreaFollowThePreferences)
{
	struct Case {
		const char* name;
		bool topStatusBar;
		bool showBottomBar;
		const char* statusBar;
		const char* bottomBar;
		const char* viewportArea;
	};
	const Case cases[] = {
	    // The status bar's last row is the layer's; the bottom bar sits right above it.
	    {"status at the bottom", false, true, "0,683..999,699", "0,661..999,682", "0,30..999,660"},
	    // The status bar under the tool-options bar; the bottom bar leaves the last row free.
	    {"status at the top", true, true, "0,30..999,46", "0,677..999,698", "0,47..999,676"},
	    // Without the bottom bar the viewports reach down to where it would end.
	    {"no bottom bar", false, false, "0,683..999,699", "0,661..999,682", "0,30..999,682"},
	    {"no bottom bar, status at the top", true, false, "0,30..999,46", "0,677..999,698",
	        "0,47..999,698"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		const MainLayerLayout layout = ComputeLayout(Input(c.topStatusBar, c.showBottomBar));
		EXPECT_EQ(Text(layout.toolOptionsBar), "0,0..999,29");
		EXPECT_EQ(layout.libraryButton.right, 990);
		EXPECT_EQ(Text(layout.libraryButton), "931,5..990,24");
		EXPECT_EQ(Text(layout.statusBar), c.statusBar);
		EXPECT_EQ(Text(layout.bottomBar), c.bottomBar);
		EXPECT_EQ(Text(layout.viewportArea), c.viewportArea);
		for (const VD_Rect& group : layout.tabGroups) {
			EXPECT_EQ(group.left, kOffScreen);
			EXPECT_EQ(group.top, kOffScreen);
		}
	}
}

TEST(MainLayerLayout, ShownTabGroupsNarrowTheViewportArea)
{
	MainLayerLayoutInput input = Input(false, true);
	input.menuBarBottom = 19;
	input.groupShown = {true, true, false};
	input.groupFrame[kGroupLeft] = VD_Rect(0, 50, 149, 660);
	input.groupFrame[kGroupRight] = VD_Rect(768, 50, 999, 300);
	MainLayerLayout layout = ComputeLayout(input);
	EXPECT_EQ(Text(layout.toolOptionsBar), "0,20..999,49");
	EXPECT_EQ(Text(layout.viewportArea), "150,50..762,660");
	EXPECT_EQ(Text(layout.tabGroups[kGroupLeft]), "0,50..149,660");
	EXPECT_EQ(layout.tabGroups[kGroupBottom].left, kOffScreen);
	// The lower right group wins over the upper one for the right edge.
	input.groupShown[kGroupBottom] = true;
	input.groupFrame[kGroupBottom] = VD_Rect(740, 301, 999, 660);
	layout = ComputeLayout(input);
	EXPECT_EQ(layout.viewportArea.right, 734);
}

// The docked Layers palette keeps its least height under a Style palette taller than the column
// allows: the Style palette gives up its lower part, and takes the height it asks for back once
// the layer is tall enough again.
TEST(MainLayerLayout, TheLayersPaletteKeepsItsLeastHeightUnderTheStylePalette)
{
	MainLayerLayoutInput input = Input(false, true);
	input.groupShown = {false, true, true};
	DockedPaletteInput& style = input.palettes[size_t(kStylePalette)];
	style.docked = true;
	style.size = VD_Point(240, 600);
	style.preferredSize = VD_Point(240, 600);
	DockedPaletteInput& layers = input.palettes[size_t(kLayersPalette)];
	layers.docked = true;
	layers.size = VD_Point(240, 257);
	input.minLayersHeight = 100;
	struct Case {
		int32_t height;
		int32_t styleHeight;
		int32_t layersHeight;
	};
	// Status bar 17, bottom bar 22 above it, tool-options bar 30, tab bars 18: the column runs
	// from row 30 to the row above the bottom bar's top (height - 39), both groups' tab bars in
	// it.
	const Case cases[] = {
	    // Room for both: Style as it asks, Layers the rest.
	    {900, 600, 861 - 30 - 18 - 600 - 18 + 1},
	    // Too short: Layers keeps 100, Style gives up the rest.
	    {700, 661 - 30 - 18 - 100 - 18 + 1, 100},
	    // Taller again: Style is whole again.
	    {900, 600, 861 - 30 - 18 - 600 - 18 + 1},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.height);
		input.height = c.height;
		const MainLayerLayout layout = ComputeLayout(input);
		EXPECT_EQ(layout.palettes[size_t(kStylePalette)].Height(), c.styleHeight);
		EXPECT_EQ(layout.palettes[size_t(kLayersPalette)].Height(), c.layersHeight);
		EXPECT_EQ(layout.tabGroups[kGroupBottom].top, layout.tabGroups[kGroupRight].bottom + 1);
		// The room the upper palettes have over the Layers palette at its least.
		EXPECT_EQ(layout.upperRoom, (c.height - 39) - 30 - 18 - 100 - 18 + 1);
		// What the layout gave is what the next one starts from.
		style.size.y = layout.palettes[size_t(kStylePalette)].Height();
	}
}

// The playback row in a bottom bar of every width: the whole row where it fits, else the first
// narrower form that fits, and its left edge never past the bar's first column.
TEST(MainLayerLayout, ThePlaybackRowTakesTheFirstFormThatFitsAndNeverLeavesTheBar)
{
	const std::array<int32_t, 3> widths {460, 400, 340};
	struct Case {
		int32_t limit;
		int32_t form;
	};
	const Case forms[] = {{800, 0}, {460, 0}, {459, 1}, {400, 1}, {399, 2}, {340, 2}, {200, 2}};
	for (const Case& c : forms) {
		SCOPED_TRACE(c.limit);
		EXPECT_EQ(PlaybackRowForm(widths, c.limit), c.form);
	}

	// An area from 60 to 759: a 300 row centred at 260, moved left before the layout buttons,
	// and held at column 1 when even that is too little.
	const VD_Rect area(60, 30, 759, 600);
	struct Place {
		int32_t rowWidth;
		int32_t limit;
		int32_t left;
	};
	const Place places[] = {
	    {300, 700, 260}, {300, 500, 201}, {300, 300, 1}, {300, 250, 1}, {460, 420, 1}};
	for (const Place& p : places) {
		SCOPED_TRACE(::testing::Message() << p.rowWidth << " wide, limit " << p.limit);
		const int32_t left = PlaybackRowLeft(area, p.rowWidth, p.limit);
		EXPECT_EQ(left, p.left);
		EXPECT_GE(left, 1);
	}
}

// A docked document tab bar takes the full width under the menu bar; the tool-options bar and
// everything under it move down by its height.
TEST(MainLayerLayout, TheDockedDocumentTabsComeFirstUnderTheMenuBar)
{
	MainLayerLayoutInput input = Input(false, true);
	input.menuBarBottom = 19;
	const MainLayerLayout without = ComputeLayout(input);
	input.documentTabsHeight = 22;
	const MainLayerLayout with = ComputeLayout(input);
	EXPECT_EQ(Text(with.documentTabs), "0,20..999,41");
	EXPECT_EQ(Text(with.toolOptionsBar), "0,42..999,71");
	EXPECT_EQ(with.viewportArea.top, without.viewportArea.top + 22);
	EXPECT_EQ(with.viewportArea.bottom, without.viewportArea.bottom);
	EXPECT_EQ(Text(with.libraryButton), Text(without.libraryButton));
}

TEST(MainLayerLayout, PanesOfEachLayout)
{
	const VD_Rect area(0, 30, 999, 660);
	struct Case {
		int32_t layout;
		std::array<const char*, 4> panes;
		std::array<int32_t, 4> follow;
		std::array<int32_t, 4> edges;
	};
	const Case cases[] = {
	    {kLayoutSingle, {"0,30..999,660", "0,0..0,0", "0,0..0,0", "0,0..0,0"}, {15, 0, 0, 0},
	        {15, 0, 0, 0}},
	    {kLayoutSideBySide, {"0,30..498,660", "504,30..999,660", "0,0..0,0", "0,0..0,0"},
	        {11, 15, 0, 0}, {7, 11, 0, 0}},
	    {kLayoutOverUnder, {"0,30..999,343", "0,349..999,660", "0,0..0,0", "0,0..0,0"},
	        {7, 15, 0, 0}, {13, 14, 0, 0}},
	    {kLayoutFourWay, {"0,30..498,343", "504,30..999,343", "0,349..498,660", "504,349..999,660"},
	        {3, 7, 11, 15}, {5, 9, 6, 10}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.layout);
		const std::array<VD_Rect, 4> panes = BuildPanes(area, c.layout);
		for (int32_t i = 0; i < ViewportCount(c.layout); i++)
			EXPECT_EQ(Text(panes[size_t(i)]), c.panes[size_t(i)]) << i;
		EXPECT_EQ(PaneFollowFlags(c.layout), c.follow);
		EXPECT_EQ(OuterEdgeMasks(c.layout), c.edges);
	}
	EXPECT_EQ(ViewportCount(kLayoutNone), 0);
	EXPECT_EQ(ViewportCount(kLayoutFourWay), 4);
}

TEST(MainLayerLayout, DividersStopSixtyFourFromTheAreaEdges)
{
	const VD_Rect area(0, 0, 999, 599);
	struct Case {
		int32_t layout;
		VD_Point point;
		int32_t which;
		std::array<const char*, 4> panes;
	};
	const Case cases[] = {
	    {kLayoutSideBySide, VD_Point(10, 5), kVerticalDivider,
	        {"0,0..61,599", "67,0..999,599", "", ""}},
	    {kLayoutSideBySide, VD_Point(990, 5), kVerticalDivider,
	        {"0,0..932,599", "938,0..999,599", "", ""}},
	    {kLayoutSideBySide, VD_Point(300, 5), kVerticalDivider,
	        {"0,0..297,599", "303,0..999,599", "", ""}},
	    {kLayoutOverUnder, VD_Point(5, 2), kHorizontalDivider,
	        {"0,0..999,61", "0,67..999,599", "", ""}},
	    // Four-way: only the divider named moves, for both rows or both columns.
	    {kLayoutFourWay, VD_Point(200, 100), kVerticalDivider,
	        {"0,0..197,298", "203,0..999,298", "0,304..197,599", "203,304..999,599"}},
	    {kLayoutFourWay, VD_Point(200, 100), kHorizontalDivider,
	        {"0,0..498,97", "504,0..999,97", "0,103..498,599", "504,103..999,599"}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.layout << " at " << c.point.x << "," << c.point.y);
		const std::array<VD_Rect, 4> moved
		    = MoveDivider(area, c.layout, BuildPanes(area, c.layout), c.point, c.which);
		for (int32_t i = 0; i < ViewportCount(c.layout); i++)
			EXPECT_EQ(Text(moved[size_t(i)]), c.panes[size_t(i)]) << i;
	}
}

TEST(MainLayerLayout, FittingKeepsTheFirstPaneAndNeverShrinksTheSecondBelowSixtyFour)
{
	std::array<VD_Rect, 4> panes {};
	panes[0] = VD_Rect(0, 0, 599, 399);
	panes[1] = VD_Rect(605, 0, 799, 399);
	std::array<VD_Rect, 4> fitted = FitPanes(VD_Rect(0, 0, 999, 399), kLayoutSideBySide, panes);
	EXPECT_EQ(Text(fitted[0]), "0,0..599,399");
	EXPECT_EQ(Text(fitted[1]), "605,0..999,399");
	fitted = FitPanes(VD_Rect(0, 0, 599, 399), kLayoutSideBySide, panes);
	EXPECT_EQ(Text(fitted[0]), "0,0..530,399");
	EXPECT_EQ(Text(fitted[1]), "536,0..599,399");
	// An area too small for two panes of 64 still leaves the first at least one unit.
	fitted = FitPanes(VD_Rect(0, 0, 40, 399), kLayoutSideBySide, panes);
	EXPECT_GE(fitted[0].Width(), 1);
	EXPECT_EQ(fitted[1].Width(), 64);
	// Four-way: columns from the top row, rows from the left column.
	panes = BuildPanes(VD_Rect(0, 0, 999, 599), kLayoutFourWay);
	fitted = FitPanes(VD_Rect(0, 0, 799, 499), kLayoutFourWay, panes);
	EXPECT_EQ(Text(fitted[0]), "0,0..498,298");
	EXPECT_EQ(Text(fitted[3]), "504,304..799,499");
}

} // namespace
