#pragma once

#include <cstdint>
#include <string>
#include <vector>

class VD_SoundClip;

// The Audio Recording window's arithmetic: the pitch step's factor, the pitch change that makes
// the working clip from a recording, the save path's extension and the document frame of the
// window's clock.
namespace audiorecording {

// Steps of the pitch slider.
constexpr int32_t kMinPitchStep = -8;
constexpr int32_t kMaxPitchStep = 8;
// Applied step before any pitch change was made.
constexpr int32_t kNoPitchStep = -1000;
// Samples fed to and taken from the pitch changer at a time.
constexpr int32_t kPitchBlockSamples = 8192;

// An eighth per step up, a sixteenth per step down: -8 ... 8 gives 0.5 ... 2.0.
double PitchFactor(int32_t step);

// Makes output from source with its pitch scaled by factor (duration kept), samples clamped to
// -1 ... 1. The output owns its samples: they grow in a vector and are copied once, so nothing
// points into the source or a fixed-size array. An empty source, or a factor of magnitude below
// 1e-6, gives a plain copy of the source.
void ApplyPitch(const VD_SoundClip& source, double factor, VD_SoundClip& output);

// The path a recording is saved to: a "wav" extension in any case is kept; any other extension
// is replaced by ".wav", and a name without one gets ".wav".
std::string WavSavePath(const std::string& chosen);

// Writes clip to WavSavePath(chosen) as 16-bit PCM WAV at the clip's own rate and channels,
// setting written to that path; false (nothing written) for a clip without samples or a file
// that cannot be written.
bool SaveRecording(const VD_SoundClip& clip, const std::string& chosen, std::string& written);

// The document frame for seconds of playback or recording since startFrame; active false (the
// window neither plays nor records) gives startFrame.
int32_t SyncFrame(
    int32_t startFrame, double documentFps, double playbackFps, double seconds, bool active);

} // namespace audiorecording
