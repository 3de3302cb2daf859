// The main window's menus on a real X display, opened with a click on their title as a person
// does: Escape closes them with the pointer still on the title, and the file chooser (chosen or
// asked for with its shortcut) or a window coming up leaves no menu open.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "mainwindow/mainwindow_display_fixture.h"

namespace {

constexpr int32_t kOpenCommand = 3111;

class MenusOnDisplayBase : public MainWindowOnDisplay {
protected:
	VD_Point TitleOnScreen(int32_t index) const { return MenuTitleOnScreen(index); }
	// A small window owned by the main window, beside its menu bar.
	VD_Wnd* MakeOwnedWindow()
	{
		const vdp::NativeWindow* main = fMain->GetHWND();
		auto* owned = new VD_Wnd("Owned",
		    VD_Rect(main->X() + 300, main->Y() + 300, main->X() + 499, main->Y() + 449), false, 2,
		    fMain);
		owned->AddLayer(
		    new VD_Layer(VD_Layer::FOLLOW_LEFT | VD_Layer::FOLLOW_TOP), false, false, false);
		return owned;
	}
	// Opens the File menu with a click on its title; the pointer stays there.
	VD_Menu* OpenFileMenu()
	{
		VD_Menu* file = fMain->GetMainLayer()->MenuBar()->MenuAt(0);
		const VD_Point title = TitleOnScreen(0);
		// The pointer comes to the title from the views below it.
		MovePointer(title.x, title.y + 200);
		fSession.Settle();
		ClickAt(title.x, title.y);
		EXPECT_TRUE(fSession.PumpUntil([file] { return file->IsShown(); }));
		fSession.Settle();
		return file;
	}
	// With the File menu open, ask runs the Open command; the chooser comes up with no menu
	// over it, and the menu is closed afterwards.
	void ExpectTheChooserWithNoMenuOverIt(const std::function<void()>& ask)
	{
		VD_Menu* file = OpenFileMenu();
		ASSERT_TRUE(file->IsShown());
		bool asked = false;
		bool menuOpenWhenAsked = true;
		vdp::SetChooser([&](const vdp::ChooserRequest&) {
			asked = true;
			menuOpenWhenAsked = file->IsShown() || fMain->OpenMenu() != nullptr;
			return std::optional<vdp::ChooserAnswer>();
		});
		ask();
		EXPECT_TRUE(fSession.PumpUntil([&asked] { return asked; }));
		EXPECT_FALSE(menuOpenWhenAsked);
		EXPECT_FALSE(file->IsShown());
	}
};

using MenusOnDisplay = UnderEitherDisplay<MenusOnDisplayBase>;
KOVO_ON_EITHER_DISPLAY(MenusOnDisplay);

TEST_P(MenusOnDisplay, EscapeClosesTheMenuWithThePointerOnItsTitle)
{
	VD_Menu* file = OpenFileMenu();
	ASSERT_TRUE(file->IsShown());
	TypeKey(XK_Escape);
	EXPECT_TRUE(fSession.PumpUntil([file] { return !file->IsShown(); }));
	EXPECT_EQ(fMain->OpenMenu(), nullptr);
}

// A click on the title 50 ms after Escape closed the menu opens it again: nothing the person
// gives is dropped while the menu goes.
TEST_P(MenusOnDisplay, AClickJustAfterEscapeClosedTheMenuOpensItAgain)
{
	VD_Menu* file = OpenFileMenu();
	ASSERT_TRUE(file->IsShown());
	TypeKey(XK_Escape);
	ASSERT_TRUE(fSession.PumpUntil([file] { return !file->IsShown(); }));
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	const VD_Point title = TitleOnScreen(0);
	ClickAt(title.x, title.y);
	EXPECT_TRUE(fSession.PumpUntil([file] { return file->IsShown(); }));
	TypeKey(XK_Escape);
	EXPECT_TRUE(fSession.PumpUntil([file] { return !file->IsShown(); }));
}

TEST_P(MenusOnDisplay, TheOpenCommandsChooserComesUpWithNoMenuOverIt)
{
	ExpectTheChooserWithNoMenuOverIt([this] { ChooseMenuCommand(kOpenCommand); });
}

// The shortcut typed while the menu is open runs the command, not the menu's key handling.
TEST_P(MenusOnDisplay, CtrlOTypedWithTheMenuOpenShowsTheChooserWithNoMenuOverIt)
{
	ExpectTheChooserWithNoMenuOverIt([this] { TypeKey(XK_o, XK_Control_L); });
}

TEST_P(MenusOnDisplay, AWindowComingUpClosesTheMenu)
{
	VD_Menu* file = OpenFileMenu();
	ASSERT_TRUE(file->IsShown());
	VD_Wnd* owned = MakeOwnedWindow();
	owned->Show();
	EXPECT_FALSE(file->IsShown());
	EXPECT_EQ(fMain->OpenMenu(), nullptr);
	owned->Close();
}

} // namespace
