#pragma once

#include <cstdint>

class BMediaAudioStreamInfo;
class BMediaFile;
class BMediaVideoStreamInfo;

// A media plug-in: makes the media files it writes.
class BMediaPlugin {
public:
	virtual ~BMediaPlugin() = default;
	// A new media file the caller releases, or null.
	virtual BMediaFile* CreateMediaFile(const char* path, int32_t mode,
	    const BMediaVideoStreamInfo* video, const BMediaAudioStreamInfo* audio)
	    = 0;
};
