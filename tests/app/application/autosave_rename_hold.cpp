// Loaded into the program under test (LD_PRELOAD) to stand for a slow disk at one known moment:
// the first rename of a save's temporary file onto an autosave copy waits, with the file
// written and not yet in place, until the test lets it go. The folder named by
// KOVO_TEST_RENAME_HOLD is where the two meet: "held" appears there when the rename waits, and
// the rename goes on once "release" is there, or after two minutes whatever happens.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char* BaseName(const char* path)
{
	const char* slash = std::strrchr(path, '/');
	return slash != nullptr ? slash + 1 : path;
}

bool StartsWith(const char* text, const char* prefix)
{
	return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void HoldUntilReleased(const std::string& folder)
{
	const int held = open((folder + "/held").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
	if (held >= 0)
		close(held);
	const std::string release = folder + "/release";
	const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
	while (access(release.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < end)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

std::atomic<bool> sHeld {false};

} // namespace

extern "C" int rename(const char* from, const char* to) noexcept
{
	using Rename = int (*)(const char*, const char*);
	static const Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
	const char* folder = std::getenv("KOVO_TEST_RENAME_HOLD");
	if (folder != nullptr && from != nullptr && to != nullptr
	    && StartsWith(BaseName(from), "saving_") && StartsWith(BaseName(to), "Autosave_")
	    && !sHeld.exchange(true))
		HoldUntilReleased(folder);
	return real(from, to);
}
