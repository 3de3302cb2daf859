// On a real X display (Xvfb in the tests; skipped without one), with the SDL back end and input
// synthesised through XTest the way a person's keys and clicks arrive: the keyboard must keep
// working after a menu or an owned window closes, owned windows must be marked transient, and a
// drag shows its picture on the screen.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/skip_missing.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_dragdescription.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_progresshook.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/dragdrop/draginfo.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_framework.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_uifonts.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/pump/vdp_pumpmessage.h"
#include "vd_platform/window/vdp_keyboard.h"
#include "vd_platform/window/vdp_mouse.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystemsdl.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/dialogs/smartalertlayer.h"
#include "vd_widgets/dialogs/smartalertwnd.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/dialogs/vd_progresswnd.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_menubar.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/tables/table_testmodel.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/text/vd_nativetexteditor.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/support/when_ready.h"
// Brings in Xlib: after the framework's headers.
#include "vd_widgets/support/display_session.h"

// Last: X's macros (None, True, Status) would clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

constexpr int32_t kPicked = 101;
constexpr int32_t kWidth = 360;
constexpr int32_t kHeight = 200;
constexpr int32_t kLeft = 120;
constexpr int32_t kTop = 90;

// Keeps the numbers the menu sends.
class Container : public VD_View {
public:
	Container()
	    : VD_View(FOLLOW_LEFT | FOLLOW_TOP)
	{
	}
	void HandleMessage(VD_Message* message) override
	{
		if (message != nullptr && message->fWhat == kPicked)
			picked++;
		if (message != nullptr)
			codes.push_back(message->fWhat);
	}
	int32_t picked = 0;
	std::vector<int32_t> codes;
};

// The X window whose name is the title, among the root's children; 0 when none.
// The window of that title below the window given (a window manager's frame holds a client a
// level down); 0 when none. A window that goes while it is looked at is passed over.
::Window FindNamedBelow(Display* display, ::Window under, const char* title, int depth)
{
	::Window root = 0;
	::Window parent = 0;
	::Window* children = nullptr;
	unsigned int count = 0;
	{
		xtest::VanishedWindowsTolerated tolerated(display);
		if (XQueryTree(display, under, &root, &parent, &children, &count) == 0
		    || tolerated.MetAVanishedWindow()) {
			if (children != nullptr)
				XFree(children);
			return 0;
		}
	}
	::Window found = 0;
	for (unsigned int i = 0; i < count && found == 0; i++) {
		char* name = nullptr;
		xtest::VanishedWindowsTolerated tolerated(display);
		if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
			if (std::strcmp(name, title) == 0)
				found = children[i];
			XFree(name);
		}
		if (found == 0 && depth > 0)
			found = FindNamedBelow(display, children[i], title, depth - 1);
	}
	if (children != nullptr)
		XFree(children);
	return found;
}

::Window FindNamed(Display* display, const char* title)
{
	return FindNamedBelow(display, DefaultRootWindow(display), title, 2);
}

class MenuBarDisplayTest : public ::testing::Test {
protected:
	// The tests' shared display unless a fixture asks for a display of its own.
	virtual DisplaySession::Kind SessionKind() const { return DisplaySession::Kind::kShared; }

	void SetUp() override
	{
		const std::string skip = fSession.Open(SessionKind());
		if (!skip.empty())
			KOVO_SKIP_MISSING() << skip;
		fInput = fSession.X();
		int event = 0;
		int error = 0;
		int major = 0;
		int minor = 0;
		if (!XTestQueryExtension(fInput, &event, &error, &major, &minor))
			KOVO_SKIP_MISSING() << "no XTest on the display";
		CurrentFocusView = nullptr;
		ActiveTextControl = nullptr;

		fWindow = new VD_Wnd("Kovo keyboard probe",
		    VD_Rect(kLeft, kTop, kLeft + kWidth - 1, kTop + kHeight - 1), false, 0, nullptr);
		ASSERT_NE(fWindow->GetHWND(), nullptr);
		auto* layer = new VD_Layer(VD_Layer::FOLLOW_LEFT | VD_Layer::FOLLOW_TOP);
		layer->SetSize(kWidth, kHeight);
		fRoot = new Container();
		fRoot->SetSize(kWidth, kHeight);
		layer->AddView(fRoot);
		fBar = new VD_MenuBar();
		auto* file = new VD_Menu("File");
		file->AddItem("Pick", 0, kPicked, 0);
		file->AddItem("Other", 0, kPicked + 1, 0);
		fBar->AddMenu(file);
		fRoot->AddChild(fBar);
		fBar->MoveTo(0, 0);
		fBar->SetSize(kWidth, 24);
		fField = new VD_TextControl(200, "", 7, FIELD_TEXT);
		fRoot->AddChild(fField);
		fField->MoveTo(20, 80);
		fWindow->AddLayer(layer, false, false, false);
		fWindow->Show();
		ASSERT_TRUE(PumpUntil([this] { return Native()->IsActive(); }));
		layer->DrawViews();
		Settle();
	}

	void TearDown() override
	{
		fSession.Close();
		CurrentFocusView = nullptr;
		ActiveTextControl = nullptr;
	}

	vdp::NativeWindow* Native() const { return fWindow->GetHWND(); }

	static void Pump() { DisplaySession::Pump(); }
	bool PumpUntil(const std::function<bool()>& condition) { return fSession.PumpUntil(condition); }
	void Settle() { fSession.Settle(); }

	void Key(KeySym symbol)
	{
		const KeyCode code = XKeysymToKeycode(fInput, symbol);
		XTestFakeKeyEvent(fInput, code, True, CurrentTime);
		XTestFakeKeyEvent(fInput, code, False, CurrentTime);
		XSync(fInput, False);
		Settle();
	}

	void Type(const char* letters)
	{
		for (const char* c = letters; *c != '\0'; c++)
			Key(XK_a + (*c - 'a'));
	}

	// Whether the X input focus is on the window of that title.
	bool FocusIsOn(const char* title)
	{
		::Window focus = 0;
		int revert = 0;
		XGetInputFocus(fInput, &focus, &revert);
		return focus != 0 && focus == FindNamed(fInput, title);
	}

