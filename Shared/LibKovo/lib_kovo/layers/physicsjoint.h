#pragma once

// A revolute joint of a group's physics world that drives a layer's body with its motor. The
// world owns the joint; layers only borrow it.
class PhysicsJoint {
public:
	virtual ~PhysicsJoint() = default;

	virtual void SetMotorSpeed(float speed) = 0;
};
