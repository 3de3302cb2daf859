#include "vd_guibase/shell/vd_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_dc.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_guibase/views/vd_view.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/thread/vdp_thread.h"
#include "vd_platform/window/vdp_modalrun.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowloop.h"
#include "vd_platform/window/vdp_windowmessages.h"

double CurrentEventTime = 0;
float PenPressure = 0;
bool PenEraser = false;
bool PenTakeover = true;
bool PenInContact = false;
VD_Wnd* frameworkMainWindow = nullptr;

namespace {

std::vector<vdp::NativeWindow*> sWindowHandles;
// Presses closer than this to the last press, in layout units and in both directions, may
// complete a double click.
constexpr int32_t kDoubleClickDistance = 3;
// Where a click in an owned window counts as a click for its owner: outside everything.
const VD_Point kClickOutside(-100, -100);

bool WithinDoubleClickDistance(VD_Point a, VD_Point b)
{
	return std::abs(a.x - b.x) < kDoubleClickDistance && std::abs(a.y - b.y) < kDoubleClickDistance;
}

VD_Point RelativeTo(const VD_Layer* layer, VD_Point point)
{
	return point - layer->Bounds().LeftTop();
}

// The windows delivering timer ticks, innermost last (a tick may run a modal loop in which other
// ticks come); a window's destructor clears its entries, so each delivery can tell.
std::vector<VD_Wnd*> sTimerGuards;

void BroadcastModal(const VD_Wnd* window, bool modal)
{
	VD_Message message(VD_Wnd::MSG_WINDOW_MODAL);
	message.Set("Modal", modal);
	message.SetPtr("Wnd", window);
	VD_NotificationCenter::Get()->Notify(&message);
}

constexpr int32_t kBaseDpi = 96;
constexpr int32_t kBorderlessKind = 4;
constexpr int32_t kLayeredKind = 10;
constexpr int32_t kPopupLayerKind = 5;
constexpr int32_t kEscapeKey = -2;

struct KindStyle {
	uint32_t style;
	uint32_t resizableStyle;
	uint32_t exStyle;
};

KindStyle StyleOfKind(int32_t kind)
{
	switch (kind) {
	case 0:
	case 1:
		return {0x00CA0000, 0x00CF0000, 0x00040010};
	case 2:
		return {0x00C00000, 0x00C40000, 0x00000010};
	case 3:
		return {0x80400000, 0x80400000, 0x00000010};
	case 4:
	case 5:
		return {0x80000000, 0x80000000, 0x00000010};
	case 6:
	case 8:
		return {0x80C80000, 0x80CC0000, 0x00000090};
	case 7:
		return {0x80C00000, 0x80C40000, 0x00000090};
	case 9:
		return {0x00C00000, 0x00C40000, 0x00000010};
	case 10:
		return {0x80000000, 0x80000000, 0x00080000};
	default:
		return {0, 0, 0};
	}
}

// The window of the innermost modal run still taking input, other than the one given; null
// when none runs.
VD_Wnd* InnermostModal(const VD_Wnd* except)
{
	VD_Wnd* modal = nullptr;
	for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
		VD_Wnd* other = VD_Wnd::FromHWND(native);
		if (other != nullptr && other != except && other->IsModal()
		    && other->IsModalLoopRunning() && native->IsEnabled())
			modal = other;
	}
	return modal;
}

// The owner gets the focus back at the end of a modal run. An owner that another run still
// blocks (the main window owning a picker that a dialog opened) cannot take the keys: the window
// of that run, which opened this one, gets them.
void GiveFocusBackAfterModal(const VD_Wnd* ending, VD_Wnd* owner, vdp::NativeWindow* opener)
{
	// The window that held the keys when the run began (a modeless dialog that opened a picker
	// owned by the main window) takes them back while it can.
	if (opener != nullptr && vdp::NativeWindow::IsLive(opener) && opener->IsVisible()
	    && opener->IsEnabled()) {
		VD_Wnd* window = VD_Wnd::FromHWND(opener);
		if (window != nullptr && window != ending) {
			window->Focus();
			return;
		}
	}
	VD_Wnd* back = owner;
	if (back == nullptr || (back->GetHWND() != nullptr && !back->GetHWND()->IsEnabled())) {
		if (VD_Wnd* modal = InnermostModal(ending))
			back = modal;
	}
	if (back != nullptr)
		back->Focus();
}

// The window holding the keys now; null when none of ours does.
vdp::NativeWindow* WindowHoldingKeys()
{
	for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
		if (native->IsActive() && VD_Wnd::FromHWND(native) != nullptr)
			return native;
	}
	return nullptr;
}

} // namespace

const std::vector<vdp::NativeWindow*>& WindowHandles()
{
	return sWindowHandles;
}

VD_Wnd::VD_Wnd(const char* title, const VD_Rect& frame, bool resizable, int32_t kind, VD_Wnd* owner)
{
	this->kind = kNativeWindow;
	std::fill(std::begin(pointerSlots), std::end(pointerSlots), -1);
	mutex = vdp::NewMutex();
	this->windowKind = (kind == 1 && VD_App::Instance() != nullptr) ? 0 : kind;
	this->resizable = resizable;
	this->owner = owner;
	CreateNativeWindow(title, frame, resizable, this->windowKind, owner);
}

