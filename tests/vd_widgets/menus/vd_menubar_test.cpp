#include "vd_widgets/menus/vd_menubar.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_uifonts.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

constexpr int32_t kFileOpen = 101;
constexpr int32_t kFileSave = 102;
constexpr int32_t kEditCopy = 201;
constexpr int32_t kEditSaveAll = 202;
constexpr int32_t kVirtualKeyControl = 0x11;

// The front layer of a window with a menu bar as its root view: the numbers the bar's menus
// send climb to it; it counts its menu-update hooks.
class BarLayer : public VD_Layer {
public:
	BarLayer()
	    : VD_Layer(FOLLOW_LEFT | FOLLOW_TOP)
	{
	}
	void HandleMessage(VD_Message* message) override { codes.push_back(message->fWhat); }
	void PrepareMenuBar() override
	{
		updates++;
		hooks.push_back("update");
	}
	void MenuBarPressed() override { hooks.push_back("pressed"); }
	void MenuClosed() override { hooks.push_back("closed"); }

	std::vector<int32_t> codes;
	int32_t updates = 0;
	std::vector<std::string> hooks;
};

class MenuBarTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fBarLayer = new BarLayer();
		fBarLayer->SetSize(kWidth, kHeight);
		fBar = new VD_MenuBar();
		auto* file = new VD_Menu("File");
		file->AddItem("Open", 'O', kFileOpen, VD_Menu::kControl);
		file->AddItem("Save", 'S', kFileSave, VD_Menu::kControl);
		auto* edit = new VD_Menu("Edit");
		edit->AddItem("Copy", 'C', kEditCopy, VD_Menu::kControl);
		auto* more = new VD_Menu("More");
		more->AddItem("Save all", 'S', kEditSaveAll, VD_Menu::kControl);
		edit->AddSubmenu("More", more);
		fBar->AddMenu(file);
		fBar->AddMenu(edit);
		fBarLayer->SetRootView(fBar);
		fWindow->AddLayer(fBarLayer, false, false, false);
		fBarLayer->DrawViews();
		Pump();
	}

	VD_Point TitleCentre(int32_t index) const
	{
		const VD_Rect t = fBar->TitleRect(index);
		return VD_Point((t.left + t.right) / 2, (t.top + t.bottom) / 2);
	}
	VD_Menu* Menu(int32_t index) const { return fBar->MenuAt(index); }

	BarLayer* fBarLayer = nullptr;
	VD_MenuBar* fBar = nullptr;
};

} // namespace

TEST_F(MenuBarTest, TitlesSitSideBySide)
{
	VD_Font* font = CurrentMenuFont;
	const int32_t w1 = font->StringWidth("File");
	const int32_t w2 = font->StringWidth("Edit");
	const VD_Rect first = fBar->TitleRect(0);
	const VD_Rect second = fBar->TitleRect(1);
	EXPECT_EQ(first.left, 0);
	EXPECT_EQ(first.right, w1 + 15);
	EXPECT_EQ(second.left, w1 + 16);
	EXPECT_EQ(second.right, w1 + 16 + w2 + 15);
	EXPECT_EQ(first.bottom, fBar->Height() - 1);
	EXPECT_EQ(fBar->TitleAt(VD_Point(w1 + 15, 0)), 0);
	EXPECT_EQ(fBar->TitleAt(VD_Point(w1 + 16, 0)), 1);
	EXPECT_EQ(fBar->TitleAt(VD_Point(second.right + 1, 2)), -1);
	const int32_t h = font->Height();
	EXPECT_EQ(fBar->Height(), h + h / 2);
	EXPECT_EQ(fBar->MenuAt(2), nullptr);
	EXPECT_EQ(fBar->MenuAt(-1), nullptr);
	EXPECT_EQ(Menu(0)->MessageTarget(), fBar);
	EXPECT_EQ(Menu(0)->MenuBar(), fBar);
	EXPECT_TRUE(fBar->IsKindOf("VD_BaseWidget"));
}

