#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Work that a library may never finish (a decoder that spins on a hostile file, or allocates
// without end) run in a child forked from this process, without exec: the child runs the very
// code the parent would run, and the parent waits for it within bounds of processor time, wall
// time and memory, then goes on knowing how the work ended.
namespace vdp {

// What the work itself answers, in the child.
enum class ChildVerdict {
	kDone,
	kFailed,
	kOutOfMemory,
};

// How the child ended, as the parent saw it.
enum class ChildEnd {
	// The work answered kDone.
	kDone,
	// The work answered kFailed.
	kFailed,
	// The child spent its processor time, or its wall time, without telling of progress, and
	// was ended.
	kOvertime,
	// The work ran out of the child's memory bound (an allocation failed).
	kOutOfMemory,
	// The child ended by a signal of its own (a crash) or without an answer.
	kCrashed,
	// No child could be started (no pipe, no fork).
	kNotStarted,
};

struct ChildBounds {
	// Processor seconds the child may spend between two progress reports (whole seconds: the
	// kernel counts the limit so).
	int32_t cpuSecondsWithoutProgress = 5;
	// Wall-clock milliseconds between two progress reports, for a child stuck without spending
	// processor time; it is longer, so a loaded machine does not end a child that is working.
	int64_t wallMillisecondsWithoutProgress = 25000;
	// Bytes of address space the child may map beyond what the process had when it forked;
	// 0 for no bound.
	uint64_t extraAddressSpace = uint64_t(1) << 30;
	// When set, the child closes every descriptor above standard error except its own pipe and
	// keptDescriptors, so that it holds none of the program's locks, sockets or files.
	bool closeOtherDescriptors = false;
	std::vector<int> keptDescriptors;
};

// Handed to the work in the child: each Tell says the work moved on, which gives it a new
// allowance of processor and wall time.
class ChildProgress {
public:
	explicit ChildProgress(int descriptor, int32_t cpuSeconds)
	    : fDescriptor(descriptor)
	    , fCpuSeconds(cpuSeconds)
	{
	}
	void Tell();
	// Lets the child map bytes more than its address-space bound allowed so far (memory the
	// work knows it needs, such as the result it hands back); nothing without a bound.
	void AllowMoreAddressSpace(uint64_t bytes);

private:
	int fDescriptor;
	int32_t fCpuSeconds;
};

struct ChildOutcome {
	ChildEnd end = ChildEnd::kNotStarted;
	// The signal that ended the child: SIGXCPU for one past its processor time, SIGKILL for one
	// ended at the wall bound, the crash's signal; else 0.
	int signal = 0;
};

// Forks, runs work in the child and waits for it within the bounds; the child is always reaped
// (waitpid on its own pid only) before this returns. The verdict is the child's exit status; its
// pipe carries progress only. The child is killed when the thread that forked it ends (the
// program died), and when the parent can no longer watch it (kOvertime, SIGKILL). In the child
// no exit handler runs and no stdio buffer is flushed: it leaves with _exit. Safe to call from
// several threads at once.
[[nodiscard]] ChildOutcome RunInBoundedChild(
    const std::function<ChildVerdict(ChildProgress&)>& work, const ChildBounds& bounds = {});

} // namespace vdp
