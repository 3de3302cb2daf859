// The Audio Recording window on the main window: recording from a fed recorder, playback through
// a mixer the test pulls, the timeline in step, saving and adding the take, and the Window
// menu's command.
#include "audiorecording/audiorecordingwnd.h"

#include <cmath>
#include <filesystem>
#include <vector>

#include "audiorecording/audiolevelview.h"
#include "audiorecording/audiorecordinglayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd_command_fixture.h"
#include "vd_media/sounds/vd_audiomixer.h"
#include "vd_media/sounds/vd_audiorecorder.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_shortbutton.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/menus/vd_popupmenu.h"

namespace {

constexpr int32_t kRecordingWndRate = 44100;

class AudioRecordingWndTest : public KovoWndCommandFixture {
protected:
	void SetUp() override
	{
		KovoWndCommandFixture::SetUp();
		AudioRecordingLayer::SetDeviceLister(
		    [](std::vector<VD_AudioDeviceInfo>& devices, int32_t& defaultInput) {
			    devices = {{0, "Speakers", 0}, {1, "Microphone", 1}, {2, "Line In", 1}};
			    defaultInput = 1;
			    return true;
		    });
		AudioRecordingWnd::SetRecorderMaker([this] {
			auto recorder = std::make_unique<VD_AudioRecorder>(
			    VD_AudioRecorder::Input::Caller, kRecordingWndRate);
			fRecorder = recorder.get();
			return recorder;
		});
		fMain->NewDocument();
		Pump();
		fDocument = fMain->CurrentDocument();
		ASSERT_NE(fDocument, nullptr);
	}
	void TearDown() override
	{
		if (fMain != nullptr && fMain->RecordingWindow() != nullptr) {
			fMain->RecordingWindow()->Close();
			Pump();
		}
		AudioRecordingWnd::SetRecorderMaker(nullptr);
		AudioRecordingLayer::SetDeviceLister(nullptr);
		KovoWndCommandFixture::TearDown();
	}

	AudioRecordingWnd* Open(VD_AudioMixer* mixer)
	{
		auto* window = new AudioRecordingWnd(fMain, mixer);
		Pump();
		return window;
	}
	static void Send(AudioRecordingWnd* window, int32_t code)
	{
		VD_Message message(code);
		window->HandleMessage(&message);
	}
	// seconds of a 440 Hz tone at half strength into the recorder.
	void Feed(double seconds)
	{
		ASSERT_NE(fRecorder, nullptr);
		const auto frames = static_cast<size_t>(seconds * kRecordingWndRate);
		std::vector<float> tone(frames);
		for (size_t i = 0; i < frames; i++)
			tone[i] = 0.5f * float(std::sin(2.0 * M_PI * 440.0 * double(i) / kRecordingWndRate));
		fRecorder->RecordCallback(tone.data(), uint32_t(frames));
	}
	// Plays seconds of the mixer's output.
	static void Pull(VD_AudioMixer& mixer, double seconds)
	{
		const auto frames = static_cast<uint32_t>(seconds * mixer.SampleRate());
		std::vector<float> out(size_t(frames) * size_t(mixer.Channels()));
		mixer.MixCallback(out.data(), frames);
	}

	KovoDoc* fDocument = nullptr;
	VD_AudioRecorder* fRecorder = nullptr;
};

} // namespace

