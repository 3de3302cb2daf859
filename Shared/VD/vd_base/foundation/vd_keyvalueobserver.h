#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_object.h"
#include "vd_base/foundation/vd_string.h"

// Option bits of VD_Object::AddValueObserver. The new value is delivered after every change
// whatever the bits say.
inline constexpr int32_t kValueObserveNew = 1;
// Also deliver the value from before the change in the after-change message.
inline constexpr int32_t kValueObserveOld = 2;
// Notify once at registration with the current value.
inline constexpr int32_t kValueObserveInitial = 4;
// Notify before each change, with the value about to be replaced.
inline constexpr int32_t kValueObservePrior = 8;

// Parameters of the change messages (code 0) handed to observers.
inline constexpr char kValueChangeKindKey[] = "VDKeyValueChangeKindKey";
inline constexpr char kValueChangeIsPriorKey[] = "VDKeyValueChangeNotificationIsPriorKey";
inline constexpr char kValueChangeNewKey[] = "VDKeyValueChangeNewKey";
inline constexpr char kValueChangeOldKey[] = "VDKeyValueChangeOldKey";
// Values of the kind parameter.
inline constexpr char kValueChangeKindSetting[] = "1";
inline constexpr char kValueChangeKindGone[] = "5";

// One registration: told about the key of the observed object, with the context it gave.
struct VD_KeyValueObserver {
	VD_ValueObserverFunc callback;
	int32_t options;
	VD_String key;
	void* context;
};
