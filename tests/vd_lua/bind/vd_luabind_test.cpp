#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "lua/luatestconsole.h"
#include "vd_lua/bind/vd_luabind.h"
#include "vd_lua/lua/vd_luaengine.h"
#include "vd_lua/lua/vd_scriptlock.h"

namespace {

int sSentinels = 0;

struct Sentinel {
	Sentinel() { sSentinels++; }
	~Sentinel() { sSentinels--; }
	Sentinel(const Sentinel&) = delete;
	Sentinel& operator=(const Sentinel&) = delete;
};

// A script error raised while a C++ object lives in this frame.
int ErrorOverLiveObject(lua_State* L)
{
	Sentinel alive;
	std::string text(200, 'x'); // a heap object too
	return luaL_error(L, "unwinding %d", static_cast<int>(text.size()));
}

// A wrapper whose bound code throws a C++ exception.
struct Thrower {
	static int Throw(int code)
	{
		Sentinel alive;
		if (code == 1)
			throw std::runtime_error("native failure");
		if (code == 2)
			throw 7; // not a std::exception
		return code;
	}
};

class LuaBindTest : public testing::Test {
protected:
	void SetUp() override
	{
		sSentinels = 0;
		VD_ScriptLock lock;
		lua_State* L = fEngine.State();
		lua_register(L, "errorOverLiveObject", &ErrorOverLiveObject);
		lua_register(L, "throwing", &vdlua::Function<&Thrower::Throw>);
	}

	std::string RunForError(const char* code)
	{
		VD_ScriptLock lock;
		lua_State* L = fEngine.State();
		if (luaL_dostring(L, code) == LUA_OK)
			return "no error";
		std::string message = lua_tostring(L, -1);
		lua_pop(L, 1);
		return message;
	}

	LuaTestConsole fConsole;
	VD_LuaEngine fEngine;
};

TEST_F(LuaBindTest, ScriptErrorsUnwindThroughCppFramesRunningDestructors)
{
	EXPECT_NE(RunForError("errorOverLiveObject()").find("unwinding 200"), std::string::npos);
	EXPECT_EQ(sSentinels, 0);
}

TEST_F(LuaBindTest, CppExceptionsBecomeScriptErrors)
{
	EXPECT_NE(RunForError("throwing(1)").find("native failure"), std::string::npos);
	EXPECT_EQ(sSentinels, 0);
	EXPECT_NE(RunForError("throwing(2)").find("C++ exception"), std::string::npos);
	EXPECT_EQ(sSentinels, 0);
	EXPECT_EQ(RunForError("assert(throwing(3) == 3)"), "no error");
}

// Objects made as a script reaches its memory cap, a value result kept by the script or an object
// made with new: wherever the cap is met (the charge, the script object, its slot in the object
// index), each native object is the script's or freed, never left to no one.
TEST_F(LuaBindTest, ObjectsMadeAtTheMemoryCapAreTheScriptsOrFreed)
{
	ASSERT_EQ(fEngine.OpenFrameworkPackages(), kLuaOK);
	struct Case {
		const char* made;
		// Frees what the script made and kept.
		const char* freed;
	};
	const Case cases[] = {
	    {"local v = VD.Vector2:new_local() tolua.takeownership(v)\n"
	     "while true do t[n + 1] = v:Add(v) n = n + 1 end",
	        "t = nil collectgarbage() collectgarbage()"},
	    {"while true do t[n + 1] = VD.Vector2:new() n = n + 1 end",
	        "for i = 1, n do t[i]:delete() end t = nil collectgarbage()"},
	};
	for (const Case& c : cases) {
		// Each byte of room in turn, so that the cap is met at every step of the making.
		for (size_t room = 16384; room < 16384 + 384; room++) {
			fEngine.SetMemoryLimit(0);
			ASSERT_EQ(RunForError("collectgarbage() n = 0 t = {} for i = 1, 4096 do t[i] = false "
			                      "end collectgarbage()"),
			    "no error");
			const int64_t before = vdlua::LiveAllocations();
			fEngine.SetMemoryLimit(fEngine.MemoryInUse() + room);
			EXPECT_NE(RunForError(c.made).find("not enough memory"), std::string::npos)
			    << c.made << " with " << room << " bytes of room";
			fEngine.SetMemoryLimit(0);
			ASSERT_EQ(RunForError(c.freed), "no error");
			ASSERT_EQ(vdlua::LiveAllocations(), before) << c.made << " with " << room << " bytes of room";
		}
	}
}

TEST(LuaBindSaturationTest, IntegersSaturate)
{
	EXPECT_EQ(vdlua::SaturateInteger<int32_t>(1e12), 2147483647);
	EXPECT_EQ(vdlua::SaturateInteger<int32_t>(-1e12), -2147483647 - 1);
	EXPECT_EQ(vdlua::SaturateInteger<int32_t>(2.9), 2);
	EXPECT_EQ(vdlua::SaturateInteger<int32_t>(-2.9), -2);
	EXPECT_EQ(vdlua::SaturateInteger<int32_t>(std::nan("")), 0);
	EXPECT_EQ(vdlua::SaturateInteger<uint8_t>(300), 255);
	EXPECT_EQ(vdlua::SaturateInteger<uint8_t>(-4), 0);
	EXPECT_EQ(vdlua::SaturateInteger<int64_t>(1e30), INT64_MAX);
}

} // namespace
