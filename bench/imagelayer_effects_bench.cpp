// Image layer effects and tracking on full-HD pictures. The toon filter runs on every movie
// frame while it is on, so its cost per 1920 x 1080 frame is measured whole, and its 11 x 11
// median (the costly part) as the sliding-histogram filter against the plain sorting twin it
// must match. Tracking is measured as 10 points following a textured square across 100
// generated 1080p frames, the exhaustive 32 x 32 search of 17 x 17 windows per point and frame.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/image/trackingpoint.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_median_p.h"
#include "vd_base/drawing/vd_pixelbuffer.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kToonRadius = 5;
constexpr int32_t kTrackFrames = 100;
constexpr int32_t kTrackPoints = 10;
// Pixels the footage moves per frame.
constexpr int32_t kStep = 3;

// Soft noise: flat areas with edges, like footage rather than static.
void FillPicture(VD_BaseImage& image, uint32_t seed)
{
	(void)image.Allocate(kWidth, kHeight, 32);
	std::mt19937 random(seed);
	for (int32_t y = 0; y < kHeight; y++) {
		auto* row = reinterpret_cast<uint32_t*>(image.RowAddress(y));
		for (int32_t x = 0; x < kWidth; x++) {
			const uint32_t block = uint32_t((x / 24) * 7 + (y / 24) * 13);
			const uint32_t noise = random() & 0x0F0F0F;
			row[x] = 0xFF000000u | ((block * 0x2F1B3Du) & 0xF0F0F0u) | noise;
		}
	}
}

void BM_ToonFilter(benchmark::State& state)
{
	VD_BaseImage source;
	FillPicture(source, 1);
	VD_BaseImage picture;
	(void)picture.Allocate(kWidth, kHeight, 32);
	ImageLayer layer;
	ImageLayer::ToonSettings settings;
	layer.SetToonEffect(true, settings);
	for (auto _ : state) {
		picture.CopyFrom(source);
		benchmark::DoNotOptimize(layer.ApplyToonEffect(picture));
	}
}
BENCHMARK(BM_ToonFilter)->Unit(benchmark::kMillisecond);

void BM_ToonMedianSliding(benchmark::State& state)
{
	VD_BaseImage source, dest;
	FillPicture(source, 2);
	(void)dest.Allocate(kWidth, kHeight, 32);
	for (auto _ : state) {
		source.Buffer()->MedianFilter(*dest.Buffer(), kToonRadius);
		benchmark::DoNotOptimize(dest.Pixels());
	}
}
BENCHMARK(BM_ToonMedianSliding)->Unit(benchmark::kMillisecond);

void BM_ToonMedianPlain(benchmark::State& state)
{
	VD_BaseImage source, dest;
	FillPicture(source, 2);
	(void)dest.Allocate(kWidth, kHeight, 32);
	for (auto _ : state) {
		MedianFilterReference(*source.Buffer(), *dest.Buffer(), kToonRadius);
		benchmark::DoNotOptimize(dest.Pixels());
	}
}
BENCHMARK(BM_ToonMedianPlain)->Unit(benchmark::kMillisecond)->Iterations(1);

// Frame f: the picture shifted kStep * f pixels to the right.
void ShiftedFrame(const VD_BaseImage& base, VD_BaseImage& frame, int32_t f)
{
	(void)frame.Allocate(kWidth, kHeight, 32);
	const int32_t shift = kStep * f;
	for (int32_t y = 0; y < kHeight; y++) {
		const auto* from = reinterpret_cast<const uint32_t*>(base.RowAddress(y));
		auto* to = reinterpret_cast<uint32_t*>(frame.RowAddress(y));
		for (int32_t x = 0; x < kWidth; x++)
			to[x] = from[(x - shift + kWidth) % kWidth];
	}
}

void BM_TrackTenPoints(benchmark::State& state)
{
	VD_BaseImage base;
	FillPicture(base, 3);
	std::vector<std::unique_ptr<VD_BaseImage>> frames;
	for (int32_t f = 0; f <= kTrackFrames; f++) {
		frames.push_back(std::make_unique<VD_BaseImage>());
		ShiftedFrame(base, *frames.back(), f);
	}
	for (auto _ : state) {
		std::vector<std::unique_ptr<TrackingPoint>> points;
		for (int32_t i = 0; i < kTrackPoints; i++) {
			auto point = std::make_unique<TrackingPoint>(0);
			point->fAnimPos.SetValue(0, VD_Vector2(float(200 + 60 * i), float(300 + 50 * i)));
			point->BeginTracking(0);
			points.push_back(std::move(point));
		}
		for (int32_t f = 1; f <= kTrackFrames; f++) {
			for (auto& point : points)
				point->Track(f, *frames[size_t(f)], *frames[size_t(f - 1)]);
		}
		benchmark::DoNotOptimize(points.front()->CurrentPoint().x);
	}
}
BENCHMARK(BM_TrackTenPoints)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

