#pragma once

#include <cstdint>

class VD_Font;

// The key every control publishes its value under.
extern const char* const kWidgetValueKey;

// The fonts the controls draw with: the interface's widget font, and the button font of push
// buttons, short buttons, tab bars and segmented buttons. Null before the interface fonts exist.
VD_Font* WidgetFont();
VD_Font* ButtonFont();

// Rounds half away from zero, in single precision.
int32_t RoundHalfAway(float value);

// The size metrics of every control, derived from the widget font's ascent A and the spacing
// scale s: A / 11 x 20, (2s + 1), (4s + 1) and (4s + 2) x A / 11, each rounded half away from
// zero. A missing font counts as ascent 12.
int32_t StandardWidgetHeight();
int32_t GetWidgetSpacing();
int32_t GetWidgetRadius();
int32_t GetLargeWidgetRadius();
// 1.222 x StandardWidgetHeight, rounded: push buttons and segmented buttons.
int32_t StandardButtonHeight();

// The same metrics for a given ascent and spacing scale (A is divided by 11 first, then
// multiplied by the factor).
struct VD_WidgetMetrics {
	int32_t height;
	int32_t spacing;
	int32_t radius;
	int32_t largeRadius;
};
VD_WidgetMetrics WidgetMetricsFor(int32_t ascent, float spacingScale);
