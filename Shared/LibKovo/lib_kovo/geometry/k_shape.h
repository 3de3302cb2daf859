#pragma once

#include <cstdint>
#include <vector>

#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/styles/k_style.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector2.h"

class K_Mesh;
class K_Point;
class VD_IoStream;
class VD_JSONDocReader;
class VD_JSONDocWriter;
struct K_EffectContext;
struct rgb_color;

// A filled and/or outlined region of a vector mesh: an ordered list of edges, each one segment
// of one curve of the mesh. The shape owns its own style, may use up to two document styles, and
// carries the animated placement of its position-dependent effects and a 3D thickness. Its
// edges are kept chained end to start, and valid while the mesh's curves change.
class K_Shape {
public:
	// Bit 0 of an edge's flag: the edge touches a curve end; it is never chosen as the next
	// edge of the chain.
	static constexpr uint8_t kEdgeOpenEnd = 0x01;

	explicit K_Shape(int32_t frame = 0);
	// A copy with no mesh, no point list and an identity quad transform.
	K_Shape(const K_Shape& other);
	K_Shape& operator=(const K_Shape&) = delete;
	~K_Shape();

	[[nodiscard]] K_Shape* Clone() const;

	const char* Name() const { return fName.Buffer(); }
	// Double quotes are removed.
	void SetName(const char* name);
	int32_t ShapeID() const { return fShapeID; }
	void SetShapeID(int32_t id) { fShapeID = id; }
	K_Mesh* Mesh() const { return fMesh; }
	void SetMesh(K_Mesh* mesh) { fMesh = mesh; }

	// Edges
	int32_t CountEdges() const { return static_cast<int32_t>(fEdgeCurves.size()); }
	// An index out of range reports and gives the two defaults.
	void GetEdge(int32_t index, int32_t& curveID, int32_t& segment, int32_t defaultCurve = 0,
	    int32_t defaultSegment = 0) const;
	uint8_t EdgeFlag(int32_t index) const;
	void AddEdge(int32_t curveID, int32_t segment, uint8_t flag = 0);
	bool ContainsEdge(int32_t curveID, int32_t segment) const;
	void DeleteEdge(int32_t index);
	void ReserveEdges(int32_t extra);
	int32_t EdgeCapacity() const { return fEdgeCapacity; }
	void ReplaceEdge(int32_t oldCurve, int32_t oldSegment, int32_t newCurve, int32_t newSegment);
	void RemoveEdgesOfCurve(int32_t curveID);
	// Keep the edges valid; called once the curve has lost or gained the point at position.
	void CurvePointDeleted(int32_t curveID, int32_t position);
	void CurvePointInserted(int32_t curveID, int32_t position);
	void RemoveInvalidEdges();
	void RememberEdgePoints();
	void RestoreEdgesFromPoints();
	void OrderEdges();
	bool IsSingleCurve() const { return fSingleCurve; }
	// Edge ordering was asked for while the mesh's edge upkeep was off.
	bool IsOrderPending() const { return fOrderPending; }

	// Points
	bool ContainsPoint(int32_t pointID) const;
	// Builds the point list when needed.
	int32_t CountPoints();
	// An entry of the list as last built; -1 (with a report) outside it.
	int32_t GetPoint(int32_t index) const;
	void InvalidatePointList() { fPointList.clear(); }
	bool HasPointColors() const;
	bool AllPointsSelected() const;

	// Styles
	void CopyStyleProperties(const K_Shape* source, bool leaveFill = false, bool leaveLine = false);
	bool ArePropertiesEqual(const K_Shape& other) const;
	void RemoveStyles();
	void MakePlain();
	bool HasPositionDependentStyles() const;
	void SetCurFrame(int32_t frame, bool useCache = true, bool force = false);

	// Geometry queries
	rgb_color ColorAtPoint(const VD_Vector2& position) const;
	void ShapeBounds(VD_Vector2& minimum, VD_Vector2& maximum) const;
	void ShapeBounds(VD_Vector2& minimum, VD_Vector2& maximum, int32_t frame) const;
	VD_Vector2 ShapeCenter() const;
	VD_Vector2 EffectHandle1() const;
	VD_Vector2 EffectHandle2() const;
	bool IsConcave() const;
	float AveragePointWidth();
	bool HasVariableWidth();
	bool IsQuad();
	// The point list must have been built (CountPoints).
	void GetQuadCorners(K_Point* corners[4]) const;
	void RecordQuadCorners();
	bool GetQuadTransform(VD_Matrix& transform) const;
	bool QuadCornersShared() const { return fQuadCornersShared; }
	bool QuadTransformValid() const { return fQuadTransformValid; }

	// File forms; curve indices get curveOffset added when read.
	void WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext& context) const;
	// True even when the style's effects could not be read; a missing "style" member is raised
	// by the reader as a missing required member.
	bool ReadJSON(VD_JSONDocReader& reader, int32_t curveOffset, const K_EffectContext& context);
	void WriteLegacy(VD_IoStream& stream, const K_EffectContext& context) const;
	[[nodiscard]] bool ReadLegacy(
	    VD_IoStream& stream, int32_t curveOffset, const K_EffectContext& context);

	bool fSelected = false;
	bool fHidden = false;
	VD_String fName;
	bool fHasFill = true;
	bool fHasOutline = false;
	bool fFillAllowed = true;
	AnimVal fEffectScale;
	AnimVal fEffectRotation;
	AnimVec2 fEffectOffset;
	AnimVal f3DThickness;
	K_Style fMyStyle;
	VD_String fInheritedStyleName;
	K_Style* fInheritedStyle = nullptr;
	VD_String fInheritedStyleName2;
	K_Style* fInheritedStyle2 = nullptr;

private:
	void _EdgeListChanged();
	void _SetEdgeCapacity(int32_t capacity);
	// The mesh indices of an edge's two end points; false when the edge does not resolve.
	bool _EdgeEnds(int32_t edge, int32_t& first, int32_t& second) const;
	rgb_color _BaseColor() const;
	void _ControlPointBox(VD_Vector2& minimum, VD_Vector2& maximum) const;

	K_Mesh* fMesh = nullptr;
	int32_t fShapeID = -1;
	// The three edge arrays share one capacity, kept explicitly so that copies keep it.
	int32_t fEdgeCapacity = 8;
	std::vector<int32_t> fEdgeCurves;
	std::vector<int32_t> fEdgeSegments;
	std::vector<uint8_t> fEdgeFlags;
	bool fSingleCurve = false;
	bool fOrderPending = false;
	// Empty while not built.
	std::vector<int32_t> fPointList;
	// Two point indices per edge; empty while none are held.
	std::vector<int32_t> fRememberedPairs;
	bool fQuadCornersShared = false;
	bool fQuadTransformValid = false;
	VD_Matrix fQuadTransform;
};
