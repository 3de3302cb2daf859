#include "lib_kovo/layers/kovolayer.h"
#include "support/skip_missing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/layers/fbxexport.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/skeleton_test_util.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_vector3.h"
#include "vd_platform/fbx/fbx_test_reader.h"
#include "vd_platform/fbx/vdp_fbx.h"
#include "vd_platform/process/vdp_process.h"

namespace {

using vdp::FbxAnimCurve;
using vdp::FbxNode;

// Gives a layer a cached image without rendering: an opaque left half, a clear right half.
template <class Base> class ImageHolder : public Base {
public:
	void GiveImage(float width, float height)
	{
		ASSERT_EQ(this->fCachedImage.Allocate(8, 8, 32), 0);
		VD_PixelBuffer* buffer = this->fCachedImage.Buffer();
		for (int y = 0; y < 8; y++) {
			auto* row = reinterpret_cast<uint32_t*>(buffer->data + y * buffer->rowBytes);
			for (int x = 0; x < 8; x++)
				row[x] = x < 4 ? 0xff336699u : 0;
		}
		this->fCachedImageWidth = width;
		this->fCachedImageHeight = height;
		this->fCachedImageCenterX = 0.5f;
		this->fCachedImageCenterY = 0.0f;
	}
	void SetRawName(const char* name) { this->fName.Set(name); }
	void SetTiming(int32_t offset) { this->fTimingOffset = offset; }
};
using PlainLayer = ImageHolder<KovoLayer>;
using VectorLayer = ImageHolder<MeshLayer>;

class LayerFbxExport : public ::testing::Test {
protected:
	void SetUp() override
	{
		char folder[] = "/tmp/kovolayer_fbx_XXXXXX";
		ASSERT_NE(mkdtemp(folder), nullptr);
		fFolder = folder;
		fStack->AddMember(fBase);
		fParams.SetPtr("FBX_Manager", fManager.get());
		fParams.SetPtr("FBX_Scene", fScene);
		fParams.SetPtr("FBX_AnimBaseLayer", fBase);
		fParams.SetPtr("FBX_AnimLayerList", &fActions);
		fParams.Set("FBX_GlobalScale", "2.000000");
		fParams.Set("FBX_Z", "0.500000");
		fParams.Set("FBX_RenderOrder", "5");
		fParams.Set("vectorID", "3");
		fParams.Set("htmlFolderPath", fFolder.c_str());
	}
	void TearDown() override { std::filesystem::remove_all(fFolder); }

	FbxNode* NodeNamed(const std::string& name) const
	{
		for (const auto& object : fScene->Objects()) {
			auto* node = dynamic_cast<FbxNode*>(object.get());
			if (node != nullptr && node->GetName() == name)
				return node;
		}
		return nullptr;
	}
	vdp::FbxMesh* MeshOf(FbxNode* node) const
	{
		return node != nullptr ? dynamic_cast<vdp::FbxMesh*>(node->GetNodeAttribute()) : nullptr;
	}
	std::vector<std::string> TextureFiles() const
	{
		std::vector<std::string> names;
		const std::filesystem::path images = std::filesystem::path(fFolder) / "_fbx_export_temp_images_";
		if (std::filesystem::exists(images)) {
			for (const auto& entry : std::filesystem::directory_iterator(images))
				names.push_back(entry.path().filename().string());
		}
		return names;
	}
	static std::vector<double> Seconds(const FbxAnimCurve* curve)
	{
		std::vector<double> seconds;
		for (int32_t i = 0; curve != nullptr && i < curve->KeyGetCount(); i++)
			seconds.push_back(curve->KeyGet(i).time.GetSecondDouble());
		return seconds;
	}
	static std::vector<float> Values(const FbxAnimCurve* curve)
	{
		std::vector<float> values;
		for (int32_t i = 0; curve != nullptr && i < curve->KeyGetCount(); i++)
			values.push_back(curve->KeyGet(i).value);
		return values;
	}

