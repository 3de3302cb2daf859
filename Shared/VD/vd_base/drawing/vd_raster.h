#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/drawing/vd_palette.h"
#include "vd_base/drawing/vd_pixelbuffer.h"

struct VD_RasterPolygon;
struct VD_RasterVertex;

// Polygon kinds: what every covered pixel receives.
enum : int32_t {
	kRasterFlat = 0,
	kRasterShadedFlat = 1,
	kRasterGouraud = 2,
	kRasterGouraudAlpha = 3,
	kRasterCallbackColor = 5,
	kRasterCallbackBlend = 6,
	kRasterShadedTexture = 7,
	kRasterTexture = 9,
	kRasterAveragedTexture = 10,
	kRasterDifferenceTexture = 11,
	kRasterKeyedTexture = 12,
	kRasterBlendedTexture = 13,
	kRasterFilteredTexture = 14,
};

// Texture addressing outside the texture.
enum : int32_t {
	kRasterWrapClamp = 0,
	kRasterWrapRepeat = 1,
	kRasterWrapTransparent = 2,
};

// The attributes carried along an edge, in this order.
enum : int32_t {
	kEdgeX = 0,
	kEdgeIntensity,
	kEdgeU,
	kEdgeV,
	kEdgeZ,
	kEdgeW,
	kEdgeRed,
	kEdgeGreen,
	kEdgeBlue,
	kEdgeAlpha,
	kEdgeAttributeCount
};

// An edge at the current row of the fixed-point path: each attribute's value at the row's centre
// and its step per row, in 16.16 fixed point. Held wide so that stepping beyond the clamped
// range of +-32760 cannot overflow.
struct VD_RasterEdge {
	int64_t value[kEdgeAttributeCount];
	int64_t step[kEdgeAttributeCount];
};

// The same for the floating-point path.
struct VD_RasterEdgeFloat {
	float value[kEdgeAttributeCount];
	float step[kEdgeAttributeCount];
};

// The colour of a procedural fill at (u, v): bytes red, green, blue, alpha from the low byte up.
using VD_RasterColorFunc = uint32_t (*)(float u, float v, void* userData);

// Scan conversion of convex polygons (up to eight corners) into 8-, 16- (15-bit colour) and
// 32-bit pixel buffers.
//
// Two paths: FillPolygon steps every attribute in 16.16 fixed point and serves every depth; a row
// k belongs to an edge from y0 to y1 when y0 < k + 0.5 <= y1, and a span covers the columns whose
// centres lie between its edges. FillPolygonInterpolated serves 32-bit targets with the
// procedural, wrap-aware and filtered kinds, sampling at whole-number x (columns floor(left) + 1
// to floor(right)). The kind code of the polygon selects the pixel operation.
//
// The shading tables (a palette entry shaded by an intensity, for each depth) are built once for
// the process, from the palette of the first AttachBuffer. A rasteriser belongs to one thread at
// a time; the texture and second source are borrowed.
class VD_Raster {
public:
	VD_Raster();
	virtual ~VD_Raster();
	VD_Raster(const VD_Raster&) = delete;
	VD_Raster& operator=(const VD_Raster&) = delete;

	// Targets the buffer's pixels; palette null (or empty) means the default palette.
	virtual void AttachBuffer(const VD_PixelBuffer& buffer, const VD_Palette* palette = nullptr);
	virtual void SetColor(uint8_t red, uint8_t green, uint8_t blue);
	// True when the polygon reached the target (even if no pixel changed), false when it lay
	// wholly outside.
	virtual bool FillPolygon(VD_RasterPolygon& polygon);
	virtual bool FillPolygonInterpolated(VD_RasterPolygon& polygon);
	virtual void DrawSpan(
	    int32_t row, const VD_RasterEdge& left, const VD_RasterEdge& right, int32_t kind);
	virtual void DrawSpanBetween(
	    int32_t row, const VD_RasterEdgeFloat& left, const VD_RasterEdgeFloat& right, int32_t kind);

