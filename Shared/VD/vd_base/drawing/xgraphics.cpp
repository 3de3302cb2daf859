// XGraphics: construction, the texture state, the textured polygon fills, depth picking and the
// shape end that also takes patterned-curve stretches. The span fillers are in
// xgraphics_spans.cpp, the brush stamps and patterned strokes in xgraphics_brush.cpp.

#include "vd_base/drawing/xgraphics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "vd_base/drawing/vd_graphics_p.h"
#include "vd_base/drawing/vd_mippyramid.h"
#include "vd_base/drawing/vd_palette.h"
#include "vd_base/drawing/vd_raster.h"
#include "vd_base/drawing/vd_raster3d.h"
#include "vd_base/drawing/vd_rasterpolygon.h"

namespace {

// The outline walk, row rules and corner preparation of VD_Raster, with the renderer's own span
// fillers in place of the rasteriser's.
class TextureWalker : public VD_Raster {
public:
	explicit TextureWalker(XGraphics& owner)
	    : fOwner(owner)
	{
		// The renderer's spans tint and fade: a transparent texel is not always left alone.
		fSkipsInvisibleTexels = false;
	}

	void DrawSpan(
	    int32_t row, const VD_RasterEdge& left, const VD_RasterEdge& right, int32_t kind) override
	{
		fOwner.DrawTextureSpan(row, left, right, kind);
	}

	void DrawSpanBetween(int32_t row, const VD_RasterEdgeFloat& left,
	    const VD_RasterEdgeFloat& right, int32_t kind) override
	{
		fOwner.DrawTextureSpanFloat(row, left, right, kind);
	}

private:
	XGraphics& fOwner;
};

// What the depth picking compares against when there is no depth buffer.
constexpr uint32_t kNoDepthPickValue = 0x80080000u;

} // namespace

XGraphics::XGraphics() = default;

XGraphics::XGraphics(VD_PixelBuffer* buffer)
    : VD_Graphics_OpenGL_Fixed(buffer)
{
	// The base constructor attached the buffer before this class existed.
	if (fTarget.data != nullptr) {
		halfWidth = float(fTarget.width) / 2.0f;
		halfHeight = float(fTarget.height) / 2.0f;
	}
}

XGraphics::~XGraphics() = default;

int32_t XGraphics::AttachBuffer(VD_PixelBuffer* buffer)
{
	const int32_t result = VD_Graphics::AttachBuffer(buffer);
	if (result == 0) {
		halfWidth = float(fTarget.width) / 2.0f;
		halfHeight = float(fTarget.height) / 2.0f;
		if (fSpanRaster)
			fSpanRaster->AttachBuffer(fTarget, GetDefaultPalette());
	}
	return result;
}

void XGraphics::BeginDraw()
{
	VD_Graphics_OpenGL_Fixed::BeginDraw();
	if (!raster3D)
		return;
	raster3D->SetClearOnAttach(!useOpenGL);
	raster3D->AttachBuffer(fTarget, GetDefaultPalette());
	if (!useOpenGL)
		raster3D->ClearDepth();
}

VD_Raster3D* XGraphics::Raster3D()
{
	if (!raster3D) {
		raster3D = std::make_unique<VD_Raster3D>();
		raster3D->SetClearOnAttach(!useOpenGL);
		raster3D->AttachBuffer(fTarget, GetDefaultPalette());
		if (!useOpenGL)
			raster3D->ClearDepth();
		return raster3D.get();
	}
	raster3D->AttachBuffer(fTarget, GetDefaultPalette());
	return raster3D.get();
}

void XGraphics::SetTexture(const VD_PixelBuffer* buffer)
{
	if (buffer != nullptr && texture.data != nullptr && buffer->data == texture.data
	    && buffer->width == texture.width && buffer->height == texture.height)
		return;
	if (buffer == nullptr || buffer->data == nullptr || buffer->width <= 0 || buffer->height <= 0) {
		texture = VD_PixelBuffer {};
		textureRows.reset();
		textureRowCapacity = 0;
	} else {
		texture = *buffer;
		texture.EnsureRowBytes();
		if (!textureRows || texture.height > textureRowCapacity) {
			textureRows = std::make_unique<uint8_t*[]>(size_t(texture.height));
			textureRowCapacity = texture.height;
		}
		for (int32_t i = 0; i < texture.height; i++)
			textureRows[i] = texture.data + ptrdiff_t(i) * texture.rowBytes;
	}
	if (fSpanRaster)
		fSpanRaster->SetTexture(texture.data != nullptr ? &texture : nullptr);
}

void XGraphics::SetTextureWrap(int32_t mode)
{
	textureWrap = mode;
	if (fSpanRaster)
		fSpanRaster->SetWrapMode(mode);
}

void XGraphics::SetTint(rgb_color colour)
{
	tintColour = colour;
	tint = true;
}

