#include "charactergen/charactergenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_rand15.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_widgets/controls/vd_slider.h"

namespace {

constexpr rgb_color kCharGenSkinTable[13] = {{243, 200, 168, 255}, {229, 220, 177, 255},
    {226, 185, 143, 255}, {76, 48, 4, 255}, {223, 185, 151, 255}, {199, 122, 88, 255},
    {255, 224, 196, 255}, {187, 109, 74, 255}, {227, 194, 124, 255}, {187, 109, 74, 255},
    {102, 76, 50, 255}, {137, 103, 69, 255}, {170, 140, 102, 255}};

constexpr rgb_color kCharGenHairTable[12] = {{140, 134, 80, 255}, {214, 215, 129, 255},
    {157, 151, 103, 255}, {191, 183, 119, 255}, {128, 216, 238, 255}, {238, 237, 128, 255},
    {201, 201, 197, 255}, {43, 41, 35, 255}, {89, 79, 47, 255}, {244, 142, 221, 255},
    {100, 181, 87, 255}, {174, 94, 16, 255}};

rgb_color CharGenWithHue(rgb_color color, int32_t hue)
{
	hsv_color hsv = VD_ColorOps::Rgb2Hsv(color);
	hsv.h = static_cast<uint8_t>(hue);
	return VD_ColorOps::Hsv2Rgb(hsv);
}

const char* CharGenDocFileName(const KovoDoc* document)
{
	if (document == nullptr)
		return "";
	const char* path = document->Path();
	if (path == nullptr)
		return "";
	const char* slash = std::strrchr(path, '/');
	return slash != nullptr ? slash + 1 : path;
}

// A float of the stored form: the whole text must be a finite number.
bool CharGenParseFloat(const VD_Message& message, const char* key, float& out)
{
	VD_String text;
	if (!message.FindString(key, text))
		return false;
	float value = 0.0f;
	if (std::sscanf(text.Buffer(), "%f", &value) != 1 || !std::isfinite(value))
		return false;
	out = value;
	return true;
}

void CharGenReadRanged(const VD_Message& message, const char* key, RangedValue& ranged)
{
	float value = 0.0f;
	if (CharGenParseFloat(message, key, value))
		ranged.value = std::clamp(value, ranged.min, ranged.max);
}

void CharGenReadInt(const VD_Message& message, const char* key, int32_t& out)
{
	VD_String text;
	int value = 0;
	if (message.FindString(key, text) && std::sscanf(text.Buffer(), "%d", &value) == 1)
		out = value;
}

void CharGenSetFloat(VD_Message& message, const char* key, float value)
{
	char text[64];
	std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
	message.Set(key, text);
}

void CharGenSetInt(VD_Message& message, const char* key, int32_t value)
{
	char text[32];
	std::snprintf(text, sizeof(text), "%d", value);
	message.Set(key, text);
}

void CharGenSetColor(VD_Message& message, const char* key, rgb_color color)
{
	char text[64];
	std::snprintf(text, sizeof(text), "%d %d %d %d", color.r, color.g, color.b, color.a);
	message.Set(key, text);
}

}  // namespace

CharacterGenerator::CharacterGenerator()
{
	Name.Set(Localize("/CharacterWizard/Untitled=Untitled"));
	LineWidth = DefaultLineWidth();
	SkinColor = {203, 223, 233, 255};
	HairColor = {140, 134, 80, 255};
	LineColor = {0, 0, 0, 255};
	PantsType = 2;
	ShirtType = 2;
	RandomizeLineWidth = false;
	ScaleCompensation = true;
	fBoneIndex.fill(-1);
	fBone.fill(nullptr);
	ApplyStockPreset(kPresetBoySpiky);
}

CharacterGenerator::~CharacterGenerator() = default;

float CharacterGenerator::DefaultLineWidth()
{
	const float width = KovoModelState::Instance().charWizLineWidth;
	return std::isfinite(width) ? width : 1.0f;
}

