#pragma once

#include <cstddef>
#include <cstdint>

class MersenneTwister;
class VD_Palette;
class VD_Rect;
struct VD_BlurKernel;
struct rgb_color;

// The description of a raster: where its pixels are, how large they are and how they are packed.
// It owns nothing and is copied freely; a rectangle of a buffer is a buffer sharing its pixels.
//
// Depths: 32 is one word 0xAARRGGBB (bytes blue, green, red, alpha), 24 is bytes blue, green, red,
// 16 is 5-6-5, 15 is 5-5-5 with bit 15 an opacity flag, 8 indexes a VD_Palette (the default
// palette when none is given). A rowBytes of 0 stands for width * bytesPerPixel; operations that
// step rows fill it in first, in the buffers they only read as well.
//
// Operations that take a colour as an rgb_color (red in the low byte) swap red and blue when they
// store it into a 32-bit pixel. Status results: 0 success, -1 out of memory, -3 bad size, depth or
// area, -4 no pixels.
// 1, 2, 3 or 4 for depths 8, 15 or 16, 24 and 32; 0 for any other depth.
int32_t BytesPerPixelOfDepth(int32_t depth);

struct VD_PixelBuffer {
	uint8_t* data = nullptr;
	int32_t width = 0;
	int32_t height = 0;
	uint32_t depth = 0;
	int32_t bytesPerPixel = 0;
	int32_t rowBytes = 0;
	VD_PixelBuffer* hiRes = nullptr;

	// A block of five 32-bit values (width, height, depth, bytesPerPixel, rowBytes) followed by
	// the pixels becomes a buffer over a new[] copy of those pixels, which the caller frees with
	// delete[] data. A block whose header does not describe the bytes that follow gives an empty
	// buffer.
	[[nodiscard]] static VD_PixelBuffer FromBlock(const void* block, size_t size);

	void EnsureRowBytes();
	// out becomes the part of this buffer inside rect (inclusive edges), sharing its pixels and
	// rowBytes, with no hiRes; clamp first pulls each edge into the buffer. -3 when nothing is
	// left.
	[[nodiscard]] int32_t SubBuffer(const VD_Rect& rect, VD_PixelBuffer& out, bool clamp);

	// Premultiplied alpha, through the blend tables (32-bit buffers).

	void PremultiplyAlpha();
	void UnpremultiplyAlpha();
	// As UnpremultiplyAlpha, touching only pixels whose alpha is 1 to 254.
	void UnpremultiplyTranslucent();

	// Compositing of this buffer (straight colour, 32-bit) onto dest with its top-left pixel at
	// (x, y). Two buffers of the same other depth are copied with Blit instead.

	void CompositeOnto(VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha);
	void CompositeMultiply(VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha);
	void CompositeScreen(VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha);
	void CompositeOverlay(VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha);
	void CompositeAdd(VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha);
	void CompositeDifference(VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha);
	void CompositeHue(VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha);
	void CompositeSaturation(VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha);
	void CompositeColor(VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha);
	void CompositeLuminosity(VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha);
	void CompositeSoftLight(VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha);
	void CompositeColorDodge(VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha);
	// The operation of a layer blend mode (BM_ constants); unknown modes composite as BM_NORMAL.
	void CompositeBlendMode(
	    int32_t mode, VD_PixelBuffer& dest, int32_t x, int32_t y, bool accumulateAlpha);
	// Only where dest has some alpha; dest's alpha never changes.
	void CompositeAtop(VD_PixelBuffer& dest, int32_t x, int32_t y);
	// This buffer goes underneath dest.
	void CompositeBehind(VD_PixelBuffer& dest, int32_t x, int32_t y);
	// dest takes this buffer's colour and the smaller of the two alphas.
	void CopyLowerAlpha(VD_PixelBuffer& dest, int32_t x, int32_t y);
	// Source over with each source alpha raised by alphaOffset (which may be negative).
	void BlendOnto(VD_PixelBuffer& dest, int32_t x, int32_t y, int32_t alphaOffset);
	// The same operations with this buffer first scaled to width x height.
	void CompositeScaledOnto(VD_PixelBuffer& dest, int32_t x, int32_t y, int32_t width,
	    int32_t height, bool smooth, bool accumulateAlpha);
	void CopyLowerAlphaScaled(
	    VD_PixelBuffer& dest, int32_t x, int32_t y, int32_t width, int32_t height);
	void BlendScaledOnto(VD_PixelBuffer& dest, int32_t x, int32_t y, int32_t width, int32_t height,
	    int32_t alphaOffset);
	// This buffer repeated over the whole of dest, the first tile column starting at xOffset.
	void TileCompositeOnto(VD_PixelBuffer& dest, int32_t xOffset);
	// One colour over every pixel of a 15-, 16- or 32-bit buffer.
	void FillOver(rgb_color color);

