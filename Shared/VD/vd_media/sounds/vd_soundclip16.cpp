#include "vd_media/sounds/vd_soundclip16.h"

#include <string>

#include "vd_media/sounds/vd_soundclip.h"
#include "vd_media/sounds/vd_soundfile_p.h"
#include "vd_media/sounds/vd_soundformat.h"
#include "vd_media/media/vd_unloadablemedia.h"

VD_SoundClip16::VD_SoundClip16(const char* path)
    : fPath(path)
{
}

VD_SoundClip16::~VD_SoundClip16() = default;

bool VD_SoundClip16::Load()
{
	DecodedSound<int16_t> decoded = DecodeSoundFile<int16_t>(fPath);
	if (!decoded.refusal.empty())
		ReportUnloadableMedia(fPath, decoded.refusal.c_str());
	if (!decoded.opened)
		return false;
	fChannels = decoded.format.channels;
	fSampleRate = decoded.format.samplerate;
	fSamples = std::move(decoded.samples);
	// The samples take memory for the frames the file holds, not for what its header claims.
	const int64_t frames = fSamples != nullptr ? decoded.format.frames : 0;
	fFrames = int32_t(frames);
	fTotalSamples = uint32_t(frames * fChannels);
	fLoaded = true;
	return true;
}
