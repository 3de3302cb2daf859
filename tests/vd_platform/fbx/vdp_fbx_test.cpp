#include "vd_platform/fbx/vdp_fbx.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using namespace vdp;

void ExpectPoint(const FbxDouble4& p, double x, double y, double z)
{
	EXPECT_NEAR(p[0], x, 1e-9);
	EXPECT_NEAR(p[1], y, 1e-9);
	EXPECT_NEAR(p[2], z, 1e-9);
}

TEST(FbxModel, GlobalTransformAppliesPivotsAndParents)
{
	auto manager = FbxManager::Create();
	FbxScene* scene = FbxScene::Create(manager.get(), "s");
	FbxNode* parent = FbxNode::Create(scene, "parent");
	FbxNode* child = FbxNode::Create(scene, "child");
	scene->GetRootNode()->AddChild(parent);
	parent->AddChild(child);
	parent->LclTranslation().Set({10, 0, 0});
	// A quarter turn about the pivot (1, 0, 0), then doubled about the same pivot.
	child->SetRotationPivot({1, 0, 0});
	child->SetScalingPivot({1, 0, 0});
	child->LclRotation().Set({0, 0, 90});
	child->LclScaling().Set({2, 2, 2});

	const FbxAMatrix global = child->EvaluateGlobalTransform();
	ExpectPoint(global.Apply({1, 0, 0, 1}), 11, 0, 0);
	ExpectPoint(global.Apply({2, 0, 0, 1}), 11, 2, 0);
	EXPECT_EQ(child->GetParent(), parent);
}

TEST(FbxModel, RotationAppliesXThenYThenZ)
{
	const FbxAMatrix r = FbxAMatrix::RotateXYZ({90, 0, 90});
	// X turns y to z; Z then leaves z alone.
	ExpectPoint(r.Apply({0, 1, 0, 1}), 0, 0, 1);
	// X leaves x alone; Z turns x to y.
	ExpectPoint(r.Apply({1, 0, 0, 1}), 0, 1, 0);
}

TEST(FbxModel, AddChildMovesAndRefusesCycles)
{
	auto manager = FbxManager::Create();
	FbxScene* scene = FbxScene::Create(manager.get(), "s");
	FbxNode* a = FbxNode::Create(scene, "a");
	FbxNode* b = FbxNode::Create(scene, "b");
	scene->GetRootNode()->AddChild(a);
	scene->GetRootNode()->AddChild(b);
	EXPECT_TRUE(a->AddChild(b));
	EXPECT_EQ(scene->GetRootNode()->GetChildCount(), 1);
	EXPECT_FALSE(b->AddChild(a));
	EXPECT_FALSE(a->AddChild(a));
}

TEST(FbxModel, CurvesKeepKeysInTimeOrder)
{
	auto manager = FbxManager::Create();
	FbxScene* scene = FbxScene::Create(manager.get(), "s");
	FbxAnimLayer* layer = FbxAnimLayer::Create(scene, "base");
	FbxNode* node = FbxNode::Create(scene, "n");
	FbxAnimCurve* x = node->LclTranslation().GetCurve(layer, "X", true);
	ASSERT_NE(x, nullptr);
	EXPECT_EQ(node->LclTranslation().GetCurve(layer, "X", false), x);
	EXPECT_EQ(node->LclTranslation().GetCurve(layer, "Y", false), nullptr);
	EXPECT_NE(node->Visibility().GetCurve(layer, nullptr, true), nullptr);

	FbxTime late, early;
	late.SetSecondDouble(2.0);
	early.SetSecondDouble(0.5);
	x->KeyModifyBegin();
	x->KeySetValue(x->KeyAdd(late), 3.0f);
	x->KeySetValue(x->KeyAdd(early), 1.0f);
	EXPECT_EQ(x->KeyAdd(late), 1);
	x->KeyModifyEnd();
	ASSERT_EQ(x->KeyGetCount(), 2);
	EXPECT_FLOAT_EQ(x->KeyGet(0).value, 1.0f);
	EXPECT_DOUBLE_EQ(x->KeyGet(1).time.GetSecondDouble(), 2.0);
	EXPECT_EQ(late.Get(), 2 * FbxTime::kTicksPerSecond);
}

TEST(FbxModel, DestroyRemovesConnectionsAndDeformers)
{
	auto manager = FbxManager::Create();
	FbxScene* scene = FbxScene::Create(manager.get(), "s");
	FbxMesh* mesh = FbxMesh::Create(scene, "m");
	FbxSkin* skin = FbxSkin::Create(scene, "skin");
	mesh->AddDeformer(skin);
	const size_t objects = scene->Objects().size();
	EXPECT_EQ(mesh->GetDeformerCount(), 1);
	skin->Destroy();
	EXPECT_EQ(mesh->GetDeformerCount(), 0);
	EXPECT_EQ(scene->Objects().size(), objects - 1);
	EXPECT_TRUE(scene->Connections().empty());
}

} // namespace
