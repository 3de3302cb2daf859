#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/drawing/vd_curvequery.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector2.h"

class AnimVal;
class ArcLengthTable;
class KovoDoc;
class KovoLayer;
class K_Mesh;
class K_Point;
class VD_IoStream;
class VD_JSONDocReader;
class VD_JSONDocWriter;
struct rgb_color;

// A curve through points of its mesh. The curve holds mesh point indices, not points; per
// position it keeps a curvature channel and, at entries 2p and 2p + 1, a weight and an offset
// channel for the handle before the point (facing the previous point) and after it (facing the
// next one). Segment k joins position k to position (k + 1) modulo the point count.
class K_Curve : public VD_CurveQuery {
public:
	explicit K_Curve(int32_t frame = 0);
	K_Curve(const K_Curve& other);
	K_Curve& operator=(const K_Curve&) = delete;
	~K_Curve() override;

	// A copy without a mesh.
	[[nodiscard]] K_Curve* Clone() const;

	K_Mesh* Mesh() const { return fMesh; }
	void SetMesh(K_Mesh* mesh) { fMesh = mesh; }

	// Points by position. Point and the channel accessors wrap any position into the curve
	// (negative ones count back from the end); an empty curve reports and gives null.
	int32_t CountPoints() const { return static_cast<int32_t>(fPointIDs.size()); }
	// The mesh index at a position (wrapping); -1 for an empty curve.
	int32_t PointIndex(int32_t position) const;
	void SetPointIndex(int32_t position, int32_t pointIndex);
	K_Point* Point(int32_t position) const;
	// The position of a point in the curve, -1 when the curve does not pass through it.
	int32_t PointID(const K_Point* point) const;
	// The position of a mesh point index in the curve, -1 when absent.
	int32_t PositionOfIndex(int32_t pointIndex) const;
	int32_t CountSegments() const;
	// Selection through the mesh's points. A curve without points is selected and not partly
	// selected. A segment outside 0..count-1 (or any segment of an empty curve) is not selected.
	bool IsSelected() const;
	bool IsPartiallySelected() const;
	void SelectCurvePoints();
	void DeselectCurvePoints();
	bool IsSegmentSelected(int32_t segment) const;
	// Whether the mesh point index is an end of the segment; the segment's end past the last
	// position only counts on a closed curve.
	bool IsPointOnSegment(int32_t pointIndex, int32_t segment) const;
	// The nearest of 101 (fine: 1001) samples of the segment's Bezier to the target, or (0, 0)
	// when none lies within 1000 units or the segment is outside the curve.
	VD_Vector2 ClosestPointOnSegment(
	    int32_t segment, const VD_Vector2& target, bool option = false, bool fine = false) const;

	// Inserts a mesh point index at a position (0 .. count) with fresh channels at the frame:
	// curvature 0.3 (or the given value), weights 1, offsets 0. Segment flags follow the points.
	void InsertPoint(int32_t position, int32_t pointIndex, int32_t frame, float curvature = 0.3f);
	void AppendPoint(int32_t pointIndex, int32_t frame, float curvature = 0.3f);
	// Removes a position with its channels.
	void RemovePoint(int32_t position);

	// Channels of a position (wrapping; null for an empty curve). before: the side facing the
	// previous point.
	AnimVal* Curvature(int32_t position) const;
	AnimVal* Weight(int32_t position, bool before) const;
	AnimVal* Offset(int32_t position, bool before) const;
	float GetCurvature(int32_t position, int32_t frame) const;
	void SetCurvature(int32_t position, float curvature, int32_t frame);
	void DeleteCurvatureKey(int32_t position, int32_t frame);

	// The segment's cubic Bezier: start point, first handle, second handle, end point. From the
	// points' current positions and the channels' current values; without applyWeights the
	// weights count as 1 and the offsets as 0. option: build from the points' working positions
	// (fTempPos) instead of their current ones. The frame form evaluates everything at a frame.
	void GetControlPoints(
	    int32_t segment, VD_Vector2 points[4], bool option = false, bool applyWeights = true) const;
	void GetControlPoints(int32_t segment, VD_Vector2 points[4], int32_t frame) const;
	// The point at parameter t of the segment's Bezier.
	VD_Vector2 PointOnSegment(int32_t segment, float t, bool option = false) const;

