#include "vd_platform/fs/vdp_savesinprogress.h"

#include <condition_variable>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace vdp {

namespace {

std::mutex sSavesLock;
std::condition_variable sSaveEnded;
int sSaves = 0;
thread_local int sSavesHere = 0;
thread_local std::vector<int> sHeldHere;

} // namespace

SaveInProgress::SaveInProgress()
{
	const std::lock_guard<std::mutex> hold(sSavesLock);
	sSaves++;
	sSavesHere++;
}

SaveInProgress::~SaveInProgress()
{
	bool outermost = false;
	{
		const std::lock_guard<std::mutex> hold(sSavesLock);
		sSaves--;
		outermost = --sSavesHere == 0;
	}
	if (outermost) {
		for (const int descriptor : sHeldHere)
			(void)close(descriptor);
		sHeldHere.clear();
	}
	sSaveEnded.notify_all();
}

void HoldUntilSaveEnds(int descriptor)
{
	if (sSavesHere == 0 || descriptor < 0)
		return;
	const int held = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
	if (held >= 0)
		sHeldHere.push_back(held);
}

bool WaitForSavesInProgress(std::chrono::milliseconds limit)
{
	std::unique_lock<std::mutex> hold(sSavesLock);
	return sSaveEnded.wait_for(hold, limit, [] { return sSaves == sSavesHere; });
}

} // namespace vdp
