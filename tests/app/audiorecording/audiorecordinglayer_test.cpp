// The recording window's content with and without input devices, and the device remembered for
// the run.
#include "audiorecording/audiorecordinglayer.h"

#include <vector>

#include "audiorecording/audiolevelview.h"
#include "smallwindows_fixture.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_shortbutton.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"

namespace {

class AudioRecordingLayerTest : public SmallWindowsFixture {
protected:
	void TearDown() override
	{
		AudioRecordingLayer::SetDeviceLister(nullptr);
		SmallWindowsFixture::TearDown();
	}
};

} // namespace

TEST_F(AudioRecordingLayerTest, WithoutAnInputDeviceNothingCanBeRecorded)
{
	AudioRecordingLayer::SetDeviceLister(
	    [](std::vector<VD_AudioDeviceInfo>& devices, int32_t& defaultInput) {
		    devices.clear();
		    defaultInput = -1;
		    return false;
	    });
	AudioRecordingLayer layer;
	VD_Menu* menu = layer.DeviceMenu()->Menu();
	ASSERT_EQ(menu->CountItems(), 1);
	EXPECT_STREQ(menu->ItemLabelAt(0).Buffer(), "No Recording Device");
	EXPECT_EQ(menu->ItemMessage(0), AudioRecordingLayer::kFirstDevice);
	EXPECT_TRUE(menu->IsItemCheckedAt(0));
	EXPECT_FALSE(layer.DeviceMenu()->IsEnabled());
	EXPECT_FALSE(layer.RecordButton()->IsEnabled());
	EXPECT_EQ(AudioRecordingLayer::RecordingDevice(), -1);
	// The controls that wait for a recording.
	EXPECT_FALSE(layer.PlayButton()->IsEnabled());
	EXPECT_FALSE(layer.PitchSlider()->IsEnabled());
	EXPECT_FALSE(layer.ResetButton()->IsEnabled());
	EXPECT_FALSE(layer.AddToProjectButton()->IsEnabled());
	EXPECT_EQ(layer.Meter()->Width(), AudioLevelView::kWidth);
}

TEST_F(AudioRecordingLayerTest, InputDevicesKeepTheAudioLibrarysNumberingAndTheRememberedOneIsChecked)
{
	AudioRecordingLayer::SetDeviceLister(
	    [](std::vector<VD_AudioDeviceInfo>& devices, int32_t& defaultInput) {
		    devices = {{0, "Speakers", 0}, {1, "Microphone", 2}, {2, "HDMI", 0}, {3, "Line In", 1}};
		    defaultInput = 3;
		    return true;
	    });
	{
		AudioRecordingLayer layer;
		VD_Menu* menu = layer.DeviceMenu()->Menu();
		ASSERT_EQ(menu->CountItems(), 2);
		EXPECT_STREQ(menu->ItemLabelAt(0).Buffer(), "Microphone");
		EXPECT_EQ(menu->ItemMessage(0), AudioRecordingLayer::kFirstDevice + 1);
		EXPECT_STREQ(menu->ItemLabelAt(1).Buffer(), "Line In");
		EXPECT_EQ(menu->ItemMessage(1), AudioRecordingLayer::kFirstDevice + 3);
		EXPECT_TRUE(menu->IsItemCheckedAt(1)) << "the default input is remembered first";
		EXPECT_TRUE(layer.DeviceMenu()->IsEnabled());
		EXPECT_TRUE(layer.RecordButton()->IsEnabled());
	}
	// The remembered device lasts for the run, across windows.
	AudioRecordingLayer::SetRecordingDevice(1);
	AudioRecordingLayer layer;
	EXPECT_TRUE(layer.DeviceMenu()->Menu()->IsItemCheckedAt(0));
	EXPECT_FALSE(layer.DeviceMenu()->Menu()->IsItemCheckedAt(1));
}
