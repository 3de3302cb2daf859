#include "vd_guibase/shell/vd_wnd.h"

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_guibase/shell/window_test_support.h"

#include "vd_base/drawing/vd_font.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_keyboard.h"
#include "vd_platform/window/vdp_mouse.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

using Log = std::vector<std::string>;

// What reached a layer, one line per call: the operation, the layer's name, the point, then the
// button or distance, the modifiers and the event's "doubleclick".
class ProbeLayer : public VD_Layer {
public:
	ProbeLayer(Log& log, const char* name, const VD_Rect& bounds)
	    : VD_Layer(FOLLOW_LEFT | FOLLOW_TOP)
	    , fLog(log)
	    , fName(name)
	{
		MoveTo(bounds.left, bounds.top);
		SetSize(bounds.Width(), bounds.Height());
	}

	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override
	{
		_Record("down", point, button, modifiers, event);
		if (onDown)
			onDown();
	}
	void MouseDownOutside(
	    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override
	{
		_Record("outside", point, button, modifiers, event);
	}
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override
	{
		_Record("move", point, event->GetInt("button"), modifiers, event);
	}
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override
	{
		_Record("up", point, button, modifiers, event);
	}
	void MouseWheel(float distance, VD_Point point, int32_t modifiers, VD_Message* event) override
	{
		_Record("wheel", point, int32_t(distance), modifiers, event);
	}
	void DropItems(DragInfo* data, VD_Point point, int32_t modifiers) override
	{
		dropped = data;
		_Record("drop", point, 0, modifiers, nullptr);
	}

	DragInfo* dropped = nullptr;
	std::function<void()> onDown;
	// The last event seen, copied.
	VD_Message lastEvent;

private:
	void _Record(
	    const char* what, VD_Point point, int32_t value, int32_t modifiers, VD_Message* event)
	{
		std::ostringstream line;
		line << what << " " << fName << " " << point.x << "," << point.y << " " << value << " "
		     << modifiers;
		if (event != nullptr) {
			lastEvent.Assign(*event);
			if (event->HasKey("doubleclick"))
				line << " " << event->GetString("doubleclick").Buffer();
		}
		fLog.push_back(line.str());
	}

	Log& fLog;
	std::string fName;
};

class MouseTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		(void)RecordMainThread();
		vdp::Keyboard::ReleaseAll();
		vdp::Mouse::ReleaseAll();
		auto fake = std::make_unique<vdp::FakeWindowSystem>();
		fFake = fake.get();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::move(fake)));
		// Client area at screen (10, 20), 200 by 100, pixel scale 1.
		fWindow = new VD_Wnd("Mouse", VD_Rect(10, 20, 209, 119), false, 0, nullptr);
		fNative = fWindow->GetHWND();
	}

	void TearDown() override
	{
		for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows())
			vdp::NativeWindow::Destroy(window);
		Drain();
		(void)vdp::WindowSystem::Install(nullptr);
		vdp::Keyboard::ReleaseAll();
		vdp::Mouse::ReleaseAll();
	}

	void Drain()
	{
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
	}

	ProbeLayer* AddLayer(VD_Wnd* window, const char* name, const VD_Rect& bounds)
	{
		auto* layer = new ProbeLayer(fLog, name, bounds);
		window->AddLayer(layer, false, false, false);
		return layer;
	}

	void Click(int32_t x, int32_t y, bool doubleClick = false, int32_t button = 1)
	{
		fFake->InjectMouseDown(fNative, button, x, y, doubleClick);
		fFake->InjectMouseUp(fNative, button, x, y);
		Drain();
	}

	vdp::FakeWindowSystem* fFake = nullptr;
	VD_Wnd* fWindow = nullptr;
	vdp::NativeWindow* fNative = nullptr;
	Log fLog;
};

