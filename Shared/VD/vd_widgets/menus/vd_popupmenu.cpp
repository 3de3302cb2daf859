#include "vd_widgets/menus/vd_popupmenu.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_widgets/controls/vd_controlhelpers_p.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

// U+2026 HORIZONTAL ELLIPSIS.
constexpr const char* kEllipsis = "\xE2\x80\xA6";
// The menu opens this far left of the press point when it follows the pointer.
constexpr int32_t kPointerLead = 16;
// Two readings of the event time this close are the same event.
constexpr double kSameEventSeconds = 0.01;

std::vector<std::string> _CodePoints(const char* text)
{
	std::vector<std::string> points;
	for (const char* p = text; p != nullptr && *p != 0;) {
		const char* start = p++;
		while ((static_cast<unsigned char>(*p) & 0xC0) == 0x80)
			p++;
		points.emplace_back(start, size_t(p - start));
	}
	return points;
}

// The text with n - kept code points removed at the mode's place, the ellipsis put there.
std::string _Cut(const std::vector<std::string>& points, int32_t kept, int32_t mode, bool ellipsis)
{
	const int32_t n = int32_t(points.size());
	const int32_t removed = n - std::max(kept, 0);
	std::string result;
	if (removed <= 0) {
		for (const auto& point : points)
			result += point;
		return result;
	}
	int32_t at = kept;
	if (mode == VD_PopupMenu::ELIDE_AFTER_FIRST) {
		at = 1;
	} else if (mode == VD_PopupMenu::ELIDE_MIDDLE) {
		int32_t p = n / 2 - removed / 2;
		if (p + removed >= n)
			p--;
		p = std::max(p, 0);
		at = p + 1;
	}
	at = std::clamp(at, 0, n - removed);
	for (int32_t i = 0; i < at; i++)
		result += points[size_t(i)];
	if (ellipsis)
		result += kEllipsis;
	for (int32_t i = at + removed; i < n; i++)
		result += points[size_t(i)];
	return result;
}

} // namespace

VD_PopupMenu::VD_PopupMenu(int32_t width, bool showsCheckedItem, int32_t followFlags)
    : VD_BaseWidget(true, followFlags)
    , fShowsCheckedItem(showsCheckedItem)
{
	SetFont(WidgetFont());
	SetSize(width, StandardWidgetHeight());
}

VD_PopupMenu::VD_PopupMenu(VD_PixelBuffer* image, bool showsCheckedItem, int32_t followFlags)
    : VD_BaseWidget(true, followFlags)
    , fShowsCheckedItem(showsCheckedItem)
    , fImage(image)
{
	SetFont(WidgetFont());
	SetSize(StandardWidgetHeight(), StandardWidgetHeight());
	FitToImage();
}

VD_PopupMenu::VD_PopupMenu(const VD_PopupMenu& source)
    : VD_BaseWidget(source)
    , fShowsCheckedItem(source.fShowsCheckedItem)
    , fShowsTitleWhenNoneChecked(source.fShowsTitleWhenNoneChecked)
    , fImage(source.fImage)
    , fEndImage(source.fEndImage)
    , fMenuFollowsPointer(source.fMenuFollowsPointer)
    , fElideMode(source.fElideMode)
    , fLabelInset(source.fLabelInset)
{
	if (source.fMenu != nullptr)
		SetMenu(new VD_Menu(*source.fMenu));
}

VD_PopupMenu::~VD_PopupMenu()
{
	if (fMenu != nullptr) {
		fMenu->SetPopupControl(nullptr);
		fMenu->CloseWithSubmenus();
	}
}

const char* VD_PopupMenu::ClassName() const
{
	return "VD_PopupMenu";
}

bool VD_PopupMenu::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	return strcmp(name, "VD_PopupMenu") == 0 || VD_BaseWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_PopupMenu::Clone() const
{
	return std::make_unique<VD_PopupMenu>(*this);
}

