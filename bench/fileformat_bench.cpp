// The file-format tool's timed loads and saves of the bundled sample in each stored format (the
// round trip's timings): the older text format, the plain JSON project, the package and the
// plain ".json" file, in milliseconds per load and per save.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "commandline/commandlinefileformat.h"
#include "document/kovodoccontroller.h"
#include "lib_kovo/document/kovodoc.h"
#include "support/benchfolder.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace {

struct FileFormatBenchKind {
	int32_t kind;
	const char* name;
};
// Indexed by the benchmark's argument.
constexpr FileFormatBenchKind kFileFormatBenchKinds[] = {
    {21, "sample.zlto"}, {3, "sample.kovoproj"}, {1, "sample.kovo"}, {1002, "sample.json"}};

std::unique_ptr<KovoDoc> FileFormatBenchDocument()
{
	std::unique_ptr<KovoDoc> document;
	KovoDocController::Instance()->NewDocument(document);
	return document;
}

// Saves the sample in the kind into the folder; 0 or the save's status.
int32_t FileFormatBenchSave(CommandLineFileFormat& tool, KovoDoc& sample,
    const FileFormatBenchKind& kind, const std::string& path, int32_t& milliseconds)
{
	return kind.kind == 21 ? tool.TimedSaveLegacy(path.c_str(), sample, milliseconds)
	                       : tool.TimedSave(path.c_str(), sample, kind.kind, milliseconds);
}

void BM_FileFormatSave(benchmark::State& state)
{
	const FileFormatBenchKind& kind = kFileFormatBenchKinds[state.range(0)];
	BenchFolder folder;
	CommandLineFileFormat tool(VD_StringList {});
	std::unique_ptr<KovoDoc> sample = FileFormatBenchDocument();
	int32_t milliseconds = 0;
	if (folder.Path().empty() || tool.TimedLoad(KOVO_SAMPLE, *sample, milliseconds) != 0) {
		state.SkipWithError("cannot read the sample");
		return;
	}
	const std::string path = folder.Path() + "/" + kind.name;
	double total = 0;
	for (auto _ : state) {
		if (FileFormatBenchSave(tool, *sample, kind, path, milliseconds) != 0) {
			state.SkipWithError("save failed");
			return;
		}
		total += milliseconds;
	}
	state.SetLabel(kind.name);
	state.counters["ms_per_save"] = total / double(state.iterations());
}

void BM_FileFormatLoad(benchmark::State& state)
{
	const FileFormatBenchKind& kind = kFileFormatBenchKinds[state.range(0)];
	BenchFolder folder;
	CommandLineFileFormat tool(VD_StringList {});
	std::unique_ptr<KovoDoc> sample = FileFormatBenchDocument();
	int32_t milliseconds = 0;
	const std::string path = folder.Path() + "/" + kind.name;
	if (folder.Path().empty() || tool.TimedLoad(KOVO_SAMPLE, *sample, milliseconds) != 0
	    || FileFormatBenchSave(tool, *sample, kind, path, milliseconds) != 0) {
		state.SkipWithError("cannot write the sample in the format");
		return;
	}
	double total = 0;
	for (auto _ : state) {
		std::unique_ptr<KovoDoc> document = FileFormatBenchDocument();
		const int32_t status = kind.kind == 21
		    ? tool.TimedLoadLegacy(path.c_str(), *document, milliseconds)
		    : tool.TimedLoad(path.c_str(), *document, milliseconds);
		if (status != 0) {
			state.SkipWithError("load failed");
			return;
		}
		total += milliseconds;
	}
	state.SetLabel(kind.name);
	state.counters["ms_per_load"] = total / double(state.iterations());
}

} // namespace

BENCHMARK(BM_FileFormatLoad)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileFormatSave)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
