#include "lib_kovo/audio/audiolayer.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/layer_io_test_util.h"
#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/layerfactory.h"
#include "lib_kovo/console_capture.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_media/media/media_temp_dir.h"
#include "vd_media/media/movie_test_util.h"
#include "vd_media/sounds/vd_soundclip.h"

namespace {

constexpr float kAudioSecondsPerFrame = 1.0f / 24.0f;

// A 2 s sine through sox, the way an animator's recording arrives.
std::string AudioTestSineWav(const MediaTempDir& dir, const char* name)
{
	const std::string path = dir.File(name);
	EXPECT_TRUE(RunTool(
	    {"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", path, "synth", "2", "sine", "440"}));
	return path;
}

// An audio layer owned by a 24 fps document.
struct AudioTestDoc {
	AudioTestDoc()
	{
		auto owned = std::make_unique<AudioLayer>();
		layer = owned.get();
		doc.AddLayer(std::move(owned));
	}
	KovoDoc doc;
	AudioLayer* layer = nullptr;
};

TEST(AudioLayerTest, FactoryMakesBothKindsWithTheirDefaults)
{
	std::unique_ptr<KovoLayer> audio = CreateLayerByType(LT_AUDIO);
	std::unique_ptr<KovoLayer> named = CreateLayerByClassName("AudioLayer");
	std::unique_ptr<KovoLayer> image = CreateLayerByType(LT_IMAGE);
	std::unique_ptr<KovoLayer> imageNamed = CreateLayerByClassName("ImageLayer");
	ASSERT_NE(named, nullptr);
	ASSERT_NE(imageNamed, nullptr);
	EXPECT_STREQ(audio->ClassName(), "AudioLayer");
	EXPECT_STREQ(named->ClassName(), "AudioLayer");
	EXPECT_EQ(named->LayerType(), 9);
	EXPECT_STREQ(image->ClassName(), "ImageLayer");
	EXPECT_STREQ(imageNamed->ClassName(), "ImageLayer");
	EXPECT_EQ(imageNamed->LayerType(), 2);
	EXPECT_TRUE(image->IsKindOf("AudioLayer"));

	AudioTestDoc fixture;
	AudioLayer& layer = *fixture.layer;
	EXPECT_EQ(layer.LayerDuration(), -1);
	EXPECT_FLOAT_EQ(layer.MaxAmplitude(), 1.0f);
	EXPECT_FLOAT_EQ(layer.GetAudioLevel(1), 1.0f);
	EXPECT_FLOAT_EQ(layer.GetStereoPosition(1), 0.0f);
	EXPECT_FALSE(layer.IsSilent());
	EXPECT_EQ(layer.SoundClip(), nullptr);
	EXPECT_FLOAT_EQ(layer.AudioPlaybackRate(), 1.0f);

	auto& imageLayer = static_cast<ImageLayer&>(*image);
	EXPECT_EQ(imageLayer.LayerParentBone(), -3);
	EXPECT_FLOAT_EQ(imageLayer.AudioPlaybackRate(), 1.0f);
	EXPECT_FALSE(imageLayer.IsMovieLayer());
	EXPECT_FLOAT_EQ(imageLayer.MovieFps(), 0.0f);
	EXPECT_EQ(imageLayer.MovieDuration(), 0);
	EXPECT_FALSE(imageLayer.SpatialPositioning());
}

TEST(AudioLayerTest, SetAudioFileAnswersByWhatThePathNames)
{
	MediaTempDir dir;
	const std::string sine = AudioTestSineWav(dir, "sine.wav");
	dir.Write("notes.txt", "not a sound at all\n");
	std::filesystem::create_directory(dir.File("folder"));
	struct Case {
		std::string path;
		int32_t result;
		int32_t duration;
	};
	const Case cases[] = {
	    {"", -6, -1},
	    {"C:", -6, -1},
	    {"relative/sine.wav", -6, -1},
	    {dir.File("folder"), -6, -1},
	    {dir.File("missing.wav"), -6, -1},
	    {dir.File("notes.txt"), -5, -1},
	    {sine, 0, 49},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.path);
		AudioTestDoc fixture;
		EXPECT_EQ(fixture.layer->SetAudioFile(c.path.c_str(), false, true), c.result);
		EXPECT_EQ(fixture.layer->SoundClip() != nullptr, c.result == 0);
		EXPECT_EQ(fixture.layer->LayerDuration(), c.duration);
		// A path that did not load stays set so that the file can be found later.
		EXPECT_STREQ(fixture.layer->AudioFile().Buffer(), c.path.c_str());
	}
}

