// Compositing throughput: one 1920 x 1080 32-bit image over another in Normal mode
// (VD_PixelBuffer::CompositeOnto, straight-colour source over the destination) against pixman's
// OVER of the same pixels premultiplied (pixman_image_composite32), the goal being within 1.5x
// of pixman. The plain reference kernel and the SSE2 kernel are measured too, to show what the
// vector variants gain.
//
// Two contents: "translucent" has a different alpha in every pixel, so no block shortcut applies;
// "layer" looks like a rendered layer (transparent surroundings, opaque shapes, soft edges).
// A scaled image is measured as the renderer places it: a quarter-size layer composited at four
// times its size, smoothed, wholly inside the target and with three quarters of it off the target.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <pixman.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_composite_p.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

enum Content { kTranslucent = 0, kLayer = 1 };

uint32_t SourcePixel(Content content, int32_t x, int32_t y, uint32_t& seed)
{
	seed = seed * 1664525u + 1013904223u;
	const uint32_t color = (seed >> 8) & 0x00FFFFFFu;
	uint32_t alpha;
	if (content == kTranslucent) {
		alpha = 1 + ((x + y + (seed >> 28)) % 254);
	} else {
		// Discs on a grid: opaque inside, a soft 8-pixel rim, transparent outside.
		const int32_t dx = x % 160 - 80;
		const int32_t dy = y % 160 - 80;
		const int32_t distance = dx * dx + dy * dy;
		if (distance < 60 * 60)
			alpha = 255;
		else if (distance < 68 * 68)
			alpha = uint32_t(255 - (distance - 3600) * 255 / (68 * 68 - 3600));
		else
			alpha = 0;
	}
	return (alpha << 24) | color;
}

struct Images {
	explicit Images(Content content)
	{
		(void)source.Allocate(kWidth, kHeight, 32);
		(void)dest.Allocate(kWidth, kHeight, 32);
		uint32_t seed = 12345;
		for (int32_t y = 0; y < kHeight; y++) {
			uint32_t* from = reinterpret_cast<uint32_t*>(source.RowAddress(y));
			uint32_t* to = reinterpret_cast<uint32_t*>(dest.RowAddress(y));
			for (int32_t x = 0; x < kWidth; x++) {
				from[x] = SourcePixel(content, x, y, seed);
				to[x] = 0xFF000000u | ((uint32_t(x) * 7) & 0xFF) << 16 | (uint32_t(y) & 0xFF);
			}
		}
	}
	VD_BaseImage source;
	VD_BaseImage dest;
};

void SetCounters(benchmark::State& state)
{
	state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
	state.SetBytesProcessed(state.iterations() * int64_t(kWidth) * kHeight * 4 * 3);
}

void BM_CompositeOnto(benchmark::State& state)
{
	Images images(static_cast<Content>(state.range(0)));
	for (auto _ : state) {
		images.source.Buffer()->CompositeOnto(*images.dest.Buffer(), 0, 0, true);
		benchmark::ClobberMemory();
	}
	SetCounters(state);
}

// One row kernel over the whole image, as CompositeOnto runs it.
template <void (*kRow)(uint32_t*, const uint32_t*, int32_t, bool)>
void BM_CompositeRows(benchmark::State& state)
{
	Images images(static_cast<Content>(state.range(0)));
	for (auto _ : state) {
		for (int32_t y = 0; y < kHeight; y++) {
			kRow(reinterpret_cast<uint32_t*>(images.dest.RowAddress(y)),
			    reinterpret_cast<const uint32_t*>(images.source.RowAddress(y)), kWidth, true);
		}
		benchmark::ClobberMemory();
	}
	SetCounters(state);
}

void BM_PixmanOver(benchmark::State& state)
{
	Images images(static_cast<Content>(state.range(0)));
	// pixman composites premultiplied colour.
	images.source.Buffer()->PremultiplyAlpha();
	pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
	    reinterpret_cast<uint32_t*>(images.source.Pixels()), images.source.RowBytes());
	pixman_image_t* dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
	    reinterpret_cast<uint32_t*>(images.dest.Pixels()), images.dest.RowBytes());
	for (auto _ : state) {
		pixman_image_composite32(
		    PIXMAN_OP_OVER, source, nullptr, dest, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
		benchmark::ClobberMemory();
	}
	pixman_image_unref(source);
	pixman_image_unref(dest);
	SetCounters(state);
}

// Arg: 0 the scaled image covers the target exactly, 1 it hangs off the target's bottom right so
// that a quarter of it is seen.
void BM_CompositeImageInRect(benchmark::State& state)
{
	constexpr int32_t kScale = 4;
	VD_BaseImage small;
	VD_BaseImage dest;
	(void)small.Allocate(kWidth / kScale, kHeight / kScale, 32);
	(void)dest.Allocate(kWidth, kHeight, 32);
	uint32_t seed = 12345;
	for (int32_t y = 0; y < kHeight / kScale; y++) {
		uint32_t* from = reinterpret_cast<uint32_t*>(small.RowAddress(y));
		for (int32_t x = 0; x < kWidth / kScale; x++)
			from[x] = SourcePixel(kLayer, x * kScale, y * kScale, seed);
	}
	VD_Graphics g(dest.Buffer());
	const float offset = state.range(0) != 0 ? 0.5f : 0.0f;
	for (auto _ : state) {
		g.CompositeImageInRect(small.Buffer(), offset * kWidth, offset * kHeight, float(kWidth),
		    float(kHeight), true, false);
		benchmark::ClobberMemory();
	}
	SetCounters(state);
}

BENCHMARK(BM_CompositeImageInRect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeOnto)->Arg(kTranslucent)->Arg(kLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanOver)->Arg(kTranslucent)->Arg(kLayer)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CompositeRows, CompositeRowReference)
    ->Arg(kTranslucent)
    ->Arg(kLayer)
    ->Unit(benchmark::kMillisecond);
#if defined(VD_HAVE_COMPOSITE_SSE2)
// The variant that runs where AVX2 is missing.
BENCHMARK_TEMPLATE(BM_CompositeRows, CompositeRowSSE2)
    ->Arg(kTranslucent)
    ->Arg(kLayer)
    ->Unit(benchmark::kMillisecond);
#endif

} // namespace
