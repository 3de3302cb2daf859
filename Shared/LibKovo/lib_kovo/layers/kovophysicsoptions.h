#pragma once

#include <cstdint>

#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec2.h"
#include "vd_base/foundation/vd_vector2.h"

// How a layer takes part in its group's physics world. Embedded in the layer; scripts see the
// fields.
struct KovoPhysicsOptions {
	bool fPhysicsEnabled = true;
	bool fStaticBody = false;
	bool fSleeping = false;
	// Frames between respawns; 0 none.
	int32_t fRespawnInterval = 0;
	VD_Vector2 fInitialVelocity;
	float fDensity = 1.0f;
	float fFriction = 0.3f;
	float fRestitution = 0.5f;
	bool fPivotOnOrigin = false;
	bool fEnableMotor = false;
	AnimVal fMotorSpeed {3.1415927f};
	float fMotorTorque = 10000.0f;
	bool fForceObject = false;
	AnimVec2 fForceVector {VD_Vector2(0.0f, 1.0f)};
};
