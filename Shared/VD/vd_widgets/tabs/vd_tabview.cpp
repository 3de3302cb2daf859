#include "vd_widgets/tabs/vd_tabview.h"

#include <algorithm>
#include <cstring>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kTabviewParked = 10000;
constexpr int32_t kTabOverlap = 2;
constexpr int32_t kTextMargin = 16;
constexpr int32_t kImageMargin = 10;
constexpr int32_t kImageTop = 8;
constexpr int32_t kDisabledImageAlpha = -160;
// The plain text halo of controls.
constexpr int32_t kHaloRadius = -1;
constexpr int32_t kHaloOpacity = 128;

VD_Font* SecondInterfaceFont()
{
	return RegularFont != nullptr ? RegularFont.get() : WidgetFont();
}

} // namespace

VD_TabView::VD_TabView(int32_t followFlags, int32_t kind, int32_t message)
    : VD_View(followFlags)
    , fKind(kind)
    , fMessage(message)
{
	if (kind == kImageTabs) {
		fFont = SecondInterfaceFont();
		fTabHeight = (fFont != nullptr ? fFont->Ascent() : 0) + 20 + fImageSize;
	} else if (kind == kLowTextTabs) {
		fFont = SecondInterfaceFont();
		fTabHeight = (fFont != nullptr ? fFont->Height() : 0) + 1;
	} else {
		fFont = ButtonFont();
		const int32_t ascent = fFont != nullptr ? fFont->Ascent() : 0;
		fTabHeight = ascent + ascent / 2 + 2;
	}
}

VD_TabView::~VD_TabView()
{
	while (CountChildren() > 0)
		RemoveChild(ChildAt(CountChildren() - 1));
	for (int32_t i = 0; i < fTabCount; i++)
		delete fViews[size_t(i)];
}

// #pragma mark - Tabs

int32_t VD_TabView::_LabelWidth(const char* label) const
{
	if (fFont == nullptr || label == nullptr || *label == '\0')
		return 0;
	return fFont->StringWidth(label);
}

int32_t VD_TabView::_TabWidthFor(const char* label)
{
	const int32_t w = _LabelWidth(label);
	if (fKind != kImageTabs)
		return w + kTextMargin;
	int32_t width = std::max(w, fImageSize) + kImageMargin;
	for (int32_t i = 0; i < fTabCount; i++)
		width = std::max(width, fWidths[size_t(i)]);
	for (int32_t i = 0; i < fTabCount; i++)
		fWidths[size_t(i)] = width;
	return width;
}

int32_t VD_TabView::AddTab(const char* label, VD_View* view, VD_PixelBuffer* image)
{
	return AddTabAt(label, view, image, fTabCount);
}

int32_t VD_TabView::AddTabAt(const char* label, VD_View* view, VD_PixelBuffer* image, int32_t index)
{
	if (fTabCount >= kMaxTabs)
		return 0;
	if (index < 0 || index > fTabCount)
		index = fTabCount;
	const int32_t width = _TabWidthFor(label);
	// Later tabs move up one place rather than being overwritten.
	for (int32_t i = fTabCount; i > index; i--) {
		const size_t to = size_t(i);
		const size_t from = size_t(i - 1);
		fLabels[to].Set(fLabels[from]);
		fImages[to] = std::move(fImages[from]);
		fViews[to] = fViews[from];
		fWidths[to] = fWidths[from];
	}
	const size_t slot = size_t(index);
	fLabels[slot].Set(label != nullptr ? label : "");
	fImages[slot] = image != nullptr ? std::make_unique<VD_PixelBuffer>(*image) : nullptr;
	fViews[slot] = view;
	fWidths[slot] = width;
	fTabCount++;
	if (index <= fCurrentTab && fTabCount > 1 && index < fTabCount - 1)
		fCurrentTab++;
	return width;
}

