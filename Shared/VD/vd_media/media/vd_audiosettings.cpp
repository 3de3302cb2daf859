#include "vd_media/media/vd_audiosettings.h"

bool MuteSoundtrack = false;

int32_t RecordingInputDevice = -1;
