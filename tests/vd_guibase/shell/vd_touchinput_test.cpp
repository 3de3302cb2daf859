#include "vd_guibase/shell/vd_touchinput.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_view.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_mouse.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_touch.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

using namespace std::chrono_literals;

// A main window that shows a document view (its touch target) and keeps every multitouch
// message it is handed.
class TouchWnd : public VD_Wnd {
public:
	TouchWnd()
	    : VD_Wnd("Touch", VD_Rect(10, 20, 409, 319), false, 0, nullptr)
	    , fView(VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP)
	{
	}

	VD_View* GetTouchTarget() override { return hasTarget ? &fView : nullptr; }
	void SendMessage(VD_Message* message) override
	{
		if (message->fWhat == kMultitouchMessage)
			received.emplace_back(*message);
		else
			VD_Wnd::SendMessage(message);
	}
	using VD_Wnd::SendMessage;

	bool hasTarget = true;
	std::vector<VD_Message> received;

private:
	VD_View fView;
};

class TouchInputTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		(void)RecordMainThread();
		vdp::Mouse::ReleaseAll();
		auto fake = std::make_unique<vdp::FakeWindowSystem>();
		fFake = fake.get();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::move(fake)));
		fWindow = new TouchWnd;
		fNative = fWindow->GetHWND();
		frameworkMainWindow = fWindow;
		MultitouchEnabled = true;
		StartTouchInput();
	}

	void TearDown() override
	{
		StopTouchInput();
		vdp::Touch::ReleaseAll();
		frameworkMainWindow = nullptr;
		MultitouchEnabled = false;
		for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows())
			vdp::NativeWindow::Destroy(window);
		Drain();
		(void)vdp::WindowSystem::Install(nullptr);
		vdp::Mouse::ReleaseAll();
	}

	void Drain()
	{
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
	}

	// Pumps until the window holds count messages and the queue is empty, or the time is up.
	void DeliverUntil(size_t count, std::chrono::milliseconds limit = 30s)
	{
		const auto end = std::chrono::steady_clock::now() + limit;
		while (std::chrono::steady_clock::now() < end) {
			Drain();
			if (fWindow->received.size() >= count && CountQueuedTouchMessages() == 0)
				break;
			std::this_thread::sleep_for(1ms);
		}
		Drain();
	}

	// Where nothing should arrive: long enough for many passes of the delivery thread.
	void DeliverNothing() { DeliverUntil(1, 200ms); }

	// Waits until the delivery thread has taken every queued message.
	void WaitForQueueTaken()
	{
		const auto end = std::chrono::steady_clock::now() + 30s;
		while (CountQueuedTouchMessages() > 0 && std::chrono::steady_clock::now() < end)
			std::this_thread::sleep_for(1ms);
	}

	// Fingers straight through the contact table: the window's procedure runs at once, without
	// the pump (which would also deliver what the thread posted).
	void Down(int64_t finger, float x, float y) { vdp::Touch::FingerDown(fNative, finger, x, y); }
	void Move(int64_t finger, float x, float y) { vdp::Touch::FingerMove(fNative, finger, x, y); }
	void Up(int64_t finger, float x, float y) { vdp::Touch::FingerUp(fNative, finger, x, y); }

	static std::string Text(const VD_Message& message, const char* key)
	{
		return message.GetString(key).Buffer();
	}
	static std::string Text(const VD_Message& message, const char* prefix, int32_t n)
	{
		return message.GetString(VD_String("%s%i", prefix, n).Buffer()).Buffer();
	}

	vdp::FakeWindowSystem* fFake = nullptr;
	TouchWnd* fWindow = nullptr;
	vdp::NativeWindow* fNative = nullptr;
};

TEST_F(TouchInputTest, OneFingerIsLeftToTheMouse)
{
	fFake->InjectFingerDown(fNative, 1, 50, 50);
	fFake->InjectFingerMove(fNative, 1, 80, 50);
	fFake->InjectFingerUp(fNative, 1, 80, 50);
	DeliverNothing();
	EXPECT_TRUE(fWindow->received.empty());
	EXPECT_EQ(CountQueuedTouchMessages(), 0);
}

