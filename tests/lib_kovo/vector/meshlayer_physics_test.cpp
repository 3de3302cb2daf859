#include "lib_kovo/vector/meshlayer.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/layer_tree_test_util.h"
#include "lib_kovo/meshlayer_test_util.h"

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/physicsbody.h"
#include "lib_kovo/layers/physicsjoint.h"
#include "lib_kovo/layers/physicsworld.h"
#include "vd_base/foundation/vd_matrix.h"

namespace {

MeshLayer* MeshPhysicsLayer(GroupLayer& parent, const std::vector<VD_Vector2>& corners, bool filled)
{
	MeshLayer* layer = AddChildLayer<MeshLayer>(parent);
	K_Mesh& mesh = *layer->Mesh();
	AddMeshShape(mesh, AddMeshPolygon(mesh, corners, true), filled);
	return layer;
}

MeshLayer* MeshPhysicsBox(GroupLayer& parent, float cx, float cy, float halfWidth, float halfHeight)
{
	return MeshPhysicsLayer(parent,
	    {VD_Vector2(cx - halfWidth, cy - halfHeight), VD_Vector2(cx + halfWidth, cy - halfHeight),
	        VD_Vector2(cx + halfWidth, cy + halfHeight),
	        VD_Vector2(cx - halfWidth, cy + halfHeight)},
	    true);
}

VD_Vector2 MeshPhysicsBodyPosition(const KovoLayer& layer)
{
	float x = 0.0f;
	float y = 0.0f;
	layer.CachedPhysicsBody()->Position(x, y);
	return VD_Vector2(x, y);
}

class MeshPhysicsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fGroup = AddTopLayer<GroupLayer>(fDocument);
		fGroup->fPhysicsSwitch.SetValue(1, true);
	}

	void Show(int32_t frame)
	{
		fDocument.SetCurFrame(frame);
		fGroup->SetCurFrame(frame, false, false);
	}

	// Builds the group's world at frame 1.
	const PhysicsWorld& Build()
	{
		Show(1);
		EXPECT_NE(fGroup->GetPhysicsWorld(), nullptr);
		return *fGroup->GetPhysicsWorld();
	}

	KovoDoc fDocument;
	GroupLayer* fGroup = nullptr;
};

} // namespace

TEST_F(MeshPhysicsTest, SquareFallsOntoTheFloorAndRests)
{
	MeshLayer* floor = MeshPhysicsBox(*fGroup, 0.0f, -1.25f, 2.0f, 0.25f);
	floor->PhysicsOptions().fStaticBody = true;
	MeshLayer* square = MeshPhysicsBox(*fGroup, 0.0f, 1.0f, 0.5f, 0.5f);
	square->PhysicsOptions().fRestitution = 0.0f;
	const PhysicsWorld& world = Build();
	EXPECT_TRUE(world.IsStatic(floor->CachedPhysicsBody()));
	EXPECT_FALSE(world.IsStatic(square->CachedPhysicsBody()));
	// The body starts at the box's centre, in physics units.
	const VD_Vector2 start(0.0f, 5.0f);
	EXPECT_NEAR(MeshPhysicsBodyPosition(*square).x, 0.0f, 1e-4f);

	// Frames 1 to e are stepped: a fall of g t^2 / 2 with t = e / 24, in layer units.
	for (int32_t frame = 2; frame <= 8; frame++) {
		Show(frame);
		const float t = static_cast<float>(frame) / 24.0f;
		const float expected = 0.5f * 10.0f * t * t;
		const float fallen = (start.y - MeshPhysicsBodyPosition(*square).y) / 5.0f;
		EXPECT_NEAR(fallen, expected, expected * 0.05f) << frame;
	}
	// The layer's drawing follows the body.
	VD_Matrix matrix;
	square->GetLayerTransform(8, matrix, &fDocument);
	VD_Vector2 corner(-0.5f, 0.5f);
	matrix.Transform(corner);
	// The corner sits half a unit below the body's centre.
	EXPECT_NEAR(corner.y, MeshPhysicsBodyPosition(*square).y / 5.0f - 0.5f, 1e-3f);

	for (int32_t frame = 9; frame <= 72; frame++)
		Show(frame);
	const float bottom = MeshPhysicsBodyPosition(*square).y / 5.0f - 0.5f;
	// Within 1 % of the document height (2 layer units) of the floor's top.
	EXPECT_NEAR(bottom, -1.0f, 0.02f);
	const float rest = MeshPhysicsBodyPosition(*square).y;
	Show(73);
	EXPECT_NEAR(MeshPhysicsBodyPosition(*square).y, rest, 1e-3f);
}