void CharacterGenerator::ApplyStockPreset(int32_t code)
{
	if (code == kPresetMannequin) {
		ApplyMannequinPreset();
		return;
	}
	if (code != kPresetCreature && code != kPresetBoySpiky)
		return;
	LineColor = {0, 0, 0, 255};
	LineWidth = DefaultLineWidth();
	if (code == kPresetCreature) {
		Name.Set(Localize("/CharacterWizard/Creature=Creature"));
		CharacterType = 4;
		Scale.value = 0.834f;
		HeadHeight.value = 0.1f;
		TorsoHeight.value = 0.156f;
		LegLength.value = 0.329f;
		ArmLength.value = 0.247f;
		ShoulderWidth.value = 0.294f;
		BellyWidth.value = 0.376f;
		HipWidth.value = 0.09f;
		FootLength.value = 0.043f;
		HandLength.value = 0.093f;
		PantsType = 0;
		ShirtType = 0;
		ArmWidth.value = 0.026f;
		LegWidth.value = 0.011f;
		ArmMuscles.value = 0.456f;
		LegMuscles.value = 1.0f;
		NeckWidth.value = 0.5f;
		FacialVerticalCorrection.value = -0.137f;
		MouthSize.value = 0.145f;
		MouthHeight.value = 0.0f;
		EyeSize.value = 0.156f;
		EyeHeight.value = 0.436f;
		EyeSpacing.value = 0.542f;
		StepsPerSecond.value = 3.5f;
		StepDistance.value = 0.298f;
		SkinColor = {122, 159, 97, 255};
		HairColor = {67, 65, 41, 255};
		PantsColor = {73, 103, 153, 255};
		ShirtColor = {178, 46, 46, 255};
	} else {
		Name.Set(Localize("/CharacterWizard/Boy=Boy"));
		CharacterType = 2;
		Scale.value = 1.0f;
		HeadHeight.value = 0.2f;
		TorsoHeight.value = 0.314f;
		LegLength.value = 0.423f;
		ArmLength.value = 0.359f;
		ShoulderWidth.value = 0.173f;
		BellyWidth.value = 0.169f;
		HipWidth.value = 0.125f;
		FootLength.value = 0.145f;
		HandLength.value = 0.114f;
		PantsType = 2;
		ShirtType = 1;
		ArmWidth.value = 0.026f;
		LegWidth.value = 0.039f;
		ArmMuscles.value = 1.06f;
		LegMuscles.value = 0.888f;
		NeckWidth.value = 0.099f;
		FacialVerticalCorrection.value = 0.0f;
		MouthSize.value = 0.077f;
		MouthHeight.value = 0.238f;
		EyeSize.value = 0.069f;
		EyeHeight.value = 0.513f;
		EyeSpacing.value = 0.308f;
		StepsPerSecond.value = 2.5f;
		StepDistance.value = 0.5f;
		SkinColor = {243, 200, 168, 255};
		HairColor = {116, 74, 66, 255};
		PantsColor = {77, 95, 115, 255};
		ShirtColor = {226, 117, 0, 255};
	}
	TopHeadScale.value = 0.8f;
	MiddleHeadScale.value = 0.6f;
	BottomHeadScale.value = 0.5f;
	FacialHorizontalCorrection.value = 0.0f;
	NoseSize.value = 0.082f;
	NoseHeight.value = 0.409f;
	HeadPropSize.value = 0.25f;
	HeadPropHeight.value = 1.0f;
	StepHeight.value = 0.3f;
	ArmSwing.value = 0.5f;
	TorsoBend.value = 0.25f;
}