	std::unique_ptr<vdp::FbxManager> fManager = vdp::FbxManager::Create();
	vdp::FbxScene* fScene = vdp::FbxScene::Create(fManager.get(), "scene");
	vdp::FbxAnimStack* fStack = vdp::FbxAnimStack::Create(fScene, "Take 001");
	vdp::FbxAnimLayer* fBase = vdp::FbxAnimLayer::Create(fScene, "Base");
	VD_Message fActions;
	VD_Message fParams;
	std::string fFolder;
};

TEST_F(LayerFbxExport, LayersInARowTakeTheNextOrderAndImageNumber)
{
	PlainLayer first;
	first.SetRawName("Sky");
	first.GiveImage(2, 1);
	PlainLayer second;
	second.SetRawName("Sky");
	first.ExportFBX(fParams);
	second.ExportFBX(fParams);
	EXPECT_NE(NodeNamed("Sky|5"), nullptr);
	EXPECT_NE(NodeNamed("Sky|6"), nullptr);
	EXPECT_EQ(fParams.GetInt("FBX_RenderOrder"), 7);
	EXPECT_EQ(fParams.GetInt("vectorID"), 5);
	EXPECT_FLOAT_EQ(fParams.GetFloat("FBX_Z"), 0.5f);
	// Only the first has an image to write.
	EXPECT_EQ(TextureFiles().size(), 1u);
}

TEST_F(LayerFbxExport, QuadMeshCarriesImagePlacementScaleAndDepth)
{
	PlainLayer layer;
	layer.SetRawName("Card");
	layer.GiveImage(2, 1);
	layer.fAlpha.SetValue(0, 0.75f);
	layer.ExportFBX(fParams);
	FbxNode* node = NodeNamed("Card|5");
	vdp::FbxMesh* mesh = MeshOf(node);
	ASSERT_NE(mesh, nullptr);
	EXPECT_EQ(node->GetParent(), fScene->GetRootNode());
	EXPECT_EQ(node->GetShadingMode(), FbxNode::eTextureShading);
	ASSERT_EQ(mesh->GetControlPointsCount(), 4);
	// (cx - w/2, cy + h/2, 0) + (0, 0, z), all times the global scale 2.
	EXPECT_DOUBLE_EQ(mesh->GetControlPoints()[0][0], (0.5 - 1) * 2);
	EXPECT_DOUBLE_EQ(mesh->GetControlPoints()[0][1], 0.5 * 2);
	EXPECT_DOUBLE_EQ(mesh->GetControlPoints()[0][2], 0.5 * 2);
	EXPECT_DOUBLE_EQ(mesh->GetControlPoints()[2][0], (0.5 + 1) * 2);
	ASSERT_EQ(mesh->GetPolygonCount(), 2);
	EXPECT_EQ(mesh->Triangles()[0], (std::array<int32_t, 3>{0, 3, 2}));
	EXPECT_EQ(mesh->Triangles()[1], (std::array<int32_t, 3>{0, 2, 1}));
	ASSERT_NE(mesh->GetElementUV(), nullptr);
	EXPECT_EQ(mesh->GetElementUV()->GetName(), "DiffuseUV");
	EXPECT_EQ(mesh->GetDeformerCount(), 0);
	ASSERT_EQ(node->GetMaterialCount(), 1);
	auto* lambert = dynamic_cast<vdp::FbxSurfaceLambert*>(node->GetMaterial(0));
	ASSERT_NE(lambert, nullptr);
	EXPECT_NEAR(lambert->TransparencyFactor().Component(0), 0.25, 1e-6);
	EXPECT_EQ(lambert->Ambient().Get(), (vdp::FbxDouble3{1, 1, 1}));
	EXPECT_EQ(TextureFiles().size(), 1u);
	EXPECT_EQ(fScene->GetPoseCount(), 0);
}

TEST_F(LayerFbxExport, TextureNamesStayInsideTheImageFolder)
{
	PlainLayer layer;
	layer.SetRawName("../x");
	layer.GiveImage(1, 1);
	layer.ExportFBX(fParams);
	const std::vector<std::string> files = TextureFiles();
	ASSERT_EQ(files.size(), 1u);
	EXPECT_EQ(files[0].rfind(".._x_", 0), 0u) << files[0];
	EXPECT_EQ(files[0].substr(files[0].size() - 4), ".png");
	// Nothing was written beside the image folder.
	EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(fFolder) / "x"));
	int entries = 0;
	for (const auto& entry : std::filesystem::directory_iterator(fFolder)) {
		(void)entry;
		entries++;
	}
	EXPECT_EQ(entries, 1);
}

