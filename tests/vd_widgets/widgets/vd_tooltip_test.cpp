#include "vd_widgets/widgets/vd_tooltip.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kSave = 500;

// Tool tips of buttons in the fixture's window (client area at screen (100, 100), 400 x 300).
class ToolTipTest : public WidgetFixture {
protected:
	VD_Button* AddButton(const char* tip, int32_t x, int32_t y)
	{
		auto* button = Add(new VD_Button("Save", kSave, 80, false), x, y);
		button->SetToolTip(tip);
		return button;
	}
	static VD_ToolTip* TipOf(VD_View* view) { return static_cast<VD_ToolTip*>(view->ToolTip()); }
	// A window of its own over which Show is called directly.
	VD_Wnd* NewWindow(int32_t width, int32_t height)
	{
		auto* window = new VD_Wnd(
		    "Other", VD_Rect(600, 100, 600 + width - 1, 100 + height - 1), false, 0, nullptr);
		auto* layer = new VD_Layer(VD_Layer::FOLLOW_LEFT | VD_Layer::FOLLOW_TOP);
		layer->SetSize(width, height);
		window->AddLayer(layer, false, false, false);
		return window;
	}
};

TEST_F(ToolTipTest, ViewsMakeToolTipsWithTheirTimes)
{
	VD_Button* button = AddButton("Save the file", 20, 20);
	VD_ToolTip* tip = TipOf(button);
	ASSERT_NE(tip, nullptr);
	EXPECT_STREQ(tip->ClassName(), "VD_ToolTip");
	EXPECT_TRUE(tip->IsKindOf("VD_Layer"));
	EXPECT_FLOAT_EQ(tip->ShowDelay(), 0.75f);
	EXPECT_FLOAT_EQ(tip->DisplayTime(), 3.0f);
	EXPECT_FALSE(tip->BlocksWindowClose());
	EXPECT_TRUE(tip->IsExternallyOwned());
	button->SetToolTip("");
	EXPECT_EQ(button->ToolTip(), nullptr);
}

TEST_F(ToolTipTest, ShowsAfterTheDelayAtTheFirstPlaceAndHidesAfterTheDisplayTime)
{
	ASSERT_EQ(GetFocusWindow(), fWindow);
	VD_Button* button = AddButton("Save the file", 20, 20);
	VD_ToolTip* tip = TipOf(button);
	MoveTo({30, 30});
	Advance(500);
	// A small movement with the same text does not postpone the bubble.
	MoveTo({34, 32});
	EXPECT_FALSE(tip->IsShown());
	Advance(250);
	ASSERT_TRUE(tip->IsShown());
	EXPECT_EQ(CurrentToolTip, tip);
	EXPECT_TRUE(tip->IsInOwnPopupWindow());
	EXPECT_EQ(tip->ownerWindow, fWindow);
	EXPECT_EQ(tip->popupPosition.x, 30);
	EXPECT_EQ(tip->popupPosition.y, 50);
	const int32_t f = WidgetFont()->Height();
	EXPECT_EQ(tip->Bounds().Width(), WidgetFont()->MultilineWidth("Save the file") + 16);
	EXPECT_EQ(tip->Bounds().Height(), f + 4);

	Advance(2990);
	EXPECT_TRUE(tip->IsShown());
	Advance(20);
	EXPECT_FALSE(tip->IsShown());
	EXPECT_EQ(CurrentToolTip, nullptr);
	EXPECT_TRUE(tip->IsSuppressed());
}

