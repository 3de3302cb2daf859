#include "vd_guibase/shell/vd_wnd.h"

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_guibase/geometry_compare.h"

#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_menubarshortcuts.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_guibase/views/vd_view.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_keyboard.h"
#include "vd_platform/window/vdp_mouse.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

// Points and rectangles printed by value.
static void PrintTo(const VD_Point& point, std::ostream* out)
{
	*out << "(" << point.x << ", " << point.y << ")";
}

static void PrintTo(const VD_Rect& rect, std::ostream* out)
{
	*out << "(" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom
	     << ")";
}

namespace {

using Log = std::vector<std::string>;

constexpr int32_t kShift = 1;
constexpr int32_t kControl = 2;
constexpr int32_t kAlt = 4;
constexpr int32_t kReturnKey = -1;
constexpr int32_t kEscapeKey = -2;
constexpr int32_t kF1 = -20;

std::string KeyLine(const char* what, const std::string& name, int32_t key, int32_t mods)
{
	std::ostringstream line;
	line << what << " " << name << " " << key << " " << mods;
	return line.str();
}

// Records the keys that reach it.
class KeyLayer : public VD_Layer {
public:
	KeyLayer(Log& log, const char* name, int32_t follow = FOLLOW_LEFT | FOLLOW_TOP)
	    : VD_Layer(follow)
	    , fLog(log)
	    , fName(name)
	{
	}

	void KeyDown(int32_t key, int32_t mods, int32_t) override
	{
		fLog.push_back(KeyLine("down", fName, key, mods));
	}
	void KeyUp(int32_t key, int32_t mods, int32_t) override
	{
		fLog.push_back(KeyLine("up", fName, key, mods));
	}
	void Resized(VD_Point oldSize, VD_Point newSize) override
	{
		resizedFrom = oldSize;
		resizedTo = newSize;
	}
	void Layout() override { laidOut++; }

	VD_Point resizedFrom;
	VD_Point resizedTo;
	int32_t laidOut = 0;

private:
	Log& fLog;
	std::string fName;
};

class FocusableView : public VD_View {
public:
	FocusableView()
	    : VD_View(0)
	{
	}
	bool AcceptsFocus() override { return true; }
};

// A menu bar with one shortcut: Control with the key given.
class ShortcutBar : public VD_View, public VD_MenuBarShortcuts {
public:
	ShortcutBar(Log& log, int32_t key)
	    : VD_View(0)
	    , fLog(log)
	    , fKey(key)
	{
		SetSize(100, 20);
	}

	int32_t CountMenus() const override { return 2; }
	bool MenuHasShortcut(int32_t menu, uint8_t key, int32_t mods) override
	{
		return menu == 1 && key == uint8_t(fKey) && mods == kControl;
	}
	void KeyDown(int32_t key, int32_t mods, int32_t) override
	{
		fLog.push_back(KeyLine("menu", "bar", key, mods));
	}

private:
	Log& fLog;
	int32_t fKey;
};

// Writes the "Completed" value of each shortcut notification into the log.
class CompletionWatcher : public VD_Handler {
public:
	explicit CompletionWatcher(Log& log)
	    : fLog(log)
	{
		VD_NotificationCenter::Get()->AddObserver(this, VD_Wnd::MSG_SHORTCUT_COMPLETED);
	}
	~CompletionWatcher() override { VD_NotificationCenter::Get()->RemoveObserver(this); }

