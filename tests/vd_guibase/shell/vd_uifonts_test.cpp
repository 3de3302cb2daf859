#include "vd_guibase/shell/vd_uifonts.h"

#include <gtest/gtest.h>

#include "support/skip_missing.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_platform/fonts/vdp_fonts.h"

namespace {

UIFontMetrics Metrics(const char* face, int32_t height, int32_t dpi)
{
	UIFontMetrics metrics;
	metrics.messageFace.Set(face);
	metrics.menuFace.Set("Menu Face");
	metrics.messageHeight = height;
	metrics.menuHeight = height;
	metrics.dpi = dpi;
	return metrics;
}

TEST(UIFontPlanTest, SizesFollowTheDpiScale)
{
	const struct {
		int32_t height;
		int32_t dpi;
		int32_t normal;
	} cases[] = {
	    {-12, 96, 12},
	    {-18, 144, 9},
	    // 1.25 + 0.01 rounds to 1: the heights stay.
	    {-15, 120, 15},
	    {-24, 192, 12},
	    // 2.5 + 0.01 rounds to 3.
	    {-30, 240, 10},
	    {-12, 72, 12},
	};
	for (const auto& c : cases) {
		const UIFontMetrics metrics = Metrics("Segoe UI", c.height, c.dpi);
		const UIFontPlan plan = PlanUIFonts("EN", &metrics);
		EXPECT_STREQ(plan.mainFace.Buffer(), "Segoe UI") << c.dpi;
		EXPECT_STREQ(plan.menuFace.Buffer(), "Menu Face") << c.dpi;
		EXPECT_EQ(plan.normalSize, c.normal) << c.dpi;
		EXPECT_EQ(plan.menuSize, c.normal) << c.dpi;
		EXPECT_EQ(plan.largeSize, c.normal + 2) << c.dpi;
	}
}

TEST(UIFontPlanTest, DefaultsWithoutMetrics)
{
	for (const char* language : {"JA", "ZH_CN"}) {
		const UIFontPlan plan = PlanUIFonts(language, nullptr);
		EXPECT_STREQ(plan.mainFace.Buffer(), "msgothic");
		EXPECT_STREQ(plan.menuFace.Buffer(), "Tahoma");
		EXPECT_EQ(plan.normalSize, 9);
		EXPECT_EQ(plan.largeSize, 11);
		EXPECT_EQ(plan.menuSize, 0);
	}
	for (const char* language : {"EN", "ZH_HK", "ja", ""}) {
		const UIFontPlan plan = PlanUIFonts(language, nullptr);
		EXPECT_STREQ(plan.mainFace.Buffer(), "Tahoma") << language;
	}
	// Metrics replace the east-Asian face too.
	const UIFontMetrics metrics = Metrics("Segoe UI", -12, 96);
	EXPECT_STREQ(PlanUIFonts("JA", &metrics).mainFace.Buffer(), "Segoe UI");
}

class UIFontSlotsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(InitFontLibrary());
		CreateBuiltinInterfaceFonts();
	}
	void TearDown() override { DestroyInterfaceFonts(); }
};

TEST_F(UIFontSlotsTest, SystemFontsFillTheSlotsAtTheirSizes)
{
	vdp::FontMatch match;
	if (!vdp::MatchFont("DejaVu Sans", 12, vdp::kFontRegular, match))
		KOVO_SKIP_MISSING() << "no DejaVu Sans installed";
	UIFontPlan plan;
	plan.mainFace.Set("DejaVu Sans");
	plan.menuFace.Set("DejaVu Sans");
	plan.normalSize = 12;
	plan.largeSize = 14;
	plan.menuSize = 12;
	SetUpUIFontSlots(plan, false);

	auto expectHeight = [](VD_Font* font, int32_t pixels) {
		ASSERT_NE(font, nullptr);
		ASSERT_TRUE(font->IsSystemFont());
		EXPECT_STREQ(font->SystemFaceName().Buffer(), "DejaVu Sans");
		std::unique_ptr<VD_Font> reference = CreateSystemFont("DejaVu Sans", pixels, 0, false);
		ASSERT_NE(reference, nullptr);
		EXPECT_EQ(font->SystemHeight(), reference->SystemHeight()) << pixels;
		ASSERT_NE(font->Variant(), nullptr);
		EXPECT_GT(font->Variant()->SystemHeight(), font->SystemHeight());
	};
	expectHeight(RegularFont.get(), 12);
	expectHeight(LargeRegularFont.get(), 14);
	expectHeight(LargeSecondaryFont.get(), 15);
	expectHeight(LargeMenuFont.get(), 14);
	EXPECT_GT(LargeRegularFont->SystemHeight(), RegularFont->SystemHeight());
	EXPECT_EQ(CurrentRegularFont, RegularFont.get());
	EXPECT_EQ(CurrentSecondaryFont, SecondaryFont.get());
	EXPECT_EQ(CurrentItalicFont, ItalicFont.get());
	EXPECT_EQ(CurrentMenuFont, MenuFont.get());

	SetUpUIFontSlots(plan, true);
	EXPECT_EQ(CurrentRegularFont, LargeRegularFont.get());
	EXPECT_EQ(CurrentSecondaryFont, LargeSecondaryFont.get());
	EXPECT_EQ(CurrentItalicFont, LargeItalicFont.get());
	EXPECT_EQ(CurrentMenuFont, LargeMenuFont.get());
}

TEST_F(UIFontSlotsTest, FailedFontsLeaveBuiltinFonts)
{
	// Without the font library no system font can be made.
	ShutdownFontLibrary();
	UIFontPlan plan = PlanUIFonts("EN", nullptr);
	SetUpUIFontSlots(plan, false);
	for (VD_Font* font : {RegularFont.get(), ItalicFont.get(), SecondaryFont.get(), MenuFont.get(),
	         LargeRegularFont.get(), LargeItalicFont.get(), LargeSecondaryFont.get(),
	         LargeMenuFont.get()}) {
		ASSERT_NE(font, nullptr);
		EXPECT_EQ(font->FontKind(), VD_Font::kBitmap);
	}
	EXPECT_EQ(CurrentRegularFont, RegularFont.get());
	EXPECT_EQ(CurrentMenuFont, MenuFont.get());
	ASSERT_TRUE(InitFontLibrary());
}

TEST(UIFontMetricsTest, SystemMetricsComeFromFontconfig)
{
	UIFontMetrics metrics;
	if (!ReadSystemFontMetrics(metrics))
		KOVO_SKIP_MISSING() << "fontconfig has no fonts";
	EXPECT_FALSE(metrics.messageFace.IsEmpty());
	EXPECT_LT(metrics.messageHeight, 0);
	EXPECT_EQ(metrics.menuHeight, metrics.messageHeight);
	EXPECT_GT(metrics.dpi, 0);
}

TEST(FontsFolderTest, PreferenceOrFontconfig)
{
	VD_Message prefs;
	const VD_Path system = GetFontsFolder(prefs);
	EXPECT_FALSE(system.IsEmpty());
	prefs.Set("FontDir", "/opt/fonts");
	EXPECT_STREQ(GetFontsFolder(prefs).Buffer(), "/opt/fonts");
	prefs.Set("FontDir", "");
	EXPECT_STREQ(GetFontsFolder(prefs).Buffer(), "");
}

} // namespace
