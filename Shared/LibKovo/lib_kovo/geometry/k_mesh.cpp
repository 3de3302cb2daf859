#include "lib_kovo/geometry/k_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_pointgroup.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/geometry/shapetriangulator.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/foundation/vd_iostreamerrors.h"
#include "vd_base/foundation/vd_colorvector.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_numeric.h"
#include "vd_base/foundation/vd_objectgone.h"
#include "vd_lua/lua/vd_console.h"

namespace {

bool sAutoNaming = true;

// The element at index, or null with the report on the console.
template <typename T>
T* ElementAt(const std::vector<std::unique_ptr<T>>& list, int32_t index, const char* report)
{
	if (index < 0 || index >= static_cast<int32_t>(list.size())) {
		ConsolePrint("%s", report);
		return nullptr;
	}
	return list[index].get();
}

constexpr float kNewCurvature = 0.3f;
// Bezier segments are flattened into this many chords for fills.
constexpr int32_t kFillSteps = 16;
// Ends closer than this are the same point when edges are chained into outlines.
constexpr float kChainTolerance = 1e-4f;
constexpr float kFar = 1000000.0f;

void StripQuotes(const char* name, VD_String& out)
{
	out.Set("");
	if (name == nullptr)
		return;
	std::string text;
	for (const char* c = name; *c != '\0'; c++) {
		if (*c != '"')
			text.push_back(*c);
	}
	out.Set(text.c_str());
}

float Dist(const VD_Vector2& a, const VD_Vector2& b)
{
	return (b - a).Mag();
}

float DistanceToChord(const VD_Vector2& p, const VD_Vector2& a, const VD_Vector2& b)
{
	const VD_Vector2 chord = b - a;
	const float length2 = chord.SquaredMag();
	const float t = length2 > 0.0f ? std::clamp((p - a).Dot(chord) / length2, 0.0f, 1.0f) : 0.0f;
	return Dist(a + chord * t, p);
}

// The unit direction from a segment's end into the segment: toward the nearest control point
// that does not lie on the end (handles may sit on their points).
VD_Vector2 EndDirection(
    const VD_Vector2& end, const VD_Vector2& first, const VD_Vector2& second, const VD_Vector2& far)
{
	for (const VD_Vector2* toward : {&first, &second, &far}) {
		const VD_Vector2 d = *toward - end;
		if (d.SquaredMag() > 1e-12f)
			return d / d.Mag();
	}
	return VD_Vector2();
}

} // namespace

bool K_Mesh::AutoNaming()
{
	return sAutoNaming;
}

void K_Mesh::SetAutoNaming(bool on)
{
	sAutoNaming = on;
}

K_Mesh::K_Mesh()
    : fShapeOrder(std::make_unique<AnimString>(""))
{
}

K_Mesh::~K_Mesh()
{
	// Script objects that refer to it or its fields turn into script errors.
	NotifyObjectGone(this, sizeof(*this));
	Clear();
}

// Elements

K_Point* K_Mesh::Point(int32_t index) const
{
	return ElementAt(fPoints, index, "K_Mesh:Point - out of range");
}

K_Curve* K_Mesh::Curve(int32_t index) const
{
	return ElementAt(fCurves, index, "K_Mesh:Curve - out of range");
}

K_Shape* K_Mesh::Shape(int32_t index) const
{
	return ElementAt(fShapes, index, "K_Mesh:Shape - out of range");
}

K_PointGroup* K_Mesh::Group(int32_t index) const
{
	return ElementAt(fGroups, index, "K_Mesh:Group - out of range");
}

int32_t K_Mesh::PointID(const K_Point* point) const
{
	for (int32_t i = 0; i < CountPoints(); i++) {
		if (fPoints[i].get() == point)
			return i;
	}
	return -1;
}

int32_t K_Mesh::CurveID(const K_Curve* curve) const
{
	for (int32_t i = 0; i < CountCurves(); i++) {
		if (fCurves[i].get() == curve)
			return i;
	}
	return -1;
}

int32_t K_Mesh::ShapeIndex(const K_Shape* shape) const
{
	for (int32_t i = 0; i < CountShapes(); i++) {
		if (fShapes[i].get() == shape)
			return i;
	}
	return -1;
}

K_Shape* K_Mesh::ShapeByName(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	for (const std::unique_ptr<K_Shape>& shape : fShapes) {
		if (std::strcmp(shape->Name(), name) == 0)
			return shape.get();
	}
	return nullptr;
}

K_Shape* K_Mesh::ShapeByID(int32_t shapeID) const
{
	for (const std::unique_ptr<K_Shape>& shape : fShapes) {
		if (shape->ShapeID() == shapeID)
			return shape.get();
	}
	return nullptr;
}

K_PointGroup* K_Mesh::GroupByName(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	for (const std::unique_ptr<K_PointGroup>& group : fGroups) {
		if (std::strcmp(group->Name(), name) == 0)
			return group.get();
	}
	return nullptr;
}

void K_Mesh::Clear()
{
	fShapes.clear();
	fGroups.clear();
	fCurves.clear();
	fPoints.clear();
	fTriangles.clear();
	fLonePointPending = false;
}

void K_Mesh::CopyFrom(const K_Mesh& other)
{
	if (&other == this)
		return;
	Clear();
	*fShapeOrder = *other.fShapeOrder;
	fAnimatedShapeOrder = other.fAnimatedShapeOrder;
	fContinuousTriangulation = other.fContinuousTriangulation;
	fNextShapeID = other.fNextShapeID;
	fCurveInterpretation = other.fCurveInterpretation;
	fLonePointPending = other.fLonePointPending;
	fLonePoint = other.fLonePoint;
	const bool edgeUpkeep = EdgeUpkeep();
	fEdgeUpkeep = 0;
	for (const std::unique_ptr<K_Point>& point : other.fPoints)
		AddPointObject(std::unique_ptr<K_Point>(point->Clone()));
	for (const std::unique_ptr<K_Curve>& curve : other.fCurves)
		AddCurve(std::unique_ptr<K_Curve>(curve->Clone()));
	for (const std::unique_ptr<K_Shape>& shape : other.fShapes) {
		std::unique_ptr<K_Shape> copy(shape->Clone());
		copy->SetMesh(this);
		fShapes.push_back(std::move(copy));
	}
	for (const std::unique_ptr<K_PointGroup>& group : other.fGroups)
		AddGroupObject(std::unique_ptr<K_PointGroup>(group->Clone()));
	SetEdgeUpkeep(edgeUpkeep);
}

// Raw appends

K_Point* K_Mesh::AddPointObject(std::unique_ptr<K_Point> point)
{
	point->SetMesh(this);
	fPoints.push_back(std::move(point));
	return fPoints.back().get();
}

K_Curve* K_Mesh::AddCurve(std::unique_ptr<K_Curve> curve)
{
	curve->SetMesh(this);
	fCurves.push_back(std::move(curve));
	return fCurves.back().get();
}

K_PointGroup* K_Mesh::AddGroupObject(std::unique_ptr<K_PointGroup> group)
{
	group->SetMesh(this);
	fGroups.push_back(std::move(group));
	return fGroups.back().get();
}

K_Shape* K_Mesh::AddShape(std::unique_ptr<K_Shape> shape)
{
	if (shape == nullptr)
		return nullptr;
	if (sAutoNaming && shape->fName.Length() == 0) {
		char name[32];
		for (int32_t n = CountShapes() + 1;; n++) {
			std::snprintf(name, sizeof(name), "S%d", n);
			if (ShapeByName(name) == nullptr)
				break;
		}
		shape->SetName(name);
	}
	return _AdoptShape(std::move(shape));
}

K_Shape* K_Mesh::AddShape(K_Shape* shape)
{
	return AddShape(std::unique_ptr<K_Shape>(shape));
}

