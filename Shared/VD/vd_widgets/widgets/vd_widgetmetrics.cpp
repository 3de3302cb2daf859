#include "vd_widgets/widgets/vd_widgetmetrics.h"

#include <cmath>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_guibase/shell/vd_framework.h"

const char* const kWidgetValueKey = "WidgetValue";

namespace {

// VD_Font answers 12 for a font it cannot measure; a missing font is treated the same.
constexpr int32_t kUnknownAscent = 12;

int32_t _WidgetAscent()
{
	VD_Font* font = WidgetFont();
	return font != nullptr ? font->Ascent() : kUnknownAscent;
}

} // namespace

VD_Font* WidgetFont()
{
	return CurrentRegularFont;
}

VD_Font* ButtonFont()
{
	return CurrentSecondaryFont;
}

int32_t RoundHalfAway(float value)
{
	if (value > 0.0f)
		return int32_t(std::trunc(value + 0.5f));
	return -int32_t(std::trunc(0.5f - value));
}

VD_WidgetMetrics WidgetMetricsFor(int32_t ascent, float spacingScale)
{
	const float unit = float(ascent) / 11.0f;
	VD_WidgetMetrics metrics;
	metrics.height = RoundHalfAway(unit * 20.0f);
	metrics.spacing = RoundHalfAway((2.0f * spacingScale + 1.0f) * unit);
	metrics.radius = RoundHalfAway((4.0f * spacingScale + 1.0f) * unit);
	metrics.largeRadius = RoundHalfAway((4.0f * spacingScale + 2.0f) * unit);
	return metrics;
}

int32_t StandardWidgetHeight()
{
	return WidgetMetricsFor(_WidgetAscent(), WidgetSpacingScale()).height;
}

int32_t GetWidgetSpacing()
{
	return WidgetMetricsFor(_WidgetAscent(), WidgetSpacingScale()).spacing;
}

int32_t GetWidgetRadius()
{
	return WidgetMetricsFor(_WidgetAscent(), WidgetSpacingScale()).radius;
}

int32_t GetLargeWidgetRadius()
{
	return WidgetMetricsFor(_WidgetAscent(), WidgetSpacingScale()).largeRadius;
}

int32_t StandardButtonHeight()
{
	return RoundHalfAway(1.222f * float(StandardWidgetHeight()));
}
