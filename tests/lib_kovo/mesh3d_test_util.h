#pragma once
// Simple 3D models for the tests and benchmarks of 3D layers.
#include <cmath>
#include <cstdint>

#include "lib_kovo/geometry/k_mesh3d.h"
#include "vd_base/foundation/vd_vector3.h"

// A flat quad facing the viewer (counter-clockwise), at depth z.
inline void AddQuad3D(K_Mesh3D& mesh, float left, float bottom, float right, float top, float z)
{
	const int32_t a = mesh.AddPoint(VD_Vector3(left, bottom, z));
	const int32_t b = mesh.AddPoint(VD_Vector3(right, bottom, z));
	const int32_t c = mesh.AddPoint(VD_Vector3(right, top, z));
	const int32_t d = mesh.AddPoint(VD_Vector3(left, top, z));
	mesh.AddFace(a, b, c, d);
}

// A sphere about the origin of latitude and longitude quads (triangles at the poles).
inline void AddSphere3D(K_Mesh3D& mesh, float radius, int32_t rings, int32_t segments)
{
	constexpr float kPi = 3.14159265f;
	const int32_t base = mesh.CountPoints();
	for (int32_t r = 0; r <= rings; r++) {
		const float polar = kPi * float(r) / float(rings);
		for (int32_t s = 0; s < segments; s++) {
			const float around = 2.0f * kPi * float(s) / float(segments);
			mesh.AddPoint(VD_Vector3(radius * std::sin(polar) * std::cos(around),
			    radius * std::cos(polar), radius * std::sin(polar) * std::sin(around)));
		}
	}
	for (int32_t r = 0; r < rings; r++) {
		for (int32_t s = 0; s < segments; s++) {
			mesh.AddFace(base + r * segments + s, base + r * segments + (s + 1) % segments,
			    base + (r + 1) * segments + (s + 1) % segments, base + (r + 1) * segments + s);
		}
	}
}
