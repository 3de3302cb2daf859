// The Trace Image dialog's preparation of a 400 x 400 preview (the largest it shows), once per
// slider move, in each mode: a photograph-like picture with soft gradients, noise and a
// transparent border, so the median, palette and growth steps do real work. Milliseconds per
// slider move.

#include <cstdint>
#include <cstring>

#include <benchmark/benchmark.h>

#include "dialogs/trace/tracepreprocessor.h"
#include "mainlayer/tracesettings.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"

namespace {

constexpr int32_t kTraceBenchSize = 400;

void TraceBenchPicture(VD_BaseImage& image)
{
	if (image.Allocate(kTraceBenchSize, kTraceBenchSize, 32) != 0)
		return;
	VD_PixelBuffer& buffer = *image.Buffer();
	uint32_t state = 12345;
	for (int32_t y = 0; y < buffer.height; y++) {
		auto* row = reinterpret_cast<uint32_t*>(buffer.data + size_t(y) * size_t(buffer.rowBytes));
		for (int32_t x = 0; x < buffer.width; x++) {
			state = state * 214013u + 2531011u;
			const uint32_t noise = (state >> 16) & 0x1F;
			const uint32_t r = (uint32_t(x) * 255 / kTraceBenchSize + noise) & 0xFF;
			const uint32_t g = (uint32_t(y) * 255 / kTraceBenchSize + noise) & 0xFF;
			const uint32_t b = (uint32_t(x + y) * 127 / kTraceBenchSize) & 0xFF;
			const bool border
			    = x < 20 || y < 20 || x >= kTraceBenchSize - 20 || y >= kTraceBenchSize - 20;
			row[x] = (border ? 0u : 0xFF000000u) | (r << 16) | (g << 8) | b;
		}
	}
}

void TraceBenchMode(benchmark::State& state, int32_t mode, int32_t threshold, int32_t detail)
{
	VD_BaseImage picture;
	TraceBenchPicture(picture);
	TracePreprocessor pictures;
	if (!pictures.SetSource(*picture.Buffer())) {
		state.SkipWithError("no picture");
		return;
	}
	TraceSettings settings;
	settings.mode = mode;
	settings.threshold = threshold;
	settings.detailReduction = detail;
	for (auto _ : state) {
		pictures.Run(settings);
		benchmark::DoNotOptimize(pictures.Work().Buffer()->data);
	}
}

void BM_TracePreprocessBlackAndWhite(benchmark::State& state)
{
	TraceBenchMode(state, TraceSettings::kBlackAndWhite, 128, 0);
}
void BM_TracePreprocessBlackAndWhiteDetail2(benchmark::State& state)
{
	TraceBenchMode(state, TraceSettings::kBlackAndWhite, 128, 2);
}
void BM_TracePreprocessColor(benchmark::State& state)
{
	TraceBenchMode(state, TraceSettings::kColor, 128, 2);
}
void BM_TracePreprocessPhotoEdges(benchmark::State& state)
{
	TraceBenchMode(state, TraceSettings::kPhotoEdges, 216, 0);
}
void BM_TracePreprocessAlpha(benchmark::State& state)
{
	TraceBenchMode(state, TraceSettings::kAlpha, 48, 0);
}

} // namespace

BENCHMARK(BM_TracePreprocessBlackAndWhite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracePreprocessBlackAndWhiteDetail2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracePreprocessColor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracePreprocessPhotoEdges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracePreprocessAlpha)->Unit(benchmark::kMillisecond);
