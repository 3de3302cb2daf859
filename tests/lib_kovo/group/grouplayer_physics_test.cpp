#include "lib_kovo/group/grouplayer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/layer_tree_test_util.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/physics_fakes.h"

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/groupcontactlistener.h"
#include "lib_kovo/layers/physicsbody.h"
#include "lib_kovo/layers/physicsworld.h"
#include "lib_kovo/vector/meshlayer.h"

namespace {

// A vector layer in the group holding one filled rectangle.
MeshLayer* GroupPhysicsBox(
    GroupLayer& parent, float cx, float cy, float halfWidth, float halfHeight)
{
	MeshLayer* layer = AddChildLayer<MeshLayer>(parent);
	K_Mesh& mesh = *layer->Mesh();
	const int32_t curve = AddMeshPolygon(mesh,
	    {VD_Vector2(cx - halfWidth, cy - halfHeight), VD_Vector2(cx + halfWidth, cy - halfHeight),
	        VD_Vector2(cx + halfWidth, cy + halfHeight),
	        VD_Vector2(cx - halfWidth, cy + halfHeight)},
	    true);
	AddMeshShape(mesh, curve, true);
	return layer;
}

// The category bits of the first shape of the layer's body.
uint16_t GroupPhysicsCategory(const PhysicsWorld& world, const KovoLayer& layer)
{
	const std::vector<PhysicsShapeInfo> shapes = world.Shapes(layer.CachedPhysicsBody());
	return shapes.empty() ? uint16_t(0xDEAD) : shapes[0].filter.categoryBits;
}

uint16_t GroupPhysicsMask(const PhysicsWorld& world, const KovoLayer& layer)
{
	const std::vector<PhysicsShapeInfo> shapes = world.Shapes(layer.CachedPhysicsBody());
	return shapes.empty() ? uint16_t(0xDEAD) : shapes[0].filter.maskBits;
}

float GroupPhysicsBodyY(const KovoLayer& layer)
{
	float x = 0.0f;
	float y = 0.0f;
	layer.CachedPhysicsBody()->Position(x, y);
	return y;
}

class GroupPhysicsTest : public ::testing::Test {
protected:
	void SetUp() override { fGroup = AddTopLayer<GroupLayer>(fDocument); }

	void Show(int32_t frame)
	{
		fDocument.SetCurFrame(frame);
		fGroup->SetCurFrame(frame, false, false);
	}

	int32_t Steps() const
	{
		return fGroup->GetPhysicsWorld() != nullptr ? fGroup->GetPhysicsWorld()->StepCount() : -1;
	}

	KovoDoc fDocument;
	GroupLayer* fGroup = nullptr;
};

} // namespace

TEST(GroupPhysicsSubStepTest, HalvesTheFrameUntilAStepIsAtMostA240th)
{
	struct Case {
		float fps;
		int32_t steps;
	};
	for (const Case& c : {Case {24.0f, 16}, Case {12.0f, 32}, Case {30.0f, 8}, Case {60.0f, 4}}) {
		float stepTime = 0.0f;
		EXPECT_EQ(GroupLayer::PhysicsSubSteps(1.0f / c.fps, stepTime), c.steps) << c.fps;
		EXPECT_FLOAT_EQ(stepTime * float(c.steps), 1.0f / c.fps) << c.fps;
	}
	float stepTime = 0.0f;
	(void)GroupLayer::PhysicsSubSteps(0.041666668f, stepTime);
	EXPECT_FLOAT_EQ(stepTime, 1.0f / 384.0f);
}

TEST(GroupPhysicsSubStepTest, AFrameTimeThatIsNoPositiveNumberOrHugeStaysBounded)
{
	struct Case {
		float frameTime;
		int32_t steps;
		float stepTime;
	};
	// Not a positive number: one frame at 24 fps. Longer than 256 steps of a 240th: 256 steps.
	const Case cases[] = {{0.0f, 16, 1.0f / 384.0f}, {-1.0f, 16, 1.0f / 384.0f},
	    {std::numeric_limits<float>::quiet_NaN(), 16, 1.0f / 384.0f},
	    {std::numeric_limits<float>::infinity(), 16, 1.0f / 384.0f},
	    {1.0f / 1e-5f, 256, (1.0f / 1e-5f) / 256.0f}, {1e9f, 256, 1e9f / 256.0f},
	    {1.0f, 256, 1.0f / 256.0f}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.frameTime);
		float stepTime = 0.0f;
		EXPECT_EQ(GroupLayer::PhysicsSubSteps(c.frameTime, stepTime), c.steps);
		EXPECT_FLOAT_EQ(stepTime, c.stepTime);
	}
}