TEST_F(ToolTipTest, ANewTextWhileShownReplacesItAtOnceWithANewDisplayTime)
{
	VD_Button* button = AddButton("Save the file", 20, 20);
	VD_ToolTip* tip = TipOf(button);
	MoveTo({30, 30});
	Advance(750);
	ASSERT_TRUE(tip->IsShown());
	Advance(2000);
	// The same text changes nothing.
	tip->Show(fWindow, VD_Point(60, 30), "Save the file", -1);
	EXPECT_EQ(tip->popupPosition.x, 30);
	tip->Show(fWindow, VD_Point(60, 30), "Saved", -1);
	EXPECT_TRUE(tip->IsShown());
	EXPECT_STREQ(tip->Text().Buffer(), "Saved");
	EXPECT_EQ(tip->popupPosition.x, 60);
	EXPECT_EQ(tip->Bounds().Width(), WidgetFont()->MultilineWidth("Saved") + 16);
	EXPECT_EQ(CurrentToolTip, tip);
	Advance(2990);
	EXPECT_TRUE(tip->IsShown());
	Advance(20);
	EXPECT_FALSE(tip->IsShown());
}

TEST_F(ToolTipTest, APointerThatLeavesBeforeTheDelayGetsNoBubble)
{
	VD_Button* button = AddButton("Save the file", 20, 20);
	VD_ToolTip* tip = TipOf(button);
	MoveTo({30, 30});
	Advance(300);
	// Off the button, 11 units from where the tip was asked for.
	MoveTo({30, 41 + button->Height()});
	Advance(1000);
	EXPECT_FALSE(tip->IsShown());
	EXPECT_EQ(tip->ShowTimerId(), 0);
}

TEST_F(ToolTipTest, TheQuietPeriodKeepsTheBubbleAwayNearThePlaceItWasShown)
{
	VD_Button* button = AddButton("Save the file", 20, 20);
	VD_ToolTip* tip = TipOf(button);
	MoveTo({30, 30});
	Advance(750);
	ASSERT_TRUE(tip->IsShown());
	Advance(3000);
	ASSERT_FALSE(tip->IsShown());
	// Within 8 units: nothing comes back, however long one waits there.
	MoveTo({36, 34});
	Advance(900);
	EXPECT_FALSE(tip->IsShown());
	// The second is over: the next move starts the delay again.
	Advance(200);
	EXPECT_FALSE(tip->IsSuppressed());
	MoveTo({37, 34});
	Advance(740);
	EXPECT_FALSE(tip->IsShown());
	Advance(20);
	EXPECT_TRUE(tip->IsShown());
}

TEST_F(ToolTipTest, MovingNineUnitsEndsTheQuietPeriodAtOnce)
{
	VD_Button* button = AddButton("Save the file", 20, 20);
	VD_ToolTip* tip = TipOf(button);
	MoveTo({30, 30});
	Advance(3750);
	ASSERT_FALSE(tip->IsShown());
	ASSERT_TRUE(tip->IsSuppressed());
	MoveTo({39, 30});
	EXPECT_FALSE(tip->IsSuppressed());
	Advance(760);
	EXPECT_TRUE(tip->IsShown());
}

TEST_F(ToolTipTest, APressOnTheControlHidesTheBubble)
{
	VD_Button* button = AddButton("Save the file", 20, 20);
	VD_ToolTip* tip = TipOf(button);
	MoveTo({30, 30});
	Advance(750);
	ASSERT_TRUE(tip->IsShown());
	Press({30, 30});
	EXPECT_FALSE(tip->IsShown());
	EXPECT_EQ(CurrentToolTip, nullptr);
	Release({30, 30});
	EXPECT_EQ(fRoot->Count(kSave), 1);
}

TEST_F(ToolTipTest, AKeyOnTheBubbleHidesItAndReachesTheWindow)
{
	VD_Button* button = AddButton("Save the file", 20, 20);
	VD_ToolTip* tip = TipOf(button);
	MoveTo({30, 30});
	Advance(750);
	ASSERT_TRUE(tip->IsShown());
	tip->KeyDown('a', 0, 0);
	EXPECT_FALSE(tip->IsShown());
}

