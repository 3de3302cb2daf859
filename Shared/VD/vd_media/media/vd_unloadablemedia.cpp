#include "vd_media/media/vd_unloadablemedia.h"

#include <atomic>
#include <string>

namespace {

std::atomic<UnloadableMediaHook> sHook {nullptr};
// Loads run on render workers too: each thread keeps its own.
thread_local std::string sLastReason;
thread_local std::string sLastPartialReason;
thread_local bool sFailurePasses = false;

} // namespace

void SetUnloadableMediaHook(UnloadableMediaHook hook)
{
	sHook.store(hook);
}

void ReportUnloadableMedia(const char* path, const char* reason)
{
	sLastReason = reason != nullptr ? reason : "";
	const UnloadableMediaHook hook = sHook.load();
	if (hook != nullptr && path != nullptr && path[0] != '\0')
		hook(path);
}

const char* LastUnloadableMediaReason()
{
	return sLastReason.c_str();
}

void ClearLastUnloadableMediaReason()
{
	sLastReason.clear();
	sFailurePasses = false;
}

void ReportPassingMediaFailure()
{
	sFailurePasses = true;
}

bool LastMediaFailurePasses()
{
	return sFailurePasses;
}

void ReportPartlyReadMedia(const char* reason)
{
	sLastPartialReason = reason != nullptr ? reason : "";
}

const char* LastPartlyReadMediaReason()
{
	return sLastPartialReason.c_str();
}

void ClearLastPartlyReadMediaReason()
{
	sLastPartialReason.clear();
}
