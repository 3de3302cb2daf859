// The window's geometry (position, size, centring, the shape saved in the preferences and its
// restore onto a screen), the layers following a resize, and the routing of keys to the front
// layer, the menu bar and a palette's owner.
#include "vd_guibase/shell/vd_wnd.h"

#include <algorithm>
#include <cstdio>

#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_menubarshortcuts.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_guibase/views/vd_view.h"
#include "vd_platform/window/vdp_nativewindow.h"

namespace {

constexpr int32_t kShift = 1;
constexpr int32_t kControl = 2;
constexpr int32_t kAlt = 4;
constexpr int32_t kReturnKey = -1;
constexpr int32_t kEscapeKey = -2;
constexpr int32_t kPaletteKind = 6;
// A restored client size stays within these, each side.
constexpr int32_t kSmallestSavedSide = 64;
constexpr int32_t kLargestSavedSide = 4096;
// A window clamped back onto a screen keeps this much of itself visible from its top-left.
constexpr int32_t kVisibleMargin = 128;
// PlaceBelowCaption keeps its candidate only when this much more of it lies on the screen.
constexpr int32_t kCaptionRoom = 100;
// The frame guessed for a window before any window has been framed: a title bar and thin
// borders, as the common window managers draw them.
constexpr int32_t kGuessedTitleBar = 32;
constexpr int32_t kGuessedBorder = 4;

// Control and Alt with these letters belong to a text field being edited.
bool IsEditingLetter(int32_t key)
{
	switch (key) {
	case 'A':
	case 'a':
	case 'C':
	case 'c':
	case 'V':
	case 'v':
	case 'X':
	case 'x':
		return true;
	default:
		return false;
	}
}

// "%d %d" of a preference; false when the key is missing or does not hold two numbers.
bool ReadPair(const char* key, int32_t& first, int32_t& second)
{
	VD_App* app = VD_App::Instance();
	if (app == nullptr)
		return false;
	const char* text = nullptr;
	if (!app->GetPrefs().FindString(key, text) || text == nullptr)
		return false;
	int a = 0;
	int b = 0;
	if (std::sscanf(text, "%d %d", &a, &b) != 2)
		return false;
	first = a;
	second = b;
	return true;
}

void WritePair(const char* key, int32_t first, int32_t second)
{
	VD_App* app = VD_App::Instance();
	if (app == nullptr)
		return;
	app->GetPrefs().Set(key, VD_Point(first, second));
}

VD_String KeyOf(const VD_String& name, const char* suffix)
{
	VD_String key(name);
	key.Append(suffix);
	return key;
}

void BroadcastShortcutCompleted(bool completed)
{
	VD_Message message(VD_Wnd::MSG_SHORTCUT_COMPLETED);
	message.Set("Completed", completed);
	VD_NotificationCenter::Get()->Notify(&message);
}

} // namespace

// #pragma mark - Geometry

VD_Point VD_Wnd::GetPosition()
{
	if (hwnd == nullptr)
		return VD_Point(0, 0);
	return FromPixels(VD_Point(hwnd->X(), hwnd->Y()));
}

bool VD_Wnd::GetMonitorWorkArea(VD_Wnd* window, MonitorInfo& record)
{
	if (window == nullptr)
		return false;
	const VD_Point origin = window->ToScreen(VD_Point(0, 0));
	const int32_t count = GetMonitorCount();
	for (int32_t i = 0; i < count; i++) {
		if (GetMonitorFrame(i, record) && record.frame.Contains(origin))
			return true;
	}
	return false;
}

VD_Rect VD_Wnd::FrameBorders()
{
	VD_Wnd* main = VD_App::Instance() != nullptr ? VD_App::Instance()->MainWindow() : nullptr;
	for (VD_Wnd* framed : {this, owner, main}) {
		int32_t top = 0;
		int32_t left = 0;
		int32_t bottom = 0;
		int32_t right = 0;
		if (framed != nullptr && framed->hwnd != nullptr
		    && framed->hwnd->FrameBorders(top, left, bottom, right)) {
			return VD_Rect(FromPixels(left), FromPixels(top), FromPixels(right), FromPixels(bottom));
		}
	}
	return VD_Rect(kGuessedBorder, kGuessedTitleBar, kGuessedBorder, kGuessedBorder);
}

