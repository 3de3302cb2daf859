#include "vd_platform/process/vdp_process.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/skip_missing.h"
#include "vd_platform/fs/scratch_folder.h"

namespace {

// Polls until the condition holds, or gives up after far longer than a loaded machine needs.
template <typename Condition> bool WaitFor(Condition condition)
{
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (std::chrono::steady_clock::now() < deadline) {
		if (condition())
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return condition();
}

// Children of this process that have ended but were not reaped.
int CountZombieChildren()
{
	int zombies = 0;
	DIR* tasks = opendir("/proc/self/task");
	if (tasks == nullptr)
		return 0;
	while (struct dirent* task = readdir(tasks)) {
		if (task->d_name[0] == '.')
			continue;
		std::ifstream children(std::string("/proc/self/task/") + task->d_name + "/children");
		int pid;
		while (children >> pid) {
			std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
			std::string line;
			std::getline(stat, line);
			size_t close = line.rfind(')');
			if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z')
				zombies++;
		}
	}
	closedir(tasks);
	return zombies;
}

} // namespace

TEST(RunProgram, ReturnsTheExitCode)
{
	EXPECT_EQ(vdp::RunProgram({"/bin/sh", "-c", "exit 0"}), 0);
	EXPECT_EQ(vdp::RunProgram({"/bin/sh", "-c", "exit 3"}), 3);
	EXPECT_EQ(vdp::RunProgram({"/bin/sh", "-c", "exit 255"}), 255);
	// Found through PATH when the name holds no "/".
	EXPECT_EQ(vdp::RunProgram({"sh", "-c", "exit 7"}), 7);
}

TEST(RunProgram, ASignalIsNotAnExitCodeOfZero)
{
	EXPECT_EQ(vdp::RunProgram({"/bin/sh", "-c", "kill -TERM $$"}), 128 + SIGTERM);
}

TEST(RunProgram, AProgramThatCannotStartIsNotMistakenForSuccess)
{
	ScratchFolder scratch;
	std::string notExecutable = scratch / "plain.txt";
	WriteTextFile(notExecutable, "#!/bin/sh\nexit 0\n");

	EXPECT_EQ(vdp::RunProgram({scratch / "missing"}), vdp::kProgramNotStarted);
	EXPECT_EQ(vdp::RunProgram({"kovo-no-such-program-anywhere"}), vdp::kProgramNotStarted);
	EXPECT_EQ(vdp::RunProgram({notExecutable}), vdp::kProgramNotStarted);
	EXPECT_EQ(vdp::RunProgram({}), vdp::kProgramNotStarted);
	EXPECT_EQ(vdp::RunProgram({""}), vdp::kProgramNotStarted);
	EXPECT_NE(vdp::kProgramNotStarted, 0);
}

TEST(RunProgram, ArgumentsReachTheChildVerbatim)
{
	ScratchFolder scratch;
	std::string sentinel = scratch / "x";
	WriteTextFile(sentinel, "keep");
	const std::vector<std::string> arguments = {
	    "\"; rm -rf x",
	    "\"; rm -rf " + sentinel + "; echo \"",
	    "$(touch " + (scratch / "pwned") + ")",
	    "`touch " + (scratch / "pwned") + "`",
	    "two words",
	    "-n",
	    "",
	    "*",
	    "back\\slash",
	    "line\nbreak",
	    "'single' \"double\"",
	    "\"quoted\"",
	};
	for (size_t i = 0; i < arguments.size(); i++) {
		std::string out = scratch / ("out" + std::to_string(i));
		int code = vdp::RunProgram(
		    {"/bin/sh", "-c", "printf %s \"$1\" > \"$2\"", "sh", arguments[i], out});
		ASSERT_EQ(code, 0) << i;
		EXPECT_EQ(ReadTextFile(out), arguments[i]) << i;
	}
	EXPECT_EQ(ReadTextFile(sentinel), "keep");
	EXPECT_NE(access((scratch / "pwned").c_str(), F_OK), 0);
}

TEST(RunProgram, ArgumentsReachAPythonChildVerbatim)
{
	std::string argument = "\"; rm -rf x";
	std::string output;
	int code = vdp::RunProgramWithOutput(
	    {"python3", "-c", "import sys; sys.stdout.write(repr(sys.argv[1:]))", argument, "a b"},
	    output);
	if (code == vdp::kProgramNotStarted)
		KOVO_SKIP_MISSING() << "python3 is not installed";
	EXPECT_EQ(code, 0);
	EXPECT_EQ(output, "['\"; rm -rf x', 'a b']");
}

TEST(RunProgram, CollectsStandardOutput)
{
	std::string output = "stale";
	EXPECT_EQ(
	    vdp::RunProgramWithOutput({"/bin/sh", "-c", "printf 'one\\ntwo'; exit 4"}, output), 4);
	EXPECT_EQ(output, "one\ntwo");

	// Output beyond the limit is drained, so the child still finishes.
	EXPECT_EQ(vdp::RunProgramWithOutput({"head", "-c", "1000000", "/dev/zero"}, output, 10), 0);
	EXPECT_EQ(output.size(), 10u);

	EXPECT_EQ(vdp::RunProgramWithOutput({"kovo-no-such-program-anywhere"}, output),
	    vdp::kProgramNotStarted);
	EXPECT_TRUE(output.empty());
}

TEST(RunProgram, StandardInputIsEmptyAndNoDescriptorLeaks)
{
	std::string output;
	EXPECT_EQ(vdp::RunProgramWithOutput({"cat"}, output), 0);
	EXPECT_TRUE(output.empty());

	int leaked = open("/dev/null", O_RDONLY);
	ASSERT_GE(leaked, 3);
	std::string test = "[ -e /proc/self/fd/" + std::to_string(leaked) + " ] && exit 1; exit 0";
	EXPECT_EQ(vdp::RunProgram({"/bin/sh", "-c", test}), 0);
	close(leaked);
}

TEST(RunProgram, ChildrenAreReaped)
{
	for (int i = 0; i < 3; i++)
		EXPECT_EQ(vdp::RunProgram({"/bin/sh", "-c", "exit 1"}), 1);
	EXPECT_EQ(CountZombieChildren(), 0);
}

TEST(StartProgram, RunsWithoutWaitingAndIsReaped)
{
	ScratchFolder scratch;
	std::string out = scratch / "done";
	ASSERT_TRUE(
	    vdp::StartProgram({"/bin/sh", "-c", "printf %s \"$1\" > \"$2\"", "sh", "a;b", out}));
	EXPECT_TRUE(WaitFor([&] { return ReadTextFile(out) == "a;b"; }));
	EXPECT_TRUE(WaitFor([] { return CountZombieChildren() == 0; }));
}

// The desktop opener's own complaints never reach our standard output or error; a plainly
// started child's do.
TEST(StartProgram, QuietlyGivesTheChildsOutputNowhere)
{
	ScratchFolder scratch;
	for (const bool quiet : {true, false}) {
		SCOPED_TRACE(quiet ? "quietly" : "plainly");
		const std::string caught = scratch / (quiet ? "quiet" : "plain");
		const std::string marker = caught + ".done";
		std::fflush(stdout);
		std::fflush(stderr);
		const int savedOut = dup(1);
		const int savedError = dup(2);
		const int file = open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		ASSERT_GE(file, 0);
		(void)dup2(file, 1);
		(void)dup2(file, 2);
		close(file);
		const std::vector<std::string> argv
		    = {"/bin/sh", "-c", "echo out; echo err >&2; : > \"$1\"", "sh", marker};
		const bool started = quiet ? vdp::StartProgramQuietly(argv) : vdp::StartProgram(argv);
		(void)dup2(savedOut, 1);
		(void)dup2(savedError, 2);
		close(savedOut);
		close(savedError);
		ASSERT_TRUE(started);
		EXPECT_TRUE(WaitFor([&] { return access(marker.c_str(), F_OK) == 0; }));
		EXPECT_EQ(ReadTextFile(caught), quiet ? "" : "out\nerr\n");
	}
}

TEST(StartProgram, FailsForAProgramThatCannotStart)
{
	EXPECT_FALSE(vdp::StartProgram({"kovo-no-such-program-anywhere"}));
	EXPECT_FALSE(vdp::StartProgram({}));
}

TEST(RunProgramWithin, AProgramEndingInTimeGivesItsCode)
{
	EXPECT_EQ(vdp::RunProgramWithin({"/bin/sh", "-c", "exit 4"}, 60000), 4);
	EXPECT_EQ(
	    vdp::RunProgramWithin({"kovo-no-such-program-anywhere"}, 60000), vdp::kProgramNotStarted);
}

TEST(RunProgramWithin, AHangingProgramIsKilledAndReapedAtTheLimit)
{
	ScratchFolder scratch;
	const std::string pidFile = scratch / "pid";
	// exec: the shell becomes the sleeping program, so the kill reaches it.
	const int code = vdp::RunProgramWithin(
	    {"/bin/sh", "-c", "echo $$ > \"$1\"; exec sleep 300", "sh", pidFile}, 200);
	EXPECT_EQ(code, vdp::kProgramTimedOut);
	const std::string pid = ReadTextFile(pidFile);
	ASSERT_FALSE(pid.empty());
	// Reaped: no process of that id is left, not even a zombie.
	EXPECT_NE(access(("/proc/" + pid.substr(0, pid.find('\n'))).c_str(), F_OK), 0);
	EXPECT_EQ(CountZombieChildren(), 0);
}

namespace {

// Whether the process is gone, or only a zombie waiting for its parent.
bool ProcessEnded(pid_t pid)
{
	std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
	std::string line;
	if (!std::getline(stat, line))
		return true;
	const size_t close = line.rfind(')');
	return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

} // namespace

// A chooser or helper the program runs and waits for never outlives it, not even a program
// killed outright, whichever thread started it; a program handed work of its own (the exporter,
// the desktop's opener) goes on.
TEST(StartProgram, AWaitedChildEndsWithTheProgramEvenKilledAndAHandedOverOneGoesOn)
{
	ScratchFolder scratch;
	for (const bool waited : {true, false}) {
		SCOPED_TRACE(waited ? "waited for" : "handed over");
		const std::string told = scratch / (waited ? "waited" : "left");
		const pid_t program = fork();
		ASSERT_GE(program, 0);
		if (program == 0) {
			const std::vector<std::string> argv
			    = {"/bin/sh", "-c", "echo $$ > \"$1.part\"; mv \"$1.part\" \"$1\"; exec sleep 120",
			        "sh", told};
			std::thread starter([&] {
				if (waited)
					(void)vdp::RunProgram(argv);
				else if (!vdp::StartProgram(argv))
					_exit(2);
			});
			if (!waited)
				starter.join();
			for (;;)
				pause();
		}
		ASSERT_TRUE(WaitFor([&] { return !ReadTextFile(told).empty(); }));
		const pid_t child = pid_t(std::stol(ReadTextFile(told)));
		EXPECT_FALSE(ProcessEnded(child)) << "the child ended before the program";
		ASSERT_EQ(kill(program, SIGKILL), 0);
		int status = 0;
		ASSERT_EQ(waitpid(program, &status, 0), program);
		if (waited) {
			EXPECT_TRUE(WaitFor([&] { return ProcessEnded(child); }))
			    << "the child outlived the program that started it";
		} else {
			// Long enough for a parent-death signal to have come.
			std::this_thread::sleep_for(std::chrono::milliseconds(300));
			EXPECT_FALSE(ProcessEnded(child)) << "a program handed work of its own was ended";
		}
		(void)kill(child, SIGKILL);
	}
}

// A child's tie is to the program, not to the thread that started it: a worker that ends does
// not take its child along.
TEST(StartProgram, AChildOutlivesTheThreadThatStartedIt)
{
	ScratchFolder scratch;
	const std::string marker = scratch / "started";
	const std::string done = scratch / "done";
	std::thread([&] {
		ASSERT_TRUE(vdp::StartProgram({"/bin/sh", "-c",
		    ": > \"$1\"; i=0; while [ $i -lt 20 ]; do sleep 0.05; i=$((i+1)); done; : > \"$2\"",
		    "sh", marker, done}));
	}).join();
	ASSERT_TRUE(WaitFor([&] { return access(marker.c_str(), F_OK) == 0; }));
	EXPECT_TRUE(WaitFor([&] { return access(done.c_str(), F_OK) == 0; }))
	    << "the child ended with the thread that started it";
}
