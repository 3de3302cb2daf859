#include "benchshapes.h"

#include <cmath>
#include <memory>
#include <utility>

#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/vector/meshlayer.h"

namespace benchshapes {

K_Shape* AddRing(K_Mesh& mesh, const Ring& ring)
{
	auto curve = std::make_unique<K_Curve>(0);
	for (int32_t i = 0; i < ring.points; i++) {
		const float angle = 6.2831855f * float(i) / float(ring.points);
		const float r
		    = ring.radius * (1.0f + ring.wobble * std::sin(ring.waves * angle + ring.phase));
		const VD_Vector2 at(ring.cx + r * std::cos(angle), ring.cy + r * std::sin(angle));
		auto point = std::make_unique<K_Point>(0);
		point->SetPos(at, 0);
		point->fPos = at;
		mesh.AddPointObject(std::move(point));
		curve->AppendPoint(mesh.CountPoints() - 1, 0, 0.3f);
	}
	curve->fClosed = true;
	mesh.AddCurve(std::move(curve));
	K_Shape* shape = mesh.AddShape(std::make_unique<K_Shape>(0));
	for (int32_t s = 0; s < ring.points; s++)
		shape->AddEdge(mesh.CountCurves() - 1, s);
	shape->fHasFill = true;
	if (ring.outline)
		shape->fHasOutline = true;
	if (ring.lineWidth)
		shape->fMyStyle.fLineWidth = *ring.lineWidth;
	if (ring.fillColor) {
		shape->fMyStyle.fFillCol.SetValue(0, *ring.fillColor);
		shape->fMyStyle.fFillCol.SetCurValue(AnimColor::FromRGB(*ring.fillColor));
	}
	if (ring.lineColor)
		shape->fMyStyle.fLineCol.SetCurValue(AnimColor::FromRGB(*ring.lineColor));
	return shape;
}

void AddRingGrid(K_Mesh& mesh, const RingGrid& grid)
{
	const float columnSteps = float(grid.columns > 1 ? grid.columns - 1 : 1);
	const float rowSteps = float(grid.rows > 1 ? grid.rows - 1 : 1);
	for (int32_t i = 0; i < grid.count; i++) {
		Ring ring = grid.ring;
		ring.cx = -grid.halfWidth + 2.0f * grid.halfWidth * float(i % grid.columns) / columnSteps;
		ring.cy = -grid.halfHeight + 2.0f * grid.halfHeight * float(i / grid.columns) / rowSteps;
		ring.phase = float(i);
		if (grid.fill != nullptr)
			ring.fillColor = grid.fill(i);
		if (grid.line != nullptr)
			ring.lineColor = grid.line(i);
		AddRing(mesh, ring);
	}
	mesh.RelinkPointsToCurves();
}

rgb_color BlueToRed(int32_t index)
{
	return rgb_color {uint8_t(40 + index % 200), 120, uint8_t(200 - index % 150), 255};
}

rgb_color Black(int32_t)
{
	return rgb_color {0, 0, 0, 255};
}

MeshLayer* AddMeshLayer(KovoDoc& document)
{
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* layer = owned.get();
	document.AddLayer(std::move(owned));
	return layer;
}

void AddWavyOutlinedRings(K_Mesh& mesh, int32_t count, int32_t pointsPerShape)
{
	RingGrid grid(count, 20, 10, Ring::Wavy(0.06f, pointsPerShape, 0.15f, 5.0f));
	grid.ring.lineWidth = 0.004f;
	grid.fill = &BlueToRed;
	grid.line = &Black;
	AddRingGrid(mesh, grid);
}

} // namespace benchshapes
