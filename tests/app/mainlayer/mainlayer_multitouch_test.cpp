// The bottom bar's Multitouch box: made only when touch input runs with a touch device that the
// window system reports (faked here), clicked on and off, followed by the touch-input
// notification and its one-second timer; without a device there is no box and the command
// turns multitouch off.
#include "mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "application/appprefs.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/ctrlview.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_platformimage.h"
#include "vd_guibase/shell/vd_touchinput.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

class MultitouchBoxTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		KovoModelState& state = KovoModelState::Instance();
		fSavedShow = state.showPlayControlsAndViewSettings;
		state.showPlayControlsAndViewSettings = true;
		MultitouchEnabled = false;
		AppPrefs().allowMultitouch = true;
	}
	void TearDown() override
	{
		if (fMainWindow != nullptr) {
			fMainWindow->Close();
			Pump();
		}
		StopTouchInput();
		MultitouchEnabled = false;
		AppPrefs().allowMultitouch = true;
		KovoModelState::Instance().showPlayControlsAndViewSettings = fSavedShow;
		WidgetFixture::TearDown();
	}

	// Touch input started as the program starts it, with the devices the system reports, then
	// the main window and its main layer made.
	void Start(int32_t touchDevices)
	{
		fFake->SetTouchDeviceCount(touchDevices);
		StartTouchInput();
		fMainWindow = new VD_Wnd("Main", VD_Rect(50, 50, 1049, 749), false, 4, nullptr);
		fMain = new MainLayer(VD_Rect(0, 0, 999, 699));
		fMainWindow->AddLayer(fMain, false, false, false);
		fMainWindow->Show();
		Pump();
	}

	// A click in the middle of the view, dispatched by the main window.
	void ClickOn(VD_View* view)
	{
		const VD_Rect frame = view->GetLayerFrame();
		const int32_t x = (frame.left + frame.right) / 2;
		const int32_t y = (frame.top + frame.bottom) / 2;
		fFake->InjectMouseMove(fMainWindow->GetHWND(), x, y);
		fFake->InjectMouseDown(fMainWindow->GetHWND(), 1, x, y);
		fFake->InjectMouseUp(fMainWindow->GetHWND(), 1, x, y);
		Pump();
	}

	// The main layer's pixels over the view, as its window shows them.
	std::vector<uint32_t> Drawn(VD_View* view)
	{
		VD_PixelBuffer* image = fMain->Image().Buffer();
		image->EnsureRowBytes();
		const VD_Rect frame = view->GetLayerFrame();
		std::vector<uint32_t> pixels;
		for (int32_t y = frame.top; y <= frame.bottom; y++) {
			const auto* row = reinterpret_cast<const uint32_t*>(image->data + ptrdiff_t(y) * image->rowBytes);
			pixels.insert(pixels.end(), row + frame.left, row + frame.right + 1);
		}
		return pixels;
	}

	void Send(int32_t code)
	{
		VD_Message message(code);
		fMain->HandleMessage(&message);
	}

	VD_Wnd* fMainWindow = nullptr;
	MainLayer* fMain = nullptr;
	bool fSavedShow = true;
};

