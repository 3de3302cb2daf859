#pragma once

#include "vd_base/foundation/vd_handle.h"

// Holds a mutex it does not own for one scope: waits without limit when built, releases on leaving
// the scope when the wait succeeded.
class VD_MutexLock {
public:
	explicit VD_MutexLock(VD_Handle mutex);
	~VD_MutexLock();
	VD_MutexLock(const VD_MutexLock&) = delete;
	VD_MutexLock& operator=(const VD_MutexLock&) = delete;

	bool IsHeld() const { return fHeld; }

private:
	VD_Handle fMutex;
	bool fHeld;
};
