// The main layer's playback on the virtual clock, its frame controls and fields, the soundtrack
// built without an audio device, the controls' refresh and the frame-by-frame commands.
#include "mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "application/appprefs.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/animvec3.h"
#include "lib_kovo/document/kovodoc.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/exportsettingsentry.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/mainlayer_window_fixture.h"
#include "samplescene.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_media/sounds/vd_audiomixer.h"
#include "vd_media/sounds/vd_audiotrack.h"
#include "vd_media/sounds/vd_soundclip.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

// Keeps every code the main layer handles and the document frame of each frame-changed refresh.
class PlaybackMainLayer : public MainLayer {
public:
	using MainLayer::MainLayer;
	void HandleMessage(VD_Message* message) override
	{
		codes.push_back(message->fWhat);
		if (message->fWhat == kCurrentFrameChanged && Document() != nullptr) {
			frames.push_back(Document()->CurFrame());
			if (onFrameChanged)
				onFrameChanged();
		}
		MainLayer::HandleMessage(message);
	}
	// Runs at each frame-changed refresh before the refresh itself.
	std::function<void()> onFrameChanged;
	int32_t Count(int32_t code) const
	{
		return int32_t(std::count(codes.begin(), codes.end(), code));
	}
	std::vector<int32_t> codes;
	std::vector<int32_t> frames;
};

// Keeps the "IsPlaying" of each controls-updated notification.
class ControlsWatcher : public VD_Handler {
public:
	ControlsWatcher() { VD_NotificationCenter::Get()->AddObserver(this, MainLayer::kControlsUpdated); }
	~ControlsWatcher() override { VD_NotificationCenter::Get()->RemoveObserver(this); }
	void HandleMessage(VD_Message* message) override
	{
		playing.push_back(message->GetString("IsPlaying").Buffer());
	}
	std::vector<std::string> playing;
};

class PlaybackTest : public MainLayerWindowFixture<PlaybackMainLayer> {
protected:
	void SetUp() override
	{
		MainLayerWindowFixture::SetUp();
		KovoModelState& state = KovoModelState::Instance();
		fSaved = {state.frameSkipping, state.playStart, state.playEnd, state.useSMPTE,
		    state.muteSoundtrack};
		state.frameSkipping = true;
		state.playStart = -1;
		state.playEnd = -1;
		state.useSMPTE = false;
		fSavedInterval = AppPrefs().fbfInterval;
		fDoc = BuildSampleScene();
		fMain->SetDocument(fDoc.get());
		fMain->codes.clear();
		fMain->frames.clear();
	}
	void TearDown() override
	{
		MainLayerWindowFixture::TearDown();
		KovoModelState& state = KovoModelState::Instance();
		state.frameSkipping = fSaved.frameSkipping;
		state.playStart = fSaved.playStart;
		state.playEnd = fSaved.playEnd;
		state.useSMPTE = fSaved.smpte;
		state.muteSoundtrack = fSaved.mute;
		AppPrefs().fbfInterval = fSavedInterval;
	}

	void Send(int32_t code)
	{
		VD_Message message(code);
		fMain->HandleMessage(&message);
	}

	// A frame-by-frame switch layer with one drawing keyed at frame 0, made current.
	SwitchLayer* AddFrameByFrameLayer()
	{
		auto owned = std::make_unique<SwitchLayer>();
		SwitchLayer* layer = owned.get();
		owned->SetName("Drawings");
		owned->SetFBFLayer(true);
		auto drawing = std::make_unique<MeshLayer>();
		drawing->SetName("Layer 1");
		owned->AddLayer(std::move(drawing), true);
		owned->SwitchValues()->SetValue(0, "Layer 1");
		fDoc->AddLayer(std::move(owned), true);
		fDoc->SetCurrentLayer(layer);
		return layer;
	}

	struct Saved {
		bool frameSkipping;
		int32_t playStart;
		int32_t playEnd;
		bool smpte;
		bool mute;
	} fSaved {};
	int32_t fSavedInterval = 1;
	std::unique_ptr<KovoDoc> fDoc;
};