TEST(AudioLayerTest, SettingASoundTellsTheMixerAndTheDocument)
{
	class Recorder : public VD_Handler {
	public:
		void HandleMessage(VD_Message* message) override { fCodes.push_back(message->fWhat); }
		std::vector<int32_t> fCodes;
	} recorder;
	RecordMainThread();
	VD_NotificationCenter::Get()->AddObserver(&recorder, AudioLayer::kSoundChangedNotification);
	VD_NotificationCenter::Get()->AddObserver(&recorder, KovoDoc::kFilePathChangedNotification);

	MediaTempDir dir;
	const std::string sine = AudioTestSineWav(dir, "sine.wav");
	AudioTestDoc fixture;
	EXPECT_EQ(fixture.layer->SetAudioFile(sine.c_str(), false, false), 0);
	EXPECT_EQ(recorder.fCodes,
	    (std::vector<int32_t> {
	        AudioLayer::kSoundChangedNotification, KovoDoc::kFilePathChangedNotification}));
	recorder.fCodes.clear();
	// Quiet loads (the readers) tell nobody but the document of a moved path.
	EXPECT_EQ(fixture.layer->SetAudioFile(sine.c_str(), false, true), 0);
	EXPECT_TRUE(recorder.fCodes.empty());
	VD_NotificationCenter::Get()->RemoveObserver(&recorder);
}

