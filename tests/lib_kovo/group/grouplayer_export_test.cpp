#include "lib_kovo/group/grouplayer.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "lib_kovo/json_text_util.h"
#include "lib_kovo/layer_tree_test_util.h"
#include "lib_kovo/meshlayer_test_util.h"

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_jsonstack_p.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_platform/fbx/vdp_fbx.h"

namespace {

constexpr float kGroupExportHalfPi = 1.5707964f;


std::string GroupExportText(KovoLayer& layer, int32_t kind, VD_Message& options)
{
	VD_MemStream stream;
	(void)stream.OpenForWriting(0);
	layer.ExportPass(stream, kind, options);
	return std::string(stream.Data() != nullptr ? stream.Data() : "", size_t(stream.Size()));
}

MeshLayer* AddGroupExportSquare(GroupLayer& group, const char* name)
{
	MeshLayer* layer = AddChildLayer<MeshLayer>(group);
	layer->SetName(name);
	K_Mesh& mesh = *layer->Mesh();
	AddMeshShape(mesh,
	    AddMeshPolygon(mesh,
	        {VD_Vector2(0.0f, 0.0f), VD_Vector2(0.1f, 0.0f), VD_Vector2(0.1f, 0.1f)}, true),
	    true);
	return layer;
}

} // namespace

TEST(GroupLayerExportTest, GroupLikeLayersTakeEveryPass)
{
	GroupLayer group;
	BoneLayer bones;
	SwitchLayer switchLayer;
	for (int32_t kind = 0; kind <= 8; kind++) {
		EXPECT_TRUE(group.SupportsExportPass(kind)) << kind;
		EXPECT_TRUE(bones.SupportsExportPass(kind)) << kind;
		EXPECT_TRUE(switchLayer.SupportsExportPass(kind)) << kind;
	}
}

TEST(GroupLayerExportTest, WebPassWritesOneObjectWithoutEmptyEntries)
{
	KovoDoc document;
	GroupLayer* group = AddTopLayer<GroupLayer>(document);
	group->SetName("Page");
	AddGroupExportSquare(*group, "Shape");
	BoneLayer* bones = AddChildLayer<BoneLayer>(*group);
	bones->SetName("Rig");
	K_Bone* bone = bones->Skeleton()->AddBone(0);
	bone->fAnimAngle.SetValue(0, kGroupExportHalfPi);
	AddGroupExportSquare(*bones, "Inside");
	// Left out: a hidden and an edit-only layer.
	AddGroupExportSquare(*group, "Hidden")->SetVisible(false);
	AddGroupExportSquare(*group, "EditOnly")->SetEditOnly(true);

	VD_Message options;
	const std::string text = GroupExportText(*group, KovoLayer::kExportWebAnimation, options);
	EXPECT_EQ(text.find(",\\\n,\\\n"), std::string::npos) << text;
	EXPECT_EQ(text.find("[\\\n,"), std::string::npos) << text;
	JsonStackDocument json;
	json.Parse(PageScriptJson(text).c_str());
	ASSERT_FALSE(json.HasParseError()) << PageScriptJson(text);
	ASSERT_TRUE(json.IsObject());
	EXPECT_STREQ(json["_vdType_"].GetString(), "GroupLayer");
	EXPECT_EQ(json["groupMask"].GetInt(), 0);
	EXPECT_FALSE(json.HasMember("pageEnding"));
	const auto& layers = json["layers"];
	ASSERT_EQ(layers.Size(), 1u);
	EXPECT_STREQ(layers[0]["_vdType_"].GetString(), "BoneLayer");
	EXPECT_STREQ(layers[0]["skeleton"]["_vdType_"].GetString(), "K_Skeleton");
	EXPECT_EQ(layers[0]["skeleton"]["bindingMode"].GetInt(), 1);
	const auto& written = layers[0]["skeleton"]["bones"];
	ASSERT_EQ(written.Size(), 1u);
	EXPECT_STREQ(written[0]["_vdType_"].GetString(), "K_Bone");
	EXPECT_EQ(written[0]["parent"].GetInt(), -1);
	EXPECT_FALSE(written[0]["constraints"].GetBool());
	EXPECT_NEAR(written[0]["animAngle"]["val"][0].GetDouble(), kGroupExportHalfPi, 1e-6);
	EXPECT_TRUE(written[0].HasMember("animScale"));
	EXPECT_EQ(layers[0]["layers"].Size(), 0u);
	// The bone layer left its pointer for the bones.
	EXPECT_TRUE(options.HasKey("boneLayer"));

	// The application data's page ending follows the group mask.
	group->ApplicationData().Set("page_ending", "3");
	json.Parse(PageScriptJson(GroupExportText(*group, KovoLayer::kExportWebAnimation, options)).c_str());
	ASSERT_FALSE(json.HasParseError());
	EXPECT_EQ(json["pageEnding"].GetInt(), 3);
	// A hidden or edit-only group writes nothing at all.
	group->SetVisible(false);
	EXPECT_TRUE(GroupExportText(*group, KovoLayer::kExportWebAnimation, options).empty());
	group->SetVisible(true);
	group->SetEditOnly(true);
	EXPECT_TRUE(GroupExportText(*group, KovoLayer::kExportWebAnimation, options).empty());
}

