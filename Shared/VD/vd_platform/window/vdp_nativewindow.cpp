#include "vd_platform/window/vdp_nativewindow.h"

#include <algorithm>
#include <cassert>

#include "vd_platform/ole/vdp_dragdrop.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/pump/vdp_pumpmessage.h"
#include "vd_platform/pump/vdp_timertable.h"
#include "vd_platform/window/vdp_inputhold.h"
#include "vd_platform/window/vdp_modalrun.h"
#include "vd_platform/window/vdp_taskbar.h"
#include "vd_platform/window/vdp_touch.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystem.h"

namespace vdp {

namespace {

// Live windows, in creation order; the pump's thread only.
std::vector<NativeWindow*> sLiveWindows;

class PostedWindowMessage : public PumpMessage {
public:
	PostedWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam)
	    : fMessage(message)
	    , fWParam(wParam)
	    , fLParam(lParam)
	{
	}

	void Deliver(PumpTarget target) override
	{
		// The pump purges a window's messages when it goes; the check guards a window destroyed
		// by an earlier message of the same pass.
		NativeWindow* window = const_cast<NativeWindow*>(static_cast<const NativeWindow*>(target));
		if (NativeWindow::IsLive(window))
			NativeWindow::Send(window, fMessage, fWParam, fLParam);
	}

private:
	uint32_t fMessage;
	uintptr_t fWParam;
	intptr_t fLParam;
};

} // namespace

NativeWindow::NativeWindow(const WindowParams& params)
    : fParams(params)
    , fTitle(params.title != nullptr ? params.title : "")
    , fOwner(params.owner)
    , fProcedure(params.procedure)
    , fX(params.x)
    , fY(params.y)
{
	fParams.title = "";
	_ResizeSurface(std::max(params.width, 1), std::max(params.height, 1));
}

NativeWindow::~NativeWindow() = default;

NativeWindow* NativeWindow::Create(const WindowParams& params)
{
	WindowSystem* system = WindowSystem::Current();
	if (system == nullptr)
		return nullptr;
	if (params.owner != nullptr && !IsLive(params.owner))
		return nullptr;
	std::unique_ptr<NativeWindow> window = system->_MakeWindow(params);
	if (window == nullptr)
		return nullptr;
	sLiveWindows.push_back(window.get());
	return window.release();
}

void NativeWindow::Destroy(NativeWindow* window)
{
	if (!IsLive(window) || window->fDestroying)
		return;
	window->fDestroying = true;
	// Owned windows go first, as the system destroys them with their owner.
	for (;;) {
		auto owned = std::find_if(sLiveWindows.begin(), sLiveWindows.end(),
		    [window](NativeWindow* w) { return w->fOwner == window && !w->fDestroying; });
		if (owned == sLiveWindows.end())
			break;
		Destroy(*owned);
	}
	if (window->fVisible)
		window->_Hide();
	window->fVisible = false;
	Send(window, kWmDestroy, 0, 0);
	// A drop target left registered would outlive its window, and a later window at the same
	// address would inherit it.
	(void)RevokeDragDrop(window);
	ForgetTaskbar(window);
	sLiveWindows.erase(std::find(sLiveWindows.begin(), sLiveWindows.end(), window));
	MessagePump::Shared().Purge(window);
	delete window;
}

bool NativeWindow::IsLive(const NativeWindow* window)
{
	return window != nullptr
	    && std::find(sLiveWindows.begin(), sLiveWindows.end(), window) != sLiveWindows.end();
}

std::vector<NativeWindow*> NativeWindow::LiveWindows()
{
	return sLiveWindows;
}

bool NativeWindow::SetTimer(NativeWindow* window, uint32_t id, uint32_t periodMs,
    const void* concerns, std::function<void()> dropped)
{
	if (!IsLive(window))
		return false;
	auto tick = [window, id] {
		if (IsLive(window))
			Send(window, kWmTimer, id, 0);
	};
	return MessagePump::Shared().Timers().Set(
	    window, id, periodMs, std::move(tick), concerns, std::move(dropped));
}