TEST_F(MouseTest, DoubleClicksFollowTheDistanceRule)
{
	struct Case {
		int32_t dx;
		int32_t dy;
		bool systemDouble;
		const char* expected;
	};
	const Case cases[] = {
	    {2, 0, true, "TRUE"},
	    {0, -2, true, "TRUE"},
	    {2, 2, true, "TRUE"},
	    {3, 0, true, "FALSE"},
	    {0, 3, true, "FALSE"},
	    {-3, 0, true, "FALSE"},
	    {0, 0, false, "FALSE"},
	};
	(void)AddLayer(fWindow, "base", VD_Rect(0, 0, 199, 99));
	for (const Case& c : cases) {
		Click(50, 50);
		fLog.clear();
		Click(50 + c.dx, 50 + c.dy, c.systemDouble);
		ASSERT_EQ(fLog.size(), 2u);
		const std::string expected = std::string(" 1 0 ") + c.expected;
		EXPECT_NE(fLog[0].find(expected), std::string::npos) << c.dx << "," << c.dy << fLog[0];
		EXPECT_NE(fLog[1].find(expected), std::string::npos) << c.dx << "," << c.dy << fLog[1];
		EXPECT_EQ(fWindow->doubleClickRecognized, std::string(c.expected) == "TRUE");
	}
}

TEST_F(MouseTest, ADoubleClickMustStayOnOneFrontLayer)
{
	(void)AddLayer(fWindow, "base", VD_Rect(0, 0, 199, 99));
	Click(50, 50);
	(void)AddLayer(fWindow, "dialog", VD_Rect(20, 20, 119, 79));
	fLog.clear();
	Click(51, 50, true);
	EXPECT_EQ(fLog, (Log {"down dialog 31,30 1 0 FALSE", "up dialog 31,30 1 0 FALSE"}));
}

TEST_F(MouseTest, AReleaseAwayFromTheDoubleClickDoesNotEndIt)
{
	(void)AddLayer(fWindow, "base", VD_Rect(0, 0, 199, 99));
	Click(50, 50);
	fLog.clear();
	fFake->InjectMouseDown(fNative, 1, 51, 50, true);
	fFake->InjectMouseUp(fNative, 1, 54, 50);
	Drain();
	EXPECT_EQ(fLog, (Log {"down base 51,50 1 0 TRUE", "up base 54,50 1 0 FALSE"}));
}

// A press that runs a modal dialog owned by another window gets this window's keys back at the
// run's end; the press was the layer's, and reaches no layer a second time.
TEST_F(MouseTest, APressThatRunsAModalDialogReachesItsLayerOnce)
{
	auto* main = new VD_Wnd("Main", VD_Rect(300, 20, 499, 119), false, 0, nullptr);
	main->Show();
	fWindow->Show();
	ASSERT_TRUE(fNative->IsActive());
	ProbeLayer* layer = AddLayer(fWindow, "base", VD_Rect(0, 0, 199, 99));
	int32_t runs = 0;
	layer->onDown = [&] {
		if (++runs > 2)
			return;
		auto* picker = new VD_Wnd("Picker", VD_Rect(40, 40, 139, 89), false, 0, main);
		fFake->InjectEvent([picker] { picker->EndModalLoop(1, true); });
		(void)picker->DoModal();
	};
	fFake->InjectMouseDown(fNative, 1, 50, 50);
	fFake->InjectMouseUp(fNative, 1, 50, 50);
	Drain();
	EXPECT_EQ(runs, 1);
	EXPECT_TRUE(fNative->IsActive()) << "the keys came back to the window pressed in";
	EXPECT_EQ(fLog, (Log {"down base 50,50 1 0 FALSE"}));
}

