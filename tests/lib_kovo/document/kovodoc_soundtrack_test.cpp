#include "lib_kovo/document/kovodoc.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/render_test_support.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_media/sounds/vd_soundclip.h"

namespace {

// A constant-level sound made by sox: float samples at the rate, all equal to level.
std::string MakeLevelSound(const TempFolder& folder, const std::string& name, double seconds,
    double level, int32_t channels = 1, int32_t rate = 44100)
{
	const std::string path = folder.Path(name);
	const std::string command = "sox -V0 -r " + std::to_string(rate) + " -c "
	    + std::to_string(channels) + " -n -e float -b 32 '" + path + "' synth "
	    + std::to_string(seconds) + " sine 0 vol 0 dcshift " + std::to_string(level);
	EXPECT_EQ(std::system(command.c_str()), 0) << command;
	return path;
}

AudioLayer* AddSoundLayer(KovoDoc& document, const std::string& path, GroupLayer* group = nullptr)
{
	auto layer = std::make_unique<AudioLayer>();
	AudioLayer* raw = layer.get();
	EXPECT_EQ(raw->SetAudioFile(path.c_str(), false, true), 0) << path;
	if (group != nullptr)
		group->AddLayer(std::move(layer), false);
	else
		document.AddLayer(std::move(layer));
	return raw;
}

struct MixedSound {
	int64_t frames = 0;
	int32_t channels = 0;
	int32_t rate = 0;
	std::vector<float> samples;
	float Left(int64_t frame) const { return samples[size_t(frame) * 2]; }
	float Right(int64_t frame) const { return samples[size_t(frame) * 2 + 1]; }
};

MixedSound ReadMix(const std::string& path)
{
	VD_SoundClip clip(path.c_str());
	MixedSound sound;
	sound.frames = clip.Frames();
	sound.channels = clip.Channels();
	sound.rate = clip.SampleRate();
	for (uint32_t i = 0; clip.HasSamples() && i < clip.TotalSamples(); i++)
		sound.samples.push_back(clip.SampleAt(i));
	return sound;
}

class SoundtrackMixdown : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fFolder.IsValid());
		fDocument.SetFps(24.0f);
	}

	TempFolder fFolder;
	KovoDoc fDocument;
};

} // namespace

TEST_F(SoundtrackMixdown, TheFileIsOneFrameLongerThanTheRange)
{
	AddSoundLayer(fDocument, MakeLevelSound(fFolder, "tone.wav", 2.0, 0.5));
	const std::string out = fFolder.Path("mix.wav");
	ASSERT_TRUE(fDocument.MixdownSoundtrack(out.c_str(), 1, 24, 0, 44100));
	const MixedSound mix = ReadMix(out);
	// 25/24 x 44100 = 45937.5, to the nearest integer upwards.
	EXPECT_EQ(mix.frames, 45938);
	EXPECT_EQ(mix.channels, 2);
	EXPECT_EQ(mix.rate, 44100);
	// A mono clip is heard equally on both sides once it plays.
	EXPECT_NEAR(mix.Left(20000), 0.5f, 1e-3f);
	EXPECT_NEAR(mix.Right(20000), 0.5f, 1e-3f);
}

TEST_F(SoundtrackMixdown, PanOneHalvesTheLeftChannel)
{
	AudioLayer* layer = AddSoundLayer(fDocument, MakeLevelSound(fFolder, "tone.wav", 2.0, 0.5));
	layer->SetSpatialPositioning(true);
	layer->fTranslation.SetValue(0, VD_Vector3(1.0f, 0.0f, 0.0f));
	fDocument.Refresh(1, false, true);
	ASSERT_NEAR(layer->GetStereoPosition(10), 1.0f, 1e-4f);
	const std::string out = fFolder.Path("mix.wav");
	ASSERT_TRUE(fDocument.MixdownSoundtrack(out.c_str(), 1, 24, 0, 44100));
	const MixedSound mix = ReadMix(out);
	EXPECT_NEAR(mix.Left(20000), 0.25f, 1e-3f);
	EXPECT_NEAR(mix.Right(20000), 0.5f, 1e-3f);
}

TEST_F(SoundtrackMixdown, TwoFullScaleSourcesMixToFullScaleAndNoFurther)
{
	const std::string full = MakeLevelSound(fFolder, "full.wav", 2.0, 1.0);
	AddSoundLayer(fDocument, full);
	AddSoundLayer(fDocument, full);
	const std::string out = fFolder.Path("mix.wav");
	ASSERT_TRUE(fDocument.MixdownSoundtrack(out.c_str(), 1, 24, 0, 44100));
	const MixedSound mix = ReadMix(out);
	float loudest = 0.0f;
	for (float sample : mix.samples)
		loudest = std::max(loudest, std::fabs(sample));
	EXPECT_NEAR(mix.Left(20000), 1.0f, 1e-3f);
	EXPECT_LE(loudest, 1.0f);
}

