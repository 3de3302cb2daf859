// A vector layer holding one filled, closed polygon, for the benchmarks' physics scenes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_vector2.h"

inline MeshLayer* AddPolygonLayer(
    GroupLayer& group, const std::vector<VD_Vector2>& corners, bool still)
{
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* layer = owned.get();
	group.AddLayer(std::move(owned), false);
	layer->PhysicsOptions().fStaticBody = still;
	K_Mesh& mesh = *layer->Mesh();
	auto curve = std::make_unique<K_Curve>(0);
	for (const VD_Vector2& corner : corners) {
		auto point = std::make_unique<K_Point>(0);
		point->SetPos(corner, 0);
		point->fPos = corner;
		mesh.AddPointObject(std::move(point));
		curve->AppendPoint(mesh.CountPoints() - 1, 0, 0.0f);
	}
	curve->fClosed = true;
	mesh.AddCurve(std::move(curve));
	mesh.RelinkPointsToCurves();
	K_Shape* shape = mesh.AddShape(std::make_unique<K_Shape>(0));
	for (int32_t s = 0; s < int32_t(corners.size()); s++)
		shape->AddEdge(mesh.CountCurves() - 1, s);
	shape->fHasFill = true;
	return layer;
}