TEST_F(MouseTest, PressTracksItsLayerThroughMovesAndRelease)
{
	(void)AddLayer(fWindow, "base", VD_Rect(0, 0, 199, 99));
	(void)AddLayer(fWindow, "panel", VD_Rect(100, 0, 199, 49));
	fFake->InjectMouseDown(fNative, 1, 20, 60);
	fFake->InjectMouseMove(fNative, 150, 20);
	fFake->InjectMouseUp(fNative, 1, 150, 20);
	Drain();
	// The press falls outside the front layer, which is told, and goes to the one beneath.
	// The move reaches the tracking layer, then the layers from the front down to the first
	// under the point.
	const Log expected = {
	    "outside panel -80,60 1 0 FALSE",
	    "down base 20,60 1 0 FALSE",
	    "move base 150,20 1 0",
	    "move panel 50,20 1 0",
	    "up base 150,20 1 0 FALSE",
	};
	EXPECT_EQ(fLog, expected);
	EXPECT_EQ(fWindow->mouseLayer, nullptr);
	EXPECT_FALSE(fWindow->IsMouseButtonDown());
	EXPECT_EQ(fWindow->GetLastMousePoint().x, 150);
	EXPECT_EQ(fWindow->GetLastMousePoint().y, 20);
}

TEST_F(MouseTest, APressOutsideEveryLayerIsReleasedOnTheFrontLayer)
{
	(void)AddLayer(fWindow, "base", VD_Rect(0, 0, 49, 49));
	(void)AddLayer(fWindow, "front", VD_Rect(60, 0, 99, 49));
	fFake->InjectMouseDown(fNative, 1, 150, 80);
	Drain();
	EXPECT_EQ(fWindow->mouseLayer, nullptr);
	EXPECT_TRUE(fWindow->leftDown);
	fFake->InjectMouseUp(fNative, 1, 150, 80);
	Drain();
	EXPECT_EQ(fLog, (Log {"outside front 90,80 1 0 FALSE", "up front 90,80 1 0 FALSE"}));
}

TEST_F(MouseTest, MovesCarryASingleButtonOnly)
{
	(void)AddLayer(fWindow, "base", VD_Rect(0, 0, 199, 99));
	fFake->InjectMouseMove(fNative, 5, 5);
	fFake->InjectMouseDown(fNative, 1, 5, 5);
	fFake->InjectMouseMove(fNative, 6, 5);
	fFake->InjectKeyDown(fNative, vdp::kVkShift);
	fFake->InjectMouseMove(fNative, 7, 5);
	fFake->InjectKeyUp(fNative, vdp::kVkShift);
	fFake->InjectMouseDown(fNative, 2, 7, 5);
	fFake->InjectMouseMove(fNative, 8, 5);
	Drain();
	const Log expected = {
	    "move base 5,5 0 0",
	    "down base 5,5 1 0 FALSE",
	    "move base 6,5 1 0",
	    // Shift held with the left button: not a single button.
	    "move base 7,5 0 1",
	    "down base 7,5 2 0 FALSE",
	    "move base 8,5 0 0",
	};
	EXPECT_EQ(fLog, expected);
	EXPECT_TRUE(fWindow->IsMouseInside());
}

TEST_F(MouseTest, ButtonsAddShiftAndControlOfTheirOwnState)
{
	(void)AddLayer(fWindow, "base", VD_Rect(0, 0, 199, 99));
	vdp::NativeWindow::Send(
	    fNative, vdp::kWmLButtonDown, vdp::kMkLButton | vdp::kMkControl, (5 << 16) | 5);
	vdp::NativeWindow::Send(fNative, vdp::kWmLButtonUp, vdp::kMkShift, (5 << 16) | 5);
	vdp::NativeWindow::Send(fNative, vdp::kWmMButtonDown, 0, (5 << 16) | 5);
	vdp::NativeWindow::Send(fNative, vdp::kWmMButtonUp, 0, (5 << 16) | 5);
	EXPECT_EQ(fLog,
	    (Log {"down base 5,5 1 2 FALSE", "up base 5,5 1 1 FALSE", "down base 5,5 4 0 FALSE",
	        "up base 5,5 4 0 FALSE"}));
}