	void HandleMessage(VD_Message* message) override
	{
		if (message->fWhat == VD_Wnd::MSG_SHORTCUT_COMPLETED)
			fLog.push_back(std::string("completed ") + message->GetString("Completed").Buffer());
	}

private:
	Log& fLog;
};

class WindowGeometryTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		(void)RecordMainThread();
		vdp::Keyboard::ReleaseAll();
		vdp::Mouse::ReleaseAll();
		auto fake = std::make_unique<vdp::FakeWindowSystem>();
		fFake = fake.get();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::move(fake)));
		fApp = std::make_unique<VD_App>("Kovo Test");
	}

	void TearDown() override
	{
		EditingTextView = nullptr;
		for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows())
			vdp::NativeWindow::Destroy(window);
		Drain();
		fApp.reset();
		(void)vdp::WindowSystem::Install(nullptr);
	}

	void Drain()
	{
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
	}

	// A window whose client area is at (x, y), width by height layout units.
	VD_Wnd* MakeWindow(int32_t x, int32_t y, int32_t width, int32_t height, int32_t kind = 0,
	    VD_Wnd* owner = nullptr)
	{
		return new VD_Wnd(
		    "Geometry", VD_Rect(x, y, x + width - 1, y + height - 1), true, kind, owner);
	}

	VD_Message& Prefs() { return fApp->GetPrefs(); }

	vdp::FakeWindowSystem* fFake = nullptr;
	std::unique_ptr<VD_App> fApp;
	Log fLog;
};

} // namespace

// #pragma mark - Saving and restoring

TEST_F(WindowGeometryTest, SavedShapeRestoresClampedToEachSide)
{
	struct Case {
		const char* saved;
		int32_t width;
		int32_t height;
	};
	const Case cases[] = {
	    {"20 9000", 64, 4096},
	    {"5000 30", 4096, 64},
	    {"300 200", 300, 200},
	    {"64 4096", 64, 4096},
	    {"-5 0", 64, 64},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.saved);
		VD_Wnd* window = MakeWindow(100, 100, 400, 300);
		window->SetShapeName("Probe");
		Prefs().Set("Probe_shape", c.saved);
		window->RestoreShape();
		const VD_Rect client = window->GetClientFrame();
		EXPECT_EQ(client.Width(), c.width);
		EXPECT_EQ(client.Height(), c.height);
		window->Close();
		Drain();
	}
}

TEST_F(WindowGeometryTest, MissingOrUnreadableValuesLeaveTheWindowAsItWas)
{
	VD_Wnd* window = MakeWindow(100, 120, 400, 300);
	window->SetShapeName("Probe");
	window->SetLocationName("Probe");
	Prefs().Set("Probe_shape", "wide");
	Prefs().Set("Probe_location", "12");
	window->RestoreShape();
	EXPECT_EQ(window->GetClientFrame().Width(), 400);
	EXPECT_EQ(window->GetClientFrame().Height(), 300);
	EXPECT_EQ(window->GetPosition(), VD_Point(100, 120));
}

TEST_F(WindowGeometryTest, AnEmptyNameSavesAndRestoresNothing)
{
	VD_Wnd* window = MakeWindow(100, 120, 400, 300);
	Prefs().Set("_shape", "200 100");
	Prefs().Set("_location", "300 300");
	window->RestoreShape();
	EXPECT_EQ(window->GetClientFrame().Width(), 400);
	EXPECT_EQ(window->GetPosition(), VD_Point(100, 120));

	Prefs().Remove("_shape");
	Prefs().Remove("_location");
	window->SaveShape();
	window->SaveLocation();
	EXPECT_FALSE(Prefs().HasKey("_shape"));
	EXPECT_FALSE(Prefs().HasKey("_location"));
}

TEST_F(WindowGeometryTest, RestoreMovesAndSizesOnlyTheFirstTime)
{
	VD_Wnd* window = MakeWindow(100, 120, 400, 300);
	window->SetShapeName("Probe");
	window->SetLocationName("Probe");
	Prefs().Set("Probe_shape", "500 350");
	Prefs().Set("Probe_location", "40 60");
	window->RestoreShape();
	EXPECT_EQ(window->GetPosition(), VD_Point(40, 60));
	EXPECT_EQ(window->GetClientFrame().Width(), 500);
	EXPECT_EQ(window->GetClientFrame().Height(), 350);

	window->MoveTo(200, 210);
	window->SetContentSize(250, 150);
	window->RestoreShape();
	EXPECT_EQ(window->GetPosition(), VD_Point(200, 210));
	EXPECT_EQ(window->GetClientFrame().Width(), 250);
}

