#include "lib_kovo/shapeeffects/ss_shaded.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib_kovo/effect_test_util.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/shapeeffects/effectunits.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_style.h"

namespace {

const rgb_color kShadedBlack = {0, 0, 0, 255};

std::unique_ptr<SS_Shaded> ShadedSample()
{
	auto effect = std::make_unique<SS_Shaded>(0.5f, 0.03f, 0.02f, rgb_color {9, 8, 7, 6});
	effect->fBlur.SetValue(6, 0.04f);
	effect->fColor.SetValue(6, rgb_color {60, 70, 80, 90});
	effect->fShadowOnly = true;
	effect->fThreshold = true;
	return effect;
}

void ShadedExpectSame(const SS_Shaded& a, const SS_Shaded& b, bool threshold = true)
{
	ExpectSameOffsetEffect(a, b, {0, 3, 6}, threshold);
	EXPECT_EQ(a.fShadowOnly, b.fShadowOnly);
}

TEST(Shaded, FactoryDefaultsAndChannels)
{
	std::unique_ptr<K_ShapeStyle> made(CreateShapeEffectByType(0));
	auto* shaded = dynamic_cast<SS_Shaded*>(made.get());
	ASSERT_NE(shaded, nullptr);
	EXPECT_EQ(made->StyleType(), 0);
	EXPECT_TRUE(made->ShowsInEditView());
	EXPECT_FLOAT_EQ(made->Margin(), 1.0f / 30.0f);
	EXPECT_EQ(shaded->fColor.CurRGB().a, 128);
	ASSERT_EQ(made->CountChannels(), 4);
	EXPECT_EQ(made->Channel(0), &shaded->fAngle);
	EXPECT_EQ(made->Channel(4), nullptr);
	std::unique_ptr<SS_Shaded> sample = ShadedSample();
	std::unique_ptr<K_ShapeStyle> clone(sample->Clone());
	ShadedExpectSame(*sample, dynamic_cast<SS_Shaded&>(*clone));
}

TEST(Shaded, JsonAndOlderTextRoundTrips)
{
	std::unique_ptr<SS_Shaded> sample = ShadedSample();
	const std::string json = EffectJSONText(*sample);
	EXPECT_EQ(json.find("{\"type\":\"SS_Shaded\",\"angle\":{"), 0u) << json;
	EXPECT_NE(json.find("\"shadow_only\":true,\"threshold\":true}"), std::string::npos) << json;
	SS_Shaded fromJson;
	ASSERT_TRUE(EffectReadJSONText(json, fromJson));
	ShadedExpectSame(*sample, fromJson);

	const std::string text = EffectLegacyText(*sample, 56);
	EXPECT_EQ(text.substr(text.size() - 12), "\t\ttrue true ") << text;
	SS_Shaded fromText;
	ASSERT_TRUE(EffectReadLegacyText(text, 56, fromText));
	ShadedExpectSame(*sample, fromText);

	// Version 37 carries the shadow-only word but no threshold word.
	const std::string old = EffectLegacyText(*sample, 37);
	EXPECT_EQ(old.substr(old.size() - 7), "\t\ttrue ") << old;
	EXPECT_FLOAT_EQ(sample->fBlur.GetValue(0), 0.02f);
	SS_Shaded fromOld;
	ASSERT_TRUE(EffectReadLegacyText(old, 37, fromOld));
	EXPECT_FALSE(fromOld.fThreshold);
	ShadedExpectSame(*sample, fromOld, false);

	// Version 15: three numbers and a colour.
	SS_Shaded plain;
	ASSERT_TRUE(EffectReadLegacyText("1.5 0.02 0.0329218 1 2 3 4 true", 15, plain));
	EXPECT_FLOAT_EQ(plain.fAngle.GetValue(0), 1.5f);
	EXPECT_FLOAT_EQ(plain.fOffset.GetValue(0), 0.02f);
	EXPECT_NEAR(plain.fBlur.GetValue(0), BlurRadiusFromLegacy(0.0329218f), 1e-7f);
	EXPECT_EQ(AnimColor::ToRGB(plain.fColor.GetValue(0)).a, 4);
	EXPECT_TRUE(plain.fShadowOnly);
	SS_Shaded broken;
	EXPECT_FALSE(EffectReadLegacyText("1.5 0.02 0.03 1 2 3 4", 15, broken));
}

// An opaque white 10 x 10 square at (10..19) shaded in black without blur.
EffectCanvas& ShadedDraw(EffectCanvas& canvas, SS_Shaded& effect, bool rendering = true)
{
	canvas.Fill(10, 10, 19, 19, rgb_color {255, 255, 255, 255});
	canvas.Draw(effect, rendering);
	return canvas;
}

TEST(Shaded, NoOffsetStillShadesOnePixelOnTheFarSide)
{
	EffectCanvas canvas(30, 30, 100);
	SS_Shaded effect(SS_Shaded::kDefaultAngle, 0.0f, 0.0f, kShadedBlack);
	ShadedDraw(canvas, effect);
	// Light from the upper left: the copy moves one pixel up and left.
	EXPECT_EQ(canvas.At(19, 15), 0xFF000000u);
	EXPECT_EQ(canvas.At(15, 19), 0xFF000000u);
	EXPECT_EQ(canvas.At(18, 15), 0xFFFFFFFFu);
	EXPECT_EQ(canvas.At(10, 10), 0xFFFFFFFFu);
	EXPECT_EQ(canvas.Alpha(20, 15), 0);
}

TEST(Shaded, LightFromTheRightShadesTheLeftEdge)
{
	EffectCanvas canvas(30, 30, 100);
	SS_Shaded effect(0.0f, 0.03f, 0.0f, kShadedBlack);
	ShadedDraw(canvas, effect);
	for (int32_t x = 10; x <= 12; x++)
		EXPECT_EQ(canvas.At(x, 15), 0xFF000000u) << x;
	EXPECT_EQ(canvas.At(13, 15), 0xFFFFFFFFu);
	EXPECT_EQ(canvas.At(19, 15), 0xFFFFFFFFu);

	EffectCanvas above(30, 30, 100);
	SS_Shaded fromAbove(1.5707964f, 0.03f, 0.0f, kShadedBlack);
	ShadedDraw(above, fromAbove);
	EXPECT_EQ(above.At(15, 19), 0xFF000000u);
	EXPECT_EQ(above.At(15, 16), 0xFFFFFFFFu);
	EXPECT_EQ(above.At(15, 10), 0xFFFFFFFFu);
}

TEST(Shaded, ShadowOnlyLeavesTheShadeInRendersOnly)
{
	SS_Shaded effect(0.0f, 0.03f, 0.0f, kShadedBlack);
	effect.fShadowOnly = true;
	EffectCanvas render(30, 30, 100);
	ShadedDraw(render, effect);
	EXPECT_EQ(render.At(11, 15), 0xFF000000u);
	EXPECT_EQ(render.Alpha(15, 15), 0);
	EXPECT_EQ(render.Alpha(5, 15), 0);

	EffectCanvas view(30, 30, 100);
	ShadedDraw(view, effect, false);
	EXPECT_EQ(view.At(11, 15), 0xFF000000u);
	EXPECT_EQ(view.At(15, 15), 0xFFFFFFFFu);
}

TEST(Shaded, HalfTransparentShadeBlendsHalfWay)
{
	EffectCanvas canvas(30, 30, 100);
	SS_Shaded effect(0.0f, 0.03f, 0.0f, rgb_color {0, 0, 0, 128});
	ShadedDraw(canvas, effect);
	const uint32_t pixel = canvas.At(11, 15);
	EXPECT_EQ(pixel >> 24, 255u);
	EXPECT_NEAR(int32_t(pixel & 0xFF), 127, 1);
}

TEST(Shaded, EditingViewFadesTheShadeOfOtherLayers)
{
	KovoModelState& state = KovoModelState::Instance();
	const uint32_t flags = state.displayQualityFlags;
	const rgb_color back = state.viewBackColor;
	state.displayQualityFlags = flags | 0x1000;
	state.viewBackColor = rgb_color {0, 0, 255, 255};
	EffectCanvas canvas(30, 30, 100);
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* layer = owned.get();
	canvas.document.AddLayer(std::move(owned));
	canvas.document.SetCurrentLayer(nullptr);
	canvas.Fill(10, 10, 19, 19, rgb_color {255, 255, 255, 255});
	SS_Shaded effect(0.0f, 0.03f, 0.0f, rgb_color {255, 0, 0, 255});
	canvas.Draw(effect, false, 1.0f, layer);
	state.displayQualityFlags = flags;
	state.viewBackColor = back;
	// Grey 85 a quarter of the way to blue.
	const uint32_t pixel = canvas.At(11, 15);
	EXPECT_NEAR(int32_t((pixel >> 16) & 0xFF), 64, 1);
	EXPECT_NEAR(int32_t(pixel & 0xFF), 127, 1);
}

TEST(Shaded, StyleSetterFillsTheFreeSlot)
{
	K_Style style(0);
	style.SetShading(0.5f, 0.01f, 0.02f, kShadedBlack);
	auto* shaded = dynamic_cast<SS_Shaded*>(style.FillEffect());
	ASSERT_NE(shaded, nullptr);
	EXPECT_FLOAT_EQ(shaded->fBlur.GetValue(0), 0.02f);
	EXPECT_FALSE(shaded->fShadowOnly);
	EXPECT_FALSE(shaded->fThreshold);
	EXPECT_EQ(style.FillEffect2(), nullptr);
}

} // namespace
