#include "vd_widgets/menus/vd_menubar.h"

#include <cstring>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

// Room around a text title and an image title.
constexpr int32_t kTextTitleRoom = 15;
constexpr int32_t kImageTitleRoom = 7;
constexpr int32_t kInitialWidth = 64;

bool _MenubarHolds(const VD_Rect& r, VD_Point p)
{
	return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// The bar's font is the menu font of the moment: it is looked up on each use, since the
// interface fonts may be replaced (and the old ones destroyed) while the bar lives.
VD_Font* _TitleFont()
{
	return CurrentMenuFont;
}

} // namespace

VD_MenuBar::VD_MenuBar()
    : VD_BaseWidget(false, FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT)
{
	SetFont(_TitleFont());
	const int32_t h = _TitleFont() != nullptr ? _TitleFont()->Height() : 12;
	SetSize(kInitialWidth, h + h / 2);
}

VD_MenuBar::~VD_MenuBar()
{
	// The menus go first; they must not report their closing to a bar that is going.
	for (auto& menu : fMenus)
		menu->SetMenuBar(nullptr);
	fMenus.clear();
}

const char* VD_MenuBar::ClassName() const
{
	return "VD_MenuBar";
}

bool VD_MenuBar::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	return strcmp(name, "VD_MenuBar") == 0 || VD_BaseWidget::IsKindOf(name);
}

void VD_MenuBar::AddMenu(VD_Menu* menu)
{
	if (menu == nullptr)
		return;
	menu->SetMessageTarget(this);
	menu->SetMenuBar(this);
	fMenus.emplace_back(menu);
}

VD_Menu* VD_MenuBar::MenuAt(int32_t index) const
{
	return index >= 0 && index < CountMenus() ? fMenus[size_t(index)].get() : nullptr;
}

void VD_MenuBar::SetEnabled(int32_t message, bool enabled)
{
	for (auto& menu : fMenus)
		menu->SetEnabled(message, enabled);
}

void VD_MenuBar::SetChecked(int32_t message, bool checked)
{
	for (auto& menu : fMenus)
		menu->SetChecked(message, checked);
}

void VD_MenuBar::_MenuUpdateHook()
{
	if (VD_Layer* layer = FindLayer())
		layer->PrepareMenuBar();
}

void VD_MenuBar::_MenuClosedHook()
{
	if (VD_Layer* layer = FindLayer())
		layer->MenuClosed();
}

bool VD_MenuBar::HasShortcut(char key, int32_t modifiers)
{
	_MenuUpdateHook();
	for (auto& menu : fMenus) {
		if (menu->HasShortcut(key, modifiers))
			return true;
	}
	return false;
}

bool VD_MenuBar::MenuHasShortcut(int32_t menu, uint8_t key, int32_t modifiers)
{
	VD_Menu* found = MenuAt(menu);
	return found != nullptr && found->HasShortcut(char(key), modifiers);
}

void VD_MenuBar::MenuClosed(bool byPress)
{
	// Only a press can reach the bar as the press that closed the menu: a menu closed by a key
	// or a choice leaves the next press to open a menu at once.
	fLastClosed = byPress ? fOpenIndex : -1;
	fOpenIndex = -1;
	fTracking = false;
	_MenuClosedHook();
	Redraw(true);
	if (byPress)
		fCloseClock.Start();
	else
		(void)fCloseClock.Stop();
}

// #pragma mark - Titles

VD_Rect VD_MenuBar::TitleRect(int32_t index) const
{
	const VD_Rect frame = Frame();
	VD_Rect r(0, 0, frame.right - frame.left, frame.bottom - frame.top);
	VD_Font* font = _TitleFont();
	for (int32_t j = 0; j < CountMenus(); j++) {
		const VD_Menu* menu = fMenus[size_t(j)].get();
		if (!menu->Title().IsEmpty())
			r.right = r.left + (font != nullptr ? font->StringWidth(menu->Title().Buffer()) : 0)
			    + kTextTitleRoom;
		else if (menu->TitleImage().data != nullptr)
			r.right = r.left + menu->TitleImage().width + kImageTitleRoom;
		if (j == index)
			return r;
		r.left = r.right + 1;
	}
	return r;
}

int32_t VD_MenuBar::TitleAt(VD_Point point) const
{
	for (int32_t i = 0; i < CountMenus(); i++) {
		if (_MenubarHolds(TitleRect(i), point))
			return i;
	}
	return -1;
}

