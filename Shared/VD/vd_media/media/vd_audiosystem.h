#pragma once

// PortAudio's start-up and shut-down for the whole process, run by the framework's start-up and
// shut-down on the interface thread. Mixers and recorders open streams only while audio is
// available.

// Initialises PortAudio; true (and audio available) when it succeeded. A second call while
// available does nothing.
bool InitAudio();
// Terminates PortAudio when it was initialised; audio is then unavailable. Streams still open
// must be closed first.
void ShutdownAudio();
bool AudioAvailable();