K_Shape* K_Mesh::_AdoptShape(std::unique_ptr<K_Shape> shape)
{
	// Ids are unique within the mesh; a copied or merged shape whose id is taken gets a new one.
	const int32_t id = shape->ShapeID();
	if (id < 0 || ShapeByID(id) != nullptr)
		shape->SetShapeID(fNextShapeID++);
	else
		fNextShapeID = std::max(fNextShapeID, id + 1);
	shape->SetMesh(this);
	fShapes.push_back(std::move(shape));
	K_Shape* added = fShapes.back().get();
	added->OrderEdges();
	return added;
}

// Drawing

int32_t K_Mesh::_NewPoint(const VD_Vector2& position, int32_t frame)
{
	auto point = std::make_unique<K_Point>(frame);
	point->fAnimPos.SetValue(frame, position);
	point->fPos = position;
	point->fTempPos = position;
	point->fSelected = true;
	AddPointObject(std::move(point));
	return CountPoints() - 1;
}

int32_t K_Mesh::_NewCurve(const std::vector<int32_t>& points, int32_t frame)
{
	auto curve = std::make_unique<K_Curve>(frame);
	for (int32_t index : points)
		curve->AppendPoint(index, frame, kNewCurvature);
	AddCurve(std::move(curve));
	const int32_t curveIndex = CountCurves() - 1;
	for (size_t q = 0; q < points.size(); q++)
		fPoints[points[q]]->AddCurveID(curveIndex, int32_t(q));
	return curveIndex;
}

void K_Mesh::AddLonePoint(const VD_Vector2& position, int32_t frame)
{
	(void)frame;
	fLonePointPending = true;
	fLonePoint = position;
}

void K_Mesh::AppendPoint(const VD_Vector2& position, int32_t frame)
{
	if (fLonePointPending) {
		fLonePointPending = false;
		const int32_t last = AddPoint(fLonePoint, -1, frame);
		K_Point* point = fPoints[last].get();
		point->fAnimPos.SetValue(frame, position);
		point->fPos = position;
		point->fTempPos = position;
		_Changed();
		return;
	}
	if (fCurves.empty())
		return;
	const int32_t curveIndex = CountCurves() - 1;
	K_Curve* curve = fCurves[curveIndex].get();
	const int32_t index = _NewPoint(position, frame);
	curve->AppendPoint(index, frame, kNewCurvature);
	fPoints[index]->AddCurveID(curveIndex, curve->CountPoints() - 1);
	_Changed();
}

int32_t K_Mesh::AddPoint(const VD_Vector2& position, int32_t attachIndex, int32_t frame)
{
	const bool attach = attachIndex >= 0 && attachIndex < CountPoints();
	if (attach) {
		// Extend the open curve that ends at the point and best continues toward the position.
		const VD_Vector2 from = fPoints[attachIndex]->fPos;
		const VD_Vector2 toward = position - from;
		int32_t bestCurve = -1;
		bool atStart = false;
		float bestScore = -2.0f;
		for (int32_t c = 0; c < CountCurves(); c++) {
			K_Curve* curve = fCurves[c].get();
			const int32_t count = curve->CountPoints();
			if (curve->fClosed || count < 2)
				continue;
			for (int32_t end = 0; end < 2; end++) {
				const int32_t q = end == 0 ? 0 : count - 1;
				if (curve->PointIndex(q) != attachIndex)
					continue;
				const int32_t inner = end == 0 ? 1 : count - 2;
				const VD_Vector2 outward = from - fPoints[curve->PointIndex(inner)]->fPos;
				float score = 0.0f;
				if (outward.SquaredMag() > 0.0f && toward.SquaredMag() > 0.0f)
					score = outward.Norm().Dot(toward.Norm());
				if (score > bestScore) {
					bestScore = score;
					bestCurve = c;
					atStart = end == 0;
				}
			}
		}
		if (bestCurve >= 0) {
			K_Curve* curve = fCurves[bestCurve].get();
			const int32_t index = _NewPoint(position, frame);
			if (atStart) {
				curve->InsertPoint(0, index, frame, kNewCurvature);
				for (std::unique_ptr<K_Shape>& shape : fShapes)
					shape->CurvePointInserted(bestCurve, 0);
			} else {
				curve->AppendPoint(index, frame, kNewCurvature);
			}
			RelinkPointsToCurves();
			_AddToUserEdgeShape(bestCurve, atStart ? 0 : curve->CountSegments() - 1);
			_Changed();
			return index;
		}
		const int32_t index = _NewPoint(position, frame);
		const int32_t curveIndex = _NewCurve({attachIndex, index}, frame);
		_AddToUserEdgeShape(curveIndex, 0);
		_Changed();
		return index;
	}
	const int32_t first = _NewPoint(position, frame);
	const int32_t second = _NewPoint(position, frame);
	const int32_t curveIndex = _NewCurve({first, second}, frame);
	_AddToUserEdgeShape(curveIndex, 0);
	_Changed();
	return second;
}

int32_t K_Mesh::AddPoint(const VD_Vector2& position, int32_t curveIndex, int32_t segment,
    int32_t frame, bool keepCourse, bool flag)
{
	(void)flag;
	if (curveIndex < 0 || curveIndex >= CountCurves() || segment < 0
	    || segment >= fCurves[curveIndex]->CountSegments()) {
		ConsolePrint("%s", "K_Mesh:AddPoint - out of range");
		return -1;
	}
	K_Curve* curve = fCurves[curveIndex].get();
	const int32_t count = curve->CountPoints();
	K_Point* first = curve->Point(segment);
	K_Point* second = curve->Point(segment + 1);
	const int32_t firstPos = segment;
	const int32_t secondPos = (segment + 1) % count;

	// The parameter of the segment nearest to the position, in steps of 0.01.
	VD_Vector2 control[4];
	curve->GetControlPoints(segment, control);
	float bezier[8];
	for (int32_t i = 0; i < 4; i++) {
		bezier[2 * i] = control[i].x;
		bezier[2 * i + 1] = control[i].y;
	}
	float bestT = 0.5f;
	float bestDistance = -1.0f;
	for (int32_t step = 1; step < 100; step++) {
		const float t = float(step) / 100.0f;
		const float d = Dist(BezierPoint(t, bezier), position);
		if (bestDistance < 0.0f || d < bestDistance) {
			bestDistance = d;
			bestT = t;
		}
	}

	const float d0 = Dist(first->fPos, position);
	const float d1 = Dist(second->fPos, position);
	const float mix = d0 + d1 > 0.0f ? d0 / (d0 + d1) : 0.5f;
	const float curvature = Lerp(mix, curve->Curvature(firstPos)->GetValue(frame),
	    curve->Curvature(secondPos)->GetValue(frame));

	const int32_t index = _NewPoint(position, frame);
	K_Point* point = fPoints[index].get();
	point->fWidth.SetValue(
	    frame, Lerp(mix, first->fWidth.GetValue(frame), second->fWidth.GetValue(frame)));
	point->fWidth.SetCurValue(point->fWidth.GetValue(frame));
	if (first->fColored && second->fColored) {
		const VD_ColorVector a = first->fColor.GetValue(frame);
		const VD_ColorVector b = second->fColor.GetValue(frame);
		point->fColored = true;
		point->fColor.SetValue(frame,
		    VD_ColorVector(Lerp(mix, a.r, b.r), Lerp(mix, a.g, b.g), Lerp(mix, a.b, b.b),
		        Lerp(mix, a.a, b.a)));
	}

	const int32_t insertAt = segment + 1;
	curve->InsertPoint(insertAt, index, frame, curvature);
	for (std::unique_ptr<K_Shape>& shape : fShapes)
		shape->CurvePointInserted(curveIndex, insertAt);
	RelinkPointsToCurves();

	if (keepCourse) {
		// The two halves of the old segment, moved to pass through the new point.
		float left[8], right[8];
		SplitBezier(bestT, bezier, left, right);
		const VD_Vector2 shift = position - VD_Vector2(left[6], left[7]);
		const int32_t newFirst = firstPos;
		const int32_t newSecond = (insertAt + 1) % curve->CountPoints();
		curve->SetControlHandle(newFirst, VD_Vector2(left[2], left[3]), frame, false);
		curve->SetControlHandle(insertAt, VD_Vector2(left[4], left[5]) + shift, frame, true);
		curve->SetControlHandle(insertAt, VD_Vector2(right[2], right[3]) + shift, frame, false);
		curve->SetControlHandle(newSecond, VD_Vector2(right[4], right[5]), frame, true);
	}
	_Changed();
	return index;
}

