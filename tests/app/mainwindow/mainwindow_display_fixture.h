#pragma once

// The main window on a real X display (Xvfb in the tests; skipped without one), with the SDL
// back end, a new document in it, and input synthesised through XTest as a person gives it:
// for the tests that look at what a window shows and at the keys typed into it.

#include <chrono>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "application/appprefs.h"
#include "application/kovo.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/mainlayer.h"
#include "scripting/scripthost.h"
#include "support/skip_missing.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/views/vd_keybindings.h"
#include "vd_guibase/views/vd_keybindingsfile.h"
#include "vd_platform/process/vdp_filechooser.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_menubar.h"
#include "mainwindow/kovownd.h"
#include "vd_widgets/support/when_ready.h"
// Brings in Xlib: after the framework's headers.
#include "vd_widgets/support/display_session.h"

// Last: X's macros would clash with names in the headers above.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// The program's own tools, from the Scripts folder kept with the sources; the rest as the
// program's host answers it.
class ShippedToolsHost : public ScriptHost {
public:
	VD_Path ApplicationScriptsFolder() override
	{
		return VD_Path(KOVO_SHIPPED_RESOURCES "/Support/Scripts");
	}
};

class MainWindowOnDisplay : public ::testing::Test {
protected:
	// The tests' shared display unless a fixture asks for a display of its own.
	virtual DisplaySession::Kind SessionKind() const { return DisplaySession::Kind::kShared; }