VD_Wnd::~VD_Wnd()
{
	fModalRun.reset();
	std::replace(sTimerGuards.begin(), sTimerGuards.end(), this, static_cast<VD_Wnd*>(nullptr));
	while (!timers.empty())
		StopTimer(timers.front()->id);
	if (_IsBroadcastingKind())
		_Broadcast(MSG_WINDOW_HIDDEN);
	for (int32_t i = layerCount - 1; i >= 0; i--) {
		VD_Layer* layer = layers[i];
		layers[i] = nullptr;
		if (layer == nullptr)
			continue;
		layer->DetachFromWindow();
		layer->window = nullptr;
		// A pop-up window goes before its owner: the owner must not keep the layer listed.
		if (layer->inOwnPopupWindow && layer->ownerWindow != nullptr)
			layer->ownerWindow->_ForgetPopupLayer(layer);
		if (!layer->IsExternallyOwned())
			delete layer;
	}
	mouseLayer = nullptr;
	layerCount = 0;
	// Pop-up layers are not owned; they must not point back at a window that has gone.
	for (int32_t i = 0; i < popupCount; i++) {
		if (popupLayers[i] != nullptr && popupLayers[i]->ownerWindow == this)
			popupLayers[i]->ownerWindow = nullptr;
		popupLayers[i] = nullptr;
	}
	popupCount = 0;
	// No more drops; the geometry is kept for the next window of the same name.
	ReleaseDropTarget();
	if (hwnd != nullptr) {
		SaveLocation();
		SaveShape();
	}
	ReleaseNativeWindow();
	if (frameworkMainWindow == this)
		frameworkMainWindow = nullptr;
	if (mutex != 0)
		(void)vdp::CloseHandle(mutex);
	mutex = 0;
}

const char* VD_Wnd::ClassName() const
{
	return "VD_Wnd";
}

bool VD_Wnd::IsKindOf(const char* name) const
{
	return std::strcmp(name, "VD_Wnd") == 0 || VD_Handler::IsKindOf(name);
}

void VD_Wnd::CreateNativeWindow(
    const char* title, const VD_Rect& frame, bool resizable, int32_t kind, VD_Wnd* owner)
{
	buttonDown = -1;
	pixelScale = 0;
	const int32_t scale = GetPixelScale();
	const VD_Rect pixels(frame.left * scale, frame.top * scale, (frame.right + 1) * scale - 1,
	    (frame.bottom + 1) * scale - 1);
	if (kind == 8)
		kind = 6;

	const KindStyle kindStyle = StyleOfKind(kind);
	style = resizable ? kindStyle.resizableStyle : kindStyle.style;
	exStyle = kindStyle.exStyle;
	hasSystemMenu = (style & WS_SYSMENU) != 0;
	if (kind == kBorderlessKind || kind == kPopupLayerKind || kind == kLayeredKind)
		destroyOnClose = false;
	if (kind == 7)
		kind = 6;
	windowKind = kind;

	vdp::WindowParams params;
	params.title = title != nullptr ? title : "";
	params.x = pixels.left;
	params.y = pixels.top;
	params.width = std::max(pixels.Width(), 1);
	params.height = std::max(pixels.Height(), 1);
	params.decorated = (style & WS_CAPTION) == WS_CAPTION;
	// A borderless window shown for itself (a picture over its owner), not a layer's pop-up.
	params.standalone = kind == kBorderlessKind;
	params.resizable = (style & WS_THICKFRAME) != 0;
	params.closable = hasSystemMenu;
	params.minimizable = (style & WS_MINIMIZEBOX) != 0;
	params.maximizable = (style & WS_MAXIMIZEBOX) != 0;
	params.tool = (exStyle & WS_EX_TOOLWINDOW) != 0;
	params.layered = (exStyle & WS_EX_LAYERED) != 0;
	params.acceptFiles = (exStyle & WS_EX_ACCEPTFILES) != 0;
	params.owner = owner != nullptr ? owner->hwnd : nullptr;
	params.procedure = &VD_Wnd::WindowProc;
	hwnd = vdp::NativeWindow::Create(params);
	if (hwnd == nullptr)
		return;
	hwnd->SetUserData(this);
	// The program's icon, which the window class gives every window on Windows.
	if (params.decorated && !params.tool)
		(void)_SetIconPicture(kClassIconName);

	if (GetPixelScale() != 1) {
		MoveTo(frame.left, frame.top);
		SetContentSize(frame.Width(), frame.Height());
	}
	(void)GetClientFrame();
	sWindowHandles.push_back(hwnd);
	std::fill(std::begin(pointerSlots), std::end(pointerSlots), -1);
	VD_NotificationCenter::Get()->AddObserver(this, MSG_WINDOW_MODAL);
}

void VD_Wnd::ReleaseNativeWindow()
{
	VD_NotificationCenter::ForgetHandler(this);
	dropHandlers.clear();
	if (hwnd == nullptr)
		return;
	auto listed = std::find(sWindowHandles.begin(), sWindowHandles.end(), hwnd);
	if (listed != sWindowHandles.end())
		sWindowHandles.erase(listed);
	vdp::NativeWindow* native = hwnd;
	hwnd = nullptr;
	if (vdp::NativeWindow::IsLive(native)) {
		native->SetUserData(nullptr);
		// Deleted without its native window's destruction: the native window must not outlive
		// the object it stood for.
		vdp::NativeWindow::Destroy(native);
	}
}

void VD_Wnd::_Broadcast(int32_t code)
{
	VD_Message message(code);
	message.SetPtr("Window", this);
	VD_NotificationCenter::Get()->Notify(&message);
}

