// The level meter's bars and the recording window's content with and without input devices.
#include "windows/audiolevelview.h"

#include <string>
#include <vector>

#include "smallwindows_fixture.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_shortbutton.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"

namespace {

class AudioLevelViewTest : public SmallWindowsFixture {
protected:
	void TearDown() override
	{
		AudioRecordingLayer::SetDeviceLister(nullptr);
		SmallWindowsFixture::TearDown();
	}
};

} // namespace

TEST_F(AudioLevelViewTest, TheBarsFollowTheLogarithmicScale)
{
	EXPECT_EQ(AudioLevelView::BarEnd(1.0f, 0, 255), 255);
	EXPECT_EQ(AudioLevelView::BarEnd(0.1f, 0, 255), 64);
	EXPECT_EQ(AudioLevelView::BarEnd(2.0f, 0, 255), 255);
	EXPECT_EQ(AudioLevelView::BarEnd(0.04f, 0, 255), 0);
	EXPECT_EQ(AudioLevelView::BarEnd(0.0f, 0, 255), -1);

	auto* meter = Add(new AudioLevelView(), 10, 10);
	EXPECT_STREQ(meter->ClassName(), "VD_BaseWidget");
	const rgb_color bright {64, 255, 64, 255};
	const rgb_color dark {64, 192, 64, 255};
	const rgb_color red {255, 64, 64, 255};
	const rgb_color darkRed {192, 64, 64, 255};
	const int32_t y = 10 + meter->Height() / 2;
	struct Case {
		float level;
		float peak;
		bool recording;
		// Colours at x = 2, 60, 68 and 250 of the meter.
		rgb_color at[4];
	};
	const rgb_color fill = VD_ThemeColors::WidgetFill;
	const Case cases[] = {
	    {1.0f, 1.0f, false, {bright, bright, bright, bright}},
	    {0.1f, 1.0f, false, {bright, bright, dark, dark}},
	    {0.1f, 1.0f, true, {red, red, darkRed, darkRed}},
	    {0.0f, 0.0f, false, {fill, fill, fill, fill}},
	    {0.01f, 0.01f, false, {fill, fill, fill, fill}},
	};
	const int32_t columns[] = {2, 60, 68, 250};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.peak));
		meter->level = c.level;
		meter->peak = c.peak;
		meter->recordingColours = c.recording;
		meter->Redraw(false);
		for (int i = 0; i < 4; i++) {
			EXPECT_TRUE(NearColor(PixelAt(10 + columns[i], y), c.at[i], 2))
			    << columns[i] << ": " << Describe(PixelAt(10 + columns[i], y));
		}
		// The outline frames every state.
		EXPECT_TRUE(NearColor(PixelAt(10, y), VD_ThemeColors::WidgetOutline, 2));
	}
}

TEST_F(AudioLevelViewTest, WithoutAnInputDeviceNothingCanBeRecorded)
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

TEST_F(AudioLevelViewTest, InputDevicesKeepTheAudioLibrarysNumberingAndTheRememberedOneIsChecked)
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
