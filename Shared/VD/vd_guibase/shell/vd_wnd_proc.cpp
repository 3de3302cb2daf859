// The window procedure of every framework window: the frame around each message (the window's
// mutex, the deferred layer refreshes, the nesting depth, the event time) and the handling of
// the messages it knows, keys included.
#include "vd_guibase/shell/vd_wnd.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_platform/ole/vdp_dragdrop.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/pump/vdp_pumpmessage.h"
#include "vd_platform/thread/vdp_thread.h"
#include "vd_platform/window/vdp_keyboard.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"

namespace {

constexpr int32_t kControl = 2;
constexpr int32_t kAlt = 4;
constexpr int32_t kReturnKey = -1;
constexpr int32_t kWndProcLayeredKind = 10;
// WM_COPYDATA payloads of this size or less are not instance messages.
constexpr int32_t kShortestCopyData = 36;

// Seconds from 1970-01-01 to 2001-01-01, both UTC.
constexpr double kSecondsTo2001 = 978307200.0;

bool IsButtonDownMessage(uint32_t message)
{
	switch (message) {
	case vdp::kWmLButtonDown:
	case vdp::kWmLButtonDblClk:
	case vdp::kWmMButtonDown:
	case vdp::kWmMButtonDblClk:
	case vdp::kWmRButtonDown:
	case vdp::kWmRButtonDblClk:
		return true;
	default:
		return false;
	}
}

double SecondsSince2001()
{
	const auto now = std::chrono::system_clock::now().time_since_epoch();
	return std::chrono::duration<double>(now).count() - kSecondsTo2001;
}

constexpr int32_t kShift = 1;

// The point of a mouse message: signed 16-bit x and y.
VD_Point PointOf(intptr_t lParam)
{
	return VD_Point(int16_t(uint16_t(lParam & 0xFFFF)), int16_t(uint16_t((lParam >> 16) & 0xFFFF)));
}

// Button messages add the Shift and Control keys of their own key state.
int32_t WithButtonKeys(uintptr_t wParam, int32_t mods)
{
	if (wParam & vdp::kMkShift)
		mods |= kShift;
	if (wParam & vdp::kMkControl)
		mods |= kControl;
	return mods;
}

// The parts of every mouse event message.
void SetPointerState(VD_Message& event, VD_Point where, int32_t mods, bool withEraser)
{
	event.Set("where", where);
	event.Set("modifiers", mods);
	event.Set("pressure", PenPressure);
	if (withEraser)
		event.Set("eraser", PenEraser);
}

// A message handed over to a window from another thread (or its own).
class UserMessage : public vdp::PumpMessage {
public:
	explicit UserMessage(std::unique_ptr<VD_Message> message)
	    : fMessage(std::move(message))
	{
		int64_t address = 0;
		if (fMessage->FindPointer("handler", address))
			fHandler = reinterpret_cast<const void*>(intptr_t(address));
	}

	void Deliver(vdp::PumpTarget target) override
	{
		auto* window = const_cast<VD_Wnd*>(static_cast<const VD_Wnd*>(target));
		vdp::NativeWindow* hwnd = window->GetHWND();
		if (!vdp::NativeWindow::IsLive(hwnd))
			return;
		// The window procedure deletes it.
		vdp::NativeWindow::Send(
		    hwnd, vdp::kWmUser, 0, reinterpret_cast<intptr_t>(fMessage.release()));
	}

	bool Concerns(vdp::PumpTarget object) const override
	{
		return fHandler != nullptr && object == fHandler;
	}

private:
	std::unique_ptr<VD_Message> fMessage;
	const void* fHandler = nullptr;
};

} // namespace

