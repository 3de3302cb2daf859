#include "support/luacases.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <filesystem>

#include "lua/luatestconsole.h"
#include "vd_lua/lua/vd_luaengine.h"
#include "vd_lua/lua/vd_scriptlock.h"

namespace {

constexpr const char* kCasePrelude = R"lua(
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

// The strings of the table a global function of the prelude returns.
std::vector<std::string> CaseStrings(lua_State* L, const char* function)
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

} // namespace

std::vector<std::string> LuaCaseNames(const char* folder)
{
	std::vector<std::string> names;
	std::error_code error;
	for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
		if (entry.path().extension() == ".lua")
			names.push_back(entry.path().stem().string());
	}
	std::sort(names.begin(), names.end());
	return names;
}

void RunLuaCase(
    VD_LuaEngine& engine, const LuaTestConsole& console, const char* folder, const std::string& name)
{
	ASSERT_EQ(engine.RunString(kCasePrelude, "=prelude"), kLuaOK);
	const std::string path = std::string(folder) + "/" + name + ".lua";
	const int result = engine.RunFile(path.c_str());
	VD_ScriptLock lock;
	lua_State* L = engine.State();
	EXPECT_EQ(result, kLuaOK);
	for (const std::string& failure : CaseStrings(L, "__case_failures"))
		ADD_FAILURE() << failure;
	const std::vector<std::string> expected = CaseStrings(L, "__case_expected");
	EXPECT_EQ(console.Texts(), expected) << "console lines differ from those the case expects";
}