TEST_F(PlaybackTest, ThePlayRangeStartsAtItsFirstFrameAndLoopsFromItsLast)
{
	KovoModelState& state = KovoModelState::Instance();
	state.frameSkipping = false;
	state.playStart = 10;
	state.playEnd = 20;
	Send(MainLayer::kPlayStop);
	ASSERT_TRUE(fMain->IsPlaying());
	EXPECT_NE(fMain->PlaybackTimer(), 0);
	// Every frame at 24 fps: a tick each 1/24 s on the window's timer.
	Advance(1500);
	ASSERT_GE(fMain->frames.size(), 20u);
	EXPECT_EQ(fMain->frames[0], 10);
	for (size_t i = 1; i < fMain->frames.size(); i++) {
		const int32_t previous = fMain->frames[i - 1];
		EXPECT_EQ(fMain->frames[i], previous == 20 ? 10 : previous + 1) << i;
	}
	// A second Play/Stop stops on one frame; the timer is gone.
	Send(MainLayer::kPlayStop);
	EXPECT_FALSE(fMain->IsPlaying());
	EXPECT_EQ(fMain->PlaybackTimer(), 0);
	const int32_t stopped = fDoc->CurFrame();
	fMain->frames.clear();
	Advance(500);
	EXPECT_EQ(fDoc->CurFrame(), stopped);
	EXPECT_TRUE(fMain->frames.empty());
}

TEST_F(PlaybackTest, FrameSkippingKeepsRealTimeAndEveryFrameStepsOneByOne)
{
	fDoc->SetFps(30.0f);
	struct Case {
		bool skipping;
		int32_t step;
	};
	for (const Case c : {Case {true, 3}, Case {false, 1}}) {
		SCOPED_TRACE(c.skipping ? "frame skipping" : "every frame");
		KovoModelState::Instance().frameSkipping = c.skipping;
		fDoc->Refresh(0, true, false);
		Send(MainLayer::kPlayStop);
		// Each frame takes a tenth of a second to draw: the ticks come that far apart.
		std::vector<int32_t> shown;
		for (int32_t i = 0; i < 6; i++) {
			fFake->AdvanceClock(100);
			fMain->PlaybackTick();
			shown.push_back(fDoc->CurFrame());
		}
		for (size_t i = 0; i < shown.size(); i++)
			EXPECT_EQ(shown[i], int32_t(i + 1) * c.step) << i;
		if (!c.skipping) {
			EXPECT_NEAR(fMain->MeasuredFps(), 10.0f, 0.5f);
		}
		Send(MainLayer::kStopPlayback);
	}
}

// Each shown frame costs the virtual clock its drawing time, spent in the frame-changed refresh.
// On the document's clock a frame that cannot be drawn in time is skipped and each shown frame
// is the one the clock names when its tick came; without frame skipping every frame is shown in
// turn, and the clock waits for the next tick only after a frame is shown: never faster than
// the document's rate, slower when drawing takes longer than a frame.
TEST_F(PlaybackTest, DrawingTimeSkipsFramesOnTheClockOrSlowsEveryFramePlayback)
{
	struct Case {
		bool skipping;
		uint32_t drawMs;
		// Frames shown in the first virtual second.
		int32_t fewestShown;
		int32_t mostShown;
	};
	const Case cases[] = {
	    {true, 0, 23, 24},
	    {true, 100, 8, 10},
	    {false, 0, 23, 24},
	    {false, 100, 9, 10},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.skipping ? "on the clock, " : "every frame, ")
		    + std::to_string(c.drawMs) + " ms a frame");
		KovoModelState::Instance().frameSkipping = c.skipping;
		fDoc->Refresh(0, true, false);
		struct Shown {
			int32_t frame;
			uint32_t at;
		};
		std::vector<Shown> shown;
		const uint32_t start = vdp::FakeWindowSystem::ClockTicks();
		fMain->onFrameChanged = [&] {
			shown.push_back({fDoc->CurFrame(), vdp::FakeWindowSystem::ClockTicks() - start});
			fFake->AdvanceClock(c.drawMs);
		};
		Send(MainLayer::kPlayStop);
		// Time passes while nothing is due; a due tick runs at once.
		while (vdp::FakeWindowSystem::ClockTicks() - start < 1000) {
			if (!vdp::MessagePump::Shared().PumpOne(false))
				fFake->AdvanceClock(1);
		}
		fMain->onFrameChanged = nullptr;
		Send(MainLayer::kStopPlayback);

		const double rate = fDoc->Fps();
		ASSERT_FALSE(shown.empty());
		EXPECT_GE(int32_t(shown.size()), c.fewestShown);
		EXPECT_LE(int32_t(shown.size()), c.mostShown);
		int32_t widestStep = 0;
		for (size_t i = 0; i < shown.size(); i++) {
			const int32_t previous = i == 0 ? 0 : shown[i - 1].frame;
			const int32_t step = shown[i].frame - previous;
			widestStep = std::max(widestStep, step);
			if (c.skipping) {
				// The frame the clock named at the tick, never one behind or ahead of it.
				EXPECT_NEAR(shown[i].frame, shown[i].at * rate / 1000.0, 0.5 + 1e-3) << i;
				EXPECT_GE(step, 1) << i;
			} else {
				EXPECT_EQ(step, 1) << i;
				// A frame's tick comes a frame's time after the previous one at the soonest,
				// and only once the previous frame was drawn.
				if (i > 0) {
					EXPECT_GE(shown[i].at - shown[i - 1].at, std::max<uint32_t>(c.drawMs, 41)) << i;
				}
			}
		}
		// Slow drawing on the clock leaves frames out; quick drawing shows each one.
		if (c.skipping && c.drawMs > 1000 / rate) {
			EXPECT_GE(widestStep, 2);
		} else {
			EXPECT_EQ(widestStep, 1);
		}
	}
}

