#include "scripting/layerscripts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "lib_kovo/document/kovodoc.h"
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

} // namespace
