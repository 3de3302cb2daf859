#include "vd_platform/process/vdp_spawn.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// The child is made as posix_spawn makes it, by clone sharing this process's memory and
// stopping the calling thread until the exec, and set up before the exec with raw system calls
// only (posix_spawn cannot ask for the parent-death signal). No fork: this process's size would
// make every fork dear, and its other threads' locks would be copied held.
namespace vdp {

namespace {

// Runs jobs on one thread that lasts as long as the program: a child's parent-death signal
// follows the thread that started it, and a render worker that starts one may end long before
// the child should. The thread keeps every signal blocked, so none is handled in a child between
// fork and exec.
class LastingThread {
public:
	static void Run(const std::function<void()>& job)
	{
		LastingThread* const thread = _Current();
		if (!thread->fRunning) {
			// No thread could be made: here.
			job();
			return;
		}
		std::unique_lock<std::mutex> hold(thread->fLock);
		bool done = false;
		thread->fJobs.push_back({&job, &done});
		thread->fWake.notify_all();
		thread->fWake.wait(hold, [&done] { return done; });
	}

private:
	struct Job {
		const std::function<void()>* work;
		bool* done;
	};

	// This process's thread: a forked copy of the program has none of its parent's threads and
	// makes its own.
	static LastingThread* _Current()
	{
		static std::mutex sLock;
		static LastingThread* sThread = nullptr;
		std::lock_guard<std::mutex> guard(sLock);
		if (sThread == nullptr || sThread->fOwner != getpid())
			sThread = new LastingThread();
		return sThread;
	}

	LastingThread()
	    : fOwner(getpid())
	{
		try {
			std::thread([this] { _Serve(); }).detach();
			fRunning = true;
		} catch (const std::system_error&) {
			fRunning = false;
		}
	}

	[[noreturn]] void _Serve()
	{
		sigset_t all;
		sigfillset(&all);
		(void)pthread_sigmask(SIG_BLOCK, &all, nullptr);
		std::unique_lock<std::mutex> hold(fLock);
		for (;;) {
			fWake.wait(hold, [this] { return !fJobs.empty(); });
			const Job job = fJobs.front();
			fJobs.pop_front();
			hold.unlock();
			(*job.work)();
			hold.lock();
			*job.done = true;
			fWake.notify_all();
		}
	}

	pid_t fOwner;
	bool fRunning = false;
	std::mutex fLock;
	std::condition_variable fWake;
	std::deque<Job> fJobs;
};

// The program's path: as given when it holds a "/", else the first executable file of that
// name in PATH; empty when there is none.
std::string _ProgramPath(const std::string& program)
{
	if (program.find('/') != std::string::npos)
		return program;
	const char* path = std::getenv("PATH");
	const std::string folders = path != nullptr && *path != '\0' ? path : "/usr/local/bin:/usr/bin:/bin";
	size_t start = 0;
	for (;;) {
		const size_t end = folders.find(':', start);
		std::string folder = folders.substr(start, end == std::string::npos ? end : end - start);
		// An empty entry is the current folder, as the shell reads PATH.
		const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
		struct stat info {};
		if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)
		    && access(candidate.c_str(), X_OK) == 0)
			return candidate;
		if (end == std::string::npos)
			return {};
		start = end + 1;
	}
}

// A close-on-exec copy of descriptor at 10 or above, so that putting the copies in place in the
// child never overwrites one that is still to be moved; -1 when descriptor is -1.
int _CopyAside(int descriptor)
{
	return descriptor < 0 ? -1 : fcntl(descriptor, F_DUPFD_CLOEXEC, 10);
}

// The descriptors the child is given, held by the parent until the child has them.
struct ChildFiles {
	int null = -1;
	int slots[4] = {-1, -1, -1, -1};

	~ChildFiles()
	{
		for (const int descriptor : slots) {
			if (descriptor >= 0 && descriptor != null)
				close(descriptor);
		}
		if (null >= 0)
			close(null);
	}

	// False when a descriptor could not be copied.
	bool Take(int slot, int given)
	{
		if (given == kChildInherits)
			return true;
		if (given == kChildNull) {
			if (null < 0)
				null = open("/dev/null", O_RDWR | O_CLOEXEC);
			slots[slot] = null;
			return null >= 0;
		}
		slots[slot] = _CopyAside(given);
		return slots[slot] >= 0;
	}
};

// What the child needs, in memory it shares with the parent until it executes the program.
struct ChildPlan {
	const char* path = nullptr;
	char* const* argv = nullptr;
	char* const* environment = nullptr;
	const ChildFiles* files = nullptr;
	bool passes = false;
	bool tied = true;
	pid_t parent = -1;
	// Set by the child when it cannot go on: why, an errno value.
	int error = 0;
};

