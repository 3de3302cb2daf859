#include "vd_media/media/vd_soundclip16.h"

#include <sndfile.h>

#include <string>

#include "vd_media/media/vd_soundclip.h"
#include "vd_media/media/vd_soundfile_p.h"
#include "vd_media/media/vd_soundformat.h"
#include "vd_media/media/vd_unloadablemedia.h"

VD_SoundClip16::VD_SoundClip16(const char* path)
    : fPath(path)
{
}

VD_SoundClip16::~VD_SoundClip16() = default;

bool VD_SoundClip16::Load()
{
	VD_SoundFormat format;
	std::string refusal;
	SNDFILE* file = OpenSoundFile(fPath, kSoundFileRead, &format, &refusal, SoundSamples::kShort);
	if (file == nullptr) {
		if (!refusal.empty())
			ReportUnloadableMedia(fPath, refusal.c_str());
		return false;
	}
	fChannels = format.channels;
	fSampleRate = format.samplerate;
	fTotalSamples = 0;
	fFrames = 0;
	// The buffer grows with the frames read: memory follows what the file holds.
	int64_t frames = 0;
	const bool read = ReadSoundFrames(file, format, fSamples, frames);
	sf_close(file);
	if (!read)
		return false;
	fFrames = int32_t(frames);
	fTotalSamples = uint32_t(frames * fChannels);
	fLoaded = true;
	return true;
}
