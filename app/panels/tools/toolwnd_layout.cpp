// The Tools panel's layout: the panel's list cut into runs of one group name, four images per
// run holding every button in its normal, pressed, disabled and rollover look, one tool bar per
// run under a heading row, and the panel's size. The icons are drawn once here; the tool bars
// only copy cells out of the images afterwards.
#include "panels/tools/toolwnd.h"

#include <algorithm>

#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/mainlayer.h"
#include "scripting/toolscript.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_dockingwnd.h"
#include "vd_widgets/controls/vd_shortbutton.h"
#include "vd_widgets/controls/vd_toolbar.h"

namespace {

// Cell sizes in layout units: standard, beginner's on a normal screen.
constexpr int32_t kToolLayoutCellWidth = 25;
constexpr int32_t kToolLayoutCellHeight = 21;
constexpr int32_t kToolLayoutBeginnerWidth = 49;
constexpr int32_t kToolLayoutBeginnerHeight = 41;
constexpr int32_t kToolLayoutColumns = 4;
// A small screen (work area under 768 high) fits beginner's mode into two standard rows.
constexpr int32_t kToolLayoutSmallColumns = 8;
constexpr int32_t kToolLayoutSmallHeight = 768;
// Room around the groups, and the Video button's distance from the panel's edges.
constexpr int32_t kToolLayoutBarLeft = 1;
constexpr int32_t kToolLayoutHeadingExtra = 5;
constexpr int32_t kToolLayoutMargin = 2;
constexpr int32_t kToolLayoutEmptySize = 32;
constexpr int32_t kToolLayoutVideoInset = 5;
// The disabled look: every icon alpha lowered by this much.
constexpr int32_t kToolLayoutDisabledAlpha = -192;
// The placeholder of a missing icon sits this far inside its cell; pressed, it moves down
// right by one.
constexpr int32_t kToolLayoutPlaceholderInset = 6;
// Text alignments of VD_Graphics::DrawTextInRect.
constexpr int32_t kLayoutAlignCentre = 4;
constexpr int32_t kLayoutAlignMiddle = 4;

// Fills a rectangle of layout units exactly, whatever the pixel scale: the renderer's own
// mapping of an inclusive rectangle would leave the last pixel row and column of each unit.
void ToolLayoutFillUnits(VD_Graphics& graphics, const VD_Rect& rect, int32_t scale, rgb_color color)
{
	graphics.Push();
	graphics.LoadIdentity();
	graphics.SetColor(color);
	graphics.FillRect(VD_Rect(rect.left * scale, rect.top * scale, (rect.right + 1) * scale - 1,
	    (rect.bottom + 1) * scale - 1));
	graphics.Pop();
}

// A one-unit outline along the inside of the rectangle.
void ToolLayoutFrameUnits(
    VD_Graphics& graphics, const VD_Rect& rect, int32_t scale, rgb_color color)
{
	ToolLayoutFillUnits(graphics, VD_Rect(rect.left, rect.top, rect.right, rect.top), scale, color);
	ToolLayoutFillUnits(
	    graphics, VD_Rect(rect.left, rect.bottom, rect.right, rect.bottom), scale, color);
	ToolLayoutFillUnits(
	    graphics, VD_Rect(rect.left, rect.top, rect.left, rect.bottom), scale, color);
	ToolLayoutFillUnits(
	    graphics, VD_Rect(rect.right, rect.top, rect.right, rect.bottom), scale, color);
}

// A crossed rectangle with a question mark: the look of a tool without an icon.
void ToolLayoutPlaceholder(VD_Graphics& graphics, const VD_Rect& cell, int32_t scale, bool pressed)
{
	const int32_t shift = pressed ? 1 : 0;
	const VD_Rect inner(cell.left + kToolLayoutPlaceholderInset + shift,
	    cell.top + kToolLayoutPlaceholderInset + shift,
	    cell.right - kToolLayoutPlaceholderInset + shift,
	    cell.bottom - kToolLayoutPlaceholderInset + shift);
	graphics.SetSmoothing(true);
	graphics.SetPenWidth(scale);
	graphics.SetColor(VD_ThemeColors::HighlightColor);
	graphics.DrawLine(float(inner.left), float(inner.top), float(inner.right), float(inner.bottom));
	graphics.DrawLine(float(inner.right), float(inner.top), float(inner.left), float(inner.bottom));
	graphics.SetPenWidth(1);
	graphics.SetSmoothing(false);
	graphics.SetColor(0, 0, 0, 255);
	graphics.SetFont(LargeRegularFont.get());
	graphics.DrawTextInRect("?", inner, kLayoutAlignCentre, kLayoutAlignMiddle);
}

// One entry's cell in one of the four state images.
void ToolLayoutPaintCell(
    VD_Graphics& graphics, int32_t state, const VD_Rect& cell, VD_BaseImage& icon, int32_t scale)
{
	if (state == ToolWnd::kPressedImage) {
		ToolLayoutFillUnits(graphics, cell, scale, VD_ThemeColors::FaintHighlight);
		ToolLayoutFrameUnits(graphics, cell, scale, VD_ThemeColors::HighlightColor);
	} else if (state == ToolWnd::kRolloverImage) {
		ToolLayoutFillUnits(graphics, cell, scale, VD_ThemeColors::WidgetHighlight);
		ToolLayoutFrameUnits(graphics, cell, scale, VD_ThemeColors::WidgetOutline);
	}
	if (!icon.HasPixels()) {
		ToolLayoutPlaceholder(graphics, cell, scale, state == ToolWnd::kPressedImage);
		return;
	}
	// An icon larger than its cell is cut at the cell's edges: it never covers its neighbours.
	graphics.Push();
	graphics.LoadIdentity();
	graphics.SetClipRect(VD_Rect(cell.left * scale, cell.top * scale, (cell.right + 1) * scale - 1,
	    (cell.bottom + 1) * scale - 1));
	graphics.Pop();
	const float x = float(cell.left);
	const float y = float(cell.top);
	if (state == ToolWnd::kDisabledImage)
		graphics.BlendImage(icon.Buffer(), x, y, kToolLayoutDisabledAlpha);
	else
		graphics.CompositeImage(icon.Buffer(), x, y, false);
	graphics.ResetClip();
}

// The full-size rendering of a state image at pixel scale 2 or more becomes the companion of an
// image of layout size; the tool bar reads companions at twice the layout size.
std::unique_ptr<VD_BaseImage> ToolLayoutReduce(
    std::unique_ptr<VD_BaseImage> full, int32_t width, int32_t height, int32_t scale)
{
	auto reduced = std::make_unique<VD_BaseImage>();
	if (reduced->Allocate(width, height, 32) != 0)
		return full;
	full->Buffer()->BlitScaled(*reduced->Buffer(), 0, 0, width, height, true);
	if (scale != 2) {
		auto doubled = std::make_unique<VD_BaseImage>();
		if (doubled->Allocate(width * 2, height * 2, 32) != 0)
			return reduced;
		full->Buffer()->BlitScaled(*doubled->Buffer(), 0, 0, width * 2, height * 2, true);
		full = std::move(doubled);
	}
	reduced->SetHiResImage(full.release());
	return reduced;
}

} // namespace