TEST_F(MouseTest, EventParametersPerKind)
{
	ProbeLayer* layer = AddLayer(fWindow, "base", VD_Rect(0, 0, 199, 99));
	fFake->InjectMouseDown(fNative, 1, 7, 8);
	Drain();
	EXPECT_EQ(layer->lastEvent.GetString("where"), VD_String("7 8"));
	EXPECT_EQ(layer->lastEvent.GetString("pressure"), VD_String("0.000000"));
	EXPECT_EQ(layer->lastEvent.GetString("eraser"), VD_String("FALSE"));
	EXPECT_EQ(layer->lastEvent.GetString("modifiers"), VD_String("0"));
	fFake->InjectMouseUp(fNative, 1, 9, 8);
	Drain();
	EXPECT_EQ(layer->lastEvent.GetString("where"), VD_String("9 8"));
	EXPECT_FALSE(layer->lastEvent.HasKey("eraser")) << "releases carry no eraser";
	EXPECT_TRUE(layer->lastEvent.HasKey("pressure"));
}

TEST_F(MouseTest, TheWheelDropsControlAndTheHorizontalWheelKeepsIt)
{
	ProbeLayer* layer = AddLayer(fWindow, "base", VD_Rect(0, 0, 199, 99));
	fFake->InjectKeyDown(fNative, vdp::kVkControl);
	fFake->InjectKeyDown(fNative, vdp::kVkShift);
	// Screen (60, 70) is client (50, 50).
	fFake->InjectWheel(fNative, 240, false, 60, 70);
	Drain();
	EXPECT_EQ(fLog, (Log {"wheel base 50,50 2 1"}));
	EXPECT_EQ(layer->lastEvent.GetString("wheelDistance"), VD_String("2.000000"));
	EXPECT_EQ(layer->lastEvent.GetString("modifiers"), VD_String("1"));
	EXPECT_FALSE(layer->lastEvent.HasKey("wheelHorizontalDistance"));

	fLog.clear();
	fFake->InjectWheel(fNative, -60, true, 60, 70);
	Drain();
	EXPECT_EQ(fLog, (Log {"wheel base 50,50 0 3"}));
	EXPECT_EQ(layer->lastEvent.GetString("wheelDistance"), VD_String("0.000000"));
	EXPECT_EQ(layer->lastEvent.GetString("wheelHorizontalDistance"), VD_String("-0.500000"));
	fFake->InjectKeyUp(fNative, vdp::kVkShift);
	fFake->InjectKeyUp(fNative, vdp::kVkControl);
	Drain();
}

TEST_F(MouseTest, TheWheelReachesTheLayersDownToTheFirstUnderThePoint)
{
	(void)AddLayer(fWindow, "base", VD_Rect(0, 0, 199, 99));
	(void)AddLayer(fWindow, "middle", VD_Rect(0, 0, 99, 99));
	(void)AddLayer(fWindow, "front", VD_Rect(150, 0, 199, 49));
	fFake->InjectWheel(fNative, -120, false, 10 + 20, 20 + 20);
	Drain();
	EXPECT_EQ(fLog, (Log {"wheel front -130,20 -1 0", "wheel middle 20,20 -1 0"}));
}

TEST_F(MouseTest, AClickInAnOwnedWindowIsAClickOutsideForTheOwner)
{
	(void)AddLayer(fWindow, "main", VD_Rect(0, 0, 199, 99));
	auto* popup = new VD_Wnd("Popup", VD_Rect(50, 50, 99, 99), false, 4, fWindow);
	(void)AddLayer(popup, "popup", VD_Rect(0, 0, 49, 49));
	fFake->InjectMouseDown(popup->GetHWND(), 1, 5, 6);
	Drain();
	EXPECT_EQ(fLog,
	    (Log {"outside main -100,-100 1 0 FALSE", "up main -100,-100 1 0 FALSE",
	        "down popup 5,6 1 0 FALSE"}));
	EXPECT_FALSE(fWindow->IsMouseButtonDown());
}

