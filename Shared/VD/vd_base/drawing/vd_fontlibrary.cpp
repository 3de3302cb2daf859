#include "vd_base/drawing/vd_fontlibrary.h"

#include <cstdlib>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include "vd_base/drawing/vd_fontlibrary_p.h"
#include "vd_base/foundation/vd_locker.h"
#include "vd_base/foundation/vd_mutexlock.h"

namespace {

void* HeapAlloc(FT_Memory, long size)
{
	return std::malloc(static_cast<size_t>(size));
}

void HeapFree(FT_Memory, void* block)
{
	std::free(block);
}

void* HeapRealloc(FT_Memory, long, long newSize, void* block)
{
	return std::realloc(block, static_cast<size_t>(newSize));
}

FT_MemoryRec_ sMemory = {nullptr, HeapAlloc, HeapFree, HeapRealloc};
FT_Library sLibrary = nullptr;

} // namespace

VD_Locker& FontLibraryLock()
{
	// Never destroyed: fonts held by other statics may close their faces during exit.
	static VD_Locker* sLock = new VD_Locker;
	return *sLock;
}

FT_LibraryRec_* FontLibrary()
{
	return sLibrary;
}

bool InitFontLibrary()
{
	VD_MutexLock hold(FontLibraryLock().Mutex());
	if (sLibrary != nullptr)
		return true;
	FT_Library library = nullptr;
	if (FT_New_Library(&sMemory, &library) != 0)
		return false;
	FT_Add_Default_Modules(library);
	FT_Set_Default_Properties(library);
	sLibrary = library;
	return true;
}

void ShutdownFontLibrary()
{
	VD_MutexLock hold(FontLibraryLock().Mutex());
	if (sLibrary == nullptr)
		return;
	FT_Done_Library(sLibrary);
	sLibrary = nullptr;
}

bool FontLibraryReady()
{
	VD_MutexLock hold(FontLibraryLock().Mutex());
	return sLibrary != nullptr;
}
