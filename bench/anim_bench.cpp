// Bringing many channels to a new frame, as a document does on every frame step: each channel
// finds its segment by binary search and evaluates one interpolation. The channels cycle through
// the interpolation modes that need no action, so the cost is a mix of the cheap and the dearer
// ones (smooth, Bezier, noisy, bounce, elastic).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/channels/interpsetting.h"

namespace {

constexpr int32_t kChannels = 100000;
constexpr int32_t kKeys = 50;
constexpr int32_t kKeySpacing = 4;
constexpr int32_t kModes[] = {INTERP_LINEAR, INTERP_SMOOTH, INTERP_EASE, INTERP_STEP, INTERP_NOISY,
    INTERP_EASE_IN, INTERP_EASE_OUT, INTERP_BEZIER, INTERP_BOUNCE, INTERP_ELASTIC};

template <typename C, typename MakeValue>
std::vector<std::unique_ptr<C>> MakeChannels(MakeValue value)
{
	std::vector<std::unique_ptr<C>> channels;
	channels.reserve(kChannels);
	for (int32_t c = 0; c < kChannels; c++) {
		auto channel = std::make_unique<C>();
		for (int32_t k = 0; k < kKeys; k++)
			channel->SetValue(k * kKeySpacing + c % 3, value(c, k));
		const int32_t mode = kModes[c % (sizeof(kModes) / sizeof(kModes[0]))];
		for (int32_t k = 0; k < channel->CountKeys(); k++)
			channel->SetKeyInterpByID(k, mode, 2.0f, 0.5f);
		channels.push_back(std::move(channel));
	}
	return channels;
}

void BM_UpdateValChannelsAtNewFrame(benchmark::State& state)
{
	auto channels = MakeChannels<AnimVal>(
	    [](int32_t c, int32_t k) { return static_cast<float>((c * 7 + k * 13) % 100); });
	int32_t frame = 0;
	for (auto _ : state) {
		frame = (frame + 1) % (kKeys * kKeySpacing);
		float sum = 0.0f;
		for (const std::unique_ptr<AnimVal>& channel : channels) {
			channel->UpdateCurValue(frame);
			sum += channel->CurValue();
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * kChannels);
}
BENCHMARK(BM_UpdateValChannelsAtNewFrame)->Unit(benchmark::kMillisecond);

void BM_UpdateVec2ChannelsAtNewFrame(benchmark::State& state)
{
	auto channels = MakeChannels<AnimVec2>([](int32_t c, int32_t k) {
		return VD_Vector2(
		    static_cast<float>((c + k * 3) % 50), static_cast<float>((c * 5 + k) % 70));
	});
	int32_t frame = 0;
	for (auto _ : state) {
		frame = (frame + 1) % (kKeys * kKeySpacing);
		float sum = 0.0f;
		for (const std::unique_ptr<AnimVec2>& channel : channels) {
			channel->UpdateCurValue(frame);
			sum += channel->CurValue().x;
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * kChannels);
}
BENCHMARK(BM_UpdateVec2ChannelsAtNewFrame)->Unit(benchmark::kMillisecond);

// The same frame again: the cached value answers.
void BM_UpdateValChannelsAtSameFrame(benchmark::State& state)
{
	auto channels = MakeChannels<AnimVal>(
	    [](int32_t c, int32_t k) { return static_cast<float>((c * 7 + k * 13) % 100); });
	for (const std::unique_ptr<AnimVal>& channel : channels)
		channel->UpdateCurValue(77);
	for (auto _ : state) {
		float sum = 0.0f;
		for (const std::unique_ptr<AnimVal>& channel : channels) {
			channel->UpdateCurValue(77);
			sum += channel->CurValue();
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * kChannels);
}
BENCHMARK(BM_UpdateValChannelsAtSameFrame)->Unit(benchmark::kMillisecond);

} // namespace