int32_t TranslateVirtualKey(int32_t virtualKey)
{
	switch (virtualKey) {
	case vdp::kVkReturn:
		return -1;
	case vdp::kVkEscape:
		return -2;
	case vdp::kVkTab:
		return -3;
	case vdp::kVkBack:
		return -4;
	case vdp::kVkDelete:
		return -5;
	case vdp::kVkHome:
		return -6;
	case vdp::kVkEnd:
		return -7;
	case vdp::kVkPrior:
		return -8;
	case vdp::kVkNext:
		return -9;
	case vdp::kVkLeft:
		return -10;
	case vdp::kVkUp:
		return -11;
	case vdp::kVkRight:
		return -12;
	case vdp::kVkDown:
		return -13;
	default:
		break;
	}
	if (virtualKey >= vdp::kVkF1 && virtualKey <= vdp::kVkF20)
		return -20 - (virtualKey - vdp::kVkF1);
	return 0;
}

bool VD_Wnd::PostUserMessage(VD_Wnd* window, std::unique_ptr<VD_Message> message, bool wait)
{
	if (window == nullptr || message == nullptr || window->GetHWND() == nullptr)
		return false;
	vdp::MessagePump& pump = vdp::MessagePump::Shared();
	auto pumpMessage = std::make_unique<UserMessage>(std::move(message));
	if (!wait) {
		pump.Post(window, std::move(pumpMessage));
		return true;
	}
	return pump.Send(window, std::move(pumpMessage));
}

void VD_Wnd::AddPendingRefresh()
{
	AddPendingRefresh(GetClientFrame());
}

void VD_Wnd::AddPendingRefresh(const VD_Rect& rect)
{
	// Past this many separate areas one copy of their bounds costs less than the bookkeeping.
	constexpr size_t kMostPendingRects = 16;
	pendingRefreshes++;
	VD_Rect area = rect;
	area.Normalize();
	// An area overlapping others takes them in, until it overlaps none.
	for (size_t i = 0; i < pendingRects.size();) {
		if (pendingRects[i].Intersects(area)) {
			area.Union(pendingRects[i]);
			pendingRects.erase(pendingRects.begin() + ptrdiff_t(i));
			i = 0;
			continue;
		}
		i++;
	}
	pendingRects.push_back(area);
	if (pendingRects.size() > kMostPendingRects) {
		VD_Rect bounds = pendingRects.front();
		for (const VD_Rect& each : pendingRects)
			bounds.Union(each);
		pendingRects.assign(1, bounds);
	}
}

void VD_Wnd::_CarryOutPendingRefreshes()
{
	if (pendingRefreshes <= 0 && pendingRects.empty())
		return;
	refreshing = true;
	std::vector<VD_Rect> areas;
	areas.swap(pendingRects);
	pendingRefreshes = 0;
	{
		// Every area a message drew reaches the screen in one update.
		vdp::PresentBatch batch(hwnd);
		for (const VD_Rect& area : areas)
			RefreshRect(area);
	}
	refreshing = false;
}

