// The bundled sample rendered from the command line with a trivial layer script on every layer,
// against the same render without scripts: what running layer scripts costs a render.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "commandline/commandlinerenderer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/layerscripthost.h"
#include "samplescene.h"
#include "support/benchfolder.h"
#include "support/benchrender.h"
#include "scripting/layerscripts.h"
#include "scripting/scriptmanager.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace {

constexpr int32_t kFrames = 24;

void AttachScript(KovoLayer* layer, const char* path)
{
	layer->SetLayerScript(path);
	if (auto* group = dynamic_cast<GroupLayer*>(layer); group != nullptr) {
		for (int32_t i = 0; i < group->CountLayers(); i++)
			AttachScript(group->Layer(i), path);
	}
}

void BM_RenderWithLayerScripts(benchmark::State& state)
{
	const bool scripted = state.range(0) != 0;
	BenchFolder folder;
	if (folder.Path().empty()) {
		state.SkipWithError("no temporary folder");
		return;
	}
	ScriptManager engine;
	SetLayerScriptHost(&engine.LayerScripts());
	const std::string script = folder.Path() + "/trivial.lua";
	const std::string document = folder.Path() + "/sample.kovoproj";
	const std::string out = folder.Path() + "/out";
	std::filesystem::create_directories(out);
	{
		std::unique_ptr<KovoDoc> sample = BuildSampleScene();
		if (scripted) {
			for (int32_t i = 0; i < sample->CountLayers(); i++)
				AttachScript(sample->Layer(i), script.c_str());
		}
		if (!folder.Write("trivial.lua", "local n = 0\nfunction LayerScript(si) n = n + si.frame end\n")
		    || !folder.Write("sample.kovoproj", SampleSceneJson(*sample, document.c_str()))) {
			SetLayerScriptHost(nullptr);
			state.SkipWithError("cannot write the sample");
			return;
		}
	}

	const VD_StringList arguments = PngRenderArguments(kFrames, out, document);

	for (auto _ : state) {
		CommandLineRenderer renderer(arguments, false);
		if (renderer.Run() != 0) {
			SetLayerScriptHost(nullptr);
			state.SkipWithError(renderer.lastError.Buffer());
			return;
		}
	}
	SetLayerScriptHost(nullptr);
	state.counters["fps"] = benchmark::Counter(
	    static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}

} // namespace

// Without scripts, then with the trivial script on every layer.
BENCHMARK(BM_RenderWithLayerScripts)
    ->ArgName("scripted")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
