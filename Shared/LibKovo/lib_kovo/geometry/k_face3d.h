#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_vector3.h"

class KovoDocReader;
class KovoDocWriter;
class VD_IoStream;

// One face of a 3D mesh: three or four corners, each with a point, a normal and a texture-point
// index, and the index of its material. A negative index means none.
struct K_Face3D {
	int32_t numP = 0;
	int32_t p1 = -1;
	int32_t p2 = -1;
	int32_t p3 = -1;
	int32_t p4 = -1;
	int32_t n1 = -1;
	int32_t n2 = -1;
	int32_t n3 = -1;
	int32_t n4 = -1;
	int32_t t1 = -1;
	int32_t t2 = -1;
	int32_t t3 = -1;
	int32_t t4 = -1;
	int32_t matID = -1;
	// Unit face normal, from RebuildNormals and then from the drawing.
	VD_Vector3 normal = VD_Vector3(0.0f, 0.0f, 0.0f);
	// The face's normal in view space, written by the drawing.
	VD_Vector3 viewNormal = VD_Vector3(0.0f, 0.0f, 0.0f);
	// A tag callers may give a face; 1 marks the sides of an extrusion. Not stored.
	int32_t groupTag = -1;

	// Script objects that refer to the face turn into script errors.
	~K_Face3D();

	// The point, normal and texture indices of corner 0 to 3.
	int32_t& P(int32_t corner) { return _Slot(p1, p2, p3, p4, corner); }
	int32_t P(int32_t corner) const { return const_cast<K_Face3D*>(this)->P(corner); }
	int32_t& N(int32_t corner) { return _Slot(n1, n2, n3, n4, corner); }
	int32_t N(int32_t corner) const { return const_cast<K_Face3D*>(this)->N(corner); }
	int32_t& T(int32_t corner) { return _Slot(t1, t2, t3, t4, corner); }
	int32_t T(int32_t corner) const { return const_cast<K_Face3D*>(this)->T(corner); }

	// The integer members, "type" first.
	void WriteJSON(KovoDocWriter& writer) const;
	// Missing members keep their values; values are not checked.
	void ReadJSON(KovoDocReader& reader);
	// The fourteen integers separated by spaces, nothing after the last.
	void WriteLegacy(VD_IoStream& stream) const;
	// False when an integer is missing. Files before version 20 hold no normal indices; before
	// 19 the default material was not counted, so the stored material index is one less.
	[[nodiscard]] bool ReadLegacy(VD_IoStream& stream);

private:
	static int32_t& _Slot(int32_t& a, int32_t& b, int32_t& c, int32_t& d, int32_t corner)
	{
		switch (corner & 3) {
		case 0:
			return a;
		case 1:
			return b;
		case 2:
			return c;
		default:
			return d;
		}
	}
};
