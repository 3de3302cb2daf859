#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_handle.h"

// Owns one unnamed recursive mutex for the life of the object that keeps it.
class VD_Locker {
public:
	VD_Locker();
	virtual ~VD_Locker();
	VD_Locker(const VD_Locker&) = delete;
	VD_Locker& operator=(const VD_Locker&) = delete;

	// A negative timeout waits without limit. False without a mutex and on time-out.
	[[nodiscard]] bool Lock(int32_t timeoutMs = -1);
	void Unlock();
	// The mutex, for holding it with a VD_MutexLock; null when it could not be made.
	VD_Handle Mutex() const { return fMutex; }

private:
	VD_Handle fMutex;
};