TEST_F(MeshPhysicsTest, LayersWithoutFilledAreaGetNoDynamicBody)
{
	MeshLayer* outline = MeshPhysicsLayer(
	    *fGroup, {VD_Vector2(0.0f, 0.0f), VD_Vector2(1.0f, 0.0f), VD_Vector2(1.0f, 1.0f)}, false);
	// A sliver whose short edge is below the least length: its triangle is dropped.
	MeshLayer* sliver = MeshPhysicsLayer(
	    *fGroup, {VD_Vector2(0.0f, 0.0f), VD_Vector2(1.0f, 0.0f), VD_Vector2(1.0f, 0.001f)}, true);
	MeshLayer* hidden = MeshPhysicsBox(*fGroup, 0.0f, 0.0f, 0.5f, 0.5f);
	hidden->SetVisible(false);
	MeshLayer* excluded = MeshPhysicsBox(*fGroup, 0.0f, 0.0f, 0.5f, 0.5f);
	excluded->PhysicsOptions().fPhysicsEnabled = false;
	const PhysicsWorld& world = Build();

	for (const MeshLayer* layer : {outline, sliver}) {
		ASSERT_NE(layer->CachedPhysicsBody(), nullptr);
		EXPECT_TRUE(world.Shapes(layer->CachedPhysicsBody()).empty());
		EXPECT_TRUE(world.IsStatic(layer->CachedPhysicsBody()));
	}
	EXPECT_EQ(hidden->CachedPhysicsBody(), nullptr);
	EXPECT_EQ(excluded->CachedPhysicsBody(), nullptr);
	EXPECT_EQ(world.CountBodies(), 2);
}

TEST_F(MeshPhysicsTest, TrianglesCoverTheFilledArea)
{
	// An L of six corners with straight sides, cut into counter-clockwise triangles.
	MeshLayer* shape = MeshPhysicsLayer(*fGroup,
	    {VD_Vector2(0.0f, 0.0f), VD_Vector2(2.0f, 0.0f), VD_Vector2(2.0f, 1.0f),
	        VD_Vector2(1.0f, 1.0f), VD_Vector2(1.0f, 2.0f), VD_Vector2(0.0f, 2.0f)},
	    true);
	const PhysicsWorld& world = Build();
	const std::vector<PhysicsShapeInfo> shapes = world.Shapes(shape->CachedPhysicsBody());
	// The reflex corner lies on the diagonal, so three triangles do.
	ASSERT_GE(shapes.size(), 3u);
	float area = 0.0f;
	for (const PhysicsShapeInfo& info : shapes) {
		ASSERT_EQ(info.vertices.size(), 3u);
		const VD_Vector2& a = info.vertices[0];
		const VD_Vector2& b = info.vertices[1];
		const VD_Vector2& c = info.vertices[2];
		const float twice = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
		EXPECT_GT(twice, 0.0f);
		area += twice / 2.0f;
	}
	// Three unit squares, 25 world units each.
	EXPECT_NEAR(area, 75.0f, 0.01f);
}

TEST_F(MeshPhysicsTest, MaterialAndFiltersByKind)
{
	MeshLayer* still = MeshPhysicsBox(*fGroup, 0.0f, 0.0f, 0.5f, 0.5f);
	still->PhysicsOptions().fStaticBody = true;
	still->PhysicsOptions().fFriction = 0.9f;
	still->PhysicsOptions().fRestitution = 0.9f;
	MeshLayer* moving = MeshPhysicsBox(*fGroup, 3.0f, 0.0f, 0.5f, 0.5f);
	moving->PhysicsOptions().fFriction = 0.6f;
	moving->PhysicsOptions().fRestitution = 0.3f;
	moving->PhysicsOptions().fDensity = 2.0f;
	MeshLayer* field = MeshPhysicsBox(*fGroup, 6.0f, 0.0f, 0.5f, 0.5f);
	field->PhysicsOptions().fForceObject = true;
	const PhysicsWorld& world = Build();

	const PhysicsShapeInfo s = world.Shapes(still->CachedPhysicsBody()).at(0);
	EXPECT_FLOAT_EQ(s.friction, 0.2f);
	EXPECT_FLOAT_EQ(s.restitution, 0.0f);
	EXPECT_FLOAT_EQ(s.density, 0.0f);
	EXPECT_EQ(s.filter.categoryBits, 0x0001);
	EXPECT_EQ(s.filter.maskBits, 0xFFFF);
	const PhysicsShapeInfo m = world.Shapes(moving->CachedPhysicsBody()).at(0);
	EXPECT_FLOAT_EQ(m.friction, 0.6f);
	EXPECT_FLOAT_EQ(m.restitution, 0.3f);
	EXPECT_FLOAT_EQ(m.density, 2.0f);
	EXPECT_EQ(m.filter.categoryBits, 0x0002);
	EXPECT_EQ(m.filter.maskBits, 0x0003);
	EXPECT_EQ(m.filter.groupIndex, 0);
	EXPECT_FALSE(m.isSensor);
	EXPECT_TRUE(world.Shapes(field->CachedPhysicsBody()).at(0).isSensor);
	// The body's start keys.
	EXPECT_TRUE(moving->fTranslation.HasKey(0));
	EXPECT_TRUE(moving->fRotationZ.HasKey(0));
}

