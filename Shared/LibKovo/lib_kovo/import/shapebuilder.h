#pragma once

#include <cstdint>
#include <vector>

#include "vd_base/foundation/vd_vector2.h"

class K_Mesh;
struct InsertTextParams;
struct rgb_color;

// Progress of a long import or text layout: done, and the fraction (0 .. 1) reached.
using ShapeBuilderProgress = void (*)(bool done, float fraction);

// Turns outlines (moves, lines, quadratic and cubic Bezier segments, closes) into the points,
// curves and shapes of a vector mesh at one frame. Every input coordinate is mapped into the
// mesh as scale * input + offset. The Bezier control points of each segment are recorded, so
// that when a contour ends its points get curvature and handles that make the mesh curve follow
// the segments. Everything made belongs to the mesh at once; the builder owns only its buffer.
class ShapeBuilder {
public:
	// Bit of CubicTo's flags: the segment is kept as an exact cubic.
	static constexpr uint8_t kExactCubic = 0x02;
	// Scales at or below this stand for 1/4096.
	static constexpr float kSmallestScale = 0.000001f;

	ShapeBuilder(K_Mesh* mesh, int32_t frame, float scale);
	ShapeBuilder(const ShapeBuilder&) = delete;
	ShapeBuilder& operator=(const ShapeBuilder&) = delete;
	~ShapeBuilder();

	// Closes the open contour and starts a new one.
	void MoveTo(const VD_Vector2& point);
	// plain: the point is appended without recorded handles.
	void LineTo(const VD_Vector2& point, bool plain);
	// Without kExactCubic in flags the segment becomes three plain points.
	void CubicTo(const VD_Vector2& control1, const VD_Vector2& control2, const VD_Vector2& end,
	    uint8_t flags);
	// A quadratic segment from the current point, as the exact cubic with the same course.
	void QuadTo(const VD_Vector2& control, const VD_Vector2& end);
	// Closes the open contour (a negative threshold means 0.999: start and end directions whose
	// dot product falls below it make a corner). The index of the mesh's last curve, or -1.
	int32_t CloseContour(float threshold);
	// Ends the open contour as an open curve; the index of the mesh's last curve, or -1.
	int32_t EndOpenContour();
	// A new shape over the curves first .. last; its index, or -1 when no curve qualified.
	int32_t MakeShape(int32_t firstCurve, int32_t lastCurve, bool fill, bool outline,
	    const rgb_color& fillColor, const rgb_color& lineColor, float lineWidthPixels);
	// Lays the text out through its outline font as glyph curves and shapes.
	void AddText(const InsertTextParams& params, int32_t documentHeight, int32_t firstLineDrop,
	    ShapeBuilderProgress progress);

	K_Mesh* Mesh() const { return fMesh; }
	int32_t Frame() const { return fFrame; }
	float Scale() const { return fScale; }
	// The end of the last segment, in input coordinates.
	VD_Vector2 Current() const { return fCurrent; }
	// Input coordinates of the open contour's first point.
	VD_Vector2 ContourStart() const { return fContourStart; }
	// The mesh index of the open contour's first point; -1 while none is open.
	int32_t FirstPoint() const { return fFirstPoint; }
	// The first curve made since the last reset; -1 when none.
	int32_t FirstCurve() const { return fFirstCurve; }
	void SetFirstCurve(int32_t curve) { fFirstCurve = curve; }
	int32_t DocumentHeight() const { return fDocumentHeight; }
	void SetDocumentHeight(int32_t height) { fDocumentHeight = height; }
	VD_Vector2 Offset() const { return fOffset; }
	void SetOffset(const VD_Vector2& offset) { fOffset = offset; }
	// AddText scales outlines by the face's em (on at the start); off, font units are taken as
	// they are, as text stored before the em scaling was laid out.
	bool EmScaled() const { return fEmScaled; }
	void SetEmScaled(bool scaled) { fEmScaled = scaled; }

	// Brings the mesh up to date after work with its upkeep off: point-to-curve links, shapes
	// whose edge order is pending, curve tidying.
	static void RefreshMesh(K_Mesh& mesh);

private:
	VD_Vector2 _Map(const VD_Vector2& point) const;
	void _RecordSegment(
	    const VD_Vector2& p1, const VD_Vector2& p2, const VD_Vector2& p3, bool append);
	void _AppendPlain(const VD_Vector2& point, bool corner);
	void _ApplyHandles();

	K_Mesh* fMesh;
	int32_t fFrame;
	float fScale;
	int32_t fFirstPoint = -1;
	int32_t fFirstCurve = -1;
	VD_Vector2 fCurrent;
	VD_Vector2 fOffset;
	VD_Vector2 fContourStart;
	bool fFirstSegment = false;
	VD_Vector2 fStartDirection;
	VD_Vector2 fEndDirection;
	int32_t fDocumentHeight = 0;
	bool fEmScaled = true;
	// The open contour in mesh coordinates: its first point three times, then per segment its
	// two control points and its end.
	std::vector<VD_Vector2> fHandles;
};
