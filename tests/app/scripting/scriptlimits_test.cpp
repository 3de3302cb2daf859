// What a tool script can no longer do to the program: run without end, take all memory, pass an
// address for an object or run a binary chunk.
#include <gtest/gtest.h>

#include <malloc.h>

#include <string>

#include "scripting_test_util.h"

namespace {

// Each is a script error, never a memory access.
TEST(ScriptLimits, OnlyObjectsOfTheRightClassAreTakenAsObjects)
{
	ScriptingTestBed bed;
	struct Case {
		const char* script;
		const char* error;
	};
	// The vectors are the collector's, so that a script stopped by its error leaks none.
	const std::string vector = "local v = VD.Vector2:new(); tolua.takeownership(v); ";
	const Case cases[] = {
	    {"v.Set(rawget(getmetatable(v), 2).x, 5, 6)", "not an object"},
	    {"v.Set({}, 5, 6)", "not an object"},
	    {"local w = VD.Vector3:new(); tolua.takeownership(w); v.Set(w, 5, 6)", "Vector3"},
	    {"v:Add(rawget(getmetatable(v), 2).x)", "userdata"},
	    {"v:Add({x = 1, y = 2})", "table"},
	};
	for (const Case& c : cases) {
		const std::string error = bed.Run((vector + c.script).c_str());
		EXPECT_NE(error.find(c.error), std::string::npos) << c.script << ": " << error;
	}
	EXPECT_EQ(bed.Run((vector + "v:Set(5, 6); assert(v.x == 5)").c_str()), "");
}

TEST(ScriptLimits, BinaryChunksDoNotLoad)
{
	ScriptingTestBed bed;
	TempFolder folder;
	const std::string binary = folder.File("chunk.luac");
	const std::string module = folder.File("chunkmodule.lua");
	const std::string script = "local f = string.dump(function() return 1 end)\n"
	                           "local out = io.open('" + binary + "', 'wb'); out:write(f); out:close()\n"
	                           "out = io.open('" + module + "', 'wb'); out:write(f); out:close()\n"
	                           "package.path = '" + folder.File("?.lua") + "'\n"
	                           "a = load(f) == nil\n"
	                           "b = load(f, 'x', 'b') == nil\n"
	                           "c = loadfile('" + binary + "') == nil\n"
	                           "d = pcall(dofile, '" + binary + "') == false\n"
	                           "e = load('return 1')() == 1\n"
	                           "g = pcall(require, 'chunkmodule') == false\n";
	ASSERT_EQ(bed.Run(script.c_str()), "");
	for (const char* name : {"a", "b", "c", "d", "e", "g"})
		EXPECT_EQ(bed.Global(name), "true") << name;
	EXPECT_NE(bed.Run("load(string.dump(function() end))()").find("nil"), std::string::npos);
}

// The user is asked each time the budget runs out; the script stops when the answer says so,
// also when it catches errors itself.
TEST(ScriptLimits, AToolScriptPastItsBudgetStopsWhenTheUserSaysSo)
{
	ScriptingTestBed bed;
	bed.manager->SetInstructionBudget(100000);
	bed.host.continueTimes = 2;
	EXPECT_EQ(bed.manager->RunString("n = 0 while true do n = n + 1 end", "=spin"), kLuaRunError);
	EXPECT_EQ(bed.host.stopQuestions, 3);
	EXPECT_EQ(bed.ConsoleLinesWith("spin: stopped after running past its budget"), 1);
	bed.host.stopQuestions = 0;
	bed.host.continueTimes = 0;
	EXPECT_EQ(bed.manager->RunString(
	              "while true do pcall(function() while true do end end) end", "=catcher"),
	    kLuaRunError);
	EXPECT_EQ(bed.host.stopQuestions, 1);
	EXPECT_EQ(bed.manager->RunString("done = true", "=after"), kLuaOK);
	EXPECT_EQ(bed.Global("done"), "true");
}

// A replacement text walked once a match, each walk adding nothing (an empty capture, an empty
// match): no memory grows, yet the walks stop at the budget, where the user is asked.
TEST(ScriptLimits, AToolScriptsReplacementsStopAtItsBudget)
{
	ScriptingTestBed bed;
	bed.manager->SetInstructionBudget(10'000'000);
	for (const char* script : {"string.gsub(('b'):rep(8000), '(x*)', ('%1'):rep(8000))",
	         "string.gsub(('b'):rep(20000), '(x*)', ('%0'):rep(20000))"}) {
		bed.host.stopQuestions = 0;
		const int before = bed.ConsoleLinesWith("replace: stopped after running past its budget");
		EXPECT_EQ(bed.manager->RunString(script, "=replace"), kLuaRunError) << script;
		EXPECT_EQ(bed.host.stopQuestions, 1) << script;
		EXPECT_EQ(bed.ConsoleLinesWith(
		              "replace: stopped after running past its budget of 10000000 instructions"),
		    before + 1)
		    << script;
	}
}

// A loop around a call of C that walks a long input stops at the budget, where the user is
// asked, within a few turns rather than running on for as long as the user waits.
TEST(ScriptLimits, AToolScriptsCallsOfCArePaidForByWhatTheyWalk)
{
	ScriptingTestBed bed;
	bed.manager->SetInstructionBudget(kWalkingBudget);
	const std::string stopped = "walker: stopped after running past its budget of "
	    + std::to_string(kWalkingBudget) + " instructions";
	for (const WalkingLoop& loop : kWalkingLoops) {
		SCOPED_TRACE(loop.what);
		bed.host.stopQuestions = 0;
		const int before = bed.ConsoleLinesWith(stopped);
		const std::string script = std::string("turns, finished = 0, false\n") + loop.setup
		    + "\nfor i = 1, " + std::to_string(kWalkingTurns) + " do " + loop.body
		    + " turns = i end\nfinished = true\n";
		EXPECT_EQ(bed.manager->RunString(script.c_str(), "=walker"), kLuaRunError);
		EXPECT_EQ(bed.host.stopQuestions, 1);
		EXPECT_EQ(bed.ConsoleLinesWith(stopped), before + 1);
		EXPECT_EQ(bed.Global("finished"), "false");
		EXPECT_LE(std::stoi(bed.Global("turns")), kWalkingMostTurns);
	}
}

// Work that depends on the state rather than on the arguments is paid for by its processor
// time: a full collection of a big heap, over and over.
TEST(ScriptLimits, AToolScriptsCollectionsArePaidForByTheirTime)
{
	ScriptingTestBed bed;
	bed.manager->SetInstructionBudget(kWalkingBudget);
	EXPECT_EQ(bed.manager->RunString("turns, kept = 0, {}\n"
	                                 "for i = 1, 200000 do kept[i] = {} end\n"
	                                 "for i = 1, 100 do collectgarbage() turns = i end\n",
	              "=collector"),
	    kLuaRunError);
	EXPECT_EQ(bed.host.stopQuestions, 1);
	EXPECT_LT(std::stoi(bed.Global("turns")), 20);
	EXPECT_EQ(bed.Run("kept = nil"), "");
}

TEST(ScriptLimits, AToolScriptPastTheMemoryCapGetsAScriptError)
{
	ScriptingTestBed bed;
	bed.manager->SetMemoryLimit(size_t {32} << 20);
	EXPECT_EQ(bed.manager->RunString(
	              "t = {} while true do t[#t + 1] = string.rep('x', 1048576) .. #t end", "=hog"),
	    kLuaRunError);
	EXPECT_LE(bed.manager->MemoryInUse(), size_t {32} << 20);
	EXPECT_EQ(bed.ConsoleLinesWith("hog: not enough memory"), 1);
	EXPECT_EQ(bed.manager->RunString("t = nil collectgarbage() done = true", "=after"), kLuaOK);
	EXPECT_EQ(bed.Global("done"), "true");
}

// Native objects a script makes count against the cap while they live: kept without end they
// stop at it, and the process holds about what the cap allows; deleted or collected they give
// their share back, so a script that lets them go never runs out.
TEST(ScriptLimits, NativeObjectsAScriptMakesCountAgainstTheMemoryCap)
{
	const size_t cap = size_t {32} << 20;
	struct Case {
		const char* script;
		bool runsOut;
	};
	const Case cases[] = {
	    {"t = {} while true do local o = KOVO.KovoLayer:new(); tolua.takeownership(o); "
	     "t[#t + 1] = o end",
	        true},
	    {"t = {} while true do local o = KOVO.KovoLayerRef:new(); tolua.takeownership(o); "
	     "t[#t + 1] = o end",
	        true},
	    {"t = {} while true do local o = VD.Vector2:new_local(); tolua.takeownership(o); "
	     "t[#t + 1] = o end",
	        true},
	    {"t = {} local v = VD.Vector2:new(); tolua.takeownership(v) while true do "
	     "t[#t + 1] = v:Add(v) end",
	        true},
	    {"for i = 1, 20000 do KOVO.KovoLayer:new():delete() end", false},
	    {"for i = 1, 20000 do tolua.takeownership(KOVO.KovoLayer:new()) end", false},
	    {"local v = VD.Vector2:new(); tolua.takeownership(v) for i = 1, 1000000 do local w = v:Add(v) "
	     "end",
	        false},
	};
	for (const Case& c : cases) {
		ScriptingTestBed bed;
		bed.manager->SetMemoryLimit(cap);
		const size_t idle = bed.manager->MemoryInUse();
		const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
		const std::string error = bed.Run(c.script);
		const size_t after = mallinfo2().uordblks + mallinfo2().hblkhd;
		EXPECT_LE(bed.manager->MemoryInUse(), cap) << c.script;
		if (c.runsOut) {
			EXPECT_NE(error.find("not enough memory"), std::string::npos) << c.script << ": " << error;
			// What the objects really hold, natively and in the script, stays near the cap.
			EXPECT_LT(after - std::min(after, before), cap + cap / 2) << c.script;
		} else {
			EXPECT_EQ(error, "") << c.script;
		}
		EXPECT_EQ(bed.Run("t = nil collectgarbage()"), "");
		// The script's own tables keep some of their size; the objects' charges are gone.
		EXPECT_LT(bed.manager->MemoryInUse(), idle + cap / 2) << c.script;
	}
}

} // namespace
