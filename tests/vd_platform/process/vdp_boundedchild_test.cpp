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

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/child_wait.h"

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

// A child asked to close the program's descriptors keeps only its own and the ones named: a
// stuck child holds none of the program's locks or sockets.
TEST(BoundedChild, AChildKeepsOnlyTheDescriptorsItIsGiven)
{
	int held[2];
	int kept[2];
	ASSERT_EQ(pipe(held), 0);
	ASSERT_EQ(pipe(kept), 0);
	vdp::ChildBounds bounds = TestBounds();
	bounds.closeOtherDescriptors = true;
	bounds.keptDescriptors = {kept[1]};
	const vdp::ChildOutcome outcome = vdp::RunInBoundedChild(
	    [&](vdp::ChildProgress&) {
		    const bool closed = fcntl(held[0], F_GETFD) < 0 && fcntl(held[1], F_GETFD) < 0
		        && fcntl(kept[0], F_GETFD) < 0;
		    const bool open = fcntl(kept[1], F_GETFD) >= 0 && fcntl(2, F_GETFD) >= 0;
		    return closed && open ? vdp::ChildVerdict::kDone : vdp::ChildVerdict::kFailed;
	    },
	    bounds);
	EXPECT_EQ(int(outcome.end), int(vdp::ChildEnd::kDone));
	for (const int descriptor : {held[0], held[1], kept[0], kept[1]})
		close(descriptor);
}

// A child stuck without spending processor time ends with the program that started it, long
// before its wall bound.
TEST(BoundedChild, AStuckChildEndsWithTheProgram)
{
	int channel[2];
	ASSERT_EQ(pipe(channel), 0);
	std::fflush(nullptr);
	const pid_t program = fork();
	ASSERT_GE(program, 0);
	if (program == 0) {
		close(channel[0]);
		vdp::ChildBounds bounds = TestBounds();
		bounds.wallMillisecondsWithoutProgress = 600000;
		(void)vdp::RunInBoundedChild(
		    [&](vdp::ChildProgress&) {
			    const pid_t self = getpid();
			    (void)!write(channel[1], &self, sizeof self);
			    for (;;)
				    pause();
			    return vdp::ChildVerdict::kDone;
		    },
		    bounds);
		_exit(0);
	}
	close(channel[1]);
	pid_t stuck = 0;
	pollfd wait {channel[0], POLLIN, 0};
	const bool told = poll(&wait, 1, 60000) == 1 && read(channel[0], &stuck, sizeof stuck) == sizeof stuck;
	close(channel[0]);
	kill(program, SIGKILL);
	int status = 0;
	rusage usage {};
	(void)WaitForChildUntil(program, std::chrono::steady_clock::now() + std::chrono::seconds(30),
	    status, usage);
	ASSERT_TRUE(told);
	// Gone, or a zombie waiting for a reaper other than us.
	const auto gone = [stuck] {
		if (kill(stuck, 0) != 0)
			return true;
		std::ifstream stat("/proc/" + std::to_string(stuck) + "/stat");
		std::string pid, name, state;
		stat >> pid >> name >> state;
		return state == "Z";
	};
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	while (!gone() && std::chrono::steady_clock::now() < end)
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	const bool ended = gone();
	if (!ended)
		kill(stuck, SIGKILL);
	EXPECT_TRUE(ended);
}