	// A click into the field (which selects its text) and the caret to the end.
	void ClickIntoField()
	{
		const VD_Rect field = fField->Frame();
		ClickInWindow(VD_Point((field.left + field.right) / 2, (field.top + field.bottom) / 2));
		Key(XK_End);
	}

	// A left click at a point of the screen.
	void ClickAt(int32_t x, int32_t y)
	{
		XTestFakeMotionEvent(fInput, -1, x, y, CurrentTime);
		XSync(fInput, False);
		Settle();
		XTestFakeButtonEvent(fInput, 1, True, CurrentTime);
		XSync(fInput, False);
		Settle();
		XTestFakeButtonEvent(fInput, 1, False, CurrentTime);
		XSync(fInput, False);
		Settle();
	}

	void ClickInWindow(VD_Point client)
	{
		ClickAt(Native()->X() + client.x, Native()->Y() + client.y);
	}

	std::string Typed() const
	{
		if (const auto* editor = fField->NativeEditor())
			return editor->Text();
		return fField->Text().Buffer();
	}

	Display* fInput = nullptr;
	DisplaySession fSession;
	VD_Wnd* fWindow = nullptr;
	Container* fRoot = nullptr;
	VD_MenuBar* fBar = nullptr;
	VD_TextControl* fField = nullptr;
};

// The keyboard tests, once on a display of their own without a window manager and once under
// openbox, which frames, stacks and focuses the windows itself.
class MenuBarFocusOnDisplay : public MenuBarDisplayTest,
                              public ::testing::WithParamInterface<DisplaySession::Kind> {
protected:
	DisplaySession::Kind SessionKind() const override { return GetParam(); }
};

KOVO_ON_EITHER_DISPLAY(MenuBarFocusOnDisplay);

TEST_P(MenuBarFocusOnDisplay, TypingGoesOnAfterAMenuItemIsPicked)
{
	const VD_Rect field = fField->Frame();
	ClickInWindow(VD_Point((field.left + field.right) / 2, (field.top + field.bottom) / 2));
	ASSERT_TRUE(fField->HasFocus());
	Type("abc");
	EXPECT_EQ(Typed(), "abc");

	const VD_Rect title = fBar->TitleRect(0);
	ClickInWindow(VD_Point((title.left + title.right) / 2, (title.top + title.bottom) / 2));
	VD_Menu* menu = fBar->MenuAt(0);
	ASSERT_TRUE(PumpUntil([menu] { return menu->IsShown() && menu->window != nullptr; }));
	vdp::NativeWindow* popup = menu->window->GetHWND();
	ASSERT_NE(popup, nullptr);
	ASSERT_TRUE(PumpUntil([popup] { return popup->IsVisible(); }));
	Settle();
	const VD_Rect item = menu->ItemRect(0);
	ClickAt(popup->X() + (item.left + item.right) / 2, popup->Y() + (item.top + item.bottom) / 2);
	ASSERT_TRUE(PumpUntil([this] { return fRoot->picked == 1; }));
	EXPECT_FALSE(menu->IsShown());

	// The keys came back to the window the menu belongs to (the field itself lets go of them
	// while its window is inactive, so a click puts the caret back).
	EXPECT_TRUE(FocusIsOn("Kovo keyboard probe"));
	EXPECT_TRUE(Native()->IsActive());
	ClickIntoField();
	ASSERT_TRUE(fField->HasFocus());
	Type("def");
	const std::string typed = Typed();
	EXPECT_NE(typed.find("abc"), std::string::npos) << typed;
	EXPECT_NE(typed.find("def"), std::string::npos) << typed;
}

TEST_P(MenuBarFocusOnDisplay, AnOwnedWindowIsTransientForItsOwnerAndGivesTheKeysBack)
{
	const VD_Rect field = fField->Frame();
	ClickInWindow(VD_Point((field.left + field.right) / 2, (field.top + field.bottom) / 2));
	ASSERT_TRUE(fField->HasFocus());

	auto* dialog = new VD_Wnd("Kovo owned probe", VD_Rect(200, 200, 399, 299), false, 0, fWindow);
	ASSERT_NE(dialog->GetHWND(), nullptr);
	dialog->Show();
	ASSERT_TRUE(PumpUntil([dialog] { return dialog->GetHWND()->IsVisible(); }));
	Settle();

	const ::Window owner = FindNamed(fInput, "Kovo keyboard probe");
	const ::Window owned = FindNamed(fInput, "Kovo owned probe");
	ASSERT_NE(owner, 0u);
	ASSERT_NE(owned, 0u);
	::Window transientFor = 0;
	ASSERT_NE(XGetTransientForHint(fInput, owned, &transientFor), 0);
	EXPECT_EQ(transientFor, owner);

	// The dialog closes; the keys go back to its owner.
	vdp::NativeWindow::Destroy(dialog->GetHWND());
	Settle();
	EXPECT_TRUE(FocusIsOn("Kovo keyboard probe"));
	EXPECT_TRUE(Native()->IsActive());
	ClickIntoField();
	Type("xyz");
	EXPECT_EQ(Typed(), "xyz");
}

// A layer whose root view is a menu bar, as the main window's is; it keeps the numbers the
// bar's menus send.
class MenuBarDisplayBarLayer : public VD_Layer {
public:
	MenuBarDisplayBarLayer()
	    : VD_Layer(FOLLOW_LEFT | FOLLOW_TOP)
	{
	}
	void HandleMessage(VD_Message* message) override { codes.push_back(message->fWhat); }
	std::vector<int32_t> codes;
};