// A modal window whose run waits for a dialog of its own (the alert a link of it raises) is not
// told of the clicks in that dialog: to it a click outside means its end. The main window under
// it, which runs no modal loop, still is of the clicks in the modal window it owns.
TEST_F(MouseTest, AClickInADialogIsNoClickOutsideForTheModalRunItHoldsUp)
{
	(void)AddLayer(fWindow, "main", VD_Rect(0, 0, 199, 99));
	fWindow->Show();
	auto* outer = new VD_Wnd("Outer", VD_Rect(20, 20, 119, 79), false, 4, fWindow);
	ProbeLayer* outerLayer = AddLayer(outer, "outer", VD_Rect(0, 0, 99, 59));
	outerLayer->onDown = [&] {
		auto* inner = new VD_Wnd("Inner", VD_Rect(40, 40, 89, 69), false, 2, outer);
		(void)AddLayer(inner, "inner", VD_Rect(0, 0, 49, 29));
		fFake->InjectMouseDown(inner->GetHWND(), 1, 5, 6);
		fFake->InjectMouseUp(inner->GetHWND(), 1, 5, 6);
		fFake->InjectEvent([inner] { inner->EndModalLoop(0, true); });
		(void)inner->DoModal();
		outer->EndModalLoop(0, true);
	};
	fLog.clear();
	fFake->InjectMouseDown(outer->GetHWND(), 1, 10, 10);
	(void)outer->DoModal();
	Drain();
	EXPECT_EQ(fLog,
	    (Log {"outside main -100,-100 1 0 FALSE", "up main -100,-100 1 0 FALSE",
	        "down outer 10,10 1 0 FALSE", "down inner 5,6 1 0 FALSE", "up inner 5,6 1 0 FALSE"}));
}

TEST_F(MouseTest, PopupLayersAreToldOfPressesOutsideThem)
{
	(void)AddLayer(fWindow, "main", VD_Rect(0, 0, 199, 99));
	auto* menu = new ProbeLayer(fLog, "menu", VD_Rect(100, 10, 149, 59));
	fWindow->AddLayer(menu, true, true, false);
	ASSERT_EQ(fWindow->CountPopupLayers(), 1);
	fLog.clear();
	fFake->InjectMouseDown(fNative, 1, 20, 30);
	Drain();
	// In the menu's own window, which sits at the layer's place.
	EXPECT_EQ(fLog, (Log {"outside menu -80,20 1 0 FALSE", "down main 20,30 1 0 FALSE"}));
}

TEST_F(MouseTest, ARedirectTakesMovesAndLeftReleasesInItsCoordinates)
{
	(void)AddLayer(fWindow, "main", VD_Rect(0, 0, 199, 99));
	auto* popup = new VD_Wnd("Popup", VD_Rect(60, 70, 109, 119), false, 4, fWindow);
	(void)AddLayer(popup, "popup", VD_Rect(0, 0, 49, 49));
	fWindow->mouseRedirect = popup;
	fFake->InjectMouseDown(fNative, 1, 60, 60);
	fFake->InjectMouseMove(fNative, 70, 60);
	fFake->InjectMouseUp(fNative, 1, 70, 60);
	fFake->InjectMouseDown(fNative, 2, 70, 60);
	fFake->InjectMouseUp(fNative, 2, 70, 60);
	Drain();
	const Log expected = {
	    "down main 60,60 1 0 FALSE",
	    "move popup 20,10 1 0",
	    "up popup 20,10 1 0 FALSE",
	    "down main 70,60 2 0 FALSE",
	    "up main 70,60 2 0 FALSE",
	};
	EXPECT_EQ(fLog, expected);
	EXPECT_TRUE(popup->IsMouseInside());
	fWindow->mouseRedirect = nullptr;
}

