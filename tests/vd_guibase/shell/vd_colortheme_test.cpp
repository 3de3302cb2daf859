#include "vd_guibase/shell/vd_colortheme.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"

namespace {

std::string Text(const rgb_color& c)
{
	return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + " "
	    + std::to_string(c.a);
}

// Keeps the process-wide colours of other tests apart.
class ColorThemeTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		for (int32_t i = 0; i < VD_ThemeColors::kKeyCount; i++)
			fSaved.push_back(*VD_ThemeColors::Keys()[i].color);
	}
	void TearDown() override
	{
		for (int32_t i = 0; i < VD_ThemeColors::kKeyCount; i++)
			*VD_ThemeColors::Keys()[i].color = fSaved[size_t(i)];
		VD_ThemeColors::DeriveThemeShades();
	}

	std::vector<rgb_color> fSaved;
	VD_Message fPrefs;
};

TEST_F(ColorThemeTest, StoredAccentIsClampedOpaqueAndUsedBelowHalf)
{
	fPrefs.Set("DarkHighlight", "300 -5 128 0");
	fPrefs.Set(VD_ThemeColors::kLightnessKey, "0.2");
	ApplyColorTheme(fPrefs);
	const rgb_color expected {255, 0, 128, 255};
	EXPECT_EQ(Text(VD_ThemeColors::DarkHighlight), Text(expected));
	EXPECT_EQ(Text(VD_ThemeColors::HighlightColor), Text(expected));
}

TEST_F(ColorThemeTest, HalfLightnessUsesLightAccent)
{
	fPrefs.Set("DarkHighlight", "10 20 30 255");
	fPrefs.Set("LightHighlight", "40 50 60 255");
	fPrefs.Set(VD_ThemeColors::kLightnessKey, "0.500000");
	ApplyColorTheme(fPrefs);
	EXPECT_EQ(Text(VD_ThemeColors::HighlightColor), "40 50 60 255");
	fPrefs.Set(VD_ThemeColors::kLightnessKey, "0.499");
	ApplyColorTheme(fPrefs);
	EXPECT_EQ(Text(VD_ThemeColors::HighlightColor), "10 20 30 255");
}

TEST_F(ColorThemeTest, LightnessDecidesTheOtherColours)
{
	// What the brightness alone gives.
	VD_ThemeColors::SetThemeBrightness(VD_ThemeColors::kDefaultLightness);
	const rgb_color fill = VD_ThemeColors::WidgetFill;
	const rgb_color background = VD_ThemeColors::WindowBackground;

	fPrefs.Set("WidgetFill", "1 2 3 255");
	ApplyColorTheme(fPrefs);
	EXPECT_EQ(Text(VD_ThemeColors::WidgetFill), Text(fill));
	EXPECT_EQ(Text(VD_ThemeColors::WindowBackground), Text(background));

	// A lightness that is not a number counts as missing.
	fPrefs.Set(VD_ThemeColors::kLightnessKey, "bright");
	ApplyColorTheme(fPrefs);
	EXPECT_EQ(Text(VD_ThemeColors::WidgetFill), Text(fill));
}

TEST_F(ColorThemeTest, ChannelsWithoutNumbersKeepTheirValue)
{
	VD_ThemeColors::DarkHighlight = {1, 2, 3, 4};
	fPrefs.Set("DarkHighlight", "77 x 9");
	ApplyColorTheme(fPrefs);
	EXPECT_EQ(Text(VD_ThemeColors::DarkHighlight), "77 2 3 255");
	VD_ThemeColors::DarkHighlight = {1, 2, 3, 4};
	fPrefs.Set("DarkHighlight", "");
	ApplyColorTheme(fPrefs);
	EXPECT_EQ(Text(VD_ThemeColors::DarkHighlight), "1 2 3 255");
	fPrefs.Set("DarkHighlight", "99999999999999999999 -99999999999999999999 5");
	ApplyColorTheme(fPrefs);
	EXPECT_EQ(Text(VD_ThemeColors::DarkHighlight), "255 0 5 255");
}

TEST_F(ColorThemeTest, StoringNeedsPreferences)
{
	StoreColorTheme(fPrefs);
	EXPECT_EQ(fPrefs.CountKeys(), 0);
}

TEST_F(ColorThemeTest, StoringKeepsOneParameterPerKeyInOrder)
{
	fPrefs.Set("Other", "1");
	fPrefs.Set("Text", "old");
	StoreColorTheme(fPrefs);
	StoreColorTheme(fPrefs);
	ASSERT_EQ(fPrefs.CountKeys(), VD_ThemeColors::kKeyCount + 1);
	EXPECT_STREQ(fPrefs.GetKeyName(0), "Other");
	EXPECT_STREQ(fPrefs.GetKeyName(1), "Text");
	EXPECT_EQ(fPrefs.GetString("Text").Buffer(), Text(VD_ThemeColors::Text));
	int32_t index = 2;
	for (int32_t i = 0; i < VD_ThemeColors::kKeyCount; i++) {
		const char* name = VD_ThemeColors::Keys()[i].name;
		if (std::string(name) == "Text")
			continue;
		EXPECT_STREQ(fPrefs.GetKeyName(index++), name);
		EXPECT_EQ(fPrefs.GetString(name).Buffer(), Text(*VD_ThemeColors::Keys()[i].color));
	}
}

TEST_F(ColorThemeTest, SaveAndLoadKeepEveryColour)
{
	fPrefs.Set("DarkHighlight", "12 200 99 255");
	fPrefs.Set("LightHighlight", "220 10 40 255");
	fPrefs.Set(VD_ThemeColors::kLightnessKey, 0.3f);
	ApplyColorTheme(fPrefs);
	std::vector<std::string> before;
	for (int32_t i = 0; i < VD_ThemeColors::kKeyCount; i++)
		before.push_back(Text(*VD_ThemeColors::Keys()[i].color));

	VD_Message saved(fPrefs);
	StoreColorTheme(saved);
	VD_ThemeColors::SetThemeBrightness(0.9f);
	VD_ThemeColors::DarkHighlight = {0, 0, 0, 255};
	ApplyColorTheme(saved);
	for (int32_t i = 0; i < VD_ThemeColors::kKeyCount; i++)
		EXPECT_EQ(Text(*VD_ThemeColors::Keys()[i].color), before[size_t(i)])
		    << VD_ThemeColors::Keys()[i].name;
}

} // namespace
