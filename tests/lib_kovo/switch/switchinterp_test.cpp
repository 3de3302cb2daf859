#include "lib_kovo/switch/switchinterp.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_arraylist.h"

namespace {

template <typename T>
T* Add(GroupLayer& parent, const char* name)
{
	auto child = std::make_unique<T>();
	child->SetName(name);
	T* added = child.get();
	parent.AddLayer(std::move(child), true);
	return added;
}

// A vector layer whose mesh is a closed square of side 1 at (x, y).
MeshLayer* AddSquare(GroupLayer& parent, const char* name, float x, float y)
{
	MeshLayer* layer = Add<MeshLayer>(parent, name);
	AddMeshPolygon(*layer->Mesh(),
	    {VD_Vector2(x, y), VD_Vector2(x + 1, y), VD_Vector2(x + 1, y + 1), VD_Vector2(x, y + 1)},
	    true);
	return layer;
}

std::unique_ptr<K_Mesh> SquareMesh(float x, float y, float curvature)
{
	auto mesh = std::make_unique<K_Mesh>();
	const int32_t curve = AddMeshPolygon(*mesh,
	    {VD_Vector2(x, y), VD_Vector2(x + 1, y), VD_Vector2(x + 1, y + 1), VD_Vector2(x, y + 1)},
	    true);
	for (int32_t i = 0; i < 4; i++)
		mesh->Curve(curve)->Curvature(i)->SetCurValue(curvature);
	return mesh;
}

} // namespace

TEST(CollectVectorLayerPairsTest, GroupsPairTheirMatchingChildren)
{
	GroupLayer left, right;
	Add<GroupLayer>(left, "a");
	MeshLayer* leftVector = AddSquare(left, "b", 0, 0);
	Add<SwitchLayer>(left, "c");
	AddSquare(right, "a", 0, 0);
	MeshLayer* rightVector = AddSquare(right, "b", 1, 1);
	Add<GroupLayer>(right, "c");
	VD_ArrayList list, other;
	CollectVectorLayerPairs(&left, &right, list, other, 0);
	ASSERT_EQ(list.Count(), 1);
	ASSERT_EQ(other.Count(), 1);
	EXPECT_EQ(list.ItemAt(0), leftVector);
	EXPECT_EQ(other.ItemAt(0), rightVector);
}

TEST(CollectVectorLayerPairsTest, DifferentChildCountsGiveNothing)
{
	GroupLayer two, three;
	AddSquare(two, "a", 0, 0);
	AddSquare(two, "b", 0, 0);
	AddSquare(three, "a", 0, 0);
	AddSquare(three, "b", 0, 0);
	AddSquare(three, "c", 0, 0);
	VD_ArrayList list, other;
	CollectVectorLayerPairs(&two, &three, list, other, 0);
	EXPECT_EQ(list.Count(), 0);
	EXPECT_EQ(other.Count(), 0);
	GroupLayer empty, alsoEmpty;
	CollectVectorLayerPairs(&empty, &alsoEmpty, list, other, 0);
	EXPECT_EQ(list.Count(), 0);
}

TEST(CollectVectorLayerPairsTest, SwitchesPairByTheirShownChildren)
{
	SwitchLayer left, right;
	AddSquare(left, "x", 0, 0);
	MeshLayer* leftShown = AddSquare(left, "y", 0, 0);
	MeshLayer* rightShown = AddSquare(right, "y", 5, 5);
	AddSquare(right, "z", 5, 5);
	left.SwitchValues()->SetValue(0, "y");
	right.SwitchValues()->SetValue(0, "y");
	left.SetCurFrame(0, false, false);
	right.SetCurFrame(0, false, false);
	VD_ArrayList list, other;
	CollectVectorLayerPairs(&left, &right, list, other, 0);
	ASSERT_EQ(list.Count(), 1);
	EXPECT_EQ(list.ItemAt(0), leftShown);
	EXPECT_EQ(other.ItemAt(0), rightShown);

	// A switch with a group opposite a group pairs the children; an empty switch gives nothing.
	SwitchLayer empty;
	VD_ArrayList none, noneOther;
	CollectVectorLayerPairs(&left, &empty, none, noneOther, 0);
	EXPECT_EQ(none.Count(), 0);
	GroupLayer group;
	AddSquare(group, "a", 0, 0);
	AddSquare(group, "b", 0, 0);
	CollectVectorLayerPairs(&left, &group, none, noneOther, 0);
	EXPECT_EQ(none.Count(), 2);
	EXPECT_EQ(noneOther.Count(), 2);
}

