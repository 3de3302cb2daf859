// The Audio Recording window's pitch change of a 60-second mono recording at 44,100 Hz, pitch
// factor 1.5 (slider step 4): what runs before playback or saving after a new recording.

#include <cmath>
#include <memory>

#include <benchmark/benchmark.h>

#include "audiorecording/audiorecordingpitch.h"
#include "vd_media/sounds/vd_soundclip.h"

namespace {

void AudioRecordingPitchBench(benchmark::State& state)
{
	constexpr int32_t kRate = 44100;
	constexpr int64_t kFrames = 60LL * kRate;
	VD_SoundClip recording;
	recording.fFormat.channels = 1;
	recording.fFormat.samplerate = kRate;
	recording.fFormat.frames = kFrames;
	recording.fTotalSamples = static_cast<uint32_t>(kFrames);
	recording.fLoadedFrames = kFrames;
	recording.fSamples = std::make_unique<float[]>(static_cast<size_t>(kFrames));
	for (int64_t i = 0; i < kFrames; i++)
		recording.fSamples[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * i / kRate));
	for (auto _ : state) {
		VD_SoundClip working;
		audiorecording::ApplyPitch(recording, audiorecording::PitchFactor(4), working);
		benchmark::DoNotOptimize(working.Samples());
	}
}

} // namespace

BENCHMARK(AudioRecordingPitchBench)->Unit(benchmark::kMillisecond)->Iterations(3);
