// The level meter's bars on their logarithmic scale, in both colour pairs.
#include "audiorecording/audiolevelview.h"

#include <string>

#include "smallwindows_fixture.h"
#include "vd_base/drawing/vd_themecolors.h"

namespace {

class AudioLevelViewTest : public SmallWindowsFixture {};

} // namespace

TEST_F(AudioLevelViewTest, TheBarsFollowTheLogarithmicScale)
{
	EXPECT_EQ(AudioLevelView::BarEnd(1.0f, 0, 255), 255);
	EXPECT_EQ(AudioLevelView::BarEnd(0.1f, 0, 255), 64);
	EXPECT_EQ(AudioLevelView::BarEnd(2.0f, 0, 255), 255);
	EXPECT_EQ(AudioLevelView::BarEnd(0.04f, 0, 255), 0);
	EXPECT_EQ(AudioLevelView::BarEnd(0.0f, 0, 255), -1);

	auto* meter = Add(new AudioLevelView(), 10, 10);
	EXPECT_STREQ(meter->ClassName(), "VD_BaseWidget");
	const rgb_color bright {64, 255, 64, 255};
	const rgb_color dark {64, 192, 64, 255};
	const rgb_color red {255, 64, 64, 255};
	const rgb_color darkRed {192, 64, 64, 255};
	const int32_t y = 10 + meter->Height() / 2;
	struct Case {
		float level;
		float peak;
		bool recording;
		// Colours at x = 2, 60, 68 and 250 of the meter.
		rgb_color at[4];
	};
	const rgb_color fill = VD_ThemeColors::WidgetFill;
	const Case cases[] = {
	    {1.0f, 1.0f, false, {bright, bright, bright, bright}},
	    {0.1f, 1.0f, false, {bright, bright, dark, dark}},
	    {0.1f, 1.0f, true, {red, red, darkRed, darkRed}},
	    {0.0f, 0.0f, false, {fill, fill, fill, fill}},
	    {0.01f, 0.01f, false, {fill, fill, fill, fill}},
	};
	const int32_t columns[] = {2, 60, 68, 250};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.peak));
		meter->level = c.level;
		meter->peak = c.peak;
		meter->recordingColours = c.recording;
		meter->Redraw(false);
		for (int i = 0; i < 4; i++) {
			EXPECT_TRUE(NearColor(PixelAt(10 + columns[i], y), c.at[i], 2))
			    << columns[i] << ": " << Describe(PixelAt(10 + columns[i], y));
		}
		// The outline frames every state.
		EXPECT_TRUE(NearColor(PixelAt(10, y), VD_ThemeColors::WidgetOutline, 2));
	}
}