TEST(GroupLayerExportTest, BakedBoneAngleIsRestoredAfterTheWrite)
{
	KovoDoc document;
	BoneLayer* bones = AddTopLayer<BoneLayer>(document);
	K_Bone* bone = bones->Skeleton()->AddBone(0);
	bone->fAnimAngle.SetValue(0, kGroupExportHalfPi);
	bone->fAnimAngle.SetValue(6, kGroupExportHalfPi);
	bone->fIKLock.SetValue(0, true);
	const int32_t keys = bone->fAnimAngle.CountKeys();

	VD_Message options;
	const std::string text = GroupExportText(*bones, KovoLayer::kExportWebAnimation, options);
	JsonStackDocument json;
	json.Parse(PageScriptJson(text).c_str());
	ASSERT_FALSE(json.HasParseError()) << text;
	const auto& angle = json["skeleton"]["bones"][0]["animAngle"];
	// Keys at every odd frame before the end of the animation, holding the computed angle.
	const auto& when = angle["when"];
	ASSERT_EQ(when.Size(), 5u) << text;
	const int expected[] = {0, 1, 3, 5, 6};
	for (rapidjson::SizeType i = 0; i < when.Size(); i++) {
		EXPECT_EQ(when[i].GetInt(), expected[i]);
		EXPECT_NEAR(angle["val"][i].GetDouble(), kGroupExportHalfPi, 1e-5);
	}
	EXPECT_EQ(bone->fAnimAngle.CountKeys(), keys);
	EXPECT_EQ(bones->CurFrame(), 0);
}

TEST(GroupLayerExportTest, SvgPassWrapsChildrenAndSwitchShowsOneChild)
{
	KovoDoc document;
	GroupLayer* group = AddTopLayer<GroupLayer>(document);
	group->SetName("Outer Group");
	AddGroupExportSquare(*group, "A");
	SwitchLayer* switchLayer = AddChildLayer<SwitchLayer>(*group);
	switchLayer->SetName("Mouth");
	AddGroupExportSquare(*switchLayer, "Open");
	MeshLayer* closed = AddGroupExportSquare(*switchLayer, "Closed");
	group->FullDepthSort(nullptr);
	switchLayer->FullDepthSort(nullptr);
	switchLayer->SetSwitchValue(0, "Closed");
	document.Refresh(0, false, false);

	VD_Message options;
	std::string text = GroupExportText(*group, KovoDoc::kExportSVG, options);
	EXPECT_EQ(text.rfind("<g id=\"Outer_Group\">\n", 0), 0u) << text;
	EXPECT_NE(text.find("<g id=\"Mouth\">\n"), std::string::npos) << text;
	// Two squares: the group's own child and the switch's shown child.
	int paths = 0;
	for (size_t at = text.find("<path"); at != std::string::npos; at = text.find("<path", at + 1))
		paths++;
	EXPECT_EQ(paths, 2) << text;
	EXPECT_EQ(text.substr(text.size() - 10), "</g>\n</g>\n");
	// The shown child is not tested for visibility by the switch; hidden, it writes nothing.
	closed->fVisibility.SetCurValue(false);
	text = GroupExportText(*group, KovoDoc::kExportSVG, options);
	EXPECT_NE(text.find("<g id=\"Mouth\">\n</g>\n"), std::string::npos) << text;
}

TEST(GroupLayerExportTest, FbxPassGivesANodePerChildOrOneForAMaskedGroup)
{
	KovoDoc document;
	GroupLayer* group = AddTopLayer<GroupLayer>(document);
	group->SetName("Body");
	AddGroupExportSquare(*group, "Head");
	AddGroupExportSquare(*group, "Hidden")->SetVisible(false);
	std::unique_ptr<vdp::FbxManager> manager = vdp::FbxManager::Create();
	vdp::FbxScene* scene = vdp::FbxScene::Create(manager.get(), "scene");
	vdp::FbxAnimLayer* base = vdp::FbxAnimLayer::Create(scene, "Mainline");
	VD_Message actions;
	VD_Message options;
	options.SetPtr("FBX_Scene", scene);
	options.SetPtr("FBX_AnimBaseLayer", base);
	options.SetPtr("FBX_AnimLayerList", &actions);
	char folder[] = "/tmp/group_export_XXXXXX";
	ASSERT_NE(mkdtemp(folder), nullptr);
	options.Set("htmlFolderPath", folder);

	(void)GroupExportText(*group, KovoLayer::kExportFBX, options);
	vdp::FbxNode* root = scene->GetRootNode();
	ASSERT_EQ(root->GetChildCount(), 1);
	vdp::FbxNode* body = root->GetChild(0);
	EXPECT_EQ(body->GetName(), "Body");
	ASSERT_EQ(body->GetChildCount(), 1);
	EXPECT_EQ(body->GetChild(0)->GetName().rfind("Head", 0), 0u) << body->GetChild(0)->GetName();
	ASSERT_EQ(body->UserBoolProperties().size(), 1u);
	EXPECT_EQ(body->UserBoolProperties()[0].first, "QDW_FBX");
	EXPECT_TRUE(body->UserBoolProperties()[0].second);
	EXPECT_EQ(options.GetString("FBX_ParentNode"), VD_String("0"));

	// Masked, the group is one node of its own.
	group->SetGroupMask(GROUP_MASK_HIDE_ALL);
	vdp::FbxScene* masked = vdp::FbxScene::Create(manager.get(), "masked");
	options.SetPtr("FBX_Scene", masked);
	options.SetPtr("FBX_AnimBaseLayer", vdp::FbxAnimLayer::Create(masked, "Mainline"));
	(void)GroupExportText(*group, KovoLayer::kExportFBX, options);
	ASSERT_EQ(masked->GetRootNode()->GetChildCount(), 1);
	EXPECT_EQ(masked->GetRootNode()->GetChild(0)->GetChildCount(), 0);
	std::filesystem::remove_all(folder);
}
