#include "lib_kovo/styles/k_style.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib_kovo/geometry_test_util.h"
#include "lib_kovo/geometry/brush.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "lib_kovo/shapeeffects/ss_gradient2.h"
#include "lib_kovo/shapeeffects/ss_halo.h"
#include "lib_kovo/shapeeffects/ss_soft.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_memstream.h"

namespace {

// A stand-in effect kind: one number stored in both file forms.
class TestEffect : public K_ShapeStyle {
public:
	explicit TestEffect(int32_t type)
	    : fType(type)
	{
	}
	K_ShapeStyle* Clone() const override { return new TestEffect(*this); }
	int32_t StyleType() const override { return fType; }
	bool ReadJSON(VD_JSONDocReader& reader, const K_EffectContext&) override
	{
		return reader.GetFloat("amount", fAmount, true);
	}
	bool ReadLegacy(VD_IoStream& stream, const K_EffectContext&) override
	{
		return stream.ReadFloat(fAmount);
	}
	void WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext&) const override
	{
		writer.StartObject();
		writer.Float("amount", fAmount);
		writer.EndObject();
	}
	void WriteLegacy(VD_IoStream& stream, const K_EffectContext&) const override
	{
		stream.WriteFloat(fAmount);
	}
	void SetCurFrame(int32_t frame, bool) override { fFrame = frame; }
	bool IsPositionDependent() const override { return fType == 9; }

	int32_t fType;
	float fAmount = 0.5f;
	int32_t fFrame = -1;
};

// Registers test kinds for type ids 2 (soft edge), 9 (gradient) and 4 (halo) while alive.
class KStyleEffects : public ::testing::Test {
protected:
	void SetUp() override
	{
		SetShapeEffectCreator(2, [] { return static_cast<K_ShapeStyle*>(new TestEffect(2)); });
		SetShapeEffectCreator(4, [] { return static_cast<K_ShapeStyle*>(new TestEffect(4)); });
		SetShapeEffectCreator(9, [] { return static_cast<K_ShapeStyle*>(new TestEffect(9)); });
	}
	void TearDown() override
	{
		// Built-in kinds: their own makers come back.
		SetShapeEffectCreator(2, [] { return static_cast<K_ShapeStyle*>(new SS_Soft()); });
		SetShapeEffectCreator(4, [] { return static_cast<K_ShapeStyle*>(new SS_Halo()); });
		SetShapeEffectCreator(9, [] { return static_cast<K_ShapeStyle*>(new SS_Gradient2()); });
	}

	static std::unique_ptr<K_ShapeStyle> Effect(int32_t type, float amount)
	{
		auto effect = std::make_unique<TestEffect>(type);
		effect->fAmount = amount;
		return effect;
	}
	static float Amount(const K_ShapeStyle* effect)
	{
		return static_cast<const TestEffect*>(effect)->fAmount;
	}
};

K_Style MakeStyle()
{
	K_Style style(0);
	style.fName.Set("Skin");
	style.fDefineFillCol = false;
	style.fFillCol.SetValue(0, VD_ColorVector(0.2f, 0.4f, 0.6f, 1.0f));
	style.fFillCol.SetValue(10, VD_ColorVector(1.0f, 0.0f, 0.0f, 0.5f));
	style.fLineWidth = 0.125f;
	style.fLineCol.SetValue(0, VD_ColorVector(0.0f, 1.0f, 0.0f, 1.0f));
	style.fLineCaps = 0;
	style.fBrushName.Set("Brush5_dry");
	style.fBrushAlign = true;
	style.fBrushJitter = 1.25f;
	style.fBrushSpacing = 0.5f;
	style.fBrushAngleDrift = 0.75f;
	style.fBrushRandomize = false;
	style.fBrushTint = false;
	style.fBrushRandomOrder = false;
	style.fBrushMergedAlpha = true;
	return style;
}

void ExpectSameColor(const rgb_color& expected, const rgb_color& read)
{
	EXPECT_EQ(expected.r, read.r);
	EXPECT_EQ(expected.g, read.g);
	EXPECT_EQ(expected.b, read.b);
	EXPECT_EQ(expected.a, read.a);
}