TEST_F(MultitouchBoxTest, WithATouchDeviceTheBoxSitsOnTheBottomBarAndClicksTurnTouchOffAndOn)
{
	Start(1);
	VD_CheckBox* box = fMain->MultitouchCheck();
	ASSERT_NE(box, nullptr);
	EXPECT_EQ(box->Parent(), fMain->PlaybackBar());
	EXPECT_EQ(box->Frame().left, 4);
	EXPECT_EQ(box->Frame().top, 3);
	EXPECT_STREQ(box->Label().Buffer(), "Multitouch");
	EXPECT_TRUE(box->Value());
	EXPECT_TRUE(box->IsEnabled());
	// The box lies inside the bar, which the layer shows.
	EXPECT_EQ(fMain->PlaybackBar()->FindLayer(), fMain);
	EXPECT_TRUE(fMain->PlaybackBar()->LocalBounds().Contains(box->Frame()));

	// Drawn, with its label: not one plain colour; and drawn again unchecked.
	const std::vector<uint32_t> checked = Drawn(box);
	ASSERT_FALSE(checked.empty());
	EXPECT_NE(std::count(checked.begin(), checked.end(), checked.front()), ptrdiff_t(checked.size()));
	ClickOn(box);
	EXPECT_FALSE(box->Value());
	EXPECT_FALSE(AppPrefs().allowMultitouch);
	EXPECT_FALSE(IsTouchInputRunning());
	EXPECT_NE(Drawn(box), checked);

	ClickOn(box);
	EXPECT_TRUE(box->Value());
	EXPECT_TRUE(AppPrefs().allowMultitouch);
	EXPECT_TRUE(IsTouchInputRunning());
	EXPECT_TRUE(box->IsEnabled());

	// The frame-by-frame controls begin 8 to the right of the box.
	fMain->ShowFrameByFrameControls(true);
	ASSERT_NE(fMain->NewFrameButton(), nullptr);
	EXPECT_EQ(fMain->NewFrameButton()->Frame().left, box->Frame().right + 1 + 8);
	fMain->ShowFrameByFrameControls(false);
}

TEST_F(MultitouchBoxTest, MultitouchTurnedOffInThePreferencesStopsTouchInputAndLeavesTheBoxUnchecked)
{
	AppPrefs().allowMultitouch = false;
	Start(1);
	ASSERT_NE(fMain->MultitouchCheck(), nullptr);
	EXPECT_FALSE(fMain->MultitouchCheck()->Value());
	EXPECT_FALSE(IsTouchInputRunning());
	ClickOn(fMain->MultitouchCheck());
	EXPECT_TRUE(fMain->MultitouchCheck()->Value());
	EXPECT_TRUE(AppPrefs().allowMultitouch);
	EXPECT_TRUE(IsTouchInputRunning());
}

TEST_F(MultitouchBoxTest, WithoutATouchDeviceThereIsNoBoxAndTheCommandTurnsMultitouchOff)
{
	Start(0);
	EXPECT_TRUE(IsTouchInputRunning());
	EXPECT_EQ(fMain->MultitouchCheck(), nullptr);
	// Nothing is there to follow the notification.
	VD_NotificationCenter::Get()->NotifyCode(MainLayer::kTouchInputNotification);
	Pump();
	EXPECT_EQ(fMain->MultitouchTimer(), 0);
	EXPECT_TRUE(AppPrefs().allowMultitouch);

	Send(MainLayer::kMultitouchCommand);
	EXPECT_FALSE(AppPrefs().allowMultitouch);
	EXPECT_FALSE(IsTouchInputRunning());
	fMain->ShowFrameByFrameControls(true);
	ASSERT_NE(fMain->NewFrameButton(), nullptr);
	EXPECT_EQ(fMain->NewFrameButton()->Frame().left, 4);
	fMain->ShowFrameByFrameControls(false);
}

TEST_F(MultitouchBoxTest, WithoutTouchInputRunningThereIsNoBox)
{
	fFake->SetTouchDeviceCount(1);
	StopTouchInput();
	fMainWindow = new VD_Wnd("Main", VD_Rect(50, 50, 1049, 749), false, 4, nullptr);
	fMain = new MainLayer(VD_Rect(0, 0, 999, 699));
	fMainWindow->AddLayer(fMain, false, false, false);
	EXPECT_EQ(fMain->MultitouchCheck(), nullptr);
}

