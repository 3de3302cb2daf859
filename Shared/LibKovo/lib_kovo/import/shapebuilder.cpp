#include "lib_kovo/import/shapebuilder.h"

#include <cmath>
#include <memory>

#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "vd_base/foundation/rgb_color.h"

namespace {

constexpr float kTiny = 0.000001f;
constexpr float kDefaultCornerThreshold = 0.999f;
constexpr float kContourCurvature = 0.3f;
// Room for the first segments of a contour before the buffer grows.
constexpr size_t kInitialHandles = 128;

// The unit vector of v; (0, 1) for a vector too short to have a direction.
VD_Vector2 UnitOf(const VD_Vector2& v)
{
	const float length = v.Mag();
	if (!(length >= kTiny))
		return VD_Vector2(0.0f, 1.0f);
	return v / length;
}

} // namespace

ShapeBuilder::ShapeBuilder(K_Mesh* mesh, int32_t frame, float scale)
    : fMesh(mesh)
    , fFrame(frame)
    , fScale(scale > kSmallestScale ? scale : 1.0f / 4096.0f)
{
	fHandles.reserve(kInitialHandles);
}

ShapeBuilder::~ShapeBuilder() = default;

VD_Vector2 ShapeBuilder::_Map(const VD_Vector2& point) const
{
	return VD_Vector2(point.x * fScale + fOffset.x, point.y * fScale + fOffset.y);
}

void ShapeBuilder::_RecordSegment(
    const VD_Vector2& p1, const VD_Vector2& p2, const VD_Vector2& p3, bool append)
{
	if (!append)
		fHandles.clear();
	fCurrent = p3;
	const VD_Vector2 end = _Map(p3);
	fHandles.push_back(_Map(p1));
	fHandles.push_back(_Map(p2));
	fHandles.push_back(end);
	if (!append) {
		fMesh->AddLonePoint(end, fFrame);
		return;
	}
	fMesh->AppendPoint(end, fFrame);
}

void ShapeBuilder::_AppendPlain(const VD_Vector2& point, bool corner)
{
	fCurrent = point;
	fMesh->AppendPoint(_Map(point), fFrame);
	if (!corner)
		return;
	const int32_t count = fMesh->CountPoints();
	if (count < 2)
		return;
	int32_t position = -1;
	K_Point* before = fMesh->Point(count - 2);
	if (before == nullptr || before->CountCurves() == 0)
		return;
	if (K_Curve* curve = before->Curve(0, position); curve != nullptr)
		curve->SetCurvature(position, 0.0f, fFrame);
}

void ShapeBuilder::MoveTo(const VD_Vector2& point)
{
	CloseContour(-1.0f);
	fFirstSegment = true;
	fFirstPoint = fMesh->CountPoints();
	if (fFirstCurve < 0)
		fFirstCurve = fMesh->CountCurves();
	fContourStart = point;
	_RecordSegment(point, point, point, false);
}

void ShapeBuilder::LineTo(const VD_Vector2& point, bool plain)
{
	const VD_Vector2 d = point - fCurrent;
	const float length = d.Mag();
	if (!fFirstSegment && length < kTiny)
		return;
	const VD_Vector2 u = length < kTiny ? VD_Vector2(0.0f, 1.0f) : d / length;
	if (fFirstSegment) {
		fStartDirection = UnitOf(point - fContourStart);
		fFirstSegment = false;
	}
	fEndDirection = u;
	if (plain) {
		_AppendPlain(point, false);
		return;
	}
	const VD_Vector2 from = fCurrent;
	_RecordSegment(from * 0.66666f + point * 0.33333f, from * 0.33333f + point * 0.66666f, point,
	    true);
}

void ShapeBuilder::CubicTo(const VD_Vector2& control1, const VD_Vector2& control2,
    const VD_Vector2& end, uint8_t flags)
{
	bool corner = false;
	if (fFirstSegment) {
		fStartDirection = UnitOf(control1 - fContourStart);
		fFirstSegment = false;
	} else {
		corner = UnitOf(control1 - fCurrent).Dot(fEndDirection) < kDefaultCornerThreshold;
	}
	fEndDirection = UnitOf(end - control2);
	if ((flags & kExactCubic) != 0) {
		_RecordSegment(control1, control2, end, true);
		return;
	}
	const VD_Vector2 from = fCurrent;
	_AppendPlain((from + control1 * 2.0f + control2) / 4.0f, corner);
	_AppendPlain((control1 + control2 * 2.0f + end) / 4.0f, false);
	_AppendPlain(end, false);
}

void ShapeBuilder::QuadTo(const VD_Vector2& control, const VD_Vector2& end)
{
	const VD_Vector2 from = fCurrent;
	CubicTo(from + (control - from) * 0.6666667f, end + (control - end) * 0.6666667f, end,
	    kExactCubic);
}

