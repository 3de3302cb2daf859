// The group's physics world on Box2D 2.4. The layers speak in the older terms of shape
// definitions, bodies that stay put until they are given mass and a persist callback for lasting
// contacts; this file maps them onto fixtures, body types and a walk over the contact list.
#include "lib_kovo/layers/physicsworld.h"

#include <box2d/box2d.h>

#include <cmath>

#include "lib_kovo/group/groupcontactlistener.h"
#include "lib_kovo/layers/physicsbody.h"
#include "lib_kovo/layers/physicsjoint.h"

namespace {

// Position iterations per step; the velocity iterations are the caller's.
constexpr int32_t kPositionIterations = 8;
// Box2D welds polygon corners closer than half its linear slop; such a polygon cannot be built.
constexpr float kWeldDistanceSquared = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);

class Box2DBody final : public PhysicsBody {
public:
	Box2DBody(b2Body* body, KovoLayer* layer)
	    : fBody(body)
	    , fLayer(layer)
	{
	}

	void Position(float& x, float& y) const override
	{
		const b2Vec2& p = fBody->GetPosition();
		x = p.x;
		y = p.y;
	}
	float Angle() const override { return fBody->GetAngle(); }
	void SetTransform(float x, float y, float angle) override
	{
		fBody->SetTransform(b2Vec2(x, y), angle);
	}
	// The world has no bounds a body could leave.
	bool IsFrozen() const override { return false; }
	void SetLinearVelocity(float x, float y) override { fBody->SetLinearVelocity(b2Vec2(x, y)); }
	void SetAngularVelocity(float velocity) override { fBody->SetAngularVelocity(velocity); }
	void SetAwake(bool awake) override { fBody->SetAwake(awake); }
	void ApplyImpulse(float x, float y) override
	{
		fBody->ApplyLinearImpulse(b2Vec2(x, y), fBody->GetWorldCenter(), true);
	}
	void ApplyForce(float x, float y, float pointX, float pointY) override
	{
		fBody->ApplyForce(b2Vec2(x, y), b2Vec2(pointX, pointY), true);
	}
	void WorldCenter(float& x, float& y) const override
	{
		const b2Vec2& c = fBody->GetWorldCenter();
		x = c.x;
		y = c.y;
	}
	float InverseMass() const override
	{
		const float mass = fBody->GetMass();
		return mass > 0.0f ? 1.0f / mass : 0.0f;
	}
	void LinearVelocity(float& x, float& y) const override
	{
		const b2Vec2& v = fBody->GetLinearVelocity();
		x = v.x;
		y = v.y;
	}
	KovoLayer* Layer() const override { return fLayer; }

	b2Body* fBody;
	KovoLayer* fLayer;
};

class Box2DJoint final : public PhysicsJoint {
public:
	Box2DJoint(b2RevoluteJoint* joint, PhysicsBody* first, PhysicsBody* second)
	    : fJoint(joint)
	    , fFirst(first)
	    , fSecond(second)
	{
	}

	void SetMotorSpeed(float speed) override { fJoint->SetMotorSpeed(speed); }
	float JointAngle() const override { return fJoint->GetJointAngle(); }
	float ReferenceAngle() const override { return fJoint->GetReferenceAngle(); }
	bool IsMotorEnabled() const override { return fJoint->IsMotorEnabled(); }
	float MotorSpeed() const override { return fJoint->GetMotorSpeed(); }
	float MaxMotorTorque() const override { return fJoint->GetMaxMotorTorque(); }
	bool IsLimitEnabled() const override { return fJoint->IsLimitEnabled(); }
	float LowerLimit() const override { return fJoint->GetLowerLimit(); }
	float UpperLimit() const override { return fJoint->GetUpperLimit(); }
	PhysicsBody* Body1() const override { return fFirst; }
	PhysicsBody* Body2() const override { return fSecond; }

	b2RevoluteJoint* fJoint;
	PhysicsBody* fFirst;
	PhysicsBody* fSecond;
};