// #pragma mark - Virtual operations

bool VD_Wnd::_ClosesMenusWhenShown() const
{
	return windowKind != kPopupLayerKind && windowKind != kLayeredKind;
}

void VD_Wnd::Show()
{
	if (_ClosesMenusWhenShown())
		CloseOpenMenus();
	RestoreShape();
	if (hwnd != nullptr)
		hwnd->Show(true);
	if (_IsBroadcastingKind())
		_Broadcast(MSG_WINDOW_SHOWN);
}

void VD_Wnd::Moved(int32_t)
{
}

void VD_Wnd::AddLayer(VD_Layer* layer, bool ownWindow, bool showWithoutActivating, bool layered)
{
	if (layer == nullptr)
		return;
	if (!ownWindow) {
		if (layerCount >= kMaxLayers)
			return;
		layer->inOwnPopupWindow = false;
		layer->window = this;
		layers[layerCount++] = layer;
		layer->AttachToWindow();
		layer->Refresh(layer->LocalBounds());
		return;
	}
	// Refused like a 17th layer: the list has no room for it.
	if (popupCount >= kMaxLayers)
		return;
	const VD_Rect bounds = layer->Bounds();
	layer->popupPosition = bounds.LeftTop();
	const VD_Point screen = ToScreen(bounds.LeftTop());
	const VD_Rect frame(
	    screen.x, screen.y, screen.x + bounds.Width() - 1, screen.y + bounds.Height() - 1);
	auto* popup = new VD_Wnd("", frame, false, layered ? kLayeredKind : kPopupLayerKind, this);
	layer->window = popup;
	layer->MoveTo(0, 0);
	popup->AddLayer(layer, false, false, false);
	layer->inOwnPopupWindow = true;
	layer->ownerWindow = this;
	popupLayers[popupCount++] = layer;
	if (showWithoutActivating) {
		popup->ShowWithoutActivating();
	} else {
		popup->Show();
		_HandOverPress();
	}
	layer->AttachToWindow();
	layer->Refresh(layer->LocalBounds());
}

// A pop-up shown active takes the keys, and the system's pointer capture follows the keys while
// a button is held: the release of the press that opened a menu comes to the menu's window (or
// is passed on to it). Held on here, the press kept the views that had it as the target of
// every move and of the next press, which they swallowed.
void VD_Wnd::_HandOverPress()
{
	if (!IsMouseButtonDown() && !dispatchingPress)
		return;
	pressHandedOver = dispatchingPress;
	leftDown = false;
	middleDown = false;
	rightDown = false;
	mouseLayer = nullptr;
	for (int32_t i = 0; i < layerCount; i++)
		layers[i]->ForgetPress();
}

void VD_Wnd::_ForgetPopupLayer(VD_Layer* layer)
{
	auto end = popupLayers + popupCount;
	auto found = std::find(popupLayers, end, layer);
	if (found == end)
		return;
	std::copy(found + 1, end, found);
	popupLayers[--popupCount] = nullptr;
	if (mouseRedirect != nullptr && mouseRedirect == layer->window)
		mouseRedirect = nullptr;
	layer->inOwnPopupWindow = false;
	layer->ownerWindow = nullptr;
}

void VD_Wnd::RemoveLayer(VD_Layer* layer)
{
	if (layer == nullptr)
		return;
	if (layer == mouseLayer)
		mouseLayer = nullptr;
	if (layer->inOwnPopupWindow && layer->ownerWindow == this) {
		mouseRedirect = nullptr;
		_ForgetPopupLayer(layer);
		if (VD_Wnd* popup = layer->window) {
			popup->Hide();
			popup->RemoveLayer(layer);
			popup->Close();
		}
		return;
	}
	auto end = layers + layerCount;
	auto found = std::find(layers, end, layer);
	if (found == end)
		return;
	std::copy(found + 1, end, found);
	layers[--layerCount] = nullptr;
	if (layer->inOwnPopupWindow) {
		Hide();
		layer->DetachFromWindow();
		layer->window = nullptr;
		Close();
		VD_Wnd* ownerWindow = layer->ownerWindow;
		if (ownerWindow != nullptr)
			ownerWindow->RemoveLayer(layer);
		layer->inOwnPopupWindow = false;
		layer->ownerWindow = nullptr;
		return;
	}
	const VD_Rect uncovered = layer->Bounds();
	layer->DetachFromWindow();
	layer->window = nullptr;
	RefreshRect(uncovered);
}

void VD_Wnd::WillOpen()
{
}

bool VD_Wnd::CanClose()
{
	if (inModal)
		return false;
	for (int32_t i = layerCount - 1; i >= 1; i--) {
		if (layers[i]->BlocksWindowClose())
			return false;
	}
	return true;
}

void VD_Wnd::WindowDestroyed()
{
}

void VD_Wnd::GetSizeLimits(VD_Point& minimum, VD_Point& maximum)
{
	minimum.Set(64, 8);
	maximum.Set(8192, 8192);
}

bool VD_Wnd::AnswersTrue()
{
	return true;
}

VD_View* VD_Wnd::GetTouchTarget()
{
	return nullptr;
}

void VD_Wnd::Activated()
{
	leftDown = false;
	middleDown = false;
	rightDown = false;
	doubleClickRecognized = false;
	doubleClickRequested = false;
	buttonDown = -1;
	mouseLayer = nullptr;
	VD_Message message(MSG_WINDOW_ACTIVATED);
	message.SetPtr("Window", this);
	message.Set("Activate", true);
	VD_NotificationCenter::Get()->Notify(&message);
}

