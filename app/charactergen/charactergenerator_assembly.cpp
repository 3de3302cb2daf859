#include "charactergen/charactergenerator.h"

#include <algorithm>
#include <memory>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/vector/meshlayer.h"

namespace {

using AsmNames = const char* const*;

// Appends a layer on top of a group's children.
void AsmAppend(GroupLayer* group, std::unique_ptr<MeshLayer> layer)
{
	group->InsertLayer(std::move(layer), nullptr, false, true);
}

struct AsmViewNames {
	const char* hand[2][3]; // left, right
	int32_t handCount;
	const char* head[3];
	int32_t headCount;
	const char* hair;
	const char* mouth[3];
	int32_t mouthCount;
	const char* eyeL[3];
	int32_t eyeLCount;
	const char* nose[3];
	int32_t noseCount;
	const char* eyeR[3];
	int32_t eyeRCount;
	const char* prop[3];
	int32_t propCount;
};

const AsmViewNames kAsmNames[5] = {
    {{{"Left Front"}, {"Right Front"}}, 1, {"Front", "Side"}, 2, "Hair Front", {"Front"}, 1,
        {"Left Front"}, 1, {"Front"}, 1, {"Right Front"}, 1, {"Front"}, 1},
    {{{"Left Front 3/4", "Left Side", "Left Front"},
         {"Right Front 3/4", "Right Side", "Right Front"}},
        3, {"Front 3/4", "Side", "Front"}, 3, "Hair Front 3/4", {"Front 3/4", "Side", "Front"}, 3,
        {"Left Front 3/4", "Left Side", "Left Front"}, 3, {"Front 3/4", "Side", "Front"}, 3,
        {"Right Front 3/4", "Right Side", "Right Front"}, 3, {"Front 3/4", "Side", "Front"}, 3},
    {{{"Left Side", "Left Front"}, {"Right Side", "Right Front"}}, 2, {"Side", "Front"}, 2,
        "Hair Side", {"Side", "Front"}, 2, {}, 0, {"Side", "Front"}, 2,
        {"Right Side", "Right Front"}, 2, {"Side", "Front"}, 2},
    {{{"Left Back 3/4", "Left Side", "Left Front"},
         {"Right Back 3/4", "Right Side", "Right Front"}},
        3, {"Back 3/4", "Side", "Front"}, 3, "Hair Back 3/4", {"Back 3/4", "Back"}, 2,
        {"Left Back 3/4", "Left Back"}, 2, {"Back 3/4"}, 1, {"Right Back 3/4", "Right Back"}, 2,
        {"Back 3/4", "Side", "Front"}, 3},
    {{{"Left Back"}, {"Right Back"}}, 1, {"Back", "Front", "Side"}, 3, "Hair Back", {"Back"}, 1,
        {"Left Back"}, 1, {"Back"}, 1, {"Right Back"}, 1, {"Back", "Front"}, 2},
};

const AsmViewNames& AsmNamesOf(int32_t view)
{
	return kAsmNames[std::clamp(view, 1, 5) - 1];
}

} // namespace

void CharacterGenerator::_FillFrontBackHeadGroup(GroupLayer* group, bool back)
{
	const int32_t view = back ? kViewBack : kViewFront;
	const AsmViewNames& names = AsmNamesOf(view);
	const bool creature = CharacterType == kCreature;
	const float length = creature ? fHeadShare + fBone[kTorso]->fLength : fBone[kHead]->fLength;
	const float es = EyeSpacing.value;
	const float side = back ? -1.0f : 1.0f;
	if (!back || !creature) {
		_AddFacePart(group, MouthDoc, names.mouth, names.mouthCount, "/CharacterWizard/Mouth=Mouth",
		    MouthSize.value, MouthHeight.value, 0.0f, 0.0f);
		_AddFacePart(group, EyesDoc, names.eyeL, names.eyeLCount, "/CharacterWizard/EyeL=Eye L",
		    EyeSize.value, EyeHeight.value, side * 0.5f * length * es, 0.0f);
		_AddFacePart(group, NoseDoc, names.nose, names.noseCount, "/CharacterWizard/Nose=Nose",
		    NoseSize.value, NoseHeight.value, 0.0f, 0.0f);
		_AddFacePart(group, EyesDoc, names.eyeR, names.eyeRCount, "/CharacterWizard/EyeR=Eye R",
		    EyeSize.value, EyeHeight.value, -side * 0.5f * length * es, 0.0f);
	}
	if (!creature) {
		// The head lies under the face in front and over it from behind.
		if (HeadDoc != nullptr) {
			_AddHeadPart(
			    group, HeadDoc, names.head, names.headCount, "/CharacterWizard/Head=Head", !back);
		} else {
			std::unique_ptr<MeshLayer> head(
			    _NewPartLayer("/CharacterWizard/Head=Head", -1, kSlotHead));
			fHeadLayer = head.get();
			group->InsertLayer(std::move(head), nullptr, !back, true);
		}
		if (HeadDoc != nullptr)
			_AddHeadPart(group, HeadDoc, &names.hair, 1, "/CharacterWizard/Hair=Hair", false);
	}
	_AddHeadProp(group, names.prop, names.propCount);
}