TEST_F(GroupPhysicsTest, LivePhysicsWithinARangeWalksTheLayersOnce)
{
	GroupLayer* inner = AddChildLayer<GroupLayer>(*fGroup);
	EXPECT_FALSE(fDocument.HasLivePhysicsWithin(1, std::numeric_limits<int32_t>::max()));
	// On from frame 500 to 599 only.
	inner->fPhysicsSwitch.SetValue(500, true);
	inner->fPhysicsSwitch.SetValue(600, false);
	struct Case {
		int32_t first;
		int32_t last;
		bool live;
	};
	const Case cases[] = {{1, 499, false}, {1, 500, true}, {550, 560, true}, {599, 599, true},
	    {600, std::numeric_limits<int32_t>::max(), false},
	    {0, std::numeric_limits<int32_t>::max(), true}, {-5, 10, false}, {700, 10, false}};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
		EXPECT_EQ(fDocument.HasLivePhysicsWithin(c.first, c.last), c.live);
		// The answer agrees with asking frame by frame over short ranges.
		if (c.last - c.first < 1000) {
			bool any = false;
			for (int32_t frame = std::max(c.first, 0); frame <= c.last; frame++)
				any = any || fDocument.HasLivePhysics(frame);
			EXPECT_EQ(any, c.live);
		}
	}
	// A later timing shifts the layer's frames: frame 480 of the document is 500 of the layer.
	inner->SetTimingOffset(20);
	EXPECT_TRUE(fDocument.HasLivePhysicsWithin(480, 480));
	EXPECT_FALSE(fDocument.HasLivePhysicsWithin(1, 479));
	inner->SetTimingOffset(0);
	// Baked physics runs no world anywhere.
	inner->UseBakedPhysics(true);
	EXPECT_FALSE(fDocument.HasLivePhysicsWithin(0, std::numeric_limits<int32_t>::max()));
}

TEST_F(GroupPhysicsTest, ReplaysFromTheLatestPhysicsKey)
{
	fGroup->fPhysicsSwitch.SetValue(10, true);
	MeshLayer* box = GroupPhysicsBox(*fGroup, 0.0f, 0.0f, 0.5f, 0.5f);
	Show(0);
	EXPECT_EQ(fGroup->GetPhysicsWorld(), nullptr);

	Show(15);
	ASSERT_NE(fGroup->GetPhysicsWorld(), nullptr);
	// Built at 10 (the body's start keyed at the frame before), then frames 10 to 15 stepped.
	EXPECT_EQ(Steps(), 6 * 16);
	EXPECT_TRUE(box->fTranslation.HasKey(9));
	EXPECT_NE(box->CachedPhysicsBody(), nullptr);
	EXPECT_EQ(box->CurFrame(), 15);

	const PhysicsWorld* world = fGroup->GetPhysicsWorld();
	Show(15);
	EXPECT_EQ(fGroup->GetPhysicsWorld(), world);
	EXPECT_EQ(Steps(), 6 * 16);

	Show(16);
	EXPECT_EQ(Steps(), 7 * 16);

	// Back to 12: a new world from the key, frames 10 to 12.
	Show(12);
	EXPECT_EQ(Steps(), 3 * 16);

	Show(5);
	EXPECT_EQ(fGroup->GetPhysicsWorld(), nullptr);
	EXPECT_EQ(box->CachedPhysicsBody(), nullptr);
}

