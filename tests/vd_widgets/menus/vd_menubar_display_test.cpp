// On a real X display (Xvfb in the tests; skipped without one), with the SDL back end and input
// synthesised through XTest the way a person's keys and clicks arrive: the keyboard must keep
// working after a menu or an owned window closes, and owned windows must be marked transient.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_framework.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_uifonts.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_media/media/vd_imagefiles.h"
#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_keyboard.h"
#include "vd_platform/window/vdp_mouse.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystemsdl.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_menubar.h"
#include "vd_widgets/text/vd_nativetexteditor.h"
#include "vd_widgets/text/vd_textcontrol.h"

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
	}
	int32_t picked = 0;
};

// The X window whose name is the title, among the root's children; 0 when none.
::Window FindNamed(Display* display, const char* title)
{
	::Window root = 0;
	::Window parent = 0;
	::Window* children = nullptr;
	unsigned int count = 0;
	if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
		return 0;
	::Window found = 0;
	for (unsigned int i = 0; i < count && found == 0; i++) {
		char* name = nullptr;
		if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
			if (std::strcmp(name, title) == 0)
				found = children[i];
			XFree(name);
		}
	}
	if (children != nullptr)
		XFree(children);
	return found;
}

class MenuBarDisplayTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		const char* name = std::getenv("DISPLAY");
		if (name == nullptr || name[0] == '\0')
			GTEST_SKIP() << "no X display";
		// Synthesised input is the whole display's: tests of other processes on it wait.
		const std::string lock = "/tmp/kovo-xtest-" + std::to_string(getuid()) + ".lock";
		fLock = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
		if (fLock != -1)
			(void)flock(fLock, LOCK_EX);
		fInput = XOpenDisplay(nullptr);
		if (fInput == nullptr)
			GTEST_SKIP() << "the X display does not answer";
		int event = 0;
		int error = 0;
		int major = 0;
		int minor = 0;
		if (!XTestQueryExtension(fInput, &event, &error, &major, &minor))
			GTEST_SKIP() << "no XTest on the display";
		(void)RecordMainThread();
		vdp::Keyboard::ReleaseAll();
		vdp::Mouse::ReleaseAll();
		BuildBlendTables();
		ASSERT_TRUE(InitFontLibrary());
		CreateBuiltinInterfaceFonts();
		// The installed fonts, as a person sees the program, when fontconfig finds one.
		UIFontMetrics metrics;
		if (ReadSystemFontMetrics(metrics))
			SetUpUIFontSlots(PlanUIFonts(nullptr, &metrics), false);
		VD_ThemeColors::SetThemeColors(0);
		CurrentFocusView = nullptr;
		ActiveTextControl = nullptr;
		fDriver = std::make_unique<ScopedEnvironment>("SDL_VIDEODRIVER", "x11");
		if (!vdp::WindowSystem::Install(std::make_unique<vdp::SdlWindowSystem>()))
			GTEST_SKIP() << "SDL does not start on the display";
		fInstalled = true;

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
		if (fInstalled) {
			for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows())
				vdp::NativeWindow::Destroy(window);
			Pump();
			(void)vdp::WindowSystem::Install(nullptr);
			vdp::Keyboard::ReleaseAll();
			vdp::Mouse::ReleaseAll();
			CurrentFocusView = nullptr;
			ActiveTextControl = nullptr;
			DestroyInterfaceFonts();
			ShutdownFontLibrary();
		}
		if (fInput != nullptr)
			XCloseDisplay(fInput);
		if (fLock != -1)
			close(fLock);
	}

	vdp::NativeWindow* Native() const { return fWindow->GetHWND(); }

	static void Pump()
	{
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
	}

	// Pumps until the condition holds, for at most a few seconds of real time.
	bool PumpUntil(const std::function<bool()>& condition)
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
		while (!condition()) {
			if (std::chrono::steady_clock::now() > deadline)
				return false;
			XSync(fInput, False);
			Pump();
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return true;
	}

	// Lets the server and SDL deliver what is under way.
	void Settle()
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
		while (std::chrono::steady_clock::now() < end) {
			XSync(fInput, False);
			Pump();
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
	}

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
	int fLock = -1;
	bool fInstalled = false;
	std::unique_ptr<ScopedEnvironment> fDriver;
	VD_Wnd* fWindow = nullptr;
	Container* fRoot = nullptr;
	VD_MenuBar* fBar = nullptr;
	VD_TextControl* fField = nullptr;
};

TEST_F(MenuBarDisplayTest, TypingGoesOnAfterAMenuItemIsPicked)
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

TEST_F(MenuBarDisplayTest, AnOwnedWindowIsTransientForItsOwnerAndGivesTheKeysBack)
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
	SetCurrentResourceImages(nullptr);
}

} // namespace
