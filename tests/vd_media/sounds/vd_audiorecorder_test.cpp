#include "vd_media/sounds/vd_audiorecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "vd_media/media/media_temp_dir.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_media/sounds/vd_audiosettings.h"
#include "vd_media/sounds/vd_audiosystem.h"
#include "vd_media/sounds/vd_soundclip.h"

namespace {

// Sample i of a capture is i mod 1000 / 1000, so any stretch can be checked.
float RampSample(uint64_t i)
{
	return float(i % 1000) / 1000;
}

void Feed(VD_AudioRecorder& recorder, uint64_t first, uint32_t frames)
{
	std::vector<float> input(frames);
	for (uint32_t i = 0; i < frames; i++)
		input[i] = RampSample(first + i);
	recorder.RecordCallback(input.data(), frames);
}

TEST(AudioRecorderTest, BufferHoldsTheWholeAllowedLengthFromTheStart)
{
	VD_AudioRecorder recorder(VD_AudioRecorder::Input::Caller, 48000);
	EXPECT_EQ(recorder.SampleRate(), 48000);
	EXPECT_EQ(recorder.Capacity(), 15360000u);
	EXPECT_FALSE(recorder.IsCapturing());
	EXPECT_TRUE(recorder.StartCapture());
	EXPECT_TRUE(recorder.IsCapturing());

	// Every chunk starts on a multiple of the ramp's period, so one chunk serves them all.
	constexpr uint32_t kChunk = 480000;
	std::vector<float> chunk(kChunk);
	for (uint32_t i = 0; i < kChunk; i++)
		chunk[i] = RampSample(i);
	for (uint64_t fed = 0; fed < 15360000u + kChunk; fed += kChunk)
		recorder.RecordCallback(chunk.data(), kChunk);
	EXPECT_TRUE(recorder.IsBufferFull());
	EXPECT_FLOAT_EQ(recorder.RecordedSeconds(), 320.0f);

	const VD_SoundClip* clip = recorder.TakeClip();
	ASSERT_NE(clip, nullptr);
	EXPECT_EQ(clip->TotalSamples(), 15360000u);
	EXPECT_EQ(clip->Frames(), 15360000);
	EXPECT_EQ(clip->fLoadedFrames, 15360000);
	EXPECT_EQ(clip->SampleRate(), 48000);
	EXPECT_EQ(clip->Channels(), 1);
	for (uint64_t i : {uint64_t(0), uint64_t(479999), uint64_t(480000), uint64_t(15359999)})
		EXPECT_FLOAT_EQ(clip->SampleAt(i), RampSample(i)) << i;
}

TEST(AudioRecorderTest, CapturesOnlyWhileCapturing)
{
	VD_AudioRecorder recorder(VD_AudioRecorder::Input::Caller, 44100);
	Feed(recorder, 0, 100);
	EXPECT_EQ(recorder.TakeClip()->TotalSamples(), 0u);

	ASSERT_TRUE(recorder.StartCapture());
	recorder.RecordCallback(nullptr, 100);
	Feed(recorder, 0, 0);
	Feed(recorder, 0, 4410);
	EXPECT_FLOAT_EQ(recorder.RecordedSeconds(), 0.1f);
	// The clip follows the capture each time it is taken.
	EXPECT_EQ(recorder.TakeClip()->TotalSamples(), 4410u);
	Feed(recorder, 4410, 4410);
	const VD_SoundClip* clip = recorder.TakeClip();
	EXPECT_EQ(clip->TotalSamples(), 8820u);
	EXPECT_NEAR(clip->Duration(), 0.2, 1e-9);
	EXPECT_FLOAT_EQ(clip->SampleAt(8819), RampSample(8819));

	recorder.StopCapture();
	EXPECT_FALSE(recorder.IsCapturing());
	EXPECT_EQ(recorder.RecordedSeconds(), 0);
	Feed(recorder, 0, 100);
	EXPECT_EQ(recorder.TakeClip()->TotalSamples(), 8820u);
	EXPECT_FALSE(recorder.IsBufferFull());
}

TEST(AudioRecorderTest, StartingAgainEmptiesTheRecording)
{
	VD_AudioRecorder recorder(VD_AudioRecorder::Input::Caller, 8000);
	ASSERT_TRUE(recorder.StartCapture());
	Feed(recorder, 0, 8000 * VD_AudioRecorder::kMaxSeconds + 1);
	EXPECT_TRUE(recorder.IsBufferFull());
	recorder.StopCapture();

	ASSERT_TRUE(recorder.StartCapture());
	EXPECT_FALSE(recorder.IsBufferFull());
	EXPECT_EQ(recorder.TakeClip()->TotalSamples(), 0u);
	Feed(recorder, 500, 3);
	const VD_SoundClip* clip = recorder.TakeClip();
	ASSERT_EQ(clip->TotalSamples(), 3u);
	EXPECT_FLOAT_EQ(clip->SampleAt(0), RampSample(500));
}

TEST(AudioRecorderTest, RecordingSavesAsWav)
{
	MediaTempDir dir;
	VD_AudioRecorder recorder(VD_AudioRecorder::Input::Caller, 48000);
	ASSERT_TRUE(recorder.StartCapture());
	Feed(recorder, 0, 4800);
	recorder.StopCapture();
	const std::string path = dir.File("take.wav");
	ASSERT_TRUE(recorder.TakeClip()->SaveWav(path.c_str(), false));

	VD_SoundClip loaded(path.c_str());
	ASSERT_TRUE(loaded.HasSamples());
	EXPECT_EQ(loaded.Frames(), 4800);
	EXPECT_EQ(loaded.SampleRate(), 48000);
	EXPECT_EQ(loaded.Channels(), 1);
	EXPECT_NEAR(loaded.SampleAt(999), RampSample(999), 1e-4);
}

class AudioRecorderDeviceTest : public testing::Test {
protected:
	void TearDown() override
	{
		RecordingInputDevice = -1;
		ShutdownAudio();
	}
};

TEST_F(AudioRecorderDeviceTest, WithoutAudioCaptureFailsCleanly)
{
	ShutdownAudio();
	RecordingInputDevice = 3;
	VD_AudioRecorder recorder;
	EXPECT_EQ(recorder.Device(), 3);
	EXPECT_EQ(recorder.SampleRate(), VD_AudioRecorder::kFallbackRate);
	VD_Error* error = nullptr;
	EXPECT_FALSE(recorder.StartCapture(&error));
	ASSERT_NE(error, nullptr);
	EXPECT_STREQ(error->fMessage->Buffer(), "Audio input is not available.");
	delete error;
	EXPECT_FALSE(recorder.IsCapturing());
	recorder.StopCapture();
}

TEST_F(AudioRecorderDeviceTest, AbsentChosenDeviceIsNamedInTheError)
{
	if (!InitAudio())
		GTEST_SKIP() << "PortAudio did not initialise";
	RecordingInputDevice = 12345;
	VD_AudioRecorder recorder;
	// The chosen device, not the default input, is the one opened.
	EXPECT_EQ(recorder.Device(), 12345);
	EXPECT_EQ(recorder.SampleRate(), VD_AudioRecorder::kFallbackRate);
	VD_Error* error = nullptr;
	EXPECT_FALSE(recorder.OpenStream(&error));
	ASSERT_NE(error, nullptr);
	EXPECT_STREQ(error->fMessage->Buffer(), "The audio input device 12345 is not available.");
	delete error;
	EXPECT_FALSE(recorder.StartCapture());
	EXPECT_FALSE(recorder.IsCapturing());
}

} // namespace