TEST_F(SoundtrackMixdown, SoundsThatAreNotHeardLeaveSilence)
{
	const std::string tone = MakeLevelSound(fFolder, "tone.wav", 2.0, 0.5);
	AudioLayer* hidden = AddSoundLayer(fDocument, tone);
	hidden->SetVisible(false);
	auto group = std::make_unique<GroupLayer>();
	group->SetVisible(false);
	GroupLayer* rawGroup = group.get();
	fDocument.AddLayer(std::move(group));
	AddSoundLayer(fDocument, tone, rawGroup);
	AudioLayer* muted = AddSoundLayer(fDocument, tone);
	muted->fAudioLevel.SetValue(0, 0.0f);

	const std::string out = fFolder.Path("mix.wav");
	ASSERT_TRUE(fDocument.MixdownSoundtrack(out.c_str(), 1, 24, 0, 44100));
	const MixedSound mix = ReadMix(out);
	ASSERT_EQ(mix.frames, 45938);
	for (float sample : mix.samples)
		ASSERT_EQ(sample, 0.0f);
}

TEST_F(SoundtrackMixdown, ASoundThatStartsLaterIsSilentUntilThen)
{
	AudioLayer* layer = AddSoundLayer(fDocument, MakeLevelSound(fFolder, "tone.wav", 2.0, 0.5));
	// Twelve frames later: half a second.
	layer->SetTimingOffset(-12);
	const std::string out = fFolder.Path("mix.wav");
	ASSERT_TRUE(fDocument.MixdownSoundtrack(out.c_str(), 1, 48, 0, 44100));
	const MixedSound mix = ReadMix(out);
	EXPECT_EQ(mix.Left(11025), 0.0f);
	EXPECT_EQ(mix.Left(22000 - 2000), 0.0f);
	EXPECT_NEAR(mix.Left(44100), 0.5f, 1e-3f);
}

TEST_F(SoundtrackMixdown, FailuresAnswerFalseAndKeepTheOldFile)
{
	const std::string out = fFolder.Path("old.wav");
	{
		std::ofstream old(out, std::ios::binary);
		old << "old contents";
	}
	// No audio layers.
	EXPECT_FALSE(fDocument.MixdownSoundtrack(out.c_str(), 1, 24, 0, 44100));
	EXPECT_EQ(ReadFileText(out), "old contents");
	EXPECT_TRUE(fDocument.SoundtrackTempWav(1, 24).IsEmpty());

	AddSoundLayer(fDocument, MakeLevelSound(fFolder, "tone.wav", 1.0, 0.5));
	// An empty range: the length is one frame or less.
	EXPECT_FALSE(fDocument.MixdownSoundtrack(out.c_str(), 10, 8, 0, 44100));
	EXPECT_EQ(ReadFileText(out), "old contents");
	// A path that cannot be written.
	const std::string unwritable = fFolder.Path("missing/folder/mix.wav");
	EXPECT_FALSE(fDocument.MixdownSoundtrack(unwritable.c_str(), 1, 24, 0, 44100));
	EXPECT_FALSE(std::filesystem::exists(unwritable));
	// A format libsndfile refuses for two channels leaves the old file and no part file.
	EXPECT_FALSE(fDocument.MixdownSoundtrack(out.c_str(), 1, 24, 0x7fff0000, 44100));
	EXPECT_EQ(ReadFileText(out), "old contents");
	EXPECT_EQ(fFolder.Names(), (std::vector<std::string> {"old.wav", "tone.wav"}));

	ASSERT_TRUE(fDocument.MixdownSoundtrack(out.c_str(), 1, 24, 0, 44100));
	EXPECT_EQ(ReadMix(out).frames, 45938);
	EXPECT_EQ(fFolder.Names(), (std::vector<std::string> {"old.wav", "tone.wav"}));
}

TEST_F(SoundtrackMixdown, TheTemporaryWavIsAFreshPrivateFile)
{
	AddSoundLayer(fDocument, MakeLevelSound(fFolder, "tone.wav", 1.0, 0.5));
	const VD_Path first = fDocument.SoundtrackTempWav(1, 24);
	const VD_Path second = fDocument.SoundtrackTempWav(1, 24);
	ASSERT_FALSE(first.IsEmpty());
	ASSERT_FALSE(second.IsEmpty());
	EXPECT_NE(std::string(first.Buffer()), std::string(second.Buffer()));
	EXPECT_EQ(std::string(first.ParentFolder().Buffer()), std::string(GetTempFolder().Buffer()));
	EXPECT_EQ(std::string(first.Extension().Buffer()), "wav");
	// Not the counter-numbered names of the shared temporary file maker.
	EXPECT_EQ(std::string(first.FileName().Buffer()).find("vd_temp_"), std::string::npos);
	EXPECT_EQ(ReadMix(first.Buffer()).frames, 45938);
	// The run's folder is the user's alone.
	const auto permissions = std::filesystem::status(GetTempFolder().Buffer()).permissions();
	EXPECT_EQ(permissions & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
	    std::filesystem::perms::none);
	EXPECT_TRUE(first.Delete());
	EXPECT_TRUE(second.Delete());
}

