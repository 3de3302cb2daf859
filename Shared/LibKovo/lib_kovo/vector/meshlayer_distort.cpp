#include "lib_kovo/vector/meshlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/document/kovodoc.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

constexpr float kEpsilon = 1e-6f;
constexpr float kHuge = 1e30f;
// More links than any sane chain of distortion layers: a cycle that misses the layer itself.
constexpr int32_t kMaxLinks = 1000;

// The matrix applied to (x, y, 0, 1) with perspective division, kept finite.
VD_Vector2 Project(const VD_Matrix& matrix, const VD_Vector2& point)
{
	float v[4] = {point.x, point.y, 0.0f, 1.0f};
	matrix.MultiplyVector4(v);
	const float factor = v[3] < kEpsilon ? 1e6f : 1.0f / v[3];
	return VD_Vector2(
	    std::clamp(v[0] * factor, -kHuge, kHuge), std::clamp(v[1] * factor, -kHuge, kHuge));
}

float Cross(const VD_Vector2& a, const VD_Vector2& b, const VD_Vector2& c)
{
	return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool SameSide(float first, float second)
{
	return (first > -kEpsilon && second > -kEpsilon) || (first < kEpsilon && second < kEpsilon);
}

// Points on an edge count as inside.
bool InsideTriangle(const VD_Vector2 t[3], const VD_Vector2& p)
{
	return SameSide(Cross(t[0], t[1], p), Cross(t[0], t[1], t[2]))
	    && SameSide(Cross(t[1], t[2], p), Cross(t[1], t[2], t[0]))
	    && SameSide(Cross(t[2], t[0], p), Cross(t[2], t[0], t[1]));
}

// p moved from the rest triangle to the current one by its barycentric coordinates; false when
// the rest triangle is degenerate or p lies outside it.
bool MapThroughTriangle(
    const VD_Vector2 rest[3], const VD_Vector2 current[3], const VD_Vector2& p, VD_Vector2& out)
{
	const float area = Cross(rest[0], rest[1], rest[2]);
	if (std::fabs(area) < kEpsilon || !InsideTriangle(rest, p))
		return false;
	const float u = Cross(p, rest[1], rest[2]) / area;
	const float v = Cross(rest[0], p, rest[2]) / area;
	const float w = 1.0f - u - v;
	out = VD_Vector2(u * current[0].x + v * current[1].x + w * current[2].x,
	    u * current[0].y + v * current[1].y + w * current[2].y);
	return true;
}

// Where a point in the warp mesh's space lands through one filled shape; false when the shape
// does not contain it.
bool MapThroughShape(const K_Mesh& mesh, K_Shape& shape, const VD_Vector2& p, VD_Vector2& out)
{
	if (!shape.fHasFill)
		return false;
	const int32_t count = shape.CountPoints();
	if (count == 3) {
		VD_Vector2 rest[3];
		VD_Vector2 current[3];
		for (int32_t i = 0; i < 3; i++) {
			const K_Point* point = mesh.Point(shape.GetPoint(i));
			if (point == nullptr)
				return false;
			rest[i] = point->fAnimPos.GetValue(0);
			current[i] = point->fPos;
		}
		return MapThroughTriangle(rest, current, p, out);
	}
	if (count != 4 || shape.CountEdges() != 4 || !shape.QuadTransformValid())
		return false;
	K_Point* corners[4];
	shape.GetQuadCorners(corners);
	VD_Vector2 rest[4];
	VD_Vector2 current[4];
	for (int32_t i = 0; i < 4; i++) {
		if (corners[i] == nullptr)
			return false;
		rest[i] = corners[i]->fAnimPos.GetValue(0);
		current[i] = corners[i]->fPos;
	}
	if (shape.QuadCornersShared()) {
		// A corner shared with another curve: four triangles around the centre keep the
		// neighbours' edges straight.
		VD_Vector2 restCentre(0.0f, 0.0f);
		VD_Vector2 currentCentre(0.0f, 0.0f);
		for (int32_t i = 0; i < 4; i++) {
			restCentre
			    = VD_Vector2(restCentre.x + rest[i].x / 4.0f, restCentre.y + rest[i].y / 4.0f);
			currentCentre = VD_Vector2(
			    currentCentre.x + current[i].x / 4.0f, currentCentre.y + current[i].y / 4.0f);
		}
		for (int32_t i = 0; i < 4; i++) {
			const int32_t j = (i + 1) % 4;
			const VD_Vector2 from[3] = {rest[i], rest[j], restCentre};
			const VD_Vector2 to[3] = {current[i], current[j], currentCentre};
			if (MapThroughTriangle(from, to, p, out))
				return true;
		}
		return false;
	}
	const VD_Vector2 first[3] = {rest[0], rest[1], rest[2]};
	const VD_Vector2 second[3] = {rest[0], rest[2], rest[3]};
	if (!InsideTriangle(first, p) && !InsideTriangle(second, p))
		return false;
	VD_Matrix transform;
	if (!shape.GetQuadTransform(transform))
		return false;
	float v[4] = {p.x, p.y, 1.0f, 1.0f};
	transform.MultiplyVector4(v);
	out = p;
	if (v[2] >= kEpsilon)
		out = VD_Vector2(v[0] / v[2], v[1] / v[2]);
	return true;
}

} // namespace

