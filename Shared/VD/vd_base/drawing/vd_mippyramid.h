#pragma once

#include <cstdint>
#include <memory>

class VD_BaseImage;
struct VD_PixelBuffer;

// A 32-bit image at its full size and at successively halved sizes, so that textured drawing can
// pick the level that fits the size it draws at. Each smaller level is the one above it blurred
// lightly in premultiplied form (so transparent pixels lend no colour) and scaled down smoothly.
class VD_MipPyramid {
public:
	VD_MipPyramid();
	~VD_MipPyramid();
	VD_MipPyramid(const VD_MipPyramid&) = delete;
	VD_MipPyramid& operator=(const VD_MipPyramid&) = delete;

	void Clear();
	bool HasLevels() const { return fLevelCount > 0; }
	// Replaces the levels with ones made from source (32-bit). Level 0 is a copy of it; each
	// further level halves both sides (integer division) while both exceed 4. A source that is
	// not 32-bit or has no pixels, or a failed allocation, leaves no levels.
	void Build(const VD_PixelBuffer& source);

	// The buffer of level 0, null without levels.
	VD_PixelBuffer* BaseLevel();
	// The smallest level (level 0 excepted) wider than width and taller than height; level 0
	// when none is; null without levels.
	VD_PixelBuffer* LevelFor(int32_t width, int32_t height);

	int32_t LevelCount() const { return fLevelCount; }
	// Level 0 is the full size; null outside 0..LevelCount() - 1.
	VD_BaseImage* Level(int32_t index);

private:
	int32_t fLevelCount;
	std::unique_ptr<VD_BaseImage[]> fLevels;
};