// A floating palette shown after the main window takes the keys (with no window manager the
// window shown last holds them); a click into the main window gives them back, so its Control
// bracket shortcuts answer.
// The last of a program's windows going gives the keys back to the window of another program
// that held them when it came, or, once that one has gone, to the window under the pointer: the
// export runs in a second program whose progress window, once closed, left the main window of
// the first without keys until a click.
TEST_P(MenuBarFocusOnDisplay, TheLastWindowGoingGivesTheKeysBackToTheOtherProgram)
{
	const auto focused = [this] {
		::Window focus = 0;
		int revert = 0;
		XGetInputFocus(fInput, &focus, &revert);
		return focus;
	};
	fWindow->Hide();
	Settle();
	// A window of another client (this test's own connection), holding the keys.
	const ::Window other = XCreateSimpleWindow(
	    fInput, DefaultRootWindow(fInput), kLeft + 40, kTop + 40, 200, 100, 0, 0, 0);
	XMapWindow(fInput, other);
	XSync(fInput, False);
	ASSERT_TRUE(PumpUntil([&] {
		XWindowAttributes attributes {};
		return XGetWindowAttributes(fInput, other, &attributes) != 0
		    && attributes.map_state == IsViewable;
	}));
	XSetInputFocus(fInput, other, RevertToNone, CurrentTime);
	XSync(fInput, False);
	ASSERT_EQ(focused(), other);

	fWindow->Show();
	ASSERT_TRUE(PumpUntil([this] { return Native()->IsActive(); }));
	Settle();
	ASSERT_TRUE(FocusIsOn("Kovo keyboard probe"));
	fWindow->Hide();
	Settle();
	EXPECT_EQ(focused(), other);

	// The other program's window gone meanwhile: the keys follow the pointer, or go where a
	// window manager puts them when none of its windows is left; never to our hidden window.
	fWindow->Show();
	ASSERT_TRUE(PumpUntil([this] { return Native()->IsActive(); }));
	Settle();
	const ::Window probe = FindNamed(fInput, "Kovo keyboard probe");
	XDestroyWindow(fInput, other);
	XSync(fInput, False);
	fWindow->Hide();
	Settle();
	if (fSession.UnderWindowManager())
		EXPECT_NE(focused(), probe);
	else
		EXPECT_EQ(focused(), ::Window(PointerRoot));
	fWindow->Show();
	ASSERT_TRUE(PumpUntil([this] { return Native()->IsActive(); }));
	Settle();
}

TEST_P(MenuBarFocusOnDisplay, AClickGivesTheKeysBackFromAPaletteShownAfterTheWindow)
{
	constexpr int32_t kMenuBarDisplayTimeline = 301;
	constexpr int32_t kMenuBarDisplayStyle = 302;
	auto* layer = new MenuBarDisplayBarLayer();
	layer->SetSize(kWidth, kHeight);
	auto* bar = new VD_MenuBar();
	auto* window = new VD_Menu("Window");
	window->AddItem("Timeline", '[', kMenuBarDisplayTimeline, VD_Menu::kControl);
	window->AddItem("Style", ']', kMenuBarDisplayStyle, VD_Menu::kControl);
	bar->AddMenu(window);
	layer->SetRootView(bar);
	bar->SetSize(kWidth, 24);
	fWindow->AddLayer(layer, false, false, false);
	layer->DrawViews();

	auto* palette
	    = new VD_Wnd("Kovo palette probe", VD_Rect(140, 330, 339, 429), false, 0, fWindow);
	ASSERT_NE(palette->GetHWND(), nullptr);
	palette->Show();
	ASSERT_TRUE(PumpUntil([palette] { return palette->GetHWND()->IsVisible(); }));
	Settle();
	ASSERT_TRUE(FocusIsOn("Kovo palette probe"));

	ClickInWindow(VD_Point(kWidth / 2, kHeight / 2));
	EXPECT_TRUE(FocusIsOn("Kovo keyboard probe"));
	const KeyCode control = XKeysymToKeycode(fInput, XK_Control_L);
	XTestFakeKeyEvent(fInput, control, True, CurrentTime);
	XSync(fInput, False);
	Key(XK_bracketleft);
	Key(XK_bracketright);
	XTestFakeKeyEvent(fInput, control, False, CurrentTime);
	XSync(fInput, False);
	Settle();
	EXPECT_EQ(layer->codes, (std::vector<int32_t> {kMenuBarDisplayTimeline, kMenuBarDisplayStyle}));
	vdp::NativeWindow::Destroy(palette->GetHWND());
	Settle();
}

// Submenus opened by the pointer as a person opens them: a click on the menu's title (or on the
// pop-up control), the pointer on the item that opens the submenu, then along that row into the
// submenu. With a window manager the pop-up windows are none of its business; it neither frames
// nor focuses them.
class SubmenuOnDisplay : public MenuBarFocusOnDisplay {
protected:
	static constexpr int32_t kFirstImport = 110;

	// A submenu of rows numbered from kFirstImport, added to the menu as its last item.
	VD_Menu* AddImportSubmenu(VD_Menu* menu, int32_t rows = 3)
	{
		static const char* const kLabels[]
		    = {"Image...", "Kovo Object...", "Movie...", "Audio File...", "Tracing Image..."};
		auto* import = new VD_Menu("Import");
		for (int32_t row = 0; row < rows; row++)
			import->AddItem(kLabels[row], 0, kFirstImport + row, 0);
		menu->AddSubmenu("Import", import);
		return import;
	}

	static VD_Point Centre(const vdp::NativeWindow* window, const VD_Rect& r)
	{
		return VD_Point(window->X() + (r.left + r.right) / 2, window->Y() + (r.top + r.bottom) / 2);
	}

	void MovePointer(VD_Point screen)
	{
		XTestFakeMotionEvent(fInput, -1, screen.x, screen.y, CurrentTime);
		XSync(fInput, False);
		Settle();
	}

	// With the menu shown, the pointer goes to its last item and on along that row into the
	// submenu it opens; the submenu's window, shown.
	vdp::NativeWindow* IntoSubmenu(VD_Menu* menu, VD_Menu* submenu)
	{
		EXPECT_TRUE(PumpUntil([menu] { return menu->IsShown() && menu->window != nullptr; }))
		    << "the menu did not open";
		if (!menu->IsShown())
			return nullptr;
		vdp::NativeWindow* shown = menu->window->GetHWND();
		EXPECT_TRUE(PumpUntil([shown] { return shown->IsVisible(); }));
		Settle();
		const VD_Point opener = Centre(shown, menu->ItemRect(menu->CountItems() - 1));
		MovePointer(opener);
		EXPECT_TRUE(PumpUntil([submenu] {
			return submenu->IsShown() && submenu->window != nullptr
			    && submenu->window->GetHWND()->IsVisible();
		})) << "the submenu did not open";
		if (!submenu->IsShown())
			return nullptr;
		Settle();
		vdp::NativeWindow* sub = submenu->window->GetHWND();
		MovePointer(VD_Point(sub->X() + 10, opener.y));
		return sub;
	}

