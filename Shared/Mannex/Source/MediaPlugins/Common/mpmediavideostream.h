#pragma once

#include "MediaPlugins/Common/bmediavideostream.h"
#include "MediaPlugins/Common/bmediavideostreaminfo.h"

// The framework's video stream: the kind MPMediaFile keeps.
class MPMediaVideoStream : public BMediaVideoStream {
public:
	explicit MPMediaVideoStream(const BMediaVideoStreamInfo& info);
	~MPMediaVideoStream() override;

	const BMediaVideoStreamInfo& Info() const override;

private:
	BMediaVideoStreamInfo fInfo;
};
