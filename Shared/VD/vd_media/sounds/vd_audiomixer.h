#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class VD_Error;
class VD_SoundClip;
struct VD_AudioTrack;

// Mixes up to 512 clip tracks in real time into one 44,100 Hz stereo PortAudio output stream;
// its play position is the clock of animation playback. The sample work runs in MixCallback on
// the audio thread, everything else on the interface thread. The stream is opened by the first
// Play or PlayFromStart that finds tracks and closed by the destructor.
//
// Track changes (AddTrack, RemoveAllTracks, Play, PlayFromStart, Seek) are made while the
// callback is kept out; a callback that meets one in progress writes silence for that buffer
// instead of waiting, and the clock still advances by those frames (at the next buffer, unless
// the change set the position itself). Clips may be deleted once RemoveAllTracks has returned.
class VD_AudioMixer {
public:
	static constexpr int32_t kMaxTracks = 512;

	// Device: the mixer plays through PortAudio's default output. Caller: no device is opened;
	// the caller pulls the mix through MixCallback (offline rendering, tests).
	enum class Output { Device, Caller };

	explicit VD_AudioMixer(Output output = Output::Device);
	VD_AudioMixer(const VD_AudioMixer&) = delete;
	VD_AudioMixer& operator=(const VD_AudioMixer&) = delete;
	~VD_AudioMixer();

	// A new track (gain 1, pan 0, time factor 1) for the clip starting at startTime seconds;
	// null when all 512 are in use. The track plays the clip's copy at the mixer's rate
	// (VD_SoundClip::AtRate), the clip itself only when it cannot be converted. Its cursor is
	// placed by the next Play, PlayFromStart or Seek.
	VD_AudioTrack* AddTrack(const VD_SoundClip* clip, float startTime, void* layer);
	void RemoveAllTracks();
	int32_t TrackCount() const { return fTrackCount; }
	VD_AudioTrack* TrackAt(int32_t index) const;

	// Plays length seconds from start at speed, then writes silence.
	void Play(double start, double length, double speed);
	// Plays on from time 0 until stopped; the tracks' start times apply from the next Seek.
	void PlayFromStart();
	// Moves the position and every track's cursor to seconds; leaves the flags alone.
	void Seek(double seconds);
	// Stops mixing; with stopStream the device stream stops too, otherwise it keeps running
	// (and keeping time) with silence.
	void Stop(bool stopStream);
	// Ignored while the mixer has no tracks.
	void SetSpeed(float speed);
	// Copies the application-wide MuteSoundtrack setting. Muted output is silent, yet the
	// position advances as if playing.
	void UpdateMute();
	bool Muted() const { return fMuted.load(std::memory_order_relaxed); }
	// Ends ranged playback that reached its end.
	bool IsPlaying();
	// The play position in seconds while playing with tracks, else 0.
	float Position() const;
	// The play position as an interleaved sample index, also while not playing.
	int32_t SamplePosition() const { return fPosition.load(std::memory_order_relaxed); }
	// seconds * channels * rate rounded half away from zero, moved down to a whole frame, at
	// least 0.
	int32_t SampleIndexAt(double seconds) const;
	int32_t SampleRate() const { return fSampleRate; }
	int32_t Channels() const { return fChannels; }

	// Opens the output stream once; false without tracks, without audio (InitAudio) or when the
	// device cannot be opened, which last two store a new error in outError when it is given.
	[[nodiscard]] bool OpenStream(VD_Error** outError = nullptr);
	// Fills frameCount interleaved frames and advances the clock: the stream callback.
	void MixCallback(float* output, uint32_t frameCount);

private:
	// Keeps the callback out of the track list while the interface thread changes it.
	class TrackGuard;

	void _StartStream();
	// Places every track's cursor for the document time seconds.
	void _PlaceCursors(double seconds);
	void _MixFrame(float* frame);
	void _Advance(double speed);

	const int32_t fSampleRate = 44100;
	const int32_t fChannels = 2;
	int32_t fTrackCount = 0;
	std::unique_ptr<VD_AudioTrack[]> fTracks;
	std::atomic<bool> fPlaying {false};
	std::atomic<bool> fRanged {false};
	std::atomic<bool> fStreamStarted {false};
	std::atomic<bool> fMuted {false};
	std::atomic<int32_t> fPosition {0};
	std::atomic<int32_t> fRangeEnd {-1};
	std::atomic<double> fSpeed {1.0};
	double fPositionAccumulator = 0;
	// Frames delivered as silence while a track change kept the callback out.
	std::atomic<uint32_t> fMissedFrames {0};
	// A PortAudio stream; null until opened.
	void* fStream = nullptr;
	const Output fOutput;
	// Set while the interface thread or the callback works on the tracks.
	std::atomic<bool> fTracksBusy {false};
};
