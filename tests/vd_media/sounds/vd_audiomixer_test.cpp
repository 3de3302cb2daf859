#include "vd_media/sounds/vd_audiomixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_media/sounds/vd_audiosettings.h"
#include "vd_media/sounds/vd_audiosystem.h"
#include "vd_media/sounds/vd_audiotrack.h"
#include "vd_media/sounds/vd_soundclip.h"

#include "support/sound_spectrum.h"

namespace {

constexpr int32_t kMixerRate = 44100;

std::unique_ptr<VD_SoundClip> MakeClip(int32_t rate, int32_t channels, std::vector<float> samples)
{
	auto clip = std::make_unique<VD_SoundClip>();
	clip->fFormat.samplerate = rate;
	clip->fFormat.channels = channels;
	clip->fFormat.frames = static_cast<int64_t>(samples.size()) / channels;
	clip->fTotalSamples = static_cast<uint32_t>(samples.size());
	clip->fLoadedFrames = clip->fFormat.frames;
	clip->fSamples = std::make_unique<float[]>(samples.size());
	for (size_t i = 0; i < samples.size(); i++)
		clip->fSamples[i] = samples[i];
	return clip;
}

std::unique_ptr<VD_SoundClip> ConstantClip(
    int32_t rate, int32_t channels, int32_t frames, float value)
{
	return MakeClip(rate, channels, std::vector<float>(size_t(frames) * size_t(channels), value));
}

// The mix is pulled through the stream callback's own code, no device needed.
class AudioMixerTest : public testing::Test {
protected:
	void TearDown() override { MuteSoundtrack = false; }

	// frames interleaved stereo frames of output.
	std::vector<float> Mix(uint32_t frames)
	{
		std::vector<float> out(size_t(frames) * 2, -99.0f);
		fMixer.MixCallback(out.data(), frames);
		return out;
	}

