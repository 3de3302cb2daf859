// The mesh operations of the drawing tools: moving selected points from their saved positions,
// visible points, the nearest point, shape placement and group selection.
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "lib_kovo/channels/animval.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_pointgroup.h"
#include "lib_kovo/geometry/k_shape.h"
#include "vd_lua/lua/vd_console.h"

namespace {

// Points at this squared distance or more are never the nearest.
constexpr float kNearBound = 1000000.0f;

} // namespace

void K_Mesh::TranslatePoints(const VD_Vector2& offset)
{
	for (std::unique_ptr<K_Point>& point : fPoints) {
		if (point->fSelected)
			point->fPos = VD_Vector2(point->fTempPos.x + offset.x, point->fTempPos.y + offset.y);
	}
	_Changed();
}

void K_Mesh::RotatePoints(float angle, const VD_Vector2& center)
{
	const float c = std::cos(angle);
	const float s = std::sin(angle);
	for (std::unique_ptr<K_Point>& point : fPoints) {
		if (!point->fSelected)
			continue;
		const float dx = point->fTempPos.x - center.x;
		const float dy = point->fTempPos.y - center.y;
		point->fPos = VD_Vector2(dx * c - dy * s + center.x, dx * s + dy * c + center.y);
	}
	_Changed();
}

void K_Mesh::TransformPoints(
    const VD_Vector2& offset, float sx, float sy, float angle, const VD_Vector2& center)
{
	const float c = std::cos(angle);
	const float s = std::sin(angle);
	for (std::unique_ptr<K_Point>& point : fPoints) {
		if (!point->fSelected)
			continue;
		const float u = (point->fTempPos.x - center.x) * sx;
		const float v = (point->fTempPos.y - center.y) * sy;
		point->fPos = VD_Vector2(
		    u * c - v * s + center.x + offset.x, v * c + u * s + center.y + offset.y);
	}
	_Changed();
}

void K_Mesh::PrepFixedHandles()
{
	for (std::unique_ptr<K_Curve>& curve : fCurves) {
		for (int32_t q = 0; q < curve->CountPoints(); q++) {
			for (bool before : {true, false}) {
				const VD_Vector2 handle = curve->GetControlHandle(q, before);
				curve->Weight(q, before)->SetHandleStore(handle.x);
				curve->Offset(q, before)->SetHandleStore(handle.y);
			}
		}
	}
}

int32_t K_Mesh::CountVisiblePoints() const
{
	int32_t count = 0;
	for (const std::unique_ptr<K_Point>& point : fPoints) {
		if (!point->fHidden)
			count++;
	}
	return count;
}

K_Point* K_Mesh::VisiblePoint(int32_t index) const
{
	if (index < 0)
		return nullptr;
	for (const std::unique_ptr<K_Point>& point : fPoints) {
		if (point->fHidden)
			continue;
		if (index == 0)
			return point.get();
		index--;
	}
	return nullptr;
}

int32_t K_Mesh::ClosestPoint(
    const VD_Vector2& position, int32_t skip, int32_t last, bool endsOnly) const
{
	int32_t end = CountPoints();
	if (last >= 0 && last + 1 <= end)
		end = last + 1;
	int32_t closest = -1;
	float bound = kNearBound;
	for (int32_t i = 0; i < end; i++) {
		const K_Point* point = fPoints[i].get();
		if (i == skip || point->fHidden || (endsOnly && !point->IsEndpoint()))
			continue;
		const float dx = point->fPos.x - position.x;
		const float dy = point->fPos.y - position.y;
		const float distance = dx * dx + dy * dy;
		if (distance < bound) {
			bound = distance;
			closest = i;
		}
	}
	return closest;
}

void K_Mesh::SelectGroup(const char* name)
{
	if (name == nullptr)
		return;
	for (const std::unique_ptr<K_PointGroup>& group : fGroups) {
		if (std::strcmp(group->Name(), name) != 0)
			continue;
		for (int32_t i = 0; i < group->CountPoints(); i++) {
			const int32_t index = group->PointIDAt(i);
			if (index >= 0 && index < CountPoints())
				fPoints[index]->fSelected = true;
		}
		return;
	}
}

int32_t K_Mesh::GroupIndex(const K_PointGroup* group) const
{
	for (int32_t i = 0; i < CountGroups(); i++) {
		if (fGroups[i].get() == group)
			return i;
	}
	return -1;
}

namespace {

// Takes the shape at index out and puts it back at place (counted after the removal); a place
// one past the end leaves the list as it was.
void MoveShape(std::vector<std::unique_ptr<K_Shape>>& shapes, int32_t index, int32_t place)
{
	if (place > static_cast<int32_t>(shapes.size()) - 1)
		return;
	std::unique_ptr<K_Shape> shape = std::move(shapes[index]);
	shapes.erase(shapes.begin() + index);
	shapes.insert(shapes.begin() + place, std::move(shape));
}

} // namespace

void K_Mesh::PlaceShapeAbove(int32_t index, int32_t target)
{
	const int32_t n = CountShapes();
	if (index < 0 || index >= n || target < 0 || target >= n) {
		ConsolePrintError("K_Mesh:PlaceShapeAbove - out of range");
		return;
	}
	const int32_t place = target > index ? target - 1 : target;
	MoveShape(fShapes, index, place + 1);
	fTriangles.clear();
	StoreShapeOrder();
}

void K_Mesh::PlaceShapeBehind(int32_t index, int32_t target)
{
	const int32_t n = CountShapes();
	if (index < 0 || index >= n || target < 0 || target >= n) {
		ConsolePrintError("K_Mesh:PlaceShapeBehind - out of range");
		return;
	}
	const int32_t place = target > index ? target - 1 : target;
	MoveShape(fShapes, index, place);
	fTriangles.clear();
	StoreShapeOrder();
}