TEST_F(AudioRecordingWndTest, RecordStopPlayAndTheEndOfTheTakeMoveThroughTheStates)
{
	VD_AudioMixer mixer(VD_AudioMixer::Output::Caller);
	AudioRecordingWnd* window = Open(&mixer);
	AudioRecordingLayer* content = window->Content();
	ASSERT_NE(content, nullptr);
	EXPECT_TRUE(content->RecordButton()->IsEnabled());
	EXPECT_FALSE(content->PlayButton()->IsEnabled());

	// Play before any recording does nothing.
	Send(window, AudioRecordingLayer::kPlayStop);
	EXPECT_FALSE(window->IsPlaying());

	Send(window, AudioRecordingLayer::kRecordStop);
	ASSERT_TRUE(window->IsRecording());
	EXPECT_FALSE(content->PlayButton()->IsEnabled());
	EXPECT_FALSE(content->DeviceMenu()->IsEnabled());
	EXPECT_FALSE(content->PitchSlider()->IsEnabled());
	Feed(0.5);
	Send(window, AudioRecordingWnd::kDisplayTick);
	// Half a second at the document's 24 frames per second.
	EXPECT_STREQ(content->RecordTime()->Value().Buffer(), "00:00:00:12");
	EXPECT_GT(content->Meter()->level, 0.2f);
	EXPECT_TRUE(content->Meter()->recordingColours);

	Send(window, AudioRecordingLayer::kRecordStop);
	EXPECT_FALSE(window->IsRecording());
	EXPECT_TRUE(content->PlayButton()->IsEnabled());
	EXPECT_TRUE(content->PitchSlider()->IsEnabled());
	EXPECT_STREQ(content->RecordTime()->Value().Buffer(), "00:00:00:12") << "the final time stays";

	Send(window, AudioRecordingLayer::kPlayStop);
	ASSERT_TRUE(window->IsPlaying());
	EXPECT_EQ(mixer.TrackCount(), 1);
	EXPECT_EQ(window->PitchChanges(), 1);
	EXPECT_FALSE(content->RecordButton()->IsEnabled());
	EXPECT_TRUE(content->ResetButton()->IsEnabled());
	Pull(mixer, 0.25);
	Send(window, AudioRecordingWnd::kDisplayTick);
	EXPECT_TRUE(window->IsPlaying());
	EXPECT_FALSE(content->Meter()->recordingColours);
	EXPECT_GT(content->Meter()->level, 0.2f);
	// The first tick after the take's end stops it.
	Pull(mixer, 0.35);
	Send(window, AudioRecordingWnd::kDisplayTick);
	EXPECT_FALSE(window->IsPlaying());
	EXPECT_EQ(mixer.TrackCount(), 0);
	EXPECT_TRUE(content->RecordButton()->IsEnabled());

	// Playing again at the same step does not change the pitch again; moving the slider while
	// idle plays at once with the new step.
	Send(window, AudioRecordingLayer::kPlayStop);
	EXPECT_EQ(window->PitchChanges(), 1);
	Send(window, AudioRecordingLayer::kPlayStop);
	content->PitchSlider()->SetValue(4, false, false);
	Send(window, AudioRecordingLayer::kPitchSlider);
	EXPECT_TRUE(window->IsPlaying());
	EXPECT_EQ(window->PitchChanges(), 2);
	// Reset stops, puts the slider back and does not play again.
	Send(window, AudioRecordingLayer::kReset);
	EXPECT_FALSE(window->IsPlaying());
	EXPECT_EQ(content->PitchSlider()->Value(), 0);

	// A new recording makes the next playback change the pitch again, at the same step.
	Send(window, AudioRecordingLayer::kRecordStop);
	Feed(0.2);
	Send(window, AudioRecordingLayer::kRecordStop);
	Send(window, AudioRecordingLayer::kPlayStop);
	EXPECT_EQ(window->PitchChanges(), 3);
	Send(window, AudioRecordingLayer::kPlayStop);

	// Another device discards the take: Play then does nothing.
	Send(window, AudioRecordingLayer::kFirstDevice + 2);
	EXPECT_EQ(AudioRecordingLayer::RecordingDevice(), 2);
	EXPECT_EQ(window->Recorder(), nullptr);
	Send(window, AudioRecordingLayer::kPlayStop);
	EXPECT_FALSE(window->IsPlaying());
}

TEST_F(AudioRecordingWndTest, WithoutAnOutputRecordingWorksAndPlayDoesNothing)
{
	AudioRecordingWnd* window = Open(nullptr);
	Send(window, AudioRecordingLayer::kRecordStop);
	Feed(0.1);
	Send(window, AudioRecordingLayer::kRecordStop);
	EXPECT_FALSE(window->IsRecording());
	Send(window, AudioRecordingLayer::kPlayStop);
	EXPECT_FALSE(window->IsPlaying());
}

