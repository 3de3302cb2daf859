// The bundled sample rendered from the command line with a trivial layer script on every layer,
// against the same render without scripts: what running layer scripts costs a render.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

#include "commandline/commandlinerenderer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/grouplayer.h"
#include "lib_kovo/layers/layerscripthost.h"
#include "samplescene.h"
#include "support/benchfolder.h"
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

bool WriteText(const std::string& path, const std::string& text)
{
	FILE* file = std::fopen(path.c_str(), "wb");
	bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
	if (file != nullptr)
		written = std::fclose(file) == 0 && written;
	return written;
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
		if (!WriteText(script, "local n = 0\nfunction LayerScript(si) n = n + si.frame end\n")
		    || !WriteText(document, SampleSceneJson(*sample, document.c_str()))) {
			SetLayerScriptHost(nullptr);
			state.SkipWithError("cannot write the sample");
			return;
		}
	}

	VD_StringList arguments;
	for (const char* word : {"-render", "-quiet", "-format", "png", "-start", "1", "-end"})
		arguments.Append(word);
	arguments.Append(std::to_string(kFrames).c_str());
	arguments.Append("-outfolder");
	arguments.Append(out.c_str());
	arguments.Append(document.c_str());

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
