#include "vd_base/foundation/vd_locker.h"

#include <thread>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_mutexlock.h"
#include "vd_base/foundation/vd_thread.h"

namespace {

bool OtherThreadLocks(VD_Locker& locker)
{
	bool taken = false;
	std::thread([&] {
		taken = locker.Lock(0);
		if (taken)
			locker.Unlock();
	}).join();
	return taken;
}

TEST(VD_Locker, LockIsRecursiveAndExclusive)
{
	VD_Locker locker;
	ASSERT_TRUE(locker.Mutex());
	ASSERT_TRUE(locker.Lock());
	ASSERT_TRUE(locker.Lock(0));
	locker.Unlock();
	EXPECT_FALSE(OtherThreadLocks(locker));
	locker.Unlock();
	EXPECT_TRUE(OtherThreadLocks(locker));
}

TEST(VD_Locker, AbandonedLockIsTaken)
{
	VD_Locker locker;
	std::thread([&] { ASSERT_TRUE(locker.Lock(-1)); }).join();
	EXPECT_TRUE(locker.Lock(0));
	EXPECT_FALSE(OtherThreadLocks(locker));
	locker.Unlock();
}

TEST(VD_MutexLock, HoldsForTheScope)
{
	VD_Locker locker;
	{
		VD_MutexLock hold(locker.Mutex());
		EXPECT_TRUE(hold.IsHeld());
		EXPECT_FALSE(OtherThreadLocks(locker));
	}
	EXPECT_TRUE(OtherThreadLocks(locker));
}

TEST(VD_MutexLock, ReleasesWhenLeftByAnException)
{
	VD_Locker locker;
	try {
		VD_MutexLock hold(locker.Mutex());
		throw 1;
	} catch (int) {
	}
	EXPECT_TRUE(OtherThreadLocks(locker));
}

TEST(VD_MutexLock, NullHandleHoldsNothing)
{
	VD_MutexLock hold(nullptr);
	EXPECT_FALSE(hold.IsHeld());
}

TEST(VD_MutexLock, ReleasesOnlyItsOwnHold)
{
	const VD_Handle mutex = NewMutex();
	ASSERT_TRUE(LockMutex(mutex, -1));
	{
		VD_MutexLock nested(mutex);
		EXPECT_TRUE(nested.IsHeld());
	}
	// Still held by the outer lock.
	bool taken = true;
	std::thread([&] { taken = LockMutex(mutex, 0); }).join();
	EXPECT_FALSE(taken);
	EXPECT_TRUE(UnlockMutex(mutex));
	CloseHandleIfAny(mutex);
}

} // namespace
