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
#include <sys/wait.h>
#include <unistd.h>

#include "vd_platform/process/vdp_spawn.h"

namespace vdp {

namespace {

// Starts the child with stdin from /dev/null, stdout to outputFd and stderr to errorFd when
// they are not -1 (else /dev/null when quiet, else ours): its process id, or -1. A child the
// program waits for is tied to it; one left to run on its own is not.
pid_t _Spawn(const std::vector<std::string>& argv, int outputFd, int errorFd, bool quiet = false,
    bool tied = true)
{
	ChildStart start;
	start.argv = argv;
	start.tied = tied;
	const int unset = quiet ? kChildNull : kChildInherits;
	start.output = outputFd != -1 ? outputFd : unset;
	start.errors = errorFd != -1 ? errorFd : unset;
	int error = 0;
	return pid_t(StartChild(start, error));
}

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

	const pid_t pid = _Spawn(argv, pipeFds[1], errorFile != nullptr ? fileno(errorFile) : -1);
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
	const pid_t pid = _Spawn(argv, -1, -1);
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
	const pid_t pid = _Spawn(argv, -1, -1, quiet, false);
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
