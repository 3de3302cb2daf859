#pragma once

#include "MediaPlugins/Common/bmediastream.h"

class BMediaAudioStreamInfo;

// The audio stream interface a media file accepts.
class BMediaAudioStream : public BMediaStream {
public:
	virtual const BMediaAudioStreamInfo& Info() const = 0;
};