void VD_Wnd::Deactivated()
{
	VD_Message message(MSG_WINDOW_ACTIVATED);
	message.SetPtr("Window", this);
	message.Set("Activate", false);
	VD_NotificationCenter::Get()->Notify(&message);
}

void VD_Wnd::HandleCopyData(const void*, int32_t)
{
}

// #pragma mark - Layers

VD_Layer* VD_Wnd::GetLayer(int32_t index) const
{
	if (index < 0 || index >= layerCount)
		return nullptr;
	return layers[index];
}

VD_Layer* VD_Wnd::GetPopupLayer(int32_t index) const
{
	if (index < 0 || index >= popupCount)
		return nullptr;
	return popupLayers[index];
}

void VD_Wnd::RefreshRect(const VD_Rect& rect)
{
	const int32_t scale = GetPixelScale();
	if (scale != layerScale) {
		layerScale = scale;
		for (int32_t i = 0; i < layerCount; i++) {
			VD_Layer* layer = layers[i];
			layer->ReallocateImage();
			layer->DrawViews();
		}
		RefreshRect(GetClientFrame());
		return;
	}
	// The layers' parts reach the screen in one update.
	vdp::PresentBatch batch(hwnd);
	for (int32_t i = 0; i < layerCount; i++) {
		VD_Layer* layer = layers[i];
		VD_Rect bounds = layer->Bounds();
		bounds.Normalize();
		VD_Rect area = rect;
		if (!bounds.Intersect(area))
			continue;
		area.Offset(-bounds.left, -bounds.top);
		layer->Refresh(area);
	}
}

std::unique_ptr<VD_DC> VD_Wnd::NewDC(VD_Layer* layer)
{
	if (hwnd == nullptr)
		return nullptr;
	auto dc = std::make_unique<VD_DC>();
	dc->SetWindow(this);
	dc->Attach(hwnd);
	dc->SetLayer(layer);
	return dc;
}

// #pragma mark - Showing and closing

void VD_Wnd::ShowWithoutActivating()
{
	if (_ClosesMenusWhenShown())
		CloseOpenMenus();
	RestoreShape();
	if (hwnd != nullptr)
		hwnd->Show(false);
	if (_IsBroadcastingKind())
		_Broadcast(MSG_WINDOW_SHOWN);
}

void VD_Wnd::Hide()
{
	if (hwnd != nullptr)
		hwnd->Hide();
	if (_IsBroadcastingKind())
		_Broadcast(MSG_WINDOW_HIDDEN);
}

void VD_Wnd::Close()
{
	if (hwnd == nullptr)
		return;
	closing = true;
	if (destroyOnClose) {
		if (messageDepth > 0) {
			destroyPending = true;
			return;
		}
		destroyPending = false;
		closedByClose = true;
		vdp::NativeWindow::Destroy(hwnd);
		return;
	}
	if (hwnd->IsActive() && owner != nullptr)
		owner->Focus();
	Hide();
	vdp::NativeWindow::Post(hwnd, vdp::kWmClose, 0, 0);
}

void VD_Wnd::SetTitle(const char* text)
{
	if (hwnd != nullptr)
		hwnd->SetTitle(text);
	_Broadcast(MSG_WINDOW_RETITLED);
}

VD_String VD_Wnd::GetTitle() const
{
	if (hwnd == nullptr)
		return VD_String();
	return VD_String(hwnd->Title().c_str());
}

void VD_Wnd::Focus()
{
	if (hwnd != nullptr)
		hwnd->Activate();
}

// #pragma mark - Geometry

VD_Rect VD_Wnd::GetClientFrame()
{
	if (hwnd != nullptr && hwnd->Width() > 0 && hwnd->Height() > 0)
		clientFrame = FromPixels(VD_Rect(0, 0, hwnd->Width() - 1, hwnd->Height() - 1));
	return clientFrame;
}

void VD_Wnd::SetContentSize(int32_t width, int32_t height)
{
	if (hwnd == nullptr)
		return;
	const int32_t scale = GetPixelScale();
	hwnd->SetFrame(hwnd->X(), hwnd->Y(), width * scale, height * scale);
}

void VD_Wnd::MoveTo(int32_t x, int32_t y)
{
	if (hwnd == nullptr)
		return;
	const int32_t scale = GetPixelScale();
	hwnd->SetFrame(x * scale, y * scale, hwnd->Width(), hwnd->Height());
}

// #pragma mark - Mutex

bool VD_Wnd::Lock(int32_t timeoutMs)
{
	if (mutex == 0)
		return false;
	const vdp::LockResult result = vdp::LockMutex(mutex, timeoutMs);
	return result == vdp::LockResult::kTaken || result == vdp::LockResult::kAbandoned;
}

bool VD_Wnd::Unlock()
{
	if (mutex == 0)
		return false;
	return vdp::UnlockMutex(mutex);
}

// #pragma mark - Pixel scale

int32_t VD_Wnd::GetPixelScale()
{
	if (pixelScale > 0 && !vdp::MessagePump::Shared().IsPumpThread())
		return pixelScale;
	dpi = hwnd != nullptr ? GetScreenDpi() : kBaseDpi;
	const int32_t scale = PixelScaleForDpi(dpi);
	pixelScale = scale;
	// Text is measured from the fonts' double-resolution variants from then on.
	if (scale >= 2)
		HiResTextFlag.store(1, std::memory_order_relaxed);
	return scale;
}

