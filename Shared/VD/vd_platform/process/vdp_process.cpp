#include "vd_platform/process/vdp_process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vdp {

namespace {

// posix_spawn's file actions and attributes, released on every path out.
class SpawnSetup {
public:
	SpawnSetup()
	{
		fActionsOk = posix_spawn_file_actions_init(&fActions) == 0;
		fAttrOk = posix_spawnattr_init(&fAttr) == 0;
	}
	~SpawnSetup()
	{
		if (fActionsOk)
			posix_spawn_file_actions_destroy(&fActions);
		if (fAttrOk)
			posix_spawnattr_destroy(&fAttr);
	}
	SpawnSetup(const SpawnSetup&) = delete;
	SpawnSetup& operator=(const SpawnSetup&) = delete;

	// Standard output and error to /dev/null, in place of what Prepare would give them.
	void SetQuiet() { fQuiet = true; }

	// stdin from /dev/null, stdout to outputFd when it is not -1, nothing else inherited,
	// signal dispositions and mask back to their defaults.
	bool Prepare(int outputFd, int errorFd = -1)
	{
		if (!fActionsOk || !fAttrOk)
			return false;
		if (posix_spawn_file_actions_addopen(&fActions, 0, "/dev/null", O_RDONLY, 0) != 0)
			return false;
		if (outputFd != -1 && posix_spawn_file_actions_adddup2(&fActions, outputFd, 1) != 0)
			return false;
		if (errorFd != -1 && posix_spawn_file_actions_adddup2(&fActions, errorFd, 2) != 0)
			return false;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
		if (posix_spawn_file_actions_addclosefrom_np(&fActions, 3) != 0)
			return false;
#endif
		if (fQuiet
		    && (posix_spawn_file_actions_addopen(&fActions, 1, "/dev/null", O_WRONLY, 0) != 0
		        || posix_spawn_file_actions_addopen(&fActions, 2, "/dev/null", O_WRONLY, 0) != 0))
			return false;
		sigset_t all;
		sigset_t none;
		sigfillset(&all);
		sigemptyset(&none);
		if (posix_spawnattr_setsigdefault(&fAttr, &all) != 0
		    || posix_spawnattr_setsigmask(&fAttr, &none) != 0
		    || posix_spawnattr_setflags(&fAttr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK)
		        != 0)
			return false;
		return true;
	}

	// The child's process id, or -1 when it could not be started (exec failures included:
	// glibc reports them through posix_spawn's result).
	pid_t Spawn(const std::vector<std::string>& argv)
	{
		std::vector<char*> args;
		args.reserve(argv.size() + 1);
		for (const std::string& arg : argv)
			args.push_back(const_cast<char*>(arg.c_str()));
		args.push_back(nullptr);

		const char* program = argv[0].c_str();
		pid_t pid = -1;
		int result = std::strchr(program, '/') != nullptr
		    ? posix_spawn(&pid, program, &fActions, &fAttr, args.data(), environ)
		    : posix_spawnp(&pid, program, &fActions, &fAttr, args.data(), environ);
		return result == 0 ? pid : -1;
	}

private:
	posix_spawn_file_actions_t fActions;
	posix_spawnattr_t fAttr;
	bool fActionsOk = false;
	bool fAttrOk = false;
	bool fQuiet = false;
};

int _WaitForExit(pid_t pid)
{
	int status = 0;
	while (waitpid(pid, &status, 0) == -1) {
		if (errno != EINTR)
			return kProgramNotStarted;
	}
	if (WIFEXITED(status))
		return WEXITSTATUS(status);
	if (WIFSIGNALED(status))
		return 128 + WTERMSIG(status);
	return kProgramNotStarted;
}

int _Run(const std::vector<std::string>& argv, std::string* output, size_t maxOutput,
    std::string* errors = nullptr, const std::function<void(int32_t pid)>* started = nullptr)
{
	if (argv.empty() || argv[0].empty())
		return kProgramNotStarted;

	// The standard error goes to an unnamed file, read after the end: no second pipe to drain.
	FILE* errorFile = nullptr;
	if (errors != nullptr) {
		errors->clear();
		errorFile = std::tmpfile();
		if (errorFile == nullptr)
			return kProgramNotStarted;
	}
	struct ErrorFileCloser {
		FILE* file;
		~ErrorFileCloser()
		{
			if (file != nullptr)
				std::fclose(file);
		}
	} errorCloser {errorFile};

	int pipeFds[2] = {-1, -1};
	if (output != nullptr) {
		output->clear();
		if (pipe2(pipeFds, O_CLOEXEC) != 0)
			return kProgramNotStarted;
	}

	pid_t pid = -1;
	{
		SpawnSetup setup;
		if (setup.Prepare(pipeFds[1], errorFile != nullptr ? fileno(errorFile) : -1))
			pid = setup.Spawn(argv);
	}
	if (pipeFds[1] != -1)
		close(pipeFds[1]);
	if (pid == -1) {
		if (pipeFds[0] != -1)
			close(pipeFds[0]);
		return kProgramNotStarted;
	}
	if (started != nullptr && *started)
		(*started)(int32_t(pid));

	if (output != nullptr) {
		char chunk[4096];
		for (;;) {
			ssize_t got = read(pipeFds[0], chunk, sizeof(chunk));
			if (got == -1 && errno == EINTR)
				continue;
			if (got <= 0)
				break;
			size_t room = maxOutput - std::min(maxOutput, output->size());
			output->append(chunk, std::min(room, size_t(got)));
		}
		close(pipeFds[0]);
	}
	const int code = _WaitForExit(pid);
	if (errorFile != nullptr) {
		std::rewind(errorFile);
		char chunk[4096];
		size_t got = 0;
		while ((got = std::fread(chunk, 1, sizeof(chunk), errorFile)) > 0) {
			const size_t room = maxOutput - std::min(maxOutput, errors->size());
			errors->append(chunk, std::min(room, got));
		}
	}
	return code;
}

} // namespace

