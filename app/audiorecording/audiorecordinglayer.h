#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "vd_guibase/views/vd_layer.h"
#include "vd_media/sounds/vd_audiosystem.h"

class AudioLevelView;
class VD_Button;
class VD_CheckBox;
class VD_DynamicText;
class VD_PopupMenu;
class VD_ShortButton;
class VD_Slider;
class VD_StaticText;

// The Audio Recording window's content: the record and play controls with their time displays,
// the synchronisation check box, the meter, the recording device menu, the pitch shifting box and
// the Add To Project button. The window handles the controls' messages and feeds the meter.
class AudioRecordingLayer : public VD_Layer {
public:
	static constexpr int32_t kRecordStop = 9401;
	static constexpr int32_t kPlayStop = 1104;
	static constexpr int32_t kPitchSlider = 9402;
	static constexpr int32_t kReset = 9403;
	static constexpr int32_t kAddToProject = 9404;
	// 9420 + the device's index in the audio library's list; 9420 also "No Recording Device".
	static constexpr int32_t kFirstDevice = 9420;

	AudioRecordingLayer();
	~AudioRecordingLayer() override;

	const char* ClassName() const override;
	void DrawViews() override;

	VD_PopupMenu* DeviceMenu() const { return fDeviceMenu; }
	AudioLevelView* Meter() const { return fMeter; }
	VD_Button* RecordButton() const { return fRecordButton; }
	VD_Button* PlayButton() const { return fPlayButton; }
	VD_ShortButton* ResetButton() const { return fResetButton; }
	VD_ShortButton* AddToProjectButton() const { return fAddButton; }
	VD_DynamicText* RecordTime() const { return fRecordTime; }
	VD_DynamicText* PlayTime() const { return fPlayTime; }
	VD_Slider* PitchSlider() const { return fPitchSlider; }
	VD_CheckBox* SyncCheckBox() const { return fSyncCheckBox; }

	// The device remembered for the program run: an index of the audio library's list, -1 for
	// none chosen.
	static int32_t RecordingDevice();
	static void SetRecordingDevice(int32_t index);

	// Where the device list comes from: the audio library, or the test's stand-in. False when the
	// audio library is not running.
	using DeviceLister = std::function<bool(std::vector<VD_AudioDeviceInfo>&, int32_t&)>;
	// An empty function restores the audio library's list; the remembered device is forgotten.
	static void SetDeviceLister(DeviceLister lister);

private:
	void _FillDeviceMenu();

	VD_PopupMenu* fDeviceMenu = nullptr;
	AudioLevelView* fMeter = nullptr;
	VD_Button* fRecordButton = nullptr;
	VD_Button* fPlayButton = nullptr;
	VD_ShortButton* fResetButton = nullptr;
	VD_ShortButton* fAddButton = nullptr;
	VD_DynamicText* fRecordTime = nullptr;
	VD_DynamicText* fPlayTime = nullptr;
	VD_Slider* fPitchSlider = nullptr;
	VD_CheckBox* fSyncCheckBox = nullptr;
};
