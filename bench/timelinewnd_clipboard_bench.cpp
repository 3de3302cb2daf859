// The Timeline panel's key clipboard: one round of Copy and Paste of 10,000 selected keys, 200
// on the rotation of each of 50 layers shown in the timeline, pasted at a later frame.
// Milliseconds per round.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "application/appprefs.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/vector/meshlayer.h"
#include "panels/timeline/timelinewnd.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_interfacefonts.h"

namespace {

constexpr int32_t kClipboardBenchLayers = 50;
constexpr int32_t kClipboardBenchKeysPerLayer = 200;
constexpr int32_t kClipboardBenchRotation = 10002;

AnimVal* ClipboardBenchRotation(KovoLayer& layer, KovoDoc& document)
{
	for (int32_t i = 0; i < layer.CountChannels(); i++) {
		KovoLayerChannel info;
		info.skipTexts = true;
		layer.GetChannelInfo(i, info, true);
		if (info.channelID == kClipboardBenchRotation)
			return static_cast<AnimVal*>(layer.Channel(i, 0, &document, true));
	}
	return nullptr;
}

void BM_CopyAndPasteKeys(benchmark::State& state)
{
	(void)InitFontLibrary();
	CreateBuiltinInterfaceFonts();
	AppPrefs().maxTimelineLayers = kClipboardBenchLayers;
	auto document = std::make_unique<KovoDoc>();
	KovoLayer* first = nullptr;
	for (int32_t l = 0; l < kClipboardBenchLayers; l++) {
		auto layer = std::make_unique<MeshLayer>();
		layer->SetName(("Layer " + std::to_string(l)).c_str());
		layer->SetShownOnTimeline(true);
		KovoLayer* added = layer.get();
		document->AddLayer(std::move(layer));
		AnimVal* rotation = ClipboardBenchRotation(*added, *document);
		if (rotation == nullptr) {
			state.SkipWithError("no rotation channel");
			return;
		}
		for (int32_t k = 1; k <= kClipboardBenchKeysPerLayer; k++) {
			rotation->SetValue(k * 2, float(k));
			rotation->SetKeySelected(k * 2, true);
		}
		if (first == nullptr)
			first = added;
	}
	document->SetCurrentLayer(first);
	auto panel = std::make_unique<TimelineWnd>(nullptr, document.get());
	panel->RebuildRows(true);
	document->SetCurFrame(1000);
	panel->CopyKeys();
	panel->PasteKeys(false);
	AnimVal* check = ClipboardBenchRotation(*first, *document);
	if (!panel->HasCopiedKeys() || check == nullptr || !check->HasKey(1000 + 398)) {
		state.SkipWithError("the keys were not pasted");
		return;
	}
	for (auto _ : state) {
		panel->CopyKeys();
		panel->PasteKeys(false);
	}
	state.counters["keys"] = double(kClipboardBenchLayers * kClipboardBenchKeysPerLayer);
}
BENCHMARK(BM_CopyAndPasteKeys)->Unit(benchmark::kMillisecond);

} // namespace
