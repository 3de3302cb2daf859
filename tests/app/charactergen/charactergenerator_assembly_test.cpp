#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "charactergen/charactergenerator.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/patch/patchlayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/vector/meshlayer.h"

namespace {

std::unique_ptr<MeshLayer> AsmTestPart(const char* name)
{
	auto layer = std::make_unique<MeshLayer>();
	layer->SetName(name);
	K_Mesh* mesh = layer->Mesh();
	mesh->AddLonePoint(VD_Vector2(-0.1f, -0.1f), 0);
	mesh->AppendPoint(VD_Vector2(0.1f, 0.1f), 0);
	return layer;
}

// A part document whose top-level vector layers carry the names.
std::unique_ptr<KovoDoc> AsmTestPartDoc(const std::vector<const char*>& names)
{
	auto document = std::make_unique<KovoDoc>();
	document->SetDimensions(640, 480);
	for (const char* name : names)
		document->AddLayer(AsmTestPart(name));
	return document;
}

const std::vector<const char*> kAsmTestFaceNames = {"Front", "Front 3/4", "Side", "Back 3/4",
    "Back", "Left Front", "Right Front", "Left Front 3/4", "Right Front 3/4", "Left Side",
    "Right Side", "Left Back 3/4", "Right Back 3/4", "Left Back", "Right Back"};

struct AsmTestBuild {
	std::unique_ptr<KovoDoc> document = std::make_unique<KovoDoc>();
	CharacterGenerator gen;
	BoneLayer* view = nullptr;

	AsmTestBuild() { document->SetDimensions(640, 480); }
	BoneLayer* Build(int32_t number)
	{
		view = static_cast<BoneLayer*>(
		    gen.BuildCharacter(document.get(), true, number, false, false, false, nullptr));
		return view;
	}
	GroupLayer* HeadGroup() const
	{
		for (int32_t i = 0; i < view->CountLayers(); i++)
			if (view->Layer(i)->LayerType() == LT_GROUP)
				return static_cast<GroupLayer*>(view->Layer(i));
		return nullptr;
	}
};

std::vector<std::string> AsmTestNames(const GroupLayer* group)
{
	std::vector<std::string> names;
	for (int32_t i = 0; i < group->CountLayers(); i++) {
		const KovoLayer* layer = group->Layer(i);
		names.push_back(
		    layer->LayerType() == LT_PATCH ? std::string("*") : std::string(layer->Name()));
	}
	return names;
}

int32_t AsmTestCountPatches(const GroupLayer* group)
{
	int32_t count = 0;
	for (int32_t i = 0; i < group->CountLayers(); i++)
		if (group->Layer(i)->LayerType() == LT_PATCH)
			count++;
	return count;
}

} // namespace

TEST(CharacterViewAssembly, ManFrontViewHoldsTheLayersBottomToTop)
{
	AsmTestBuild build;
	build.gen.CharacterType = 0;
	build.gen.PantsType = 2;
	build.gen.ShirtType = 2;
	ASSERT_NE(build.Build(CharacterGenerator::kViewFront), nullptr);
	const std::vector<std::string> want
	    = {"Thigh L", "Shin L", "*", "Foot L", "*", "Thigh R", "Shin R", "*", "Foot R", "*",
	        "Pelvis", "Torso", "*", "*", "*", "Belt", "Head", "Upper Arm L", "*", "Forearm L", "*",
	        "Hand L", "*", "Upper Arm R", "*", "Forearm R", "*", "Hand R", "*"};
	EXPECT_EQ(AsmTestNames(build.view), want);
	GroupLayer* head = build.HeadGroup();
	ASSERT_NE(head, nullptr);
	ASSERT_EQ(head->CountLayers(), 1);
	EXPECT_EQ(head->Layer(0)->LayerType(), LT_VECTOR);
	EXPECT_STREQ(head->Layer(0)->Name(), "Head");
	EXPECT_EQ(head->LayerParentBone(), build.gen.fBoneIndex[CharacterGenerator::kHead]);
	const KovoLayer* hand = build.view->Layer(21);
	ASSERT_EQ(hand->LayerType(), LT_SWITCH);
	const auto* toggle = static_cast<const SwitchLayer*>(hand);
	ASSERT_EQ(toggle->CountLayers(), 1);
	EXPECT_EQ(toggle->Layer(0)->LayerType(), LT_VECTOR);
	EXPECT_STREQ(toggle->SwitchValues()->GetValue(0), "Hand L");
	EXPECT_EQ(hand->LayerParentBone(), build.gen.fBoneIndex[CharacterGenerator::kHandL]);

	// Unclothed: no belt.
	AsmTestBuild bare;
	bare.gen.CharacterType = 0;
	bare.gen.PantsType = 0;
	bare.gen.ShirtType = 0;
	bare.Build(CharacterGenerator::kViewFront);
	std::vector<std::string> unclothed = want;
	unclothed.erase(unclothed.begin() + 15);
	EXPECT_EQ(AsmTestNames(bare.view), unclothed);
}

