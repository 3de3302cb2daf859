#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/foundation/vd_vector2.h"

class GroupContactListener;
class KovoLayer;
class PhysicsBody;
class PhysicsJoint;

// Collision filtering of a shape: a shape collides with another when each one's category is in
// the other's mask, unless both share a negative group index (never) or a positive one (always).
struct PhysicsFilter {
	uint16_t categoryBits = 0x0001;
	uint16_t maskBits = 0xFFFF;
	int16_t groupIndex = 0;
};

// The material and filtering every shape definition has.
struct PhysicsShapeDef {
	float friction = 0.2f;
	float restitution = 0.0f;
	float density = 0.0f;
	PhysicsFilter filter;
	// A sensor reports contacts and collides with nothing.
	bool isSensor = false;
};

// A convex polygon in the body's frame, counter-clockwise, 3 to kMaxVertices corners.
struct PhysicsPolygonDef : PhysicsShapeDef {
	static constexpr int32_t kMaxVertices = 8;
	VD_Vector2 vertices[kMaxVertices];
	int32_t vertexCount = 0;
};

struct PhysicsCircleDef : PhysicsShapeDef {
	VD_Vector2 localPosition;
	float radius = 1.0f;
};

struct PhysicsBodyDef {
	VD_Vector2 position;
	float angle = 0.0f;
	float linearDamping = 0.0f;
	float angularDamping = 0.0f;
	bool allowSleep = true;
	bool isSleeping = false;
	// The layer the body belongs to; not owned.
	KovoLayer* userData = nullptr;
};

// A pivot between two bodies. Initialize fills the anchors and the reference angle from a world
// point the way the joint's users expect: each body's local anchor is the point in that body's
// frame, the reference angle body2's angle less body1's.
struct PhysicsRevoluteJointDef {
	PhysicsBody* body1 = nullptr;
	PhysicsBody* body2 = nullptr;
	VD_Vector2 localAnchor1;
	VD_Vector2 localAnchor2;
	float referenceAngle = 0.0f;
	bool enableLimit = false;
	float lowerAngle = 0.0f;
	float upperAngle = 0.0f;
	bool enableMotor = false;
	float motorSpeed = 0.0f;
	float maxMotorTorque = 0.0f;
	bool collideConnected = false;

	void Initialize(PhysicsBody* first, PhysicsBody* second, const VD_Vector2& anchor);
};

// One shape of a body as the world holds it, for those that inspect a built world.
struct PhysicsShapeInfo {
	bool isCircle = false;
	bool isSensor = false;
	float friction = 0.0f;
	float restitution = 0.0f;
	float density = 0.0f;
	PhysicsFilter filter;
	// Circles: the radius and one vertex, the centre. Polygons: their corners.
	float radius = 0.0f;
	std::vector<VD_Vector2> vertices;
};

// A group's rigid-body world. The world owns its bodies and joints; layers borrow them until the
// group builds its next world. Bodies begin without mass, which keeps them in place, until
// SetMassFromShapes gives them the mass of their shapes.
class PhysicsWorld {
public:
	PhysicsWorld(const VD_Vector2& gravity, bool allowSleep);
	PhysicsWorld(const PhysicsWorld&) = delete;
	PhysicsWorld& operator=(const PhysicsWorld&) = delete;
	~PhysicsWorld();

	// The world's static body at the origin, the anchor of pivots.
	PhysicsBody* GroundBody();
	PhysicsBody* CreateBody(const PhysicsBodyDef& def);
	// False, and no shape, for a polygon with fewer than 3 or more than kMaxVertices corners, or
	// whose corners are too close together or in one line to enclose an area.
	bool CreateShape(PhysicsBody* body, const PhysicsPolygonDef& def);
	bool CreateShape(PhysicsBody* body, const PhysicsCircleDef& def);
	// A body whose shapes have no density stays in place (it is static); any other becomes
	// dynamic with the mass of its shapes.
	void SetMassFromShapes(PhysicsBody* body);
	PhysicsJoint* CreateJoint(const PhysicsRevoluteJointDef& def);
	// Not owned; null removes it.
	void SetContactListener(GroupContactListener* listener) { fListener = listener; }

	// One step of dt seconds; iterations is the velocity solver's count. Contacts that last from
	// one step to the next go to the listener after the step.
	void Step(float dt, int32_t iterations);

	// Inspection: the bodies in creation order (the ground body left out) and their shapes.
	int32_t CountBodies() const;
	PhysicsBody* Body(int32_t index) const;
	int32_t CountJoints() const;
	PhysicsJoint* Joint(int32_t index) const;
	bool IsStatic(const PhysicsBody* body) const;
	std::vector<PhysicsShapeInfo> Shapes(const PhysicsBody* body) const;
	int32_t StepCount() const { return fSteps; }

	struct Impl;

private:
	std::unique_ptr<Impl> fImpl;
	GroupContactListener* fListener = nullptr;
	int32_t fSteps = 0;
};