TEST_F(LayerFbxExport, AFolderEndingInASeparatorJoinsOnce)
{
	fParams.Set("htmlFolderPath", (fFolder + "/").c_str());
	PlainLayer layer;
	layer.SetRawName("a");
	layer.GiveImage(1, 1);
	layer.ExportFBX(fParams);
	EXPECT_EQ(TextureFiles().size(), 1u);
}

TEST(LayerFbxTexturePath, ATakenNameGetsANumberedVariant)
{
	char folder[] = "/tmp/kovolayer_fbxname_XXXXXX";
	ASSERT_NE(mkdtemp(folder), nullptr);
	const VD_Path first = FbxTexturePath(folder, "Sky", "uuid");
	EXPECT_EQ(std::string(first.Buffer()), std::string(folder) + "/Sky_uuid.png");
	FILE* taken = std::fopen(first.Buffer(), "wb");
	ASSERT_NE(taken, nullptr);
	std::fclose(taken);
	const VD_Path second = FbxTexturePath(folder, "Sky", "uuid");
	EXPECT_NE(std::string(second.Buffer()), std::string(first.Buffer()));
	EXPECT_NE(std::string(second.Buffer()).find("Sky_uuid_"), std::string::npos) << second.Buffer();
	EXPECT_EQ(std::string(FbxTexturePath(folder, "a/b\\c:d", "u").Buffer()),
	    std::string(folder) + "/a_b_c_d_u.png");
	std::filesystem::remove_all(folder);
}

TEST(LayerFbxTexturePath, ALongNameIsCutBetweenCharacters)
{
	char folder[] = "/tmp/kovolayer_fbxcut_XXXXXX";
	ASSERT_NE(mkdtemp(folder), nullptr);
	// 179 bytes of "a", then two-byte and three-byte characters across the 180-byte limit.
	for (const std::string& tail : {std::string("\xc3\xa9\xc3\xa9"), std::string("\xe2\x82\xac\xe2\x82\xac")}) {
		const std::string name = std::string(179, 'a') + tail;
		const std::string file = FbxTexturePath(folder, name.c_str(), "u").FileName().Buffer();
		SCOPED_TRACE(file);
		EXPECT_EQ(file, std::string(179, 'a') + "_u.png");
	}
	// A character that ends right at the limit stays whole.
	const std::string whole = std::string(178, 'a') + "\xc3\xa9\xc3\xa9";
	EXPECT_EQ(std::string(FbxTexturePath(folder, whole.c_str(), "u").FileName().Buffer()),
	    std::string(178, 'a') + "\xc3\xa9_u.png");
	std::filesystem::remove_all(folder);
}

TEST_F(LayerFbxExport, InterpolationModesBecomeKeyKinds)
{
	PlainLayer layer;
	layer.SetRawName("Ball");
	layer.fRotationZ.SetValue(0, 0.0f);
	layer.fRotationZ.SetValue(12, 3.14159265f / 2);
	layer.fRotationZ.SetKeyInterp(0, INTERP_STEP, 0, 0);
	layer.fRotationZ.SetKeyInterp(12, INTERP_BOUNCE, 0, 0);
	layer.fRotationX.SetValue(0, 0.0f);
	layer.fRotationX.SetKeyInterp(0, INTERP_LINEAR, 0, 0);
	layer.ExportFBX(fParams);
	FbxNode* node = NodeNamed("Ball|5");
	ASSERT_NE(node, nullptr);
	FbxAnimCurve* z = node->LclRotation().GetCurve(fBase, "Z", false);
	ASSERT_NE(z, nullptr);
	ASSERT_EQ(z->KeyGetCount(), 3);
	EXPECT_EQ(z->KeyGet(0).interpolation, FbxAnimCurve::eInterpolationConstant);
	EXPECT_EQ(z->KeyGet(0).constantMode, FbxAnimCurve::eConstantStandard);
	EXPECT_EQ(z->KeyGet(1).interpolation, FbxAnimCurve::eInterpolationCubic);
	EXPECT_EQ(z->KeyGet(1).tangentMode, FbxAnimCurve::eTangentGenericClamp);
	EXPECT_NEAR(z->KeyGet(1).value, 90.0f, 1e-3);
	EXPECT_EQ(z->KeyGet(2).interpolation, FbxAnimCurve::eInterpolationConstant);
	EXPECT_NEAR(Seconds(z)[2], 22.0 / 24.0, 1e-9);
	FbxAnimCurve* x = node->LclRotation().GetCurve(fBase, "X", false);
	ASSERT_NE(x, nullptr);
	EXPECT_EQ(x->KeyGet(0).interpolation, FbxAnimCurve::eInterpolationLinear);
}