// Editing

void K_Mesh::DeletePoint(int32_t index, bool flag)
{
	(void)flag;
	if (index < 0 || index >= CountPoints()) {
		ConsolePrint("%s", "K_Mesh:DeletePoint - out of range");
		return;
	}
	RelinkPointsToCurves();
	for (int32_t s = CountShapes() - 1; s >= 0; s--) {
		if (fShapes[s]->ContainsPoint(index))
			fShapes.erase(fShapes.begin() + s);
	}
	for (int32_t c = 0; c < CountCurves(); c++) {
		K_Curve* curve = fCurves[c].get();
		for (int32_t q = curve->PositionOfIndex(index); q >= 0; q = curve->PositionOfIndex(index)) {
			curve->RemovePoint(q);
			for (std::unique_ptr<K_Shape>& shape : fShapes)
				shape->CurvePointDeleted(c, q);
		}
	}
	for (int32_t c = CountCurves() - 1; c >= 0; c--) {
		if (fCurves[c]->CountPoints() < 2)
			_DeleteCurve(c);
	}
	_ErasePoint(index);
	RelinkPointsToCurves();
	StoreShapeOrder();
	_Changed();
}

void K_Mesh::_ErasePoint(int32_t index)
{
	fPoints.erase(fPoints.begin() + index);
	for (std::unique_ptr<K_Curve>& curve : fCurves) {
		for (int32_t q = 0; q < curve->CountPoints(); q++) {
			const int32_t id = curve->PointIndex(q);
			if (id > index)
				curve->SetPointIndex(q, id - 1);
		}
	}
	for (std::unique_ptr<K_PointGroup>& group : fGroups) {
		for (int32_t i = group->CountPoints() - 1; i >= 0; i--) {
			const int32_t id = group->PointIDAt(i);
			if (id == index)
				group->RemovePointIDAt(i);
			else if (id > index)
				group->SetPointIDAt(i, id - 1);
		}
	}
}

void K_Mesh::_DeleteCurve(int32_t curveIndex)
{
	// Shapes order their edges once the renumbering is done.
	const bool edgeUpkeep = EdgeUpkeep();
	fEdgeUpkeep = 0;
	for (std::unique_ptr<K_Shape>& shape : fShapes)
		shape->RemoveEdgesOfCurve(curveIndex);
	fCurves.erase(fCurves.begin() + curveIndex);
	// Later curves move down one place; shapes follow curve by curve so no edge is renamed twice.
	for (int32_t c = curveIndex + 1; c <= CountCurves(); c++) {
		for (std::unique_ptr<K_Shape>& shape : fShapes) {
			for (int32_t e = 0; e < shape->CountEdges(); e++) {
				int32_t edgeCurve = 0, segment = 0;
				shape->GetEdge(e, edgeCurve, segment);
				if (edgeCurve == c)
					shape->ReplaceEdge(c, segment, c - 1, segment);
			}
		}
	}
	SetEdgeUpkeep(edgeUpkeep);
	for (std::unique_ptr<K_Curve>& curve : fCurves) {
		if (curve->fProfileLayerUUID.Length() == 0 && curve->fProfileCurveID > curveIndex)
			curve->fProfileCurveID--;
		else if (curve->fProfileLayerUUID.Length() == 0 && curve->fProfileCurveID == curveIndex)
			curve->fProfileCurveID = -1;
		curve->SetResolvedProfileCurve(nullptr);
	}
}

void K_Mesh::DeleteSelectedPoints()
{
	for (int32_t i = CountPoints() - 1; i >= 0; i--) {
		if (i < CountPoints() && fPoints[i]->fSelected)
			DeletePoint(i, true);
	}
	if (K_Shape* shape = UserEdgeShape())
		shape->RemoveInvalidEdges();
}

bool K_Mesh::WeldPoints(int32_t moving, int32_t target, int32_t frame)
{
	(void)frame;
	if (moving < 0 || moving >= CountPoints() || target < 0 || target >= CountPoints()) {
		ConsolePrint("%s", "K_Mesh:WeldPoints - out of range");
		return false;
	}
	if (moving == target) {
		ConsolePrint("%s", "K_Mesh:WeldPoints - can't weld a point to itself");
		return false;
	}
	for (int32_t c = 0; c < CountCurves(); c++) {
		K_Curve* curve = fCurves[c].get();
		for (int32_t q = 0; q < curve->CountPoints(); q++) {
			if (curve->PointIndex(q) == moving)
				curve->SetPointIndex(q, target);
		}
		// An open curve whose two ends now meet closes; its segments keep their numbers.
		const int32_t count = curve->CountPoints();
		if (!curve->fClosed && count > 2 && curve->PointIndex(0) == target
		    && curve->PointIndex(count - 1) == target) {
			curve->fClosed = true;
			curve->RemovePoint(count - 1);
		}
		// Neighbours that became the same point become one.
		for (int32_t q = curve->CountPoints() - 1; q >= 1 && curve->CountPoints() > 2; q--) {
			if (q < curve->CountPoints() && curve->PointIndex(q) == curve->PointIndex(q - 1)) {
				curve->RemovePoint(q);
				for (std::unique_ptr<K_Shape>& shape : fShapes)
					shape->CurvePointDeleted(c, q);
			}
		}
	}
	for (int32_t c = CountCurves() - 1; c >= 0; c--) {
		K_Curve* curve = fCurves[c].get();
		if (curve->CountPoints() < 2
		    || (curve->CountPoints() == 2 && curve->PointIndex(0) == curve->PointIndex(1)))
			_DeleteCurve(c);
	}
	_ErasePoint(moving);
	RelinkPointsToCurves();
	TidyCurves();
	_Changed();
	return true;
}

bool K_Mesh::ArePointsAdjacent(int32_t first, int32_t second) const
{
	if (first < 0 || first >= CountPoints()) {
		ConsolePrint("%s", "K_Mesh:ArePointsAdjacent - out of range");
		return false;
	}
	if (second < 0 || second >= CountPoints()) {
		ConsolePrintError("%s", "K_Mesh:ArePointsAdjacent - out of range");
		return false;
	}
	int32_t curve = -1, segment = -1;
	FindEdge(first, second, curve, segment);
	return curve >= 0;
}

void K_Mesh::FindEdge(
    int32_t firstPoint, int32_t secondPoint, int32_t& curveIndex, int32_t& segment) const
{
	curveIndex = -1;
	segment = -1;
	for (int32_t c = 0; c < CountCurves(); c++) {
		const K_Curve* curve = fCurves[c].get();
		for (int32_t s = 0; s < curve->CountSegments(); s++) {
			const int32_t a = curve->PointIndex(s);
			const int32_t b = curve->PointIndex(s + 1);
			if ((a == firstPoint && b == secondPoint) || (a == secondPoint && b == firstPoint)) {
				curveIndex = c;
				segment = s;
				return;
			}
		}
	}
}