TEST_F(ToolTipTest, APressOnTheBubbleReachesTheControlUnderItAndTheReleaseHidesIt)
{
	auto* under = Add(new VD_Button("Under", kSave + 1, 80, false), 20, 60);
	VD_Button* button = AddButton("Save the file", 20, 20);
	VD_ToolTip* tip = TipOf(button);
	MoveTo({30, 30});
	Advance(750);
	ASSERT_TRUE(tip->IsShown());
	// The bubble's top-left lies at (30, 50) of the window, over the lower button.
	VD_Message event;
	tip->MouseDown(VD_Point(5, 15), 1, 0, &event);
	EXPECT_TRUE(tip->IsShown());
	EXPECT_TRUE(under->IsPressed());
	tip->MouseUp(VD_Point(5, 15), 1, 0, &event);
	EXPECT_FALSE(tip->IsShown());
	EXPECT_EQ(fRoot->Count(kSave + 1), 1);
}

TEST_F(ToolTipTest, ASecondTipBeingShownHidesTheFirst)
{
	VD_Button* first = AddButton("First", 20, 20);
	VD_Button* second = AddButton("Second", 20, 150);
	MoveTo({30, 30});
	Advance(750);
	ASSERT_TRUE(TipOf(first)->IsShown());
	// Straight to the other button: the first bubble stays until the second shows.
	MoveTo({30, 160});
	Advance(750);
	EXPECT_TRUE(TipOf(second)->IsShown());
	EXPECT_FALSE(TipOf(first)->IsShown());
	EXPECT_EQ(CurrentToolTip, TipOf(second));
}

TEST_F(ToolTipTest, ATipOfAnInactiveWindowIsNeverShown)
{
	VD_Button* button = AddButton("Save the file", 20, 20);
	VD_Wnd* other = NewWindow(100, 100);
	other->Show();
	Pump();
	ASSERT_NE(GetFocusWindow(), fWindow);
	MoveTo({30, 30});
	Advance(2000);
	EXPECT_FALSE(TipOf(button)->IsShown());
}

TEST_F(ToolTipTest, PlacingKeepsTheBubbleInsideTheWindow)
{
	VD_ToolTip tip;
	const int32_t w = WidgetFont()->MultilineWidth("Placed") + 16;
	const int32_t h = WidgetFont()->Height() + 4;
	// Crossing the right edge: it ends 6 units inside.
	tip.Show(fWindow, VD_Point(390, 100), "Placed", -1);
	EXPECT_EQ(tip.Bounds().right, kWidth - 1 - 6);
	EXPECT_EQ(tip.Bounds().top, 120);
	// Crossing the bottom edge: 20 units above the pointer.
	tip.Show(fWindow, VD_Point(100, 290), "Placed", -1);
	EXPECT_EQ(tip.Bounds().left, 100);
	EXPECT_EQ(tip.Bounds().top, 270);
	EXPECT_EQ(tip.Bounds().Width(), w);
	EXPECT_EQ(tip.Bounds().Height(), h);
	tip.Hide(true);

	// Wider than the window: x never below 0.
	VD_Wnd* narrow = NewWindow(40, 300);
	VD_ToolTip wide;
	wide.Show(narrow, VD_Point(10, 10), "Nospacesinthisverylongtext", -1);
	EXPECT_EQ(wide.Bounds().left, 0);
	EXPECT_FALSE(wide.IsTwoLines());
	wide.Hide(true);
}

TEST_F(ToolTipTest, ALongTextInANarrowWindowIsSplitAtTheFirstSpacePastTheMiddle)
{
	VD_Wnd* narrow = NewWindow(40, 300);
	VD_ToolTip tip;
	tip.Show(narrow, VD_Point(5, 5), "abcde fghi jklmn", -1);
	ASSERT_TRUE(tip.IsTwoLines());
	EXPECT_STREQ(tip.FirstLine().Buffer(), "abcde fghi");
	EXPECT_STREQ(tip.SecondLine().Buffer(), "jklmn");
	VD_Font* font = WidgetFont();
	EXPECT_EQ(tip.Bounds().Width(),
	    std::max(font->StringWidth("abcde fghi"), font->StringWidth("jklmn")) + 16);
	EXPECT_EQ(tip.Bounds().Height(), 2 * font->Height() + 4);

	// No space past the middle: the first space divides.
	VD_ToolTip early;
	early.Show(narrow, VD_Point(5, 5), "ab cdefghijklmnop", -1);
	ASSERT_TRUE(early.IsTwoLines());
	EXPECT_STREQ(early.FirstLine().Buffer(), "ab");

	// A text beginning with a space stays on one line.
	VD_ToolTip leading;
	leading.Show(narrow, VD_Point(5, 5), " abcde fghi jklmn", -1);
	EXPECT_FALSE(leading.IsTwoLines());
	tip.Hide(true);
	early.Hide(true);
	leading.Hide(true);
}