TEST_F(PlaybackTest, AGroupWithPhysicsStepsEveryFrameEvenWithFrameSkipping)
{
	auto group = std::make_unique<GroupLayer>();
	group->EnablePhysics(0, true);
	fDoc->AddLayer(std::move(group), true);
	fDoc->Refresh(0, true, false);
	Send(MainLayer::kPlayStop);
	for (int32_t i = 1; i <= 4; i++) {
		fFake->AdvanceClock(500);
		fMain->PlaybackTick();
		EXPECT_EQ(fDoc->CurFrame(), i);
	}
}

TEST_F(PlaybackTest, TheMeasuredRateStaysFiniteWhenNoTimePassed)
{
	KovoModelState::Instance().frameSkipping = false;
	Send(MainLayer::kPlayStop);
	fMain->PlaybackTick();
	fMain->PlaybackTick();
	EXPECT_EQ(fDoc->CurFrame(), 2);
	EXPECT_TRUE(std::isfinite(fMain->MeasuredFps()));
	EXPECT_LE(fMain->MeasuredFps(), 2000.0f);
	EXPECT_TRUE(std::isfinite(fDoc->fPlaybackRate));
}

TEST_F(PlaybackTest, FrameFieldsClampWhatIsTyped)
{
	struct Case {
		const char* typed;
		int32_t frame;
	};
	for (const Case c : {Case {"2000000", 1000000}, Case {"-5", 0}, Case {"37", 37}}) {
		SCOPED_TRACE(c.typed);
		fMain->FrameField()->SetValue(c.typed, false, false);
		Send(MainLayer::kFrameField);
		EXPECT_EQ(fDoc->CurFrame(), c.frame);
		EXPECT_EQ(fMain->FrameField()->Text().Buffer(), std::to_string(c.frame));
	}
	// The end frame no lower than the start frame.
	fMain->EndFrameField()->SetValue("0", false, false);
	Send(MainLayer::kEndFrameField);
	EXPECT_EQ(fDoc->RawEndFrame(), fDoc->StartFrame());
	fMain->EndFrameField()->SetValue("5000000", false, false);
	Send(MainLayer::kEndFrameField);
	EXPECT_EQ(fDoc->RawEndFrame(), 1000000);
	// With timecode the field shows and reads hours, minutes, seconds and frames.
	KovoModelState::Instance().useSMPTE = true;
	fMain->FrameField()->SetValue("00:00:01:12", false, false);
	Send(MainLayer::kFrameField);
	EXPECT_EQ(fDoc->CurFrame(), 36);
	EXPECT_STREQ(fMain->FrameField()->Text().Buffer(), fDoc->FrameToTimecode(36).Buffer());
}

