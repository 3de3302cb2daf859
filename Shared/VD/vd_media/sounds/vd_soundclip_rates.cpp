// A clip's samples at another rate, through libswresample: a windowed-sinc filter that keeps
// what lies below the lower rate's half and takes out what would fold over it. A clip is
// converted once per rate and the copy kept with it, so that a mixer's every start and a
// mixdown's every block read ready samples rather than stepping through the source's. A sound
// stored in 16 bits or fewer is held, and converted, in 16 bits.

#include "vd_media/sounds/vd_soundclip.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace {

// The resampler's own channel limit (SWR_CH_MAX in its sources).
constexpr int32_t kMostConvertedChannels = 64;
// Source frames handed to the resampler at a time: its working buffers stay this size rather
// than a second copy of the whole sound.
constexpr int64_t kPieceFrames = 1 << 16;
// Room beyond the frames the ratio gives, for the rounding of the filter's last phase.
constexpr int64_t kTailFrames = 256;

// A sound stored in at most 16 bits (libsndfile's subtypes of 8- and 16-bit PCM).
bool StoredInSixteenBits(int32_t format)
{
	switch (format & SF_FORMAT_SUBMASK) {
	case SF_FORMAT_PCM_S8:
	case SF_FORMAT_PCM_U8:
	case SF_FORMAT_PCM_16:
		return true;
	default:
		return false;
	}
}

// Samples as the clip holds them (floats or 16-bit) in, Sample (float or 16-bit) out.
template <typename Sample> class RateResampler {
public:
	RateResampler(int32_t channels, int32_t from, int32_t to, bool shortsIn)
	{
		AVChannelLayout layout;
		av_channel_layout_default(&layout, channels);
		const AVSampleFormat format
		    = std::is_same_v<Sample, int16_t> ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLT;
		fContext = swr_alloc();
		if (fContext != nullptr) {
			const bool set = av_opt_set_chlayout(fContext, "in_chlayout", &layout, 0) >= 0
			    && av_opt_set_chlayout(fContext, "out_chlayout", &layout, 0) >= 0
			    && av_opt_set_int(fContext, "in_sample_rate", from, 0) >= 0
			    && av_opt_set_int(fContext, "out_sample_rate", to, 0) >= 0
			    && av_opt_set_sample_fmt(fContext, "in_sample_fmt",
			           shortsIn ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLT, 0)
			        >= 0
			    && av_opt_set_sample_fmt(fContext, "out_sample_fmt", format, 0) >= 0;
			if (!set || swr_init(fContext) < 0)
				swr_free(&fContext);
		}
		av_channel_layout_uninit(&layout);
	}
	~RateResampler() { swr_free(&fContext); }
	RateResampler(const RateResampler&) = delete;
	RateResampler& operator=(const RateResampler&) = delete;

	[[nodiscard]] bool IsValid() const { return fContext != nullptr; }

	// Converts frames frames of in (null: drains what the filter still holds) into at most room
	// frames of out; the frames written, negative on failure.
	int Convert(Sample* out, int64_t room, const void* in, int64_t frames)
	{
		auto* target = reinterpret_cast<uint8_t*>(out);
		const auto* source = reinterpret_cast<const uint8_t*>(in);
		const int capped = int(std::min<int64_t>(room, std::numeric_limits<int>::max()));
		return swr_convert(
		    fContext, &target, capped, in != nullptr ? &source : nullptr, int(frames));
	}

private:
	SwrContext* fContext = nullptr;
};

// The samples of clip converted to rate into a new array of room * channels values; the frames
// made, or -1.
template <typename Sample>
int64_t ConvertSamples(
    const VD_SoundClip& clip, int32_t rate, int64_t room, std::unique_ptr<Sample[]>& out)
{
	const int32_t channels = clip.Channels();
	const int64_t frames = int64_t(clip.TotalSamples() / uint32_t(channels));
	const bool shortsIn = clip.Shorts() != nullptr;
	RateResampler<Sample> resampler(channels, clip.SampleRate(), rate, shortsIn);
	if (!resampler.IsValid())
		return -1;
	out.reset(new (std::nothrow) Sample[size_t(room * channels)]);
	if (out == nullptr)
		return -1;
	int64_t made = 0;
	for (int64_t done = 0; done < frames; done += kPieceFrames) {
		const int64_t piece = std::min(kPieceFrames, frames - done);
		const size_t first = size_t(done * channels);
		const void* in = shortsIn ? static_cast<const void*>(clip.Shorts() + first)
		                          : static_cast<const void*>(clip.Samples() + first);
		const int got = resampler.Convert(out.get() + made * channels, room - made, in, piece);
		if (got < 0)
			return -1;
		made += got;
	}
	for (;;) {
		const int got = resampler.Convert(out.get() + made * channels, room - made, nullptr, 0);
		if (got < 0)
			return -1;
		if (got == 0)
			return made;
		made += got;
	}
}