	// Clicks the row of the submenu; the numbers the container heard by the time the chain
	// closed.
	std::vector<int32_t> ClickRow(
	    VD_Menu* menu, VD_Menu* submenu, vdp::NativeWindow* sub, int32_t row)
	{
		fRoot->codes.clear();
		ClickAt(Centre(sub, submenu->ItemRect(row)));
		EXPECT_TRUE(PumpUntil([this] { return !fRoot->codes.empty(); }))
		    << "row " << row << " sent nothing; the menu shows row " << menu->Highlighted()
		    << " highlighted and the submenu is " << (submenu->IsShown() ? "open" : "closed");
		Settle();
		EXPECT_FALSE(submenu->IsShown());
		EXPECT_FALSE(menu->IsShown());
		return fRoot->codes;
	}

	void ClickAt(VD_Point screen) { MenuBarDisplayTest::ClickAt(screen.x, screen.y); }

	// The menu bar arms a reopen guard when its menu closes; a press after it opens again.
	void AfterTheReopenGuard()
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		Settle();
	}
};

KOVO_ON_EITHER_DISPLAY(SubmenuOnDisplay);

// Under a window manager the release of a click into a submenu reached the main window, where a
// move at the submenu's own coordinates took another item of the parent menu and the submenu
// down before its choice was sent: only the first row (whose point fell above the parent menu)
// worked.
TEST_P(SubmenuOnDisplay, EveryRowOfAMenuBarSubmenuIsChosenByAClick)
{
	VD_Menu* file = fBar->MenuAt(0);
	VD_Menu* import = AddImportSubmenu(file);
	const VD_Rect title = fBar->TitleRect(0);
	for (int32_t row = 0; row < import->CountItems(); row++) {
		SCOPED_TRACE(row);
		AfterTheReopenGuard();
		ClickInWindow(VD_Point((title.left + title.right) / 2, (title.top + title.bottom) / 2));
		vdp::NativeWindow* sub = IntoSubmenu(file, import);
		ASSERT_NE(sub, nullptr);
		// Shown where the menu placed it: the window's position is its client area's.
		int x = 0;
		int y = 0;
		::Window root = 0;
		::Window under = 0;
		int windowX = 0;
		int windowY = 0;
		unsigned int buttons = 0;
		XQueryPointer(
		    fInput, DefaultRootWindow(fInput), &root, &under, &x, &y, &windowX, &windowY, &buttons);
		ASSERT_TRUE(xtest::ClientCorner(fInput, under, x, y));
		EXPECT_EQ(x, sub->X());
		EXPECT_EQ(y, sub->Y());
		ASSERT_EQ(ClickRow(file, import, sub, row), (std::vector<int32_t> {kFirstImport + row}));
	}
}

