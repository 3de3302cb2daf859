#include "vd_media/sounds/vd_soundclip.h"

#include <sndfile.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "vd_base/foundation/vd_encoding.h"
#include "vd_media/sounds/vd_soundfile_p.h"
#include "vd_media/media/vd_unloadablemedia.h"
#include "vd_platform/memory/vdp_sharedblock.h"

namespace {

constexpr int32_t kWavRate = 44100;
constexpr int32_t kWavChannels = 2;
// Samples louder than this are taken for garbage by the measures.
constexpr float kMaxPlausibleAmplitude = 1.001f;
constexpr float kNoMaximum = -1000000.0f;
// The movie decoder's working memory in its child: the sound of a movie is not limited in
// length, and its reader grows one array of samples by copying.
constexpr uint64_t kMovieDecoderMemory = uint64_t(4) << 30;

// A zero-filled array, or null when memory is short.
std::unique_ptr<float[]> NewSamples(uint64_t count)
{
	if (count == 0 || count > std::numeric_limits<size_t>::max() / sizeof(float))
		return nullptr;
	return std::unique_ptr<float[]>(new (std::nothrow) float[count]());
}

// sf_write_float does not clip by default: a sample beyond full scale would wrap around.
bool WriteFloats(SNDFILE* file, const float* samples, sf_count_t count)
{
	sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
	const sf_count_t written = sf_write_float(file, samples, count);
	return sf_close(file) == 0 && written == count;
}

} // namespace

VD_SoundClip::VD_SoundClip(const char* path, bool reverse)
{
	Load(path, reverse);
}

VD_SoundClip::~VD_SoundClip() = default;

void VD_SoundClip::_Clear()
{
	fFormat = VD_SoundFormat();
	fTotalSamples = 0;
	fLoadedFrames = 0;
	fSamples.reset();
	fShorts.reset();
	ForgetConversions();
}

void VD_SoundClip::Load(const char* path, bool reverse)
{
	_Clear();
	if (path == nullptr)
		return;
	std::string refusal;
	if (!_LoadFromSoundFile(path, &refusal) && path[0] != '\0') {
		// A file the sound library spun, ran out of memory or crashed on is not handed on. One it
		// simply could not open goes to the movie decoder, and is told when that cannot open it
		// either (a movie without sound opens, as a sound of nothing).
		if (refusal.empty()) {
			if (!_LoadWithMovieDecoder(path, &refusal)) {
				_Clear();
				if (refusal.empty())
					refusal = "neither the sound library nor the movie decoder could open it";
			}
		}
		if (!refusal.empty())
			ReportUnloadableMedia(path, refusal.c_str());
	}
	if (reverse)
		_Reverse();
	_HoldAtStoredWidth();
}

bool VD_SoundClip::LoadFromSoundFile(const char* path)
{
	return _LoadFromSoundFile(path, nullptr);
}

bool VD_SoundClip::_LoadFromSoundFile(const char* path, std::string* refusal)
{
	_Clear();
	if (path == nullptr)
		return false;
	// The clip ends where the frames read end, however long the header says the sound is.
	DecodedSound<float> decoded = DecodeSoundFile<float>(path);
	if (refusal != nullptr)
		*refusal = decoded.refusal;
	if (!decoded.opened)
		return false;
	fFormat = decoded.format;
	fSamples = std::move(decoded.samples);
	const int64_t frames = fSamples != nullptr ? fFormat.frames : 0;
	fFormat.frames = frames;
	fLoadedFrames = frames;
	fTotalSamples = uint32_t(frames * std::max(fFormat.channels, 0));
	return true;
}

void VD_SoundClip::_Reverse()
{
	const int32_t channels = fFormat.channels;
	const int64_t frames = fFormat.frames;
	if (fSamples == nullptr || channels <= 0 || uint64_t(frames) * channels > fTotalSamples)
		return;
	float* samples = fSamples.get();
	for (int64_t i = 0; i < frames / 2; i++) {
		float* front = samples + i * channels;
		float* back = samples + (frames - 1 - i) * channels;
		for (int32_t c = 0; c < channels; c++)
			std::swap(front[c], back[c]);
	}
}

bool VD_SoundClip::SaveWav(const char* path, bool upsample) const
{
	if (!HasSamples() || path == nullptr || fFormat.channels <= 0 || fFormat.samplerate <= 0)
		return false;
	const int32_t channels = fFormat.channels;
	const int32_t rate = fFormat.samplerate;
	if (!upsample || rate >= kWavRate) {
		VD_SoundFormat format;
		format.frames = fFormat.frames;
		format.samplerate = rate;
		format.channels = channels;
		format.format = VD_SoundFormat::kWav16;
		SNDFILE* file = OpenSoundFile(path, kSoundFileWrite, &format);
		if (file == nullptr)
			return false;
		if (fShorts != nullptr) {
			const sf_count_t written = sf_write_short(file, fShorts.get(), fTotalSamples);
			return sf_close(file) == 0 && written == sf_count_t(fTotalSamples);
		}
		return WriteFloats(file, fSamples.get(), fTotalSamples);
	}

	// The clip's length plus 1/24 s of silence, at 44,100 Hz stereo.
	const double seconds = double(float(fFormat.frames) / float(rate)) + 1.0 / 24.0;
	const int64_t outFrames = std::llround(seconds * kWavRate);
	const int64_t outSamples = kWavChannels * outFrames;
	if (outSamples < 1)
		return false;
	std::remove(path);
	VD_SoundFormat format;
	format.samplerate = kWavRate;
	format.channels = kWavChannels;
	format.format = VD_SoundFormat::kWav16;
	SNDFILE* file = OpenSoundFile(path, kSoundFileWrite, &format);
	if (file == nullptr)
		return false;
	std::unique_ptr<float[]> out = NewSamples(uint64_t(outSamples));
	if (out == nullptr) {
		sf_close(file);
		return false;
	}
	// The clip's band-limited conversion, a mono one on both sides.
	const VD_SoundClip* converted = AtRate(kWavRate);
	if (converted == nullptr) {
		sf_close(file);
		return false;
	}
	const uint64_t sourceFrames = converted->TotalSamples() / uint32_t(channels);
	float* target = out.get();
	for (int64_t frame = 0; frame < outFrames; frame++) {
		for (int32_t c = 0; c < kWavChannels; c++) {
			float value = 0.0f;
			if (uint64_t(frame) < sourceFrames)
				value = converted->SampleAt(uint64_t(frame) * channels + (channels == 2 ? c : 0));
			*target++ = value;
		}
	}
	return WriteFloats(file, out.get(), outSamples);
}

