#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A helper program that stays: started once as posix_spawn starts one (never forked from this process,
// whose size would make every fork dear), it serves requests one at a time over a socket pair,
// each bounded in processor time and address space by the helper itself and in wall time by this
// process, which ends the helper when a request passes a bound. Files and memory cross as
// descriptors. The helper holds none of this process's descriptors, dies with it, and is reaped
// by it.
namespace vdp {

// How a request ended, as this process saw it.
enum class ServedEnd {
	// The helper answered.
	kAnswered,
	// The helper spent its processor time without telling of progress, and ended.
	kOvertimeCpu,
	// The helper went its wall time without telling of progress, and was ended.
	kOvertimeWall,
	// The helper ran out of its address-space bound, and ended.
	kOutOfMemory,
	// The helper ended by a signal (a crash, or ended from outside) or without an answer.
	kCrashed,
	// No helper could be started, or the request could not be handed to it (the helper may
	// have ended before it, by the signal then given).
	kNotStarted,
};

class ServedChild {
public:
	// Starts executable with arguments (the first is its name), its end of the socket as
	// descriptor kServedSocket, standard input and output on /dev/null and no other descriptor of
	// this process; the helper's last argument is this process's id, for it to check that its
	// parent is still there. Null when it cannot be started, why saying so.
	[[nodiscard]] static std::unique_ptr<ServedChild> Start(
	    const std::string& executable, const std::vector<std::string>& arguments, std::string& why);
	// Ends the helper and reaps it.
	~ServedChild();
	ServedChild(const ServedChild&) = delete;
	ServedChild& operator=(const ServedChild&) = delete;

	[[nodiscard]] pid_t Pid() const { return fPid; }
	// Whether it can take another request: it has not ended.
	[[nodiscard]] bool IsRunning() const { return fSocket >= 0; }

	// Hands request and descriptors to the helper and waits for its answer, every report of
	// progress giving wallMilliseconds more. Anything but kAnswered leaves the helper ended and
	// reaped; signal is then the signal that ended it, 0 when none or unknown.
	[[nodiscard]] ServedEnd Ask(const void* request, size_t bytes, const std::vector<int>& descriptors,
	    int64_t wallMilliseconds, std::vector<char>& answer, int& signal);

private:
	ServedChild(pid_t pid, int socket);
	// Ends the helper by SIGKILL when kill is set, waits for its end and gives its wait status;
	// false when it was taken from us.
	bool _End(bool kill, int& status);

	pid_t fPid;
	int fSocket;
};

// The helper's side.
namespace served {

// The helper's end of the socket.
constexpr int kSocket = 3;

// Makes this process a served helper: it dies with its parent (whose id is the last argument),
// holds no descriptor but the socket and standard streams, leaves on a processor-time or memory
// bound telling so, and writes no core. False when the parent is already gone.
[[nodiscard]] bool Begin(int argc, char** argv);
// The next request and the descriptors that came with it; false once the parent closed its end.
[[nodiscard]] bool Receive(std::vector<char>& request, std::vector<int>& descriptors);
// Bounds the coming work: processor seconds between two reports of progress, and address space
// beyond what the helper maps now (0 for none).
void BeginRequest(int32_t cpuSeconds, uint64_t memoryBytes);
// The work moved on: a new allowance of processor and wall time. Cheap enough to call per row.
void TellProgress();
// Lets the work map bytes more than its bound allowed so far (memory its result needs).
void AllowMoreMemory(uint64_t bytes);
// Lifts the request's bounds and hands its answer back.
void Answer(const void* answer, size_t bytes);
// Ends the helper, telling that memory ran out.
[[noreturn]] void LeaveOutOfMemory();

} // namespace served

} // namespace vdp