TEST_F(TouchInputTest, TwoSyntheticFingersGiveTheMultitouchMessage)
{
	fFake->InjectFingerDown(fNative, 1, 50, 60);
	fFake->InjectFingerDown(fNative, 2, 150, 70);
	DeliverUntil(1);
	ASSERT_EQ(fWindow->received.size(), 1u);
	const VD_Message& message = fWindow->received[0];
	EXPECT_EQ(message.fWhat, -1016);
	EXPECT_EQ(Text(message, "DeviceType"), "Screen Multitouch");
	EXPECT_EQ(Text(message, "IntegratedDisplay"), "TRUE");
	EXPECT_EQ(Text(message, "FingerCount"), "2");
	EXPECT_EQ(Text(message, "FingersTouching"), "2");
	EXPECT_EQ(Text(message, "FingerChange"), "TRUE");
	EXPECT_EQ(Text(message, "MultitouchState"), "2");
	EXPECT_EQ(Text(message, "DoubleTouch"), "FALSE");
	// The fake's primary screen is 1080 pixels high.
	EXPECT_EQ(Text(message, "DeviceHeight"), "1080");
	for (int32_t n = 0; n < 2; n++) {
		EXPECT_EQ(Text(message, "TouchState_", n), "2") << n;
		EXPECT_EQ(Text(message, "Confidence_", n), "TRUE") << n;
		EXPECT_FALSE(Text(message, "FingerID_", n).empty()) << n;
	}
	EXPECT_NE(Text(message, "FingerID_", 0), Text(message, "FingerID_", 1));
	// Screen pixels: the window's client area starts at (10, 20); the rectangle's edges are the
	// point itself, as no contact area is reported.
	EXPECT_FLOAT_EQ(message.GetFloat("X_0"), 60);
	EXPECT_FLOAT_EQ(message.GetFloat("Y_0"), 80);
	EXPECT_FLOAT_EQ(message.GetFloat("X_1"), 160);
	EXPECT_FLOAT_EQ(message.GetFloat("Y_1"), 90);
	EXPECT_FLOAT_EQ(message.GetFloat("Width_1"), 160);
	EXPECT_FLOAT_EQ(message.GetFloat("Height_1"), 90);
	EXPECT_FLOAT_EQ(message.GetFloat("Orientation_1"), 0);
	// The eight keys of a contact stand together, in order.
	const char* const order[] = {"FingerID_0", "X_0", "Y_0", "Width_0", "Height_0", "Orientation_0",
	    "Confidence_0", "TouchState_0", "FingerID_1"};
	const int32_t first = message.IndexOfKey("FingerID_0");
	ASSERT_GE(first, 0);
	for (int32_t i = 0; i < 9; i++)
		EXPECT_STREQ(message.GetKeyName(first + i), order[i]);
}

// Touch becomes available only when the window system knows a touch device as touch input
// starts; then two fingers reach the window as one multitouch message.
TEST_F(TouchInputTest, StartingFindsTheSystemsTouchDevice)
{
	StopTouchInput();
	MultitouchEnabled = false;
	StartTouchInput();
	EXPECT_TRUE(IsTouchInputRunning());
	EXPECT_FALSE(MultitouchEnabled);
	fFake->InjectFingerDown(fNative, 1, 50, 60);
	fFake->InjectFingerDown(fNative, 2, 150, 70);
	fFake->InjectFingerUp(fNative, 2, 150, 70);
	fFake->InjectFingerUp(fNative, 1, 50, 60);
	DeliverNothing();
	EXPECT_TRUE(fWindow->received.empty());

	StopTouchInput();
	fFake->SetTouchDeviceCount(1);
	StartTouchInput();
	EXPECT_TRUE(MultitouchEnabled);
	fFake->InjectFingerDown(fNative, 1, 50, 60);
	fFake->InjectFingerDown(fNative, 2, 150, 70);
	DeliverUntil(1);
	ASSERT_FALSE(fWindow->received.empty());
	EXPECT_EQ(Text(fWindow->received[0], "FingersTouching"), "2");
}

TEST_F(TouchInputTest, LiftingTheLastFingerEndsTheSequence)
{
	fFake->InjectFingerDown(fNative, 1, 50, 60);
	fFake->InjectFingerDown(fNative, 2, 150, 70);
	fFake->InjectFingerUp(fNative, 1, 50, 60);
	fFake->InjectFingerUp(fNative, 2, 150, 70);
	DeliverUntil(3);
	ASSERT_EQ(fWindow->received.size(), 3u);
	// One finger lifted: both still listed, the lifted one reported as such.
	const VD_Message& first = fWindow->received[1];
	EXPECT_EQ(Text(first, "FingerCount"), "2");
	EXPECT_EQ(Text(first, "FingersTouching"), "1");
	EXPECT_EQ(Text(first, "TouchState_0"), "3");
	EXPECT_EQ(Text(first, "TouchState_1"), "2");
	EXPECT_EQ(Text(first, "MultitouchState"), "2");
	// The last: the lifted contact alone, nothing touching, the sequence over.
	const VD_Message& last = fWindow->received[2];
	EXPECT_EQ(Text(last, "FingerCount"), "1");
	EXPECT_EQ(Text(last, "FingersTouching"), "0");
	EXPECT_EQ(Text(last, "FingerChange"), "TRUE");
	EXPECT_EQ(Text(last, "TouchState_0"), "3");
	EXPECT_EQ(Text(last, "MultitouchState"), "3");

	// The next single-finger touch is not forwarded.
	fWindow->received.clear();
	fFake->InjectFingerDown(fNative, 3, 50, 50);
	fFake->InjectFingerUp(fNative, 3, 50, 50);
	DeliverNothing();
	EXPECT_TRUE(fWindow->received.empty());
}