b2Body* BodyOf(const PhysicsBody* body)
{
	return body != nullptr ? static_cast<const Box2DBody*>(body)->fBody : nullptr;
}

void FillFixture(b2FixtureDef& fixture, const PhysicsShapeDef& def, const b2Shape* shape)
{
	fixture.shape = shape;
	fixture.friction = def.friction;
	fixture.restitution = def.restitution;
	fixture.density = def.density;
	fixture.isSensor = def.isSensor;
	fixture.filter.categoryBits = def.filter.categoryBits;
	fixture.filter.maskBits = def.filter.maskBits;
	fixture.filter.groupIndex = def.filter.groupIndex;
}

// Whether Box2D can build the polygon: its corners stay apart after welding and they enclose an
// area. Box2D itself would assert, or put a unit box in its place.
bool IsBuildablePolygon(const PhysicsPolygonDef& def)
{
	const int32_t n = def.vertexCount;
	if (n < 3 || n > PhysicsPolygonDef::kMaxVertices)
		return false;
	for (int32_t i = 0; i < n; i++) {
		if (!std::isfinite(def.vertices[i].x) || !std::isfinite(def.vertices[i].y))
			return false;
		for (int32_t j = i + 1; j < n; j++) {
			const float dx = def.vertices[i].x - def.vertices[j].x;
			const float dy = def.vertices[i].y - def.vertices[j].y;
			if (dx * dx + dy * dy <= kWeldDistanceSquared)
				return false;
		}
	}
	// Twice the area, by the shoelace formula; Box2D's hull needs one corner off every line.
	float area = 0.0f;
	for (int32_t i = 0; i < n; i++) {
		const VD_Vector2& a = def.vertices[i];
		const VD_Vector2& b = def.vertices[(i + 1) % n];
		area += a.x * b.y - a.y * b.x;
	}
	return std::fabs(area) > b2_epsilon * 100.0f;
}

} // namespace

void PhysicsRevoluteJointDef::Initialize(
    PhysicsBody* first, PhysicsBody* second, const VD_Vector2& anchor)
{
	body1 = first;
	body2 = second;
	auto local = [&anchor](const PhysicsBody* body) {
		float x = 0.0f;
		float y = 0.0f;
		body->Position(x, y);
		const float angle = body->Angle();
		const float c = std::cos(angle);
		const float s = std::sin(angle);
		const float dx = anchor.x - x;
		const float dy = anchor.y - y;
		return VD_Vector2(c * dx + s * dy, -s * dx + c * dy);
	};
	localAnchor1 = local(first);
	localAnchor2 = local(second);
	referenceAngle = second->Angle() - first->Angle();
}

struct PhysicsWorld::Impl {
	explicit Impl(const VD_Vector2& gravity)
	    : world(b2Vec2(gravity.x, gravity.y))
	{
	}

	b2World world;
	std::unique_ptr<Box2DBody> ground;
	std::vector<std::unique_ptr<Box2DBody>> bodies;
	std::vector<std::unique_ptr<Box2DJoint>> joints;
};

PhysicsWorld::PhysicsWorld(const VD_Vector2& gravity, bool allowSleep)
    : fImpl(std::make_unique<Impl>(gravity))
{
	fImpl->world.SetAllowSleeping(allowSleep);
	b2BodyDef def;
	def.type = b2_staticBody;
	fImpl->ground = std::make_unique<Box2DBody>(fImpl->world.CreateBody(&def), nullptr);
	fImpl->ground->fBody->GetUserData().pointer = reinterpret_cast<uintptr_t>(fImpl->ground.get());
}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsBody* PhysicsWorld::GroundBody()
{
	return fImpl->ground.get();
}

