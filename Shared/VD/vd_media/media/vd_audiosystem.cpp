#include "vd_media/media/vd_audiosystem.h"

#include <portaudio.h>

#include <atomic>
#include <cstdio>

namespace {

std::atomic<bool> sAudioAvailable {false};

} // namespace

bool InitAudio()
{
	if (sAudioAvailable.load())
		return true;
	const PaError error = Pa_Initialize();
	if (error != paNoError) {
		std::fprintf(stderr, "PortAudio: %s\n", Pa_GetErrorText(error));
		return false;
	}
	sAudioAvailable.store(true);
	return true;
}

void ShutdownAudio()
{
	if (!sAudioAvailable.exchange(false))
		return;
	Pa_Terminate();
}

bool AudioAvailable()
{
	return sAudioAvailable.load();
}
