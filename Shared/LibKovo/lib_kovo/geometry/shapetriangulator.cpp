#include "lib_kovo/geometry/shapetriangulator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The fill is cut into horizontal slabs at every vertex height and every height where two edges
// cross. Inside a slab no two edges cross, so the edges that span it keep one left-to-right
// order from its bottom to its top; walking them in that order with the fill rule pairs a
// left and a right edge around every filled run, and each run is a trapezoid of two triangles.
// Crossings, holes, shared edges and touching vertices need no special case, and the triangles
// never overlap. A run that the same two edges bound over several slabs becomes one trapezoid;
// where runs split or join, vertices on slab lines remain, which a fill does not mind.

namespace {

struct ActiveEdge {
	double xBottom;
	double xMiddle;
	double xTop;
	int32_t winding;
	size_t edge;
};

// A filled run between two edges, grown over consecutive slabs while the same two edges bound
// it, so that one trapezoid covers what the slab lines would otherwise cut into slivers.
struct Run {
	size_t left, right;
	double y0, left0, right0;
	double y1, left1, right1;
};

double XAt(double x0, double y0, double x1, double y1, double y)
{
	if (y <= y0)
		return x0;
	if (y >= y1)
		return x1;
	return x0 + (x1 - x0) * ((y - y0) / (y1 - y0));
}

} // namespace

ShapeTriangulator::ShapeTriangulator(FillRule rule)
    : fRule(rule)
{
}

void ShapeTriangulator::BeginOutline()
{
	fOutlines.emplace_back();
}

void ShapeTriangulator::AddPoint(const VD_Vector2& point)
{
	if (fOutlines.empty())
		fOutlines.emplace_back();
	fOutlines.back().push_back(point);
}

void ShapeTriangulator::AddOutline(const VD_Vector2* points, int32_t count)
{
	if (points == nullptr || count <= 0)
		return;
	fOutlines.emplace_back(points, points + count);
}

void ShapeTriangulator::Clear()
{
	fOutlines.clear();
	fEdges.clear();
	fEvents.clear();
}

void ShapeTriangulator::_CollectEdges()
{
	fEdges.clear();
	fEvents.clear();
	double extent = 0.0;
	for (const std::vector<VD_Vector2>& outline : fOutlines) {
		const size_t n = outline.size();
		if (n < 3)
			continue;
		for (size_t i = 0; i < n; i++) {
			const VD_Vector2& a = outline[i];
			const VD_Vector2& b = outline[(i + 1) % n];
			if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x)
			    || !std::isfinite(b.y))
				continue;
			extent = std::max({extent, std::fabs(double(a.x)), std::fabs(double(a.y))});
			// Level edges bound no slab.
			if (a.y == b.y)
				continue;
			if (a.y < b.y)
				fEdges.push_back({a.x, a.y, b.x, b.y, 1});
			else
				fEdges.push_back({b.x, b.y, a.x, a.y, -1});
			fEvents.push_back(a.y);
			fEvents.push_back(b.y);
		}
	}
	std::sort(
	    fEdges.begin(), fEdges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });

	// Heights where two edges cross inside both.
	const size_t count = fEdges.size();
	for (size_t i = 0; i < count; i++) {
		const Edge& e = fEdges[i];
		for (size_t j = i + 1; j < count; j++) {
			const Edge& f = fEdges[j];
			if (f.y0 >= e.y1)
				break;
			if (std::max(e.x0, e.x1) < std::min(f.x0, f.x1)
			    || std::max(f.x0, f.x1) < std::min(e.x0, e.x1))
				continue;
			const double rx = e.x1 - e.x0, ry = e.y1 - e.y0;
			const double sx = f.x1 - f.x0, sy = f.y1 - f.y0;
			const double denominator = rx * sy - ry * sx;
			if (denominator == 0.0)
				continue;
			const double qx = f.x0 - e.x0, qy = f.y0 - e.y0;
			const double t = (qx * sy - qy * sx) / denominator;
			const double u = (qx * ry - qy * rx) / denominator;
			if (t <= 0.0 || t >= 1.0 || u <= 0.0 || u >= 1.0)
				continue;
			fEvents.push_back(e.y0 + t * ry);
		}
	}

	std::sort(fEvents.begin(), fEvents.end());
	// Heights closer than this are one height: a slab thinner holds no area worth a triangle.
	const double merge = std::max(extent, 1.0) * 1e-12;
	size_t kept = 0;
	for (size_t i = 0; i < fEvents.size(); i++) {
		if (kept == 0 || fEvents[i] - fEvents[kept - 1] > merge)
			fEvents[kept++] = fEvents[i];
	}
	fEvents.resize(kept);
}

