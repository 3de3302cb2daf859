#pragma once

#include <cstdint>

#include "lib_kovo/channels/animbool.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec2.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector2.h"

class K_Skeleton;
class KovoDocReader;
class KovoDocWriter;
class PhysicsBody;
class PhysicsJoint;
class VD_IoStream;
class VD_Message;

// One bone of a skeleton. Bones refer to one another by index in their skeleton's bone array
// (-1 for none); the skeleton owns its bones and keeps those indices valid. Stored values come
// first, then the current values the frame update leaves, then runtime results that are neither
// stored nor copied.
class K_Bone {
public:
	// The channels get their defaults keyed at frame (parent and motor speed stay at frame 0).
	explicit K_Bone(int32_t frame = 0);
	// Copies the stored values and channels; runtime results start fresh except fMatrixValid
	// and fInFlexiSubset. The copy belongs to no skeleton.
	K_Bone(const K_Bone& other);
	K_Bone& operator=(const K_Bone&) = delete;
	~K_Bone();

	// Every stored value back to its default, channels keyed at frame.
	void Reset(int32_t frame);

	const char* Name() const { return fName.Buffer(); }
	// Double quotes are removed from the stored name.
	void SetName(const char* name);

	// The tag value and the label and arc-solver switches live in their own fields, or, while
	// fTagsInMotorKey is set, in the tags of the motor-speed channel's key at frame 0 (bits 0-7
	// the tag, 0x100 the label, 0x200 the arc solver).
	int32_t Tags() const;
	void SetTags(int32_t tags);
	bool IsLabelShowing() const;
	void ShowLabel(bool show);
	bool IsArcSolverEnabled() const;
	void EnableArcSolver(bool enable);
	// Moves the three tag settings to the other storage, carrying their values along.
	void SetTagsInMotorKey(bool inMotorKey);
	bool TagsInMotorKey() const { return fTagsInMotorKey; }

	bool IsZeroLength() const;
	// The half-width the bone is drawn at, in layer units, for a view of viewScale pixels per
	// layer unit.
	float DisplayWidth(float viewScale) const;
	// -1 when an odd number of flips lies on the ancestors (the bone's own flips do not count).
	float ParentalFlipFactor() const;
	// Whether bone groups let the bone show; cached until marked unknown.
	bool IsGroupVisible(bool quiet) const;
	void MarkGroupVisibilityUnknown() const { fGroupVisibility = -1; }
	// The parent index at a frame: the animated parent's key there when that channel has more
	// than one key and was last brought to another frame, else fParent.
	int32_t ParentAtFrame(int32_t frame) const;

	bool HasSelectedKeys() const;
	void DeselectKeys();

	// Gives this bone the keys (all but the first) of a template bone. Position keys are skipped
	// for a factor of (almost) 0, copied as they are for a negative factor and scaled about the
	// frame-0 position otherwise.
	void CopyAnimationFrom(const K_Bone& source, float positionFactor);

	// Keys the animated parent at frame 0 with fParent when it has fewer than two keys.
	void SyncAnimParent();

	K_Skeleton* Skeleton() const { return fSkeleton; }
	void SetSkeleton(K_Skeleton* skeleton) { fSkeleton = skeleton; }

	// File forms. The bone offset is added to every stored bone index that is not negative.
	void WriteJSON(KovoDocWriter& writer);
	bool ReadJSON(KovoDocReader& reader, int32_t boneOffset);
	void WriteLegacy(VD_IoStream& stream);
	// The bone's web-animation object. With a "boneLayer" in options an angle driven by more
	// than its own keys (IK locks, dynamics) is baked into the angle channel for the write.
	void WriteWebAnimation(VD_IoStream& stream, const VD_Message& options);
	[[nodiscard]] bool ReadLegacy(VD_IoStream& stream, int32_t boneOffset);