TEST_F(GroupPhysicsTest, GroupsWithAWorldOfTheirOwnStayOutOfTheEnclosingOne)
{
	fGroup->fPhysicsSwitch.SetValue(1, true);
	MeshLayer* direct = GroupPhysicsBox(*fGroup, 0.0f, 0.0f, 0.5f, 0.5f);
	GroupLayer* own = AddChildLayer<GroupLayer>(*fGroup);
	own->fPhysicsSwitch.SetValue(1, true);
	MeshLayer* inOwn = GroupPhysicsBox(*own, 3.0f, 0.0f, 0.5f, 0.5f);
	GroupLayer* plain = AddChildLayer<GroupLayer>(*fGroup);
	MeshLayer* inPlain = GroupPhysicsBox(*plain, 6.0f, 0.0f, 0.5f, 0.5f);
	GroupLayer* second = AddChildLayer<GroupLayer>(*fGroup);
	GroupLayer* nested = AddChildLayer<GroupLayer>(*second);
	MeshLayer* inNested = GroupPhysicsBox(*nested, 9.0f, 0.0f, 0.5f, 0.5f);
	MeshLayer* inSecond = GroupPhysicsBox(*second, 12.0f, 0.0f, 0.5f, 0.5f);

	Show(1);
	const PhysicsWorld* world = fGroup->GetPhysicsWorld();
	ASSERT_NE(world, nullptr);
	EXPECT_EQ(world->CountBodies(), 4);
	ASSERT_NE(own->GetPhysicsWorld(), nullptr);
	EXPECT_EQ(own->GetPhysicsWorld()->CountBodies(), 1);
	EXPECT_EQ(inOwn->CachedPhysicsBody(), own->GetPhysicsWorld()->Body(0));

	// Group numbers: 1 for the direct children, then 2, 3, 4 depth first; the category is one
	// bit per number, the mask adds the static category.
	struct Case {
		const MeshLayer* layer;
		uint16_t category;
	};
	for (const Case& c : {Case {direct, 0x0002}, Case {inPlain, 0x0004}, Case {inNested, 0x0010},
	         Case {inSecond, 0x0008}}) {
		EXPECT_EQ(GroupPhysicsCategory(*world, *c.layer), c.category);
		EXPECT_EQ(GroupPhysicsMask(*world, *c.layer), c.category | 0x0001);
	}

	// Clearing the outer world's pointers leaves the inner world's body alone.
	fGroup->ClearCachedPointers();
	EXPECT_EQ(direct->CachedPhysicsBody(), nullptr);
	EXPECT_NE(inOwn->CachedPhysicsBody(), nullptr);
}

TEST_F(GroupPhysicsTest, EnablePhysicsKeysOnlyChanges)
{
	fGroup->fPhysicsSwitch.SetValue(0, true);
	fGroup->EnablePhysics(5, true);
	EXPECT_FALSE(fGroup->fPhysicsSwitch.HasKey(5));
	EXPECT_FALSE(fGroup->MultiplePhysicsKeys());

	fGroup->EnablePhysics(8, false);
	EXPECT_TRUE(fGroup->fPhysicsSwitch.HasKey(8));
	EXPECT_TRUE(fGroup->MultiplePhysicsKeys());
	EXPECT_EQ(fGroup->MostRecentPhysicsKeyframe(7), 0);
	EXPECT_EQ(fGroup->MostRecentPhysicsKeyframe(9), 8);

	GroupPhysicsBox(*fGroup, 0.0f, 0.0f, 0.5f, 0.5f);
	Show(3);
	ASSERT_NE(fGroup->GetPhysicsWorld(), nullptr);
	fGroup->EnablePhysics(2, false);
	EXPECT_EQ(fGroup->GetPhysicsWorld(), nullptr);
}

TEST_F(GroupPhysicsTest, BakedPhysicsRunsNoWorld)
{
	fGroup->fPhysicsSwitch.SetValue(1, true);
	GroupPhysicsBox(*fGroup, 0.0f, 0.0f, 0.5f, 0.5f);
	Show(2);
	ASSERT_NE(fGroup->GetPhysicsWorld(), nullptr);
	fGroup->UseBakedPhysics(true);
	EXPECT_EQ(fGroup->GetPhysicsWorld(), nullptr);
	Show(3);
	EXPECT_EQ(fGroup->GetPhysicsWorld(), nullptr);
	EXPECT_FALSE(fDocument.HasLivePhysics(3));
}

