#pragma once

#include <vector>

#include "vd_base/drawing/vd_graphics.h"

// What a shape batch keeps; shared by the renderer's source files.

struct VD_Graphics::_KeptShape {
	// edgeCount edges, as pairs of ends, in the batch's list from firstEdge on; the colour, clip
	// and smoothing the shape began with paint its rim lines and its fill.
	uint32_t firstEdge;
	uint32_t edgeCount;
	rgb_color color;
	uint32_t color32;
	VD_Rect clip;
	bool smoothing;
	// The lowest and highest y of its edges while it is built; then the rows it may touch.
	float minY;
	float maxY;
	int32_t top;
	int32_t bottom;
	// A whole stroke kept as it was asked for instead (an index into the batch's strokes), so
	// that the bands also share out building its outline; -1 for a shape of edges.
	int32_t stroke;
};

// A stroke of FillBezierStroke with the stroke settings it was asked with.
struct VD_Graphics::_KeptStroke {
	VD_Vector2 curve[4];
	float startWidth;
	float endWidth;
	float from;
	float to;
	float tolerance;
	int32_t segmentLimit;
	bool exactStartTangent;
	bool exactEndTangent;
	bool roundStartCap;
	bool roundEndCap;
};

struct VD_Graphics::_ShapeBatch {
	BandRunner runner;
	int32_t bands = 1;
	int32_t depth = 0;
	int32_t pauses = 0;
	// The shape being built is kept.
	bool open = false;
	std::vector<_KeptShape> shapes;
	std::vector<VD_Vector2> edges;
	std::vector<_KeptStroke> strokes;
	// The band renderers, made on first use and kept.
	std::vector<std::unique_ptr<VD_Graphics>> painters;
};