void XGraphics::_EnsureSpanRaster()
{
	if (fSpanRaster)
		return;
	fSpanRaster = std::make_unique<TextureWalker>(*this);
	fSpanRaster->AttachBuffer(fTarget, GetDefaultPalette());
	fSpanRaster->SetWrapMode(textureWrap);
	fSpanRaster->SetTexture(texture.data != nullptr ? &texture : nullptr);
}

// Textured polygons.

bool XGraphics::DrawRasterPolygon(VD_RasterPolygon& polygon, bool transformed)
{
	WindowMissed();
	polygon.count = std::clamp(polygon.count, 0, VD_RasterPolygon::kMaxVertices);
	float depthW[VD_RasterPolygon::kMaxVertices];
	float minW = 1.0f;
	float maxW = 1.0f;
	if (!transformed) {
		const float w2 = float(fTarget.width) / 2.0f;
		const float h2 = float(fTarget.height) / 2.0f;
		if (h2 <= 0.0f)
			return false;
		for (int32_t i = 0; i < polygon.count; i++) {
			VD_RasterVertex& v = polygon.vertices[i];
			float p[4];
			Project(v.x, v.y, 0.0f, p);
			if (!(p[3] > 0.0f))
				return false;
			v.x = (p[0] / p[3] - w2) / h2;
			v.y = (h2 - p[1] / p[3]) / h2;
			depthW[i] = p[3];
			minW = i == 0 ? p[3] : std::min(minW, p[3]);
			maxW = i == 0 ? p[3] : std::max(maxW, p[3]);
		}
	}
	if (useOpenGL && (polygon.count == 3 || polygon.count == 4))
		return VD_Graphics_OpenGL_Fixed::DrawRasterPolygon(polygon, true);
	if (polygon.kind > kRasterCallbackBlend && textureLevels != nullptr) {
		if (VD_PixelBuffer* base = textureLevels->BaseLevel())
			SetTexture(base);
	}
	// Under a perspective matrix the texture is interpolated as u/w, v/w and 1/w, which screen
	// space keeps linear; equal w leaves the plain linear stepping.
	const bool perspective = !transformed && polygon.kind > kRasterCallbackBlend
	    && maxW - minW > kGraphicsEpsilon * maxW;
	if (perspective) {
		for (int32_t i = 0; i < polygon.count; i++) {
			VD_RasterVertex& v = polygon.vertices[i];
			const float q = minW / depthW[i];
			v.u *= q;
			v.v *= q;
			v.w = q;
		}
	}
	fPerspective = perspective;
	const bool result = _FillSoftware(polygon, false);
	fPerspective = false;
	return result;
}

bool XGraphics::DrawTexturedPolygon(VD_RasterPolygon& polygon)
{
	WindowMissed();
	polygon.count = std::clamp(polygon.count, 0, VD_RasterPolygon::kMaxVertices);
	if (useOpenGL && (polygon.count == 3 || polygon.count == 4))
		return VD_Graphics_OpenGL_Fixed::DrawRasterPolygon(polygon, true);
	if (textureLevels != nullptr && polygon.count > 0) {
		// The polygon's size in pixels picks the level, so that small stamps read a small texture.
		float minX = polygon.vertices[0].x;
		float maxX = minX;
		float minY = polygon.vertices[0].y;
		float maxY = minY;
		for (int32_t i = 1; i < polygon.count; i++) {
			minX = std::min(minX, polygon.vertices[i].x);
			maxX = std::max(maxX, polygon.vertices[i].x);
			minY = std::min(minY, polygon.vertices[i].y);
			maxY = std::max(maxY, polygon.vertices[i].y);
		}
		const double w = double(maxX - minX) * halfHeight;
		const double h = double(maxY - minY) * halfHeight;
		if (std::isfinite(w) && std::isfinite(h)) {
			const auto size = [](double value) { return int32_t(std::clamp(value, 0.0, 1e9)); };
			if (VD_PixelBuffer* level = textureLevels->LevelFor(size(w), size(h)))
				SetTexture(level);
		}
	}
	return _FillSoftware(polygon, true);
}

bool XGraphics::_FillSoftware(VD_RasterPolygon& polygon, bool floating)
{
	if (fTarget.data == nullptr || polygon.count < 1)
		return false;
	_EnsureSpanRaster();
	const bool filled = floating ? fSpanRaster->FillPolygonInterpolated(polygon)
	                             : fSpanRaster->FillPolygon(polygon);
	if (!filled)
		return false;
	// The corners are now in target pixels and scaled depth.
	for (int32_t i = 0; i < polygon.count; i++) {
		const VD_RasterVertex& v = polygon.vertices[i];
		polygonBounds[0] = std::min(polygonBounds[0], v.x);
		polygonBounds[1] = std::min(polygonBounds[1], v.y);
		polygonBounds[2] = std::min(polygonBounds[2], v.z);
		polygonBounds[3] = std::max(polygonBounds[3], v.x);
		polygonBounds[4] = std::max(polygonBounds[4], v.y);
		polygonBounds[5] = std::max(polygonBounds[5], v.z);
	}
	return true;
}

