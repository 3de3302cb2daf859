#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/drawing/vd_raster.h"

// Kinds VD_Raster3D adds to those of VD_Raster.
enum : int32_t {
	kRasterToonFlat = 4,
	kRasterToonTexture = 8,
	kRaster3DFilteredTexture = 15,
	kRasterPerspectiveTexture = 16,
	kRasterPerspectiveFilteredTexture = 17,
};

// VD_Raster for 3D meshes drawn in software. Corners come in homogeneous clip coordinates: the
// polygon is clipped against the planes w = z, w = -z, w = y and w = -y, divided by w, optionally
// culled by its winding and filled through the fixed-point path with a per-pixel depth test.
//
// Depths are z/w times 32768 in 16.16 fixed point, larger nearer; a pixel is drawn when its depth
// is strictly greater than the stored one. The depth buffer covers the attached target; it is
// kept while the target keeps its size, so occlusion carries across passes until ClearDepth.
// Two-corner polygons are drawn as depth-tested lines, which win over surfaces up to 20 depth
// units in front of them.
class VD_Raster3D : public VD_Raster {
public:
	// The depth the buffer is cleared to (0x80080000).
	static constexpr int32_t kFarDepth = -32760 * 65536;
	// How far (in depth units) a line may lie behind a surface and still be drawn over it.
	static constexpr int32_t kLineDepthBias = 20;

	VD_Raster3D();
	~VD_Raster3D() override;

	// Keeps the depths when the target has the depth buffer's size; otherwise makes a new depth
	// buffer, filled with the far depth when clear-on-attach is set (zero otherwise).
	void AttachBuffer(const VD_PixelBuffer& buffer, const VD_Palette* palette = nullptr) override;
	// Also the lighting base colour of the lit and toon kinds and of wide lines.
	void SetColor(uint8_t red, uint8_t green, uint8_t blue) override;
	// True when the polygon was drawn, was a line or was clipped away; false when it was culled,
	// lay wholly outside, or there is no depth buffer. Rewrites the corners in place.
	bool FillPolygon(VD_RasterPolygon& polygon) override;
	void DrawSpan(
	    int32_t row, const VD_RasterEdge& left, const VD_RasterEdge& right, int32_t kind) override;
	// Serves only floating-point depth buffers, which this rasteriser never has: draws nothing.
	void DrawSpanBetween(int32_t row, const VD_RasterEdgeFloat& left,
	    const VD_RasterEdgeFloat& right, int32_t kind) override;

	void ClearDepth();
	// Culls faces that are not front faces: winding 0 takes a negative area (x to the right, y
	// upwards) as the front, winding 1 a positive one. Faces of zero area are always culled.
	void SetCulling(uint8_t winding);
	void DisableCulling() { fCulling = false; }
	void SetClearOnAttach(bool clear) { fClearOnAttach = clear; }
	// In pixels; 2 or more draws lines as squares of that side.
	void SetLineWidth(int32_t width) { fLineWidth = width; }
	// The depths of a target row, null without a depth buffer or outside it.
	int32_t* DepthRow(int32_t row);

protected:
	// Clips the corners against the four planes in place. False when the result would need more
	// corners than the record holds (only a polygon of more than four corners can).
	bool ClipPolygon(VD_RasterPolygon& polygon);
	void DrawGouraudSpan(int32_t row, const VD_RasterEdge& left, const VD_RasterEdge& right);
	// The two corners in clip coordinates (32-bit targets).
	void DrawLine(VD_RasterPolygon& polygon);

private:
	bool fClearOnAttach;
	int32_t fDepthWidth;
	int32_t fDepthHeight;
	std::unique_ptr<int32_t[]> fDepths;
	bool fCulling;
	uint8_t fFrontWinding;
	uint8_t fBaseRed;
	uint8_t fBaseGreen;
	uint8_t fBaseBlue;
	int32_t fLineWidth;
};
