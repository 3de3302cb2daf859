#pragma once

// A test that cannot run for want of something scripts/install-deps installs (a tool, a font,
// Mesa's OpenGL, the X display scripts/test starts) skips where it may be missing, and fails under
// scripts/test, which sets KOVO_TEST_REQUIRE_TOOLS: there everything is installed, and a skip
// would let a green run hide that the test never ran. What no package brings (rights a superuser
// has anyway, a second file system) stays a plain GTEST_SKIP.
//
//   if (!TestToolInstalled("xdotool"))
//       KOVO_SKIP_MISSING() << "xdotool is not installed (scripts/install-deps test)";

#include <cstdlib>

#include <gtest/gtest.h>

namespace kovo_test {

inline bool MissingIsFailure()
{
	const char* value = std::getenv("KOVO_TEST_REQUIRE_TOOLS");
	return value != nullptr && value[0] != '\0';
}

// What goes before the test's own message: why a skip became a failure.
inline const char* MissingNote()
{
	return MissingIsFailure()
	    ? "KOVO_TEST_REQUIRE_TOOLS is set (scripts/test): what the test needs must be here"
	    : "";
}

inline ::testing::TestPartResult::Type MissingResult()
{
	return MissingIsFailure() ? ::testing::TestPartResult::kFatalFailure
	                          : ::testing::TestPartResult::kSkip;
}

} // namespace kovo_test

// Returns from the function, as GTEST_SKIP() does, with the message streamed after it.
#define KOVO_SKIP_MISSING()                                                                        \
	return GTEST_MESSAGE_(::kovo_test::MissingNote(), ::kovo_test::MissingResult())
