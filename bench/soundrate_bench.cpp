// A clip's conversion to another rate, as the mixer and the mixdown ask for it
// (VD_SoundClip::AtRate: libswresample fed a piece at a time into the clip's copy), against
// libswresample's own call converting the same samples in one swr_convert into a buffer made
// ready beforehand. The sound: ten minutes of 48,000 Hz stereo (chords, a sweep and noise), made
// in memory when the benchmark starts, converted to 44,100 Hz. "seconds" is the mean time of one
// whole conversion, "realtime" the seconds of sound converted per second. The goal is a clip
// conversion within 1.2 times the direct call.
//
// BM_ClipAtRateAgain times the answer a second caller at the same rate gets: the kept copy.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "vd_media/sounds/vd_soundclip.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kFrom = 48000;
constexpr int32_t kTo = 44100;
constexpr int32_t kChannels = 2;
constexpr int64_t kSeconds = 600;
constexpr int64_t kFrames = kSeconds * kFrom;

VD_SoundClip& TenMinutes()
{
	static const std::unique_ptr<VD_SoundClip> clip = [] {
		auto made = std::make_unique<VD_SoundClip>();
		const size_t count = size_t(kFrames * kChannels);
		made->fSamples = VD_Samples<float>(new float[count]);
		uint32_t noise = 1;
		for (int64_t f = 0; f < kFrames; f++) {
			const double t = double(f) / kFrom;
			noise = noise * 1664525u + 1013904223u;
			const double hiss = 0.03 * (double(noise >> 8) / double(1 << 24) - 0.5);
			const double sweep = 0.1 * std::sin(2 * M_PI * (200 + 30 * std::fmod(t, 600.0)) * t);
			made->fSamples[size_t(2 * f)]
			    = float(0.2 * std::sin(2 * M_PI * 220 * t) + sweep + hiss);
			made->fSamples[size_t(2 * f + 1)] = float(
			    0.2 * std::sin(2 * M_PI * 277.2 * t) + 0.1 * std::sin(2 * M_PI * 7040 * t) - hiss);
		}
		made->fFormat.samplerate = kFrom;
		made->fFormat.channels = kChannels;
		made->fFormat.frames = kFrames;
		made->fLoadedFrames = kFrames;
		made->fTotalSamples = uint32_t(count);
		return made;
	}();
	return *clip;
}

void Report(benchmark::State& state, double seconds, int64_t runs)
{
	state.counters["seconds"] = seconds / double(runs);
	state.counters["realtime"] = double(kSeconds) * double(runs) / seconds;
}

void BM_ClipAtRate(benchmark::State& state)
{
	VD_SoundClip& clip = TenMinutes();
	double seconds = 0;
	int64_t runs = 0;
	for (auto _ : state) {
		clip.ForgetConversions();
		const Clock::time_point start = Clock::now();
		const VD_SoundClip* converted = clip.AtRate(kTo);
		seconds += std::chrono::duration<double>(Clock::now() - start).count();
		runs++;
		if (converted == nullptr || converted->Frames() < kSeconds * kTo) {
			state.SkipWithError("the conversion failed");
			return;
		}
		benchmark::DoNotOptimize(converted->Samples());
	}
	clip.ForgetConversions();
	Report(state, seconds, runs);
}

void BM_ClipAtRateAgain(benchmark::State& state)
{
	VD_SoundClip& clip = TenMinutes();
	if (clip.AtRate(kTo) == nullptr) {
		state.SkipWithError("the conversion failed");
		return;
	}
	for (auto _ : state)
		benchmark::DoNotOptimize(clip.AtRate(kTo));
	clip.ForgetConversions();
}

void BM_SwresampleDirect(benchmark::State& state)
{
	const VD_SoundClip& clip = TenMinutes();
	const int64_t room = kFrames * kTo / kFrom + 256;
	std::vector<float> out(size_t(room * kChannels));
	AVChannelLayout layout;
	av_channel_layout_default(&layout, kChannels);
	double seconds = 0;
	int64_t runs = 0;
	for (auto _ : state) {
		const Clock::time_point start = Clock::now();
		SwrContext* context = swr_alloc();
		if (context == nullptr || av_opt_set_chlayout(context, "in_chlayout", &layout, 0) < 0
		    || av_opt_set_chlayout(context, "out_chlayout", &layout, 0) < 0
		    || av_opt_set_int(context, "in_sample_rate", kFrom, 0) < 0
		    || av_opt_set_int(context, "out_sample_rate", kTo, 0) < 0
		    || av_opt_set_sample_fmt(context, "in_sample_fmt", AV_SAMPLE_FMT_FLT, 0) < 0
		    || av_opt_set_sample_fmt(context, "out_sample_fmt", AV_SAMPLE_FMT_FLT, 0) < 0
		    || swr_init(context) < 0) {
			swr_free(&context);
			state.SkipWithError("libswresample did not open");
			return;
		}
		auto* target = reinterpret_cast<uint8_t*>(out.data());
		const auto* source = reinterpret_cast<const uint8_t*>(clip.Samples());
		int made = swr_convert(context, &target, int(room), &source, int(kFrames));
		target += size_t(made) * kChannels * sizeof(float);
		made += swr_convert(context, &target, int(room - made), nullptr, 0);
		swr_free(&context);
		seconds += std::chrono::duration<double>(Clock::now() - start).count();
		runs++;
		benchmark::DoNotOptimize(out.data());
		if (made < kSeconds * kTo) {
			state.SkipWithError("the conversion failed");
			return;
		}
	}
	av_channel_layout_uninit(&layout);
	Report(state, seconds, runs);
}

} // namespace

BENCHMARK(BM_ClipAtRate)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SwresampleDirect)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ClipAtRateAgain)->Unit(benchmark::kNanosecond);
