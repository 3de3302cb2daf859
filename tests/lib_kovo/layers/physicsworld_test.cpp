#include "lib_kovo/layers/physicsworld.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/group/groupcontactlistener.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/physicsbody.h"
#include "lib_kovo/layers/physicsjoint.h"
#include "lib_kovo/vector/meshlayer.h"

namespace {

PhysicsPolygonDef WorldTestBox(float halfWidth, float halfHeight, float density)
{
	PhysicsPolygonDef def;
	def.density = density;
	def.vertexCount = 4;
	def.vertices[0] = VD_Vector2(-halfWidth, -halfHeight);
	def.vertices[1] = VD_Vector2(halfWidth, -halfHeight);
	def.vertices[2] = VD_Vector2(halfWidth, halfHeight);
	def.vertices[3] = VD_Vector2(-halfWidth, halfHeight);
	return def;
}

float WorldTestY(const PhysicsBody& body)
{
	float x = 0.0f;
	float y = 0.0f;
	body.Position(x, y);
	return y;
}

} // namespace

TEST(PhysicsWorldTest, BodiesWithoutDensityStayPut)
{
	PhysicsWorld world(VD_Vector2(0.0f, -50.0f), true);
	EXPECT_TRUE(world.IsStatic(world.GroundBody()));

	PhysicsBodyDef def;
	def.position = VD_Vector2(0.0f, 10.0f);
	PhysicsBody* bare = world.CreateBody(def);
	PhysicsBody* weightless = world.CreateBody(def);
	PhysicsBody* dense = world.CreateBody(def);
	ASSERT_TRUE(world.CreateShape(weightless, WorldTestBox(1.0f, 1.0f, 0.0f)));
	ASSERT_TRUE(world.CreateShape(dense, WorldTestBox(1.0f, 1.0f, 1.0f)));
	for (PhysicsBody* body : {bare, weightless, dense})
		world.SetMassFromShapes(body);
	EXPECT_TRUE(world.IsStatic(bare));
	EXPECT_TRUE(world.IsStatic(weightless));
	EXPECT_FALSE(world.IsStatic(dense));
	EXPECT_FLOAT_EQ(dense->InverseMass(), 1.0f / 4.0f);

	for (int32_t i = 0; i < 10; i++)
		world.Step(1.0f / 60.0f, 10);
	EXPECT_FLOAT_EQ(WorldTestY(*bare), 10.0f);
	EXPECT_FLOAT_EQ(WorldTestY(*weightless), 10.0f);
	EXPECT_LT(WorldTestY(*dense), 10.0f);
	EXPECT_FALSE(dense->IsFrozen());
	EXPECT_EQ(world.StepCount(), 10);
}

TEST(PhysicsWorldTest, DegeneratePolygonsAreRefused)
{
	PhysicsWorld world(VD_Vector2(0.0f, 0.0f), true);
	PhysicsBody* body = world.CreateBody(PhysicsBodyDef());
	struct Case {
		const char* name;
		VD_Vector2 a, b, c;
	};
	const Case cases[] = {
	    {"in one line", {0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 2.0f}},
	    {"two corners welded", {0.0f, 0.0f}, {0.001f, 0.0f}, {0.0f, 1.0f}},
	    {"a point", {1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}},
	};
	for (const Case& c : cases) {
		PhysicsPolygonDef def;
		def.vertexCount = 3;
		def.vertices[0] = c.a;
		def.vertices[1] = c.b;
		def.vertices[2] = c.c;
		EXPECT_FALSE(world.CreateShape(body, def)) << c.name;
	}
	PhysicsPolygonDef tooMany = WorldTestBox(1.0f, 1.0f, 1.0f);
	tooMany.vertexCount = 9;
	EXPECT_FALSE(world.CreateShape(body, tooMany));
	EXPECT_TRUE(world.Shapes(body).empty());

	PhysicsCircleDef circle;
	circle.radius = 0.0f;
	EXPECT_FALSE(world.CreateShape(body, circle));
}

TEST(PhysicsWorldTest, ShapesKeepTheirFilterAndMaterial)
{
	PhysicsWorld world(VD_Vector2(0.0f, 0.0f), true);
	PhysicsBody* body = world.CreateBody(PhysicsBodyDef());
	PhysicsPolygonDef box = WorldTestBox(1.0f, 2.0f, 3.0f);
	box.friction = 0.7f;
	box.restitution = 0.25f;
	box.filter.categoryBits = 0x8000;
	box.filter.maskBits = 0x8001;
	box.filter.groupIndex = -7;
	box.isSensor = true;
	ASSERT_TRUE(world.CreateShape(body, box));
	PhysicsCircleDef circle;
	circle.radius = 0.5f;
	circle.localPosition = VD_Vector2(2.0f, 0.0f);
	ASSERT_TRUE(world.CreateShape(body, circle));

	const std::vector<PhysicsShapeInfo> shapes = world.Shapes(body);
	ASSERT_EQ(shapes.size(), 2u);
	EXPECT_FALSE(shapes[0].isCircle);
	EXPECT_TRUE(shapes[0].isSensor);
	EXPECT_FLOAT_EQ(shapes[0].friction, 0.7f);
	EXPECT_FLOAT_EQ(shapes[0].restitution, 0.25f);
	EXPECT_FLOAT_EQ(shapes[0].density, 3.0f);
	EXPECT_EQ(shapes[0].filter.categoryBits, 0x8000);
	EXPECT_EQ(shapes[0].filter.maskBits, 0x8001);
	EXPECT_EQ(shapes[0].filter.groupIndex, -7);
	EXPECT_EQ(shapes[0].vertices.size(), 4u);
	EXPECT_TRUE(shapes[1].isCircle);
	EXPECT_FLOAT_EQ(shapes[1].radius, 0.5f);
	EXPECT_FLOAT_EQ(shapes[1].vertices[0].x, 2.0f);
}

