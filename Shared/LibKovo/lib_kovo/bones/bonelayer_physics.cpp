// The bone layer in a physics world: a capsule body per bone, revolute joints with the bones'
// motors and limits between them, bone-bound vector layers welded to their bones; and reading
// the bodies back into the bones while the world runs.
#include "lib_kovo/bones/bonelayer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/layers/physicsbody.h"
#include "lib_kovo/layers/physicsjoint.h"
#include "lib_kovo/layers/physicsworld.h"
#include "vd_base/foundation/vd_matrix.h"

namespace {

constexpr float kPi = 3.1415927f;
// Physics units per layer unit.
constexpr float kPhysicsScale = 5.0f;
constexpr float kStaticFriction = 0.2f;
// A physics radius below this means the bone's strength is used.
constexpr float kUnsetRadius = -0.000001f;
constexpr float kZeroLength = 0.00001f;
// Flexi binding: the fourth root of 0.004 x length (0.0002 for a zero-length bone).
constexpr float kFlexiFactor = 0.004f;
constexpr float kFlexiZeroLength = 0.0002f;
constexpr float kSmallestRadius = 0.001f;
constexpr float kLeastMotorValue = 0.000001f;
// Returning to zero drives with at least this torque.
constexpr float kReturnTorque = 50.0f;

VD_Vector2 Mapped(const VD_Matrix& matrix, float x, float y)
{
	VD_Vector2 point(x, y);
	matrix.Transform(point);
	return point;
}

VD_Vector2 Scaled(const VD_Vector2& point)
{
	return VD_Vector2(point.x * kPhysicsScale, point.y * kPhysicsScale);
}

} // namespace

float BoneLayer::PhysicsBoneRadius(const K_Bone& bone, int32_t bindingMode)
{
	const float base = bone.fPhysicsRadius < kUnsetRadius ? bone.fStrength : bone.fPhysicsRadius;
	const float length = bone.fLength;
	const bool zeroLength = std::fabs(length) < kZeroLength;
	switch (bindingMode) {
	case FLEXI_BINDING:
		return std::pow(zeroLength ? kFlexiZeroLength : kFlexiFactor * length, 0.25f) * base;
	case REGION_BINDING:
		return zeroLength ? 0.025f * base : 0.5f * length * base;
	default:
		return zeroLength ? 0.01f : length / 5.0f;
	}
}

void BoneLayer::ClearCachedPointers()
{
	GroupLayer::ClearCachedPointers();
	for (int32_t id = 0; id < fSkeleton->CountBones(); id++) {
		K_Bone* bone = fSkeleton->Bone(id);
		if (bone == nullptr)
			continue;
		bone->fPhysicsBody = nullptr;
		bone->fPhysicsJoint = nullptr;
	}
}

