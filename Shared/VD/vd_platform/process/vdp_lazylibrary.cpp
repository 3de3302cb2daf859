#include "vd_platform/process/vdp_lazylibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace vdp {

LazyLibraries::LazyLibraries(std::vector<std::string> sonames)
    : fSonames(std::move(sonames))
{
}

void LazyLibraries::_Load()
{
	for (const std::string& soname : fSonames) {
		// Global, as when linked: one library's symbols serve the next and the drivers they load.
		void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_GLOBAL);
		if (handle == nullptr) {
			const char* reason = dlerror();
			std::fprintf(stderr, "Kovo cannot load %s: %s\n", soname.c_str(),
			    reason != nullptr ? reason : "unknown error");
			std::abort();
		}
		fHandles.push_back(handle);
	}
	fLoaded.store(true);
}

void* LazyLibraries::Symbol(const char* name)
{
	std::call_once(fOnce, [this] { _Load(); });
	for (void* handle : fHandles) {
		if (void* symbol = dlsym(handle, name))
			return symbol;
	}
	std::fprintf(stderr, "Kovo cannot find %s in its libraries\n", name);
	std::abort();
}

bool LazyLibraries::Loaded() const
{
	return fLoaded.load();
}

} // namespace vdp