TEST_F(TouchInputTest, ALaterSlotIsStillTheNextNumber)
{
	fFake->InjectFingerDown(fNative, 1, 10, 10);
	fFake->InjectFingerDown(fNative, 2, 20, 10);
	fFake->InjectFingerDown(fNative, 3, 30, 10);
	// The first slot is freed; the others keep theirs.
	fFake->InjectFingerUp(fNative, 1, 10, 10);
	fFake->InjectFingerMove(fNative, 3, 35, 10);
	DeliverUntil(4);
	ASSERT_GE(fWindow->received.size(), 4u);
	const VD_Message& move = fWindow->received.back();
	EXPECT_EQ(Text(move, "FingerCount"), "2");
	EXPECT_EQ(Text(move, "FingerChange"), "FALSE");
	EXPECT_FLOAT_EQ(move.GetFloat("X_0"), 30);
	EXPECT_FLOAT_EQ(move.GetFloat("X_1"), 45);
	EXPECT_FALSE(move.HasKey("X_2"));
}

TEST_F(TouchInputTest, AtMostTenContactsAreReported)
{
	for (int64_t finger = 1; finger <= 12; finger++)
		Down(finger, float(finger * 10), 10);
	DeliverUntil(11);
	ASSERT_FALSE(fWindow->received.empty());
	const VD_Message& last = fWindow->received.back();
	EXPECT_EQ(Text(last, "FingerCount"), "12");
	EXPECT_EQ(Text(last, "FingersTouching"), "10");
	EXPECT_TRUE(last.HasKey("FingerID_9"));
	EXPECT_FALSE(last.HasKey("FingerID_10"));
}

TEST_F(TouchInputTest, MovesArriveThinnedAndFingerChangesInOrder)
{
	Down(1, 10, 10);
	Down(2, 20, 10);
	// The two-finger message is posted and waits in the window's queue.
	WaitForQueueTaken();
	for (int32_t i = 1; i <= 2; i++)
		Move(2, float(20 + i), 10);
	Down(3, 90, 10);
	for (int32_t i = 3; i <= 5; i++)
		Move(2, float(20 + i), 10);
	DeliverUntil(3);
	ASSERT_EQ(fWindow->received.size(), 3u);
	EXPECT_EQ(Text(fWindow->received[1], "FingerChange"), "TRUE");
	EXPECT_EQ(Text(fWindow->received[1], "FingerCount"), "3");
	EXPECT_EQ(Text(fWindow->received[2], "FingerChange"), "FALSE");
	// u5: the second finger at client x 25.
	EXPECT_FLOAT_EQ(fWindow->received[2].GetFloat("X_1"), 35);
}

TEST_F(TouchInputTest, NoTouchTargetEndsTheForwarding)
{
	fWindow->hasTarget = false;
	fFake->InjectFingerDown(fNative, 1, 50, 60);
	fFake->InjectFingerDown(fNative, 2, 150, 70);
	DeliverNothing();
	EXPECT_TRUE(fWindow->received.empty());
}

TEST_F(TouchInputTest, NoMainWindowTakesNothingOver)
{
	frameworkMainWindow = nullptr;
	EXPECT_FALSE(HandlePointerTouch(vdp::kWmPointerDown, 1, fWindow));
	EXPECT_EQ(CountQueuedTouchMessages(), 0);
}

TEST_F(TouchInputTest, QuickSecondSequenceIsADoubleTouch)
{
	for (int32_t tap = 0; tap < 2; tap++) {
		fFake->InjectFingerDown(fNative, 1 + 2 * tap, 50, 60);
		fFake->InjectFingerDown(fNative, 2 + 2 * tap, 150, 70);
		fFake->InjectFingerUp(fNative, 1 + 2 * tap, 50, 60);
		fFake->InjectFingerUp(fNative, 2 + 2 * tap, 150, 70);
	}
	DeliverUntil(6);
	ASSERT_EQ(fWindow->received.size(), 6u);
	for (size_t i = 0; i < 3; i++)
		EXPECT_EQ(Text(fWindow->received[i], "DoubleTouch"), "FALSE") << i;
	for (size_t i = 3; i < 6; i++)
		EXPECT_EQ(Text(fWindow->received[i], "DoubleTouch"), "TRUE") << i;
}

TEST_F(TouchInputTest, StoppingDeletesWhatWaits)
{
	Down(1, 10, 10);
	Down(2, 20, 10);
	WaitForQueueTaken();
	Move(2, 30, 10);
	Move(2, 40, 10);
	EXPECT_EQ(CountQueuedTouchMessages(), 2);
	StopTouchInput();
	EXPECT_FALSE(IsTouchInputRunning());
	EXPECT_EQ(CountQueuedTouchMessages(), 0);
	StopTouchInput();
	EXPECT_EQ(CountQueuedTouchMessages(), 0);
	// The message already handed over still arrives.
	DeliverUntil(1);
	EXPECT_EQ(fWindow->received.size(), 1u);
}

} // namespace
