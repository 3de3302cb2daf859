#include "MediaPlugins/Common/mpmediafile.h"

#include <charconv>
#include <new>

#include "MediaPlugins/Common/bmediapreset.h"
#include "MediaPlugins/Common/mpmediaaudiostream.h"
#include "MediaPlugins/Common/mpmediapreset.h"
#include "MediaPlugins/Common/mpmediavideostream.h"

namespace {

// Option values are numbered 1 ... 42 in the host's text table.
constexpr int32_t kLastOptionIndex = 42;
// Frame flags a newly selected video stream sets.
constexpr uint32_t kSelectedStreamFlags = 257;
// A frame bitmap larger than this is refused (16384 x 16384 pixels).
constexpr int64_t kMaxFramePixels = int64_t(16384) * 16384;

MPHostTextLookup sHostTextLookup = nullptr;
void* sHostTextContext = nullptr;

template <typename List> BMediaStream* StreamAt(const List& streams, int32_t index, int32_t current)
{
	if (index == -1)
		index = current;
	if (index < 0 || index >= static_cast<int32_t>(streams.size()))
		return nullptr;
	return streams[static_cast<size_t>(index)].get();
}

template <typename Number> bool ParseWhole(const MPString& text, Number* out)
{
	const char* begin = text.CStr();
	const char* end = begin + text.Length();
	Number value {};
	const auto [stop, error] = std::from_chars(begin, end, value);
	if (text.IsEmpty() || error != std::errc() || stop != end)
		return false;
	*out = value;
	return true;
}

} // namespace

void SetHostTextLookup(MPHostTextLookup lookup, void* context)
{
	sHostTextLookup = lookup;
	sHostTextContext = context;
}

MPMediaFile::MPMediaFile(const char* path)
    : fPath(path)
{
}

MPMediaFile::~MPMediaFile()
{
	Close();
}

void MPMediaFile::Release()
{
	delete this;
}

int32_t MPMediaFile::AddVideoStream(BMediaVideoStream* stream)
{
	auto* own = dynamic_cast<MPMediaVideoStream*>(stream);
	if (own == nullptr)
		return -1;
	fVideoStreams.emplace_back(own);
	return static_cast<int32_t>(fVideoStreams.size()) - 1;
}

int32_t MPMediaFile::AddAudioStream(BMediaAudioStream* stream)
{
	auto* own = dynamic_cast<MPMediaAudioStream*>(stream);
	if (own == nullptr)
		return -1;
	fAudioStreams.emplace_back(own);
	return static_cast<int32_t>(fAudioStreams.size()) - 1;
}

int32_t MPMediaFile::VideoStreamCount() const
{
	return static_cast<int32_t>(fVideoStreams.size());
}

int32_t MPMediaFile::AudioStreamCount() const
{
	return static_cast<int32_t>(fAudioStreams.size());
}

BMediaStream* MPMediaFile::VideoStream(int32_t index) const
{
	return StreamAt(fVideoStreams, index, fCurrentVideo);
}

BMediaStream* MPMediaFile::AudioStream(int32_t index) const
{
	return StreamAt(fAudioStreams, index, fCurrentAudio);
}

int32_t MPMediaFile::CheckStreams()
{
	for (const auto& stream : fAudioStreams) {
		const int32_t state = stream->State();
		if (state != 1)
			return state;
	}
	for (const auto& stream : fVideoStreams) {
		const int32_t state = stream->State();
		if (state != 1)
			return state;
	}
	return 1;
}

void MPMediaFile::VideoStreamChanged(int32_t oldIndex, int32_t newIndex)
{
	if (oldIndex != -1) {
		if (BMediaStream* old = VideoStream(oldIndex))
			old->Deactivate();
	}
	if (newIndex != -1) {
		if (auto* stream = static_cast<MPMediaVideoStream*>(VideoStream(newIndex))) {
			const BMediaVideoStreamInfo& info = stream->Info();
			SetFrameFormat(info.fWidth, info.fHeight, info.fDepth, kSelectedStreamFlags);
			stream->Activate();
		}
	}
}

void MPMediaFile::AudioStreamChanged(int32_t oldIndex, int32_t newIndex)
{
	if (oldIndex != -1) {
		if (BMediaStream* old = AudioStream(oldIndex))
			old->Deactivate();
	}
	if (newIndex != -1) {
		if (BMediaStream* stream = AudioStream(newIndex))
			stream->Activate();
	}
}