void ExpectSameProperties(const K_Style& expected, const K_Style& read)
{
	ExpectSameColor(expected.fFillCol.CurRGB(), read.fFillCol.CurRGB());
	ExpectSameColor(expected.fLineCol.CurRGB(), read.fLineCol.CurRGB());
	EXPECT_EQ(expected.fDefineFillCol, read.fDefineFillCol);
	EXPECT_FLOAT_EQ(expected.fLineWidth, read.fLineWidth);
	EXPECT_EQ(expected.fBrushName, read.fBrushName);
	EXPECT_FLOAT_EQ(expected.fBrushJitter, read.fBrushJitter);
	EXPECT_EQ(expected.fBrushRandomOrder, read.fBrushRandomOrder);
	EXPECT_TRUE(expected.ArePropertiesEqual(read));
	EXPECT_EQ(expected.fName, read.fName);
	EXPECT_EQ(expected.fUUID, read.fUUID);
	EXPECT_EQ(expected.fFillCol.CountKeys(), read.fFillCol.CountKeys());
	EXPECT_FLOAT_EQ(0.5f, read.fFillCol.GetValue(10).a);
	EXPECT_FLOAT_EQ(expected.fBrushAngleDrift, read.fBrushAngleDrift);
	EXPECT_EQ(expected.fBrushMergedAlpha, read.fBrushMergedAlpha);
}

TEST(KStyle, NewStyleHasTheApplicationDefaultsKeyedAtItsFrame)
{
	K_Style style(24);
	EXPECT_EQ(1, style.fFillCol.CountKeys());
	EXPECT_EQ(1, style.fLineCol.CountKeys());
	EXPECT_EQ(24, style.fFillCol.GetKeyWhen(0));
	EXPECT_EQ(24, style.fLineCol.GetKeyWhen(0));
	const rgb_color fill = style.fFillCol.CurRGB();
	const rgb_color line = style.fLineCol.CurRGB();
	EXPECT_EQ(255, fill.r);
	EXPECT_EQ(255, fill.a);
	EXPECT_EQ(0, line.r);
	EXPECT_EQ(255, line.a);
	EXPECT_NEAR(4.0f / 720.0f, style.fLineWidth, 1e-7f);
	EXPECT_TRUE(style.fDefineFillCol && style.fDefineLineCol && style.fDefineLineWidth);
	EXPECT_EQ(36, style.fUUID.Length());
	EXPECT_TRUE(style.fName.IsEmpty());
	EXPECT_EQ(nullptr, style.FillEffect());
	EXPECT_NE(K_Style(0).fUUID, style.fUUID);
}

TEST(KStyle, ComparisonCountsKeysButNotNamesOrKeyFrames)
{
	K_Style a(0);
	K_Style b(0);
	a.fName.Set("one");
	b.fName.Set("two");
	EXPECT_TRUE(a.ArePropertiesEqual(b));

	b.fFillCol.SetValue(5, b.fFillCol.GetValue(0));
	EXPECT_FALSE(a.ArePropertiesEqual(b)) << "an extra key";
	a.fFillCol.SetValue(7, a.fFillCol.GetValue(0));
	EXPECT_TRUE(a.ArePropertiesEqual(b)) << "same key count, same current colour";

	K_Style c(0);
	c.fLineWidth += 5e-7f;
	EXPECT_TRUE(K_Style(0).ArePropertiesEqual(c));
	c.fLineWidth += 1e-5f;
	EXPECT_FALSE(K_Style(0).ArePropertiesEqual(c));

	K_Style d(0);
	d.fLineCaps = 0;
	EXPECT_FALSE(K_Style(0).ArePropertiesEqual(d));
}

