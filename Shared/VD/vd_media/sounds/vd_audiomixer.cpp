#include "vd_media/sounds/vd_audiomixer.h"

#include <portaudio.h>

#include <cassert>
#include <cmath>
#include <cstdint>
#include <thread>

#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_media/sounds/vd_audiosettings.h"
#include "vd_media/sounds/vd_audiosystem.h"
#include "vd_media/sounds/vd_audiotrack.h"
#include "vd_media/sounds/vd_soundclip.h"

namespace {

constexpr const char* kAudioErrorDomain = "AudioErrorDomain";
// Tracks quieter than this are skipped.
constexpr float kSilentGain = 0.001f;
constexpr float kNoPan = 1e-6f;
// Sample indices stay below this so that a whole frame more still fits 32 bits.
constexpr double kLargestIndex = 2147483520.0;

int32_t ClampToIndex(double value)
{
	// Times come from document data, which may divide by a zero frame rate.
	if (std::isnan(value))
		return 0;
	if (value >= kLargestIndex)
		return static_cast<int32_t>(kLargestIndex);
	if (value <= -kLargestIndex)
		return -static_cast<int32_t>(kLargestIndex);
	return static_cast<int32_t>(value);
}

// Moves index down to a multiple of channels, testing the value as unsigned 32-bit.
int32_t AlignDownUnsigned(int32_t index, int32_t channels)
{
	while (static_cast<uint32_t>(index) % static_cast<uint32_t>(channels) != 0)
		index--;
	return index;
}

int32_t AlignDown(int32_t index, int32_t channels)
{
	while (index % channels != 0)
		index--;
	return index;
}

// Two samples of the same sign combine so the sum never passes full scale.
float Combine(float v, float s)
{
	if (v < 0 && s < 0)
		return v + s + v * s;
	if (v > 0 && s > 0)
		return v + s - v * s;
	return v + s;
}

void SetError(VD_Error** outError, int32_t code, const VD_String& message)
{
	if (outError != nullptr)
		*outError = NewError(code, message, kAudioErrorDomain);
}

int MixTrampoline(const void*, void* output, unsigned long frameCount,
    const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* mixer)
{
	static_cast<VD_AudioMixer*>(mixer)->MixCallback(
	    static_cast<float*>(output), static_cast<uint32_t>(frameCount));
	return paContinue;
}

} // namespace

class VD_AudioMixer::TrackGuard {
public:
	explicit TrackGuard(std::atomic<bool>& busy)
	    : fBusy(busy)
	{
		// The callback holds it for one buffer at most and never waits for us.
		while (fBusy.exchange(true, std::memory_order_acquire))
			std::this_thread::yield();
	}
	~TrackGuard() { fBusy.store(false, std::memory_order_release); }
	TrackGuard(const TrackGuard&) = delete;
	TrackGuard& operator=(const TrackGuard&) = delete;

private:
	std::atomic<bool>& fBusy;
};

VD_AudioMixer::VD_AudioMixer(Output output)
    : fTracks(std::make_unique<VD_AudioTrack[]>(kMaxTracks))
    , fOutput(output)
{
}

VD_AudioMixer::~VD_AudioMixer()
{
	if (fStream == nullptr || !AudioAvailable())
		return;
	if (fStreamStarted.load())
		Pa_StopStream(fStream);
	fPlaying.store(false);
	Pa_CloseStream(fStream);
}

VD_AudioTrack* VD_AudioMixer::AddTrack(const VD_SoundClip* clip, float startTime, void* layer)
{
	assert(clip != nullptr);
	if (fTrackCount >= kMaxTracks)
		return nullptr;
	// Converted before the callback is kept out: the first conversion of a long clip takes a
	// while, and the callback then only reads samples at the mixer's rate.
	const VD_SoundClip* atRate = clip->AtRate(fSampleRate);
	if (atRate != nullptr)
		clip = atRate;
	TrackGuard guard(fTracksBusy);
	if (fTrackCount >= kMaxTracks)
		return nullptr;
	VD_AudioTrack& track = fTracks[static_cast<size_t>(fTrackCount)];
	track.fClip = clip;
	track.fStartTime = startTime;
	// A slot used before must not carry its old place into a running mix.
	track.fCursor = 0;
	track.fCursorAccumulator = 0;
	track.fRateRatio = static_cast<double>(clip->SampleRate()) / fSampleRate;
	track.fGain = 1.0f;
	track.fPan = 0.0f;
	track.fTimeFactor = 1.0f;
	track.fLayer = layer;
	fTrackCount++;
	return &track;
}

void VD_AudioMixer::RemoveAllTracks()
{
	TrackGuard guard(fTracksBusy);
	fTrackCount = 0;
}