intptr_t VD_Wnd::WindowProc(
    vdp::NativeWindow* hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
	VD_Wnd* wnd = FromHWND(hwnd);
	if (wnd == nullptr)
		return vdp::NativeWindow::DefaultProcedure(hwnd, message, wParam, lParam);
	// A running drag takes every window's mouse and keys.
	if (vdp::DragDropTakesInput(hwnd, message, wParam, lParam))
		return 0;

	if (wnd->mutex != 0)
		(void)vdp::LockMutex(wnd->mutex, -1);
	wnd->_CarryOutPendingRefreshes();
	wnd->messageDepth++;
	CurrentEventTime = SecondsSince2001();
	const int32_t mods = vdp::Keyboard::Modifiers();

	intptr_t answer = 0;
	bool callDefault = false;
	switch (message) {
	case vdp::kWmDestroy: {
		(void)wnd->Unlock();
		if (--wnd->messageDepth == 0 && wnd->destroyPending)
			wnd->Close();
		wnd->WindowDestroyed();
		delete wnd;
		return 0;
	}
	case vdp::kWmMove:
		wnd->PlaceOwnedLayerWindows();
		wnd->Moved(0);
		callDefault = true;
		break;
	case vdp::kWmSize: {
		const int32_t width = int32_t(lParam & 0xFFFF);
		const int32_t height = int32_t((lParam >> 16) & 0xFFFF);
		if (width != 0 && height != 0) {
			const VD_Point oldSize(wnd->clientFrame.Width(), wnd->clientFrame.Height());
			const VD_Rect frame = wnd->GetClientFrame();
			wnd->Resized(oldSize, VD_Point(frame.Width(), frame.Height()));
		}
		break;
	}
	case vdp::kWmActivate:
		if (wParam == vdp::kWaActive || wParam == vdp::kWaClickActive) {
			for (vdp::NativeWindow* other : WindowHandles())
				vdp::NativeWindow::Post(other, vdp::kWmNcActivate, 1, 0);
			wnd->Activated();
		} else {
			auto* activated = reinterpret_cast<vdp::NativeWindow*>(lParam);
			const auto& handles = WindowHandles();
			if (std::find(handles.begin(), handles.end(), activated) == handles.end()) {
				for (vdp::NativeWindow* other : handles)
					vdp::NativeWindow::Post(other, vdp::kWmNcActivate, 0, 0);
			}
			wnd->Deactivated();
		}
		callDefault = true;
		break;
	case vdp::kWmPaint:
		if (wnd->windowKind != kWndProcLayeredKind) {
			vdp::SurfaceRect paint;
			if (hwnd->TakeInvalidRect(paint)) {
				wnd->RefreshRect(wnd->FromPixels(
				    VD_Rect(paint.left, paint.top, paint.right - 1, paint.bottom - 1)));
			}
		} else {
			callDefault = true;
		}
		break;
	case vdp::kWmClose:
		answer = wnd->_HandleClose();
		if (!vdp::NativeWindow::IsLive(hwnd) || FromHWND(hwnd) != wnd)
			return answer;
		break;
	case vdp::kWmQueryEndSession:
		answer = wnd->_HandleQueryEndSession(lParam);
		break;
	case vdp::kWmEraseBackground:
		answer = 1;
		break;
	case vdp::kWmGetMinMaxInfo: {
		auto* limits = reinterpret_cast<vdp::MinMaxInfo*>(lParam);
		if (limits != nullptr) {
			VD_Point minimum;
			VD_Point maximum;
			wnd->GetSizeLimits(minimum, maximum);
			// The limits are client sizes here: no frame to add.
			minimum = wnd->ToPixels(minimum);
			maximum = wnd->ToPixels(maximum);
			limits->minWidth = minimum.x;
			limits->minHeight = minimum.y;
			limits->maxWidth = maximum.x;
			limits->maxHeight = maximum.y;
		}
		break;
	}
	case vdp::kWmCopyData: {
		const auto* payload = reinterpret_cast<const VD_CopyData*>(lParam);
		if (payload != nullptr && payload->length > kShortestCopyData)
			wnd->HandleCopyData(payload->data, payload->length);
		callDefault = true;
		break;
	}
	case vdp::kWmSetCursor: {
		const auto hit = int16_t(uint16_t(lParam & 0xFFFF));
		const auto mouse = uint32_t((lParam >> 16) & 0xFFFF);
		if (hit == vdp::kHitError && IsButtonDownMessage(mouse)) {
			wnd->PressedWhileDisabled();
			break;
		}
		// The window's cursor over its client area; elsewhere the system's.
		if (!(wnd->pointerInside && wnd->ShowCurrentCursor()))
			callDefault = true;
		break;
	}
	case vdp::kWmNcMouseMove:
		wnd->MouseLeft();
		callDefault = true;
		break;
	case vdp::kWmMouseMove:
		// A pen that was taken over moves through its pointer messages.
		if (PenInContact) {
			callDefault = true;
			break;
		}
		answer = wnd->_HandleMouseMove(wParam, lParam, mods);
		break;
	case vdp::kWmLButtonDown:
	case vdp::kWmLButtonDblClk:
	case vdp::kWmMButtonDown:
	case vdp::kWmMButtonDblClk:
	case vdp::kWmRButtonDown:
	case vdp::kWmRButtonDblClk:
		answer = wnd->_HandleButtonDown(message, wParam, lParam, mods);
		break;
	case vdp::kWmLButtonUp:
	case vdp::kWmMButtonUp:
	case vdp::kWmRButtonUp:
		answer = wnd->_HandleButtonUp(message, wParam, lParam, mods);
		break;
	case vdp::kWmMouseWheel:
	case vdp::kWmMouseHWheel:
		answer = wnd->_HandleWheel(message, wParam, lParam, mods);
		break;
	case vdp::kWmPointerLeave:
		PenEraser = false;
		callDefault = true;
		break;
	case vdp::kWmPointerDown:
	case vdp::kWmPointerUpdate:
	case vdp::kWmPointerUp:
		// Touch contacts; a pen comes as the system's mouse emulation.
		answer = wnd->HandlePointerMessage(message, wParam, lParam, callDefault);
		break;
	case vdp::kWmKeyDown:
	case vdp::kWmSysKeyDown:
		answer = wnd->_HandleKeyDown(message, wParam, mods, callDefault);
		break;
	case vdp::kWmChar:
		answer = wnd->_HandleChar(wParam, mods);
		callDefault = true;
		break;
	case vdp::kWmSysChar:
		answer = wnd->_HandleSysChar(wParam, mods, callDefault);
		break;
	case vdp::kWmKeyUp:
	case vdp::kWmSysKeyUp:
		answer = wnd->_HandleKeyUp(message, wParam, mods, callDefault);
		break;
	case vdp::kWmTimer:
		// A tick that destroyed the window leaves nothing of it to touch.
		if (!wnd->_DeliverTimer(int32_t(wParam)))
			return vdp::NativeWindow::DefaultProcedure(hwnd, message, wParam, lParam);
		callDefault = true;
		break;
	case vdp::kWmUser: {
		auto* posted = reinterpret_cast<VD_Message*>(lParam);
		if (posted == nullptr) {
			callDefault = true;
			break;
		}
		std::unique_ptr<VD_Message> owned(posted);
		VD_Handler* target = wnd;
		int64_t address = 0;
		if (owned->FindPointer("handler", address))
			target = reinterpret_cast<VD_Handler*>(intptr_t(address));
		if (target != nullptr)
			target->SendMessage(owned.get());
		callDefault = true;
		break;
	}
	default:
		callDefault = true;
		break;
	}

	// A handler may have destroyed the window.
	if (!vdp::NativeWindow::IsLive(hwnd) || FromHWND(hwnd) != wnd)
		return callDefault ? vdp::NativeWindow::DefaultProcedure(hwnd, message, wParam, lParam)
		                   : answer;
	wnd->_CarryOutPendingRefreshes();
	(void)wnd->Unlock();
	if (--wnd->messageDepth == 0 && wnd->destroyPending)
		wnd->Close();
	if (callDefault)
		return vdp::NativeWindow::DefaultProcedure(hwnd, message, wParam, lParam);
	return answer;
}

