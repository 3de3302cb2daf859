#include "vd_widgets/widgets/vd_widgetmetrics.h"

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_guibase/shell/vd_framework.h"

namespace {

TEST(WidgetMetrics, TableOfAscentsAtTheStandardSpacingScale)
{
	struct Case {
		int32_t ascent;
		int32_t height;
		int32_t spacing;
		int32_t radius;
		int32_t largeRadius;
	};
	const Case cases[] = {
	    {11, 20, 2, 2, 3},
	    {12, 22, 2, 2, 3},
	    {16, 29, 2, 3, 4},
	    // 1.5 x 13 / 11 = 1.77, 2 x 13 / 11 = 2.36, 3 x 13 / 11 = 3.55
	    {13, 24, 2, 2, 4},
	    {22, 40, 3, 4, 6},
	    {0, 0, 0, 0, 0},
	};
	for (const Case& c : cases) {
		const VD_WidgetMetrics metrics = WidgetMetricsFor(c.ascent, 0.25f);
		EXPECT_EQ(metrics.height, c.height) << "ascent " << c.ascent;
		EXPECT_EQ(metrics.spacing, c.spacing) << "ascent " << c.ascent;
		EXPECT_EQ(metrics.radius, c.radius) << "ascent " << c.ascent;
		EXPECT_EQ(metrics.largeRadius, c.largeRadius) << "ascent " << c.ascent;
	}
}

TEST(WidgetMetrics, RoundingIsHalfAwayFromZero)
{
	EXPECT_EQ(RoundHalfAway(1.5f), 2);
	EXPECT_EQ(RoundHalfAway(2.5f), 3);
	EXPECT_EQ(RoundHalfAway(2.49f), 2);
	EXPECT_EQ(RoundHalfAway(-1.5f), -2);
	EXPECT_EQ(RoundHalfAway(-0.4f), 0);
	EXPECT_EQ(RoundHalfAway(0.0f), 0);
}

TEST(WidgetMetrics, FunctionsFollowTheWidgetFontAndTheSpacingScale)
{
	ASSERT_TRUE(InitFontLibrary());
	CreateBuiltinInterfaceFonts();
	const float saved = WidgetSpacingScale();
	SetWidgetSpacingScale(0.25f);
	ASSERT_NE(WidgetFont(), nullptr);
	const int32_t ascent = WidgetFont()->Ascent();
	const VD_WidgetMetrics expected = WidgetMetricsFor(ascent, 0.25f);
	EXPECT_EQ(StandardWidgetHeight(), expected.height);
	EXPECT_EQ(GetWidgetSpacing(), expected.spacing);
	EXPECT_EQ(GetWidgetRadius(), expected.radius);
	EXPECT_EQ(GetLargeWidgetRadius(), expected.largeRadius);
	EXPECT_EQ(StandardButtonHeight(), RoundHalfAway(1.222f * float(expected.height)));
	// A wider spacing scale widens the spacing and radii, not the height.
	SetWidgetSpacingScale(1.0f);
	EXPECT_EQ(StandardWidgetHeight(), expected.height);
	EXPECT_EQ(GetWidgetSpacing(), WidgetMetricsFor(ascent, 1.0f).spacing);
	SetWidgetSpacingScale(saved);
	DestroyInterfaceFonts();
	ShutdownFontLibrary();
}

} // namespace
