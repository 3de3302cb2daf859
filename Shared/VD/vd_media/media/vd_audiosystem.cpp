#include "vd_media/media/vd_audiosystem.h"

#include <portaudio.h>

#include <atomic>
#include <cstdio>

namespace {

std::atomic<bool> sAudioAvailable {false};
// Set by the framework's start-up: the first question about audio starts it. A process that
// never plays or records (a command-line render) never opens the sound server.
std::atomic<bool> sStartOnFirstUse {false};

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

void StartAudioOnFirstUse()
{
	sStartOnFirstUse.store(true);
}

void ShutdownAudio()
{
	sStartOnFirstUse.store(false);
	if (!sAudioAvailable.exchange(false))
		return;
	Pa_Terminate();
}

bool AudioAvailable()
{
	if (!sAudioAvailable.load() && sStartOnFirstUse.exchange(false))
		(void)InitAudio();
	return sAudioAvailable.load();
}
