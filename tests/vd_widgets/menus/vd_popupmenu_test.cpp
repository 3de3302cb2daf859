#include "vd_widgets/menus/vd_popupmenu.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kSmall = 11;
constexpr int32_t kLarge = 12;
constexpr int32_t kRemove = 13;

// Counts the opened and closed notifications of pop-up menu controls.
class NotificationCounter : public VD_Handler {
public:
	NotificationCounter()
	{
		VD_NotificationCenter::Get()->AddObserver(this, VD_PopupMenu::MSG_MENU_OPENED);
		VD_NotificationCenter::Get()->AddObserver(this, VD_PopupMenu::MSG_MENU_CLOSED);
	}
	~NotificationCounter() override { VD_NotificationCenter::Get()->RemoveObserver(this); }
	void HandleMessage(VD_Message* message) override
	{
		if (message != nullptr)
			codes.push_back(message->fWhat);
	}
	std::vector<int32_t> codes;
};

class PopupMenuTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fControl = Add(new VD_PopupMenu(120, true, 3), 20, 40);
		auto* menu = new VD_Menu("Size");
		menu->AddItem("Small", 0, kSmall);
		menu->AddItem("Large", 0, kLarge);
		menu->AddDeleteOption(1, kRemove);
		fControl->SetMenu(menu);
		DrawAll();
	}

	VD_Menu* Menu() const { return fControl->Menu(); }

	VD_PopupMenu* fControl = nullptr;
};

// Event times are the system's clock: a press within 10 ms of a menu's closing counts as the
// press that closed it, so a test that reopens waits that long for real.
void LetEventTimePass()
{
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

std::string Utf8(const VD_String& text)
{
	return text.Buffer() != nullptr ? text.Buffer() : "";
}

} // namespace

TEST_F(PopupMenuTest, ConstructionAndOwnership)
{
	EXPECT_EQ(fControl->Height(), StandardWidgetHeight());
	EXPECT_EQ(fControl->Width(), 120);
	EXPECT_EQ(Menu()->MessageTarget(), fControl);
	EXPECT_EQ(Menu()->PopupControl(), fControl);
	EXPECT_EQ(fControl->ElideMode(), VD_PopupMenu::ELIDE_END);
	EXPECT_STREQ(fControl->ClassName(), "VD_PopupMenu");
	EXPECT_TRUE(fControl->IsKindOf("VD_View"));

	std::unique_ptr<VD_View> copy = fControl->Clone();
	auto* control = static_cast<VD_PopupMenu*>(copy.get());
	ASSERT_NE(control->Menu(), nullptr);
	EXPECT_NE(control->Menu(), Menu());
	EXPECT_EQ(control->Menu()->MessageTarget(), control);
	EXPECT_EQ(control->Menu()->PopupControl(), control);
	EXPECT_EQ(control->Menu()->CountItems(), 3);
}

TEST_F(PopupMenuTest, LabelFollowsTheCheckedItem)
{
	EXPECT_TRUE(Utf8(fControl->CurrentLabel()).empty());
	fControl->SetShowsTitleWhenNoneChecked(true);
	EXPECT_EQ(Utf8(fControl->CurrentLabel()), "Size");

	Menu()->CheckItemAt(0);
	fControl->SendMessage(kLarge);
	EXPECT_FALSE(Menu()->IsItemCheckedAt(0));
	EXPECT_TRUE(Menu()->IsItemCheckedAt(1));
	EXPECT_EQ(Utf8(fControl->CurrentLabel()), "Large");
	EXPECT_EQ(fRoot->Count(kLarge), 1);

	// An inline option leaves the checks alone but still reaches the parent.
	fControl->SendMessage(kRemove);
	EXPECT_TRUE(Menu()->IsItemCheckedAt(1));
	EXPECT_EQ(fRoot->Count(kRemove), 1);

	VD_PopupMenu plain(80, false, 3);
	auto* titled = new VD_Menu("Title");
	titled->AddItem("a", 0, 1);
	titled->CheckItemAt(0);
	plain.SetMenu(titled);
	EXPECT_EQ(Utf8(plain.CurrentLabel()), "Title");
}

