#include "vd_base/foundation/vd_mutexlock.h"

#include "vd_base/foundation/vd_thread.h"

VD_MutexLock::VD_MutexLock(VD_Handle mutex)
    : fMutex(mutex)
    , fHeld(mutex && LockMutex(mutex, -1))
{
}

VD_MutexLock::~VD_MutexLock()
{
	if (fHeld)
		UnlockMutex(fMutex);
}