VD_AudioTrack* VD_AudioMixer::TrackAt(int32_t index) const
{
	assert(index >= 0 && index < fTrackCount);
	return &fTracks[static_cast<size_t>(index)];
}

void VD_AudioMixer::Play(double start, double length, double speed)
{
	if (fTrackCount == 0 || !OpenStream())
		return;
	{
		TrackGuard guard(fTracksBusy);
		const int32_t position = SampleIndexAt(start);
		fPosition.store(position);
		fRangeEnd.store(SampleIndexAt(start + length));
		fPositionAccumulator = position;
		fMissedFrames.store(0);
		fSpeed.store(speed);
		_PlaceCursors(start);
		fRanged.store(true);
		fPlaying.store(true);
	}
	_StartStream();
}

void VD_AudioMixer::PlayFromStart()
{
	if (fTrackCount == 0 || !OpenStream())
		return;
	{
		TrackGuard guard(fTracksBusy);
		fRangeEnd.store(-1);
		fRanged.store(false);
		fPosition.store(0);
		fPositionAccumulator = 0;
		fMissedFrames.store(0);
		for (int32_t i = 0; i < fTrackCount; i++) {
			fTracks[static_cast<size_t>(i)].fCursor = 0;
			fTracks[static_cast<size_t>(i)].fCursorAccumulator = 0;
		}
		fPlaying.store(true);
	}
	_StartStream();
}

void VD_AudioMixer::Seek(double seconds)
{
	if (fTrackCount == 0)
		return;
	TrackGuard guard(fTracksBusy);
	const int32_t position = SampleIndexAt(seconds);
	fPosition.store(position);
	fPositionAccumulator = position;
	fMissedFrames.store(0);
	_PlaceCursors(seconds);
}

void VD_AudioMixer::Stop(bool stopStream)
{
	if (!fStreamStarted.load() || fStream == nullptr || !stopStream) {
		fPlaying.store(false);
		fRanged.store(false);
		return;
	}
	if (AudioAvailable())
		Pa_StopStream(fStream);
	fRanged.store(false);
	fStreamStarted.store(false);
	fPlaying.store(false);
}

void VD_AudioMixer::SetSpeed(float speed)
{
	if (fTrackCount > 0)
		fSpeed.store(speed);
}

void VD_AudioMixer::UpdateMute()
{
	fMuted.store(MuteSoundtrack);
}

bool VD_AudioMixer::IsPlaying()
{
	if (!fPlaying.load())
		return false;
	if (!fRanged.load())
		return true;
	if (fPosition.load() >= fRangeEnd.load()) {
		fPlaying.store(false);
		fRanged.store(false);
		return false;
	}
	return true;
}

float VD_AudioMixer::Position() const
{
	if (fTrackCount == 0 || !fPlaying.load())
		return 0;
	return static_cast<float>(
	    static_cast<double>(fPosition.load()) / (static_cast<double>(fChannels) * fSampleRate));
}

int32_t VD_AudioMixer::SampleIndexAt(double seconds) const
{
	const double scaled = std::round(seconds * fChannels * fSampleRate);
	const int32_t index = ClampToIndex(scaled);
	if (index <= 0)
		return 0;
	return AlignDown(index, fChannels);
}

bool VD_AudioMixer::OpenStream(VD_Error** outError)
{
	if (fTrackCount == 0)
		return false;
	if (fOutput == Output::Caller)
		return true;
	if (!AudioAvailable()) {
		SetError(outError, -1, "Audio output is not available.");
		return false;
	}
	if (fStream != nullptr)
		return true;
	PaStream* stream = nullptr;
	const PaError error = Pa_OpenDefaultStream(&stream, 0, fChannels, paFloat32, fSampleRate,
	    paFramesPerBufferUnspecified, MixTrampoline, this);
	if (error != paNoError) {
		SetError(
		    outError, error, VD_String("Cannot open the audio output: %s", Pa_GetErrorText(error)));
		return false;
	}
	fStream = stream;
	return true;
}

