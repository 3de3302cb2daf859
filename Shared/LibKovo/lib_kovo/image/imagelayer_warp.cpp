// An image layer carried by a distortion mesh: every filled triangle and quad of a vector layer
// takes the part of the picture that lay under it at frame 0 to where it is now. Quads are cut
// into cells (bilinear where they share corners with neighbours, in perspective where they stand
// alone); triangles next to quads are cut like them so that the cells meet.

#include "lib_kovo/image/imagelayer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "lib_kovo/bones/kovolayer_bones_p.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/image/imagelayer_draw_p.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_rasterpolygon.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

constexpr float kEpsilon = 1e-6f;
constexpr float kHuge = 1e30f;
// A texture box narrower or lower than kEpsilon counts as this wide or high.
constexpr float kThinBox = 0.01f;
// Renders cut a quad about every 8 pixels (a power of two up to 256), views every 24 (up to 64).
constexpr float kRenderCellsPerPixel = 0.125f;
constexpr int32_t kRenderMaxDoublings = 8;
constexpr float kViewPixelsPerCell = 24.0f;
constexpr int32_t kViewMaxCells = 64;
constexpr float kViewClamp = 1000000.0f;

VD_Vector2 Lerp(const VD_Vector2& a, const VD_Vector2& b, float t)
{
	return VD_Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}

// The bilinear point of a quad for (a, c), both 0 to 1.
VD_Vector2 Bilinear(const VD_Vector2 corners[4], float a, float c)
{
	return Lerp(Lerp(corners[0], corners[1], a), Lerp(corners[3], corners[2], a), c);
}

int32_t RoundHalfAway(float value)
{
	return static_cast<int32_t>(std::lround(value));
}

// The larger side of the bounding box of four points.
float LargerSide(const VD_Vector2 points[4])
{
	float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
	for (int32_t i = 1; i < 4; i++) {
		minX = std::min(minX, points[i].x);
		maxX = std::max(maxX, points[i].x);
		minY = std::min(minY, points[i].y);
		maxY = std::max(maxY, points[i].y);
	}
	return std::max(maxX - minX, maxY - minY);
}

// Mesh space to the image layer's space and the picture coordinates of rest positions.
struct MeshToPicture {
	VD_Matrix transform;
	float boxX = 0.0f;
	float boxY = 0.0f;
	float boxWidth = 1.0f;
	float boxHeight = 1.0f;

	// The matrix applied to (x, y, 0, 1) with perspective division, kept finite.
	VD_Vector2 Place(const VD_Vector2& point) const
	{
		float v[4] = {point.x, point.y, 0.0f, 1.0f};
		transform.MultiplyVector4(v);
		const float factor = v[3] < kEpsilon ? 1000000.0f : 1.0f / v[3];
		return VD_Vector2(
		    std::clamp(v[0] * factor, -kHuge, kHuge), std::clamp(v[1] * factor, -kHuge, kHuge));
	}
	// u to the right and v downward, 0 to 1 over the picture.
	void Texture(const VD_Vector2& rest, float& u, float& v) const
	{
		const VD_Vector2 q = Place(rest);
		u = (q.x - boxX) / boxWidth;
		v = 1.0f - (q.y - boxY) / boxHeight;
	}
};

// One corner of a mesh polygon: position in mesh space now, and at rest.
struct MeshCorner {
	VD_Vector2 now;
	VD_Vector2 rest;
};

bool ShapeCorners(K_Mesh& mesh, K_Shape& shape, int32_t count, MeshCorner* out)
{
	if (count == 4) {
		K_Point* corners[4];
		shape.GetQuadCorners(corners);
		for (int32_t i = 0; i < 4; i++) {
			if (corners[i] == nullptr)
				return false;
			out[i] = {corners[i]->fPos, corners[i]->fAnimPos.GetValue(0)};
		}
		return true;
	}
	for (int32_t i = 0; i < count; i++) {
		K_Point* point = mesh.Point(shape.GetPoint(i));
		if (point == nullptr)
			return false;
		out[i] = {point->fPos, point->fAnimPos.GetValue(0)};
	}
	return true;
}

