#pragma once

#include <cstdint>

// One corner of a raster polygon. x and y are normalised view units (x to the right from the
// target's centre, y upwards, both in half target heights); u and v are fractions of the texture
// size; intensity and the colour run 0..1, z -1..1. VD_Raster rewrites them in place into target
// pixels, texels and 0..255 when it prepares the polygon.
struct VD_RasterVertex {
	float x;
	float intensity;
	float u;
	float v;
	float z;
	float y;
	float w;
	float red;
	float green;
	float blue;
	float alpha;
};

// A corner that shows its texel as it is: full intensity, white, with the given alpha.
inline VD_RasterVertex TexturedRasterVertex(float x, float y, float u, float v, float alpha)
{
	VD_RasterVertex vertex {};
	vertex.x = x;
	vertex.y = y;
	vertex.u = u;
	vertex.v = v;
	vertex.w = 1.0f;
	vertex.intensity = 1.0f;
	vertex.red = vertex.green = vertex.blue = 1.0f;
	vertex.alpha = alpha;
	return vertex;
}

// A convex polygon of up to eight corners and the kind code that selects what its pixels
// receive (see VD_Raster). Callers refill the record for every polygon.
struct VD_RasterPolygon {
	static constexpr int32_t kMaxVertices = 8;

	uint8_t kind;
	int32_t count;
	VD_RasterVertex vertices[kMaxVertices];

	// Kind 0, no corners, every corner zero.
	void Clear()
	{
		kind = 0;
		count = 0;
		for (VD_RasterVertex& vertex : vertices)
			vertex = VD_RasterVertex {};
	}
};