TEST(MeshPhysicsCategoryTest, GroupNumbersFrom16OnGetNoCategory)
{
	KovoDoc document;
	GroupLayer* group = AddTopLayer<GroupLayer>(document);
	MeshLayer* layer = MeshPhysicsBox(*group, 0.0f, 0.0f, 0.5f, 0.5f);
	layer->SetCurFrame(0, false, false);
	struct Case {
		int32_t number;
		uint16_t category;
	};
	for (const Case& c : {Case {1, 0x0002}, Case {2, 0x0004}, Case {15, 0x8000}, Case {16, 0},
	         Case {40, 0}, Case {-1, 0}}) {
		PhysicsWorld world(VD_Vector2(0.0f, 0.0f), true);
		int32_t number = c.number;
		int32_t shared = 1;
		layer->AddPhysicsBodies(0, &world, &number, &shared);
		const std::vector<PhysicsShapeInfo> shapes = world.Shapes(layer->CachedPhysicsBody());
		ASSERT_FALSE(shapes.empty()) << c.number;
		EXPECT_EQ(shapes[0].filter.categoryBits, c.category) << c.number;
		EXPECT_EQ(shapes[0].filter.maskBits, c.category | 0x0001) << c.number;
		EXPECT_EQ(number, c.number);
		EXPECT_EQ(shared, 1);
	}
}

TEST_F(MeshPhysicsTest, StartVelocityFromTheSettingOrTheMotionBefore)
{
	fGroup->fPhysicsSwitch.SetValue(1, false);
	fGroup->fPhysicsSwitch.SetValue(3, true);
	fGroup->SetPhysicsGravity(VD_Vector2(0.0f, 0.0f));
	MeshLayer* thrown = MeshPhysicsBox(*fGroup, 0.0f, 0.0f, 0.5f, 0.5f);
	thrown->PhysicsOptions().fInitialVelocity = VD_Vector2(1.0f, 0.0f);
	MeshLayer* carried = MeshPhysicsBox(*fGroup, 3.0f, 0.0f, 0.5f, 0.5f);
	// Moving 0.1 units a frame up to the key's frame before.
	carried->fTranslation.SetValue(1, VD_Vector3(0.0f, 0.0f, 0.0f));
	carried->fTranslation.SetValue(2, VD_Vector3(0.1f, 0.0f, 0.0f));
	MeshLayer* pinned = MeshPhysicsBox(*fGroup, 6.0f, 0.0f, 0.5f, 0.5f);
	pinned->PhysicsOptions().fPivotOnOrigin = true;
	pinned->PhysicsOptions().fEnableMotor = true;
	pinned->PhysicsOptions().fMotorTorque = 7.0f;
	pinned->PhysicsOptions().fMotorSpeed.SetValue(0, 1.5f);

	Show(3);
	float vx = 0.0f;
	float vy = 0.0f;
	thrown->CachedPhysicsBody()->LinearVelocity(vx, vy);
	EXPECT_FLOAT_EQ(vx, 5.0f);
	carried->CachedPhysicsBody()->LinearVelocity(vx, vy);
	EXPECT_NEAR(vx, 0.1f * 5.0f * 24.0f, 1e-3f);
	EXPECT_NEAR(vy, 0.0f, 1e-4f);

	PhysicsJoint* joint = pinned->CachedPhysicsJoint();
	ASSERT_NE(joint, nullptr);
	EXPECT_EQ(joint->Body1(), fGroup->GetPhysicsWorld()->GroundBody());
	EXPECT_EQ(joint->Body2(), pinned->CachedPhysicsBody());
	EXPECT_TRUE(joint->IsMotorEnabled());
	EXPECT_FLOAT_EQ(joint->MotorSpeed(), 1.5f);
	EXPECT_FLOAT_EQ(joint->MaxMotorTorque(), 7.0f);
	EXPECT_FALSE(joint->IsLimitEnabled());
}
