// Copies of a document with a scripted layer, each running its script once and going away, as
// threaded renders, previews and exports make them: the scripts' state must come back to the
// size it had before the copies.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/layerscripthost.h"
#include "lib_kovo/vector/meshlayer.h"
#include "scripting/layerscripts.h"
#include "scripting/scriptmanager.h"
#include "support/benchfolder.h"
#include "vd_lua/lua/vd_scriptlock.h"

namespace {

constexpr int32_t kCopies = 10000;

size_t CollectedStateSize(ScriptManager& engine)
{
	VD_ScriptLock lock;
	lua_gc(engine.State(), LUA_GCCOLLECT, 0);
	return engine.MemoryInUse();
}

void BM_LoadAndDestroyScriptedCopies(benchmark::State& state)
{
	BenchFolder folder;
	if (folder.Path().empty()
	    || !folder.Write("keep.lua",
	        "local kept = {}\nfor i = 1, 100 do kept[i] = tostring(i) end\n"
	        "function LayerScript(si) kept[#kept + 1] = si.frame end\n")) {
		state.SkipWithError("cannot write the script");
		return;
	}
	ScriptManager engine;
	SetLayerScriptHost(&engine.LayerScripts());
	KovoDoc document;
	auto owned = std::make_unique<MeshLayer>();
	owned->SetLayerScript((folder.Path() + "/keep.lua").c_str());
	(void)document.AddLayer(std::move(owned));

	size_t before = 0;
	size_t after = 0;
	for (auto _ : state) {
		before = CollectedStateSize(engine);
		for (int32_t i = 0; i < kCopies; i++) {
			KovoDoc copy(&document, true);
			copy.Layer(0)->RunLayerScript(&copy);
		}
		after = CollectedStateSize(engine);
	}
	SetLayerScriptHost(nullptr);
	state.counters["state_kb_before"] = static_cast<double>(before) / 1024.0;
	state.counters["state_kb_after"] = static_cast<double>(after) / 1024.0;
	state.counters["copies"] = kCopies;
}

} // namespace

BENCHMARK(BM_LoadAndDestroyScriptedCopies)->Unit(benchmark::kMillisecond)->Iterations(1);
