#pragma once

class PhysicsBody;

// A revolute joint of a group's physics world that drives a layer's body with its motor. The
// world owns the joint; layers only borrow it.
class PhysicsJoint {
public:
	virtual ~PhysicsJoint() = default;

	virtual void SetMotorSpeed(float speed) = 0;
	// The second body's angle less the first's, less the reference angle.
	virtual float JointAngle() const { return 0.0f; }
	virtual float ReferenceAngle() const { return 0.0f; }
	virtual bool IsMotorEnabled() const { return false; }
	virtual float MotorSpeed() const { return 0.0f; }
	virtual float MaxMotorTorque() const { return 0.0f; }
	virtual bool IsLimitEnabled() const { return false; }
	virtual float LowerLimit() const { return 0.0f; }
	virtual float UpperLimit() const { return 0.0f; }
	virtual PhysicsBody* Body1() const { return nullptr; }
	virtual PhysicsBody* Body2() const { return nullptr; }
};