// The samples of clip converted to rate, or null. A sound stored in 16 bits or fewer is held so
// again: half the memory of floats, and below what its file held.
std::unique_ptr<VD_SoundClip> ConvertedToRate(const VD_SoundClip& clip, int32_t rate)
{
	const int32_t channels = clip.Channels();
	const int32_t from = clip.SampleRate();
	if (!clip.HasSamples() || channels <= 0 || channels > kMostConvertedChannels || from <= 0 || rate <= 0)
		return nullptr;
	const int64_t frames = int64_t(clip.TotalSamples() / uint32_t(channels));
	const int64_t room = frames * rate / from + kTailFrames;
	if (frames == 0 || room * channels > int64_t(std::numeric_limits<uint32_t>::max()))
		return nullptr;
	auto converted = std::make_unique<VD_SoundClip>();
	int64_t made = -1;
	if (clip.Shorts() != nullptr || StoredInSixteenBits(clip.fFormat.format)) {
		std::unique_ptr<int16_t[]> out;
		made = ConvertSamples(clip, rate, room, out);
		converted->fShorts = VD_Samples<int16_t>(out.release());
	} else {
		std::unique_ptr<float[]> out;
		made = ConvertSamples(clip, rate, room, out);
		converted->fSamples = VD_Samples<float>(out.release());
	}
	if (made < 0)
		return nullptr;
	converted->fFormat = clip.fFormat;
	converted->fFormat.samplerate = rate;
	converted->fFormat.frames = made;
	converted->fLoadedFrames = made;
	converted->fTotalSamples = uint32_t(made * channels);
	return converted;
}

} // namespace

const VD_SoundClip* VD_SoundClip::AtRate(int32_t rate) const
{
	if (rate == fFormat.samplerate)
		return this;
	std::lock_guard<std::mutex> lock(fConversionLock);
	const void* source = fSamples != nullptr ? static_cast<const void*>(fSamples.get())
	                                         : static_cast<const void*>(fShorts.get());
	const auto same = [this, source](const Conversion& conversion) {
		return conversion.source == source && conversion.sourceSamples == fTotalSamples
		    && conversion.sourceRate == fFormat.samplerate
		    && conversion.sourceChannels == fFormat.channels;
	};
	// Copies made from samples since replaced go.
	fConversions.erase(std::remove_if(fConversions.begin(), fConversions.end(),
	                       [&same](const Conversion& conversion) { return !same(conversion); }),
	    fConversions.end());
	for (const Conversion& conversion : fConversions) {
		if (conversion.clip->SampleRate() == rate)
			return conversion.clip.get();
	}
	std::unique_ptr<VD_SoundClip> converted = ConvertedToRate(*this, rate);
	if (converted == nullptr)
		return nullptr;
	Conversion conversion;
	conversion.source = source;
	conversion.sourceSamples = fTotalSamples;
	conversion.sourceRate = fFormat.samplerate;
	conversion.sourceChannels = fFormat.channels;
	conversion.clip = std::move(converted);
	fConversions.push_back(std::move(conversion));
	return fConversions.back().clip.get();
}

void VD_SoundClip::ForgetConversions()
{
	std::lock_guard<std::mutex> lock(fConversionLock);
	fConversions.clear();
}

void VD_SoundClip::_HoldAtStoredWidth()
{
	if (fSamples == nullptr || !StoredInSixteenBits(fFormat.format))
		return;
	std::unique_ptr<int16_t[]> shorts(new (std::nothrow) int16_t[fTotalSamples]);
	// Without the memory the floats stay: the same sound, at twice the size.
	if (shorts == nullptr)
		return;
	// The floats are the stored integers over 32,768, so each comes back exactly, truncated as it
	// is whole. A plain loop, which the compiler vectorises.
	const float* __restrict samples = fSamples.get();
	int16_t* __restrict out = shorts.get();
	for (uint32_t i = 0; i < fTotalSamples; i++)
		out[i] = int16_t(std::min(std::max(samples[i] * 32768.0f, -32768.0f), 32767.0f));
	ForgetConversions();
	fSamples.reset();
	fShorts = VD_Samples<int16_t>(shorts.release());
}
