#include "vd_guibase/views/vd_dockingview.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/tabbinglayer.h"
#include "vd_guibase/views/vd_dockingwnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/fs/scratch_folder.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

constexpr int32_t kDockFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kReturn = -1;
constexpr int32_t kEscape = -2;

// A palette that records its hooks in one shared list.
class Palette : public VD_DockingView {
public:
	Palette(const char* name, bool rememberSize, VD_Handler* owner, std::vector<std::string>& log)
	    : VD_DockingView("Tools", VD_Rect(40, 50, 239, 149), rememberSize, 6, owner, name)
	    , fLog(log)
	{
	}
	~Palette() override { fLog.push_back("deleted"); }

	void FloatingWindowClosed() override { fLog.push_back("closed"); }
	void DockingChanged() override
	{
		fLog.push_back(std::string("changing ") + (IsDocked() ? "docked" : "")
		    + (IsFloating() ? "floating" : ""));
	}
	void GetSizeLimits(VD_Point& minimum, VD_Point& maximum) override
	{
		minimum = VD_Point(120, 80);
		maximum = VD_Point(600, 900);
	}

private:
	std::vector<std::string>& fLog;
};

// The main window's content layer.
class ContentLayer : public VD_Layer {
public:
	explicit ContentLayer(std::vector<std::string>& log)
	    : VD_Layer(15)
	    , fLog(log)
	{
	}
	void ViewDocked(VD_View*) override { fLog.push_back("docked"); }
	void ViewUndocked(VD_View*) override { fLog.push_back("undocked"); }

private:
	std::vector<std::string>& fLog;
};

// A control of a palette standing for a text field: it takes the focus and records the keys it
// gets; multiLine makes it want the Return key.
class Field : public VD_View {
public:
	explicit Field(bool multiLine)
	    : VD_View(kDockFollow)
	    , fMultiLine(multiLine)
	{
		frame = VD_Rect(0, 0, 49, 19);
	}
	bool AcceptsFocus() override { return true; }
	bool WantsReturnKey() override { return fMultiLine; }
	void KeyDown(int32_t key, int32_t, int32_t) override { keys.push_back(key); }
	std::vector<int32_t> keys;

private:
	bool fMultiLine;
};

// Scratch preferences, a fake window system, an application object and a main window with one
// content layer.
class DockingViewTest : public ::testing::Test {
protected:
	DockingViewTest()
	    : fHome("HOME", fScratch.Path().c_str())
	    , fConfig("XDG_CONFIG_HOME", (fScratch / "config").c_str())
	{
	}

	void SetUp() override
	{
		(void)RecordMainThread();
		auto fake = std::make_unique<vdp::FakeWindowSystem>();
		fFake = fake.get();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::move(fake)));
		fApp = std::make_unique<VD_App>("Kovo Test");
		fMain = new VD_Wnd("Main", VD_Rect(0, 0, 799, 599), true, 0, nullptr);
		fMainNative = fMain->GetHWND();
		fContent = new ContentLayer(fLog);
		fContent->SetSize(800, 600);
		fMain->AddLayer(fContent, false, false, false);
	}

	void TearDown() override
	{
		EditingTextView = nullptr;
		if (vdp::NativeWindow::IsLive(fMainNative))
			fMain->Close();
		for (vdp::NativeWindow* native : fOthers) {
			if (vdp::NativeWindow::IsLive(native))
				VD_Wnd::FromHWND(native)->Close();
		}
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
		(void)vdp::WindowSystem::Install(nullptr);
		fApp.reset();
	}

	const char* Stored(const char* key)
	{
		const char* text = nullptr;
		return fApp->GetPrefs().FindString(key, text) ? text : nullptr;
	}

	// A floating palette's window, closed at the end of the test when it is still there.
	VD_DockingWnd* Track(VD_DockingWnd* window)
	{
		if (window != nullptr)
			fOthers.push_back(window->GetHWND());
		return window;
	}

	ScratchFolder fScratch;
	ScopedEnvironment fHome;
	ScopedEnvironment fConfig;
	vdp::FakeWindowSystem* fFake = nullptr;
	std::unique_ptr<VD_App> fApp;
	VD_Wnd* fMain = nullptr;
	vdp::NativeWindow* fMainNative = nullptr;
	ContentLayer* fContent = nullptr;
	// The native windows: a closed window's object is gone.
	std::vector<vdp::NativeWindow*> fOthers;
	std::vector<std::string> fLog;
};