PhysicsBody* PhysicsWorld::CreateBody(const PhysicsBodyDef& def)
{
	b2BodyDef bodyDef;
	// Without mass a body stays where it is; SetMassFromShapes decides.
	bodyDef.type = b2_staticBody;
	bodyDef.position.Set(def.position.x, def.position.y);
	bodyDef.angle = def.angle;
	bodyDef.linearDamping = def.linearDamping;
	bodyDef.angularDamping = def.angularDamping;
	bodyDef.allowSleep = def.allowSleep;
	bodyDef.awake = !def.isSleeping;
	b2Body* body = fImpl->world.CreateBody(&bodyDef);
	if (body == nullptr)
		return nullptr;
	fImpl->bodies.push_back(std::make_unique<Box2DBody>(body, def.userData));
	Box2DBody* wrapper = fImpl->bodies.back().get();
	body->GetUserData().pointer = reinterpret_cast<uintptr_t>(wrapper);
	return wrapper;
}

bool PhysicsWorld::CreateShape(PhysicsBody* body, const PhysicsPolygonDef& def)
{
	b2Body* target = BodyOf(body);
	if (target == nullptr || !IsBuildablePolygon(def))
		return false;
	b2Vec2 points[b2_maxPolygonVertices];
	for (int32_t i = 0; i < def.vertexCount; i++)
		points[i].Set(def.vertices[i].x, def.vertices[i].y);
	b2PolygonShape shape;
	shape.Set(points, def.vertexCount);
	b2FixtureDef fixture;
	FillFixture(fixture, def, &shape);
	return target->CreateFixture(&fixture) != nullptr;
}

bool PhysicsWorld::CreateShape(PhysicsBody* body, const PhysicsCircleDef& def)
{
	b2Body* target = BodyOf(body);
	if (target == nullptr || !(def.radius > 0.0f) || !std::isfinite(def.radius))
		return false;
	b2CircleShape shape;
	shape.m_p.Set(def.localPosition.x, def.localPosition.y);
	shape.m_radius = def.radius;
	b2FixtureDef fixture;
	FillFixture(fixture, def, &shape);
	return target->CreateFixture(&fixture) != nullptr;
}

void PhysicsWorld::SetMassFromShapes(PhysicsBody* body)
{
	b2Body* target = BodyOf(body);
	if (target == nullptr)
		return;
	bool dense = false;
	for (const b2Fixture* f = target->GetFixtureList(); f != nullptr; f = f->GetNext())
		dense = dense || f->GetDensity() > 0.0f;
	// Box2D would give a body without density a mass of 1 and let it fall.
	if (!dense) {
		target->SetType(b2_staticBody);
		return;
	}
	target->SetType(b2_dynamicBody);
	target->ResetMassData();
}

PhysicsJoint* PhysicsWorld::CreateJoint(const PhysicsRevoluteJointDef& def)
{
	b2Body* first = BodyOf(def.body1);
	b2Body* second = BodyOf(def.body2);
	if (first == nullptr || second == nullptr || first == second)
		return nullptr;
	b2RevoluteJointDef jointDef;
	jointDef.bodyA = first;
	jointDef.bodyB = second;
	jointDef.localAnchorA.Set(def.localAnchor1.x, def.localAnchor1.y);
	jointDef.localAnchorB.Set(def.localAnchor2.x, def.localAnchor2.y);
	jointDef.referenceAngle = def.referenceAngle;
	jointDef.enableLimit = def.enableLimit;
	jointDef.lowerAngle = def.lowerAngle;
	jointDef.upperAngle = def.upperAngle;
	jointDef.enableMotor = def.enableMotor;
	jointDef.motorSpeed = def.motorSpeed;
	jointDef.maxMotorTorque = def.maxMotorTorque;
	jointDef.collideConnected = def.collideConnected;
	auto* joint = static_cast<b2RevoluteJoint*>(fImpl->world.CreateJoint(&jointDef));
	if (joint == nullptr)
		return nullptr;
	fImpl->joints.push_back(std::make_unique<Box2DJoint>(joint, def.body1, def.body2));
	return fImpl->joints.back().get();
}

