#pragma once

#include <utility>
#include <vector>

#include "lib_kovo/layers/physicsbody.h"
#include "lib_kovo/layers/physicsjoint.h"
#include "vd_base/foundation/vd_vector2.h"

// Physics stand-ins for the layer tests: they record what the layer asks of them.
class FakeBody : public PhysicsBody {
public:
	void Position(float& x, float& y) const override
	{
		x = fX;
		y = fY;
	}
	float Angle() const override { return fAngle; }
	void SetTransform(float x, float y, float angle) override
	{
		fX = x;
		fY = y;
		fAngle = angle;
		++fTransforms;
	}
	bool IsFrozen() const override { return fFrozen; }
	void SetLinearVelocity(float x, float y) override
	{
		fVelocityX = x;
		fVelocityY = y;
	}
	void SetAngularVelocity(float velocity) override { fSpin = velocity; }
	void SetAwake(bool awake) override { fAwake = awake; }
	void ApplyImpulse(float x, float y) override { fImpulses.push_back(VD_Vector2(x, y)); }
	void ApplyForce(float x, float y, float pointX, float pointY) override
	{
		fForces.push_back({VD_Vector2(x, y), VD_Vector2(pointX, pointY)});
	}

	float fX = 0.0f;
	float fY = 0.0f;
	float fAngle = 0.0f;
	int32_t fTransforms = 0;
	bool fFrozen = false;
	float fVelocityX = 0.0f;
	float fVelocityY = 0.0f;
	float fSpin = 0.0f;
	bool fAwake = true;
	std::vector<VD_Vector2> fImpulses;
	// Force and point of application.
	std::vector<std::pair<VD_Vector2, VD_Vector2>> fForces;
};

class FakeJoint : public PhysicsJoint {
public:
	void SetMotorSpeed(float speed) override { fSpeeds.push_back(speed); }

	std::vector<float> fSpeeds;
};
