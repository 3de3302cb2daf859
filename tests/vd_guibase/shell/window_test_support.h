#pragma once

#include <cstdint>

#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

// A 3840 x 2160 primary screen reporting the dpi: tall enough that the dpi decides the pixel
// scale (144 and 192 give 2, 120 gives 1).
inline void UseTallScreen(vdp::FakeWindowSystem& fake, int32_t dpi)
{
	vdp::DisplayInfo display;
	display.right = display.workRight = 3840;
	display.bottom = 2160;
	display.workBottom = 2120;
	display.primary = true;
	fake.SetDisplays({display});
	fake.SetReportedDpi(dpi);
}
