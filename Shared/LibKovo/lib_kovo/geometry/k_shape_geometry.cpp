// The read-only geometric queries of a shape: colour at a position, bounds, effect handles, the
// concavity test, point widths and the quad corners with their projective transform.

#include "lib_kovo/geometry/k_shape.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "vd_base/foundation/rgb_color.h"

namespace {

constexpr float kEmptyBoxMin = 1000000.0f;
constexpr float kEmptyBoxMax = -1000000.0f;

void _Extend(VD_Vector2& minimum, VD_Vector2& maximum, const VD_Vector2& point)
{
	minimum.x = std::fmin(minimum.x, point.x);
	minimum.y = std::fmin(minimum.y, point.y);
	maximum.x = std::fmax(maximum.x, point.x);
	maximum.y = std::fmax(maximum.y, point.y);
}

VD_Vector2 _Cubic(const VD_Vector2 p[4], float t)
{
	const float s = 1.0f - t;
	const float a = s * s * s;
	const float b = 3.0f * s * s * t;
	const float c = 3.0f * s * t * t;
	const float d = t * t * t;
	return VD_Vector2(a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x,
	    a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y);
}

void _ExtendBySamples(VD_Vector2& minimum, VD_Vector2& maximum, const VD_Vector2 p[4])
{
	// t accumulates in single precision, as the stored bounds were always computed.
	for (float t = 0.0f; t < 1.001f; t += 0.01f)
		_Extend(minimum, maximum, _Cubic(p, t));
}

uint8_t _ToByte(float value)
{
	const float scaled = std::round(value * 255.0f);
	return static_cast<uint8_t>(std::fmin(255.0f, std::fmax(0.0f, scaled)));
}

} // namespace

rgb_color K_Shape::_BaseColor() const
{
	if (fHasFill) {
		rgb_color color = fMyStyle.fFillCol.CurRGB();
		for (const K_Style* style : {fInheritedStyle, fInheritedStyle2}) {
			if (style != nullptr && style->fDefineFillCol && !fMyStyle.fDefineFillCol)
				color = style->fFillCol.CurRGB();
		}
		return color;
	}
	rgb_color color = fMyStyle.fLineCol.CurRGB();
	for (const K_Style* style : {fInheritedStyle, fInheritedStyle2}) {
		if (style != nullptr && style->fDefineLineCol && !fMyStyle.fDefineLineCol)
			color = style->fLineCol.CurRGB();
	}
	return color;
}

rgb_color K_Shape::ColorAtPoint(const VD_Vector2& position) const
{
	const rgb_color base = _BaseColor();
	if (fMesh == nullptr)
		return base;

	VD_Vector2 minimum(kEmptyBoxMin, kEmptyBoxMin);
	VD_Vector2 maximum(kEmptyBoxMax, kEmptyBoxMax);
	for (int32_t i = 0; i < CountEdges(); i++) {
		int32_t first = -1;
		int32_t second = -1;
		if (!_EdgeEnds(i, first, second))
			continue;
		_Extend(minimum, maximum, fMesh->Point(first)->fPos);
		_Extend(minimum, maximum, fMesh->Point(second)->fPos);
	}
	const float radius = 0.5f * ((maximum.x - minimum.x) + (maximum.y - minimum.y));

	double sum[4] = {0.0, 0.0, 0.0, 0.0};
	double total = 0.0;
	for (int32_t i = 0; i < CountEdges(); i++) {
		const K_Curve* curve = fMesh->Curve(fEdgeCurves[i]);
		if (curve == nullptr || curve->CountPoints() == 0)
			continue;
		rgb_color color = base;
		float weight = 0.0f;
		const VD_Vector2 nearest = curve->ColorAt(fEdgeSegments[i], position, base, color, weight);
		if (weight < 1e-6f)
			continue;
		const float distance = (position - nearest).Mag();
		// A shape whose points all coincide has no extent; any distance off it counts as far.
		const double u = radius > 0.0f ? distance / radius : (distance > 0.0f ? 1e6 : 0.0);
		const double w = weight / (100.0 * u * u * u * u + 0.001);
		sum[0] += w * color.r / 255.0;
		sum[1] += w * color.g / 255.0;
		sum[2] += w * color.b / 255.0;
		sum[3] += w * color.a / 255.0;
		total += w;
	}
	if (!(total > 0.0))
		return base;
	return rgb_color {_ToByte(static_cast<float>(sum[0] / total)),
	    _ToByte(static_cast<float>(sum[1] / total)), _ToByte(static_cast<float>(sum[2] / total)),
	    _ToByte(static_cast<float>(sum[3] / total))};
}

