// Loaded into a test program (LD_PRELOAD) to stand for a long wait without one: the monotonic
// clocks jump an hour ahead once the file named by KOVO_TEST_CLOCK_JUMP exists, so that code
// timing something from before the jump sees an hour gone. Other clocks are left alone.
#include <cstdlib>
#include <ctime>

#include <dlfcn.h>
#include <unistd.h>

namespace {

constexpr time_t kJumpSeconds = 60 * 60;

bool Jumped()
{
	const char* mark = std::getenv("KOVO_TEST_CLOCK_JUMP");
	return mark != nullptr && access(mark, F_OK) == 0;
}

} // namespace

extern "C" int clock_gettime(clockid_t clock, struct timespec* now) noexcept
{
	using ClockGettime = int (*)(clockid_t, struct timespec*);
	static const ClockGettime real
	    = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
	const int result = real(clock, now);
	if (result == 0
	    && (clock == CLOCK_MONOTONIC || clock == CLOCK_MONOTONIC_RAW
	        || clock == CLOCK_MONOTONIC_COARSE || clock == CLOCK_BOOTTIME)
	    && Jumped())
		now->tv_sec += kJumpSeconds;
	return result;
}