// The interface fonts are replaced (the large set, the fonts before destroyed) while the bar
// lives: its titles are then measured and drawn in the new menu font.
TEST_F(MenuBarTest, TitlesFollowTheMenuFontWhenTheInterfaceFontsChange)
{
	const int32_t before = CurrentMenuFont->StringWidth("File");
	SetUpUIFontSlots(PlanUIFonts(nullptr, nullptr), true);
	VD_Font* font = CurrentMenuFont;
	const int32_t w1 = font->StringWidth("File");
	const int32_t w2 = font->StringWidth("Edit");
	ASSERT_NE(w1, before) << "the new menu font measures differently";
	EXPECT_EQ(fBar->TitleRect(0).right, w1 + 15);
	EXPECT_EQ(fBar->TitleRect(1).left, w1 + 16);
	EXPECT_EQ(fBar->TitleRect(1).right, w1 + 16 + w2 + 15);
	EXPECT_EQ(fBar->TitleAt(VD_Point(w1 + 16, 2)), 1);

	fBarLayer->DrawViews();
	EXPECT_EQ(fBar->Font(), font);
	// The title's ink (in the bar's layer) is as wide as the new font measures it, centred in
	// its title.
	const VD_Rect t = fBar->TitleRect(0);
	VD_PixelBuffer* image = fBarLayer->Image().Buffer();
	image->EnsureRowBytes();
	auto brightness = [image](int32_t x, int32_t y) {
		const uint8_t* pixel = image->data + ptrdiff_t(y) * image->rowBytes + ptrdiff_t(x) * 4;
		return (int32_t(pixel[0]) + pixel[1] + pixel[2]) / 3;
	};
	const int32_t paper = brightness(t.left + 2, t.top + 2);
	VD_Rect ink(t.right, t.bottom, t.left, t.top);
	for (int32_t y = t.top + 2; y <= t.bottom - 2; y++) {
		for (int32_t x = t.left + 2; x <= t.right - 2; x++) {
			if (std::abs(brightness(x, y) - paper) > 100)
				ink.Set(std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x),
				    std::max(ink.bottom, y));
		}
	}
	ASSERT_LE(ink.left, ink.right) << "no title drawn";
	EXPECT_NEAR(ink.right - ink.left + 1, w1, 3);
	EXPECT_NEAR((ink.left + ink.right) / 2, (t.left + t.right) / 2, 2);
}

TEST_F(MenuBarTest, PressOpensBelowTheTitleAndAPressOnItClosesWithoutReopening)
{
	Press(TitleCentre(1));
	ASSERT_TRUE(Menu(1)->IsShown());
	EXPECT_EQ(fBar->OpenIndex(), 1);
	EXPECT_TRUE(fBar->IsTracking());
	EXPECT_GE(fBarLayer->updates, 1);
	const VD_Rect t = fBar->TitleRect(1);
	EXPECT_EQ(Menu(1)->popupPosition.x, t.left);
	EXPECT_EQ(Menu(1)->popupPosition.y, t.bottom);
	Release(TitleCentre(1));
	// The release of the opening press does not choose.
	EXPECT_TRUE(Menu(1)->IsShown());

	Advance(100);
	Press(TitleCentre(1));
	EXPECT_FALSE(Menu(1)->IsShown());
	EXPECT_TRUE(fBar->SwallowedPress());
	EXPECT_EQ(fBar->OpenIndex(), -1);
	EXPECT_EQ(fBar->LastClosed(), 1);
	Release(TitleCentre(1));
	EXPECT_EQ(fWindow->CountPopupLayers(), 0);
}