bool NativeWindow::KillTimer(NativeWindow* window, uint32_t id)
{
	return MessagePump::Shared().Timers().Kill(window, id);
}

intptr_t NativeWindow::Send(
    NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
	if (!IsLive(window))
		return 0;
	if (KeepHeldInput(window, message, wParam, lParam))
		return 0;
	if (window->fProcedure == nullptr)
		return DefaultProcedure(window, message, wParam, lParam);
	return window->fProcedure(window, message, wParam, lParam);
}

void NativeWindow::RequestClose(NativeWindow* window)
{
	if (!IsLive(window))
		return;
	const auto close = [window] {
		if (IsLive(window))
			(void)Send(window, kWmClose, 0, 0);
	};
	if (window->IsEnabled())
		close();
	else
		ModalRun::WhenNoneRuns(window, close);
}

void NativeWindow::Post(NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
	if (!IsLive(window))
		return;
	MessagePump::Shared().Post(
	    window, std::make_unique<PostedWindowMessage>(message, wParam, lParam));
}

intptr_t NativeWindow::DefaultProcedure(
    NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
	(void)wParam;
	(void)lParam;
	if (!IsLive(window))
		return 0;
	switch (message) {
	case kWmClose:
		Destroy(window);
		return 0;
	case kWmPaint: {
		SurfaceRect ignored;
		(void)window->TakeInvalidRect(ignored);
		return 0;
	}
	case kWmSysChar:
		// The system would look the character up among the menu mnemonics and beep.
		window->fBeeps++;
		return 0;
	case kWmPointerDown:
	case kWmPointerUpdate:
	case kWmPointerUp:
		Touch::EmulateMouse(window, message, wParam);
		return 0;
	default:
		return 0;
	}
}

void NativeWindow::Show(bool activate)
{
	if (fVisible) {
		Invalidate({0, 0, fWidth, fHeight});
	} else {
		// The sizes the user may drag the window to are asked for before it appears.
		MinMaxInfo limits;
		Send(this, kWmGetMinMaxInfo, 0, reinterpret_cast<intptr_t>(&limits));
		if (!IsLive(this))
			return;
		fLimits = limits;
		if (fParams.resizable)
			_SetSizeLimits(fLimits);
		fVisible = true;
		_Show(activate);
		// What the window presented while hidden never reached the screen, and a posted paint
		// waits for the pump, which a long operation's progress window does not see before the
		// operation ends: the window is painted as it appears.
		fInvalid = {0, 0, fWidth, fHeight};
		Send(this, kWmPaint, 0, 0);
		if (!IsLive(this))
			return;
	}
	if (activate)
		Activate();
}

void NativeWindow::Activate()
{
	if (!fVisible || fActive)
		return;
	for (NativeWindow* other : LiveWindows()) {
		if (other != this && other->fActive)
			other->SystemActivated(false, this);
	}
	_Show(true);
	SystemActivated(true, nullptr);
}

void NativeWindow::Hide()
{
	if (!fVisible)
		return;
	fVisible = false;
	_Hide();
	if (fActive)
		SystemActivated(false, nullptr);
}

void NativeWindow::SetTitle(const char* text)
{
	fTitle = text != nullptr ? text : "";
	_SetTitle(fTitle.c_str());
}

void NativeWindow::SetFrame(int32_t x, int32_t y, int32_t width, int32_t height)
{
	width = std::max(width, 1);
	height = std::max(height, 1);
	const bool moved = x != fX || y != fY;
	const bool resized = width != fWidth || height != fHeight;
	if (!moved && !resized)
		return;
	fMaximized = false;
	_SetFrame(x, y, width, height);
	SystemMoved(x, y);
	SystemResized(width, height);
}

void NativeWindow::Maximize()
{
	if (!fVisible)
		Show(true);
	if (!IsLive(this) || IsMaximized())
		return;
	_Maximize();
}