#if defined(__clang__) || defined(__GNUC__)
#define VDP_SPAWN_UNINSTRUMENTED __attribute__((no_sanitize("address", "undefined")))
#else
#define VDP_SPAWN_UNINSTRUMENTED
#endif

// The kernel's sigaction, for rt_sigaction: the library's own (and a sanitizer's wrapper of it)
// is not for a child that shares the parent's memory.
struct KernelSigaction {
	void (*handler)(int);
	unsigned long flags;
	void (*restorer)();
	unsigned long mask;
};

VDP_SPAWN_UNINSTRUMENTED void _CloseFrom(unsigned first)
{
	if (syscall(SYS_close_range, first, ~0U, 0) == 0)
		return;
	// A kernel without close_range: one by one, up to the descriptor limit.
	rlimit limit {};
	const unsigned last = syscall(SYS_getrlimit, RLIMIT_NOFILE, &limit) == 0
	        && limit.rlim_cur < 65536
	    ? unsigned(limit.rlim_cur)
	    : 65536;
	for (unsigned descriptor = first; descriptor < last; descriptor++)
		(void)syscall(SYS_close, descriptor);
}

// In the child, on a stack of its own: system calls only, then the exec.
VDP_SPAWN_UNINSTRUMENTED int _BecomeChild(void* argument)
{
	ChildPlan& plan = *static_cast<ChildPlan*>(argument);
	if (plan.tied) {
		(void)syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
		// A parent that died before the signal was asked for has left this child to another.
		if (syscall(SYS_getppid) != plan.parent) {
			plan.error = ESRCH;
			syscall(SYS_exit, 127);
		}
	}
	for (int slot = 0; slot < 4; slot++) {
		const int from = plan.files->slots[slot];
		if (from >= 0 && syscall(SYS_dup2, from, slot) != slot) {
			plan.error = errno;
			syscall(SYS_exit, 127);
		}
	}
	_CloseFrom(plan.passes ? 4 : 3);
	for (int number = 1; number < NSIG; number++) {
		if (number == SIGKILL || number == SIGSTOP)
			continue;
		const KernelSigaction standard {SIG_DFL, 0, nullptr, 0};
		(void)syscall(SYS_rt_sigaction, number, &standard, nullptr, sizeof(standard.mask));
	}
	const unsigned long none = 0;
	(void)syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, sizeof(none));
	(void)syscall(SYS_execve, plan.path, plan.argv, plan.environment);
	plan.error = errno != 0 ? errno : ENOEXEC;
	syscall(SYS_exit, 127);
	return 127;
}

// The child's stack: what its system calls need, with room to spare.
constexpr size_t kChildStackBytes = 64 * 1024;

} // namespace

int32_t StartChild(const ChildStart& start, int& error)
{
	error = 0;
	if (start.argv.empty() || start.argv[0].empty()) {
		error = ENOENT;
		return -1;
	}
	const std::string path = _ProgramPath(start.program.empty() ? start.argv[0] : start.program);
	if (path.empty()) {
		error = ENOENT;
		return -1;
	}
	std::vector<std::string> words = start.argv;
	std::vector<char*> argv;
	argv.reserve(words.size() + 1);
	for (std::string& word : words)
		argv.push_back(word.data());
	argv.push_back(nullptr);

	ChildFiles files;
	if (!files.Take(0, start.input) || !files.Take(1, start.output)
	    || !files.Take(2, start.errors) || (start.passed >= 0 && !files.Take(3, start.passed))) {
		error = errno != 0 ? errno : EBADF;
		return -1;
	}
	void* stack = mmap(nullptr, kChildStackBytes, PROT_READ | PROT_WRITE,
	    MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
	if (stack == MAP_FAILED) {
		error = errno;
		return -1;
	}
	ChildPlan plan;
	plan.path = path.c_str();
	plan.argv = argv.data();
	plan.environment = environ;
	plan.files = &files;
	plan.passes = start.passed >= 0;
	plan.tied = start.tied;
	plan.parent = getpid();
	pid_t pid = -1;
	int cloneError = 0;
	LastingThread::Run([&] {
		// Blocked here too for the rare start on the calling thread: no handler of ours may run in
		// the child.
		sigset_t all;
		sigset_t before;
		sigfillset(&all);
		(void)pthread_sigmask(SIG_SETMASK, &all, &before);
		// The stack grows down on every machine this builds for.
		pid = clone(&_BecomeChild, static_cast<char*>(stack) + kChildStackBytes,
		    CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
		cloneError = errno;
		(void)pthread_sigmask(SIG_SETMASK, &before, nullptr);
	});
	(void)munmap(stack, kChildStackBytes);
	if (pid < 0) {
		error = cloneError;
		return -1;
	}
	if (plan.error != 0) {
		// It could not execute the program and has ended: reaped here.
		int status = 0;
		while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
		}
		error = plan.error;
		return -1;
	}
	return int32_t(pid);
}

} // namespace vdp
