#pragma once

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