// The menu of a pop-up control (a combo list's too) opens in a window of its own over the
// control's window, as a menu bar's does. The control sits at the window's left edge, where the
// submenu's own coordinates, taken as the window's, fell on the control's menu.
TEST_P(SubmenuOnDisplay, EveryRowOfAPopupControlsSubmenuIsChosenByAClick)
{
	auto* control = new VD_PopupMenu(120, false, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	auto* menu = new VD_Menu("Choices");
	menu->AddItem("First", 0, kFirstImport + 10, 0);
	menu->AddItem("Second", 0, kFirstImport + 11, 0);
	VD_Menu* import = AddImportSubmenu(menu, 5);
	control->SetMenu(menu);
	fRoot->AddChild(control);
	control->MoveTo(0, 30);
	fWindow->GetLayer(0)->DrawViews();
	Settle();
	for (int32_t row = 1; row < import->CountItems(); row++) {
		SCOPED_TRACE(row);
		AfterTheReopenGuard();
		const VD_Rect frame = control->Frame();
		ClickInWindow(VD_Point(frame.left + 10, (frame.top + frame.bottom) / 2));
		vdp::NativeWindow* sub = IntoSubmenu(menu, import);
		ASSERT_NE(sub, nullptr);
		ASSERT_EQ(ClickRow(menu, import, sub, row), (std::vector<int32_t> {kFirstImport + row}));
	}
}

// An open menu's window holds the keys, as the menu's window takes the keyboard focus: under a
// window manager they stayed with the main window, which then also got the pointer while a
// button was down. Escape closes the whole chain and the keys go back to the main window.
TEST_P(SubmenuOnDisplay, TheOpenSubmenusWindowHoldsTheKeys)
{
	VD_Menu* file = fBar->MenuAt(0);
	VD_Menu* import = AddImportSubmenu(file);
	const VD_Rect title = fBar->TitleRect(0);
	ClickInWindow(VD_Point((title.left + title.right) / 2, (title.top + title.bottom) / 2));
	vdp::NativeWindow* sub = IntoSubmenu(file, import);
	ASSERT_NE(sub, nullptr);
	MovePointer(Centre(sub, import->ItemRect(1)));
	ASSERT_EQ(import->Highlighted(), 1);
	// The window under the pointer, a child of the root: the submenu's own, not framed.
	::Window root = 0;
	::Window under = 0;
	int rootX = 0;
	int rootY = 0;
	int windowX = 0;
	int windowY = 0;
	unsigned int buttons = 0;
	XQueryPointer(fInput, DefaultRootWindow(fInput), &root, &under, &rootX, &rootY, &windowX,
	    &windowY, &buttons);
	ASSERT_NE(under, 0u);
	::Window focus = 0;
	int revert = 0;
	XGetInputFocus(fInput, &focus, &revert);
	EXPECT_EQ(focus, under);

	Key(XK_Escape);
	EXPECT_TRUE(PumpUntil([file, import] { return !file->IsShown() && !import->IsShown(); }));
	EXPECT_TRUE(FocusIsOn("Kovo keyboard probe"));
	EXPECT_TRUE(Native()->IsActive());
}

// A menu opened by a press and closed with Escape: the release of that press goes to the menu's
// own window, which takes the pointer as it shows, so the window pressed never hears it. The
// next click in that window still reaches what it is made on, and the bar draws no title held.
class MenuClosedByEscapeOnDisplay : public SubmenuOnDisplay {
protected:
	static constexpr int32_t kApply = 130;
	static constexpr int32_t kContextRow = 131;

	// A view whose menu opens under a right press, as a table's or a panel's does.
	class ContextView : public VD_View {
	public:
		ContextView()
		    : VD_View(FOLLOW_LEFT | FOLLOW_TOP)
		    , menu(std::make_unique<VD_Menu>("Context"))
		{
			menu->AddItem("Rename", 0, kContextRow, 0);
		}
		void MouseDown(VD_Point point, int32_t button, int32_t, VD_Message*) override
		{
			if (button == 2 && GetWnd() != nullptr)
				menu->Popup(GetWnd(), ViewToWindow(point), 0);
		}
		std::unique_ptr<VD_Menu> menu;
	};

	void SetUp() override
	{
		SubmenuOnDisplay::SetUp();
		if (IsSkipped() || HasFatalFailure())
			return;
		fApplyButton = new VD_Button("Apply", kApply, 0, false);
		fRoot->AddChild(fApplyButton);
		fApplyButton->MoveTo(240, 150);
		fControl = new VD_PopupMenu(120, false, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
		auto* choices = new VD_Menu("Choices");
		choices->AddItem("First", 0, kFirstImport + 10, 0);
		fControl->SetMenu(choices);
		fRoot->AddChild(fControl);
		fControl->MoveTo(0, 30);
		fContext = new ContextView();
		fContext->SetSize(80, 40);
		fRoot->AddChild(fContext);
		fContext->MoveTo(240, 40);
		fWindow->GetLayer(0)->DrawViews();
		Settle();
	}

	VD_Point OnScreen(const VD_View* view) const
	{
		const VD_Rect r = view->GetLayerFrame();
		const VD_Point inWindow = fWindow->GetLayer(0)->LayerToWindow(
		    VD_Point((r.left + r.right) / 2, (r.top + r.bottom) / 2));
		return VD_Point(Native()->X() + inWindow.x, Native()->Y() + inWindow.y);
	}

	VD_Point TitleOnScreen() const
	{
		const VD_Rect t = fBar->TitleRect(0);
		return VD_Point(
		    Native()->X() + (t.left + t.right) / 2, Native()->Y() + (t.top + t.bottom) / 2);
	}

	// A click of the button (1 left, 3 right) at a point of the screen.
	void ClickWith(unsigned int button, VD_Point screen)
	{
		MovePointer(screen);
		XTestFakeButtonEvent(fInput, button, True, CurrentTime);
		XSync(fInput, False);
		Settle();
		XTestFakeButtonEvent(fInput, button, False, CurrentTime);
		XSync(fInput, False);
		Settle();
	}

	// What comes of a click comes as it is handled: a shorter wait than a window's showing.
	bool PumpWithin(int seconds, const std::function<bool()>& condition)
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
		while (!condition()) {
			if (std::chrono::steady_clock::now() > deadline)
				return false;
			Settle();
		}
		return true;
	}

	VD_Button* fApplyButton = nullptr;
	VD_PopupMenu* fControl = nullptr;
	ContextView* fContext = nullptr;
};

KOVO_ON_EITHER_DISPLAY(MenuClosedByEscapeOnDisplay);

// The press went on holding the window's views: the next press went to the bar (or the
// control, or the view that opened its menu) and was lost, and the bar drew the title under
// the pointer held.
TEST_P(MenuClosedByEscapeOnDisplay, TheNextClickReachesTheButtonItIsMadeOn)
{
	struct Opener {
		const char* name;
		unsigned int button;
		std::function<VD_Point()> where;
		std::function<VD_Menu*()> menu;
	};
	const Opener openers[] = {
	    {"the bar's title", 1, [this] { return TitleOnScreen(); },
	        [this] { return fBar->MenuAt(0); }},
	    {"a pop-up control", 1,
	        [this] {
		        const VD_Point centre = OnScreen(fControl);
		        return VD_Point(centre.x - fControl->Width() / 2 + 10, centre.y);
	        },
	        [this] { return fControl->Menu(); }},
	    {"a right press on a view", 3, [this] { return OnScreen(fContext); },
	        [this] { return fContext->menu.get(); }},
	};
	for (const Opener& opener : openers) {
		SCOPED_TRACE(opener.name);
		AfterTheReopenGuard();
		VD_Menu* menu = opener.menu();
		ClickWith(opener.button, opener.where());
		ASSERT_TRUE(PumpUntil([menu] {
			return menu->IsShown() && menu->window != nullptr
			    && menu->window->GetHWND()->IsVisible();
		})) << "the menu did not open";
		Settle();
		Key(XK_Escape);
		ASSERT_TRUE(PumpUntil([menu] { return !menu->IsShown(); })) << "Escape left the menu open";
		Settle();

		MovePointer(TitleOnScreen() + VD_Point(3, 0));
		EXPECT_EQ(fBar->HotIndex(), -1) << "a title shows held with no button down";
		fRoot->codes.clear();
		ClickWith(1, OnScreen(fApplyButton));
		EXPECT_TRUE(PumpWithin(10, [this] { return !fRoot->codes.empty(); }))
		    << "the click on the button ran nothing";
		EXPECT_EQ(fRoot->codes, (std::vector<int32_t> {kApply}));
		EXPECT_EQ(fWindow->OpenMenu(), nullptr);
	}
}

// The window's picture on the X screen, opaque.
bool GrabWindow(Display* display, vdp::NativeWindow* native, VD_BaseImage& image)
{
	XImage* shown = XGetImage(display, DefaultRootWindow(display), native->X(), native->Y(),
	    unsigned(native->Width()), unsigned(native->Height()), AllPlanes, ZPixmap);
	if (shown == nullptr || image.Allocate(native->Width(), native->Height(), 32) != 0) {
		if (shown != nullptr)
			XDestroyImage(shown);
		return false;
	}
	for (int32_t y = 0; y < native->Height(); y++) {
		auto* row = reinterpret_cast<uint32_t*>(image.RowAddress(y));
		for (int32_t x = 0; x < native->Width(); x++)
			row[x] = uint32_t(XGetPixel(shown, x, y)) | 0xFF000000u;
	}
	XDestroyImage(shown);
	return true;
}

// Pixels of the screen's picture that differ from what the window drew (its surface, rows as
// wide as the picture), inside the rectangle.
int32_t DifferingPixels(VD_BaseImage& screen, const uint32_t* surface, const vdp::SurfaceRect& r)
{
	int32_t differing = 0;
	for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, screen.Height()); y++) {
		const auto* row = reinterpret_cast<const uint32_t*>(screen.RowAddress(y));
		for (int32_t x = std::max(r.left, 0); x < std::min(r.right, screen.Width()); x++)
			differing += row[x] != (surface[size_t(y) * size_t(screen.Width()) + x] | 0xFF000000u);
	}
	return differing;
}