void K_Shape::ShapeBounds(VD_Vector2& minimum, VD_Vector2& maximum) const
{
	minimum = VD_Vector2(kEmptyBoxMin, kEmptyBoxMin);
	maximum = VD_Vector2(kEmptyBoxMax, kEmptyBoxMax);
	if (fMesh == nullptr)
		return;
	for (int32_t i = 0; i < CountEdges(); i++) {
		const K_Curve* curve = fMesh->Curve(fEdgeCurves[i]);
		if (curve == nullptr || curve->CountPoints() == 0)
			continue;
		VD_Vector2 points[4];
		curve->GetControlPoints(fEdgeSegments[i], points);
		_ExtendBySamples(minimum, maximum, points);
	}
}

void K_Shape::ShapeBounds(VD_Vector2& minimum, VD_Vector2& maximum, int32_t frame) const
{
	minimum = VD_Vector2(kEmptyBoxMin, kEmptyBoxMin);
	maximum = VD_Vector2(kEmptyBoxMax, kEmptyBoxMax);
	if (fMesh == nullptr)
		return;
	for (int32_t i = 0; i < CountEdges(); i++) {
		const K_Curve* curve = fMesh->Curve(fEdgeCurves[i]);
		if (curve == nullptr || curve->CountPoints() == 0)
			continue;
		VD_Vector2 points[4];
		curve->GetControlPoints(fEdgeSegments[i], points, frame);
		_ExtendBySamples(minimum, maximum, points);
	}
}

VD_Vector2 K_Shape::ShapeCenter() const
{
	VD_Vector2 minimum;
	VD_Vector2 maximum;
	ShapeBounds(minimum, maximum, 0);
	return VD_Vector2(0.5f * (minimum.x + maximum.x), 0.5f * (minimum.y + maximum.y));
}

void K_Shape::_ControlPointBox(VD_Vector2& minimum, VD_Vector2& maximum) const
{
	minimum = VD_Vector2(kEmptyBoxMin, kEmptyBoxMin);
	maximum = VD_Vector2(kEmptyBoxMax, kEmptyBoxMax);
	if (fMesh == nullptr)
		return;
	for (int32_t i = 0; i < CountEdges(); i++) {
		const K_Curve* curve = fMesh->Curve(fEdgeCurves[i]);
		if (curve == nullptr || curve->CountPoints() == 0)
			continue;
		VD_Vector2 points[4];
		curve->GetControlPoints(fEdgeSegments[i], points, 0);
		for (const VD_Vector2& point : points)
			_Extend(minimum, maximum, point);
	}
}

VD_Vector2 K_Shape::EffectHandle1() const
{
	VD_Vector2 minimum;
	VD_Vector2 maximum;
	_ControlPointBox(minimum, maximum);
	const VD_Vector2 center(0.5f * (minimum.x + maximum.x), 0.5f * (minimum.y + maximum.y));
	return center + fEffectOffset.CurValue();
}

VD_Vector2 K_Shape::EffectHandle2() const
{
	VD_Vector2 minimum;
	VD_Vector2 maximum;
	_ControlPointBox(minimum, maximum);
	const VD_Vector2 center(0.5f * (minimum.x + maximum.x), 0.5f * (minimum.y + maximum.y));
	const float width = maximum.x - minimum.x;
	const float height = maximum.y - minimum.y;
	float size = 0.001f;
	if (height > width && height > 1e-6f)
		size = height;
	else if (width > 1e-6f)
		size = width;
	const float length = size * fEffectScale.CurValue() * 0.5f;
	const float angle = fEffectRotation.CurValue();
	return center + fEffectOffset.CurValue()
	    + VD_Vector2(-length * std::sin(angle), length * std::cos(angle));
}

bool K_Shape::IsConcave() const
{
	if (!fSingleCurve || fMesh == nullptr)
		return false;
	bool havePrevious = false;
	bool haveStep = false;
	int sign = 0;
	VD_Vector2 previous;
	VD_Vector2 previousStep;
	for (int32_t i = 0; i < CountEdges(); i++) {
		const K_Curve* curve = fMesh->Curve(fEdgeCurves[i]);
		if (curve == nullptr || curve->CountPoints() == 0)
			continue;
		VD_Vector2 points[4];
		curve->GetControlPoints(fEdgeSegments[i], points);
		for (int k = havePrevious ? 1 : 0; k < 4; k++) {
			if (!havePrevious) {
				previous = points[k];
				havePrevious = true;
				continue;
			}
			const VD_Vector2 step = points[k] - previous;
			previous = points[k];
			// A handle on its point adds no direction; taking it as the previous step would
			// hide every turn of a polygon with sharp corners.
			if (step.x == 0.0f && step.y == 0.0f)
				continue;
			if (haveStep) {
				const float cross = step.x * previousStep.y - step.y * previousStep.x;
				if (cross != 0.0f) {
					const int turn = cross > 0.0f ? 1 : -1;
					if (sign == 0)
						sign = turn;
					else if (turn != sign)
						return true;
				}
			}
			previousStep = step;
			haveStep = true;
		}
	}
	return false;
}

