#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/foundation/vd_vector2.h"

class AnimString;
class KovoDoc;
class KovoLayer;
class K_Curve;
class K_Point;
class K_PointGroup;
class K_Shape;
class VD_IoStream;
class VD_JSONDocReader;
class VD_JSONDocWriter;

// How curvature turns into handles: the older way, or the newer one of version 7 documents.
constexpr int32_t CURVE_INTERP_LEGACY = 0;
constexpr int32_t CURVE_INTERP_V7 = 1;

// The vector mesh of a vector layer. It owns its points, curves, shapes and point groups; curves
// and shapes refer to points and curves by their indices in the mesh's lists, which the mesh
// keeps consistent as elements come and go.
class K_Mesh {
public:
	K_Mesh();
	K_Mesh(const K_Mesh&) = delete;
	K_Mesh& operator=(const K_Mesh&) = delete;
	~K_Mesh();

	// The shape-order channel: shape ids as "%i" joined by "|".
	std::unique_ptr<AnimString> fShapeOrder;
	bool fAnimatedShapeOrder = false;
	bool fContinuousTriangulation = false;
	int32_t fNextShapeID = 0;
	bool fLonePointPending = false;
	VD_Vector2 fLonePoint;
	int32_t fCurveInterpretation = CURVE_INTERP_V7;
	// While clear, adding points, welding and edge changes skip tidying curves and rebuilding
	// shapes.
	uint8_t fUpkeep = 1;

	// The vector layer that owns the mesh (null for a mesh of its own), set by the layer.
	KovoLayer* Layer() const { return fLayer; }
	void SetLayer(KovoLayer* layer) { fLayer = layer; }

	// New shapes without a name get "S" and the first free number while this is on.
	static bool AutoNaming();
	static void SetAutoNaming(bool on);

	// Elements by index; a bad index reports "K_Mesh:Point - out of range" (and kin) on the
	// script console and gives null.
	int32_t CountPoints() const { return static_cast<int32_t>(fPoints.size()); }
	int32_t CountCurves() const { return static_cast<int32_t>(fCurves.size()); }
	int32_t CountShapes() const { return static_cast<int32_t>(fShapes.size()); }
	int32_t CountGroups() const { return static_cast<int32_t>(fGroups.size()); }
	K_Point* Point(int32_t index) const;
	K_Curve* Curve(int32_t index) const;
	K_Shape* Shape(int32_t index) const;
	K_PointGroup* Group(int32_t index) const;
	// Indices by object, -1 when the mesh does not hold it.
	int32_t PointID(const K_Point* point) const;
	int32_t CurveID(const K_Curve* curve) const;
	int32_t ShapeIndex(const K_Shape* shape) const;
	K_Shape* ShapeByName(const char* name) const;
	K_Shape* ShapeByID(int32_t shapeID) const;
	K_PointGroup* GroupByName(const char* name) const;

	void Clear();
	// Shape-order channel, flags, points, curves, shapes and groups of the other mesh.
	void CopyFrom(const K_Mesh& other);

	// Raw appends used by readers, importers and copies: the mesh takes the element and sets its
	// mesh pointer (shapes also get their id). Points' curve records are left as they are.
	K_Point* AddPointObject(std::unique_ptr<K_Point> point);
	K_Curve* AddCurve(std::unique_ptr<K_Curve> curve);
	K_PointGroup* AddGroupObject(std::unique_ptr<K_PointGroup> group);
	// Appends a shape; with automatic naming on and no name, names it "S" and the first number,
	// counting up from the shape count + 1, that no other shape uses.
	K_Shape* AddShape(std::unique_ptr<K_Shape> shape);
	// Takes ownership of a raw pointer (for callers that build shapes with new).
	K_Shape* AddShape(K_Shape* shape);

	// Drawing.
	void AddLonePoint(const VD_Vector2& position, int32_t frame = 0);
	void AppendPoint(const VD_Vector2& position, int32_t frame);
	// Point form: a new point at the position keyed at the frame. attachIndex of a point on a
	// curve joins the new point to the curve that best continues toward it (extending it at an
	// end, else starting a branch curve); -1 or a free point starts a new two-point curve.
	// Returns the new point's index.
	int32_t AddPoint(const VD_Vector2& position, int32_t attachIndex, int32_t frame);
	// Segment form: inserts a new selected point into the curve after the segment's first point;
	// keepCourse fits the neighbouring handles so the curve keeps its course. Returns the index.
	int32_t AddPoint(const VD_Vector2& position, int32_t curveIndex, int32_t segment, int32_t frame,
	    bool keepCourse, bool flag = false);

	// Editing.
	void DeletePoint(int32_t index, bool flag = true);
	void DeleteSelectedPoints();
	[[nodiscard]] bool WeldPoints(int32_t moving, int32_t target, int32_t frame);
	bool ArePointsAdjacent(int32_t first, int32_t second) const;
	void MakePointConsistentWithNeighbors(int32_t index, int32_t frame);
	void SimplifyCurve(int32_t curveIndex, float angle);
	void AdvancedCurveSimplification(int32_t curveIndex, int32_t frame, float positionTolerance,
	    float angleTolerance, float lengthTolerance);
	// Removes the segment of a curve (splitting a closed curve open, an open one in two) and
	// repairs the shapes that used it.
	void DeleteEdge(int32_t curveIndex, int32_t segment, int32_t frame, bool flag = true);
	// The curve and segment joining two points (in either order); both -1 when none does.
	void FindEdge(
	    int32_t firstPoint, int32_t secondPoint, int32_t& curveIndex, int32_t& segment) const;

