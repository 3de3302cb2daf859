#include "vd_media/media/vd_unloadablemedia.h"

#include <atomic>

namespace {

std::atomic<UnloadableMediaHook> sHook {nullptr};

} // namespace

void SetUnloadableMediaHook(UnloadableMediaHook hook)
{
	sHook.store(hook);
}

void ReportUnloadableMedia(const char* path)
{
	const UnloadableMediaHook hook = sHook.load();
	if (hook != nullptr && path != nullptr && path[0] != '\0')
		hook(path);
}