// The touch-input notification checks the box again; when multitouch is off it shows it
// unchecked and, a second later, the timer's command stops the touch input once more.
TEST_F(MultitouchBoxTest, TheTouchInputNotificationFollowsTheSettingThroughTheTimer)
{
	Start(1);
	VD_CheckBox* box = fMain->MultitouchCheck();
	ASSERT_NE(box, nullptr);

	VD_NotificationCenter::Get()->NotifyCode(MainLayer::kTouchInputNotification);
	Pump();
	EXPECT_TRUE(box->Value());
	EXPECT_EQ(fMain->MultitouchTimer(), 0);

	AppPrefs().allowMultitouch = false;
	box->Enable(false);
	VD_NotificationCenter::Get()->NotifyCode(MainLayer::kTouchInputNotification);
	Pump();
	EXPECT_TRUE(box->IsEnabled());
	EXPECT_FALSE(box->Value());
	EXPECT_NE(fMain->MultitouchTimer(), 0);
	EXPECT_TRUE(IsTouchInputRunning());
	Advance(500);
	EXPECT_TRUE(IsTouchInputRunning());
	Advance(600);
	EXPECT_FALSE(IsTouchInputRunning());
	EXPECT_FALSE(AppPrefs().allowMultitouch);
	EXPECT_EQ(fMain->MultitouchTimer(), 0);
	// The timer ran once: touch input started again without a device stays on.
	fFake->SetTouchDeviceCount(0);
	StartTouchInput();
	Advance(1500);
	EXPECT_TRUE(IsTouchInputRunning());
	// Started with the device while multitouch is off, it is stopped again a second later.
	fFake->SetTouchDeviceCount(1);
	StopTouchInput();
	StartTouchInput();
	EXPECT_FALSE(box->Value());
	EXPECT_NE(fMain->MultitouchTimer(), 0);
	Advance(1500);
	EXPECT_FALSE(IsTouchInputRunning());
	EXPECT_EQ(fMain->MultitouchTimer(), 0);

	// Once the touch device has gone the box is disabled.
	MultitouchEnabled = false;
	VD_NotificationCenter::Get()->NotifyCode(MainLayer::kTouchInputNotification);
	Pump();
	EXPECT_FALSE(box->IsEnabled());
}

// The main layer goes while its timer runs: the timer goes with it.
TEST_F(MultitouchBoxTest, ClosingTheWindowWhileTheTimerRunsEndsIt)
{
	Start(1);
	AppPrefs().allowMultitouch = false;
	VD_NotificationCenter::Get()->NotifyCode(MainLayer::kTouchInputNotification);
	Pump();
	ASSERT_NE(fMain->MultitouchTimer(), 0);
	fMainWindow->Close();
	Pump();
	fMainWindow = nullptr;
	Advance(1500);
	EXPECT_TRUE(IsTouchInputRunning());
}

// Keeps how many touch-input notifications reached it.
class TouchStartRecorder : public VD_Handler {
public:
	TouchStartRecorder() { VD_NotificationCenter::Get()->AddObserver(this, kTouchInputStartedNotification); }
	~TouchStartRecorder() override { VD_NotificationCenter::Get()->RemoveObserver(this); }
	void HandleMessage(VD_Message* message) override
	{
		if (message != nullptr && message->fWhat == kTouchInputStartedNotification)
			count++;
	}
	int32_t count = 0;
};

// The box checked again starts touch input, which, with a touch device, tells whoever follows it;
// without a device nothing is told.
TEST_F(MultitouchBoxTest, TouchInputStartedWithATouchDeviceIsNotified)
{
	Start(1);
	VD_CheckBox* box = fMain->MultitouchCheck();
	ASSERT_NE(box, nullptr);
	ClickOn(box);
	ASSERT_FALSE(IsTouchInputRunning());
	TouchStartRecorder recorder;
	ClickOn(box);
	EXPECT_TRUE(IsTouchInputRunning());
	EXPECT_EQ(recorder.count, 1);
	EXPECT_TRUE(box->Value());
	EXPECT_TRUE(box->IsEnabled());

	ClickOn(box);
	fFake->SetTouchDeviceCount(0);
	ClickOn(box);
	EXPECT_TRUE(IsTouchInputRunning());
	EXPECT_EQ(recorder.count, 1);
}

} // namespace
