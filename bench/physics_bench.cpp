// A group's physics world over 30 vector layers of 40 triangles each and a 20-bone layer:
// 240 frames played forward, and the rebuild after a jump back that replays 200 frames; each
// against the same world written directly on Box2D, without the layers.
#include <box2d/box2d.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench_polygon_layer.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

constexpr int32_t kLayers = 30;
// A convex polygon of n corners is cut into n - 2 triangles.
constexpr int32_t kCorners = 42;
constexpr float kRadius = 0.12f;
constexpr int32_t kBones = 20;
constexpr float kBoneLength = 0.1f;
constexpr int32_t kForwardFrames = 240;
constexpr int32_t kJumpFrame = 200;
// Frames at 24 fps are stepped in 16 sub-steps of 1/384 s.
constexpr int32_t kSubSteps = 16;
constexpr float kSubStep = 1.0f / 384.0f;
constexpr float kScale = 5.0f;

VD_Vector2 LayerCentre(int32_t index)
{
	return VD_Vector2(-1.5f + 0.3f * float(index % 10), 0.2f + 0.3f * float(index / 10));
}

VD_Vector2 Corner(const VD_Vector2& centre, int32_t i)
{
	const float angle = 6.2831855f * float(i) / float(kCorners);
	return VD_Vector2(centre.x + kRadius * std::cos(angle), centre.y + kRadius * std::sin(angle));
}

// The document: physics on from frame 1, a static floor, the polygons and a pinned bone chain.
struct PhysicsScene {
	PhysicsScene()
	{
		auto owned = std::make_unique<GroupLayer>();
		group = owned.get();
		document.AddLayer(std::move(owned));
		group->fPhysicsSwitch.SetValue(1, true);
		AddPolygonLayer(*group,
		    {VD_Vector2(-2.0f, -1.2f), VD_Vector2(2.0f, -1.2f), VD_Vector2(2.0f, -1.0f),
		        VD_Vector2(-2.0f, -1.0f)},
		    true);
		for (int32_t i = 0; i < kLayers; i++) {
			std::vector<VD_Vector2> corners;
			for (int32_t c = 0; c < kCorners; c++)
				corners.push_back(Corner(LayerCentre(i), c));
			AddPolygonLayer(*group, corners, false);
		}
		auto bones = std::make_unique<BoneLayer>();
		BoneLayer* rig = bones.get();
		group->AddLayer(std::move(bones), false);
		rig->PhysicsOptions().fPivotOnOrigin = true;
		K_Skeleton& skeleton = *rig->Skeleton();
		for (int32_t b = 0; b < kBones; b++) {
			K_Bone* bone = skeleton.AddBone(0);
			const int32_t parent = b - 1;
			const VD_Vector2 pos = b == 0 ? VD_Vector2(1.5f, 1.0f) : VD_Vector2(kBoneLength, 0.0f);
			bone->fParent = parent;
			bone->fAnimParent.SetValue(0, float(parent));
			bone->fAnimPos.SetValue(0, pos);
			bone->fAnimAngle.SetValue(0, 0.0f);
			bone->fPos = pos;
			bone->fAngle = 0.0f;
			bone->fLength = kBoneLength;
			bone->fStrength = 0.2f;
			bone->fPhysicsTorque = 0.0f;
		}
	}

	void Show(int32_t frame)
	{
		document.SetCurFrame(frame);
		group->SetCurFrame(frame, false, false);
	}

	KovoDoc document;
	GroupLayer* group = nullptr;
};

