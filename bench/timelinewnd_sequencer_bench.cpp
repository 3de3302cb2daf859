// The Timeline panel's Sequencer view over a document of 500 audio layers, each playing a loud
// sound of ten seconds (so every lane draws its waveform over the visible frames): a full draw
// of the panel into a 1280 x 400 memory image (draws per second, the visible lanes drawn and all
// 500 walked), and all 500 lanes drawn with their waveforms at the top of the view (draws of the
// 500 lanes per second).

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "panels/timeline/timelinewnd.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_guibase/shell/vd_resourceimages.h"

namespace {

constexpr int32_t kSequencerBenchLayers = 500;
constexpr int32_t kSequencerBenchWidth = 1280;
constexpr int32_t kSequencerBenchHeight = 400;
constexpr int32_t kSequencerBenchRate = 8000;
constexpr int32_t kSequencerBenchSeconds = 10;

// A 16-bit mono WAV of a square-ish tone whose loudness swells and fades each second.
bool SequencerBenchWriteSound(const std::string& path)
{
	std::vector<int16_t> samples(size_t(kSequencerBenchRate * kSequencerBenchSeconds));
	for (size_t s = 0; s < samples.size(); s++) {
		const int32_t phase = int32_t(s % size_t(kSequencerBenchRate));
		const int32_t loudness = 2000 + 20 * std::min(phase, kSequencerBenchRate - phase) / 4;
		samples[s] = int16_t(s % 20 < 10 ? loudness : -loudness);
	}
	FILE* file = std::fopen(path.c_str(), "wb");
	if (file == nullptr)
		return false;
	const auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, file); };
	const auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, file); };
	const uint32_t bytes = uint32_t(samples.size() * 2);
	std::fwrite("RIFF", 1, 4, file);
	u32(36 + bytes);
	std::fwrite("WAVEfmt ", 1, 8, file);
	u32(16);
	u16(1);
	u16(1);
	u32(uint32_t(kSequencerBenchRate));
	u32(uint32_t(kSequencerBenchRate * 2));
	u16(2);
	u16(16);
	std::fwrite("data", 1, 4, file);
	u32(bytes);
	std::fwrite(samples.data(), 2, samples.size(), file);
	return std::fclose(file) == 0;
}

struct SequencerBenchSetting {
	SequencerBenchSetting()
	{
		(void)InitFontLibrary();
		CreateBuiltinInterfaceFonts();
		VD_ResourceImages::Folders folders;
		folders.images = VD_Path(KOVO_IMAGES_DIR);
		images = std::make_unique<VD_ResourceImages>(folders);
		SetCurrentResourceImages(images.get());
		sound = (std::filesystem::temp_directory_path()
		    / ("kovo_sequencer_bench_" + std::to_string(getpid()) + ".wav"))
		            .string();
		if (!SequencerBenchWriteSound(sound))
			return;
		document = std::make_unique<KovoDoc>();
		document->SetFps(24.0f);
		for (int32_t i = 0; i < kSequencerBenchLayers; i++) {
			auto layer = std::make_unique<AudioLayer>();
			layer->SetName(("Sound " + std::to_string(i)).c_str());
			if (layer->SetAudioFile(sound.c_str(), false, true) != 0)
				return;
			// Each lane starts a little later than the one before.
			layer->SetTimingOffset(-(i % 40));
			layers.push_back(layer.get());
			document->AddLayer(std::move(layer), false);
		}
		document->RebuildLayerOrder();
		document->SetCurrentLayer(document->Layer(0));
		panel = std::make_unique<TimelineWnd>(nullptr, document.get());
		panel->SetSize(kSequencerBenchWidth - 1, kSequencerBenchHeight - 1);
		panel->SetViewMode(TimelineWnd::kSequencerMode);
		panel->RebuildRows(true);
		ready = true;
	}
	~SequencerBenchSetting()
	{
		panel.reset();
		document.reset();
		SetCurrentResourceImages(nullptr);
		if (!sound.empty())
			std::remove(sound.c_str());
	}

	std::unique_ptr<VD_ResourceImages> images;
	std::string sound;
	std::unique_ptr<KovoDoc> document;
	std::vector<KovoLayer*> layers;
	std::unique_ptr<TimelineWnd> panel;
	bool ready = false;
};

void BM_DrawSequencerPanel(benchmark::State& state)
{
	SequencerBenchSetting setting;
	VD_BaseImage image;
	if (!setting.ready || image.Allocate(kSequencerBenchWidth, kSequencerBenchHeight, 32) != 0) {
		state.SkipWithError("no document or image");
		return;
	}
	VD_Graphics graphics(image.Buffer());
	setting.document->SetCurFrame(20);
	for (auto _ : state) {
		graphics.BeginDraw();
		setting.panel->DrawTimeline(false, &graphics);
		graphics.EndDraw();
		benchmark::DoNotOptimize(image.Pixels());
	}
	state.counters["lanes"] = double(setting.panel->SequencerRowCount());
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawSequencerPanel)->Unit(benchmark::kMillisecond);

void BM_DrawSequencerAllLanes(benchmark::State& state)
{
	SequencerBenchSetting setting;
	VD_BaseImage image;
	if (!setting.ready || image.Allocate(kSequencerBenchWidth, kSequencerBenchHeight, 32) != 0) {
		state.SkipWithError("no document or image");
		return;
	}
	VD_Graphics graphics(image.Buffer());
	setting.document->SetCurFrame(20);
	// One panel draw sets the visible frames the lanes are drawn over.
	graphics.BeginDraw();
	setting.panel->DrawTimeline(false, &graphics);
	graphics.EndDraw();
	const int32_t top
	    = setting.panel->ChannelAreaRect().top + setting.panel->LayoutMetrics().secondsBandHeight;
	for (auto _ : state) {
		graphics.BeginDraw();
		// Every lane at the top of the view, so each one draws its bars and waveform.
		for (KovoLayer* layer : setting.layers) {
			int32_t y = top;
			setting.panel->DrawSequencerLayer(graphics, layer, y);
		}
		graphics.EndDraw();
		benchmark::DoNotOptimize(image.Pixels());
	}
	state.counters["lanes"] = double(setting.layers.size());
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawSequencerAllLanes)->Unit(benchmark::kMillisecond);

} // namespace