void BoneLayer::AddPhysicsBodies(
    int32_t frame, PhysicsWorld* world, int32_t* groupNumber, int32_t* sharedCounter)
{
	_PhysicsState().buildValue = groupNumber != nullptr ? *groupNumber : 0;
	fPhysicsBody = nullptr;
	fPhysicsJoint = nullptr;
	const int32_t count = fSkeleton->CountBones();
	for (int32_t id = 0; id < count; id++) {
		if (K_Bone* bone = fSkeleton->Bone(id)) {
			bone->fPhysicsBody = nullptr;
			bone->fPhysicsJoint = nullptr;
		}
	}
	if (world == nullptr || !IsVisible() || (fParent != nullptr && !fParent->IsEffectivelyVisible())
	    || !fPhysicsOptions.fPhysicsEnabled)
		return;

	const int32_t start = std::max(frame - 1, 0);
	if (start != 0)
		PoseBonesAtFrame(start + TotalTimingOffset());
	VD_Matrix ancestors;
	VD_Matrix layerMatrix;
	_PhysicsMatrices(frame, start, ancestors, layerMatrix);
	_PhysicsState().matrix = ancestors;
	_PhysicsState().readMatrix = layerMatrix;

	const bool isStatic = fPhysicsOptions.fStaticBody;
	const int32_t shared = sharedCounter != nullptr ? *sharedCounter : 0;
	PhysicsShapeDef material;
	if (isStatic) {
		material.friction = kStaticFriction;
		material.restitution = 0.0f;
		material.density = 0.0f;
		material.filter.categoryBits = 0x0001;
		material.filter.maskBits = 0xFFFF;
	} else {
		material.friction = fPhysicsOptions.fFriction;
		material.restitution = fPhysicsOptions.fRestitution;
		material.density = fPhysicsOptions.fDensity;
		const uint16_t category = _PhysicsCategory(_PhysicsState().buildValue);
		material.filter.categoryBits = category;
		material.filter.maskBits = static_cast<uint16_t>(category | 0x0001);
	}
	material.filter.groupIndex = static_cast<int16_t>(-shared);

	for (int32_t id = 0; id < count; id++) {
		K_Bone* slot = fSkeleton->Bone(id);
		if (slot == nullptr)
			continue;
		K_Bone& bone = *slot;
		const float length = bone.fLength;
		const bool zeroLength = std::fabs(length) < kZeroLength;
		const float radius = PhysicsBoneRadius(bone, fSkeleton->fBindingMode);
		if (radius < kSmallestRadius)
			continue;
		VD_Matrix placed = layerMatrix;
		placed.Multiply(bone.fMovedMatrix);
		const VD_Vector2 base = Scaled(Mapped(placed, 0.0f, 0.0f));
		const VD_Vector2 tip = Scaled(Mapped(placed, length, 0.0f));
		const VD_Vector2 beyond = Scaled(Mapped(placed, length + radius, 0.0f));
		const float worldRadius = std::hypot(beyond.x - tip.x, beyond.y - tip.y);
		const VD_Vector2 d(tip.x - base.x, tip.y - base.y);
		const float span = std::hypot(d.x, d.y);

		PhysicsBodyDef bodyDef;
		bodyDef.position = base;
		bodyDef.isSleeping = fPhysicsOptions.fSleeping;
		bodyDef.userData = this;
		bone.fPhysicsAnchor = base;
		PhysicsBody* body = world->CreateBody(bodyDef);
		if (body == nullptr)
			continue;
		bone.fPhysicsBody = body;

		if (fPhysicsOptions.fPivotOnOrigin && bone.fParent < 0) {
			PhysicsRevoluteJointDef pivot;
			pivot.Initialize(world->GroundBody(), body, base);
			pivot.enableMotor = fPhysicsOptions.fEnableMotor;
			pivot.maxMotorTorque = fPhysicsOptions.fMotorTorque;
			pivot.motorSpeed = fPhysicsOptions.fMotorSpeed.CurValue();
			fPhysicsJoint = world->CreateJoint(pivot);
		}

		PhysicsCircleDef circle;
		static_cast<PhysicsShapeDef&>(circle) = material;
		circle.radius = worldRadius;
		(void)world->CreateShape(body, circle);
		if (!zeroLength) {
			circle.localPosition = d;
			(void)world->CreateShape(body, circle);
			// The rectangle from base to tip, as wide as the capsule.
			PhysicsPolygonDef box;
			static_cast<PhysicsShapeDef&>(box) = material;
			box.vertexCount = 4;
			const float angle = std::atan2(d.y / 2.0f, d.x / 2.0f);
			const float c = std::cos(angle);
			const float s = std::sin(angle);
			const float corners[4][2] = {{-span / 2.0f, -worldRadius}, {span / 2.0f, -worldRadius},
			    {span / 2.0f, worldRadius}, {-span / 2.0f, worldRadius}};
			for (int32_t i = 0; i < 4; i++) {
				const float x = corners[i][0];
				const float y = corners[i][1];
				box.vertices[i]
				    = VD_Vector2(c * x - s * y + d.x / 2.0f, s * x + c * y + d.y / 2.0f);
			}
			(void)world->CreateShape(body, box);
		}
		if (!isStatic)
			world->SetMassFromShapes(body);
		if (bone.fParent < 0) {
			const VD_Vector2& velocity = fPhysicsOptions.fInitialVelocity;
			body->SetLinearVelocity(velocity.x * kPhysicsScale, velocity.y * kPhysicsScale);
		}
	}

	for (int32_t id = 0; id < count && !isStatic; id++) {
		K_Bone* slot = fSkeleton->Bone(id);
		if (slot == nullptr || slot->fPhysicsBody == nullptr)
			continue;
		K_Bone& bone = *slot;
		const K_Bone* parent = fSkeleton->Bone(bone.fParent);
		if (bone.fParent < 0 || parent == nullptr) {
			bone.fConstraints = false;
			continue;
		}
		if (parent->fPhysicsBody == nullptr)
			continue;
		PhysicsRevoluteJointDef joint;
		joint.Initialize(bone.fPhysicsBody, parent->fPhysicsBody, bone.fPhysicsAnchor);
		joint.referenceAngle = parent->fPhysicsBody->Angle() - bone.fPhysicsBody->Angle();
		joint.collideConnected = false;
		const float speed = bone.fPhysicsMotorSpeed.GetValue(DocToLayerFrame(frame));
		if (bone.fPhysicsReturnToZero || bone.fPhysicsTorque > kLeastMotorValue
		    || std::fabs(speed) > kLeastMotorValue) {
			joint.enableMotor = true;
			joint.motorSpeed = bone.fPhysicsReturnToZero ? 0.0f : speed;
			joint.maxMotorTorque = bone.fPhysicsReturnToZero
			    ? std::max(bone.fPhysicsTorque, kReturnTorque)
			    : bone.fPhysicsTorque;
		}
		if (bone.fConstraints) {
			joint.enableLimit = true;
			joint.lowerAngle = -bone.fMaxConstraint;
			joint.upperAngle = -bone.fMinConstraint;
		}
		bone.fPhysicsJoint = world->CreateJoint(joint);
		if (bone.fPhysicsLockTip) {
			VD_Matrix placed = layerMatrix;
			placed.Multiply(bone.fMovedMatrix);
			PhysicsRevoluteJointDef lock;
			lock.Initialize(
			    bone.fPhysicsBody, world->GroundBody(), Scaled(Mapped(placed, bone.fLength, 0.0f)));
			lock.referenceAngle = world->GroundBody()->Angle() - bone.fPhysicsBody->Angle();
			lock.enableMotor = true;
			lock.motorSpeed = 0.0f;
			lock.maxMotorTorque = bone.fPhysicsTorque;
			(void)world->CreateJoint(lock);
		}
	}

	// Vector layers bound to a bone move with its body.
	for (const std::unique_ptr<KovoLayer>& owned : fLayers) {
		KovoLayer* child = owned.get();
		if (child->LayerType() != LT_VECTOR)
			continue;
		const K_Bone* bone = fSkeleton->Bone(child->LayerParentBone());
		if (child->LayerParentBone() < 0 || bone == nullptr || bone->fPhysicsBody == nullptr)
			continue;
		child->AddPhysicsBodies(frame, world, groupNumber, sharedCounter);
		PhysicsBody* childBody = child->CachedPhysicsBody();
		if (childBody == nullptr)
			continue;
		float cx = 0.0f;
		float cy = 0.0f;
		bone->fPhysicsBody->WorldCenter(cx, cy);
		PhysicsRevoluteJointDef weld;
		weld.Initialize(bone->fPhysicsBody, childBody, VD_Vector2(cx, cy));
		weld.referenceAngle = childBody->Angle() - bone->fPhysicsBody->Angle();
		weld.enableLimit = true;
		weld.lowerAngle = 0.0f;
		weld.upperAngle = 0.0f;
		(void)world->CreateJoint(weld);
	}

	if (sharedCounter != nullptr)
		++*sharedCounter;
	if (start != 0)
		PoseBonesAtFrame(fCurFrame);
}