void VD_PopupMenu::SetMenu(VD_Menu* menu)
{
	if (fMenu.get() == menu)
		return;
	if (fMenu != nullptr) {
		fMenu->SetPopupControl(nullptr);
		fMenu->CloseWithSubmenus();
	}
	fMenu.reset(menu);
	if (menu != nullptr) {
		menu->SetMessageTarget(this);
		menu->SetPopupControl(this);
	}
}

void VD_PopupMenu::FitToImage()
{
	if (fImage == nullptr)
		return;
	const int32_t h = StandardWidgetHeight();
	const int32_t width = fImage->width + h;
	const int32_t height = std::max(fImage->height, h);
	SetPreferredSize(width, height);
	SetSize(width, height);
}

void VD_PopupMenu::_Notify(int32_t code)
{
	VD_Message message(code);
	message.SetPtr("VD_PopupMenu", this);
	VD_NotificationCenter::Get()->Notify(&message);
}

void VD_PopupMenu::MenuClosed()
{
	_Notify(MSG_MENU_CLOSED);
	Redraw(true);
	if (fComboField != nullptr)
		fComboField->SetFocus(true);
}

void VD_PopupMenu::DetachedFromWindow()
{
	if (fMenu != nullptr)
		fMenu->CloseWithSubmenus();
	VD_BaseWidget::DetachedFromWindow();
}

// #pragma mark - Pointer

void VD_PopupMenu::MouseDown(VD_Point point, int32_t, int32_t, VD_Message*)
{
	_HideToolTip();
	const int32_t W = Width() - 1;
	const int32_t H = Height() - 1;
	if (!IsEnabled() || point.x < 0 || point.y < 0 || point.x > W || point.y > H)
		return;
	if (fMenu == nullptr)
		return;
	const double closedAt = fMenu->ClosedAt();
	if (std::round(closedAt) > 0 && std::fabs(CurrentEventTime - closedAt) < kSameEventSeconds)
		return;
	_Notify(MSG_MENU_OPENED);
	fPressed = true;
	const VD_Point at
	    = ViewToWindow(VD_Point(fMenuFollowsPointer ? std::max(0, point.x - kPointerLead) : 0, H));
	// The release arrives at the menu's window.
	leftDown = middleDown = rightDown = false;
	fMenu->SetSize(W + 1, H + 1);
	fMenu->Popup(GetWnd(), at, 0);
	Redraw(true);
}

void VD_PopupMenu::MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event)
{
	VD_BaseWidget::MouseMoved(point, modifiers, event);
	if (!IsEnabled())
		return;
	fPressed = point.x >= 0 && point.y >= 0 && point.x < Width() && point.y < Height();
	if (_ButtonHeld())
		Redraw(true);
}

void VD_PopupMenu::MouseUp(VD_Point, int32_t, int32_t, VD_Message*)
{
	if (!IsEnabled())
		return;
	fPressed = false;
	Redraw(true);
}

void VD_PopupMenu::HandleMessage(VD_Message* message)
{
	const int32_t code = message != nullptr ? message->fWhat : 0;
	if (fShowsCheckedItem && fMenu != nullptr && code != 0) {
		const int32_t index = fMenu->FindItemIndex(code);
		const bool option = index >= 0 && fMenu->ItemAtIndex(index).isOption;
		if (!option) {
			fMenu->UncheckAll();
			fMenu->SetChecked(code, true);
			Redraw(true);
		}
	}
	VD_BaseWidget::HandleMessage(message);
}

// #pragma mark - Label

VD_String VD_PopupMenu::CurrentLabel() const
{
	if (fMenu == nullptr)
		return VD_String();
	if (!fShowsCheckedItem)
		return fMenu->Title();
	VD_String label = fMenu->FirstCheckedLabel();
	if (label.IsEmpty() && fShowsTitleWhenNoneChecked)
		label = fMenu->Title();
	return label;
}

