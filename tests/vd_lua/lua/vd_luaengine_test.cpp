#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "lua/luatestconsole.h"
#include "vd_lua/bind/vd_luabind.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_lua/lua/vd_console.h"
#include "vd_lua/lua/vd_luaengine.h"
#include "vd_lua/lua/vd_scriptlock.h"

namespace {

class LuaEngineTest : public testing::Test {
protected:
	void SetUp() override
	{
		fFolder = std::filesystem::temp_directory_path()
		    / ("vd_luaengine_test_" + std::to_string(::getpid()) + "_"
		        + testing::UnitTest::GetInstance()->current_test_info()->name());
		std::filesystem::create_directories(fFolder);
	}
	void TearDown() override
	{
		std::error_code error;
		std::filesystem::remove_all(fFolder, error);
	}

	std::string Write(const char* name, const std::string& text)
	{
		const std::string path = (fFolder / name).string();
		std::ofstream out(path, std::ios::binary);
		out << text;
		EXPECT_TRUE(out.good());
		return path;
	}

	int StackTop()
	{
		VD_ScriptLock lock;
		return lua_gettop(fEngine.State());
	}

	std::filesystem::path fFolder;
	LuaTestConsole fConsole;
	VD_LuaEngine fEngine;
};

TEST_F(LuaEngineTest, RunFileCodes)
{
	struct Case {
		const char* name;
		const char* text; // null: the file does not exist
		int code;
		size_t lines;
	};
	const Case cases[] = {
	    {"ok.lua", "x = 1", kLuaOK, 0},
	    {"missing.lua", nullptr, kLuaCannotOpen, 0},
	    {"syntax.lua", "x = = 1", kLuaRunError, 1},
	    {"runtime.lua", "error('stop here')", kLuaRunError, 1},
	    {"hash.lua", "#!/usr/bin/lua\nhashSkipped = true", kLuaOK, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		const size_t before = fConsole.Lines().size();
		const std::string path
		    = c.text != nullptr ? Write(c.name, c.text) : (fFolder / c.name).string();
		EXPECT_EQ(fEngine.RunFile(path.c_str()), c.code);
		const auto lines = fConsole.Lines();
		ASSERT_EQ(lines.size() - before, c.lines);
		for (size_t i = before; i < lines.size(); i++) {
			EXPECT_TRUE(lines[i].isError);
			EXPECT_EQ(lines[i].color, kConsoleErrorColor);
		}
	}
	VD_String value;
	EXPECT_EQ(fEngine.GetGlobalString("hashSkipped", value), kLuaGlobalMissing);
	bool skipped = false;
	ASSERT_EQ(fEngine.RunString("function IsSkipped() return hashSkipped == true end", "=t"), 0);
	ASSERT_EQ(fEngine.PrepareCall("IsSkipped"), kLuaOK);
	EXPECT_EQ(fEngine.CallBool(skipped), kLuaOK);
	EXPECT_TRUE(skipped);
}

TEST_F(LuaEngineTest, SyntaxErrorNamesTheFileAndLine)
{
	const std::string path = Write("bad.lua", "\n\nlocal = 3");
	EXPECT_EQ(fEngine.RunFile(path.c_str()), kLuaRunError);
	const auto texts = fConsole.Texts();
	ASSERT_EQ(texts.size(), 1u);
	EXPECT_NE(texts[0].find("bad.lua:3:"), std::string::npos) << texts[0];
}

// Every file the engine loads, its own script folders' and modules' included, is read as text:
// a precompiled chunk (string.dump makes one) is a load error, never run.
TEST_F(LuaEngineTest, PrecompiledChunksNeverLoad)
{
	ASSERT_EQ(fEngine.RunString("compiled = string.dump(function() ranCompiled = true end)", "=d"),
	    kLuaOK);
	std::string bytes;
	{
		VD_ScriptLock lock;
		lua_State* L = fEngine.State();
		lua_getglobal(L, "compiled");
		size_t length = 0;
		const char* data = lua_tolstring(L, -1, &length);
		bytes.assign(data, length);
		lua_pop(L, 1);
	}
	const std::string path = Write("compiled.lua", bytes);
	EXPECT_EQ(fEngine.RunFile(path.c_str()), kLuaRunError);
	ASSERT_EQ(fConsole.Lines().size(), 1u);
	EXPECT_NE(fConsole.Lines()[0].text.find("binary"), std::string::npos)
	    << fConsole.Lines()[0].text;
	// Text given to RunString is never read as a precompiled chunk.
	EXPECT_EQ(fEngine.RunString(bytes.c_str(), "=doc"), kLuaRunError);

	// A module folder holding the chunk as a .lua file: require refuses it with a script error
	// naming the file, and a text module beside it loads as before.
	std::filesystem::create_directories(fFolder / "Modules");
	Write("Modules/compiled.lua", bytes);
	Write("Modules/plain.lua", "return { answer = 42 }\n");
	const std::string modules = (fFolder / "Modules" / "?.lua").string();
	ASSERT_EQ(fEngine.RunString(("package.path = '" + modules + "'").c_str(), "=path"), kLuaOK);
	ASSERT_EQ(fEngine.RunString(R"(
		local ok, message = pcall(require, "compiled")
		refused = not ok and tostring(message)
		plain = require("plain").answer
	)", "=modules"),
	    kLuaOK);
	VD_ScriptLock lock;
	lua_State* L = fEngine.State();
	lua_getglobal(L, "ranCompiled");
	EXPECT_TRUE(lua_isnil(L, -1));
	lua_getglobal(L, "refused");
	const std::string refused = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
	EXPECT_NE(refused.find("compiled.lua"), std::string::npos) << refused;
	EXPECT_NE(refused.find("binary"), std::string::npos) << refused;
	lua_getglobal(L, "plain");
	EXPECT_EQ(lua_tonumber(L, -1), 42);
	lua_pop(L, 3);
}

TEST_F(LuaEngineTest, CallResultsAndCodes)
{
	ASSERT_EQ(fEngine.RunString(R"(
		function One() return 1 end
		function Yes() return true end
		function Text() return "words" end
		function Num() return 12 end
		function Fail() error("failing call") end
		function Twice(n) return n * 2 end
		aTable = {}
		aNumber = 3.5
		Tool = { OnMouseDown = function() end }
		NotTool = { OnMouseDown = 1 }
	)", "=setup"),
	    kLuaOK);
	const int top = StackTop();

	bool flag = true;
	ASSERT_EQ(fEngine.PrepareCall("One"), kLuaOK);
	EXPECT_EQ(fEngine.CallBool(flag), kLuaWrongResult);
	EXPECT_TRUE(flag) << "the output stays unchanged";
	flag = false;
	ASSERT_EQ(fEngine.PrepareCall("Yes"), kLuaOK);
	EXPECT_EQ(fEngine.CallBool(flag), kLuaOK);
	EXPECT_TRUE(flag);

	VD_String text;
	ASSERT_EQ(fEngine.PrepareCall("Text"), kLuaOK);
	EXPECT_EQ(fEngine.CallString(text), kLuaOK);
	EXPECT_STREQ(text.Buffer(), "words");
	ASSERT_EQ(fEngine.PrepareCall("Num"), kLuaOK);
	EXPECT_EQ(fEngine.CallString(text), kLuaOK);
	EXPECT_STREQ(text.Buffer(), "12");
	ASSERT_EQ(fEngine.PrepareCall("Yes"), kLuaOK);
	EXPECT_EQ(fEngine.CallString(text), kLuaWrongResult);

	ASSERT_EQ(fEngine.PrepareCall("Twice"), kLuaOK);
	fEngine.PushNumber(21);
	EXPECT_EQ(fEngine.CallString(text), kLuaOK);
	EXPECT_STREQ(text.Buffer(), "42");

	ASSERT_EQ(fEngine.PrepareCall("Fail"), kLuaOK);
	EXPECT_EQ(fEngine.Call(), kLuaRunError);
	EXPECT_EQ(fConsole.Texts().size(), 1u);

	EXPECT_EQ(fEngine.PrepareCall("NoSuchFunction"), kLuaFunctionMissing);
	EXPECT_EQ(fEngine.PrepareCall("aTable"), kLuaFunctionMissing);
	EXPECT_EQ(fEngine.PrepareMethodCall("Tool", "Missing"), kLuaFunctionMissing);
	EXPECT_EQ(fEngine.PrepareMethodCall("NoTable", "OnMouseDown"), kLuaFunctionMissing);
	EXPECT_EQ(StackTop(), top) << "failed preparations restore the stack";

	text.Set("kept");
	EXPECT_EQ(fEngine.GetGlobalString("aTable", text), kLuaGlobalMissing);
	EXPECT_STREQ(text.Buffer(), "");
	EXPECT_EQ(fEngine.GetGlobalString("aNumber", text), kLuaOK);
	EXPECT_STREQ(text.Buffer(), "3.5");

	EXPECT_TRUE(fEngine.HasMouseHandler("Tool"));
	EXPECT_FALSE(fEngine.HasMouseHandler("NotTool"));
	EXPECT_FALSE(fEngine.HasMouseHandler("aNumber"));
	EXPECT_EQ(StackTop(), top);
}

TEST_F(LuaEngineTest, MethodCallPassesTheTableFirst)
{
	ASSERT_EQ(fEngine.RunString(R"(
		Tool = { name = "pen" }
		function Tool:Describe(n) return self.name .. n end
	)", "=setup"),
	    kLuaOK);
	VD_String text;
	ASSERT_EQ(fEngine.PrepareMethodCall("Tool", "Describe"), kLuaOK);
	fEngine.PushNumber(5);
	EXPECT_EQ(fEngine.CallString(text), kLuaOK);
	EXPECT_STREQ(text.Buffer(), "pen5");
}

TEST_F(LuaEngineTest, SaveAndRestoreTopNest)
{
	const int top = StackTop();
	fEngine.SaveTop();
	{
		VD_ScriptLock lock;
		lua_pushnumber(fEngine.State(), 1);
	}
	fEngine.SaveTop();
	{
		VD_ScriptLock lock;
		lua_pushnumber(fEngine.State(), 2);
		lua_pushnumber(fEngine.State(), 3);
	}
	fEngine.RestoreTop();
	EXPECT_EQ(StackTop(), top + 1);
	fEngine.RestoreTop();
	EXPECT_EQ(StackTop(), top);
}

TEST_F(LuaEngineTest, DeepNestingIsAScriptErrorNotAnAbort)
{
	ASSERT_EQ(fEngine.RunString(R"(
		local function nest(n)
		  if n == 0 then return true end
		  local ok, err = pcall(nest, n - 1)
		  if not ok then error(err, 0) end
		  return err
		end
		local ok, err = pcall(nest, 201)
		overflowed = (not ok) and tostring(err):find("C stack overflow", 1, true) ~= nil
	)", "=nest"),
	    kLuaOK);
	VD_String text;
	ASSERT_EQ(fEngine.RunString("overflowText = tostring(overflowed)", "=t"), kLuaOK);
	EXPECT_EQ(fEngine.GetGlobalString("overflowText", text), kLuaOK);
	EXPECT_STREQ(text.Buffer(), "true");
}

// With the scripts' memory full, each way the program calls into the engine fails as a script
// error or finds nothing: a new script object for an argument, a new string (a name never used),
// a new global. Lua ends the program on an error outside a protected call.
TEST_F(LuaEngineTest, WithTheMemoryFullCallsFailAndTheProgramGoesOn)
{
	ASSERT_EQ(fEngine.RunString(R"(
		function Take(thing) taken = thing end
		Tool = { OnMouseDown = function() end }
		function Tool:Take(thing) taken = thing end
		function LayerScript() end
	)", "=setup"),
	    kLuaOK);
	vdlua::RegisterType("EngineTestThing");
	int thing = 0;
	VD_String text;
	const auto memoryLines = [this] {
		const std::vector<std::string> printed = fConsole.Texts();
		return std::count_if(printed.begin(), printed.end(),
		    [](const std::string& line) { return line.find("not enough memory") != std::string::npos; });
	};
	const struct {
		const char* name;
		std::function<void()> run;
	} cases[] = {
	    {"an object argument",
	        [&] {
		        ASSERT_EQ(fEngine.PrepareCall("Take"), kLuaOK);
		        fEngine.PushObject(&thing, "EngineTestThing");
		        EXPECT_EQ(fEngine.Call(), kLuaRunError);
	        }},
	    {"a method's object argument after a number",
	        [&] {
		        ASSERT_EQ(fEngine.PrepareMethodCall("Tool", "Take"), kLuaOK);
		        fEngine.PushNumber(1);
		        fEngine.PushObject(&thing, "EngineTestThing");
		        EXPECT_EQ(fEngine.CallString(text), kLuaRunError);
	        }},
	    {"a function never named",
	        [&] {
		        ASSERT_EQ(fEngine.PrepareCall("NeverNamedFunction"), kLuaOK);
		        EXPECT_EQ(fEngine.Call(), kLuaRunError);
	        }},
	    {"a global never named",
	        [&] { EXPECT_EQ(fEngine.GetGlobalString("NeverNamedGlobal", text), kLuaGlobalMissing); }},
	    {"a mouse handler never named", [&] { EXPECT_FALSE(fEngine.HasMouseHandler("NeverNamedTool")); }},
	    {"a method never named",
	        [&] { EXPECT_EQ(fEngine.PrepareMethodCall("Tool", "NeverNamedMethod"), kLuaFunctionMissing); }},
	    {"a layer script stored under a new name",
	        [&] { EXPECT_EQ(fEngine.StoreLayerScript("NeverNamedLayerScript"), kLuaRunError); }},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const int top = StackTop();
		{
			// No garbage left to collect, and the record of one call kept, as after any call.
			VD_ScriptLock lock;
			lua_State* L = fEngine.State();
			fEngine.SetMemoryLimit(0);
			lua_gc(L, LUA_GCCOLLECT, 0);
			lua_pushcfunction(L, [](lua_State*) { return 0; });
			ASSERT_EQ(lua_pcall(L, 0, 0, 0), LUA_OK);
			fEngine.SetMemoryLimit(fEngine.MemoryInUse());
		}
		c.run();
		EXPECT_EQ(StackTop(), top);
	}
	fEngine.SetMemoryLimit(0);
	// The calls and the store say why they failed.
	EXPECT_EQ(memoryLines(), 4) << ::testing::PrintToString(fConsole.Texts());
	// With room again, the same calls are made.
	ASSERT_EQ(fEngine.PrepareCall("Take"), kLuaOK);
	fEngine.PushObject(&thing, "EngineTestThing");
	EXPECT_EQ(fEngine.Call(), kLuaOK);
	EXPECT_EQ(fEngine.RunString("assert(taken ~= nil)", "=check"), kLuaOK);
	EXPECT_EQ(fEngine.StoreLayerScript("NeverNamedLayerScript"), kLuaOK);
}

// Lua ends the program once its panic function returns: the reason is on standard error, not in
// the script console, whose window would never draw it. An allocation that fails outside any
// protected call is named as running out of memory, whatever text the stack holds.
TEST_F(LuaEngineTest, APanicSaysWhyOnStandardError)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// Leaves no room for anything new.
	const auto fill = [this](lua_State* L) {
		lua_gc(L, LUA_GCCOLLECT, 0);
		fEngine.SetMemoryLimit(fEngine.MemoryInUse());
	};
	const struct {
		const char* what;
		std::function<void(lua_State*)> fail;
		const char* line;
	} cases[] = {
	    {"an error nothing catches",
	        [](lua_State* L) {
		        lua_pushliteral(L, "an error nothing catches");
		        lua_error(L);
	        },
	        "\\(an error nothing catches\\)"},
	    {"a table with no memory for it",
	        [&](lua_State* L) {
		        fill(L);
		        lua_createtable(L, 1000, 0);
	        },
	        "\\(not enough memory\\)"},
	    {"a text with no memory for it, another text on the stack",
	        [&](lua_State* L) {
		        lua_pushliteral(L, "a text that is no reason");
		        fill(L);
		        lua_pushlstring(L, std::string(4096, 'x').c_str(), 4096);
	        },
	        "\\(not enough memory\\)"},
	    {"a memory error thrown on",
	        [&](lua_State* L) {
		        fill(L);
		        lua_pushcfunction(L, [](lua_State* state) {
			        lua_createtable(state, 1000, 0);
			        return 1;
		        });
		        if (lua_pcall(L, 0, 1, 0) == LUA_ERRMEM)
			        lua_error(L);
	        },
	        "\\(not enough memory\\)"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_DEATH(
		    {
			    VD_ScriptLock lock;
			    c.fail(fEngine.State());
		    },
		    std::string("PANIC: unprotected error in call to Lua API ") + c.line);
	}
}

TEST_F(LuaEngineTest, StoreLayerScript)
{
	EXPECT_EQ(fEngine.StoreLayerScript("LS_1"), kLuaGlobalMissing);
	ASSERT_EQ(fEngine.RunString("function LayerScript() return 'ran' end", "=ls"), kLuaOK);
	EXPECT_EQ(fEngine.StoreLayerScript("LS_1"), kLuaOK);
	VD_String text;
	ASSERT_EQ(fEngine.PrepareCall("LS_1"), kLuaOK);
	EXPECT_EQ(fEngine.CallString(text), kLuaOK);
	EXPECT_STREQ(text.Buffer(), "ran");
}

TEST_F(LuaEngineTest, PackageOpenErrorsAreCaught)
{
	const auto failing = [](lua_State* L) -> int { return luaL_error(L, "cannot open"); };
	EXPECT_EQ(fEngine.OpenPackage(failing, "broken"), kLuaRunError);
	EXPECT_EQ(fConsole.Texts().size(), 1u);
	EXPECT_EQ(fEngine.OpenFrameworkPackages(), kLuaOK);
}

TEST_F(LuaEngineTest, GarbageStepAndCloseAreSafe)
{
	fEngine.StepGarbageCollector();
	fEngine.Close();
	fEngine.Close();
	EXPECT_EQ(fEngine.RunString("x = 1", "=t"), kLuaRunError);
	EXPECT_EQ(fEngine.PrepareCall("print"), kLuaFunctionMissing);
}

TEST_F(LuaEngineTest, PrintReachesTheConsoleAndStdoutWhenSwitched)
{
	ASSERT_EQ(fEngine.RunString("print('a', 1, true)", "=p"), kLuaOK);
	ASSERT_EQ(fConsole.Texts(), std::vector<std::string> {"a\t1\ttrue"});
	EXPECT_FALSE(fConsole.Lines()[0].isError);

	SetScriptOutputToStdStreams(true);
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	const int printed = fEngine.RunString("print('to stdout')", "=p");
	const int failed = fEngine.RunString("error('to stderr', 0)", "=p");
	const std::string out = testing::internal::GetCapturedStdout();
	const std::string err = testing::internal::GetCapturedStderr();
	SetScriptOutputToStdStreams(false);
	EXPECT_EQ(printed, kLuaOK);
	EXPECT_EQ(failed, kLuaRunError);
	EXPECT_EQ(out, "to stdout\n");
	EXPECT_EQ(err, "to stderr\n");
	EXPECT_EQ(fConsole.Texts().size(), 1u);
}

TEST(LuaEngineThreadsTest, WorkerAndMainThreadScriptsBothFinish)
{
	LuaTestConsole console;
	VD_LuaEngine engine;
	ASSERT_EQ(engine.RunString(R"(
		count = 0
		function Work(n) for i = 1, n do count = count + 1 end return true end
	)", "=setup"),
	    kLuaOK);
	auto runCalls = [&engine] {
		for (int i = 0; i < 200; i++) {
			VD_ScriptLock lock;
			bool done = false;
			if (engine.PrepareCall("Work") != kLuaOK)
				return false;
			engine.PushNumber(10);
			if (engine.CallBool(done) != kLuaOK || !done)
				return false;
		}
		return true;
	};
	std::packaged_task<bool()> task(runCalls);
	std::future<bool> worker = task.get_future();
	std::thread thread(std::move(task));
	const bool mainDone = runCalls();
	// A bounded join: a deadlock fails here rather than hanging the suite.
	ASSERT_EQ(worker.wait_for(std::chrono::seconds(20)), std::future_status::ready);
	thread.join();
	EXPECT_TRUE(mainDone);
	EXPECT_TRUE(worker.get());
	VD_String text;
	EXPECT_EQ(engine.GetGlobalString("count", text), kLuaOK);
	EXPECT_STREQ(text.Buffer(), "4000");
	EXPECT_TRUE(console.Texts().empty());
}

} // namespace