	// Null forgets the texture.
	void SetTexture(const VD_PixelBuffer* texture);
	void SetSecondSource(const VD_PixelBuffer* source);
	void SetWrapMode(int32_t mode) { fWrapMode = mode; }
	int32_t WrapMode() const { return fWrapMode; }
	void SetColorCallback(VD_RasterColorFunc function, void* userData);

	void ResetBounds();
	// The bounds of everything filled since ResetBounds, in pixels (rounded, clamped to the
	// target); false when nothing was.
	[[nodiscard]] bool ClippedBounds(
	    int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) const;

	const VD_PixelBuffer& Texture() const { return fTexture; }
	// 0xFFRRGGBB.
	uint32_t Color() const { return fColor32; }

	// The texture (32-bit) sampled bilinearly at (u, v) in 16.16 texels, wrapping at its edges;
	// transparent texels take their partner's colour. A pixel word 0xAARRGGBB.
	uint32_t SampleBilinear(int32_t u, int32_t v) const;

	// The shading tables, indexed palette entry * 256 + intensity (128 leaves the colour).
	// Null before the first AttachBuffer of the process.
	static const uint8_t* ShadingTable8();
	static const uint16_t* ShadingTable15();
	static const uint32_t* ShadingTable32();

protected:
	// Fills kind 2 polygons: only x, z, red, green and blue are carried.
	bool FillGouraudPolygon(VD_RasterPolygon& polygon);
	void SetUpEdge(
	    VD_RasterEdge& edge, const VD_RasterVertex& from, const VD_RasterVertex& to, int32_t row);
	void SetUpGouraudEdge(
	    VD_RasterEdge& edge, const VD_RasterVertex& from, const VD_RasterVertex& to, int32_t row);
	void SetUpEdgeFloat(VD_RasterEdgeFloat& edge, const VD_RasterVertex& from,
	    const VD_RasterVertex& to, int32_t row);

	// The texture's row (clamped into the texture).
	const uint8_t* TextureRow(int32_t row) const;
	const uint8_t* SecondSourceRow(int32_t row) const;

	VD_PixelBuffer fTarget;
	VD_PixelBuffer fTexture;
	VD_PixelBuffer fSecondSource;
	std::unique_ptr<const uint8_t*[]> fTextureRows;
	int32_t fTextureRowCount;
	std::unique_ptr<const uint8_t*[]> fSecondSourceRows;
	int32_t fSecondSourceRowCount;
	int32_t fWrapMode;
	VD_PaletteView fPalette;
	uint32_t fColor32;
	uint16_t fColor16;
	uint16_t fColor15;
	uint8_t fColorIndex;
	float fHalfWidth;
	float fHalfHeight;
	float fMinX;
	float fMinY;
	float fMinZ;
	float fMaxX;
	float fMaxY;
	float fMaxZ;
	VD_RasterColorFunc fColorFunction;
	void* fColorData;
	// Whether FillPolygonInterpolated passes over a textured polygon (kinds 12 to 14, not
	// repeating) that can reach only fully transparent texels: its spans would leave every
	// pixel as it was. A subclass whose spans do something else with such texels turns it off.
	bool fSkipsInvisibleTexels = true;

private:
	enum class _Path { kFixed, kGouraud, kFloat };

	// Whether the prepared polygon's texels (with the filter's neighbours) include one with
	// some alpha. The texture's visible bounds are found on the first call after SetTexture.
	bool _MayReachVisibleTexel(const VD_RasterPolygon& polygon);
	bool fVisibleTexelsKnown = false;
	int32_t fVisibleLeft = 0;
	int32_t fVisibleTop = 0;
	int32_t fVisibleRight = -1;
	int32_t fVisibleBottom = -1;

	bool _Prepare(VD_RasterPolygon& polygon, _Path path, int32_t& top);
	void _Walk(VD_RasterPolygon& polygon, int32_t top, _Path path);
	static void _RebuildRows(std::unique_ptr<const uint8_t*[]>& rows, int32_t& rowCount,
	    VD_PixelBuffer& copy, const VD_PixelBuffer* source);
};
