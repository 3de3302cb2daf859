#include "vd_media/sounds/vd_soundfile_p.h"

#include <sndfile.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "vd_base/foundation/vd_encoding.h"

// The program's sound formats are libsndfile's, field for field.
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

template <typename Sample>
DecodedSound<Sample> DecodeSoundFile(const char* path, const VD_SoundDecodeBounds& bounds)
{
	if (path == nullptr)
		return {};
	// A regular file only, checked without blocking: a FIFO would wait for ever.
	FILE* regular = OpenRegularFileForReading(path);
	if (regular == nullptr)
		return {};
	const int descriptor = fcntl(fileno(regular), F_DUPFD_CLOEXEC, 0);
	std::fclose(regular);
	if (descriptor < 0)
		return {};
	VD_DecodeRequest request;
	request.reader = sizeof(Sample) == sizeof(int16_t) ? VD_DecodeReader::kSoundFile16
	                                                   : VD_DecodeReader::kSoundFile;
	request.SetPath(path);
	DecodedSound<Sample> result
	    = DecodeBounded<Sample>(request, descriptor, bounds, "the sound library");
	close(descriptor);
	return result;
}

template DecodedSound<float> DecodeSoundFile<float>(const char*, const VD_SoundDecodeBounds&);
template DecodedSound<int16_t> DecodeSoundFile<int16_t>(const char*, const VD_SoundDecodeBounds&);

sf_private_tag* OpenSoundFile(const char* path, int32_t mode, VD_SoundFormat* format)
{
	if (path == nullptr || format == nullptr)
		return nullptr;
	SF_INFO info;
	std::memcpy(&info, format, sizeof info);
	// A reader that finds a format already filled in would take it for headerless raw data.
	if (mode == kSoundFileRead && (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_RAW)
		info.format = 0;
	SNDFILE* file = nullptr;
	if (mode == kSoundFileRead) {
		FILE* regular = OpenRegularFileForReading(path);
		if (regular == nullptr)
			return nullptr;
		const int descriptor = fcntl(fileno(regular), F_DUPFD_CLOEXEC, 0);
		std::fclose(regular);
		if (descriptor < 0)
			return nullptr;
		file = sf_open_fd(descriptor, mode, &info, SF_TRUE);
	} else {
		file = sf_open(path, mode, &info);
	}
	// Laid out alike (checked above), the record is copied whole.
	std::memcpy(static_cast<void*>(format), &info, sizeof info);
	return file;
}
