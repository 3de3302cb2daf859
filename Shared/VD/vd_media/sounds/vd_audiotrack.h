#pragma once

#include <atomic>
#include <cstdint>

class VD_SoundClip;

// One track of a VD_AudioMixer: a clip placed at a document time. The owner may change gain,
// pan and time factor through the mixer's pointer while the mixer plays; everything else
// belongs to the mixer.
struct VD_AudioTrack {
	// The clip at the mixer's rate, or the clip itself when it could not be converted. Not
	// owned: the clip must stay alive while the mixer holds the track.
	const VD_SoundClip* fClip = nullptr;
	// Document time, in seconds, at which the clip's first frame plays.
	double fStartTime = 0;
	// Interleaved sample index into the clip; negative while the track has not begun.
	int32_t fCursor = 0;
	// Clip rate / mixer rate: 1 but for a clip that could not be converted.
	double fRateRatio = 1;
	double fCursorAccumulator = 0;
	// Below 0.001 the track is silent.
	std::atomic<float> fGain {1.0f};
	// -2 ... 2: positive values lower channel 0, negative ones channel 1.
	std::atomic<float> fPan {0.0f};
	// The layer's time scaling.
	std::atomic<float> fTimeFactor {1.0f};
	// The owner's bookkeeping; the mixer never reads it.
	void* fLayer = nullptr;
};
