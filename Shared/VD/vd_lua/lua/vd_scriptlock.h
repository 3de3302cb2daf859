#pragma once

// The one process-wide recursive mutex that every entry into the script state holds, from any
// thread. A VD_ScriptLock holds it for the length of a scope.
class VD_ScriptLock {
public:
	VD_ScriptLock();
	~VD_ScriptLock();
	VD_ScriptLock(const VD_ScriptLock&) = delete;
	VD_ScriptLock& operator=(const VD_ScriptLock&) = delete;

	// Paired calls for code that cannot hold a scope object; prefer the scope object.
	static void Lock();
	static void Unlock();
	// True when the calling thread can take the lock without waiting (and then holds it).
	[[nodiscard]] static bool TryLock();
};