void K_Mesh::MakePointConsistentWithNeighbors(int32_t index, int32_t frame)
{
	if (index < 0 || index >= CountPoints()) {
		ConsolePrint("%s", "K_Mesh:MakePointConsistentWithNeighbors - out of range");
		return;
	}
	// A point whose neighbours are keyed at the frame gets a key there too, so that it moves
	// with them instead of sliding between its own keys.
	K_Point* point = fPoints[index].get();
	if (point->fAnimPos.HasKey(frame))
		return;
	for (const std::unique_ptr<K_Curve>& curve : fCurves) {
		const int32_t q = curve->PositionOfIndex(index);
		if (q < 0)
			continue;
		const int32_t count = curve->CountPoints();
		const int32_t neighbours[2] = {q - 1, q + 1};
		for (int32_t n : neighbours) {
			if (!curve->fClosed && (n < 0 || n >= count))
				continue;
			const int32_t id = curve->PointIndex(n);
			if (id >= 0 && id < CountPoints() && id != index
			    && fPoints[id]->fAnimPos.HasKey(frame)) {
				point->fAnimPos.AddKey(frame);
				return;
			}
		}
	}
}

void K_Mesh::SimplifyCurve(int32_t curveIndex, float angle)
{
	if (curveIndex < 0 || curveIndex >= CountCurves()) {
		ConsolePrint("%s", "K_Mesh:SimplifyCurve - out of range");
		return;
	}
	// Drops points where the curve turns by less than the angle, keeping ends, points other
	// curves share, and at least two points (three on a closed curve).
	K_Curve* curve = fCurves[curveIndex].get();
	for (int32_t q = curve->CountPoints() - 1; q >= 0; q--) {
		const int32_t count = curve->CountPoints();
		if (count <= (curve->fClosed ? 3 : 2) || q >= count)
			continue;
		if (!curve->fClosed && (q == 0 || q == count - 1))
			continue;
		const int32_t id = curve->PointIndex(q);
		int32_t uses = 0;
		for (const std::unique_ptr<K_Curve>& other : fCurves)
			uses += other->PositionOfIndex(id) >= 0 ? 1 : 0;
		if (uses > 1)
			continue;
		const VD_Vector2 a = fPoints[curve->PointIndex(q - 1)]->fPos;
		const VD_Vector2 b = fPoints[id]->fPos;
		const VD_Vector2 c = fPoints[curve->PointIndex(q + 1)]->fPos;
		const VD_Vector2 in = b - a;
		const VD_Vector2 out = c - b;
		if (in.SquaredMag() == 0.0f || out.SquaredMag() == 0.0f) {
			DeletePoint(id, true);
			continue;
		}
		const float cosine = std::clamp(in.Norm().Dot(out.Norm()), -1.0f, 1.0f);
		if (std::acos(cosine) < angle)
			DeletePoint(id, true);
		curve = fCurves[std::min(curveIndex, CountCurves() - 1)].get();
	}
}

void K_Mesh::AdvancedCurveSimplification(int32_t curveIndex, int32_t frame, float positionTolerance,
    float angleTolerance, float lengthTolerance)
{
	if (curveIndex < 0 || curveIndex >= CountCurves()) {
		ConsolePrint("%s", "K_Mesh:AdvancedCurveSimplification - out of range");
		return;
	}
	// Each inner point whose two segments one cubic can replace is removed, and the handles of
	// its neighbours are stretched to carry that cubic: the tangents at the two outer ends stay,
	// the handle lengths scale with the joined length.
	for (int32_t q = fCurves[curveIndex]->CountPoints() - 2; q >= 1; q--) {
		K_Curve* curve = fCurves[curveIndex].get();
		const int32_t count = curve->CountPoints();
		if (count <= (curve->fClosed ? 3 : 2) || q >= count - (curve->fClosed ? 0 : 1))
			continue;
		const int32_t id = curve->PointIndex(q);
		int32_t uses = 0;
		for (const std::unique_ptr<K_Curve>& other : fCurves)
			uses += other->PositionOfIndex(id) >= 0 ? 1 : 0;
		if (uses > 1)
			continue;
		VD_Vector2 a[4], b[4];
		curve->GetControlPoints(q - 1, a);
		curve->GetControlPoints(q, b);
		float ba[8], bb[8];
		for (int32_t i = 0; i < 4; i++) {
			ba[2 * i] = a[i].x;
			ba[2 * i + 1] = a[i].y;
			bb[2 * i] = b[i].x;
			bb[2 * i + 1] = b[i].y;
		}
		const float lengthA = curve->SegmentLength(q - 1);
		const float lengthB = curve->SegmentLength(q);
		if (lengthA <= 0.0f || lengthB <= 0.0f)
			continue;
		const float joined = lengthA + lengthB;
		const VD_Vector2 q1 = a[0] + (a[1] - a[0]) * (joined / lengthA);
		const VD_Vector2 q2 = b[3] + (b[2] - b[3]) * (joined / lengthB);
		const float candidate[8] = {a[0].x, a[0].y, q1.x, q1.y, q2.x, q2.y, b[3].x, b[3].y};
		// The turn at the point must be small.
		const VD_Vector2 inTangent = EndDirection(a[3], a[2], a[1], a[0]);
		const VD_Vector2 outTangent = EndDirection(b[0], b[1], b[2], b[3]) * -1.0f;
		const float turn = std::acos(std::clamp(inTangent.Dot(outTangent), -1.0f, 1.0f));
		if (turn > angleTolerance)
			continue;
		// Every sample of the old segments must lie near the candidate.
		constexpr int32_t kSamples = 24;
		VD_Vector2 samples[kSamples * 2 + 1];
		for (int32_t i = 0; i <= kSamples * 2; i++)
			samples[i] = BezierPoint(float(i) / float(kSamples * 2), candidate);
		float worst = 0.0f;
		for (int32_t side = 0; side < 2; side++) {
			for (int32_t i = 0; i <= kSamples; i++) {
				const VD_Vector2 p = BezierPoint(float(i) / kSamples, side == 0 ? ba : bb);
				float nearest = -1.0f;
				for (int32_t k = 0; k < kSamples * 2; k++) {
					const float d = DistanceToChord(p, samples[k], samples[k + 1]);
					if (nearest < 0.0f || d < nearest)
						nearest = d;
				}
				worst = std::max(worst, nearest);
			}
		}
		if (worst > positionTolerance)
			continue;
		VD_Vector2 candidatePoints[4] = {a[0], q1, q2, b[3]};
		float lengthNow = 0.0f;
		VD_Vector2 previous = candidatePoints[0];
		for (int32_t i = 1; i <= 32; i++) {
			const VD_Vector2 p = BezierPoint(float(i) / 32.0f, candidate);
			lengthNow += Dist(previous, p);
			previous = p;
		}
		if (std::fabs(lengthNow - joined) > lengthTolerance * joined)
			continue;
		const int32_t firstID = curve->PointIndex(q - 1);
		const int32_t lastID = curve->PointIndex(q + 1);
		DeletePoint(id, true);
		if (curveIndex >= CountCurves())
			return;
		curve = fCurves[curveIndex].get();
		const int32_t firstPos = curve->PositionOfIndex(firstID > id ? firstID - 1 : firstID);
		const int32_t lastPos = curve->PositionOfIndex(lastID > id ? lastID - 1 : lastID);
		if (firstPos >= 0 && lastPos >= 0) {
			curve->SetControlHandle(firstPos, q1, frame, false);
			curve->SetControlHandle(lastPos, q2, frame, true);
		}
		q = std::min(q, curve->CountPoints() - 1);
	}
}

