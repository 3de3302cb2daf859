// A curve's selection as the drawing tools see it, and the sampled search for the point of a
// segment nearest to a target.
#include "lib_kovo/geometry/k_curve.h"

#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"

namespace {

// The mesh point stored at a position (0 .. count-1); null when the curve has no mesh or the
// stored index lies outside the mesh.
K_Point* PointAtPosition(const K_Curve& curve, int32_t position)
{
	K_Mesh* mesh = curve.Mesh();
	const int32_t index = curve.PointIndex(position);
	if (mesh == nullptr || index < 0 || index >= mesh->CountPoints())
		return nullptr;
	return mesh->Point(index);
}

// Beyond this squared distance no sample counts as near.
constexpr float kFarSquared = 1000000.0f;

} // namespace

bool K_Curve::IsSelected() const
{
	for (int32_t q = 0; q < CountPoints(); q++) {
		const K_Point* point = PointAtPosition(*this, q);
		if (point == nullptr || !point->fSelected)
			return false;
	}
	return true;
}

bool K_Curve::IsPartiallySelected() const
{
	for (int32_t q = 0; q < CountPoints(); q++) {
		const K_Point* point = PointAtPosition(*this, q);
		if (point != nullptr && point->fSelected)
			return true;
	}
	return false;
}

void K_Curve::SelectCurvePoints()
{
	for (int32_t q = 0; q < CountPoints(); q++) {
		if (K_Point* point = PointAtPosition(*this, q); point != nullptr)
			point->fSelected = true;
	}
}

void K_Curve::DeselectCurvePoints()
{
	for (int32_t q = 0; q < CountPoints(); q++) {
		if (K_Point* point = PointAtPosition(*this, q); point != nullptr)
			point->fSelected = false;
	}
}

bool K_Curve::IsSegmentSelected(int32_t segment) const
{
	const int32_t count = CountPoints();
	// No modulo by an empty curve's count; a segment outside the curve is not selected.
	if (segment < 0 || segment >= count)
		return false;
	const K_Point* first = PointAtPosition(*this, segment);
	const K_Point* second = PointAtPosition(*this, (segment + 1) % count);
	return first != nullptr && second != nullptr && first->fSelected && second->fSelected;
}

bool K_Curve::IsPointOnSegment(int32_t pointIndex, int32_t segment) const
{
	const int32_t count = CountPoints();
	if (segment < 0 || segment >= count)
		return false;
	if (PointIndex(segment) == pointIndex)
		return true;
	const int32_t next = (segment + 1) % count;
	return (next != 0 || fClosed) && PointIndex(next) == pointIndex;
}

VD_Vector2 K_Curve::ClosestPointOnSegment(
    int32_t segment, const VD_Vector2& target, bool option, bool fine) const
{
	VD_Vector2 best(0.0f, 0.0f);
	if (segment < 0 || segment >= CountPoints())
		return best;
	VD_Vector2 p[4];
	GetControlPoints(segment, p, option, true);
	const float step = fine ? 0.001f : 0.01f;
	float bestDistance = kFarSquared;
	// Single precision throughout: t accumulates, giving 101 (fine: 1001) samples.
	for (float t = 0.0f; t < 1.00001f; t += step) {
		const float u = 1.0f - t;
		const float a = u * u * u;
		const float b = 3.0f * t * u * u;
		const float c = 3.0f * t * t * u;
		const float d = t * t * t;
		const VD_Vector2 sample(a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x,
		    a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y);
		const float dx = sample.x - target.x;
		const float dy = sample.y - target.y;
		const float distance = dx * dx + dy * dy;
		if (distance < bestDistance) {
			best = sample;
			bestDistance = distance;
		}
	}
	return best;
}