void CharacterGenerator::ApplyMannequinPreset()
{
	LineColor = {0, 0, 0, 255};
	LineWidth = DefaultLineWidth();
	Name.Set(Localize("/CharacterWizard/Mannequin=Mannequin"));
	CharacterType = 5;
	Scale.value = 1.0f;
	HeadHeight.value = 0.2f;
	TorsoHeight.value = 0.3f;
	LegLength.value = 0.5f;
	ArmLength.value = 0.4f;
	ShoulderWidth.value = 0.2f;
	BellyWidth.value = 0.1f;
	HipWidth.value = 0.15f;
	FootLength.value = 0.15f;
	HandLength.value = 0.15f;
	ArmWidth.value = 0.05f;
	LegWidth.value = 0.05f;
	ArmMuscles.value = 1.0f;
	LegMuscles.value = 1.0f;
	TopHeadScale.value = 0.8f;
	MiddleHeadScale.value = 0.6f;
	BottomHeadScale.value = 0.5f;
	NeckWidth.value = 1.0f;
	FacialHorizontalCorrection.value = 0.0f;
	FacialVerticalCorrection.value = 0.0f;
	MouthSize.value = 0.0769f;
	MouthHeight.value = 0.238f;
	EyeSize.value = 0.0719f;
	EyeHeight.value = 0.541f;
	EyeSpacing.value = 0.281f;
	NoseSize.value = 0.082f;
	NoseHeight.value = 0.409f;
	HeadPropSize.value = 0.25f;
	HeadPropHeight.value = 1.0f;
	StepsPerSecond.value = 3.0f;
	StepDistance.value = 0.5f;
	StepHeight.value = 0.3f;
	ArmSwing.value = 0.5f;
	TorsoBend.value = 0.25f;
	SkinColor = {203, 223, 233, 255};
}

void CharacterGenerator::RandomizeValue(RangedValue& ranged)
{
	const float r = ranged.max - ranged.min;
	const float lo = ranged.min + 0.15f * r;
	const float hi = ranged.min + 0.85f * r;
	const float draw = static_cast<float>(Rand15()) / 32767.0f;
	ranged.value = lo + (0.25f + 0.5f * draw) * (hi - lo);
}

void CharacterGenerator::Randomize()
{
	const bool creature = CharacterType == kCreature;
	for (RangedValue* ranged : {&HeadHeight, &TorsoHeight, &LegLength, &ArmLength, &ShoulderWidth,
	         &BellyWidth, &HipWidth, &FootLength, &HandLength, &ArmWidth, &LegWidth, &ArmMuscles,
	         &LegMuscles})
		RandomizeValue(*ranged);
	if (creature)
		RandomizeValue(FacialVerticalCorrection);
	RandomizeValue(TopHeadScale);
	RandomizeValue(BottomHeadScale);
	MiddleHeadScale.value = (TopHeadScale.value + BottomHeadScale.value) * 0.5f;
	RandomizeValue(MouthSize);
	if (creature)
		RandomizeValue(MouthHeight);
	RandomizeValue(EyeSize);
	if (creature)
		RandomizeValue(EyeHeight);
	for (RangedValue* ranged :
	    {&EyeSpacing, &NoseSize, &StepDistance, &StepHeight, &ArmSwing, &TorsoBend})
		RandomizeValue(*ranged);

	const float total = HeadHeight.value + TorsoHeight.value + LegLength.value;
	ArmLength.value =
	    std::min(ArmLength.value, 0.75f * (TorsoHeight.value + LegLength.value) / total);
	ArmLength.value = std::clamp(ArmLength.value, ArmLength.min, ArmLength.max);

	if (creature)
		SkinColor = CharGenWithHue(SkinColor, Rand15() % 256);
	else if (CharacterType != kMannequin)
		SkinColor = kCharGenSkinTable[Rand15() % 13];
	HairColor = kCharGenHairTable[Rand15() % 12];
	PantsType = Rand15() % 2 == 0 ? 1 : 2;
	ShirtType = Rand15() % 2 == 0 ? 1 : 2;
	if (CharacterType == 0 || CharacterType == 2 || CharacterType == 6) {
		PantsColor = {73, 103, 153, 255};
		ShirtColor = {178, 46, 46, 255};
	} else if (CharacterType == 1 || CharacterType == 3) {
		PantsColor = {198, 230, 174, 255};
		ShirtColor = {195, 180, 228, 255};
	}
	ShirtColor = CharGenWithHue(ShirtColor, Rand15() % 256);
	PantsColor = CharGenWithHue(PantsColor, Rand15() % 256);
	ConstrainWidths();
}

