#include "lib_kovo/shapeeffects/ss_vertexgradient.h"

#include <algorithm>
#include <cstring>

#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_shapeeffectkinds_p.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_raster.h"
#include "vd_base/drawing/vd_rasterpolygon.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

// The grid covers the bounds widened by this factor about their centre.
constexpr float kGridWidening = 1.15f;

} // namespace

K_ShapeStyle* SS_VertexGradient::Clone() const
{
	return new SS_VertexGradient(*this);
}

void SS_VertexGradient::WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext&) const
{
	writer.StartObject();
	writer.String("type", "SS_VertexGradient");
	writer.EndObject();
}

void SS_VertexGradient::Draw(VD_Graphics& graphics, VD_PixelBuffer& region, VD_Rect area,
    const VD_BBox& bounds, VD_PixelBuffer& scratch, KovoDoc* document, MeshLayer*, float,
    K_Shape* shape, bool rendering, VD_BaseImage*)
{
	if (region.data == nullptr || scratch.data == nullptr || scratch.depth != 32
	    || document == nullptr || shape == nullptr)
		return;
	VD_PixelBuffer* target = graphics.TargetBuffer();
	if (target == nullptr || target->data == nullptr || target->depth != 32)
		return;
	VD_PixelBuffer scratchArea;
	if (scratch.SubBuffer(area, scratchArea, false) != 0)
		return;
	graphics.Push();
	for (int32_t y = 0; y < scratchArea.height; y++) {
		std::memset(scratchArea.data + ptrdiff_t(y) * scratchArea.rowBytes, 0,
		    size_t(scratchArea.width) * 4);
	}
	VD_Raster raster;
	raster.AttachBuffer(scratch);

	const float areaWidth = float(area.right - area.left + 1);
	const float areaHeight = float(area.bottom - area.top + 1);
	float nx = 0.0f;
	float ny = 0.0f;
	if (rendering) {
		nx = std::clamp(areaWidth / 6.0f, 50.0f, 500.0f);
		ny = std::clamp(areaHeight / 6.0f, 50.0f, 500.0f);
	} else if (fCoarse) {
		nx = std::min(areaWidth * 0.03125f, 50.0f);
		ny = std::min(areaHeight * 0.03125f, 50.0f);
	} else {
		nx = std::min(areaWidth * 0.0625f, 100.0f);
		ny = std::min(areaHeight * 0.0625f, 100.0f);
	}
	// Under one cell a side the step passes the end at once: one single cell.
	const float ds = nx > 1e-6f ? 1.0f / nx : 1.0f;
	const float dt = ny > 1e-6f ? 1.0f / ny : 1.0f;

	const float bw = bounds.fMax.x - bounds.fMin.x;
	const float bh = bounds.fMax.y - bounds.fMin.y;
	const float cx = (bounds.fMin.x + bounds.fMax.x) / 2.0f;
	const float cy = (bounds.fMin.y + bounds.fMax.y) / 2.0f;
	const float left = cx - kGridWidening / 2.0f * bw;
	const float top = cy + kGridWidening / 2.0f * bh;
	const float spanX = kGridWidening * bw;
	const float spanY = kGridWidening * bh;
	const float halfWidth = float(target->width) / 2.0f;
	const float halfHeight = float(target->height) / 2.0f;

	const int32_t pixelScaling = graphics.ViewPixelScaling();
	graphics.SetViewPixelScaling(1);
	graphics.SetVectorScaleDivisor(1);

	const auto corner = [&](float s, float t, VD_RasterVertex& vertex) {
		const VD_Vector2 point(left + s * spanX, top - t * spanY);
		VD_Vector2 view;
		if (!graphics.WorldToScreen(point, view))
			return false;
		// WorldToScreen answers the rasteriser's own units: half target heights from the centre.
		const float px = view.x * halfHeight + halfWidth;
		const float py = halfHeight - view.y * halfHeight;
		const rgb_color colour = shape->ColorAtPoint(point);
		vertex = VD_RasterVertex {};
		vertex.x = (px - halfWidth) / halfHeight;
		vertex.y = (halfHeight - py) / halfHeight;
		vertex.red = float(colour.r) / 255.0f;
		vertex.green = float(colour.g) / 255.0f;
		vertex.blue = float(colour.b) / 255.0f;
		vertex.alpha = float(colour.a) / 255.0f;
		return true;
	};
	const auto fill = [&](const VD_RasterVertex& a, const VD_RasterVertex& b,
	                      const VD_RasterVertex& c) {
		VD_RasterPolygon polygon;
		polygon.Clear();
		polygon.kind = uint8_t(kRasterGouraudAlpha);
		polygon.count = 3;
		polygon.vertices[0] = a;
		polygon.vertices[1] = b;
		polygon.vertices[2] = c;
		(void)raster.FillPolygonInterpolated(polygon);
	};
	for (float t = 0.0f; t < 0.9999f; t += dt) {
		for (float s = 0.0f; s < 0.9999f; s += ds) {
			VD_RasterVertex c00;
			VD_RasterVertex c11;
			VD_RasterVertex c10;
			VD_RasterVertex c01;
			if (!corner(s, t, c00) || !corner(s + ds, t + dt, c11) || !corner(s + ds, t, c10))
				continue;
			fill(c00, c11, c10);
			if (corner(s, t + dt, c01))
				fill(c00, c11, c01);
		}
	}
	graphics.Pop();
	graphics.SetViewPixelScaling(pixelScaling);
	graphics.SetVectorScaleDivisor(pixelScaling);

	VD_Rect clamped = area;
	clamped.Normalize();
	clamped.left = std::clamp(clamped.left, 0, target->width - 1);
	clamped.right = std::clamp(clamped.right, 0, target->width - 1);
	clamped.top = std::clamp(clamped.top, 0, target->height - 1);
	clamped.bottom = std::clamp(clamped.bottom, 0, target->height - 1);
	VD_PixelBuffer part;
	if (target->SubBuffer(clamped, part, false) != 0)
		return;
	// Either way the colours show only where the shape has coverage.
	if (rendering)
		scratch.CopyLowerAlpha(part, -clamped.left, -clamped.top);
	else
		scratch.CompositeAtop(part, -clamped.left, -clamped.top);
}

void RegisterVertexGradientEffect()
{
	SetShapeEffectCreator(
	    SS_VertexGradient::kTypeID, []() -> K_ShapeStyle* { return new SS_VertexGradient(); });
}
