// The first frame of a document showing a Photoshop file of many layers that cannot be seen, as
// an import leaves it: one image layer per file layer, each naming its layer in its source. The
// layers are 1 x 1 and, by the "kind" argument, in turn visible, hidden and fully transparent
// (0), all hidden (1), all fully transparent (2) or all visible (3). Each iteration makes the
// document afresh with an empty image cache and draws frame 1 at 640 x 480 into memory, so it
// counts every layer's load. "ms_per_layer" is the frame's wall time over the layer count: it
// stays flat when a frame's cost grows linearly with the layers.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/kovorendermgr.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/pictures/vd_imagecache.h"
#include "vd_media/pictures/vd_psdlayerinfo.h"
#include "vd_media/pictures/vd_psdparser.h"
#include "vd_media/media/psd_test_util.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr uint8_t kHiddenFlag = 2;

std::string LayerName(int32_t index)
{
	std::string name = std::to_string(index);
	name.insert(name.begin(), 'L');
	return name;
}

enum class Shown { kVisible, kHidden, kTransparent };

Shown ShownAs(int32_t kind, int32_t index)
{
	static constexpr Shown kTurns[3] = {Shown::kVisible, Shown::kHidden, Shown::kTransparent};
	return kind == 0 ? kTurns[index % 3] : kTurns[kind % 3];
}

// A temporary Photoshop file of count 1 x 1 layers named "L<i>", removed with the object.
class LayeredPsd {
public:
	LayeredPsd(int32_t count, int32_t kind)
	{
		PsdTestFile file;
		file.width = 64;
		file.height = 64;
		for (int32_t i = 0; i < count; i++) {
			PsdTestLayer layer;
			layer.top = i % 64;
			layer.left = (i / 64) % 64;
			layer.bottom = layer.top + 1;
			layer.right = layer.left + 1;
			for (int16_t id : {int16_t(0), int16_t(1), int16_t(2), int16_t(3)})
				layer.channels.push_back(RawChannel(id, std::string(1, char(40 + id * 50))));
			if (ShownAs(kind, i) == Shown::kHidden)
				layer.flags = kHiddenFlag;
			if (ShownAs(kind, i) == Shown::kTransparent)
				layer.opacity = 0;
			layer.name = LayerName(i);
			file.layers.push_back(layer);
		}
		file.mergedData.assign(size_t(file.width) * file.height * 3, '\x80');
		const std::string bytes = BuildPsd(file);
		char pattern[] = "/tmp/kovo_psd_layers_XXXXXX";
		const int fd = mkstemp(pattern);
		if (fd < 0)
			return;
		const bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
		(void)close(fd);
		// The extension says what the file is.
		const std::string named = std::string(pattern) + ".psd";
		if (!written || std::rename(pattern, named.c_str()) != 0) {
			(void)std::remove(pattern);
			return;
		}
		fPath = named;
		// A file read a moment after it changed is parsed afresh each time; a file a document
		// shows has long settled.
		std::this_thread::sleep_for(std::chrono::milliseconds(500));
	}
	~LayeredPsd()
	{
		if (!fPath.empty())
			(void)std::remove(fPath.c_str());
	}
	LayeredPsd(const LayeredPsd&) = delete;
	LayeredPsd& operator=(const LayeredPsd&) = delete;

	const std::string& Path() const { return fPath; }

private:
	std::string fPath;
};

void BuildDocument(KovoDoc& document, const std::string& psd, int32_t count, int32_t kind)
{
	document.SetDimensions(kWidth, kHeight);
	document.SetStartFrame(1);
	document.SetEndFrame(1);
	for (int32_t i = 0; i < count; i++) {
		VD_PsdLayerInfo info;
		info.layerIndex = i;
		info.name = LayerName(i).c_str();
		info.path = info.name;
		const std::string source = psd + "*" + info.Encode().Buffer() + "*";
		auto image = std::make_unique<ImageLayer>();
		image->SetDocument(&document);
		image->SetImageSize(-1.0f, -1.0f);
		image->SetSourceImage(source.c_str());
		if (ShownAs(kind, i) == Shown::kHidden)
			image->SetVisible(false);
		(void)document.AddLayer(std::move(image), false);
	}
	document.Refresh(0, false, true);
}

// Arguments: the number of layers, their kind.
void BM_PsdLayersFirstFrame(benchmark::State& state)
{
	const int32_t count = int32_t(state.range(0));
	const int32_t kind = int32_t(state.range(1));
	LayeredPsd psd(count, kind);
	if (psd.Path().empty()) {
		state.SkipWithError("no temporary file");
		return;
	}
	VD_BaseImage target;
	if (target.Allocate(kWidth, kHeight, 32) != 0) {
		state.SkipWithError("no frame buffer");
		return;
	}
	double seconds = 0.0;
	const uint64_t parsesBefore = VD_PsdParser::LayerRecordParses();
	for (auto _ : state) {
		const auto start = std::chrono::steady_clock::now();
		{
			KovoDoc document;
			BuildDocument(document, psd.Path(), count, kind);
			ExportSettings settings;
			settings.Reset();
			settings.document = &document;
			settings.targetImage = &target;
			settings.antialiasing = true;
			settings.startFrame = 1;
			settings.endFrame = 1;
			KovoRenderMgr manager;
			manager.Begin(&settings);
			while (manager.RenderNext()) {
			}
			benchmark::DoNotOptimize(target.Buffer()->data);
		}
		DeleteImageCache();
		seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	}
	const double iterations = double(state.iterations());
	state.counters["ms_per_frame"] = 1000.0 * seconds / iterations;
	state.counters["ms_per_layer"] = 1000.0 * seconds / iterations / count;
	state.counters["record_parses_per_frame"]
	    = double(VD_PsdParser::LayerRecordParses() - parsesBefore) / iterations;
}
BENCHMARK(BM_PsdLayersFirstFrame)
    ->ArgNames({"layers", "kind"})
    ->ArgsProduct({{300, 3000, 30000}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
