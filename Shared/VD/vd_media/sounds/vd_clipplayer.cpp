#include "vd_media/sounds/vd_clipplayer.h"

#include <portaudio.h>

#include <climits>
#include <cmath>
#include <thread>

#include "vd_media/sounds/vd_audiosystem.h"
#include "vd_media/sounds/vd_soundclip.h"

namespace {

// A ratio this close to 1 steps a whole frame at a time, free of rounding drift.
constexpr double kUnitRatio = 0.999999;

int PlayTrampoline(const void*, void* output, unsigned long frameCount,
    const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* player)
{
	static_cast<VD_ClipPlayer*>(player)->PlayCallback(
	    static_cast<float*>(output), static_cast<uint32_t>(frameCount));
	return paContinue;
}

} // namespace

class VD_ClipPlayer::Guard {
public:
	explicit Guard(std::atomic<bool>& busy)
	    : fBusy(busy)
	{
		// The callback holds it for one buffer at most and never waits for us.
		while (fBusy.exchange(true, std::memory_order_acquire))
			std::this_thread::yield();
	}
	~Guard() { fBusy.store(false, std::memory_order_release); }
	Guard(const Guard&) = delete;
	Guard& operator=(const Guard&) = delete;

private:
	std::atomic<bool>& fBusy;
};

VD_ClipPlayer::VD_ClipPlayer(Output output)
    : fOutput(output)
{
}

VD_ClipPlayer::~VD_ClipPlayer()
{
	Stop();
	_CloseStream();
}

bool VD_ClipPlayer::SetClip(std::unique_ptr<VD_SoundClip> clip)
{
	Stop();
	const bool usable = clip && clip->HasSamples() && clip->Channels() > 0
	    && clip->SampleRate() > 0 && clip->TotalSamples() > 0;
	// A stream opened for another channel count cannot play the new clip.
	if (!usable || clip->Channels() != fChannels)
		_CloseStream();
	Guard guard(fBusy);
	fClip.reset();
	fChannels = 0;
	fTotalSamples = 0;
	fPosition.store(0);
	if (!usable)
		return false;
	fClip = std::move(clip);
	fChannels = fClip->Channels();
	fTotalSamples = fClip->TotalSamples();
	fRateRatio = static_cast<double>(fClip->SampleRate()) / kOutputRate;
	return true;
}

bool VD_ClipPlayer::HasClip() const
{
	return fClip != nullptr;
}

bool VD_ClipPlayer::Play(double start, double end, bool loop)
{
	if (!fClip || !_OpenStream())
		return false;
	{
		Guard guard(fBusy);
		const uint32_t first = fClip->SampleIndexAt(static_cast<float>(start), true);
		uint32_t last = end > start ? fClip->SampleIndexAt(static_cast<float>(end), false)
		                            : fTotalSamples;
		if (last > fTotalSamples)
			last = fTotalSamples;
		fPosition.store(static_cast<int32_t>(first));
		fPositionAccumulator = first;
		fLoopStart = static_cast<int32_t>(first);
		fEnd = static_cast<int32_t>(last);
		fLoop = loop;
		fStopAtEnd.store(!loop);
		fPlaying.store(true);
	}
	if (fOutput == Output::Device && !fStreamStarted) {
		if (Pa_IsStreamStopped(fStream) == 1 && Pa_StartStream(fStream) != paNoError) {
			fPlaying.store(false);
			return false;
		}
		fStreamStarted = true;
	}
	return true;
}

void VD_ClipPlayer::Stop()
{
	_StopStream();
	Guard guard(fBusy);
	fPlaying.store(false);
	fStopAtEnd.store(false);
}

bool VD_ClipPlayer::IsPlaying() const
{
	if (!fPlaying.load())
		return false;
	return !(fStopAtEnd.load() && fPosition.load() >= fEnd);
}

void VD_ClipPlayer::PlayCallback(float* output, uint32_t frameCount)
{
	const size_t channels = static_cast<size_t>(fChannels);
	bool expected = false;
	if (channels == 0
	    || !fBusy.compare_exchange_strong(expected, true, std::memory_order_acquire)) {
		for (size_t i = 0; i < size_t(frameCount) * channels; i++)
			output[i] = 0;
		return;
	}
	const VD_SoundClip& clip = *fClip;
	const bool playing = fPlaying.load(std::memory_order_relaxed);
	const bool stopAtEnd = fStopAtEnd.load(std::memory_order_relaxed);
	int32_t position = fPosition.load(std::memory_order_relaxed);
	for (uint32_t frame = 0; frame < frameCount; frame++) {
		float* out = output + size_t(frame) * channels;
		if (!playing) {
			for (size_t c = 0; c < channels; c++)
				out[c] = 0;
			continue;
		}
		if (position >= fEnd && fLoop) {
			position = fLoopStart;
			fPositionAccumulator = position;
		}
		for (size_t c = 0; c < channels; c++)
			out[c] = position < fEnd ? clip.SampleAt(size_t(position) + c) : 0.0f;
		if (stopAtEnd && position >= fEnd)
			continue;
		if (fRateRatio > kUnitRatio) {
			// Past the end only silence plays; the position stops where a 32-bit index ends.
			if (position <= INT32_MAX - fChannels)
				position += fChannels;
		} else {
			fPositionAccumulator += fChannels * fRateRatio;
			if (fPositionAccumulator >= static_cast<double>(position) + fChannels) {
				double next = std::floor(fPositionAccumulator);
				if (next > fTotalSamples)
					next = fTotalSamples;
				position = static_cast<int32_t>(next);
				position -= position % fChannels;
			}
		}
	}
	fPosition.store(position, std::memory_order_relaxed);
	fBusy.store(false, std::memory_order_release);
}

bool VD_ClipPlayer::_OpenStream()
{
	if (fOutput == Output::Caller)
		return true;
	if (!AudioAvailable())
		return false;
	if (fStream != nullptr)
		return true;
	PaStream* stream = nullptr;
	if (Pa_OpenDefaultStream(&stream, 0, fChannels, paFloat32, kOutputRate,
	        paFramesPerBufferUnspecified, PlayTrampoline, this)
	    != paNoError)
		return false;
	fStream = stream;
	return true;
}

void VD_ClipPlayer::_StopStream()
{
	if (fStream != nullptr && fStreamStarted && AudioAvailable())
		Pa_StopStream(fStream);
	fStreamStarted = false;
}

void VD_ClipPlayer::_CloseStream()
{
	if (fStream == nullptr)
		return;
	_StopStream();
	if (AudioAvailable())
		Pa_CloseStream(fStream);
	fStream = nullptr;
}
