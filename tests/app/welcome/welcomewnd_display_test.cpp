// The welcome window opened from the Help menu on a real X display, with and without a window
// manager: a key a person types and one press on the main window's canvas close it, as they
// reach it through the display, and the main window then takes the next click. An alert a link
// raises stands above it and holds the keys, and its OK closes the alert alone.
#include "welcome/welcomewnd.h"

#include <memory>
#include <string>

#include "vd_guibase/shell/vd_localize.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/dialogs/smartalertlayer.h"
#include "vd_widgets/dialogs/smartalertwnd.h"
#include "mainwindow/mainwindow_display_fixture.h"

namespace {

// The shown window of that class whose modal loop runs; null when none.
template <class W>
W* ShownRunning()
{
	for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
		auto* window = dynamic_cast<W*>(VD_Wnd::FromHWND(native));
		if (window != nullptr && window->IsModalLoopRunning() && native->IsVisible())
			return window;
	}
	return nullptr;
}

WelcomeWnd* ShownWelcome() { return ShownRunning<WelcomeWnd>(); }
SmartAlertWnd* ShownAlert() { return ShownRunning<SmartAlertWnd>(); }

// The screen point of a point of the layer.
VD_Point LayerPointOnScreen(VD_Wnd& window, const VD_Layer& layer, VD_Point point)
{
	const VD_Point pixels = window.ToPixels(layer.LayerToWindow(point));
	return VD_Point(window.GetHWND()->X() + pixels.x, window.GetHWND()->Y() + pixels.y);
}

// The child of the root that shows the window (itself, or a window manager's frame around it):
// one holding, two levels down at most, a viewable window of the window's size with its client
// area where the window is; 0 when none.
Window TopLevelShowing(Display* x, const vdp::NativeWindow& window)
{
	const std::function<bool(Window, int)> shows = [&](Window candidate, int depth) {
		XWindowAttributes attributes {};
		int cornerX = 0;
		int cornerY = 0;
		if (!xtest::WindowAttributes(x, candidate, attributes))
			return false;
		if (attributes.map_state == IsViewable && attributes.c_class == InputOutput
		    && attributes.width == window.Width() && attributes.height == window.Height()
		    && xtest::ClientCorner(x, candidate, cornerX, cornerY) && cornerX == window.X()
		    && cornerY == window.Y())
			return true;
		if (depth == 0)
			return false;
		Window root = 0;
		Window parent = 0;
		Window* children = nullptr;
		unsigned int count = 0;
		bool found = false;
		xtest::VanishedWindowsTolerated tolerated(x);
		if (XQueryTree(x, candidate, &root, &parent, &children, &count) != 0
		    && !tolerated.MetAVanishedWindow()) {
			for (unsigned int i = 0; i < count && !found; i++)
				found = shows(children[i], depth - 1);
		}
		if (children != nullptr)
			XFree(children);
		return found;
	};
	Window root = 0;
	Window parent = 0;
	Window* children = nullptr;
	unsigned int count = 0;
	Window found = 0;
	if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) != 0) {
		for (unsigned int i = count; i > 0 && found == 0; i--) {
			if (shows(children[i - 1], 2))
				found = children[i - 1];
		}
	}
	if (children != nullptr)
		XFree(children);
	return found;
}

// Where the child of the root lies in the server's stacking order, from the bottom; -1 when it is
// not a child of the root.
int32_t StackingPlace(Display* x, Window topLevel)
{
	Window root = 0;
	Window parent = 0;
	Window* children = nullptr;
	unsigned int count = 0;
	int32_t place = -1;
	if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) != 0) {
		for (unsigned int i = 0; i < count; i++) {
			if (children[i] == topLevel)
				place = int32_t(i);
		}
	}
	if (children != nullptr)
		XFree(children);
	return place;
}

// The child of the root holding the X keyboard focus (or holding the window that does); 0 for
// none.
Window TopLevelHoldingKeys(Display* x)
{
	Window focus = 0;
	int revert = 0;
	XGetInputFocus(x, &focus, &revert);
	if (focus == None || focus == PointerRoot)
		return 0;
	const Window root = DefaultRootWindow(x);
	for (Window parent = xtest::ParentOf(x, focus); parent != 0 && parent != root;
	     parent = xtest::ParentOf(x, focus))
		focus = parent;
	return focus;
}

constexpr int32_t kWelcomeScreenCommand = 3726;
// The middle of the tutorial manual's link, in the layer.
const VD_Point kManualLink(157, 226);

