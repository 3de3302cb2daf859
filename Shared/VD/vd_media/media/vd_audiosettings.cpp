#include "vd_media/media/vd_audiosettings.h"

std::atomic<bool> MuteSoundtrack {false};

int32_t RecordingInputDevice = -1;