void K_Mesh::DeleteEdge(int32_t curveIndex, int32_t segment, int32_t frame, bool flag)
{
	(void)frame;
	(void)flag;
	if (curveIndex < 0 || curveIndex >= CountCurves() || segment < 0
	    || segment >= fCurves[curveIndex]->CountSegments()) {
		ConsolePrint("%s", "K_Mesh:DeleteEdge - out of range");
		return;
	}
	for (std::unique_ptr<K_Shape>& shape : fShapes) {
		for (int32_t e = shape->CountEdges() - 1; e >= 0; e--) {
			int32_t c = 0, s = 0;
			shape->GetEdge(e, c, s);
			if (c == curveIndex && s == segment)
				shape->DeleteEdge(e);
		}
		// The rest of the edges are found again by their end points afterwards.
		shape->RememberEdgePoints();
	}
	K_Curve* curve = fCurves[curveIndex].get();
	const int32_t count = curve->CountPoints();
	if (curve->fClosed) {
		// Open the ring at the segment: it now starts after the cut and ends before it.
		std::unique_ptr<K_Curve> opened(curve->Clone());
		opened->SetMesh(this);
		for (int32_t i = 0; i < segment + 1; i++) {
			opened->InsertPoint(opened->CountPoints(), curve->PointIndex(i), frame);
		}
		for (int32_t i = 0; i < segment + 1; i++)
			opened->RemovePoint(0);
		// The rotation moved the channels with their points except for the appended copies.
		for (int32_t i = 0; i < segment + 1; i++) {
			const int32_t to = count - segment - 1 + i;
			*opened->Curvature(to) = *curve->Curvature(i);
			for (int32_t side = 0; side < 2; side++) {
				*opened->Weight(to, side == 0) = *curve->Weight(i, side == 0);
				*opened->Offset(to, side == 0) = *curve->Offset(i, side == 0);
			}
			opened->SetSegmentOn(to, curve->IsSegmentOn(i));
		}
		opened->fClosed = false;
		fCurves[curveIndex] = std::move(opened);
	} else if (segment == 0) {
		curve->RemovePoint(0);
	} else if (segment == count - 2) {
		curve->RemovePoint(count - 1);
	} else {
		std::unique_ptr<K_Curve> tail(curve->Clone());
		for (int32_t i = 0; i <= segment; i++)
			tail->RemovePoint(0);
		for (int32_t i = count - 1; i > segment; i--)
			curve->RemovePoint(i);
		AddCurve(std::move(tail));
	}
	for (int32_t c = CountCurves() - 1; c >= 0; c--) {
		if (fCurves[c]->CountPoints() < 2)
			_DeleteCurve(c);
	}
	RelinkPointsToCurves();
	for (std::unique_ptr<K_Shape>& shape : fShapes)
		shape->RestoreEdgesFromPoints();
	_Changed();
}

// Shapes and their order

void K_Mesh::DeleteShape(int32_t index)
{
	if (index < 0 || index >= CountShapes()) {
		ConsolePrint("%s", "K_Mesh:DeleteShape - out of range");
		return;
	}
	fShapes.erase(fShapes.begin() + index);
	if (size_t(index) < fTriangles.size())
		fTriangles.erase(fTriangles.begin() + index);
	StoreShapeOrder();
}

void K_Mesh::RaiseShape(int32_t index, bool toFront)
{
	if (index < 0 || index >= CountShapes()) {
		ConsolePrint("%s", "K_Mesh:RaiseShape - out of range");
		return;
	}
	if (index == CountShapes() - 1)
		return;
	const int32_t to = toFront ? CountShapes() - 1 : index + 1;
	std::unique_ptr<K_Shape> shape = std::move(fShapes[index]);
	fShapes.erase(fShapes.begin() + index);
	fShapes.insert(fShapes.begin() + to, std::move(shape));
	fTriangles.clear();
	StoreShapeOrder();
}

void K_Mesh::LowerShape(int32_t index, bool toBottom)
{
	if (index < 0 || index >= CountShapes()) {
		ConsolePrint("%s", "K_Mesh:LowerShape - out of range");
		return;
	}
	if (index == 0)
		return;
	const int32_t to = toBottom ? 0 : index - 1;
	std::unique_ptr<K_Shape> shape = std::move(fShapes[index]);
	fShapes.erase(fShapes.begin() + index);
	fShapes.insert(fShapes.begin() + to, std::move(shape));
	fTriangles.clear();
	StoreShapeOrder();
}

void K_Mesh::SetAnimatedShapeOrder(bool animated)
{
	if (animated == fAnimatedShapeOrder)
		return;
	const int32_t current = fShapeOrder->GetCurFrame();
	if (animated) {
		fAnimatedShapeOrder = true;
		fShapeOrder->SetCurFrame(0, false);
		StoreShapeOrder();
		fShapeOrder->SetCurFrame(current, false);
		ApplyShapeOrder();
	} else {
		fShapeOrder->Clear(0);
		fAnimatedShapeOrder = false;
		fShapeOrder->SetCurFrame(current, false);
	}
}

void K_Mesh::StoreShapeOrder()
{
	if (!fAnimatedShapeOrder)
		return;
	std::string text;
	char number[16];
	for (size_t i = 0; i < fShapes.size(); i++) {
		std::snprintf(number, sizeof(number), "%i", fShapes[i]->ShapeID());
		if (i > 0)
			text.push_back('|');
		text += number;
	}
	fShapeOrder->SetValue(fShapeOrder->GetCurFrame(), text.c_str());
}

void K_Mesh::ApplyShapeOrder()
{
	if (!fAnimatedShapeOrder)
		return;
	const char* text = fShapeOrder->GetValue(fShapeOrder->GetCurFrame());
	if (text == nullptr)
		return;
	// Shapes named by the text come first in its order; shapes it does not name keep their
	// order after them.
	std::vector<std::unique_ptr<K_Shape>> ordered;
	for (const char* c = text; *c != '\0';) {
		char* end = nullptr;
		const long id = std::strtol(c, &end, 10);
		if (end == c) {
			c++;
			continue;
		}
		c = end;
		for (std::unique_ptr<K_Shape>& shape : fShapes) {
			if (shape != nullptr && shape->ShapeID() == id) {
				ordered.push_back(std::move(shape));
				break;
			}
		}
	}
	for (std::unique_ptr<K_Shape>& shape : fShapes) {
		if (shape != nullptr)
			ordered.push_back(std::move(shape));
	}
	fShapes = std::move(ordered);
	fTriangles.clear();
}

K_Shape* K_Mesh::UserEdgeShape() const
{
	if (!fContinuousTriangulation || fShapes.empty() || fCurves.empty() || CountPoints() <= 1)
		return nullptr;
	K_Shape* shape = fShapes.back().get();
	if (!shape->fHasOutline || shape->fMyStyle.fLineWidth < 0.000001f
	    || shape->fMyStyle.fLineCol.CurValue().a == 0.0f)
		return nullptr;
	return shape;
}

void K_Mesh::_AddToUserEdgeShape(int32_t curveIndex, int32_t segment)
{
	if (K_Shape* shape = UserEdgeShape()) {
		if (segment >= 0 && !shape->ContainsEdge(curveIndex, segment))
			shape->AddEdge(curveIndex, segment, 0);
	}
}

// Point groups

void K_Mesh::AddGroup(const char* name)
{
	VD_String clean;
	StripQuotes(name, clean);
	auto group = std::make_unique<K_PointGroup>();
	group->fName.Set(clean);
	for (int32_t i = 0; i < CountPoints(); i++) {
		if (fPoints[i]->fSelected)
			group->AddPointID(i);
	}
	if (group->CountPoints() == 0)
		return;
	for (int32_t g = 0; g < CountGroups(); g++) {
		if (std::strcmp(fGroups[g]->Name(), clean.Buffer()) == 0) {
			group->SetMesh(this);
			fGroups[g] = std::move(group);
			return;
		}
	}
	AddGroupObject(std::move(group));
}

void K_Mesh::DeleteGroup(const char* name)
{
	VD_String clean;
	StripQuotes(name, clean);
	for (int32_t g = 0; g < CountGroups(); g++) {
		if (std::strcmp(fGroups[g]->Name(), clean.Buffer()) == 0) {
			fGroups.erase(fGroups.begin() + g);
			return;
		}
	}
}

