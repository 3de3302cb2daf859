#include "vd_base/foundation/vd_progresshook.h"

#include <atomic>

#include "vd_base/foundation/vd_thread.h"

namespace {

std::atomic<const VD_ProgressWindowFunctions*> sProgressWindowHook {nullptr};

} // namespace

void SetProgressWindowHook(const VD_ProgressWindowFunctions* functions)
{
	sProgressWindowHook.store(functions);
}

const VD_ProgressWindowFunctions* ProgressWindowHook()
{
	return sProgressWindowHook.load();
}

VD_ProgressWnd* OpenProgressWindow(
    const char* title, int32_t cancelCode, const char* cancelLabel, VD_Handler* handler)
{
	const VD_ProgressWindowFunctions* hook = sProgressWindowHook.load();
	if (hook == nullptr || hook->open == nullptr || !IsMainThread())
		return nullptr;
	return hook->open(title, cancelCode, cancelLabel, handler);
}

void SetProgressWindowValue(VD_ProgressWnd* window, float fraction)
{
	const VD_ProgressWindowFunctions* hook = sProgressWindowHook.load();
	if (window != nullptr && hook != nullptr && hook->setValue != nullptr)
		hook->setValue(window, fraction);
}

void CloseProgressWindow(VD_ProgressWnd* window)
{
	const VD_ProgressWindowFunctions* hook = sProgressWindowHook.load();
	if (window != nullptr && hook != nullptr && hook->close != nullptr)
		hook->close(window);
}