void CharacterGenerator::ConstrainWidths()
{
	if (CharacterType == kMannequin)
		return;
	const float s = (ShoulderWidth.value - ShoulderWidth.min) / (ShoulderWidth.max - ShoulderWidth.min);
	const float m = ArmWidth.max;
	const float cap = 0.125f * m + s * (m - 0.125f * m);
	if (ArmWidth.value > cap)
		ArmWidth.value = cap;
	if (LegWidth.value + HipWidth.value > BellyWidth.value)
		BellyWidth.value = LegWidth.value + HipWidth.value;
}

void CharacterGenerator::WriteDescription(VD_Message& message) const
{
	CharGenSetInt(message, "CharacterType", CharacterType);
	CharGenSetFloat(message, "Scale", Scale.value);
	CharGenSetFloat(message, "HeadHeight", HeadHeight.value);
	CharGenSetFloat(message, "TorsoHeight", TorsoHeight.value);
	CharGenSetFloat(message, "LegLength", LegLength.value);
	CharGenSetFloat(message, "ArmLength", ArmLength.value);
	CharGenSetFloat(message, "ShoulderWidth", ShoulderWidth.value);
	CharGenSetFloat(message, "BellyWidth", BellyWidth.value);
	CharGenSetFloat(message, "HipWidth", HipWidth.value);
	CharGenSetFloat(message, "FootLength", FootLength.value);
	CharGenSetFloat(message, "HandLength", HandLength.value);
	CharGenSetInt(message, "PantsType", PantsType);
	CharGenSetInt(message, "ShirtType", ShirtType);
	message.Set("HandDoc", CharGenDocFileName(HandDoc));
	message.Set("FeetDoc", CharGenDocFileName(FeetDoc));
	CharGenSetFloat(message, "ArmWidth", ArmWidth.value);
	CharGenSetFloat(message, "LegWidth", LegWidth.value);
	CharGenSetFloat(message, "ArmMuscles", ArmMuscles.value);
	CharGenSetFloat(message, "LegMuscles", LegMuscles.value);
	message.Set("HeadDoc", CharGenDocFileName(HeadDoc));
	CharGenSetFloat(message, "TopHeadScale", TopHeadScale.value);
	CharGenSetFloat(message, "MiddleHeadScale", MiddleHeadScale.value);
	CharGenSetFloat(message, "BottomHeadScale", BottomHeadScale.value);
	CharGenSetFloat(message, "NeckWidth", NeckWidth.value);
	CharGenSetFloat(message, "FacialHorizontalCorrection", FacialHorizontalCorrection.value);
	CharGenSetFloat(message, "FacialVerticalCorrection", FacialVerticalCorrection.value);
	message.Set("MouthDoc", CharGenDocFileName(MouthDoc));
	CharGenSetFloat(message, "MouthSize", MouthSize.value);
	CharGenSetFloat(message, "MouthHeight", MouthHeight.value);
	message.Set("EyesDoc", CharGenDocFileName(EyesDoc));
	CharGenSetFloat(message, "EyeSize", EyeSize.value);
	CharGenSetFloat(message, "EyeHeight", EyeHeight.value);
	CharGenSetFloat(message, "EyeSpacing", EyeSpacing.value);
	message.Set("NoseDoc", CharGenDocFileName(NoseDoc));
	CharGenSetFloat(message, "NoseSize", NoseSize.value);
	CharGenSetFloat(message, "NoseHeight", NoseHeight.value);
	message.Set("HeadPropDoc", CharGenDocFileName(HeadPropDoc));
	CharGenSetFloat(message, "HeadPropSize", HeadPropSize.value);
	CharGenSetFloat(message, "HeadPropHeight", HeadPropHeight.value);
	CharGenSetFloat(message, "StepsPerSecond", StepsPerSecond.value);
	CharGenSetFloat(message, "StepDistance", StepDistance.value);
	CharGenSetFloat(message, "StepHeight", StepHeight.value);
	CharGenSetFloat(message, "ArmSwing", ArmSwing.value);
	CharGenSetFloat(message, "TorsoBend", TorsoBend.value);
	CharGenSetColor(message, "SkinColor", SkinColor);
	CharGenSetColor(message, "HairColor", HairColor);
	CharGenSetColor(message, "LineColor", LineColor);
	CharGenSetColor(message, "PantsColor", PantsColor);
	CharGenSetColor(message, "ShirtColor", ShirtColor);
	CharGenSetFloat(message, "LineWidth", LineWidth);
	message.Set("RandomizeLineWidth", RandomizeLineWidth ? "TRUE" : "FALSE");
	message.Set("ScaleCompensation", ScaleCompensation ? "TRUE" : "FALSE");
	message.Set("Name", Name.Buffer());
}

