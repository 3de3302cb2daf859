#include "vd_platform/window/vdp_windowsystem.h"

#include <atomic>
#include <mutex>

#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_nativewindow.h"

namespace vdp {

namespace {

std::unique_ptr<WindowSystem> sCurrent;
std::atomic<int32_t> sDpiOverride {0};

std::mutex sOverrideLock;
bool sHasWorkArea = false;
int32_t sWorkArea[4] = {};

constexpr int32_t kDefaultDpi = 96;

} // namespace

// Attach and detach are protected; this reaches them for Install.
class WindowSystemInstaller {
public:
	static bool Attach(WindowSystem& system, MessagePump& pump) { return system._Attach(pump); }
	static void Detach(WindowSystem& system, MessagePump& pump) { system._Detach(pump); }
};

WindowSystem* WindowSystem::Current()
{
	return sCurrent.get();
}

bool WindowSystem::Install(std::unique_ptr<WindowSystem> system)
{
	MessagePump& pump = MessagePump::Shared();
	if (sCurrent != nullptr) {
		WindowSystemInstaller::Detach(*sCurrent, pump);
		sCurrent.reset();
	}
	if (system == nullptr)
		return true;
	pump.BindToCurrentThread();
	if (!WindowSystemInstaller::Attach(*system, pump))
		return false;
	sCurrent = std::move(system);
	return true;
}

bool PointerShapeFits(const PointerShape& shape)
{
	if (shape.width <= 0 || shape.height <= 0 || shape.width % 8 != 0)
		return false;
	const size_t bytes = size_t(shape.width / 8) * size_t(shape.height);
	return shape.andMask.size() >= bytes && shape.xorMask.size() >= bytes;
}

int32_t ScreenDpi()
{
	if (WindowSystem* system = WindowSystem::Current()) {
		if (int32_t dpi = system->ReportedDpi(); dpi > 0)
			return dpi;
	}
	if (int32_t dpi = sDpiOverride.load(std::memory_order_relaxed); dpi > 0)
		return dpi;
	return kDefaultDpi;
}

void SetDpiOverride(int32_t dpi)
{
	sDpiOverride.store(dpi > 0 ? dpi : 0, std::memory_order_relaxed);
}

void SetWorkAreaOverride(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
	std::lock_guard lock(sOverrideLock);
	sHasWorkArea = true;
	sWorkArea[0] = left;
	sWorkArea[1] = top;
	sWorkArea[2] = right;
	sWorkArea[3] = bottom;
}

void ClearWorkAreaOverride()
{
	std::lock_guard lock(sOverrideLock);
	sHasWorkArea = false;
}

bool WorkAreaOverride(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom)
{
	std::lock_guard lock(sOverrideLock);
	if (!sHasWorkArea)
		return false;
	left = sWorkArea[0];
	top = sWorkArea[1];
	right = sWorkArea[2];
	bottom = sWorkArea[3];
	return true;
}

bool OwnWindowPixel(int32_t x, int32_t y, uint8_t rgba[4])
{
	const std::vector<NativeWindow*> windows = NativeWindow::LiveWindows();
	for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
		const NativeWindow* window = *it;
		const int32_t column = x - window->X();
		const int32_t row = y - window->Y();
		if (!window->IsVisible() || column < 0 || row < 0 || column >= window->Width()
		    || row >= window->Height())
			continue;
		const uint32_t pixel = window->Surface()[size_t(row) * size_t(window->Width()) + column];
		rgba[0] = uint8_t(pixel >> 16);
		rgba[1] = uint8_t(pixel >> 8);
		rgba[2] = uint8_t(pixel);
		rgba[3] = 255;
		return true;
	}
	return false;
}

} // namespace vdp
