#include "vd_platform/process/vdp_boundedchild.h"

#include "vd_platform/process/vdp_childlimits.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <new>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VDP_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VDP_ADDRESS_SANITIZER 1
#endif
#ifdef VDP_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>

#include <cstring>
#endif

namespace vdp {

namespace {

// What the child writes on its pipe: progress marks, then its verdict before it leaves. The
// verdict is taken from the exit status; its mark serves only when the status was taken from us.
constexpr char kProgressMark = 'p';
constexpr char kDoneMark = 'D';
constexpr char kFailedMark = 'F';
constexpr char kOutOfMemoryMark = 'M';
// The child's exit codes for the same verdicts.
constexpr int kDoneExit = 0;
constexpr int kFailedExit = 1;
constexpr int kOutOfMemoryExit = 2;
// How often the parent looks for the child's end when it has no process descriptor to wait on.
constexpr int kReapPollMilliseconds = 20;

int sChildPipe = -1;

void WriteMark(int descriptor, char mark)
{
	// The parent may be gone; the child's SIGPIPE is ignored and a full pipe is no reason to wait.
	ssize_t written = 0;
	do
		written = write(descriptor, &mark, 1);
	while (written < 0 && errno == EINTR);
}

[[noreturn]] void LeaveChild(char mark, int code)
{
	WriteMark(sChildPipe, mark);
	_exit(code);
}

// An operator new that finds no memory ends the child with the out-of-memory verdict rather
// than a std::bad_alloc that some library would take for another failure.
void ChildOutOfMemory()
{
	LeaveChild(kOutOfMemoryMark, kOutOfMemoryExit);
}

#ifdef VDP_ADDRESS_SANITIZER
// Under AddressSanitizer an allocation past the address-space bound ends the process with a
// report rather than a null answer: the report's kind gives the verdict.
void ChildSanitizerReport(const char* report)
{
	if (report != nullptr
	    && (std::strstr(report, "out-of-memory") != nullptr
	        || std::strstr(report, "allocation-size-too-big") != nullptr))
		LeaveChild(kOutOfMemoryMark, kOutOfMemoryExit);
}
#endif

[[noreturn]] void RunChild(int descriptor, const std::function<ChildVerdict(ChildProgress&)>& work,
    const ChildBounds& bounds, pid_t parent)
{
	sChildPipe = descriptor;
	// A child stuck without spending processor time must not outlive the program; a parent that
	// died before the signal was asked for leaves this child to another.
	(void)prctl(PR_SET_PDEATHSIG, SIGKILL);
	if (getppid() != parent)
		_exit(kFailedExit);
	if (bounds.closeOtherDescriptors) {
		std::vector<int> kept = bounds.keptDescriptors;
		kept.push_back(descriptor);
		limits::CloseOtherDescriptors(std::move(kept));
	}
	limits::ResetSignals();
	limits::NoCoreFiles();
	limits::LimitAddressSpace(bounds.extraAddressSpace);
	std::set_new_handler(&ChildOutOfMemory);
#ifdef VDP_ADDRESS_SANITIZER
	__asan_set_error_report_callback(&ChildSanitizerReport);
#endif
	limits::AllowCpuSeconds(bounds.cpuSecondsWithoutProgress);
	ChildProgress progress(descriptor, bounds.cpuSecondsWithoutProgress);
	ChildVerdict verdict = ChildVerdict::kFailed;
	try {
		verdict = work(progress);
	} catch (const std::bad_alloc&) {
		verdict = ChildVerdict::kOutOfMemory;
	} catch (...) {
		verdict = ChildVerdict::kFailed;
	}
	switch (verdict) {
	case ChildVerdict::kDone:
		LeaveChild(kDoneMark, kDoneExit);
	case ChildVerdict::kOutOfMemory:
		LeaveChild(kOutOfMemoryMark, kOutOfMemoryExit);
	case ChildVerdict::kFailed:
		break;
	}
	LeaveChild(kFailedMark, kFailedExit);
}

int OpenProcessDescriptor(pid_t pid)
{
#ifdef SYS_pidfd_open
	return int(syscall(SYS_pidfd_open, pid, 0));
#else
	(void)pid;
	errno = ENOSYS;
	return -1;
#endif
}

// Reaps the child, waiting for it; false when its status was taken from us (SIGCHLD ignored
// makes the kernel reap it on its own).
bool Reap(pid_t pid, int& status)
{
	for (;;) {
		const pid_t ended = waitpid(pid, &status, 0);
		if (ended == pid)
			return true;
		if (ended < 0 && errno != EINTR)
			return false;
	}
}

ChildEnd EndOfExit(int code)
{
	switch (code) {
	case kDoneExit:
		return ChildEnd::kDone;
	case kFailedExit:
		return ChildEnd::kFailed;
	case kOutOfMemoryExit:
		return ChildEnd::kOutOfMemory;
	default:
		return ChildEnd::kCrashed;
	}
}

ChildEnd EndOfMark(char mark)
{
	const int code = mark == kDoneMark ? kDoneExit
	    : mark == kFailedMark          ? kFailedExit
	    : mark == kOutOfMemoryMark     ? kOutOfMemoryExit
	                                   : -1;
	return EndOfExit(code);
}

} // namespace

void ChildProgress::Tell()
{
	limits::AllowCpuSeconds(fCpuSeconds);
	WriteMark(fDescriptor, kProgressMark);
}

void ChildProgress::AllowMoreAddressSpace(uint64_t bytes)
{
	limits::AllowMoreAddressSpace(bytes);
}

ChildOutcome RunInBoundedChild(
    const std::function<ChildVerdict(ChildProgress&)>& work, const ChildBounds& bounds)
{
	ChildOutcome outcome;
	int channel[2];
	// Neither end waits: the child's writes never wait on a parent slow to read, and the parent's
	// reads never wait on a write end that a child forked meanwhile by another thread inherited.
	if (pipe2(channel, O_CLOEXEC | O_NONBLOCK) != 0)
		return outcome;
	const pid_t parent = getpid();
	const pid_t pid = fork();
	if (pid == 0) {
		close(channel[0]);
		RunChild(channel[1], work, bounds, parent);
	}
	close(channel[1]);
	if (pid < 0) {
		close(channel[0]);
		return outcome;
	}
	const int processDescriptor = OpenProcessDescriptor(pid);
	using Clock = std::chrono::steady_clock;
	const auto allowance = std::chrono::milliseconds(bounds.wallMillisecondsWithoutProgress);
	auto deadline = Clock::now() + allowance;
	char verdict = 0;
	bool pipeOpen = true;
	bool ended = false;
	bool killed = false;
	int status = 0;
	bool reaped = false;
	while (!ended) {
		const auto left
		    = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
		if (left <= 0) {
			(void)kill(pid, SIGKILL);
			killed = true;
			break;
		}
		pollfd waits[2] = {{pipeOpen ? channel[0] : -1, POLLIN, 0}, {processDescriptor, POLLIN, 0}};
		int timeout = int(left < 1000000 ? left : 1000000);
		if (processDescriptor < 0 && timeout > kReapPollMilliseconds)
			timeout = kReapPollMilliseconds;
		const int ready = poll(waits, 2, timeout);
		if (ready < 0 && errno != EINTR) {
			// Unwatched, the child could run for ever: it is ended before it is waited for.
			(void)kill(pid, SIGKILL);
			killed = true;
			break;
		}
		if (ready > 0 && (waits[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
			char marks[256];
			const ssize_t got = read(channel[0], marks, sizeof marks);
			if (got > 0) {
				for (ssize_t i = 0; i < got; i++) {
					if (marks[i] == kProgressMark)
						deadline = Clock::now() + allowance;
					else
						verdict = marks[i];
				}
			} else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
				pipeOpen = false;
			}
		}
		if (processDescriptor >= 0) {
			ended = ready > 0 && (waits[1].revents & POLLIN) != 0;
		} else {
			const pid_t done = waitpid(pid, &status, WNOHANG);
			if (done == pid) {
				ended = true;
				reaped = true;
			} else if (done < 0 && errno != EINTR) {
				// Reaped behind our back: the pipe's end tells that the child is gone.
				ended = !pipeOpen;
			}
		}
	}
	if (!reaped)
		reaped = Reap(pid, status);
	if (processDescriptor >= 0)
		close(processDescriptor);
	// A verdict written just before the end may still be in the pipe.
	char marks[256];
	ssize_t got = 0;
	while ((got = read(channel[0], marks, sizeof marks)) > 0 || (got < 0 && errno == EINTR)) {
		for (ssize_t i = 0; i < got; i++)
			if (marks[i] != kProgressMark)
				verdict = marks[i];
	}
	close(channel[0]);
	if (killed) {
		outcome.end = ChildEnd::kOvertime;
		outcome.signal = SIGKILL;
		return outcome;
	}
	if (reaped && WIFSIGNALED(status)) {
		outcome.signal = WTERMSIG(status);
		outcome.end = outcome.signal == SIGXCPU ? ChildEnd::kOvertime : ChildEnd::kCrashed;
		return outcome;
	}
	// A full pipe drops marks: the exit status is the verdict, the mark only when the status was
	// taken from us.
	outcome.end = reaped ? (WIFEXITED(status) ? EndOfExit(WEXITSTATUS(status)) : ChildEnd::kCrashed)
	                     : EndOfMark(verdict);
	return outcome;
}

} // namespace vdp
