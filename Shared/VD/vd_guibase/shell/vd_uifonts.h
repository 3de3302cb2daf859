#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_string.h"

class VD_Message;
class VD_Path;

// The system's interface fonts as the font set is built from them: the faces and the heights of
// the message font and the menu font, heights as negative character heights in pixels at the
// desktop's dpi.
struct UIFontMetrics {
	VD_String messageFace;
	int32_t messageHeight = 0;
	VD_String menuFace;
	int32_t menuHeight = 0;
	int32_t dpi = 96;
};

// The faces and sizes (layout units) of the eight interface fonts.
struct UIFontPlan {
	VD_String mainFace;
	VD_String menuFace;
	int32_t normalSize = 0;
	int32_t largeSize = 0;
	int32_t menuSize = 0;
};

// The desktop's interface font: fontconfig's choice for "sans-serif" at its default size, taken
// as the size at 96 dpi and scaled to the screen's dpi; both the message and the menu font. False
// when fontconfig has no font.
[[nodiscard]] bool ReadSystemFontMetrics(UIFontMetrics& metrics);

// Faces and sizes for the language the string table declares, from the metrics when there are
// some (null when they cannot be read): "Tahoma" at 9 and 11 with the menu at the system's
// default height, "msgothic" as main face for "JA" and "ZH_CN"; with metrics, their faces, and
// their heights divided by the dpi's integer scale, the large size 2 above the normal one.
UIFontPlan PlanUIFonts(const char* language, const UIFontMetrics* metrics);

// Rebuilds the eight interface font slots from the plan, each with a companion of twice the
// size, and points the current references at the normal set, or the large one when asked. A
// font that cannot be made leaves the built-in font of its slot: no slot is ever empty.
// Interface thread, while nothing draws text.
void SetUpUIFontSlots(const UIFontPlan& plan, bool useLargeFonts);

// The folder of installed font files: the preference "FontDir" when present (even empty), else
// fontconfig's first font folder, else "/usr/share/fonts".
VD_Path GetFontsFolder(const VD_Message& prefs);