TEST_F(WindowGeometryTest, ClosingSavesTheLocationAndTheClientSize)
{
	VD_Wnd* window = MakeWindow(130, 140, 420, 310);
	window->SetShapeName("Saved");
	window->SetLocationName("Saved");
	window->Close();
	Drain();
	EXPECT_STREQ(Prefs().GetString("Saved_shape").Buffer(), "420 310");
	EXPECT_STREQ(Prefs().GetString("Saved_location").Buffer(), "130 140");

	// And a new window under the same names comes back there.
	VD_Wnd* again = MakeWindow(0, 0, 100, 100);
	again->SetShapeName("Saved");
	again->SetLocationName("Saved");
	again->Show();
	EXPECT_EQ(again->GetPosition(), VD_Point(130, 140));
	EXPECT_EQ(again->GetClientFrame().Width(), 420);
	EXPECT_EQ(again->GetClientFrame().Height(), 310);
}

TEST_F(WindowGeometryTest, ALocationOnAGoneMonitorGoesBackWhereTheWindowStood)
{
	// The fake's one screen is 1920 x 1080; the saved place was on a second screen.
	VD_Wnd* window = MakeWindow(300, 200, 400, 300);
	window->SetLocationName("Probe");
	Prefs().Set("Probe_location", "2500 400");
	window->RestoreShape();
	EXPECT_EQ(window->GetPosition(), VD_Point(300, 200));
}

TEST_F(WindowGeometryTest, AWindowOffEveryScreenIsClampedOntoTheLastOne)
{
	struct Case {
		VD_Point start;
		const char* saved;
		VD_Point expected;
	};
	// The area is the last monitor's frame (0, 0, 1920, 1080): 128 units stay visible.
	const Case cases[] = {
	    {{2600, 300}, "2500 400", {1920 - 128, 400}},
	    {{2600, 300}, "2500 5000", {1920 - 128, 1080 - 128}},
	    {{-900, 300}, "-800 -50", {0, 0}},
	    {{-900, 300}, "-800 500", {0, 500}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.saved);
		VD_Wnd* window = MakeWindow(c.start.x, c.start.y, 400, 300);
		window->SetLocationName("Probe");
		Prefs().Set("Probe_location", c.saved);
		window->RestoreShape();
		EXPECT_EQ(window->GetPosition(), c.expected);
		window->Close();
		Drain();
	}
}

TEST_F(WindowGeometryTest, AWindowOnAScreenStaysWhereItIs)
{
	VD_Wnd* window = MakeWindow(1800, 1000, 400, 300);
	window->RestoreShape();
	EXPECT_EQ(window->GetPosition(), VD_Point(1800, 1000));
	// Later restores still bring a window that went off the screens back.
	window->MoveTo(5000, 5000);
	window->RestoreShape();
	EXPECT_EQ(window->GetPosition(), VD_Point(1920 - 128, 1080 - 128));
}

TEST_F(WindowGeometryTest, SecondMonitorWorkAreaIsUsedForItsWindows)
{
	vdp::DisplayInfo primary;
	primary.right = 1920;
	primary.bottom = 1080;
	primary.workRight = 1920;
	primary.workBottom = 1040;
	primary.primary = true;
	vdp::DisplayInfo second;
	second.left = second.workLeft = 1920;
	second.right = second.workRight = 3840;
	second.bottom = 1200;
	second.workTop = 50;
	second.workBottom = 1200;
	fFake->SetDisplays({primary, second});

	VD_Wnd* window = MakeWindow(2000, 10, 300, 200);
	MonitorInfo monitor;
	ASSERT_TRUE(VD_Wnd::GetMonitorWorkArea(window, monitor));
	EXPECT_EQ(monitor.frame.left, 1920);
	// The corner lies on the second monitor's frame but above its work area.
	window->SetLocationName("Probe");
	Prefs().Set("Probe_location", "2000 10");
	window->RestoreShape();
	EXPECT_EQ(window->GetPosition(), VD_Point(2000, 50));

	window->MoveTo(9000, 10);
	EXPECT_FALSE(VD_Wnd::GetMonitorWorkArea(window, monitor));
	EXPECT_FALSE(VD_Wnd::GetMonitorWorkArea(nullptr, monitor));
}

// #pragma mark - Placing