	// Shapes and their order (a higher index is drawn in front).
	void DeleteShape(int32_t index);
	void RaiseShape(int32_t index, bool toFront = false);
	void LowerShape(int32_t index, bool toBottom = false);
	void SetAnimatedShapeOrder(bool animated);
	void StoreShapeOrder();
	// Moves a shape to just in front of (above) or just behind the target shape and stores the
	// order; a bad index is reported and changes nothing.
	void PlaceShapeAbove(int32_t index, int32_t target);
	void PlaceShapeBehind(int32_t index, int32_t target);
	void ApplyShapeOrder();
	K_Shape* UserEdgeShape() const;

	// Point groups.
	void AddGroup(const char* name);
	void DeleteGroup(const char* name);
	void DeleteGroup(int32_t index);

	// Selection and moving.
	void SelectAll();
	void SelectNone();
	void SelectInverse();
	void SelectConnected();
	VD_Vector2 SelectedCenter() const;
	void SelectedBounds(VD_Vector2& minimum, VD_Vector2& maximum) const;
	// Remembers every point's position (fTempPos), every offset's current value (its saved
	// value) and every handle's position (x in its weight channel's handle store, y in its
	// offset channel's).
	void PrepMovePoints();
	// Unselected points next to a selected one on a curve, where the curvature is not 0, get
	// both handles back at the positions PrepMovePoints remembered.
	void PreserveHandlePositions();
	void ScalePoints(float sx, float sy, const VD_Vector2& center, bool flip);
	// The moves of the drawing tools: selected points from their saved positions (fTempPos) into
	// fPos, keying nothing.
	void TranslatePoints(const VD_Vector2& offset);
	void RotatePoints(float angle, const VD_Vector2& center);
	void TransformPoints(const VD_Vector2& offset, float sx, float sy, float angle,
	    const VD_Vector2& center);
	// Every handle's position into its channels' handle stores, for PreserveHandlePositions.
	void PrepFixedHandles();
	// Points that are not hidden: their count, and the index-th of them (null past the end).
	int32_t CountVisiblePoints() const;
	K_Point* VisiblePoint(int32_t index) const;
	// The nearest point closer than 1000 units (squared distance below 1e6), leaving out skip,
	// hidden points and, with endsOnly, every point that does not end an open curve; only
	// indices 0..last when last is a valid index. -1 when none is near enough.
	int32_t ClosestPoint(const VD_Vector2& position, int32_t skip = -1, int32_t last = -1,
	    bool endsOnly = false) const;
	// Selects the points of the first group named exactly so (other selections stay).
	void SelectGroup(const char* name);
	int32_t GroupIndex(const K_PointGroup* group) const;

	// Upkeep.
	void MarkCurveEnds(bool mode);
	void RelinkPointsToCurves();
	void TidyCurves();
	// Shapes postpone ordering their edges while this is off; switching it on orders every shape
	// whose ordering is pending.
	bool EdgeUpkeep() const { return fEdgeUpkeep != 0; }
	void SetEdgeUpkeep(bool on);
	// Holding off rebuilding: upkeep and edge upkeep off; resuming turns both on again and
	// rebuilds the shapes' cached data.
	void HoldRebuild();
	void ResumeRebuild();
	void ResolveProfileCurves(KovoDoc* document);

	// Brings points (fPos from their position channel), curves and shapes to the frame, then
	// applies the shape order.
	void SetCurFrame(int32_t frame);

	// Fills: the triangles (three vertices each, layer space) of a shape's fill at the current
	// positions, its edges flattened into closed outlines filled by the even-odd rule.
	void TriangulateShape(int32_t index, std::vector<VD_Vector2>& triangles) const;
	// Rebuilds the cached triangles of every filled shape of a continuously triangulated mesh.
	void Triangulate();
	const std::vector<VD_Vector2>* ShapeTriangles(int32_t index) const;

	// File forms. ReadJSON reads one "Mesh" object from the reader's current value and appends
	// its elements to those the mesh holds (stored indices shifted by the counts present).
	void WriteJSON(VD_JSONDocWriter& writer, const char* basePath = nullptr) const;
	[[nodiscard]] bool ReadJSON(
	    VD_JSONDocReader& reader, const char* basePath = nullptr, KovoDoc* document = nullptr);
	void WriteLegacy(
	    VD_IoStream& stream, const char* basePath = nullptr, KovoDoc* document = nullptr) const;
	[[nodiscard]] bool ReadLegacy(
	    VD_IoStream& stream, const char* basePath = nullptr, KovoDoc* document = nullptr);

private:
	// Appends without naming; a taken or missing id is replaced by the next free one.
	K_Shape* _AdoptShape(std::unique_ptr<K_Shape> shape);
	int32_t _NewPoint(const VD_Vector2& position, int32_t frame);
	int32_t _NewCurve(const std::vector<int32_t>& points, int32_t frame);
	// Removes a point from the list, renumbering curves and groups (not shapes).
	void _ErasePoint(int32_t index);
	// Removes a curve, its shapes' edges on it, and renumbers later curves in shapes.
	void _DeleteCurve(int32_t curveIndex);
	void _AddToUserEdgeShape(int32_t curveIndex, int32_t segment);
	[[nodiscard]] bool _CheckIndices(
	    int32_t firstPoint, int32_t firstCurve, int32_t firstShape, int32_t firstGroup);
	// Positions changed: cached lengths and triangles go.
	void _Changed();

	std::vector<std::unique_ptr<K_Point>> fPoints;
	std::vector<std::unique_ptr<K_Curve>> fCurves;
	std::vector<std::unique_ptr<K_Shape>> fShapes;
	std::vector<std::unique_ptr<K_PointGroup>> fGroups;
	std::vector<std::vector<VD_Vector2>> fTriangles;
	uint8_t fEdgeUpkeep = 1;
	KovoLayer* fLayer = nullptr;
};