TEST(AudioLayerTest, FrameToAudioTimeFollowsTheJumpChannel)
{
	struct Key {
		int32_t frame;
		float value;
		int32_t mode;
		float val1;
		float val2;
	};
	struct Case {
		const char* name;
		std::vector<Key> keys;
		std::vector<std::pair<int32_t, float>> framesToFrames;
	};
	const Case cases[] = {
	    {"no keys", {}, {{1, 0.0f}, {25, 24.0f}, {0, -1.0f}}},
	    {"jump at 50 to 10", {{50, 10.0f, INTERP_LINEAR, 0, 0}},
	        {{49, 48.0f}, {50, 10.0f}, {60, 20.0f}}},
	    {"key at frame 0", {{0, 10.0f, INTERP_LINEAR, 0, 0}}, {{1, 0.0f}, {25, 24.0f}}},
	    {"key at 1 with 0", {{1, 0.0f, INTERP_LINEAR, 0, 0}}, {{1, 0.0f}, {25, 24.0f}}},
	    // From frame 10 media frame 0 plays; past the cycle key at 20 the range 10 to 20 repeats.
	    {"absolute cycle", {{10, 0.0f, INTERP_LINEAR, 0, 0}, {20, 0.0f, INTERP_CYCLE, 0, 10.0f}},
	        {{15, 5.0f}, {25, 5.0f}, {30, 0.0f}, {33, 3.0f}}},
	    {"relative cycle", {{10, 0.0f, INTERP_LINEAR, 0, 0}, {20, 0.0f, INTERP_CYCLE, 5.0f, -1.0f}},
	        {{15, 5.0f}, {22, 7.0f}, {25, 5.0f}}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		AudioTestDoc fixture;
		AudioLayer& layer = *fixture.layer;
		for (const Key& key : c.keys) {
			layer.fJumpToFrame.SetValue(key.frame, key.value);
			layer.fJumpToFrame.SetKeyInterp(key.frame, key.mode, key.val1, key.val2);
		}
		for (const auto& [frame, mediaFrame] : c.framesToFrames) {
			SCOPED_TRACE(frame);
			EXPECT_NEAR(layer.FrameToAudioTime(frame, kAudioSecondsPerFrame),
			    mediaFrame * kAudioSecondsPerFrame, 1e-6);
		}
	}
}

TEST(AudioLayerTest, LevelIsZeroWhereNegativeOrHidden)
{
	AudioTestDoc fixture;
	AudioLayer& layer = *fixture.layer;
	layer.fAudioLevel.SetValue(10, -0.5f);
	layer.fAudioLevel.SetKeyInterp(10, INTERP_STEP, 0, 0);
	EXPECT_FLOAT_EQ(layer.GetAudioLevel(10), 0.0f);
	layer.fAudioLevel.SetValue(20, 0.75f);
	EXPECT_FLOAT_EQ(layer.GetAudioLevel(20), 0.75f);

	layer.fVisibility.SetValue(20, false);
	EXPECT_FLOAT_EQ(layer.GetAudioLevel(20), 0.0f);
	layer.fVisibility.SetValue(20, true);
	layer.SetVisible(false);
	EXPECT_FLOAT_EQ(layer.GetAudioLevel(20), 0.0f);
}

TEST(AudioLayerTest, SilenceAndLevelsOfAClip)
{
	MediaTempDir dir;
	const std::string silent = dir.File("silent.wav");
	ASSERT_TRUE(WriteWav16(silent, 1, 8000, std::vector<int16_t>(16000, 0)));
	AudioTestDoc fixture;
	AudioLayer& layer = *fixture.layer;
	ASSERT_EQ(layer.SetAudioFile(silent.c_str(), false, true), 0);
	EXPECT_FLOAT_EQ(layer.MaxAmplitude(), 1e-4f);
	EXPECT_FLOAT_EQ(layer.GetMaxAmplitude(0.0f, 1.0f), 0.0f);

	const std::string sine = AudioTestSineWav(dir, "sine.wav");
	ASSERT_EQ(layer.SetAudioFile(sine.c_str(), false, true), 0);
	// A steady sine: every frame-long window is as loud as any other, and peak, RMS and mean
	// level keep their ratios (1, 1/sqrt 2, 2/pi).
	const float peak = layer.GetMaxAmplitude(0.5f, 0.5f);
	EXPECT_GT(peak, 0.3f);
	EXPECT_NEAR(layer.MaxAmplitude(), layer.GetRMSAmplitude(0.5f, 0.5f), 0.01f);
	EXPECT_NEAR(layer.GetRMSAmplitude(0.5f, 0.5f), peak / std::sqrt(2.0f), 0.01f);
	EXPECT_NEAR(layer.GetAmplitude(0.5f, 0.5f), peak * 2.0f / 3.14159265f, 0.01f);

	layer.fAudioLevel.SetValue(0, 0.0f);
	EXPECT_TRUE(layer.IsSilent());
}

TEST(AudioLayerTest, StereoPositionFollowsTheLayerWhenAsked)
{
	AudioTestDoc fixture;
	AudioLayer& layer = *fixture.layer;
	layer.fTranslation.SetValue(0, VD_Vector3(0.8f, 0.0f, 0.0f));
	EXPECT_FLOAT_EQ(layer.GetStereoPosition(1), 0.0f);
	layer.SetSpatialPositioning(true);
	EXPECT_GT(layer.GetStereoPosition(1), 0.1f);
}

TEST(AudioLayerTest, ChannelListInsertsTheTwoAudioRows)
{
	AudioLayer layer;
	KovoLayer plain;
	ASSERT_EQ(layer.CountChannels(), 34);
	KovoLayerChannel record;
	layer.GetChannelInfo(2, record, false);
	EXPECT_EQ(record.channelID, 10119);
	EXPECT_TRUE(record.graphable);
	layer.GetChannelInfo(3, record, false);
	EXPECT_EQ(record.channelID, 10120);
	EXPECT_FALSE(record.graphable);
	EXPECT_EQ(layer.Channel(2, 0, nullptr, false), &layer.fAudioLevel);
	EXPECT_EQ(layer.Channel(3, 0, nullptr, false), &layer.fJumpToFrame);
	EXPECT_EQ(layer.Channel(1, 0, nullptr, false), &layer.fTimelineMarkers);
	EXPECT_EQ(layer.Channel(4, 0, nullptr, false), &layer.fTranslation);
	for (int32_t i = 4; i < 34; i++) {
		KovoLayerChannel base;
		layer.GetChannelInfo(i, record, false);
		plain.GetChannelInfo(i - 2, base, false);
		EXPECT_EQ(record.channelID, base.channelID) << i;
	}
}

TEST(AudioLayerTest, JsonRoundTripAndRequiredMembers)
{
	MediaTempDir dir;
	const std::string sine = AudioTestSineWav(dir, "sine.wav");
	AudioLayer layer;
	ASSERT_EQ(layer.SetAudioFile(sine.c_str(), false, true), 0);
	layer.SetSpatialPositioning(true);
	layer.SetAudioText("say \"hello\"");
	layer.fAudioLevel.SetValue(12, 0.25f);
	layer.fJumpToFrame.SetValue(30, 4.0f);

	const std::string json = JsonOf(layer);
	std::unique_ptr<KovoLayer> read = LayerFromJson(json);
	ASSERT_NE(read, nullptr);
	auto& copy = static_cast<AudioLayer&>(*read);
	EXPECT_STREQ(copy.AudioFile().Buffer(), sine.c_str());
	EXPECT_NE(copy.SoundClip(), nullptr);
	EXPECT_TRUE(copy.SpatialPositioning());
	EXPECT_STREQ(copy.AudioText(), "say hello");
	EXPECT_FLOAT_EQ(copy.fAudioLevel.GetValue(12), 0.25f);
	EXPECT_FLOAT_EQ(copy.fJumpToFrame.GetValue(30), 4.0f);

	const std::string key = "\"spatial_positioning\":true,";
	ASSERT_TRUE(Has(json, key.c_str()));
	std::string without = json;
	without.erase(without.find(key), key.size());
	try {
		(void)LayerFromJson(without);
		ADD_FAILURE() << "read without spatial_positioning";
	} catch (const VD_DocumentReader::MissingParameter& error) {
		EXPECT_STREQ(error.Name(), "spatial_positioning");
	}

	// Image layers with a sound write the same audio block and take its members as optional.
	ImageLayer image;
	image.SetSpatialPositioning(true);
	(void)image.SetAudioFile(sine.c_str(), false, true);
	std::string imageJson = JsonOf(image);
	ASSERT_TRUE(Has(imageJson, key.c_str()));
	imageJson.erase(imageJson.find(key), key.size());
	std::unique_ptr<KovoLayer> imageRead = LayerFromJson(imageJson);
	ASSERT_NE(imageRead, nullptr);
	EXPECT_STREQ(imageRead->ClassName(), "ImageLayer");
	EXPECT_FALSE(static_cast<ImageLayer&>(*imageRead).SpatialPositioning());
}

TEST(AudioLayerTest, LegacyRoundTripAndErrorTexts)
{
	AudioLayer layer;
	layer.SetSpatialPositioning(true);
	layer.SetAudioText("back\\slash");
	layer.fAudioLevel.SetValue(5, 0.5f);
	layer.fJumpToFrame.SetValue(9, 2.0f);
	const std::string text = LegacyOf(layer);
	EXPECT_TRUE(Has(text, "### audio layer values\n"));

	AudioLayer copy;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(copy, text, error)) << error;
	EXPECT_TRUE(copy.SpatialPositioning());
	EXPECT_STREQ(copy.AudioText(), "back\\slash");
	EXPECT_FLOAT_EQ(copy.fAudioLevel.GetValue(5), 0.5f);
	EXPECT_FLOAT_EQ(copy.fJumpToFrame.GetValue(9), 2.0f);

	AudioLayer fresh;
	EXPECT_TRUE(ReadLegacyText(fresh, "{\n\tspatial_positioning true\n}\n", error)) << error;
	EXPECT_FLOAT_EQ(fresh.fAudioLevel.GetValue(0), 1.0f);

	AudioLayer unknown;
	EXPECT_FALSE(ReadLegacyText(unknown, "{\n\tspatial_positioning true\n\tbogus 1\n}\n", error));
	EXPECT_EQ(error, "Unknown keyword: bogus at line 3");

	AudioLayer broken;
	EXPECT_FALSE(ReadLegacyText(broken, "{\n\taudio_file", error));
	EXPECT_EQ(
	    error, "Read error at line 2. In code file Shared/LibKovo/lib_kovo/audiolayer, line 165.");
	EXPECT_FALSE(ReadLegacyText(broken, "{\n\tspatial_positioning maybe\n}\n", error));
	EXPECT_TRUE(Has(error, ", line 169.")) << error;
	EXPECT_FALSE(ReadLegacyText(broken, "{\n\tspatial_positioning true\n", error));
	EXPECT_TRUE(Has(error, ", line 151.")) << error;
}

