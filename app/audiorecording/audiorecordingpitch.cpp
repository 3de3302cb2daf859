#include "audiorecording/audiorecordingpitch.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include <soundtouch/SoundTouch.h>

#include "vd_media/sounds/vd_soundclip.h"

namespace audiorecording {

namespace {

// The pitch changer's timing, in milliseconds, and the rate it is told.
constexpr int kAudioRecordingPitchSequenceMs = 40;
constexpr int kAudioRecordingPitchSeekWindowMs = 15;
constexpr int kAudioRecordingPitchOverlapMs = 8;
constexpr unsigned kAudioRecordingPitchRate = 44100;

void AudioRecordingPitchCopy(const VD_SoundClip& source, VD_SoundClip& output, const float* samples,
    size_t count, int32_t channels)
{
	output.fSamples.reset();
	output.fShorts.reset();
	output.ForgetConversions();
	output.fFormat = source.fFormat;
	output.fTotalSamples = 0;
	output.fLoadedFrames = 0;
	output.fFormat.frames = 0;
	if (count == 0 || channels <= 0)
		return;
	output.fSamples = std::make_unique<float[]>(count);
	for (size_t i = 0; i < count; i++)
		output.fSamples[i] = std::clamp(samples[i], -1.0f, 1.0f);
	output.fTotalSamples = static_cast<uint32_t>(count);
	output.fFormat.frames = static_cast<int64_t>(count / static_cast<size_t>(channels));
	output.fLoadedFrames = output.fFormat.frames;
}

// Takes everything the changer has ready, a block at a time.
void AudioRecordingPitchDrain(soundtouch::SoundTouch& changer, std::vector<float>& out,
    uint32_t blockFrames, int32_t channels)
{
	std::vector<float> block(static_cast<size_t>(blockFrames) * channels);
	for (;;) {
		uint32_t got = changer.receiveSamples(block.data(), blockFrames);
		if (got == 0)
			break;
		out.insert(out.end(), block.begin(), block.begin() + got * channels);
	}
}

} // namespace

double PitchFactor(int32_t step)
{
	if (step > 0)
		return 1.0 + step / 8.0;
	return 1.0 + step / 16.0;
}

void ApplyPitch(const VD_SoundClip& source, double factor, VD_SoundClip& output)
{
	int32_t channels = source.Channels();
	if (!source.HasSamples() || channels <= 0 || std::fabs(factor) < 1e-6) {
		AudioRecordingPitchCopy(source, output, source.Samples(),
		    source.HasSamples() ? source.TotalSamples() : 0, channels);
		return;
	}
	soundtouch::SoundTouch changer;
	changer.setPitch(factor);
	changer.setChannels(static_cast<uint32_t>(channels));
	changer.setSampleRate(kAudioRecordingPitchRate);
	changer.setSetting(SETTING_SEQUENCE_MS, kAudioRecordingPitchSequenceMs);
	changer.setSetting(SETTING_SEEKWINDOW_MS, kAudioRecordingPitchSeekWindowMs);
	changer.setSetting(SETTING_OVERLAP_MS, kAudioRecordingPitchOverlapMs);

	uint32_t blockFrames = static_cast<uint32_t>(std::max(1, kPitchBlockSamples / channels));
	std::vector<float> changed;
	changed.reserve(source.TotalSamples() + static_cast<size_t>(kPitchBlockSamples));
	const float* in = source.Samples();
	uint32_t totalFrames = source.TotalSamples() / static_cast<uint32_t>(channels);
	for (uint32_t done = 0; done < totalFrames;) {
		uint32_t frames = std::min(blockFrames, totalFrames - done);
		changer.putSamples(in + static_cast<size_t>(done) * channels, frames);
		done += frames;
		AudioRecordingPitchDrain(changer, changed, blockFrames, channels);
	}
	changer.flush();
	AudioRecordingPitchDrain(changer, changed, blockFrames, channels);
	AudioRecordingPitchCopy(source, output, changed.data(), changed.size(), channels);
}

std::string WavSavePath(const std::string& chosen)
{
	size_t slash = chosen.find_last_of("/\\");
	size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
	size_t dot = chosen.find_last_of('.');
	if (dot != std::string::npos && dot >= nameStart) {
		std::string extension = chosen.substr(dot + 1);
		for (char& c : extension)
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
		if (extension == "wav")
			return chosen;
		return chosen.substr(0, dot) + ".wav";
	}
	return chosen + ".wav";
}

bool SaveRecording(const VD_SoundClip& clip, const std::string& chosen, std::string& written)
{
	written = WavSavePath(chosen);
	if (!clip.HasSamples())
		return false;
	// Written beside the target and moved into place, so a failed write leaves no half file.
	const std::string partial = written + ".part";
	if (!clip.SaveWav(partial.c_str(), false)
	    || std::rename(partial.c_str(), written.c_str()) != 0) {
		std::remove(partial.c_str());
		return false;
	}
	return true;
}

int32_t SyncFrame(
    int32_t startFrame, double documentFps, double playbackFps, double seconds, bool active)
{
	if (!active)
		return startFrame;
	double offset = playbackFps > 0.0 ? 0.5 / playbackFps : 0.0;
	return startFrame + static_cast<int32_t>(std::lround(seconds * documentFps + offset));
}

} // namespace audiorecording
