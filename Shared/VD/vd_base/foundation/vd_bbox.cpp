#include "vd_base/foundation/vd_bbox.h"

#include <algorithm>

#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

constexpr float kEmptyCorner = 1000000.0f;

} // namespace

VD_BBox::VD_BBox()
{
	Clear();
}

void VD_BBox::Clear()
{
	fEmpty = true;
	fMin.Set(kEmptyCorner, kEmptyCorner, kEmptyCorner);
	fMax.Set(-kEmptyCorner, -kEmptyCorner, -kEmptyCorner);
}

void VD_BBox::AccumulatePoint(const VD_Vector3& point)
{
	fMin.x = std::min(fMin.x, point.x);
	fMin.y = std::min(fMin.y, point.y);
	fMin.z = std::min(fMin.z, point.z);
	fMax.x = std::max(fMax.x, point.x);
	fMax.y = std::max(fMax.y, point.y);
	fMax.z = std::max(fMax.z, point.z);
	fEmpty = false;
}

void VD_BBox::AccumulatePoint(const VD_Vector2& point)
{
	fMin.x = std::min(fMin.x, point.x);
	fMin.y = std::min(fMin.y, point.y);
	fMax.x = std::max(fMax.x, point.x);
	fMax.y = std::max(fMax.y, point.y);
	fEmpty = false;
}

void VD_BBox::AccumulateBBox(const VD_BBox& other)
{
	const VD_Vector3 otherMin = other.fMin;
	const VD_Vector3 otherMax = other.fMax;
	AccumulatePoint(otherMin);
	AccumulatePoint(otherMax);
}

void VD_BBox::Normalize()
{
	const VD_Vector3 a = fMin;
	const VD_Vector3 b = fMax;
	Clear();
	AccumulatePoint(a);
	AccumulatePoint(b);
}

bool VD_BBox::Contains(const VD_Vector3& point) const
{
	return fMin.x <= point.x && point.x <= fMax.x && fMin.y <= point.y && point.y <= fMax.y
	    && fMin.z <= point.z && point.z <= fMax.z;
}

bool VD_BBox::Contains(const VD_Vector2& point) const
{
	return fMin.x <= point.x && point.x <= fMax.x && fMin.y <= point.y && point.y <= fMax.y;
}

float VD_BBox::MaxDimension() const
{
	const float dx = fMax.x - fMin.x;
	const float dy = fMax.y - fMin.y;
	const float dz = fMax.z - fMin.z;
	if (dx > dy && dx > dz)
		return dx;
	if (dy > dx && dy > dz)
		return dy;
	return dz;
}

float VD_BBox::MinDimension() const
{
	const float dx = fMax.x - fMin.x;
	const float dy = fMax.y - fMin.y;
	const float dz = fMax.z - fMin.z;
	if (dx < dy && dx < dz)
		return dx;
	if (dy < dx && dy < dz)
		return dy;
	return dz;
}

float VD_BBox::MaxDimension2D() const
{
	return std::max(fMax.x - fMin.x, fMax.y - fMin.y);
}

float VD_BBox::MinDimension2D() const
{
	return std::min(fMax.x - fMin.x, fMax.y - fMin.y);
}

int VD_BBox::MaxAxis() const
{
	const float dx = fMax.x - fMin.x;
	const float dy = fMax.y - fMin.y;
	const float dz = fMax.z - fMin.z;
	if (dx > dy && dx > dz)
		return 0;
	if (dy > dx && dy > dz)
		return 1;
	return 2;
}

VD_Vector3 VD_BBox::Center() const
{
	return (fMin + fMax) * 0.5f;
}

VD_Vector2 VD_BBox::Center2D() const
{
	return VD_Vector2((fMin.x + fMax.x) * 0.5f, (fMin.y + fMax.y) * 0.5f);
}

void VD_BBox::TransformBy(const VD_Matrix& matrix)
{
	Normalize();
	const VD_Vector3 lo = fMin;
	const VD_Vector3 hi = fMax;
	Clear();
	for (int corner = 0; corner < 8; corner++) {
		VD_Vector3 p(
		    (corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z);
		matrix.Transform(p);
		AccumulatePoint(p);
	}
}