namespace {

// A sine made by sox, float samples.
std::string MakeSineSound(const TempFolder& folder, const std::string& name, double seconds,
    int32_t frequency, int32_t channels, int32_t rate)
{
	const std::string path = folder.Path(name);
	const std::string command = "sox -V0 -r " + std::to_string(rate) + " -c "
	    + std::to_string(channels) + " -n -e float -b 32 '" + path + "' synth "
	    + std::to_string(seconds) + " sine " + std::to_string(frequency) + " vol 0.6";
	EXPECT_EQ(std::system(command.c_str()), 0) << command;
	return path;
}

// libsndfile's WAV of 32-bit float samples: the mix exactly as computed.
constexpr int32_t kSoundtrackFloatWav = 0x010000 | 0x0006;

// FNV-1a over the samples' bit patterns.
uint64_t SoundtrackSampleHash(const std::vector<float>& samples)
{
	uint64_t hash = 14695981039346656037ull;
	for (float sample : samples) {
		uint32_t bits = 0;
		std::memcpy(&bits, &sample, sizeof bits);
		for (int32_t shift = 0; shift < 32; shift += 8) {
			hash ^= (bits >> shift) & 0xffu;
			hash *= 1099511628211ull;
		}
	}
	return hash;
}

} // namespace

// Several tracks of other channel counts, a level key, a pan key and a later start, over a range
// many mixing blocks long: the samples are the ones the mix makes whole in memory, each frame's
// level, pan and time taken from the first sample of the frame's time. (The sounds are at the
// output rate: the samples of a conversion may differ in their last bits between processors.)
TEST_F(SoundtrackMixdown, ALongMixKeepsTheSamplesOfTheWholeInMemoryMix)
{
	AudioLayer* low
	    = AddSoundLayer(fDocument, MakeSineSound(fFolder, "low.wav", 3.0, 220, 1, 44100));
	AudioLayer* high
	    = AddSoundLayer(fDocument, MakeSineSound(fFolder, "high.wav", 2.5, 660, 2, 44100));
	AudioLayer* late
	    = AddSoundLayer(fDocument, MakeSineSound(fFolder, "late.wav", 1.0, 440, 1, 44100));
	low->fAudioLevel.SetValue(0, 1.0f);
	low->fAudioLevel.SetValue(20, 0.25f);
	high->SetSpatialPositioning(true);
	high->fTranslation.SetValue(0, VD_Vector3(0.0f, 0.0f, 0.0f));
	high->fTranslation.SetValue(40, VD_Vector3(-1.0f, 0.0f, 0.0f));
	late->SetTimingOffset(-30);
	fDocument.Refresh(1, false, true);

	const std::string out = fFolder.Path("mix.wav");
	ASSERT_TRUE(fDocument.MixdownSoundtrack(out.c_str(), 1, 72, kSoundtrackFloatWav, 44100));
	const MixedSound mix = ReadMix(out);
	// 73/24 x 44100 sample frames.
	ASSERT_EQ(mix.frames, 134138);
	EXPECT_EQ(SoundtrackSampleHash(mix.samples), 7932053561561696502ull);
}

// A sound at another rate is mixed as the clip's band-limited conversion to the output rate,
// sample for sample from the range's start, mono on both sides; stepping through its samples
// gave each 22,050 Hz sample twice.
TEST_F(SoundtrackMixdown, ASoundAtAnotherRateMixesAsItsConversion)
{
	for (const int32_t channels : {1, 2}) {
		for (const int32_t rate : {22050, 48000}) {
			SCOPED_TRACE(testing::Message() << rate << " Hz, " << channels << " channels");
			KovoDoc document;
			document.SetFps(24.0f);
			const std::string name
			    = "sine" + std::to_string(rate) + "_" + std::to_string(channels) + ".wav";
			AudioLayer* layer
			    = AddSoundLayer(document, MakeSineSound(fFolder, name, 2.0, 3000, channels, rate));
			document.Refresh(1, false, true);
			const std::string out = fFolder.Path("mix.wav");
			ASSERT_TRUE(document.MixdownSoundtrack(out.c_str(), 1, 24, kSoundtrackFloatWav, 44100));
			const MixedSound mix = ReadMix(out);
			ASSERT_EQ(mix.frames, 45938);
			const VD_SoundClip* converted = layer->SoundClip()->AtRate(44100);
			ASSERT_NE(converted, nullptr);
			ASSERT_EQ(converted->SampleRate(), 44100);
			ASSERT_GE(converted->Frames(), mix.frames);
			for (int64_t f = 0; f < mix.frames; f++) {
				const float* frame = converted->Samples() + f * channels;
				ASSERT_FLOAT_EQ(mix.Left(f), frame[0]) << f;
				ASSERT_FLOAT_EQ(mix.Right(f), frame[channels - 1]) << f;
			}
		}
	}
}

