#pragma once

#include <cstdint>
#include <memory>

#include "vd_media/sounds/vd_samplerelease.h"

// A sound file read as interleaved signed 16-bit samples, as the movie writer muxes a
// soundtrack. Nothing is read until Load.
class VD_SoundClip16 {
public:
	// path belongs to the caller and must outlive Load.
	explicit VD_SoundClip16(const char* path);
	VD_SoundClip16(const VD_SoundClip16&) = delete;
	VD_SoundClip16& operator=(const VD_SoundClip16&) = delete;
	~VD_SoundClip16();

	// Reads the whole file (at most VD_SoundClip::kMaxFileFrames frames); false when it cannot
	// be opened.
	[[nodiscard]] bool Load();

	// Null until loaded.
	const int16_t* Samples() const { return fSamples.get(); }
	int32_t SampleRate() const { return fSampleRate; }
	int32_t Channels() const { return fChannels; }
	// Frames read times channels.
	uint32_t TotalSamples() const { return fTotalSamples; }
	int32_t Frames() const { return fFrames; }
	bool IsLoaded() const { return fLoaded; }

private:
	const char* fPath;
	int32_t fChannels = 0;
	uint32_t fTotalSamples = 0;
	int32_t fFrames = 0;
	int32_t fSampleRate = 0;
	VD_Samples<int16_t> fSamples;
	bool fLoaded = false;
};
