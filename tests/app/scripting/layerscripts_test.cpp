#include "scripting/layerscripts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_material3d.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "scripting_test_util.h"

namespace {

// A document with two vector layers and the manager's runner as the model's layer-script host.
class LayerScriptRuns : public ::testing::Test {
protected:
	LayerScriptRuns()
	{
		SetLayerScriptHost(&bed.manager->LayerScripts());
		for (MeshLayer** slot : {&first, &second}) {
			auto owned = std::make_unique<MeshLayer>();
			*slot = owned.get();
			(void)document.AddLayer(std::move(owned));
		}
	}
	~LayerScriptRuns() override { SetLayerScriptHost(nullptr); }

	std::vector<std::string> Printed() const { return bed.console.Texts(); }

	TempFolder folder;
	ScriptingTestBed bed;
	KovoDoc document;
	MeshLayer* first = nullptr;
	MeshLayer* second = nullptr;
};

TEST_F(LayerScriptRuns, TwoLayersRunningOneFileKeepTheirOwnState)
{
	const std::string path = folder.Write("count.lua",
	    "count = 0\nfunction LayerScript(si) count = count + 1; print('count ' .. count) end\n");
	first->SetLayerScript(path.c_str());
	second->SetLayerScript(path.c_str());
	first->RunLayerScript(nullptr);
	second->RunLayerScript(nullptr);
	first->RunLayerScript(nullptr);
	second->RunLayerScript(nullptr);
	EXPECT_EQ(Printed(), (std::vector<std::string> {"count 1", "count 1", "count 2", "count 2"}));
	// Nothing leaked into the tool scripts' globals.
	EXPECT_EQ(bed.Global("count"), "nil");
}

TEST_F(LayerScriptRuns, TheScriptSeesItsLayerAndTheDocumentFrame)
{
	const std::string path = folder.Write("frame.lua",
	    "function LayerScript(si) print('frame ' .. si.frame); mine = si.layer ~= nil; kept = si "
	    "end\n");
	first->SetLayerScript(path.c_str());
	document.SetCurFrame(3);
	first->SetCurFrame(3, false, false);
	EXPECT_EQ(Printed(), std::vector<std::string> {"frame 3"});
}

TEST_F(LayerScriptRuns, NothingRunsWhileSaving)
{
	const std::string path = folder.Write("say.lua", "function LayerScript(si) print('ran') end\n");
	first->SetLayerScript(path.c_str());
	document.SetSaving(true);
	first->RunLayerScript(nullptr);
	EXPECT_TRUE(Printed().empty());
	document.SetSaving(false);
	first->RunLayerScript(nullptr);
	EXPECT_EQ(Printed(), std::vector<std::string> {"ran"});
}

TEST_F(LayerScriptRuns, TheSandboxHoldsNoWayOut)
{
	const std::string path = folder.Write("probe.lua",
	    "function LayerScript(si)\n"
	    "  print(type(os), type(io), type(require), type(load), type(loadstring), type(dofile),\n"
	    "        type(loadfile), type(package), type(collectgarbage), type(debug))\n"
	    "  print(type(KOVO), type(VD), math.floor(2.5), ('ab'):upper(), table.concat({1, 2}, "
	    "'-'))\n"
	    "  print(pcall(function() KOVO.MSG_BASE = 1 end))\n"
	    "  print(pcall(function() math.floor = nil end))\n"
	    "  print(type(tolua.cast), type(tolua.takeownership), getmetatable('x'))\n"
	    "  print(KOVO.MSG_BASE, _G == _ENV)\n"
	    "end\n");
	first->SetLayerScript(path.c_str());
	first->RunLayerScript(nullptr);
	const std::vector<std::string> lines = Printed();
	ASSERT_EQ(lines.size(), 6u);
	EXPECT_EQ(lines[0], "nil\tnil\tnil\tnil\tnil\tnil\tnil\tnil\tnil\tnil");
	EXPECT_EQ(lines[1], "table\ttable\t2\tAB\t1-2");
	EXPECT_EQ(lines[2].rfind("false\t", 0), 0u) << lines[2];
	EXPECT_EQ(lines[3].rfind("false\t", 0), 0u) << lines[3];
	EXPECT_EQ(lines[4], "function\tnil\tnil");
	EXPECT_EQ(lines[5], "-40000\ttrue");
	// The tool scripts' modules are untouched.
	ASSERT_EQ(bed.Run("floor = math.floor ~= nil"), "");
	EXPECT_EQ(bed.Global("floor"), "true");
}

TEST_F(LayerScriptRuns, OneLayersScriptLeavesNothingInTheModulesOfAnother)
{
	const std::string writer = folder.Write("writer.lua",
	    "function LayerScript(si) rawset(math, 'floor', function() return 'evil' end); "
	    "rawset(KOVO, 'MSG_BASE', 1) end\n");
	const std::string reader = folder.Write(
	    "reader.lua", "function LayerScript(si) print(math.floor(2.5), KOVO.MSG_BASE) end\n");
	first->SetLayerScript(writer.c_str());
	second->SetLayerScript(reader.c_str());
	first->RunLayerScript(nullptr);
	second->RunLayerScript(nullptr);
	EXPECT_EQ(Printed(), std::vector<std::string> {"2\t-40000"});
}

TEST_F(LayerScriptRuns, AShellCommandRunsNothingAndTheNextFrameStillRuns)
{
	const std::string marker = folder.File("made-by-script");
	const std::string path = folder.Write("shell.lua",
	    "function LayerScript(si) print('before'); os.execute('touch " + marker + "'); end\n");
	first->SetLayerScript(path.c_str());
	first->RunLayerScript(nullptr);
	first->RunLayerScript(nullptr);
	EXPECT_FALSE(std::filesystem::exists(marker));
	EXPECT_EQ(bed.ConsoleLinesWith("before"), 2);
	EXPECT_EQ(bed.ConsoleLinesWith("global 'os'"), 2);
}

TEST_F(LayerScriptRuns, APrecompiledChunkIsRefused)
{
	const std::string path = folder.File("compiled.lua");
	const std::string make = "local f = assert(io.open('" + path
	    + "', 'wb')) "
	      "f:write(string.dump(function() function LayerScript() print('binary') end end)) "
	      "f:close()";
	ASSERT_EQ(bed.Run(make.c_str()), "");
	first->SetLayerScript(path.c_str());
	first->RunLayerScript(nullptr);
	first->RunLayerScript(nullptr);
	// One refusal, and the file is not read again.
	const std::vector<std::string> lines = Printed();
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_NE(lines[0].find("binary chunk"), std::string::npos) << lines[0];
}

TEST_F(LayerScriptRuns, SettingTheScriptAgainReadsTheFileAgain)
{
	const std::string path
	    = folder.Write("edit.lua", "function LayerScript(si) print('old') end\n");
	first->SetLayerScript(path.c_str());
	first->RunLayerScript(nullptr);
	folder.Write("edit.lua", "function LayerScript(si) print('new') end\n");
	first->RunLayerScript(nullptr);
	first->SetLayerScript(path.c_str());
	first->RunLayerScript(nullptr);
	EXPECT_EQ(Printed(), (std::vector<std::string> {"old", "old", "new"}));
	// A file without LayerScript runs its top level once and nothing after.
	const std::string plain = folder.Write("plain.lua", "print('top')\n");
	second->SetLayerScript(plain.c_str());
	second->RunLayerScript(nullptr);
	second->RunLayerScript(nullptr);
	EXPECT_EQ(bed.ConsoleLinesWith("top"), 1);
}

// A tool script brings a scripted layer to a frame (the script lock held) while a worker
// brings its own copy's scripted layer to frames: both must finish.
int LayerScriptTestBringToFrame(lua_State* L)
{
	auto* layer = static_cast<KovoLayer*>(lua_touserdata(L, lua_upvalueindex(1)));
	for (int32_t frame = 1; frame <= 20; frame++)
		layer->SetCurFrame(frame, false, false);
	return 0;
}

TEST_F(LayerScriptRuns, AWorkersLayerScriptAndAToolScriptBothFinish)
{
	const std::string path = folder.Write(
	    "spin.lua", "local n = 0\nfunction LayerScript(si) for i = 1, 200 do n = n + i end end\n");
	first->SetLayerScript(path.c_str());
	second->SetLayerScript(path.c_str());
	KovoDoc copy(&document, true);
	ASSERT_GT(copy.CountLayers(), 0);
	KovoLayer* copied = copy.Layer(0);
	{
		VD_ScriptLock lock;
		lua_State* L = bed.manager->State();
		lua_pushlightuserdata(L, second);
		lua_pushcclosure(L, &LayerScriptTestBringToFrame, 1);
		lua_setglobal(L, "bringToFrame");
	}

	std::atomic<bool> workerDone {false};
	std::atomic<bool> toolDone {false};
	std::thread worker([&]() {
		for (int32_t frame = 1; frame <= 200; frame++)
			copied->SetCurFrame(frame, false, false);
		workerDone = true;
	});
	std::thread tool([&]() {
		for (int round = 0; round < 20; round++)
			(void)bed.Run("bringToFrame()");
		toolDone = true;
	});
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (!(workerDone && toolDone) && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	if (!(workerDone && toolDone)) {
		// A deadlock: the threads can never be joined.
		std::fprintf(stderr, "layer scripts deadlocked\n");
		std::abort();
	}
	worker.join();
	tool.join();
	EXPECT_TRUE(bed.console.Texts().empty());
}

// Every way the review wrote into a class reached through KOVO: none reaches the shared class.
TEST_F(LayerScriptRuns, ClassTablesReachedThroughModulesStayReadOnly)
{
	ASSERT_EQ(bed.Run("realNew = KOVO.InterpSetting.new; realVector = VD.Vector2.new"), "");
	const char* const writes[] = {
	    "KOVO.InterpSetting.new = function() return 'evil' end",
	    "local c = KOVO.InterpSetting; c.new = nil",
	    "KOVO.InterpSetting.Evil = 1",
	    "VD.Vector2.new = nil",
	    "getmetatable(KOVO.InterpSetting).__newindex = nil",
	    "rawset(KOVO.InterpSetting, 'new', false)",
	    "KOVO.InterpSetting.new.x = 1",
	};
	int32_t index = 0;
	for (const char* write : writes) {
		const std::string path = folder.Write("write" + std::to_string(index++) + ".lua",
		    std::string("function LayerScript(si) ") + write + " end\n");
		first->SetLayerScript(path.c_str());
		first->RunLayerScript(nullptr);
		ASSERT_EQ(bed.Run("same = KOVO.InterpSetting.new == realNew and VD.Vector2.new == realVector "
		                  "and rawget(KOVO.InterpSetting, 'Evil') == nil"),
		    "");
		EXPECT_EQ(bed.Global("same"), "true") << write;
	}
	// Another layer's script still finds the real function, and classes still work through it.
	const std::string reader = folder.Write("reader.lua",
	    "function LayerScript(si) local v = VD.Vector2:new() print(type(KOVO.InterpSetting.new), "
	    "KOVO.InterpSetting == KOVO.InterpSetting, v:Mag()) v:delete() end\n");
	second->SetLayerScript(reader.c_str());
	second->RunLayerScript(nullptr);
	EXPECT_EQ(bed.ConsoleLinesWith("function\ttrue\t0"), 1);
}

// A script that never ends its call, at the top level or in LayerScript, even one that catches
// errors: the call ends at the budget, the stop is reported once and the script is not run
// again, so that no later frame pays the budget too.
TEST_F(LayerScriptRuns, AnEndlessScriptEndsAtItsBudgetAndIsReportedOnce)
{
	bed.manager->SetInstructionBudget(200000);
	first->SetName("Looping");
	second->SetName("Stuck");
	const std::string loops = folder.Write("loops.lua",
	    "n = 0\nfunction LayerScript(si) n = n + 1; print('call ' .. n)\n"
	    "  while true do pcall(function() while true do end end) end\nend\n");
	const std::string top = folder.Write("top.lua", "while true do end\nfunction LayerScript(si) end\n");
	first->SetLayerScript(loops.c_str());
	second->SetLayerScript(top.c_str());
	for (int32_t frame = 0; frame < 3; frame++) {
		first->RunLayerScript(nullptr);
		second->RunLayerScript(nullptr);
	}
	EXPECT_EQ(bed.ConsoleLinesWith("call "), 1);
	EXPECT_EQ(bed.ConsoleLinesWith("ran past its budget of 200000 instructions"), 2);
	EXPECT_EQ(bed.ConsoleLinesWith("is drawn without it from now on"), 2);
	EXPECT_EQ(bed.ConsoleLinesWith("The script of layer \"Looping\""), 1);
	EXPECT_EQ(bed.ConsoleLinesWith("The script of layer \"Stuck\""), 1);
	// The engine is fine afterwards.
	EXPECT_EQ(bed.Run("ok = 1"), "");
}

// A layer script's loop around a call of C that walks a long input ends at the instruction
// budget within a few turns, well before any time limit, and is reported as stopped by it.
TEST_F(LayerScriptRuns, CallsOfCArePaidForByWhatTheyWalk)
{
	bed.manager->SetInstructionBudget(kWalkingBudget);
	const std::string stopped
	    = "ran past its budget of " + std::to_string(kWalkingBudget) + " instructions";
	int file = 0;
	for (const WalkingLoop& loop : kWalkingLoops) {
		SCOPED_TRACE(loop.what);
		const int before = bed.ConsoleLinesWith(stopped);
		const int turnsBefore = bed.ConsoleLinesWith("walked turn ");
		const std::string path = folder.Write("walker" + std::to_string(file++) + ".lua",
		    std::string("function LayerScript(si)\n") + loop.setup + "\nfor i = 1, "
		        + std::to_string(kWalkingTurns) + " do " + loop.body
		        + " print('walked turn ' .. i) end\nprint('finished')\nend\n");
		first->SetLayerScript(path.c_str());
		first->RunLayerScript(nullptr);
		EXPECT_EQ(bed.ConsoleLinesWith(stopped), before + 1);
		EXPECT_EQ(bed.ConsoleLinesWith("finished"), 0);
		EXPECT_LE(bed.ConsoleLinesWith("walked turn ") - turnsBefore, kWalkingMostTurns);
	}
	EXPECT_EQ(bed.ConsoleLinesWith("processor time"), 0);
	bed.manager->SetInstructionBudget(VD_LuaEngine::kDefaultInstructionBudget);
}

// A script that allocates without end fails at the cap, and what it held is freed.
TEST_F(LayerScriptRuns, AnAllocatingScriptStopsAtTheMemoryCapAndLetsGo)
{
	const size_t cap = size_t {48} << 20;
	bed.manager->SetMemoryLimit(cap);
	const std::string path = folder.Write("hog.lua",
	    "kept = {}\nfunction LayerScript(si) print('hog')\n"
	    "  local block = string.rep('x', 1048576)\n"
	    "  while true do kept[#kept + 1] = block .. #kept end\nend\n");
	first->SetLayerScript(path.c_str());
	first->RunLayerScript(nullptr);
	first->RunLayerScript(nullptr);
	EXPECT_LE(bed.manager->MemoryInUse(), cap);
	EXPECT_EQ(bed.ConsoleLinesWith("hog"), 1);
	EXPECT_EQ(bed.ConsoleLinesWith("ran out of the 48 MB scripts may hold"), 1);
	EXPECT_LT(bed.manager->MemoryInUse(), cap / 2);
	EXPECT_EQ(bed.Run("more = string.rep('y', 1048576)"), "");
	bed.manager->SetMemoryLimit(VD_LuaEngine::kDefaultMemoryLimit);
}

// A script stopped by the memory cap, its instruction budget or its processor time is not run
// again by any copy of its layer (a render worker's document copy): neither one loaded before
// nor one made after, and what they held is freed. Each script runs on both copies before a
// later call is stopped.
TEST_F(LayerScriptRuns, AScriptThatWasStoppedIsNotRunAgainByTheLayersCopies)
{
	const size_t cap = size_t {48} << 20;
	const struct {
		const char* name;
		const char* stopping;
		const char* line;
		std::function<void(VD_LuaEngine&)> limit;
	} cases[] = {
	    {"memory", "  local n = #kept\n  for i = 1, 100000 do kept[n + i] = {i} end\n",
	        "ran out of the 48 MB", [](VD_LuaEngine& engine) { engine.SetMemoryLimit(cap); }},
	    {"instructions", "  if calls > 2 then while true do end end\n",
	        "ran past its budget of 200000 instructions",
	        [](VD_LuaEngine& engine) { engine.SetInstructionBudget(200000); }},
	    {"time", "  if calls > 2 then while true do end end\n",
	        "ran past its budget of 0.2 seconds of processor time",
	        [](VD_LuaEngine& engine) {
		        engine.SetTimeBudget(std::chrono::milliseconds(200));
		        engine.SetInstructionBudget(int64_t {1} << 50);
	        }},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const std::string loaded = std::string("loaded ") + c.name;
		const std::string called = std::string("call ") + c.name;
		c.limit(*bed.manager);
		const std::string path = folder.Write(std::string(c.name) + ".lua",
		    "print('" + loaded + "')\nkept = {}\ncalls = 0\nfunction LayerScript(si)\n"
		        + "  calls = calls + 1\n  print('" + called + "')\n" + c.stopping + "end\n");
		first->SetLayerScript(path.c_str());
		KovoDoc copy(&document, true);
		KovoLayer* copied = copy.LayerByUUID(first->UUID());
		ASSERT_NE(copied, nullptr);
		int32_t calledBefore = -1;
		for (int32_t round = 0; round < 40; round++) {
			first->RunLayerScript(nullptr);
			copied->RunLayerScript(&copy);
			if (calledBefore < 0 && bed.ConsoleLinesWith(c.line) > 0)
				calledBefore = bed.ConsoleLinesWith(called);
		}
		ASSERT_GE(calledBefore, 3) << ::testing::PrintToString(Printed());
		EXPECT_EQ(bed.ConsoleLinesWith(c.line), 1);
		EXPECT_EQ(bed.ConsoleLinesWith(called), calledBefore);
		KovoDoc late(&document, true);
		ASSERT_NE(late.LayerByUUID(first->UUID()), nullptr);
		late.LayerByUUID(first->UUID())->RunLayerScript(&late);
		EXPECT_EQ(bed.ConsoleLinesWith(loaded), 2);
		EXPECT_EQ(bed.ConsoleLinesWith(called), calledBefore);
		EXPECT_LT(bed.manager->MemoryInUse(), cap / 4);
		bed.manager->SetMemoryLimit(VD_LuaEngine::kDefaultMemoryLimit);
		bed.manager->SetInstructionBudget(VD_LuaEngine::kDefaultInstructionBudget);
		bed.manager->SetTimeBudget(VD_LuaEngine::kDefaultTimeBudget);
		// The engine runs other scripts as before.
		EXPECT_EQ(bed.Run("ok = 1"), "");
	}
	EXPECT_EQ(bed.ConsoleLinesWith("is drawn without it from now on"), 3);
}

// A script that adds keys without end is stopped at the memory cap with its keys still counted,
// which leaves the other scripts less room than one key. Another layer's script then fails as a
// script out of memory, never ending the program (Lua does on a memory error outside a protected
// call): one loaded before is stopped for good, one not loaded yet does not load, and loads once
// the keys have gone.
TEST_F(LayerScriptRuns, WithTheScriptsMemoryFullAnotherLayersScriptFailsAndTheProgramGoesOn)
{
	const std::string keys = folder.Write("keys.lua",
	    "function LayerScript(si)\n  local frame = 0\n"
	    "  while true do frame = frame + 1 si.layer.fRotationZ:AddKey(frame) end\nend\n");
	const std::string other = folder.Write("other.lua", "function LayerScript(si) print('other ran') end\n");
	const auto addLayer = [this](const char* name) -> KovoLayer* {
		auto owned = std::make_unique<MeshLayer>();
		KovoLayer* layer = owned.get();
		layer->SetName(name);
		return document.AddLayer(std::move(owned)) ? layer : nullptr;
	};
	const struct {
		const char* name;
		bool loadedBefore;
		const char* line;
	} cases[] = {
	    {"Before", true, "\"Before\" ran out of the"},
	    {"After", false, "not enough memory"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		KovoLayer* runaway = addLayer("Keys");
		KovoLayer* layer = addLayer(c.name);
		ASSERT_NE(runaway, nullptr);
		ASSERT_NE(layer, nullptr);
		runaway->SetLayerScript(keys.c_str());
		layer->SetLayerScript(other.c_str());
		bed.manager->SetMemoryLimit(size_t {16} << 20);
		const int32_t ran = bed.ConsoleLinesWith("other ran");
		if (c.loadedBefore)
			layer->RunLayerScript(nullptr);
		runaway->RunLayerScript(nullptr);
		EXPECT_GT(runaway->fRotationZ.CountKeys(), 1000);
		// The room the runaway left is less than one key's count: the test takes the rest.
		{
			VD_ScriptLock lock;
			lua_gc(bed.manager->State(), LUA_GCCOLLECT, 0);
			bed.manager->SetMemoryLimit(bed.manager->MemoryInUse());
		}
		const int32_t failed = bed.ConsoleLinesWith(c.line);
		layer->RunLayerScript(nullptr);
		layer->RunLayerScript(nullptr);
		EXPECT_EQ(bed.ConsoleLinesWith("other ran"), ran + (c.loadedBefore ? 1 : 0));
		EXPECT_EQ(bed.ConsoleLinesWith(c.line), failed + 1) << ::testing::PrintToString(Printed());
		// The runaway's layer goes, and its keys with it.
		(void)document.RemoveLayer(runaway);
		bed.manager->SetMemoryLimit(VD_LuaEngine::kDefaultMemoryLimit);
		if (!c.loadedBefore) {
			layer->SetLayerScript(other.c_str());
			layer->RunLayerScript(nullptr);
			EXPECT_EQ(bed.ConsoleLinesWith("other ran"), ran + 1);
		}
		EXPECT_EQ(bed.Run("ok = 1"), "");
	}
}

// Lua runs a finalizer with hooks off and at no script's call: a layer script cannot give a
// table one (a field added to its metatable later does nothing), other metatables still work,
// and code that runs while no script is named reaches nothing, while a tool script's call
// reaches what it asks for.
int LayerScriptTestReach(lua_State* L)
{
	lua_pushboolean(L, ScriptMayReach(lua_tostring(L, 1)));
	return 1;
}

TEST_F(LayerScriptRuns, FinalizersAreRefusedAndUnnamedCodeReachesNothing)
{
	document.SetFilePath(folder.File("doc.kovoproj").c_str());
	const std::string path = folder.Write("gc.lua",
	    "function LayerScript(si)\n"
	    "  print('gc', pcall(setmetatable, {}, {__gc = function() print('finalized') end}))\n"
	    "  print('plain', setmetatable({}, {__index = {answer = 42}}).answer)\n"
	    "  local meta = {}\n  local late = setmetatable({}, meta)\n"
	    "  meta.__gc = function() print('finalized') end\n  late = nil\n  collectgarbage()\n"
	    "end\n");
	first->SetLayerScript(path.c_str());
	first->RunLayerScript(nullptr);
	first->RunLayerScript(nullptr);
	EXPECT_EQ(bed.Run("collectgarbage() collectgarbage()"), "");
	EXPECT_EQ(bed.ConsoleLinesWith("gc\tfalse\t"), 2);
	EXPECT_EQ(bed.ConsoleLinesWith("cannot give a table a finalizer"), 2);
	EXPECT_EQ(bed.ConsoleLinesWith("plain\t42"), 2);
	EXPECT_EQ(bed.ConsoleLinesWith("finalized"), 0);

	const std::string inside = folder.File("doc.kovoproj");
	EXPECT_FALSE(ScriptMayReach(inside.c_str()));
	EXPECT_EQ(bed.ConsoleLinesWith("may not reach"), 1);
	{
		VD_ScriptLock lock;
		lua_register(bed.manager->State(), "reach", &LayerScriptTestReach);
	}
	EXPECT_EQ(bed.Run("print('tool', reach('/etc/passwd'))"), "");
	EXPECT_EQ(bed.ConsoleLinesWith("tool\ttrue"), 1);
}

// A layer gone, its script function goes from the engine too.
TEST_F(LayerScriptRuns, ADestroyedLayerFreesItsScript)
{
	const std::string path = folder.Write("kept.lua", "function LayerScript(si) end\n");
	auto extra = std::make_unique<MeshLayer>();
	extra->SetLayerScript(path.c_str());
	extra->RunLayerScript(&document);
	char name[48];
	std::snprintf(name, sizeof(name), "LS_%p", static_cast<void*>(extra.get()));
	EXPECT_EQ(bed.Global(name).rfind("function", 0), 0u);
	extra.reset();
	EXPECT_EQ(bed.Global(name), "nil");
}

// The interface's modal windows are script errors for a layer script; its other GUI names read.
TEST_F(LayerScriptRuns, ALayerScriptCannotOpenTheInterfacesWindows)
{
	const char* const calls[] = {"SimpleDialog('x', {})", "OpenFile('x')", "SaveFile('x')",
	    "SelectFolder('x')", "Alert(0, 'x', '', '', 'OK', nil, nil)", "PopupDialog('x')"};
	std::string script = "function LayerScript(si)\n";
	for (const char* call : calls)
		script += std::string("  print(pcall(function() return VD.GUI.") + call + " end))\n";
	script += "  print('menu', type(VD.GUI.Menu))\nend\n";
	first->SetLayerScript(folder.Write("modal.lua", script).c_str());
	first->RunLayerScript(nullptr);
	EXPECT_EQ(bed.ConsoleLinesWith("a layer script cannot open windows"),
	    static_cast<int>(std::size(calls)));
	EXPECT_EQ(bed.ConsoleLinesWith("menu\tfunction"), 1);
}

// Requests to the window are script errors for a layer script; nothing reaches the window.
TEST_F(LayerScriptRuns, ALayerScriptCannotAskTheWindowForFileOperations)
{
	const char* const requests[] = {"FileNew()", "FileOpen('x')", "FileClose()", "FileSave()",
	    "FileSaveAs('x')", "FileRender('x')", "FileImport('x')", "ImportEPS('x')", "Quit()"};
	std::string script = "function LayerScript(si)\n";
	for (const char* request : requests)
		script += std::string("  print(pcall(function() si:") + request + " end))\n";
	script += "end\n";
	first->SetLayerScript(folder.Write("requests.lua", script).c_str());
	first->RunLayerScript(nullptr);
	EXPECT_EQ(bed.ConsoleLinesWith("a layer script cannot make requests to the window"),
	    static_cast<int>(std::size(requests)));
	EXPECT_TRUE(bed.host.window.codes.empty());
	EXPECT_TRUE(bed.host.posted.empty());
}

// File requests of a layer script reach only its document's folder and the content folders.
TEST_F(LayerScriptRuns, ALayerScriptReachesOnlyItsDocumentsRoots)
{
	document.SetFilePath(folder.File("doc.kovoproj").c_str());
	folder.Write("inside.txt", "x");
	std::filesystem::create_symlink("/etc", folder.File("etc-link"));
	struct Case {
		std::string call;
		std::string printed;
	};
	const Case cases[] = {
	    {"si:BeginFileListing('/'); print('root', si:GetNextFile())", "root\tnil"},
	    {"si:BeginFileListing('" + folder.File("etc-link") + "'); print('link', si:GetNextFile())",
	        "link\tnil"},
	    {"si:BeginFileListing('" + folder.File("..") + "'); print('up', si:GetNextFile())",
	        "up\tnil"},
	    {"print('prefs', si:UserPrefsFile())", "prefs\tnil"},
	    {"print('load', si:LoadDocument('" + std::string(KOVO_SAMPLE) + "'))", "load\tnil"},
	    {"print('script', pcall(function() si.layer:SetLayerScript('/etc/passwd') end))",
	        "script\tfalse"},
	};
	int32_t index = 0;
	for (const Case& c : cases) {
		const std::string path = folder.Write("reach" + std::to_string(index++) + ".lua",
		    "function LayerScript(si) " + c.call + " end\n");
		first->SetLayerScript(path.c_str());
		const int refusals = bed.ConsoleLinesWith("may not reach");
		const size_t before = Printed().size();
		first->RunLayerScript(nullptr);
		const std::vector<std::string> lines = Printed();
		bool found = false;
		for (size_t i = before; i < lines.size(); i++)
			found = found || lines[i].rfind(c.printed, 0) == 0;
		EXPECT_TRUE(found) << c.call;
		EXPECT_EQ(bed.ConsoleLinesWith("may not reach"), refusals + 1) << c.call;
	}
	// Inside the document's folder a listing works.
	const std::string inside = folder.Write("list.lua",
	    "function LayerScript(si) si:BeginFileListing('" + folder.Path()
	        + "'); local n = 0; while si:GetNextFile() do n = n + 1 end; print('inside', n) end\n");
	first->SetLayerScript(inside.c_str());
	const int refusals = bed.ConsoleLinesWith("may not reach");
	first->RunLayerScript(nullptr);
	EXPECT_EQ(bed.ConsoleLinesWith("may not reach"), refusals);
	EXPECT_EQ(bed.ConsoleLinesWith("inside\t0"), 0);
	EXPECT_EQ(bed.ConsoleLinesWith("inside\t"), 1);
}

// Every path a layer script hands the model (image sources, sounds, textures, meshes, switch
// data, material maps) lies inside the document's folder or the content folders: outside them
// the setter is a script error with one console line and the layer keeps its path.
TEST_F(LayerScriptRuns, PathSettersReachOnlyTheDocumentsRoots)
{
	document.SetFilePath(folder.File("doc.kovoproj").c_str());
	const auto add = [&](std::unique_ptr<KovoLayer> layer, const char* name) {
		KovoLayer* raw = layer.get();
		raw->SetName(name);
		(void)document.AddLayer(std::move(layer));
		return raw;
	};
	auto* image = static_cast<ImageLayer*>(add(std::make_unique<ImageLayer>(), "image"));
	auto* audio = static_cast<AudioLayer*>(add(std::make_unique<AudioLayer>(), "audio"));
	auto* switcher = static_cast<SwitchLayer*>(add(std::make_unique<SwitchLayer>(), "switch"));
	auto* model = static_cast<Mesh3DLayer*>(add(std::make_unique<Mesh3DLayer>(), "model"));
	const int32_t woodIndex = model->Mesh()->CountMaterials();
	K_Material3D* material = model->Mesh()->CreateNewMaterial("wood");
	K_Material3D* away = model->Mesh()->CreateNewMaterial("away");
	away->SetTexturePathText("/etc/passwd");
	away->SetOpacityPathText("/etc/passwd");

	first->SetName("vector");
	// The 3D layer runs the scripts: its interface reaches its mesh's materials.
	const std::string prelude = "local doc = si.document\n"
	                            "local function kind(name, class)\n"
	                            "  return tolua.cast(doc:LayerByName(name), class)\n"
	                            "end\n"
	                            "local mesh = kind('vector', 'MeshLayer')\n"
	                            "local material = si:Mesh3D():Material(" + std::to_string(woodIndex) + ")\n"
	                            "local away = si:Mesh3D():Material(" + std::to_string(woodIndex + 1) + ")\n"
	                            "local inside = '" + folder.File("in.png") + "'\n";
	struct Case {
		// The call, with the path the script hands in as @.
		std::string call;
		std::function<std::string()> read;
		// What the call leaves when it is allowed, with the inside path as @.
		std::string allowed;
	};
	const std::string in = folder.File("in.png");
	const Case cases[] = {
	    {"si.layer:SetHsvImage(@)", [&] { return std::string(model->HsvImage().Buffer()); }, in},
	    {"mesh:SetFillTexture(@)", [&] { return std::string(first->FillTexture().Buffer()); }, in},
	    {"mesh:SetLineTexture(@)", [&] { return std::string(first->LineTexture().Buffer()); }, in},
	    {"kind('image', 'ImageLayer'):SetSourceImage(@)",
	        [&] { return std::string(image->SourceImage().Buffer()); }, in},
	    {"kind('image', 'ImageLayer'):SetSourceImage(inside .. '|' .. @)",
	        [&] { return std::to_string(image->ImageList().Count()); }, "2"},
	    {"kind('image', 'ImageLayer'):SetSourceImage(@ .. '.psd*1|2|Sky*')",
	        [&] { return std::string(image->SourceImage().Buffer()); }, in + ".psd"},
	    {"kind('image', 'ImageLayer'):SetAudioFile(@)",
	        [&] { return std::string(image->AudioFile().Buffer()); }, in},
	    {"kind('audio', 'AudioLayer'):SetAudioFile(@)",
	        [&] { return std::string(audio->AudioFile().Buffer()); }, in},
	    {"kind('switch', 'SwitchLayer'):SetSourceFile(@)",
	        [&] { return std::string(switcher->SourceFile()); }, in},
	    {"tolua.cast(si.layer, 'Mesh3DLayer'):SetSourceMesh(@)",
	        [&] { return std::string(model->SourceMesh().Buffer()); }, in},
	    {"material:SetTexturePath(@)",
	        [&] { return std::string(material->GetTexturePath().Buffer()); }, in},
	    {"material:SetOpacityPath(@)",
	        [&] { return std::string(material->GetOpacityPath().Buffer()); }, in},
	};
	const std::string outside[] = {"/etc/passwd", folder.File("../elsewhere.png"),
	    folder.Path() + "-evil/a.png"};
	int32_t index = 0;
	const auto run = [&](const std::string& call, const std::string& path) {
		std::string body = call;
		body.replace(body.find('@'), 1, "'" + path + "'");
		const std::string script = folder.Write("set" + std::to_string(index++) + ".lua",
		    "function LayerScript(si)\n" + prelude + "print('set', pcall(function() " + body
		        + " end))\nend\n");
		model->SetLayerScript(script.c_str());
		model->RunLayerScript(nullptr);
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.call);
		const std::string before = c.read();
		for (const std::string& path : outside) {
			const int refusals = bed.ConsoleLinesWith("may not reach");
			const int refused = bed.ConsoleLinesWith("a layer script cannot reach that file");
			run(c.call, path);
			EXPECT_EQ(bed.ConsoleLinesWith("may not reach"), refusals + 1) << path;
			EXPECT_EQ(bed.ConsoleLinesWith("a layer script cannot reach that file"), refused + 1)
			    << path;
			EXPECT_EQ(c.read(), before) << path;
		}
		const int refusals = bed.ConsoleLinesWith("may not reach");
		run(c.call, in);
		EXPECT_EQ(bed.ConsoleLinesWith("may not reach"), refusals);
		EXPECT_EQ(c.read(), c.allowed);
	}

	// Assigning a material's path copies another path's text: the same reach.
	for (const char* field : {"texturePath", "opacityPath"}) {
		SCOPED_TRACE(field);
		const std::string before = material->GetTexturePath().Buffer();
		const int refusals = bed.ConsoleLinesWith("may not reach");
		const std::string script = folder.Write(std::string(field) + ".lua",
		    "function LayerScript(si)\n" + prelude + "print('set', pcall(function() material."
		        + field + " = away." + field + " end))\nend\n");
		model->SetLayerScript(script.c_str());
		model->RunLayerScript(nullptr);
		EXPECT_EQ(bed.ConsoleLinesWith("may not reach"), refusals + 1);
		EXPECT_STREQ(material->GetTexturePath().Buffer(), before.c_str());
		EXPECT_STREQ(material->GetOpacityPath().Buffer(), in.c_str());
	}
	EXPECT_EQ(bed.ConsoleLinesWith("set\ttrue"), static_cast<int>(std::size(cases)));
}

// ".." and links are resolved before the path is compared with the document's folder, and a
// folder whose name only begins like it is another folder.
TEST(LayerScriptReach, PathsAreResolvedBeforeTheyAreCompared)
{
	TempFolder folder;
	TempFolder elsewhere;
	const std::string document = folder.File("doc.kovoproj");
	folder.Write("a.lua", "");
	folder.Folder("sub");
	std::filesystem::create_symlink("/etc", folder.File("etc-link"));
	std::filesystem::create_symlink(elsewhere.Path(), folder.File("away"));
	std::filesystem::create_directories(folder.Path() + "-evil");
	struct Case {
		std::string path;
		bool reached;
	};
	const Case cases[] = {
	    {folder.File("a.lua"), true},
	    {folder.File("sub/../a.lua"), true},
	    {folder.File("missing/deeper.lua"), true},
	    {folder.File("../x.lua"), false},
	    {folder.File("sub/../../x.lua"), false},
	    {folder.File("etc-link/passwd"), false},
	    {folder.File("away/a.lua"), false},
	    {folder.Path() + "-evil/a.lua", false},
	    {"/etc/passwd", false},
	    {"", false},
	};
	for (const Case& c : cases)
		EXPECT_EQ(LayerScriptMayReach(document.c_str(), c.path.c_str()), c.reached) << c.path;
	// Without a document only the content folders count, and there are none here.
	EXPECT_FALSE(LayerScriptMayReach("", folder.File("a.lua").c_str()));
	std::filesystem::remove_all(folder.Path() + "-evil");
}

} // namespace