TEST_F(PopupMenuTest, MenuOpensBelowTheControlWherePressed)
{
	struct Case {
		bool follows;
		int32_t pressX;
		int32_t menuX;
	};
	const Case cases[] = {{true, 10, 0}, {true, 50, 34}, {false, 50, 0}};
	NotificationCounter notes;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.pressX);
		fControl->SetMenuFollowsPointer(c.follows);
		Press(VD_Point(20 + c.pressX, 45));
		ASSERT_TRUE(Menu()->IsShown());
		EXPECT_TRUE(fControl->IsPressed());
		EXPECT_EQ(Menu()->popupPosition.x, 20 + c.menuX);
		EXPECT_EQ(Menu()->popupPosition.y, 40 + fControl->Height() - 1);
		// The menu keeps its width when asked to: the control's.
		Release(VD_Point(20 + c.pressX, 45));
		EXPECT_TRUE(Menu()->IsShown());
		Menu()->Close();
		EXPECT_FALSE(Menu()->IsShown());
		Advance(50);
		LetEventTimePass();
	}
	EXPECT_EQ(notes.codes.size(), 6u);
	EXPECT_EQ(notes.codes[0], VD_PopupMenu::MSG_MENU_OPENED);
	EXPECT_EQ(notes.codes[1], VD_PopupMenu::MSG_MENU_CLOSED);
}

TEST_F(PopupMenuTest, KeepsWidthMenuTakesTheControlsWidth)
{
	Menu()->SetKeepsWidth(true);
	Press(VD_Point(30, 45));
	ASSERT_TRUE(Menu()->IsShown());
	EXPECT_EQ(Menu()->Bounds().Width(), fControl->Width());
	Release(VD_Point(30, 45));
	Menu()->Close();
}

TEST_F(PopupMenuTest, PressThatClosesTheMenuDoesNotReopenIt)
{
	Press(VD_Point(30, 45));
	Release(VD_Point(30, 45));
	ASSERT_TRUE(Menu()->IsShown());
	Advance(100);
	Press(VD_Point(30, 45));
	EXPECT_FALSE(Menu()->IsShown());
	Release(VD_Point(30, 45));
	Advance(100);
	LetEventTimePass();
	Press(VD_Point(30, 45));
	EXPECT_TRUE(Menu()->IsShown());
	Release(VD_Point(30, 45));
	Menu()->Close();
}

TEST_F(PopupMenuTest, ChoosingFromTheOpenMenuChecksTheItemAndTellsTheParent)
{
	Press(VD_Point(30, 45));
	Release(VD_Point(30, 45));
	ASSERT_TRUE(Menu()->IsShown());
	Advance(600);
	const VD_Rect r = Menu()->ItemRect(0);
	const VD_Point at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
	fFake->InjectMouseMove(Menu()->Window()->GetHWND(), at.x, at.y);
	fFake->InjectMouseUp(Menu()->Window()->GetHWND(), 1, at.x, at.y);
	Pump();
	Advance(400);
	EXPECT_FALSE(Menu()->IsShown());
	EXPECT_EQ(fRoot->Count(kSmall), 1);
	EXPECT_TRUE(Menu()->IsItemCheckedAt(0));
}

TEST_F(PopupMenuTest, DisabledControlIgnoresPresses)
{
	fControl->Enable(false);
	Press(VD_Point(30, 45));
	EXPECT_FALSE(Menu()->IsShown());
	Release(VD_Point(30, 45));
	VD_PopupMenu empty(60, true, 3);
	empty.MouseDown(VD_Point(5, 5), 1, 0, nullptr);
}

