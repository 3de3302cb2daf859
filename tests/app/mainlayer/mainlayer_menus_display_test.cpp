// The main window's menus on a real X display, opened with a click on their title as a person
// does: Escape closes them with the pointer still on the title, and the file chooser (chosen or
// asked for with its shortcut) or a window coming up leaves no menu open; a click on a row of a
// submenu runs its command.
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vd_widgets/controls/vd_button.h"
// Brings in Xlib: last.
#include "mainwindow/mainwindow_display_fixture.h"

namespace {

constexpr int32_t kOpenCommand = 3111;

// The index of the menu's row of that label; -1 when none.
int32_t RowLabelled(const VD_Menu& menu, const char* label)
{
	for (int32_t i = 0; i < menu.CountItems(); i++) {
		if (std::strcmp(menu.ItemLabelAt(i).Buffer(), label) == 0)
			return i;
	}
	return -1;
}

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

// The release of the click on the title goes to the menu's window; the main window never hears
// it. After Escape the pointer over the bar holds no title, and a click on the Step Forward
// button steps, the first time.
TEST_P(MenusOnDisplay, AfterEscapeClosedTheMenuTheNextClickReachesTheButtonUnderIt)
{
	if (fMain->CurrentDocument() == nullptr)
		fMain->NewDocument();
	KovoDoc* document = fMain->CurrentDocument();
	ASSERT_NE(document, nullptr);
	fSession.Settle();
	const int32_t before = document->CurFrame();
	VD_Button* step = fMain->GetMainLayer()->PlaybackButton(4);
	ASSERT_NE(step, nullptr);
	ASSERT_TRUE(step->IsEnabled());
	const VD_Rect frame = step->GetLayerFrame();
	const VD_Point pixels = fMain->ToPixels(fMain->GetMainLayer()->LayerToWindow(
	    VD_Point((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2)));
	const VD_Point onScreen(fMain->GetHWND()->X() + pixels.x, fMain->GetHWND()->Y() + pixels.y);

	VD_Menu* file = OpenFileMenu();
	ASSERT_TRUE(file->IsShown());
	TypeKey(XK_Escape);
	ASSERT_TRUE(fSession.PumpUntil([file] { return !file->IsShown(); }));
	fSession.Settle();
	const VD_Point edit = TitleOnScreen(1);
	MovePointer(edit.x, edit.y);
	fSession.Settle();
	EXPECT_EQ(fMain->GetMainLayer()->MenuBar()->HotIndex(), -1)
	    << "a title shows held with no button down";
	EXPECT_EQ(fMain->OpenMenu(), nullptr);

	MovePointer(onScreen.x, onScreen.y);
	fSession.Settle();
	ClickAt(onScreen.x, onScreen.y);
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while (document->CurFrame() == before && std::chrono::steady_clock::now() < deadline)
		fSession.Settle();
	EXPECT_EQ(document->CurFrame(), before + 1) << "the click on Step Forward did not step";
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

// File > Import opens beside the File menu; a click on a later row of it runs that row's
// command, here the one that asks for a file. Under a window manager the release of such a click
// reached the main window, and the submenu closed with nothing run.
TEST_P(MenusOnDisplay, AClickOnARowOfTheImportSubmenuRunsItsCommand)
{
	// Most of the submenu's commands work on a document.
	if (fMain->CurrentDocument() == nullptr)
		fMain->NewDocument();
	ASSERT_NE(fMain->CurrentDocument(), nullptr);
	fSession.Settle();
	struct Row {
		const char* label;
		const char* chooserTitle;
	};
	for (const Row& row : {Row {"Kovo Styles...", "Import"}, Row {"Image...", "Select Image"}}) {
		SCOPED_TRACE(row.label);
		std::vector<std::string> asked;
		vdp::SetChooser([&asked](const vdp::ChooserRequest& request) {
			asked.push_back(request.title);
			return std::optional<vdp::ChooserAnswer>();
		});
		VD_Menu* file = OpenFileMenu();
		ASSERT_TRUE(file->IsShown());
		const int32_t opener = RowLabelled(*file, "Import");
		ASSERT_GE(opener, 0);
		VD_Menu* import = file->ItemSubmenu(opener);
		ASSERT_NE(import, nullptr);
		const vdp::NativeWindow* shown = file->window->GetHWND();
		const VD_Rect openerRow = file->ItemRect(opener);
		const int32_t rowY = shown->Y() + (openerRow.top + openerRow.bottom) / 2;
		MovePointer(shown->X() + (openerRow.left + openerRow.right) / 2, rowY);
		ASSERT_TRUE(fSession.PumpUntil([import] {
			return import->IsShown() && import->window != nullptr
			    && import->window->GetHWND()->IsVisible();
		}));
		fSession.Settle();
		const vdp::NativeWindow* sub = import->window->GetHWND();
		// Along the row into the submenu, then down to the row.
		MovePointer(sub->X() + 10, rowY);
		fSession.Settle();
		const int32_t target = RowLabelled(*import, row.label);
		ASSERT_GT(target, 1);
		const VD_Rect r = import->ItemRect(target);
		// A person's click: the program sees the press before the button comes up.
		MovePointer(sub->X() + (r.left + r.right) / 2, sub->Y() + (r.top + r.bottom) / 2);
		fSession.Settle();
		XTestFakeButtonEvent(fX, 1, True, CurrentTime);
		XSync(fX, False);
		fSession.Settle();
		XTestFakeButtonEvent(fX, 1, False, CurrentTime);
		XSync(fX, False);
		EXPECT_TRUE(fSession.PumpUntil([&asked] { return !asked.empty(); }))
		    << "nothing asked for a file; the File menu is "
		    << (file->IsShown() ? "open" : "closed");
		fSession.Settle();
		EXPECT_EQ(asked, (std::vector<std::string> {row.chooserTitle}));
		EXPECT_FALSE(import->IsShown());
		EXPECT_EQ(fMain->OpenMenu(), nullptr);
		vdp::SetChooser({});
		// The bar takes a press on its title again once its reopen guard has passed.
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		if (!file->IsShown())
			continue;
		TypeKey(XK_Escape);
		ASSERT_TRUE(fSession.PumpUntil([file] { return !file->IsShown(); }));
	}
}

} // namespace