void VD_TabView::SetLabelOfView(VD_View* view, const char* label)
{
	for (int32_t i = 0; i < fTabCount; i++) {
		const size_t slot = size_t(i);
		if (fViews[slot] != view || view == nullptr)
			continue;
		fLabels[slot].Set(label != nullptr ? label : "");
		if (fKind == kImageTabs) {
			// Image tabs share the widest width, which may now be smaller.
			fWidths.fill(0);
			int32_t width = 0;
			for (int32_t t = 0; t < fTabCount; t++)
				width = std::max(width, _TabWidthFor(fLabels[size_t(t)].Buffer()));
			for (int32_t t = 0; t < fTabCount; t++)
				fWidths[size_t(t)] = width;
		} else {
			fWidths[slot] = _TabWidthFor(fLabels[slot].Buffer());
		}
		Draw();
		return;
	}
}

void VD_TabView::InsertTabAtFront(const char* label, VD_View* view)
{
	if (fTabCount == 0) {
		(void)AddTab(label, view, nullptr);
		return;
	}
	if (AddTabAt(label, view, nullptr, 0) == 0)
		return;
	// Which attached view shows is decided by the tab arrays, not by the order of the children.
	if (fKeepViewsAttached && view != nullptr && view->Parent() == nullptr)
		AddChild(view);
}

void VD_TabView::RemoveTabWithView(VD_View* view)
{
	int32_t index = -1;
	for (int32_t i = 0; i < fTabCount && index < 0; i++) {
		if (fViews[size_t(i)] == view)
			index = i;
	}
	if (index < 0 || view == nullptr)
		return;
	if (view->Parent() == this)
		RemoveChild(view);
	for (int32_t i = index; i < fTabCount - 1; i++) {
		const size_t to = size_t(i);
		const size_t from = size_t(i + 1);
		fLabels[to].Set(fLabels[from]);
		fImages[to] = std::move(fImages[from]);
		fViews[to] = fViews[from];
		fWidths[to] = fWidths[from];
	}
	fTabCount--;
	const size_t last = size_t(fTabCount);
	fLabels[last].Set("");
	fImages[last].reset();
	fViews[last] = nullptr;
	fWidths[last] = 0;

	if (index == fCurrentTab) {
		if (fTabCount == 0)
			fCurrentTab = 0;
		else
			SelectTab(index < fTabCount ? index : index - 1);
	} else if (index < fCurrentTab) {
		fCurrentTab--;
	}
}

VD_View* VD_TabView::ViewAt(int32_t index) const
{
	if (index < 0 || index >= fTabCount)
		return nullptr;
	return fViews[size_t(index)];
}

const char* VD_TabView::LabelAt(int32_t index) const
{
	if (index < 0 || index >= fTabCount)
		return nullptr;
	return fLabels[size_t(index)].Buffer();
}

int32_t VD_TabView::TabWidthAt(int32_t index) const
{
	if (index < 0 || index >= fTabCount)
		return 0;
	return fWidths[size_t(index)];
}

int32_t VD_TabView::TabLeft(int32_t index) const
{
	int32_t left = Inset();
	for (int32_t i = 0; i < index && i < fTabCount; i++)
		left += fWidths[size_t(i)] - kTabOverlap;
	return left;
}

// #pragma mark - Selection

void VD_TabView::SelectTab(int32_t index)
{
	VD_Layer* layer = FindLayer();
	if (layer != nullptr)
		layer->SetFocusView(nullptr);
	fCurrentTab = index < 0 ? 0 : std::min(index, fTabCount - 1);
	if (fCurrentTab < 0)
		fCurrentTab = 0;
	VD_View* current = ViewAt(fCurrentTab);

	if (fKeepViewsAttached) {
		for (int32_t i = 0; i < CountChildren(); i++) {
			VD_View* child = ChildAt(i);
			if (child != current)
				child->MoveTo(kTabviewParked, kTabviewParked);
		}
	} else {
		while (CountChildren() > 0)
			RemoveChild(ChildAt(CountChildren() - 1));
	}
	LayoutCurrentView();
	if (current != nullptr && current->Parent() == nullptr)
		AddChild(current);
	Draw();

	if (layer != nullptr) {
		if (CurrentFocusView != nullptr)
			CurrentFocusView->SetFocus(false);
		if (VD_View* focus = layer->FocusView())
			focus->SetFocus(false);
		layer->Refresh(layer->LocalBounds());
	} else {
		UpdateScreen();
	}
}

