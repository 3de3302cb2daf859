#include "vd_media/sounds/vd_audiosettings.h"

std::atomic<bool> MuteSoundtrack {false};

int32_t RecordingInputDevice = -1;
