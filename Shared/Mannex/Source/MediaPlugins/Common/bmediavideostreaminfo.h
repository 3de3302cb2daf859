#pragma once

#include <cstdint>

// Settings of a video stream of a media file.
class BMediaVideoStreamInfo {
public:
	virtual ~BMediaVideoStreamInfo() = default;

	int32_t fWidth = 0;
	int32_t fHeight = 0;
	int32_t fDepth = 32;
	double fFrameRate = 0;
};