void CharacterGenerator::_FillTurnedHeadGroup(GroupLayer* group, int32_t view)
{
	const AsmViewNames& names = AsmNamesOf(view);
	const bool creature = CharacterType == kCreature;
	const float length = creature ? fHeadShare + fBone[kTorso]->fLength : fBone[kHead]->fLength;
	const float width = creature
	    ? 1.5f * std::max(0.5f * ShoulderWidth.value + ArmWidth.value, 0.5f * BellyWidth.value)
	    : fBone[kHead]->fLength;
	const float es = EyeSpacing.value;
	const float h = FacialHorizontalCorrection.value;
	const float shift = 0.475f * width * h;
	if (!(creature && view == kViewBack34)) {
		const bool sideView = view == kViewSide;
		const float eyeDy = (view == kViewFront34 ? 0.03f : -0.03f) * es * length;
		_AddFacePart(group, MouthDoc, names.mouth, names.mouthCount, "/CharacterWizard/Mouth=Mouth",
		    MouthSize.value, MouthHeight.value,
		    sideView ? width * h + 0.4f * width : 0.19f * width + shift, 0.0f);
		if (!sideView)
			_AddFacePart(group, EyesDoc, names.eyeL, names.eyeLCount, "/CharacterWizard/EyeL=Eye L",
			    EyeSize.value, EyeHeight.value, 0.17f * width + 0.5f * es * width + shift, eyeDy);
		_AddFacePart(group, NoseDoc, names.nose, names.noseCount, "/CharacterWizard/Nose=Nose",
		    NoseSize.value, NoseHeight.value,
		    sideView ? width * h + 0.45f * width : 0.19f * width + shift, 0.0f);
		_AddFacePart(group, EyesDoc, names.eyeR, names.eyeRCount, "/CharacterWizard/EyeR=Eye R",
		    EyeSize.value, EyeHeight.value,
		    sideView ? width * h + 0.475f * width - 0.5f * width * es
		             : 0.17f * width - 0.5f * es * width + shift,
		    sideView ? 0.0f : -eyeDy);
	}
	if (!creature) {
		const bool first = view != kViewBack34 && group->CountLayers() > 0;
		if (HeadDoc != nullptr) {
			_AddHeadPart(
			    group, HeadDoc, names.head, names.headCount, "/CharacterWizard/Head=Head", first);
			_AddHeadPart(group, HeadDoc, &names.hair, 1, "/CharacterWizard/Hair=Hair", false);
		} else {
			std::unique_ptr<MeshLayer> head(
			    _NewPartLayer("/CharacterWizard/Head=Head", -1, kSlotHead));
			fHeadLayer = head.get();
			group->InsertLayer(std::move(head), nullptr, first, true);
		}
	}
	_AddHeadProp(group, names.prop, names.propCount);
}

