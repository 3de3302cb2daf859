#include "MediaPlugins/Common/mpmediaaudiostream.h"

MPMediaAudioStream::MPMediaAudioStream(const BMediaAudioStreamInfo& info)
    : fInfo(info)
{
}

MPMediaAudioStream::~MPMediaAudioStream() = default;

const BMediaAudioStreamInfo& MPMediaAudioStream::Info() const
{
	return fInfo;
}
