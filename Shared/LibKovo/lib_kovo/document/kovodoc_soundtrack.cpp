// The soundtrack mixdown: every audible sound layer rendered over a frame range into one stereo
// sound file. Level, pan and the layer's time mapping are asked once per frame change; between
// them each track takes its clip's samples at the output rate (converted once by the clip), one
// a frame. The mix is made and written one block at a time, so its memory does not grow with
// the range.

#include "lib_kovo/document/kovodoc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <sndfile.h>
#include <unistd.h>

#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_media/sounds/vd_soundclip.h"
#include "vd_platform/fs/vdp_files.h"

namespace {

// The mix stops taking tracks here.
constexpr size_t kMaxTracks = 512;
// libsndfile's WAV with 16-bit PCM, chosen for a requested format of 0.
constexpr int kDefaultFormat = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
// Ogg Vorbis takes its samples in pieces of this many values.
constexpr int kOggVorbisFormat = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
constexpr sf_count_t kOggPiece = 65536;
// The mix is made and written this many stereo sample frames at a time (256 KiB of floats), one
// Ogg piece each, so a long range never holds more than one block.
constexpr int64_t kBlockFrames = kOggPiece / 2;
// The longest mix: 2^31 - 1 bytes of 16-bit stereo, the size a WAV file's header can state.
constexpr int64_t kMostFrames = (int64_t(1) << 29) - 1;

struct MixTrack {
	const VD_SoundClip* clip;
	AudioLayer* layer;
	int64_t total;
	int32_t channels;
	double startTime;
	int64_t index;
	double position;
	double rateRatio;
	float volume;
	float pan;
	// The pan factor of each side, set with the pan.
	float panGain[2];
};

// Lowered (towards minus infinity) to a multiple of the channel count.
int64_t AlignDown(int64_t index, int32_t channels)
{
	const int64_t rest = index % channels;
	return rest < 0 ? index - rest - channels : index - rest;
}

int64_t ClipIndex(double position, int32_t channels)
{
	return AlignDown(static_cast<int64_t>(std::llround(position)), channels);
}

// A soft mix that never leaves -1 ... 1 for inputs inside it.
float MixSample(float sum, float sample)
{
	if (sum < 0.0f && sample < 0.0f)
		return sum + sample + sum * sample;
	if (sum > 0.0f && sample > 0.0f)
		return sum + sample - sum * sample;
	return sum + sample;
}

float PanGain(float pan, bool left)
{
	if (std::fabs(pan) <= 1e-6f)
		return 1.0f;
	if (left) {
		if (pan <= 0.0f)
			return 1.0f;
		return pan > 2.0f ? 0.0f : 1.0f - pan / 2.0f;
	}
	if (pan >= 0.0f)
		return 1.0f;
	return pan < -2.0f ? 0.0f : 1.0f + pan / 2.0f;
}

// Writes one block of the mix; Ogg Vorbis takes it in pieces.
bool WriteBlock(SNDFILE* file, const float* samples, sf_count_t total, int format)
{
	if ((format & (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK)) != kOggVorbisFormat)
		return sf_write_float(file, samples, total) == total;
	for (sf_count_t done = 0; done < total; done += kOggPiece) {
		const sf_count_t piece = std::min(kOggPiece, total - done);
		if (sf_write_float(file, samples + done, piece) != piece)
			return false;
	}
	return true;
}

} // namespace