TEST_F(LayerFbxExport, SingleKeysGiveHoldsAndNoScaleCurves)
{
	PlainLayer layer;
	layer.SetRawName("Box");
	layer.fTranslation.SetValue(0, VD_Vector3(0.25f, -1, 0));
	layer.fScale.SetValue(0, VD_Vector3(3, 3, 1));
	layer.ExportFBX(fParams);
	FbxNode* node = NodeNamed("Box|5");
	ASSERT_NE(node, nullptr);
	EXPECT_EQ(node->LclScaling().GetCurve(fBase, "X", false), nullptr);
	EXPECT_EQ(node->LclScaling().Get(), (vdp::FbxDouble3{3, 3, 1}));
	EXPECT_EQ(node->LclTranslation().Get(), (vdp::FbxDouble3{0.5, -2, 0}));
	FbxAnimCurve* x = node->LclTranslation().GetCurve(fBase, "X", false);
	FbxAnimCurve* y = node->LclTranslation().GetCurve(fBase, "Y", false);
	ASSERT_NE(x, nullptr);
	EXPECT_EQ(Seconds(x), (std::vector<double>{0.0, 10.0 / 24.0}));
	EXPECT_EQ(Values(x), (std::vector<float>{0.5f, 0.5f}));
	EXPECT_EQ(Values(y), (std::vector<float>{-2.0f, -2.0f}));
	EXPECT_EQ(x->KeyGet(1).interpolation, FbxAnimCurve::eInterpolationConstant);
	EXPECT_EQ(node->Visibility().GetCurve(fBase, nullptr, false), nullptr);
}

TEST_F(LayerFbxExport, KeyTimesStartAtTheLayersOffset)
{
	PlainLayer layer;
	layer.SetRawName("Late");
	layer.SetTiming(6);
	layer.fTranslation.SetValue(0, VD_Vector3(0, 0, 0));
	layer.fTranslation.SetValue(24, VD_Vector3(1, 0, 0));
	layer.ExportFBX(fParams);
	FbxAnimCurve* x = NodeNamed("Late|5")->LclTranslation().GetCurve(fBase, "X", false);
	EXPECT_EQ(Seconds(x), (std::vector<double>{-6.0 / 24.0, 18.0 / 24.0, 28.0 / 24.0}));
	EXPECT_EQ(Values(x), (std::vector<float>{0.0f, 2.0f, 2.0f}));
}

TEST_F(LayerFbxExport, HiddenFramesShrinkTheNode)
{
	PlainLayer layer;
	layer.SetRawName("Blink");
	layer.fVisibility.SetValue(0, true);
	layer.fVisibility.SetValue(6, false);
	layer.ExportFBX(fParams);
	FbxNode* node = NodeNamed("Blink|5");
	FbxAnimCurve* visibility = node->Visibility().GetCurve(fBase, nullptr, false);
	ASSERT_NE(visibility, nullptr);
	EXPECT_EQ(Values(visibility), (std::vector<float>{1, 0, 0}));
	FbxAnimCurve* sx = node->LclScaling().GetCurve(fBase, "X", false);
	FbxAnimCurve* sz = node->LclScaling().GetCurve(fBase, "Z", false);
	EXPECT_EQ(Values(sx), (std::vector<float>{1, 1e-6f, 1e-6f}));
	EXPECT_EQ(Values(sz), (std::vector<float>{1, 1e-6f, 1e-6f}));
	EXPECT_EQ(Seconds(sx), (std::vector<double>{0, 6.0 / 24.0, 16.0 / 24.0}));
}