void CharacterGenerator::AssembleFrontView(BoneLayer* boneLayer)
{
	fPart[kSlotBelt] = nullptr;
	boneLayer->Skeleton()->UpdateBoneMatrix(-1);
	const AsmViewNames& names = AsmNamesOf(kViewFront);
	const bool creature = CharacterType == kCreature;
	const bool clothes = PantsType != 0 || ShirtType != 0;
	std::unique_ptr<MeshLayer> pelvis(
	    _NewPartLayer("/CharacterWizard/Pelvis=Pelvis", kAbdomen, kSlotPelvis));
	std::unique_ptr<MeshLayer> torso(
	    _NewPartLayer("/CharacterWizard/Torso=Torso", kTorso, kSlotTorso));

	struct Leg {
		int32_t thigh, shin, foot, thighSlot, shinSlot, footSlot, side;
		const char* thighKey;
		const char* shinKey;
		const char* footKey;
	};
	const Leg legs[2] = {{kThighL, kShinL, kFootL, kSlotThighL, kSlotShinL, kSlotFootL, 0,
	                         "/CharacterWizard/ThighL=Thigh L", "/CharacterWizard/ShinL=Shin L",
	                         "/CharacterWizard/FootL=Foot L"},
	    {kThighR, kShinR, kFootR, kSlotThighR, kSlotShinR, kSlotFootR, 1,
	        "/CharacterWizard/ThighR=Thigh R", "/CharacterWizard/ShinR=Shin R",
	        "/CharacterWizard/FootR=Foot R"}};
	for (const Leg& leg : legs) {
		AsmAppend(boneLayer, _NewPartLayer(leg.thighKey, leg.thigh, leg.thighSlot));
		AsmAppend(boneLayer, _NewPartLayer(leg.shinKey, leg.shin, leg.shinSlot));
		AddJointPatch(boneLayer, fPart[leg.thighSlot], fBoneIndex[leg.shin], 1.5f * fKneeWidth);
		if (FeetDoc != nullptr)
			_AddLimbPart(boneLayer, leg.foot, leg.footSlot, names.hand[leg.side], names.handCount);
		else
			AsmAppend(boneLayer, _NewPartLayer(leg.footKey, leg.foot, leg.footSlot));
		AddJointPatch(boneLayer, fPart[leg.shinSlot], fBoneIndex[leg.foot], 1.5f * fAnkleWidth);
	}
	AsmAppend(boneLayer, std::move(pelvis));
	AsmAppend(boneLayer, std::move(torso));
	AddJointPatch(boneLayer, fPart[kSlotThighL], fBoneIndex[kThighL], 1.5f * fThighWidth);
	AddJointPatch(boneLayer, fPart[kSlotThighR], fBoneIndex[kThighR], 1.5f * fThighWidth);
	const float rc = std::max({0.5f * ShoulderWidth.value + ArmWidth.value,
	    fBone[kAbdomen]->fLength, fBone[kTorso]->fLength});
	AddJointPatch(boneLayer, fPart[kSlotPelvis], fBoneIndex[kTorso], creature ? rc : 0.25f);
	if (!creature && clothes)
		AsmAppend(boneLayer, _NewPartLayer("/CharacterWizard/Belt=Belt", kAbdomen, kSlotBelt));
	std::unique_ptr<GroupLayer> head = _NewHeadGroup();
	_FillFrontBackHeadGroup(head.get(), false);
	boneLayer->InsertLayer(std::move(head), nullptr, false, true);

	struct Arm {
		int32_t upper, fore, hand, upperSlot, foreSlot, handSlot, side;
		const char* upperKey;
		const char* foreKey;
	};
	const Arm arms[2]
	    = {{kUpperArmL, kForearmL, kHandL, kSlotUpperArmL, kSlotForearmL, kSlotHandL, 0,
	           "/CharacterWizard/UpperArmL=Upper Arm L", "/CharacterWizard/ForearmL=Forearm L"},
	        {kUpperArmR, kForearmR, kHandR, kSlotUpperArmR, kSlotForearmR, kSlotHandR, 1,
	            "/CharacterWizard/UpperArmR=Upper Arm R", "/CharacterWizard/ForearmR=Forearm R"}};
	for (const Arm& arm : arms) {
		AsmAppend(boneLayer, _NewPartLayer(arm.upperKey, arm.upper, arm.upperSlot));
		AddJointPatch(boneLayer, fPart[kSlotTorso], fBoneIndex[arm.upper], 1.5f * fUpperArmWidth);
		AsmAppend(boneLayer, _NewPartLayer(arm.foreKey, arm.fore, arm.foreSlot));
		AddJointPatch(boneLayer, fPart[arm.upperSlot], fBoneIndex[arm.fore], 1.5f * fElbowWidth);
		if (HandDoc != nullptr)
			_AddLimbPart(boneLayer, arm.hand, arm.handSlot, names.hand[arm.side], names.handCount);
		else
			_AddHandSwitch(boneLayer, arm.hand, arm.handSlot);
		AddJointPatch(boneLayer, fPart[arm.foreSlot], fBoneIndex[arm.hand], 1.5f * fWristWidth);
	}
}