TEST_F(AudioRecordingWndTest, WithTheSyncBoxTheTimelineFollowsTheRecordingAndComesBack)
{
	// Through the Window menu: the main layer finds the window the main window keeps.
	Command(3676);
	AudioRecordingWnd* window = fMain->RecordingWindow();
	ASSERT_NE(window, nullptr);
	AudioRecordingLayer* content = window->Content();
	fDocument->Refresh(10, true, false);
	EXPECT_FALSE(window->IsSyncing()) << "the box is clear";
	content->SyncCheckBox()->SetValue(true, false, false);
	EXPECT_FALSE(window->IsSyncing()) << "neither recording nor playing";
	EXPECT_EQ(window->SyncFrame(fDocument, 24.0f), 0);

	Send(window, AudioRecordingLayer::kRecordStop);
	EXPECT_EQ(window->StartFrame(), 10);
	EXPECT_TRUE(window->IsSyncing());
	EXPECT_TRUE(fMain->GetMainLayer()->IsPlaying()) << "the timeline plays along";
	Feed(1.0);
	EXPECT_EQ(window->SyncFrame(fDocument, 24.0f), 34);
	// The main layer's tick takes its frame from the recording's clock.
	VD_Message tick(1108);
	fMain->GetMainLayer()->HandleMessage(&tick);

	EXPECT_EQ(fDocument->CurFrame(), 34);

	Send(window, AudioRecordingLayer::kRecordStop);
	EXPECT_FALSE(window->IsSyncing());
	EXPECT_FALSE(fMain->GetMainLayer()->IsPlaying());
	EXPECT_EQ(fDocument->CurFrame(), 10) << "back where the recording began";
	EXPECT_EQ(window->SyncFrame(fDocument, 24.0f), 10);

	// With the box clear the document stays where the recording left it.
	content->SyncCheckBox()->SetValue(false, false, false);
	Send(window, AudioRecordingLayer::kRecordStop);
	fDocument->Refresh(20, true, false);
	Send(window, AudioRecordingLayer::kRecordStop);
	EXPECT_EQ(fDocument->CurFrame(), 20);
}

TEST_F(AudioRecordingWndTest, AddToProjectWritesAMonoWavAndAddsItAsAnAudioLayer)
{
	AudioRecordingWnd* window = Open(nullptr);
	Send(window, AudioRecordingLayer::kRecordStop);
	Feed(0.5);
	Send(window, AudioRecordingLayer::kRecordStop);
	const int32_t layersBefore = fDocument->CountLayers();

	struct {
		const char* chosen;
		const char* written;
	} cases[] = {{"take", "take.wav"}, {"take2.mp3", "take2.wav"}, {"take3.WAV", "take3.WAV"}};
	for (const auto& c : cases) {
		VD_Message add(AudioRecordingLayer::kAddToProject);
		add.Set("path", fFolder.File(c.chosen).c_str());
		window->HandleMessage(&add);
		Pump();
		EXPECT_TRUE(std::filesystem::exists(fFolder.File(c.written))) << c.chosen;
	}
	EXPECT_EQ(fDocument->CountLayers(), layersBefore + 3);
	int32_t audio = 0;
	for (int32_t i = 0; i < fDocument->CountLayers(); i++)
		audio += fDocument->Layer(i)->LayerType() == LT_AUDIO ? 1 : 0;
	EXPECT_EQ(audio, 3);
	const std::string info = ToolOutput("soxi " + fFolder.File("take.wav") + " 2>/dev/null");
	if (!info.empty()) {
		EXPECT_NE(info.find("Channels       : 1"), std::string::npos) << info;
		EXPECT_NE(info.find("Precision      : 16-bit"), std::string::npos) << info;
		EXPECT_NE(info.find("Sample Rate    : 44100"), std::string::npos) << info;
	}

	// A folder that is not there: the alert names the path and no layer is added.
	const std::string missing = fFolder.File("missing") + "/take";
	AnswerAlerts({0});
	VD_Message add(AudioRecordingLayer::kAddToProject);
	add.Set("path", missing.c_str());
	window->HandleMessage(&add);
	Pump();
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_NE(fAlerts[0].find(missing + ".wav"), std::string::npos) << fAlerts[0];
	EXPECT_EQ(fDocument->CountLayers(), layersBefore + 3);
}

TEST_F(AudioRecordingWndTest, TheWindowMenuCommandOpensClosesAndOpensAnEmptyWindow)
{
	Command(3676);
	AudioRecordingWnd* first = fMain->RecordingWindow();
	ASSERT_NE(first, nullptr);
	VD_Message record(AudioRecordingLayer::kRecordStop);
	first->HandleMessage(&record);
	Feed(0.1);
	ASSERT_TRUE(first->IsRecording());
	// Closing while recording ends the capture with the window.
	Command(3676);
	EXPECT_EQ(fMain->RecordingWindow(), nullptr);
	Command(3676);
	AudioRecordingWnd* second = fMain->RecordingWindow();
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(second->Recorder(), nullptr);
	EXPECT_FALSE(second->IsRecording());
}