void CharacterGenerator::ReadDescription(const VD_Message& message)
{
	CharGenReadInt(message, "CharacterType", CharacterType);
	const struct {
		const char* key;
		RangedValue* field;
	} ranged[] = {{"Scale", &Scale}, {"HeadHeight", &HeadHeight}, {"TorsoHeight", &TorsoHeight},
	    {"LegLength", &LegLength}, {"ArmLength", &ArmLength}, {"ShoulderWidth", &ShoulderWidth},
	    {"BellyWidth", &BellyWidth}, {"HipWidth", &HipWidth}, {"FootLength", &FootLength},
	    {"HandLength", &HandLength}, {"ArmWidth", &ArmWidth}, {"LegWidth", &LegWidth},
	    {"ArmMuscles", &ArmMuscles}, {"LegMuscles", &LegMuscles}, {"TopHeadScale", &TopHeadScale},
	    {"MiddleHeadScale", &MiddleHeadScale}, {"BottomHeadScale", &BottomHeadScale},
	    {"NeckWidth", &NeckWidth}, {"FacialHorizontalCorrection", &FacialHorizontalCorrection},
	    {"FacialVerticalCorrection", &FacialVerticalCorrection}, {"MouthSize", &MouthSize},
	    {"MouthHeight", &MouthHeight}, {"EyeSize", &EyeSize}, {"EyeHeight", &EyeHeight},
	    {"EyeSpacing", &EyeSpacing}, {"NoseSize", &NoseSize}, {"NoseHeight", &NoseHeight},
	    {"HeadPropSize", &HeadPropSize}, {"HeadPropHeight", &HeadPropHeight},
	    {"StepsPerSecond", &StepsPerSecond}, {"StepDistance", &StepDistance},
	    {"StepHeight", &StepHeight}, {"ArmSwing", &ArmSwing}, {"TorsoBend", &TorsoBend}};
	for (const auto& entry : ranged)
		CharGenReadRanged(message, entry.key, *entry.field);
	CharGenReadInt(message, "PantsType", PantsType);
	CharGenReadInt(message, "ShirtType", ShirtType);
	message.FindColor("SkinColor", SkinColor);
	message.FindColor("HairColor", HairColor);
	message.FindColor("LineColor", LineColor);
	message.FindColor("PantsColor", PantsColor);
	message.FindColor("ShirtColor", ShirtColor);
	CharGenParseFloat(message, "LineWidth", LineWidth);
	message.FindBool("RandomizeLineWidth", RandomizeLineWidth);
	message.FindBool("ScaleCompensation", ScaleCompensation);
	VD_String name;
	if (message.FindString("Name", name))
		Name = name;
}

int32_t RoundHalfAwayFromZero(float x)
{
	return x > 0.0f ? static_cast<int32_t>(x + 0.5f) : -static_cast<int32_t>(0.5f - x);
}

void RangedValueSliderRange(const RangedValue& value, int32_t& low, int32_t& high)
{
	low = RoundHalfAwayFromZero(value.min * 1000.0f);
	high = RoundHalfAwayFromZero(value.max * 1000.0f);
}

std::unique_ptr<VD_Slider> MakeRangedValueSlider(const RangedValue& value)
{
	auto slider = std::make_unique<VD_Slider>(
	    200, false, false, kCharWizValueChanged, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	int32_t low = 0;
	int32_t high = 0;
	RangedValueSliderRange(value, low, high);
	slider->SetRange(low, high, false);
	slider->SetValue(1, false, false);
	return slider;
}

void SetSliderFromValue(float value, VD_Slider* slider)
{
	slider->SetValue(RoundHalfAwayFromZero(value * 1000.0f), true, true);
}

float ValueFromSlider(const VD_Slider* slider)
{
	return static_cast<float>(slider->Value()) / 1000.0f;
}
