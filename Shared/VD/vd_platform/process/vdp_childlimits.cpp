#include "vd_platform/process/vdp_childlimits.h"

#include <algorithm>
#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace vdp::limits {

namespace {

// Processor time the calling process has spent, in whole seconds rounded up.
rlim_t CpuSecondsSpent()
{
	rusage usage {};
	if (getrusage(RUSAGE_SELF, &usage) != 0)
		return 0;
	const uint64_t micros = uint64_t(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000
	    + uint64_t(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
	return rlim_t((micros + 999999) / 1000000);
}

// The soft limits the process had before it bounded itself: a bound never goes past them, and
// lifting one goes back to them.
struct Inherited {
	rlimit cpu {RLIM_INFINITY, RLIM_INFINITY};
	rlimit addressSpace {RLIM_INFINITY, RLIM_INFINITY};
	Inherited()
	{
		(void)getrlimit(RLIMIT_CPU, &cpu);
		(void)getrlimit(RLIMIT_AS, &addressSpace);
	}
};

const Inherited& InheritedLimits()
{
	static const Inherited sInherited;
	return sInherited;
}

void SetSoftLimit(int resource, rlim_t soft)
{
	rlimit limit {};
	if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == soft)
		return;
	limit.rlim_cur = soft;
	(void)setrlimit(resource, &limit);
}

// The smaller of two limits, RLIM_INFINITY being the largest.
rlim_t Lower(rlim_t a, rlim_t b)
{
	if (a == RLIM_INFINITY)
		return b;
	if (b == RLIM_INFINITY)
		return a;
	return std::min(a, b);
}

} // namespace

void RememberInheritedLimits()
{
	(void)InheritedLimits();
}

void AllowCpuSeconds(int32_t seconds)
{
	const rlim_t soft = CpuSecondsSpent() + rlim_t(seconds > 0 ? seconds : 1);
	SetSoftLimit(RLIMIT_CPU, Lower(soft, InheritedLimits().cpu.rlim_cur));
}

void LiftCpuLimit()
{
	SetSoftLimit(RLIMIT_CPU, InheritedLimits().cpu.rlim_cur);
}

uint64_t MappedBytes()
{
	const int file = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
	if (file < 0)
		return 0;
	char text[64];
	const ssize_t got = read(file, text, sizeof text - 1);
	close(file);
	if (got <= 0)
		return 0;
	uint64_t pages = 0;
	for (ssize_t i = 0; i < got && text[i] >= '0' && text[i] <= '9'; i++)
		pages = pages * 10 + uint64_t(text[i] - '0');
	return pages * uint64_t(sysconf(_SC_PAGESIZE));
}

void LimitAddressSpace(uint64_t extra)
{
	if (extra == 0)
		return;
	const uint64_t mapped = MappedBytes();
	if (mapped == 0)
		return;
	SetSoftLimit(RLIMIT_AS, Lower(rlim_t(mapped + extra), InheritedLimits().addressSpace.rlim_cur));
}

void AllowMoreAddressSpace(uint64_t bytes)
{
	rlimit limit {};
	if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
		return;
	rlim_t bound = limit.rlim_cur + rlim_t(bytes) < limit.rlim_cur ? RLIM_INFINITY
	                                                                : limit.rlim_cur + rlim_t(bytes);
	if (limit.rlim_max != RLIM_INFINITY && (bound == RLIM_INFINITY || bound > limit.rlim_max))
		bound = limit.rlim_max;
	limit.rlim_cur = bound;
	(void)setrlimit(RLIMIT_AS, &limit);
}

void LiftAddressSpaceLimit()
{
	SetSoftLimit(RLIMIT_AS, InheritedLimits().addressSpace.rlim_cur);
}

void ResetSignals()
{
	for (int number = 1; number < NSIG; number++) {
		if (number == SIGKILL || number == SIGSTOP)
			continue;
		struct sigaction current {};
		if (sigaction(number, nullptr, &current) != 0)
			continue;
		const bool handled = (current.sa_flags & SA_SIGINFO) != 0
		    || (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN);
		if (handled || number == SIGXCPU) {
			struct sigaction standard {};
			standard.sa_handler = SIG_DFL;
			sigemptyset(&standard.sa_mask);
			(void)sigaction(number, &standard, nullptr);
		}
	}
	struct sigaction ignore {};
	ignore.sa_handler = SIG_IGN;
	sigemptyset(&ignore.sa_mask);
	(void)sigaction(SIGPIPE, &ignore, nullptr);
	sigset_t none;
	sigemptyset(&none);
	(void)sigprocmask(SIG_SETMASK, &none, nullptr);
}

void NoCoreFiles()
{
	const rlimit noCore {0, 0};
	(void)setrlimit(RLIMIT_CORE, &noCore);
}

} // namespace vdp::limits
