#pragma once

#include <cstdint>
#include <string>

#include "thumbnail_com.h"

// The loaded library's state: the count of live factories, live providers and server locks
// that decides when the library may be unloaded.
namespace thumbnailmodule {

void Lock();
void Unlock();
int32_t Count();
// The library's own full path, empty when it can't be found.
std::string LibraryPath();

} // namespace thumbnailmodule

#define KOVO_THUMBNAIL_EXPORT extern "C" __attribute__((visibility("default")))

KOVO_THUMBNAIL_EXPORT HRESULT DllCanUnloadNow();
KOVO_THUMBNAIL_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);
KOVO_THUMBNAIL_EXPORT HRESULT DllRegisterServer();
KOVO_THUMBNAIL_EXPORT HRESULT DllUnregisterServer();
