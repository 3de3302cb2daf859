#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "MediaPlugins/Common/bmediafile.h"
#include "MediaPlugins/Common/mpstring.h"

class MPMediaAudioStream;
class MPMediaPreset;
class MPMediaVideoStream;

// Looks up the host's text for a numbered option value; variant 0 or 1. Null when it has none.
using MPHostTextLookup = const char* (*)(void* context, int32_t index, int32_t variant);

// The host that loads plug-ins installs its text lookup here; null removes it.
void SetHostTextLookup(MPHostTextLookup lookup, void* context);

// The framework's media file: owns its streams, a 32-bit frame bitmap in memory and a table of
// option texts by key; borrows the preset it was made for.
class MPMediaFile : public BMediaFile {
public:
	explicit MPMediaFile(const char* path);
	~MPMediaFile() override;

	void Release() override;
	// Takes the stream when it is one of the framework's own and returns its index; -1 (the
	// caller keeps the stream) otherwise.
	int32_t AddVideoStream(BMediaVideoStream* stream) override;
	int32_t AddAudioStream(BMediaAudioStream* stream) override;
	int32_t VideoStreamCount() const override;
	int32_t AudioStreamCount() const override;
	BMediaStream* VideoStream(int32_t index) const override;
	BMediaStream* AudioStream(int32_t index) const override;
	// 1 when every stream reports 1, else the first other answer (audio streams first).
	int32_t CheckStreams() override;
	// Deactivates the old stream, takes the new one's frame format (flags 257) and activates it;
	// -1 skips a side.
	void VideoStreamChanged(int32_t oldIndex, int32_t newIndex) override;
	void AudioStreamChanged(int32_t oldIndex, int32_t newIndex) override;
	// index is -1 (none) or a stream's index; other values change nothing.
	void SelectVideoStream(int32_t index) override;
	void SelectAudioStream(int32_t index) override;
	const MPString& Path() const override;
	void StartStreams(double time) override;
	int32_t FrameWidth() const override;
	int32_t FrameHeight() const override;
	int32_t FrameDepth() const override;
	uint32_t FrameFlags() const override;
	// Keeps the bitmap when only the flags change; otherwise makes it anew. Returns the flags.
	uint32_t SetFrameFormat(int32_t width, int32_t height, int32_t depth, uint32_t flags) override;
	uint32_t* FrameBits() const override;
	bool SetPreset(BMediaPreset* preset) override;
	void SetFrameRate(double framesPerSecond) override;

	virtual void Close();
	// A zeroed 32-bit bitmap of the frame size; false for an empty or oversized frame.
	virtual bool CreateFrameBitmap();
	virtual bool FreeFrameBitmap();
	// The index 1 ... 42 whose host text (either variant) equals the option's text.
	[[nodiscard]] virtual bool OptionIndex(int32_t key, int32_t* index) const;
	[[nodiscard]] virtual bool OptionInt(int32_t key, int32_t* value) const;
	[[nodiscard]] virtual bool OptionFloat(int32_t key, float* value) const;

	void SetOption(int32_t key, const MPString& text);
	MPMediaPreset* Preset() const { return fPreset; }
	double FrameRate() const { return fFrameRate; }

private:
	bool _ReservedCapability1() const override { return false; }
	bool _ReservedCapability2() const override { return false; }
	bool _ReservedCapability3() const override { return false; }
	void _ReservedNotification1() override { }
	void _ReservedNotification2() override { }
	int32_t _ReservedQuery1() const override { return 0; }
	int32_t _ReservedQuery2() const override { return 0; }
	int32_t _ReservedQuery3() const override { return 0; }
	bool _ReservedCapability4() const override { return false; }
	bool _ReservedCapability5() const override { return false; }
	bool _ReservedCapability6() const override { return false; }
	bool _ReservedCapability7() const override { return false; }

	const MPString* _Option(int32_t key) const;

	std::vector<std::unique_ptr<MPMediaVideoStream>> fVideoStreams;
	std::vector<std::unique_ptr<MPMediaAudioStream>> fAudioStreams;
	MPString fPath;
	int32_t fCurrentVideo = -1;
	int32_t fCurrentAudio = -1;
	std::unique_ptr<uint32_t[]> fFrameBitmap;
	int32_t fFrameWidth = 0;
	int32_t fFrameHeight = 0;
	int32_t fFrameDepth = 0;
	uint32_t fFrameFlags = 0;
	double fFrameRate = 0;
	MPMediaPreset* fPreset = nullptr;
	std::map<int32_t, MPString> fOptions;
};