void K_Mesh::DeleteGroup(int32_t index)
{
	if (index < 0 || index >= CountGroups()) {
		ConsolePrint("%s", "K_Mesh:DeleteGroup - out of range");
		return;
	}
	fGroups.erase(fGroups.begin() + index);
}

// Selection and moving. A selection of points makes the next Cut or Copy take points, not the
// timeline's keys.

void K_Mesh::SelectAll()
{
	for (std::unique_ptr<K_Point>& point : fPoints)
		point->fSelected = true;
	KovoModelState::Instance().timelineKeysSelected = false;
}

void K_Mesh::SelectNone()
{
	for (std::unique_ptr<K_Point>& point : fPoints)
		point->fSelected = false;
	for (std::unique_ptr<K_Shape>& shape : fShapes)
		shape->fSelected = false;
	KovoModelState::Instance().timelineKeysSelected = false;
}

void K_Mesh::SelectInverse()
{
	for (std::unique_ptr<K_Point>& point : fPoints)
		point->fSelected = !point->fSelected;
	KovoModelState::Instance().timelineKeysSelected = false;
}

void K_Mesh::SelectConnected()
{
	const K_Shape* edges = UserEdgeShape();
	bool changed = true;
	while (changed) {
		changed = false;
		for (int32_t c = 0; c < CountCurves(); c++) {
			const K_Curve* curve = fCurves[c].get();
			for (int32_t s = 0; s < curve->CountSegments(); s++) {
				if (edges != nullptr && !edges->ContainsEdge(c, s))
					continue;
				K_Point* a = fPoints[curve->PointIndex(s)].get();
				K_Point* b = fPoints[curve->PointIndex(s + 1)].get();
				if (a->fSelected != b->fSelected) {
					a->fSelected = true;
					b->fSelected = true;
					changed = true;
				}
			}
		}
	}
	KovoModelState::Instance().timelineKeysSelected = false;
}

VD_Vector2 K_Mesh::SelectedCenter() const
{
	if (fPoints.empty())
		return VD_Vector2();
	VD_Vector2 minimum, maximum;
	SelectedBounds(minimum, maximum);
	return (minimum + maximum) * 0.5f;
}

void K_Mesh::SelectedBounds(VD_Vector2& minimum, VD_Vector2& maximum) const
{
	minimum.Set(kFar, kFar);
	maximum.Set(-kFar, -kFar);
	for (const std::unique_ptr<K_Point>& point : fPoints) {
		if (!point->fSelected)
			continue;
		minimum.Set(std::min(minimum.x, point->fPos.x), std::min(minimum.y, point->fPos.y));
		maximum.Set(std::max(maximum.x, point->fPos.x), std::max(maximum.y, point->fPos.y));
	}
}

void K_Mesh::PrepMovePoints()
{
	for (std::unique_ptr<K_Point>& point : fPoints)
		point->fTempPos = point->fPos;
	for (std::unique_ptr<K_Curve>& curve : fCurves) {
		for (int32_t q = 0; q < curve->CountPoints(); q++) {
			for (int32_t side = 0; side < 2; side++) {
				AnimVal* offset = curve->Offset(q, side == 0);
				offset->SetSavedValue(offset->CurValue());
				const VD_Vector2 handle = curve->GetControlHandle(q, side == 0);
				curve->Weight(q, side == 0)->SetHandleStore(handle.x);
				offset->SetHandleStore(handle.y);
			}
		}
	}
}

void K_Mesh::PreserveHandlePositions()
{
	for (std::unique_ptr<K_Curve>& curve : fCurves) {
		const int32_t count = curve->CountPoints();
		for (int32_t q = 0; q < count; q++) {
			const K_Point* point = Point(curve->PointIndex(q));
			if (point == nullptr || point->fSelected)
				continue;
			bool besideSelected = false;
			for (int32_t n : {q - 1, q + 1}) {
				if (!curve->fClosed && (n < 0 || n >= count))
					continue;
				const K_Point* neighbour = Point(curve->PointIndex(n));
				besideSelected = besideSelected || (neighbour != nullptr && neighbour->fSelected);
			}
			const AnimVal* curvature = curve->Curvature(q);
			if (!besideSelected || curvature->CurValue() == 0.0f)
				continue;
			const int32_t frame = curvature->GetCurFrame();
			for (int32_t side = 0; side < 2; side++) {
				const bool before = side == 0;
				const VD_Vector2 handle(curve->Weight(q, before)->HandleStore(),
				    curve->Offset(q, before)->HandleStore());
				curve->SetControlHandle(q, handle, frame, before);
			}
		}
	}
	_Changed();
}

void K_Mesh::ScalePoints(float sx, float sy, const VD_Vector2& center, bool flip)
{
	int32_t frame = 0;
	if (!fPoints.empty())
		frame = fPoints[0]->fAnimPos.GetCurFrame();
	for (std::unique_ptr<K_Point>& point : fPoints) {
		if (!point->fSelected)
			continue;
		const VD_Vector2 d = point->fTempPos - center;
		point->fPos = VD_Vector2(d.x * sx + center.x, d.y * sy + center.y);
		if (flip)
			point->FlipControlHandles(frame);
	}
	_Changed();
}

// Upkeep

void K_Mesh::MarkCurveEnds(bool mode)
{
	std::vector<int32_t> uses(fPoints.size(), 0);
	for (const std::unique_ptr<K_Curve>& curve : fCurves) {
		for (int32_t q = 0; q < curve->CountPoints(); q++) {
			const int32_t id = curve->PointIndex(q);
			if (id >= 0 && id < CountPoints())
				uses[id]++;
		}
	}
	for (std::unique_ptr<K_Point>& point : fPoints)
		point->fCurveEnd = mode && !point->fSelected;
	for (const std::unique_ptr<K_Curve>& curve : fCurves) {
		const int32_t count = curve->CountPoints();
		if (curve->fClosed || count < 2)
			continue;
		// From each end inward, while the points belong to this curve alone.
		for (int32_t end = 0; end < 2; end++) {
			const int32_t step = end == 0 ? 1 : -1;
			const int32_t first = end == 0 ? 0 : count - 1;
			const int32_t id = curve->PointIndex(first);
			if (id < 0 || id >= CountPoints() || uses[id] != 1)
				continue;
			for (int32_t q = first; q >= 0 && q < count; q += step) {
				const int32_t at = curve->PointIndex(q);
				if (at < 0 || at >= CountPoints() || uses[at] != 1)
					break;
				fPoints[at]->fCurveEnd = true;
			}
		}
	}
}

void K_Mesh::RelinkPointsToCurves()
{
	for (std::unique_ptr<K_Point>& point : fPoints)
		point->ClearCurves();
	for (int32_t c = 0; c < CountCurves(); c++) {
		const K_Curve* curve = fCurves[c].get();
		for (int32_t q = 0; q < curve->CountPoints(); q++) {
			const int32_t id = curve->PointIndex(q);
			if (id >= 0 && id < CountPoints())
				fPoints[id]->AddCurveID(c, q);
		}
	}
}

void K_Mesh::TidyCurves()
{
	if (fUpkeep == 0)
		return;
	bool removed = false;
	for (int32_t c = 0; c < CountCurves(); c++) {
		K_Curve* curve = fCurves[c].get();
		for (int32_t q = curve->CountPoints() - 1; q >= 1 && curve->CountPoints() > 3; q--) {
			if (q < curve->CountPoints() && curve->PointIndex(q) == curve->PointIndex(q - 1)) {
				curve->RemovePoint(q);
				for (std::unique_ptr<K_Shape>& shape : fShapes)
					shape->CurvePointDeleted(c, q);
				removed = true;
			}
		}
		const int32_t count = curve->CountPoints();
		if (curve->fClosed && count > 3 && curve->PointIndex(count - 1) == curve->PointIndex(0)) {
			curve->RemovePoint(count - 1);
			for (std::unique_ptr<K_Shape>& shape : fShapes)
				shape->CurvePointDeleted(c, count - 1);
			removed = true;
		}
	}
	if (removed)
		RelinkPointsToCurves();
}