int32_t VD_PopupMenu::WidthForLabel(const char* label) const
{
	// The label lies between 4 spacings from the left and the mark's square at the right, with a
	// spacing to spare.
	VD_Font* font = WidgetFont();
	const int32_t text = font != nullptr && label != nullptr ? font->StringWidth(label) : 0;
	return text + 5 * GetWidgetSpacing() + Height() + 1;
}

int32_t VD_PopupMenu::WidthForItems() const
{
	int32_t widest = WidthForLabel(CurrentLabel().Buffer());
	for (int32_t i = 0; fMenu != nullptr && i < fMenu->CountItems(); i++) {
		const VD_MenuItem& item = fMenu->ItemAtIndex(i);
		// Headings and other disabled rows are never chosen.
		if (!item.isOption && !item.IsSeparator() && item.enabled)
			widest = std::max(widest, WidthForLabel(fMenu->ItemLabelAt(i).Buffer()));
	}
	return widest;
}

void VD_PopupMenu::FitLabel(VD_String& text, int32_t maxWidth) const
{
	VD_Font* font = WidgetFont();
	auto width = [font](const std::string& s) {
		return font != nullptr ? font->StringWidth(s.c_str()) : 0;
	};
	const std::string source = text.Buffer() != nullptr ? text.Buffer() : "";
	const int32_t full = width(source);
	if (fElideMode == ELIDE_NONE || maxWidth <= 0 || full <= maxWidth)
		return;
	const std::vector<std::string> points = _CodePoints(source.c_str());
	const int32_t n = int32_t(points.size());
	const int32_t k = int32_t(float(maxWidth) / float(full) * float(n));
	int32_t kept = k >= 2 ? k - 1 : k;
	std::string result = _Cut(points, kept, fElideMode, k > 1);
	// Too wide: one code point fewer at a time.
	while (width(result) > maxWidth && kept > 0) {
		kept--;
		result = _Cut(points, kept, fElideMode, true);
	}
	// Needlessly short: one more at a time, the longest that fits.
	if (width(result) < maxWidth - 5) {
		for (int32_t more = kept + 1; more < n; more++) {
			const std::string longer = _Cut(points, more, fElideMode, true);
			const int32_t w = width(longer);
			if (w > maxWidth)
				break;
			result = longer;
			if (w >= maxWidth - 5)
				break;
		}
	}
	text = result.c_str();
}

// #pragma mark - Drawing

bool VD_PopupMenu::_ButtonHeld() const
{
	// The window's buttons: the control's own flags are cleared when its menu opens.
	VD_Wnd* wnd = GetWnd();
	return IsMouseDragging(0) || (wnd != nullptr && wnd->IsMouseButtonDown());
}

bool VD_PopupMenu::_PressedLook() const
{
	return (_ButtonHeld() && fPressed) || (fMenu != nullptr && fMenu->IsShown());
}

void VD_PopupMenu::_DrawImages(VD_Graphics* graphics, const VD_Rect& rect)
{
	const int32_t rectWidth = rect.right - rect.left + 1;
	const int32_t rectHeight = rect.bottom - rect.top + 1;
	auto draw = [&](VD_PixelBuffer* image, int32_t x) {
		const int32_t y = rect.top + rectHeight / 2 - image->height / 2;
		if (IsEnabled())
			graphics->CompositeImage(image, float(x), float(y), false);
		else
			graphics->BlendImage(image, float(x), float(y), -160);
	};
	if (fImage != nullptr && fImage->data != nullptr && fImage->width <= rectWidth)
		draw(fImage, rectWidth / 2 - fImage->width / 2);
	if (fEndImage != nullptr && fEndImage->data != nullptr && fEndImage->width <= rectWidth)
		draw(fEndImage, (rect.right - rect.left) - fEndImage->width - 4);
}

