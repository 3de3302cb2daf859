#pragma once

// Runs one test of this program again in a child process into which clock_jump.cpp is loaded:
// its monotonic clocks jump an hour ahead once the file mark exists, standing for a long wait
// without one. The child's exit code (0 when the test passed), or vdp's code for a child that
// did not end within two minutes (it is killed). The test program's target gets KOVO_CLOCK_JUMP,
// the path of the library, from its CMake file.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/process/vdp_process.h"

inline int RunTestUnderClockJump(const std::string& test, const std::string& mark)
{
	std::string self(4096, '\0');
	const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
	if (length <= 0)
		return vdp::kProgramNotStarted;
	self.resize(static_cast<size_t>(length));
	ScopedEnvironment jump("KOVO_TEST_CLOCK_JUMP", mark);
	ScopedEnvironment preload("LD_PRELOAD", KOVO_CLOCK_JUMP);
	// In sanitizer builds the jumping clock comes before the sanitizer's own library.
	const char* sanitizer = std::getenv("ASAN_OPTIONS");
	ScopedEnvironment asanOptions("ASAN_OPTIONS",
	    std::string(sanitizer != nullptr ? sanitizer : "") + ":verify_asan_link_order=0");
	return vdp::RunProgramWithin(
	    {self, "--gtest_filter=" + test, "--gtest_also_run_disabled_tests"}, 120000);
}
