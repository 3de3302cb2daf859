#pragma once

#include <atomic>
#include <cstdint>

// Application-wide sound settings, owned by the windows that offer them and read by the audio
// mixer and recorder on the interface thread.

// Mutes document playback ("Mute Audio"); false at start. The one switch behind the menu
// command, the mute button and the script global; VD_AudioMixer::UpdateMute copies it.
extern std::atomic<bool> MuteSoundtrack;

// The PortAudio device index chosen for recording; -1 (the default input) until the recording
// window sets it. Read when a VD_AudioRecorder is made.
extern int32_t RecordingInputDevice;
