// The Appearance page in debug mode: the colour-theme presets, the icon-colouring box and one
// swatch per interface colour. Debug mode is looked up once per process, so each run is a
// process of its own whose shared data folder holds the marker file.
#include "dialogs/preferences/prefsdlog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "application/appprefs.h"
#include "application/kovo.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

namespace fs = std::filesystem;

enum PrefsDebugBit : int {
	kPrefsDebugPresets = 1,
	kPrefsDebugThemeSwatches = 2,
	kPrefsDebugDarkGray = 4,
	kPrefsDebugLightGray = 8,
	kPrefsDebugCancel = 16,
	kPrefsDebugRan = 32,
};

bool PrefsDebugSame(rgb_color a, rgb_color b)
{
	return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Every swatch shows its setting.
bool PrefsDebugSwatchesShowSettings(const PrefsDlog& dialog)
{
	for (int32_t i = 0; i < dialog.ColorEntryCount(); i++) {
		const PrefsDlog::ColorEntry& entry = dialog.ColorEntryAt(i);
		if (!PrefsDebugSame(entry.swatch->Value(), entry.Get()))
			return false;
	}
	return true;
}

bool PrefsDebugSameList(const std::vector<rgb_color>& a, const std::vector<rgb_color>& b)
{
	if (a.size() != b.size())
		return false;
	for (size_t i = 0; i < a.size(); i++) {
		if (!PrefsDebugSame(a[i], b[i]))
			return false;
	}
	return true;
}

// The settings of every swatch but the highlight's, which moves between the dark and the light
// highlight with the brightness.
std::vector<rgb_color> PrefsDebugSettings(const PrefsDlog& dialog)
{
	std::vector<rgb_color> colors;
	for (int32_t i = 0; i < dialog.ColorEntryCount(); i++) {
		const PrefsDlog::ColorEntry& entry = dialog.ColorEntryAt(i);
		if (entry.setting == &VD_ThemeColors::DarkHighlight
		    || entry.setting == &VD_ThemeColors::LightHighlight)
			continue;
		colors.push_back(entry.Get());
	}
	return colors;
}

void PrefsDebugRunAndExit(const std::string& root)
{
	setenv("XDG_DATA_DIRS", (root + "/share").c_str(), 1);
	setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
	setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
	setenv("HOME", root.c_str(), 1);
	int32_t status = 0;
	Kovo app(status);
	const std::string folder
	    = root + "/share/Vardel/" + app.fFolderName.Buffer() + "/" + app.MajorVersion().Buffer();
	fs::create_directories(folder);
	std::ofstream(folder + "/EnableDebugMode.txt") << "";
	// A theme whose window colour the user set by hand, away from the brightness's grey.
	AppPrefs().uiLightness = 0.7f;
	VD_ThemeColors::SetThemeBrightness(0.7f);
	VD_ThemeColors::WindowBackground = {200, 210, 220, 255};

	int code = kPrefsDebugRan;
	auto dialog = std::make_unique<PrefsDlog>(nullptr);
	if (dialog->ThemeMenu() != nullptr && dialog->ThemeMenu()->Menu()->CountItems() == 5
	    && dialog->DontColorizeCheck() != nullptr)
		code |= kPrefsDebugPresets;
	// Beside the two layer colours, the ten editor colours and the highlight swatch.
	if (dialog->ColorEntryCount() > 13)
		code |= kPrefsDebugThemeSwatches;
	dialog->UpdateValues(false);
	const std::vector<rgb_color> before = PrefsDebugSettings(*dialog);

	// The other presets recolour the theme and the swatches, but are no appearance change.
	VD_Message dark(PrefsDlog::kThemeLightGray + 1);
	dialog->HandleMessage(&dark);
	const std::vector<rgb_color> darkColors = PrefsDebugSettings(*dialog);
	if (!PrefsDebugSameList(darkColors, before) && PrefsDebugSwatchesShowSettings(*dialog)
	    && !dialog->AppearanceChanged())
		code |= kPrefsDebugDarkGray;

	// Light Gray is the default theme at the default brightness.
	VD_Message light(PrefsDlog::kThemeLightGray);
	dialog->HandleMessage(&light);
	if (dialog->BrightnessSlider()->Value() == 88
	    && std::fabs(AppPrefs().uiLightness - 0.088f) < 1e-6f && dialog->AppearanceChanged()
	    && PrefsDebugSwatchesShowSettings(*dialog)
	    && !PrefsDebugSameList(PrefsDebugSettings(*dialog), darkColors))
		code |= kPrefsDebugLightGray;

	dialog->Ended(VD_Dialog::MSG_CANCEL);
	if (PrefsDebugSameList(PrefsDebugSettings(*dialog), before)
	    && std::fabs(AppPrefs().uiLightness - 0.7f) < 1e-6f)
		code |= kPrefsDebugCancel;
	std::_Exit(code);
}

class PrefsDlogDebugModeTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		GTEST_FLAG_SET(death_test_style, "threadsafe");
		WidgetFixture::SetUp();
	}
	TempFolder fFolder;
};

TEST_F(PrefsDlogDebugModeTest, ThemePresetsRecolourTheSwatchesAndCancelPutsThemBack)
{
	EXPECT_EXIT(PrefsDebugRunAndExit(fFolder.Path()),
	    ::testing::ExitedWithCode(kPrefsDebugRan | kPrefsDebugPresets | kPrefsDebugThemeSwatches
	        | kPrefsDebugDarkGray | kPrefsDebugLightGray | kPrefsDebugCancel),
	    "");
}

} // namespace
