#include "vd_media/sounds/vd_audiorecorder.h"

#include <portaudio.h>

#include <cmath>
#include <new>

#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_media/sounds/vd_audiosettings.h"
#include "vd_media/sounds/vd_audiosystem.h"
#include "vd_media/sounds/vd_soundclip.h"

namespace {

constexpr const char* kAudiorecorderAudioErrorDomain = "AudioErrorDomain";
constexpr int32_t kChannels = 1;

void AudiorecorderSetError(VD_Error** outError, int32_t code, const VD_String& message)
{
	if (outError != nullptr)
		*outError = NewError(code, message, kAudiorecorderAudioErrorDomain);
}

int RecordTrampoline(const void* input, void*, unsigned long frameCount,
    const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* recorder)
{
	static_cast<VD_AudioRecorder*>(recorder)->RecordCallback(
	    static_cast<const float*>(input), static_cast<uint32_t>(frameCount));
	return paContinue;
}

int32_t DefaultInputDevice()
{
	const PaHostApiIndex host = Pa_GetDefaultHostApi();
	const PaHostApiInfo* info = host >= 0 ? Pa_GetHostApiInfo(host) : nullptr;
	return info != nullptr ? info->defaultInputDevice : paNoDevice;
}

} // namespace

VD_AudioRecorder::VD_AudioRecorder(Input input, int32_t callerRate)
    : fClip(std::make_unique<VD_SoundClip>())
    , fInput(input)
{
	int32_t rate = callerRate;
	if (input == Input::Device) {
		rate = kFallbackRate;
		fDevice = RecordingInputDevice;
		if (AudioAvailable()) {
			if (fDevice < 0)
				fDevice = DefaultInputDevice();
			const PaDeviceInfo* info = fDevice >= 0 ? Pa_GetDeviceInfo(fDevice) : nullptr;
			if (info != nullptr && info->defaultSampleRate >= 1)
				rate = static_cast<int32_t>(std::lround(info->defaultSampleRate));
		}
	}
	if (rate <= 0)
		rate = kFallbackRate;
	fFormat.samplerate = rate;
	fFormat.channels = kChannels;
	const uint64_t capacity = uint64_t(kMaxSeconds) * uint64_t(rate) * kChannels;
	if (capacity <= UINT32_MAX) {
		// Left uninitialised: the pages are only touched as sound arrives.
		fClip->fSamples.reset(new (std::nothrow) float[capacity]);
		if (fClip->fSamples != nullptr) {
			fCapacity = static_cast<uint32_t>(capacity);
			fBuffer = fClip->fSamples.get();
		}
	}
}

VD_AudioRecorder::~VD_AudioRecorder()
{
	if (fStream != nullptr && AudioAvailable()) {
		if (fStreamStarted)
			Pa_StopStream(fStream);
		Pa_CloseStream(fStream);
	}
	fCapturing.store(false);
	fStreamStarted = false;
}

bool VD_AudioRecorder::OpenStream(VD_Error** outError)
{
	if (fInput == Input::Caller)
		return true;
	if (!AudioAvailable()) {
		AudiorecorderSetError(outError, -1, "Audio input is not available.");
		return false;
	}
	if (fStream != nullptr)
		return true;
	const PaDeviceInfo* info = fDevice >= 0 ? Pa_GetDeviceInfo(fDevice) : nullptr;
	if (info == nullptr || info->maxInputChannels < kChannels) {
		AudiorecorderSetError(outError, -1,
		    fDevice < 0 ? VD_String("There is no audio input device.")
		                : VD_String("The audio input device %d is not available.", fDevice));
		return false;
	}
	PaStreamParameters parameters {};
	parameters.device = fDevice;
	parameters.channelCount = kChannels;
	parameters.sampleFormat = paFloat32;
	parameters.suggestedLatency = info->defaultHighInputLatency;
	PaStream* stream = nullptr;
	const PaError error = Pa_OpenStream(&stream, &parameters, nullptr, fFormat.samplerate,
	    paFramesPerBufferUnspecified, paNoFlag, RecordTrampoline, this);
	if (error != paNoError) {
		AudiorecorderSetError(outError, error,
		    VD_String(
		        "Cannot open the audio input \"%s\": %s", info->name, Pa_GetErrorText(error)));
		return false;
	}
	fStream = stream;
	return true;
}

bool VD_AudioRecorder::StartCapture(VD_Error** outError)
{
	if (!OpenStream(outError))
		return false;
	if (fBuffer == nullptr) {
		AudiorecorderSetError(outError, -1, "Out of memory for the recording.");
		return false;
	}
	// The callback must not run while the buffer is emptied.
	if (fStreamStarted && fStream != nullptr)
		Pa_StopStream(fStream);
	fStreamStarted = false;
	fCount.store(0);
	fBufferFull.store(false);
	fCapturing.store(true);
	if (fStream != nullptr) {
		const PaError error = Pa_StartStream(fStream);
		if (error != paNoError) {
			fCapturing.store(false);
			AudiorecorderSetError(outError, error,
			    VD_String("Cannot start the audio input: %s", Pa_GetErrorText(error)));
			return false;
		}
	}
	fStreamStarted = true;
	return true;
}

void VD_AudioRecorder::StopCapture()
{
	if (fStreamStarted && fStream != nullptr && AudioAvailable())
		Pa_StopStream(fStream);
	fCapturing.store(false);
	fStreamStarted = false;
}

VD_SoundClip* VD_AudioRecorder::TakeClip()
{
	const uint32_t count = fCount.load(std::memory_order_acquire);
	fClip->ForgetConversions();
	fClip->fFormat = fFormat;
	fClip->fFormat.frames = count / static_cast<uint32_t>(fFormat.channels);
	fClip->fTotalSamples = count;
	fClip->fLoadedFrames = fClip->fFormat.frames;
	return fClip.get();
}

float VD_AudioRecorder::RecordedSeconds() const
{
	if (!fCapturing.load())
		return 0;
	return static_cast<float>(static_cast<double>(fCount.load())
	    / (static_cast<double>(fFormat.channels) * fFormat.samplerate));
}

void VD_AudioRecorder::RecordCallback(const float* input, uint32_t frameCount)
{
	if (!fCapturing.load(std::memory_order_relaxed) || frameCount == 0 || input == nullptr)
		return;
	const uint64_t samples = uint64_t(frameCount) * static_cast<uint32_t>(fFormat.channels);
	uint32_t count = fCount.load(std::memory_order_relaxed);
	for (uint64_t i = 0; i < samples; i++) {
		if (count >= fCapacity) {
			fBufferFull.store(true, std::memory_order_relaxed);
			break;
		}
		fBuffer[count++] = input[i];
	}
	fCount.store(count, std::memory_order_release);
}
