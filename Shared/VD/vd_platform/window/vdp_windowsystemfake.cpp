#include "vd_platform/window/vdp_windowsystemfake.h"

#include <atomic>

#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/pump/vdp_pumpsource.h"
#include "vd_platform/thread/vdp_thread.h"
#include "vd_platform/ole/vdp_dragdrop.h"
#include "vd_platform/window/vdp_fakenativewindow.h"
#include "vd_platform/window/vdp_keyboard.h"
#include "vd_platform/window/vdp_mouse.h"
#include "vd_platform/window/vdp_touch.h"
#include "vd_platform/window/vdp_windowmessages.h"

namespace vdp {

namespace {

constexpr uint32_t kClockStart = 1000;

std::atomic<uint32_t> sClockTicks {kClockStart};

uint32_t VirtualTicks()
{
	return sClockTicks.load(std::memory_order_acquire);
}

} // namespace

class FakeWindowSystem::EventSource : public PumpSource {
public:
	explicit EventSource(FakeWindowSystem& system)
	    : fSystem(system)
	{
	}

	// The events queued when the pass began, taken one at a time, so that a nested loop
	// started by one of them (a modal run, a drag) goes on with the ones after it.
	bool DispatchPending() override
	{
		size_t count = 0;
		{
			std::lock_guard lock(fSystem.fLock);
			count = fSystem.fEvents.size();
		}
		size_t dispatched = 0;
		for (; dispatched < count; dispatched++) {
			std::function<void()> event;
			{
				std::lock_guard lock(fSystem.fLock);
				if (fSystem.fEvents.empty())
					break;
				event = std::move(fSystem.fEvents.front());
				fSystem.fEvents.erase(fSystem.fEvents.begin());
			}
			event();
		}
		return dispatched > 0;
	}

