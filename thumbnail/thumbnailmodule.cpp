#include "thumbnailmodule.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <new>

#include <dlfcn.h>

#include "classfactory.h"

namespace {

std::atomic<int32_t> sModuleCount {0};

} // namespace

namespace thumbnailmodule {

void Lock()
{
	sModuleCount.fetch_add(1, std::memory_order_relaxed);
}

void Unlock()
{
	sModuleCount.fetch_sub(1, std::memory_order_acq_rel);
}

int32_t Count()
{
	return sModuleCount.load(std::memory_order_acquire);
}

std::string LibraryPath()
{
	Dl_info info {};
	if (dladdr(reinterpret_cast<const void*>(&DllCanUnloadNow), &info) == 0
	    || info.dli_fname == nullptr)
		return {};
	char resolved[PATH_MAX];
	if (realpath(info.dli_fname, resolved) == nullptr)
		return {};
	return resolved;
}

} // namespace thumbnailmodule

HRESULT DllCanUnloadNow()
{
	return thumbnailmodule::Count() <= 0 ? S_OK : S_FALSE;
}

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
	if (!(clsid == CLSID_KovoThumbnailProvider))
		return CLASS_E_CLASSNOTAVAILABLE;
	ClassFactory* factory = new (std::nothrow) ClassFactory;
	if (factory == nullptr)
		return E_OUTOFMEMORY;
	// The balancing Release destroys the factory when the interface wasn't given out.
	const HRESULT result = factory->QueryInterface(riid, object);
	factory->Release();
	return result;
}
