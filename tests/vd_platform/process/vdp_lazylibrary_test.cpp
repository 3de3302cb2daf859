// Libraries loaded on their first call: nothing before, the real function after, and a clear end
// when the installation lacks one.

#include "vd_platform/process/vdp_lazylibrary.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

// A library the platform layer never links, so only the lazy set can bring it in.
constexpr const char* kLazyLibraryTestSoname = "libpotrace.so.0";

TEST(LazyLibraries, LoadsOnTheFirstLookupAndFindsNamesInAnyOfItsLibraries)
{
	vdp::LazyLibraries libraries({"libm.so.6", kLazyLibraryTestSoname});
	EXPECT_FALSE(libraries.Loaded());
	EXPECT_EQ(dlopen(kLazyLibraryTestSoname, RTLD_NOW | RTLD_NOLOAD), nullptr);

	using Version = const char* (*)();
	auto version = reinterpret_cast<Version>(libraries.Symbol("potrace_version"));
	ASSERT_NE(version, nullptr);
	EXPECT_TRUE(libraries.Loaded());
	EXPECT_NE(std::string(version()).find("potrace"), std::string::npos);
	using Cosine = double (*)(double);
	auto cosine = reinterpret_cast<Cosine>(libraries.Symbol("cos"));
	ASSERT_NE(cosine, nullptr);
	EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
}

TEST(LazyLibrariesDeathTest, AMissingLibraryOrNameEndsWithAMessageNamingIt)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH(
	    {
		    vdp::LazyLibraries libraries({"libkovo-not-installed.so.9"});
		    (void)libraries.Symbol("anything");
	    },
	    "Kovo cannot load libkovo-not-installed.so.9");
	EXPECT_DEATH(
	    {
		    vdp::LazyLibraries libraries({"libm.so.6"});
		    (void)libraries.Symbol("kovo_no_such_function");
	    },
	    "Kovo cannot find kovo_no_such_function");
}

} // namespace
