#include "lib_kovo/bones/bonelayer.h"
#include "support/skip_missing.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include "lib_kovo/layer_tree_test_util.h"

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/switch/switchlayer.h"
#include "vd_base/foundation/vd_jsonstack_p.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_platform/fbx/fbx_test_reader.h"
#include "vd_platform/fbx/vdp_fbx.h"
#include "vd_platform/process/vdp_process.h"

namespace {

constexpr float kBoneExportHalfPi = 1.5707964f;

// A root bone at the origin pointing up and an arm along x, the arm a child of the root.
void AddBoneExportPair(K_Skeleton& skeleton)
{
	K_Bone* root = skeleton.AddBone(0);
	root->SetName("Root");
	root->fLength = 0.5f;
	root->fAnimPos.SetValue(0, VD_Vector2(0.0f, 0.0f));
	root->fAnimAngle.SetValue(0, kBoneExportHalfPi);
	K_Bone* arm = skeleton.AddBone(0);
	arm->SetName("Arm");
	arm->fParent = 0;
	arm->fLength = 0.25f;
	arm->fAnimPos.SetValue(0, VD_Vector2(0.5f, -0.125f));
	arm->fAnimAngle.SetValue(0, 0.0f);
}

std::string BoneExportText(KovoLayer& layer, int32_t kind, VD_Message& options)
{
	VD_MemStream stream;
	(void)stream.OpenForWriting(0);
	layer.ExportPass(stream, kind, options);
	return std::string(stream.Data() != nullptr ? stream.Data() : "", size_t(stream.Size()));
}

class BoneLayerFbxExportTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fStack->AddMember(fBase);
		fOptions.SetPtr("FBX_Manager", fManager.get());
		fOptions.SetPtr("FBX_Scene", fScene);
		fOptions.SetPtr("FBX_AnimBaseLayer", fBase);
		fOptions.SetPtr("FBX_AnimLayerList", &fActions);
		fOptions.Set("FBX_GlobalScale", "100.000000");
		fBones = AddTopLayer<BoneLayer>(fDocument);
		fBones->SetName("Rig");
		AddBoneExportPair(*fBones->Skeleton());
	}

	vdp::FbxNode* NodeNamed(const std::string& name) const
	{
		for (const auto& object : fScene->Objects()) {
			auto* node = dynamic_cast<vdp::FbxNode*>(object.get());
			if (node != nullptr && node->GetName() == name)
				return node;
		}
		return nullptr;
	}

	KovoDoc fDocument;
	BoneLayer* fBones = nullptr;
	std::unique_ptr<vdp::FbxManager> fManager = vdp::FbxManager::Create();
	vdp::FbxScene* fScene = vdp::FbxScene::Create(fManager.get(), "scene");
	vdp::FbxAnimStack* fStack = vdp::FbxAnimStack::Create(fScene, "Take 001");
	vdp::FbxAnimLayer* fBase = vdp::FbxAnimLayer::Create(fScene, "Mainline");
	VD_Message fActions;
	VD_Message fOptions;
};

} // namespace

TEST(BoneLayerSkeletonJsonTest, TwoBonesGiveTheTextWrittenByHand)
{
	BoneLayer layer;
	AddBoneExportPair(*layer.Skeleton());
	VD_Message options;
	const std::string text = BoneExportText(layer, 4, options);
	EXPECT_EQ(text,
	    "{\n"
	    "\"bones\": [\n"
	    "\t{\"name\":\"Root\",\"length\":0.5,\"x\":0,\"y\":0,\"rotation\":90},\n"
	    "\t{\"name\":\"Arm\",\"parent\":\"Root\",\"length\":0.25,\"x\":0.5,\"y\":-0.125,\"rotation\":0}\n"
	    "]\n"
	    "}\n");
	JsonStackDocument json;
	json.Parse(text.c_str());
	ASSERT_FALSE(json.HasParseError());
	EXPECT_EQ(json["bones"].Size(), 2u);
	// A switch layer writes its own skeleton the same way.
	SwitchLayer switchLayer;
	AddBoneExportPair(*switchLayer.Skeleton());
	EXPECT_EQ(BoneExportText(switchLayer, 4, options), text);
	// An edit-only layer writes nothing.
	layer.SetEditOnly(true);
	EXPECT_TRUE(BoneExportText(layer, 4, options).empty());
}