	void SetUp() override
	{
		const std::string skip = fSession.Open(SessionKind());
		if (!skip.empty())
			KOVO_SKIP_MISSING() << skip;
		fX = fSession.X();
		int event = 0;
		int error = 0;
		int major = 0;
		int minor = 0;
		if (!XTestQueryExtension(fX, &event, &error, &major, &minor))
			KOVO_SKIP_MISSING() << "no XTest on the display";
		fSavedState = KovoModelState::Instance();
		// The cursors made with the application and the widgets' own come from the images drawn
		// beside the program, as the program finds them.
		VD_ResourceImages::SetProgramImagesFolderForTesting(VD_Path(KOVO_IMAGES_DIR));
		fApp = std::make_unique<Kovo>(fStatus);
		VD_ResourceImages::Folders folders;
		folders.images = VD_Path(KOVO_IMAGES_DIR);
		// The pictures kept with the sources (the welcome window's).
		folders.customImages = VD_Path(KOVO_SHIPPED_RESOURCES "/Images");
		fImages = std::make_unique<VD_ResourceImages>(folders);
		SetCurrentResourceImages(fImages.get());
		// The shipped shortcuts, as the program loads them before its window: the menus show
		// theirs and take them.
		const std::string shortcuts = KOVO_SHIPPED_RESOURCES "/Text/KeyBindings.json";
		ASSERT_TRUE(VD_KeyBindings::Create(
		    shortcuts.c_str(), ReadKeyBindingsFileVersion(shortcuts.c_str())));
		fMain = new KovoWnd(nullptr);
		fMain->Show();
		ASSERT_TRUE(fSession.PumpUntil([this] { return fMain->GetHWND()->IsVisible(); }));
		fSession.Settle();
	}
	void TearDown() override
	{
		vdp::SetChooser({});
		if (fApp != nullptr) {
			for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows())
				vdp::NativeWindow::Destroy(window);
			DisplaySession::Pump();
			VD_KeyBindings::Destroy();
			fApp.reset();
			KovoModelState::Instance() = fSavedState;
		}
		SetCurrentResourceImages(nullptr);
		VD_ResourceImages::SetProgramImagesFolderForTesting(VD_Path());
		fSession.Close();
	}

	// Sends the command of a menu item to the menu's target, as choosing the item does.
	void ChooseMenuCommand(int32_t command)
	{
		VD_MenuBar* bar = fMain->GetMainLayer()->MenuBar();
		ASSERT_NE(bar, nullptr);
		for (int32_t i = 0; i < bar->CountMenus(); i++) {
			VD_Menu* menu = bar->MenuAt(i);
			if (menu->ContainsMessage(command) && menu->MessageTarget() != nullptr) {
				menu->MessageTarget()->SendMessage(command);
				return;
			}
		}
		FAIL() << "no menu item runs " << command;
	}

	bool CaptureScreen(VD_BaseImage& screen) const { return fSession.CaptureScreen(screen); }
	static int64_t DifferingFromSurface(const VD_BaseImage& screen, const vdp::NativeWindow& window)
	{
		return DisplaySession::DifferingFromSurface(screen, window);
	}
	// A key pressed and released as a person does it, to the window holding the keys.
	void TypeKey(KeySym symbol, KeySym modifier = NoSymbol)
	{
		const KeyCode code = XKeysymToKeycode(fX, symbol);
		const KeyCode held = modifier != NoSymbol ? XKeysymToKeycode(fX, modifier) : 0;
		if (held != 0)
			XTestFakeKeyEvent(fX, held, True, CurrentTime);
		XTestFakeKeyEvent(fX, code, True, CurrentTime);
		XTestFakeKeyEvent(fX, code, False, CurrentTime);
		if (held != 0)
			XTestFakeKeyEvent(fX, held, False, CurrentTime);
		XSync(fX, False);
	}
	// Keys held in turn, then let go in the opposite order, as a person types a chord.
	void TypeChord(std::initializer_list<KeySym> symbols)
	{
		for (KeySym symbol : symbols)
			XTestFakeKeyEvent(fX, XKeysymToKeycode(fX, symbol), True, CurrentTime);
		for (auto symbol = std::rbegin(symbols); symbol != std::rend(symbols); ++symbol)
			XTestFakeKeyEvent(fX, XKeysymToKeycode(fX, *symbol), False, CurrentTime);
		XSync(fX, False);
	}
	// The screen point in the middle of the title of the menu bar's menu.
	VD_Point MenuTitleOnScreen(int32_t index) const
	{
		VD_MenuBar* bar = fMain->GetMainLayer()->MenuBar();
		const VD_Rect title = bar->TitleRect(index);
		const VD_Rect barFrame = bar->GetLayerFrame();
		const VD_Point inLayer(barFrame.left + (title.left + title.right) / 2,
		    barFrame.top + (title.top + title.bottom) / 2);
		const VD_Point inWindow = fMain->GetMainLayer()->LayerToWindow(inLayer);
		const VD_Point pixels = fMain->ToPixels(inWindow);
		return VD_Point(fMain->GetHWND()->X() + pixels.x, fMain->GetHWND()->Y() + pixels.y);
	}
	// Whether the menu open on the main window is the bar's menu of that index (the bar may make
	// its menus again: they are told apart by their items).
	bool MenuOpen(int32_t index) const
	{
		auto* open = dynamic_cast<VD_Menu*>(fMain->OpenMenu());
		VD_Menu* wanted = fMain->GetMainLayer()->MenuBar()->MenuAt(index);
		if (open == nullptr || wanted == nullptr || open->CountItems() != wanted->CountItems())
			return false;
		for (int32_t i = 0; i < open->CountItems(); i++) {
			if (!(open->ItemLabelAt(i) == wanted->ItemLabelAt(i)))
				return false;
		}
		return true;
	}
	// A press and release of the button (the left one by default) at the screen point.
	void ClickAt(int32_t x, int32_t y, unsigned int button = 1)
	{
		XTestFakeMotionEvent(fX, -1, x, y, CurrentTime);
		XTestFakeButtonEvent(fX, button, True, CurrentTime);
		XTestFakeButtonEvent(fX, button, False, CurrentTime);
		XSync(fX, False);
	}
	void MovePointer(int32_t x, int32_t y)
	{
		XTestFakeMotionEvent(fX, -1, x, y, CurrentTime);
		XSync(fX, False);
	}

	// The shown window of the class whose modal loop runs; null when none.
	static VD_Wnd* RunningModal(const char* className)
	{
		for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
			VD_Wnd* window = VD_Wnd::FromHWND(native);
			if (window != nullptr && window->IsKindOf(className) && window->IsModal()
			    && window->IsModalLoopRunning() && native->IsVisible())
				return window;
		}
		return nullptr;
	}

	// Posts steps to the interface thread's pump, to run inside the modal loop a command opens.
	void When(std::function<bool()> ready, std::function<void()> step)
	{
		vdp::MessagePump::Shared().Post(
		    this, std::make_unique<WhenReady>(std::move(ready), std::move(step)));
	}
	// A condition that also holds once the time has passed, so a step that waits for what never
	// comes still ends the run.
	static std::function<bool()> OrAfter(std::function<bool()> ready, int32_t seconds)
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
		return [ready = std::move(ready), end] {
			return ready() || std::chrono::steady_clock::now() > end;
		};
	}

	DisplaySession fSession;
	Display* fX = nullptr;
	std::unique_ptr<VD_ResourceImages> fImages;
	KovoModelState fSavedState;
	int32_t fStatus = 0;
	std::unique_ptr<Kovo> fApp;
	KovoWnd* fMain = nullptr;
};

// The fixture on a display of the test's own, once without a window manager and once under
// openbox: what a window manager changes (frames, placement, who gets the focus on a click and
// when) is seen as well as what it does not.
template <class Fixture>
class UnderEitherDisplay : public Fixture,
                           public ::testing::WithParamInterface<DisplaySession::Kind> {
protected:
	DisplaySession::Kind SessionKind() const override { return this->GetParam(); }
};
