#include "audiorecording/audiorecordingwnd.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "audiorecording/audiolevelview.h"
#include "audiorecording/audiorecordinglayer.h"
#include "audiorecording/audiorecordingpitch.h"
#include "lib_kovo/document/kovodoc.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_media/sounds/vd_audiomixer.h"
#include "vd_media/sounds/vd_audiorecorder.h"
#include "vd_media/sounds/vd_audiosettings.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_shortbutton.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/menus/vd_popupmenu.h"

namespace {

// A tool window.
constexpr int32_t kAudioRecordingWindowKind = 6;
constexpr int32_t kAudioRecordingImport = 3149;
constexpr int32_t kAudioRecordingLastDevice = 9450;
constexpr float kAudioRecordingTickSeconds = 1.0f / 30.0f;
constexpr float kAudioRecordingNoDocumentFps = 24.0f;

AudioRecordingWnd::RecorderMaker sAudioRecordingMaker;

float AudioRecordingFps(const KovoDoc* document)
{
	if (document == nullptr || !(document->Fps() > 0.0f))
		return kAudioRecordingNoDocumentFps;
	return document->Fps();
}

// The meter's amplitude: no qualifying sample measures as silence.
float AudioRecordingAmplitude(float measured)
{
	return measured > 0.0f ? std::min(measured, 1.0f) : 0.0f;
}

} // namespace

void AudioRecordingWnd::SetRecorderMaker(RecorderMaker maker)
{
	sAudioRecordingMaker = std::move(maker);
}

AudioRecordingWnd::AudioRecordingWnd(KovoWnd* main, VD_AudioMixer* mixer)
    : VD_Wnd(Localize("/Windows/AudioRecording/Title=Audio Recording"), VD_Rect(32, 32, 287, 159),
          false, kAudioRecordingWindowKind, main)
    , fMain(main)
    , fMixer(mixer)
    , fAppliedPitchStep(audiorecording::kNoPitchStep)
{
	SetLocationName("AudioRecordingWnd");
	const VD_Rect area = ScreenWorkArea();
	MoveTo(area.left + area.Width() / 4, area.top + area.Height() / 4);
	Show();
}

// The recorder stops and closes its stream as it goes; playback was stopped when the native
// window went.
AudioRecordingWnd::~AudioRecordingWnd() = default;

void AudioRecordingWnd::WillOpen()
{
	VD_Wnd::WillOpen();
	if (fContent == nullptr)
		BuildContent();
}

void AudioRecordingWnd::BuildContent()
{
	fContent = new AudioRecordingLayer();
	fContent->Layout();
	const VD_Rect bounds = fContent->Bounds();
	SetContentSize(bounds.Width(), bounds.Height());
	AddLayer(fContent, false, false, false);
}

MainLayer* AudioRecordingWnd::_MainLayer() const
{
	return fMain != nullptr ? fMain->GetMainLayer() : nullptr;
}

KovoDoc* AudioRecordingWnd::_Document() const
{
	MainLayer* main = _MainLayer();
	return main != nullptr ? main->Document() : nullptr;
}

void AudioRecordingWnd::_SendToMainLayer(int32_t code)
{
	if (MainLayer* main = _MainLayer()) {
		VD_Message message(code);
		main->HandleMessage(&message);
	}
}

void AudioRecordingWnd::HandleMessage(VD_Message* message)
{
	if (message == nullptr)
		return;
	const int32_t code = message->fWhat;
	if (code >= AudioRecordingLayer::kFirstDevice && code <= kAudioRecordingLastDevice) {
		_ChooseDevice(code - AudioRecordingLayer::kFirstDevice);
		return;
	}
	VD_Message again(AudioRecordingLayer::kPlayStop);
	switch (code) {
	case AudioRecordingLayer::kPlayStop:
		_PlayOrStop();
		return;
	case AudioRecordingLayer::kRecordStop:
		_RecordOrStop();
		return;
	case AudioRecordingLayer::kPitchSlider:
		// Played again from the start at the new pitch, also when idle.
		if (fPlaying)
			HandleMessage(&again);
		HandleMessage(&again);
		return;
	case AudioRecordingLayer::kReset:
		if (fPlaying)
			HandleMessage(&again);
		if (fContent != nullptr)
			fContent->PitchSlider()->SetValue(0, true, false);
		return;
	case AudioRecordingLayer::kAddToProject:
		_AddToProject(message);
		return;
	case kDisplayTick:
		_Tick();
		return;
	case MainLayer::kPanelsUpdate:
		return;
	default:
		VD_Wnd::HandleMessage(message);
		return;
	}
}

void AudioRecordingWnd::_SetButtonImage(bool recordButton, const char* name)
{
	if (fContent == nullptr)
		return;
	VD_Button* button = recordButton ? fContent->RecordButton() : fContent->PlayButton();
	button->SetImage(GetResourceImage(name, false), 0, 0, true);
}

