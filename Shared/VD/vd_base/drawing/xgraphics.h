#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/drawing/vd_graphics_opengl_fixed.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/mersennetwister.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_point.h"

class VD_CurveQuery;
class VD_MipPyramid;
class VD_Raster;
class VD_Raster3D;
struct VD_RasterEdge;
struct VD_RasterEdgeFloat;
struct VD_RasterPolygon;

// The renderer documents are drawn with. On top of the OpenGL-switchable renderer it fills raster
// polygons with a texture (kinds 12, keyed, and 14, blended) in every mask mode, keeps a depth
// rasteriser with picking on its depth buffer, and stamps brush textures along Beziers and
// patterned curves. Its random generator drives the brush jitter; callers seed it per layer and
// frame so that the jitter repeats. One thread at a time.
class XGraphics : public VD_Graphics_OpenGL_Fixed {
public:
	XGraphics();
	explicit XGraphics(VD_PixelBuffer* buffer);
	~XGraphics() override;

	int32_t AttachBuffer(VD_PixelBuffer* buffer) override;
	void BeginDraw() override;
	bool EndShape() override;
	// Unless transformed, the corners go through the current matrix first (false behind the eye).
	// True when drawn, false when rejected.
	bool DrawRasterPolygon(VD_RasterPolygon& polygon, bool transformed) override;
	// The floating-point fill of brush stamps: the texture level is chosen by the stamp's size.
	bool DrawTexturedPolygon(VD_RasterPolygon& polygon);

	// Made on first use; attached to the target again on every call.
	VD_Raster3D* Raster3D();

	// The texture's pixels are borrowed; null forgets it.
	void SetTexture(const VD_PixelBuffer* buffer);
	const VD_PixelBuffer& Texture() const { return texture; }
	void SetTextureLevels(VD_MipPyramid* levels) { textureLevels = levels; }
	void SetFloatStamps(bool on) { floatStamps = on; }
	void SetSmoothTexture(bool on) { smoothTexture = on; }
	// 0 clamps to the edges, 2 makes the outside transparent, others use coordinates as they come.
	void SetTextureWrap(int32_t mode);
	void SetTint(rgb_color colour);
	void ClearTint() { tint = false; }
	void SeedRandom(uint32_t seed) { random.Seed(seed); }
	MersenneTwister& Random() { return random; }
	// Minimum x, y, depth, then maximum x, y, depth of the polygons filled in software.
	const float* PolygonBounds() const { return polygonBounds; }

	// Picking on the depth buffer, in target pixels.
	void BeginPicking(const VD_Point& point, int32_t radius);
	// True when something was drawn into the pick area since the last call.
	bool Pick();

	// Span fillers of the software polygon fills.
	void DrawTextureSpan(
	    int32_t row, const VD_RasterEdge& left, const VD_RasterEdge& right, int32_t kind);
	void DrawTextureSpanFloat(
	    int32_t row, const VD_RasterEdgeFloat& left, const VD_RasterEdgeFloat& right, int32_t kind);
	// The texture (32-bit) at a 16.16 texel position inside it, wrapping at its edges; bytes red,
	// green, blue, alpha.
	rgb_color SampleTextureSmooth(int32_t u, int32_t v) const;

	// Brush stamps and patterned strokes. Widths of the brush operations are target pixels, those
	// of StrokeCurve world units. A null pattern (or a repeat count of 0) follows the curve.

