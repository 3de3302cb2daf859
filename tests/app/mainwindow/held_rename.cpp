#include "held_rename.h"

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

std::mutex sRenameHoldLock;
std::condition_variable sRenameHoldChanged;
bool sRenameArmed = false;
bool sRenameHeld = false;

const char* RenameBaseName(const char* path)
{
	const char* slash = std::strrchr(path, '/');
	return slash != nullptr ? slash + 1 : path;
}

} // namespace

void held_rename::Arm()
{
	const std::lock_guard<std::mutex> hold(sRenameHoldLock);
	sRenameArmed = true;
	sRenameHeld = false;
}

bool held_rename::WaitUntilHeld()
{
	std::unique_lock<std::mutex> hold(sRenameHoldLock);
	return sRenameHoldChanged.wait_for(hold, std::chrono::minutes(1), [] { return sRenameHeld; });
}

void held_rename::Release()
{
	const std::lock_guard<std::mutex> hold(sRenameHoldLock);
	sRenameArmed = false;
	sRenameHoldChanged.notify_all();
}

// Every rename of the test program comes here first.
extern "C" int rename(const char* from, const char* to) noexcept
{
	using Rename = int (*)(const char*, const char*);
	static const Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
	if (from != nullptr && to != nullptr && std::strncmp(RenameBaseName(from), "saving_", 7) == 0
	    && std::strncmp(RenameBaseName(to), "Autosave_", 9) == 0) {
		std::unique_lock<std::mutex> hold(sRenameHoldLock);
		if (sRenameArmed && !sRenameHeld) {
			sRenameHeld = true;
			sRenameHoldChanged.notify_all();
			sRenameHoldChanged.wait(hold, [] { return !sRenameArmed; });
		}
	}
	return real(from, to);
}
