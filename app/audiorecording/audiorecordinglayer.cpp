#include "audiorecording/audiorecordinglayer.h"

#include "audiorecording/audiolevelview.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_box.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_shortbutton.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kLevelFollowAll = VD_Layer::FOLLOW_LEFT | VD_Layer::FOLLOW_TOP
    | VD_Layer::FOLLOW_RIGHT | VD_Layer::FOLLOW_BOTTOM;
constexpr int32_t kLevelFollowLeftTop = VD_Layer::FOLLOW_LEFT | VD_Layer::FOLLOW_TOP;
constexpr int32_t kLevelSpacing = 8;
constexpr int32_t kLevelPitchRange = 8;
constexpr int32_t kLevelMenuWidth = 256;

bool sLevelDeviceChosen = false;
int32_t sLevelRecordingDevice = -1;
AudioRecordingLayer::DeviceLister sLevelLister;

bool LevelListDevices(std::vector<VD_AudioDeviceInfo>& devices, int32_t& defaultInput)
{
	if (sLevelLister)
		return sLevelLister(devices, defaultInput);
	return ListAudioDevices(devices, defaultInput);
}

VD_LayoutView* LevelColumn()
{
	return new VD_LayoutView(1, kLevelSpacing, VD_Point(kLevelSpacing, kLevelSpacing),
	    kLevelFollowLeftTop);
}

} // namespace

AudioRecordingLayer::AudioRecordingLayer()
    : VD_Layer(kLevelFollowAll)
{
	const int32_t height = StandardWidgetHeight();
	VD_LayoutView* root = LevelColumn();

	auto* recordingBox
	    = new VD_Box(Localize("/Windows/AudioRecording/AudioRecording=Audio Recording"));
	VD_LayoutView* recording = LevelColumn();
	recording->PushH(VD_View::ALIGN_CENTER, kLevelSpacing);
	fRecordButton = new VD_Button(Localize("/Windows/AudioRecording/RecordStop=Record/Stop"),
	    kRecordStop, 0, false);
	fRecordButton->SetImage(GetResourceImage("record", false), 0, 0, false);
	recording->AddChild(fRecordButton, VD_View::ALIGN_CENTER, 0);
	fRecordTime = new VD_DynamicText("00:00:00:00", 0);
	recording->AddChild(fRecordTime, VD_View::ALIGN_CENTER, 0);
	recording->Pop();
	recording->PushH(VD_View::ALIGN_CENTER, kLevelSpacing);
	fPlayButton = new VD_Button(
	    Localize("/Windows/AudioRecording/PlayStop=Play/Stop"), kPlayStop, 0, false);
	fPlayButton->SetImage(GetResourceImage("play", false), 0, 0, false);
	fPlayButton->Enable(false);
	recording->AddChild(fPlayButton, VD_View::ALIGN_CENTER, 0);
	fPlayTime = new VD_DynamicText("00:00:00:00", 0);
	recording->AddChild(fPlayTime, VD_View::ALIGN_CENTER, 0);
	recording->Pop();
	fSyncCheckBox = new VD_CheckBox(
	    Localize("/Windows/AudioRecording/SyncWithTimelinePlayback=Sync with timeline playback"), 0,
	    kLevelFollowLeftTop);
	recording->AddChild(fSyncCheckBox, VD_View::ALIGN_CENTER, 0);
	fMeter = new AudioLevelView();
	recording->AddChild(fMeter, VD_View::ALIGN_CENTER, 0);
	fDeviceMenu = new VD_PopupMenu(kLevelMenuWidth, true, kLevelFollowLeftTop);
	recording->AddChild(fDeviceMenu, VD_View::ALIGN_CENTER, 0);
	recordingBox->AddChild(recording);
	root->AddChild(recordingBox, VD_View::ALIGN_FILL, 0);

	auto* pitchBox
	    = new VD_Box(Localize("/Windows/AudioRecording/PitchShiftingBox=Pitch Shifting"));
	VD_LayoutView* pitch = LevelColumn();
	pitch->AddChild(
	    new VD_StaticText(Localize("/Windows/AudioRecording/PitchShiftingLabel=Pitch shifting:")),
	    VD_View::ALIGN_LEFT, 0);
	fPitchSlider = new VD_Slider(kLevelMenuWidth, false, true, kPitchSlider, kLevelFollowLeftTop);
	fPitchSlider->SetSize(kLevelMenuWidth, height);
	fPitchSlider->SetRange(-kLevelPitchRange, kLevelPitchRange, false);
	fPitchSlider->SetValue(0, false, false);
	fPitchSlider->Enable(false);
	pitch->AddChild(fPitchSlider, VD_View::ALIGN_LEFT, 0);
	fResetButton = new VD_ShortButton(
	    Localize("/Windows/AudioRecording/Reset=Reset"), kReset, kLevelFollowLeftTop);
	fResetButton->Enable(false);
	pitch->AddChild(fResetButton, VD_View::ALIGN_CENTER, 0);
	pitchBox->AddChild(pitch);
	root->AddChild(pitchBox, VD_View::ALIGN_FILL, 0);

	fAddButton = new VD_ShortButton(Localize("/Windows/AudioRecording/AddToProject=Add To Project..."),
	    kAddToProject, kLevelFollowLeftTop);
	fAddButton->Enable(false);
	root->AddChild(fAddButton, VD_View::ALIGN_CENTER, 0);
	AddView(root);

	_FillDeviceMenu();
}

AudioRecordingLayer::~AudioRecordingLayer() = default;

const char* AudioRecordingLayer::ClassName() const
{
	return "AudioRecordingLayer";
}

void AudioRecordingLayer::_FillDeviceMenu()
{
	std::vector<VD_AudioDeviceInfo> devices;
	int32_t defaultInput = -1;
	const bool running = LevelListDevices(devices, defaultInput);
	if (!sLevelDeviceChosen) {
		sLevelDeviceChosen = true;
		sLevelRecordingDevice = running ? defaultInput : -1;
	}
	auto* menu = new VD_Menu("Recording Device");
	int32_t selected = -1;
	for (const VD_AudioDeviceInfo& device : devices) {
		if (device.inputChannels < 1)
			continue;
		if (device.index == sLevelRecordingDevice)
			selected = menu->CountItems();
		menu->AddItem(device.name.c_str(), 0, kFirstDevice + device.index);
	}
	const bool none = menu->CountItems() == 0;
	if (none) {
		menu->AddItem(
		    Localize("/Windows/AudioRecording/NoRecordingDevice=No Recording Device"), 0, kFirstDevice);
		selected = 0;
	}
	if (selected >= 0)
		menu->CheckItemAt(selected);
	fDeviceMenu->SetMenu(menu);
	fDeviceMenu->Enable(!none);
	if (none || sLevelRecordingDevice < 0)
		fRecordButton->Enable(false);
}

void AudioRecordingLayer::DrawViews()
{
	if (VD_Graphics* graphics = BeginDraw())
		graphics->Clear(VD_ThemeColors::WindowBackground);
	VD_Layer::DrawViews();
}

int32_t AudioRecordingLayer::RecordingDevice()
{
	return sLevelRecordingDevice;
}

void AudioRecordingLayer::SetRecordingDevice(int32_t index)
{
	sLevelDeviceChosen = true;
	sLevelRecordingDevice = index;
}

void AudioRecordingLayer::SetDeviceLister(DeviceLister lister)
{
	sLevelLister = std::move(lister);
	sLevelDeviceChosen = false;
	sLevelRecordingDevice = -1;
}