int32_t ShapeBuilder::CloseContour(float threshold)
{
	if (fFirstPoint < 0 || fMesh->CountPoints() == 0)
		return -1;
	if (fFirstPoint >= fMesh->CountPoints()) {
		fFirstPoint = -1;
		return -1;
	}
	if ((fCurrent - fContourStart).Mag() > kTiny)
		LineTo(fContourStart, false);
	const int32_t last = fMesh->CountPoints() - 1;
	if (last != fFirstPoint && fMesh->WeldPoints(last, fFirstPoint, fFrame)) {
		int32_t position = -1;
		K_Point* first = fMesh->Point(fFirstPoint);
		K_Curve* curve = first != nullptr && first->CountCurves() > 0
		    ? first->Curve(0, position)
		    : nullptr;
		if (curve != nullptr) {
			curve->fClosed = true;
			const float limit = threshold < 0.0f ? kDefaultCornerThreshold : threshold;
			if (fStartDirection.Dot(fEndDirection) < limit)
				curve->SetCurvature(position, 0.0f, fFrame);
		}
	}
	_ApplyHandles();
	fFirstPoint = -1;
	return fMesh->CountCurves() - 1;
}

int32_t ShapeBuilder::EndOpenContour()
{
	if (fFirstPoint < 0 || fMesh->CountPoints() == 0)
		return -1;
	if (fFirstPoint >= fMesh->CountPoints()) {
		fFirstPoint = -1;
		return -1;
	}
	_ApplyHandles();
	fFirstPoint = -1;
	return fMesh->CountCurves() - 1;
}

void ShapeBuilder::_ApplyHandles()
{
	if (fMesh->CountCurves() == 0 || fHandles.empty())
		return;
	K_Curve* curve = fMesh->Curve(fMesh->CountCurves() - 1);
	const int32_t count = curve->CountPoints();
	const int32_t n = static_cast<int32_t>(fHandles.size());
	if (count <= 0 || (curve->fClosed ? n < 3 * count : n < 3 * count - 3))
		return;
	for (int32_t i = 0; i < count; i++) {
		curve->Curvature(i)->SetCurFrame(fFrame);
		for (bool before : {true, false}) {
			curve->Weight(i, before)->SetCurFrame(fFrame);
			curve->Offset(i, before)->SetCurFrame(fFrame);
		}
		curve->SetCurvature(i, kContourCurvature, fFrame);
		if (i > 0)
			curve->SetControlHandle(i, fHandles[3 * i + 1], fFrame, true, false);
		else if (curve->fClosed)
			curve->SetControlHandle(i, fHandles[n - 2], fFrame, true, false);
		if (i < count - 1)
			curve->SetControlHandle(i, fHandles[3 * i + 3], fFrame, false, false);
		else if (curve->fClosed)
			curve->SetControlHandle(i, fHandles[n - 3], fFrame, false, false);
	}
}

int32_t ShapeBuilder::MakeShape(int32_t firstCurve, int32_t lastCurve, bool fill, bool outline,
    const rgb_color& fillColor, const rgb_color& lineColor, float lineWidthPixels)
{
	auto shape = std::make_unique<K_Shape>(fFrame);
	shape->fMyStyle.fFillCol.SetValue(fFrame, fillColor);
	shape->fMyStyle.fLineCol.SetValue(fFrame, lineColor);
	shape->fMyStyle.fLineWidth
	    = fDocumentHeight > 0 ? lineWidthPixels / static_cast<float>(fDocumentHeight) : 0.0f;
	shape->fHasFill = fill;
	shape->fHasOutline = outline;
	const int32_t from = firstCurve < 0 ? 0 : firstCurve;
	const int32_t to = lastCurve < fMesh->CountCurves() ? lastCurve : fMesh->CountCurves() - 1;
	for (int32_t c = from; c <= to; c++) {
		K_Curve* curve = fMesh->Curve(c);
		if (fill && curve->CountPoints() <= 1)
			continue;
		for (int32_t s = 0; s < curve->CountSegments(); s++) {
			const K_Point* start = curve->Point(s);
			shape->AddEdge(c, s, start != nullptr && start->fCurveEnd ? K_Shape::kEdgeOpenEnd : 0);
		}
	}
	if (shape->CountEdges() == 0)
		return -1;
	fMesh->AddShape(std::move(shape));
	return fMesh->CountShapes() - 1;
}

void ShapeBuilder::RefreshMesh(K_Mesh& mesh)
{
	mesh.RelinkPointsToCurves();
	for (int32_t i = 0; i < mesh.CountShapes(); i++) {
		K_Shape* shape = mesh.Shape(i);
		if (shape->IsOrderPending())
			shape->OrderEdges();
	}
	mesh.TidyCurves();
}