VD_Rect VD_Wnd::ClientRoom()
{
	VD_Wnd* main = VD_App::Instance() != nullptr ? VD_App::Instance()->MainWindow() : nullptr;
	VD_Rect area = ScreenWorkArea();
	for (VD_Wnd* reference : {owner, main, this}) {
		MonitorInfo monitor;
		if (reference != nullptr && GetMonitorWorkArea(reference, monitor)) {
			// The monitor's right and bottom lie one beyond its last pixel.
			area = VD_Rect(monitor.workArea.left, monitor.workArea.top,
			    monitor.workArea.right - 1, monitor.workArea.bottom - 1);
			break;
		}
	}
	const VD_Rect borders = FrameBorders();
	return VD_Rect(area.left + borders.left, area.top + borders.top, area.right - borders.right,
	    area.bottom - borders.bottom);
}

void VD_Wnd::KeepOnWorkArea()
{
	const VD_Rect room = ClientRoom();
	if (room.right < room.left || room.bottom < room.top)
		return;
	const VD_Rect client = GetClientFrame();
	const VD_Point corner = GetPosition();
	const auto keep = [](int32_t at, int32_t size, int32_t first, int32_t last) {
		return std::max(std::min(at, last - size + 1), first);
	};
	const int32_t x = keep(corner.x, client.Width(), room.left, room.right);
	const int32_t y = keep(corner.y, client.Height(), room.top, room.bottom);
	if (x != corner.x || y != corner.y)
		MoveTo(x, y);
}

void VD_Wnd::CenterOnScreen(bool third)
{
	VD_Wnd* reference = owner;
	if (reference == nullptr && VD_App::Instance() != nullptr)
		reference = VD_App::Instance()->MainWindow();
	MonitorInfo monitor;
	const VD_Rect area = reference != nullptr && GetMonitorWorkArea(reference, monitor)
	    ? monitor.workArea
	    : ScreenWorkArea();
	const VD_Rect client = GetClientFrame();
	const int32_t divisor = third ? 3 : 2;
	const int32_t x = area.left + (area.right - area.left) / 2 - client.Width() / 2;
	const int32_t y = area.top + (area.bottom - area.top) / divisor - client.Height() / 2;
	MoveTo(x, y);
}

void VD_Wnd::PlaceBelowCaption(VD_Wnd* window, VD_Wnd* other)
{
	if (other == nullptr || window == nullptr || window->hwnd == nullptr)
		return;
	// The native windows here are their client areas: the caption has no height of its own.
	const int32_t offset = 0;
	const VD_Point corner = other->GetPosition();
	const VD_Point candidate(corner.x + offset, corner.y + offset);
	VD_Rect area(0, 0, 0, 0);
	const int32_t count = GetMonitorCount();
	for (int32_t i = 0; i < count; i++) {
		MonitorInfo monitor;
		if (GetMonitorFrame(i, monitor) && monitor.frame.Contains(corner)) {
			area = monitor.workArea;
			break;
		}
	}
	const VD_Point beyond(candidate.x + kCaptionRoom, candidate.y + kCaptionRoom);
	if (area.Contains(candidate) && area.Contains(beyond))
		window->MoveTo(candidate.x, candidate.y);
	else
		window->MoveTo(area.left, area.top);
}

bool VD_Wnd::IsMaximized() const
{
	return hwnd != nullptr && hwnd->IsMaximized();
}

void VD_Wnd::Maximize()
{
	if (hwnd != nullptr && !hwnd->IsMaximized())
		hwnd->Maximize();
}

void VD_Wnd::FitToContent()
{
	if (layerCount != 1)
		return;
	VD_Layer* layer = layers[0];
	layer->Layout();
	const VD_Rect bounds = layer->Bounds();
	SetContentSize(bounds.Width(), bounds.Height());
}

void VD_Wnd::SetLocationName(const char* name)
{
	locationName = name != nullptr ? name : "";
}

void VD_Wnd::SetShapeName(const char* name)
{
	shapeName = name != nullptr ? name : "";
}