void CharacterGenerator::AssembleTurnedView(BoneLayer* boneLayer, int32_t view)
{
	fPart[kSlotBelt] = nullptr;
	boneLayer->Skeleton()->UpdateBoneMatrix(-1);
	const AsmViewNames& names = AsmNamesOf(view);
	const bool creature = CharacterType == kCreature;
	const bool clothes = PantsType != 0 || ShirtType != 0;
	const bool side = view == kViewSide;
	const float rc = std::max({0.5f * ShoulderWidth.value + ArmWidth.value,
	    fBone[kAbdomen]->fLength, fBone[kTorso]->fLength});
	std::unique_ptr<MeshLayer> pelvis(
	    _NewPartLayer("/CharacterWizard/Pelvis=Pelvis", kAbdomen, kSlotPelvis));
	std::unique_ptr<MeshLayer> torso(
	    _NewPartLayer("/CharacterWizard/Torso=Torso", kTorso, kSlotTorso));
	auto part = [&](const char* key, int32_t bone, int32_t slot) {
		AsmAppend(boneLayer, _NewPartLayer(key, bone, slot));
	};
	auto hand = [&](int32_t bone, int32_t slot, int32_t s) {
		if (HandDoc != nullptr)
			_AddLimbPart(boneLayer, bone, slot, names.hand[s], names.handCount);
		else
			_AddHandSwitch(boneLayer, bone, slot);
	};
	auto foot = [&](int32_t bone, int32_t slot, int32_t s, const char* key) {
		if (FeetDoc != nullptr)
			_AddLimbPart(boneLayer, bone, slot, names.hand[s], names.handCount);
		else
			part(key, bone, slot);
	};

	part("/CharacterWizard/UpperArmL=Upper Arm L", kUpperArmL, kSlotUpperArmL);
	if (side)
		AddJointPatch(boneLayer, fPart[kSlotTorso], fBoneIndex[kUpperArmL], 1.5f * fUpperArmWidth);
	part("/CharacterWizard/ForearmL=Forearm L", kForearmL, kSlotForearmL);
	AddJointPatch(boneLayer, fPart[kSlotUpperArmL], fBoneIndex[kForearmL], 1.5f * fElbowWidth);
	hand(kHandL, kSlotHandL, 0);
	AddJointPatch(boneLayer, fPart[kSlotForearmL], fBoneIndex[kHandL], 1.5f * fWristWidth);
	part("/CharacterWizard/ThighL=Thigh L", kThighL, kSlotThighL);
	if (side)
		AddJointPatch(boneLayer, fPart[kSlotPelvis], fBoneIndex[kThighL], 1.5f * fThighWidth);
	part("/CharacterWizard/ShinL=Shin L", kShinL, kSlotShinL);
	AddJointPatch(boneLayer, fPart[kSlotThighL], fBoneIndex[kShinL], 1.5f * fKneeWidth);
	foot(kFootL, kSlotFootL, 0, "/CharacterWizard/FootL=Foot L");
	AddJointPatch(boneLayer, fPart[kSlotShinL], fBoneIndex[kFootL], 1.5f * fAnkleWidth);
	AsmAppend(boneLayer, std::move(pelvis));
	AsmAppend(boneLayer, std::move(torso));
	if (creature)
		AddJointPatch(boneLayer, fPart[kSlotPelvis], fBoneIndex[kTorso], rc);
	if (!side) {
		AddJointPatch(boneLayer, fPart[kSlotThighL], fBoneIndex[kThighL], 1.5f * fThighWidth);
		if (creature)
			AddJointPatch(boneLayer, fPart[kSlotPelvis], fBoneIndex[kTorso], 0.25f);
		AddJointPatch(
		    boneLayer, fPart[kSlotUpperArmL], fBoneIndex[kUpperArmL], 1.5f * fUpperArmWidth);
	}
	std::unique_ptr<GroupLayer> head = _NewHeadGroup();
	_FillTurnedHeadGroup(head.get(), view);
	boneLayer->InsertLayer(std::move(head), nullptr, false, true);
	part("/CharacterWizard/ThighR=Thigh R", kThighR, kSlotThighR);
	AddJointPatch(boneLayer, fPart[kSlotPelvis], fBoneIndex[kThighR], 1.5f * fThighWidth);
	if (!creature) {
		AddJointPatch(boneLayer, fPart[kSlotPelvis], fBoneIndex[kTorso], 0.25f);
		if (clothes)
			part("/CharacterWizard/Belt=Belt", kAbdomen, kSlotBelt);
	}
	part("/CharacterWizard/ShinR=Shin R", kShinR, kSlotShinR);
	AddJointPatch(boneLayer, fPart[kSlotThighR], fBoneIndex[kShinR], 1.5f * fKneeWidth);
	foot(kFootR, kSlotFootR, 1, "/CharacterWizard/FootR=Foot R");
	AddJointPatch(boneLayer, fPart[kSlotShinR], fBoneIndex[kFootR], 1.5f * fAnkleWidth);
	part("/CharacterWizard/UpperArmR=Upper Arm R", kUpperArmR, kSlotUpperArmR);
	AddJointPatch(boneLayer, fPart[kSlotTorso], fBoneIndex[kUpperArmR], 1.5f * fUpperArmWidth);
	part("/CharacterWizard/ForearmR=Forearm R", kForearmR, kSlotForearmR);
	AddJointPatch(boneLayer, fPart[kSlotUpperArmR], fBoneIndex[kForearmR], 1.5f * fElbowWidth);
	hand(kHandR, kSlotHandR, 1);
	AddJointPatch(boneLayer, fPart[kSlotForearmR], fBoneIndex[kHandR], 1.5f * fWristWidth);
}