void VD_PopupMenu::DrawContent(VD_Graphics* graphics)
{
	const int32_t W = Width() - 1;
	const int32_t H = Height() - 1;
	const VD_Rect r(0, 0, W, H);
	const int32_t c = GetWidgetSpacing();
	const bool pressedLook = _PressedLook();
	graphics->SetSmoothing(true);
	if (pressedLook)
		graphics->FillGradientRect(r, float(2 * c), true, VD_ThemeColors::ButtonGradient2,
		    VD_ThemeColors::ButtonGradient1);
	else
		graphics->FillGradientRect(r, float(2 * c), true, VD_ThemeColors::ButtonGradient1,
		    VD_ThemeColors::ButtonGradient2);
	if (IsEnabled()) {
		graphics->SetColor(VD_ThemeColors::WidgetOutline);
		graphics->FrameRect(r);
	}
	if (fEndImage != nullptr) {
		_DrawImages(graphics, r);
	} else {
		VD_ControlHelpers::DrawPopupMark(graphics, W, H, pressedLook, IsEnabled());
	}

	if (fImage != nullptr) {
		_DrawImages(graphics, VD_Rect(0, 0, W - StandardWidgetHeight(), H));
		return;
	}
	VD_Rect t(4 * c, 0, W - H - 1, H);
	graphics->SetClipRect(t);
	if (pressedLook)
		t.Offset(1, 1);
	graphics->SetColor(IsEnabled() ? VD_ThemeColors::Text : VD_ThemeColors::DisabledText);
	if (fMenu != nullptr) {
		VD_String label = CurrentLabel();
		VD_Font* font = WidgetFont();
		const int32_t u = font != nullptr ? font->StringWidth(label.Buffer()) : 0;
		int32_t labelLeft = t.left;
		bool grouped = false;
		// The checked item's image before the label.
		const int32_t checked = fMenu->FirstChecked();
		const int32_t cw = fMenu->ImageColumnWidth();
		const int32_t ch = fMenu->ImageColumnHeight();
		VD_PixelBuffer* image = checked >= 0 ? fMenu->ItemImage(checked) : nullptr;
		if (fShowsCheckedItem && cw != 0 && ch != 0 && image != nullptr && image->data != nullptr
		    && t.left + cw + 2 < t.right) {
			int32_t top = t.top;
			int32_t bottom = t.bottom;
			const int32_t tHeight = t.bottom - t.top + 1;
			if (ch < tHeight) {
				top += (tHeight - ch) / 2;
				bottom += (tHeight - ch) / 2;
			}
			VD_Rect box(t.left + 2, top, t.left + cw - 2, bottom - 4);
			labelLeft = t.left + cw + 2;
			if (u < t.right - labelLeft + 1) {
				box.left = (W + 1) / 2 - (cw - 4 + 5 + u) / 2;
				box.right = box.left + cw - 4;
				labelLeft = box.right + 4;
				grouped = true;
			}
			VD_Rect fit = box;
			const int32_t boxWidth = fit.right - fit.left + 1;
			if (image->width < boxWidth) {
				fit.left += (boxWidth - image->width) / 2;
				fit.right = fit.left + image->width;
			}
			const int32_t boxHeight = fit.bottom - fit.top + 1;
			if (image->height < boxHeight) {
				fit.top += (boxHeight - image->height) / 2;
				fit.bottom = fit.top + image->height;
			}
			graphics->CompositeImageInRect(image, float(fit.left), float(fit.top),
			    float(fit.right - fit.left + 1), float(fit.bottom - fit.top + 1), true, false);
		}
		if (labelLeft < t.right) {
			const bool tooWide = u > t.right - labelLeft + 1;
			FitLabel(label, t.right - labelLeft + 1);
			const VD_Rect textRect(labelLeft, t.top, t.right, t.bottom);
			if (grouped || tooWide || fLabelInset > 0) {
				VD_Rect inset = textRect;
				inset.left += fLabelInset;
				graphics->DrawTextInRect(label.Buffer(), inset, 0, 4);
			} else {
				graphics->DrawTextInRect(label.Buffer(), textRect, 4, 4);
			}
		}
	}
	graphics->ResetClip();
}
