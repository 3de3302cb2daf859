#include "vd_platform/fbx/vdp_fbx.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/skip_missing.h"
#include "vd_platform/fbx/fbx_test_reader.h"
#include "vd_platform/fs/scoped_file_size_limit.h"
#include "vd_platform/process/vdp_process.h"

namespace {

using namespace vdp;

// A textured quad under a parent, with a translation curve, a skin and a bind pose.
struct SmallScene {
	std::unique_ptr<FbxManager> manager = FbxManager::Create();
	FbxScene* scene = FbxScene::Create(manager.get(), "scene");
	FbxNode* parent = FbxNode::Create(scene, "parent");
	FbxNode* node = FbxNode::Create(scene, "quad|1");
	FbxMesh* mesh = FbxMesh::Create(scene, "quad");
	FbxSurfaceLambert* material = FbxSurfaceLambert::Create(scene, "mat");
	FbxFileTexture* texture = FbxFileTexture::Create(scene, "tex");
	FbxAnimStack* stack = FbxAnimStack::Create(scene, "Take 001");
	FbxAnimLayer* layer = FbxAnimLayer::Create(scene, "Base");

	SmallScene()
	{
		scene->GetRootNode()->AddChild(parent);
		parent->AddChild(node);
		node->SetNodeAttribute(mesh);
		node->SetShadingMode(FbxNode::eTextureShading);
		node->AddUserProperty("KovoObject", "yes");
		mesh->InitControlPoints(4);
		const double xy[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
		for (int i = 0; i < 4; i++)
			mesh->GetControlPoints()[i] = {xy[i][0], xy[i][1], 0, 1};
		mesh->AddTriangle(0, 3, 2);
		mesh->AddTriangle(0, 2, 1);
		auto& uv = mesh->CreateElementUV("DiffuseUV")->GetDirectArray();
		uv = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
		FbxLayerElementMaterial* element = mesh->CreateElementMaterial();
		element->GetIndexArray().push_back(0);
		material->TransparencyFactor().Set(0.25);
		node->AddMaterial(material);
		texture->SetFileName("/tmp/images/quad.png");
		texture->SetUVSet("DiffuseUV");
		texture->SetAlphaSource(FbxFileTexture::eBlack);
		material->ConnectSrcObject(texture, "DiffuseColor");
		material->ConnectSrcObject(texture, "TransparentColor");
		stack->AddMember(layer);
		FbxAnimCurve* x = node->LclTranslation().GetCurve(layer, "X", true);
		FbxTime t;
		x->KeyModifyBegin();
		const int first = x->KeyAdd(t);
		x->KeySetValue(first, 0.5f);
		x->KeySetInterpolation(first, FbxAnimCurve::eInterpolationLinear);
		t.SetSecondDouble(1.0);
		const int second = x->KeyAdd(t);
		x->KeySetValue(second, 2.0f);
		x->KeySetInterpolation(second, FbxAnimCurve::eInterpolationConstant);
		x->KeyModifyEnd();
		FbxSkin* skin = FbxSkin::Create(scene, "");
		FbxCluster* cluster = FbxCluster::Create(scene, "");
		cluster->SetLink(parent);
		cluster->AddControlPointIndex(0, 0.5);
		skin->AddCluster(cluster);
		mesh->AddDeformer(skin);
		FbxPose* pose = FbxPose::Create(scene, "quad|1");
		pose->SetIsBindPose(true);
		pose->Add(parent, parent->EvaluateGlobalTransform());
		pose->Add(node, node->EvaluateGlobalTransform());
		scene->AddPose(pose);
	}
};

TEST(FbxAsciiWriter, ReadsBackObjectsAndConnections)
{
	SmallScene s;
	FbxTestFile file;
	ASSERT_TRUE(file.Parse(FbxAsciiText(*s.scene)));
	const FbxTestElement* header = file.Root().Child("FBXHeaderExtension");
	ASSERT_NE(header, nullptr);
	ASSERT_NE(header->Child("FBXVersion"), nullptr);
	EXPECT_EQ(header->Child("FBXVersion")->values[0], "7400");

	const FbxTestElement* model = file.ObjectNamed("Model", "quad|1");
	const FbxTestElement* parent = file.ObjectNamed("Model", "parent");
	ASSERT_NE(model, nullptr);
	ASSERT_NE(parent, nullptr);
	EXPECT_EQ(model->values[2], "Mesh");
	EXPECT_EQ(parent->values[2], "Null");
	EXPECT_EQ(file.ParentOf(model->ID()), parent->ID());
	EXPECT_EQ(file.ParentOf(parent->ID()), 0);
	EXPECT_EQ(model->Property("KovoObject").back(), "yes");

	auto geometries = file.Sources(model->ID(), "Geometry");
	ASSERT_EQ(geometries.size(), 1u);
	EXPECT_EQ(geometries[0]->Array("Vertices"),
	    (std::vector<double>{-1, 1, 0, 1, 1, 0, 1, -1, 0, -1, -1, 0}));
	EXPECT_EQ(geometries[0]->Array("PolygonVertexIndex"),
	    (std::vector<double>{0, 3, -3, 0, 2, -2}));
	const FbxTestElement* uv = geometries[0]->Child("LayerElementUV");
	ASSERT_NE(uv, nullptr);
	EXPECT_EQ(uv->Child("Name")->values[0], "DiffuseUV");
	EXPECT_EQ(uv->Array("UV"), (std::vector<double>{0, 1, 1, 1, 1, 0, 0, 0}));

	auto materials = file.Sources(model->ID(), "Material");
	ASSERT_EQ(materials.size(), 1u);
	EXPECT_DOUBLE_EQ(materials[0]->PropertyNumber("TransparencyFactor"), 0.25);
	auto textures = file.Sources(materials[0]->ID(), "Texture", "DiffuseColor");
	ASSERT_EQ(textures.size(), 1u);
	EXPECT_EQ(textures[0]->Child("FileName")->values[0], "/tmp/images/quad.png");
	EXPECT_EQ(file.Sources(materials[0]->ID(), "Texture", "TransparentColor").size(), 1u);

	const FbxTestElement* curve = file.Curve(model->ID(), "Lcl Translation", "d|X");
	ASSERT_NE(curve, nullptr);
	EXPECT_EQ(curve->Array("KeyTime"),
	    (std::vector<double>{0, double(FbxTime::kTicksPerSecond)}));
	EXPECT_EQ(curve->Array("KeyValueFloat"), (std::vector<double>{0.5, 2}));
	EXPECT_EQ(curve->Array("KeyAttrFlags"), (std::vector<double>{4, 2}));

	auto skins = file.Sources(geometries[0]->ID(), "Deformer");
	ASSERT_EQ(skins.size(), 1u);
	auto clusters = file.Sources(skins[0]->ID(), "Deformer");
	ASSERT_EQ(clusters.size(), 1u);
	EXPECT_EQ(clusters[0]->Array("Weights"), (std::vector<double>{0.5}));
	EXPECT_EQ(file.Sources(clusters[0]->ID(), "Model").size(), 1u);

	auto poses = file.ObjectsOf("Pose");
	ASSERT_EQ(poses.size(), 1u);
	EXPECT_EQ(poses[0]->All("PoseNode").size(), 2u);
	ASSERT_NE(file.Root().Child("Takes"), nullptr);
	EXPECT_EQ(file.Root().Child("Takes")->All("Take").size(), 1u);
}

TEST(FbxAsciiWriter, QuotesInNamesCannotBreakTheText)
{
	auto manager = FbxManager::Create();
	FbxScene* scene = FbxScene::Create(manager.get(), "s");
	FbxNode* node = FbxNode::Create(scene, "a\"b\nc");
	scene->GetRootNode()->AddChild(node);
	FbxTestFile file;
	ASSERT_TRUE(file.Parse(FbxAsciiText(*scene)));
	EXPECT_EQ(file.ObjectsOf("Model").size(), 1u);
}

TEST(FbxAsciiWriter, WriteFailsForAnUnwritablePath)
{
	SmallScene s;
	EXPECT_FALSE(FbxWriteAscii(*s.scene, "/nonexistent-folder/x.fbx"));
	EXPECT_FALSE(FbxWriteAscii(*s.scene, nullptr));
}

// A write that fails part way (a full disk) keeps the file that was there and leaves nothing else.
TEST(FbxAsciiWriter, AFailedWriteKeepsTheFileThatWasThere)
{
	char folder[] = "/tmp/vdp_fbxwriter_XXXXXX";
	ASSERT_NE(mkdtemp(folder), nullptr);
	const std::string path = std::string(folder) + "/scene.fbx";
	FILE* old = std::fopen(path.c_str(), "wb");
	ASSERT_NE(old, nullptr);
	std::fputs("earlier export", old);
	std::fclose(old);
	SmallScene s;
	{
		ScopedFileSizeLimit limit(64);
		EXPECT_FALSE(FbxWriteAscii(*s.scene, path.c_str()));
	}
	EXPECT_EQ(FilesIn(folder), std::vector<std::string> {"scene.fbx"});
	char text[32] = {};
	FILE* kept = std::fopen(path.c_str(), "rb");
	ASSERT_NE(kept, nullptr);
	EXPECT_STREQ(std::fgets(text, sizeof text, kept), "earlier export");
	std::fclose(kept);

	ASSERT_TRUE(FbxWriteAscii(*s.scene, path.c_str()));
	EXPECT_EQ(FilesIn(folder), std::vector<std::string> {"scene.fbx"});
	std::remove(path.c_str());
	rmdir(folder);
}

// A link is written through, the file it names keeps its rights, and a device is written in
// place: a renamed file must never take the place of either.
TEST(FbxAsciiWriter, ALinkIsWrittenThroughAndADeviceInPlace)
{
	char folder[] = "/tmp/vdp_fbxwriter_XXXXXX";
	ASSERT_NE(mkdtemp(folder), nullptr);
	const std::string real = std::string(folder) + "/real.fbx";
	const std::string link = std::string(folder) + "/link.fbx";
	FILE* old = std::fopen(real.c_str(), "wb");
	ASSERT_NE(old, nullptr);
	std::fclose(old);
	ASSERT_EQ(chmod(real.c_str(), 0640), 0);
	ASSERT_EQ(symlink("real.fbx", link.c_str()), 0);
	SmallScene s;
	ASSERT_TRUE(FbxWriteAscii(*s.scene, link.c_str()));
	struct stat info {};
	ASSERT_EQ(lstat(link.c_str(), &info), 0);
	EXPECT_TRUE(S_ISLNK(info.st_mode));
	ASSERT_EQ(stat(real.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0640u);
	EXPECT_GT(info.st_size, 0);
	EXPECT_EQ(FilesIn(folder), (std::vector<std::string> {"link.fbx", "real.fbx"}));

	ASSERT_TRUE(FbxWriteAscii(*s.scene, "/dev/null"));
	ASSERT_EQ(stat("/dev/null", &info), 0);
	EXPECT_TRUE(S_ISCHR(info.st_mode));
	if (stat("/dev/full", &info) == 0 && S_ISCHR(info.st_mode)) {
		EXPECT_FALSE(FbxWriteAscii(*s.scene, "/dev/full"));
		ASSERT_EQ(stat("/dev/full", &info), 0);
		EXPECT_TRUE(S_ISCHR(info.st_mode));
	}
	std::remove(link.c_str());
	std::remove(real.c_str());
	rmdir(folder);
}

TEST(FbxAsciiWriter, AnIndependentReaderOpensTheFile)
{
	std::string output;
	if (vdp::RunProgramWithOutput({"assimp", "version"}, output) != 0)
		KOVO_SKIP_MISSING() << "assimp (Debian assimp-utils) is not installed";
	char folder[] = "/tmp/vdp_fbxwriter_XXXXXX";
	ASSERT_NE(mkdtemp(folder), nullptr);
	const std::string path = std::string(folder) + "/scene.fbx";
	SmallScene s;
	ASSERT_TRUE(FbxWriteAscii(*s.scene, path.c_str()));
	EXPECT_EQ(vdp::RunProgramWithOutput({"assimp", "info", path}, output), 0) << output;
	EXPECT_NE(output.find("quad|1"), std::string::npos) << output;
	std::remove(path.c_str());
	rmdir(folder);
}

} // namespace

TEST(FbxAsciiWriter, LimbNodesCarryTheirSkeletonAttributeAndBooleanTags)
{
	std::unique_ptr<FbxManager> manager = FbxManager::Create();
	FbxScene* scene = FbxScene::Create(manager.get(), "scene");
	FbxNode* bone = FbxNode::Create(scene, "Arm");
	FbxSkeleton* limb = FbxSkeleton::Create(scene, "Arm");
	limb->SetSkeletonType(FbxSkeleton::eLimbNode);
	limb->SetLimbNodeColor({1.0, 0.5, 0.0});
	bone->SetNodeAttribute(limb);
	bone->AddUserBoolProperty("Tagged", true);
	scene->GetRootNode()->AddChild(bone);
	EXPECT_EQ(limb->GetAttributeType(), FbxNodeAttribute::eSkeleton);

	FbxTestFile file;
	ASSERT_TRUE(file.Parse(FbxAsciiText(*scene)));
	const FbxTestElement* model = file.ObjectNamed("Model", "Arm");
	ASSERT_NE(model, nullptr);
	EXPECT_EQ(model->values.back(), "LimbNode");
	const std::vector<std::string> tag = model->Property("Tagged");
	ASSERT_EQ(tag.size(), 5u);
	EXPECT_EQ(tag[1], "bool");
	EXPECT_EQ(tag[4], "1");
	const auto attributes = file.Sources(model->ID(), "NodeAttribute");
	ASSERT_EQ(attributes.size(), 1u);
	EXPECT_EQ(attributes[0]->values.back(), "LimbNode");
	EXPECT_NEAR(attributes[0]->PropertyNumber("Color", 1), 0.5, 1e-9);
	ASSERT_NE(attributes[0]->Child("TypeFlags"), nullptr);
	EXPECT_EQ(attributes[0]->Child("TypeFlags")->values[0], "Skeleton");
}