bool BoneLayer::_ReadBackPhysics(int32_t frame)
{
	KovoLayer* physicsParent = PhysicsParent(frame);
	const int32_t count = fSkeleton->CountBones();
	if (physicsParent == nullptr || !fPhysicsOptions.fPhysicsEnabled) {
		for (int32_t id = 0; id < count; id++) {
			if (K_Bone* bone = fSkeleton->Bone(id)) {
				bone->fPhysicsBody = nullptr;
				bone->fPhysicsJoint = nullptr;
			}
		}
		return false;
	}
	bool bodies = false;
	for (int32_t id = 0; id < count && !bodies; id++) {
		const K_Bone* bone = fSkeleton->Bone(id);
		bodies = bone != nullptr && bone->fPhysicsBody != nullptr;
	}
	if (!bodies || fPhysicsOptions.fStaticBody || frame <= 0 || !physicsParent->IsGroupType())
		return false;

	// The pose the simulation started from: the frame before the physics key.
	const auto* group = static_cast<const GroupLayer*>(physicsParent);
	const int32_t poseFrame = TotalTimingOffset() + group->MostRecentPhysicsKeyframe(frame) - 1;
	std::vector<float> poseAngles(size_t(count), 0.0f);
	for (int32_t id = 0; id < count; id++) {
		K_Bone* slot = fSkeleton->Bone(id);
		if (slot == nullptr || slot->fPhysicsBody == nullptr)
			continue;
		K_Bone& bone = *slot;
		bone.fPos = bone.fAnimPos.GetValue(poseFrame);
		bone.fAngle = bone.fAnimAngle.GetValue(poseFrame);
		poseAngles[size_t(id)] = bone.fAngle;
		if (bone.fPhysicsJoint == nullptr)
			continue;
		const float speed = bone.fPhysicsMotorSpeed.CurValue();
		if (bone.fPhysicsReturnToZero) {
			const float drive
			    = -(bone.fPhysicsJoint->JointAngle() - bone.fPhysicsJoint->ReferenceAngle())
			    * std::clamp(std::fabs(speed) / kPi, 0.1f, 3.0f);
			if (std::fabs(drive) > kLeastMotorValue)
				bone.fPhysicsBody->SetAwake(true);
			bone.fPhysicsJoint->SetMotorSpeed(drive);
		} else {
			bone.fPhysicsJoint->SetMotorSpeed(speed);
		}
	}

	VD_Matrix toLayer = _PhysicsState().readMatrix;
	toLayer.Invert();
	for (int32_t id = 0; id < count; id++) {
		K_Bone* slot = fSkeleton->Bone(id);
		if (slot == nullptr || slot->fPhysicsBody == nullptr)
			continue;
		float x = 0.0f;
		float y = 0.0f;
		slot->fPhysicsBody->Position(x, y);
		slot->fPos = Mapped(toLayer, x / kPhysicsScale, y / kPhysicsScale);
		slot->fAngle = poseAngles[size_t(id)] + slot->fPhysicsBody->Angle();
		slot->fMatrixValid = false;
	}
	for (int32_t id = 0; id < count; id++) {
		const K_Bone* bone = fSkeleton->Bone(id);
		if (bone != nullptr && bone->fPhysicsBody != nullptr && bone->fParent < 0)
			fSkeleton->UpdateBoneMatrix(id);
	}
	// Children in layer space are turned into their parents' space once the parent is placed.
	for (int32_t pass = 0; pass <= count; pass++) {
		bool left = false;
		for (int32_t id = 0; id < count; id++) {
			K_Bone* slot = fSkeleton->Bone(id);
			if (slot == nullptr || slot->fPhysicsBody == nullptr || slot->fParent < 0
			    || slot->fMatrixValid)
				continue;
			const K_Bone* parent = fSkeleton->Bone(slot->fParent);
			if (parent == nullptr) {
				slot->fMatrixValid = true;
				continue;
			}
			if (!parent->fMatrixValid) {
				left = true;
				continue;
			}
			VD_Matrix fromParent = parent->fMovedMatrix;
			fromParent.Invert();
			const VD_Vector2 local = Mapped(fromParent, slot->fPos.x, slot->fPos.y);
			slot->fPos = VD_Vector2(local.x - slot->fOffset.x, local.y - slot->fOffset.y);
			if (parent->fPhysicsBody != nullptr)
				slot->fAngle -= parent->fPhysicsBody->Angle();
			fSkeleton->UpdateBoneMatrix(id);
		}
		if (!left)
			break;
	}
	return true;
}

void BoneLayer::_RecordPhysicsKeys(int32_t frame, int32_t layerFrame)
{
	if (!HasPhysicsBones(frame) || fPhysicsOptions.fStaticBody || frame <= 0 || fRenderingMotionBlur
	    || fDrawingPerspectiveShadow || fSkeleton->CountBones() == 0)
		return;
	for (int32_t id = 0; id < fSkeleton->CountBones(); id++) {
		K_Bone* bone = fSkeleton->Bone(id);
		if (bone == nullptr || bone->fPhysicsBody == nullptr)
			continue;
		bone->fAnimPos.SetValue(layerFrame, bone->fPos);
		bone->fAnimAngle.SetValue(layerFrame, bone->fAngle);
	}
}