	// Fills, copies and blits.

	void Fill(rgb_color color);
	void FillRect(const VD_Rect& rect, rgb_color color);
	// Unscaled copy at an offset, clipped to dest; the depths must be equal.
	void Blit(VD_PixelBuffer& dest, int32_t x, int32_t y);
	// Copy into the rectangle (x, y, width, height) of dest, scaled; smooth interpolates 32-bit
	// pixels.
	void BlitScaled(
	    VD_PixelBuffer& dest, int32_t x, int32_t y, int32_t width, int32_t height, bool smooth);
	void TileFill(VD_PixelBuffer& dest);
	void FlipVertical();
	void FlipHorizontal();
	// Quarter turns into a dest of this buffer's height x width (32-bit).
	void RotateCounterClockwise(VD_PixelBuffer& dest);
	void RotateClockwise(VD_PixelBuffer& dest);

	// Depth conversion (32-bit sources into destinations of the same size).

	void DitherTo16Bit(VD_PixelBuffer& dest);
	void DitherTo15Bit(VD_PixelBuffer& dest);
	// transparentIndex below 0 means none; a null palette is the default palette.
	void ConvertToIndexed(
	    VD_PixelBuffer& dest, bool smooth, const VD_Palette* palette, int32_t transparentIndex);
	void ExpandIndexed(VD_PixelBuffer& dest, const VD_Palette* palette);

	// Blur, filters, noise and sampling (32-bit, in place unless a destination is named).

	void Blur(float sigma);
	void GaussianBlurFloat(float sigma);
	void GaussianBlurAlpha(float sigma);
	void BoxBlur(int32_t size);
	void BoxBlurAlpha(int32_t size);
	void DiscBlur(int32_t size);
	void Convolve(VD_PixelBuffer& dest, const VD_BlurKernel& kernel, bool color, bool alpha);
	void ConvolveAddOnto(VD_PixelBuffer& dest, const VD_BlurKernel& kernel);
	void MedianFilter(VD_PixelBuffer& dest, int32_t radius);
	void DilateAlpha(VD_PixelBuffer& dest, int32_t radius);
	void ErodeAlpha(VD_PixelBuffer& dest, int32_t radius);
	void AddNoise(int32_t amount, MersenneTwister* generator);
	void NoiseDistort(float displacementAmplitude, float displacementFrequency,
	    float colorAmplitude, float colorFrequency, float alphaAmplitude, float alphaFrequency);
	[[nodiscard]] uint32_t SampleBilinear(float x, float y, bool wrap);

	// Colour adjustments (32-bit, in place).

	void Desaturate();
	void Threshold(int32_t level);
	void InvertColors();
	void TintColor(rgb_color color);
	void AdjustContrast(float strength);
	void AutoLevels();
	void ShadowCorrection(float amount);
	void Brighten(float amount);
	void Darken(float amount);
	void HardenChannels(int32_t level);
	void ReplaceMidtones(VD_PixelBuffer& dest, float amount);

	// Alpha channel operations and coverage tests.

	void HardEdgeAlpha();
	void InvertAlpha();
	void SetAlpha(int32_t value);
	void RemapAlpha(int32_t low, int32_t high, int32_t maximum);
	void AlphaToGrey();
	void MaskToColor(rgb_color color);
	void BleedIntoTransparent();
	void CopyAlphaTo(VD_PixelBuffer& dest);
	void MaskAlphaOnto(VD_PixelBuffer& dest, int32_t x, int32_t y);
	void MaskAlpha8Onto(VD_PixelBuffer& dest, int32_t x, int32_t y);
	void TileMaskOnto(VD_PixelBuffer& dest, int32_t x, int32_t y);
	void EraseAlphaOnto(VD_PixelBuffer& dest, int32_t x, int32_t y);
	[[nodiscard]] bool IsOpaque();
	[[nodiscard]] bool IsTransparent();
	[[nodiscard]] bool OpaqueBounds(VD_Rect* rect);
	[[nodiscard]] bool IsTransparentIn(float x0, float x1, float x2, float y0, float y1, float y2);
};