// Walks the polygons that carry the picture, in shape order; emit gets each polygon's corners as
// (position in mesh space, rest position in mesh space) and draws it.
template <typename Emit>
void WalkMesh(K_Mesh& mesh, int32_t renderCells, bool subdivideTriangles,
    const std::function<int32_t(const MeshCorner*)>& quadCells, Emit&& emit)
{
	std::vector<VD_Vector2> rows[4];
	for (int32_t index = 0; index < mesh.CountShapes(); index++) {
		K_Shape* shape = mesh.Shape(index);
		if (shape == nullptr || !shape->fHasFill)
			continue;
		const int32_t count = shape->CountPoints();
		if (count == 4 && shape->CountEdges() == 4) {
			shape->RecordQuadCorners();
			MeshCorner corners[4];
			if (!ShapeCorners(mesh, *shape, 4, corners))
				continue;
			const bool shared = shape->QuadCornersShared();
			VD_Matrix perspective;
			if (!shared && !shape->GetQuadTransform(perspective))
				continue;
			const VD_Vector2 now[4] = {corners[0].now, corners[1].now, corners[2].now, corners[3].now};
			const VD_Vector2 rest[4]
			    = {corners[0].rest, corners[1].rest, corners[2].rest, corners[3].rest};
			const int32_t n = renderCells > 0 ? renderCells : quadCells(corners);
			const float step = 1.0f / static_cast<float>(n);
			for (int32_t i = 0; i < n; i++) {
				for (int32_t j = 0; j < n; j++) {
					const float as[4] = {i * step, (i + 1) * step, (i + 1) * step, i * step};
					const float cs[4] = {j * step, j * step, (j + 1) * step, (j + 1) * step};
					VD_Vector2 positions[4];
					VD_Vector2 rests[4];
					bool ok = true;
					for (int32_t k = 0; k < 4 && ok; k++) {
						rests[k] = Bilinear(rest, as[k], cs[k]);
						if (shared) {
							positions[k] = Bilinear(now, as[k], cs[k]);
							continue;
						}
						float v[4] = {rests[k].x, rests[k].y, 1.0f, 1.0f};
						perspective.MultiplyVector4(v);
						ok = v[2] >= kEpsilon;
						if (ok)
							positions[k] = VD_Vector2(v[0] / v[2], v[1] / v[2]);
					}
					if (ok)
						emit(positions, rests, 4);
				}
			}
			continue;
		}
		if (count != 3)
			continue;
		MeshCorner corners[3];
		if (!ShapeCorners(mesh, *shape, 3, corners))
			continue;
		bool cut = false;
		if (subdivideTriangles) {
			shape->RecordQuadCorners();
			cut = shape->QuadCornersShared();
		}
		if (!cut) {
			const VD_Vector2 positions[3] = {corners[0].now, corners[1].now, corners[2].now};
			const VD_Vector2 rests[3] = {corners[0].rest, corners[1].rest, corners[2].rest};
			emit(positions, rests, 3);
			continue;
		}
		// Rows from the edge C0-C1 to the apex C2, row m holding b + 1 - m points.
		const int32_t b = renderCells;
		for (std::vector<VD_Vector2>& row : rows)
			row.assign(size_t(b + 1), VD_Vector2());
		std::vector<VD_Vector2>* previousNow = &rows[0];
		std::vector<VD_Vector2>* previousRest = &rows[1];
		std::vector<VD_Vector2>* thisNow = &rows[2];
		std::vector<VD_Vector2>* thisRest = &rows[3];
		for (int32_t m = 0; m <= b; m++) {
			const float f = static_cast<float>(m) / static_cast<float>(b);
			const VD_Vector2 startNow = Lerp(corners[0].now, corners[2].now, f);
			const VD_Vector2 endNow = Lerp(corners[1].now, corners[2].now, f);
			const VD_Vector2 startRest = Lerp(corners[0].rest, corners[2].rest, f);
			const VD_Vector2 endRest = Lerp(corners[1].rest, corners[2].rest, f);
			const int32_t points = b + 1 - m;
			for (int32_t k = 0; k < points; k++) {
				const float g = points > 1 ? static_cast<float>(k) / static_cast<float>(points - 1)
				                           : 0.0f;
				(*thisNow)[size_t(k)] = Lerp(startNow, endNow, g);
				(*thisRest)[size_t(k)] = Lerp(startRest, endRest, g);
			}
			if (m >= 1) {
				for (int32_t k = 0; k < points; k++) {
					const size_t kk = size_t(k);
					const VD_Vector2 up[3] = {(*previousNow)[kk], (*previousNow)[kk + 1], (*thisNow)[kk]};
					const VD_Vector2 upRest[3]
					    = {(*previousRest)[kk], (*previousRest)[kk + 1], (*thisRest)[kk]};
					emit(up, upRest, 3);
					if (k >= 1) {
						const VD_Vector2 down[3]
						    = {(*thisNow)[kk - 1], (*previousNow)[kk], (*thisNow)[kk]};
						const VD_Vector2 downRest[3]
						    = {(*thisRest)[kk - 1], (*previousRest)[kk], (*thisRest)[kk]};
						emit(down, downRest, 3);
					}
				}
			}
			std::swap(previousNow, thisNow);
			std::swap(previousRest, thisRest);
		}
	}
}

// Shared preparation of both drawings; false when the picture is drawn without the mesh.
bool PrepareDistortionMesh(KovoDoc* document, MeshLayer& mesh, KovoLayer& layer)
{
	mesh.AddDistortedLayer(&layer);
	if (document == nullptr)
		return false;
	mesh.UpdateToDocFrame(*document);
	return document->CurFrame() != 0 || kovolayer_bones::IsBoneTool(document);
}