TEST_F(WindowGeometryTest, CenterOnScreenUsesHalfOrAThirdOfTheWorkArea)
{
	// Without an owner or a main window: the primary screen's usable area.
	const VD_Rect area = ScreenWorkArea();
	ASSERT_GT(area.Height(), 300);
	VD_Wnd* window = MakeWindow(0, 0, 400, 300);
	const int32_t x = area.left + (area.right - area.left) / 2 - 200;
	window->CenterOnScreen(false);
	EXPECT_EQ(window->GetPosition(), VD_Point(x, area.top + (area.bottom - area.top) / 2 - 150));
	window->CenterOnScreen(true);
	EXPECT_EQ(window->GetPosition(), VD_Point(x, area.top + (area.bottom - area.top) / 3 - 150));
}

TEST_F(WindowGeometryTest, CenterOnScreenUsesTheOwnersMonitor)
{
	vdp::DisplayInfo primary;
	primary.right = primary.workRight = 1920;
	primary.bottom = primary.workBottom = 1080;
	primary.primary = true;
	vdp::DisplayInfo second;
	second.left = second.workLeft = 1920;
	second.right = second.workRight = 3840;
	second.bottom = 1200;
	second.workBottom = 1200;
	second.workTop = 0;
	fFake->SetDisplays({primary, second});

	VD_Wnd* owner = MakeWindow(2500, 100, 300, 200);
	VD_Wnd* dialog = MakeWindow(10, 10, 200, 100, 0, owner);
	dialog->CenterOnScreen(false);
	EXPECT_EQ(dialog->GetPosition(), VD_Point(1920 + 960 - 100, 600 - 50));
}

TEST_F(WindowGeometryTest, PlaceBelowCaptionKeepsRoomOnTheScreen)
{
	VD_Wnd* other = MakeWindow(300, 200, 400, 300);
	VD_Wnd* window = MakeWindow(0, 0, 100, 100);
	VD_Wnd::PlaceBelowCaption(window, other);
	EXPECT_EQ(window->GetPosition(), VD_Point(300, 200));

	// Too near the bottom right for 100 more units: the work area's corner.
	other->MoveTo(1850, 1000);
	VD_Wnd::PlaceBelowCaption(window, other);
	EXPECT_EQ(window->GetPosition(), VD_Point(0, 0));

	window->MoveTo(40, 50);
	VD_Wnd::PlaceBelowCaption(window, nullptr);
	EXPECT_EQ(window->GetPosition(), VD_Point(40, 50));
}

// #pragma mark - Resizing

TEST_F(WindowGeometryTest, LayersFollowTheResizeByTheirFlags)
{
	struct Case {
		int32_t flags;
		VD_Rect expected;
	};
	// A layer at (10, 20), 100 x 50; the window grows by 30 x 40.
	const Case cases[] = {
	    {VD_Layer::FOLLOW_LEFT | VD_Layer::FOLLOW_RIGHT, VD_Rect(10, 20, 139, 69)},
	    {VD_Layer::FOLLOW_RIGHT, VD_Rect(40, 20, 139, 69)},
	    {VD_Layer::FOLLOW_BOTTOM, VD_Rect(10, 60, 109, 109)},
	    {VD_Layer::FOLLOW_TOP | VD_Layer::FOLLOW_BOTTOM, VD_Rect(10, 20, 109, 109)},
	    {VD_Layer::FOLLOW_LEFT | VD_Layer::FOLLOW_TOP, VD_Rect(10, 20, 109, 69)},
	    {VD_Layer::FOLLOW_LEFT | VD_Layer::FOLLOW_TOP | VD_Layer::FOLLOW_RIGHT
	            | VD_Layer::FOLLOW_BOTTOM,
	        VD_Rect(10, 20, 139, 109)},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.flags);
		VD_Wnd* window = MakeWindow(0, 0, 400, 300);
		auto* layer = new KeyLayer(fLog, "layer", c.flags);
		window->AddLayer(layer, false, false, false);
		layer->MoveTo(10, 20);
		layer->SetSize(100, 50);
		window->Resized(VD_Point(400, 300), VD_Point(430, 340));
		EXPECT_EQ(layer->Bounds(), c.expected);
		EXPECT_EQ(layer->resizedFrom, VD_Point(100, 50));
		EXPECT_EQ(layer->resizedTo, VD_Point(c.expected.Width(), c.expected.Height()));
		window->Close();
		Drain();
	}
}

