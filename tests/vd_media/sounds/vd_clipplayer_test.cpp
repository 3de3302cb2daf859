#include "vd_media/sounds/vd_clipplayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "vd_media/media/image_tool.h"
#include "vd_media/media/media_temp_dir.h"
#include "vd_media/sounds/vd_audiosystem.h"
#include "vd_media/sounds/vd_soundclip.h"

namespace {

constexpr float kPlayerPcm16Step = 1.0f / 32768.0f;

// The sound is made by sox and loaded as the application loads sound; the player's output is
// pulled through its stream callback, as a device would, without one.
class ClipPlayerTest : public testing::Test {
protected:
	// A clip of frames frames whose sample k (interleaved) is Sample(k).
	std::unique_ptr<VD_SoundClip> SoxClip(int32_t rate, int32_t channels, int32_t frames)
	{
		std::vector<int16_t> samples;
		for (int32_t k = 0; k < frames * channels; k++)
			samples.push_back(Level(k));
		const std::string raw = fDir.File("clip.raw");
		{
			std::ofstream out(raw, std::ios::binary);
			out.write(reinterpret_cast<const char*>(samples.data()),
			    std::streamsize(samples.size() * sizeof(int16_t)));
		}
		const std::string wav = fDir.File("clip.wav");
		if (!RunImageTool({"sox", "-t", "raw", "-r", std::to_string(rate), "-e", "signed", "-b",
		                      "16", "-c", std::to_string(channels), raw, wav},
		        "/dev/null"))
			return nullptr;
		auto clip = std::make_unique<VD_SoundClip>(wav.c_str());
		if (clip->TotalSamples() != uint32_t(frames * channels))
			return nullptr;
		return clip;
	}

	static int16_t Level(int32_t k) { return int16_t(16 * (k % 2000) + 1); }
	static float Sample(int32_t k) { return float(Level(k)) * kPlayerPcm16Step; }

	std::vector<float> Pull(uint32_t frames)
	{
		std::vector<float> out(size_t(frames) * size_t(fPlayer.Channels()), -99.0f);
		fPlayer.PlayCallback(out.data(), frames);
		return out;
	}

	MediaTempDir fDir;
	VD_ClipPlayer fPlayer {VD_ClipPlayer::Output::Caller};
};

TEST_F(ClipPlayerTest, PlaysAStereoClipOnceThenStops)
{
	auto clip = SoxClip(44100, 2, 100);
	ASSERT_NE(clip, nullptr) << "sox could not make the clip";
	ASSERT_TRUE(fPlayer.SetClip(std::move(clip)));
	EXPECT_EQ(fPlayer.Channels(), 2);
	ASSERT_TRUE(fPlayer.Play(0, 0, false));
	EXPECT_TRUE(fPlayer.IsPlaying());
	// Two buffers, the second running past the end.
	std::vector<float> out = Pull(64);
	const std::vector<float> tail = Pull(64);
	out.insert(out.end(), tail.begin(), tail.end());
	for (int32_t k = 0; k < 200; k++)
		ASSERT_FLOAT_EQ(out[size_t(k)], Sample(k)) << k;
	for (size_t k = 200; k < out.size(); k++)
		ASSERT_EQ(out[k], 0.0f) << k;
	EXPECT_FALSE(fPlayer.IsPlaying());
	EXPECT_EQ(fPlayer.SamplePosition(), 200);
}

TEST_F(ClipPlayerTest, HalfRateMonoClipHoldsEachSampleForTwoFrames)
{
	auto clip = SoxClip(22050, 1, 50);
	ASSERT_NE(clip, nullptr) << "sox could not make the clip";
	ASSERT_TRUE(fPlayer.SetClip(std::move(clip)));
	ASSERT_TRUE(fPlayer.Play(0, 0, false));
	const std::vector<float> out = Pull(100);
	for (int32_t frame = 0; frame < 100; frame++)
		ASSERT_FLOAT_EQ(out[size_t(frame)], Sample(frame / 2)) << frame;
	EXPECT_FALSE(fPlayer.IsPlaying());
}

TEST_F(ClipPlayerTest, LoopRepeatsItsRange)
{
	auto clip = SoxClip(44100, 1, 44100);
	ASSERT_NE(clip, nullptr) << "sox could not make the clip";
	ASSERT_TRUE(fPlayer.SetClip(std::move(clip)));
	// Frames 441 ... 881, over and over.
	ASSERT_TRUE(fPlayer.Play(0.01, 0.02, true));
	const std::vector<float> out = Pull(441 * 3 + 5);
	for (size_t i = 0; i < out.size(); i++)
		ASSERT_FLOAT_EQ(out[i], Sample(int32_t(441 + i % 441))) << i;
	EXPECT_TRUE(fPlayer.IsPlaying());
}

TEST_F(ClipPlayerTest, StopSilencesAndHoldsThePosition)
{
	auto clip = SoxClip(44100, 2, 1000);
	ASSERT_NE(clip, nullptr) << "sox could not make the clip";
	ASSERT_TRUE(fPlayer.SetClip(std::move(clip)));
	ASSERT_TRUE(fPlayer.Play(0, 0, false));
	Pull(10);
	fPlayer.Stop();
	EXPECT_FALSE(fPlayer.IsPlaying());
	for (float sample : Pull(32))
		ASSERT_EQ(sample, 0.0f);
	EXPECT_EQ(fPlayer.SamplePosition(), 20);
	// Playing again starts from the range's start.
	ASSERT_TRUE(fPlayer.Play(0, 0, false));
	EXPECT_FLOAT_EQ(Pull(1)[0], Sample(0));
}

TEST_F(ClipPlayerTest, EmptyClipsAreRefused)
{
	EXPECT_FALSE(fPlayer.SetClip(nullptr));
	EXPECT_FALSE(fPlayer.SetClip(std::make_unique<VD_SoundClip>()));
	EXPECT_FALSE(fPlayer.HasClip());
	EXPECT_FALSE(fPlayer.Play(0, 0, false));
	// No clip, no channels: nothing to write.
	EXPECT_EQ(fPlayer.Channels(), 0);
}

TEST_F(ClipPlayerTest, ReplacingTheClipFreesTheOldOne)
{
	// Run under the sanitizers, a buffer kept past its player or its replacement is a leak.
	for (int round = 0; round < 3; round++) {
		auto clip = SoxClip(44100, 1 + round % 2, 10);
		ASSERT_NE(clip, nullptr) << "sox could not make the clip";
		ASSERT_TRUE(fPlayer.SetClip(std::move(clip)));
		ASSERT_TRUE(fPlayer.Play(0, 0, false));
		EXPECT_FLOAT_EQ(Pull(1)[0], Sample(0));
	}
	VD_ClipPlayer scoped(VD_ClipPlayer::Output::Caller);
	ASSERT_TRUE(scoped.SetClip(SoxClip(44100, 2, 10)));
	ASSERT_TRUE(scoped.Play(0, 0, false));
}

TEST(ClipPlayerDeviceTest, WithoutAudioNothingPlays)
{
	ShutdownAudio();
	VD_ClipPlayer player;
	auto clip = std::make_unique<VD_SoundClip>();
	clip->fFormat.samplerate = 44100;
	clip->fFormat.channels = 1;
	clip->fFormat.frames = 4;
	clip->fTotalSamples = 4;
	clip->fLoadedFrames = 4;
	clip->fSamples = std::make_unique<float[]>(4);
	ASSERT_TRUE(player.SetClip(std::move(clip)));
	EXPECT_FALSE(player.Play(0, 0, false));
	EXPECT_FALSE(player.IsPlaying());
}

} // namespace