TEST(KStyle, BrushSettingsCountOnlyWithABrushName)
{
	K_Style a(0);
	K_Style b(0);
	b.fBrushJitter = 1.0f;
	b.fBrushTint = false;
	EXPECT_TRUE(a.ArePropertiesEqual(b));
	a.fBrushName.Set("Pencil");
	b.fBrushName.Set("Pencil");
	EXPECT_FALSE(a.ArePropertiesEqual(b));
	b.fBrushJitter = a.fBrushJitter;
	b.fBrushTint = a.fBrushTint;
	EXPECT_TRUE(a.ArePropertiesEqual(b));
	b.fBrushName.Set("Pen");
	EXPECT_FALSE(a.ArePropertiesEqual(b));
}

TEST(KStyleBrush, AReloadOfTheBrushListNeverFreesTheBrushAStyleHolds)
{
	auto brush = std::make_unique<Brush>();
	(void)brush->Load("/nonexistent-kovo-folder/Chalk");
	std::weak_ptr<Brush> watch = AddLoadedBrush(std::move(brush));
	K_Style style(0);
	style.fBrushName.Set("Chalk");
	style.LoadBrush(false);
	ASSERT_NE(style.CachedBrush(), nullptr);

	// The scripts reload: the list empties while the style (a render's copy) still draws.
	ClearLoadedBrushes();
	EXPECT_EQ(CountLoadedBrushes(), 0);
	EXPECT_EQ(FindBrushByName("Chalk"), nullptr);
	ASSERT_FALSE(watch.expired());
	EXPECT_STREQ(style.CachedBrush()->Name(), "Chalk");
	EXPECT_NE(style.BrushTipImage(), nullptr);
	// The last holder lets go, and the brush goes with it.
	style.ForgetBrush();
	EXPECT_TRUE(watch.expired());
}

TEST(KStyleBrush, LoadBrushCachesTheNamedBrush)
{
	auto brush = std::make_unique<Brush>();
	(void)brush->Load("/nonexistent-kovo-folder/Chalk");
	brush->fIsColor = true;
	const std::shared_ptr<Brush> loaded = AddLoadedBrush(std::move(brush));
	ASSERT_STREQ("Chalk", loaded->Name());

	K_Style style(0);
	style.LoadBrush(false);
	EXPECT_EQ(nullptr, style.CachedBrush()) << "no brush named";
	style.fBrushName.Set("Missing");
	style.LoadBrush(false);
	EXPECT_EQ(nullptr, style.CachedBrush());
	EXPECT_FALSE(style.fBrushIsColor);

	style.fBrushName.Set("Chalk");
	style.LoadBrush(false);
	EXPECT_EQ(loaded.get(), style.CachedBrush());
	EXPECT_NE(nullptr, style.BrushTipImage());
	EXPECT_NE(nullptr, style.BrushSecondImage());
	EXPECT_TRUE(style.fBrushIsColor);
	EXPECT_EQ(nullptr, style.BrushTexture());

	// Copies and reads start without the cache.
	K_Style copy(style);
	EXPECT_EQ(nullptr, copy.CachedBrush());
	EXPECT_FALSE(copy.fBrushIsColor);
	style.ForgetBrush();
	EXPECT_EQ(nullptr, style.BrushTipImage());
	ClearLoadedBrushes();
}

TEST_F(KStyleEffects, CopyClonesEffectsAndEffectsAreNotCompared)
{
	K_Style style = MakeStyle();
	style.SetFillEffect(Effect(2, 0.25f));
	style.SetLineEffect(Effect(4, 0.75f));
	K_Style copy(style);
	ExpectSameProperties(style, copy);
	ASSERT_NE(nullptr, copy.FillEffect());
	EXPECT_NE(style.FillEffect(), copy.FillEffect());
	EXPECT_FLOAT_EQ(0.25f, Amount(copy.FillEffect()));
	EXPECT_EQ(nullptr, copy.FillEffect2());
	EXPECT_FLOAT_EQ(0.75f, Amount(copy.LineEffect()));

	K_Style plain(0);
	plain = MakeStyle();
	EXPECT_TRUE(plain.ArePropertiesEqual(style));
	K_Style& same = plain;
	plain = same;
	EXPECT_STREQ("Skin", plain.fName.Buffer());
}

