// The format and preset menus with their codes and groups, and the Animated GIF options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/animgifpopup.h"
#include "export/exportformatmenu.h"
#include "export/exportpresetmenu.h"
#include "lib_kovo/render/exportformat.h"
#include "vd_media/movies/vd_movieformats.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

std::string ExportMenusCheckedLabel(const VD_Menu& menu)
{
	return menu.FirstCheckedLabel().Buffer();
}

class ExportMenusTest : public WidgetFixture {};

} // namespace

TEST_F(ExportMenusTest, PresetCodesWithEverythingAdded)
{
	ExportPresetMenu menu("Change Format", 5750, true);
	menu.Fill(ExportPresetMenu::kFillEverything);
	struct Case {
		const char* name;
		int32_t code;
	};
	const Case cases[] = {
	    {"PNG", 5750},
	    {"JPEG", 5751},
	    {"BMP", 5752},
	    {"Targa", 5753},
	    {"TIFF", 5754},
	    {"WebP", 5755},
	    {"PSD", 5756},
	    // No QuickTime and no 32-bit installation here: the GIF and SVG codes follow at once.
	    {"Animated GIF", 5850},
	    {"SVG", 5851},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		const ExportFormat* format = FindFormatByName(menu.Formats(), c.name);
		ASSERT_NE(format, nullptr);
		EXPECT_EQ(format->id, c.code);
		EXPECT_GE(menu.FindItemIndex(c.code), 0);
		EXPECT_EQ(menu.FormatForCode(c.code), format);
	}
	EXPECT_EQ(FindFormatByName(menu.Formats(), "QuickTime Movie"), nullptr);
	EXPECT_EQ(FindFormatByName(menu.Formats(), "PSD")->kind, ExportFormat::kImage);
	EXPECT_EQ(FindFormatByName(menu.Formats(), "Animated GIF")->kind, ExportFormat::kAnimatedGIF);
	EXPECT_EQ(FindFormatByName(menu.Formats(), "SVG")->kind, ExportFormat::kSVG);

	// Each movie preset row is 5800 + row; separator rows take their code but send nothing.
	for (int32_t row = 0; row < MovieFormatCount(); row++) {
		const VD_String name = MovieFormatName(row);
		SCOPED_TRACE(name.Buffer());
		if (name.Equals("-")) {
			EXPECT_FALSE(menu.ContainsMessage(5800 + row));
			continue;
		}
		const ExportFormat* format = menu.FormatForCode(5800 + row);
		ASSERT_NE(format, nullptr);
		EXPECT_EQ(format->kind, ExportFormat::kPreset);
		EXPECT_TRUE(format->name.Equals(name));
	}
	EXPECT_TRUE(menu.IsCode(5750));
	EXPECT_TRUE(menu.IsCode(5899));
	EXPECT_FALSE(menu.IsCode(5900));
	EXPECT_FALSE(menu.IsCode(5749));

	menu.Fill(ExportPresetMenu::kFillSVG);
	ASSERT_EQ(menu.Formats().Count(), 1);
	EXPECT_EQ(menu.Formats().FormatAt(0)->id, 5850);
	EXPECT_EQ(menu.CountItems(), 1);
}

TEST_F(ExportMenusTest, FormatMenuGroups)
{
	ExportFormatMenu menu("Format", 6500, true);
	// No Legacy QuickTime item without QuickTime; the others keep their codes.
	EXPECT_FALSE(menu.ContainsMessage(6602));
	for (int32_t code : {6500, 6501, 6604, 6605})
		EXPECT_TRUE(menu.ContainsMessage(code)) << code;
	struct Case {
		const char* name;
		int32_t code;
	};
	const Case cases[] = {
	    {"PNG", 6500},
	    {"PSD", 6500},
	    {"png", 6500},
	    {"MP4 (MPEG4-AAC)", 6501},
	    {"AVI Movie", 6601},
	    {"Animated GIF", 6604},
	    {"SVG", 6605},
	    // Without the legacy group a QuickTime movie counts as the MP4 preset.
	    {"QuickTime Movie (H.264)", 6501},
	    {"something else", 6500},
	};
	for (const Case& c : cases)
		EXPECT_EQ(menu.GroupCodeForFormat(c.name), c.code) << c.name;
	EXPECT_TRUE(menu.IsGroupCode(6605));
	EXPECT_FALSE(menu.IsGroupCode(6606));
	EXPECT_FALSE(menu.LegacyQuickTimeAvailable());
}

