#include "vd_media/media/vd_soundfile_p.h"

#include <sndfile.h>

#include <cstddef>
#include <cstdio>

#include "vd_base/foundation/vd_encoding.h"
#include "vd_media/media/vd_soundformat.h"

static_assert(offsetof(VD_SoundFormat, frames) == offsetof(SF_INFO, frames));
static_assert(offsetof(VD_SoundFormat, samplerate) == offsetof(SF_INFO, samplerate));
static_assert(offsetof(VD_SoundFormat, channels) == offsetof(SF_INFO, channels));
static_assert(offsetof(VD_SoundFormat, format) == offsetof(SF_INFO, format));
static_assert(offsetof(VD_SoundFormat, sections) == offsetof(SF_INFO, sections));
static_assert(offsetof(VD_SoundFormat, seekable) == offsetof(SF_INFO, seekable));
static_assert(sizeof(VD_SoundFormat) == sizeof(SF_INFO));
static_assert(kSoundFileRead == SFM_READ && kSoundFileWrite == SFM_WRITE);
static_assert(VD_SoundFormat::kFloat == SF_FORMAT_FLOAT);
static_assert(VD_SoundFormat::kWav16 == (SF_FORMAT_WAV | SF_FORMAT_PCM_16));

sf_private_tag* OpenSoundFile(const char* path, int32_t mode, VD_SoundFormat* format)
{
	if (path == nullptr || format == nullptr)
		return nullptr;
	SF_INFO info = {};
	info.frames = format->frames;
	info.samplerate = format->samplerate;
	info.channels = format->channels;
	info.format = format->format;
	info.sections = format->sections;
	info.seekable = format->seekable;
	// A reader that finds a format already filled in would take it for headerless raw data.
	if (mode == kSoundFileRead && (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_RAW)
		info.format = 0;
	// Read from a regular file only, checked without blocking: a FIFO would wait for ever.
	if (mode == kSoundFileRead) {
		FILE* regular = OpenRegularFileForReading(path);
		if (regular == nullptr)
			return nullptr;
		std::fclose(regular);
	}
	SNDFILE* file = sf_open(path, mode, &info);
	format->frames = info.frames;
	format->samplerate = info.samplerate;
	format->channels = info.channels;
	format->format = info.format;
	format->sections = info.sections;
	format->seekable = info.seekable;
	return file;
}