TEST_F(KStyleEffects, SetCurFrameReachesColoursAndEffects)
{
	K_Style style = MakeStyle();
	style.SetFillEffect2(Effect(2, 0.1f));
	style.SetCurFrame(10);
	EXPECT_EQ(128, style.fFillCol.CurRGB().a);
	EXPECT_EQ(10, static_cast<const TestEffect*>(style.FillEffect2())->fFrame);
}

TEST_F(KStyleEffects, JsonRoundTripWithEffects)
{
	K_Style style = MakeStyle();
	style.SetFillEffect(Effect(9, 0.25f));
	style.SetFillEffect2(Effect(2, 0.5f));
	style.SetLineEffect(Effect(4, 0.75f));
	const std::string text = JsonText(
	    [&](VD_JSONDocWriter& w) { style.WriteJSON(w, false, false, K_EffectContext()); });
	EXPECT_EQ(0u, text.find("{\"type\":\"Style\",\"name\":\"Skin\",\"uuid\":"));
	EXPECT_NE(std::string::npos, text.find("\"fill_style_id\":9,\"fill_style\":{\"amount\":0.25}"));

	VD_JSONDocReader reader;
	JsonRoundTrip(
	    [&](VD_JSONDocWriter& w) { style.WriteJSON(w, false, false, K_EffectContext()); }, reader);
	K_Style read(0);
	ASSERT_TRUE(read.ReadJSON(reader, false, false, K_EffectContext()));
	ExpectSameProperties(style, read);
	ASSERT_NE(nullptr, read.FillEffect());
	EXPECT_EQ(9, read.FillEffect()->StyleType());
	EXPECT_FLOAT_EQ(0.25f, Amount(read.FillEffect()));
	EXPECT_FLOAT_EQ(0.5f, Amount(read.FillEffect2()));
	EXPECT_FLOAT_EQ(0.75f, Amount(read.LineEffect()));
}

TEST_F(KStyleEffects, LeftOutGroupsAreNeitherWrittenNorTouched)
{
	K_Style style = MakeStyle();
	style.SetFillEffect(Effect(2, 0.25f));
	style.SetLineEffect(Effect(4, 0.75f));
	const std::string text = JsonText(
	    [&](VD_JSONDocWriter& w) { style.WriteJSON(w, false, true, K_EffectContext()); });
	for (const char* key : {"line_width", "line_color", "line_caps", "brush_", "line_style"})
		EXPECT_EQ(std::string::npos, text.find(key)) << key;
	EXPECT_NE(std::string::npos, text.find("fill_style"));

	K_Style target(0);
	target.fLineWidth = 3.0f;
	target.fLineCaps = 0;
	target.fBrushName.Set("Keep");
	target.SetLineEffect(Effect(2, 0.9f));
	VD_JSONDocReader reader;
	JsonRoundTrip(
	    [&](VD_JSONDocWriter& w) { style.WriteJSON(w, false, true, K_EffectContext()); }, reader);
	ASSERT_TRUE(target.ReadJSON(reader, false, true, K_EffectContext()));
	EXPECT_FLOAT_EQ(3.0f, target.fLineWidth);
	EXPECT_EQ(0, target.fLineCaps);
	EXPECT_STREQ("Keep", target.fBrushName.Buffer());
	ASSERT_NE(nullptr, target.LineEffect());
	EXPECT_FLOAT_EQ(0.9f, Amount(target.LineEffect()));
	EXPECT_FALSE(target.fDefineFillCol);
	EXPECT_FLOAT_EQ(0.25f, Amount(target.FillEffect()));
}

TEST_F(KStyleEffects, CopyFromLeavesTheFillGroup)
{
	K_Style source = MakeStyle();
	source.SetFillEffect(Effect(9, 0.1f));
	source.SetLineEffect(Effect(4, 0.2f));
	K_Style target(0);
	target.SetFillEffect2(Effect(2, 0.3f));
	const rgb_color fillBefore = target.fFillCol.CurRGB();
	target.CopyFrom(source, true, false, K_EffectContext());
	EXPECT_EQ(fillBefore.r, target.fFillCol.CurRGB().r);
	EXPECT_TRUE(target.fDefineFillCol);
	EXPECT_EQ(nullptr, target.FillEffect());
	ASSERT_NE(nullptr, target.FillEffect2());
	EXPECT_FLOAT_EQ(0.3f, Amount(target.FillEffect2()));
	EXPECT_FLOAT_EQ(0.125f, target.fLineWidth);
	EXPECT_STREQ("Brush5_dry", target.fBrushName.Buffer());
	ASSERT_NE(nullptr, target.LineEffect());
	EXPECT_FLOAT_EQ(0.2f, Amount(target.LineEffect()));
}

