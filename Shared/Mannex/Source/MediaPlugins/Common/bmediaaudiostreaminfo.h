#pragma once

#include <cstdint>

// Settings of an audio stream of a media file.
class BMediaAudioStreamInfo {
public:
	virtual ~BMediaAudioStreamInfo() = default;

	int32_t fSampleRate = 0;
	int32_t fChannels = 0;
};