void AudioRecordingWnd::_ResetMeter(bool recordingColours)
{
	if (fContent == nullptr)
		return;
	AudioLevelView* meter = fContent->Meter();
	meter->level = 0;
	meter->peak = 0;
	meter->recordingColours = recordingColours;
	meter->Redraw(true);
}

void AudioRecordingWnd::_EnableControls(
    bool record, bool sync, bool devices, bool slider, bool reset, bool add)
{
	if (fContent == nullptr)
		return;
	fContent->RecordButton()->Enable(record);
	fContent->SyncCheckBox()->Enable(sync);
	fContent->DeviceMenu()->Enable(devices);
	fContent->PitchSlider()->Enable(slider);
	fContent->ResetButton()->Enable(reset);
	fContent->AddToProjectButton()->Enable(add);
}

void AudioRecordingWnd::_StartTimer()
{
	if (fTimer == 0)
		fTimer = StartTimer(kAudioRecordingTickSeconds, this, kDisplayTick, {});
}

void AudioRecordingWnd::_StopTimer()
{
	if (fTimer != 0)
		StopTimer(fTimer);
	fTimer = 0;
}

bool AudioRecordingWnd::IsSyncing() const
{
	if (fContent == nullptr || !fContent->SyncCheckBox()->Value())
		return false;
	return (fPlaying && fMixer != nullptr) || (fRecording && fRecorder != nullptr);
}

int32_t AudioRecordingWnd::SyncFrame(const KovoDoc* document, float playbackFps) const
{
	double seconds = 0.0;
	bool active = true;
	if (fPlaying)
		seconds = fMixer != nullptr ? fMixer->Position() : 0.0;
	else if (fRecording)
		seconds = fRecorder != nullptr ? fRecorder->RecordedSeconds() : 0.0;
	else
		active = false;
	return audiorecording::SyncFrame(
	    fStartFrame, AudioRecordingFps(document), playbackFps, seconds, active);
}

void AudioRecordingWnd::ApplyPitchShift()
{
	if (fContent == nullptr || fRecorder == nullptr)
		return;
	const int32_t step = fContent->PitchSlider()->Value();
	if (step == fAppliedPitchStep)
		return;
	const VD_SoundClip* recording = fRecorder->TakeClip();
	fAppliedPitchStep = step;
	// The working clip owns what it plays: nothing points into the recorder's buffer.
	if (recording != nullptr)
		audiorecording::ApplyPitch(*recording, audiorecording::PitchFactor(step), fWorkingClip);
	fPitchChanges++;
}

void AudioRecordingWnd::_PlayOrStop()
{
	if (fMixer == nullptr || fContent == nullptr)
		return;
	if (fPlaying) {
		_SetButtonImage(false, "play");
		fMixer->Stop(false);
		fPlaying = false;
		_ResetMeter(true);
		_SendToMainLayer(MainLayer::kStopPlayback);
		_EnableControls(true, true, true, true, true, true);
		fMixer->RemoveAllTracks();
		_StopTimer();
		return;
	}
	if (fRecorder == nullptr)
		return;
	_SendToMainLayer(MainLayer::kStopPlayback);
	_SetButtonImage(false, "stop");
	fMixer->Stop(false);
	_ResetMeter(true);
	// The mixer lets go of the working clip before the pitch change replaces its samples.
	fMixer->RemoveAllTracks();
	ApplyPitchShift();
	(void)fMixer->AddTrack(&fWorkingClip, 0.0f, nullptr);
	fMixer->PlayFromStart();
	fPlaying = true;
	if (fContent->SyncCheckBox()->Value())
		_SendToMainLayer(AudioRecordingLayer::kPlayStop);
	_EnableControls(false, false, false, true, true, false);
	_StartTimer();
}

void AudioRecordingWnd::_RecordOrStop()
{
	const int32_t device = AudioRecordingLayer::RecordingDevice();
	if (device < 0 || fContent == nullptr)
		return;
	if (fPlaying) {
		VD_Message stop(AudioRecordingLayer::kPlayStop);
		HandleMessage(&stop);
	}
	if (fRecorder == nullptr) {
		if (sAudioRecordingMaker) {
			fRecorder = sAudioRecordingMaker();
		} else {
			// Captured on the device the menu shows.
			RecordingInputDevice = device;
			fRecorder = std::make_unique<VD_AudioRecorder>();
		}
		if (fRecorder == nullptr)
			return;
	}
	const bool sync = fContent->SyncCheckBox()->Value();
	if (fRecording) {
		_SetButtonImage(true, "record");
		fRecorder->StopCapture();
		fRecording = false;
		_ResetMeter(true);
		_SendToMainLayer(MainLayer::kStopPlayback);
		if (KovoDoc* document = _Document(); sync && document != nullptr) {
			document->Refresh(fStartFrame, true, false);
			_SendToMainLayer(MainLayer::kCurrentFrameChanged);
		}
		fContent->PlayButton()->Enable(true);
		_EnableControls(true, true, true, true, true, true);
		_StopTimer();
		fContent->PlayTime()->SetValue("00:00:00:00", true, false);
		return;
	}
	KovoDoc* document = _Document();
	fStartFrame = document != nullptr ? document->CurFrame() : 0;
	fAppliedPitchStep = audiorecording::kNoPitchStep;
	_SendToMainLayer(MainLayer::kStopPlayback);
	_SetButtonImage(true, "stop");
	// A stream that cannot open still records nothing, and Stop ends the empty recording.
	(void)fRecorder->StartCapture();
	fRecording = true;
	if (sync)
		_SendToMainLayer(AudioRecordingLayer::kPlayStop);
	fContent->PlayButton()->Enable(false);
	fContent->RecordButton()->Enable(true);
	fContent->SyncCheckBox()->Enable(false);
	fContent->DeviceMenu()->Enable(false);
	fContent->PitchSlider()->Enable(false);
	fContent->ResetButton()->Enable(false);
	fContent->AddToProjectButton()->Enable(false);
	_StartTimer();
}