bool VD_Wnd::_OfferKeyDown(int32_t key, int32_t mods)
{
	VD_App* app = VD_App::Instance();
	return app != nullptr && app->KeyDownHook(key, mods);
}

intptr_t VD_Wnd::_HandleKeyDown(uint32_t message, uintptr_t wParam, int32_t mods, bool& callDefault)
{
	const int32_t vk = int32_t(wParam);
	const int32_t key = TranslateVirtualKey(vk);
	if (key != 0) {
		if (message == vdp::kWmSysKeyDown && key == kReturnKey && mods == kAlt)
			return 0;
		if (!_OfferKeyDown(key, mods))
			KeyDown(key, mods, 0);
	} else {
		const bool controlDigit = (mods & kControl) && vk >= '0' && vk <= '9';
		// Control with a punctuation key types no character, so the key itself is the shortcut
		// ("[", "\\" and "]" come as the control characters they type).
		const bool controlPunctuation = (mods & kControl)
		    && ((vk >= vdp::kVkOem1 && vk <= vdp::kVkOem3) || vk == vdp::kVkOem7);
		const bool controlAlt = (mods & kControl) && (mods & kAlt) && vk != vdp::kVkShift
		    && vk != vdp::kVkControl && vk != vdp::kVkMenu;
		if (controlDigit || controlPunctuation || controlAlt) {
			if (!_OfferKeyDown(vk, mods))
				KeyDown(vk, mods, 0);
		}
	}
	callDefault = true;
	return 0;
}