TEST(BlendMeshListsTest, PointsAndCurvesMoveByTheFraction)
{
	struct Case {
		float t;
		float expectedX;
		float expectedCurvature;
	};
	const Case cases[] = {{0.0f, 0.0f, 0.0f}, {0.5f, 1.0f, 0.5f}, {1.0f, 2.0f, 1.0f}};
	for (const Case& c : cases) {
		std::unique_ptr<K_Mesh> mesh = SquareMesh(0, 0, 0.0f);
		std::unique_ptr<K_Mesh> partner = SquareMesh(2, 4, 1.0f);
		BlendMeshLists({mesh.get()}, {partner.get()}, c.t);
		for (int32_t i = 0; i < 4; i++) {
			const VD_Vector2 p = mesh->Point(i)->fPos;
			const VD_Vector2 q = partner->Point(i)->fPos;
			const VD_Vector2 start = SquareMesh(0, 0, 0.0f)->Point(i)->fPos;
			EXPECT_FLOAT_EQ(p.x, start.x + (q.x - start.x) * c.t) << c.t << " " << i;
			EXPECT_FLOAT_EQ(p.y, start.y + (q.y - start.y) * c.t) << c.t << " " << i;
			EXPECT_FLOAT_EQ(mesh->Curve(0)->Curvature(i)->CurValue(), c.expectedCurvature);
		}
		EXPECT_FLOAT_EQ(mesh->Point(0)->fPos.x, c.expectedX);
		// The partner never moves.
		EXPECT_FLOAT_EQ(partner->Point(0)->fPos.x, 2.0f);
	}
}

TEST(BlendMeshListsTest, UnsuitablePartnersAreLeftAlone)
{
	std::unique_ptr<K_Mesh> mesh = SquareMesh(0, 0, 0.0f);
	BlendMeshLists({mesh.get()}, {mesh.get()}, 0.5f);
	EXPECT_FLOAT_EQ(mesh->Point(1)->fPos.x, 1.0f);

	auto triangle = std::make_unique<K_Mesh>();
	AddMeshPolygon(*triangle, {VD_Vector2(5, 5), VD_Vector2(6, 5), VD_Vector2(5, 6)}, true);
	BlendMeshLists({mesh.get()}, {triangle.get()}, 0.5f);
	EXPECT_FLOAT_EQ(mesh->Point(1)->fPos.x, 1.0f);

	K_Mesh empty, alsoEmpty;
	BlendMeshLists({&empty}, {&alsoEmpty}, 0.5f);
	std::unique_ptr<K_Mesh> partner = SquareMesh(2, 2, 1.0f);
	BlendMeshLists({mesh.get(), mesh.get()}, {partner.get()}, 0.5f);
	EXPECT_FLOAT_EQ(mesh->Point(1)->fPos.x, 1.0f);
}

TEST(SwitchMorphTest, FrameUpdateMovesTheOutgoingChildTowardsTheIncoming)
{
	SwitchLayer layer;
	MeshLayer* a = AddSquare(layer, "A", 0, 0);
	MeshLayer* b = AddSquare(layer, "B", 4, 0);
	layer.SwitchValues()->SetValue(0, "A");
	layer.SwitchValues()->SetValue(10, "B");
	layer.SetCurFrame(5, false, false);
	EXPECT_FLOAT_EQ(a->Mesh()->Point(0)->fPos.x, 0.0f);

	layer.SetInterpMode(true);
	VD_String earlier, later;
	float t = 0.0f;
	layer.SwitchValues()->GetNeighbourValues(5, earlier, later, t);
	ASSERT_GT(t, 0.0f);
	layer.SetCurFrame(5, false, false);
	EXPECT_NEAR(a->Mesh()->Point(0)->fPos.x, 4.0f * t, 1e-5f);
	EXPECT_FLOAT_EQ(b->Mesh()->Point(0)->fPos.x, 4.0f);

	// A different point count leaves both alone.
	SwitchLayer mismatched;
	mismatched.SetInterpMode(true);
	MeshLayer* c = AddSquare(mismatched, "A", 0, 0);
	MeshLayer* d = Add<MeshLayer>(mismatched, "B");
	AddMeshPolygon(*d->Mesh(), {VD_Vector2(5, 5), VD_Vector2(6, 5), VD_Vector2(5, 6)}, true);
	mismatched.SwitchValues()->SetValue(0, "A");
	mismatched.SwitchValues()->SetValue(10, "B");
	mismatched.SetCurFrame(5, false, false);
	EXPECT_FLOAT_EQ(c->Mesh()->Point(0)->fPos.x, 0.0f);
}