float K_Shape::AveragePointWidth()
{
	const int32_t count = CountPoints();
	if (count == 0)
		return 1.0f;
	double sum = 0.0;
	int32_t used = 0;
	for (int32_t i = 0; i < count; i++) {
		const K_Point* point = fMesh->Point(fPointList[i]);
		if (point == nullptr)
			continue;
		sum += point->fWidth.CurValue();
		used++;
	}
	return used > 0 ? static_cast<float>(sum / used) : 1.0f;
}

bool K_Shape::HasVariableWidth()
{
	const int32_t count = CountPoints();
	if (count == 0)
		return false;
	const float first = fMesh->Point(fPointList[0])->fWidth.CurValue();
	for (int32_t i = 1; i < count; i++) {
		if (std::fabs(fMesh->Point(fPointList[i])->fWidth.CurValue() - first) >= 0.001f)
			return true;
	}
	return false;
}

bool K_Shape::IsQuad()
{
	return fHasFill && CountEdges() == 4 && CountPoints() == 4;
}

void K_Shape::GetQuadCorners(K_Point* corners[4]) const
{
	for (int i = 0; i < 4; i++)
		corners[i] = nullptr;
	if (fMesh == nullptr || CountEdges() != 4)
		return;

	bool oneCurve = true;
	for (int32_t i = 1; i < 4; i++)
		oneCurve = oneCurve && fEdgeCurves[i] == fEdgeCurves[0];
	if (oneCurve) {
		for (int i = 0; i < 4 && i < static_cast<int>(fPointList.size()); i++)
			corners[i] = fMesh->Point(fPointList[i]);
		return;
	}

	int32_t ids[4] = {-1, -1, -1, -1};
	int32_t walk = -1;
	if (!_EdgeEnds(0, ids[0], walk))
		return;
	auto isCorner = [&](int32_t id, bool allowFirst) {
		for (int k = allowFirst ? 1 : 0; k < 4; k++) {
			if (ids[k] == id)
				return true;
		}
		return false;
	};
	for (int k = 1; k < 4; k++) {
		ids[k] = walk;
		int32_t next = -1;
		for (int32_t e = 0; e < 4 && next < 0; e++) {
			int32_t first = -1;
			int32_t second = -1;
			if (!_EdgeEnds(e, first, second))
				continue;
			int32_t other = -1;
			if (first == walk)
				other = second;
			else if (second == walk)
				other = first;
			if (other >= 0 && !isCorner(other, k == 3))
				next = other;
		}
		if (next < 0) {
			ids[k] = -1;
			continue;
		}
		walk = next;
	}
	for (int k = 0; k < 4; k++)
		corners[k] = ids[k] >= 0 ? fMesh->Point(ids[k]) : nullptr;
}

void K_Shape::RecordQuadCorners()
{
	if (!IsQuad()) {
		fQuadCornersShared = false;
		fQuadTransformValid = false;
		if (fMesh != nullptr && CountPoints() == 3 && CountEdges() == 3) {
			for (int32_t id : fPointList) {
				if (fMesh->Point(id)->CountCurves() > 1)
					fQuadCornersShared = true;
			}
		}
		return;
	}

	K_Point* corners[4];
	GetQuadCorners(corners);
	fQuadCornersShared = false;
	fQuadTransformValid = false;
	fQuadTransform.Identity();
	VD_Vector2 rest[4];
	VD_Vector2 current[4];
	for (int k = 0; k < 4; k++) {
		if (corners[k] == nullptr)
			return;
		if (corners[k]->CountCurves() > 1)
			fQuadCornersShared = true;
		rest[k] = corners[k]->fAnimPos.GetValue(0);
		current[k] = corners[k]->fPos;
	}
	fQuadTransform = VD_Matrix::QuadToQuadMatrix(rest, current);
	const float* m = fQuadTransform.fM;
	fQuadTransformValid = true;
	for (const VD_Vector2& corner : rest) {
		// The projective divisor: the third output component for (x, y, 1, 1).
		const float divisor = corner.x * m[2] + corner.y * m[6] + m[10] + m[14];
		if (!(divisor >= 1e-6f))
			fQuadTransformValid = false;
	}
}

bool K_Shape::GetQuadTransform(VD_Matrix& transform) const
{
	if (!fQuadTransformValid)
		return false;
	transform = fQuadTransform;
	return true;
}
