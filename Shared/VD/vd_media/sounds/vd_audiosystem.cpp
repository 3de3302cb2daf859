#include "vd_media/sounds/vd_audiosystem.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

std::atomic<bool> sAudioAvailable {false};
// Set by the framework's start-up: the first question about audio starts it. A process that
// never plays or records (a command-line render) never opens the sound server.
std::atomic<bool> sStartOnFirstUse {false};

// The sound libraries' own complaints (a machine without a sound card or sound server gives
// dozens of lines) would bury the program's messages on standard error; PortAudio's answer says
// all the program needs.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
void QuietJack(const char*) {}

void QuietSoundLibraries()
{
	static std::once_flag sOnce;
	std::call_once(sOnce, [] {
		(void)snd_lib_error_set_handler(&QuietAlsa);
		jack_set_error_function(&QuietJack);
		jack_set_info_function(&QuietJack);
	});
}

} // namespace

bool InitAudio()
{
	if (sAudioAvailable.load())
		return true;
	QuietSoundLibraries();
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

bool ListAudioDevices(std::vector<VD_AudioDeviceInfo>& devices, int32_t& defaultInput)
{
	devices.clear();
	defaultInput = -1;
	if (!AudioAvailable())
		return false;
	const PaDeviceIndex count = Pa_GetDeviceCount();
	for (PaDeviceIndex i = 0; i < count; i++) {
		const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
		if (info == nullptr)
			continue;
		VD_AudioDeviceInfo device;
		device.index = i;
		device.name = info->name != nullptr ? info->name : "";
		device.inputChannels = info->maxInputChannels;
		devices.push_back(std::move(device));
	}
	const PaHostApiIndex host = Pa_GetDefaultHostApi();
	const PaHostApiInfo* hostInfo = host >= 0 ? Pa_GetHostApiInfo(host) : nullptr;
	if (hostInfo != nullptr && hostInfo->defaultInputDevice >= 0)
		defaultInput = int32_t(hostInfo->defaultInputDevice);
	return true;
}