uint32_t VD_SoundClip::_IndexOf(float seconds) const
{
	const float scaled = std::round(seconds * float(fFormat.channels * fFormat.samplerate));
	int64_t whole = 0;
	if (std::isfinite(scaled))
		whole = int64_t(std::fmax(std::fmin(scaled, 9.0e18f), -9.0e18f));
	// Taken as unsigned, as the mixer takes it: a time before 0 lands past the end.
	uint32_t index = uint32_t(whole);
	if (fFormat.channels > 0)
		index -= index % uint32_t(fFormat.channels);
	return index;
}

uint32_t VD_SoundClip::SampleIndexAt(float seconds, bool limitToEnd) const
{
	if (!HasSamples())
		return 0;
	uint32_t index = _IndexOf(seconds);
	if (limitToEnd && fTotalSamples > 0 && index > fTotalSamples - 1)
		index = fTotalSamples - 1;
	return index;
}

double VD_SoundClip::TimeOfSample(uint32_t index) const
{
	const double perSecond = double(fFormat.channels) * fFormat.samplerate;
	return perSecond > 0.0 ? index / perSecond : 0.0;
}

double VD_SoundClip::Duration() const
{
	if (!HasSamples() || fFormat.samplerate <= 0)
		return 0.0;
	return double(fFormat.frames) / fFormat.samplerate;
}

bool VD_SoundClip::_Window(float start, float duration, uint32_t& first, uint32_t& last) const
{
	if (!HasSamples() || fTotalSamples == 0 || duration < 0.0f)
		return false;
	first = _IndexOf(start);
	last = _IndexOf(start + duration);
	first = std::min(first, fTotalSamples - 1);
	last = std::min(last, fTotalSamples - 1);
	return first != last;
}

float VD_SoundClip::MeanAmplitude(float start, float duration) const
{
	uint32_t first = 0;
	uint32_t last = 0;
	if (!_Window(start, duration, first, last) || last < first)
		return 0.0f;
	double sum = 0.0;
	for (uint32_t i = first; i < last; i++) {
		const float magnitude = std::fabs(SampleAt(i));
		if (magnitude <= kMaxPlausibleAmplitude)
			sum += magnitude;
	}
	return float(sum / (last - first));
}

float VD_SoundClip::MaxAmplitude(float start, float duration) const
{
	uint32_t first = 0;
	uint32_t last = 0;
	if (!_Window(start, duration, first, last))
		return 0.0f;
	float maximum = kNoMaximum;
	for (uint32_t i = first; i < last; i++) {
		const float magnitude = std::fabs(SampleAt(i));
		if (magnitude <= kMaxPlausibleAmplitude && magnitude > maximum)
			maximum = magnitude;
	}
	return maximum;
}

float VD_SoundClip::RMSAmplitude(float start, float duration) const
{
	uint32_t first = 0;
	uint32_t last = 0;
	if (!_Window(start, duration, first, last) || last < first)
		return 0.0f;
	double sum = 0.0;
	for (uint32_t i = first; i < last; i++) {
		const float magnitude = std::fabs(SampleAt(i));
		if (magnitude <= kMaxPlausibleAmplitude)
			sum += double(magnitude) * magnitude;
	}
	return float(std::sqrt(sum / (last - first)));
}

bool VD_SoundClip::LoadWithMovieDecoder(const char* path)
{
	return _LoadWithMovieDecoder(path, nullptr);
}

bool VD_SoundClip::_LoadWithMovieDecoder(const char* path, std::string* refusal)
{
	_Clear();
	if (path == nullptr || path[0] == '\0')
		return false;
	// The decoding process reads the file it is handed and opens nothing by name. A regular file
	// only, checked without blocking: a FIFO would wait for ever.
	FILE* regular = OpenRegularFileForReading(path);
	if (regular == nullptr)
		return false;
	const int descriptor = fcntl(fileno(regular), F_DUPFD_CLOEXEC, 0);
	std::fclose(regular);
	if (descriptor < 0)
		return false;
	VD_DecodeRequest request;
	request.reader = VD_DecodeReader::kMovieSound;
	request.SetPath(path);
	VD_SoundDecodeBounds bounds = SoundDecodeBounds();
	bounds.extraAddressSpace = kMovieDecoderMemory;
	DecodedSound<float> decoded
	    = DecodeBounded<float>(request, descriptor, bounds, "the movie decoder");
	close(descriptor);
	if (refusal != nullptr)
		*refusal = decoded.refusal;
	if (!decoded.opened)
		return false;
	fFormat = decoded.format;
	fSamples = std::move(decoded.samples);
	// The decode's frames and channels hold together with the samples handed back.
	if (fSamples != nullptr) {
		fTotalSamples = uint32_t(decoded.sampleCount);
		fLoadedFrames = fFormat.frames;
	} else {
		// Nothing decoded: an empty clip, but the file did open.
		fFormat.frames = 0;
	}
	return true;
}