// A muted channel holds at its frame-0 value while the window steps frames and plays, a
// layer's and the camera's alike, though the document's export setting renders muted channels.
TEST_F(PlaybackTest, MutedChannelsHoldWhileSteppingAndPlaying)
{
	ASSERT_TRUE(fDoc->ExportEntry().settings.renderMutedChannels);
	KovoLayer* layer = fDoc->Layer(0);
	const VD_Vector3 start = layer->fTranslation.GetValue(0);
	const VD_Vector3 rest = fDoc->fCameraTrack.GetValue(0);
	for (int32_t frame = 1; frame <= 48; frame++) {
		const float x = 0.05f * float(frame);
		layer->fTranslation.SetValue(frame, VD_Vector3(start.x + x, start.y, start.z));
		fDoc->fCameraTrack.SetValue(frame, VD_Vector3(rest.x + x, rest.y, rest.z));
	}
	layer->fTranslation.Mute(true);
	fDoc->fCameraTrack.Mute(true);

	std::vector<std::string> moved;
	auto look = [&] {
		const int32_t frame = fDoc->CurFrame();
		if (layer->fTranslation.CurValue().x != start.x)
			moved.push_back("layer at " + std::to_string(frame));
		if (fDoc->fCameraTrack.CurValue().x != rest.x)
			moved.push_back("camera at " + std::to_string(frame));
	};
	for (int32_t i = 0; i < 3; i++) {
		Send(MainLayer::kStepForward);
		look();
	}
	EXPECT_EQ(fDoc->CurFrame(), 3);
	fMain->frames.clear();
	fMain->onFrameChanged = look;
	Send(MainLayer::kPlayStop);
	ASSERT_TRUE(fMain->IsPlaying());
	Advance(1000);
	Send(MainLayer::kPlayStop);
	fMain->onFrameChanged = nullptr;
	EXPECT_GE(fMain->frames.size(), 10u);
	look();
	EXPECT_TRUE(moved.empty()) << moved.front();

	// Un-muted, the same step moves both.
	layer->fTranslation.Mute(false);
	fDoc->fCameraTrack.Mute(false);
	Send(MainLayer::kStepForward);
	const float x = 0.05f * float(std::min(fDoc->CurFrame(), 48));
	EXPECT_NEAR(layer->fTranslation.CurValue().x, start.x + x, 1e-4f);
	EXPECT_NEAR(fDoc->fCameraTrack.CurValue().x, rest.x + x, 1e-4f);
}

TEST_F(PlaybackTest, StepsAndJumpsStopPlaybackFirst)
{
	Send(MainLayer::kStepBack);
	EXPECT_EQ(fDoc->CurFrame(), 0);
	EXPECT_EQ(fMain->Count(MainLayer::kCurrentFrameChanged), 0);
	Send(MainLayer::kJumpToEnd);
	const int32_t end = fDoc->EffectiveEndFrame();
	EXPECT_EQ(fDoc->CurFrame(), end);
	// Step Forward goes beyond the end.
	Send(MainLayer::kStepForward);
	EXPECT_EQ(fDoc->CurFrame(), end + 1);
	Send(MainLayer::kPlayStop);
	ASSERT_TRUE(fMain->IsPlaying());
	Send(MainLayer::kRewind);
	EXPECT_FALSE(fMain->IsPlaying());
	EXPECT_EQ(fDoc->CurFrame(), 0);
	// The interval steps use the timeline's frame step.
	const int32_t savedStep = AppPrefs().timelineFrameInterval;
	AppPrefs().timelineFrameInterval = 4;
	Send(MainLayer::kStepForwardInterval);
	EXPECT_EQ(fDoc->CurFrame(), 4);
	Send(MainLayer::kStepBackInterval);
	EXPECT_EQ(fDoc->CurFrame(), 0);
	AppPrefs().timelineFrameInterval = savedStep;
}