void AudioRecordingWnd::_AddToProject(VD_Message* message)
{
	KovoDoc* document = _Document();
	if (fRecorder == nullptr || document == nullptr)
		return;
	if (!message->HasKey("path")) {
		const VD_Path folder = VD_Path(document->FilePath()).ParentFolder();
		SaveFile(this, Localize("/Windows/Main/SaveAs=Save As"), this,
		    AudioRecordingLayer::kAddToProject, "Untitled.wav",
		    folder.IsEmpty() ? nullptr : folder.Buffer());
		return;
	}
	if (fPlaying) {
		VD_Message stop(AudioRecordingLayer::kPlayStop);
		HandleMessage(&stop);
	}
	ApplyPitchShift();
	std::string written;
	if (!audiorecording::SaveRecording(fWorkingClip, message->GetString("path").Buffer(), written)) {
		(void)VD_QuickAlert(this,
		    Localize("/Windows/AudioRecording/NotSaved=The recording could not be saved."),
		    VD_ALERT_WARNING, written.c_str());
		return;
	}
	if (fMain != nullptr) {
		VD_Message import(kAudioRecordingImport);
		import.Set("path", written.c_str());
		fMain->HandleMessage(&import);
	}
}

void AudioRecordingWnd::_ChooseDevice(int32_t device)
{
	if (fPlaying) {
		VD_Message stop(AudioRecordingLayer::kPlayStop);
		HandleMessage(&stop);
	}
	if (fRecording) {
		fRecording = false;
		_StopTimer();
		_SetButtonImage(true, "record");
	}
	// The recording goes with its recorder.
	fRecorder.reset();
	AudioRecordingLayer::SetRecordingDevice(device);
	RecordingInputDevice = device;
}

void AudioRecordingWnd::_ShowTime(bool recordingTime, double seconds)
{
	if (fContent == nullptr)
		return;
	VD_DynamicText* field = recordingTime ? fContent->RecordTime() : fContent->PlayTime();
	if (KovoDoc* document = _Document()) {
		const auto frame = static_cast<int32_t>(std::lround(seconds * AudioRecordingFps(document)));
		field->SetValue(document->FrameToTimecode(frame).Buffer(), true, false);
		return;
	}
	char text[32];
	std::snprintf(text, sizeof(text), "%.2f", seconds);
	field->SetValue(text, true, false);
}

void AudioRecordingWnd::_Tick()
{
	if (fContent == nullptr)
		return;
	const float window = 1.0f / AudioRecordingFps(_Document());
	AudioLevelView* meter = fContent->Meter();
	if (fRecording && fRecorder != nullptr) {
		const float seconds = fRecorder->RecordedSeconds();
		_ShowTime(true, seconds);
		if (const VD_SoundClip* clip = fRecorder->TakeClip()) {
			meter->level = AudioRecordingAmplitude(clip->RMSAmplitude(seconds - window, window));
			meter->peak = AudioRecordingAmplitude(clip->MaxAmplitude(seconds - window, window));
		}
		meter->recordingColours = true;
		meter->Redraw(true);
	} else if (fPlaying) {
		const float seconds = fMixer != nullptr ? fMixer->Position() : 0.0f;
		_ShowTime(false, seconds);
		meter->level = AudioRecordingAmplitude(fWorkingClip.RMSAmplitude(seconds, window));
		meter->peak = AudioRecordingAmplitude(fWorkingClip.MaxAmplitude(seconds, window));
		meter->recordingColours = false;
		meter->Redraw(true);
		if (seconds > fWorkingClip.Duration()) {
			VD_Message stop(AudioRecordingLayer::kPlayStop);
			HandleMessage(&stop);
		}
	}
}

void AudioRecordingWnd::WindowDestroyed()
{
	if (fPlaying) {
		_SetButtonImage(false, "play");
		VD_Message stop(AudioRecordingLayer::kPlayStop);
		HandleMessage(&stop);
	}
	_StopTimer();
	if (fRecorder != nullptr && fRecording)
		fRecorder->StopCapture();
	fRecording = false;
	if (fMain != nullptr)
		fMain->ForgetWindow(this);
	VD_Wnd::WindowDestroyed();
}