	// Handles in layer space. A bad position reports and gives (0, 0) / changes nothing.
	VD_Vector2 GetControlHandle(int32_t position, bool before) const;
	void SetControlHandle(int32_t position, const VD_Vector2& handle, int32_t frame, bool before,
	    bool keepSmooth = false);
	void ResetControlHandles(int32_t position, int32_t frame);
	void CorrectControlHandleAngles(int32_t position, int32_t frame, bool allKeys);
	void AimControlHandleAtNeighbor(int32_t position, int32_t frame, bool before);
	// Smoothness below 1e-6 or handle angles more than 2 degrees apart; false at the ends of an
	// open curve.
	bool AreHandlesSharp(int32_t position) const;

	bool IsSegmentOn(int32_t segment) const;
	void SetSegmentOn(int32_t segment, bool on);

	// Lengths, cached until ForgetLength (or until any point or channel of the curve changes
	// through the curve).
	float CurveLength() override;
	float SegmentLength(int32_t segment);
	void ForgetLength();
	// The fractions of the curve's length where the segment starts and ends.
	void GetSegmentRange(int32_t segment, float& start, float& end);
	VD_Vector2 GetPercentLocation(float t, bool flag) override;
	VD_Vector2 GetPercentTangent(float t, bool flag) override;

	// Projects position onto the segment's chord (clamped to its ends) and blends the two end
	// points' colours there (base for an uncoloured end) by their colour strengths; weight is the
	// interpolated strength. Returns the projected point.
	VD_Vector2 ColorAt(int32_t segment, const VD_Vector2& position, const rgb_color& base,
	    rgb_color& color, float& weight) const;
	// The line width times the width factors of the segment's two end points, not below 0.
	void SegmentWidths(int32_t segment, float lineWidth, float& startWidth, float& endWidth) const;

	// Profile reference: with a layer, that layer's uuid and the curve's index in its mesh (-1
	// when absent or not a vector layer); without one, the curve's index in this curve's own
	// mesh. ProfileCurve resolves it (another layer's through the document; own-mesh references
	// need none) and caches the link until SetResolvedProfileCurve(nullptr) drops it. While the
	// owning document (the mesh's layer's, else the one given) restores a snapshot it answers
	// none.
	void SetProfileCurve(KovoLayer* layer, K_Curve* curve);
	K_Curve* ProfileCurve(KovoDoc* document);
	void SetResolvedProfileCurve(K_Curve* curve) { fProfileCurve = curve; }

	// Brings every channel to the frame (useCache and playMuted as the channels take them) and
	// forgets the cached length.
	void SetCurFrame(int32_t frame, bool useCache = true, bool playMuted = false);

	// File forms; point indices get pointOffset added when read.
	void WriteJSON(VD_JSONDocWriter& writer) const;
	[[nodiscard]] bool ReadJSON(VD_JSONDocReader& reader, int32_t pointOffset);
	void WriteLegacy(VD_IoStream& stream) const;
	[[nodiscard]] bool ReadLegacy(VD_IoStream& stream, int32_t pointOffset);

	bool fClosed = false;
	std::unique_ptr<AnimVal> fStartPercent;
	std::unique_ptr<AnimVal> fEndPercent;
	VD_String fProfileLayerUUID;
	int32_t fProfileLayerID = -1;
	int32_t fProfileCurveID = -1;
	int32_t fProfileRepeat = 1;

private:
	struct SegmentCache;

	int32_t _Wrap(int32_t position) const;
	bool _ValidPosition(int32_t position) const;
	// The point at a position inside the curve, null without one.
	const K_Point* _PointAt(int32_t position) const;
	VD_Vector2 _PointPos(int32_t position, bool option) const;
	VD_Vector2 _PointPosAt(int32_t position, int32_t frame) const;
	void _Neighbours(int32_t position, bool option, int32_t frame, bool atFrame, VD_Vector2& prev,
	    VD_Vector2& here, VD_Vector2& next, bool& hasPrev, bool& hasNext) const;
	SegmentCache& _Segment(int32_t segment);
	// Each channel's shown value from its keys at the channel's frame, after a read.
	void _RefreshChannels();
	void _AddChannels(int32_t position, int32_t frame, float curvature);

	K_Mesh* fMesh = nullptr;
	std::vector<int32_t> fPointIDs;
	std::vector<std::unique_ptr<AnimVal>> fCurvatures;
	std::vector<std::unique_ptr<AnimVal>> fWeights;
	std::vector<std::unique_ptr<AnimVal>> fOffsets;
	std::vector<uint8_t> fSegmentOn;
	K_Curve* fProfileCurve = nullptr;

	float fLength = -1.0f;
	std::vector<SegmentCache> fSegments;
};
