#include "vd_platform/fs/vdp_savesinprogress.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

namespace {

// A save on a thread of its own that ends when told to, doing its last work just before.
class WorkerSave {
public:
	WorkerSave()
	    : fThread([this] { _Run(); })
	{
		std::unique_lock<std::mutex> hold(fLock);
		fChanged.wait(hold, [this] { return fStarted; });
	}
	~WorkerSave()
	{
		End();
		fThread.join();
	}

	void End()
	{
		{
			const std::lock_guard<std::mutex> hold(fLock);
			fEnd = true;
		}
		fChanged.notify_all();
	}

	// Set by the save's thread inside the save, as its last step.
	bool Finished() const { return fFinished; }

private:
	void _Run()
	{
		const vdp::SaveInProgress save;
		std::unique_lock<std::mutex> hold(fLock);
		fStarted = true;
		fChanged.notify_all();
		fChanged.wait(hold, [this] { return fEnd; });
		fFinished = true;
	}

	std::mutex fLock;
	std::condition_variable fChanged;
	bool fStarted = false;
	bool fEnd = false;
	// Read after the wait, whose lock orders it after the write.
	bool fFinished = false;
	std::thread fThread;
};

TEST(VdpSavesInProgress, TheWaitLastsUntilTheOtherThreadsSavesEndOrTheLimit)
{
	// Nothing in progress: nothing to wait for.
	EXPECT_TRUE(vdp::WaitForSavesInProgress(std::chrono::milliseconds(0)));
	{
		// A save that does not end within the limit: the wait gives up.
		WorkerSave save;
		EXPECT_FALSE(vdp::WaitForSavesInProgress(std::chrono::milliseconds(100)));
		EXPECT_FALSE(save.Finished());
	}
	{
		// Two saves; the wait lasts until the later one has ended.
		std::optional<WorkerSave> first(std::in_place);
		WorkerSave second;
		std::thread ender([&] {
			first->End();
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
			second.End();
		});
		EXPECT_TRUE(vdp::WaitForSavesInProgress(std::chrono::seconds(60)));
		EXPECT_TRUE(first->Finished());
		EXPECT_TRUE(second.Finished());
		ender.join();
	}
	// Once all have ended nothing is left to wait for.
	EXPECT_TRUE(vdp::WaitForSavesInProgress(std::chrono::milliseconds(0)));
}

TEST(VdpSavesInProgress, TheWaitingThreadsOwnSavesAreNotWaitedFor)
{
	const vdp::SaveInProgress own;
	const vdp::SaveInProgress nested;
	// It could not end them while it waits: the wait is over at once, not at the limit.
	EXPECT_TRUE(vdp::WaitForSavesInProgress(std::chrono::seconds(10)));
	// Another thread's save is still waited for.
	WorkerSave other;
	EXPECT_FALSE(vdp::WaitForSavesInProgress(std::chrono::milliseconds(100)));
}

} // namespace
