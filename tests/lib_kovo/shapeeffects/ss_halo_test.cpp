#include "lib_kovo/shapeeffects/ss_halo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "lib_kovo/effect_test_util.h"
#include "lib_kovo/shapeeffects/effectunits.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_style.h"

namespace {

const rgb_color kHaloBlue = {0, 0, 255, 255};

std::unique_ptr<SS_Halo> HaloSample()
{
	auto effect = std::make_unique<SS_Halo>(0.03f, 0.01f, rgb_color {10, 20, 30, 200}, true);
	effect->fHaloRadius.SetValue(12, 0.05f);
	effect->fBlurRadius.SetValue(12, 0.02f);
	return effect;
}

void HaloExpectSame(const SS_Halo& a, const SS_Halo& b)
{
	for (int32_t frame : {0, 6, 12}) {
		EXPECT_FLOAT_EQ(a.fHaloRadius.GetValue(frame), b.fHaloRadius.GetValue(frame)) << frame;
		EXPECT_NEAR(a.fBlurRadius.GetValue(frame), b.fBlurRadius.GetValue(frame), 1e-6f) << frame;
		ExpectSameColourAt(a.fHaloColor, b.fHaloColor, frame);
	}
	EXPECT_EQ(a.fHaloOnly, b.fHaloOnly);
}

TEST(Halo, FactoryDefaultsAndChannels)
{
	std::unique_ptr<K_ShapeStyle> made(CreateShapeEffect(kShapeEffectFirst + 4));
	auto* halo = dynamic_cast<SS_Halo*>(made.get());
	ASSERT_NE(halo, nullptr);
	EXPECT_EQ(made->StyleType(), 4);
	EXPECT_FLOAT_EQ(halo->fHaloRadius.CurValue(), 1.0f / 60.0f);
	EXPECT_FLOAT_EQ(halo->fBlurRadius.CurValue(), 4.0f / 486.0f);
	const rgb_color yellow = halo->fHaloColor.CurRGB();
	EXPECT_EQ(yellow.r, 255);
	EXPECT_EQ(yellow.g, 255);
	EXPECT_EQ(yellow.b, 0);
	EXPECT_EQ(yellow.a, 255);
	EXPECT_FALSE(halo->fHaloOnly);
	EXPECT_EQ(made->Margin(), 0.0f);
	ASSERT_EQ(made->CountChannels(), 3);
	EXPECT_EQ(made->Channel(2), &halo->fHaloColor);
	EXPECT_EQ(made->Channel(3), nullptr);

	std::unique_ptr<SS_Halo> sample = HaloSample();
	std::unique_ptr<K_ShapeStyle> clone(sample->Clone());
	HaloExpectSame(*sample, dynamic_cast<SS_Halo&>(*clone));
}

TEST(Halo, JsonAndOlderTextRoundTrips)
{
	std::unique_ptr<SS_Halo> sample = HaloSample();
	const std::string json = EffectJSONText(*sample);
	EXPECT_EQ(json.find("{\"type\":\"SS_Halo\",\"halo_radius\":{"), 0u) << json;
	EXPECT_NE(json.find("\"halo_only\":true}"), std::string::npos) << json;
	SS_Halo fromJson;
	ASSERT_TRUE(EffectReadJSONText(json, fromJson));
	HaloExpectSame(*sample, fromJson);
	SS_Halo empty;
	ASSERT_TRUE(EffectReadJSONText("{}", empty));
	HaloExpectSame(SS_Halo(), empty);

	const std::string text = EffectLegacyText(*sample, 56);
	EXPECT_EQ(text.substr(text.size() - 7), "\t\ttrue ") << text;
	SS_Halo fromText;
	ASSERT_TRUE(EffectReadLegacyText(text, 56, fromText));
	HaloExpectSame(*sample, fromText);
	const std::string fresh = EffectLegacyText(SS_Halo(), 56);
	EXPECT_EQ(fresh.substr(fresh.size() - 8), "\t\tfalse ") << fresh;

	// Version 37 stores the blur in the older unit; the effect keeps its own.
	const std::string old = EffectLegacyText(*sample, 37);
	EXPECT_NE(old, text);
	EXPECT_FLOAT_EQ(sample->fBlurRadius.GetValue(0), 0.01f);
	SS_Halo fromOld;
	ASSERT_TRUE(EffectReadLegacyText(old, 37, fromOld));
	HaloExpectSame(*sample, fromOld);
}

TEST(Halo, Version15HoldsPlainValues)
{
	SS_Halo halo;
	ASSERT_TRUE(EffectReadLegacyText("0.02 0.0329218 300 -4 7 128 true ", 15, halo));
	EXPECT_FLOAT_EQ(halo.fHaloRadius.GetValue(0), 0.02f);
	EXPECT_NEAR(halo.fBlurRadius.GetValue(0), BlurRadiusFromLegacy(0.0329218f), 1e-7f);
	const rgb_color colour = AnimColor::ToRGB(halo.fHaloColor.GetValue(0));
	EXPECT_EQ(colour.r, 255);
	EXPECT_EQ(colour.g, 0);
	EXPECT_EQ(colour.b, 7);
	EXPECT_EQ(colour.a, 128);
	EXPECT_TRUE(halo.fHaloOnly);
	for (const char* bad : {"0.02 0.03 1 2 3", "0.02 0.03 1 2 3 4", "0.02 x"}) {
		SS_Halo broken;
		EXPECT_FALSE(EffectReadLegacyText(bad, 15, broken)) << bad;
	}
}

TEST(Halo, AShapeNarrowerThanTheSquareIsAllHaloColour)
{
	// R = 3 pixels: the square is 7 wide, the bar 6.
	EffectCanvas canvas(40, 40, 100);
	canvas.Fill(10, 5, 15, 34, rgb_color {255, 0, 0, 255});
	canvas.Set(9, 20, 0x80FF0000u);
	SS_Halo effect(0.03f, 0.0f, kHaloBlue, false);
	canvas.Draw(effect);
	for (int32_t y = 5; y <= 34; y++) {
		for (int32_t x = 10; x <= 15; x++) {
			ASSERT_EQ(canvas.At(x, y), 0xFF0000FFu) << x << "," << y;
		}
	}
	// The anti-aliased pixel takes the colour and keeps its coverage.
	EXPECT_EQ(canvas.At(9, 20), 0x800000FFu);
	EXPECT_EQ(canvas.Alpha(25, 20), 0);
}

TEST(Halo, HaloOnlyClearsTheInsideAndKeepsTheBand)
{
	EffectCanvas canvas(40, 40, 100);
	canvas.Fill(5, 5, 34, 34, rgb_color {255, 0, 0, 255});
	SS_Halo effect(0.02f, 0.0f, kHaloBlue, true);
	canvas.Draw(effect);
	// Squares of 5 pixels lying wholly on the shape are transparent.
	for (int32_t y = 7; y <= 32; y++) {
		for (int32_t x = 7; x <= 32; x++)
			ASSERT_EQ(canvas.Alpha(x, y), 0) << x << "," << y;
	}
	// The band is opaque halo colour, 2 pixels wide; outside stays clear.
	for (int32_t x : {5, 6, 33, 34})
		EXPECT_EQ(canvas.At(x, 20), 0xFF0000FFu) << x;
	EXPECT_EQ(canvas.Alpha(4, 20), 0);

	// Without halo-only the inside keeps the shape's colour.
	EffectCanvas plain(40, 40, 100);
	plain.Fill(5, 5, 34, 34, rgb_color {255, 0, 0, 255});
	SS_Halo tint(0.02f, 0.0f, kHaloBlue, false);
	plain.Draw(tint);
	EXPECT_EQ(plain.At(20, 20), 0xFFFF0000u);
	EXPECT_EQ(plain.At(5, 20), 0xFF0000FFu);
}

TEST(Halo, HalfTransparentColourGivesAtMostHalfOpacity)
{
	EffectCanvas canvas(40, 40, 100);
	canvas.Fill(5, 5, 34, 34, rgb_color {255, 0, 0, 255});
	SS_Halo effect(0.02f, 0.0f, rgb_color {0, 0, 255, 128}, true);
	canvas.Draw(effect);
	int32_t most = 0;
	for (uint32_t pixel : canvas.Pixels())
		most = std::max(most, int32_t(pixel >> 24));
	EXPECT_EQ(most, 128);

	// Blurred, the band softens into the inside.
	EffectCanvas blurred(40, 40, 100);
	blurred.Fill(5, 5, 34, 34, rgb_color {255, 0, 0, 255});
	SS_Halo soft(0.02f, 0.02f, kHaloBlue, true);
	blurred.Draw(soft);
	EXPECT_GT(blurred.Alpha(8, 20), 0);
	EXPECT_LT(blurred.Alpha(8, 20), 255);
	EXPECT_EQ(blurred.Alpha(20, 20), 0);
}

TEST(Halo, StyleSettersTakeTheFreeSlotOrTheLine)
{
	K_Style style(0);
	style.SetHalo(0.01f, 0.02f, kHaloBlue);
	auto* fill = dynamic_cast<SS_Halo*>(style.FillEffect());
	ASSERT_NE(fill, nullptr);
	EXPECT_FALSE(fill->fHaloOnly);
	style.SetHalo(0.01f, 0.02f, kHaloBlue, true);
	auto* second = dynamic_cast<SS_Halo*>(style.FillEffect2());
	ASSERT_NE(second, nullptr);
	EXPECT_TRUE(second->fHaloOnly);
	style.SetHalo(0.05f, 0.02f, kHaloBlue, true);
	EXPECT_EQ(style.FillEffect(), fill);
	EXPECT_EQ(style.FillEffect2(), second);

	style.SetStrokeHalo(0.01f, 0.0f, kHaloBlue);
	auto* line = dynamic_cast<SS_Halo*>(style.LineEffect());
	ASSERT_NE(line, nullptr);
	EXPECT_FALSE(line->fHaloOnly);
	style.SetStrokeHalo(0.07f, 0.0f, kHaloBlue, true);
	auto* replaced = dynamic_cast<SS_Halo*>(style.LineEffect());
	ASSERT_NE(replaced, nullptr);
	EXPECT_FLOAT_EQ(replaced->fHaloRadius.GetValue(0), 0.07f);
	EXPECT_TRUE(replaced->fHaloOnly);
}

} // namespace