TEST_F(GroupPhysicsTest, ResettingTheLayerStateKeepsLivePhysics)
{
	fGroup->fPhysicsSwitch.SetValue(1, true);
	GroupPhysicsBox(*fGroup, 0.0f, 0.0f, 0.5f, 0.5f);
	Show(4);
	ASSERT_NE(fGroup->GetPhysicsWorld(), nullptr);
	const int32_t stepsBefore = Steps();
	fDocument.ResetLayerState();
	// The old world is gone; the group was on at its frame, so a new one starts at frame 0.
	EXPECT_EQ(Steps(), 0);
	EXPECT_NE(stepsBefore, 0);
	EXPECT_FALSE(fGroup->UsingBakedPhysics());
	EXPECT_TRUE(fDocument.HasLivePhysics(4));
	Show(1);
	EXPECT_EQ(Steps(), 16);
}

TEST_F(GroupPhysicsTest, ForceFieldsPushWhatRestsInThem)
{
	fGroup->fPhysicsSwitch.SetValue(1, true);
	fGroup->SetPhysicsGravity(VD_Vector2(0.0f, 0.0f));
	MeshLayer* field = GroupPhysicsBox(*fGroup, 0.0f, 0.0f, 1.0f, 1.0f);
	field->PhysicsOptions().fForceObject = true;
	field->PhysicsOptions().fStaticBody = true;
	field->PhysicsOptions().fForceVector.SetValue(0, VD_Vector2(0.0f, 2.0f));
	MeshLayer* pushed = GroupPhysicsBox(*fGroup, 0.0f, 0.0f, 0.25f, 0.25f);
	MeshLayer* away = GroupPhysicsBox(*fGroup, 10.0f, 0.0f, 0.25f, 0.25f);
	MeshLayer outsider;
	outsider.PhysicsOptions().fForceVector.SetValue(0, VD_Vector2(0.0f, 2.0f));

	Show(1);
	PhysicsWorld* world = fGroup->GetPhysicsWorld();
	ASSERT_NE(world, nullptr);
	// A sensor of a layer outside the group, over the second body.
	PhysicsBodyDef def;
	def.position = VD_Vector2(50.0f, 0.0f);
	def.userData = &outsider;
	PhysicsBody* foreign = world->CreateBody(def);
	PhysicsPolygonDef shape;
	shape.isSensor = true;
	shape.vertexCount = 4;
	shape.vertices[0] = VD_Vector2(-5.0f, -5.0f);
	shape.vertices[1] = VD_Vector2(5.0f, -5.0f);
	shape.vertices[2] = VD_Vector2(5.0f, 5.0f);
	shape.vertices[3] = VD_Vector2(-5.0f, 5.0f);
	ASSERT_TRUE(world->CreateShape(foreign, shape));

	const float pushedStart = GroupPhysicsBodyY(*pushed);
	const float awayStart = GroupPhysicsBodyY(*away);
	for (int32_t frame = 2; frame <= 6; frame++)
		Show(frame);
	EXPECT_GT(GroupPhysicsBodyY(*pushed), pushedStart + 0.01f);
	EXPECT_FLOAT_EQ(GroupPhysicsBodyY(*away), awayStart);

	// One contact point: the field's vector, five times over, at the point.
	GroupContactListener listener(*fGroup);
	FakeBody body;
	listener.ContactPersisted({true, nullptr, field}, {false, &body, pushed}, 1.0f, 2.0f);
	listener.ContactPersisted({true, nullptr, &outsider}, {false, &body, pushed}, 1.0f, 2.0f);
	ASSERT_EQ(body.fForces.size(), 1u);
	EXPECT_FLOAT_EQ(body.fForces[0].first.x, 0.0f);
	EXPECT_FLOAT_EQ(body.fForces[0].first.y, 10.0f);
	EXPECT_FLOAT_EQ(body.fForces[0].second.y, 2.0f);
}