TEST_F(PlaybackTest, ControlsFollowTheFrameAndAnnouncePlayback)
{
	ControlsWatcher watcher;
	fMain->UpdateControls();
	// At frame 0: no Previous Keyframe, Rewind or Step Back; Jump To End while before the end.
	const bool atStart[8] = {false, false, false, true, true, true, true, true};
	for (int32_t i = 0; i < 8; i++)
		EXPECT_EQ(fMain->PlaybackButton(i)->IsEnabled(), atStart[i]) << i;
	EXPECT_EQ(fMain->EndFrameField()->Text().Buffer(), std::to_string(fDoc->RawEndFrame() >= 1
	        ? fDoc->RawEndFrame()
	        : fDoc->AnimDuration()));
	Send(MainLayer::kPlayStop);
	fMain->UpdateControls();
	EXPECT_FALSE(fMain->PlaybackButton(4)->IsEnabled());
	Send(MainLayer::kPlayStop);
	// The stop brings the controls up to date again.
	EXPECT_EQ(watcher.playing, (std::vector<std::string> {"FALSE", "TRUE", "FALSE"}));
	EXPECT_TRUE(fMain->PlaybackButton(4)->IsEnabled());
	// Without a document everything is off.
	fMain->ClearDocument();
	fMain->UpdateControls();
	for (int32_t i = 0; i < 8; i++)
		EXPECT_FALSE(fMain->PlaybackButton(i)->IsEnabled()) << i;
	EXPECT_FALSE(fMain->FrameField()->IsEnabled());
	Send(MainLayer::kPlayStop);
	EXPECT_FALSE(fMain->IsPlaying());
}

TEST_F(PlaybackTest, TheControlsRefreshDeselectsHiddenBonesOfTheDrawingLayer)
{
	BoneLayer* bones = nullptr;
	VD_ArrayList all;
	fDoc->FlattenLayers(all);
	for (int32_t i = 0; i < all.Count() && bones == nullptr; i++) {
		auto* layer = static_cast<KovoLayer*>(all.ItemAt(i));
		if (layer->LayerType() == LT_BONE)
			bones = static_cast<BoneLayer*>(layer);
	}
	ASSERT_NE(bones, nullptr);
	K_Skeleton* skeleton = bones->Skeleton();
	ASSERT_GE(skeleton->CountBones(), 2);
	skeleton->Bone(0)->fSelected = true;
	skeleton->Bone(0)->fHidden = true;
	skeleton->Bone(1)->fSelected = true;
	fDoc->SetCurrentLayer(bones);
	fMain->UpdateControls();
	EXPECT_FALSE(skeleton->Bone(0)->fSelected);
	EXPECT_TRUE(skeleton->Bone(1)->fSelected);
}

TEST_F(PlaybackTest, ASilentSoundLayerGetsNoTrackAndPlaybackRunsWithoutADevice)
{
	TempFolder folder;
	const std::string tone = folder.File("tone.wav");
	WriteTone(tone);
	for (const char* name : {"Heard", "Silent"}) {
		auto layer = std::make_unique<AudioLayer>();
		layer->SetName(name);
		ASSERT_EQ(layer->SetAudioFile(tone.c_str(), false, true), 0) << name;
		if (std::string(name) == "Silent")
			layer->fAudioLevel.SetValue(0, 0.0f);
		fDoc->AddLayer(std::move(layer), true);
	}
	fMain->BuildSoundtrack();
	VD_AudioMixer* mixer = fMain->AudioMixer();
	ASSERT_NE(mixer, nullptr);
	ASSERT_EQ(mixer->TrackCount(), 1);
	EXPECT_STREQ(static_cast<KovoLayer*>(mixer->TrackAt(0)->fLayer)->Name(), "Heard");

	// No audio device here: the stream does not open and the picture clock drives playback.
	Send(MainLayer::kPlayStop);
	EXPECT_FALSE(mixer->IsPlaying());
	Advance(500);
	EXPECT_GE(fDoc->CurFrame(), 10);
	Send(MainLayer::kPlayStop);
	// A sound that runs with the document keeps its start at 0 at every frame; one whose
	// level is keyed to nothing there is silent.
	fMain->BuildSoundtrack();
	ASSERT_EQ(mixer->TrackCount(), 1);
	auto* heard = static_cast<AudioLayer*>(mixer->TrackAt(0)->fLayer);
	heard->fAudioLevel.SetValue(0, 1.0f);
	heard->fAudioLevel.SetValue(40, 0.0f);
	EXPECT_FALSE(fMain->SyncSoundtrackTracks(48));
	EXPECT_DOUBLE_EQ(mixer->TrackAt(0)->fStartTime, 0.0);
	EXPECT_FLOAT_EQ(mixer->TrackAt(0)->fGain.load(), 0.0f);
	EXPECT_FALSE(fMain->SyncSoundtrackTracks(20));
	EXPECT_GT(mixer->TrackAt(0)->fGain.load(), 0.4f);
	Send(MainLayer::kMuteAudio);
	EXPECT_TRUE(KovoModelState::Instance().muteSoundtrack);
}