VD_Rect VD_Wnd::ToPixels(const VD_Rect& rect)
{
	const int32_t scale = GetPixelScale();
	return VD_Rect(rect.left * scale, rect.top * scale, rect.right * scale, rect.bottom * scale);
}

VD_Point VD_Wnd::ToPixels(const VD_Point& point)
{
	const int32_t scale = GetPixelScale();
	return VD_Point(point.x * scale, point.y * scale);
}

int32_t VD_Wnd::ToPixels(int32_t length)
{
	return length * GetPixelScale();
}

VD_Rect VD_Wnd::FromPixels(const VD_Rect& rect)
{
	const int32_t scale = GetPixelScale();
	return VD_Rect(rect.left / scale, rect.top / scale, rect.right / scale, rect.bottom / scale);
}

VD_Point VD_Wnd::FromPixels(const VD_Point& point)
{
	const int32_t scale = GetPixelScale();
	return VD_Point(point.x / scale, point.y / scale);
}

int32_t VD_Wnd::FromPixels(int32_t length)
{
	return length / GetPixelScale();
}

VD_Point VD_Wnd::ToScreen(const VD_Point& point)
{
	return FromPixels(ClientToScreenPixels(ToPixels(point)));
}

VD_Point VD_Wnd::FromScreen(const VD_Point& point)
{
	return FromPixels(ScreenToClientPixels(ToPixels(point)));
}

VD_Point VD_Wnd::ClientToScreenPixels(const VD_Point& point) const
{
	if (hwnd == nullptr)
		return point;
	return VD_Point(point.x + hwnd->X(), point.y + hwnd->Y());
}

VD_Point VD_Wnd::ScreenToClientPixels(const VD_Point& point) const
{
	if (hwnd == nullptr)
		return point;
	return VD_Point(point.x - hwnd->X(), point.y - hwnd->Y());
}

// #pragma mark - Pointer slots

int32_t VD_Wnd::TakePointerSlot(int32_t id)
{
	for (int32_t i = 0; i < kPointerSlots; i++) {
		if (pointerSlots[i] == -1) {
			pointerSlots[i] = id;
			return i;
		}
	}
	return kPointerSlots;
}

int32_t VD_Wnd::FreePointerSlot(int32_t id)
{
	for (int32_t i = 0; i < kPointerSlots; i++) {
		if (pointerSlots[i] == id) {
			pointerSlots[i] = -1;
			return i;
		}
	}
	return kPointerSlots;
}

int32_t VD_Wnd::GetPointerSlot(int32_t index) const
{
	if (index < 0 || index >= kPointerSlots)
		return -1;
	return pointerSlots[index];
}

int32_t VD_Wnd::CountPointerSlots() const
{
	return int32_t(std::count_if(
	    std::begin(pointerSlots), std::end(pointerSlots), [](int32_t id) { return id != -1; }));
}

bool VD_Wnd::MakeOpaque(const uint8_t* source, uint8_t* target)
{
	if (source == nullptr)
		return false;
	target[0] = source[0];
	target[1] = source[1];
	target[2] = source[2];
	target[3] = 255;
	return true;
}

VD_Wnd* VD_Wnd::FromHWND(vdp::NativeWindow* hwnd)
{
	if (!vdp::NativeWindow::IsLive(hwnd) || hwnd->UserData() == nullptr)
		return nullptr;
	auto* handler = static_cast<VD_Handler*>(hwnd->UserData());
	if (handler->kind == kNativeWindow)
		return static_cast<VD_Wnd*>(handler);
	return nullptr;
}

// #pragma mark - Messages and modal runs

void VD_Wnd::HandleMessage(VD_Message* message)
{
	if (message == nullptr)
		return;
	if (message->fWhat == MSG_WINDOW_MODAL) {
		HandleModalBroadcast(message);
		return;
	}
	if (owner != nullptr) {
		owner->HandleMessage(message);
		return;
	}
	if (VD_App* app = VD_App::Instance())
		app->HandleMessageLocked(message);
}

void VD_Wnd::HandleModalBroadcast(VD_Message* message)
{
	if (closing)
		return;
	int64_t address = 0;
	if (!message->FindPointer("Wnd", address)
	    || address == int64_t(reinterpret_cast<intptr_t>(this)))
		return;
	bool modal = false;
	if (!message->FindBool("Modal", modal))
		return;
	if (modal) {
		EnterModalDisable();
		if (hwnd != nullptr)
			hwnd->Enable(false);
		// Worker threads may take the mutex while the other window runs; only a hold of this
		// thread can be given up.
		if (Unlock())
			mutexReleasedForModal = true;
		return;
	}
	if (LeaveModalDisable() > 0)
		return;
	if (mutexReleasedForModal) {
		(void)Lock(-1);
		mutexReleasedForModal = false;
	}
	if (hwnd != nullptr)
		hwnd->Enable(true);
}

int32_t VD_Wnd::LeaveModalDisable()
{
	modalDisableCount = std::max(modalDisableCount - 1, 0);
	return modalDisableCount;
}

void VD_Wnd::_BroadcastModal(bool modal)
{
	BroadcastModal(this, modal);
}