// Picking on the depth buffer.

void XGraphics::BeginPicking(const VD_Point& point, int32_t radius)
{
	pickPoint = point;
	if (point.x < 0 || point.y < 0 || point.x > fTarget.width - 1 || point.y > fTarget.height - 1) {
		pickPoint.Set(-1, -1);
		return;
	}
	pickArea[0] = std::clamp(point.x - radius, 0, fTarget.width - 1);
	pickArea[1] = std::clamp(point.x + radius, 0, fTarget.width - 1);
	pickArea[2] = std::clamp(point.y - radius, 0, fTarget.height - 1);
	pickArea[3] = std::clamp(point.y + radius, 0, fTarget.height - 1);
	pickValue = kNoDepthPickValue;
	if (raster3D) {
		if (const int32_t* row = raster3D->DepthRow(pickArea[2]))
			pickValue = uint32_t(row[pickArea[0]]);
	}
}

bool XGraphics::Pick()
{
	if (pickPoint.x < 0 || pickPoint.y < 0 || !raster3D)
		return false;
	bool result = false;
	for (int32_t y = pickArea[2]; y <= pickArea[3]; y++) {
		const int32_t* row = raster3D->DepthRow(y);
		if (row == nullptr)
			continue;
		for (int32_t x = pickArea[0]; x <= pickArea[1]; x++) {
			if (uint32_t(row[x]) == pickValue)
				continue;
			// Filling the area with the new depth makes the next call see only later drawing.
			pickValue = uint32_t(row[x]);
			for (int32_t fy = pickArea[2]; fy <= pickArea[3]; fy++) {
				if (int32_t* fill = raster3D->DepthRow(fy))
					std::fill(fill + pickArea[0], fill + pickArea[1] + 1, int32_t(pickValue));
			}
			result = true;
		}
	}
	return result;
}

// Shapes.

bool XGraphics::EndShape()
{
	if (fCollectingCurves) {
		ChainCurves();
		const std::vector<CurveRecord> curves(fCurves.get(), fCurves.get() + fCurveCount);
		const std::vector<_Stretch> stretches = std::move(fStretches);
		fStretches.clear();
		fCollectingCurves = false;
		fCurveCount = 0;
		const bool noiseOn = fNoiseCurveOn;
		VD_Vector2 noise[4];
		std::copy(fNoiseCurve, fNoiseCurve + 4, noise);
		// Separate outlines and holes become contours of their own in the tessellator: the
		// OpenGL edge step starts a new contour wherever an edge does not continue the last.
		for (const CurveRecord& record : curves) {
			if (fRoughEdges && (record.flags & kCurveHasNoise))
				SetNoiseCurve(record.noise);
			if ((record.flags & kCurveStretch) && record.extra >= 0
			    && size_t(record.extra) < stretches.size()) {
				const _Stretch& s = stretches[size_t(record.extra)];
				const bool reversed = (record.flags & kCurveReversed) != 0;
				AddCurveToShape(s.curve, s.pattern, s.repeats, reversed ? s.to : s.from,
				    reversed ? s.from : s.to);
			} else {
				AddCurve(record.points);
			}
		}
		std::copy(noise, noise + 4, fNoiseCurve);
		fNoiseCurveOn = noiseOn;
		if (!useOpenGL && fHighQuality && fClipPointCount >= 2)
			return _RefillWithoutHighQuality(curves, stretches);
	}
	return VD_Graphics_OpenGL_Fixed::EndShape();
}

bool XGraphics::_RefillWithoutHighQuality(
    const std::vector<CurveRecord>& curves, const std::vector<_Stretch>& stretches)
{
	const bool smoothing = fSmoothing;
	fSmoothing = true;
	SetHighQuality(false);
	BeginShape();
	for (const CurveRecord& record : curves) {
		if (record.flags & kCurveHasNoise)
			SetNoiseCurve(record.noise);
		if ((record.flags & kCurveStretch) && record.extra >= 0
		    && size_t(record.extra) < stretches.size()) {
			const _Stretch& s = stretches[size_t(record.extra)];
			const bool reversed = (record.flags & kCurveReversed) != 0;
			AddCurveToShape(
			    s.curve, s.pattern, s.repeats, reversed ? s.to : s.from, reversed ? s.from : s.to);
		} else {
			AddCurve(record.points);
		}
	}
	const bool result = EndShape();
	SetHighQuality(true);
	fSmoothing = smoothing;
	return result;
}
