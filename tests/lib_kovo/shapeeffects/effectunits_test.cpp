#include "lib_kovo/shapeeffects/effectunits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lib_kovo/document/kovodoc.h"

namespace {

constexpr float kUnitsPixel = 1.0f / 486.0f;

TEST(EffectUnits, LegacyBlurTableRoundTripsAtItsBreakpoints)
{
	// The breakpoints in the current unit, as pixels of a 486-pixel-high document.
	for (float pixels : {0.8f, 2.0f, 4.0f, 16.0f, 32.0f, 64.0f, 100.0f}) {
		const float x = pixels * kUnitsPixel;
		EXPECT_NEAR(BlurRadiusFromLegacy(BlurRadiusToLegacy(x)), x, x * 1e-5f) << pixels;
	}
	EXPECT_NEAR(BlurRadiusToLegacy(4.0f * kUnitsPixel), 16.0f * kUnitsPixel, 1e-7f);
	// The first two segments are not exact inverses of each other.
	EXPECT_NEAR(BlurRadiusToLegacy(0.5f * kUnitsPixel), 1.0f * kUnitsPixel, 1e-7f);
	EXPECT_NEAR(BlurRadiusFromLegacy(BlurRadiusToLegacy(0.5f * kUnitsPixel)), 0.8f * kUnitsPixel,
	    1e-7f);
}

TEST(EffectUnits, LegacyBlurExamples)
{
	struct Case {
		float from;
		float to;
	};
	// Legacy pixels to current pixels.
	for (const Case c : {Case {4.0f, 0.8f}, Case {8.0f, 2.0f}, Case {100.0f, 25.0f},
	         Case {300.0f, 75.0f}, Case {0.0f, 0.0f}})
		EXPECT_NEAR(BlurRadiusFromLegacy(c.from * kUnitsPixel), c.to * kUnitsPixel, 1e-6f)
		    << c.from;
	// Current pixels to legacy pixels.
	for (const Case c : {Case {2.0f, 8.0f}, Case {25.0f, 100.0f}, Case {70.0f, 280.0f}})
		EXPECT_NEAR(BlurRadiusToLegacy(c.from * kUnitsPixel), c.to * kUnitsPixel, 1e-6f)
		    << c.from;
}

TEST(EffectUnits, TheDocumentOlderFormatUsesTheSameTable)
{
	for (float pixels : {0.5f, 3.0f, 20.0f, 300.0f}) {
		const float x = pixels * kUnitsPixel;
		EXPECT_EQ(KovoDoc::BlurToLegacyUnit(x), BlurRadiusToLegacy(x)) << pixels;
		EXPECT_EQ(KovoDoc::BlurFromLegacyUnit(x), BlurRadiusFromLegacy(x)) << pixels;
	}
}

TEST(EffectUnits, DocumentHeightAndRounding)
{
	EXPECT_EQ(EffectDocumentHeight(nullptr), 486.0f);
	KovoDoc document;
	document.SetDimensions(200, 120);
	EXPECT_EQ(EffectDocumentHeight(&document), 120.0f);

	EXPECT_EQ(EffectRound(2.5f), 3);
	EXPECT_EQ(EffectRound(-2.5f), -3);
	EXPECT_EQ(EffectRound(-0.49f), 0);
	EXPECT_EQ(EffectRound(std::numeric_limits<float>::quiet_NaN()), 0);
	EXPECT_EQ(EffectRound(1e20f), std::numeric_limits<int32_t>::max());
	EXPECT_EQ(EffectRound(-1e20f), std::numeric_limits<int32_t>::min());
}

} // namespace