void VD_Wnd::_EnterModal(bool withLoop)
{
	std::function<void()> cancel;
	if (withLoop)
		cancel = [this] { CancelModalRun(); };
	fModalRun = std::make_unique<vdp::ModalRun>(std::move(cancel));
	modalOpener = WindowHoldingKeys();
	if (modalOpener == hwnd)
		modalOpener = nullptr;
	closeAfterModal = true;
	inModal = true;
	modalDone = false;
	modalResult = -1;
	_BroadcastModal(true);
	Show();
}

int32_t VD_Wnd::DoModal()
{
	VD_Wnd* rememberedOwner = owner;
	_EnterModal(true);
	vdp::NativeWindow* native = hwnd;
	// The window may be destroyed by a message of its own loop; the loop then ends with it.
	bool gone = false;
	(void)vdp::RunNestedLoop([this, native, &gone] {
		gone = native != nullptr && FromHWND(native) != this;
		return gone || modalDone;
	});
	if (gone) {
		// Only the address is used: the other windows must still be enabled again.
		BroadcastModal(this, false);
		return -1;
	}
	_BroadcastModal(false);
	GiveFocusBackAfterModal(this, rememberedOwner, modalOpener);
	const int32_t result = modalResult;
	inModal = false;
	fModalRun.reset();
	_FinishModal(rememberedOwner);
	return result;
}

void VD_Wnd::CancelModalRun()
{
	if (inModal)
		EndModalLoop(MSG_CANCEL, true);
}

void VD_Wnd::BeginModal()
{
	_EnterModal(false);
}

void VD_Wnd::EndModal()
{
	VD_Wnd* rememberedOwner = owner;
	_BroadcastModal(false);
	GiveFocusBackAfterModal(this, rememberedOwner, modalOpener);
	inModal = false;
	fModalRun.reset();
	_FinishModal(rememberedOwner);
}

void VD_Wnd::_FinishModal(VD_Wnd* rememberedOwner)
{
	if (!closeAfterModal) {
		Focus();
		return;
	}
	destroyOnClose = false;
	if (hwnd == nullptr)
		return;
	closing = true;
	if (hwnd->IsActive())
		GiveFocusBackAfterModal(this, rememberedOwner, modalOpener);
	Hide();
	vdp::NativeWindow::Post(hwnd, vdp::kWmClose, 0, 0);
}

void VD_Wnd::EndModalLoop(int32_t result, bool close)
{
	if (modalDone)
		return;
	modalResult = result;
	closeAfterModal = close;
	modalDone = true;
	// Wakes a loop asleep in the pump.
	if (hwnd != nullptr)
		vdp::NativeWindow::Post(hwnd, vdp::kWmPaint, 0, 0);
}

int32_t VD_Wnd::PumpMessage()
{
	if (modalDone)
		return -1;
	// A quit is left for the loops around the caller's.
	if (vdp::QuitPending())
		return -1;
	(void)vdp::MessagePump::Shared().PumpOne(true);
	return modalResult;
}

bool VD_Wnd::QueueMessage(std::unique_ptr<VD_Message> message, bool synchronous)
{
	return PostUserMessage(this, std::move(message), synchronous);
}

// #pragma mark - Timers

int32_t VD_Wnd::StartTimer(
    float seconds, VD_Handler* target, int32_t code, VD_TimerCallback callback)
{
	int32_t id = int32_t(timers.size()) + 1;
	const auto hasId = [this](int32_t wanted) {
		return std::any_of(timers.begin(), timers.end(),
		    [wanted](const std::unique_ptr<TimerRecord>& t) { return t->id == wanted; });
	};
	if (hasId(id)) {
		int32_t highest = 0;
		for (const auto& timer : timers)
			highest = std::max(highest, timer->id);
		id = highest + 1;
	}
	if (!_SetNativeTimer(id, seconds, target))
		return 0;
	auto record = std::make_unique<TimerRecord>();
	record->id = id;
	record->seconds = seconds;
	record->target = target;
	record->code = code;
	record->callback = std::move(callback);
	timers.push_back(std::move(record));
	return id;
}

bool VD_Wnd::_SetNativeTimer(int32_t id, float seconds, VD_Handler* target)
{
	if (hwnd == nullptr || id == 0)
		return false;
	const long milliseconds = std::max(std::lround(double(seconds) * 1000.0), 0L);
	// The timer goes with its target: a handler that is destroyed purges what concerns it.
	return vdp::NativeWindow::SetTimer(hwnd, uint32_t(id), uint32_t(milliseconds), target,
	    [this, id, target] { _ForgetTimer(id, target); });
}

void VD_Wnd::_ForgetTimer(int32_t id, VD_Handler* target)
{
	auto found = std::find_if(timers.begin(), timers.end(),
	    [&](const std::unique_ptr<TimerRecord>& t) { return t->id == id && t->target == target; });
	if (found != timers.end())
		timers.erase(found);
}

void VD_Wnd::StopTimer(int32_t id)
{
	if (id == 0)
		return;
	if (hwnd != nullptr)
		(void)vdp::NativeWindow::KillTimer(hwnd, uint32_t(id));
	auto found = std::find_if(timers.begin(), timers.end(),
	    [id](const std::unique_ptr<TimerRecord>& t) { return t->id == id; });
	if (found != timers.end())
		timers.erase(found);
}

void VD_Wnd::PauseTimer(int32_t id)
{
	if (hwnd != nullptr)
		(void)vdp::NativeWindow::KillTimer(hwnd, uint32_t(id));
}

