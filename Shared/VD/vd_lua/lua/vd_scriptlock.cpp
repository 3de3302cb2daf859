#include "vd_lua/lua/vd_scriptlock.h"

#include <mutex>

namespace {

std::recursive_mutex& ScriptMutex()
{
	// Built on first use so that a lock taken during static start-up finds it ready.
	static std::recursive_mutex sMutex;
	return sMutex;
}

} // namespace

VD_ScriptLock::VD_ScriptLock()
{
	Lock();
}

VD_ScriptLock::~VD_ScriptLock()
{
	Unlock();
}

void VD_ScriptLock::Lock()
{
	ScriptMutex().lock();
}

void VD_ScriptLock::Unlock()
{
	ScriptMutex().unlock();
}

bool VD_ScriptLock::TryLock()
{
	return ScriptMutex().try_lock();
}