void K_Mesh::SetEdgeUpkeep(bool on)
{
	fEdgeUpkeep = on ? 1 : 0;
	if (!on)
		return;
	for (std::unique_ptr<K_Shape>& shape : fShapes) {
		if (shape->IsOrderPending())
			shape->OrderEdges();
	}
}

void K_Mesh::HoldRebuild()
{
	fUpkeep = 0;
	SetEdgeUpkeep(false);
}

void K_Mesh::ResumeRebuild()
{
	fUpkeep = 1;
	SetEdgeUpkeep(true);
	for (std::unique_ptr<K_Shape>& shape : fShapes) {
		shape->RemoveInvalidEdges();
		shape->InvalidatePointList();
		shape->OrderEdges();
	}
	fTriangles.clear();
}

void K_Mesh::ResolveProfileCurves(KovoDoc* document)
{
	for (std::unique_ptr<K_Curve>& curve : fCurves) {
		curve->SetResolvedProfileCurve(nullptr);
		curve->ProfileCurve(document);
	}
}

void K_Mesh::_Changed()
{
	for (std::unique_ptr<K_Curve>& curve : fCurves)
		curve->ForgetLength();
	fTriangles.clear();
}

void K_Mesh::SetCurFrame(int32_t frame)
{
	for (std::unique_ptr<K_Point>& point : fPoints) {
		point->fAnimPos.SetCurFrame(frame);
		point->fPos = point->fAnimPos.CurValue();
		point->fWidth.SetCurFrame(frame);
		point->fColor.SetCurFrame(frame);
		point->fColorStrength.SetCurFrame(frame);
	}
	for (std::unique_ptr<K_Curve>& curve : fCurves)
		curve->SetCurFrame(frame);
	for (std::unique_ptr<K_Shape>& shape : fShapes)
		shape->SetCurFrame(frame);
	fShapeOrder->SetCurFrame(frame);
	ApplyShapeOrder();
	fTriangles.clear();
}

// Fills

void K_Mesh::TriangulateShape(int32_t index, std::vector<VD_Vector2>& triangles) const
{
	if (index < 0 || index >= CountShapes())
		return;
	const K_Shape* shape = fShapes[index].get();
	ShapeTriangulator triangulator;
	bool open = false;
	VD_Vector2 last;
	for (int32_t e = 0; e < shape->CountEdges(); e++) {
		if ((shape->EdgeFlag(e) & K_Shape::kEdgeOpenEnd) != 0)
			continue;
		int32_t c = 0, s = 0;
		shape->GetEdge(e, c, s);
		if (c < 0 || c >= CountCurves() || s < 0 || s >= fCurves[c]->CountSegments())
			continue;
		VD_Vector2 control[4];
		fCurves[c]->GetControlPoints(s, control);
		float bezier[8];
		for (int32_t i = 0; i < 4; i++) {
			bezier[2 * i] = control[i].x;
			bezier[2 * i + 1] = control[i].y;
		}
		// A chain that does not continue from the last edge's end starts a new outline.
		if (!open || std::fabs(control[0].x - last.x) > kChainTolerance
		    || std::fabs(control[0].y - last.y) > kChainTolerance) {
			triangulator.BeginOutline();
			triangulator.AddPoint(control[0]);
			open = true;
		}
		for (int32_t step = 1; step <= kFillSteps; step++)
			triangulator.AddPoint(BezierPoint(float(step) / kFillSteps, bezier));
		last = control[3];
	}
	triangulator.Triangulate(triangles);
}

void K_Mesh::Triangulate()
{
	fTriangles.clear();
	if (!fContinuousTriangulation)
		return;
	fTriangles.resize(fShapes.size());
	for (int32_t i = 0; i < CountShapes(); i++) {
		if (fShapes[i]->fHasFill && fShapes[i]->fFillAllowed)
			TriangulateShape(i, fTriangles[i]);
	}
}

const std::vector<VD_Vector2>* K_Mesh::ShapeTriangles(int32_t index) const
{
	if (index < 0 || size_t(index) >= fTriangles.size())
		return nullptr;
	return &fTriangles[index];
}

// File forms

void K_Mesh::WriteJSON(VD_JSONDocWriter& writer, const char* basePath) const
{
	K_EffectContext context;
	context.fileBase = basePath;
	writer.StartObject();
	writer.String("type", "Mesh");
	writer.Int("curve_interpretation", fCurveInterpretation);
	writer.Bool("anim_shape_order", fAnimatedShapeOrder);
	writer.Bool("continuous_triangulation", fContinuousTriangulation);
	writer.Int("next_shape_id", fNextShapeID);
	writer.Key("shape_order");
	fShapeOrder->WriteJSON(writer, true, false);
	writer.StartArray("points");
	for (const std::unique_ptr<K_Point>& point : fPoints)
		point->WriteJSON(writer);
	writer.EndArray();
	writer.StartArray("curves");
	for (const std::unique_ptr<K_Curve>& curve : fCurves)
		curve->WriteJSON(writer);
	writer.EndArray();
	writer.StartArray("shapes");
	for (const std::unique_ptr<K_Shape>& shape : fShapes)
		shape->WriteJSON(writer, context);
	writer.EndArray();
	writer.StartArray("groups");
	for (const std::unique_ptr<K_PointGroup>& group : fGroups)
		group->WriteJSON(writer);
	writer.EndArray();
	writer.EndObject();
}

bool K_Mesh::_CheckIndices(
    int32_t firstPoint, int32_t firstCurve, int32_t firstShape, int32_t firstGroup)
{
	// Outside input: every stored index must name an element, or the read fails.
	for (int32_t c = firstCurve; c < CountCurves(); c++) {
		const K_Curve* curve = fCurves[c].get();
		for (int32_t q = 0; q < curve->CountPoints(); q++) {
			const int32_t id = curve->PointIndex(q);
			if (id < firstPoint || id >= CountPoints())
				return false;
		}
	}
	for (int32_t g = firstGroup; g < CountGroups(); g++) {
		K_PointGroup* group = fGroups[g].get();
		for (int32_t i = group->CountPoints() - 1; i >= 0; i--) {
			const int32_t id = group->PointIDAt(i);
			if (id < 0 || id >= CountPoints())
				group->RemovePointIDAt(i);
		}
	}
	for (int32_t s = firstShape; s < CountShapes(); s++)
		fShapes[s]->RemoveInvalidEdges();
	return true;
}