class WelcomeOnDisplayBase : public MainWindowOnDisplay {
protected:
	// Opens the window through its menu command, gives it the input once the screen shows it and
	// answers whether that closed it (else the test closes it after a while).
	bool ClosedBy(const std::function<void(const vdp::NativeWindow& welcome)>& input)
	{
		auto shown = std::make_shared<bool>(false);
		auto closed = std::make_shared<bool>(false);
		auto giveUp = [closed] {
			if (WelcomeWnd* welcome = ShownWelcome()) {
				*closed = false;
				welcome->Layer()->CloseWindow();
			}
		};
		When(OrAfter(ShownOnScreen([] { return static_cast<VD_Wnd*>(ShownWelcome()); },
		                 [this](VD_Wnd* welcome) {
			                 VD_BaseImage screen;
			                 return CaptureScreen(screen)
			                     && DifferingFromSurface(screen, *welcome->GetHWND()) == 0;
		                 }),
		         30),
		    [this, shown, closed, input, giveUp] {
			    WelcomeWnd* welcome = ShownWelcome();
			    if (welcome == nullptr)
				    return;
			    *shown = true;
			    *closed = true;
			    input(*welcome->GetHWND());
			    When(OrAfter([] { return ShownWelcome() == nullptr; }, 10), giveUp);
		    });
		ChooseMenuCommand(kWelcomeScreenCommand);
		DisplaySession::Pump();
		EXPECT_TRUE(*shown);
		return *shown && *closed;
	}
};

using WelcomeOnDisplay = UnderEitherDisplay<WelcomeOnDisplayBase>;
KOVO_ON_EITHER_DISPLAY(WelcomeOnDisplay);

TEST_P(WelcomeOnDisplay, AnyKeyAndAPressOnTheCanvasCloseIt)
{
	EXPECT_TRUE(ClosedBy([this](const vdp::NativeWindow&) { TypeKey(XK_Escape); }));
	EXPECT_TRUE(ClosedBy([this](const vdp::NativeWindow&) { TypeKey(XK_space); }));
	EXPECT_TRUE(ClosedBy([this](const vdp::NativeWindow&) { TypeKey(XK_q); }));
	// A point of the main window's views beside the welcome window.
	EXPECT_TRUE(ClosedBy([this](const vdp::NativeWindow& welcome) {
		const vdp::NativeWindow* main = fMain->GetHWND();
		const int32_t y = welcome.Y() + welcome.Height() / 2;
		const int32_t x = welcome.X() > main->X() + 60 ? welcome.X() - 40
		                                                : welcome.X() + welcome.Width() + 40;
		ASSERT_LT(x, main->X() + main->Width());
		ClickAt(x, y);
	}));
	EXPECT_EQ(ShownWelcome(), nullptr);
	// The keys are the main window's again, and so is the next click: on a menu title, it opens
	// the menu.
	ASSERT_TRUE(fSession.PumpUntil([this] { return fMain->GetHWND()->IsEnabled(); }));
	fSession.Settle();
	const VD_Point title = MenuTitleOnScreen(1);
	ClickAt(title.x, title.y);
	EXPECT_TRUE(fSession.PumpUntil([this] { return MenuOpen(1); }));
	TypeKey(XK_Escape);
	EXPECT_TRUE(fSession.PumpUntil([this] { return fMain->OpenMenu() == nullptr; }));
}

// The window bears the program's name, in both the names a window manager's task bar reads.
TEST_P(WelcomeOnDisplay, ItIsNamedAfterTheProgram)
{
	std::string name;
	std::string netName;
	bool shown = false;
	When(OrAfter([] { return ShownWelcome() != nullptr; }, 30), [&] {
		WelcomeWnd* welcome = ShownWelcome();
		if (welcome == nullptr)
			return;
		shown = true;
		const auto id = ::Window(vdp::WindowSystem::Current()->ServerWindowId(welcome->GetHWND()));
		XTextProperty text {};
		if (id != 0 && XGetWMName(fX, id, &text) != 0 && text.value != nullptr)
			name.assign(reinterpret_cast<const char*>(text.value), text.nitems);
		if (text.value != nullptr)
			XFree(text.value);
		Atom type = None;
		int format = 0;
		unsigned long count = 0;
		unsigned long after = 0;
		unsigned char* data = nullptr;
		if (id != 0
		    && XGetWindowProperty(fX, id, XInternAtom(fX, "_NET_WM_NAME", False), 0, 256, False,
		           XInternAtom(fX, "UTF8_STRING", False), &type, &format, &count, &after, &data)
		        == Success
		    && data != nullptr && format == 8)
			netName.assign(reinterpret_cast<const char*>(data), count);
		if (data != nullptr)
			XFree(data);
		welcome->Layer()->CloseWindow();
	});
	ChooseMenuCommand(kWelcomeScreenCommand);
	DisplaySession::Pump();
	ASSERT_TRUE(shown);
	EXPECT_EQ(name, "Kovo Vantor");
	EXPECT_EQ(netName, "Kovo Vantor");
}