TEST_F(KStyleEffects, UnknownOrNegativeEffectIdsInJson)
{
	struct Case {
		const char* text;
		bool ok;
	};
	const Case cases[] = {
	    {"{\"name\":\"a\",\"line_width\":0.5,\"fill_style_id\":14,\"fill_style\":{}}", false},
	    {"{\"name\":\"a\",\"line_width\":0.5,\"fill_style_id\":1000,\"fill_style\":{}}", false},
	    {"{\"name\":\"a\",\"line_width\":0.5,\"fill_style_id\":-1}", true},
	    {"{\"name\":\"a\",\"line_width\":0.5,\"line_style_id\":14,\"line_style\":{}}", false},
	};
	for (const Case& c : cases) {
		VD_JSONDocReader reader;
		ASSERT_TRUE(reader.Parse(c.text, std::strlen(c.text)));
		K_Style read(0);
		bool ok = false;
		try {
			ok = read.ReadJSON(reader, false, false, K_EffectContext());
		} catch (const VD_JSONReader::MissingParameter&) {
			ok = false;
		}
		EXPECT_EQ(c.ok, ok) << c.text;
		// What came before the effects stays read.
		EXPECT_STREQ("a", read.fName.Buffer()) << c.text;
		EXPECT_FLOAT_EQ(0.5f, read.fLineWidth) << c.text;
		EXPECT_EQ(nullptr, read.FillEffect()) << c.text;
	}
}

TEST_F(KStyleEffects, LegacyRoundTripAtEveryWrittenVersion)
{
	for (int32_t version : {56, 46}) {
		K_Style style = MakeStyle();
		style.SetFillEffect2(Effect(2, 0.5f));
		LegacyText text(version);
		style.WriteLegacy(text.Writer(), K_EffectContext());
		K_Style read(0);
		ASSERT_TRUE(read.ReadLegacy(text.Reader(), K_EffectContext())) << text.Text();
		EXPECT_EQ(nullptr, read.FillEffect());
		ASSERT_NE(nullptr, read.FillEffect2());
		EXPECT_FLOAT_EQ(0.5f, Amount(read.FillEffect2()));
		EXPECT_EQ(nullptr, read.LineEffect());
		EXPECT_TRUE(read.fBrushRandomOrder) << "not part of the text form";
		read.fBrushRandomOrder = style.fBrushRandomOrder;
		if (version == 56) {
			EXPECT_TRUE(style.ArePropertiesEqual(read));
			EXPECT_EQ(style.fUUID, read.fUUID);
		} else {
			EXPECT_NE(style.fUUID, read.fUUID) << "no uuid stored before 48";
			EXPECT_FLOAT_EQ(0.0f, read.fBrushAngleDrift);
			read.fBrushAngleDrift = style.fBrushAngleDrift;
			EXPECT_TRUE(style.ArePropertiesEqual(read));
		}
		EXPECT_EQ(2, read.fFillCol.CountKeys());
		EXPECT_FLOAT_EQ(0.5f, read.fFillCol.GetValue(10).a);
	}
}

TEST(KStyleLegacy, LayoutOfTheTextBlock)
{
	K_Style style(0);
	style.fName.Set("S");
	style.fUUID.Set("u");
	LegacyText text(56);
	style.WriteLegacy(text.Writer(), K_EffectContext());
	const std::string out = text.Text();
	EXPECT_EQ(0u, out.find("\"S\"\n\"u\"\n\ttrue\n")) << out;
	EXPECT_NE(std::string::npos, out.find("\n\t1\n\t\"\"\n\tfalse\n\t6.283185\n\t0.25\n")) << out;
	EXPECT_NE(std::string::npos, out.find("\t-1\n\t-1\n\t-1\n")) << out;
}

