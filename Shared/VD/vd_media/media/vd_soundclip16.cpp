#include "vd_media/media/vd_soundclip16.h"

#include <sndfile.h>

#include <limits>
#include <new>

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
	SNDFILE* file = OpenSoundFile(fPath, kSoundFileRead, &format);
	if (file == nullptr) {
		if (SoundFileRefusal()[0] != '\0')
			ReportUnloadableMedia(fPath, SoundFileRefusal());
		return false;
	}
	fChannels = format.channels;
	fSampleRate = format.samplerate;
	int64_t frames = format.frames;
	if (frames > VD_SoundClip::kMaxFileFrames)
		frames = VD_SoundClip::kMaxFileFrames;
	if (frames < 0 || fChannels <= 0)
		frames = 0;
	else if (frames * fChannels > std::numeric_limits<uint32_t>::max())
		frames = std::numeric_limits<uint32_t>::max() / fChannels;
	fSamples.reset();
	fTotalSamples = 0;
	fFrames = 0;
	const uint64_t count = uint64_t(frames) * uint64_t(fChannels > 0 ? fChannels : 0);
	if (count > 0) {
		// Zero-filled, so a file shorter than its header says ends in silence.
		fSamples.reset(new (std::nothrow) int16_t[count]());
		if (fSamples == nullptr) {
			sf_close(file);
			return false;
		}
		fFrames = int32_t(sf_readf_short(file, fSamples.get(), frames));
		fTotalSamples = uint32_t(fFrames) * uint32_t(fChannels);
	}
	sf_close(file);
	fLoaded = true;
	return true;
}
