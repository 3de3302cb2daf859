// Copy and paste of 5,000 selected points (100 filled rings of 50) through the internal
// clipboard: the payload written from the mesh, then read back into an empty mesh.

#include <benchmark/benchmark.h>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "mainlayer/jsonclipboard.h"
#include "support/benchshapes.h"

namespace {

void BM_CopyAndPaste5000Points(benchmark::State& state)
{
	KovoDoc document;
	K_Mesh source;
	benchshapes::AddWavyOutlinedRings(source, 100, 50);
	source.SelectAll();
	JSONClipboard clipboard;
	for (auto _ : state) {
		clipboard.Write([&](KovoDocWriter& writer) {
			clipboardpayload::WriteMesh(writer, source, {}, &document);
		});
		K_Mesh target;
		const bool read = clipboard.Read([&](KovoDocReader& reader) {
			return clipboardpayload::ReadMesh(reader, target, &document);
		});
		if (!read || target.CountPoints() != source.CountPoints()) {
			state.SkipWithError("the paste lost points");
			return;
		}
		benchmark::DoNotOptimize(target.CountPoints());
	}
	state.counters["points"] = double(source.CountPoints());
}
BENCHMARK(BM_CopyAndPaste5000Points)->Unit(benchmark::kMillisecond);

} // namespace
