#pragma once

#include <cstdint>
#include <optional>

#include "vd_base/foundation/rgb_color.h"

class K_Mesh;
class K_Shape;
class KovoDoc;
class MeshLayer;

// The documents the drawing, rendering and file benchmarks work on: vector layers of closed,
// filled rings of points, each ring one shape.
namespace benchshapes {

struct Ring {
	float cx = 0.0f;
	float cy = 0.0f;
	float radius = 0.1f;
	int32_t points = 12;
	// The radius swings by this fraction around the ring: radius * (1 + wobble * sin(waves *
	// angle + phase)); no wobble keeps the ring round.
	float wobble = 0.0f;
	float waves = 0.0f;
	float phase = 0.0f;
	// Otherwise the shape keeps its default outline.
	bool outline = false;
	// Left as the style has it when not given.
	std::optional<float> lineWidth;
	std::optional<rgb_color> fillColor;
	std::optional<rgb_color> lineColor;

	// An outlined ring whose radius swings `waves` times around it.
	static Ring Wavy(float radius, int32_t points, float wobble, float waves)
	{
		Ring ring;
		ring.radius = radius;
		ring.points = points;
		ring.wobble = wobble;
		ring.waves = waves;
		ring.outline = true;
		return ring;
	}
};

// Adds the ring's points, one closed curve through them and a filled shape along it.
K_Shape* AddRing(K_Mesh& mesh, const Ring& ring);

// Rings in a grid of `columns` by `rows` whose centres span [-halfWidth, halfWidth] by
// [-halfHeight, halfHeight], in rows from the first; each is `ring` moved there, its phase its
// index and its colours those `fill` and `line` give for the index (the ring's own without one).
struct RingGrid {
	RingGrid(int32_t count, int32_t columns, int32_t rows, const Ring& ring,
	    float halfWidth = 0.8f, float halfHeight = 0.4f)
	    : count(count), columns(columns), rows(rows), halfWidth(halfWidth),
	      halfHeight(halfHeight), ring(ring)
	{
	}
	int32_t count;
	int32_t columns;
	int32_t rows;
	float halfWidth;
	float halfHeight;
	Ring ring;
	rgb_color (*fill)(int32_t index) = nullptr;
	rgb_color (*line)(int32_t index) = nullptr;
};

// Adds the grid's rings, then links the points to their curves.
void AddRingGrid(K_Mesh& mesh, const RingGrid& grid);
// The benches' usual vector scene: count slightly wavy rings of points (20 to a row), each one
// shape filled blue to red and outlined in black.
void AddWavyOutlinedRings(K_Mesh& mesh, int32_t count, int32_t pointsPerShape);

// The fill most grids use: blue to red over the indices.
rgb_color BlueToRed(int32_t index);
rgb_color Black(int32_t index);

// A new empty vector layer, added to the document.
MeshLayer* AddMeshLayer(KovoDoc& document);

} // namespace benchshapes