void CharacterGenerator::AssembleBackView(BoneLayer* boneLayer)
{
	fPart[kSlotBelt] = nullptr;
	boneLayer->Skeleton()->UpdateBoneMatrix(-1);
	const AsmViewNames& names = AsmNamesOf(kViewBack);
	const bool creature = CharacterType == kCreature;
	const bool clothes = PantsType != 0 || ShirtType != 0;
	std::unique_ptr<MeshLayer> pelvis(
	    _NewPartLayer("/CharacterWizard/Pelvis=Pelvis", kAbdomen, kSlotPelvis));
	std::unique_ptr<MeshLayer> torso(
	    _NewPartLayer("/CharacterWizard/Torso=Torso", kTorso, kSlotTorso));
	std::unique_ptr<MeshLayer> upperR(
	    _NewPartLayer("/CharacterWizard/UpperArmR=Upper Arm R", kUpperArmR, kSlotUpperArmR));
	auto hand = [&](int32_t bone, int32_t slot, int32_t s) {
		if (HandDoc != nullptr)
			_AddLimbPart(boneLayer, bone, slot, names.hand[s], names.handCount);
		else
			_AddHandSwitch(boneLayer, bone, slot);
	};

	AsmAppend(
	    boneLayer, _NewPartLayer("/CharacterWizard/ForearmR=Forearm R", kForearmR, kSlotForearmR));
	hand(kHandR, kSlotHandR, 1);
	AddJointPatch(boneLayer, fPart[kSlotForearmR], fBoneIndex[kHandR], 1.5f * fWristWidth);
	AsmAppend(boneLayer, std::move(upperR));
	AddJointPatch(boneLayer, fPart[kSlotForearmR], fBoneIndex[kForearmR], 1.5f * fElbowWidth);
	std::unique_ptr<MeshLayer> upperL(
	    _NewPartLayer("/CharacterWizard/UpperArmL=Upper Arm L", kUpperArmL, kSlotUpperArmL));
	AsmAppend(
	    boneLayer, _NewPartLayer("/CharacterWizard/ForearmL=Forearm L", kForearmL, kSlotForearmL));
	hand(kHandL, kSlotHandL, 0);
	AddJointPatch(boneLayer, fPart[kSlotForearmL], fBoneIndex[kHandL], 1.5f * fWristWidth);
	AsmAppend(boneLayer, std::move(upperL));
	AddJointPatch(boneLayer, fPart[kSlotForearmL], fBoneIndex[kForearmL], 1.5f * fElbowWidth);

	std::unique_ptr<GroupLayer> head = _NewHeadGroup();
	_FillFrontBackHeadGroup(head.get(), true);
	boneLayer->InsertLayer(std::move(head), nullptr, false, true);

	struct Leg {
		int32_t thigh, shin, foot, thighSlot, shinSlot, footSlot, side;
		const char* thighKey;
		const char* shinKey;
		const char* footKey;
	};
	const Leg legs[2] = {{kThighR, kShinR, kFootR, kSlotThighR, kSlotShinR, kSlotFootR, 1,
	                         "/CharacterWizard/ThighR=Thigh R", "/CharacterWizard/ShinR=Shin R",
	                         "/CharacterWizard/FootR=Foot R"},
	    {kThighL, kShinL, kFootL, kSlotThighL, kSlotShinL, kSlotFootL, 0,
	        "/CharacterWizard/ThighL=Thigh L", "/CharacterWizard/ShinL=Shin L",
	        "/CharacterWizard/FootL=Foot L"}};
	for (const Leg& leg : legs) {
		std::unique_ptr<MeshLayer> shin(_NewPartLayer(leg.shinKey, leg.shin, leg.shinSlot));
		std::unique_ptr<MeshLayer> thigh(_NewPartLayer(leg.thighKey, leg.thigh, leg.thighSlot));
		if (FeetDoc != nullptr) {
			KovoLayer* found = _AddLimbPart(
			    boneLayer, leg.foot, leg.footSlot, names.hand[leg.side], names.handCount);
			// Seen from behind the foot is drawn by the body builder only when it is a vector
			// layer.
			if (found != nullptr && found->LayerType() == LT_VECTOR)
				fPart[leg.footSlot] = static_cast<MeshLayer*>(found);
		} else {
			AsmAppend(boneLayer, _NewPartLayer(leg.footKey, leg.foot, leg.footSlot));
		}
		AsmAppend(boneLayer, std::move(shin));
		if (fPart[leg.footSlot] != nullptr)
			AddJointPatch(boneLayer, fPart[leg.footSlot], fBoneIndex[leg.foot], 1.5f * fAnkleWidth);
		AsmAppend(boneLayer, std::move(thigh));
		AddJointPatch(boneLayer, fPart[leg.shinSlot], fBoneIndex[leg.shin], 1.5f * fKneeWidth);
	}
	AsmAppend(boneLayer, std::move(pelvis));
	AsmAppend(boneLayer, std::move(torso));
	if (creature) {
		const float rc = std::max({0.5f * ShoulderWidth.value + ArmWidth.value,
		    fBone[kAbdomen]->fLength, fBone[kTorso]->fLength});
		AddJointPatch(boneLayer, fPart[kSlotPelvis], fBoneIndex[kTorso], rc);
	}
	AddJointPatch(boneLayer, fPart[kSlotThighR], fBoneIndex[kThighR], 1.5f * fThighWidth);
	AddJointPatch(boneLayer, fPart[kSlotThighL], fBoneIndex[kThighL], 1.5f * fThighWidth);
	if (!creature) {
		AddJointPatch(boneLayer, fPart[kSlotPelvis], fBoneIndex[kTorso], 0.25f);
		if (clothes)
			AsmAppend(boneLayer, _NewPartLayer("/CharacterWizard/Belt=Belt", kAbdomen, kSlotBelt));
	}
	AddJointPatch(boneLayer, fPart[kSlotUpperArmR], fBoneIndex[kUpperArmR], 1.5f * fUpperArmWidth);
	AddJointPatch(boneLayer, fPart[kSlotUpperArmL], fBoneIndex[kUpperArmL], 1.5f * fUpperArmWidth);
}
