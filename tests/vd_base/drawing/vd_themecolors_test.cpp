#include "vd_base/drawing/vd_themecolors.h"

#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_colorops.h"

namespace VT = VD_ThemeColors;

namespace {

// Saves every theme colour and puts it back, so that the tests leave the theme as they found it.
class ThemeColors : public ::testing::Test {
protected:
	void SetUp() override
	{
		for (int32_t i = 0; i < VT::kKeyCount; i++)
			fSaved[i] = *VT::Keys()[i].color;
		fShade = VT::WindowShade;
		fHalfShade = VT::WindowHalfShade;
		fFaint = VT::FaintHighlight;
	}
	void TearDown() override
	{
		for (int32_t i = 0; i < VT::kKeyCount; i++)
			*VT::Keys()[i].color = fSaved[i];
		VT::WindowShade = fShade;
		VT::WindowHalfShade = fHalfShade;
		VT::FaintHighlight = fFaint;
	}

	static rgb_color Grey(uint8_t v) { return rgb_color {v, v, v, 255}; }

	rgb_color fSaved[VT::kKeyCount];
	rgb_color fShade, fHalfShade, fFaint;
};

void ExpectThemeRgb(rgb_color c, int r, int g, int b, const char* what)
{
	EXPECT_EQ(c.r, r) << what;
	EXPECT_EQ(c.g, g) << what;
	EXPECT_EQ(c.b, b) << what;
	EXPECT_EQ(c.a, 255) << what;
}

} // namespace

TEST_F(ThemeColors, KeysInSavingOrder)
{
	const VT::Key* keys = VT::Keys();
	EXPECT_STREQ(keys[0].name, "WindowBackground");
	EXPECT_EQ(keys[0].color, &VT::WindowBackground);
	EXPECT_STREQ(keys[15].name, "Selection");
	EXPECT_EQ(keys[15].color, &VT::Selection);
	EXPECT_STREQ(keys[29].name, "HighlightColor");
	EXPECT_STREQ(keys[31].name, "DarkHighlight");
	EXPECT_STREQ(keys[32].name, "LightHighlight");
	std::set<std::string> names;
	std::set<rgb_color*> colors;
	for (int32_t i = 0; i < VT::kKeyCount; i++) {
		names.insert(keys[i].name);
		colors.insert(keys[i].color);
	}
	EXPECT_EQ(names.size(), size_t(VT::kKeyCount));
	EXPECT_EQ(colors.size(), size_t(VT::kKeyCount));
	EXPECT_STREQ(VT::kLightnessKey, "UILightness_v12beta");
}

TEST_F(ThemeColors, Presets)
{
	VT::SetThemeColors(1);
	ExpectThemeRgb(VT::WindowBackground, 37, 37, 37, "kind 1 background");
	ExpectThemeRgb(VT::ProgressGradient1, 205, 150, 0, "kind 1 progress");
	ExpectThemeRgb(VT::WindowShade, 28, 28, 28, "kind 1 shade");
	VT::SetThemeColors(3);
	ExpectThemeRgb(VT::WidgetMark, 47, 71, 1, "kind 3 mark");
	ExpectThemeRgb(VT::ThumbGradient2, 48, 52, 40, "kind 3 thumb");
	VT::SetThemeColors(4);
	ExpectThemeRgb(VT::TextHighlight, 112, 152, 182, "kind 4 text highlight");
	ExpectThemeRgb(VT::HighlightColor, 78, 118, 150, "kind 4 highlight");
	VT::SetThemeColors(2);
	ExpectThemeRgb(VT::DisabledText, 255, 255, 255, "kind 2 disabled text");
	ExpectThemeRgb(VT::ToolTipBackground, 85, 166, 193, "kind 2 tool tip");

	// Any other kind is kind 0, whose background derives the documented shades.
	VT::DarkHighlight = rgb_color {1, 2, 3, 255};
	VT::SetThemeColors(7);
	ExpectThemeRgb(VT::WindowBackground, 207, 207, 207, "kind 7 background");
	ExpectThemeRgb(VT::TextBackground, 215, 214, 197, "kind 7 text background");
	ExpectThemeRgb(VT::HighlightColor, 255, 0, 0, "kind 7 highlight");
	ExpectThemeRgb(VT::WindowShade, 155, 155, 155, "shade");
	ExpectThemeRgb(VT::WindowHalfShade, 181, 181, 181, "half shade");
	// No preset touches the accents.
	ExpectThemeRgb(VT::DarkHighlight, 1, 2, 3, "dark accent");
}

