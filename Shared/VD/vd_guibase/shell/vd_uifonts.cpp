#include "vd_guibase/shell/vd_uifonts.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_platform/fonts/vdp_fonts.h"
#include "vd_platform/window/vdp_windowsystem.h"

namespace {

constexpr const char* kDefaultFace = "Tahoma";
constexpr const char* kEastAsianFace = "msgothic";
constexpr int32_t kDefaultNormalSize = 9;
constexpr int32_t kDefaultLargeSize = 11;
constexpr int32_t kReferenceDpi = 96;
constexpr const char* kFallbackFontsFolder = "/usr/share/fonts";

constexpr int32_t kRegular = 0;
constexpr int32_t kItalic = 2;

struct Slot {
	std::unique_ptr<VD_Font>* font;
	// The built-in set the framework start puts in the slot.
	int32_t builtinSet;
};

int32_t _Scaled(int32_t height, float scale)
{
	return int32_t(std::lround(float(-height) / scale));
}

} // namespace

bool ReadSystemFontMetrics(UIFontMetrics& metrics)
{
	vdp::FontMatch match;
	if (!vdp::MatchFont("sans-serif", 0, vdp::kFontRegular, match) || match.family.empty())
		return false;
	const int32_t dpi = vdp::ScreenDpi() > 0 ? vdp::ScreenDpi() : kReferenceDpi;
	const int32_t height = -int32_t(std::lround(match.pixelSize * dpi / kReferenceDpi));
	metrics.messageFace.Set(match.family.c_str());
	metrics.menuFace.Set(match.family.c_str());
	metrics.messageHeight = height;
	metrics.menuHeight = height;
	metrics.dpi = dpi;
	return true;
}

UIFontPlan PlanUIFonts(const char* language, const UIFontMetrics* metrics)
{
	UIFontPlan plan;
	plan.mainFace.Set(kDefaultFace);
	plan.menuFace.Set(kDefaultFace);
	plan.normalSize = kDefaultNormalSize;
	plan.largeSize = kDefaultLargeSize;
	plan.menuSize = 0;
	if (language != nullptr
	    && (std::strcmp(language, "JA") == 0 || std::strcmp(language, "ZH_CN") == 0))
		plan.mainFace.Set(kEastAsianFace);
	if (metrics == nullptr)
		return plan;

	plan.mainFace.Set(metrics->messageFace);
	plan.menuFace.Set(metrics->menuFace);
	float scale = float(metrics->dpi) / float(kReferenceDpi);
	scale = scale > 1 ? std::round(scale + 0.01f) : 1;
	plan.normalSize = _Scaled(metrics->messageHeight, scale);
	plan.menuSize = _Scaled(metrics->menuHeight, scale);
	plan.largeSize = plan.normalSize + 2;
	return plan;
}

void SetUpUIFontSlots(const UIFontPlan& plan, bool useLargeFonts)
{
	const struct {
		Slot slot;
		const VD_String* face;
		int32_t size;
		int32_t style;
	} fonts[] = {
	    {{&RegularFont, 0}, &plan.mainFace, plan.normalSize, kRegular},
	    {{&ItalicFont, 2}, &plan.mainFace, plan.normalSize, kItalic},
	    {{&SecondaryFont, 1}, &plan.mainFace, plan.normalSize, kRegular},
	    {{&MenuFont, 1}, &plan.menuFace, plan.menuSize, kRegular},
	    {{&LargeRegularFont, 3}, &plan.mainFace, plan.largeSize, kRegular},
	    {{&LargeItalicFont, 5}, &plan.mainFace, plan.largeSize, kItalic},
	    {{&LargeSecondaryFont, 4}, &plan.mainFace, plan.largeSize + 1, kRegular},
	    {{&LargeMenuFont, 4}, &plan.menuFace, plan.menuSize + 2, kRegular},
	};
	// Every font is made before any slot changes, so the current references never point at a
	// destroyed font.
	std::vector<std::unique_ptr<VD_Font>> made;
	for (const auto& entry : fonts) {
		std::unique_ptr<VD_Font> font
		    = CreateSystemFont(entry.face->Buffer(), entry.size, entry.style, true);
		if (font == nullptr)
			font = CreateBuiltinFont(entry.slot.builtinSet);
		made.push_back(std::move(font));
	}
	CurrentRegularFont = made[useLargeFonts ? 4 : 0].get();
	CurrentItalicFont = made[useLargeFonts ? 5 : 1].get();
	CurrentSecondaryFont = made[useLargeFonts ? 6 : 2].get();
	CurrentMenuFont = made[useLargeFonts ? 7 : 3].get();
	for (size_t i = 0; i < made.size(); i++)
		*fonts[i].slot.font = std::move(made[i]);
}

VD_Path GetFontsFolder(const VD_Message& prefs)
{
	const char* folder = nullptr;
	if (prefs.FindString("FontDir", folder))
		return VD_Path(folder);
	const std::vector<std::string> folders = vdp::FontFolders();
	return VD_Path(folders.empty() ? kFallbackFontsFolder : folders.front().c_str());
}
