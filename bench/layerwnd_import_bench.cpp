// The Layers panel's import of a 300-layer Photoshop file, layer by layer (the batch's remembered
// answer "Individually", so no question is shown). Milliseconds per import; the document and
// the panel are made again, untimed, before each run.

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "panels/layers/layerwnd.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/pictures/vd_psdwriter.h"

namespace {

constexpr int32_t kLayerImportBenchLayers = 300;

std::string LayerImportBenchFile()
{
	char folder[] = "/tmp/kovo-import-bench-XXXXXX";
	if (mkdtemp(folder) == nullptr)
		return std::string();
	const std::string path = std::string(folder) + "/layers.psd";
	VD_PsdWriter writer;
	if (writer.Open(path.c_str()) != 0)
		return std::string();
	writer.Begin(64, 64);
	for (int32_t i = 0; i < kLayerImportBenchLayers; i++)
		writer.WriteLayerRecord(("Layer " + std::to_string(i)).c_str(), "norm", 255, i + 1);
	writer.Finish();
	return writer.CloseFile() == 0 ? path : std::string();
}

void BM_ImportPhotoshopLayersIndividually(benchmark::State& state)
{
	(void)InitFontLibrary();
	CreateBuiltinInterfaceFonts();
	InitImageFiles();
	const std::string path = LayerImportBenchFile();
	if (path.empty()) {
		state.SkipWithError("the Photoshop file could not be written");
		return;
	}
	double seconds = 0.0;
	int64_t imports = 0;
	for (auto _ : state) {
		auto document = std::make_unique<KovoDoc>();
		auto panel = std::make_unique<LayerWnd>(nullptr, document.get());
		panel->ReloadLayers();
		int32_t choice = 1;
		const auto start = std::chrono::steady_clock::now();
		(void)panel->ImportFile(path.c_str(), &choice);
		const auto end = std::chrono::steady_clock::now();
		const double elapsed = std::chrono::duration<double>(end - start).count();
		state.SetIterationTime(elapsed);
		seconds += elapsed;
		auto* outer = document->CountLayers() == 1
		    ? dynamic_cast<GroupLayer*>(document->Layer(0))
		    : nullptr;
		if (outer == nullptr || outer->CountLayers() != kLayerImportBenchLayers) {
			state.SkipWithError("the file's layers were not all imported");
			return;
		}
		imports++;
	}
	std::remove(path.c_str());
	std::remove(path.substr(0, path.rfind('/')).c_str());
	state.counters["ms_per_import"] = imports > 0 ? seconds * 1000.0 / double(imports) : 0.0;
}
BENCHMARK(BM_ImportPhotoshopLayersIndividually)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