template <typename Emit> void ShapeTriangulator::_Sweep(Emit&& emit)
{
	_CollectEdges();
	std::vector<size_t> live;
	std::vector<ActiveEdge> active;
	std::vector<Run> open;
	std::vector<Run> stillOpen;
	auto flush = [&emit](const Run& run) {
		emit(run.left0, run.right0, run.left1, run.right1, run.y0, run.y1);
	};
	size_t next = 0;
	for (size_t s = 0; s + 1 < fEvents.size(); s++) {
		const double bottom = fEvents[s];
		const double top = fEvents[s + 1];
		const double middle = 0.5 * (bottom + top);
		while (next < fEdges.size() && fEdges[next].y0 < middle)
			live.push_back(next++);
		active.clear();
		size_t kept = 0;
		for (size_t index : live) {
			const Edge& e = fEdges[index];
			if (e.y1 <= middle)
				continue;
			live[kept++] = index;
			active.push_back(
			    {XAt(e.x0, e.y0, e.x1, e.y1, bottom), XAt(e.x0, e.y0, e.x1, e.y1, middle),
			        XAt(e.x0, e.y0, e.x1, e.y1, top), e.winding, index});
		}
		live.resize(kept);
		std::sort(active.begin(), active.end(), [](const ActiveEdge& a, const ActiveEdge& b) {
			if (a.xMiddle != b.xMiddle)
				return a.xMiddle < b.xMiddle;
			return a.xBottom + a.xTop < b.xBottom + b.xTop;
		});
		stillOpen.clear();
		int32_t winding = 0;
		const ActiveEdge* left = nullptr;
		for (const ActiveEdge& edge : active) {
			const bool wasInside = fRule == FillRule::kEvenOdd ? (winding & 1) != 0 : winding != 0;
			winding += edge.winding;
			const bool inside = fRule == FillRule::kEvenOdd ? (winding & 1) != 0 : winding != 0;
			if (!wasInside && inside) {
				left = &edge;
			} else if (wasInside && !inside && left != nullptr) {
				bool extended = false;
				for (Run& run : open) {
					if (run.left == left->edge && run.right == edge.edge && run.y1 == bottom) {
						run.y1 = top;
						run.left1 = left->xTop;
						run.right1 = edge.xTop;
						stillOpen.push_back(run);
						run.left = run.right = SIZE_MAX;
						extended = true;
						break;
					}
				}
				if (!extended) {
					stillOpen.push_back({left->edge, edge.edge, bottom, left->xBottom, edge.xBottom,
					    top, left->xTop, edge.xTop});
				}
				left = nullptr;
			}
		}
		for (const Run& run : open) {
			if (run.left != SIZE_MAX)
				flush(run);
		}
		open.swap(stillOpen);
	}
	for (const Run& run : open)
		flush(run);
}

int32_t ShapeTriangulator::Triangulate(std::vector<VD_Vector2>& triangles)
{
	const size_t before = triangles.size();
	_Sweep([&triangles](double l0, double r0, double l1, double r1, double y0, double y1) {
		const float fy0 = static_cast<float>(y0), fy1 = static_cast<float>(y1);
		const VD_Vector2 bottomLeft(static_cast<float>(l0), fy0);
		const VD_Vector2 bottomRight(static_cast<float>(r0), fy0);
		const VD_Vector2 topLeft(static_cast<float>(l1), fy1);
		const VD_Vector2 topRight(static_cast<float>(r1), fy1);
		if (r0 > l0) {
			triangles.push_back(bottomLeft);
			triangles.push_back(bottomRight);
			triangles.push_back(topRight);
		}
		if (r1 > l1) {
			triangles.push_back(bottomLeft);
			triangles.push_back(topRight);
			triangles.push_back(topLeft);
		}
	});
	return static_cast<int32_t>((triangles.size() - before) / 3);
}

double ShapeTriangulator::FilledArea()
{
	double area = 0.0;
	_Sweep([&area](double l0, double r0, double l1, double r1, double y0, double y1) {
		area += 0.5 * ((r0 - l0) + (r1 - l1)) * (y1 - y0);
	});
	return area;
}
