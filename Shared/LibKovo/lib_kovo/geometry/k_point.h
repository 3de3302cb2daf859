#pragma once

#include <cstdint>
#include <vector>

#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec2.h"
#include "vd_base/foundation/vd_vector2.h"

class K_Curve;
class K_Mesh;
class VD_IoStream;
class VD_JSONDocReader;
class VD_JSONDocWriter;

// A point of a vector mesh. It owns its channels but not its curves: for every curve through it
// it records the curve's index in the mesh's curve list and its own position (0-based) in that
// curve. The mesh keeps those records consistent while curves are added, split and deleted.
class K_Point {
public:
	// The channels get their default values at frame; a point made at a frame other than 0
	// keeps its single key there.
	explicit K_Point(int32_t frame = 0);
	// The copy starts unselected-before, with no mesh, and fTempPos equal to the copied fPos.
	K_Point(const K_Point& other);
	K_Point& operator=(const K_Point&) = delete;
	~K_Point();

	K_Point* Clone() const;

	int32_t CountCurves() const { return static_cast<int32_t>(fCurveIDs.size()); }
	// Negative indices count back from the last entry, indices past the end wrap; null (with a
	// console report) for a point on no curve or without a mesh.
	K_Curve* Curve(int32_t index, int32_t& position) const;
	// The stored records, for the mesh's bookkeeping; entry must lie in 0..CountCurves()-1.
	int32_t CurveIDAt(int32_t entry) const;
	int32_t CurvePositionAt(int32_t entry) const;
	void SetCurveEntry(int32_t entry, int32_t curveID, int32_t position);
	void ClearCurves();

	bool IsPointOnCurve(int32_t curveID, int32_t position = -1) const;
	bool IsEndpoint() const;
	// The end point's curve index and the edge that ends at it; (-1, -1) for any other point.
	void GetEndpointEdge(int32_t& curveID, int32_t& edge) const;

	void SetPos(const VD_Vector2& position, int32_t frame);
	void SetCurvature(float value, int32_t frame);
	void ResetControlHandles(int32_t frame);
	void FlipControlHandles(int32_t frame);

	void AddCurve(K_Curve* curve, int32_t position);
	// The same with the curve given by its index in the mesh.
	void AddCurveID(int32_t curveID, int32_t position);
	void DeleteCurve(int32_t entry);
	void ReserveCurves(int32_t extra);
	void NegateHandleOffsets();
	void DeselectKeys();

	K_Mesh* Mesh() const { return fMesh; }
	void SetMesh(K_Mesh* mesh) { fMesh = mesh; }

	void WriteJSON(VD_JSONDocWriter& writer) const;
	bool ReadJSON(VD_JSONDocReader& reader, int32_t curveOffset);
	void WriteLegacy(VD_IoStream& stream) const;
	[[nodiscard]] bool ReadLegacy(VD_IoStream& stream, int32_t curveOffset);

	bool fSelected = false;
	bool fPrevSelected = false;
	bool fHidden = false;
	// Set by the mesh: the point ends an open curve (or, in the mesh's other mode, is
	// unselected). Shapes read it when they read their edges.
	bool fCurveEnd = false;
	VD_Vector2 fPos;
	AnimVal fWidth;
	float fTempWidth = 0.0f;
	int32_t fParent = -2;
	AnimVec2 fAnimPos;
	VD_Vector2 fTempPos;
	// Used by the script interface while it keys points; never stored.
	VD_Vector2 fKeyingPos;
	// The position before a distortion layer moved the point; never stored.
	VD_Vector2 fUndistortedPos;
	bool fColored = false;
	AnimColor fColor;
	AnimVal fColorStrength;

private:
	K_Mesh* fMesh = nullptr;
	std::vector<int32_t> fCurveIDs;
	std::vector<int32_t> fCurvePositions;
};