TEST_F(WindowGeometryTest, FitToContentNeedsExactlyOneLayer)
{
	VD_Wnd* window = MakeWindow(0, 0, 400, 300);
	auto* first = new KeyLayer(fLog, "first");
	auto* second = new KeyLayer(fLog, "second");
	window->AddLayer(first, false, false, false);
	window->AddLayer(second, false, false, false);
	first->SetSize(120, 80);
	window->FitToContent();
	EXPECT_EQ(first->laidOut, 0);
	EXPECT_EQ(window->GetClientFrame().Width(), 400);

	window->RemoveLayer(second);
	// A removed layer is the caller's again.
	delete second;
	window->FitToContent();
	EXPECT_EQ(first->laidOut, 1);
	EXPECT_EQ(window->GetClientFrame().Width(), 120);
	EXPECT_EQ(window->GetClientFrame().Height(), 80);
}

// #pragma mark - Keys

TEST_F(WindowGeometryTest, PalettePassesKeysOnToItsOwner)
{
	VD_Wnd* owner = MakeWindow(0, 0, 400, 300);
	owner->AddLayer(new KeyLayer(fLog, "owner"), false, false, false);
	VD_Wnd* palette = MakeWindow(500, 0, 200, 200, 6, owner);
	palette->AddLayer(new KeyLayer(fLog, "palette"), false, false, false);

	palette->KeyDown(kF1, 0, 0);
	EXPECT_EQ(fLog, (Log {"down palette -20 0", "down owner -20 0"}));
	fLog.clear();
	palette->KeyUp(kF1, 0, 0);
	EXPECT_EQ(fLog, (Log {"up palette -20 0", "up owner -20 0"}));
	fLog.clear();

	// Return and Escape stay when the window keeps them.
	palette->passReturnEscape = false;
	palette->KeyDown(kReturnKey, 0, 0);
	palette->KeyDown(kEscapeKey, 0, 0);
	palette->KeyUp(kEscapeKey, 0, 0);
	palette->KeyDown('Q', 0, 0);
	EXPECT_EQ(fLog,
	    (Log {"down palette -1 0", "down palette -2 0", "up palette -2 0", "down palette 81 0",
	        "down owner 81 0"}));
	EXPECT_EQ(palette->GetModifiers(), 0);
}

TEST_F(WindowGeometryTest, PaletteWithAFocusViewKeepsAllButCommandShortcuts)
{
	VD_Wnd* owner = MakeWindow(0, 0, 400, 300);
	owner->AddLayer(new KeyLayer(fLog, "owner"), false, false, false);
	VD_Wnd* palette = MakeWindow(500, 0, 200, 200, 6, owner);
	auto* layer = new KeyLayer(fLog, "palette");
	palette->AddLayer(layer, false, false, false);
	auto* field = new FocusableView;
	layer->AddView(field);
	layer->SetFocusView(field);
	ASSERT_EQ(layer->FocusView(), field);

	palette->KeyDown('Q', 0, 0);
	palette->KeyDown('C', kControl, 0);
	palette->KeyDown('S', kControl, 0);
	palette->KeyUp('S', kAlt, 0);
	EXPECT_EQ(fLog,
	    (Log {"down palette 81 0", "down palette 67 2", "down palette 83 2", "down owner 83 2",
	        "up palette 83 4", "up owner 83 4"}));
}

TEST_F(WindowGeometryTest, WindowsOfOtherKindsKeepTheirKeys)
{
	VD_Wnd* owner = MakeWindow(0, 0, 400, 300);
	owner->AddLayer(new KeyLayer(fLog, "owner"), false, false, false);
	VD_Wnd* dialog = MakeWindow(500, 0, 200, 200, 1, owner);
	dialog->AddLayer(new KeyLayer(fLog, "dialog"), false, false, false);
	dialog->KeyDown(kF1, kShift, 0);
	EXPECT_EQ(fLog, (Log {"down dialog -20 1"}));
	EXPECT_EQ(dialog->GetModifiers(), kShift);
}

