// The exporter's queue table filled with 1,000 documents through AppendCopy, as a profile with
// that many entries fills it: each copy loads its icon and rebuilds the table's rows.
// Milliseconds for the whole queue, and for 250 and 500 to show how it grows.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "export/exportqueueitem.h"
#include "export/exportqueuetable.h"
#include "lib_kovo/render/exportformat.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_guibase/shell/vd_resourceimages.h"

namespace {

void BM_AppendCopies(benchmark::State& state)
{
	(void)InitFontLibrary();
	CreateBuiltinInterfaceFonts();
	VD_ResourceImages::Folders folders;
	folders.images = VD_Path(KOVO_IMAGES_DIR);
	auto images = std::make_unique<VD_ResourceImages>(folders);
	SetCurrentResourceImages(images.get());
	const int32_t count = int32_t(state.range(0));
	std::unique_ptr<ExportQueueItem> source = ExportQueueTable::NewItem();
	source->settings.Reset();
	source->settings.outputFormat = ExportFormat::ParseKey("Preset|MP4 (MPEG4-AAC)");
	source->layerCompText = "No Layer Comp";
	for (auto _ : state) {
		ExportQueueTable queue(nullptr);
		queue.SetSize(900, 400);
		queue.Layout();
		for (int32_t i = 0; i < count; i++) {
			source->docPath = ("/projects/Scene " + std::to_string(i) + ".kovo").c_str();
			source->settings.savePath = ("/renders/Scene " + std::to_string(i) + ".mp4").c_str();
			queue.AppendCopy(*source);
		}
		if (queue.RowCount() != count) {
			state.SkipWithError("the rows are not all there");
			break;
		}
	}
	state.SetItemsProcessed(state.iterations() * count);
	SetCurrentResourceImages(nullptr);
}
BENCHMARK(BM_AppendCopies)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
