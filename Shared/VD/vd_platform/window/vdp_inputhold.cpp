#include "vd_platform/window/vdp_inputhold.h"

#include <vector>

#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"

namespace vdp {

namespace {

struct HeldInput {
	NativeWindow* window;
	uint32_t message;
	uintptr_t wParam;
	intptr_t lParam;
};

int32_t sHoldCount = 0;
std::vector<HeldInput> sHeld;

} // namespace

void HoldInput()
{
	sHoldCount++;
}

void ReleaseInput()
{
	if (sHoldCount <= 0 || --sHoldCount > 0)
		return;
	// A handler run by the delivery may hold input again; what it keeps waits for its release.
	std::vector<HeldInput> pending;
	pending.swap(sHeld);
	for (size_t i = 0; i < pending.size(); i++) {
		if (sHoldCount > 0) {
			sHeld.insert(sHeld.begin(), pending.begin() + ptrdiff_t(i), pending.end());
			return;
		}
		const HeldInput& input = pending[i];
		(void)NativeWindow::Send(input.window, input.message, input.wParam, input.lParam);
	}
}

bool InputHeld()
{
	return sHoldCount > 0;
}

int32_t HeldInputCount()
{
	return int32_t(sHeld.size());
}

bool IsHeldInputMessage(uint32_t message)
{
	if (message == kWmClose)
		return true;
	if (message >= kWmKeyDown && message <= kWmSysChar)
		return true;
	if (message >= kWmMouseMove && message <= kWmMouseHWheel)
		return true;
	return message >= kWmPointerUpdate && message <= kWmPointerLeave;
}

bool KeepHeldInput(NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
	if (sHoldCount <= 0 || !IsHeldInputMessage(message))
		return false;
	sHeld.push_back({window, message, wParam, lParam});
	return true;
}

} // namespace vdp
