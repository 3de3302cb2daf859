#pragma once

#include <cstdint>
#include <vector>

#include "vd_base/foundation/vd_vector2.h"

// Triangulates the fill of a set of closed outlines. Outlines may be concave, nest as holes,
// touch each other and cross themselves; every crossing is found first, so the triangles cover
// exactly the filled region under the chosen rule (even-odd or nonzero winding), with no overlap.
class ShapeTriangulator {
public:
	enum class FillRule { kEvenOdd, kNonZero };

	explicit ShapeTriangulator(FillRule rule = FillRule::kEvenOdd);

	// Starts a new outline; the points that follow close back to its first one.
	void BeginOutline();
	void AddPoint(const VD_Vector2& point);
	void AddOutline(const VD_Vector2* points, int32_t count);
	void Clear();

	// Appends the triangles (three vertices each) to triangles; returns how many were added.
	int32_t Triangulate(std::vector<VD_Vector2>& triangles);

	// The filled area under the rule, for checks: the same sweep without making triangles.
	double FilledArea();

private:
	struct Edge {
		double x0, y0, x1, y1; // y0 < y1
		int32_t winding; // +1 upward in input order, -1 downward
	};

	void _CollectEdges();
	template <typename Emit> void _Sweep(Emit&& emit);

	FillRule fRule;
	std::vector<std::vector<VD_Vector2>> fOutlines;
	std::vector<Edge> fEdges;
	std::vector<double> fEvents;
};