// #pragma mark - Pointer and keys

void VD_MenuBar::_Open(int32_t index)
{
	const VD_Rect t = TitleRect(index);
	fTracking = true;
	fOpenIndex = index;
	VD_Wnd* wnd = GetWnd();
	if (wnd != nullptr)
		fMenus[size_t(index)]->Popup(wnd, ViewToWindow(VD_Point(t.left, t.bottom)), 0);
}

void VD_MenuBar::MouseDown(VD_Point point, int32_t, int32_t, VD_Message*)
{
	fSwallowedPress = false;
	if (fLastClosed >= 0) {
		if (fCloseClock.IsRunning() && fCloseClock.ElapsedSeconds() < kReopenGuardSeconds) {
			fSwallowedPress = true;
			return;
		}
		(void)fCloseClock.Stop();
		fLastClosed = -1;
	}
	const int32_t a = TitleAt(point);
	fHotIndex = a;
	Redraw(true);
	fHotIndex = -1;
	if (VD_Layer* layer = FindLayer())
		layer->MenuBarPressed();
	_MenuUpdateHook();
	if (a != fOpenIndex) {
		fOpenIndex = a;
		if (a >= 0)
			_Open(a);
	}
	Redraw(true);
}

void VD_MenuBar::MouseMoved(VD_Point point, int32_t, VD_Message*)
{
	if (fTracking) {
		const int32_t a = TitleAt(point);
		if (a >= 0 && a != fOpenIndex) {
			// Closing the open menu tells the bar, which runs the layer's menu-closed hook.
			if (VD_Menu* open = MenuAt(fOpenIndex))
				open->CloseWithSubmenus();
			_Open(a);
		}
		Redraw(true);
		return;
	}
	if (IsMouseDragging(0) && !fSwallowedPress) {
		const int32_t a = TitleAt(point);
		if (a != fHotIndex) {
			fHotIndex = a;
			Redraw(true);
		}
	}
}

void VD_MenuBar::MouseUp(VD_Point, int32_t, int32_t, VD_Message*)
{
	// The open menu handles its own release; a title held pressed lets go.
	if (fHotIndex >= 0) {
		fHotIndex = -1;
		Redraw(true);
	}
}

void VD_MenuBar::KeyDown(int32_t key, int32_t modifiers, int32_t)
{
	_MenuUpdateHook();
	// Every menu is asked: the same shortcut in two menus sends both numbers.
	for (size_t i = 0; i < fMenus.size(); i++)
		fMenus[i]->HandleShortcut(char(key), modifiers);
}

// #pragma mark - Drawing

void VD_MenuBar::DrawContent(VD_Graphics* graphics)
{
	// The widget's own font stays in step with the menu font for those who ask the bar.
	SetFont(_TitleFont());
	const VD_Rect frame = Frame();
	const VD_Rect r(0, 0, frame.right - frame.left, frame.bottom - frame.top);
	graphics->SetPenWidth(1);
	graphics->FillGradientRect(
	    r, 0, true, VD_ThemeColors::ButtonGradient1, VD_ThemeColors::ButtonGradient2);
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	graphics->FrameRect(r);
	graphics->SetSmoothing(true);
	graphics->FrameRoundRect(r, float(GetWidgetSpacing()));
	graphics->SetFont(_TitleFont());
	for (int32_t i = 0; i < CountMenus(); i++) {
		VD_Rect t = TitleRect(i);
		graphics->SetColor(VD_ThemeColors::Text);
		if (i == fOpenIndex || i == fHotIndex) {
			t.Set(t.left + 1, t.top + 1, t.right - 1, t.bottom - 1);
			graphics->SetColor(VD_ThemeColors::Selection);
			graphics->FillRect(t);
			t.Offset(1, 1);
			graphics->SetColor(VD_ThemeColors::SelectedText);
		}
		const VD_Menu* menu = fMenus[size_t(i)].get();
		if (!menu->Title().IsEmpty()) {
			graphics->DrawTextInRect(menu->Title().Buffer(), t, 4, 4);
		} else if (menu->TitleImage().data != nullptr) {
			VD_PixelBuffer image = menu->TitleImage();
			graphics->CompositeImage(&image,
			    float(t.left + (t.right - t.left + 1) / 2 - image.width / 2),
			    float(t.top + (t.bottom - t.top + 1) / 2 - image.height / 2), false);
		}
	}
}
