#include "audiorecording/audiorecordingpitch.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "vd_media/sounds/vd_soundclip.h"

namespace {

// A mono sine as the recorder hands it over.
void AudioRecordingPitchTestSine(
    VD_SoundClip& clip, double hz, int32_t rate, double seconds, float amplitude)
{
	int64_t frames = static_cast<int64_t>(seconds * rate);
	clip.fFormat = VD_SoundFormat();
	clip.fFormat.channels = 1;
	clip.fFormat.samplerate = rate;
	clip.fFormat.frames = frames;
	clip.fTotalSamples = static_cast<uint32_t>(frames);
	clip.fLoadedFrames = frames;
	clip.fSamples = std::make_unique<float[]>(static_cast<size_t>(frames));
	for (int64_t i = 0; i < frames; i++)
		clip.fSamples[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * i / rate));
}

} // namespace

TEST(AudioRecordingPitchTest, SliderStepsGiveTheirFactors)
{
	struct {
		int32_t step;
		double factor;
	} cases[] = {{-8, 0.5}, {-4, 0.75}, {0, 1.0}, {4, 1.5}, {8, 2.0}, {1, 1.125}, {-1, 0.9375}};
	for (const auto& c : cases)
		EXPECT_DOUBLE_EQ(audiorecording::PitchFactor(c.step), c.factor) << c.step;
}

TEST(AudioRecordingPitchTest, PitchedRecordingKeepsItsLengthAndRange)
{
	for (int32_t step : {-8, -4, 4, 8}) {
		VD_SoundClip recording;
		// Full-scale input: the changer may overshoot, the clamp must hold.
		AudioRecordingPitchTestSine(recording, 440.0, 48000, 2.0, 1.0f);
		VD_SoundClip working;
		audiorecording::ApplyPitch(recording, audiorecording::PitchFactor(step), working);
		ASSERT_TRUE(working.HasSamples()) << step;
		EXPECT_EQ(working.Channels(), 1);
		EXPECT_EQ(working.SampleRate(), 48000);
		EXPECT_EQ(working.Frames(), static_cast<int64_t>(working.TotalSamples()));
		EXPECT_NEAR(static_cast<double>(working.Frames()), static_cast<double>(recording.Frames()),
		    0.02 * static_cast<double>(recording.Frames()))
		    << step;
		for (uint32_t i = 0; i < working.TotalSamples(); i++) {
			ASSERT_GE(working.Samples()[i], -1.0f) << step << " at " << i;
			ASSERT_LE(working.Samples()[i], 1.0f) << step << " at " << i;
		}
		// The working clip owns its samples: the recording can go.
		EXPECT_NE(working.Samples(), recording.Samples());
	}
}

TEST(AudioRecordingPitchTest, PitchUpRaisesTheFrequency)
{
	VD_SoundClip recording;
	AudioRecordingPitchTestSine(recording, 440.0, 44100, 1.0, 0.5f);
	VD_SoundClip working;
	audiorecording::ApplyPitch(recording, 2.0, working);
	ASSERT_TRUE(working.HasSamples());
	// Count upward zero crossings in the steady middle half second.
	int32_t crossings = 0;
	uint32_t from = working.TotalSamples() / 4;
	uint32_t to = from + 22050;
	ASSERT_LT(to, working.TotalSamples());
	for (uint32_t i = from + 1; i < to; i++) {
		if (working.Samples()[i - 1] < 0.0f && working.Samples()[i] >= 0.0f)
			crossings++;
	}
	EXPECT_NEAR(crossings, 440, 25);
}

TEST(AudioRecordingPitchTest, EmptyRecordingGivesEmptyClip)
{
	VD_SoundClip recording;
	recording.fFormat.channels = 1;
	recording.fFormat.samplerate = 44100;
	VD_SoundClip working;
	AudioRecordingPitchTestSine(working, 100.0, 44100, 0.1, 0.5f);
	audiorecording::ApplyPitch(recording, 1.5, working);
	EXPECT_FALSE(working.HasSamples());
	EXPECT_EQ(working.TotalSamples(), 0u);
	EXPECT_EQ(working.Frames(), 0);
}

TEST(AudioRecordingPitchTest, SavePathGetsWavExtension)
{
	struct {
		const char* chosen;
		const char* saved;
	} cases[] = {
	    {"/tmp/voice", "/tmp/voice.wav"},
	    {"/tmp/voice.mp3", "/tmp/voice.wav"},
	    {"/tmp/voice.WAV", "/tmp/voice.WAV"},
	    {"/tmp/voice.Wav", "/tmp/voice.Wav"},
	    {"/tmp/take.one/voice", "/tmp/take.one/voice.wav"},
	    {"/tmp/voice.wav.txt", "/tmp/voice.wav.wav"},
	};
	for (const auto& c : cases)
		EXPECT_EQ(audiorecording::WavSavePath(c.chosen), c.saved) << c.chosen;
}

TEST(AudioRecordingPitchTest, SyncFrameFollowsTheClock)
{
	EXPECT_EQ(audiorecording::SyncFrame(10, 24.0, 24.0, 1.0, true), 34);
	EXPECT_EQ(audiorecording::SyncFrame(10, 24.0, 24.0, 1.0, false), 10);
	EXPECT_EQ(audiorecording::SyncFrame(10, 24.0, 24.0, 0.0, true), 10);
	EXPECT_EQ(audiorecording::SyncFrame(0, 30.0, 24.0, 2.5, true), 75);
}

TEST(AudioRecordingPitchTest, SavedRecordingIsMono16BitAtItsRate)
{
	const std::string folder = testing::TempDir() + "audiorecordingpitch_save";
	std::filesystem::remove_all(folder);
	std::filesystem::create_directories(folder);
	VD_SoundClip recording;
	AudioRecordingPitchTestSine(recording, 440.0, 22050, 0.5, 0.5f);
	std::string written;
	ASSERT_TRUE(audiorecording::SaveRecording(recording, folder + "/voice.mp3", written));
	EXPECT_EQ(written, folder + "/voice.wav");
	EXPECT_FALSE(std::filesystem::exists(folder + "/voice.wav.part"));
	VD_SoundClip back;
	ASSERT_TRUE(back.LoadFromSoundFile(written.c_str()));
	EXPECT_EQ(back.Channels(), 1);
	EXPECT_EQ(back.SampleRate(), 22050);
	EXPECT_EQ(back.fFormat.format, VD_SoundFormat::kWav16);
	EXPECT_EQ(back.Frames(), recording.Frames());
	std::filesystem::remove_all(folder);
}

TEST(AudioRecordingPitchTest, SaveFailsIntoMissingFolderOrWithoutSamples)
{
	VD_SoundClip recording;
	AudioRecordingPitchTestSine(recording, 440.0, 44100, 0.1, 0.5f);
	std::string written;
	const std::string missing = testing::TempDir() + "audiorecordingpitch_missing/sub/voice";
	EXPECT_FALSE(audiorecording::SaveRecording(recording, missing, written));
	EXPECT_EQ(written, missing + ".wav");
	VD_SoundClip empty;
	empty.fFormat.channels = 1;
	empty.fFormat.samplerate = 44100;
	const std::string folder = testing::TempDir() + "audiorecordingpitch_empty";
	std::filesystem::create_directories(folder);
	EXPECT_FALSE(audiorecording::SaveRecording(empty, folder + "/voice.wav", written));
	EXPECT_FALSE(std::filesystem::exists(folder + "/voice.wav"));
	std::filesystem::remove_all(folder);
}
