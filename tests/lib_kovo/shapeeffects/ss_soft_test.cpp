#include "lib_kovo/shapeeffects/ss_soft.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib_kovo/effect_test_util.h"
#include "lib_kovo/shapeeffects/effectunits.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_style.h"
#include "vd_base/foundation/vd_memstream.h"

namespace {

// A soft edge whose radius is keyed at frames 0 and 10, hardening on.
std::unique_ptr<SS_Soft> SoftSample()
{
	auto effect = std::make_unique<SS_Soft>(0.02f);
	effect->fBlurRadius.SetValue(10, 0.04f);
	effect->fThreshold = true;
	return effect;
}

void SoftExpectSame(const SS_Soft& a, const SS_Soft& b)
{
	for (int32_t frame : {0, 5, 10, 20})
		EXPECT_FLOAT_EQ(a.fBlurRadius.GetValue(frame), b.fBlurRadius.GetValue(frame)) << frame;
	EXPECT_EQ(a.fThreshold, b.fThreshold);
}

TEST(SoftEdge, FactoryDefaultsAndChannels)
{
	std::unique_ptr<K_ShapeStyle> made(CreateShapeEffectByType(2));
	auto* soft = dynamic_cast<SS_Soft*>(made.get());
	ASSERT_NE(soft, nullptr);
	EXPECT_EQ(made->StyleType(), 2);
	EXPECT_FLOAT_EQ(soft->fBlurRadius.CurValue(), 8.0f / 486.0f);
	EXPECT_FALSE(soft->fThreshold);
	EXPECT_FLOAT_EQ(made->Margin(), 2.0f * 8.0f / 486.0f);
	EXPECT_FALSE(made->ShowsInEditView());
	ASSERT_EQ(made->CountChannels(), 1);
	EXPECT_EQ(made->Channel(0), &soft->fBlurRadius);
	EXPECT_EQ(made->Channel(1), nullptr);
	EXPECT_EQ(made->Channel(-1), nullptr);

	std::unique_ptr<SS_Soft> sample = SoftSample();
	std::unique_ptr<K_ShapeStyle> clone(sample->Clone());
	SoftExpectSame(*sample, dynamic_cast<SS_Soft&>(*clone));
}

TEST(SoftEdge, JsonRoundTripAndMissingMembers)
{
	std::unique_ptr<SS_Soft> sample = SoftSample();
	const std::string text = EffectJSONText(*sample);
	EXPECT_EQ(text.find("{\"type\":\"SS_Soft\",\"blur_radius\":{"), 0u) << text;
	EXPECT_NE(text.find("\"threshold\":true}"), std::string::npos) << text;
	SS_Soft read;
	ASSERT_TRUE(EffectReadJSONText(text, read));
	SoftExpectSame(*sample, read);

	SS_Soft hardened;
	ASSERT_TRUE(EffectReadJSONText("{\"threshold\":true}", hardened));
	EXPECT_TRUE(hardened.fThreshold);
	EXPECT_FLOAT_EQ(hardened.fBlurRadius.GetValue(0), SS_Soft::kDefaultRadius);
	SS_Soft wrong;
	EXPECT_THROW((void)EffectReadJSONText("{\"threshold\":1}", wrong), VD_JSONReader::TypeMismatch);
}

TEST(SoftEdge, OlderTextVersions)
{
	std::unique_ptr<SS_Soft> sample = SoftSample();
	const std::string text = EffectLegacyText(*sample, 56);
	EXPECT_EQ(text.substr(text.size() - 7), "\t\ttrue ") << text;
	SS_Soft read;
	ASSERT_TRUE(EffectReadLegacyText(text, 56, read));
	SoftExpectSame(*sample, read);
	const std::string fresh = EffectLegacyText(SS_Soft(), 56);
	EXPECT_EQ(fresh.substr(fresh.size() - 8), "\t\tfalse ") << fresh;

	// Version 37: the radius in the older unit and no threshold word; the effect keeps its own.
	const std::string old = EffectLegacyText(*sample, 37);
	EXPECT_EQ(old.substr(old.size() - 2), "\t\t") << old;
	EXPECT_FLOAT_EQ(sample->fBlurRadius.GetValue(0), 0.02f);
	SS_Soft legacy;
	legacy.fThreshold = true;
	ASSERT_TRUE(EffectReadLegacyText(old, 37, legacy));
	EXPECT_TRUE(legacy.fThreshold);
	for (int32_t frame : {0, 10})
		EXPECT_NEAR(legacy.fBlurRadius.GetValue(frame), sample->fBlurRadius.GetValue(frame), 1e-6f);

	// Version 15: one plain number, in the older unit, keyed at frame 0.
	SS_Soft plain;
	ASSERT_TRUE(EffectReadLegacyText("0.0329218 ", 15, plain));
	EXPECT_NEAR(plain.fBlurRadius.GetValue(0), BlurRadiusFromLegacy(0.0329218f), 1e-7f);
	EXPECT_EQ(plain.fBlurRadius.CountKeys(), 1);

	for (const char* bad : {"", "x", "[", "0.01"}) {
		SS_Soft broken;
		EXPECT_FALSE(EffectReadLegacyText(bad, 56, broken)) << bad;
	}
	SS_Soft noNumber;
	EXPECT_FALSE(EffectReadLegacyText("", 15, noNumber));
}

TEST(SoftEdge, WritingVersion37LeavesTheDocumentAlone)
{
	EffectDialogDocument doc(std::make_unique<SS_Soft>(0.03f));
	VD_MemStream stream;
	ASSERT_EQ(stream.OpenForWriting(0), 0);
	(void)doc.document.WriteText(stream, nullptr, false, nullptr, 37);
	auto* soft = dynamic_cast<SS_Soft*>(doc.Fill(0));
	ASSERT_NE(soft, nullptr);
	EXPECT_FLOAT_EQ(soft->fBlurRadius.GetValue(0), 0.03f);

	const std::string text(stream.Data(), size_t(stream.Size()));
	VD_MemStream reading;
	ASSERT_EQ(reading.OpenForReading(text.data(), int32_t(text.size())), 0);
	KovoDoc read(reading);
	ASSERT_FALSE(read.LoadFailed()) << reading.ErrorText();
	auto* layer = dynamic_cast<MeshLayer*>(read.Layer(0));
	ASSERT_NE(layer, nullptr);
	auto* back = dynamic_cast<SS_Soft*>(layer->Mesh()->Shape(0)->fMyStyle.FillEffect());
	ASSERT_NE(back, nullptr);
	EXPECT_NEAR(back->fBlurRadius.GetValue(0), 0.03f, 1e-6f);
}

// An opaque square with a one-pixel sliver beside it.
void SoftScene(EffectCanvas& canvas)
{
	canvas.Fill(8, 8, 31, 31, rgb_color {200, 10, 20, 255});
	canvas.Fill(40, 8, 40, 31, rgb_color {200, 10, 20, 255});
}

TEST(SoftEdge, ZeroRadiusChangesNothing)
{
	for (bool threshold : {false, true}) {
		EffectCanvas canvas(48, 40, 100);
		SoftScene(canvas);
		canvas.Set(20, 35, 0x40FFFFFFu);
		const std::vector<uint32_t> before = canvas.Pixels();
		SS_Soft effect(0.0f);
		effect.fThreshold = threshold;
		canvas.Draw(effect);
		EXPECT_EQ(canvas.Pixels(), before) << threshold;
	}
}

TEST(SoftEdge, TheBlurScalesWithTheDocumentHeightAndTheDrawScale)
{
	// Stored radius 0.02: 2 pixels at height 100, 4 at height 200, 2 again at 200 and scale 0.5.
	struct Case {
		int32_t documentHeight;
		float scale;
		float sigma;
	};
	for (const Case c : {Case {100, 1.0f, 2.0f}, Case {200, 1.0f, 4.0f}, Case {200, 0.5f, 2.0f}}) {
		EffectCanvas canvas(48, 40, c.documentHeight);
		SoftScene(canvas);
		EffectCanvas expected(48, 40, c.documentHeight);
		SoftScene(expected);
		expected.image.Buffer()->GaussianBlurAlpha(c.sigma);
		SS_Soft effect(0.02f);
		canvas.Draw(effect, true, c.scale);
		EXPECT_EQ(canvas.Pixels(), expected.Pixels()) << c.documentHeight << " " << c.scale;
		// Colour stays; only alpha spreads.
		EXPECT_EQ(canvas.Rgb(8, 8), 0xC80A14u);
	}
}

TEST(SoftEdge, HardeningDropsSliversAndKeepsACrispEdge)
{
	EffectCanvas canvas(48, 40, 100);
	SoftScene(canvas);
	SS_Soft effect(0.02f);
	effect.fThreshold = true;
	canvas.Draw(effect);
	for (int32_t y = 8; y <= 31; y++)
		EXPECT_EQ(canvas.Alpha(40, y), 0) << y;
	EXPECT_EQ(canvas.Alpha(20, 20), 255);
	// The corner is rounded off, the edges stay where they were.
	EXPECT_EQ(canvas.Alpha(8, 8), 0);
	EXPECT_EQ(canvas.Alpha(8, 20), 255);
	EXPECT_EQ(canvas.Alpha(6, 20), 0);
}

TEST(SoftEdge, StyleSettersFillTheFreeSlots)
{
	K_Style style(0);
	style.SetSoftEdge(0.01f);
	auto* first = dynamic_cast<SS_Soft*>(style.FillEffect());
	ASSERT_NE(first, nullptr);
	EXPECT_FLOAT_EQ(first->fBlurRadius.GetValue(0), 0.01f);
	EXPECT_EQ(style.FillEffect2(), nullptr);
	style.SetSoftEdge(0.02f);
	auto* second = dynamic_cast<SS_Soft*>(style.FillEffect2());
	ASSERT_NE(second, nullptr);
	EXPECT_FLOAT_EQ(second->fBlurRadius.GetValue(0), 0.02f);
	// Both taken: nothing changes.
	style.SetSoftEdge(0.03f);
	EXPECT_EQ(style.FillEffect(), first);
	EXPECT_EQ(style.FillEffect2(), second);
	EXPECT_EQ(style.LineEffect(), nullptr);

	style.SetStrokeSoftEdge(0.04f);
	auto* line = dynamic_cast<SS_Soft*>(style.LineEffect());
	ASSERT_NE(line, nullptr);
	style.SetStrokeSoftEdge(0.05f);
	ASSERT_NE(dynamic_cast<SS_Soft*>(style.LineEffect()), nullptr);
	EXPECT_FLOAT_EQ(static_cast<SS_Soft*>(style.LineEffect())->fBlurRadius.GetValue(0), 0.05f);
}

} // namespace
