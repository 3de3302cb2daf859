#pragma once

#include <cstdint>

class BMediaAudioStream;
class BMediaPreset;
class BMediaStream;
class BMediaVideoStream;
class MPString;

// A media file written through a plug-in: its video and audio streams, the frame format of the
// current video stream and the preset it was made for. Released, never deleted, by its users.
// The reserved slots keep room for capability queries and notifications of plug-ins.
class BMediaFile {
public:
	virtual void Release() = 0;
	virtual int32_t AddVideoStream(BMediaVideoStream* stream) = 0;
	virtual int32_t AddAudioStream(BMediaAudioStream* stream) = 0;
	virtual int32_t VideoStreamCount() const = 0;
	virtual int32_t AudioStreamCount() const = 0;
	// -1 names the current stream.
	virtual BMediaStream* VideoStream(int32_t index) const = 0;
	virtual BMediaStream* AudioStream(int32_t index) const = 0;
	virtual int32_t CheckStreams() = 0;
	virtual void VideoStreamChanged(int32_t oldIndex, int32_t newIndex) = 0;
	virtual void AudioStreamChanged(int32_t oldIndex, int32_t newIndex) = 0;
	virtual void SelectVideoStream(int32_t index) = 0;
	virtual void SelectAudioStream(int32_t index) = 0;
	virtual const MPString& Path() const = 0;
	virtual void StartStreams(double time) = 0;
	virtual int32_t FrameWidth() const = 0;
	virtual int32_t FrameHeight() const = 0;
	virtual int32_t FrameDepth() const = 0;
	virtual uint32_t FrameFlags() const = 0;
	virtual uint32_t SetFrameFormat(int32_t width, int32_t height, int32_t depth, uint32_t flags)
	    = 0;
	virtual uint32_t* FrameBits() const = 0;
	virtual bool SetPreset(BMediaPreset* preset) = 0;
	virtual void SetFrameRate(double framesPerSecond) = 0;

	virtual ~BMediaFile() = default;

private:
	virtual bool _ReservedCapability1() const = 0;
	virtual bool _ReservedCapability2() const = 0;
	virtual bool _ReservedCapability3() const = 0;
	virtual void _ReservedNotification1() = 0;
	virtual void _ReservedNotification2() = 0;
	virtual int32_t _ReservedQuery1() const = 0;
	virtual int32_t _ReservedQuery2() const = 0;
	virtual int32_t _ReservedQuery3() const = 0;
	virtual bool _ReservedCapability4() const = 0;
	virtual bool _ReservedCapability5() const = 0;
	virtual bool _ReservedCapability6() const = 0;
	virtual bool _ReservedCapability7() const = 0;
};
