#pragma once

#include <cstdint>

#include "vd_base/foundation/rgb_color.h"

// The interface's colour theme: named process-wide colours that every control, panel and view
// draws with. They are changed on the interface thread only (start-up, preferences) and read by
// drawing code without a lock. The keyed colours are saved under their names; the three derived
// colours have no key.
namespace VD_ThemeColors {

extern rgb_color WindowBackground;
extern rgb_color Text;
extern rgb_color DisabledText;
extern rgb_color EditableText;
extern rgb_color SelectedText;
extern rgb_color TextHighlight;
extern rgb_color WidgetOutline;
extern rgb_color WidgetFill;
extern rgb_color WidgetHighlight;
extern rgb_color WidgetShadow;
extern rgb_color WidgetMark;
extern rgb_color ButtonGradient1;
extern rgb_color ButtonGradient2;
extern rgb_color TextBackground;
extern rgb_color DisabledTextBackground;
extern rgb_color Selection;
extern rgb_color BoxOutline;
extern rgb_color BoxGradient1;
extern rgb_color BoxGradient2;
extern rgb_color TabBackground;
extern rgb_color TabGradient1;
extern rgb_color TabGradient2;
extern rgb_color ToolTipBackground;
extern rgb_color ProgressBackground1;
extern rgb_color ProgressBackground2;
extern rgb_color ProgressGradient1;
extern rgb_color ProgressGradient2;
extern rgb_color ThumbGradient1;
extern rgb_color ThumbGradient2;
extern rgb_color HighlightColor;
extern rgb_color ListSelectionText;
// The accents of the dark and the light half of the brightness range; no preset changes them.
extern rgb_color DarkHighlight;
extern rgb_color LightHighlight;

// Derived, without keys.
extern rgb_color WindowShade;
extern rgb_color WindowHalfShade;
extern rgb_color FaintHighlight;

// The interface setting "ColorizeIcons" (on unless the preferences turn it off): whether TintIcon
// shades grey icon pixels between its two colours or gives them all the first.
extern bool ColorizeIcons;

// A keyed colour and its name, the key it is saved under ("%d %d %d %d" of red, green, blue and
// alpha).
struct Key {
	const char* name;
	rgb_color* color;
};
constexpr int32_t kKeyCount = 33;
// The kKeyCount keyed colours in the order they are loaded and saved.
const Key* Keys();

// The preference that holds the brightness, and its value when none is stored.
constexpr const char* kLightnessKey = "UILightness_v12beta";
constexpr float kDefaultLightness = 0.088f;

// A built-in preset: kinds 1 to 4, anything else kind 0. Then DeriveThemeShades.
void SetThemeColors(int32_t kind);
// Every keyed colour but the two accents, interpolated for a brightness from 0 (dark) to 1
// (light); the accent of the half in use becomes the highlight colour. Then FaintHighlight and
// DeriveThemeShades.
void SetThemeBrightness(float brightness);
// WindowShade and WindowHalfShade from the window background (times 0.75 and 0.875), opaque.
void DeriveThemeShades();

} // namespace VD_ThemeColors