TEST_F(BoneLayerFbxExportTest, BonesBecomeNestedLimbNodes)
{
	fBones->Skeleton()->Bone(0)->SetTags(1);
	(void)BoneExportText(*fBones, KovoLayer::kExportFBX, fOptions);
	vdp::FbxNode* layerNode = NodeNamed("Rig");
	vdp::FbxNode* root = NodeNamed("Root");
	vdp::FbxNode* arm = NodeNamed("Arm");
	ASSERT_NE(layerNode, nullptr);
	ASSERT_NE(root, nullptr);
	ASSERT_NE(arm, nullptr);
	EXPECT_EQ(layerNode->GetParent(), fScene->GetRootNode());
	EXPECT_EQ(root->GetParent(), layerNode);
	EXPECT_EQ(arm->GetParent(), root);
	for (vdp::FbxNode* node : {layerNode, root, arm}) {
		ASSERT_EQ(node->UserBoolProperties().size(), 1u) << node->GetName();
		EXPECT_EQ(node->UserBoolProperties()[0].first, "QDW_FBX");
	}
	auto* limb = dynamic_cast<vdp::FbxSkeleton*>(arm->GetNodeAttribute());
	ASSERT_NE(limb, nullptr);
	EXPECT_EQ(limb->GetSkeletonType(), vdp::FbxSkeleton::eLimbNode);
	EXPECT_FALSE(limb->HasLimbNodeColor());
	auto* rootLimb = dynamic_cast<vdp::FbxSkeleton*>(root->GetNodeAttribute());
	ASSERT_NE(rootLimb, nullptr);
	ASSERT_TRUE(rootLimb->HasLimbNodeColor());
	EXPECT_NEAR(rootLimb->GetLimbNodeColor()[0], 220.0 / 255.0, 1e-9);
	// Positions are scaled by the global scale, angles in degrees.
	EXPECT_NEAR(arm->LclTranslation().Get()[0], 50.0, 1e-4);
	EXPECT_NEAR(arm->LclTranslation().Get()[1], -12.5, 1e-4);
	EXPECT_NEAR(root->LclRotation().Get()[2], 90.0, 1e-4);
	EXPECT_EQ(fBones->Skeleton()->Bone(1)->fFbxNode, arm);
	EXPECT_EQ(fOptions.GetString("FBX_ParentNode"), VD_String("0"));

	// Read back from our own file, then by an independent reader.
	FbxTestFile file;
	const std::string text = vdp::FbxAsciiText(*fScene);
	ASSERT_TRUE(file.Parse(text));
	const FbxTestElement* armModel = file.ObjectNamed("Model", "Arm");
	const FbxTestElement* rootModel = file.ObjectNamed("Model", "Root");
	ASSERT_NE(armModel, nullptr);
	ASSERT_NE(rootModel, nullptr);
	EXPECT_EQ(armModel->values.back(), "LimbNode");
	EXPECT_EQ(file.ParentOf(armModel->ID()), rootModel->ID());
	EXPECT_EQ(armModel->Property("QDW_FBX").at(1), "bool");
	EXPECT_EQ(file.Sources(armModel->ID(), "NodeAttribute").size(), 1u);

	char folder[] = "/tmp/bone_fbx_XXXXXX";
	ASSERT_NE(mkdtemp(folder), nullptr);
	const std::string path = std::string(folder) + "/rig.fbx";
	ASSERT_TRUE(vdp::FbxWriteAscii(*fScene, path.c_str()));
	std::string output;
	if (vdp::RunProgramWithOutput({"assimp", "version"}, output) != 0) {
		std::filesystem::remove_all(folder);
		KOVO_SKIP_MISSING() << "assimp (Debian assimp-utils) is not installed";
	}
	const int status = vdp::RunProgramWithOutput({"assimp", "info", path}, output);
	std::filesystem::remove_all(folder);
	EXPECT_EQ(status, 0) << output;
	EXPECT_NE(output.find("Arm"), std::string::npos) << output;
}

TEST_F(BoneLayerFbxExportTest, KeyInterpolationsMapAndTheLastKeyIsHeld)
{
	K_Bone* arm = fBones->Skeleton()->Bone(1);
	arm->fAnimPos.SetValue(4, VD_Vector2(1.0f, 0.0f));
	arm->fAnimPos.SetValue(8, VD_Vector2(2.0f, 0.0f));
	const struct {
		int32_t frame;
		int32_t mode;
	} modes[] = {{0, INTERP_LINEAR}, {4, INTERP_STEP}, {8, INTERP_SMOOTH}};
	for (const auto& entry : modes)
		arm->fAnimPos.SetKeyInterp(entry.frame, entry.mode, 0.1f, 0.5f);
	(void)BoneExportText(*fBones, KovoLayer::kExportFBX, fOptions);
	vdp::FbxNode* node = NodeNamed("Arm");
	ASSERT_NE(node, nullptr);
	const vdp::FbxAnimCurve* x = node->LclTranslation().GetCurve(fBase, "X", false);
	ASSERT_NE(x, nullptr);
	ASSERT_EQ(x->KeyGetCount(), 4);
	const int expected[] = {4, 2, 8, 2};
	const double seconds[] = {0.0, 4.0 / 24.0, 8.0 / 24.0, 18.0 / 24.0};
	const float values[] = {50.0f, 100.0f, 200.0f, 200.0f};
	for (int32_t i = 0; i < 4; i++) {
		EXPECT_EQ(int(x->KeyGet(i).interpolation), expected[i]) << i;
		EXPECT_NEAR(x->KeyGet(i).time.GetSecondDouble(), seconds[i], 1e-9) << i;
		EXPECT_NEAR(x->KeyGet(i).value, values[i], 1e-3f) << i;
	}
	EXPECT_EQ(x->KeyGet(2).tangentMode, int(vdp::FbxAnimCurve::eTangentGenericClamp));
	// The angle's single key gives a key and its hold.
	const vdp::FbxAnimCurve* z = node->LclRotation().GetCurve(fBase, "Z", false);
	ASSERT_NE(z, nullptr);
	EXPECT_EQ(z->KeyGetCount(), 2);
}

TEST_F(BoneLayerFbxExportTest, IkLockedBoneIsKeyedOnEveryFrame)
{
	K_Bone* arm = fBones->Skeleton()->Bone(1);
	arm->fAnimPos.SetValue(5, VD_Vector2(1.0f, 0.0f));
	arm->fIKLock.SetValue(0, true);
	(void)BoneExportText(*fBones, KovoLayer::kExportFBX, fOptions);
	const vdp::FbxAnimCurve* x = NodeNamed("Arm")->LclTranslation().GetCurve(fBase, "X", false);
	ASSERT_NE(x, nullptr);
	// Frames 0 to 5, then the hold.
	ASSERT_EQ(x->KeyGetCount(), 7);
	for (int32_t i = 0; i < x->KeyGetCount(); i++)
		EXPECT_EQ(x->KeyGet(i).interpolation, vdp::FbxAnimCurve::eInterpolationConstant) << i;
}