namespace {

// A 16-bit stereo WAV at 44,100 Hz whose sample n holds n % 20000 - 10000 on both sides: each
// value names the position it came from.
std::string MakeRampSound(const TempFolder& folder, const std::string& name, int32_t frames)
{
	const std::string path = folder.Path(name);
	std::ofstream out(path, std::ios::binary);
	const auto put = [&out](uint32_t value, int bytes) {
		for (int i = 0; i < bytes; i++)
			out.put(char((value >> (8 * i)) & 0xFF));
	};
	const uint32_t dataBytes = uint32_t(frames) * 4;
	out.write("RIFF", 4);
	put(36 + dataBytes, 4);
	out.write("WAVEfmt ", 8);
	put(16, 4);
	put(1, 2);
	put(2, 2);
	put(44100, 4);
	put(44100 * 4, 4);
	put(4, 2);
	put(16, 2);
	out.write("data", 4);
	put(dataBytes, 4);
	for (int32_t n = 0; n < frames; n++) {
		const auto value = uint16_t(int16_t(n % 20000 - 10000));
		put(value, 2);
		put(value, 2);
	}
	return path;
}

float RampAt(int64_t position)
{
	return float(position % 20000 - 10000) / 32768.0f;
}

} // namespace

// The mix of a range starts with the sound of the range's first frame and runs on sample after
// sample: no piece of the frame before, no gap, no repeat, at any rate.
TEST_F(SoundtrackMixdown, TheMixPlaysTheSoundOfItsFramesWithoutABreak)
{
	AddSoundLayer(fDocument, MakeRampSound(fFolder, "ramp.wav", 3 * 44100));
	struct Case {
		float fps;
		int32_t first;
		int32_t last;
	};
	const Case cases[] = {{24.0f, 1, 12}, {24.0f, 13, 24}, {25.0f, 6, 30}, {30.0f, 11, 20}};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(c.fps) + " fps from frame " + std::to_string(c.first));
		fDocument.SetFps(c.fps);
		const std::string out = fFolder.Path("mix.wav");
		ASSERT_TRUE(
		    fDocument.MixdownSoundtrack(out.c_str(), c.first, c.last, kSoundtrackFloatWav, 44100));
		const MixedSound mix = ReadMix(out);
		const int64_t start = std::llround(double(c.first - 1) / c.fps * 44100.0);
		ASSERT_EQ(mix.frames, std::llround(double(c.last - c.first + 2) / c.fps * 44100.0));
		int64_t wrong = 0;
		int64_t firstWrong = -1;
		for (int64_t k = 0; k < mix.frames; k++) {
			if (mix.Left(k) != RampAt(start + k) || mix.Right(k) != RampAt(start + k)) {
				if (firstWrong < 0)
					firstWrong = k;
				wrong++;
			}
		}
		EXPECT_EQ(wrong, 0) << "first at " << firstWrong;
	}
}

// A level keyed on a frame holds from the first sample of that frame's time to the last.
TEST_F(SoundtrackMixdown, ALevelChangesAtItsFramesTime)
{
	AudioLayer* layer = AddSoundLayer(fDocument, MakeLevelSound(fFolder, "tone.wav", 1.0, 0.5));
	layer->fAudioLevel.SetValue(1, 1.0f);
	layer->fAudioLevel.SetValue(2, 0.25f);
	layer->fAudioLevel.SetValue(3, 0.25f);
	const std::string out = fFolder.Path("mix.wav");
	ASSERT_TRUE(fDocument.MixdownSoundtrack(out.c_str(), 1, 3, kSoundtrackFloatWav, 44100));
	const MixedSound mix = ReadMix(out);
	// Frame 2 starts 1837.5 samples in.
	for (int64_t k : {int64_t(0), int64_t(918), int64_t(919), int64_t(1837)})
		EXPECT_NEAR(mix.Left(k), 0.5f, 1e-4f) << k;
	for (int64_t k : {int64_t(1838), int64_t(2757), int64_t(3674)})
		EXPECT_NEAR(mix.Left(k), 0.125f, 1e-4f) << k;
}
