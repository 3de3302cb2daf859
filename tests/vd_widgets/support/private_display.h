#pragma once

// Programs a test starts that must not outlive it (an X server, a window manager, the program
// under test): each is made to die with the test process however that ends (a failed
// assertion, a crash, CTest killing it at its time limit), and a display of the test's own,
// Xvfb with a window manager on it (openbox or fluxbox) or without one.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Whether the program is found in PATH.
inline bool TestToolInstalled(const char* name)
{
	const char* path = std::getenv("PATH");
	std::string folders = path != nullptr ? path : "";
	size_t start = 0;
	while (start <= folders.size()) {
		const size_t end = std::min(folders.find(':', start), folders.size());
		const std::string folder = folders.substr(start, end - start);
		if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
			return true;
		start = end + 1;
	}
	return false;
}

// A child of the process running the program of that name (a chooser a program started), not
// yet ended; 0 for none.
inline pid_t RunningChildNamed(pid_t parent, const std::string& name)
{
	pid_t found = 0;
	DIR* processes = opendir("/proc");
	if (processes == nullptr)
		return 0;
	while (dirent* entry = readdir(processes)) {
		const pid_t pid = pid_t(std::atoi(entry->d_name));
		if (pid <= 0)
			continue;
		const std::string path = "/proc/" + std::string(entry->d_name) + "/stat";
		FILE* file = std::fopen(path.c_str(), "r");
		if (file == nullptr)
			continue;
		char line[512] = {};
		const bool read = std::fgets(line, sizeof(line), file) != nullptr;
		std::fclose(file);
		// "pid (name) state ppid ..."
		const char* open = std::strchr(line, '(');
		const char* close = std::strrchr(line, ')');
		if (!read || open == nullptr || close == nullptr || close[1] == '\0')
			continue;
		char state = 0;
		int parentPid = 0;
		if (std::sscanf(close + 2, "%c %d", &state, &parentPid) == 2 && parentPid == parent
		    && std::string(open + 1, close) == name && state != 'Z')
			found = pid;
	}
	closedir(processes);
	return found;
}

// What a child a test starts gets.
struct TestChildOptions {
	// Changes to this process's environment: a name without a value, or an empty one, is left
	// out.
	std::map<std::string, std::optional<std::string>> environment;
	// Files for descriptors 1 and 2; /dev/null when empty.
	std::string out;
	std::string err;
	// A descriptor of this process that the child gets as its descriptor 3; -1 for none.
	int third = -1;
	// Looked up in PATH when the first word has no slash.
	bool searchPath = true;
};

// Starts a child that dies with the test: the kernel sends it SIGKILL when the test's thread
// that started it ends, however it ends (a crash, CTest killing it at its time limit), so that
// nothing is left running. The child leads a process group of its own. Its id; 0 when it could
// not start.
inline pid_t SpawnDyingWithTest(const std::vector<std::string>& words, const TestChildOptions& options)
{
	if (words.empty())
		return 0;
	// Everything the child needs is made before the fork: after it, in a process that has other
	// threads, only calls that take no lock are safe.
	std::vector<std::string> argvWords = words;
	std::vector<char*> argv;
	for (std::string& word : argvWords)
		argv.push_back(word.data());
	argv.push_back(nullptr);
	std::vector<std::string> entries;
	for (char** entry = environ; *entry != nullptr; entry++) {
		const std::string text(*entry);
		if (options.environment.count(text.substr(0, text.find('='))) == 0)
			entries.push_back(text);
	}
	for (const auto& [name, value] : options.environment) {
		if (value.has_value() && !value->empty())
			entries.push_back(name + "=" + *value);
	}
	std::vector<char*> envp;
	for (std::string& entry : entries)
		envp.push_back(entry.data());
	envp.push_back(nullptr);
	std::vector<std::string> candidates;
	if (!options.searchPath || words[0].find('/') != std::string::npos) {
		candidates.push_back(words[0]);
	} else {
		const char* path = std::getenv("PATH");
		const std::string all = path != nullptr ? path : "/usr/bin:/bin";
		size_t start = 0;
		while (start <= all.size()) {
			const size_t end = std::min(all.find(':', start), all.size());
			if (end > start)
				candidates.push_back(all.substr(start, end - start) + "/" + words[0]);
			start = end + 1;
		}
	}
	const std::string out = options.out.empty() ? "/dev/null" : options.out;
	const std::string err = options.err.empty() ? "/dev/null" : options.err;
	const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
	const int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	const int errors = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	const pid_t parent = getpid();
	const pid_t child = (input < 0 || output < 0 || errors < 0) ? -1 : fork();
	if (child == 0) {
		(void)prctl(PR_SET_PDEATHSIG, SIGKILL);
		// A test that died before the line above leaves the child orphaned: it goes at once.
		if (getppid() != parent)
			_exit(127);
		(void)setpgid(0, 0);
		if (options.third >= 0 && dup2(options.third, 3) != 3)
			_exit(127);
		if (dup2(input, 0) != 0 || dup2(output, 1) != 1 || dup2(errors, 2) != 2)
			_exit(127);
		for (const std::string& candidate : candidates)
			execve(candidate.c_str(), argv.data(), envp.data());
		_exit(127);
	}
	for (int descriptor : {input, output, errors}) {
		if (descriptor >= 0)
			close(descriptor);
	}
	return child > 0 ? child : 0;
}

