#pragma once

class KovoLayer;

// A body of a group's physics world, as the layers see it. Values are in physics units (layer
// units times 5). The world that owns the body belongs to the group; layers only borrow it.
class PhysicsBody {
public:
	virtual ~PhysicsBody() = default;

	virtual void Position(float& x, float& y) const = 0;
	virtual float Angle() const = 0;
	virtual void SetTransform(float x, float y, float angle) = 0;
	// A frozen body has left the world's bounds; moving it does nothing.
	virtual bool IsFrozen() const = 0;
	virtual void SetLinearVelocity(float x, float y) = 0;
	virtual void SetAngularVelocity(float velocity) = 0;
	// Puts the body to sleep or wakes it.
	virtual void SetAwake(bool awake) = 0;
	// Applies the impulse at the body's world centre.
	virtual void ApplyImpulse(float x, float y) = 0;
	// Applies the force at a point of the world; a sleeping body is woken first.
	virtual void ApplyForce(float x, float y, float pointX, float pointY) = 0;
	// The centre of mass in the world; the body's position unless it has a mass of its own.
	virtual void WorldCenter(float& x, float& y) const { Position(x, y); }
	// 0 for a body without mass.
	virtual float InverseMass() const { return 0.0f; }
	virtual void LinearVelocity(float& x, float& y) const
	{
		x = 0.0f;
		y = 0.0f;
	}
	// The layer the body belongs to.
	virtual KovoLayer* Layer() const { return nullptr; }
};