TEST(AudioLayerTest, CollectFilesCopiesTheSoundOrKeepsItsPath)
{
	MediaTempDir dir;
	const std::string sine = AudioTestSineWav(dir, "sine.wav");
	std::filesystem::create_directory(dir.File("project"));

	AudioLayer layer;
	ASSERT_EQ(layer.SetAudioFile(sine.c_str(), false, true), 0);
	layer.CollectFiles(dir.File("project").c_str(), nullptr, true);
	EXPECT_STREQ(layer.AudioFile().Buffer(), "Audio/sine.wav");
	EXPECT_TRUE(std::filesystem::is_regular_file(dir.File("project/Audio/sine.wav")));

	// A place where the folder cannot be made: the sound keeps its path and the console says so.
	std::filesystem::create_directory(dir.File("blocked"));
	dir.Write("blocked/Audio", "a file where the folder belongs");
	AudioLayer stuck;
	ASSERT_EQ(stuck.SetAudioFile(sine.c_str(), false, true), 0);
	ConsoleCapture console;
	stuck.CollectFiles(dir.File("blocked").c_str(), nullptr, true);
	EXPECT_STREQ(stuck.AudioFile().Buffer(), sine.c_str());
	ASSERT_EQ(console.Lines().size(), 1u);
	EXPECT_TRUE(Has(console.Lines()[0], sine.c_str()));

	// Sounds under a kept prefix stay where they are.
	AudioLayer kept;
	ASSERT_EQ(kept.SetAudioFile(sine.c_str(), false, true), 0);
	VD_StringList prefixes;
	prefixes.Append(dir.File("").c_str());
	kept.CollectFiles(dir.File("project").c_str(), &prefixes, true);
	EXPECT_STREQ(kept.AudioFile().Buffer(), sine.c_str());
}

