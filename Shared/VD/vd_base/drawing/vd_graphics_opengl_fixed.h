#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"

class VD_TextureCacheEntry;
struct GLUtesselator;

// The 2D renderer with a second way of drawing: while its OpenGL path is on, the operations below
// draw into the current OpenGL context through the fixed-function pipeline (shapes through GLU's
// tessellator, masks in the stencil buffer) and the attached buffer is not written; while it is
// off they run the software renderer's code unchanged. The renderer never makes, selects or swaps
// a context; it expects the OpenGL view's frame set-up (see GLSetUpViewFrame).
class VD_Graphics_OpenGL_Fixed : public VD_Graphics {
public:
	VD_Graphics_OpenGL_Fixed();
	explicit VD_Graphics_OpenGL_Fixed(VD_PixelBuffer* buffer);
	~VD_Graphics_OpenGL_Fixed() override;

	void SetOpenGL(bool on) { useOpenGL = on; }
	bool IsOpenGL() const { return useOpenGL; }
	// Shapes through the tessellator (made on first use); only with the OpenGL path on.
	void UseTessellator(bool on);
	void EnableDimStipple();
	void DisableDimStipple();
	// Overlay code switches this on around its translucent fills: while on, the OpenGL path
	// blends them over what lies under them whatever blending the frame set up; off restores it.
	void SetOverlayState(bool on);
	bool OverlayState() const { return fOverlayState; }
	// Fills triangles of world points (three per triangle, count a multiple of 3) in the
	// current colour through the current matrix: a fill triangulated beforehand, which the
	// OpenGL path draws without the tessellator. Triangles reaching behind the eye are skipped.
	void FillTriangles(const VD_Vector2* points, int32_t count);
	// Textured raster polygons (brush stamps) with the OpenGL path on: binds the cached texture
	// clamped to its edges with 2D texturing on. Recoloured, every texel takes the current
	// colour and keeps its alpha times the colour's alpha, as the software tint does; otherwise
	// the texels keep their own colours and only their alpha is scaled by the colour's. False,
	// and nothing bound, without the OpenGL path or a texture. Ended by EndTexturedPolygons.
	[[nodiscard]] bool BeginTexturedPolygons(VD_TextureCacheEntry* texture, bool recolour);
	void EndTexturedPolygons();

	void SetColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) override;
	void SetColor(rgb_color color) override;
	void SetPenWidth(int32_t width) override;
	void SetSmoothing(bool on) override;
	uint32_t SetMaskMode(uint32_t mode) override;
	void BeginDraw() override;
	void PushMask(bool initial) override;
	void PopMask() override;
	void ClearMask() override;
	void Clear(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) override;
	void Clear(rgb_color color) override;
	void BeginShape() override;
	bool EndShape() override;
	// OpenGL fills paint in the context, never through nor into a window.
	bool BeginCompositeThrough(
	    VD_PixelBuffer& dest, int32_t dx, int32_t dy, const VD_Rect& box, uint32_t rgb) override;
	bool BeginWindow(const VD_Rect& box, VD_PixelBuffer& window) override;
	void SelectionRect(const VD_Rect& rect, bool invert) override;
	void DimRect(const VD_Rect& rect) override;
	void DrawFatLine(
	    const VD_Vector2 curve[4], float startWidth, float endWidth, float from, float to) override;
	void DrawTextInRect(
	    const char* text, const VD_Rect& rect, int32_t horizontal, int32_t vertical) override;
	void DrawText(const char* text, int32_t horizontal, int32_t vertical) override;
	void DrawImage(VD_PixelBuffer* buffer, float x, float y) override;
	void DrawImageInRect(
	    VD_PixelBuffer* buffer, float x, float y, float width, float height, bool smooth) override;
	void CompositeImage(VD_PixelBuffer* buffer, float x, float y, bool accumulateAlpha) override;
	void CompositeImageInRect(VD_PixelBuffer* buffer, float x, float y, float width, float height,
	    bool smooth, bool accumulateAlpha) override;
	void DrawMarker3D(float x, float y, float z) override;
	void DrawMarker(float x, float y) override;
	void FillMarker3D(float x, float y, float z, float half) override;
	void DrawFatMarker(float x, float y, float half) override;
	bool DrawRasterPolygon(VD_RasterPolygon& polygon, bool projected) override;
	void LineToPixel(int32_t x, int32_t y) override;
	void DrawSmoothLine(float x1, float y1, float x2, float y2) override;
	void FillSpan(int32_t x1, int32_t x2, int32_t y) override;
	void FillVerticalSpan(int32_t y1, int32_t y2, int32_t x) override;
	void AddEdge(const VD_Vector2& p1, const VD_Vector2& p2, float t1, float t2) override;
	void AddBezierEdges(const VD_Vector2 curve[4]) override;
	void StrokeBezier(const VD_Vector2 curve[4]) override;
	void FillBezierStroke(
	    const VD_Vector2 curve[4], float startWidth, float endWidth, float from, float to) override;

	// Vertices of one tessellated shape; a block is never moved or reused while the polygon
	// refers to it.
	static constexpr int32_t kBlockVertices = 16384;

	// Called by the tessellator's combine step: a new vertex that lives until the shape ends.
	double* NewCombinedVertex(const double coords[3]);

protected:
	bool useOpenGL = false;
	bool tessellate = false;
	VD_BaseImage scratchImage;
	GLUtesselator* tessellator = nullptr;
	int32_t tessVertexCount = 0;
	std::vector<std::unique_ptr<double[]>> tessVertices;
	std::unique_ptr<uint8_t[]> dimStipple;
	// Vertices made by the tessellator's combine step, freed when the shape ends.
	std::vector<std::unique_ptr<double[]>> fCombined;

private:
	// Dimmed drawing follows the hatch bit of the mask mode.
	void _SetUpStipple();
	void _ApplyMaskState();
	// The screen position of a world point, false behind the eye.
	bool _ProjectPoint(float x, float y, float z, int32_t& outX, int32_t& outY) const;
	void _TransferImage(
	    VD_PixelBuffer* buffer, int32_t x, int32_t y, float zoomX, float zoomY, bool replace);
	void _ImageInRect(
	    VD_PixelBuffer* buffer, float x, float y, float width, float height, bool replace);
	void _Quad(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
	void _FilledCircle(const VD_Vector2& left, const VD_Vector2& right);

	int32_t fTessBlock = 0;
	bool fContourOpen = false;
	VD_Vector2 fContourEnd;
	bool fSoftwareStroke = false;
	bool fOverlayState = false;
	bool fBlendBeforeOverlay = false;
	bool fTexturedPolygons = false;
	bool fStampAlphaTest = false;
};