void PhysicsWorld::Step(float dt, int32_t iterations)
{
	fImpl->world.Step(dt, iterations, kPositionIterations);
	const bool lasting = fSteps > 0;
	fSteps++;
	if (fListener == nullptr || !lasting)
		return;
	// Box2D has no callback for contacts that go on; a field's contacts are found here.
	for (b2Contact* contact = fImpl->world.GetContactList(); contact != nullptr;
	     contact = contact->GetNext()) {
		b2Fixture* a = contact->GetFixtureA();
		b2Fixture* b = contact->GetFixtureB();
		if (!contact->IsTouching() || a->IsSensor() == b->IsSensor())
			continue;
		// Box2D leaves a sensor's manifold empty; the points are worked out here.
		b2Body* bodyA = a->GetBody();
		b2Body* bodyB = b->GetBody();
		b2Manifold manifold;
		contact->Evaluate(&manifold, bodyA->GetTransform(), bodyB->GetTransform());
		b2WorldManifold points;
		points.Initialize(&manifold, bodyA->GetTransform(), a->GetShape()->m_radius,
		    bodyB->GetTransform(), b->GetShape()->m_radius);
		auto* wrapperA = reinterpret_cast<Box2DBody*>(bodyA->GetUserData().pointer);
		auto* wrapperB = reinterpret_cast<Box2DBody*>(bodyB->GetUserData().pointer);
		const GroupContactListener::Shape first {a->IsSensor(), wrapperA, wrapperA->fLayer};
		const GroupContactListener::Shape second {b->IsSensor(), wrapperB, wrapperB->fLayer};
		for (int32_t i = 0; i < manifold.pointCount; i++)
			fListener->ContactPersisted(first, second, points.points[i].x, points.points[i].y);
	}
}

int32_t PhysicsWorld::CountBodies() const
{
	return static_cast<int32_t>(fImpl->bodies.size());
}

PhysicsBody* PhysicsWorld::Body(int32_t index) const
{
	if (index < 0 || index >= CountBodies())
		return nullptr;
	return fImpl->bodies[size_t(index)].get();
}

int32_t PhysicsWorld::CountJoints() const
{
	return static_cast<int32_t>(fImpl->joints.size());
}

PhysicsJoint* PhysicsWorld::Joint(int32_t index) const
{
	if (index < 0 || index >= CountJoints())
		return nullptr;
	return fImpl->joints[size_t(index)].get();
}

bool PhysicsWorld::IsStatic(const PhysicsBody* body) const
{
	const b2Body* target = BodyOf(body);
	return target == nullptr || target->GetType() == b2_staticBody;
}

std::vector<PhysicsShapeInfo> PhysicsWorld::Shapes(const PhysicsBody* body) const
{
	std::vector<PhysicsShapeInfo> shapes;
	const b2Body* target = BodyOf(body);
	if (target == nullptr)
		return shapes;
	for (const b2Fixture* f = target->GetFixtureList(); f != nullptr; f = f->GetNext()) {
		PhysicsShapeInfo info;
		info.isSensor = f->IsSensor();
		info.friction = f->GetFriction();
		info.restitution = f->GetRestitution();
		info.density = f->GetDensity();
		info.filter.categoryBits = f->GetFilterData().categoryBits;
		info.filter.maskBits = f->GetFilterData().maskBits;
		info.filter.groupIndex = f->GetFilterData().groupIndex;
		const b2Shape* shape = f->GetShape();
		info.radius = shape->m_radius;
		if (shape->GetType() == b2Shape::e_circle) {
			info.isCircle = true;
			const b2Vec2& p = static_cast<const b2CircleShape*>(shape)->m_p;
			info.vertices.emplace_back(p.x, p.y);
		} else if (shape->GetType() == b2Shape::e_polygon) {
			const auto* polygon = static_cast<const b2PolygonShape*>(shape);
			for (int32_t i = 0; i < polygon->m_count; i++)
				info.vertices.emplace_back(polygon->m_vertices[i].x, polygon->m_vertices[i].y);
		}
		// Box2D lists fixtures newest first; the order of creation is kept here.
		shapes.insert(shapes.begin(), info);
	}
	return shapes;
}
