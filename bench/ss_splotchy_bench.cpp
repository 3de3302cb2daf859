// Splotchy throughput, the costliest shape effect per pixel: three turbulence sums of about ten
// noise octaves each and one to three noise values for every pixel of the area. The effect as
// the renderer calls it (a large area shared out among a few threads) against the plain
// single-threaded reference loop over the same 1024 x 1024 region. Items are pixels, so the
// rates read as megapixels per second.

#include <benchmark/benchmark.h>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/shapeeffects/ss_splotchy.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

constexpr int32_t kSplotchySize = 1024;

bool PrepareRegion(VD_BaseImage& image, VD_BaseImage& scratch)
{
	if (image.Allocate(kSplotchySize, kSplotchySize, 32) != 0
	    || scratch.Allocate(kSplotchySize, kSplotchySize, 32) != 0)
		return false;
	image.Buffer()->Fill(rgb_color {120, 160, 200, 255});
	return true;
}

void BM_SplotchyEffect(benchmark::State& state)
{
	VD_BaseImage image;
	VD_BaseImage scratch;
	if (!PrepareRegion(image, scratch)) {
		state.SkipWithError("no memory");
		return;
	}
	KovoDoc document;
	SS_Splotchy effect;
	effect.fMono = state.range(0) != 0;
	const VD_Rect area(0, 0, kSplotchySize - 1, kSplotchySize - 1);
	for (auto _ : state) {
		effect.FilterPixels(*image.Buffer(), area, *scratch.Buffer(), &document, 1.0f);
		benchmark::DoNotOptimize(image.Buffer()->data);
	}
	state.SetItemsProcessed(state.iterations() * kSplotchySize * kSplotchySize);
}
BENCHMARK(BM_SplotchyEffect)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SplotchyReference(benchmark::State& state)
{
	VD_BaseImage image;
	VD_BaseImage scratch;
	if (!PrepareRegion(image, scratch)) {
		state.SkipWithError("no memory");
		return;
	}
	KovoDoc document;
	SS_Splotchy effect;
	const float v = float(document.Height()) * effect.fScale;
	for (auto _ : state) {
		SplotchyRowsReference(
		    *image.Buffer(), 0, kSplotchySize, v, effect.fAmp, state.range(0) != 0);
		benchmark::DoNotOptimize(image.Buffer()->data);
	}
	state.SetItemsProcessed(state.iterations() * kSplotchySize * kSplotchySize);
}
BENCHMARK(BM_SplotchyReference)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
