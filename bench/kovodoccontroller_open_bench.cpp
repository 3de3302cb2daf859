// Opening the bundled sample through the document controller: the open task on a pool thread
// with the interface thread polling it (no progress window), against reading the same file
// directly on the calling thread. The difference is what the task and its wait cost.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "document/kovodoccontroller.h"
#include "lib_kovo/document/kovodoc.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_platform/pump/vdp_messagepump.h"

namespace {

// The controller keeps its source roots in a file of a private folder of the run.
std::string ControllerRootsFile()
{
	static const std::string sFile = [] {
		std::string pattern = "/tmp/kovo-bench-XXXXXX";
		if (mkdtemp(pattern.data()) == nullptr)
			return std::string();
		return pattern + "/SourceRoots.json";
	}();
	return sFile;
}

void BM_OpenThroughTheControllerTask(benchmark::State& state)
{
	vdp::MessagePump::Shared().BindToCurrentThread();
	KovoDocController controller(VD_Path(ControllerRootsFile().c_str()));
	for (auto _ : state) {
		KovoDocController::OpenResult result = controller.RunOpenTask(KOVO_SAMPLE, false, {});
		if (result.document == nullptr || result.document->LoadFailed()) {
			state.SkipWithError("the sample did not open");
			break;
		}
		benchmark::DoNotOptimize(result.document.get());
	}
}
BENCHMARK(BM_OpenThroughTheControllerTask)->Unit(benchmark::kMillisecond);

void BM_OpenDirectly(benchmark::State& state)
{
	for (auto _ : state) {
		std::unique_ptr<KovoDoc> document = KovoDoc::CreateFromFile(KOVO_SAMPLE);
		if (document->LoadFailed()) {
			state.SkipWithError("the sample did not open");
			break;
		}
		benchmark::DoNotOptimize(document.get());
	}
}
BENCHMARK(BM_OpenDirectly)->Unit(benchmark::kMillisecond);

} // namespace