void NativeWindow::_Maximize()
{
	WindowSystem* system = WindowSystem::Current();
	if (system == nullptr)
		return;
	DisplayInfo chosen;
	bool found = false;
	for (int32_t i = 0; i < system->DisplayCount(); i++) {
		DisplayInfo display;
		if (!system->GetDisplay(i, display))
			continue;
		const bool holds
		    = fX >= display.left && fX < display.right && fY >= display.top && fY < display.bottom;
		if (holds || (!found && display.primary)) {
			chosen = display;
			found = true;
			if (holds)
				break;
		}
	}
	if (!found)
		return;
	SetFrame(chosen.workLeft, chosen.workTop, chosen.workRight - chosen.workLeft,
	    chosen.workBottom - chosen.workTop);
	fMaximized = true;
}

void NativeWindow::SystemMoved(int32_t x, int32_t y)
{
	if (x == fX && y == fY)
		return;
	fX = x;
	fY = y;
	Send(this, kWmMove, 0, intptr_t((uint32_t(y) & 0xFFFF) << 16 | (uint32_t(x) & 0xFFFF)));
}

void NativeWindow::SystemResized(int32_t width, int32_t height)
{
	if (std::max(width, 1) == fWidth && std::max(height, 1) == fHeight)
		return;
	_ResizeSurface(std::max(width, 1), std::max(height, 1));
	Send(
	    this, kWmSize, 0, intptr_t((uint32_t(height) & 0xFFFF) << 16 | (uint32_t(width) & 0xFFFF)));
	Invalidate({0, 0, fWidth, fHeight});
}

void NativeWindow::SystemActivated(bool active, NativeWindow* other)
{
	if (active == fActive)
		return;
	fActive = active;
	Send(this, kWmActivate, active ? kWaActive : kWaInactive, reinterpret_cast<intptr_t>(other));
}

void NativeWindow::Present(SurfaceRect rect)
{
	rect.left = std::max(rect.left, 0);
	rect.top = std::max(rect.top, 0);
	rect.right = std::min(rect.right, fWidth);
	rect.bottom = std::min(rect.bottom, fHeight);
	if (rect.IsEmpty())
		return;
	const SurfaceRect over = OverlayRect();
	const bool covered = !over.IsEmpty() && over.left < rect.right && over.right > rect.left
	    && over.top < rect.bottom && over.bottom > rect.top;
	_Present(rect, covered ? _Compose(rect) : fSurface.data());
}

void NativeWindow::BeginPresents()
{
	fPresentBatches++;
}

void NativeWindow::EndPresents()
{
	if (fPresentBatches > 0 && --fPresentBatches == 0)
		_FlushPresents();
}

SurfaceRect NativeWindow::OverlayRect() const
{
	if (fOverlay.empty())
		return SurfaceRect {};
	return {fOverlayX, fOverlayY, fOverlayX + fOverlayWidth, fOverlayY + fOverlayHeight};
}

void NativeWindow::SetOverlay(
    std::vector<uint32_t> pixels, int32_t width, int32_t height, int32_t x, int32_t y)
{
	if (width < 1 || height < 1 || pixels.size() != size_t(width) * size_t(height)) {
		ClearOverlay();
		return;
	}
	const SurfaceRect before = OverlayRect();
	fOverlay = std::move(pixels);
	fOverlayWidth = width;
	fOverlayHeight = height;
	fOverlayX = x;
	fOverlayY = y;
	Present(before);
	Present(OverlayRect());
}

void NativeWindow::MoveOverlay(int32_t x, int32_t y)
{
	if (fOverlay.empty() || (x == fOverlayX && y == fOverlayY))
		return;
	const SurfaceRect before = OverlayRect();
	fOverlayX = x;
	fOverlayY = y;
	Present(before);
	Present(OverlayRect());
}

void NativeWindow::ClearOverlay()
{
	if (fOverlay.empty())
		return;
	const SurfaceRect before = OverlayRect();
	fOverlay.clear();
	fOverlay.shrink_to_fit();
	fComposed.clear();
	fComposed.shrink_to_fit();
	Present(before);
}

