#pragma once

#include <cstdint>
#include <string>
#include <vector>

// PortAudio's start-up and shut-down for the whole process, on the interface thread: the
// framework's start-up asks for audio to start on first use, its shut-down ends it. Mixers and recorders open streams only while audio is
// available.

// Initialises PortAudio; true (and audio available) when it succeeded. A second call while
// available does nothing.
bool InitAudio();
// Terminates PortAudio when it was initialised; audio is then unavailable. Streams still open
// must be closed first.
void ShutdownAudio();
// Makes the first AudioAvailable call start audio; until then no audio device is opened.
void StartAudioOnFirstUse();
// Whether audio is running; starts it first when that was asked for and not yet tried.
bool AudioAvailable();

// One device of the audio library's list: its index there, its name and its input channels.
struct VD_AudioDeviceInfo {
	int32_t index = -1;
	std::string name;
	int32_t inputChannels = 0;
};
// Every device the audio library lists, in its order, and the default input device of its default
// host interface (-1 for none). False (nothing listed) when audio is not running.
bool ListAudioDevices(std::vector<VD_AudioDeviceInfo>& devices, int32_t& defaultInput);