	VD_AudioMixer fMixer {VD_AudioMixer::Output::Caller};
};

TEST_F(AudioMixerTest, SampleIndexAtRoundsToWholeFrames)
{
	const struct {
		double seconds;
		int32_t index;
	} cases[] = {
	    {0, 0},
	    {1.0, 88200},
	    {1.04, 91728},
	    // One sample rounds down to the frame's start.
	    {1.0 / 88200, 0},
	    {1.5 / 88200, 2},
	    {2.5 / 88200, 2},
	    {-1.0, 0},
	    {1e12, 2147483520},
	    {std::nan(""), 0},
	};
	for (const auto& c : cases)
		EXPECT_EQ(fMixer.SampleIndexAt(c.seconds), c.index) << c.seconds;
}

TEST_F(AudioMixerTest, NewTrackHasUnityGainAndNoPan)
{
	auto clip = ConstantClip(22050, 1, 10, 0.5f);
	int layer = 0;
	VD_AudioTrack* track = fMixer.AddTrack(clip.get(), 1.5f, &layer);
	ASSERT_NE(track, nullptr);
	EXPECT_EQ(fMixer.TrackCount(), 1);
	EXPECT_EQ(fMixer.TrackAt(0), track);
	// The clip at the mixer's rate.
	EXPECT_EQ(track->fClip, clip->AtRate(kMixerRate));
	EXPECT_EQ(track->fClip->SampleRate(), kMixerRate);
	EXPECT_DOUBLE_EQ(track->fStartTime, 1.5);
	EXPECT_DOUBLE_EQ(track->fRateRatio, 1.0);
	EXPECT_FLOAT_EQ(track->fGain, 1.0f);
	EXPECT_FLOAT_EQ(track->fPan, 0.0f);
	EXPECT_FLOAT_EQ(track->fTimeFactor, 1.0f);
	EXPECT_EQ(track->fLayer, &layer);
}

// A 9 kHz sine at the rates sounds are recorded at, mono and stereo, as the window plays it:
// the mix is the clip's band-limited conversion, with nothing else within 60 dB of the tone
// (stepping through the samples put 13,050 Hz at -2.5 dB beside the 22,050 Hz one).
TEST_F(AudioMixerTest, AClipAtAnotherRatePlaysItsBandLimitedConversion)
{
	for (const int32_t rate : {22050, 32000, 48000, 96000}) {
		for (const int32_t channels : {1, 2}) {
			SCOPED_TRACE(testing::Message() << rate << " Hz, " << channels << " channels");
			std::vector<float> tone(size_t(rate) * size_t(channels));
			for (size_t i = 0; i < tone.size(); i++)
				tone[i] = 0.5f
				    * float(std::sin(2 * M_PI * 9000.0 * double(i / size_t(channels)) / rate));
			auto clip = MakeClip(rate, channels, tone);
			VD_AudioMixer mixer(VD_AudioMixer::Output::Caller);
			ASSERT_NE(mixer.AddTrack(clip.get(), 0, nullptr), nullptr);
			mixer.PlayFromStart();
			std::vector<float> out(size_t(2 * kMixerRate), -99.0f);
			mixer.MixCallback(out.data(), uint32_t(kMixerRate));

			const VD_SoundClip* converted = clip->AtRate(kMixerRate);
			ASSERT_NE(converted, nullptr);
			ASSERT_EQ(converted->SampleRate(), kMixerRate);
			const size_t frames = std::min<size_t>(kMixerRate, size_t(converted->Frames()));
			for (size_t f = 0; f < frames; f += 97) {
				for (size_t c = 0; c < 2; c++) {
					const float expected
					    = converted->Samples()[f * size_t(channels) + (channels == 2 ? c : 0)];
					ASSERT_FLOAT_EQ(out[2 * f + c], expected) << f;
				}
			}
			std::vector<float> left(kMixerRate);
			for (size_t f = 0; f < left.size(); f++)
				left[f] = out[2 * f];
			const ToneSpectrum spectrum = MeasureTone(left, kMixerRate, 4410);
			EXPECT_NEAR(spectrum.toneHz, 9000, 3);
			EXPECT_LT(spectrum.otherDb, -60) << spectrum.otherHz << " Hz";
		}
	}
}

// Speed still steps through the clip at the mixer's rate, as scrubbing wants.
TEST_F(AudioMixerTest, SpeedStepsThroughTheConvertedClip)
{
	std::vector<float> ramp(2000);
	for (size_t i = 0; i < ramp.size(); i++)
		ramp[i] = float(i) / 2000.0f;
	auto clip = MakeClip(48000, 1, ramp);
	ASSERT_NE(fMixer.AddTrack(clip.get(), 0, nullptr), nullptr);
	fMixer.PlayFromStart();
	fMixer.SetSpeed(2.0f);
	const std::vector<float> out = Mix(100);
	const float* converted = clip->AtRate(kMixerRate)->Samples();
	for (size_t f = 0; f < 100; f++)
		EXPECT_FLOAT_EQ(out[2 * f], converted[2 * f]) << f;
}

TEST_F(AudioMixerTest, StereoClipKeepsItsChannels)
{
	auto clip = MakeClip(kMixerRate, 2, {0.1f, -0.2f, 0.3f, -0.4f});
	ASSERT_NE(fMixer.AddTrack(clip.get(), 0, nullptr), nullptr);
	fMixer.PlayFromStart();
	const std::vector<float> out = Mix(3);
	EXPECT_FLOAT_EQ(out[0], 0.1f);
	EXPECT_FLOAT_EQ(out[1], -0.2f);
	EXPECT_FLOAT_EQ(out[2], 0.3f);
	EXPECT_FLOAT_EQ(out[3], -0.4f);
	EXPECT_FLOAT_EQ(out[4], 0);
	EXPECT_FLOAT_EQ(out[5], 0);
}

struct TrackSetting {
	float value;
	float gain;
	float pan;
};

TEST_F(AudioMixerTest, TracksCombineWithGainAndPan)
{
	const struct {
		const char* name;
		std::vector<TrackSetting> tracks;
		float left;
		float right;
	} cases[] = {
	    {"two positive", {{0.5f, 1, 0}, {0.5f, 1, 0}}, 0.75f, 0.75f},
	    {"two negative", {{-0.5f, 1, 0}, {-0.5f, 1, 0}}, -0.75f, -0.75f},
	    {"opposite signs cancel", {{0.5f, 1, 0}, {-0.5f, 1, 0}}, 0, 0},
	    {"three positive", {{0.5f, 1, 0}, {0.5f, 1, 0}, {0.5f, 1, 0}}, 0.875f, 0.875f},
	    {"gain scales", {{0.8f, 0.5f, 0}}, 0.4f, 0.4f},
	    {"gain below 0.001 is silent", {{0.8f, 0.0005f, 0}}, 0, 0},
	    {"silent track does not take part", {{0.5f, 0.0005f, 0}, {0.5f, 1, 0}}, 0.5f, 0.5f},
	    {"pan 1 halves channel 0", {{0.8f, 1, 1.0f}}, 0.4f, 0.8f},
	    {"pan 2.5 silences channel 0", {{0.8f, 1, 2.5f}}, 0, 0.8f},
	    {"pan -1 halves channel 1", {{0.8f, 1, -1.0f}}, 0.8f, 0.4f},
	    {"pan -2.5 silences channel 1", {{0.8f, 1, -2.5f}}, 0.8f, 0},
	    {"pan below 1e-6 is none", {{0.8f, 1, 1e-7f}}, 0.8f, 0.8f},
	    {"gain after pan", {{0.8f, 0.5f, 1.0f}}, 0.2f, 0.4f},
	};
	for (const auto& c : cases) {
		VD_AudioMixer mixer(VD_AudioMixer::Output::Caller);
		std::vector<std::unique_ptr<VD_SoundClip>> clips;
		for (const TrackSetting& setting : c.tracks) {
			clips.push_back(ConstantClip(kMixerRate, 1, 4, setting.value));
			VD_AudioTrack* track = mixer.AddTrack(clips.back().get(), 0, nullptr);
			ASSERT_NE(track, nullptr);
			track->fGain = setting.gain;
			track->fPan = setting.pan;
		}
		mixer.PlayFromStart();
		float out[2] = {-99, -99};
		mixer.MixCallback(out, 1);
		EXPECT_NEAR(out[0], c.left, 1e-6) << c.name;
		EXPECT_NEAR(out[1], c.right, 1e-6) << c.name;
	}
}

TEST_F(AudioMixerTest, FiveHundredTwelveStaggeredTracksMix)
{
	// Track i starts i frames late, so frame k mixes k + 1 equal tracks; same-sign samples
	// combine as 1 - (1 - a)(1 - b).
	constexpr float kValue = 0.002f;
	std::vector<std::unique_ptr<VD_SoundClip>> clips;
	for (int32_t i = 0; i < VD_AudioMixer::kMaxTracks; i++) {
		clips.push_back(ConstantClip(kMixerRate, 1, 2000, kValue));
		ASSERT_NE(fMixer.AddTrack(clips.back().get(), float(i) / kMixerRate, nullptr), nullptr)
		    << i;
	}
	fMixer.PlayFromStart();
	fMixer.Seek(0);
	const std::vector<float> out = Mix(600);
	for (int32_t k = 0; k < 600; k++) {
		const int32_t playing = std::min(k + 1, VD_AudioMixer::kMaxTracks);
		const double expected = 1.0 - std::pow(1.0 - kValue, playing);
		ASSERT_NEAR(out[size_t(k) * 2], expected, 1e-4) << k;
		ASSERT_NEAR(out[size_t(k) * 2 + 1], expected, 1e-4) << k;
	}
}

TEST_F(AudioMixerTest, AddTrackBeyond512ChangesNothing)
{
	auto clip = ConstantClip(kMixerRate, 1, 4, 0.5f);
	for (int32_t i = 0; i < VD_AudioMixer::kMaxTracks; i++)
		ASSERT_NE(fMixer.AddTrack(clip.get(), 0, nullptr), nullptr);
	EXPECT_EQ(fMixer.AddTrack(clip.get(), 0, nullptr), nullptr);
	EXPECT_EQ(fMixer.TrackCount(), VD_AudioMixer::kMaxTracks);
	fMixer.RemoveAllTracks();
	EXPECT_EQ(fMixer.TrackCount(), 0);
	EXPECT_NE(fMixer.AddTrack(clip.get(), 0, nullptr), nullptr);
}

TEST_F(AudioMixerTest, LateTrackIsSilentUntilItsStartTime)
{
	std::vector<float> samples(100, 0.25f);
	samples[0] = 0.5f;
	auto clip = MakeClip(kMixerRate, 1, samples);
	ASSERT_NE(fMixer.AddTrack(clip.get(), 2.0f, nullptr), nullptr);
	fMixer.Play(0, 10, 1.0);
	const std::vector<float> out = Mix(2 * kMixerRate + 2);
	for (int32_t frame = 0; frame < 2 * kMixerRate; frame++)
		ASSERT_EQ(out[size_t(frame) * 2], 0) << frame;
	EXPECT_FLOAT_EQ(out[size_t(2 * kMixerRate) * 2], 0.5f);
	EXPECT_FLOAT_EQ(out[size_t(2 * kMixerRate) * 2 + 1], 0.5f);
	EXPECT_FLOAT_EQ(out[size_t(2 * kMixerRate + 1) * 2], 0.25f);
}

TEST_F(AudioMixerTest, SeekPlacesTracksByTheirStartTimes)
{
	std::vector<float> ramp(kMixerRate);
	for (size_t i = 0; i < ramp.size(); i++)
		ramp[i] = float(i) / kMixerRate;
	auto clip = MakeClip(kMixerRate, 1, ramp);
	ASSERT_NE(fMixer.AddTrack(clip.get(), 0.25f, nullptr), nullptr);
	fMixer.PlayFromStart();
	fMixer.Seek(0.75);
	EXPECT_EQ(fMixer.SamplePosition(), fMixer.SampleIndexAt(0.75));
	const std::vector<float> out = Mix(1);
	EXPECT_FLOAT_EQ(out[0], ramp[kMixerRate / 2]);
	EXPECT_NEAR(fMixer.Position(), 0.75f + 1.0f / kMixerRate, 1e-6);
}

TEST_F(AudioMixerTest, RangedPlayEndsAfterItsLength)
{
	auto clip = ConstantClip(kMixerRate, 1, 2 * kMixerRate, 0.5f);
	ASSERT_NE(fMixer.AddTrack(clip.get(), 0, nullptr), nullptr);
	fMixer.Play(1.0, 0.04, 1.0);
	EXPECT_TRUE(fMixer.IsPlaying());
	EXPECT_FLOAT_EQ(fMixer.Position(), 1.0f);
	const std::vector<float> out = Mix(1764 + 100);
	for (int32_t frame = 0; frame < 1764; frame++)
		ASSERT_FLOAT_EQ(out[size_t(frame) * 2], 0.5f) << frame;
	for (int32_t frame = 1764; frame < 1864; frame++)
		ASSERT_EQ(out[size_t(frame) * 2], 0) << frame;
	EXPECT_FALSE(fMixer.IsPlaying());
	EXPECT_EQ(fMixer.Position(), 0);
	// The clock runs on after the range.
	EXPECT_EQ(fMixer.SamplePosition(), fMixer.SampleIndexAt(1.04) + 2 * 100);
}

TEST_F(AudioMixerTest, IsPlayingEndsRangeTheCallbackHasNotSeen)
{
	auto clip = ConstantClip(kMixerRate, 1, 10, 0.5f);
	ASSERT_NE(fMixer.AddTrack(clip.get(), 0, nullptr), nullptr);
	fMixer.Play(0.5, 0, 1.0);
	EXPECT_FALSE(fMixer.IsPlaying());
	// A zero-length range from the very start must not hold the first frame forever.
	fMixer.Play(0, 0, 1.0);
	const std::vector<float> out = Mix(4);
	for (float sample : out)
		EXPECT_EQ(sample, 0);
	EXPECT_FALSE(fMixer.IsPlaying());
}

TEST_F(AudioMixerTest, MutedOutputIsSilentButKeepsTime)
{
	auto clip = ConstantClip(kMixerRate, 1, kMixerRate, 0.5f);
	ASSERT_NE(fMixer.AddTrack(clip.get(), 0, nullptr), nullptr);
	MuteSoundtrack = true;
	fMixer.UpdateMute();
	fMixer.PlayFromStart();
	std::vector<float> out = Mix(441);
	for (float sample : out)
		ASSERT_EQ(sample, 0);
	EXPECT_TRUE(fMixer.IsPlaying());
	EXPECT_NEAR(fMixer.Position(), 0.01f, 1e-6);

	MuteSoundtrack = false;
	fMixer.UpdateMute();
	out = Mix(1);
	EXPECT_FLOAT_EQ(out[0], 0.5f);
}

TEST_F(AudioMixerTest, StopWithoutStoppingTheStreamKeepsTime)
{
	auto clip = ConstantClip(kMixerRate, 1, kMixerRate, 0.5f);
	ASSERT_NE(fMixer.AddTrack(clip.get(), 0, nullptr), nullptr);
	fMixer.PlayFromStart();
	Mix(10);
	fMixer.Stop(false);
	EXPECT_FALSE(fMixer.IsPlaying());
	EXPECT_EQ(fMixer.Position(), 0);
	const std::vector<float> out = Mix(10);
	for (float sample : out)
		ASSERT_EQ(sample, 0);
	EXPECT_EQ(fMixer.SamplePosition(), 2 * 20);
}

TEST_F(AudioMixerTest, SpeedAndTimeFactorStepThroughTheClip)
{
	std::vector<float> ramp(64);
	for (size_t i = 0; i < ramp.size(); i++)
		ramp[i] = float(i) / 100;
	auto clip = MakeClip(kMixerRate, 1, ramp);

	// A speed set before there are tracks is ignored; PlayFromStart keeps the speed it finds.
	fMixer.SetSpeed(3.0f);
	VD_AudioTrack* track = fMixer.AddTrack(clip.get(), 0, nullptr);
	ASSERT_NE(track, nullptr);
	fMixer.PlayFromStart();
	Mix(4);
	EXPECT_EQ(fMixer.SamplePosition(), 4 * 2);

	fMixer.SetSpeed(2.0f);
	fMixer.PlayFromStart();
	std::vector<float> out = Mix(4);
	for (int frame = 0; frame < 4; frame++)
		EXPECT_FLOAT_EQ(out[size_t(frame) * 2], ramp[size_t(frame) * 2]) << frame;
	EXPECT_EQ(fMixer.SamplePosition(), 4 * 2 * 2);

	track->fTimeFactor = 0.5f;
	fMixer.Play(0, 1, 1.0);
	out = Mix(4);
	const float held[] = {ramp[0], ramp[0], ramp[1], ramp[1]};
	for (int frame = 0; frame < 4; frame++)
		EXPECT_FLOAT_EQ(out[size_t(frame) * 2], held[frame]) << frame;
}

TEST_F(AudioMixerTest, EmptyClipIsSkipped)
{
	VD_SoundClip empty;
	auto clip = ConstantClip(kMixerRate, 1, 4, 0.5f);
	ASSERT_NE(fMixer.AddTrack(&empty, 0, nullptr), nullptr);
	ASSERT_NE(fMixer.AddTrack(clip.get(), 0, nullptr), nullptr);
	fMixer.Play(0, 1, 1.0);
	const std::vector<float> out = Mix(1);
	EXPECT_FLOAT_EQ(out[0], 0.5f);
}

TEST_F(AudioMixerTest, NothingPlaysWithoutTracks)
{
	fMixer.PlayFromStart();
	EXPECT_FALSE(fMixer.IsPlaying());
	fMixer.Play(0, 1, 1.0);
	EXPECT_FALSE(fMixer.IsPlaying());
	EXPECT_FALSE(fMixer.OpenStream());
	const std::vector<float> out = Mix(3);
	for (float sample : out)
		EXPECT_EQ(sample, 0);
}

TEST_F(AudioMixerTest, TracksChangeWhileTheCallbackMixes)
{
	// The owner rebuilds the tracks and deletes the old clips while another thread pulls the
	// mix, as the audio thread does; a deleted clip must never be read.
	auto first = ConstantClip(kMixerRate, 1, 256, 0.5f);
	ASSERT_NE(fMixer.AddTrack(first.get(), 0, nullptr), nullptr);
	fMixer.PlayFromStart();
	std::atomic<bool> done {false};
	std::atomic<bool> outOfRange {false};
	std::thread audio([&] {
		std::vector<float> out(2 * 64);
		while (!done.load()) {
			fMixer.MixCallback(out.data(), 64);
			for (float sample : out) {
				if (sample < -1 || sample > 1)
					outOfRange.store(true);
			}
		}
	});
	std::vector<std::unique_ptr<VD_SoundClip>> clips;
	clips.push_back(std::move(first));
	for (int round = 0; round < 300; round++) {
		fMixer.RemoveAllTracks();
		clips.clear();
		for (int i = 0; i < 4; i++) {
			clips.push_back(ConstantClip(22050 * (1 + i % 2), 1 + i % 2, 256, 0.25f));
			VD_AudioTrack* track = fMixer.AddTrack(clips.back().get(), float(i) / 1000, nullptr);
			ASSERT_NE(track, nullptr);
			track->fGain = 0.5f;
			track->fPan = float(i) - 1.5f;
		}
		if (round % 2 == 0)
			fMixer.Seek(double(round % 7) / 1000);
		else
			fMixer.Play(0, 0.01, 1.5);
	}
	done.store(true);
	audio.join();
	EXPECT_FALSE(outOfRange.load());
	EXPECT_EQ(fMixer.TrackCount(), 4);
}

TEST_F(AudioMixerTest, ClockCountsBuffersThatMetATrackChange)
{
	// The audio thread pulls buffers while the interface thread keeps changing the tracks, so
	// many buffers meet a change and come out silent; each must still move the clock.
	auto clip = ConstantClip(kMixerRate, 2, 64, 0.5f);
	ASSERT_NE(fMixer.AddTrack(clip.get(), 0, nullptr), nullptr);
	fMixer.PlayFromStart();
	constexpr uint32_t kFrames = 64;
	constexpr int kBuffers = 4000;
	std::atomic<bool> done {false};
	std::atomic<int> silent {0};
	std::thread audio([&] {
		std::vector<float> out(2 * kFrames);
		for (int i = 0; i < kBuffers; i++) {
			fMixer.MixCallback(out.data(), kFrames);
			bool quiet = true;
			for (float sample : out)
				quiet = quiet && sample == 0;
			silent += quiet ? 1 : 0;
		}
		done.store(true);
	});
	while (!done.load()) {
		fMixer.RemoveAllTracks();
		ASSERT_NE(fMixer.AddTrack(clip.get(), 0, nullptr), nullptr);
	}
	audio.join();
	// One more buffer with nothing in the way passes on what the last ones missed.
	Mix(kFrames);
	EXPECT_EQ(fMixer.SamplePosition(), int32_t((kBuffers + 1) * kFrames * 2));
	RecordProperty("silent_buffers", silent.load());
}

TEST(AudioMixerDeviceTest, WithoutAudioNothingOpensAndNothingPlays)
{
	ShutdownAudio();
	ASSERT_FALSE(AudioAvailable());
	auto clip = ConstantClip(kMixerRate, 1, 4, 0.5f);
	VD_AudioMixer mixer;
	ASSERT_NE(mixer.AddTrack(clip.get(), 0, nullptr), nullptr);
	VD_Error* error = nullptr;
	EXPECT_FALSE(mixer.OpenStream(&error));
	ASSERT_NE(error, nullptr);
	EXPECT_STREQ(error->fMessage->Buffer(), "Audio output is not available.");
	delete error;
	mixer.PlayFromStart();
	EXPECT_FALSE(mixer.IsPlaying());
	mixer.Stop(true);
}

TEST(AudioMixerDeviceTest, AbsentOutputDeviceFailsWithTheLibrarysReason)
{
	if (!InitAudio())
		GTEST_SKIP() << "PortAudio did not initialise";
	auto clip = ConstantClip(kMixerRate, 1, 4, 0.5f);
	{
		VD_AudioMixer mixer;
		ASSERT_NE(mixer.AddTrack(clip.get(), 0, nullptr), nullptr);
		VD_Error* error = nullptr;
		if (!mixer.OpenStream(&error)) {
			ASSERT_NE(error, nullptr);
			EXPECT_EQ(
			    VD_String(error->fMessage->Buffer()).Find("Cannot open the audio output: "), 0)
			    << error->fMessage->Buffer();
			delete error;
			mixer.PlayFromStart();
			EXPECT_FALSE(mixer.IsPlaying());
		}
	}
	ShutdownAudio();
	EXPECT_FALSE(AudioAvailable());
}

} // namespace
