// Runs every tests/lib_kovo/script/cases/*.lua as its own test, named after the file, in a fresh
// engine with pkg_kovo and a capturing console. A case fails on a failed expectation, an error
// and any console line it did not announce with expect_console.

#include <gtest/gtest.h>

#include <string>

#include "script/kovoscript_test_util.h"
#include "support/luacases.h"

namespace {

class KovoLuaCaseTest : public testing::TestWithParam<std::string> {};

TEST_P(KovoLuaCaseTest, Runs)
{
	KovoScriptHarness harness;
	RunLuaCase(harness.Engine(), harness.Console(), KOVO_SCRIPT_CASES_DIR, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, KovoLuaCaseTest,
    testing::ValuesIn(LuaCaseNames(KOVO_SCRIPT_CASES_DIR)),
    [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