int RunProgram(const std::vector<std::string>& argv)
{
	return _Run(argv, nullptr, 0);
}

int RunProgramWithOutput(
    const std::vector<std::string>& argv, std::string& output, size_t maxOutput)
{
	return _Run(argv, &output, maxOutput);
}

int RunProgramWithOutput(const std::vector<std::string>& argv, std::string& output,
    std::string& errors, size_t maxOutput)
{
	return _Run(argv, &output, maxOutput, &errors);
}

int RunProgramWithOutput(const std::vector<std::string>& argv, std::string& output,
    std::string& errors, const std::function<void(int32_t pid)>& started, size_t maxOutput)
{
	return _Run(argv, &output, maxOutput, &errors, &started);
}

int RunProgramWithin(const std::vector<std::string>& argv, int64_t milliseconds)
{
	if (argv.empty() || argv[0].empty())
		return kProgramNotStarted;
	pid_t pid = -1;
	{
		SpawnSetup setup;
		if (setup.Prepare(-1))
			pid = setup.Spawn(argv);
	}
	if (pid == -1)
		return kProgramNotStarted;
	const auto deadline = std::chrono::steady_clock::now()
	    + std::chrono::milliseconds(std::max<int64_t>(0, milliseconds));
	for (;;) {
		int status = 0;
		const pid_t ended = waitpid(pid, &status, WNOHANG);
		if (ended == pid) {
			if (WIFEXITED(status))
				return WEXITSTATUS(status);
			if (WIFSIGNALED(status))
				return 128 + WTERMSIG(status);
			return kProgramNotStarted;
		}
		if (ended == -1 && errno != EINTR)
			return kProgramNotStarted;
		if (std::chrono::steady_clock::now() >= deadline)
			break;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	(void)kill(pid, SIGKILL);
	(void)_WaitForExit(pid);
	return kProgramTimedOut;
}

namespace {

std::mutex& StarterLock()
{
	static std::mutex lock;
	return lock;
}

ProgramStarter& Starter()
{
	static ProgramStarter starter;
	return starter;
}

} // namespace

void SetProgramStarter(ProgramStarter starter)
{
	std::lock_guard<std::mutex> guard(StarterLock());
	Starter() = std::move(starter);
}

namespace {

bool _StartProgram(
    const std::vector<std::string>& argv, bool quiet, std::function<void(int exitCode)> ended)
{
	if (argv.empty() || argv[0].empty())
		return false;
	ProgramStarter starter;
	{
		std::lock_guard<std::mutex> guard(StarterLock());
		starter = Starter();
	}
	if (starter)
		return starter(argv);
	pid_t pid = -1;
	{
		SpawnSetup setup;
		if (quiet)
			setup.SetQuiet();
		if (setup.Prepare(-1))
			pid = setup.Spawn(argv);
	}
	if (pid == -1)
		return false;
	auto reap = [pid, ended = std::move(ended)] {
		const int code = _WaitForExit(pid);
		if (ended)
			ended(code);
	};
	try {
		std::thread(reap).detach();
	} catch (const std::system_error&) {
		// No thread for the reaper: wait here rather than leave a zombie.
		reap();
	}
	return true;
}

} // namespace

bool StartProgram(const std::vector<std::string>& argv)
{
	return _StartProgram(argv, false, nullptr);
}

bool StartProgramQuietly(const std::vector<std::string>& argv)
{
	return _StartProgram(argv, true, nullptr);
}

bool StartProgramQuietly(
    const std::vector<std::string>& argv, std::function<void(int exitCode)> ended)
{
	return _StartProgram(argv, true, std::move(ended));
}

} // namespace vdp