int32_t ToolWnd::Columns() const
{
	return _Beginner() && fSmallScreen ? kToolLayoutSmallColumns : kToolLayoutColumns;
}

VD_Font* ToolWnd::_HeadingFont() const
{
	if (_Beginner() && !fSmallScreen && LargeSecondaryFont != nullptr)
		return LargeSecondaryFont.get();
	return CurrentRegularFont;
}

int32_t ToolWnd::_PixelScale() const
{
	if (VD_Wnd* shown = GetWnd())
		return std::max(shown->GetPixelScale(), 1);
	if (Owner() != nullptr && Owner()->IsKindOf("VD_Wnd"))
		return std::max(static_cast<VD_Wnd*>(Owner())->GetPixelScale(), 1);
	return 1;
}

void ToolWnd::_ClearImages()
{
	fImages.clear();
	fGroupNames.clear();
}

void ToolWnd::LayoutToolButtons()
{
	const int32_t scale = _PixelScale();
	if (Owner() != nullptr && Owner()->IsKindOf("VD_Wnd")) {
		MonitorInfo monitor;
		if (VD_Wnd::GetMonitorWorkArea(static_cast<VD_Wnd*>(Owner()), monitor))
			fSmallScreen = monitor.workArea.bottom - monitor.workArea.top < kToolLayoutSmallHeight;
	}

	for (VD_ToolBar* bar : fToolBars) {
		RemoveChild(bar);
		delete bar;
	}
	fToolBars.clear();
	_ClearImages();

	const bool beginner = _Beginner();
	const bool largeCells = beginner && !fSmallScreen;
	if (beginner) {
		SetTitle(Localize("/Windows/Tools/BeginnersModeTools=Beginner's Mode Tools"));
	} else {
		SetTitle(Localize("/Windows/Tools/Title=Tools"));
		if (VideoButtonShown())
			RemoveChild(fVideoButton.get());
		// Nothing to scroll outside beginner's mode.
		_RemoveScrollBar();
	}
	if (MainLayer* main = IsDocked() ? _MainLayer() : nullptr)
		main->PanelRetitled(this);
	fCellWidth = largeCells ? kToolLayoutBeginnerWidth : kToolLayoutCellWidth;
	fCellHeight = largeCells ? kToolLayoutBeginnerHeight : kToolLayoutCellHeight;
	const int32_t columns = Columns();
	VD_Font* headingFont = _HeadingFont();
	const int32_t headingRow
	    = (headingFont != nullptr ? headingFont->Height() : 0) + kToolLayoutHeadingExtra;

	const std::vector<ToolScript*> list = _PanelList();
	VD_Graphics graphics;
	int32_t nextTop = 0;
	for (size_t first = 0; first < list.size();) {
		size_t end = first + 1;
		while (end < list.size() && list[end]->groupName.Equals(list[first]->groupName))
			end++;
		const int32_t count = int32_t(end - first);
		const int32_t rows = (count + columns - 1) / columns;
		const int32_t width = columns * fCellWidth;
		const int32_t height = rows * fCellHeight;

		VD_PixelBuffer* states[kStateCount] = {};
		for (int32_t state = 0; state < kStateCount; state++) {
			auto image = std::make_unique<VD_BaseImage>();
			if (image->Allocate(width * scale, height * scale, 32) != 0)
				image->Free();
			image->Fill(VD_ThemeColors::WindowBackground);
			if (graphics.AttachBuffer(image->Buffer()) == 0) {
				graphics.SetViewMode(VD_Graphics::VIEW_MODE_PIXEL);
				graphics.SetViewOffset(0.0f, 0.0f);
				graphics.SetViewPixelScaling(scale);
				graphics.BeginDraw();
				for (int32_t m = 0; m < count; m++) {
					ToolScript* tool = list[first + size_t(m)];
					if (tool->isSpacer)
						continue;
					const int32_t x = (m % columns) * fCellWidth;
					const int32_t y = (m / columns) * fCellHeight;
					const VD_Rect cell(x, y, x + fCellWidth - 1, y + fCellHeight - 1);
					ToolLayoutPaintCell(
					    graphics, state, cell, largeCells ? tool->largeIcon : tool->icon, scale);
				}
				graphics.EndDraw();
			}
			if (scale >= 2 && image->HasPixels())
				image = ToolLayoutReduce(std::move(image), width, height, scale);
			states[state] = image->Buffer();
			fImages.push_back(std::move(image));
		}
		fGroupNames.push_back(list[first]->groupName);

		auto* bar = new VD_ToolBar(states[kNormalImage], states[kPressedImage],
		    states[kDisabledImage], states[kRolloverImage], FOLLOW_LEFT | FOLLOW_TOP);
		bar->SetActsOnPress(true);
		bar->SetGrid(columns, rows);
		for (int32_t m = 0; m < count && m < VD_ToolBar::kMaxButtons; m++) {
			const ToolScript* tool = list[first + size_t(m)];
			if (tool->isSpacer)
				continue;
			const int32_t message = FromBeginnerCommand(kFirstToolCommand + int32_t(first) + m);
			bar->SetButton(m % columns, m / columns, message, ButtonLabel(*tool).Buffer(),
			    tool->noMouseHandler ? VD_ToolBar::kPushButton : VD_ToolBar::kRadioButton);
		}
		bar->MoveTo(kToolLayoutBarLeft, nextTop + headingRow);
		bar->SetRolloverTarget(this);
		AddChild(bar);
		fToolBars.push_back(bar);
		nextTop = bar->Frame().bottom + 1;
		first = end;
	}

	int32_t panelWidth = kToolLayoutEmptySize;
	int32_t panelHeight = kToolLayoutEmptySize;
	if (!fToolBars.empty()) {
		panelWidth = fToolBars.back()->Frame().right + kToolLayoutMargin;
		panelHeight = fToolBars.back()->Frame().bottom + kToolLayoutMargin;
	}
	if (beginner)
		panelHeight += kDescriptionHeight;
	SetSize(panelWidth, panelHeight);
	if (fVideoButton != nullptr) {
		fVideoButton->MoveTo(panelWidth - kToolLayoutVideoInset - fVideoButton->Width() + 1,
		    panelHeight - kToolLayoutVideoInset - fVideoButton->Height() + 1);
	}
	_SizeHolder();
	// The group headings sit between the bars: a panel already on screen draws them again.
	if (GetGraphics() != nullptr) {
		Draw();
		UpdateScreen();
	}
}

void ToolWnd::_SizeHolder()
{
	if (auto* main = dynamic_cast<MainLayer*>(DockedLayer())) {
		main->PanelResized(this);
		return;
	}
	if (VD_DockingWnd* window = FloatingWindow())
		window->SetContentSize(Width(), Height());
}