bool K_Mesh::ReadJSON(VD_JSONDocReader& reader, const char* basePath, KovoDoc* document)
{
	VD_String type;
	if (reader.GetString("type", type) && std::strcmp(type.Buffer(), "Mesh") != 0)
		return false;
	K_EffectContext context;
	context.fileBase = basePath;
	context.document = document;

	const bool merging = !fPoints.empty() || !fCurves.empty() || !fShapes.empty();
	const int32_t pointOffset = CountPoints();
	const int32_t curveOffset = CountCurves();
	const int32_t shapeStart = CountShapes();
	const int32_t groupStart = CountGroups();
	if (!merging) {
		// A mesh stored without the key keeps the interpretation it was drawn with, whatever
		// the preference for new layers says.
		fCurveInterpretation = CURVE_INTERP_V7;
		reader.GetInt("curve_interpretation", fCurveInterpretation, false);
		reader.GetBool("anim_shape_order", fAnimatedShapeOrder, false);
		reader.GetBool("continuous_triangulation", fContinuousTriangulation, false);
		reader.WithObjectMember("shape_order", [&] {
			fShapeOrder->ReadJSON(reader, false, false);
			return true;
		});
	}
	int32_t nextShapeID = 0;
	reader.GetInt("next_shape_id", nextShapeID, false);

	const bool edgeUpkeep = EdgeUpkeep();
	SetEdgeUpkeep(false);
	reader.ForEachInArray("points", [&](int32_t) {
		auto point = std::make_unique<K_Point>(0);
		point->ReadJSON(reader, curveOffset);
		point->fTempPos = point->fPos;
		AddPointObject(std::move(point));
		return true;
	});
	bool good = true;
	reader.ForEachInArray("curves", [&](int32_t) {
		auto curve = std::make_unique<K_Curve>(0);
		if (!curve->ReadJSON(reader, pointOffset))
			good = false;
		AddCurve(std::move(curve));
		return true;
	});
	if (!good || !_CheckIndices(pointOffset, curveOffset, CountShapes(), CountGroups())) {
		SetEdgeUpkeep(edgeUpkeep);
		return false;
	}
	RelinkPointsToCurves();
	MarkCurveEnds(false);
	reader.ForEachInArray("shapes", [&](int32_t) {
		auto shape = std::make_unique<K_Shape>(0);
		shape->SetMesh(this);
		shape->ReadJSON(reader, curveOffset, context);
		_AdoptShape(std::move(shape));
		return true;
	});
	reader.ForEachInArray("groups", [&](int32_t) {
		auto group = std::make_unique<K_PointGroup>();
		group->ReadJSON(reader, pointOffset);
		AddGroupObject(std::move(group));
		return true;
	});
	fNextShapeID = std::max(fNextShapeID, nextShapeID);
	const bool valid = _CheckIndices(pointOffset, CountCurves(), shapeStart, groupStart);
	SetEdgeUpkeep(edgeUpkeep);
	if (!valid)
		return false;
	_Changed();
	return true;
}

void K_Mesh::WriteLegacy(VD_IoStream& stream, const char* basePath, KovoDoc* document) const
{
	K_EffectContext context;
	context.fileBase = basePath;
	context.document = document;
	auto line = [&stream](const char* keyword) {
		stream.WriteIndent();
		stream.WriteText(keyword);
	};
	line("{");
	stream.WriteNewline();
	stream.IncreaseIndent();
	line("curve_interpretation ");
	stream.WriteInt(fCurveInterpretation);
	stream.WriteNewline();
	line("anim_shape_order ");
	stream.WriteBool(fAnimatedShapeOrder);
	stream.WriteNewline();
	line("continuous_triangulation ");
	stream.WriteBool(fContinuousTriangulation);
	stream.WriteNewline();
	line("next_shape_id ");
	stream.WriteInt(fNextShapeID);
	stream.WriteNewline();
	line("shape_order");
	stream.WriteNewline();
	fShapeOrder->WriteLegacy(stream, true, false);
	line("points ");
	stream.WriteInt(CountPoints());
	stream.WriteNewline();
	for (const std::unique_ptr<K_Point>& point : fPoints)
		point->WriteLegacy(stream);
	line("curves ");
	stream.WriteInt(CountCurves());
	stream.WriteNewline();
	for (const std::unique_ptr<K_Curve>& curve : fCurves)
		curve->WriteLegacy(stream);
	line("shapes ");
	stream.WriteInt(CountShapes());
	stream.WriteNewline();
	for (const std::unique_ptr<K_Shape>& shape : fShapes)
		shape->WriteLegacy(stream, context);
	line("groups ");
	stream.WriteInt(CountGroups());
	stream.WriteNewline();
	for (const std::unique_ptr<K_PointGroup>& group : fGroups)
		group->WriteLegacy(stream);
	stream.DecreaseIndent();
	line("}");
	stream.WriteNewline();
}

bool K_Mesh::ReadLegacy(VD_IoStream& stream, const char* basePath, KovoDoc* document)
{
	K_EffectContext context;
	context.fileBase = basePath;
	context.document = document;
	const bool merging = !fPoints.empty() || !fCurves.empty() || !fShapes.empty();
	const int32_t pointOffset = CountPoints();
	const int32_t curveOffset = CountCurves();
	const int32_t shapeStart = CountShapes();
	const int32_t groupStart = CountGroups();
	const bool edgeUpkeep = EdgeUpkeep();
	SetEdgeUpkeep(false);
	if (!merging)
		fCurveInterpretation = CURVE_INTERP_V7;

	auto fail = [&]() {
		SetEdgeUpkeep(edgeUpkeep);
		return false;
	};
	auto readCount = [&stream](int32_t& count) { return stream.ReadLong(count) && count >= 0; };
	VD_String word;
	for (;;) {
		if (!stream.ReadWordString(word) || word.Length() == 0
		    || std::strcmp(word.Buffer(), "}") == 0)
			break;
		const char* key = word.Buffer();
		if (std::strcmp(key, "{") == 0)
			continue;
		if (key[0] == '#') {
			stream.SkipLine();
			continue;
		}
		if (std::strcmp(key, "curve_interpretation") == 0) {
			int32_t value = 0;
			if (!stream.ReadLong(value))
				return fail();
			if (!merging)
				fCurveInterpretation = value;
		} else if (std::strcmp(key, "anim_shape_order") == 0) {
			bool value = false;
			if (!stream.ReadBool(value))
				return fail();
			if (!merging)
				fAnimatedShapeOrder = value;
		} else if (std::strcmp(key, "continuous_triangulation") == 0) {
			bool value = false;
			if (!stream.ReadBool(value))
				return fail();
			if (!merging)
				fContinuousTriangulation = value;
		} else if (std::strcmp(key, "next_shape_id") == 0) {
			int32_t value = 0;
			if (!stream.ReadLong(value))
				return fail();
			fNextShapeID = std::max(fNextShapeID, value);
		} else if (std::strcmp(key, "shape_order") == 0) {
			AnimString order;
			if (!order.ReadLegacy(stream, true, false))
				return fail();
			if (!merging)
				*fShapeOrder = order;
		} else if (std::strcmp(key, "points") == 0) {
			int32_t count = 0;
			if (!readCount(count))
				return fail();
			for (int32_t i = 0; i < count; i++) {
				auto point = std::make_unique<K_Point>(0);
				if (!point->ReadLegacy(stream, curveOffset))
					return fail();
				point->fTempPos = point->fPos;
				AddPointObject(std::move(point));
			}
		} else if (std::strcmp(key, "curves") == 0) {
			int32_t count = 0;
			if (!readCount(count))
				return fail();
			for (int32_t i = 0; i < count; i++) {
				auto curve = std::make_unique<K_Curve>(0);
				if (!curve->ReadLegacy(stream, pointOffset))
					return fail();
				AddCurve(std::move(curve));
			}
			if (!_CheckIndices(pointOffset, curveOffset, CountShapes(), CountGroups()))
				return fail();
			RelinkPointsToCurves();
			MarkCurveEnds(false);
		} else if (std::strcmp(key, "shapes") == 0) {
			int32_t count = 0;
			if (!readCount(count))
				return fail();
			for (int32_t i = 0; i < count; i++) {
				auto shape = std::make_unique<K_Shape>(0);
				shape->SetMesh(this);
				if (!shape->ReadLegacy(stream, curveOffset, context))
					return fail();
				_AdoptShape(std::move(shape));
			}
		} else if (std::strcmp(key, "groups") == 0) {
			int32_t count = 0;
			if (!readCount(count))
				return fail();
			for (int32_t i = 0; i < count; i++) {
				auto group = std::make_unique<K_PointGroup>();
				if (!group->ReadLegacy(stream, pointOffset))
					return fail();
				AddGroupObject(std::move(group));
			}
		} else {
			SetUnknownKeywordError(stream, key);
			return fail();
		}
	}
	if (!_CheckIndices(pointOffset, curveOffset, shapeStart, groupStart))
		return fail();
	RelinkPointsToCurves();
	SetEdgeUpkeep(edgeUpkeep);
	_Changed();
	return true;
}