// The same world straight on Box2D: fans of triangles, a floor and a jointed capsule chain.
std::unique_ptr<b2World> DirectWorld()
{
	auto world = std::make_unique<b2World>(b2Vec2(0.0f, -50.0f));
	b2BodyDef floorDef;
	b2Body* floor = world->CreateBody(&floorDef);
	b2PolygonShape floorShape;
	floorShape.SetAsBox(2.0f * kScale, 0.1f * kScale, b2Vec2(0.0f, -1.1f * kScale), 0.0f);
	floor->CreateFixture(&floorShape, 0.0f);
	for (int32_t i = 0; i < kLayers; i++) {
		const VD_Vector2 centre = LayerCentre(i);
		b2BodyDef def;
		def.type = b2_dynamicBody;
		def.position.Set(centre.x * kScale, centre.y * kScale);
		b2Body* body = world->CreateBody(&def);
		for (int32_t c = 1; c + 1 < kCorners; c++) {
			const VD_Vector2 corners[3]
			    = {Corner(centre, 0), Corner(centre, c), Corner(centre, c + 1)};
			b2Vec2 points[3];
			for (int32_t k = 0; k < 3; k++)
				points[k].Set(
				    (corners[k].x - centre.x) * kScale, (corners[k].y - centre.y) * kScale);
			b2PolygonShape triangle;
			triangle.Set(points, 3);
			b2FixtureDef fixture;
			fixture.shape = &triangle;
			fixture.density = 1.0f;
			fixture.friction = 0.3f;
			fixture.restitution = 0.5f;
			fixture.filter.categoryBits = 0x0002;
			fixture.filter.maskBits = 0x0003;
			body->CreateFixture(&fixture);
		}
	}
	b2Body* previous = floor;
	const float radius = std::pow(0.004f * kBoneLength, 0.25f) * 0.2f * kScale;
	const float length = kBoneLength * kScale;
	for (int32_t b = 0; b < kBones; b++) {
		b2BodyDef def;
		def.type = b2_dynamicBody;
		def.position.Set((1.5f + kBoneLength * float(b)) * kScale, 1.0f * kScale);
		b2Body* body = world->CreateBody(&def);
		b2CircleShape base;
		base.m_radius = radius;
		b2CircleShape tip = base;
		tip.m_p.Set(length, 0.0f);
		b2PolygonShape side;
		side.SetAsBox(length / 2.0f, radius, b2Vec2(length / 2.0f, 0.0f), 0.0f);
		for (const b2Shape* shape : {static_cast<const b2Shape*>(&base),
		         static_cast<const b2Shape*>(&tip), static_cast<const b2Shape*>(&side)}) {
			b2FixtureDef fixture;
			fixture.shape = shape;
			fixture.density = 1.0f;
			fixture.filter.groupIndex = -1;
			body->CreateFixture(&fixture);
		}
		b2RevoluteJointDef joint;
		joint.Initialize(previous, body, def.position);
		world->CreateJoint(&joint);
		previous = body;
	}
	return world;
}

void StepDirect(b2World& world, int32_t frames)
{
	for (int32_t f = 0; f < frames * kSubSteps; f++)
		world.Step(kSubStep, 10, 8);
}

void BM_LayersForward(benchmark::State& state)
{
	PhysicsScene scene;
	for (auto _ : state) {
		scene.Show(0);
		for (int32_t frame = 1; frame <= kForwardFrames; frame++)
			scene.Show(frame);
	}
	state.SetItemsProcessed(state.iterations() * kForwardFrames);
}
BENCHMARK(BM_LayersForward)->Unit(benchmark::kMillisecond);

void BM_DirectForward(benchmark::State& state)
{
	for (auto _ : state) {
		std::unique_ptr<b2World> world = DirectWorld();
		StepDirect(*world, kForwardFrames);
		benchmark::DoNotOptimize(world.get());
	}
	state.SetItemsProcessed(state.iterations() * kForwardFrames);
}
BENCHMARK(BM_DirectForward)->Unit(benchmark::kMillisecond);

// A jump back from frame 201 to 200: the world is rebuilt at the key and replays 200 frames.
void BM_LayersJumpBackRebuild(benchmark::State& state)
{
	PhysicsScene scene;
	for (int32_t frame = 1; frame <= kJumpFrame + 1; frame++)
		scene.Show(frame);
	for (auto _ : state) {
		scene.Show(kJumpFrame);
		state.PauseTiming();
		scene.Show(kJumpFrame + 1);
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * kJumpFrame);
}
BENCHMARK(BM_LayersJumpBackRebuild)->Unit(benchmark::kMillisecond);

void BM_DirectRebuild(benchmark::State& state)
{
	for (auto _ : state) {
		std::unique_ptr<b2World> world = DirectWorld();
		StepDirect(*world, kJumpFrame);
		benchmark::DoNotOptimize(world.get());
	}
	state.SetItemsProcessed(state.iterations() * kJumpFrame);
}
BENCHMARK(BM_DirectRebuild)->Unit(benchmark::kMillisecond);

} // namespace