int32_t VD_Wnd::ResumeTimer(float seconds, int32_t id)
{
	auto found = std::find_if(timers.begin(), timers.end(),
	    [id](const std::unique_ptr<TimerRecord>& t) { return t->id == id; });
	VD_Handler* target = found != timers.end() ? (*found)->target : nullptr;
	return _SetNativeTimer(id, seconds, target) ? id : 0;
}

bool VD_Wnd::_DeliverTimer(int32_t id)
{
	auto found = std::find_if(timers.begin(), timers.end(),
	    [id](const std::unique_ptr<TimerRecord>& t) { return t->id == id; });
	if (found == timers.end())
		return true;
	// Copied: the call may stop the timer or destroy its target or this window.
	VD_Handler* target = (*found)->target;
	const int32_t code = (*found)->code;
	VD_TimerCallback callback = (*found)->callback;
	const size_t guard = sTimerGuards.size();
	sTimerGuards.push_back(this);
	if (callback)
		callback(target, id);
	else if (target != nullptr)
		target->SendMessage(code);
	const bool alive = sTimerGuards[guard] == this;
	sTimerGuards.resize(guard);
	return alive;
}

// #pragma mark - Mouse

void VD_Wnd::DispatchMouseDown(VD_Point point, int32_t button, int32_t mods, VD_Message* event)
{
	dispatchingPress = true;
	pressHandedOver = false;
	// A click in an owned window closes the owner's menus and ends its editing. An owner whose
	// modal run another holds up (an alert it raised) is left alone: to it a click outside may
	// mean its end, and its run must go on once the other is over.
	const bool ownerRunHeld = owner != nullptr && owner->IsModal() && owner->IsModalLoopRunning()
	    && owner->modalDisableCount > 0;
	if (owner != nullptr && !ownerRunHeld
	    && !(owner->layerCount == 1 && owner->layers[0]->inOwnPopupWindow)) {
		VD_Message down(0);
		VD_Message up(0);
		owner->DispatchMouseDown(kClickOutside, 1, 0, &down);
		owner->DispatchMouseUp(kClickOutside, 1, 0, &up);
		// A press in a menu's own window is the menu's.
		if (_ClosesMenusWhenShown())
			owner->_CloseOwnMenus();
	}

	modifiers = mods;
	doubleClickRequested = event->GetBool("doubleclick");
	doubleClickRecognized
	    = doubleClickRequested && WithinDoubleClickDistance(point, lastPressPoint);
	event->Set("doubleclick", doubleClickRecognized);
	lastPressPoint = point;
	lastMousePoint = point;
	dragDropPending = false;
	mouseLayer = nullptr;

	if (point.x >= 0 && point.y >= 0) {
		for (int32_t i = popupCount - 1; i >= 0; i--) {
			VD_Layer* popup = popupLayers[i];
			if (popup->window != nullptr)
				popup->MouseDownOutside(_PointIn(popup->window, point), button, mods, event);
		}
	}

	// The press goes to one layer only: a modal run inside it that gives this window the keys
	// back clears mouseLayer, and that must not pass the same press on to a layer below.
	bool delivered = false;
	if (VD_Layer* front = _FrontLayer()) {
		// A double click must stay on one front layer.
		if (lastPressLayer != front && HasLayer(lastPressLayer)) {
			event->Set("doubleclick", false);
			doubleClickRecognized = false;
		}
		lastPressLayer = front;
		if (!front->Bounds().Contains(point)) {
			front->MouseDownOutside(RelativeTo(front, point), button, mods, event);
		} else {
			mouseLayer = front;
			delivered = true;
			front->MouseDown(RelativeTo(front, point), button, mods, event);
		}
	}
	if (!delivered) {
		for (int32_t i = layerCount - 1; i >= 0; i--) {
			VD_Layer* layer = layers[i];
			if (layer->Bounds().Contains(point)) {
				mouseLayer = layer;
				layer->MouseDown(RelativeTo(layer, point), button, mods, event);
				break;
			}
		}
	}

	if (!pressHandedOver)
		_SetButtonFlag(button, true);
	dispatchingPress = false;
}

VD_Layer* VD_Wnd::OpenMenu() const
{
	for (int32_t i = popupCount - 1; i >= 0; i--) {
		if (popupLayers[i] != nullptr && popupLayers[i]->window != nullptr
		    && popupLayers[i]->IsKindOf("VD_Menu"))
			return popupLayers[i];
	}
	return nullptr;
}

VD_Layer* VD_Wnd::OpenPopupDialog() const
{
	for (int32_t i = popupCount - 1; i >= 0; i--) {
		if (popupLayers[i] != nullptr && popupLayers[i]->window != nullptr
		    && popupLayers[i]->IsKindOf("VD_Dialog"))
			return popupLayers[i];
	}
	return nullptr;
}

bool VD_Wnd::_CloseOwnMenus()
{
	// Escape closes a menu's whole chain; a menu that stays open is not asked again.
	bool closed = false;
	for (VD_Layer* menu = OpenMenu(); menu != nullptr;) {
		menu->KeyUp(kEscapeKey, 0, 0);
		VD_Layer* next = OpenMenu();
		if (next == menu)
			break;
		closed = true;
		menu = next;
	}
	return closed;
}

void VD_Wnd::CloseOpenMenus()
{
	// Closing one window's menus may close other windows' too: look again after each.
	for (bool closed = true; closed;) {
		closed = false;
		for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
			VD_Wnd* window = FromHWND(native);
			if (window != nullptr && window->_CloseOwnMenus()) {
				closed = true;
				break;
			}
		}
	}
}