TEST_F(MouseTest, APendingDragDropsOnTheFrontLayerAtTheRelease)
{
	(void)AddLayer(fWindow, "base", VD_Rect(0, 0, 199, 99));
	ProbeLayer* front = AddLayer(fWindow, "front", VD_Rect(100, 0, 199, 99));
	int item = 0;
	auto* drag = reinterpret_cast<DragInfo*>(&item);
	fFake->InjectMouseDown(fNative, 1, 150, 10);
	Drain();
	fWindow->SetDragDropItem(drag);
	fLog.clear();
	fFake->InjectMouseUp(fNative, 1, 160, 20);
	Drain();
	EXPECT_EQ(fLog, (Log {"up front 60,20 1 0 FALSE", "drop front 60,20 0 0"}));
	EXPECT_EQ(front->dropped, drag);
	EXPECT_FALSE(fWindow->dragDropPending);

	// A press forgets a drag set before it; outside the front layer nothing drops.
	fWindow->SetDragDropItem(drag);
	fFake->InjectMouseDown(fNative, 1, 150, 10);
	fFake->InjectMouseUp(fNative, 1, 150, 10);
	fWindow->SetDragDropItem(nullptr);
	Drain();
	fLog.clear();
	fWindow->SetDragDropItem(drag);
	front->dropped = nullptr;
	vdp::NativeWindow::Send(fNative, vdp::kWmLButtonUp, 0, (10 << 16) | 10);
	EXPECT_EQ(front->dropped, nullptr);
}

TEST_F(MouseTest, ActivationForgetsTheGestureAndADisabledWindowGetsNoInput)
{
	(void)AddLayer(fWindow, "base", VD_Rect(0, 0, 199, 99));
	fFake->InjectMouseDown(fNative, 1, 5, 5);
	Drain();
	EXPECT_NE(fWindow->mouseLayer, nullptr);
	fWindow->Show();
	Drain();
	EXPECT_EQ(fWindow->mouseLayer, nullptr);
	EXPECT_FALSE(fWindow->IsMouseButtonDown());

	fLog.clear();
	fNative->Enable(false);
	Click(5, 5);
	fFake->InjectWheel(fNative, 120, false, 20, 30);
	fFake->InjectMouseMove(fNative, 6, 6);
	fFake->InjectKeyDown(fNative, 'A');
	fFake->InjectKeyUp(fNative, 'A');
	Drain();
	EXPECT_TRUE(fLog.empty());
	fNative->Enable(true);
	Click(5, 5);
	EXPECT_EQ(fLog.size(), 2u);
}

TEST_F(MouseTest, LeavingTheClientAreaIsReported)
{
	(void)AddLayer(fWindow, "base", VD_Rect(0, 0, 199, 99));
	fFake->InjectMouseMove(fNative, 5, 5);
	Drain();
	EXPECT_TRUE(fWindow->IsMouseInside());
	vdp::Mouse::Left(fNative);
	EXPECT_FALSE(fWindow->IsMouseInside());
}

TEST_F(MouseTest, PointsAreLayoutUnitsOnAHighDensityScreen)
{
	UseTallScreen(*fFake, 192);
	auto* window = new VD_Wnd("Hi", VD_Rect(10, 20, 209, 119), false, 0, nullptr);
	ASSERT_EQ(window->GetPixelScale(), 2);
	(void)AddLayer(window, "hi", VD_Rect(0, 0, 199, 99));
	fFake->InjectMouseDown(window->GetHWND(), 1, 41, 61);
	// Screen pixels (20 + 40, 40 + 60) are client layout units (20, 30).
	fFake->InjectWheel(window->GetHWND(), 120, false, 60, 100);
	Drain();
	EXPECT_EQ(fLog, (Log {"down hi 20,30 1 0 FALSE", "wheel hi 20,30 1 0"}));
	fFake->SetReportedDpi(0);
	HiResTextFlag = 0;
}

} // namespace