void VD_TabView::SelectTabWithLabel(const char* label)
{
	if (fTabCount == 0)
		return;
	for (int32_t i = 0; i < fTabCount; i++) {
		if (label != nullptr && strcmp(fLabels[size_t(i)].Buffer(), label) == 0) {
			SelectTab(i);
			return;
		}
	}
	SelectTab(0);
}

void VD_TabView::LayoutCurrentView()
{
	VD_View* current = ViewAt(fCurrentTab);
	if (current == nullptr)
		return;
	const int32_t e = Inset();
	const int32_t areaWidth = Width() - 2 * e;
	const int32_t top = e + fTabHeight + (fFlush ? 2 : 0);
	int32_t x = e;
	if (current->Width() < areaWidth)
		x = e + (areaWidth - current->Width()) / 2;
	current->MoveTo(x, top);
}

VD_Point VD_TabView::PageSize() const
{
	return VD_Point(std::max(Width() - 2 * Inset(), 1),
	    std::max(Height() - fTabHeight - (fFlush ? 3 : 16), 1));
}

VD_Point VD_TabView::PreferredSize()
{
	int32_t viewWidth = 1;
	int32_t viewHeight = 1;
	for (int32_t i = 0; i < fTabCount; i++) {
		if (VD_View* view = fViews[size_t(i)]) {
			const VD_Point size = view->PreferredSize();
			viewWidth = std::max(viewWidth, size.x);
			viewHeight = std::max(viewHeight, size.y);
		}
	}
	int32_t strip = 0;
	for (int32_t i = 0; i < fTabCount; i++)
		strip += fWidths[size_t(i)] - (i > 0 ? kTabOverlap : 0);
	const int32_t height = viewHeight + fTabHeight + (fFlush ? 3 : 16);
	const int32_t width = 2 * Inset() + std::max(strip, viewWidth);
	return VD_Point(width, height);
}

void VD_TabView::Layout()
{
	for (int32_t i = 0; i < fTabCount; i++) {
		if (VD_View* view = fViews[size_t(i)])
			view->Layout();
	}
	const VD_Point size = PreferredSize();
	SetSize(size.x, size.y);
	SelectTab(fCurrentTab);
}

void VD_TabView::MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	VD_View::MouseDown(point, button, modifiers, event);
	if (point.y >= fTabHeight || point.y < 0)
		return;
	for (int32_t i = 0; i < fTabCount; i++) {
		const int32_t left = TabLeft(i);
		if (point.x > left + 1 && point.x < left + fWidths[size_t(i)] - 1) {
			if (i == fCurrentTab)
				return;
			SelectTab(i);
			if (fMessage != 0)
				SendMessage(fMessage);
			return;
		}
	}
}

// #pragma mark - Drawing

void VD_TabView::_DrawImageTabs(VD_Graphics* graphics)
{
	const int32_t w = Width();
	const int32_t h = Height();
	const float radius = float(GetLargeWidgetRadius());
	int32_t left = 0;
	for (int32_t i = 0; i < fTabCount; i++) {
		const int32_t width = fWidths[size_t(i)];
		const VD_Rect tab(left, 0, left + width, fTabHeight);
		if (i == fCurrentTab) {
			graphics->SetColor(VD_ThemeColors::WidgetOutline);
			graphics->FillRect(tab);
		}
		if (VD_PixelBuffer* image = fImages[size_t(i)].get()) {
			int32_t x = left;
			if (fImageSize < width)
				x += (width - fImageSize) / 2;
			if (IsEnabled())
				graphics->CompositeImage(image, float(x), float(kImageTop), false);
			else
				graphics->BlendImage(image, float(x), float(kImageTop), kDisabledImageAlpha);
		}
		graphics->SetColor(VD_ThemeColors::Text);
		graphics->DrawTextWithHalo(kHaloRadius, kHaloOpacity, fLabels[size_t(i)].Buffer(),
		    VD_Rect(left, fImageSize + 12, left + width, fTabHeight), 4, 0);
		left += width;
	}
	graphics->SetColor(VD_ThemeColors::TabBackground);
	graphics->FrameRoundRect(VD_Rect(1, fTabHeight + 1, w - 2, h), radius);
	graphics->SetColor(VD_ThemeColors::WidgetShadow);
	graphics->FrameRoundRect(VD_Rect(1, fTabHeight + 1, w - 2, h), radius);
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	graphics->FrameRoundRect(VD_Rect(0, fTabHeight, w - 1, h - 1), radius);
}