TEST_F(ExportMenusTest, FillPresetMenuMarksTheGroupsDefault)
{
	ExportFormatMenu formats("Format", 6500, true);
	ExportPresetMenu presets("Presets", 6700, true);
	formats.UncheckAll();
	formats.SetChecked(6500, true);
	formats.FillPresetMenu(&presets);
	EXPECT_EQ(ExportMenusCheckedLabel(presets), "PNG");
	EXPECT_EQ(presets.Formats().Count(), 7);

	formats.UncheckAll();
	formats.SetChecked(6501, true);
	formats.FillPresetMenu(&presets);
	ASSERT_GT(presets.CountItems(), 0);
	EXPECT_EQ(presets.FirstCheckedMsg(), presets.Formats().FormatAt(0)->id);
	EXPECT_EQ(presets.Formats().FormatAt(0)->kind, ExportFormat::kPreset);

	formats.UncheckAll();
	formats.SetChecked(6604, true);
	formats.FillPresetMenu(&presets);
	EXPECT_EQ(ExportMenusCheckedLabel(presets), "Animated GIF");

	// No checked group shows the movie presets.
	formats.UncheckAll();
	formats.FillPresetMenu(&presets);
	EXPECT_EQ(presets.Formats().FormatAt(0)->kind, ExportFormat::kPreset);
	formats.FillPresetMenu(nullptr);
}

TEST(ExportMenusNameTest, FormatNameTests)
{
	EXPECT_TRUE(IsImageFormatName("WebP"));
	EXPECT_FALSE(IsImageFormatName("webp"));
	EXPECT_FALSE(IsImageFormatName("PSD"));
	EXPECT_TRUE(StartsWithQuickTimeMovie("QuickTime Movie (PNG)"));
	EXPECT_FALSE(StartsWithQuickTimeMovie("quicktime movie"));
	EXPECT_TRUE(IsSVGName("SVG"));
	EXPECT_FALSE(IsSVGName("svg"));
	EXPECT_TRUE(IsGIFColorsCode(-1000));
	EXPECT_TRUE(IsGIFColorsCode(-993));
	EXPECT_FALSE(IsGIFColorsCode(-992));
	EXPECT_FALSE(IsGIFColorsCode(-1001));
}

TEST_F(ExportMenusTest, AnimGIFPopupColours)
{
	AnimGIFPopup popup(nullptr);
	struct Case {
		int32_t loaded;
		int32_t code;
		int32_t stored;
	};
	const Case cases[] = {{2, -1000, 2}, {16, -997, 16}, {128, -994, 128}, {256, -993, 256},
	    {100, -993, 256}, {0, -993, 256}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.loaded);
		popup.numColors = c.loaded;
		popup.UpdateValues(false);
		EXPECT_EQ(popup.ColorsMenu()->FirstCheckedMsg(), c.code);
		popup.UpdateValues(true);
		EXPECT_EQ(popup.numColors, c.stored);
	}
	popup.ColorsMenu()->UncheckAll();
	popup.numColors = 4;
	popup.UpdateValues(true);
	EXPECT_EQ(popup.numColors, 256);

	popup.dithering = false;
	popup.transparency = true;
	popup.frameDifferencing = false;
	popup.UpdateValues(false);
	EXPECT_FALSE(popup.DitheringBox()->Value());
	EXPECT_TRUE(popup.TransparencyBox()->Value());
	popup.DitheringBox()->SetValue(true, false, false);
	popup.UpdateValues(true);
	EXPECT_TRUE(popup.dithering);
	EXPECT_TRUE(popup.transparency);
	EXPECT_FALSE(popup.frameDifferencing);
}