TEST_F(LayerFbxExport, SwitchChildIsVisibleOnItsKeys)
{
	SwitchLayer switcher;
	auto ownedA = std::make_unique<PlainLayer>();
	PlainLayer* a = ownedA.get();
	a->SetRawName("a");
	auto ownedB = std::make_unique<PlainLayer>();
	ownedB->SetRawName("b");
	switcher.AddLayer(std::move(ownedA), false);
	switcher.AddLayer(std::move(ownedB), false);
	switcher.SwitchValues()->SetValue(0, "a");
	switcher.SwitchValues()->SetValue(10, "b");
	switcher.SwitchValues()->SetValue(20, "a");
	a->ExportFBX(fParams);
	FbxNode* node = NodeNamed("a|5");
	ASSERT_NE(node, nullptr);
	FbxAnimCurve* visibility = node->Visibility().GetCurve(fBase, nullptr, false);
	ASSERT_NE(visibility, nullptr);
	EXPECT_EQ(Values(visibility), (std::vector<float>{1, 0, 1, 1}));
	EXPECT_EQ(Seconds(visibility), (std::vector<double>{0, 10.0 / 24, 20.0 / 24, 30.0 / 24}));
	EXPECT_EQ(Values(node->LclScaling().GetCurve(fBase, "Y", false)),
	    (std::vector<float>{1, 1e-6f, 1, 1}));
}

TEST_F(LayerFbxExport, ActionsGoOnTheirLayersAndLeaveNoEmptyActionBehind)
{
	vdp::FbxAnimLayer* walk = vdp::FbxAnimLayer::Create(fScene, "walk");
	vdp::FbxAnimLayer* jump = vdp::FbxAnimLayer::Create(fScene, "jump");
	fActions.SetPtr("walk", walk);
	fActions.SetPtr("jump", jump);
	fActions.Set("missing", "0");
	PlainLayer layer;
	layer.SetRawName("Legs");
	layer.fTranslation.ActivateAction("walk");
	layer.fTranslation.SetValue(4, VD_Vector3(1, 0, 0));
	layer.fTranslation.ActivateAction(nullptr);
	layer.ExportFBX(fParams);
	FbxNode* node = NodeNamed("Legs|5");
	FbxAnimCurve* walkX = node->LclTranslation().GetCurve(walk, "X", false);
	ASSERT_NE(walkX, nullptr);
	// The action's key at 4, then its hold 10 frames later.
	ASSERT_GE(walkX->KeyGetCount(), 2);
	EXPECT_EQ(Seconds(walkX).back(), 14.0 / 24.0);
	EXPECT_EQ(Values(walkX).back(), 2.0f);
	EXPECT_EQ(walkX->KeyGet(walkX->KeyGetCount() - 2).value, 2.0f);
	EXPECT_EQ(layer.fTranslation.ActionByName("jump"), nullptr);
	EXPECT_EQ(layer.fRotationZ.ActionByName("walk"), nullptr);
	EXPECT_NE(layer.fTranslation.ActionByName("walk"), nullptr);
	EXPECT_EQ(layer.fTranslation.CountKeys(), 1);
}

TEST_F(LayerFbxExport, AMissingActionListCountsAsEmpty)
{
	fParams.Remove("FBX_AnimLayerList");
	PlainLayer layer;
	layer.SetRawName("Solo");
	layer.ExportFBX(fParams);
	FbxNode* node = NodeNamed("Solo|5");
	ASSERT_NE(node, nullptr);
	EXPECT_NE(node->LclTranslation().GetCurve(fBase, "X", false), nullptr);
}

// A two-bone arm with its bone nodes, as the bone layer's export leaves them.
class LayerFbxRig : public LayerFbxExport {
protected:
	void SetUp() override
	{
		LayerFbxExport::SetUp();
		auto rigOwned = std::make_unique<BoneLayer>();
		fRig = rigOwned.get();
		fRoot.AddLayer(std::move(rigOwned), false);
		K_Skeleton& skeleton = *fRig->Skeleton();
		AddRestBone(skeleton, -1, VD_Vector2(-0.4f, 0.0f), 0.0f, 0.4f);
		AddRestBone(skeleton, 0, VD_Vector2(0.4f, 0.0f), 0.0f, 0.4f);
		skeleton.UpdateBoneMatrix(-1);
		fRig->SetCurFrame(0, false, false);
		for (int32_t b = 0; b < 2; b++) {
			fBoneNodes[b] = FbxNode::Create(fScene, b == 0 ? "upper" : "lower");
			(b == 0 ? fScene->GetRootNode() : fBoneNodes[0])->AddChild(fBoneNodes[b]);
			fBoneNodes[b]->LclTranslation().Set({b == 0 ? -0.8 : 0.8, 0, 0});
			skeleton.Bone(b)->fFbxNode = fBoneNodes[b];
		}
		auto barOwned = std::make_unique<VectorLayer>();
		fBar = barOwned.get();
		fRig->AddLayer(std::move(barOwned), false);
		fBar->SetRawName("Bar");
		fBar->GiveImage(0.8f, 0.2f);
		K_Mesh& mesh = *fBar->Mesh();
		const VD_Vector2 corners[] = {{-0.4f, -0.1f}, {0.4f, -0.1f}, {0.4f, 0.1f}, {-0.4f, 0.1f}};
		const int32_t bones[] = {0, 1, 1, 0};
		for (int32_t i = 0; i < 4; i++) {
			auto point = std::make_unique<K_Point>(0);
			point->SetPos(corners[i], 0);
			point->fPos = corners[i];
			point->fParent = bones[i];
			mesh.AddPointObject(std::move(point));
		}
	}