TEST_F(DockingViewTest, ConstructionTakesTheStoredOrTheDefaultSize)
{
	fApp->GetPrefs().Set("ToolsWnd_docked_shape", "30 5000");
	fApp->GetPrefs().Set("Plain_docked_shape", "300 200");
	const struct {
		const char* name;
		bool remember;
		int32_t width;
		int32_t height;
	} cases[] = {
	    {"ToolsWnd", true, 64, 4096},
	    {"ToolsWnd", false, 200, 100},
	    {"Plain", true, 300, 200},
	    {"Unknown", true, 200, 100},
	    {"", true, 200, 100},
	};
	for (const auto& c : cases) {
		Palette palette(c.name, c.remember, fMain, fLog);
		EXPECT_EQ(palette.Width(), c.width) << c.name << " " << c.remember;
		EXPECT_EQ(palette.Height(), c.height) << c.name << " " << c.remember;
		EXPECT_EQ(palette.Origin().x, 0);
		EXPECT_EQ(palette.Origin().y, 0);
		EXPECT_FALSE(palette.IsDocked());
		EXPECT_FALSE(palette.IsFloating());
	}
	Palette palette("ToolsWnd", true, fMain, fLog);
	EXPECT_STREQ(palette.ClassName(), "VD_DockingView");
	EXPECT_TRUE(palette.IsKindOf("VD_View"));
	EXPECT_EQ(palette.FollowFlags(), 15);
}

TEST_F(DockingViewTest, DockingAddsThePaletteToTheLayerWithTheGivenResizeMode)
{
	auto* palette = new Palette("ToolsWnd", true, fMain, fLog);
	palette->Dock(fContent, kDockFollow);
	EXPECT_TRUE(palette->IsDocked());
	EXPECT_EQ(palette->DockedLayer(), fContent);
	EXPECT_EQ(palette->FollowFlags(), kDockFollow);
	EXPECT_EQ(palette->FindLayer(), fContent);
	EXPECT_EQ(fLog, (std::vector<std::string> {"changing ", "docked"}));

	// Closing a docked palette deletes it.
	palette->Close();
	EXPECT_EQ(fContent->CountViews(), 0);
	EXPECT_EQ(fLog.back(), "deleted");
}

TEST_F(DockingViewTest, FloatingThenDockingKeepsTheDockedShape)
{
	auto* palette = new Palette("ToolsWnd", true, fMain, fLog);
	palette->Dock(fContent, kDockFollow);
	palette->SetSize(180, 260);

	palette->Float();
	VD_DockingWnd* window = Track(palette->FloatingWindow());
	ASSERT_NE(window, nullptr);
	EXPECT_STREQ(Stored("ToolsWnd_docked_shape"), "180 260");
	EXPECT_FALSE(palette->IsDocked());
	EXPECT_EQ(fContent->CountViews(), 0);
	EXPECT_EQ(
	    fLog, (std::vector<std::string> {"changing ", "docked", "changing docked", "undocked"}));
	// The palette fills a tabbing layer of the window, which opens over the owner's content.
	VD_Layer* holder = palette->FindLayer();
	ASSERT_NE(holder, nullptr);
	EXPECT_TRUE(holder->IsKindOf("VD_Layer"));
	EXPECT_TRUE(holder->TabMovesFocus());
	EXPECT_EQ(holder->Window(), window);
	EXPECT_EQ(palette->Origin().x, 0);
	EXPECT_EQ(palette->FollowFlags(), 15);
	EXPECT_EQ(window->GetPosition().x, (800 - 180) / 2);
	EXPECT_EQ(window->GetPosition().y, (600 - 260) / 3);
	EXPECT_EQ(window->GetClientFrame().Width(), 180);
	EXPECT_EQ(window->GetClientFrame().Height(), 260);
	EXPECT_EQ(window->owner, fMain);
	EXPECT_EQ(window->GetTitle(), VD_String("Tools"));
	EXPECT_TRUE(window->GetHWND()->IsVisible());

	// Floating, the palette takes another size; docking stores the window's and restores the
	// docked one.
	palette->SetSize(320, 140);
	vdp::NativeWindow* native = window->GetHWND();
	palette->Dock(fContent, kDockFollow);
	EXPECT_FALSE(vdp::NativeWindow::IsLive(native));
	EXPECT_EQ(palette->FloatingWindow(), nullptr);
	EXPECT_TRUE(palette->IsDocked());
	EXPECT_EQ(palette->Width(), 180);
	EXPECT_EQ(palette->Height(), 260);
	EXPECT_NE(Stored("ToolsWnd_shape"), nullptr);
	EXPECT_EQ(fContent->CountViews(), 1);
}

// Opened for the first time, a floating palette lies over the owner's content below its menu bar
// and inside the work area, wherever the owner stands; afterwards it comes back where it was
// left.
TEST_F(DockingViewTest, TheFirstOpeningIsBelowTheOwnersMenuBarInsideTheWorkArea)
{
	auto* bar = new VD_View(kDockFollow);
	bar->SetSize(800, 22);
	fContent->SetRootView(bar);
	const struct {
		const char* name;
		int32_t ownerX;
		int32_t ownerY;
		int32_t x;
		int32_t y;
	} cases[] = {
	    // Centred across the content, a third of the way down below the bar.
	    {"owner at the corner", 0, 0, (800 - 200) / 2, 22 + (600 - 22 - 100) / 3},
	    {"owner further in", 300, 200, 300 + (800 - 200) / 2, 200 + 22 + (600 - 22 - 100) / 3},
	    // An owner reaching past the work area's right and bottom: the palette stays inside.
	    {"owner past the edge", 1700, 900, 1920 - 200, 1080 - 100},
	};
	vdp::SetWorkAreaOverride(0, 0, 1920, 1080);
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		fApp->GetPrefs().Remove("PanelWnd_location");
		fMain->MoveTo(c.ownerX, c.ownerY);
		auto* palette = new Palette("PanelWnd", false, fMain, fLog);
		palette->Float();
		VD_DockingWnd* window = palette->FloatingWindow();
		ASSERT_NE(window, nullptr);
		EXPECT_EQ(window->GetPosition().x, c.x);
		EXPECT_EQ(window->GetPosition().y, c.y);
		// Moved and closed, it comes back where it was left.
		window->MoveTo(c.x + 5, c.y + 7);
		palette->Close();
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
		auto* again = new Palette("PanelWnd", false, fMain, fLog);
		again->Float();
		ASSERT_NE(again->FloatingWindow(), nullptr);
		EXPECT_EQ(again->FloatingWindow()->GetPosition().x, c.x + 5);
		EXPECT_EQ(again->FloatingWindow()->GetPosition().y, c.y + 7);
		again->Close();
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
	}
	vdp::ClearWorkAreaOverride();
}

