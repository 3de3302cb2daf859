#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "vd_guibase/shell/vd_wnd.h"
#include "vd_media/sounds/vd_soundclip.h"

class AudioRecordingLayer;
class KovoDoc;
class KovoWnd;
class MainLayer;
class VD_AudioMixer;
class VD_AudioRecorder;

// Window > Audio Recording: records a voice track from the chosen input, plays it back through
// the main layer's mixer with a pitch change, optionally with the timeline playing along, and
// adds it to the document as a WAV file.
class AudioRecordingWnd : public VD_Wnd {
public:
	static constexpr int32_t kDisplayTick = -1004;

	// Makes the recorder at the first Record: the audio library's on the chosen device, or a
	// test's stand-in. An empty function restores the audio library's.
	using RecorderMaker = std::function<std::unique_ptr<VD_AudioRecorder>()>;
	static void SetRecorderMaker(RecorderMaker maker);

	// Owned by main and shown at once; mixer (the main layer's, none without audio output) is
	// not owned.
	AudioRecordingWnd(KovoWnd* main, VD_AudioMixer* mixer);
	~AudioRecordingWnd() override;

	void WillOpen() override;
	void HandleMessage(VD_Message* message) override;
	void WindowDestroyed() override;

	// Builds the controls and sizes the window to them.
	void BuildContent();
	// The sync box is ticked and the window plays or records.
	bool IsSyncing() const;
	// The document frame of the window's clock for the main layer's playback at playbackFps.
	int32_t SyncFrame(const KovoDoc* document, float playbackFps) const;
	// Makes the working clip from the recording at the slider's step, unless it already is.
	void ApplyPitchShift();

	AudioRecordingLayer* Content() const { return fContent; }
	bool IsRecording() const { return fRecording; }
	bool IsPlaying() const { return fPlaying; }
	int32_t StartFrame() const { return fStartFrame; }
	const VD_SoundClip& WorkingClip() const { return fWorkingClip; }
	// How many times the pitch change has run.
	int32_t PitchChanges() const { return fPitchChanges; }
	const VD_AudioRecorder* Recorder() const { return fRecorder.get(); }

private:
	MainLayer* _MainLayer() const;
	KovoDoc* _Document() const;
	void _SendToMainLayer(int32_t code);
	void _PlayOrStop();
	void _RecordOrStop();
	void _AddToProject(VD_Message* message);
	void _ChooseDevice(int32_t device);
	void _Tick();
	void _StopTimer();
	void _StartTimer();
	void _ResetMeter(bool recordingColours);
	// Enables Record, the sync box, the device menu, the slider, Reset and Add To Project as
	// the state asks.
	void _EnableControls(bool record, bool sync, bool devices, bool slider, bool reset, bool add);
	void _ShowTime(bool recordingTime, double seconds);
	void _SetButtonImage(bool recordButton, const char* name);

	KovoWnd* fMain;
	AudioRecordingLayer* fContent = nullptr;
	std::unique_ptr<VD_AudioRecorder> fRecorder;
	VD_AudioMixer* fMixer;
	bool fRecording = false;
	bool fPlaying = false;
	int32_t fStartFrame = 0;
	int32_t fAppliedPitchStep;
	VD_SoundClip fWorkingClip;
	int32_t fTimer = 0;
	int32_t fPitchChanges = 0;
};
