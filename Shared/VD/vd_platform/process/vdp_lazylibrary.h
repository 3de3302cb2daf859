#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace vdp {

// A set of shared libraries loaded the first time one of their functions is called, so that a
// program which never calls them does not pay for loading them at every start (the movie and
// OpenGL libraries bring in hundreds of others). The entry points of such a library are small
// functions of ours, with the library's own declarations, that look the real one up here.
class LazyLibraries {
public:
	// Shared-object names, loaded in this order; a later one may use an earlier one's symbols.
	explicit LazyLibraries(std::vector<std::string> sonames);
	LazyLibraries(const LazyLibraries&) = delete;
	LazyLibraries& operator=(const LazyLibraries&) = delete;

	// The function or object of that name from the first library that has it. A library that
	// cannot be loaded or a name none of them has ends the process with a message naming it:
	// the program was installed without a part it was built with.
	[[nodiscard]] void* Symbol(const char* name);
	// True once the libraries are loaded (tests and benchmarks).
	[[nodiscard]] bool Loaded() const;

private:
	void _Load();

	std::vector<std::string> fSonames;
	std::vector<void*> fHandles;
	std::once_flag fOnce;
	std::atomic<bool> fLoaded {false};
};

} // namespace vdp