TEST_F(DockingViewTest, WithoutRememberingTheDockedSizeIsTheOneItHas)
{
	fApp->GetPrefs().Set("ToolsWnd_docked_shape", "500 500");
	auto* palette = new Palette("ToolsWnd", false, fMain, fLog);
	palette->Float();
	Track(palette->FloatingWindow());
	palette->SetSize(150, 90);
	palette->Dock(fContent, kDockFollow);
	EXPECT_EQ(palette->Width(), 150);
	EXPECT_EQ(palette->Height(), 90);
	EXPECT_EQ(Stored("ToolsWnd_shape"), nullptr);
}

TEST_F(DockingViewTest, ClosingTheFloatingWindowOnlyHidesIt)
{
	auto* palette = new Palette("ToolsWnd", true, fMain, fLog);
	palette->Float();
	VD_DockingWnd* window = Track(palette->FloatingWindow());
	vdp::NativeWindow* native = window->GetHWND();
	fFake->InjectClose(native);
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
	ASSERT_TRUE(vdp::NativeWindow::IsLive(native));
	EXPECT_FALSE(native->IsVisible());
	EXPECT_EQ(fLog.back(), "closed");
	EXPECT_TRUE(palette->IsFloating());

	// Close ends it for good, and the palette with it.
	palette->Close();
	EXPECT_FALSE(vdp::NativeWindow::IsLive(native));
	EXPECT_EQ(fLog.back(), "deleted");
}

TEST_F(DockingViewTest, TheFloatingWindowAsksThePaletteForItsLimitsAndTakesItsTitle)
{
	auto* palette = new Palette("ToolsWnd", true, fMain, fLog);
	palette->Float();
	VD_DockingWnd* window = Track(palette->FloatingWindow());
	VD_Point minimum;
	VD_Point maximum;
	window->GetSizeLimits(minimum, maximum);
	EXPECT_EQ(minimum.x, 120);
	EXPECT_EQ(maximum.y, 900);
	palette->SetTitle("Brushes");
	EXPECT_STREQ(palette->GetTitle(), "Brushes");
	EXPECT_EQ(window->GetTitle(), VD_String("Brushes"));

	VD_DockingView base("Base", VD_Rect(0, 0, 99, 99), false, 6, nullptr, "");
	base.GetSizeLimits(minimum, maximum);
	EXPECT_EQ(minimum.x, 10);
	EXPECT_EQ(minimum.y, 10);
	EXPECT_EQ(maximum.x, 10000);
	EXPECT_EQ(maximum.y, 10000);
}

TEST_F(DockingViewTest, ReturnAndEscapeEndEditingInAFloatingPalette)
{
	const struct {
		const char* name;
		bool multiLine;
		int32_t key;
		bool reachesField;
	} cases[] = {
	    {"escape, single line", false, kEscape, false},
	    {"escape, multi-line", true, kEscape, false},
	    {"return, single line", false, kReturn, false},
	    {"return, multi-line", true, kReturn, true},
	    {"other key", false, 'a', true},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		auto* palette = new Palette("ToolsWnd", true, fMain, fLog);
		auto* field = new Field(c.multiLine);
		palette->AddChild(field);
		palette->Float();
		VD_DockingWnd* window = palette->FloatingWindow();
		field->SetFocus(true);
		ASSERT_EQ(palette->FindLayer()->FocusView(), field);
		EditingTextView = field;
		window->KeyDown(c.key, 0, 0);
		EXPECT_EQ(field->HasFocus(), c.reachesField);
		EXPECT_EQ(!field->keys.empty(), c.reachesField);
		EditingTextView = nullptr;
		palette->Close();
	}
}

TEST_F(DockingViewTest, MessagesGoToTheOwner)
{
	struct Recorder : VD_Handler {
		void HandleMessage(VD_Message* message) override { codes.push_back(message->fWhat); }
		std::vector<int32_t> codes;
	} owner;
	Palette palette("ToolsWnd", true, &owner, fLog);
	VD_Message message(4711);
	palette.HandleMessage(&message);
	EXPECT_EQ(owner.codes, std::vector<int32_t> {4711});
}

} // namespace
