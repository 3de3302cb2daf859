#pragma once

#include <array>
#include <cstdint>

#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"

// Where the main layer's bars, tab groups and viewports go, computed from the layer's size, the
// preferences and the sizes of what it holds. Kept apart from the views so that the layout is
// one function of plain values; rectangles are inclusive, in the layer's layout units.
// A palette that docks into the main window, as the arrangement sees it.
struct DockedPaletteInput {
	bool docked = false;
	VD_Point size;
	VD_Point preferredSize;
};

struct MainLayerLayoutInput {
	int32_t width = 0;
	int32_t height = 0;
	// The menu bar's bottom row; -1 without a menu bar.
	int32_t menuBarBottom = -1;
	// The standard widget height and the interface font's height.
	int32_t widgetHeight = 0;
	int32_t fontHeight = 0;
	bool topStatusBar = false;
	bool showBottomBar = true;
	// The height of the document tab bar while it is docked in the main window; 0 otherwise.
	int32_t documentTabsHeight = 0;
	VD_Point libraryButtonSize;
	// The docking tab groups (left, right, bottom) while they are shown.
	std::array<bool, 3> groupShown {};
	std::array<VD_Rect, 3> groupFrame {};
	// The palettes by slot (mainlayer::kToolsPalette ...); a group whose palettes are all
	// unknown keeps its frame.
	std::array<DockedPaletteInput, 7> palettes {};
	// The right column's least width; the Style palette raises it.
	int32_t minRightColumn = 232;
	// The docked Layers palette's least height (its own size limit): the palettes above it in
	// the right column give up their lower part before it gets less.
	int32_t minLayersHeight = 0;
	// MainLayer::MaxDockedTimelineHeight.
	int32_t maxTimelineHeight = 10000;
};

struct MainLayerLayout {
	// The height the palettes docked above the Layers palette in the right column have room
	// for (their tab row left out) while the Layers palette keeps its least height.
	int32_t upperRoom = 0;
	// The docked document tab bar, the full width under the menu bar; empty without it.
	VD_Rect documentTabs;
	VD_Rect toolOptionsBar;
	// In the tool-options bar's coordinates.
	VD_Rect libraryButton;
	VD_Rect statusBar;
	VD_Rect bottomBar;
	// The rectangle left for the viewports.
	VD_Rect viewportArea;
	// Left, right and bottom tab groups; off-screen at (10000, 10000) while not shown.
	std::array<VD_Rect, 3> tabGroups;
	// The docked palettes by slot: the size of those in tab groups (their group places them),
	// the frame of the Timeline and Keyframes palettes; empty for one not docked.
	std::array<VD_Rect, 7> palettes;
};

namespace mainlayer {

// Slot indices of the three tab groups.
constexpr int32_t kGroupLeft = 0;
constexpr int32_t kGroupRight = 1;
constexpr int32_t kGroupBottom = 2;
// The palettes the arrangement places, by slot.
constexpr int32_t kToolsPalette = 0;
constexpr int32_t kStylePalette = 1;
constexpr int32_t kLayerCompsPalette = 2;
constexpr int32_t kActionsPalette = 3;
constexpr int32_t kLayersPalette = 4;
constexpr int32_t kTimelinePalette = 5;
constexpr int32_t kKeyframesPalette = 6;
constexpr int32_t kPaletteCount = 7;
// Their class names, in slot order.
extern const char* const kPaletteClasses[kPaletteCount];
// Where an empty tab group waits.
constexpr int32_t kOffScreen = 10000;
// The gap between viewports, and the smallest a pane gets from a divider drag.
constexpr int32_t kDividerGap = 6;
constexpr int32_t kMinPane = 64;
// Viewport layouts: none, single, side by side, over-under, four-way.
constexpr int32_t kLayoutNone = 0;
constexpr int32_t kLayoutSingle = 1;
constexpr int32_t kLayoutSideBySide = 2;
constexpr int32_t kLayoutOverUnder = 3;
constexpr int32_t kLayoutFourWay = 4;
// Which viewport divider a drag moves.
constexpr int32_t kVerticalDivider = 1;
constexpr int32_t kHorizontalDivider = 2;

MainLayerLayout ComputeLayout(const MainLayerLayoutInput& input);

// The first of the playback row's forms, given by their widths from the whole row down, whose
// row fits the bottom bar from column 1 to limit; the last form when none does.
int32_t PlaybackRowForm(const std::array<int32_t, 3>& widths, int32_t limit);
// The playback row's left edge: centred under the viewport area, moved left so that its right
// edge stays at limit or left of it, but never left of column 1.
int32_t PlaybackRowLeft(const VD_Rect& area, int32_t rowWidth, int32_t limit);

// How many viewports a layout shows.
int32_t ViewportCount(int32_t layout);
// The panes of a freshly built layout: halves split at left + W / 2 - 2 with a 5-unit divider.
std::array<VD_Rect, 4> BuildPanes(const VD_Rect& area, int32_t layout);
// The resize modes (follow flags) the panes of a layout are made with.
std::array<int32_t, 4> PaneFollowFlags(int32_t layout);
// The panes after dragging the divider(s) named by which to point (kept 64 from the area's
// edges); panes not moved keep their rectangles.
std::array<VD_Rect, 4> MoveDivider(const VD_Rect& area, int32_t layout,
    const std::array<VD_Rect, 4>& panes, VD_Point point, int32_t which);
// The panes of layouts 2 to 4 placed in a new area: the first pane keeps its size, the second
// takes the rest but never less than 64.
std::array<VD_Rect, 4> FitPanes(
    const VD_Rect& area, int32_t layout, const std::array<VD_Rect, 4>& panes);
// The edges of each pane on the outside of the area (1 top, 2 bottom, 4 left, 8 right).
std::array<int32_t, 4> OuterEdgeMasks(int32_t layout);

} // namespace mainlayer