	GroupLayer fRoot;
	BoneLayer* fRig = nullptr;
	VectorLayer* fBar = nullptr;
	FbxNode* fBoneNodes[2] = {};
};

TEST_F(LayerFbxRig, BoundLayerBecomesASkinnedGrid)
{
	fBar->ExportFBX(fParams);
	FbxNode* node = NodeNamed("Bar|5");
	vdp::FbxMesh* mesh = MeshOf(node);
	ASSERT_NE(mesh, nullptr);
	// 20 cells across the longer side, 20 x 0.2 / 0.8 = 5 down.
	EXPECT_EQ(mesh->GetControlPointsCount(), 21 * 6);
	// The image is clear on its right half: those cells have no triangles.
	EXPECT_GT(mesh->GetPolygonCount(), 0);
	EXPECT_LT(mesh->GetPolygonCount(), 20 * 5 * 2);
	ASSERT_EQ(mesh->GetDeformerCount(), 1);
	auto* skin = dynamic_cast<vdp::FbxSkin*>(mesh->GetDeformer(0));
	ASSERT_NE(skin, nullptr);
	ASSERT_EQ(skin->GetClusterCount(), 2);
	EXPECT_EQ(skin->GetCluster(0)->GetLink(), fBoneNodes[0]);
	EXPECT_EQ(skin->GetCluster(1)->GetLink(), fBoneNodes[1]);
	EXPECT_EQ(skin->GetCluster(0)->Indices().size(), size_t(21 * 6));
	EXPECT_DOUBLE_EQ(skin->GetCluster(1)->GetTransformLinkMatrix().m[12], -0.8 + 0.8);
	ASSERT_EQ(fScene->GetPoseCount(), 1);
	vdp::FbxPose* pose = fScene->GetPose(0);
	EXPECT_TRUE(pose->IsBindPose());
	std::vector<FbxNode*> posed;
	for (int32_t i = 0; i < pose->GetCount(); i++)
		posed.push_back(pose->GetNode(i));
	EXPECT_NE(std::find(posed.begin(), posed.end(), fBoneNodes[0]), posed.end());
	EXPECT_NE(std::find(posed.begin(), posed.end(), fBoneNodes[1]), posed.end());
	EXPECT_EQ(posed.back(), node);
}

TEST_F(LayerFbxRig, UnboundPointsGiveAPlainQuad)
{
	for (int32_t i = 0; i < fBar->Mesh()->CountPoints(); i++)
		fBar->Mesh()->Point(i)->fParent = -1;
	fBar->ExportFBX(fParams);
	vdp::FbxMesh* mesh = MeshOf(NodeNamed("Bar|5"));
	ASSERT_NE(mesh, nullptr);
	EXPECT_EQ(mesh->GetControlPointsCount(), 4);
	EXPECT_EQ(mesh->GetDeformerCount(), 0);
	EXPECT_EQ(fScene->GetPoseCount(), 0);
}

TEST_F(LayerFbxRig, ParentBoneHangsUnderTheBoneNode)
{
	fBar->SetLayerParentBone(1);
	fBar->ExportFBX(fParams);
	FbxNode* node = NodeNamed("Bar|5");
	ASSERT_NE(node, nullptr);
	FbxNode* between = node->GetParent();
	ASSERT_NE(between, nullptr);
	EXPECT_EQ(between->GetName(), "");
	EXPECT_EQ(between->GetParent(), fBoneNodes[1]);
	// Not skinned: the bone carries the layer.
	EXPECT_EQ(MeshOf(node)->GetControlPointsCount(), 4);
	FbxAnimCurve* x = between->LclTranslation().GetCurve(fBase, "X", false);
	ASSERT_NE(x, nullptr);
	EXPECT_EQ(Seconds(x), (std::vector<double>{0, 10}));
}