// A child started with SpawnDyingWithTest; destroying the object ends the child too.
class TestChild {
public:
	using Options = TestChildOptions;

	TestChild() = default;
	TestChild(const TestChild&) = delete;
	TestChild& operator=(const TestChild&) = delete;
	~TestChild() { Kill(); }

	bool Start(const std::vector<std::string>& words, const Options& options)
	{
		Kill();
		fPid = SpawnDyingWithTest(words, options);
		fStatus.reset();
		return fPid != 0;
	}

	pid_t Pid() const { return fPid; }

	// The exit status once the child ends within the time; nothing when it still runs.
	std::optional<int> WaitFor(std::chrono::milliseconds limit)
	{
		if (fPid == 0)
			return fStatus;
		const auto end = std::chrono::steady_clock::now() + limit;
		for (;;) {
			int status = 0;
			const pid_t done = waitpid(fPid, &status, WNOHANG);
			if (done == fPid) {
				fPid = 0;
				fStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
				return fStatus;
			}
			if (done < 0 || std::chrono::steady_clock::now() >= end)
				return done < 0 ? std::optional<int>(-1) : std::nullopt;
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
	}

	bool Running()
	{
		return fPid != 0 && !WaitFor(std::chrono::milliseconds(0)).has_value();
	}

	// Asks the child to end, then ends it.
	void Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(3000))
	{
		if (fPid == 0)
			return;
		(void)kill(fPid, SIGTERM);
		if (!WaitFor(grace).has_value())
			Kill();
	}

	void Kill()
	{
		if (fPid == 0)
			return;
		(void)kill(fPid, SIGKILL);
		int status = 0;
		(void)waitpid(fPid, &status, 0);
		fPid = 0;
		fStatus = -1;
	}

private:
	pid_t fPid = 0;
	std::optional<int> fStatus;
};

// The window manager on a display of a test's own.
enum class TestWindowManager {
	kNone,
	kOpenbox,
	kFluxbox,
};

// An X display of the test's own: Xvfb on a free display number, and a window manager on it when
// asked for. Nothing else draws on it or takes its keys, whatever else the machine runs.
class PrivateDisplay {
public:
	PrivateDisplay() = default;
	PrivateDisplay(const PrivateDisplay&) = delete;
	PrivateDisplay& operator=(const PrivateDisplay&) = delete;
	~PrivateDisplay() { Stop(); }

	// Why the display cannot be had here (a tool missing, a server that did not start); empty
	// once it runs. The caller waits, on a connection of its own, until the manager frames
	// windows (xtest::WaitUntilWindowManagerFrames): before that a window mapped may never appear.
	std::string Start(bool windowManager, const char* screen = "1280x1024x24")
	{
		return Start(windowManager ? TestWindowManager::kOpenbox : TestWindowManager::kNone, screen);
	}