void MPMediaFile::SelectVideoStream(int32_t index)
{
	if (index < -1 || index >= VideoStreamCount())
		return;
	const int32_t previous = fCurrentVideo;
	fCurrentVideo = index;
	VideoStreamChanged(previous, index);
}

void MPMediaFile::SelectAudioStream(int32_t index)
{
	if (index < -1 || index >= AudioStreamCount())
		return;
	const int32_t previous = fCurrentAudio;
	fCurrentAudio = index;
	AudioStreamChanged(previous, index);
}

const MPString& MPMediaFile::Path() const
{
	return fPath;
}

void MPMediaFile::StartStreams(double time)
{
	if (BMediaStream* audio = AudioStream(-1))
		audio->Start(0);
	if (BMediaStream* video = VideoStream(-1))
		video->Start(time);
}

int32_t MPMediaFile::FrameWidth() const
{
	return fFrameWidth;
}

int32_t MPMediaFile::FrameHeight() const
{
	return fFrameHeight;
}

int32_t MPMediaFile::FrameDepth() const
{
	return fFrameDepth;
}

uint32_t MPMediaFile::FrameFlags() const
{
	return fFrameFlags;
}

uint32_t MPMediaFile::SetFrameFormat(int32_t width, int32_t height, int32_t depth, uint32_t flags)
{
	if (fFrameBitmap != nullptr && width == fFrameWidth && height == fFrameHeight
	    && depth == fFrameDepth) {
		fFrameFlags = flags;
		return fFrameFlags;
	}
	fFrameWidth = width;
	fFrameHeight = height;
	fFrameDepth = depth;
	fFrameFlags = flags;
	FreeFrameBitmap();
	CreateFrameBitmap();
	return fFrameFlags;
}

uint32_t* MPMediaFile::FrameBits() const
{
	return fFrameBitmap.get();
}

bool MPMediaFile::SetPreset(BMediaPreset* preset)
{
	fPreset = dynamic_cast<MPMediaPreset*>(preset);
	return true;
}

void MPMediaFile::SetFrameRate(double framesPerSecond)
{
	fFrameRate = framesPerSecond;
}

void MPMediaFile::Close()
{
	FreeFrameBitmap();
	fVideoStreams.clear();
	fAudioStreams.clear();
	fCurrentVideo = -1;
	fCurrentAudio = -1;
}

bool MPMediaFile::CreateFrameBitmap()
{
	FreeFrameBitmap();
	const int64_t pixels = int64_t(fFrameWidth) * fFrameHeight;
	if (fFrameWidth <= 0 || fFrameHeight <= 0 || pixels > kMaxFramePixels)
		return false;
	fFrameBitmap.reset(new (std::nothrow) uint32_t[static_cast<size_t>(pixels)]());
	return fFrameBitmap != nullptr;
}

bool MPMediaFile::FreeFrameBitmap()
{
	fFrameBitmap.reset();
	return true;
}

bool MPMediaFile::OptionIndex(int32_t key, int32_t* index) const
{
	const MPString* option = _Option(key);
	if (option == nullptr || sHostTextLookup == nullptr)
		return false;
	for (int32_t candidate = 1; candidate <= kLastOptionIndex; candidate++) {
		for (int32_t variant = 0; variant < 2; variant++) {
			const char* text = sHostTextLookup(sHostTextContext, candidate, variant);
			if (text != nullptr && option->Equals(text)) {
				*index = candidate;
				return true;
			}
		}
	}
	return false;
}

bool MPMediaFile::OptionInt(int32_t key, int32_t* value) const
{
	const MPString* option = _Option(key);
	return option != nullptr && ParseWhole(*option, value);
}

bool MPMediaFile::OptionFloat(int32_t key, float* value) const
{
	const MPString* option = _Option(key);
	return option != nullptr && ParseWhole(*option, value);
}

void MPMediaFile::SetOption(int32_t key, const MPString& text)
{
	fOptions[key] = text;
}

const MPString* MPMediaFile::_Option(int32_t key) const
{
	const auto found = fOptions.find(key);
	return found != fOptions.end() ? &found->second : nullptr;
}
