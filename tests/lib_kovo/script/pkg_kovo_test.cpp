#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib_kovo/script/pkg_kovo.h"
#include "script/kovoscript_test_util.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_lua/bind/vd_luabind.h"
#include "vd_lua/lua/vd_scriptlock.h"

namespace {

class PkgKovoTest : public testing::Test {
protected:
	KovoScriptHarness fHarness;
};

// The module table of a name-list entry, pushed: the global table or KOVO.
void PushKovoModule(lua_State* L, const std::string& module)
{
	lua_pushglobaltable(L);
	if (module == "KOVO") {
		lua_getfield(L, -1, "KOVO");
		lua_remove(L, -2);
	}
}

TEST_F(PkgKovoTest, EveryListedNameIsRegistered)
{
	VD_ScriptLock lock;
	lua_State* L = fHarness.State();
	const auto entries = KovoNameListEntries();
	ASSERT_FALSE(entries.empty()) << "the name list could not be read";
	for (const auto& entry : entries) {
		ASSERT_GE(entry.size(), 3u);
		const std::string& kind = entry[0];
		SCOPED_TRACE(kind + " " + entry[1] + " " + entry[2]);
		if (kind == "class") {
			PushKovoModule(L, entry[1]);
			lua_getfield(L, -1, entry[2].c_str());
			EXPECT_TRUE(lua_istable(L, -1));
			lua_pop(L, 2);
		} else if (kind == "function" || kind == "variable") {
			EXPECT_TRUE(vdlua::HasMember(L, entry[1].c_str(), entry[2].c_str(), kind == "variable"));
		} else if (kind == "constant") {
			ASSERT_EQ(entry.size(), 4u);
			PushKovoModule(L, entry[1]);
			lua_getfield(L, -1, entry[2].c_str());
			ASSERT_TRUE(lua_isnumber(L, -1));
			EXPECT_EQ(lua_tonumber(L, -1), std::stod(entry[3]));
			lua_pop(L, 2);
		} else {
			ADD_FAILURE() << "unknown kind of entry";
		}
	}
}

TEST_F(PkgKovoTest, DerivedClassesReachTheirBaseMembers)
{
	VD_ScriptLock lock;
	lua_State* L = fHarness.State();
	for (const auto& entry : KovoNameListEntries()) {
		if (entry[0] != "class" || entry.size() < 4)
			continue;
		SCOPED_TRACE(entry[2]);
		// Whatever the base answers, the derived class answers too.
		for (const auto& member : KovoNameListEntries()) {
			if ((member[0] == "function" || member[0] == "variable") && member[1] == entry[3]) {
				EXPECT_TRUE(vdlua::HasMember(
				    L, entry[2].c_str(), member[2].c_str(), member[0] == "variable"));
			}
		}
	}
}

// Every bound function and variable, called on a live object (or the class table) with no
// arguments, nil and arguments of the wrong kinds: a script error or a value, never a crash.
TEST_F(PkgKovoTest, SweepOfEveryMemberWithBadArguments)
{
	std::string script = R"lua(
-- The values made here belong to the script, so the collector frees them afterwards.
local function own(object) tolua.takeownership(object) return object end
local objects = {
  InterpSetting = own(KOVO.InterpSetting:new()),
  AnimChannel = kovotest.channel("val"),
  AnimVal = kovotest.channel("val"),
  AnimVec2 = kovotest.channel("vec2"),
  AnimColor = kovotest.channel("color"),
  AnimBool = kovotest.channel("bool"),
  AnimString = kovotest.channel("string"),
  AnimVec3 = kovotest.channel("vec3"),
  KovoGlobals = KOVO.KovoGlobals,
  InsertTextParams = KOVO.KovoGlobals.InsertText,
  VD_SecureAccess = kovotest.access("/tmp/none.png"),
}
local bad = { {}, {nil}, {"x"}, {{}}, {true}, {-1}, {1e12}, {0/0}, {own(VD.Vector2:new())},
  {own(KOVO.InterpSetting:new())}, {1, "x", {}, false, -7, 3.5}, {-1, -1},
  {2, own(VD.Vector3:new())}, {0, own(VD.ColorVector:new())}, {0, own(VD.rgb_color:new())},
  {0, own(VD.String:new())} }
function sweep_member(class, name, isVariable)
  local object = objects[class]
  if object == nil then return end
  for _, args in ipairs(bad) do
    if isVariable then
      pcall(function() return object[name] end)
      pcall(function() object[name] = args[1] end)
    elseif name == "new" or name == "new_local" then
      local made, record = pcall(object[name], table.unpack(args, 1, 6))
      if made and record then record:delete() end
    elseif name ~= "delete" then
      kovotest.callAnyhow(object[name], object, args, 6)
    else
      pcall(object[name], own(VD.Vector2:new()))
    end
  end
end
)lua";
	ASSERT_EQ(fHarness.Run(script.c_str()), "");
	// The range reports of the bad ids reached the console; nothing else matters here.
	EXPECT_FALSE(SweepListedMembers(fHarness, [](const std::string&) { return true; }).empty());
}

TEST_F(PkgKovoTest, RunFilePrintsWhatTheScriptReads)
{
	const std::filesystem::path path
	    = std::filesystem::temp_directory_path() / "kovo_pkg_kovo_runfile.lua";
	{
		std::ofstream file(path);
		file << "print(KOVO.INTERP_BEZIER)\n"
		     << "local rec = KOVO.InterpSetting:new()\n"
		     << "print(rec.interpMode, rec.val1, rec.val2)\n"
		     << "rec:delete()\n"
		     << "print(KOVO.KovoGlobals.GridSize)\n";
	}
	EXPECT_EQ(fHarness.Engine().RunFile(path.string().c_str()), kLuaOK);
	std::filesystem::remove(path);
	const std::vector<std::string> expected
	    = {"9", "1\t0.10000000149012\t0.5", "20"};
	EXPECT_EQ(fHarness.Console().Texts(), expected);
}

TEST_F(PkgKovoTest, LoaderOpensThePackageAndGivesOneResult)
{
	VD_LuaEngine engine;
	VD_ScriptLock lock;
	lua_State* L = engine.State();
	const int top = lua_gettop(L);
	lua_pushcfunction(L, &KovoPackageLoader);
	ASSERT_EQ(lua_pcall(L, 0, LUA_MULTRET, 0), LUA_OK);
	EXPECT_EQ(lua_gettop(L), top + 1);
	EXPECT_TRUE(lua_toboolean(L, -1));
	lua_settop(L, top);
	lua_getglobal(L, "KOVO");
	lua_getfield(L, -1, "AnimVal");
	EXPECT_TRUE(lua_istable(L, -1));
	lua_settop(L, top);
	// A second open reuses the module and the classes.
	lua_pushcfunction(L, &KovoPackageLoader);
	ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK);
	EXPECT_TRUE(lua_toboolean(L, -1));
	lua_settop(L, top);
}

TEST_F(PkgKovoTest, AnExistingKovoTableIsReused)
{
	VD_LuaEngine engine;
	ASSERT_EQ(engine.RunString("KOVO = { mine = 5 }", "=setup"), kLuaOK);
	ASSERT_EQ(engine.OpenPackage(&OpenKovoPackage, "pkg_kovo"), kLuaOK);
	VD_String value;
	ASSERT_EQ(engine.RunString("result = tostring(KOVO.mine) .. ' ' .. KOVO.INTERP_BEZIER", "=t"),
	    kLuaOK);
	ASSERT_EQ(engine.GetGlobalString("result", value), kLuaOK);
	EXPECT_STREQ(value.Buffer(), "5 9");
}

} // namespace
