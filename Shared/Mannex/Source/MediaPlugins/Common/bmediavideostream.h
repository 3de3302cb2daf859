#pragma once

#include "MediaPlugins/Common/bmediastream.h"

class BMediaVideoStreamInfo;

// The video stream interface a media file accepts.
class BMediaVideoStream : public BMediaStream {
public:
	virtual const BMediaVideoStreamInfo& Info() const = 0;
};