// Mute Audio from the menu or the mute button silences what Play starts: the mixer follows the
// one switch the command flips, and a mixer pulled by hand hears nothing.
TEST_F(PlaybackTest, MuteAudioSilencesWhatPlayStarts)
{
	TempFolder folder;
	const std::string tone = folder.File("tone.wav");
	WriteTone(tone);
	auto owned = std::make_unique<AudioLayer>();
	owned->SetName("Heard");
	ASSERT_EQ(owned->SetAudioFile(tone.c_str(), false, true), 0);
	AudioLayer* layer = owned.get();
	fDoc->AddLayer(std::move(owned), true);
	fMain->UpdateControls();

	const struct {
		const char* route;
		std::function<void()> toggle;
	} cases[] = {
	    {"menu command", [this] { Send(MainLayer::kMuteAudio); }},
	    {"mute button", [this] {
		     VD_Button* button = fMain->PlaybackButton(7);
		     ASSERT_NE(button, nullptr);
		     button->Click(false);
	     }},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.route);
		KovoModelState::Instance().muteSoundtrack = false;
		c.toggle();
		ASSERT_TRUE(KovoModelState::Instance().muteSoundtrack);
		Send(MainLayer::kPlayStop);
		ASSERT_TRUE(fMain->IsPlaying());
		VD_AudioMixer* mixer = fMain->AudioMixer();
		ASSERT_NE(mixer, nullptr);
		ASSERT_EQ(mixer->TrackCount(), 1);
		EXPECT_TRUE(mixer->Muted());

		VD_AudioMixer pulled(VD_AudioMixer::Output::Caller);
		ASSERT_NE(pulled.AddTrack(layer->SoundClip(), 0.0f, layer), nullptr);
		pulled.UpdateMute();
		pulled.PlayFromStart();
		std::vector<float> out(2 * 441, -1.0f);
		pulled.MixCallback(out.data(), 441);
		EXPECT_EQ(std::count(out.begin(), out.end(), 0.0f), std::ptrdiff_t(out.size()));
		Send(MainLayer::kPlayStop);

		// Off again: the next Play sounds.
		c.toggle();
		ASSERT_FALSE(KovoModelState::Instance().muteSoundtrack);
		Send(MainLayer::kPlayStop);
		EXPECT_FALSE(mixer->Muted());
		Send(MainLayer::kPlayStop);
	}
}

// The window plays a sound at another rate (the tone is at 22,050 Hz) as its band-limited
// conversion to the mixer's rate, the one a movie export mixes, made once for both.
TEST_F(PlaybackTest, PlaybackPlaysASoundAtAnotherRateAsItsConversion)
{
	TempFolder folder;
	const std::string tone = folder.File("tone.wav");
	WriteTone(tone);
	auto owned = std::make_unique<AudioLayer>();
	ASSERT_EQ(owned->SetAudioFile(tone.c_str(), false, true), 0);
	AudioLayer* layer = owned.get();
	fDoc->AddLayer(std::move(owned), true);
	fMain->UpdateControls();
	ASSERT_EQ(layer->SoundClip()->SampleRate(), 22050);

	Send(MainLayer::kPlayStop);
	VD_AudioMixer* mixer = fMain->AudioMixer();
	ASSERT_NE(mixer, nullptr);
	ASSERT_EQ(mixer->TrackCount(), 1);
	const VD_SoundClip* played = mixer->TrackAt(0)->fClip;
	EXPECT_EQ(played->SampleRate(), mixer->SampleRate());
	EXPECT_EQ(played, layer->SoundClip()->AtRate(mixer->SampleRate()));
	EXPECT_DOUBLE_EQ(mixer->TrackAt(0)->fRateRatio, 1.0);
	Send(MainLayer::kPlayStop);
}