// A long operation opens its progress window and goes on working on the interface thread, which
// pumps no message until it ends: the window appears with its body already drawn, never as a
// black rectangle waiting for its first paint.
TEST_P(MenuBarFocusOnDisplay, AProgressWindowAppearsDrawn)
{
	const VD_ProgressWindowFunctions* before = ProgressWindowHook();
	InstallWidgetProgressHook();
	VD_ProgressWnd* progress = OpenProgressWindow("Kovo progress probe", 0, nullptr, nullptr);
	ASSERT_NE(progress, nullptr);
	vdp::NativeWindow* native = progress->GetHWND();
	ASSERT_TRUE(native->IsVisible());
	const ::Window shownWindow = FindNamed(fInput, "Kovo progress probe");
	ASSERT_NE(shownWindow, 0u);
	XWindowAttributes attributes {};
	ASSERT_TRUE(xtest::WindowAttributes(fInput, shownWindow, attributes));
	EXPECT_EQ(attributes.map_state, IsViewable);
	XImage* shown = XGetImage(fInput, shownWindow, 0, 0, unsigned(native->Width()),
	    unsigned(native->Height()), AllPlanes, ZPixmap);
	ASSERT_NE(shown, nullptr);
	VD_BaseImage screen;
	ASSERT_EQ(screen.Allocate(native->Width(), native->Height(), 32), 0);
	int32_t black = 0;
	for (int32_t y = 0; y < native->Height(); y++) {
		auto* row = reinterpret_cast<uint32_t*>(screen.RowAddress(y));
		for (int32_t x = 0; x < native->Width(); x++) {
			row[x] = uint32_t(XGetPixel(shown, x, y)) | 0xFF000000u;
			black += row[x] == 0xFF000000u;
		}
	}
	XDestroyImage(shown);
	EXPECT_LT(black, native->Width() * native->Height() / 10);
	EXPECT_EQ(
	    DifferingPixels(screen, native->Surface(), {0, 0, native->Width(), native->Height()}), 0);
	InitImageFiles();
	const std::string path = ::testing::TempDir() + "kovo_display_progress.png";
	EXPECT_EQ(SaveImageFile(path.c_str(), &screen), 0);
	std::printf("[ image    ] %s\n", path.c_str());
	CloseProgressWindow(progress);
	Settle();
	SetProgressWindowHook(before);
}

