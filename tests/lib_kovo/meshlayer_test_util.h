#pragma once

#include <memory>
#include <vector>

#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "vd_base/foundation/vd_vector2.h"

// A point keyed at frame 0, at its position.
inline int32_t AddMeshPoint(K_Mesh& mesh, float x, float y)
{
	auto point = std::make_unique<K_Point>(0);
	point->SetPos(VD_Vector2(x, y), 0);
	point->fPos = VD_Vector2(x, y);
	point->fTempPos = point->fPos;
	mesh.AddPointObject(std::move(point));
	return mesh.CountPoints() - 1;
}

// Points at the corners joined by one sharp-cornered curve; returns the curve's index.
inline int32_t AddMeshPolygon(K_Mesh& mesh, const std::vector<VD_Vector2>& corners, bool closed)
{
	auto curve = std::make_unique<K_Curve>(0);
	for (const VD_Vector2& corner : corners)
		curve->AppendPoint(AddMeshPoint(mesh, corner.x, corner.y), 0, 0.0f);
	curve->fClosed = closed;
	mesh.AddCurve(std::move(curve));
	mesh.RelinkPointsToCurves();
	return mesh.CountCurves() - 1;
}

// A shape over every segment of the curve.
inline K_Shape* AddMeshShape(K_Mesh& mesh, int32_t curveIndex, bool filled)
{
	auto shape = std::make_unique<K_Shape>(0);
	for (int32_t s = 0; s < mesh.Curve(curveIndex)->CountSegments(); s++)
		shape->AddEdge(curveIndex, s, 0);
	shape->fHasFill = filled;
	shape->fHasOutline = !filled;
	return mesh.AddShape(std::move(shape));
}
