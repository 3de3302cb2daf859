#include "mainlayer/statusbar.h"

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_rect.h"

namespace {

// A bar that counts its draws; without a window each draw ends at once.
class StatusBarTestCounting : public StatusBar {
public:
	StatusBarTestCounting()
	    : StatusBar(VD_Rect(0, 0, 199, 19), true)
	{
	}
	void Draw() override
	{
		draws++;
		StatusBar::Draw();
	}
	int32_t draws = 0;
};

// Playback hands the bar its rate text at every frame: only a text that differs is drawn and
// shown, on either side, null counting as empty.
TEST(StatusBarTexts, OnlyANewTextIsDrawn)
{
	StatusBarTestCounting bar;
	bar.SetRightText("24 fps");
	EXPECT_EQ(bar.draws, 1);
	bar.SetRightText("24 fps");
	EXPECT_EQ(bar.draws, 1);
	bar.SetRightText("23 fps");
	EXPECT_EQ(bar.draws, 2);
	EXPECT_STREQ(bar.RightText().Buffer(), "23 fps");

	bar.SetText("Click a bone");
	bar.SetText("Click a bone");
	EXPECT_EQ(bar.draws, 3);
	bar.SetText(nullptr);
	EXPECT_EQ(bar.draws, 4);
	EXPECT_STREQ(bar.Text().Buffer(), "");
	bar.SetText("");
	EXPECT_EQ(bar.draws, 4);
}

} // namespace