	// Along a cubic Bezier of four world points.
	void DrawBrushBezier(const VD_Vector2 points[4], float width0, float width1, bool align,
	    float baseAngle, float angleScale, float spacing, bool randomTiles, float angle0,
	    float angle1, float from, float to);
	// The same along a Bezier already in target pixels.
	void StampBezier(const VD_Vector2 points[4], float width0, float width1, bool align,
	    float baseAngle, float angleScale, float spacing, bool randomTiles, float angle0,
	    float angle1, float from, float to);
	void DrawBrushCurve(VD_CurveQuery* curve, VD_CurveQuery* pattern, int32_t repeats, float t0,
	    float t1, float width0, float width1, bool align, float baseAngle, float angleScale,
	    float spacing, bool randomTiles, float from, float to);
	void StrokeCurve(VD_CurveQuery* curve, VD_CurveQuery* pattern, int32_t repeats, float t0,
	    float t1, float width0, float width1, float low, float high);
	// Between BeginShape and EndShape.
	void AddCurveToShape(
	    VD_CurveQuery* curve, VD_CurveQuery* pattern, int32_t repeats, float t0, float t1);
	void DrawPatternedCurve(
	    VD_CurveQuery* curve, VD_CurveQuery* pattern, int32_t repeats, float t0, float t1);
	// Interface pixels.
	float PatternedCurveScreenLength(
	    VD_CurveQuery* curve, VD_CurveQuery* pattern, int32_t repeats, float t0, float t1) const;
	// The world point of the stretch's pattern at t.
	VD_Vector2 PatternedPoint(VD_CurveQuery* curve, VD_CurveQuery* pattern, int32_t repeats,
	    float t, float stepParameter = -1.0f) const;
	// True when the current matrix keeps the turn from x to y (mirrored in a y-up view).
	bool TransformKeepsOrientation() const;

	// The flag of a curve record that stands for a stretch of a patterned curve.
	static constexpr uint8_t kCurveStretch = 4;

private:
	struct _Stretch {
		VD_CurveQuery* curve;
		VD_CurveQuery* pattern;
		int32_t repeats;
		float from;
		float to;
	};
	struct _StampSetup;

	void _Init();
	void _EnsureSpanRaster();
	bool _FillSoftware(VD_RasterPolygon& polygon, bool floating);
	void _TextureSpan(int32_t row, const VD_RasterEdge& left, const VD_RasterEdge& right,
	    int32_t kind, bool inMask);
	void _TextureSpanToMask(
	    int32_t row, const VD_RasterEdge& left, const VD_RasterEdge& right, int32_t kind);
	void _TextureSpanFloat(
	    int32_t row, const VD_RasterEdgeFloat& left, const VD_RasterEdgeFloat& right, int32_t kind);
	// The texel address for a 16.16 position, null when it reads as transparent.
	const uint8_t* _Texel(int64_t u, int64_t v) const;
	bool _Opaque(const uint8_t* texel) const;
	uint32_t _Tinted(uint32_t texel) const;
	bool _RefillWithoutHighQuality(
	    const std::vector<CurveRecord>& curves, const std::vector<_Stretch>& stretches);
	void _SetUpStamps(_StampSetup& setup, bool randomTiles) const;
	void _Stamp(_StampSetup& setup, const VD_Vector2& pixel, float width, float angle);
	float _Jitter(float fromParameter, float baseAngle, float angleScale);
	int32_t _SegmentCount(
	    VD_CurveQuery* curve, VD_CurveQuery* pattern, int32_t repeats, float t0, float t1) const;
	void _StretchPoints(VD_CurveQuery* curve, VD_CurveQuery* pattern, int32_t repeats, float t0,
	    float t1, std::vector<VD_Vector2>& out) const;
	void _SetUpStippling();

	bool floatStamps = false;
	bool smoothTexture = false;
	int32_t textureWrap = 0;
	VD_PixelBuffer texture;
	std::unique_ptr<uint8_t*[]> textureRows;
	int32_t textureRowCapacity = 0;
	VD_MipPyramid* textureLevels = nullptr;
	float halfWidth = 0.0f;
	float halfHeight = 0.0f;
	float polygonBounds[6]
	    = {1000000.0f, 1000000.0f, 1000000.0f, -1000000.0f, -1000000.0f, -1000000.0f};
	bool tint = false;
	rgb_color tintColour {255, 255, 255, 255};
	std::unique_ptr<VD_Raster3D> raster3D;
	VD_Point pickPoint {-1, -1};
	int32_t pickArea[4] = {0, -1, 0, -1};
	uint32_t pickValue = 0;
	MersenneTwister random;

	// The polygon being filled carries u/w, v/w and 1/w (scaled to at most 1 in the w field), so
	// that its spans divide per pixel: set only while a perspective polygon is filled.
	bool fPerspective = false;
	// Walks polygon outlines for the span fillers above.
	std::unique_ptr<VD_Raster> fSpanRaster;
	// Stretch records of the shape being collected, indexed by CurveRecord::extra.
	std::vector<_Stretch> fStretches;
};