TEST_F(LayerFbxRig, ParentBoneMinusTwoExportsAsNoneAndStays)
{
	fBar->SetLayerParentBone(-2);
	fBar->ExportFBX(fParams);
	FbxNode* node = NodeNamed("Bar|5");
	ASSERT_NE(node, nullptr);
	EXPECT_EQ(node->GetParent(), fScene->GetRootNode());
	EXPECT_EQ(fBar->LayerParentBone(), -2);
}

TEST_F(LayerFbxRig, WrittenSceneReadsBack)
{
	fBar->fAlpha.SetValue(0, 0.5f);
	fBar->fTranslation.SetValue(0, VD_Vector3(0.1f, 0, 0));
	fBar->fTranslation.SetValue(12, VD_Vector3(0.3f, 0, 0));
	fBar->ExportFBX(fParams);
	const std::string path = fFolder + "/scene.fbx";
	ASSERT_TRUE(vdp::FbxWriteAscii(*fScene, path.c_str()));
	FbxTestFile file;
	ASSERT_TRUE(file.Parse(vdp::FbxAsciiText(*fScene)));

	const FbxTestElement* model = file.ObjectNamed("Model", "Bar|5");
	ASSERT_NE(model, nullptr);
	EXPECT_EQ(file.ParentOf(model->ID()), 0);
	EXPECT_NE(file.ObjectNamed("Model", "upper"), nullptr);
	auto geometries = file.Sources(model->ID(), "Geometry");
	ASSERT_EQ(geometries.size(), 1u);
	const std::vector<double> indices = geometries[0]->Array("PolygonVertexIndex");
	EXPECT_EQ(indices.size(), size_t(MeshOf(NodeNamed("Bar|5"))->GetPolygonCount() * 3));
	EXPECT_EQ(geometries[0]->Child("LayerElementUV")->Array("UV").size(), size_t(21 * 6 * 2));
	auto materials = file.Sources(model->ID(), "Material");
	ASSERT_EQ(materials.size(), 1u);
	EXPECT_NEAR(materials[0]->PropertyNumber("TransparencyFactor"), 0.5, 1e-6);
	auto textures = file.Sources(materials[0]->ID(), "Texture", "DiffuseColor");
	ASSERT_EQ(textures.size(), 1u);
	const std::string texture = textures[0]->Child("FileName")->values[0];
	EXPECT_EQ(texture.rfind(fFolder + "/_fbx_export_temp_images_/Bar_", 0), 0u) << texture;
	EXPECT_TRUE(std::filesystem::exists(texture));
	const FbxTestElement* x = file.Curve(model->ID(), "Lcl Translation", "d|X", fBase->UniqueID());
	ASSERT_NE(x, nullptr);
	const std::vector<double> values = x->Array("KeyValueFloat");
	ASSERT_EQ(values.size(), 3u);
	EXPECT_NEAR(values[0], 0.2, 1e-6);
	EXPECT_NEAR(values[1], 0.6, 1e-6);
	EXPECT_NEAR(values[2], 0.6, 1e-6);
	const std::vector<double> ticks = x->Array("KeyTime");
	ASSERT_EQ(ticks.size(), 3u);
	EXPECT_EQ(int64_t(ticks[1]), vdp::FbxTime::kTicksPerSecond / 2);
	const FbxTestElement* transparency =
	    file.Curve(materials[0]->ID(), "TransparencyFactor", "d|TransparencyFactor");
	ASSERT_NE(transparency, nullptr);
	EXPECT_NEAR(transparency->Array("KeyValueFloat")[0], 0.5, 1e-6);

	std::string output;
	if (vdp::RunProgramWithOutput({"assimp", "version"}, output) != 0)
		KOVO_SKIP_MISSING() << "assimp (Debian assimp-utils) is not installed";
	EXPECT_EQ(vdp::RunProgramWithOutput({"assimp", "info", path}, output), 0) << output;
	EXPECT_NE(output.find("Bar|5"), std::string::npos) << output;
}

} // namespace