TEST(CharacterViewAssembly, CreatureHeadGroupRidesTheTorso)
{
	std::unique_ptr<KovoDoc> face = AsmTestPartDoc(kAsmTestFaceNames);
	for (int32_t view = 1; view <= 5; view++) {
		AsmTestBuild build;
		build.gen.ApplyStockPreset(CharacterGenerator::kPresetCreature);
		build.gen.MouthDoc = face.get();
		build.gen.EyesDoc = face.get();
		build.gen.NoseDoc = face.get();
		build.gen.HeadPropDoc = face.get();
		ASSERT_NE(build.Build(view), nullptr);
		GroupLayer* head = build.HeadGroup();
		ASSERT_NE(head, nullptr);
		EXPECT_EQ(head->LayerParentBone(), build.gen.fBoneIndex[CharacterGenerator::kTorso]);
		const float lt = build.view->Skeleton()
		                     ->Bone(build.gen.fBoneIndex[CharacterGenerator::kTorso])
		                     ->fLength;
		EXPECT_FLOAT_EQ(head->fTranslation.GetValue(0).y, build.gen.fHeadShare - 0.25f * lt);
		for (const std::string& name : AsmTestNames(head)) {
			EXPECT_NE(name, "Head") << view;
			EXPECT_NE(name, "Hair") << view;
		}
		if (view >= CharacterGenerator::kViewBack34)
			EXPECT_EQ(AsmTestNames(head), std::vector<std::string> {"Head Prop"}) << view;
		else
			EXPECT_GT(head->CountLayers(), 1) << view;
	}
}

TEST(CharacterViewAssembly, FacePartsByViewAndTheirOrderAroundTheHead)
{
	std::unique_ptr<KovoDoc> face = AsmTestPartDoc(kAsmTestFaceNames);
	struct Case {
		int32_t view;
		std::vector<std::string> want;
	};
	const Case cases[] = {
	    {CharacterGenerator::kViewFront, {"Head", "Mouth", "Eye L", "Nose", "Eye R"}},
	    {CharacterGenerator::kViewFront34, {"Head", "Mouth", "Eye L", "Nose", "Eye R"}},
	    {CharacterGenerator::kViewSide, {"Head", "Mouth", "Nose", "Eye R"}},
	    {CharacterGenerator::kViewBack34, {"Mouth", "Eye L", "Nose", "Eye R", "Head"}},
	    {CharacterGenerator::kViewBack, {"Mouth", "Eye L", "Nose", "Eye R", "Head"}},
	};
	for (const Case& c : cases) {
		AsmTestBuild build;
		build.gen.MouthDoc = face.get();
		build.gen.EyesDoc = face.get();
		build.gen.NoseDoc = face.get();
		build.Build(c.view);
		GroupLayer* head = build.HeadGroup();
		ASSERT_NE(head, nullptr);
		EXPECT_EQ(AsmTestNames(head), c.want) << c.view;
	}
}