MeshToPicture MapFor(KovoDoc* document, MeshLayer& mesh, ImageLayer& layer)
{
	MeshToPicture map;
	VD_Matrix meshToShared;
	mesh.GetTransformRelativeTo(0, meshToShared, document, &layer);
	VD_Matrix layerToShared;
	layer.GetTransformRelativeTo(0, layerToShared, document, &mesh);
	map.transform = layerToShared;
	map.transform.Invert();
	map.transform.Multiply(meshToShared);
	VD_BBox box;
	layer.Bounds(box);
	map.boxX = box.fMin.x;
	map.boxY = box.fMin.y;
	map.boxWidth = box.fMax.x - box.fMin.x;
	map.boxHeight = box.fMax.y - box.fMin.y;
	if (map.boxWidth < kEpsilon)
		map.boxWidth = kThinBox;
	if (map.boxHeight < kEpsilon)
		map.boxHeight = kThinBox;
	return map;
}

} // namespace

bool ImageLayer::_RenderMesh(
    KovoDoc* document, MeshLayer& mesh, VD_Graphics& graphics, _RenderTarget& into)
{
	if (!PrepareDistortionMesh(document, mesh, *this))
		return false;
	const bool restore = mesh.PreviewBoneDeformationAtRest(document, true);
	const MeshToPicture map = MapFor(document, mesh, *this);
	K_Mesh& points = *mesh.Mesh();

	// One count for the whole mesh: the largest quad on screen decides.
	int32_t wish = 2;
	bool hasQuad = false;
	for (int32_t index = 0; index < points.CountShapes(); index++) {
		K_Shape* shape = points.Shape(index);
		if (shape == nullptr || !shape->fHasFill || shape->CountEdges() != 4
		    || shape->CountPoints() != 4)
			continue;
		hasQuad = true;
		MeshCorner corners[4];
		if (!ShapeCorners(points, *shape, 4, corners))
			continue;
		VD_Vector2 screen[4];
		for (int32_t i = 0; i < 4; i++)
			screen[i] = map.Place(corners[i].now);
		graphics.TransformQuad(screen);
		wish = std::max(wish,
		    std::max(2, RoundHalfAway(LargerSide(screen) * kRenderCellsPerPixel)));
	}
	int32_t cells = 1;
	for (int32_t i = 0; i < kRenderMaxDoublings && cells < wish; i++)
		cells *= 2;
	if (wish < 3)
		cells = 2;

	WalkMesh(points, cells, hasQuad, nullptr,
	    [&](const VD_Vector2* positions, const VD_Vector2* rests, int32_t count) {
		    VD_RasterVertex vertices[4];
		    for (int32_t k = 0; k < count; k++) {
			    float u = 0.0f, v = 0.0f;
			    map.Texture(rests[k], u, v);
			    if (!into.Vertex(graphics, map.Place(positions[k]), u, v, vertices[k]))
				    return;
		    }
		    into.Fill(vertices, count);
	    });
	if (restore)
		mesh.RestorePointPositions();
	return true;
}

bool ImageLayer::_DrawMesh(
    KovoDoc* document, MeshLayer& mesh, VD_Graphics& graphics, uint8_t kind, float alpha)
{
	if (!PrepareDistortionMesh(document, mesh, *this))
		return false;
	const bool restore = mesh.PreviewBoneDeformationAtRest(document, false);
	const MeshToPicture map = MapFor(document, mesh, *this);
	auto* software = dynamic_cast<XGraphics*>(&graphics);
	if (software != nullptr)
		software->SetTextureWrap(kRasterWrapTransparent);

	const auto cellsOf = [&](const MeshCorner* corners) {
		VD_Vector2 screen[4];
		for (int32_t i = 0; i < 4; i++)
			screen[i] = map.Place(corners[i].now);
		graphics.TransformQuad(screen);
		for (VD_Vector2& point : screen) {
			point.x = std::clamp(point.x, -kViewClamp, kViewClamp);
			point.y = std::clamp(point.y, -kViewClamp, kViewClamp);
		}
		const int32_t wanted = RoundHalfAway(LargerSide(screen) / kViewPixelsPerCell);
		int32_t n = 2;
		while (n < wanted && n < kViewMaxCells)
			n *= 2;
		return n;
	};
	VD_RasterPolygon polygon;
	WalkMesh(*mesh.Mesh(), 0, false, cellsOf,
	    [&](const VD_Vector2* positions, const VD_Vector2* rests, int32_t count) {
		    polygon.Clear();
		    polygon.kind = kind;
		    polygon.count = count;
		    for (int32_t k = 0; k < count; k++) {
			    const VD_Vector2 place = map.Place(positions[k]);
			    float u = 0.0f, v = 0.0f;
			    map.Texture(rests[k], u, v);
			    polygon.vertices[k] = TexturedRasterVertex(place.x, place.y, u, v, alpha);
		    }
		    (void)graphics.DrawRasterPolygon(polygon, false);
	    });
	if (software != nullptr)
		software->SetTextureWrap(kRasterWrapClamp);
	if (restore)
		mesh.RestorePointPositions();
	return true;
}
