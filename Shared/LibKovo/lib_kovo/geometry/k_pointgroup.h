#pragma once

#include <cstdint>
#include <vector>

#include "vd_base/foundation/vd_string.h"

class K_Mesh;
class K_Point;
class VD_IoStream;
class VD_JSONDocReader;
class VD_JSONDocWriter;

// A named list of point indices into the mesh's point list.
class K_PointGroup {
public:
	K_PointGroup();
	K_PointGroup(const K_PointGroup& other);
	K_PointGroup& operator=(const K_PointGroup&) = delete;
	~K_PointGroup();

	// The copy has no mesh until a mesh takes it.
	K_PointGroup* Clone() const;

	const char* Name() const { return fName.Buffer(); }
	int32_t CountPoints() const { return static_cast<int32_t>(fPointIDs.size()); }
	// The mesh's point at the index-th stored index; null without a mesh or out of range.
	K_Point* Point(int32_t index) const;
	// The stored point index itself; index must lie in 0..CountPoints()-1.
	int32_t PointIDAt(int32_t index) const;
	void SetPointIDAt(int32_t index, int32_t pointID);
	void RemovePointIDAt(int32_t index);
	bool ContainsPointID(int32_t pointID) const;
	void AddPointID(int32_t pointID);

	K_Mesh* Mesh() const { return fMesh; }
	void SetMesh(K_Mesh* mesh) { fMesh = mesh; }

	void WriteJSON(VD_JSONDocWriter& writer) const;
	bool ReadJSON(VD_JSONDocReader& reader, int32_t pointOffset);
	void WriteLegacy(VD_IoStream& stream) const;
	[[nodiscard]] bool ReadLegacy(VD_IoStream& stream, int32_t pointOffset);

	VD_String fName;

private:
	K_Mesh* fMesh = nullptr;
	std::vector<int32_t> fPointIDs;
};