TEST_F(PopupMenuTest, FitLabelShortensByMode)
{
	VD_Font* font = WidgetFont();
	const char* text = "abcdefgh";
	const int32_t full = font->StringWidth(text);
	const int32_t maxWidth = full * 6 / 10;
	const std::string ellipsis = "\xE2\x80\xA6";

	struct Case {
		int32_t mode;
		const char* name;
	};
	const Case cases[] = {
	    {VD_PopupMenu::ELIDE_AFTER_FIRST, "after the first"},
	    {VD_PopupMenu::ELIDE_MIDDLE, "middle"},
	    {VD_PopupMenu::ELIDE_END, "end"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fControl->SetElideMode(c.mode);
		VD_String label(text);
		fControl->FitLabel(label, maxWidth);
		const std::string result = Utf8(label);
		EXPECT_LE(font->StringWidth(result.c_str()), maxWidth);
		const size_t at = result.find(ellipsis);
		ASSERT_NE(at, std::string::npos) << result;
		const std::string head = result.substr(0, at);
		const std::string tail = result.substr(at + ellipsis.size());
		EXPECT_EQ(std::string(text).rfind(head, 0), 0u) << result;
		EXPECT_TRUE(std::string(text).ends_with(tail)) << result;
		if (c.mode == VD_PopupMenu::ELIDE_AFTER_FIRST) {
			EXPECT_EQ(head, "a");
		}
		if (c.mode == VD_PopupMenu::ELIDE_END) {
			EXPECT_TRUE(tail.empty());
		}
	}

	// Texts that fit, mode 0 and no room are left alone.
	VD_String fits("ab");
	fControl->FitLabel(fits, full);
	EXPECT_EQ(Utf8(fits), "ab");
	fControl->SetElideMode(VD_PopupMenu::ELIDE_NONE);
	VD_String kept(text);
	fControl->FitLabel(kept, 5);
	EXPECT_EQ(Utf8(kept), text);
	fControl->SetElideMode(VD_PopupMenu::ELIDE_END);
	fControl->FitLabel(kept, 0);
	EXPECT_EQ(Utf8(kept), text);
}

// Sized to its items, the control shows each one's label whole when it is checked; at the width
// it was made with, the long ones are cut short.
TEST_F(PopupMenuTest, SizedToItsItemsItShowsEveryLabelWhole)
{
	auto* control = Add(new VD_PopupMenu(70, true, 3), 20, 120);
	auto* menu = new VD_Menu("Effect");
	const char* labels[] = {"Choose a configuration to apply", "<plain>", "Factory Defaults"};
	for (const char* label : labels)
		menu->AddItem(label, 0, kSmall);
	control->SetMenu(menu);
	VD_Font* font = WidgetFont();
	// The columns of the label's ink, between the left inset and the mark's square.
	const auto labelInk = [&] {
		const int32_t left = 20 + 4 * GetWidgetSpacing();
		const int32_t right = 20 + control->Width() - 1 - control->Height();
		const VD_Rect ink = InkBounds(VD_Rect(left, 122, right, 120 + control->Height() - 3));
		return ink.right >= ink.left ? ink.right - ink.left + 1 : 0;
	};
	struct Look {
		int32_t width;
		bool whole;
	};
	const Look looks[] = {{70, false}, {control->WidthForItems(), true}};
	for (const Look& look : looks) {
		control->SetSize(look.width, control->Height());
		for (int32_t i = 0; i < 3; i++) {
			SCOPED_TRACE(::testing::Message() << labels[i] << " at width " << look.width);
			menu->UncheckAll();
			menu->CheckItemAt(i);
			DrawAll();
			const int32_t full = font->StringWidth(labels[i]);
			if (look.whole) {
				EXPECT_NEAR(labelInk(), full, 3);
			} else if (i != 1) {
				EXPECT_LT(labelInk(), full - 10);
			}
		}
	}
	EXPECT_GT(control->WidthForItems(), 70);
	EXPECT_GT(control->WidthForLabel(labels[0]), control->WidthForLabel(labels[1]));
}

TEST_F(PopupMenuTest, ImagePopupIsSizedFromItsImage)
{
	std::vector<uint8_t> pixels(10 * 30 * 4, 255);
	VD_PixelBuffer image;
	image.data = pixels.data();
	image.width = 30;
	image.height = 10;
	image.depth = 32;
	image.bytesPerPixel = 4;
	image.rowBytes = 30 * 4;
	VD_PopupMenu control(&image, false, 3);
	const int32_t h = StandardWidgetHeight();
	EXPECT_EQ(control.Width(), 30 + h);
	EXPECT_EQ(control.Height(), std::max(10, h));
}
