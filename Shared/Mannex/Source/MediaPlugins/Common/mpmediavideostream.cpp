#include "MediaPlugins/Common/mpmediavideostream.h"

MPMediaVideoStream::MPMediaVideoStream(const BMediaVideoStreamInfo& info)
    : fInfo(info)
{
}

MPMediaVideoStream::~MPMediaVideoStream() = default;

const BMediaVideoStreamInfo& MPMediaVideoStream::Info() const
{
	return fInfo;
}
