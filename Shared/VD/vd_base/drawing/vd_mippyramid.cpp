#include "vd_base/drawing/vd_mippyramid.h"

#include <cstring>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/rgb_color.h"

namespace {

// Smaller levels are made while both sides exceed this.
constexpr int32_t kSmallestHalvedSide = 4;
// Just enough blur to stand in for the averaging the smoothed downscale leaves out.
constexpr float kLevelBlurSigma = 0.75f;

} // namespace

VD_MipPyramid::VD_MipPyramid()
    : fLevelCount(0)
{
}

VD_MipPyramid::~VD_MipPyramid() = default;

void VD_MipPyramid::Clear()
{
	fLevels.reset();
	fLevelCount = 0;
}

void VD_MipPyramid::Build(const VD_PixelBuffer& source)
{
	Clear();
	VD_PixelBuffer from = source;
	// Rows are copied as 32-bit words: any other depth would be misread.
	if (from.data == nullptr || from.bytesPerPixel != 4 || from.width < 1 || from.height < 1)
		return;
	from.EnsureRowBytes();

	int32_t count = 1;
	for (int32_t w = from.width, h = from.height;
	     w > kSmallestHalvedSide && h > kSmallestHalvedSide; w /= 2, h /= 2)
		count++;

	fLevels = std::make_unique<VD_BaseImage[]>(static_cast<size_t>(count));
	fLevelCount = count;
	VD_BaseImage& base = fLevels[0];
	if (base.Allocate(from.width, from.height, 32) != 0) {
		Clear();
		return;
	}
	const size_t rowLength = static_cast<size_t>(from.width) * 4;
	for (int32_t y = 0; y < from.height; y++)
		std::memcpy(
		    base.RowAddress(y), from.data + static_cast<ptrdiff_t>(y) * from.rowBytes, rowLength);

	VD_BaseImage scratch;
	for (int32_t i = 1; i < count; i++) {
		VD_BaseImage& above = fLevels[i - 1];
		int32_t w = above.Width();
		int32_t h = above.Height();
		if (scratch.Allocate(w, h, 32) != 0) {
			Clear();
			return;
		}
		scratch.Fill(rgb_color {0, 0, 0, 0});
		above.Buffer()->CompositeOnto(*scratch.Buffer(), 0, 0, true);
		scratch.Buffer()->Blur(kLevelBlurSigma);
		scratch.Buffer()->UnpremultiplyAlpha();
		w /= 2;
		h /= 2;
		if (fLevels[i].Allocate(w, h, 32) != 0) {
			Clear();
			return;
		}
		scratch.Buffer()->BlitScaled(*fLevels[i].Buffer(), 0, 0, w, h, true);
	}
}

VD_PixelBuffer* VD_MipPyramid::BaseLevel()
{
	return fLevelCount > 0 ? fLevels[0].Buffer() : nullptr;
}

VD_PixelBuffer* VD_MipPyramid::LevelFor(int32_t width, int32_t height)
{
	if (fLevelCount <= 0)
		return nullptr;
	for (int32_t i = fLevelCount - 1; i >= 1; i--) {
		// Width() and Height() answer -1 for a level without pixels.
		if (fLevels[i].Width() > width && fLevels[i].Height() > height)
			return fLevels[i].Buffer();
	}
	return fLevels[0].Buffer();
}

VD_BaseImage* VD_MipPyramid::Level(int32_t index)
{
	if (index < 0 || index >= fLevelCount)
		return nullptr;
	return &fLevels[index];
}