TEST(PhysicsWorldTest, RevoluteJointAnchorsAndMotor)
{
	PhysicsWorld world(VD_Vector2(0.0f, 0.0f), true);
	PhysicsBodyDef def;
	def.position = VD_Vector2(3.0f, 1.0f);
	PhysicsBody* body = world.CreateBody(def);
	ASSERT_TRUE(world.CreateShape(body, WorldTestBox(1.0f, 1.0f, 1.0f)));
	world.SetMassFromShapes(body);

	PhysicsRevoluteJointDef joint;
	joint.Initialize(world.GroundBody(), body, VD_Vector2(2.0f, 1.0f));
	EXPECT_FLOAT_EQ(joint.localAnchor1.x, 2.0f);
	EXPECT_FLOAT_EQ(joint.localAnchor2.x, -1.0f);
	EXPECT_FLOAT_EQ(joint.localAnchor2.y, 0.0f);
	joint.enableMotor = true;
	joint.motorSpeed = 2.0f;
	joint.maxMotorTorque = 1000.0f;
	joint.enableLimit = true;
	joint.lowerAngle = -0.5f;
	joint.upperAngle = 0.5f;
	PhysicsJoint* made = world.CreateJoint(joint);
	ASSERT_NE(made, nullptr);
	EXPECT_TRUE(made->IsMotorEnabled());
	EXPECT_FLOAT_EQ(made->MotorSpeed(), 2.0f);
	EXPECT_TRUE(made->IsLimitEnabled());
	EXPECT_FLOAT_EQ(made->UpperLimit(), 0.5f);
	EXPECT_EQ(made->Body2(), body);

	for (int32_t i = 0; i < 30; i++)
		world.Step(1.0f / 60.0f, 10);
	// The motor turns the body about the pivot until the limit holds it.
	EXPECT_NEAR(made->JointAngle(), 0.5f, 0.05f);
	float x = 0.0f;
	float y = 0.0f;
	body->Position(x, y);
	EXPECT_NEAR(std::hypot(x - 2.0f, y - 1.0f), 1.0f, 0.01f);
}

TEST(PhysicsWorldTest, SensorContactsReachTheListenerAfterTheFirstStep)
{
	GroupLayer group;
	auto ownedField = std::make_unique<MeshLayer>();
	MeshLayer* field = ownedField.get();
	group.AddLayer(std::move(ownedField), false);
	field->PhysicsOptions().fForceVector.SetValue(0, VD_Vector2(0.0f, 2.0f));
	MeshLayer outsider;
	outsider.PhysicsOptions().fForceVector.SetValue(0, VD_Vector2(0.0f, 2.0f));
	GroupContactListener listener(group);

	PhysicsWorld world(VD_Vector2(0.0f, 0.0f), false);
	world.SetContactListener(&listener);
	auto addSensor = [&world](KovoLayer* layer, float x) {
		PhysicsBodyDef def;
		def.position = VD_Vector2(x, 0.0f);
		def.userData = layer;
		PhysicsBody* body = world.CreateBody(def);
		PhysicsPolygonDef shape = WorldTestBox(2.0f, 2.0f, 0.0f);
		shape.isSensor = true;
		(void)world.CreateShape(body, shape);
	};
	auto addBall = [&world](float x) {
		PhysicsBodyDef def;
		def.position = VD_Vector2(x, 0.0f);
		PhysicsBody* body = world.CreateBody(def);
		PhysicsCircleDef shape;
		shape.radius = 0.5f;
		shape.density = 1.0f;
		(void)world.CreateShape(body, shape);
		world.SetMassFromShapes(body);
		return body;
	};
	addSensor(field, 0.0f);
	addSensor(&outsider, 20.0f);
	PhysicsBody* pushed = addBall(0.0f);
	PhysicsBody* ignored = addBall(20.0f);

	float vx = 0.0f;
	float vy = 0.0f;
	world.Step(1.0f / 60.0f, 10);
	world.Step(1.0f / 60.0f, 10);
	pushed->LinearVelocity(vx, vy);
	// The first step only finds the contact; the force comes after the second.
	EXPECT_FLOAT_EQ(vy, 0.0f);
	world.Step(1.0f / 60.0f, 10);
	pushed->LinearVelocity(vx, vy);
	EXPECT_GT(vy, 0.0f);
	EXPECT_NEAR(vx, 0.0f, 1e-5f);
	ignored->LinearVelocity(vx, vy);
	EXPECT_FLOAT_EQ(vy, 0.0f);
}
