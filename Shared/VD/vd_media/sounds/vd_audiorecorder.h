#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "vd_media/sounds/vd_soundformat.h"

class VD_Error;
class VD_SoundClip;

// Captures mono sound from an input device into memory and hands it over as a VD_SoundClip. The
// whole buffer (kMaxSeconds of sound) is allocated up front, so the capture callback on the
// audio thread never allocates or frees; samples past the end are dropped and reported by
// IsBufferFull. Everything but RecordCallback runs on the interface thread.
class VD_AudioRecorder {
public:
	// Longest recording kept, in seconds.
	static constexpr int32_t kMaxSeconds = 320;
	// Rate used when the device does not tell its own.
	static constexpr int32_t kFallbackRate = 44100;

	// Device: records from the RecordingInputDevice choice (PortAudio's default input while it
	// is negative) at that device's default rate. Caller: opens no device; the caller feeds
	// RecordCallback at callerRate (tests).
	enum class Input { Device, Caller };

	explicit VD_AudioRecorder(Input input = Input::Device, int32_t callerRate = kFallbackRate);
	VD_AudioRecorder(const VD_AudioRecorder&) = delete;
	VD_AudioRecorder& operator=(const VD_AudioRecorder&) = delete;
	// Stops and closes the stream, then frees the buffer with the clip.
	~VD_AudioRecorder();

	// Opens the input stream on the recorder's device once. False without audio (InitAudio) or
	// when the device is absent or refuses, storing a new error in outError when it is given.
	[[nodiscard]] bool OpenStream(VD_Error** outError = nullptr);
	// Empties the buffer and captures anew; false (with an error, as OpenStream) when it
	// cannot.
	bool StartCapture(VD_Error** outError = nullptr);
	// Stops the stream; it stays open for the next capture.
	void StopCapture();
	// The recording so far, in the recorder's own clip: valid until the next StartCapture or the
	// recorder's end. Call again for the current state.
	VD_SoundClip* TakeClip();
	// Seconds captured while capturing, else 0.
	float RecordedSeconds() const;
	bool IsCapturing() const { return fCapturing.load(); }
	// Samples arrived after the buffer was full and were dropped.
	bool IsBufferFull() const { return fBufferFull.load(); }
	int32_t Device() const { return fDevice; }
	int32_t SampleRate() const { return fFormat.samplerate; }
	// Samples the buffer holds at most.
	uint32_t Capacity() const { return fCapacity; }

	// Appends frameCount frames of input: the stream callback.
	void RecordCallback(const float* input, uint32_t frameCount);

private:
	VD_SoundFormat fFormat;
	std::atomic<bool> fCapturing {false};
	bool fStreamStarted = false;
	int32_t fDevice = -1;
	// A PortAudio stream; null until opened.
	void* fStream = nullptr;
	// Owns the capture buffer as its samples.
	std::unique_ptr<VD_SoundClip> fClip;
	uint32_t fCapacity = 0;
	std::atomic<uint32_t> fCount {0};
	// The clip's samples, written by the callback only.
	float* fBuffer = nullptr;
	std::atomic<bool> fBufferFull {false};
	const Input fInput;
};
