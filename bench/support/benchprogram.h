#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

extern char** environ;

// What runs of a program cost: the processor seconds of the program and of the children it
// waited for, summed over the runs, and the largest peak resident memory of one run. The peak
// counts that of the process the program was started from, so a benchmark keeps its own small.
struct ProgramCost {
	double cpuSeconds = 0.0;
	double peakMib = 0.0;
};

// Runs the words (the program's path first) with its output thrown away, the settings added to
// its environment, and adds what it cost; false when it did not start or did not end with 0.
inline bool RunMeasuredProgram(const std::vector<std::string>& words, ProgramCost& cost,
    const std::vector<std::string>& settings = {})
{
	std::vector<char*> envp;
	for (char** entry = environ; *entry != nullptr; entry++)
		envp.push_back(*entry);
	for (const std::string& setting : settings)
		envp.push_back(const_cast<char*>(setting.c_str()));
	envp.push_back(nullptr);
	std::vector<char*> argv;
	for (const std::string& word : words)
		argv.push_back(const_cast<char*>(word.c_str()));
	argv.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	pid_t child = 0;
	const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
	posix_spawn_file_actions_destroy(&actions);
	if (spawned != 0)
		return false;
	int status = 0;
	rusage usage {};
	if (wait4(child, &status, 0, &usage) != child)
		return false;
	cost.cpuSeconds += double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6
	    + double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
	cost.peakMib = std::max(cost.peakMib, double(usage.ru_maxrss) / 1024.0);
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
