// Image files as an image layer loads them, scaled to the size kept and bled there: a 662-byte
// 64-bit TIFF claiming 520 x 65,286 pixels, nearly all clear. The goal is well under a second a
// load (it took 15 s bleeding over the full size first).
#include <benchmark/benchmark.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

void BM_LoadTallClearSixteenBitTiff(benchmark::State& state)
{
	InitImageFiles();
	for (auto _ : state) {
		VD_BaseImage image;
		if (LoadImageFile(KOVO_TALL_CLEAR_TIFF, &image, 1024, true, nullptr, false) != 0) {
			state.SkipWithError("the TIFF did not load");
			return;
		}
		benchmark::DoNotOptimize(image.Buffer());
	}
}
BENCHMARK(BM_LoadTallClearSixteenBitTiff)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