	// Rest values
	bool fSelected = false;
	bool fHidden = false;
	bool fShy = false;
	VD_String fName;
	int32_t fParent = -1;
	int32_t fAngleControlParent = -1;
	float fAngleControlScale = 1.0f;
	int32_t fPosControlParent = -1;
	VD_Vector2 fPosControlScale {1.0f, 1.0f};
	int32_t fScaleControlParent = -1;
	float fScaleControlScale = 1.0f;
	float fLength = 0.25f;
	float fStrength = 1.0f;
	bool fIgnoredByIK = false;
	float fPhysicsRadius = -1.0f;
	bool fPhysicsReturnToZero = false;
	AnimVal fPhysicsMotorSpeed;
	float fPhysicsTorque = 10.0f;
	bool fPhysicsLockTip = false;
	VD_Vector2 fOffset;
	bool fFixedAngle = false;
	// 0 plain, 1 uniform, 2 squash and stretch.
	int32_t fScalingMode = 0;

	// Animation channels
	AnimVec2 fAnimPos;
	AnimVal fAnimAngle;
	AnimVal fAnimScale;
	AnimBool fFlipH;
	AnimBool fFlipV;

	bool fConstraints = false;
	float fMinConstraint = -1.2217305f;
	float fMaxConstraint = 1.2217305f;
	float fSquashStretchScaling = 1.0f;
	float fMaxAutoScaling = 1.0f;

	// Current values (the channels at the current frame, then control parents, IK, fixed angles)
	VD_Vector2 fPos;
	float fAngle = 1.5707964f;
	float fScale = 1.0f;

	// Scratch values for tools and scripts
	VD_Vector2 fTempPos;
	float fTempLength = 0.0f;
	float fTempAngle = 0.0f;
	float fTempScale = 0.0f;

	// Index-valued channels (not interpolated) and IK
	AnimVal fTargetBone;
	AnimVal fAnimParent;
	AnimBool fIKLock;
	AnimVec2 fIKParentTarget;
	AnimVal fIKGlobalAngle;

	// Dynamics
	AnimBool fBoneDynamics;
	bool fWindDynamics = false;
	float fTorqueForce = 2.0f;
	float fSpringForce = 2.0f;
	float fDampingForce = 1.0f;
	VD_Vector2 fDynBase;
	VD_Vector2 fDynBaseSaved;
	VD_Vector2 fDynTip;
	VD_Vector2 fDynTipSaved;
	float fDynAngle = 0.0f;
	float fDynAngleSaved = 0.0f;
	float fDynAcceleration = 0.0f;
	float fDynAccelerationSaved = 0.0f;
	float fDynVelocity = 0.0f;
	float fDynVelocitySaved = 0.0f;
	float fDynFlip = 0.0f;
	float fDynFlipSaved = 0.0f;
	float fDynPrevAngle = 0.0f;

	// Matrices of the last update pass
	bool fMatrixValid = false;
	VD_Matrix fRestMatrix;
	VD_Matrix fMovedMatrix;
	VD_Matrix fPtMatrix;
	// The point matrix before the bone's own scale, with its flips.
	VD_Matrix fPtMatrixNoScale;
	VD_Matrix fInvRestMatrix;
	VD_Matrix fUnscaledMovedMatrix;
	VD_Matrix fUnscaledPtMatrix;

	// Physics (borrowed from the group's world) and export
	PhysicsBody* fPhysicsBody = nullptr;
	PhysicsJoint* fPhysicsJoint = nullptr;
	VD_Vector2 fPhysicsAnchor;
	// The scene node an FBX export made for the bone; borrowed, valid during that export.
	void* fFbxNode = nullptr;

	int32_t fTags = 0;
	bool fLabelShowing = false;
	bool fArcSolverEnabled = false;

	// Deformation
	bool fInFlexiSubset = true;
	float fInfluence = 0.0f;
	VD_Vector2 fBindBase;
	VD_Vector2 fBindTip;
	VD_Matrix fBindRestMatrix;

private:
	int32_t _MotorKeyTags() const;
	void _SetMotorKeyTags(int32_t tags);
	// A switch kept in its field or in a bit of the motor key's tags.
	bool _TagFlag(int32_t bit, bool field) const;
	void _SetTagFlag(int32_t bit, bool& field, bool on);

	// -1 unknown, 0 hidden, 1 visible.
	mutable int32_t fGroupVisibility = -1;
	K_Skeleton* fSkeleton = nullptr;
	bool fTagsInMotorKey = false;
};
