#include "vd_media/movies/vd_ffmpeg_io_setup_p.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "support/child_wait.h"

extern "C" {
#include <libavutil/mem.h>
}

namespace {

constexpr size_t kMiB = size_t(1) << 20;

// A block of the size, allocated by FFmpeg and freed again: whether the limit let it through.
bool FFmpegAllocates(size_t bytes)
{
	void* block = av_malloc(bytes);
	av_free(block);
	return block != nullptr;
}

} // namespace

// The block limit is one for the process: while one thread opens a file under a low limit,
// another thread's decoding or encoding waits, and then runs under the full limit.
TEST(FFmpegAllocationLimit, WorkWaitsForAnOpenAndRunsUnderTheFullLimit)
{
	std::atomic<bool> opened {false};
	std::atomic<bool> closing {false};
	bool refusedWhileOpen = false;
	std::thread opener([&] {
		FFmpegBoundedOpen open;
		open.Limit(kMiB);
		refusedWhileOpen = !FFmpegAllocates(8 * kMiB);
		opened.store(true);
		// Long enough for the other thread to reach its work on a busy machine.
		std::this_thread::sleep_for(std::chrono::milliseconds(200));
		closing.store(true);
	});
	while (!opened.load())
		std::this_thread::yield();
	bool afterTheOpen = false;
	bool allocated = false;
	{
		const FFmpegWork work;
		afterTheOpen = closing.load();
		allocated = FFmpegAllocates(64 * kMiB);
	}
	opener.join();
	EXPECT_TRUE(refusedWhileOpen);
	EXPECT_TRUE(afterTheOpen);
	EXPECT_TRUE(allocated);
	// Outside any open the full limit holds.
	EXPECT_TRUE(FFmpegAllocates(64 * kMiB));
	EXPECT_GE(FFmpegBoundedOpen::FullLimit(), size_t(1024) * kMiB);
}

// An open asked for on a thread inside work (a writer loading its soundtrack through the reader)
// does not wait for itself, and keeps the full limit the work needs.
TEST(FFmpegAllocationLimit, AnOpenInsideWorkDoesNotWaitForIt)
{
	const FFmpegWork work;
	FFmpegBoundedOpen open;
	open.Limit(kMiB);
	EXPECT_TRUE(FFmpegAllocates(8 * kMiB));
}

// A child forked while another thread holds an open (the sound loader's trial children are
// forked from a program whose render workers open movies) does not wait for that thread, which
// it does not have, and works under the full limit.
TEST(FFmpegAllocationLimit, AChildForkedDuringAnOpenWorks)
{
	std::atomic<bool> opened {false};
	std::atomic<bool> forked {false};
	std::thread opener([&] {
		FFmpegBoundedOpen open;
		open.Limit(kMiB);
		opened.store(true);
		while (!forked.load())
			std::this_thread::yield();
	});
	while (!opened.load())
		std::this_thread::yield();
	std::fflush(nullptr);
	const pid_t child = fork();
	if (child == 0) {
		bool allocated = false;
		{
			const FFmpegWork work;
			allocated = FFmpegAllocates(64 * kMiB);
		}
		_exit(allocated ? 0 : 1);
	}
	forked.store(true);
	opener.join();
	ASSERT_GT(child, 0);
	int status = 0;
	rusage usage {};
	// Far beyond what the child takes; one that waits for good is killed then.
	ASSERT_TRUE(WaitForChildUntil(
	    child, std::chrono::steady_clock::now() + std::chrono::seconds(60), status, usage));
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
