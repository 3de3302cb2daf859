// Runs every tests/lib_kovo/script/cases/*.lua as its own test, named after the file, in a fresh
// engine with pkg_kovo and a capturing console. A case fails on a failed expectation, an error
// and any console line it did not announce with expect_console.

#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "script/kovoscript_test_util.h"
#include "vd_lua/lua/vd_scriptlock.h"

namespace {

constexpr const char* kKovoCasePrelude = R"lua(
local failures = {}
local expected = {}
local function where()
  local info = debug.getinfo(3, "Sl")
  return info and (info.short_src .. ":" .. tostring(info.currentline)) or "?"
end
function expect(condition, message)
  if not condition then
    failures[#failures + 1] = where() .. ": " .. (message or "expectation failed")
  end
end
function expect_eq(actual, wanted, message)
  if actual ~= wanted then
    failures[#failures + 1] = where() .. ": " .. (message or "values differ") .. ": got "
      .. tostring(actual) .. ", wanted " .. tostring(wanted)
  end
end
function expect_error(fn, part)
  local ok, err = pcall(fn)
  if ok then
    failures[#failures + 1] = where() .. ": no error raised"
  elseif part and not tostring(err):find(part, 1, true) then
    failures[#failures + 1] = where() .. ": error '" .. tostring(err) .. "' lacks '" .. part .. "'"
  end
end
function expect_console(line)
  expected[#expected + 1] = line
end
function __case_failures() return failures end
function __case_expected() return expected end
)lua";

std::vector<std::string> KovoCaseNames()
{
	std::vector<std::string> names;
	std::error_code error;
	for (const auto& entry : std::filesystem::directory_iterator(KOVO_SCRIPT_CASES_DIR, error)) {
		if (entry.path().extension() == ".lua")
			names.push_back(entry.path().stem().string());
	}
	std::sort(names.begin(), names.end());
	return names;
}

std::vector<std::string> KovoCaseStrings(lua_State* L, const char* function)
{
	std::vector<std::string> list;
	lua_getglobal(L, function);
	if (lua_pcall(L, 0, 1, 0) != LUA_OK || !lua_istable(L, -1)) {
		list.push_back(std::string("cannot read ") + function);
		lua_pop(L, 1);
		return list;
	}
	const int count = static_cast<int>(lua_rawlen(L, -1));
	for (int i = 1; i <= count; i++) {
		lua_rawgeti(L, -1, i);
		const char* text = lua_tostring(L, -1);
		list.push_back(text != nullptr ? text : "");
		lua_pop(L, 1);
	}
	lua_pop(L, 1);
	return list;
}

class KovoLuaCaseTest : public testing::TestWithParam<std::string> {};

TEST_P(KovoLuaCaseTest, Runs)
{
	KovoScriptHarness harness;
	ASSERT_EQ(harness.Engine().RunString(kKovoCasePrelude, "=prelude"), kLuaOK);
	const std::string path = std::string(KOVO_SCRIPT_CASES_DIR) + "/" + GetParam() + ".lua";
	const int result = harness.Engine().RunFile(path.c_str());
	VD_ScriptLock lock;
	lua_State* L = harness.State();
	EXPECT_EQ(result, kLuaOK);
	for (const std::string& failure : KovoCaseStrings(L, "__case_failures"))
		ADD_FAILURE() << failure;
	const std::vector<std::string> expected = KovoCaseStrings(L, "__case_expected");
	EXPECT_EQ(harness.Console().Texts(), expected)
	    << "console lines differ from those the case expects";
}

INSTANTIATE_TEST_SUITE_P(Cases, KovoLuaCaseTest, testing::ValuesIn(KovoCaseNames()),
    [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
