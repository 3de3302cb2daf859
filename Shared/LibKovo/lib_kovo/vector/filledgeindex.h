#pragma once

#include <cstdint>
#include <vector>

class K_Mesh;

// For every curve segment of a mesh, the first filled shape that holds it. Each shape's seam
// strokes ask, for each of its edges, whether an earlier filled shape holds the same segment;
// searching every earlier shape's edges made a frame's cost grow with the square of its shapes.
class FillEdgeIndex {
public:
	// Indexes the mesh's filled shapes; the index answers for the mesh as it is now.
	void Build(const K_Mesh& mesh);
	// Whether a filled shape before item holds the segment: the answer of
	// SharedWithEarlierFillScan for the mesh the index was built from.
	bool SharedWithEarlierFill(
	    const K_Mesh& mesh, int32_t item, int32_t curveID, int32_t segment) const;

private:
	// The first slot of each curve's segments, and one past the last curve's.
	std::vector<int32_t> fCurveStart;
	// Per slot, the first filled shape holding the segment; kNone for none.
	std::vector<int32_t> fFirstFill;
};

// The plain search the index stands for: every earlier filled shape's edges.
bool SharedWithEarlierFillScan(const K_Mesh& mesh, int32_t item, int32_t curveID, int32_t segment);