void MeshLayer::ApplyDistortion(MeshLayer* layer)
{
	if (layer == nullptr)
		return;
	KovoDoc* document = layer->Document();
	if (document == nullptr)
		return;
	const int32_t frame = document->CurFrame();
	KovoLayer* link = layer->GetDistortionMeshLayer();
	auto* distortion = link != nullptr && link->LayerType() == LT_VECTOR
	    ? dynamic_cast<MeshLayer*>(link)
	    : nullptr;
	if (distortion != nullptr && frame != 0) {
		KovoLayer* next = distortion;
		for (int32_t i = 0; next != nullptr && i < kMaxLinks; i++) {
			if (next == layer)
				return;
			next = next->GetDistortionMeshLayer();
		}
		distortion->AddDistortedLayer(layer);
		if (distortion->CurFrame() != distortion->DocToLayerFrame(frame))
			distortion->SetCurFrame(frame, false, false);

		VD_Matrix toMesh;
		layer->GetTransformRelativeTo(frame, toMesh, document, distortion);
		VD_Matrix meshToLayer;
		distortion->GetTransformRelativeTo(frame, meshToLayer, document, layer);
		VD_Matrix forward = meshToLayer;
		forward.Invert();
		forward.Multiply(toMesh);
		VD_Matrix back = forward;
		back.Invert();

		K_Mesh& points = *layer->Mesh();
		K_Mesh& warp = *distortion->Mesh();
		for (int32_t i = 0; i < points.CountPoints(); i++) {
			K_Point* point = points.Point(i);
			point->fUndistortedPos = point->fPos;
			const VD_Vector2 p = Project(forward, point->fPos);
			for (int32_t s = 0; s < warp.CountShapes(); s++) {
				VD_Vector2 moved;
				K_Shape* shape = warp.Shape(s);
				if (shape != nullptr && MapThroughShape(warp, *shape, p, moved)) {
					point->fPos = Project(back, moved);
					break;
				}
			}
		}
	}
	layer->SetDistortionApplied(true);
}

void MeshLayer::UpdateWarpMesh(bool force)
{
	KovoDoc* document = Document();
	if (document == nullptr || (document->CurFrame() != 0 && !force)
	    || (!fContinuousTriangulation && !fDistortionMesh)) {
		fWarpUpdateNeeded = false;
		return;
	}
	K_Mesh& mesh = *fMesh;
	if (!fWarpUpdateNeeded && mesh.CountPoints() == fTriangulatedPoints
	    && mesh.CountCurves() == fTriangulatedCurves && mesh.CountShapes() == fTriangulatedShapes)
		return;

	mesh.fContinuousTriangulation = fContinuousTriangulation;
	const int32_t frame = TotalTimingOffset() + document->CurFrame();
	for (int32_t i = 0; i < mesh.CountPoints(); i++) {
		K_Point* point = mesh.Point(i);
		point->SetCurvature(0.0f, frame);
		point->ResetControlHandles(frame);
		if (i >= fTriangulatedPoints)
			point->fWidth.SetValue(frame, 1.0f);
	}

	if (mesh.CountPoints() < 4 || fTriangulatedCurves < 0)
		fTriangulatedCurves = 0;
	if (fTriangulatedCurves < mesh.CountCurves()) {
		auto outline = std::make_unique<K_Shape>(frame);
		outline->fMyStyle.fFillCol.SetValue(frame, rgb_color {255, 255, 255, 255});
		const K_Shape* userEdges = mesh.UserEdgeShape();
		if (userEdges != nullptr) {
			outline->fMyStyle.fLineCol.SetValue(
			    frame, AnimColor::ToRGB(userEdges->fMyStyle.fLineCol.GetValue(frame)));
			outline->fMyStyle.fLineWidth = userEdges->fMyStyle.fLineWidth;
		} else {
			outline->fMyStyle.fLineCol.SetValue(frame, rgb_color {80, 80, 220, 255});
			outline->fMyStyle.fLineWidth = 1.0f / 240.0f;
		}
		outline->fHasOutline = true;
		outline->fHasFill = false;
		outline->fFillAllowed = false;
		for (int32_t c = fTriangulatedCurves; c < mesh.CountCurves(); c++) {
			const K_Curve* curve = mesh.Curve(c);
			for (int32_t s = 0; curve != nullptr && s < curve->CountSegments(); s++)
				outline->AddEdge(c, s, 0);
		}
		mesh.AddShape(std::move(outline));
	}

	if (mesh.CountPoints() >= 3 && fContinuousTriangulation)
		mesh.Triangulate();
	fTriangulatedPoints = mesh.CountPoints();
	fTriangulatedCurves = mesh.CountCurves();
	fTriangulatedShapes = mesh.CountShapes();
	if (mesh.CountPoints() >= 3)
		fWarpUpdateNeeded = false;
}