intptr_t VD_Wnd::_HandleChar(uintptr_t wParam, int32_t mods)
{
	int32_t c = int32_t(wParam);
	if (mods & kControl) {
		switch (c) {
		case 8:
			if (!vdp::Keyboard::IsDown(vdp::kVkBack))
				c = 'h';
			break;
		case 9:
			if (!vdp::Keyboard::IsDown(vdp::kVkTab))
				c = 'i';
			break;
		case 10:
			if (!vdp::Keyboard::IsDown(vdp::kVkReturn))
				c = 'j';
			break;
		case 13:
			if (!vdp::Keyboard::IsDown(vdp::kVkReturn))
				c = 'm';
			break;
		case 27:
			if (!vdp::Keyboard::IsDown(vdp::kVkEscape))
				c = '[';
			break;
		case 29:
			c = ']';
			break;
		default:
			c += 96;
			break;
		}
	}
	if (!_OfferKeyDown(c, mods))
		KeyDown(c, mods, 0);
	return 0;
}

intptr_t VD_Wnd::_HandleSysChar(uintptr_t wParam, int32_t mods, bool& callDefault)
{
	int32_t c = int32_t(wParam);
	if (c == ' ') {
		callDefault = true;
		return 0;
	}
	if (mods & kControl) {
		if (c == 27)
			c = '[';
		else if (c == 29)
			c = ']';
		else
			c += 96;
	}
	// Alt+Return is answered without a key: its key-down and key-up were swallowed too.
	if (wParam == uintptr_t(vdp::kVkReturn) && mods == kAlt)
		return 0;
	bool consumed = false;
	int32_t key = 0;
	if (c >= 0 && c < 256 && std::isprint(c))
		key = c;
	else
		key = TranslateVirtualKey(c);
	if (key != 0) {
		consumed = _OfferKeyDown(key, mods);
		if (!consumed)
			KeyDown(key, mods, 0);
	}
	if (consumed)
		return 0;
	callDefault = true;
	return 0;
}

intptr_t VD_Wnd::_HandleKeyUp(uint32_t message, uintptr_t wParam, int32_t mods, bool& callDefault)
{
	const int32_t vk = int32_t(wParam);
	int32_t key = TranslateVirtualKey(vk);
	if (key == 0)
		key = vk;
	if (message == vdp::kWmSysKeyUp && key == kReturnKey && mods == kAlt)
		return 0;
	VD_App* app = VD_App::Instance();
	if (app == nullptr || !app->KeyUpHook(key, mods))
		KeyUp(key, mods, 0);
	callDefault = true;
	return 0;
}

intptr_t VD_Wnd::_HandleClose()
{
	// The base CanClose refuses while modal: only a window whose own CanClose accepts then has
	// its run ended by a close.
	if (!CanClose())
		return 0;
	if (inModal) {
		EndModalLoop(MSG_CANCEL, true);
		return 0;
	}
	if (owner != nullptr) {
		for (int32_t i = 0; i < owner->popupCount; i++) {
			if (owner->popupLayers[i]->window == this)
				return 0;
		}
	}
	// The frame of this message never ends for a window that is gone: its hold on the mutex is
	// given back first, so the mutex is really freed with the window.
	(void)Unlock();
	vdp::NativeWindow::Destroy(hwnd);
	return 0;
}

intptr_t VD_Wnd::_HandleQueryEndSession(intptr_t flags)
{
	if ((flags & ~vdp::kEndSessionLogoff) != 0)
		return 1;
	VD_App* app = VD_App::Instance();
	VD_Wnd* front = app != nullptr ? app->FrontWindow() : nullptr;
	if (front == nullptr)
		return 1;
	// The system's shutdown-block reason has no counterpart here; the answer alone refuses.
	if (!front->CanClose())
		return 0;
	// The window agreed to close: it goes as at its own close, whatever the application's quit
	// still finds open.
	front->Close();
	app->Quit(true);
	return 1;
}