bool KovoDoc::MixdownSoundtrack(
    const char* path, int32_t firstFrame, int32_t lastFrame, int32_t format, int32_t sampleRate)
{
	if (path == nullptr || path[0] == '\0' || sampleRate <= 0 || fFps <= 0.0f)
		return false;
	VD_ArrayList soundLayers;
	CollectSoundLayers(soundLayers);
	if (soundLayers.Count() == 0)
		return false;

	const double fps = fFps;
	const double rate = sampleRate;
	const double length = (1.0 / fps + double(int64_t(lastFrame) - firstFrame + 1) / fps) * rate;
	if (!(length < double(kMostFrames)))
		return false;
	const int64_t frames = std::llround(length);
	if (frames <= 0)
		return false;

	double t = double(firstFrame - 1) / fps;
	std::vector<MixTrack> tracks;
	for (int32_t i = 0; i < soundLayers.Count() && tracks.size() < kMaxTracks; i++) {
		auto* layer = dynamic_cast<AudioLayer*>(soundLayers.ItemAt(i));
		if (layer == nullptr || !layer->IsVisible())
			continue;
		if (layer->Parent() != nullptr && !layer->Parent()->IsEffectivelyVisible())
			continue;
		const VD_SoundClip* clip = layer->SoundClip();
		if (layer->IsSilent() || clip == nullptr || !clip->HasSamples() || clip->TotalSamples() == 0
		    || clip->Channels() <= 0 || clip->SampleRate() <= 0)
			continue;
		// The clip's copy at the output rate, made once per clip and rate; stepped through only
		// when it cannot be made.
		if (const VD_SoundClip* atRate = clip->AtRate(sampleRate);
		    atRate != nullptr && atRate->HasSamples() && atRate->TotalSamples() > 0)
			clip = atRate;
		MixTrack track {};
		track.clip = clip;
		track.layer = layer;
		track.startTime = -double(layer->TotalTimingOffset()) / fps;
		track.rateRatio = double(clip->SampleRate()) / rate;
		track.total = int64_t(clip->TotalSamples());
		track.channels = clip->Channels();
		track.volume = 1.0f;
		track.pan = 0.0f;
		track.panGain[0] = 1.0f;
		track.panGain[1] = 1.0f;
		track.index = ClipIndex(
		    (t - track.startTime) * clip->SampleRate() * clip->Channels(), clip->Channels());
		track.position = double(track.index);
		tracks.push_back(track);
	}

	// Written beside the target and renamed over it once complete: a failed mix leaves the
	// file that was there.
	std::string partPath;
	const int descriptor = vdp::CreateSaveTemporary(path, partPath);
	if (descriptor < 0)
		return false;
	SF_INFO info = {};
	info.samplerate = sampleRate;
	info.channels = 2;
	info.format = format != 0 ? format : kDefaultFormat;
	// The descriptor stays ours, so that it is closed once whatever libsndfile does.
	SNDFILE* file = sf_open_fd(descriptor, SFM_WRITE, &info, SF_FALSE);
	if (file == nullptr) {
		::close(descriptor);
		std::remove(partPath.c_str());
		return false;
	}
	sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);

	std::vector<float> block(size_t(std::min(frames, kBlockFrames)) * 2);
	// No frame seen yet: the first sample asks for the first frame's level, pan and time.
	int64_t lastSeen = int64_t(firstFrame) - 1;
	const float secondsPerFrame = static_cast<float>(1.0 / fps);
	bool written = true;
	for (int64_t blockStart = 0; blockStart < frames && written; blockStart += kBlockFrames) {
		const int64_t blockFrames = std::min(kBlockFrames, frames - blockStart);
		for (int64_t n = 0; n < blockFrames; n++) {
			// Sample s plays during the frame whose span holds its time (frame f spans
			// (f - 1) / fps up to f / fps): counted from the sample, so no sum drifts.
			const int64_t s = blockStart + n;
			t = double(firstFrame - 1) / fps + double(s) / rate;
			const int64_t frame
			    = int64_t(firstFrame) + int64_t(std::floor(double(s) * fps / rate + 1e-9));
			if (frame != lastSeen) {
				const auto docFrame = static_cast<int32_t>(std::clamp<int64_t>(frame,
				    std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
				for (MixTrack& track : tracks) {
					track.volume = track.layer->GetAudioLevel(docFrame, true);
					track.pan = track.layer->GetStereoPosition(docFrame);
					track.panGain[0] = PanGain(track.pan, true);
					track.panGain[1] = PanGain(track.pan, false);
					const double w = track.layer->FrameToAudioTime(docFrame, secondsPerFrame);
					if (std::fabs(t - w - track.startTime) > 1e-4) {
						const VD_SoundClip& clip = *track.clip;
						track.startTime = t - w;
						track.index
						    = ClipIndex(w * clip.Channels() * clip.SampleRate(), clip.Channels());
						track.position = double(track.index);
					}
				}
				lastSeen = frame;
			}
			for (int32_t side = 0; side < 2; side++) {
				float sum = 0.0f;
				for (const MixTrack& track : tracks) {
					if (track.index < 0 || track.index >= track.total)
						continue;
					const int64_t at = track.channels == 2 ? track.index + side : track.index;
					const float sample
					    = track.clip->SampleAt(size_t(at)) * track.panGain[side] * track.volume;
					sum = MixSample(sum, sample);
				}
				block[size_t(n) * 2 + size_t(side)] = sum;
			}
			for (MixTrack& track : tracks) {
				const int32_t channels = track.channels;
				track.position += track.rateRatio * channels;
				if (track.position >= double(track.index + channels))
					track.index
					    = AlignDown(static_cast<int64_t>(std::floor(track.position)), channels);
			}
		}
		written = WriteBlock(file, block.data(), sf_count_t(blockFrames * 2), info.format);
	}

	bool closed = sf_close(file) == 0;
	closed = ::close(descriptor) == 0 && closed;
	if (!written || !closed || std::rename(partPath.c_str(), path) != 0) {
		std::remove(partPath.c_str());
		return false;
	}
	return true;
}

VD_Path KovoDoc::SoundtrackTempWav(int32_t firstFrame, int32_t lastFrame)
{
	const VD_Path folder = GetTempFolder();
	if (folder.IsEmpty())
		return VD_Path();
	// An unguessable name, reserved before the mix renames its file over it.
	VD_Path path(folder);
	path.Append(VD_String("soundtrack_%s.wav", NewUuidString().Buffer()));
	if (!vdp::CreateFileExclusive(path.Buffer()))
		return VD_Path();
	if (!MixdownSoundtrack(path.Buffer(), firstFrame, lastFrame, 0, kSoundtrackSampleRate)) {
		(void)path.Delete();
		return VD_Path();
	}
	return path;
}