void VD_Wnd::SaveShape()
{
	if (shapeName.Length() == 0)
		return;
	const VD_Rect client = GetClientFrame();
	if (client.Width() <= 0 || client.Height() <= 0)
		return;
	WritePair(KeyOf(shapeName, "_shape").Buffer(), client.Width(), client.Height());
}

void VD_Wnd::SaveLocation()
{
	if (locationName.Length() == 0)
		return;
	const VD_Point position = GetPosition();
	WritePair(KeyOf(locationName, "_location").Buffer(), position.x, position.y);
}

void VD_Wnd::RestoreShape()
{
	const VD_Point before = GetPosition();
	if (restorePending) {
		restorePending = false;
		int32_t first = 0;
		int32_t second = 0;
		if (locationName.Length() > 0
		    && ReadPair(KeyOf(locationName, "_location").Buffer(), first, second))
			MoveTo(first, second);
		if (shapeName.Length() > 0
		    && ReadPair(KeyOf(shapeName, "_shape").Buffer(), first, second)) {
			SetContentSize(std::clamp(first, kSmallestSavedSide, kLargestSavedSide),
			    std::clamp(second, kSmallestSavedSide, kLargestSavedSide));
		}
		const bool locked = Lock(-1);
		WillOpen();
		if (locked)
			(void)Unlock();
	}
	if (hwnd == nullptr)
		return;

	// The monitor holding the top-left corner gives its work area; with none, the last
	// monitor's frame stands.
	const VD_Point corner = GetPosition();
	VD_Rect area;
	bool found = false;
	const int32_t count = GetMonitorCount();
	for (int32_t i = 0; i < count; i++) {
		MonitorInfo monitor;
		if (!GetMonitorFrame(i, monitor))
			continue;
		found = true;
		area = monitor.frame;
		if (monitor.frame.Contains(corner)) {
			area = monitor.workArea;
			break;
		}
	}
	if (!found || area.Contains(corner))
		return;
	if (area.Contains(before)) {
		MoveTo(before.x, before.y);
		return;
	}
	const int32_t x
	    = corner.x < area.left ? area.left : std::min(corner.x, area.right - kVisibleMargin);
	const int32_t y
	    = corner.y < area.top ? area.top : std::min(corner.y, area.bottom - kVisibleMargin);
	MoveTo(x, y);
}

void VD_Wnd::PlaceOwnedLayerWindows()
{
	for (int32_t i = 0; i < popupCount; i++) {
		VD_Layer* layer = popupLayers[i];
		VD_Wnd* popup = layer->window;
		if (popup == nullptr)
			continue;
		const VD_Point screen = ToScreen(layer->popupPosition);
		popup->Focus();
		popup->MoveTo(screen.x, screen.y);
	}
}

void VD_Wnd::Resized(VD_Point oldSize, VD_Point newSize)
{
	const int32_t dx = newSize.x - oldSize.x;
	const int32_t dy = newSize.y - oldSize.y;
	for (int32_t i = 0; i < layerCount; i++) {
		VD_Layer* layer = layers[i];
		const int32_t flags = layer->FollowFlags();
		VD_Rect bounds = layer->Bounds();
		const VD_Point before(bounds.Width(), bounds.Height());
		if (flags & VD_Layer::FOLLOW_RIGHT) {
			bounds.right += dx;
			if (!(flags & VD_Layer::FOLLOW_LEFT))
				bounds.left += dx;
		}
		if ((flags & VD_Layer::FOLLOW_TOP) && (flags & VD_Layer::FOLLOW_BOTTOM)) {
			bounds.bottom += dy;
		} else if (flags & VD_Layer::FOLLOW_BOTTOM) {
			bounds.top += dy;
			bounds.bottom += dy;
		}
		layer->Resized(before, VD_Point(bounds.Width(), bounds.Height()));
		layer->bounds.MoveTo(bounds.left, bounds.top);
		layer->SetSize(bounds.Width(), bounds.Height());
		layer->DrawViews();
	}
	RefreshRect(GetClientFrame());
}

