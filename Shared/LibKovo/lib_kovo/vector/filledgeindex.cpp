// One pass over the filled shapes' edges fills a flat table with a slot per curve segment
// (curves laid end to end); a question is then one look-up. Edges naming a curve or segment
// the mesh does not have get no slot: questions about them take the plain search.

#include "lib_kovo/vector/filledgeindex.h"

#include <algorithm>
#include <climits>

#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_shape.h"

namespace {

constexpr int32_t kNone = INT32_MAX;

} // namespace

bool SharedWithEarlierFillScan(const K_Mesh& mesh, int32_t item, int32_t curveID, int32_t segment)
{
	for (int32_t i = 0; i < item && i < mesh.CountShapes(); i++) {
		const K_Shape* other = mesh.Shape(i);
		if (other == nullptr || !other->fHasFill)
			continue;
		if (other->ContainsEdge(curveID, segment))
			return true;
	}
	return false;
}

void FillEdgeIndex::Build(const K_Mesh& mesh)
{
	const int32_t curves = mesh.CountCurves();
	fCurveStart.assign(size_t(curves) + 1, 0);
	int64_t slots = 0;
	for (int32_t c = 0; c < curves; c++) {
		fCurveStart[size_t(c)] = int32_t(slots);
		const K_Curve* curve = mesh.Curve(c);
		// A closed curve's last segment ends at its first point: one segment per point.
		slots += curve != nullptr ? std::max(curve->CountPoints(), 0) : 0;
		slots = std::min<int64_t>(slots, INT32_MAX - 1);
	}
	fCurveStart[size_t(curves)] = int32_t(slots);
	fFirstFill.assign(size_t(slots), kNone);
	for (int32_t i = 0; i < mesh.CountShapes(); i++) {
		const K_Shape* shape = mesh.Shape(i);
		if (shape == nullptr || !shape->fHasFill)
			continue;
		for (int32_t e = 0; e < shape->CountEdges(); e++) {
			int32_t curveID = -1, segment = -1;
			shape->GetEdge(e, curveID, segment);
			if (curveID < 0 || curveID >= curves || segment < 0
			    || segment >= fCurveStart[size_t(curveID) + 1] - fCurveStart[size_t(curveID)])
				continue;
			int32_t& first = fFirstFill[size_t(fCurveStart[size_t(curveID)] + segment)];
			first = std::min(first, i);
		}
	}
}

bool FillEdgeIndex::SharedWithEarlierFill(
    const K_Mesh& mesh, int32_t item, int32_t curveID, int32_t segment) const
{
	const int32_t curves = int32_t(fCurveStart.size()) - 1;
	if (curveID < 0 || curveID >= curves || segment < 0
	    || segment >= fCurveStart[size_t(curveID) + 1] - fCurveStart[size_t(curveID)])
		return SharedWithEarlierFillScan(mesh, item, curveID, segment);
	return fFirstFill[size_t(fCurveStart[size_t(curveID)] + segment)] < item;
}