TEST_F(PlaybackTest, FrameByFrameControlsShowForTheirLayerAndSetTheInterval)
{
	fMain->UpdateControls();
	EXPECT_EQ(fMain->NewFrameButton(), nullptr);
	AddFrameByFrameLayer();
	fMain->UpdateControls();
	ASSERT_NE(fMain->NewFrameButton(), nullptr);
	EXPECT_EQ(fMain->NewFrameButton()->Message(), MainLayer::kNewFrame);
	ASSERT_NE(fMain->FrameIntervalField(), nullptr);
	fMain->FrameIntervalField()->SetValue("0", false, false);
	Send(MainLayer::kFrameInterval);
	EXPECT_EQ(AppPrefs().fbfInterval, 1);
	EXPECT_STREQ(fMain->FrameIntervalField()->Text().Buffer(), "1");
	fMain->FrameIntervalField()->SetValue("3", false, false);
	Send(MainLayer::kFrameInterval);
	EXPECT_EQ(AppPrefs().fbfInterval, 3);
	fDoc->SetCurrentLayer(nullptr);
	fMain->UpdateControls();
	EXPECT_EQ(fMain->FrameIntervalField(), nullptr);
}

TEST_F(PlaybackTest, NewDuplicateAndDeleteFrameAreEachOneUndoStep)
{
	AppPrefs().fbfInterval = 3;
	SwitchLayer* drawings = AddFrameByFrameLayer();
	fDoc->Refresh(0, true, false);
	const auto childCount = [&] {
		return static_cast<SwitchLayer*>(fDoc->LayerByName("Drawings"))->CountLayers();
	};

	// A drawing is keyed here: time first advances three frames, and the new one is keyed there.
	Send(MainLayer::kNewFrame);
	EXPECT_EQ(fDoc->CurFrame(), 3);
	ASSERT_EQ(drawings->CountLayers(), 2);
	EXPECT_STREQ(drawings->SwitchValues()->GetValue(3), "Layer 2");
	fDoc->Undo();
	EXPECT_EQ(childCount(), 1);

	drawings = static_cast<SwitchLayer*>(fDoc->LayerByName("Drawings"));
	fDoc->SetCurrentLayer(drawings);
	fDoc->Refresh(0, true, false);
	Send(MainLayer::kDuplicateFrame);
	ASSERT_EQ(childCount(), 2);
	fDoc->Undo();
	EXPECT_EQ(childCount(), 1);

	drawings = static_cast<SwitchLayer*>(fDoc->LayerByName("Drawings"));
	fDoc->SetCurrentLayer(drawings);
	fDoc->Refresh(0, true, false);
	Send(MainLayer::kDeleteFrame);
	EXPECT_EQ(childCount(), 0);
	fDoc->Undo();
	EXPECT_EQ(childCount(), 1);
}

TEST_F(PlaybackTest, ANewFrameOnAKeyedFrameMovesThatKeyAndTheLaterOnesOn)
{
	AppPrefs().fbfInterval = 3;
	SwitchLayer* drawings = AddFrameByFrameLayer();
	auto second = std::make_unique<MeshLayer>();
	second->SetName("Later");
	drawings->AddLayer(std::move(second), true);
	drawings->SwitchValues()->SetValue(3, "Later");
	drawings->SwitchValues()->SetValue(9, "Layer 1");
	fDoc->Refresh(0, true, false);
	Send(MainLayer::kNewFrame);
	EXPECT_EQ(fDoc->CurFrame(), 3);
	AnimString* keys = drawings->SwitchValues();
	ASSERT_EQ(keys->CountKeys(), 4);
	const int32_t when[4] = {0, 3, 6, 12};
	for (int32_t i = 0; i < 4; i++)
		EXPECT_EQ(keys->GetKeyWhen(i), when[i]) << i;
	EXPECT_STREQ(keys->GetValue(6), "Later");
	EXPECT_STREQ(keys->GetValue(3), "Layer 3");
}

} // namespace
