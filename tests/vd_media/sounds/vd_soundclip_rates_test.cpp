#include "vd_media/sounds/vd_soundclip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/skip_missing.h"
#include "vd_media/media/media_temp_dir.h"
#include "vd_media/sounds/vd_soundformat.h"

namespace {

// A clip of a 1 kHz sine and a 7 kHz sine on the other side, as a file of format would load.
std::unique_ptr<VD_SoundClip> SineClip(
    int32_t rate, int32_t channels, int32_t frames, int32_t format)
{
	auto clip = std::make_unique<VD_SoundClip>();
	const size_t count = size_t(frames) * size_t(channels);
	clip->fSamples = VD_Samples<float>(new float[count]);
	for (size_t i = 0; i < count; i++) {
		const double t = double(i / size_t(channels)) / rate;
		const double hz = i % size_t(channels) == 0 ? 1000 : 7000;
		// On the 16-bit grid, as a 16-bit file loads.
		clip->fSamples[i] = float(std::round(16000 * std::sin(2 * M_PI * hz * t)) / 32768);
	}
	clip->fFormat.samplerate = rate;
	clip->fFormat.channels = channels;
	clip->fFormat.frames = frames;
	clip->fFormat.format = format;
	clip->fLoadedFrames = frames;
	clip->fTotalSamples = uint32_t(count);
	return clip;
}

} // namespace

// A clip is converted once per rate and keeps each copy; at its own rate it is itself.
TEST(SoundClipRates, EachRateIsConvertedOnceAndKept)
{
	auto clip = SineClip(48000, 2, 4800, VD_SoundFormat::kFloat);
	EXPECT_EQ(clip->AtRate(48000), clip.get());
	const VD_SoundClip* at44 = clip->AtRate(44100);
	ASSERT_NE(at44, nullptr);
	EXPECT_EQ(at44->SampleRate(), 44100);
	EXPECT_EQ(at44->Channels(), 2);
	EXPECT_NEAR(double(at44->Frames()), 4410, 2);
	EXPECT_EQ(at44->TotalSamples(), uint32_t(at44->Frames() * 2));
	const VD_SoundClip* at22 = clip->AtRate(22050);
	ASSERT_NE(at22, nullptr);
	EXPECT_NE(at22, at44);
	EXPECT_EQ(at22->SampleRate(), 22050);
	EXPECT_EQ(clip->AtRate(44100), at44);
	EXPECT_EQ(clip->AtRate(22050), at22);
}

// Samples replaced under the clip (a recording taken again, a pitch change) are converted
// afresh, whether the owner says so or not.
TEST(SoundClipRates, ReplacedSamplesAreConvertedAfresh)
{
	auto clip = SineClip(48000, 1, 4800, VD_SoundFormat::kFloat);
	const VD_SoundClip* first = clip->AtRate(44100);
	ASSERT_NE(first, nullptr);
	const float before = first->SampleAt(100);
	auto louder = SineClip(48000, 1, 9600, VD_SoundFormat::kFloat);
	for (uint32_t i = 0; i < louder->TotalSamples(); i++)
		louder->fSamples[i] *= 0.5f;
	clip->fSamples = std::move(louder->fSamples);
	clip->fTotalSamples = louder->TotalSamples();
	clip->fFormat.frames = 9600;
	const VD_SoundClip* second = clip->AtRate(44100);
	ASSERT_NE(second, nullptr);
	EXPECT_NEAR(double(second->Frames()), 8820, 2);
	EXPECT_NEAR(second->SampleAt(100), before / 2, 1e-4);

	// The copies go with ForgetConversions: the next caller gets a new one alike.
	const float converted = second->SampleAt(100);
	clip->ForgetConversions();
	const VD_SoundClip* third = clip->AtRate(44100);
	ASSERT_NE(third, nullptr);
	EXPECT_FLOAT_EQ(third->SampleAt(100), converted);
}