TEST_F(ThemeColors, BrightnessEnds)
{
	VT::SetThemeBrightness(0.0f);
	ExpectThemeRgb(VT::WindowBackground, 33, 33, 33, "at 0");
	ExpectThemeRgb(VT::ListSelectionText, 0, 0, 0, "list text at 0");
	VT::SetThemeBrightness(1.0f);
	ExpectThemeRgb(VT::WindowBackground, 255, 255, 255, "at 1");
	ExpectThemeRgb(VT::TextBackground, 255, 255, 255, "text background at 1");
	ExpectThemeRgb(VT::ListSelectionText, 255, 255, 255, "list text at 1");
	// The light half starts at 0.5 with its own colours.
	VT::SetThemeBrightness(0.5f);
	ExpectThemeRgb(VT::WindowBackground, 139, 139, 139, "at 0.5");
	ExpectThemeRgb(VT::TextBackground, 241, 245, 247, "text background at 0.5");
	ExpectThemeRgb(VT::ProgressBackground2, 4, 4, 4, "progress background at 0.5");
	VT::SetThemeBrightness(0.4999f);
	ExpectThemeRgb(VT::WindowBackground, 129, 129, 129, "just below 0.5");
}

TEST_F(ThemeColors, AccentFollowsTheHalf)
{
	VT::DarkHighlight = rgb_color {255, 0, 128, 255};
	VT::LightHighlight = rgb_color {0, 100, 200, 255};
	VT::SetThemeBrightness(0.3f);
	for (const rgb_color* c : {&VT::TextHighlight, &VT::Selection, &VT::HighlightColor})
		ExpectThemeRgb(*c, 255, 0, 128, "dark accent");
	ExpectThemeRgb(VT::ToolTipBackground, 238, 238, 186, "tool tip, dark");
	const rgb_color faint
	    = VD_ColorOps::BlendColors(0.8f, VT::HighlightColor, VT::WindowBackground);
	EXPECT_TRUE(SameColor(VT::FaintHighlight, faint));
	VT::SetThemeBrightness(0.5f);
	for (const rgb_color* c : {&VT::TextHighlight, &VT::Selection, &VT::HighlightColor})
		ExpectThemeRgb(*c, 0, 100, 200, "light accent");
	ExpectThemeRgb(VT::ToolTipBackground, 238, 238, 186, "tool tip, light");
	// Mostly the background: 0.2 of the accent.
	ExpectThemeRgb(VT::FaintHighlight, 111, 131, 151, "faint highlight");
	ExpectThemeRgb(VT::DarkHighlight, 255, 0, 128, "dark accent kept");
}

TEST_F(ThemeColors, DefaultLightnessGivesTheBuiltInTheme)
{
	// The colours the interface shows when no theme is stored: lightness 0.088, the built-in dark
	// accent.
	VT::DarkHighlight = rgb_color {105, 169, 161, 255};
	VT::LightHighlight = rgb_color {34, 124, 175, 255};
	VT::SetThemeColors(0);
	VT::SetThemeBrightness(VT::kDefaultLightness);
	const int expected[VT::kKeyCount][3] = {{50, 50, 50}, {191, 191, 191}, {119, 119, 119},
	    {0, 0, 0}, {0, 0, 0}, {105, 169, 161}, {20, 20, 20}, {30, 30, 30}, {30, 30, 30},
	    {30, 30, 30}, {109, 109, 109}, {30, 30, 30}, {30, 30, 30}, {191, 191, 191}, {83, 83, 83},
	    {105, 169, 161}, {20, 20, 20}, {50, 50, 50}, {50, 50, 50}, {50, 50, 50}, {50, 50, 50},
	    {50, 50, 50}, {238, 238, 186}, {191, 191, 191}, {20, 20, 20}, {42, 42, 42}, {42, 42, 42},
	    {50, 50, 50}, {50, 50, 50}, {105, 169, 161}, {0, 0, 0}, {105, 169, 161}, {34, 124, 175}};
	for (int32_t i = 0; i < VT::kKeyCount; i++) {
		const VT::Key& key = VT::Keys()[i];
		ExpectThemeRgb(*key.color, expected[i][0], expected[i][1], expected[i][2], key.name);
	}
}

TEST_F(ThemeColors, DerivedShades)
{
	VT::WindowBackground = rgb_color {207, 207, 207, 255};
	VT::DeriveThemeShades();
	ExpectThemeRgb(VT::WindowShade, 155, 155, 155, "shade");
	ExpectThemeRgb(VT::WindowHalfShade, 181, 181, 181, "half shade");
	VT::WindowBackground = rgb_color {104, 0, 255, 17};
	VT::DeriveThemeShades();
	ExpectThemeRgb(VT::WindowShade, 78, 0, 191, "shade");
	ExpectThemeRgb(VT::WindowHalfShade, 91, 0, 223, "half shade");
}
