#include "vd_guibase/shell/vd_screen.h"

#include <atomic>

#include "vd_base/foundation/rgb_color.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_keepawake.h"
#include "vd_platform/window/vdp_windowsystem.h"

namespace {

// Above this usable height the screen's own dpi counts.
constexpr int32_t kLargestUnscaledHeight = 1080;
constexpr int32_t kBaseDpi = 96;
// Device pixels ScreenWorkArea keeps free at the right and the bottom.
constexpr int32_t kWorkAreaRightMargin = 16;
constexpr int32_t kWorkAreaBottomMargin = 40;

std::atomic<int32_t> sCachedScale {0};

int32_t _DepthClass(int32_t bitsPerPixel)
{
	switch (bitsPerPixel) {
	case 8:
		return 1;
	case 15:
	case 16:
		return 2;
	case 24:
		return 3;
	default:
		return 4;
	}
}

// A test's work area in place of the primary display's own.
bool _OverrideWorkArea(vdp::DisplayInfo& info)
{
	int32_t left, top, right, bottom;
	if (!vdp::WorkAreaOverride(left, top, right, bottom))
		return false;
	info.workLeft = left;
	info.workTop = top;
	info.workRight = right;
	info.workBottom = bottom;
	return true;
}

// The primary display in device pixels, its work area overridden when a test asks.
bool _PrimaryDisplay(vdp::DisplayInfo& info)
{
	bool found = false;
	if (vdp::WindowSystem* system = vdp::WindowSystem::Current()) {
		int32_t count = system->DisplayCount();
		for (int32_t i = 0; i < count && !found; i++)
			found = system->GetDisplay(i, info) && info.primary;
	}
	if (!found)
		info = vdp::DisplayInfo();
	return _OverrideWorkArea(info) || found;
}

} // namespace

int32_t MonitorInfo::PixelScale() const
{
	return PixelScaleForDpi(dpi);
}

int32_t PixelScaleForDpi(int32_t dpi)
{
	float ratio = float(dpi) / float(kBaseDpi);
	if (ratio < 1.0f)
		return 1;
	return int32_t(ratio + 0.01f + 0.5f);
}

int32_t GetScreenDpi()
{
	vdp::DisplayInfo primary;
	if (!_PrimaryDisplay(primary) || primary.workBottom - primary.workTop <= kLargestUnscaledHeight)
		return kBaseDpi;
	return vdp::ScreenDpi();
}

int32_t GetScreenPixelScale()
{
	int32_t cached = sCachedScale.load(std::memory_order_acquire);
	if (cached > 0 && !vdp::MessagePump::Shared().IsPumpThread())
		return cached;
	int32_t scale = PixelScaleForDpi(GetScreenDpi());
	sCachedScale.store(scale, std::memory_order_release);
	return scale;
}

int32_t GetMonitorCount()
{
	vdp::WindowSystem* system = vdp::WindowSystem::Current();
	return system != nullptr ? system->DisplayCount() : 0;
}

bool GetMonitorFrame(int32_t index, MonitorInfo& info)
{
	int32_t count = GetMonitorCount();
	if (count == 0 || index < 0 || index >= count)
		return false;
	vdp::DisplayInfo display;
	if (!vdp::WindowSystem::Current()->GetDisplay(index, display))
		return false;
	MonitorInfo record;
	record.dpi = GetScreenDpi();
	int32_t scale = record.PixelScale();
	record.frame.Set(
	    display.left / scale, display.top / scale, display.right / scale, display.bottom / scale);
	if (display.primary)
		(void)_OverrideWorkArea(display);
	record.workArea.Set(display.workLeft / scale, display.workTop / scale,
	    display.workRight / scale, display.workBottom / scale);
	record.bitsPerPixel = display.bitsPerPixel;
	record.depthClass = _DepthClass(display.bitsPerPixel);
	record.primary = display.primary;
	record.valid = true;
	info = record;
	return true;
}

VD_Rect ScreenWorkArea()
{
	int32_t scale = GetScreenPixelScale();
	vdp::DisplayInfo primary;
	VD_Rect area(0, 0, -1, -1);
	if (_PrimaryDisplay(primary))
		area.Set(primary.workLeft, primary.workTop, primary.workRight, primary.workBottom);
	return VD_Rect(area.left / scale, area.top / scale, (area.right - kWorkAreaRightMargin) / scale,
	    (area.bottom - kWorkAreaBottomMargin) / scale);
}

bool GetScreenColorAtCursor(rgb_color& color)
{
	vdp::WindowSystem* system = vdp::WindowSystem::Current();
	int32_t x, y;
	uint8_t rgba[4];
	if (system == nullptr || !system->CursorPosition(x, y) || !system->ScreenPixel(x, y, rgba))
		return false;
	color.r = rgba[0];
	color.g = rgba[1];
	color.b = rgba[2];
	color.a = 255;
	return true;
}

uint32_t KeepSystemAwake()
{
	return vdp::SetThreadExecutionState(vdp::kExecutionContinuous | vdp::kExecutionSystemRequired);
}

void AllowSystemSleep()
{
	(void)vdp::SetThreadExecutionState(vdp::kExecutionContinuous);
}