TEST(AudioLayerTest, FileListsAndLayerTree)
{
	MediaTempDir dir;
	AudioLayer layer;
	layer.SetName("Voice");
	(void)layer.SetAudioFile(dir.File("gone.wav").c_str(), false, true);
	EXPECT_TRUE(layer.HasMissingFiles());
	VD_StringList missing;
	layer.ListMissingFiles(missing);
	ASSERT_EQ(missing.Count(), 1);
	EXPECT_STREQ(missing.StringAt(0), "gone.wav");
	VD_StringList extensions;
	extensions.Append("wav");
	EXPECT_TRUE(layer.UsesAnyOfFiles(extensions));
	EXPECT_TRUE(layer.RefersToFile("gone"));

	std::vector<std::unique_ptr<VD_Message>> tree;
	layer.AddToLayerTree(tree);
	ASSERT_EQ(tree.size(), 5u);
	EXPECT_STREQ(tree[0]->GetString("NodeType").Buffer(), "LStart");
	EXPECT_STREQ(tree[0]->GetString("LayerType").Buffer(), "9");
	EXPECT_STREQ(tree[0]->GetString("BranchName").Buffer(), "Voice");
	EXPECT_STREQ(tree[3]->GetString("NodeType").Buffer(), "Leaf");
	EXPECT_STREQ(tree[3]->GetString("FilePath").Buffer(), dir.File("gone.wav").c_str());
	EXPECT_STREQ(tree[4]->GetString("NodeType").Buffer(), "LEnd");
}

TEST(AudioLayerTest, ReloadOnlyWhenTheFileChanged)
{
	MediaTempDir dir;
	const std::string sine = AudioTestSineWav(dir, "sine.wav");
	AudioLayer layer;
	ASSERT_EQ(layer.SetAudioFile(sine.c_str(), false, true), 0);
	EXPECT_FALSE(layer.ReloadChangedFiles(false));
	const auto later = std::filesystem::last_write_time(sine) + std::chrono::seconds(5);
	std::filesystem::last_write_time(sine, later);
	EXPECT_TRUE(layer.ReloadChangedFiles(false));
	EXPECT_NE(layer.SoundClip(), nullptr);
	EXPECT_FALSE(layer.ReloadChangedFiles(false));
}