TEST_F(MenuBarTest, ReopenGuardCases)
{
	struct Case {
		const char* name;
		uint32_t wait;
		int32_t secondTitle;
		bool opens;
	};
	const Case cases[] = {
	    {"same title at once", 0, 0, false},
	    {"other title at once", 0, 1, false},
	    {"same title after the guard", 300, 0, true},
	    {"other title after the guard", 300, 1, true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Press(TitleCentre(0));
		Release(TitleCentre(0));
		ASSERT_TRUE(Menu(0)->IsShown());
		// A press elsewhere in the window closes the menu and arms the guard.
		Press(VD_Point(300, 200));
		Release(VD_Point(300, 200));
		ASSERT_FALSE(Menu(0)->IsShown());
		Advance(c.wait);
		Press(TitleCentre(c.secondTitle));
		EXPECT_EQ(Menu(c.secondTitle)->IsShown(), c.opens);
		EXPECT_EQ(fBar->SwallowedPress(), !c.opens);
		Release(TitleCentre(c.secondTitle));
		if (Menu(c.secondTitle)->IsShown())
			Menu(c.secondTitle)->Close();
		Advance(300);
	}
}

// A menu closed by Escape leaves no guard: a press on a title 50 ms later opens that menu.
TEST_F(MenuBarTest, APressJustAfterEscapeClosedAMenuOpensAMenu)
{
	for (int32_t second : {0, 1}) {
		SCOPED_TRACE(second);
		Press(TitleCentre(0));
		Release(TitleCentre(0));
		ASSERT_TRUE(Menu(0)->IsShown());
		KeyDown(kVirtualKeyEscape);
		KeyUp(kVirtualKeyEscape);
		ASSERT_FALSE(Menu(0)->IsShown());
		Advance(50);
		Press(TitleCentre(second));
		EXPECT_TRUE(Menu(second)->IsShown());
		EXPECT_FALSE(fBar->SwallowedPress());
		Release(TitleCentre(second));
		if (Menu(second)->IsShown())
			Menu(second)->Close();
		Advance(300);
	}
}

TEST_F(MenuBarTest, SlidingAlongTheBarSwitchesMenus)
{
	struct Case {
		const char* name;
		bool buttonHeld;
	};
	for (const Case& c :
	    {Case {"dragging from the press", true}, Case {"after the release", false}}) {
		SCOPED_TRACE(c.name);
		Press(TitleCentre(0));
		if (!c.buttonHeld)
			Release(TitleCentre(0));
		ASSERT_TRUE(Menu(0)->IsShown());
		MoveTo(TitleCentre(1));
		EXPECT_FALSE(Menu(0)->IsShown());
		EXPECT_TRUE(Menu(1)->IsShown());
		EXPECT_EQ(fBar->OpenIndex(), 1);
		MoveTo(TitleCentre(0));
		EXPECT_TRUE(Menu(0)->IsShown());
		EXPECT_FALSE(Menu(1)->IsShown());
		if (c.buttonHeld)
			Release(TitleCentre(0));
		Menu(0)->Close();
		EXPECT_FALSE(fBar->IsTracking());
		Advance(300);
	}
}

TEST_F(MenuBarTest, HeldButtonDrawsTheTitleUnderThePointerPressed)
{
	const VD_Rect last = fBar->TitleRect(1);
	const VD_Point outside(last.right + 20, 3);
	Press(outside);
	EXPECT_EQ(fBar->OpenIndex(), -1);
	EXPECT_EQ(fBar->HotIndex(), -1);
	MoveTo(TitleCentre(1));
	EXPECT_EQ(fBar->HotIndex(), 1);
	MoveTo(outside);
	EXPECT_EQ(fBar->HotIndex(), -1);
	MoveTo(TitleCentre(0));
	EXPECT_EQ(fBar->HotIndex(), 0);
	Release(TitleCentre(0));
	EXPECT_EQ(fBar->HotIndex(), -1);
	EXPECT_FALSE(Menu(0)->IsShown());
}

TEST_F(MenuBarTest, ChoosingAnItemReachesTheLayerThroughTheBar)
{
	Press(TitleCentre(0));
	Release(TitleCentre(0));
	VD_Menu* file = Menu(0);
	ASSERT_TRUE(file->IsShown());
	Advance(600);
	const VD_Rect item = file->ItemRect(1);
	const VD_Point at((item.left + item.right) / 2, (item.top + item.bottom) / 2);
	fFake->InjectMouseMove(file->Window()->GetHWND(), at.x, at.y);
	fFake->InjectMouseUp(file->Window()->GetHWND(), 1, at.x, at.y);
	Pump();
	Advance(400);
	EXPECT_EQ(fBarLayer->codes, std::vector<int32_t> {kFileSave});
	EXPECT_FALSE(file->IsShown());
	EXPECT_EQ(fBar->OpenIndex(), -1);
}

TEST_F(MenuBarTest, ShortcutFoundInTwoMenusSendsBothNumbers)
{
	EXPECT_TRUE(fBar->HasShortcut('s', VD_Menu::kControl));
	EXPECT_FALSE(fBar->HasShortcut('s', VD_Menu::kShift));
	EXPECT_EQ(fBar->CountMenus(), 2);
	EXPECT_TRUE(fBar->MenuHasShortcut(1, 'S', VD_Menu::kControl));
	EXPECT_FALSE(fBar->MenuHasShortcut(5, 'S', VD_Menu::kControl));

	// Through the window's key handling.
	KeyDown(kVirtualKeyControl);
	KeyDown('S');
	KeyUp('S');
	KeyUp(kVirtualKeyControl);
	EXPECT_EQ(fBarLayer->codes, (std::vector<int32_t> {kFileSave, kEditSaveAll}));
	EXPECT_FALSE(Menu(0)->IsShown());

	fBarLayer->codes.clear();
	fBar->SetEnabled(kFileSave, false);
	fBar->KeyDown('s', VD_Menu::kControl, 0);
	EXPECT_EQ(fBarLayer->codes, std::vector<int32_t> {kEditSaveAll});
	fBar->SetChecked(kEditSaveAll, true);
	EXPECT_TRUE(Menu(1)->IsChecked(kEditSaveAll));
}

TEST_F(MenuBarTest, PunctuationShortcutsAnswerTheKeysThatTypeThem)
{
	// The punctuation keys arrive as their keys' virtual-key codes, not as the characters.
	constexpr int32_t kMenuBarTestStop = 301;
	constexpr int32_t kMenuBarTestTimeline = 302;
	constexpr int32_t kMenuBarTestPeriodKey = 190;
	constexpr int32_t kMenuBarTestLeftBracketKey = 219;
	Menu(0)->AddItem("Stop", '.', kMenuBarTestStop, VD_Menu::kControl);
	Menu(1)->AddItem("Timeline", '[', kMenuBarTestTimeline, VD_Menu::kControl);
	EXPECT_TRUE(fBar->MenuHasShortcut(0, uint8_t(kMenuBarTestPeriodKey), VD_Menu::kControl));

	KeyDown(kVirtualKeyControl);
	KeyDown(kMenuBarTestPeriodKey);
	KeyUp(kMenuBarTestPeriodKey);
	KeyDown(kMenuBarTestLeftBracketKey);
	KeyUp(kMenuBarTestLeftBracketKey);
	KeyUp(kVirtualKeyControl);
	EXPECT_EQ(fBarLayer->codes, (std::vector<int32_t> {kMenuBarTestStop, kMenuBarTestTimeline}));
}

TEST_F(MenuBarTest, BarGrowsPastTwelveMenus)
{
	for (int32_t i = 0; i < 14; i++)
		fBar->AddMenu(new VD_Menu("X"));
	EXPECT_EQ(fBar->CountMenus(), 16);
	EXPECT_NE(fBar->MenuAt(15), nullptr);
	EXPECT_GT(fBar->TitleRect(15).left, fBar->TitleRect(14).left);
}

TEST_F(MenuBarTest, LayerHooksFollowPressSlideAndClose)
{
	Press(TitleCentre(1));
	ASSERT_TRUE(Menu(1)->IsShown());
	EXPECT_EQ(fBarLayer->hooks, (std::vector<std::string> {"pressed", "update"}));
	fBarLayer->hooks.clear();
	MoveTo(TitleCentre(0));
	ASSERT_TRUE(Menu(0)->IsShown());
	EXPECT_EQ(fBarLayer->hooks, (std::vector<std::string> {"closed"}));
	fBarLayer->hooks.clear();
	Release(TitleCentre(0));
	Menu(0)->Close();
	EXPECT_EQ(fBarLayer->hooks, (std::vector<std::string> {"closed"}));
}
