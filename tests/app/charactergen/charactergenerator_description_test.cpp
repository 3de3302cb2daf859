#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "charactergen/charactergenerator.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_rand15.h"
#include "vd_widgets/controls/vd_slider.h"

namespace {

void DescTestExpectColor(rgb_color color, int r, int g, int b, int a)
{
	EXPECT_EQ(color.r, r);
	EXPECT_EQ(color.g, g);
	EXPECT_EQ(color.b, b);
	EXPECT_EQ(color.a, a);
}

bool DescTestSameColor(rgb_color x, rgb_color y)
{
	return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

}  // namespace

TEST(CharacterDescription, NewDescriptionIsBoySpiky)
{
	CharacterGenerator gen;
	EXPECT_STREQ(gen.Name.Buffer(), "Boy");
	EXPECT_EQ(gen.CharacterType, 2);
	EXPECT_FLOAT_EQ(gen.Scale.value, 1.0f);
	EXPECT_FLOAT_EQ(gen.HeadHeight.value, 0.2f);
	EXPECT_FLOAT_EQ(gen.TorsoHeight.value, 0.314f);
	EXPECT_FLOAT_EQ(gen.LegLength.value, 0.423f);
	EXPECT_FLOAT_EQ(gen.ArmLength.value, 0.359f);
	EXPECT_FLOAT_EQ(gen.ShoulderWidth.value, 0.173f);
	EXPECT_FLOAT_EQ(gen.BellyWidth.value, 0.169f);
	EXPECT_FLOAT_EQ(gen.HipWidth.value, 0.125f);
	EXPECT_FLOAT_EQ(gen.FootLength.value, 0.145f);
	EXPECT_FLOAT_EQ(gen.HandLength.value, 0.114f);
	EXPECT_EQ(gen.PantsType, 2);
	EXPECT_EQ(gen.ShirtType, 1);
	EXPECT_FLOAT_EQ(gen.ArmMuscles.value, 1.06f);
	EXPECT_FLOAT_EQ(gen.LegMuscles.value, 0.888f);
	EXPECT_FLOAT_EQ(gen.NeckWidth.value, 0.099f);
	EXPECT_FLOAT_EQ(gen.EyeSpacing.value, 0.308f);
	EXPECT_FLOAT_EQ(gen.StepsPerSecond.value, 2.5f);
	EXPECT_FLOAT_EQ(gen.TorsoBend.value, 0.25f);
	DescTestExpectColor(gen.SkinColor, 243, 200, 168, 255);
	DescTestExpectColor(gen.HairColor, 116, 74, 66, 255);
	DescTestExpectColor(gen.PantsColor, 77, 95, 115, 255);
	DescTestExpectColor(gen.ShirtColor, 226, 117, 0, 255);
	DescTestExpectColor(gen.LineColor, 0, 0, 0, 255);
	EXPECT_FLOAT_EQ(gen.LineWidth, 1.0f);
	EXPECT_FALSE(gen.RandomizeLineWidth);
	EXPECT_TRUE(gen.ScaleCompensation);
	EXPECT_EQ(gen.HandDoc, nullptr);
	EXPECT_EQ(gen.ActionDoc, nullptr);
	EXPECT_FLOAT_EQ(gen.EyeSpacing.min, 0.05f);
	EXPECT_FLOAT_EQ(gen.EyeSpacing.max, 0.601f);
}

TEST(CharacterDescription, WriteGivesEveryKeyInItsForm)
{
	CharacterGenerator gen;
	VD_Message message;
	gen.WriteDescription(message);
	ASSERT_EQ(message.CountKeys(), 53);
	EXPECT_STREQ(message.GetKeyName(0), "CharacterType");
	EXPECT_STREQ(message.GetKeyName(52), "Name");
	EXPECT_STREQ(message.GetString("HeadHeight").Buffer(), "0.200000");
	EXPECT_STREQ(message.GetString("SkinColor").Buffer(), "243 200 168 255");
	EXPECT_STREQ(message.GetString("RandomizeLineWidth").Buffer(), "FALSE");
	EXPECT_STREQ(message.GetString("ScaleCompensation").Buffer(), "TRUE");
	EXPECT_STREQ(message.GetString("CharacterType").Buffer(), "2");
	EXPECT_STREQ(message.GetString("Name").Buffer(), "Boy");
	for (const char* key :
	    {"HandDoc", "FeetDoc", "HeadDoc", "MouthDoc", "EyesDoc", "NoseDoc", "HeadPropDoc"}) {
		ASSERT_TRUE(message.HasKey(key)) << key;
		EXPECT_STREQ(message.GetString(key).Buffer(), "") << key;
	}
	// Writing again replaces rather than appends.
	gen.WriteDescription(message);
	EXPECT_EQ(message.CountKeys(), 53);
}

TEST(CharacterDescription, WrittenDescriptionReadsBackEqual)
{
	CharacterGenerator source;
	source.ApplyStockPreset(CharacterGenerator::kPresetCreature);
	source.Name.Set("Gloop");
	source.RandomizeLineWidth = true;
	VD_Message message;
	source.WriteDescription(message);
	CharacterGenerator target;
	target.ReadDescription(message);
	EXPECT_EQ(target.CharacterType, 4);
	EXPECT_STREQ(target.Name.Buffer(), "Gloop");
	EXPECT_TRUE(target.RandomizeLineWidth);
	EXPECT_FLOAT_EQ(target.FacialVerticalCorrection.value, -0.137f);
	EXPECT_TRUE(DescTestSameColor(target.SkinColor, source.SkinColor));
	EXPECT_EQ(target.PantsType, 0);
}

TEST(CharacterDescription, ReadingOneKeyChangesThatKeyAlone)
{
	CharacterGenerator gen;
	VD_Message before;
	gen.WriteDescription(before);
	VD_Message message;
	message.Set("Scale", "0.5");
	gen.ReadDescription(message);
	EXPECT_FLOAT_EQ(gen.Scale.value, 0.5f);
	VD_Message after;
	gen.WriteDescription(after);
	for (int32_t i = 0; i < before.CountKeys(); i++) {
		const char* key = before.GetKeyName(i);
		if (std::string(key) == "Scale")
			continue;
		EXPECT_STREQ(before.GetString(key).Buffer(), after.GetString(key).Buffer()) << key;
	}
}

TEST(CharacterDescription, BooleansReadTrueOnlyForTrueOrOne)
{
	const struct {
		const char* text;
		bool expected;
	} cases[] = {{"True", true}, {"1", true}, {"TRUE", true}, {"yes", false}, {"0", false}};
	for (const auto& c : cases) {
		CharacterGenerator gen;
		VD_Message message;
		message.Set("RandomizeLineWidth", c.text);
		gen.ReadDescription(message);
		EXPECT_EQ(gen.RandomizeLineWidth, c.expected) << c.text;
	}
}

// Stored files are outside input: a number out of range or not a number must not reach the keys.
TEST(CharacterDescription, ReadingClampsRangesAndRefusesNonFiniteNumbers)
{
	const struct {
		const char* key;
		const char* text;
		float expected;
	} cases[] = {
	    {"StepDistance", "2", 0.75f},
	    {"StepsPerSecond", "0", 0.5f},
	    {"Scale", "0", 0.3f},
	    {"Scale", "-1", 0.3f},
	    {"StepDistance", "nan", 0.5f},
	    {"StepsPerSecond", "inf", 2.5f},
	    {"HipWidth", "garbage", 0.125f},
	    {"NeckWidth", "0.7", 0.5f},
	};
	for (const auto& c : cases) {
		CharacterGenerator gen;
		VD_Message message;
		message.Set(c.key, c.text);
		gen.ReadDescription(message);
		VD_Message written;
		gen.WriteDescription(written);
		const float value = written.GetFloat(c.key);
		EXPECT_TRUE(std::isfinite(value)) << c.key << " " << c.text;
		EXPECT_FLOAT_EQ(value, c.expected) << c.key << " " << c.text;
	}
	CharacterGenerator gen;
	VD_Message message;
	message.Set("LineWidth", "nan");
	gen.ReadDescription(message);
	EXPECT_FLOAT_EQ(gen.LineWidth, 1.0f);
}

TEST(CharacterDescription, StockPresetsAreAppliedAsGiven)
{
	CharacterGenerator gen;
	gen.ApplyMannequinPreset();
	EXPECT_FLOAT_EQ(gen.NeckWidth.value, 1.0f);
	EXPECT_EQ(gen.CharacterType, 5);
	EXPECT_STREQ(gen.Name.Buffer(), "Mannequin");
	gen.ApplyStockPreset(CharacterGenerator::kPresetCreature);
	EXPECT_STREQ(gen.Name.Buffer(), "Creature");
	// A code that names no stock preset changes nothing.
	gen.LineColor = {9, 9, 9, 255};
	gen.ApplyStockPreset(9814);
	EXPECT_STREQ(gen.Name.Buffer(), "Creature");
	EXPECT_EQ(gen.LineColor.r, 9);
	EXPECT_FLOAT_EQ(gen.Scale.value, 0.834f);
	DescTestExpectColor(gen.SkinColor, 122, 159, 97, 255);
	// The Mannequin's stock code applies the Mannequin.
	gen.ApplyStockPreset(CharacterGenerator::kPresetMannequin);
	EXPECT_STREQ(gen.Name.Buffer(), "Mannequin");
	EXPECT_EQ(gen.CharacterType, CharacterGenerator::kMannequin);
	EXPECT_EQ(gen.LineColor.r, 0);
	EXPECT_FLOAT_EQ(gen.NeckWidth.value, 1.0f);
}

TEST(CharacterDescription, MannequinKeepsColoursAndClothingTypes)
{
	CharacterGenerator gen;
	gen.HairColor = {1, 2, 3, 255};
	gen.PantsColor = {4, 5, 6, 255};
	gen.ShirtColor = {7, 8, 9, 255};
	gen.PantsType = 0;
	gen.ShirtType = 2;
	gen.ApplyMannequinPreset();
	DescTestExpectColor(gen.HairColor, 1, 2, 3, 255);
	DescTestExpectColor(gen.PantsColor, 4, 5, 6, 255);
	DescTestExpectColor(gen.ShirtColor, 7, 8, 9, 255);
	DescTestExpectColor(gen.SkinColor, 203, 223, 233, 255);
	EXPECT_EQ(gen.PantsType, 0);
	EXPECT_EQ(gen.ShirtType, 2);
}

TEST(CharacterDescription, RandomizedValuesStayInTheMiddleOfTheirRanges)
{
	for (const uint32_t seed : {1u, 7u, 12345u, 999u}) {
		SeedRand15(seed);
		CharacterGenerator gen;
		gen.ApplyStockPreset(CharacterGenerator::kPresetCreature);
		gen.Randomize();
		const RangedValue* drawn[] = {&gen.HeadHeight, &gen.TorsoHeight, &gen.LegLength,
		    &gen.ShoulderWidth, &gen.HipWidth, &gen.FootLength, &gen.HandLength, &gen.LegWidth,
		    &gen.ArmMuscles, &gen.LegMuscles, &gen.FacialVerticalCorrection, &gen.TopHeadScale,
		    &gen.BottomHeadScale, &gen.MouthSize, &gen.MouthHeight, &gen.EyeSize, &gen.EyeHeight,
		    &gen.EyeSpacing, &gen.NoseSize, &gen.StepDistance, &gen.StepHeight, &gen.ArmSwing,
		    &gen.TorsoBend};
		for (const RangedValue* v : drawn) {
			const float r = v->max - v->min;
			EXPECT_GE(v->value, v->min + 0.325f * r - 1e-5f);
			EXPECT_LE(v->value, v->min + 0.675f * r + 1e-5f);
		}
		EXPECT_FLOAT_EQ(gen.MiddleHeadScale.value,
		    (gen.TopHeadScale.value + gen.BottomHeadScale.value) * 0.5f);
		// The arm cap may lower the arm, never raise it above the drawn band.
		EXPECT_LE(gen.ArmLength.value,
		    gen.ArmLength.min + 0.675f * (gen.ArmLength.max - gen.ArmLength.min) + 1e-5f);
		EXPECT_GE(gen.ArmLength.value, gen.ArmLength.min);
		// Widths obey the constraints afterwards.
		EXPECT_GE(gen.BellyWidth.value + 1e-6f, gen.LegWidth.value + gen.HipWidth.value);
		// Values not drawn stay.
		EXPECT_FLOAT_EQ(gen.Scale.value, 0.834f);
		EXPECT_FLOAT_EQ(gen.StepsPerSecond.value, 3.5f);
		EXPECT_FLOAT_EQ(gen.NoseHeight.value, 0.409f);
		EXPECT_TRUE(gen.PantsType == 1 || gen.PantsType == 2);
		EXPECT_TRUE(gen.ShirtType == 1 || gen.ShirtType == 2);
	}
}

TEST(CharacterDescription, RandomizeKeepsMannequinSkinAndConstraintsLeaveItAlone)
{
	SeedRand15(42);
	CharacterGenerator gen;
	gen.ApplyMannequinPreset();
	gen.ArmWidth.value = 0.15f;
	gen.BellyWidth.value = 0.079f;
	gen.ConstrainWidths();
	EXPECT_FLOAT_EQ(gen.ArmWidth.value, 0.15f);
	EXPECT_FLOAT_EQ(gen.BellyWidth.value, 0.079f);
	const rgb_color hair = gen.HairColor;
	bool hairChanged = false;
	for (int i = 0; i < 5; i++) {
		gen.Randomize();
		DescTestExpectColor(gen.SkinColor, 203, 223, 233, 255);
		hairChanged = hairChanged || !DescTestSameColor(gen.HairColor, hair);
	}
	EXPECT_TRUE(hairChanged);
}

TEST(CharacterDescription, ConstrainWidthsCapsArmAndWidensBelly)
{
	CharacterGenerator gen;
	gen.ShoulderWidth.value = gen.ShoulderWidth.min;
	gen.ArmWidth.value = 0.1f;
	gen.LegWidth.value = 0.1f;
	gen.HipWidth.value = 0.2f;
	gen.BellyWidth.value = 0.1f;
	gen.ConstrainWidths();
	EXPECT_FLOAT_EQ(gen.ArmWidth.value, 0.125f * 0.15f);
	EXPECT_FLOAT_EQ(gen.BellyWidth.value, 0.3f);
}

TEST(CharacterDescription, SliderRangeAndRounding)
{
	CharacterGenerator gen;
	int32_t low = 0;
	int32_t high = 0;
	RangedValueSliderRange(gen.EyeSpacing, low, high);
	EXPECT_EQ(low, 50);
	EXPECT_EQ(high, 601);
	EXPECT_EQ(RoundHalfAwayFromZero(0.3084f * 1000.0f), 308);
	EXPECT_EQ(RoundHalfAwayFromZero(-250.0f), -250);
	EXPECT_EQ(RoundHalfAwayFromZero(-0.5f), -1);
	EXPECT_EQ(RoundHalfAwayFromZero(2.5f), 3);
}

TEST(CharacterDescription, EyeSpacingSliderRunsInThousandths)
{
	CharacterGenerator gen;
	std::unique_ptr<VD_Slider> slider = MakeRangedValueSlider(gen.EyeSpacing);
	EXPECT_EQ(slider->Minimum(), 50);
	EXPECT_EQ(slider->Maximum(), 601);
	EXPECT_EQ(slider->Value(), 50);
	EXPECT_EQ(slider->Message(), 9801);
	SetSliderFromValue(0.3084f, slider.get());
	EXPECT_EQ(slider->Value(), 308);
	EXPECT_FLOAT_EQ(ValueFromSlider(slider.get()), 0.308f);
	std::unique_ptr<VD_Slider> facial = MakeRangedValueSlider(gen.FacialVerticalCorrection);
	EXPECT_EQ(facial->Minimum(), -250);
	EXPECT_EQ(facial->Maximum(), 250);
	EXPECT_EQ(facial->Value(), 1);
}