TEST_F(WindowGeometryTest, KeysGoToTheWindowOfATextFieldBeingEdited)
{
	VD_Wnd* editing = MakeWindow(0, 0, 400, 300);
	auto* editingLayer = new KeyLayer(fLog, "editing");
	editing->AddLayer(editingLayer, false, false, false);
	auto* field = new VD_View(0);
	editingLayer->AddView(field);
	VD_Wnd* other = MakeWindow(500, 0, 200, 200);
	other->AddLayer(new KeyLayer(fLog, "other"), false, false, false);
	EditingTextView = field;

	other->KeyDown('Q', 0, 0);
	other->KeyDown('V', kControl, 0);
	other->KeyDown('s', kControl, 0);
	other->KeyUp('x', kAlt, 0);
	other->KeyUp('s', kAlt, 0);
	EXPECT_EQ(fLog,
	    (Log {"down editing 81 0", "down editing 86 2", "down other 115 2", "up editing 120 4",
	        "up other 115 4"}));

	// A field of the same window changes nothing.
	fLog.clear();
	editing->KeyDown('Q', 0, 0);
	EXPECT_EQ(fLog, (Log {"down editing 81 0"}));
}

TEST_F(WindowGeometryTest, AMenuShortcutRunsTheMenuBetweenTwoNotifications)
{
	CompletionWatcher watcher(fLog);
	VD_Wnd* window = MakeWindow(0, 0, 400, 300);
	auto* layer = new KeyLayer(fLog, "front");
	window->AddLayer(layer, false, false, false);
	layer->SetRootView(new ShortcutBar(fLog, 'S'));

	window->KeyDown('S', kControl, 0);
	EXPECT_EQ(fLog, (Log {"completed FALSE", "menu bar 83 2", "completed TRUE"}));

	// No shortcut of the bar, or no modifier: the layer has the key.
	fLog.clear();
	window->KeyDown('T', kControl, 0);
	window->KeyDown('S', 0, 0);
	EXPECT_EQ(fLog, (Log {"down front 84 2", "down front 83 0"}));
}

TEST_F(WindowGeometryTest, APaletteStopsWhenItsFrontLayerWentWithTheKey)
{
	class ClosingLayer : public VD_Layer {
	public:
		ClosingLayer()
		    : VD_Layer(FOLLOW_LEFT | FOLLOW_TOP)
		{
		}
		void KeyDown(int32_t, int32_t, int32_t) override { window->RemoveLayer(this); }
	};
	VD_Wnd* owner = MakeWindow(0, 0, 400, 300);
	owner->AddLayer(new KeyLayer(fLog, "owner"), false, false, false);
	VD_Wnd* palette = MakeWindow(500, 0, 200, 200, 6, owner);
	palette->AddLayer(new KeyLayer(fLog, "base"), false, false, false);
	auto closing = std::make_unique<ClosingLayer>();
	palette->AddLayer(closing.get(), false, false, false);
	palette->KeyDown(kEscapeKey, 0, 0);
	EXPECT_TRUE(fLog.empty());
	EXPECT_EQ(palette->CountLayers(), 1);
}

TEST_F(WindowGeometryTest, MaximizeFillsTheWorkAreaUntilTheWindowMoves)
{
	VD_Wnd* window = MakeWindow(100, 120, 400, 300);
	EXPECT_FALSE(window->IsMaximized());
	window->Maximize();
	EXPECT_TRUE(window->IsMaximized());
	EXPECT_TRUE(window->GetHWND()->IsVisible());
	// The fake screen's work area: 1920 x 1040.
	EXPECT_EQ(window->GetPosition(), VD_Point(0, 0));
	EXPECT_EQ(window->GetClientFrame().Width(), 1920);
	EXPECT_EQ(window->GetClientFrame().Height(), 1040);
	window->Maximize();
	EXPECT_TRUE(window->IsMaximized());
	window->MoveTo(10, 10);
	EXPECT_FALSE(window->IsMaximized());
}