TEST(CharacterViewAssembly, SideEyeUsesTheSideOffsets)
{
	std::unique_ptr<KovoDoc> face = AsmTestPartDoc(kAsmTestFaceNames);
	AsmTestBuild build;
	build.gen.EyesDoc = face.get();
	build.gen.FacialHorizontalCorrection.value = 0.1f;
	build.Build(CharacterGenerator::kViewSide);
	GroupLayer* head = build.HeadGroup();
	ASSERT_EQ(head->CountLayers(), 2);
	const KovoLayer* eye = head->Layer(1);
	EXPECT_STREQ(eye->Name(), "Eye R");
	const K_Bone* bone
	    = build.view->Skeleton()->Bone(build.gen.fBoneIndex[CharacterGenerator::kHead]);
	const float l = bone->fLength;
	VD_Vector3 p0(0.0f, 0.0f, 0.0f);
	VD_Vector3 p1(l, 0.0f, 0.0f);
	bone->fRestMatrix.TransformPoint3(p0);
	bone->fRestMatrix.TransformPoint3(p1);
	const float t = build.gen.EyeHeight.value;
	const float es = build.gen.EyeSpacing.value;
	const float dx = l * 0.1f + 0.475f * l - 0.5f * l * es;
	const VD_Vector3 at = eye->fTranslation.GetValue(0);
	EXPECT_NEAR(at.x, p0.x + t * (p1.x - p0.x) + dx, 1e-5f);
	EXPECT_NEAR(at.y, p0.y + t * (p1.y - p0.y), 1e-5f);
}

TEST(CharacterViewAssembly, BackFootGroupLeavesTheSlotEmptyAndSkipsTheAnklePatch)
{
	auto feet = AsmTestPartDoc({"Left Back"});
	auto group = std::make_unique<GroupLayer>();
	group->SetName("Right Back");
	group->AddLayer(AsmTestPart("toes"), true);
	feet->AddLayer(std::move(group));
	auto vectorFeet = AsmTestPartDoc({"Left Back", "Right Back"});

	AsmTestBuild withGroup;
	withGroup.gen.FeetDoc = feet.get();
	withGroup.Build(CharacterGenerator::kViewBack);
	EXPECT_EQ(withGroup.gen.fPart[CharacterGenerator::kSlotFootR], nullptr);
	EXPECT_NE(withGroup.gen.fPart[CharacterGenerator::kSlotFootL], nullptr);
	bool groupFound = false;
	for (int32_t i = 0; i < withGroup.view->CountLayers(); i++) {
		const KovoLayer* layer = withGroup.view->Layer(i);
		if (std::string(layer->Name()) == "Foot R") {
			groupFound = true;
			EXPECT_EQ(layer->LayerType(), LT_GROUP);
		}
	}
	EXPECT_TRUE(groupFound);

	AsmTestBuild withVectors;
	withVectors.gen.FeetDoc = vectorFeet.get();
	withVectors.Build(CharacterGenerator::kViewBack);
	EXPECT_NE(withVectors.gen.fPart[CharacterGenerator::kSlotFootR], nullptr);
	EXPECT_EQ(AsmTestCountPatches(withGroup.view) + 1, AsmTestCountPatches(withVectors.view));
}

TEST(CharacterViewAssembly, LimbPartFromADocumentIsPlacedOnItsBone)
{
	auto hands = AsmTestPartDoc({"Left Front", "Right Front"});
	AsmTestBuild build;
	build.gen.HandDoc = hands.get();
	build.Build(CharacterGenerator::kViewFront);
	EXPECT_EQ(build.gen.fPart[CharacterGenerator::kSlotHandL], nullptr);
	const KovoLayer* hand = nullptr;
	for (int32_t i = 0; i < build.view->CountLayers(); i++)
		if (std::string(build.view->Layer(i)->Name()) == "Hand L")
			hand = build.view->Layer(i);
	ASSERT_NE(hand, nullptr);
	EXPECT_EQ(hand->LayerType(), LT_VECTOR);
	const int32_t bone = build.gen.fBoneIndex[CharacterGenerator::kHandL];
	EXPECT_EQ(hand->LayerParentBone(), bone);
	const float* m = build.view->Skeleton()->Bone(bone)->fRestMatrix.fM;
	EXPECT_FLOAT_EQ(hand->fTranslation.GetValue(0).x, m[12]);
	EXPECT_FLOAT_EQ(hand->fTranslation.GetValue(0).y, m[13]);
	EXPECT_FLOAT_EQ(hand->fScale.GetValue(0).x, 0.5f * build.gen.HandLength.value);
}
