#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class VD_SoundClip;

// Plays one clip of its own through a PortAudio output stream with the clip's channels at
// 44,100 Hz: a range of it once (stopping at its end) or over and over. A clip at another rate
// steps through its frames by the rate ratio; one at 44,100 Hz or faster advances a frame per
// output frame. The sample work runs in PlayCallback on the audio thread, everything else on
// the interface thread; changes keep the callback out, and a callback that meets one writes
// silence rather than wait.
class VD_ClipPlayer {
public:
	static constexpr int32_t kOutputRate = 44100;

	// Device: plays through PortAudio's default output. Caller: no device is opened; the caller
	// pulls the sound through PlayCallback (offline use, tests).
	enum class Output { Device, Caller };

	explicit VD_ClipPlayer(Output output = Output::Device);
	VD_ClipPlayer(const VD_ClipPlayer&) = delete;
	VD_ClipPlayer& operator=(const VD_ClipPlayer&) = delete;
	// Stops, closes the stream and frees the samples.
	~VD_ClipPlayer();

	// Takes the clip over (a null or empty clip leaves the player without one); stops first.
	// False when the clip has no samples or no channels.
	[[nodiscard]] bool SetClip(std::unique_ptr<VD_SoundClip> clip);
	bool HasClip() const;

	// Plays from start to end seconds of the clip (an end not after start: the clip's end);
	// with loop set it starts again at start on reaching the end, otherwise it stops there.
	// False without a clip, or when the device stream cannot be opened or audio is unavailable.
	[[nodiscard]] bool Play(double start, double end, bool loop);
	// Stops a started stream and ends playback.
	void Stop();
	// True from Play until Stop or, without loop, until the end is reached.
	bool IsPlaying() const;
	// The interleaved sample index of the clip that plays next.
	int32_t SamplePosition() const { return fPosition.load(std::memory_order_relaxed); }
	// The channels of each output frame: the clip's.
	int32_t Channels() const { return fChannels; }

	// Fills frameCount frames of Channels() interleaved samples: the stream callback.
	void PlayCallback(float* output, uint32_t frameCount);

private:
	class Guard;

	bool _OpenStream();
	void _CloseStream();
	void _StopStream();

	std::unique_ptr<VD_SoundClip> fClip;
	int32_t fChannels = 0;
	uint32_t fTotalSamples = 0;
	std::atomic<bool> fPlaying {false};
	std::atomic<bool> fStopAtEnd {false};
	bool fLoop = false;
	bool fStreamStarted = false;
	std::atomic<int32_t> fPosition {0};
	int32_t fLoopStart = 0;
	int32_t fEnd = 0;
	double fRateRatio = 1.0;
	// Double, not float: a float stops counting past 2^24 samples (3 minutes of stereo).
	double fPositionAccumulator = 0;
	// A PortAudio stream; null until opened.
	void* fStream = nullptr;
	const Output fOutput;
	// Set while the interface thread or the callback works on the clip and the play state.
	std::atomic<bool> fBusy {false};
};
