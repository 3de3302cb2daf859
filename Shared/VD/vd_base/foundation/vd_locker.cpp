#include "vd_base/foundation/vd_locker.h"

#include "vd_base/foundation/vd_thread.h"

VD_Locker::VD_Locker()
    : fMutex(NewMutex())
{
}

VD_Locker::~VD_Locker()
{
	CloseHandleIfAny(fMutex);
}

bool VD_Locker::Lock(int32_t timeoutMs)
{
	return LockMutex(fMutex, timeoutMs);
}

void VD_Locker::Unlock()
{
	if (fMutex)
		UnlockMutex(fMutex);
}
