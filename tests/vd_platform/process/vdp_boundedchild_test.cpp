#include "vd_platform/process/vdp_boundedchild.h"

#include <csignal>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Processor seconds this process has spent.
double CpuSeconds()
{
	timespec now {};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Spends processor time until the process has spent seconds more.
void Spin(double seconds)
{
	const double end = CpuSeconds() + seconds;
	volatile uint64_t sink = 0;
	while (CpuSeconds() < end)
		for (int i = 0; i < 10000; i++)
			sink = sink + uint64_t(i);
}

// Bounds short enough for a test; the wall bound is far beyond what a busy machine needs for
// the children that must finish.
vdp::ChildBounds TestBounds()
{
	vdp::ChildBounds bounds;
	bounds.cpuSecondsWithoutProgress = 1;
	bounds.wallMillisecondsWithoutProgress = 120000;
	bounds.extraAddressSpace = uint64_t(256) << 20;
	return bounds;
}

} // namespace

TEST(BoundedChild, TellsHowTheChildEnded)
{
	struct Case {
		const char* label;
		std::function<vdp::ChildVerdict(vdp::ChildProgress&)> work;
		vdp::ChildBounds bounds;
		vdp::ChildEnd end;
		int signal;
	};
	vdp::ChildBounds sleepy = TestBounds();
	sleepy.wallMillisecondsWithoutProgress = 300;
	const Case cases[] = {
	    {"a child that finishes", [](vdp::ChildProgress&) { return vdp::ChildVerdict::kDone; },
	        TestBounds(), vdp::ChildEnd::kDone, 0},
	    {"a child whose work failed",
	        [](vdp::ChildProgress&) { return vdp::ChildVerdict::kFailed; }, TestBounds(),
	        vdp::ChildEnd::kFailed, 0},
	    {"a child that spins without progress",
	        [](vdp::ChildProgress& progress) {
		        progress.Tell();
		        for (;;)
			        Spin(1.0);
		        return vdp::ChildVerdict::kDone;
	        },
	        TestBounds(), vdp::ChildEnd::kOvertime, SIGXCPU},
	    // Three times its allowance of processor time in all, told a little at a time.
	    {"a child that progresses slowly but steadily",
	        [](vdp::ChildProgress& progress) {
		        for (int step = 0; step < 12; step++) {
			        Spin(0.25);
			        progress.Tell();
		        }
		        return vdp::ChildVerdict::kDone;
	        },
	        TestBounds(), vdp::ChildEnd::kDone, 0},
	    {"a child that sleeps",
	        [](vdp::ChildProgress&) {
		        for (;;)
			        pause();
		        return vdp::ChildVerdict::kDone;
	        },
	        sleepy, vdp::ChildEnd::kOvertime, SIGKILL},
	    {"a child that allocates past its bound",
	        [](vdp::ChildProgress& progress) {
		        std::vector<std::unique_ptr<char[]>> blocks;
		        for (int i = 0; i < 64; i++) {
			        blocks.emplace_back(new char[16 << 20]);
			        std::memset(blocks.back().get(), 1, 16 << 20);
			        progress.Tell();
		        }
		        return vdp::ChildVerdict::kDone;
	        },
	        TestBounds(), vdp::ChildEnd::kOutOfMemory, 0},
	    {"a child that crashes",
	        [](vdp::ChildProgress&) {
		        raise(SIGABRT);
		        return vdp::ChildVerdict::kDone;
	        },
	        TestBounds(), vdp::ChildEnd::kCrashed, SIGABRT},
	};
	// Side by side, so the children that must be ended are waited for once.
	std::vector<vdp::ChildOutcome> outcomes(std::size(cases));
	std::vector<std::thread> threads;
	for (size_t i = 0; i < std::size(cases); i++)
		threads.emplace_back(
		    [&, i] { outcomes[i] = vdp::RunInBoundedChild(cases[i].work, cases[i].bounds); });
	for (std::thread& thread : threads)
		thread.join();
	for (size_t i = 0; i < std::size(cases); i++) {
		SCOPED_TRACE(cases[i].label);
		EXPECT_EQ(int(outcomes[i].end), int(cases[i].end));
		EXPECT_EQ(outcomes[i].signal, cases[i].signal);
	}
}

// A process that ignores SIGCHLD has its children reaped by the kernel: the verdict still
// comes through.
TEST(BoundedChild, TheVerdictComesThroughWhenChildrenAreReapedUnasked)
{
	struct sigaction ignore {};
	ignore.sa_handler = SIG_IGN;
	struct sigaction previous {};
	ASSERT_EQ(sigaction(SIGCHLD, &ignore, &previous), 0);
	const vdp::ChildOutcome done = vdp::RunInBoundedChild(
	    [](vdp::ChildProgress&) { return vdp::ChildVerdict::kDone; }, TestBounds());
	const vdp::ChildOutcome failed = vdp::RunInBoundedChild(
	    [](vdp::ChildProgress&) { return vdp::ChildVerdict::kFailed; }, TestBounds());
	sigaction(SIGCHLD, &previous, nullptr);
	EXPECT_EQ(int(done.end), int(vdp::ChildEnd::kDone));
	EXPECT_EQ(int(failed.end), int(vdp::ChildEnd::kFailed));
}

// A handler the program installed is not the child's: a signal the child receives takes its
// default course.
TEST(BoundedChild, TheProgramsHandlersAreNotTheChilds)
{
	struct sigaction handler {};
	handler.sa_handler = [](int) {};
	struct sigaction previous {};
	ASSERT_EQ(sigaction(SIGTERM, &handler, &previous), 0);
	const vdp::ChildOutcome outcome = vdp::RunInBoundedChild(
	    [](vdp::ChildProgress&) {
		    raise(SIGTERM);
		    return vdp::ChildVerdict::kDone;
	    },
	    TestBounds());
	sigaction(SIGTERM, &previous, nullptr);
	EXPECT_EQ(int(outcome.end), int(vdp::ChildEnd::kCrashed));
	EXPECT_EQ(outcome.signal, SIGTERM);
}