	int32_t MillisecondsUntilDue() const override
	{
		std::lock_guard lock(fSystem.fLock);
		return fSystem.fEvents.empty() ? -1 : 0;
	}

private:
	FakeWindowSystem& fSystem;
};

FakeWindowSystem::FakeWindowSystem()
{
	DisplayInfo primary;
	primary.right = 1920;
	primary.bottom = 1080;
	primary.workRight = 1920;
	primary.workBottom = 1040;
	primary.bitsPerPixel = 32;
	primary.primary = true;
	fDisplays.push_back(primary);
}

FakeWindowSystem::~FakeWindowSystem() = default;

int32_t FakeWindowSystem::DisplayCount()
{
	std::lock_guard lock(fLock);
	return int32_t(fDisplays.size());
}

bool FakeWindowSystem::GetDisplay(int32_t index, DisplayInfo& info)
{
	std::lock_guard lock(fLock);
	if (index < 0 || index >= int32_t(fDisplays.size()))
		return false;
	info = fDisplays[size_t(index)];
	return true;
}

int32_t FakeWindowSystem::ReportedDpi()
{
	std::lock_guard lock(fLock);
	return fDpi;
}

bool FakeWindowSystem::CursorPosition(int32_t& x, int32_t& y)
{
	std::lock_guard lock(fLock);
	x = fCursorX;
	y = fCursorY;
	return true;
}

bool FakeWindowSystem::ShowCursor(const PointerShape& shape)
{
	if (!PointerShapeFits(shape))
		return false;
	fShownCursor = shape;
	fCursorsShown++;
	fStandardCursorShown = false;
	return true;
}

void FakeWindowSystem::ShowStandardCursor()
{
	fStandardCursorShown = true;
}

uint64_t FakeWindowSystem::ServerWindowId(const NativeWindow* window)
{
	return NativeWindow::IsLive(window) ? uint64_t(reinterpret_cast<uintptr_t>(window)) : 0;
}

bool FakeWindowSystem::RaiseProgramWindow(int32_t pid)
{
	fProgramRaises.push_back(pid);
	return false;
}

bool FakeWindowSystem::ScreenPixel(int32_t, int32_t, uint8_t rgba[4])
{
	std::lock_guard lock(fLock);
	if (!fScreenReadable)
		return false;
	for (int i = 0; i < 4; i++)
		rgba[i] = fScreenColor[i];
	return true;
}

void FakeWindowSystem::SetDisplays(std::vector<DisplayInfo> displays)
{
	std::lock_guard lock(fLock);
	fDisplays = std::move(displays);
}

int32_t FakeWindowSystem::TouchDeviceCount()
{
	std::lock_guard lock(fLock);
	return fTouchDevices;
}

void FakeWindowSystem::SetTouchDeviceCount(int32_t count)
{
	std::lock_guard lock(fLock);
	fTouchDevices = count;
}

void FakeWindowSystem::SetReportedDpi(int32_t dpi)
{
	std::lock_guard lock(fLock);
	fDpi = dpi;
}

void FakeWindowSystem::SetCursorPosition(int32_t x, int32_t y)
{
	std::lock_guard lock(fLock);
	fCursorX = x;
	fCursorY = y;
}

void FakeWindowSystem::SetScreenColor(bool readable, uint8_t red, uint8_t green, uint8_t blue)
{
	std::lock_guard lock(fLock);
	fScreenReadable = readable;
	fScreenColor[0] = red;
	fScreenColor[1] = green;
	fScreenColor[2] = blue;
	fScreenColor[3] = 255;
}

void FakeWindowSystem::InjectEvent(std::function<void()> event)
{
	MessagePump* pump;
	{
		std::lock_guard lock(fLock);
		fEvents.push_back(std::move(event));
		pump = fPump;
	}
	if (pump != nullptr)
		pump->Wake();
}

void FakeWindowSystem::InjectKeyDown(NativeWindow* window, int32_t virtualKey)
{
	InjectEvent([window, virtualKey] {
		if (NativeWindow::IsLive(window))
			Keyboard::KeyDown(window, virtualKey);
	});
}

void FakeWindowSystem::InjectKeyUp(NativeWindow* window, int32_t virtualKey)
{
	InjectEvent([window, virtualKey] {
		if (NativeWindow::IsLive(window))
			Keyboard::KeyUp(window, virtualKey);
	});
}

void FakeWindowSystem::InjectText(NativeWindow* window, const char* utf8)
{
	InjectEvent([window, text = std::string(utf8 != nullptr ? utf8 : "")] {
		if (NativeWindow::IsLive(window))
			Keyboard::Text(window, text.c_str());
	});
}

void FakeWindowSystem::InjectMouseDown(
    NativeWindow* window, int32_t button, int32_t x, int32_t y, bool doubleClick)
{
	InjectEvent([=] {
		if (NativeWindow::IsLive(window))
			Mouse::ButtonDown(window, button, x, y, doubleClick);
	});
}

void FakeWindowSystem::InjectMouseUp(NativeWindow* window, int32_t button, int32_t x, int32_t y)
{
	InjectEvent([=] {
		if (NativeWindow::IsLive(window))
			Mouse::ButtonUp(window, button, x, y);
	});
}

void FakeWindowSystem::InjectMouseMove(NativeWindow* window, int32_t x, int32_t y)
{
	InjectEvent([=] {
		if (NativeWindow::IsLive(window))
			Mouse::Move(window, x, y);
	});
}

void FakeWindowSystem::InjectWheel(
    NativeWindow* window, int32_t delta, bool horizontal, int32_t screenX, int32_t screenY)
{
	InjectEvent([=] {
		if (NativeWindow::IsLive(window))
			Mouse::Wheel(window, delta, horizontal, screenX, screenY);
	});
}

void FakeWindowSystem::InjectClose(NativeWindow* window)
{
	InjectEvent([window] { NativeWindow::RequestClose(window); });
}

void FakeWindowSystem::InjectMessage(
    NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
	InjectEvent([=] { NativeWindow::Send(window, message, wParam, lParam); });
}

void FakeWindowSystem::InjectFingerDown(NativeWindow* window, int64_t finger, float x, float y)
{
	InjectEvent([=] { Touch::FingerDown(window, finger, x, y); });
}

void FakeWindowSystem::InjectFingerMove(NativeWindow* window, int64_t finger, float x, float y)
{
	InjectEvent([=] { Touch::FingerMove(window, finger, x, y); });
}

void FakeWindowSystem::InjectFingerUp(NativeWindow* window, int64_t finger, float x, float y)
{
	InjectEvent([=] { Touch::FingerUp(window, finger, x, y); });
}

void FakeWindowSystem::InjectFileDrop(
    NativeWindow* window, std::vector<std::string> paths, int32_t x, int32_t y)
{
	InjectEvent([=] {
		if (NativeWindow::IsLive(window))
			(void)DropFromOutside(window, CF_HDROP, FileDropBlock(paths, x, y), x, y);
	});
}

void FakeWindowSystem::InjectTextDrop(NativeWindow* window, const char* utf8, int32_t x, int32_t y)
{
	const std::string text = utf8 != nullptr ? utf8 : "";
	InjectEvent([=] {
		if (NativeWindow::IsLive(window))
			(void)DropFromOutside(window, CF_UNICODETEXT, UnicodeTextBlock(text.c_str()), x, y);
	});
}

std::unique_ptr<NativeWindow> FakeWindowSystem::_MakeWindow(const WindowParams& params)
{
	return std::make_unique<FakeNativeWindow>(params);
}

int32_t FakeWindowSystem::PendingEvents() const
{
	std::lock_guard lock(fLock);
	return int32_t(fEvents.size());
}

void FakeWindowSystem::AdvanceClock(uint32_t milliseconds)
{
	sClockTicks.fetch_add(milliseconds, std::memory_order_acq_rel);
	MessagePump* pump;
	{
		std::lock_guard lock(fLock);
		pump = fPump;
	}
	if (pump != nullptr)
		pump->Wake();
}

uint32_t FakeWindowSystem::ClockTicks()
{
	return VirtualTicks();
}

bool FakeWindowSystem::_Attach(MessagePump& pump)
{
	sClockTicks.store(kClockStart, std::memory_order_release);
	SetTickSource(&VirtualTicks);
	fSource = std::make_unique<EventSource>(*this);
	pump.AddSource(fSource.get());
	std::lock_guard lock(fLock);
	fPump = &pump;
	return true;
}

void FakeWindowSystem::_Detach(MessagePump& pump)
{
	{
		std::lock_guard lock(fLock);
		fPump = nullptr;
	}
	pump.RemoveSource(fSource.get());
	fSource.reset();
	SetTickSource(nullptr);
}

} // namespace vdp
