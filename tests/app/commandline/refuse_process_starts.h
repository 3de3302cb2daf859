#pragma once

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "hostile_render.h"

// Makes this process (and what it executes) fail to start processes as at a process limit: fork,
// vfork and clone without a shared address space fail with EAGAIN. Threads still start, and so do
// vfork-style spawns (posix_spawn) unless refuseSpawns. For a forked child before it executes the
// program under test; false when the filter could not be installed.
inline bool RefuseProcessStarts(bool refuseSpawns)
{
	sock_filter filter[] = {
	    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
	    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
	    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
	    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
	    // clone3 passes its flags in memory a filter cannot read: callers fall back to clone.
	    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
	    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
	    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fork, 0, 1),
	    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
	    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_vfork, 0, 1),
	    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
	    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 5),
	    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
	    BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_VM, 0, 2),
	    // A shared address space: a thread, or (refused with refuseSpawns) a vfork-style spawn.
	    BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, refuseSpawns ? uint32_t(CLONE_VFORK) : 0u, 1, 0),
	    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
	    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
	    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
	};
	sock_fprog program {static_cast<unsigned short>(std::size(filter)), filter};
	return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
	    && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Starts the program's words in a child whose output goes to the log; with refuse, the child
// cannot fork (RefuseProcessStarts with noSpawns). Its id, or -1.
inline pid_t StartWithOutputIn(
    std::vector<std::string> words, const std::string& log, bool refuse, bool noSpawns = false)
{
	std::vector<char*> argv;
	for (std::string& word : words)
		argv.push_back(word.data());
	argv.push_back(nullptr);
	std::fflush(nullptr);
	const pid_t child = fork();
	if (child == 0) {
		const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		if (output < 0)
			_exit(120);
		dup2(output, 1);
		dup2(output, 2);
		if (refuse && !RefuseProcessStarts(noSpawns))
			_exit(121);
		execv(argv[0], argv.data());
		_exit(122);
	}
	return child;
}

// Renders frames 1 to lastFrame of the document as RenderHostile does, in a process that cannot
// fork: fork and clone without a shared address space fail as at a process limit (threads and
// vfork-style spawns still start). With noSpawns, vfork-style spawns fail too: no process at all
// can be started, only threads.
inline HostileRun RenderWithoutForks(const std::string& document, const TempFolder& folder,
    bool noSpawns = false, int32_t lastFrame = 1)
{
	const std::string out = folder.File("frames");
	const std::string log = folder.File("render.log");
	std::filesystem::create_directories(out);
	const pid_t child
	    = StartWithOutputIn(HostileRenderWords(document, out, lastFrame), log, true, noSpawns);
	if (child < 0)
		return HostileRun();
	return WaitForHostileRender(child, log);
}