TEST(KStyleLegacy, BrushZeroAndFiveSwapAcrossVersion38)
{
	K_Style style(0);
	style.fBrushName.Set("Brush0_chalk");
	LegacyText old(30);
	style.WriteLegacy(old.Writer(), K_EffectContext());
	K_Style read(0);
	ASSERT_TRUE(read.ReadLegacy(old.Reader(), K_EffectContext())) << old.Text();
	EXPECT_STREQ("Brush5_chalk", read.fBrushName.Buffer());

	LegacyText v37(37);
	read.WriteLegacy(v37.Writer(), K_EffectContext());
	EXPECT_NE(std::string::npos, v37.Text().find("\"Brush0_chalk\"")) << v37.Text();
	LegacyText v56(56);
	read.WriteLegacy(v56.Writer(), K_EffectContext());
	EXPECT_NE(std::string::npos, v56.Text().find("\"Brush5_chalk\""));
}

TEST(KStyleLegacy, Version49HasNoDriftOrMergedAlphaLines)
{
	K_Style style(0);
	style.fLineCaps = 0;
	style.fBrushTint = false;
	style.fBrushAngleDrift = 0.5f;
	style.fBrushMergedAlpha = false;
	LegacyText text(49);
	style.WriteLegacy(text.Writer(), K_EffectContext());
	K_Style read(0);
	read.fBrushAngleDrift = 2.0f;
	ASSERT_TRUE(read.ReadLegacy(text.Reader(), K_EffectContext())) << text.Text();
	EXPECT_EQ(0, read.fLineCaps);
	EXPECT_FALSE(read.fBrushTint);
	EXPECT_FLOAT_EQ(0.0f, read.fBrushAngleDrift);
	EXPECT_TRUE(read.fBrushMergedAlpha);
}

TEST(KStyleLegacy, VersionsBeforeCapsAndTintFillThemIn)
{
	struct Case {
		int32_t version;
		int32_t caps;
	};
	for (const Case& c : {Case {26, 1}, Case {25, 0}, Case {16, 0}}) {
		LegacyText text(c.version);
		WriteOldStyleBlock(text.Writer(), c.version);
		K_Style read(0);
		ASSERT_TRUE(read.ReadLegacy(text.Reader(), K_EffectContext())) << c.version << "\n"
		                                                               << text.Text();
		EXPECT_STREQ("old", read.fName.Buffer());
		EXPECT_FLOAT_EQ(0.01f, read.fLineWidth);
		EXPECT_FALSE(read.fDefineLineCol);
		EXPECT_EQ(c.caps, read.fLineCaps) << c.version;
		EXPECT_STREQ("Brush5x", read.fBrushName.Buffer());
		EXPECT_FLOAT_EQ(2.5f, read.fBrushJitter);
		EXPECT_FALSE(read.fBrushRandomize);
		EXPECT_EQ(c.version < 17, read.fBrushTint) << c.version;
		EXPECT_TRUE(read.fBrushMergedAlpha);
	}
}

TEST(KStyleLegacy, UnknownEffectFailsTheRead)
{
	K_Style style(0);
	LegacyText text(56);
	style.WriteLegacy(text.Writer(), K_EffectContext());
	std::string stored = text.Text();
	const size_t slot = stored.rfind("\t-1\n\t-1\n\t-1\n");
	ASSERT_NE(std::string::npos, slot);
	stored.replace(slot, 4, "\t12\n\t\t0.5\n");
	K_Style read(0);
	EXPECT_FALSE(read.ReadLegacy(text.Reader(&stored), K_EffectContext()));
	EXPECT_EQ(nullptr, read.FillEffect());

	const std::string cut = text.Text().substr(0, text.Text().size() / 2);
	EXPECT_FALSE(read.ReadLegacy(text.Reader(&cut), K_EffectContext()));
}

} // namespace