// A link to a manual that is not there raises an alert over the welcome window: the server shows
// the alert above it, whole, with the keys; a click on its OK closes the alert alone, the welcome
// window stays and takes the keys back, and a key typed next closes it.
TEST_P(WelcomeOnDisplay, AnAlertALinkRaisesStandsAboveItAndItsOKClosesOnlyTheAlert)
{
	const VD_Path manual
	    = WelcomeLayer::TutorialManualPath(fApp->SupportFolder(), GetUILanguageName());
	if (manual.IsFile())
		GTEST_SKIP() << "the tutorial manual is installed: its link raises no alert";
	bool welcomeShown = false;
	bool alertShown = false;
	bool overlapping = false;
	int32_t alertPlace = -1;
	int32_t welcomePlace = -1;
	int64_t alertHidden = -1;
	bool alertHeldKeys = false;
	bool alertClosed = false;
	bool welcomeStayed = false;
	bool welcomeHeldKeys = false;
	bool closedByKey = false;
	const auto giveUp = [] {
		if (SmartAlertWnd* alert = ShownAlert())
			alert->EndModalLoop(-1, true);
		if (WelcomeWnd* welcome = ShownWelcome())
			welcome->Layer()->CloseWindow();
	};
	const auto wholeOnScreen = [this](VD_Wnd* window) {
		VD_BaseImage screen;
		return CaptureScreen(screen) && DifferingFromSurface(screen, *window->GetHWND()) == 0;
	};
	When(OrAfter(
	         ShownOnScreen([] { return static_cast<VD_Wnd*>(ShownWelcome()); }, wholeOnScreen), 30),
	    [&] {
		    WelcomeWnd* welcome = ShownWelcome();
		    if (welcome == nullptr)
			    return;
		    welcomeShown = true;
		    const VD_Point link = LayerPointOnScreen(*welcome, *welcome->Layer(), kManualLink);
		    ClickAt(link.x, link.y);
		    When(OrAfter(ShownOnScreen([] { return static_cast<VD_Wnd*>(ShownAlert()); },
		                     [&](VD_Wnd* alert) {
			                     return wholeOnScreen(alert)
			                         && TopLevelHoldingKeys(fX)
			                         == TopLevelShowing(fX, *alert->GetHWND());
		                     }),
		             30),
		        [&] {
			        SmartAlertWnd* alert = ShownAlert();
			        WelcomeWnd* shown = ShownWelcome();
			        if (alert == nullptr || shown == nullptr) {
				        giveUp();
				        return;
			        }
			        alertShown = true;
			        const vdp::NativeWindow& a = *alert->GetHWND();
			        const vdp::NativeWindow& w = *shown->GetHWND();
			        overlapping = a.X() < w.X() + w.Width() && w.X() < a.X() + a.Width()
			            && a.Y() < w.Y() + w.Height() && w.Y() < a.Y() + a.Height();
			        const Window alertTop = TopLevelShowing(fX, a);
			        const Window welcomeTop = TopLevelShowing(fX, w);
			        alertPlace = alertTop != 0 ? StackingPlace(fX, alertTop) : -1;
			        welcomePlace = welcomeTop != 0 ? StackingPlace(fX, welcomeTop) : -1;
			        VD_BaseImage screen;
			        if (CaptureScreen(screen))
				        alertHidden = DifferingFromSurface(screen, a);
			        alertHeldKeys = alertTop != 0 && TopLevelHoldingKeys(fX) == alertTop;
			        SmartAlertLayer* layer = alert->Layer();
			        const VD_Rect button = layer->Button(0)->GetLayerFrame();
			        const VD_Point ok = LayerPointOnScreen(*alert, *layer,
			            VD_Point(
			                (button.left + button.right) / 2, (button.top + button.bottom) / 2));
			        ClickAt(ok.x, ok.y);
			        // The welcome window answers the keys once it holds them again.
			        When(OrAfter(
			                 [this] {
				                 WelcomeWnd* welcome = ShownWelcome();
				                 return ShownAlert() == nullptr
				                     && (welcome == nullptr
				                         || TopLevelHoldingKeys(fX)
				                             == TopLevelShowing(fX, *welcome->GetHWND()));
			                 },
			                 15),
			            [&] {
				            alertClosed = ShownAlert() == nullptr;
				            WelcomeWnd* welcome = ShownWelcome();
				            welcomeStayed = welcome != nullptr;
				            if (welcome == nullptr || !alertClosed) {
					            giveUp();
					            return;
				            }
				            const Window top = TopLevelShowing(fX, *welcome->GetHWND());
				            welcomeHeldKeys = top != 0 && TopLevelHoldingKeys(fX) == top;
				            TypeKey(XK_space);
				            When(OrAfter([] { return ShownWelcome() == nullptr; }, 10),
				                [&closedByKey, giveUp] {
					                closedByKey = ShownWelcome() == nullptr;
					                giveUp();
				                });
			            });
		        });
	    });
	ChooseMenuCommand(kWelcomeScreenCommand);
	DisplaySession::Pump();
	ASSERT_TRUE(welcomeShown);
	ASSERT_TRUE(alertShown) << "no alert came up for the missing manual";
	ASSERT_TRUE(overlapping) << "the alert does not overlap the welcome window";
	EXPECT_GE(welcomePlace, 0);
	EXPECT_GT(alertPlace, welcomePlace) << "the alert is not above the welcome window";
	EXPECT_EQ(alertHidden, 0) << "pixels of the alert the screen does not show";
	EXPECT_TRUE(alertHeldKeys);
	EXPECT_TRUE(alertClosed);
	EXPECT_TRUE(welcomeStayed) << "the alert's OK closed the welcome window";
	EXPECT_TRUE(welcomeHeldKeys);
	EXPECT_TRUE(closedByKey);
}

} // namespace
