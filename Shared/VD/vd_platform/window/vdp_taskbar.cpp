#include "vd_platform/window/vdp_taskbar.h"

#include <map>

#include "vd_platform/window/vdp_nativewindow.h"

namespace vdp {

namespace {

std::map<const NativeWindow*, TaskbarProgress> sRecords;

} // namespace

void SetTaskbarState(NativeWindow* window, TaskbarState state)
{
	if (NativeWindow::IsLive(window))
		sRecords[window].state = state;
}

void SetTaskbarValue(NativeWindow* window, int32_t value, int32_t total)
{
	if (!NativeWindow::IsLive(window))
		return;
	TaskbarProgress& record = sRecords[window];
	record.value = value;
	record.total = total;
}

bool TaskbarProgressOf(const NativeWindow* window, TaskbarProgress& progress)
{
	auto found = sRecords.find(window);
	if (found == sRecords.end())
		return false;
	progress = found->second;
	return true;
}

void ForgetTaskbar(const NativeWindow* window)
{
	sRecords.erase(window);
}

} // namespace vdp
