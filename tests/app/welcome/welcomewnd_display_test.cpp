// The welcome window opened from the Help menu on a real X display, with and without a window
// manager: a key a person types and one press on the main window's canvas close it, as they
// reach it through the display, and the main window then takes the next click.
#include "welcome/welcomewnd.h"

#include <memory>
#include <string>

#include "mainwindow/mainwindow_display_fixture.h"

namespace {

WelcomeWnd* ShownWelcome()
{
	for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
		auto* window = dynamic_cast<WelcomeWnd*>(VD_Wnd::FromHWND(native));
		if (window != nullptr && window->IsModalLoopRunning() && native->IsVisible())
			return window;
	}
	return nullptr;
}

constexpr int32_t kWelcomeScreenCommand = 3726;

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

} // namespace
