#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vd_media/sounds/vd_samplerelease.h"
#include "vd_media/sounds/vd_soundformat.h"

// A sound decoded whole into memory as interleaved samples (frame after frame, channel after
// channel), nominally in -1 ... 1: 32-bit floats (Samples), or, for a file Load read that stores
// them in 16 bits or fewer, 16-bit integers as it stores them (Shorts). SampleAt reads either. Files are read through libsndfile; what it
// cannot read goes through the movie decoder. A clip without samples is valid and counts as
// empty everywhere.
//
// Once loaded a clip is only read, so the audio thread may mix it while it lives.
class VD_SoundClip {
public:
	// Longest sound, in frames, read from a sound file; a longer one is cut there. Sound
	// decoded by the movie decoder is not limited.
	static constexpr int64_t kMaxFileFrames = 53000000;

	// An empty clip (the recorder fills one).
	VD_SoundClip() = default;
	// Loads the file (see Load); a null path gives an empty clip.
	explicit VD_SoundClip(const char* path, bool reverse = false);
	VD_SoundClip(const VD_SoundClip&) = delete;
	VD_SoundClip& operator=(const VD_SoundClip&) = delete;
	~VD_SoundClip();

	// Drops what the clip held and loads path through libsndfile, or through the movie decoder
	// when libsndfile cannot open it; reverse plays the frames backwards. Each decoder runs in a
	// bounded child (see DecodeSoundFile). A file neither can open leaves the clip empty and is
	// told through ReportUnloadableMedia with why; so is a file a decoder spun on, ran out of
	// memory on or crashed on, which is not handed to another decoder. A movie without sound
	// gives an empty clip, untold. A file of 16-bit samples or fewer is held in Shorts.
	void Load(const char* path, bool reverse);
	// The movie-decoder half of Load alone, in a bounded child; false for a null or empty path or
	// when the decoder cannot open the file (a movie without sound opens, without samples).
	[[nodiscard]] bool LoadWithMovieDecoder(const char* path);
	// The libsndfile half of Load alone (no reversal, no fall-back). The clip holds the frames
	// the file delivered (at most kMaxFileFrames): a file shorter than its header claims gives
	// a shorter clip.
	[[nodiscard]] bool LoadFromSoundFile(const char* path);
	// Writes the clip as a 16-bit WAV file. With upsample set a clip below 44,100 Hz is written
	// converted to 44,100 Hz stereo (AtRate) followed by 1/24 s of silence. False for an empty
	// clip or a file that cannot be written.
	[[nodiscard]] bool SaveWav(const char* path, bool upsample) const;

	// Measures of the samples between start and start + duration seconds, all channels alike;
	// samples beyond 1.001 in magnitude are skipped but still count in the divisor. 0 for an
	// empty clip, a negative duration or an empty window; MaxAmplitude gives -1,000,000 when no
	// sample qualifies.
	float MeanAmplitude(float start, float duration) const;
	float MaxAmplitude(float start, float duration) const;
	float RMSAmplitude(float start, float duration) const;

	// The interleaved index of the frame at seconds; limitToEnd keeps it at most the last
	// sample. 0 for an empty clip.
	uint32_t SampleIndexAt(float seconds, bool limitToEnd) const;
	// index / (channels * rate) seconds.
	double TimeOfSample(uint32_t index) const;
	// frames / rate seconds, 0 without samples.
	double Duration() const;
	bool HasSamples() const { return fSamples != nullptr || fShorts != nullptr; }

	// The clip at rate: itself when it is at that rate, else its samples converted by
	// libswresample's band-limited filter, once, and kept with the clip for the next caller (a
	// mixer or a mixdown at the same rate). Null when it cannot be converted (no samples, more
	// channels than the resampler takes, no memory). Called from any thread; the answer lives
	// until the clip goes, its samples change or ForgetConversions.
	const VD_SoundClip* AtRate(int32_t rate) const;
	// Drops the converted copies; whoever changes the samples of a clip calls it while no mixer
	// holds one of them.
	void ForgetConversions();

	const float* Samples() const { return fSamples.get(); }
	// The samples of a sound stored in 16 bits or fewer as Load or AtRate hold it (Samples is
	// then null); null otherwise.
	const int16_t* Shorts() const { return fShorts.get(); }
	// Sample index of Samples or Shorts, in -1 ... 1: for the mixers, which play either.
	float SampleAt(size_t index) const
	{
		return fSamples != nullptr ? fSamples[index] : float(fShorts[index]) * (1.0f / 32768.0f);
	}
	int32_t Channels() const { return fFormat.channels; }
	int32_t SampleRate() const { return fFormat.samplerate; }
	int64_t Frames() const { return fFormat.frames; }
	uint32_t TotalSamples() const { return fTotalSamples; }

	// As the library filled it when the file was opened, frames being those read (limited as
	// above).
	VD_SoundFormat fFormat;
	// frames * channels: the number of floats fSamples holds.
	uint32_t fTotalSamples = 0;
	// Frames the decoder actually delivered.
	int64_t fLoadedFrames = 0;
	// Null when nothing was loaded.
	VD_Samples<float> fSamples;
	// The samples of a sound held at 16 bits; null when it is held as floats.
	VD_Samples<int16_t> fShorts;

private:
	// A converted copy and the samples it was made from, so that a clip whose samples were
	// replaced is converted afresh.
	struct Conversion {
		const void* source = nullptr;
		uint32_t sourceSamples = 0;
		int32_t sourceRate = 0;
		int32_t sourceChannels = 0;
		std::unique_ptr<VD_SoundClip> clip;
	};

	// LoadFromSoundFile and LoadWithMovieDecoder, telling why the file was refused when the
	// decoder spun, ran out of memory or crashed on it.
	[[nodiscard]] bool _LoadFromSoundFile(const char* path, std::string* refusal);
	[[nodiscard]] bool _LoadWithMovieDecoder(const char* path, std::string* refusal);
	void _Clear();
	void _Reverse();
	// Moves the samples of a sound stored in 16 bits or fewer into Shorts, exactly: half the
	// memory of floats.
	void _HoldAtStoredWidth();
	// The interleaved index of a time, moved down to a whole frame (unclamped).
	uint32_t _IndexOf(float seconds) const;
	// The window of the measures; false when the measure is 0 at once.
	bool _Window(float start, float duration, uint32_t& first, uint32_t& last) const;

	mutable std::mutex fConversionLock;
	mutable std::vector<Conversion> fConversions;
};
