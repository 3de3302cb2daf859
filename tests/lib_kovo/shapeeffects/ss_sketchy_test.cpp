#include "lib_kovo/shapeeffects/ss_sketchy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib_kovo/effect_test_util.h"
#include "lib_kovo/shapeeffects/effectunits.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"

namespace {

TEST(Sketchy, FactoryAndRamp)
{
	std::unique_ptr<K_ShapeStyle> made(CreateShapeEffectByType(7));
	auto* sketchy = dynamic_cast<SS_Sketchy*>(made.get());
	ASSERT_NE(sketchy, nullptr);
	EXPECT_EQ(made->StyleType(), 7);
	EXPECT_FLOAT_EQ(sketchy->fRadius, 1.0f / 486.0f);
	EXPECT_EQ(made->CountChannels(), 0);
	EXPECT_EQ(made->Margin(), 0.0f);

	struct Case {
		int32_t in;
		int32_t out;
	};
	for (const Case c : {Case {0, 0}, Case {56, 0}, Case {57, 4}, Case {88, 128}, Case {119, 251},
	         Case {120, 255}, Case {255, 255}})
		EXPECT_EQ(SS_Sketchy::Ramp(uint8_t(c.in)), c.out) << c.in;
}

TEST(Sketchy, JsonIsStrictAboutReals)
{
	SS_Sketchy effect;
	effect.fRadius = 0.25f;
	const std::string text = EffectJSONText(effect);
	EXPECT_EQ(text, "{\"type\":\"SS_Sketchy\",\"blur_radius\":0.25}");
	SS_Sketchy read;
	ASSERT_TRUE(EffectReadJSONText(text, read));
	EXPECT_FLOAT_EQ(read.fRadius, 0.25f);
	ASSERT_TRUE(EffectReadJSONText("{\"blur_radius\":1.0}", read));
	EXPECT_FLOAT_EQ(read.fRadius, 1.0f);
	EXPECT_THROW((void)EffectReadJSONText("{\"blur_radius\":1}", read), VD_JSONReader::TypeMismatch);
	EXPECT_THROW(
	    (void)EffectReadJSONText("{\"blur_radius\":\"1.0\"}", read), VD_JSONReader::TypeMismatch);
	SS_Sketchy untouched;
	ASSERT_TRUE(EffectReadJSONText("{}", untouched));
	EXPECT_FLOAT_EQ(untouched.fRadius, SS_Sketchy::kDefaultRadius);
}

TEST(Sketchy, OlderTextVersions)
{
	SS_Sketchy effect;
	effect.fRadius = 0.0125f;
	EXPECT_EQ(EffectLegacyText(effect, 56), "0.0125 ");
	SS_Sketchy read;
	ASSERT_TRUE(EffectReadLegacyText("0.0125 ", 56, read));
	EXPECT_FLOAT_EQ(read.fRadius, 0.0125f);

	// Version 37 writes the older unit and keeps the effect's own radius.
	const std::string old = EffectLegacyText(effect, 37);
	EXPECT_FLOAT_EQ(effect.fRadius, 0.0125f);
	SS_Sketchy fromOld;
	ASSERT_TRUE(EffectReadLegacyText(old, 37, fromOld));
	EXPECT_NEAR(fromOld.fRadius, 0.0125f, 1e-6f);
	SS_Sketchy fromFifteen;
	ASSERT_TRUE(EffectReadLegacyText("0.0329218", 15, fromFifteen));
	EXPECT_NEAR(fromFifteen.fRadius, BlurRadiusFromLegacy(0.0329218f), 1e-7f);
	SS_Sketchy broken;
	EXPECT_FALSE(EffectReadLegacyText("", 56, broken));
	EXPECT_FALSE(EffectReadLegacyText("wide", 56, broken));
}

TEST(Sketchy, ZeroRadiusAppliesTheRampAlone)
{
	EffectCanvas canvas(16, 4, 100);
	for (int32_t x = 0; x < 16; x++)
		canvas.Set(x, 1, uint32_t(x * 16 + 8) << 24 | 0x336699u);
	SS_Sketchy effect;
	effect.fRadius = 0.0f;
	canvas.Draw(effect);
	for (int32_t x = 0; x < 16; x++) {
		const uint8_t alpha = uint8_t(x * 16 + 8);
		EXPECT_EQ(canvas.At(x, 1), uint32_t(SS_Sketchy::Ramp(alpha)) << 24 | 0x336699u) << x;
	}
	EXPECT_EQ(canvas.Alpha(3, 1), 0);
	EXPECT_EQ(canvas.Alpha(8, 1), 255);
}

TEST(Sketchy, ThinStrokesVanishAndWideOnesGrow)
{
	// Sigma 2 pixels: a 1-pixel stroke loses its peak, a 6-pixel one widens.
	EffectCanvas canvas(40, 20, 100);
	canvas.Fill(5, 0, 5, 19, rgb_color {0, 0, 0, 255});
	canvas.Fill(20, 0, 25, 19, rgb_color {0, 0, 0, 255});
	SS_Sketchy effect;
	effect.fRadius = 0.02f;
	canvas.Draw(effect);
	for (int32_t x = 0; x < 12; x++)
		EXPECT_EQ(canvas.Alpha(x, 10), 0) << x;
	// The pixel either side of the wide stroke keeps 40% of it after the blur: above the ramp's
	// middle.
	EXPECT_GT(canvas.Alpha(19, 10), 128);
	EXPECT_GT(canvas.Alpha(26, 10), 128);
	EXPECT_EQ(canvas.Alpha(17, 10), 0);
	EXPECT_EQ(canvas.Alpha(22, 10), 255);
}

} // namespace