// #pragma mark - Mouse

intptr_t VD_Wnd::_HandleMouseMove(uintptr_t wParam, intptr_t lParam, int32_t mods)
{
	int32_t button = 0;
	if (wParam == vdp::kMkLButton)
		button = 1;
	else if (wParam == vdp::kMkRButton)
		button = 2;
	else if (wParam == vdp::kMkMButton)
		button = 4;
	VD_Point point = FromPixels(PointOf(lParam));
	VD_Wnd* target = this;
	if (mouseRedirect != nullptr) {
		point = _PointIn(mouseRedirect, point);
		target = mouseRedirect;
	}
	target->pointerInside = true;
	VD_Message event(0);
	SetPointerState(event, point, mods, true);
	event.Set("button", button);
	target->DispatchMouseMoved(point, mods, &event);
	if (IsDragPending())
		StartDrag(&event, FromPixels(PointOf(lParam)));
	return 0;
}

intptr_t VD_Wnd::_HandleButtonDown(
    uint32_t message, uintptr_t wParam, intptr_t lParam, int32_t mods)
{
	mods = WithButtonKeys(wParam, mods);
	const VD_Point point = FromPixels(PointOf(lParam));
	int32_t button = 1;
	bool left = false;
	switch (message) {
	case vdp::kWmLButtonDown:
	case vdp::kWmLButtonDblClk:
		button = _LeftButtonNumber(point);
		left = true;
		break;
	case vdp::kWmMButtonDown:
	case vdp::kWmMButtonDblClk:
		button = 4;
		break;
	default:
		button = 2;
		break;
	}
	const bool doubleClick = message == vdp::kWmLButtonDblClk || message == vdp::kWmMButtonDblClk
	    || message == vdp::kWmRButtonDblClk;
	VD_Message event(0);
	SetPointerState(event, point, mods, true);
	event.Set("doubleclick", doubleClick);
	if (left && hwnd != nullptr && !hwnd->IsActive())
		Focus();
	DispatchMouseDown(point, button, mods, &event);
	return 0;
}

intptr_t VD_Wnd::_HandleButtonUp(uint32_t message, uintptr_t wParam, intptr_t lParam, int32_t mods)
{
	mods = WithButtonKeys(wParam, mods);
	VD_Point point = FromPixels(PointOf(lParam));
	int32_t button = 2;
	if (message == vdp::kWmLButtonUp)
		button = _LeftButtonNumber(point);
	else if (message == vdp::kWmMButtonUp)
		button = 4;
	VD_Wnd* target = this;
	if (message == vdp::kWmLButtonUp && mouseRedirect != nullptr && button == 1) {
		point = _PointIn(mouseRedirect, point);
		target = mouseRedirect;
	}
	VD_Message event(0);
	SetPointerState(event, point, mods, false);
	target->DispatchMouseUp(point, button, mods, &event);
	buttonDown = -1;
	return 0;
}

intptr_t VD_Wnd::_HandleWheel(uint32_t message, uintptr_t wParam, intptr_t lParam, int32_t mods)
{
	const float notches
	    = float(int16_t(uint16_t((wParam >> 16) & 0xFFFF))) / float(vdp::kWheelDelta);
	const VD_Point point = FromPixels(ScreenToClientPixels(PointOf(lParam)));
	VD_Message event(0);
	if (message == vdp::kWmMouseWheel) {
		mods &= ~kControl;
		event.Set("wheelDistance", notches);
		SetPointerState(event, point, mods, true);
		DispatchMouseWheel(notches, point, mods, &event);
		return 0;
	}
	event.Set("wheelDistance", 0.0f);
	SetPointerState(event, point, mods, true);
	event.Set("wheelHorizontalDistance", notches);
	DispatchMouseWheel(0, point, mods, &event);
	return 0;
}