TEST_F(ToolTipTest, AMaximumWidthWrapsLongTexts)
{
	VD_Font* font = WidgetFont();
	std::string longText;
	while (font->StringWidth(longText.c_str()) <= 300)
		longText += "word ";
	VD_ToolTip tip;
	tip.Show(fWindow, VD_Point(5, 5), longText.c_str(), 256);
	EXPECT_TRUE(tip.IsWrapped());
	EXPECT_EQ(tip.Bounds().Width(), 272);
	EXPECT_EQ(tip.Bounds().Height(), font->WrappedHeight(longText.c_str(), 258) + 4);

	VD_ToolTip carriage;
	carriage.Show(fWindow, VD_Point(5, 5), "\rshort", 256);
	EXPECT_FALSE(carriage.IsWrapped());
	VD_ToolTip narrowText;
	narrowText.Show(fWindow, VD_Point(5, 5), "short", 256);
	EXPECT_TRUE(narrowText.IsWrapped());
	EXPECT_EQ(narrowText.Bounds().Width(), font->MultilineWidth("short") + 16);
	VD_ToolTip plain;
	plain.Show(fWindow, VD_Point(5, 5), longText.c_str(), 32);
	EXPECT_FALSE(plain.IsWrapped());
	for (VD_ToolTip* each : {&tip, &carriage, &narrowText, &plain})
		each->Hide(true);
}

TEST_F(ToolTipTest, TheBubbleIsDrawnOnTheToolTipBackgroundWithAnOutline)
{
	VD_Button* button = AddButton("Save the file", 20, 20);
	VD_ToolTip* tip = TipOf(button);
	MoveTo({30, 30});
	Advance(750);
	ASSERT_TRUE(tip->IsShown());
	VD_PixelBuffer* image = tip->Image().Buffer();
	image->EnsureRowBytes();
	auto at = [image](int32_t x, int32_t y) {
		const uint8_t* p = image->data + ptrdiff_t(y) * image->rowBytes + x * 4;
		return rgb_color {p[2], p[1], p[0], p[3]};
	};
	EXPECT_TRUE(NearColor(at(0, 0), VD_ThemeColors::WidgetOutline, 0)) << Describe(at(0, 0));
	EXPECT_TRUE(NearColor(at(1, 1), VD_ThemeColors::ToolTipBackground, 0)) << Describe(at(1, 1));
}

TEST_F(ToolTipTest, CopiesAreHiddenAndInNoWindow)
{
	VD_Button* button = AddButton("Save the file", 20, 20);
	VD_ToolTip* tip = TipOf(button);
	tip->SetShowDelay(0.5f);
	MoveTo({30, 30});
	Advance(500);
	ASSERT_TRUE(tip->IsShown());
	VD_ToolTip copy(*tip);
	EXPECT_FALSE(copy.IsShown());
	EXPECT_EQ(copy.ShownOver(), nullptr);
	EXPECT_FLOAT_EQ(copy.ShowDelay(), 0.5f);
	EXPECT_STREQ(copy.Text().Buffer(), "Save the file");
	// Assigning hides the target first.
	*tip = copy;
	EXPECT_FALSE(tip->IsShown());
	EXPECT_EQ(CurrentToolTip, nullptr);
}

} // namespace
