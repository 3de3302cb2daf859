#pragma once

#include "MediaPlugins/Common/bmediaaudiostream.h"
#include "MediaPlugins/Common/bmediaaudiostreaminfo.h"

// The framework's audio stream: the kind MPMediaFile keeps.
class MPMediaAudioStream : public BMediaAudioStream {
public:
	explicit MPMediaAudioStream(const BMediaAudioStreamInfo& info);
	~MPMediaAudioStream() override;

	const BMediaAudioStreamInfo& Info() const override;

private:
	BMediaAudioStreamInfo fInfo;
};
