#include "lib_kovo/shapeeffects/ss_shadow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib_kovo/effect_test_util.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_style.h"

namespace {

constexpr float kShadowHalfPi = 1.5707964f;
const rgb_color kShadowBlack = {0, 0, 0, 255};

std::unique_ptr<SS_Shadow> ShadowSample()
{
	auto effect = std::make_unique<SS_Shadow>(1.0f, 0.02f, 0.01f, rgb_color {1, 2, 3, 40});
	effect->fAngle.SetValue(8, 2.0f);
	effect->fOffset.SetValue(8, 0.04f);
	effect->fThreshold = true;
	return effect;
}

void ShadowExpectSame(const SS_Shadow& a, const SS_Shadow& b, bool threshold = true)
{
	ExpectSameOffsetEffect(a, b, {0, 4, 8}, threshold);
}

TEST(DropShadow, FactoryDefaultsAndChannels)
{
	std::unique_ptr<K_ShapeStyle> made(CreateShapeEffectByType(11));
	auto* shadow = dynamic_cast<SS_Shadow*>(made.get());
	ASSERT_NE(shadow, nullptr);
	EXPECT_EQ(made->StyleType(), 11);
	EXPECT_FLOAT_EQ(shadow->fAngle.CurValue(), 2.3561945f);
	EXPECT_EQ(shadow->fColor.CurRGB().a, 96);
	EXPECT_FLOAT_EQ(made->Margin(), 2.0f / 486.0f + 4.0f / 486.0f);
	ASSERT_EQ(made->CountChannels(), 4);
	EXPECT_EQ(made->Channel(3), &shadow->fColor);
	EXPECT_EQ(made->Channel(4), nullptr);
	std::unique_ptr<SS_Shadow> sample = ShadowSample();
	std::unique_ptr<K_ShapeStyle> clone(sample->Clone());
	ShadowExpectSame(*sample, dynamic_cast<SS_Shadow&>(*clone));
}

TEST(DropShadow, JsonAndOlderTextRoundTrips)
{
	std::unique_ptr<SS_Shadow> sample = ShadowSample();
	const std::string json = EffectJSONText(*sample);
	EXPECT_EQ(json.find("{\"type\":\"SS_Shadow\",\"angle\":{"), 0u) << json;
	EXPECT_NE(json.find("\"threshold\":true}"), std::string::npos) << json;
	SS_Shadow fromJson;
	ASSERT_TRUE(EffectReadJSONText(json, fromJson));
	ShadowExpectSame(*sample, fromJson);

	const std::string text = EffectLegacyText(*sample, 56);
	EXPECT_EQ(text.substr(text.size() - 7), "\t\ttrue ") << text;
	SS_Shadow fromText;
	ASSERT_TRUE(EffectReadLegacyText(text, 56, fromText));
	ShadowExpectSame(*sample, fromText);

	// Version 37: no threshold word, the blur in the older unit; the effect keeps its own.
	const std::string old = EffectLegacyText(*sample, 37);
	EXPECT_EQ(old.substr(old.size() - 2), "\t\t") << old;
	EXPECT_FLOAT_EQ(sample->fBlur.GetValue(0), 0.01f);
	SS_Shadow fromOld;
	ASSERT_TRUE(EffectReadLegacyText(old, 37, fromOld));
	EXPECT_FALSE(fromOld.fThreshold);
	ShadowExpectSame(*sample, fromOld, false);

	// Channels in every version, even 15.
	SS_Shadow fromFifteen;
	ASSERT_TRUE(EffectReadLegacyText(old, 15, fromFifteen));
	ShadowExpectSame(*sample, fromFifteen, false);
	SS_Shadow broken;
	EXPECT_FALSE(EffectReadLegacyText(text.substr(0, text.size() / 2), 56, broken));
}

// The shadow of an opaque 10 x 10 square at (20..29, 20..29), moved 6 pixels without blur.
EffectCanvas& ShadowDraw(EffectCanvas& canvas, float angle, rgb_color colour)
{
	canvas.Fill(20, 20, 29, 29, rgb_color {255, 0, 0, 255});
	SS_Shadow effect(angle, 0.06f, 0.0f, colour);
	canvas.Draw(effect);
	return canvas;
}

TEST(DropShadow, TheShadowFallsAwayFromTheLight)
{
	{
		// Light from the right: the shadow moves left.
		EffectCanvas canvas(50, 50, 100);
		ShadowDraw(canvas, 0.0f, kShadowBlack);
		EXPECT_EQ(canvas.At(14, 25), 0xFF000000u);
		EXPECT_EQ(canvas.At(19, 25), 0xFF000000u);
		EXPECT_EQ(canvas.Alpha(13, 25), 0);
		EXPECT_EQ(canvas.Alpha(30, 25), 0);
		EXPECT_EQ(canvas.Alpha(25, 19), 0);
		EXPECT_EQ(canvas.At(25, 25), 0xFFFF0000u);
	}
	{
		// Light from above: the shadow moves down.
		EffectCanvas canvas(50, 50, 100);
		ShadowDraw(canvas, kShadowHalfPi, kShadowBlack);
		EXPECT_EQ(canvas.At(25, 35), 0xFF000000u);
		EXPECT_EQ(canvas.Alpha(25, 36), 0);
		EXPECT_EQ(canvas.Alpha(25, 19), 0);
		EXPECT_EQ(canvas.Alpha(19, 25), 0);
	}
	{
		// The default angle: right and down.
		EffectCanvas canvas(50, 50, 100);
		ShadowDraw(canvas, SS_Shadow::kDefaultAngle, kShadowBlack);
		EXPECT_EQ(canvas.Alpha(33, 33), 255);
		EXPECT_EQ(canvas.Alpha(17, 17), 0);
	}
}

TEST(DropShadow, ColourAlphaScalesTheShadow)
{
	EffectCanvas none(50, 50, 100);
	none.Fill(20, 20, 29, 29, rgb_color {255, 0, 0, 255});
	const std::vector<uint32_t> before = none.Pixels();
	ShadowDraw(none, 0.0f, rgb_color {0, 0, 0, 0});
	EXPECT_EQ(none.Pixels(), before);

	EffectCanvas half(50, 50, 100);
	ShadowDraw(half, 0.0f, rgb_color {0, 0, 255, 128});
	EXPECT_EQ(half.At(16, 25), 0x800000FFu);
}

TEST(DropShadow, NoOffsetShowsOnlyThroughTheEdge)
{
	EffectCanvas canvas(30, 30, 100);
	canvas.Fill(10, 10, 19, 19, rgb_color {255, 0, 0, 255});
	canvas.Set(9, 15, 0x80FF0000u);
	SS_Shadow effect(0.0f, 0.0f, 0.0f, kShadowBlack);
	effect.fThreshold = true;
	canvas.Draw(effect);
	EXPECT_EQ(canvas.At(15, 15), 0xFFFF0000u);
	EXPECT_EQ(canvas.Alpha(8, 15), 0);
	// The half-covered pixel gets the shadow behind it, at its own coverage: darker and more
	// opaque, and not hardened without a blur (hardened, the shadow would make it opaque).
	EXPECT_NEAR(canvas.Alpha(9, 15), 128 + 128 * 127 / 255, 1);
	EXPECT_NEAR(int32_t((canvas.At(9, 15) >> 16) & 0xFF), 128, 1);
}

TEST(DropShadow, StyleSetterFillsTheFreeSlot)
{
	K_Style style(0);
	style.SetShadow(0.5f, 0.01f, 0.0f, kShadowBlack);
	style.SetShadow(0.6f, 0.01f, 0.0f, kShadowBlack);
	auto* first = dynamic_cast<SS_Shadow*>(style.FillEffect());
	auto* second = dynamic_cast<SS_Shadow*>(style.FillEffect2());
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	EXPECT_FLOAT_EQ(first->fAngle.GetValue(0), 0.5f);
	EXPECT_FLOAT_EQ(second->fAngle.GetValue(0), 0.6f);
	style.SetShadow(0.7f, 0.01f, 0.0f, kShadowBlack);
	EXPECT_EQ(style.FillEffect(), first);
	EXPECT_EQ(style.FillEffect2(), second);
	EXPECT_EQ(style.LineEffect(), nullptr);
}

} // namespace