	std::string Start(TestWindowManager manager, const char* screen = "1280x1024x24")
	{
		Stop();
		const char* managerTool = manager == TestWindowManager::kOpenbox ? "openbox"
		    : manager == TestWindowManager::kFluxbox                   ? "fluxbox"
		                                                               : nullptr;
		for (const char* tool : {"Xvfb", managerTool}) {
			if (tool != nullptr && !TestToolInstalled(tool))
				return std::string(tool) + " is not installed (scripts/install-deps test)";
		}
		// Xvfb picks a free display number and writes it to the pipe.
		int ends[2];
		if (pipe2(ends, O_CLOEXEC) != 0)
			return "no pipe";
		TestChild::Options options;
		options.third = ends[1];
		const bool started = fServer.Start(
		    {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"}, options);
		close(ends[1]);
		// A server that neither writes it nor ends (the pipe then closes) is not waited for
		// beyond a minute.
		std::string number;
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		for (char c = 0; started && c != '\n';) {
			const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
			    end - std::chrono::steady_clock::now());
			pollfd readable {ends[0], POLLIN, 0};
			int ready = 0;
			do {
				ready = left.count() > 0 ? poll(&readable, 1, int(left.count())) : 0;
			} while (ready < 0 && errno == EINTR);
			if (ready <= 0 || read(ends[0], &c, 1) != 1) {
				number.clear();
				break;
			}
			if (c != '\n')
				number += c;
		}
		close(ends[0]);
		if (number.empty()) {
			fServer.Kill();
			return "Xvfb did not start";
		}
		fName = ":" + number;
		fManagerKind = manager;
		const std::string failed = _StartManager();
		if (!failed.empty()) {
			Stop();
			return failed;
		}
		return std::string();
	}

	void Stop()
	{
		fManager.Stop();
		fServer.Stop();
		fName.clear();
		if (!fManagerHome.empty()) {
			std::error_code ignored;
			std::filesystem::remove_all(fManagerHome, ignored);
			fManagerHome.clear();
		}
	}

	// Ends the window manager as a crash does (SIGKILL): the windows it framed stay on the
	// display, back on its root.
	void KillManager() { fManager.Kill(); }
	// Starts the display's window manager again once it was killed; why it could not, empty once
	// it runs. The caller waits until it frames windows, as after Start.
	std::string RestartManager()
	{
		fManager.Kill();
		return _StartManager();
	}

	// ":N"; empty when not started.
	const std::string& Name() const { return fName; }
	bool HasManager() { return fManager.Running(); }
	// The window manager's process; 0 without one.
	pid_t ManagerPid() const { return fManager.Pid(); }

private:
	std::string _StartManager()
	{
		if (fManagerKind == TestWindowManager::kNone)
			return std::string();
		TestChild::Options options;
		options.environment["DISPLAY"] = fName;
		std::vector<std::string> words = {"openbox", "--sm-disable"};
		if (fManagerKind == TestWindowManager::kFluxbox) {
			// fluxbox writes its settings into the home folder at its first start: one of the
			// display's own, gone with it.
			if (fManagerHome.empty()) {
				std::string home
				    = (std::filesystem::temp_directory_path() / "kovo-wm-XXXXXX").string();
				if (mkdtemp(home.data()) == nullptr)
					return "no folder for fluxbox";
				fManagerHome = home;
				// Its style's wallpaper fails to set on Xvfb, and the message saying so would
				// stand in the middle of the screen over the windows tested: no wallpaper.
				std::error_code failed;
				std::filesystem::create_directory(home + "/.fluxbox", failed);
				if (std::FILE* overlay = std::fopen((home + "/.fluxbox/overlay").c_str(), "w")) {
					std::fputs("background: none\n", overlay);
					std::fclose(overlay);
				}
			}
			options.environment["HOME"] = fManagerHome;
			words = {"fluxbox"};
		}
		if (!fManager.Start(words, options))
			return words.front() + " did not start";
		return std::string();
	}

	TestChild fServer;
	TestChild fManager;
	TestWindowManager fManagerKind = TestWindowManager::kNone;
	std::string fName;
	// The home folder of the manager's own; empty for none.
	std::string fManagerHome;
};
