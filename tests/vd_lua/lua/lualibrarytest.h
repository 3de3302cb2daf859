#pragma once

#include <gtest/gtest.h>

#include <lua.hpp>

#include <initializer_list>
#include <string>
#include <utility>

#include "lua/luatestconsole.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_lua/lua/vd_luaengine.h"
#include "vd_lua/lua/vd_scriptlock.h"

// Lua text, the start of a chunk, defining same(name, a, b, ...): calls both functions through pcall with the arguments
// and compares what they give, errors included, counting the calls in count and the differences
// in bad (each printed). Error texts name a function as it was called, so names are left out,
// and so are table addresses.
inline constexpr const char* kSameAsStock = R"LUA(
local function pack(...) return {n = select('#', ...), ...} end
local function show(r)
  local parts = {}
  for i = 1, r.n do
    local text = tostring(r[i]):gsub("to '[^']*'", "to 'f'"):gsub("table: 0x%x+", "table")
    parts[#parts + 1] = type(r[i]) .. ':' .. text
  end
  return table.concat(parts, '|')
end
local function same(name, a, b, ...)
  local x = show(pack(pcall(a, ...)))
  local y = show(pack(pcall(b, ...)))
  if x ~= y then
    bad = (bad or 0) + 1
    print('DIFF', name, x, y, ...)
  end
  count = (count or 0) + 1
end
)LUA";

// An engine with its console captured, for tests of what scripts get: globals read back, C
// functions handed to scripts, and Lua's own library functions beside the engine's.
class LuaLibraryTest : public testing::Test {
protected:
	// Lua's own functions (module, name), taken from a plain state, as the table "stock".
	void PushStockFunctions(std::initializer_list<std::pair<const char*, const char*>> functions)
	{
		lua_State* plain = luaL_newstate();
		luaL_openlibs(plain);
		VD_ScriptLock lock;
		lua_State* L = fEngine.State();
		lua_newtable(L);
		for (const auto& [module, name] : functions) {
			lua_getglobal(plain, module);
			lua_getfield(plain, -1, name);
			lua_pushcfunction(L, lua_tocfunction(plain, -1));
			lua_setfield(L, -2, name);
			lua_pop(plain, 2);
		}
		lua_setglobal(L, "stock");
		lua_close(plain);
	}

	void SetGlobalFunction(const char* name, lua_CFunction function)
	{
		VD_ScriptLock lock;
		lua_pushcfunction(fEngine.State(), function);
		lua_setglobal(fEngine.State(), name);
	}

	double Global(const char* name)
	{
		VD_ScriptLock lock;
		lua_getglobal(fEngine.State(), name);
		const double value = lua_tonumber(fEngine.State(), -1);
		lua_pop(fEngine.State(), 1);
		return value;
	}

	// A text or number global as text; "" for anything else.
	std::string GlobalText(const char* name)
	{
		VD_String text;
		return fEngine.GetGlobalString(name, text) == kLuaOK ? std::string(text.Buffer()) : "";
	}

	LuaTestConsole fConsole;
	VD_LuaEngine fEngine;
};