void VD_AudioMixer::MixCallback(float* output, uint32_t frameCount)
{
	bool expected = false;
	if (!fTracksBusy.compare_exchange_strong(expected, true, std::memory_order_acquire)) {
		// The interface thread is rearranging the tracks; it finishes within microseconds.
		// The silent frames still pass on the clock, at the next buffer that gets in.
		for (uint32_t i = 0; i < frameCount * static_cast<uint32_t>(fChannels); i++)
			output[i] = 0;
		fMissedFrames.fetch_add(frameCount, std::memory_order_relaxed);
		return;
	}
	const double speed = fSpeed.load(std::memory_order_relaxed);
	const int32_t rangeEnd = fRangeEnd.load(std::memory_order_relaxed);
	for (uint32_t missed = fMissedFrames.exchange(0, std::memory_order_relaxed); missed > 0;
	     missed--) {
		if (!(fRanged.load(std::memory_order_relaxed)
		        && fPosition.load(std::memory_order_relaxed) >= rangeEnd))
			_Advance(speed);
	}
	for (uint32_t frame = 0; frame < frameCount; frame++) {
		float* out = output + static_cast<size_t>(frame) * static_cast<size_t>(fChannels);
		bool mix
		    = fPlaying.load(std::memory_order_relaxed) && !fMuted.load(std::memory_order_relaxed);
		if (mix && fRanged.load(std::memory_order_relaxed)
		    && fPosition.load(std::memory_order_relaxed) >= rangeEnd) {
			fPlaying.store(false, std::memory_order_relaxed);
			fRanged.store(false, std::memory_order_relaxed);
			mix = false;
		}
		if (mix) {
			_MixFrame(out);
		} else {
			for (int32_t c = 0; c < fChannels; c++)
				out[c] = 0;
		}
		if (!(fRanged.load(std::memory_order_relaxed)
		        && fPosition.load(std::memory_order_relaxed) >= rangeEnd))
			_Advance(speed);
	}
	fTracksBusy.store(false, std::memory_order_release);
}

void VD_AudioMixer::_StartStream()
{
	if (fOutput == Output::Caller) {
		fStreamStarted.store(true);
		return;
	}
	if (fStream == nullptr || !AudioAvailable())
		return;
	if (fStreamStarted.load() && Pa_IsStreamActive(fStream) == 1)
		return;
	if (Pa_IsStreamStopped(fStream) == 1)
		Pa_StartStream(fStream);
	fStreamStarted.store(true);
}

void VD_AudioMixer::_PlaceCursors(double seconds)
{
	for (int32_t i = 0; i < fTrackCount; i++) {
		VD_AudioTrack& track = fTracks[static_cast<size_t>(i)];
		const VD_SoundClip* clip = track.fClip;
		int32_t cursor = 0;
		if (clip->HasSamples() && clip->Channels() > 0) {
			const float place = static_cast<float>(seconds - track.fStartTime)
			    * track.fTimeFactor.load() * static_cast<float>(clip->Channels())
			    * static_cast<float>(clip->SampleRate());
			cursor = AlignDownUnsigned(ClampToIndex(std::round(place)), clip->Channels());
		}
		track.fCursor = cursor;
		track.fCursorAccumulator = cursor;
	}
}

void VD_AudioMixer::_MixFrame(float* frame)
{
	for (int32_t c = 0; c < fChannels; c++) {
		float v = 0;
		for (int32_t i = 0; i < fTrackCount; i++) {
			const VD_AudioTrack& track = fTracks[static_cast<size_t>(i)];
			const VD_SoundClip* clip = track.fClip;
			const float gain = track.fGain.load(std::memory_order_relaxed);
			const int32_t clipChannels = clip->Channels();
			if (track.fCursor < 0 || static_cast<uint32_t>(track.fCursor) >= clip->TotalSamples()
			    || gain < kSilentGain || clipChannels <= 0 || !clip->HasSamples())
				continue;
			float s = clip->SampleAt(
			    size_t(track.fCursor) + (clipChannels == fChannels ? size_t(c) : 0));
			const float pan = track.fPan.load(std::memory_order_relaxed);
			if (std::fabs(pan) > kNoPan) {
				if (c == 0 && pan > 0)
					s *= pan > 2 ? 0 : 1 - pan / 2;
				else if (c == 1 && pan < 0)
					s *= pan < -2 ? 0 : 1 + pan / 2;
			}
			v = Combine(v, s * gain);
		}
		frame[c] = v;
	}
}

void VD_AudioMixer::_Advance(double speed)
{
	fPositionAccumulator += fChannels * speed;
	const int32_t position = fPosition.load(std::memory_order_relaxed);
	if (fPositionAccumulator >= static_cast<double>(position) + fChannels) {
		const int32_t next = AlignDown(ClampToIndex(fPositionAccumulator), fChannels);
		fPosition.store(next < 0 ? 0 : next, std::memory_order_relaxed);
	}
	for (int32_t i = 0; i < fTrackCount; i++) {
		VD_AudioTrack& track = fTracks[static_cast<size_t>(i)];
		const int32_t clipChannels = track.fClip->Channels();
		if (clipChannels <= 0)
			continue;
		track.fCursorAccumulator += track.fRateRatio * speed
		    * track.fTimeFactor.load(std::memory_order_relaxed) * clipChannels;
		if (track.fCursorAccumulator >= static_cast<double>(track.fCursor) + clipChannels)
			track.fCursor = AlignDown(ClampToIndex(track.fCursorAccumulator), clipChannels);
	}
}