const uint32_t* NativeWindow::_Compose(const SurfaceRect& rect)
{
	fComposed.resize(fSurface.size());
	const int32_t left = std::max(rect.left, fOverlayX);
	const int32_t top = std::max(rect.top, fOverlayY);
	const int32_t right = std::min(rect.right, fOverlayX + fOverlayWidth);
	const int32_t bottom = std::min(rect.bottom, fOverlayY + fOverlayHeight);
	for (int32_t y = rect.top; y < rect.bottom; y++) {
		const size_t row = size_t(y) * size_t(fWidth);
		std::copy(fSurface.begin() + ptrdiff_t(row) + rect.left,
		    fSurface.begin() + ptrdiff_t(row) + rect.right,
		    fComposed.begin() + ptrdiff_t(row) + rect.left);
		if (y < top || y >= bottom)
			continue;
		const uint32_t* from
		    = fOverlay.data() + size_t(y - fOverlayY) * size_t(fOverlayWidth) + (left - fOverlayX);
		uint32_t* to = fComposed.data() + row + left;
		for (int32_t x = left; x < right; x++, from++, to++) {
			// Premultiplied source over an opaque surface.
			const uint32_t keep = 255 - (*from >> 24);
			uint32_t out = 0xFF000000u;
			for (int32_t shift = 0; shift < 24; shift += 8) {
				const uint32_t under = (*to >> shift) & 0xFF;
				const uint32_t over = (*from >> shift) & 0xFF;
				out |= std::min<uint32_t>(255, over + (under * keep + 127) / 255) << shift;
			}
			*to = out;
		}
	}
	return fComposed.data();
}

bool NativeWindow::SetIcon(const uint32_t* pixels, int32_t width, int32_t height)
{
	// Window managers take icons of a few hundred pixels at most.
	constexpr int32_t kLargestIcon = 1024;
	if (pixels == nullptr || width < 1 || height < 1 || width > kLargestIcon
	    || height > kLargestIcon)
		return false;
	return _SetIcon(pixels, width, height);
}

void NativeWindow::Invalidate(SurfaceRect rect)
{
	rect.left = std::max(rect.left, 0);
	rect.top = std::max(rect.top, 0);
	rect.right = std::min(rect.right, fWidth);
	rect.bottom = std::min(rect.bottom, fHeight);
	if (rect.IsEmpty() || !fVisible)
		return;
	if (fInvalid.IsEmpty()) {
		fInvalid = rect;
	} else {
		fInvalid.left = std::min(fInvalid.left, rect.left);
		fInvalid.top = std::min(fInvalid.top, rect.top);
		fInvalid.right = std::max(fInvalid.right, rect.right);
		fInvalid.bottom = std::max(fInvalid.bottom, rect.bottom);
	}
	if (!fPaintPending) {
		fPaintPending = true;
		Post(this, kWmPaint, 0, 0);
	}
}

bool NativeWindow::TakeInvalidRect(SurfaceRect& rect)
{
	fPaintPending = false;
	if (fInvalid.IsEmpty())
		return false;
	rect = fInvalid;
	fInvalid = SurfaceRect {};
	return true;
}

void NativeWindow::_ResizeSurface(int32_t width, int32_t height)
{
	if (width == fWidth && height == fHeight)
		return;
	std::vector<uint32_t> surface(size_t(width) * size_t(height), 0xFF000000u);
	const int32_t rows = std::min(height, fHeight);
	const int32_t columns = std::min(width, fWidth);
	for (int32_t y = 0; y < rows; y++) {
		std::copy_n(fSurface.begin() + ptrdiff_t(y) * fWidth, columns,
		    surface.begin() + ptrdiff_t(y) * width);
	}
	fSurface.swap(surface);
	fWidth = width;
	fHeight = height;
	fInvalid.right = std::min(fInvalid.right, fWidth);
	fInvalid.bottom = std::min(fInvalid.bottom, fHeight);
}

PresentBatch::PresentBatch(NativeWindow* window)
    : fWindow(NativeWindow::IsLive(window) ? window : nullptr)
{
	if (fWindow != nullptr)
		fWindow->BeginPresents();
}

PresentBatch::~PresentBatch()
{
	if (NativeWindow::IsLive(fWindow))
		fWindow->EndPresents();
}

} // namespace vdp
