#include "mainlayer/mainlayerlayout.h"

#include <algorithm>
#include <cmath>

namespace mainlayer {

namespace {

VD_Rect RectAt(int32_t left, int32_t top, int32_t width, int32_t height)
{
	return VD_Rect(left, top, left + width - 1, top + height - 1);
}

// Splits [first, last] at first + size / 2 - 2, leaving a 5-unit divider: the end of the first
// part and the start of the second.
void Split(int32_t first, int32_t last, int32_t& firstEnd, int32_t& secondStart)
{
	const int32_t size = last - first + 1;
	firstEnd = first + size / 2 - 2;
	secondStart = firstEnd + kDividerGap;
}

// A divider position kept kMinPane from both ends of [first, last].
int32_t ClampDivider(int32_t position, int32_t first, int32_t last)
{
	return std::max(first + kMinPane, std::min(position, last - kMinPane));
}

// Sizes of the two panes along one axis of span (last - first): the first keeps its size, the
// second takes the rest, at least 64; the first never drops below one unit.
void FitPair(int32_t span, int32_t& size1, int32_t& size2)
{
	size1 = std::max(size1, kMinPane);
	size2 = std::max(size2, kMinPane);
	if (size1 + size2 + 4 != span)
		size2 = span - size1 - 4;
	if (size2 < kMinPane) {
		size2 = kMinPane;
		size1 = std::max(span - kMinPane - 4, 1);
	}
}

} // namespace

const char* const kPaletteClasses[kPaletteCount] = {"ToolWnd", "StyleWnd", "LayerCompsView",
    "ActionWnd", "LayerWnd", "TimelineWnd", "KeyframeDlog"};

namespace {

// The row under the right column's last one: the status bar's or the bottom bar's top, or the
// layer's last row.
int32_t RightColumnLimit(const MainLayerLayoutInput& input, const MainLayerLayout& layout)
{
	const bool timeline = input.palettes[size_t(kTimelinePalette)].docked;
	if (timeline)
		return input.topStatusBar ? input.height - 1 : layout.statusBar.top;
	return input.showBottomBar ? layout.bottomBar.top : input.height - 1;
}

// Places the docked palettes and their tab groups around the bars.
void ArrangePalettes(const MainLayerLayoutInput& input, int32_t topRow, MainLayerLayout& layout)
{
	const int32_t w = input.width;
	const int32_t h = input.height;
	const int32_t tabRoom = input.fontHeight + 4;
	const auto& palettes = input.palettes;
	const auto docked = [&](int32_t slot) { return palettes[size_t(slot)].docked; };
	const auto sizeOf = [&](int32_t slot) { return palettes[size_t(slot)].size; };
	const auto setSize = [&](int32_t slot, VD_Point size) {
		layout.palettes[size_t(slot)] = RectAt(0, 0, size.x, size.y);
	};

	if (docked(kToolsPalette)) {
		const VD_Point tools = sizeOf(kToolsPalette);
		setSize(kToolsPalette, tools);
		layout.tabGroups[kGroupLeft] = RectAt(0, topRow, tools.x, tools.y + tabRoom);
	}

	VD_Point layers = sizeOf(kLayersPalette);
	if (docked(kLayersPalette))
		layers.x = std::max(layers.x, input.minRightColumn);
	int32_t rightColumn = 0;
	const int32_t limit = RightColumnLimit(input, layout);
	const int32_t upper[3] = {kStylePalette, kLayerCompsPalette, kActionsPalette};
	int32_t first = -1;
	for (int32_t slot : upper) {
		if (docked(slot) && first < 0)
			first = slot;
	}
	layout.upperRoom = limit - topRow - tabRoom + 1
	    - (docked(kLayersPalette) ? tabRoom + input.minLayersHeight : 0);
	if (first >= 0) {
		const int32_t width = docked(kLayersPalette) ? layers.x : input.minRightColumn;
		// The height the palette asks for: what it was given last may have been cut for the
		// Layers palette below, and a larger window gives it back.
		const VD_Point preferred = palettes[size_t(first)].preferredSize;
		VD_Point size(width, preferred.y > 0 ? preferred.y : sizeOf(first).y);
		if (docked(kLayersPalette)) {
			const int32_t layersTop = topRow + size.y + tabRoom;
			const int32_t room = limit - (layersTop - 1) - tabRoom;
			if (room < input.minLayersHeight)
				size.y = std::max(size.y - (input.minLayersHeight - room), 0);
		}
		for (int32_t slot : upper) {
			if (docked(slot))
				setSize(slot, size);
		}
		layout.tabGroups[kGroupRight] = RectAt(w - size.x, topRow, size.x, size.y + tabRoom);
		rightColumn = size.x;
	}
	if (docked(kLayersPalette))
		rightColumn = layers.x;

	const bool timeline = docked(kTimelinePalette);
	if (timeline) {
		const VD_Point own = sizeOf(kTimelinePalette);
		const int32_t height = std::min(own.y, input.maxTimelineHeight);
		int32_t width = w;
		if (docked(kLayersPalette))
			width -= rightColumn + 5;
		if (docked(kKeyframesPalette))
			width -= palettes[kKeyframesPalette].preferredSize.x + 5;
		const int32_t top = input.topStatusBar ? h - 1 - height : layout.statusBar.top - height;
		const VD_Rect frame = RectAt(0, top, width, height);
		layout.palettes[kTimelinePalette] = frame;
		if (docked(kKeyframesPalette))
			layout.palettes[kKeyframesPalette] = RectAt(frame.right + 5, frame.top,
			    palettes[kKeyframesPalette].preferredSize.x, height);
		// Five free rows over the Timeline: its resize strip.
		const int32_t barHeight = layout.bottomBar.Height();
		layout.bottomBar = RectAt(0, frame.top - 6 - barHeight + 1, w, barHeight);
	}

	if (docked(kLayersPalette)) {
		const VD_Rect& right = layout.tabGroups[kGroupRight];
		const int32_t top = right.left != kOffScreen ? right.bottom + 1 : topRow;
		layers.y = limit - (top - 1) - tabRoom;
		setSize(kLayersPalette, layers);
		layout.tabGroups[kGroupBottom] = RectAt(w - rightColumn, top, layers.x, layers.y + tabRoom);
		if (timeline)
			layout.bottomBar.right = layout.bottomBar.left + (w - layers.x - 5) - 1;
	}
}

} // namespace

MainLayerLayout ComputeLayout(const MainLayerLayoutInput& input)
{
	MainLayerLayout layout;
	const int32_t w = input.width;
	const int32_t h = input.height;

	const int32_t barHeight
	    = static_cast<int32_t>(std::lround(double(input.widgetHeight) * 1.222)) + 8;
	// The docked document tab bar comes first under the menu bar, the tool-options bar under it.
	int32_t top = input.menuBarBottom + 1;
	if (input.documentTabsHeight > 0) {
		layout.documentTabs = RectAt(0, top, w, input.documentTabsHeight);
		top = layout.documentTabs.bottom + 1;
	}
	layout.toolOptionsBar = RectAt(0, top, w, barHeight);

	const VD_Point button = input.libraryButtonSize;
	const int32_t buttonRight = w - 1 - 9;
	layout.libraryButton
	    = RectAt(buttonRight - button.x + 1, barHeight / 2 - button.y / 2, button.x, button.y);

	const int32_t statusHeight = input.fontHeight + input.fontHeight / 4;
	if (input.topStatusBar)
		layout.statusBar = RectAt(0, layout.toolOptionsBar.bottom + 1, w, statusHeight);
	else
		layout.statusBar = RectAt(0, h - statusHeight, w, statusHeight);

	const int32_t bottomHeight = input.widgetHeight + 4;
	if (input.topStatusBar)
		layout.bottomBar = RectAt(0, h - bottomHeight - 1, w, bottomHeight);
	else
		layout.bottomBar = RectAt(0, layout.statusBar.top - bottomHeight, w, bottomHeight);

	for (size_t i = 0; i < layout.tabGroups.size(); i++) {
		const VD_Rect& frame = input.groupFrame[i];
		layout.tabGroups[i] = input.groupShown[i]
		    ? frame
		    : RectAt(kOffScreen, kOffScreen, frame.Width(), frame.Height());
	}

	ArrangePalettes(input,
	    (input.topStatusBar ? layout.statusBar.bottom : layout.toolOptionsBar.bottom) + 1, layout);
	const auto shown = [&](int32_t group) {
		return input.groupShown[size_t(group)] || layout.tabGroups[size_t(group)].left != kOffScreen;
	};

	VD_Rect& area = layout.viewportArea;
	area = VD_Rect(0, 0, w - 1, h - 1);
	area.top = (input.topStatusBar ? layout.statusBar.bottom : layout.toolOptionsBar.bottom) + 1;
	area.bottom = input.showBottomBar ? layout.bottomBar.top - 1 : layout.bottomBar.bottom;
	if (shown(kGroupLeft))
		area.left = layout.tabGroups[kGroupLeft].right + 1;
	if (shown(kGroupBottom))
		area.right = layout.tabGroups[kGroupBottom].left - 6;
	else if (shown(kGroupRight))
		area.right = layout.tabGroups[kGroupRight].left - 6;
	return layout;
}

int32_t PlaybackRowForm(const std::array<int32_t, 3>& widths, int32_t limit)
{
	for (size_t form = 0; form < widths.size(); form++) {
		if (widths[form] <= limit)
			return int32_t(form);
	}
	return int32_t(widths.size()) - 1;
}

int32_t PlaybackRowLeft(const VD_Rect& area, int32_t rowWidth, int32_t limit)
{
	int32_t left = area.left + (area.Width() + 1) / 2 - (rowWidth + 1) / 2;
	if (left + rowWidth - 1 > limit)
		left = limit - (rowWidth - 1);
	return std::max(left, 1);
}

int32_t ViewportCount(int32_t layout)
{
	switch (layout) {
	case kLayoutSingle:
		return 1;
	case kLayoutSideBySide:
	case kLayoutOverUnder:
		return 2;
	case kLayoutFourWay:
		return 4;
	default:
		return 0;
	}
}

std::array<VD_Rect, 4> BuildPanes(const VD_Rect& area, int32_t layout)
{
	std::array<VD_Rect, 4> panes {};
	int32_t leftEnd = 0;
	int32_t rightStart = 0;
	int32_t topEnd = 0;
	int32_t bottomStart = 0;
	Split(area.left, area.right, leftEnd, rightStart);
	Split(area.top, area.bottom, topEnd, bottomStart);
	switch (layout) {
	case kLayoutSingle:
		panes[0] = area;
		break;
	case kLayoutSideBySide:
		panes[0] = VD_Rect(area.left, area.top, leftEnd, area.bottom);
		panes[1] = VD_Rect(rightStart, area.top, area.right, area.bottom);
		break;
	case kLayoutOverUnder:
		panes[0] = VD_Rect(area.left, area.top, area.right, topEnd);
		panes[1] = VD_Rect(area.left, bottomStart, area.right, area.bottom);
		break;
	case kLayoutFourWay:
		panes[0] = VD_Rect(area.left, area.top, leftEnd, topEnd);
		panes[1] = VD_Rect(rightStart, area.top, area.right, topEnd);
		panes[2] = VD_Rect(area.left, bottomStart, leftEnd, area.bottom);
		panes[3] = VD_Rect(rightStart, bottomStart, area.right, area.bottom);
		break;
	default:
		break;
	}
	return panes;
}

std::array<int32_t, 4> PaneFollowFlags(int32_t layout)
{
	switch (layout) {
	case kLayoutSingle:
		return {15, 0, 0, 0};
	case kLayoutSideBySide:
		return {11, 15, 0, 0};
	case kLayoutOverUnder:
		return {7, 15, 0, 0};
	case kLayoutFourWay:
		return {3, 7, 11, 15};
	default:
		return {0, 0, 0, 0};
	}
}

std::array<VD_Rect, 4> MoveDivider(const VD_Rect& area, int32_t layout,
    const std::array<VD_Rect, 4>& panes, VD_Point point, int32_t which)
{
	std::array<VD_Rect, 4> moved = panes;
	const bool vertical = layout == kLayoutSideBySide
	    || (layout == kLayoutFourWay && (which & kVerticalDivider) != 0);
	const bool horizontal = layout == kLayoutOverUnder
	    || (layout == kLayoutFourWay && (which & kHorizontalDivider) != 0);
	if (vertical) {
		const int32_t x = ClampDivider(point.x, area.left, area.right);
		const int32_t firstIndices[2] = {0, 2};
		const int32_t rows = layout == kLayoutFourWay ? 2 : 1;
		for (int32_t row = 0; row < rows; row++) {
			const int32_t first = firstIndices[row];
			moved[size_t(first)].left = area.left;
			moved[size_t(first)].right = x - 3;
			moved[size_t(first) + 1].left = x + 3;
			moved[size_t(first) + 1].right = area.right;
		}
	}
	if (horizontal) {
		const int32_t y = ClampDivider(point.y, area.top, area.bottom);
		if (layout == kLayoutOverUnder) {
			moved[0].top = area.top;
			moved[0].bottom = y - 3;
			moved[1].top = y + 3;
			moved[1].bottom = area.bottom;
		} else {
			for (int32_t column = 0; column < 2; column++) {
				moved[size_t(column)].top = area.top;
				moved[size_t(column)].bottom = y - 3;
				moved[size_t(column) + 2].top = y + 3;
				moved[size_t(column) + 2].bottom = area.bottom;
			}
		}
	}
	return moved;
}

std::array<VD_Rect, 4> FitPanes(
    const VD_Rect& area, int32_t layout, const std::array<VD_Rect, 4>& panes)
{
	std::array<VD_Rect, 4> fitted = panes;
	const int32_t spanX = area.right - area.left;
	const int32_t spanY = area.bottom - area.top;
	const int32_t fullW = area.Width();
	const int32_t fullH = area.Height();
	if (layout == kLayoutSideBySide) {
		int32_t w1 = panes[0].Width();
		int32_t w2 = panes[1].Width();
		FitPair(spanX, w1, w2);
		fitted[0] = RectAt(area.left, area.top, w1, fullH);
		fitted[1] = RectAt(area.left + w1 + 5, area.top, w2, fullH);
	} else if (layout == kLayoutOverUnder) {
		int32_t h1 = panes[0].Height();
		int32_t h2 = panes[1].Height();
		FitPair(spanY, h1, h2);
		fitted[0] = RectAt(area.left, area.top, fullW, h1);
		fitted[1] = RectAt(area.left, area.top + h1 + 5, fullW, h2);
	} else if (layout == kLayoutFourWay) {
		int32_t w1 = panes[0].Width();
		int32_t w2 = panes[1].Width();
		int32_t h1 = panes[0].Height();
		int32_t h2 = panes[2].Height();
		FitPair(spanX, w1, w2);
		FitPair(spanY, h1, h2);
		fitted[0] = RectAt(area.left, area.top, w1, h1);
		fitted[1] = RectAt(area.left + w1 + 5, area.top, w2, h1);
		fitted[2] = RectAt(area.left, area.top + h1 + 5, w1, h2);
		fitted[3] = RectAt(area.left + w1 + 5, area.top + h1 + 5, w2, h2);
	}
	return fitted;
}

std::array<int32_t, 4> OuterEdgeMasks(int32_t layout)
{
	switch (layout) {
	case kLayoutSingle:
		return {15, 0, 0, 0};
	case kLayoutSideBySide:
		return {7, 11, 0, 0};
	case kLayoutOverUnder:
		return {13, 14, 0, 0};
	case kLayoutFourWay:
		return {5, 9, 6, 10};
	default:
		return {0, 0, 0, 0};
	}
}

} // namespace mainlayer
