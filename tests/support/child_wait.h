#pragma once

// Waiting for a child process without waiting for ever.
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

// Waits for the child to end until the moment given, with its status and what it used; a child
// still running then is killed and reaped, and false is answered.
inline bool WaitForChildUntil(
    pid_t child, std::chrono::steady_clock::time_point end, int& status, rusage& usage)
{
	pid_t ended = 0;
	while ((ended = wait4(child, &status, WNOHANG, &usage)) == 0
	    && std::chrono::steady_clock::now() < end)
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	if (ended == child)
		return true;
	kill(child, SIGKILL);
	(void)wait4(child, &status, 0, &usage);
	return false;
}

// Waits for the child to stop (SIGSTOP, or a stop it raised itself) until the moment given;
// false when it ended or still ran then. A stopped child is not reaped.
inline bool WaitForChildStopUntil(pid_t child, std::chrono::steady_clock::time_point end)
{
	int status = 0;
	pid_t seen = 0;
	while ((seen = waitpid(child, &status, WUNTRACED | WNOHANG)) == 0
	    && std::chrono::steady_clock::now() < end)
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	return seen == child && WIFSTOPPED(status);
}