// What the X screen shows of the window is what the window drew (a slider, a text with an
// installed font, the warning icon drawn at build time); the screen is kept as a PNG.
TEST_F(MenuBarDisplayTest, TheScreenShowsWhatTheWindowDrew)
{
	VD_ResourceImages::Folders folders;
	folders.images = VD_Path(KOVO_IMAGES_DIR);
	VD_ResourceImages cache(folders);
	SetCurrentResourceImages(&cache);
	auto* slider = new VD_Slider(160, false, true, 9, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	slider->SetRange(0, 100, false);
	slider->SetValue(40, false, false);
	fRoot->AddChild(slider);
	slider->MoveTo(20, 130);
	auto* icon = new VD_StaticPicture(GetResourceImage("vd_widgets/exclamation", false), nullptr,
	    VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	fRoot->AddChild(icon);
	icon->MoveTo(260, 80);
	fField->SetValue("Kovo \xC3\xA9t\xC3\xA9 \xE2\x82\xAC", false, false);
	fWindow->GetLayer(0)->DrawViews();
	vdp::NativeWindow* native = Native();
	native->Invalidate({0, 0, native->Width(), native->Height()});
	Settle();

	XImage* shown = XGetImage(fInput, DefaultRootWindow(fInput), native->X(), native->Y(),
	    unsigned(native->Width()), unsigned(native->Height()), AllPlanes, ZPixmap);
	ASSERT_NE(shown, nullptr);
	VD_BaseImage screen;
	ASSERT_EQ(screen.Allocate(native->Width(), native->Height(), 32), 0);
	int32_t differing = 0;
	for (int32_t y = 0; y < native->Height(); y++) {
		auto* row = reinterpret_cast<uint32_t*>(screen.RowAddress(y));
		for (int32_t x = 0; x < native->Width(); x++) {
			const uint32_t pixel = uint32_t(XGetPixel(shown, x, y)) | 0xFF000000u;
			row[x] = pixel;
			const uint32_t drawn = native->Surface()[size_t(y) * native->Width() + x] | 0xFF000000u;
			differing += pixel != drawn;
		}
	}
	XDestroyImage(shown);
	EXPECT_EQ(differing, 0);
	InitImageFiles();
	const std::string path = ::testing::TempDir() + "kovo_display_window.png";
	EXPECT_EQ(SaveImageFile(path.c_str(), &screen), 0);
	std::printf("[ image    ] %s\n", path.c_str());

	// The File menu open over the window: the screen shows the menu as it drew itself.
	const VD_Rect title = fBar->TitleRect(0);
	ClickInWindow(VD_Point((title.left + title.right) / 2, (title.top + title.bottom) / 2));
	VD_Menu* menu = fBar->MenuAt(0);
	ASSERT_TRUE(PumpUntil([menu] { return menu->IsShown() && menu->window != nullptr; }));
	vdp::NativeWindow* popup = menu->window->GetHWND();
	ASSERT_TRUE(PumpUntil([popup] { return popup->IsVisible(); }));
	Settle();
	VD_BaseImage open;
	ASSERT_TRUE(GrabWindow(fInput, popup, open));
	EXPECT_EQ(DifferingPixels(open, popup->Surface(), {0, 0, popup->Width(), popup->Height()}), 0);
	const std::string menuPath = ::testing::TempDir() + "kovo_display_menu.png";
	EXPECT_EQ(SaveImageFile(menuPath.c_str(), &open), 0);
	std::printf("[ image    ] %s\n", menuPath.c_str());
	Key(XK_Escape);
	EXPECT_TRUE(PumpUntil([menu] { return !menu->IsShown(); }));
	SetCurrentResourceImages(nullptr);
}

// The alert window that is open, null when none.
SmartAlertWnd* OpenAlert()
{
	for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
		VD_Wnd* window = VD_Wnd::FromHWND(native);
		if (window != nullptr && window->IsKindOf("SmartAlertWnd"))
			return static_cast<SmartAlertWnd*>(window);
	}
	return nullptr;
}

// A warning alert over the window: the screen shows the alert as it drew itself, with its
// warning icon (ours, not the placeholder), and Return answers it. The screen with both windows
// is kept as a PNG.
TEST_F(MenuBarDisplayTest, AnAlertOverTheWindowShowsItsIcon)
{
	VD_ResourceImages::Folders folders;
	folders.images = VD_Path(KOVO_IMAGES_DIR);
	VD_ResourceImages cache(folders);
	auto app = std::make_unique<VD_App>("Kovo Display Test");
	SetCurrentResourceImages(&cache);
	auto* slider = new VD_Slider(160, false, true, 9, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	slider->SetRange(0, 100, false);
	slider->SetValue(70, false, false);
	fRoot->AddChild(slider);
	slider->MoveTo(20, 130);
	fWindow->GetLayer(0)->DrawViews();
	Native()->Invalidate({0, 0, Native()->Width(), Native()->Height()});
	Settle();

	VD_BaseImage screen;
	int32_t differing = -1;
	rgb_color face = {0, 0, 0, 0};
	// Compares what the screen shows of the alert with what it drew.
	auto capture = [&] {
		vdp::NativeWindow* alert = OpenAlert()->GetHWND();
		XSync(fInput, False);
		// Both windows, from the screen's top-left corner.
		vdp::NativeWindow* native = Native();
		const int32_t right = std::max(native->X() + native->Width(), alert->X() + alert->Width());
		const int32_t bottom
		    = std::max(native->Y() + native->Height(), alert->Y() + alert->Height());
		XImage* shown = XGetImage(fInput, DefaultRootWindow(fInput), 0, 0, unsigned(right),
		    unsigned(bottom), AllPlanes, ZPixmap);
		if (shown != nullptr && screen.Allocate(right, bottom, 32) == 0) {
			differing = 0;
			for (int32_t y = 0; y < bottom; y++) {
				auto* row = reinterpret_cast<uint32_t*>(screen.RowAddress(y));
				for (int32_t x = 0; x < right; x++)
					row[x] = uint32_t(XGetPixel(shown, x, y)) | 0xFF000000u;
			}
			for (int32_t y = 0; y < alert->Height(); y++) {
				const auto* row
				    = reinterpret_cast<const uint32_t*>(screen.RowAddress(alert->Y() + y));
				for (int32_t x = 0; x < alert->Width(); x++) {
					const uint32_t drawn = alert->Surface()[size_t(y) * alert->Width() + x];
					differing += row[alert->X() + x] != (drawn | 0xFF000000u);
				}
			}
			// The middle of the icon's face, in its window.
			const VD_Rect icon = OpenAlert()->Layer()->Icon()->Frame();
			const uint32_t pixel = reinterpret_cast<const uint32_t*>(
			    screen.RowAddress(alert->Y() + icon.top + 26))[alert->X() + icon.left + 9];
			face = rgb_color {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel), 255};
		}
		if (shown != nullptr)
			XDestroyImage(shown);
	};
	// Look again until the screen shows what the alert drew.
	auto ready = ShownOnScreen([] { return OpenAlert(); },
	    [&](VD_Wnd*) {
		    capture();
		    return differing == 0;
	    });
	auto look = [&] { OpenAlert()->Layer()->KeyDown(-1, 0, 0); };
	vdp::MessagePump::Shared().Post(this, std::make_unique<WhenReady>(ready, look));
	const int32_t answer = VD_Alert(fWindow, VD_ALERT_WARNING, "Kovo draws its own alert icons.",
	    "The slider behind shows its thumb.");
	EXPECT_EQ(answer, 0);
	ASSERT_EQ(differing, 0);
	// Red dominates the warning face.
	EXPECT_GT(face.r, face.g) << int(face.r) << " " << int(face.g) << " " << int(face.b);
	EXPECT_GT(face.r, face.b) << int(face.r) << " " << int(face.g) << " " << int(face.b);
	InitImageFiles();
	const std::string path = ::testing::TempDir() + "kovo_display_alert.png";
	EXPECT_EQ(SaveImageFile(path.c_str(), &screen), 0);
	std::printf("[ image    ] %s\n", path.c_str());
	SetCurrentResourceImages(nullptr);
}

// Rows that can be dragged: the drag carries their names; each time the table asks about the
// drop, the hook may look at the screen.
class DraggedRows : public tabletest::Model {
public:
	VD_Object* ValueForCell(VD_Table*, VD_TableColumn*, void* item) override
	{
		auto* node = static_cast<tabletest::Node*>(item);
		std::unique_ptr<VD_String>& value = fValues[node];
		if (value == nullptr)
			value = std::make_unique<VD_String>(node->name.c_str());
		return value.get();
	}
	bool ShouldBeginDrag(VD_Table*, int32_t, VD_Point, int32_t, void*) override { return true; }
	bool MakeDragData(
	    VD_Table*, VD_Point, int32_t, const VD_ArrayList& items, DragInfo** data) override
	{
		auto* info = new DragInfo(DragInfo::kText);
		for (int32_t i = 0; i < items.Count(); i++)
			info->AddText(static_cast<tabletest::Node*>(items.ItemAt(i))->name.c_str());
		info->flags = kDragEffectCopy | kDragEffectMove;
		*data = info;
		return true;
	}
	int32_t ValidateDrop(VD_Table*, VD_Point, int32_t, void**, void**, bool*, DragInfo*) override
	{
		asked++;
		if (onAsked)
			onAsked();
		return kDragEffectMove;
	}
	bool AcceptDrop(VD_Table*, VD_Point, int32_t, void*, void*, bool, DragInfo*) override
	{
		dropped = true;
		return true;
	}
	void DragEnded(VD_Table*, VD_Point, DragInfo*, int32_t) override { ended++; }

	std::function<void()> onAsked;
	int32_t asked = 0;
	bool dropped = false;
	int32_t ended = 0;

private:
	std::map<tabletest::Node*, std::unique_ptr<VD_String>> fValues;
};

// Two rows dragged with the mouse: while the drag runs the screen shows the anchor row's
// picture (with the count badge) right of the pointer over the window's own pixels, and after
// the drop only the window's pixels. The screen during the drag is kept as a PNG.
TEST_F(MenuBarDisplayTest, ADragShowsItsPictureAtThePointerOnTheScreen)
{
	DraggedRows rows;
	rows.Add("First row", 1);
	rows.Add("Second row", 2);
	rows.Add("Third row", 3);
	// The field makes room below the table.
	fField->MoveTo(20, 165);
	auto* table = new VD_Table(VD_Point(200, 120), false, false, 15);
	auto* column = new VD_TableColumn();
	column->identifier.Set("name");
	column->width = 180;
	VD_TextControlSettings settings;
	settings.bezel = false;
	column->SetItemViewTemplate(new VD_TextControl(
	    settings, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_RIGHT | VD_View::FOLLOW_TOP));
	table->AddColumn(column);
	table->SetDataSource(&rows);
	table->SetUIDelegate(&rows);
	table->ShowHeaderBar(false);
	table->SetSorted(false);
	table->SetRowHeight(30);
	// Placed first: the container draws no background over a spot the table leaves.
	table->MoveTo(20, 30);
	fRoot->AddChild(table);
	table->SelectItem(table->ItemAtVisibleRow(0), false, false);
	table->SelectItem(table->ItemAtVisibleRow(1), true, false);
	fWindow->GetLayer(0)->DrawViews();
	fWindow->RegisterDropHandler(table);
	Native()->Invalidate({0, 0, Native()->Width(), Native()->Height()});
	Settle();

	vdp::NativeWindow* native = Native();
	const VD_Rect row = table->RowRect(1);
	const int32_t x = native->X() + 20 + 40;
	const int32_t y = native->Y() + 30 + (row.top + row.bottom) / 2;
	VD_BaseImage during;
	vdp::SurfaceRect shownAt;
	bool grabbed = false;
	// What the window had drawn when the screen was taken.
	std::vector<uint32_t> surfaceCopy;
	// The second move leaves the row and starts the drag, which asks first as it enters; the
	// third question comes with the fourth move, while the picture hangs at the third move's
	// point. The release ends the drag.
	rows.onAsked = [&] {
		if (rows.asked != 3)
			return;
		shownAt = native->OverlayRect();
		XSync(fInput, False);
		grabbed = GrabWindow(fInput, native, during);
		surfaceCopy.assign(
		    native->Surface(), native->Surface() + native->Width() * native->Height());
		XTestFakeButtonEvent(fInput, 1, False, CurrentTime);
		XSync(fInput, False);
	};
	XTestFakeMotionEvent(fInput, -1, x, y, CurrentTime);
	XSync(fInput, False);
	Settle();
	XTestFakeButtonEvent(fInput, 1, True, CurrentTime);
	XSync(fInput, False);
	Settle();
	for (int32_t step = 1; step <= 5; step++)
		XTestFakeMotionEvent(fInput, -1, x + 10 * step, y + 12 * step, CurrentTime);
	XSync(fInput, False);
	ASSERT_TRUE(PumpUntil([&] { return rows.dropped || rows.asked > 3; }))
	    << "asked " << rows.asked;
	Settle();
	fWindow->UnregisterDropHandler(table);
	ASSERT_TRUE(grabbed);
	EXPECT_TRUE(rows.dropped);
	EXPECT_EQ(rows.ended, 1);

	// The picture: as wide and high as the table made it, 16 right of the third move's point,
	// and on the screen different from the window's own pixels there (and only there).
	const VD_PixelBuffer* image = table->DragImage().Buffer();
	ASSERT_FALSE(shownAt.IsEmpty());
	EXPECT_EQ(shownAt.right - shownAt.left, image->width);
	EXPECT_EQ(shownAt.bottom - shownAt.top, image->height);
	EXPECT_EQ(shownAt.left, x + 30 - native->X() + 16);
	EXPECT_EQ(shownAt.top, y + 36 - native->Y());
	const int32_t inside = DifferingPixels(during, surfaceCopy.data(), shownAt);
	EXPECT_GT(inside, image->width * image->height / 8);
	EXPECT_EQ(
	    DifferingPixels(during, surfaceCopy.data(), {0, 0, native->Width(), native->Height()}),
	    inside);
	InitImageFiles();
	const std::string path = ::testing::TempDir() + "kovo_display_drag.png";
	EXPECT_EQ(SaveImageFile(path.c_str(), &during), 0);
	std::printf("[ image    ] %s\n", path.c_str());

	// After the drop the screen shows the window's pixels alone.
	EXPECT_FALSE(native->HasOverlay());
	native->Invalidate({0, 0, native->Width(), native->Height()});
	Settle();
	VD_BaseImage after;
	ASSERT_TRUE(GrabWindow(fInput, native, after));
	EXPECT_EQ(
	    DifferingPixels(after, native->Surface(), {0, 0, native->Width(), native->Height()}), 0);
	fRoot->RemoveChild(table);
	delete table;
}

} // namespace