void VD_TabView::_DrawHeader(VD_Graphics* graphics)
{
	const VD_Rect strip(0, 0, Width() - 1, fTabHeight);
	graphics->FillGradientRect(
	    strip, 0.0f, true, VD_ThemeColors::ButtonGradient1, VD_ThemeColors::ButtonGradient2);
	graphics->SetFont(SecondInterfaceFont());
	VD_Rect shadow = strip;
	shadow.Offset(1, 1);
	graphics->SetColor(VD_ThemeColors::WidgetFill);
	graphics->DrawTextInRect(fLabels[0].Buffer(), shadow, 4, 4);
	graphics->SetColor(VD_ThemeColors::Text);
	graphics->DrawTextInRect(fLabels[0].Buffer(), strip, 4, 4);
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	graphics->FrameRect(strip);
}

void VD_TabView::_DrawTextTabs(VD_Graphics* graphics)
{
	const int32_t w = Width();
	const int32_t h = Height();
	const int32_t radius = GetLargeWidgetRadius();
	auto drawTab = [&](int32_t i, bool current) {
		const int32_t left = TabLeft(i);
		const VD_Rect tab(left, 0, left + fWidths[size_t(i)] - 1, fTabHeight + radius + 1);
		graphics->SetColor(current ? VD_ThemeColors::TabBackground : VD_ThemeColors::WidgetFill);
		graphics->FillRoundRect(tab, float(radius));
		graphics->SetColor(VD_ThemeColors::WidgetOutline);
		graphics->FrameRoundRect(tab, float(radius));
		graphics->SetColor(VD_ThemeColors::Text);
		graphics->DrawTextWithHalo(kHaloRadius, kHaloOpacity, fLabels[size_t(i)].Buffer(),
		    VD_Rect(tab.left, 0, tab.right, fTabHeight - 1), 4, 4);
	};
	for (int32_t i = fTabCount - 1; i >= 0; i--) {
		if (i != fCurrentTab)
			drawTab(i, false);
	}
	if (fCurrentTab >= 0 && fCurrentTab < fTabCount)
		drawTab(fCurrentTab, true);

	graphics->SetColor(VD_ThemeColors::TabBackground);
	graphics->FillRect(VD_Rect(1, fTabHeight + 1, w - 2, h - 1));
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	graphics->FrameRoundRect(VD_Rect(0, fTabHeight, w - 1, h - 1), float(radius));
	if (fCurrentTab >= 0 && fCurrentTab < fTabCount) {
		graphics->SetSmoothing(false);
		const int32_t left = TabLeft(fCurrentTab);
		const int32_t right = left + fWidths[size_t(fCurrentTab)] - 1;
		graphics->SetColor(VD_ThemeColors::TabBackground);
		graphics->FillRect(VD_Rect(left + 1, fTabHeight, right - 1, fTabHeight + 1));
	}
}

void VD_TabView::Draw()
{
	VD_Graphics* graphics = GetGraphics();
	if (graphics == nullptr)
		return;
	graphics->SetFont(fFont);
	graphics->SetBezierTolerance(2.0f);
	graphics->SetSmoothing(true);
	graphics->Clear(VD_ThemeColors::WindowBackground);
	if (fKind == kImageTabs)
		_DrawImageTabs(graphics);
	else if (fSingleTabAsHeader && fTabCount == 1)
		_DrawHeader(graphics);
	else
		_DrawTextTabs(graphics);
	graphics->SetSmoothing(false);
	graphics->EndDraw();
	VD_View::Draw();
}