// A sound stored in 16 bits is held at 16 bits again once converted, half the memory of floats,
// and sounds as the float conversion does to within the 16-bit step; a float sound stays float.
TEST(SoundClipRates, ASixteenBitSoundIsConvertedIntoSixteenBits)
{
	for (const int32_t rate : {22050, 48000, 96000}) {
		SCOPED_TRACE(rate);
		auto stored = SineClip(rate, 2, rate / 4, VD_SoundFormat::kWav16);
		auto floats = SineClip(rate, 2, rate / 4, VD_SoundFormat::kFloat);
		const VD_SoundClip* shorts = stored->AtRate(44100);
		const VD_SoundClip* exact = floats->AtRate(44100);
		ASSERT_NE(shorts, nullptr);
		ASSERT_NE(exact, nullptr);
		EXPECT_EQ(shorts->Samples(), nullptr);
		ASSERT_NE(shorts->Shorts(), nullptr);
		EXPECT_TRUE(shorts->HasSamples());
		EXPECT_EQ(exact->Shorts(), nullptr);
		ASSERT_NE(exact->Samples(), nullptr);
		ASSERT_EQ(shorts->TotalSamples(), exact->TotalSamples());
		for (uint32_t i = 0; i < exact->TotalSamples(); i++)
			ASSERT_NEAR(shorts->SampleAt(i), exact->SampleAt(i), 0.6 / 32768) << i;
	}
}

TEST(SoundClipRates, WhatCannotBeConvertedAnswersNull)
{
	VD_SoundClip empty;
	empty.fFormat.samplerate = 22050;
	empty.fFormat.channels = 1;
	EXPECT_EQ(empty.AtRate(44100), nullptr);
	// More channels than the resampler takes.
	auto wide = SineClip(48000, 65, 100, VD_SoundFormat::kFloat);
	EXPECT_EQ(wide->AtRate(44100), nullptr);
	auto clip = SineClip(48000, 1, 100, VD_SoundFormat::kFloat);
	EXPECT_EQ(clip->AtRate(0), nullptr);
	EXPECT_EQ(clip->AtRate(-44100), nullptr);
}

// A file stored in 16 bits or fewer loads into 16 bits, every sample as the library reads it, and
// converts from there; 24-bit and float files load as floats.
TEST(SoundClipRates, SoundsLoadAtTheirStoredWidth)
{
	if (std::system("command -v sox >/dev/null 2>&1") != 0)
		KOVO_SKIP_MISSING() << "sox is not installed (scripts/install-deps)";
	MediaTempDir dir;
	const struct {
		const char* name;
		const char* encoding;
		bool shorts;
	} cases[] = {
	    {"16.wav", "-b 16", true},
	    {"8.wav", "-b 8 -e unsigned-integer", true},
	    {"16.flac", "-b 16", true},
	    {"24.wav", "-b 24", false},
	    {"float.wav", "-b 32 -e floating-point", false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const std::string path = dir.File(c.name);
		const std::string command = std::string("sox -V0 -n -r 48000 -c 2 ") + c.encoding + " '"
		    + path + "' synth 0.5 sine 1000 vol 0.5";
		ASSERT_EQ(std::system(command.c_str()), 0) << command;
		VD_SoundClip clip(path.c_str());
		ASSERT_TRUE(clip.HasSamples());
		EXPECT_EQ(clip.Shorts() != nullptr, c.shorts);
		EXPECT_EQ(clip.Samples() == nullptr, c.shorts);
		VD_SoundClip floats;
		ASSERT_TRUE(floats.LoadFromSoundFile(path.c_str()));
		ASSERT_EQ(clip.TotalSamples(), floats.TotalSamples());
		for (uint32_t i = 0; i < clip.TotalSamples(); i++)
			ASSERT_EQ(clip.SampleAt(i), floats.Samples()[i]) << i;
		EXPECT_NEAR(clip.MaxAmplitude(0, 0.5f), 0.5f, 0.01f);
		const VD_SoundClip* converted = clip.AtRate(44100);
		ASSERT_NE(converted, nullptr);
		EXPECT_EQ(converted->Shorts() != nullptr, c.shorts);
		EXPECT_NEAR(double(converted->Frames()), 22050, 2);
	}
}
