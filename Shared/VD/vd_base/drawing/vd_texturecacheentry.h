#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_object.h"

class VD_BaseImage;
struct VD_PixelBuffer;

// One cached OpenGL texture made from a pixel buffer.
class VD_TextureCacheEntry : public VD_Object {
public:
	VD_TextureCacheEntry();
	~VD_TextureCacheEntry() override;

	// Fills the kept copy from the source: a row copy when the sizes agree, else a smooth scaled
	// blit; then desaturates it when the entry is grey. Nothing without a copy.
	void UpdateCopy();

	uint32_t textureName = 0;
	bool valid = false;
	uint32_t width = 0;
	uint32_t height = 0;
	bool smooth = true;
	bool mipmapped = false;
	bool grey = false;
	VD_PixelBuffer* source = nullptr;
	std::unique_ptr<VD_BaseImage> copy;
	int32_t useCount = 0;
	bool stale = false;
};
