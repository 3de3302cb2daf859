#include "vd_platform/fs/vdp_savesinprogress.h"

#include <condition_variable>
#include <mutex>

namespace vdp {

namespace {

std::mutex sSavesLock;
std::condition_variable sSaveEnded;
int sSaves = 0;
thread_local int sSavesHere = 0;

} // namespace

SaveInProgress::SaveInProgress()
{
	const std::lock_guard<std::mutex> hold(sSavesLock);
	sSaves++;
	sSavesHere++;
}

SaveInProgress::~SaveInProgress()
{
	{
		const std::lock_guard<std::mutex> hold(sSavesLock);
		sSaves--;
		sSavesHere--;
	}
	sSaveEnded.notify_all();
}

bool WaitForSavesInProgress(std::chrono::milliseconds limit)
{
	std::unique_lock<std::mutex> hold(sSavesLock);
	return sSaveEnded.wait_for(hold, limit, [] { return sSaves == sSavesHere; });
}

} // namespace vdp