void VD_Wnd::Invalidate()
{
	if (hwnd == nullptr)
		return;
	const VD_Rect pixels = ToPixels(GetClientFrame());
	vdp::SurfaceRect rect;
	rect.left = pixels.left;
	rect.top = pixels.top;
	rect.right = pixels.right + 1;
	rect.bottom = pixels.bottom + 1;
	hwnd->Invalidate(rect);
}

// #pragma mark - Keys

void VD_Wnd::KeyDown(int32_t key, int32_t mods, int32_t extra)
{
	// Escape is an open menu's, wherever the pointer is: the menu closes as the key comes up.
	if (key == kEscapeKey && OpenMenu() != nullptr)
		return;
	// So is an open pop-up dialog's, which closes on it as a menu does.
	if (key == kEscapeKey) {
		if (VD_Layer* popup = OpenPopupDialog()) {
			popup->KeyDown(key, mods, extra);
			return;
		}
	}
	const bool commandShortcut = (mods & kControl) != 0 && !IsEditingLetter(key);
	if (EditingTextView != nullptr && !commandShortcut) {
		VD_Wnd* editing = EditingTextView->GetWnd();
		if (editing != nullptr && editing != this) {
			editing->KeyDown(key, mods, extra);
			return;
		}
	}
	modifiers = mods;
	if (layerCount == 0)
		return;
	VD_Layer* front = layers[layerCount - 1];
	bool byMenu = false;
	// A text field being edited here, or holding the front layer's focus, takes its own editing
	// keys (Control A, C, V, X) before the menus.
	const VD_View* focus = front->FocusView();
	const bool fieldFocused = (EditingTextView != nullptr && EditingTextView->GetWnd() == this)
	    || (focus != nullptr && focus->IsKindOf("VD_TextControl"));
	const bool fieldKey = fieldFocused && (mods & kControl) != 0 && IsEditingLetter(key);
	if (!fieldKey && front->RootView() != nullptr && (mods & (kShift | kControl | kAlt)) != 0) {
		front->PrepareMenuBar();
		VD_View* root = front->RootView();
		if (auto* bar = dynamic_cast<VD_MenuBarShortcuts*>(root)) {
			const int32_t menus = bar->CountMenus();
			for (int32_t i = 0; i < menus && !byMenu; i++)
				byMenu = bar->MenuHasShortcut(i, uint8_t(key & 0xFF), mods);
		}
		if (byMenu) {
			BroadcastShortcutCompleted(false);
			root->KeyDown(key, mods, extra);
			BroadcastShortcutCompleted(true);
		}
	}
	if (!byMenu)
		front->KeyDown(key, mods, extra);
	if (_PassesKeyToOwner(front, key, commandShortcut))
		owner->KeyDown(key, mods, extra);
}

void VD_Wnd::KeyUp(int32_t key, int32_t mods, int32_t extra)
{
	if (key == kEscapeKey) {
		if (VD_Layer* menu = OpenMenu()) {
			menu->KeyUp(key, mods, extra);
			return;
		}
	}
	const bool commandShortcut = (mods & (kControl | kAlt)) != 0 && !IsEditingLetter(key);
	if (EditingTextView != nullptr && !commandShortcut) {
		VD_Wnd* editing = EditingTextView->GetWnd();
		if (editing != nullptr && editing != this) {
			editing->KeyUp(key, mods, extra);
			return;
		}
	}
	modifiers = mods;
	if (layerCount == 0)
		return;
	VD_Layer* front = layers[layerCount - 1];
	front->KeyUp(key, mods, extra);
	if (_PassesKeyToOwner(front, key, commandShortcut))
		owner->KeyUp(key, mods, extra);
}

bool VD_Wnd::_PassesKeyToOwner(const VD_Layer* front, int32_t key, bool commandShortcut) const
{
	// A menu open in a window of its own leaves the owner's command shortcuts to the owner.
	if (commandShortcut && owner != nullptr && HasLayer(front) && front->IsKindOf("VD_Menu"))
		return true;
	if (windowKind != kPaletteKind || owner == nullptr)
		return false;
	// The layer may have gone with the key (a palette's dialog closed by Escape).
	if (!HasLayer(front))
		return false;
	if (front->FocusView() != nullptr && !commandShortcut)
		return false;
	return passReturnEscape || (key != kReturnKey && key != kEscapeKey);
}
