#include "vd_platform/window/vdp_windowsystemsdl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <SDL.h>
#include <X11/Xlib.h>

#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/pump/vdp_pumpsource.h"
#include "vd_platform/pump/vdp_pumpwaiter.h"

namespace vdp {

// Sleeps in SDL's wait, so window events end the sleep as well as wakes do.
class SdlWindowSystem::Waiter : public PumpWaiter {
public:
	explicit Waiter(uint32_t wakeEvent)
	    : fWakeEvent(wakeEvent)
	{
	}

	void Wait(int32_t timeoutMs) override
	{
		if (timeoutMs < 0)
			SDL_WaitEvent(nullptr);
		else
			SDL_WaitEventTimeout(nullptr, timeoutMs);
	}

	void Wake() override
	{
		// One wake event in the queue at a time; it stays there until the source takes it, so a
		// wake that comes while nobody waits ends the next wait at once.
		if (fWakePending.exchange(true, std::memory_order_acq_rel))
			return;
		SDL_Event event {};
		event.type = fWakeEvent;
		if (SDL_PushEvent(&event) != 1)
			fWakePending.store(false, std::memory_order_release);
	}

	uint32_t WakeEvent() const { return fWakeEvent; }
	void WakeTaken() { fWakePending.store(false, std::memory_order_release); }

private:
	uint32_t fWakeEvent;
	std::atomic<bool> fWakePending {false};
};

class SdlWindowSystem::EventSource : public PumpSource {
public:
	EventSource(SdlWindowSystem& system, Waiter& waiter)
	    : fSystem(system)
	    , fWaiter(waiter)
	{
	}

	bool DispatchPending() override
	{
		bool handled = false;
		SDL_Event event;
		while (SDL_PollEvent(&event) == 1) {
			fSystem.fEventsHandled++;
			if (event.type == fWaiter.WakeEvent()) {
				fWaiter.WakeTaken();
				continue;
			}
			// No window of ours exists at this level yet: the rest is the system's own
			// bookkeeping (display and device changes), which SDL has already applied.
			handled = true;
		}
		return handled;
	}

private:
	SdlWindowSystem& fSystem;
	Waiter& fWaiter;
};

SdlWindowSystem::SdlWindowSystem() = default;

SdlWindowSystem::~SdlWindowSystem()
{
	if (fStarted)
		SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool SdlWindowSystem::_Attach(MessagePump& pump)
{
	// A closed last window must not turn into a quit of our own loop; the application decides.
	SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
		fprintf(stderr, "SDL: %s\n", SDL_GetError());
		return false;
	}
	fStarted = true;
	uint32_t wakeEvent = SDL_RegisterEvents(1);
	if (wakeEvent == uint32_t(-1)) {
		fprintf(stderr, "SDL: no user event left\n");
		return false;
	}
	fWaiter = std::make_unique<Waiter>(wakeEvent);
	fSource = std::make_unique<EventSource>(*this, *fWaiter);
	pump.AddSource(fSource.get());
	pump.SetWaiter(fWaiter.get());
	return true;
}

void SdlWindowSystem::_Detach(MessagePump& pump)
{
	if (fSource == nullptr)
		return;
	pump.SetWaiter(nullptr);
	pump.RemoveSource(fSource.get());
	fSource.reset();
	fWaiter.reset();
}

int32_t SdlWindowSystem::DisplayCount()
{
	int count = SDL_GetNumVideoDisplays();
	return count > 0 ? count : 0;
}

bool SdlWindowSystem::GetDisplay(int32_t index, DisplayInfo& info)
{
	if (index < 0 || index >= DisplayCount())
		return false;
	SDL_Rect bounds;
	SDL_Rect usable;
	SDL_DisplayMode mode;
	if (SDL_GetDisplayBounds(index, &bounds) != 0 || SDL_GetCurrentDisplayMode(index, &mode) != 0)
		return false;
	if (SDL_GetDisplayUsableBounds(index, &usable) != 0)
		usable = bounds;
	info.left = bounds.x;
	info.top = bounds.y;
	info.right = bounds.x + bounds.w;
	info.bottom = bounds.y + bounds.h;
	info.workLeft = usable.x;
	info.workTop = usable.y;
	info.workRight = usable.x + usable.w;
	info.workBottom = usable.y + usable.h;
	info.bitsPerPixel = int32_t(SDL_BITSPERPIXEL(mode.format));
	// SDL numbers the primary display 0.
	info.primary = index == 0;
	return true;
}

int32_t XftDpiFromResources(const char* resources)
{
	if (resources == nullptr)
		return 0;
	constexpr char kName[] = "Xft.dpi:";
	for (const char* line = resources; *line != '\0';) {
		const char* end = std::strchr(line, '\n');
		if (std::strncmp(line, kName, sizeof(kName) - 1) == 0) {
			const double dpi = std::strtod(line + sizeof(kName) - 1, nullptr);
			// Desktops set it from 72 up; anything outside this is a damaged resource.
			if (dpi >= 24 && dpi <= 2400)
				return int32_t(dpi + 0.5);
			return 0;
		}
		if (end == nullptr)
			break;
		line = end + 1;
	}
	return 0;
}

namespace {

// Read once: the desktop sets it at login.
int32_t XResourceDpi()
{
	static std::once_flag sOnce;
	static int32_t sDpi = 0;
	std::call_once(sOnce, [] {
		const char* name = std::getenv("DISPLAY");
		if (name == nullptr || *name == '\0')
			return;
		Display* display = XOpenDisplay(nullptr);
		if (display == nullptr)
			return;
		sDpi = XftDpiFromResources(XResourceManagerString(display));
		XCloseDisplay(display);
	});
	return sDpi;
}

} // namespace

int32_t SdlWindowSystem::ReportedDpi()
{
	if (int32_t dpi = XResourceDpi(); dpi > 0)
		return dpi;
	float vertical = 0;
	if (DisplayCount() == 0 || SDL_GetDisplayDPI(0, nullptr, nullptr, &vertical) != 0
	    || vertical <= 0)
		return 0;
	return int32_t(vertical + 0.5f);
}

bool SdlWindowSystem::CursorPosition(int32_t& x, int32_t& y)
{
	int mouseX = 0;
	int mouseY = 0;
	SDL_GetGlobalMouseState(&mouseX, &mouseY);
	x = mouseX;
	y = mouseY;
	return true;
}

bool SdlWindowSystem::ScreenPixel(int32_t, int32_t, uint8_t*)
{
	return false;
}

} // namespace vdp