// Every copy of a layer, and every layer of any document that plays the same file, shares one
// decoded sound: clones, layers read from JSON (render workers' copies), undo restores of the
// layer and of the whole document, layers set from several threads at once. The file's bytes are
// replaced by silence of the same size and time after the first decode, so a second decode
// would show.
TEST(AudioLayerTest, EveryCopyOfALayerSharesOneDecodedSound)
{
	MediaTempDir dir;
	const std::string sine = AudioTestSineWav(dir, "sine.wav");
	AudioTestDoc fixture;
	AudioLayer& layer = *fixture.layer;
	ASSERT_EQ(layer.SetAudioFile(sine.c_str(), false, true), 0);
	layer.SetAudioText("take 2");
	const VD_SoundClip* decoded = layer.SoundClip();
	ASSERT_NE(decoded, nullptr);
	const auto written = std::filesystem::last_write_time(sine);
	ASSERT_TRUE(RunTool({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", sine, "synth", "2",
	    "sine", "440", "vol", "0"}));
	std::filesystem::last_write_time(sine, written);
	const auto sounding = [](const AudioLayer& each) {
		return each.SoundClip() != nullptr && each.GetRMSAmplitude(0.5f, 1.0f) > 0.1f;
	};

	fixture.doc.PrepUndo(nullptr, nullptr, false);
	fixture.doc.PrepUndo(nullptr, &layer, false);
	layer.fAudioLevel.SetValue(5, 0.5f);
	fixture.doc.Undo();
	auto* restored = static_cast<AudioLayer*>(fixture.doc.Layer(0));
	ASSERT_NE(restored, nullptr);
	EXPECT_TRUE(sounding(*restored));
	restored->fAudioLevel.SetValue(5, 0.25f);
	fixture.doc.Undo();
	restored = static_cast<AudioLayer*>(fixture.doc.Layer(0));
	ASSERT_NE(restored, nullptr);
	EXPECT_TRUE(sounding(*restored));
	decoded = restored->SoundClip();

	std::unique_ptr<KovoLayer> clone = restored->Clone();
	auto& copy = static_cast<AudioLayer&>(*clone);
	EXPECT_EQ(copy.SoundClip(), decoded);
	EXPECT_STREQ(copy.AudioText(), "take 2");

	std::unique_ptr<KovoLayer> read = LayerFromJson(JsonOf(*restored));
	ASSERT_NE(read, nullptr);
	EXPECT_EQ(static_cast<AudioLayer&>(*read).SoundClip(), decoded);

	std::vector<std::unique_ptr<AudioLayer>> layers;
	for (int i = 0; i < 4; i++)
		layers.push_back(std::make_unique<AudioLayer>());
	std::vector<std::thread> threads;
	for (auto& each : layers)
		threads.emplace_back([&each, &sine] { (void)each->SetAudioFile(sine.c_str(), false, true); });
	for (std::thread& thread : threads)
		thread.join();
	for (auto& each : layers)
		EXPECT_EQ(each->SoundClip(), decoded);
}

// A file changed on disk is decoded anew for the layers that set it since; a layer that holds
// the sound it had keeps it whole.
TEST(AudioLayerTest, AFileChangedOnDiskIsDecodedAnew)
{
	MediaTempDir dir;
	const std::string sine = AudioTestSineWav(dir, "sine.wav");
	AudioLayer before;
	ASSERT_EQ(before.SetAudioFile(sine.c_str(), false, true), 0);
	const VD_SoundClip* first = before.SoundClip();
	ASSERT_NE(first, nullptr);
	EXPECT_NEAR(first->Duration(), 2.0, 0.01);

	ASSERT_TRUE(RunTool(
	    {"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", sine, "synth", "3", "sine", "220"}));
	AudioLayer after;
	ASSERT_EQ(after.SetAudioFile(sine.c_str(), false, true), 0);
	ASSERT_NE(after.SoundClip(), nullptr);
	EXPECT_NE(after.SoundClip(), first);
	EXPECT_NEAR(after.SoundClip()->Duration(), 3.0, 0.01);
	EXPECT_NEAR(before.SoundClip()->Duration(), 2.0, 0.01);
	EXPECT_GT(before.GetRMSAmplitude(0.5f, 1.0f), 0.1f);

	// The same size written again: the modification time tells it apart.
	ASSERT_TRUE(RunTool(
	    {"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", sine, "synth", "3", "square", "220"}));
	const auto later = std::filesystem::last_write_time(sine) + std::chrono::seconds(5);
	std::filesystem::last_write_time(sine, later);
	EXPECT_TRUE(after.ReloadChangedFiles(false));
	ASSERT_NE(after.SoundClip(), nullptr);
	// A square wave: louder on average than the sine that had the same size.
	EXPECT_GT(after.GetRMSAmplitude(0.5f, 1.0f), 0.6f);
}

} // namespace