void VD_Wnd::PressedWhileDisabled()
{
	VD_Wnd* modal = InnermostModal(this);
	if (modal == nullptr)
		return;
	vdp::NativeWindow* native = modal->hwnd;
	VD_Message down(0);
	modal->DispatchMouseDown(kClickOutside, 1, 0, &down);
	// The press may have closed the window.
	if (FromHWND(native) != modal)
		return;
	VD_Message up(0);
	modal->DispatchMouseUp(kClickOutside, 1, 0, &up);
}

void VD_Wnd::DispatchMouseMoved(VD_Point point, int32_t mods, VD_Message* event)
{
	modifiers = mods;
	if (!IsMouseButtonDown())
		cursor = nullptr;
	lastMousePoint = point;
	if (layerCount > 0) {
		if (mouseLayer != nullptr)
			mouseLayer->MouseMoved(RelativeTo(mouseLayer, point), mods, event);
		for (int32_t i = layerCount - 1; i >= 0; i--) {
			VD_Layer* layer = layers[i];
			if (layer == mouseLayer)
				continue;
			layer->MouseMoved(RelativeTo(layer, point), mods, event);
			if (layer->Bounds().Contains(point))
				break;
		}
	}
	if (!IsMouseButtonDown() && mouseLayer != nullptr) {
		if (VD_View* view = mouseLayer->MouseView())
			cursor = view->Cursor();
	}
	// The cursor of what lies under the pointer shows as the pointer arrives, not at its next
	// move.
	if (pointerInside)
		(void)ShowCurrentCursor();
}

void VD_Wnd::DispatchMouseUp(VD_Point point, int32_t button, int32_t mods, VD_Message* event)
{
	modifiers = mods;
	lastMousePoint = point;
	_SetButtonFlag(button, false);

	if (layerCount > 0) {
		VD_Layer* target = mouseLayer != nullptr ? mouseLayer : _FrontLayer();
		// Only a press that completed a double click has a release that ends one: one refused
		// for its distance or for a change of front layer must not end one here.
		event->Set("doubleclick",
		    doubleClickRequested && doubleClickRecognized
		        && WithinDoubleClickDistance(point, lastPressPoint));
		target->MouseUp(RelativeTo(target, point), button, mods, event);
		mouseLayer = nullptr;
	}

	if (dragDropPending) {
		dragDropPending = false;
		VD_Layer* front = _FrontLayer();
		if (front != nullptr && front->Bounds().Contains(point))
			front->DropItems(dragDropItem, RelativeTo(front, point), mods);
	}
}

void VD_Wnd::DispatchMouseWheel(float distance, VD_Point point, int32_t mods, VD_Message* event)
{
	modifiers = mods;
	cursor = nullptr;
	lastMousePoint = point;
	for (int32_t i = layerCount - 1; i >= 0; i--) {
		VD_Layer* layer = layers[i];
		layer->MouseWheel(distance, RelativeTo(layer, point), mods, event);
		if (layer->Bounds().Contains(point))
			break;
	}
}

bool VD_Wnd::IgnoresPenButton(VD_Point point)
{
	for (int32_t i = 0; i < popupCount; i++) {
		VD_Layer* popup = popupLayers[i];
		if (!popup->IgnoresPenButton(RelativeTo(popup, point)))
			return false;
	}
	for (int32_t i = 0; i < layerCount; i++) {
		if (!layers[i]->IgnoresPenButton(RelativeTo(layers[i], point)))
			return false;
	}
	return true;
}

void VD_Wnd::MouseLeft()
{
	pointerInside = false;
	for (int32_t i = 0; i < popupCount; i++)
		popupLayers[i]->MouseExited();
	for (int32_t i = 0; i < layerCount; i++)
		layers[i]->MouseExited();
}

void VD_Wnd::AdjustMessageDepth(bool entering)
{
	if (entering) {
		messageDepth++;
		return;
	}
	if (--messageDepth == 0 && destroyPending)
		Close();
}

bool VD_Wnd::HasLayer(const VD_Layer* layer) const
{
	return layer != nullptr && std::find(layers, layers + layerCount, layer) != layers + layerCount;
}

void VD_Wnd::RemoveAllLayers()
{
	for (int32_t i = layerCount - 1; i >= 0; i--) {
		VD_Layer* layer = layers[i];
		layers[i] = nullptr;
		layer->DetachFromWindow();
		layer->window = nullptr;
		if (!layer->IsExternallyOwned())
			delete layer;
	}
	layerCount = 0;
	mouseLayer = nullptr;
	lastPressLayer = nullptr;
}

void VD_Wnd::SetDragDropItem(DragInfo* item)
{
	dragDropItem = item;
	dragDropPending = true;
}

void VD_Wnd::_SetButtonFlag(int32_t button, bool down)
{
	if (button == 1)
		leftDown = down;
	else if (button == 2)
		rightDown = down;
	else if (button == 4)
		middleDown = down;
}

int32_t VD_Wnd::_LeftButtonNumber(VD_Point point)
{
	if (IgnoresPenButton(point))
		return 1;
	return buttonDown >= 0 ? buttonDown : 1;
}

VD_Point VD_Wnd::_PointIn(VD_Wnd* other, VD_Point point)
{
	if (other == this)
		return point;
	return other->FromScreen(ToScreen(point));
}
