#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_arraylist.h"

class VD_TextureCacheEntry;
struct VD_PixelBuffer;

// The process-wide cache of OpenGL textures made from 32-bit pixel buffers, shared by source
// pointer with use counts. New textures are made smaller, rather than evicting textures in use,
// to keep the total under a budget. Every call needs the textures' context to be current.
class VD_TextureCache {
public:
	static constexpr uint32_t kBudgetBytes = 268435456;
	static constexpr uint32_t kDefaultMaxTextureBytes = 16777216;

	// Runs the extension test, so the context must be current.
	VD_TextureCache();
	// Deletes every texture, whatever its use count.
	~VD_TextureCache();
	VD_TextureCache(const VD_TextureCache&) = delete;
	VD_TextureCache& operator=(const VD_TextureCache&) = delete;

	// A shared entry with one more use, or null when the texture's pixels cannot be made.
	[[nodiscard]] VD_TextureCacheEntry* Acquire(
	    VD_PixelBuffer* source, bool smooth, bool keepCopy, bool grey);
	void BindTexture(VD_TextureCacheEntry* entry);
	void Refresh(VD_TextureCacheEntry* entry);
	void Release(VD_TextureCacheEntry* entry);
	void Upload(VD_TextureCacheEntry* entry);

	// True when the words of the extensions text, split at single blanks, name the extension;
	// the search stops at the first empty word. Null is no match.
	[[nodiscard]] static bool HasExtension(const char* extensions, const char* name);

	uint32_t budgetBytes = kBudgetBytes;
	uint32_t maxTextureBytes = kDefaultMaxTextureBytes;
	bool powerOfTwoOnly = true;
	bool mipmaps = true;
	VD_ArrayList entries;

private:
	void _SetFilters(const VD_TextureCacheEntry* entry);
	// Deletes the entry's texture and the entry.
	static void _Destroy(VD_TextureCacheEntry* entry);
};

// The process-wide cache, made on the first call (with the context current).
VD_TextureCache* GetGLTextureCache();
// Deletes the cache and all its textures; a later GetGLTextureCache makes a new one.
void FreeGLTextureCache();
