#include "lib_kovo/geometry/k_curve.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "lib_kovo/channels/animval.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/arclengthtable.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_colorvector.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_numeric.h"
#include "vd_base/foundation/vd_objectgone.h"
#include "vd_lua/lua/vd_console.h"

// How curvature, weights and offsets become Bezier handles.
//
// Every point P of a curve has a base direction d: the unit vector from its previous neighbour to
// its next one (at the ends of an open curve, toward the one neighbour it has). The handle after
// P, toward the next point N, and the handle before P, toward the previous point R, are
//
//     after  = P + rot(d, offsetAfter)  * (curvature * weightAfter  * |N - P|)
//     before = P - rot(d, offsetBefore) * (curvature * weightBefore * |P - R|)
//
// With weights 1 and offsets 0 this is a Catmull-Rom-like smooth curve whose roundness is the
// curvature alone; curvature 0 puts both handles on the point, giving straight segments. Setting
// a handle solves the same formula for its weight (length ratio) and offset (angle from d), so
// reading a handle back gives the position it was set to, up to float rounding.

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kSharpAngle = 0.034906585f; // 2 degrees
// Arc-length table steps per segment, for positions by length.
constexpr int32_t kTableSteps = 10;
// Default curvature of new positions and of a handle set on a corner.
constexpr float kDefaultCurvature = 0.3f;

// Into -pi..pi in one step: offsets come from files, and a huge one must not loop.
float WrapAngle(float angle)
{
	return std::remainder(angle, 2.0f * kPi);
}

VD_Vector2 Rotated(const VD_Vector2& v, float angle)
{
	// Most handles keep offset 0: cos(±0) is 1 and sin(±0) is the angle itself, without the calls.
	const bool none = angle == 0.0f;
	const float c = none ? 1.0f : std::cos(angle);
	const float s = none ? angle : std::sin(angle);
	return VD_Vector2(v.x * c - v.y * s, v.x * s + v.y * c);
}

float Distance(const VD_Vector2& a, const VD_Vector2& b)
{
	return (b - a).Mag();
}

void ToBezier(const VD_Vector2 p[4], float bezier[8])
{
	for (int32_t i = 0; i < 4; i++) {
		bezier[2 * i] = p[i].x;
		bezier[2 * i + 1] = p[i].y;
	}
}

// Gauss-Legendre over equal parameter pieces; exact for lines, well below 1e-6 relative for the
// handles curves carry.
float BezierLength(const float bezier[8])
{
	static constexpr double kNodes[5]
	    = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831, 0.9061798459386640};
	static constexpr double kWeights[5] = {0.2369268850561891, 0.4786286704993665,
	    0.5688888888888889, 0.4786286704993665, 0.2369268850561891};
	constexpr int32_t kPieces = 8;
	double total = 0.0;
	for (int32_t piece = 0; piece < kPieces; piece++) {
		const double a = double(piece) / kPieces;
		const double b = double(piece + 1) / kPieces;
		double sum = 0.0;
		for (int32_t i = 0; i < 5; i++) {
			const double t = 0.5 * (b - a) * kNodes[i] + 0.5 * (a + b);
			const double u = 1.0 - t;
			// Derivative of the cubic.
			const double c0 = 3.0 * u * u, c1 = 6.0 * u * t, c2 = 3.0 * t * t;
			const double dx = c0 * (bezier[2] - bezier[0]) + c1 * (bezier[4] - bezier[2])
			    + c2 * (bezier[6] - bezier[4]);
			const double dy = c0 * (bezier[3] - bezier[1]) + c1 * (bezier[5] - bezier[3])
			    + c2 * (bezier[7] - bezier[5]);
			sum += kWeights[i] * std::sqrt(dx * dx + dy * dy);
		}
		total += 0.5 * (b - a) * sum;
	}
	return static_cast<float>(total);
}

struct TableDeleter {
	void operator()(ArcLengthTable* table) const { DeleteArcLengthTable(table); }
};

int32_t CurrentInt(VD_JSONReader& reader)
{
	const VD_JSONValue& value = reader.CurrentValue();
	const char* type = VD_JSONReader::TypeName(value);
	if (std::strcmp(type, "INT") != 0 && std::strcmp(type, "UINT") != 0)
		throw VD_JSONReader::TypeMismatch("INT", type, reader.KeyPath(nullptr));
	// Past the signed range the value wraps, as it always has.
	int64_t read = 0;
	JsonValueInteger(value, read);
	return static_cast<int32_t>(read);
}

void ReadChannel(VD_JSONDocReader& reader, AnimVal& channel)
{
	channel.ReadJSON(reader, false, false);
}

} // namespace

struct K_Curve::SegmentCache {
	float length = -1.0f;
	std::unique_ptr<ArcLengthTable, TableDeleter> table;
};

K_Curve::K_Curve(int32_t frame)
    : fStartPercent(std::make_unique<AnimVal>(0.0f))
    , fEndPercent(std::make_unique<AnimVal>(1.0f))
{
	if (frame != 0) {
		fStartPercent->SetValue(frame, 0.0f);
		fStartPercent->DeleteKey(0);
		fEndPercent->SetValue(frame, 1.0f);
		fEndPercent->DeleteKey(0);
	}
}

K_Curve::K_Curve(const K_Curve& other)
    : VD_CurveQuery(other)
    , fClosed(other.fClosed)
    , fStartPercent(std::make_unique<AnimVal>())
    , fEndPercent(std::make_unique<AnimVal>())
    , fProfileLayerUUID(other.fProfileLayerUUID)
    , fProfileLayerID(other.fProfileLayerID)
    , fProfileCurveID(other.fProfileCurveID)
    , fProfileRepeat(other.fProfileRepeat)
    , fPointIDs(other.fPointIDs)
    , fSegmentOn(other.fSegmentOn)
{
	*fStartPercent = *other.fStartPercent;
	*fEndPercent = *other.fEndPercent;
	auto copyChannels = [](const std::vector<std::unique_ptr<AnimVal>>& from,
	                        std::vector<std::unique_ptr<AnimVal>>& to) {
		to.reserve(from.size());
		for (const std::unique_ptr<AnimVal>& channel : from) {
			to.push_back(std::make_unique<AnimVal>());
			*to.back() = *channel;
		}
	};
	copyChannels(other.fCurvatures, fCurvatures);
	copyChannels(other.fWeights, fWeights);
	copyChannels(other.fOffsets, fOffsets);
}

K_Curve::~K_Curve()
{
	// Script objects that refer to it or its fields turn into script errors.
	NotifyObjectGone(this, sizeof(*this));
}

K_Curve* K_Curve::Clone() const
{
	return new K_Curve(*this);
}

// Points

int32_t K_Curve::_Wrap(int32_t position) const
{
	const int32_t count = CountPoints();
	position %= count;
	if (position < 0)
		position += count;
	return position;
}

bool K_Curve::_ValidPosition(int32_t position) const
{
	return position >= 0 && position < CountPoints();
}

int32_t K_Curve::PointIndex(int32_t position) const
{
	if (fPointIDs.empty())
		return -1;
	return fPointIDs[_Wrap(position)];
}

void K_Curve::SetPointIndex(int32_t position, int32_t pointIndex)
{
	if (!_ValidPosition(position))
		return;
	fPointIDs[position] = pointIndex;
	ForgetLength();
}

K_Point* K_Curve::Point(int32_t position) const
{
	if (fPointIDs.empty()) {
		ConsolePrint("%s", "K_Curve:Point - out of range");
		return nullptr;
	}
	if (fMesh == nullptr)
		return nullptr;
	const int32_t index = fPointIDs[_Wrap(position)];
	if (index < 0 || index >= fMesh->CountPoints())
		return nullptr;
	return fMesh->Point(index);
}

int32_t K_Curve::PointID(const K_Point* point) const
{
	if (point == nullptr) {
		ConsolePrint("%s", "K_Curve:GetPointID - NULL pointer");
		return -1;
	}
	if (fMesh == nullptr)
		return -1;
	for (int32_t i = 0; i < CountPoints(); i++) {
		const int32_t index = fPointIDs[i];
		if (index >= 0 && index < fMesh->CountPoints() && fMesh->Point(index) == point)
			return i;
	}
	return -1;
}

int32_t K_Curve::PositionOfIndex(int32_t pointIndex) const
{
	for (int32_t i = 0; i < CountPoints(); i++) {
		if (fPointIDs[i] == pointIndex)
			return i;
	}
	return -1;
}

int32_t K_Curve::CountSegments() const
{
	const int32_t count = CountPoints();
	if (count < 2)
		return 0;
	return fClosed ? count : count - 1;
}

void K_Curve::_AddChannels(int32_t position, int32_t frame, float curvature)
{
	auto make = [frame](float value) {
		auto channel = std::make_unique<AnimVal>(value);
		if (frame != 0) {
			channel->SetValue(frame, value);
			channel->DeleteKey(0);
		}
		return channel;
	};
	fCurvatures.insert(fCurvatures.begin() + position, make(curvature));
	fWeights.insert(fWeights.begin() + 2 * position, make(1.0f));
	fWeights.insert(fWeights.begin() + 2 * position + 1, make(1.0f));
	fOffsets.insert(fOffsets.begin() + 2 * position, make(0.0f));
	fOffsets.insert(fOffsets.begin() + 2 * position + 1, make(0.0f));
}

void K_Curve::InsertPoint(int32_t position, int32_t pointIndex, int32_t frame, float curvature)
{
	position = std::clamp(position, 0, CountPoints());
	fPointIDs.insert(fPointIDs.begin() + position, pointIndex);
	_AddChannels(position, frame, curvature);
	fSegmentOn.insert(fSegmentOn.begin() + position, 1);
	ForgetLength();
}

void K_Curve::AppendPoint(int32_t pointIndex, int32_t frame, float curvature)
{
	InsertPoint(CountPoints(), pointIndex, frame, curvature);
}

void K_Curve::RemovePoint(int32_t position)
{
	if (!_ValidPosition(position))
		return;
	fPointIDs.erase(fPointIDs.begin() + position);
	fCurvatures.erase(fCurvatures.begin() + position);
	fWeights.erase(fWeights.begin() + 2 * position, fWeights.begin() + 2 * position + 2);
	fOffsets.erase(fOffsets.begin() + 2 * position, fOffsets.begin() + 2 * position + 2);
	fSegmentOn.erase(fSegmentOn.begin() + position);
	ForgetLength();
}

// Channels

AnimVal* K_Curve::Curvature(int32_t position) const
{
	if (fPointIDs.empty()) {
		ConsolePrint("%s", "K_Curve:Curvature - out of range");
		return nullptr;
	}
	return fCurvatures[_Wrap(position)].get();
}

AnimVal* K_Curve::Weight(int32_t position, bool before) const
{
	if (fPointIDs.empty())
		return nullptr;
	return fWeights[2 * _Wrap(position) + (before ? 0 : 1)].get();
}

AnimVal* K_Curve::Offset(int32_t position, bool before) const
{
	if (fPointIDs.empty())
		return nullptr;
	return fOffsets[2 * _Wrap(position) + (before ? 0 : 1)].get();
}

float K_Curve::GetCurvature(int32_t position, int32_t frame) const
{
	if (!_ValidPosition(position)) {
		ConsolePrint("%s", "K_Curve:GetCurvature - out of range");
		return 0.0f;
	}
	return fCurvatures[position]->GetValue(frame);
}

void K_Curve::SetCurvature(int32_t position, float curvature, int32_t frame)
{
	if (!_ValidPosition(position)) {
		ConsolePrint("%s", "K_Curve:SetCurvature - out of range");
		return;
	}
	fCurvatures[position]->SetValue(frame, curvature);
	for (int32_t side = 0; side < 2; side++) {
		fWeights[2 * position + side]->AddKey(frame);
		fOffsets[2 * position + side]->AddKey(frame);
	}
	ForgetLength();
}

void K_Curve::DeleteCurvatureKey(int32_t position, int32_t frame)
{
	if (fPointIDs.empty()) {
		ConsolePrint("%s", "K_Curve:DeleteCurvatureKey - out of range");
		return;
	}
	position = _Wrap(position);
	AnimVal* channels[5] = {fCurvatures[position].get(), fWeights[2 * position].get(),
	    fWeights[2 * position + 1].get(), fOffsets[2 * position].get(),
	    fOffsets[2 * position + 1].get()};
	for (AnimVal* channel : channels) {
		if (!channel->HasKey(0))
			channel->AddKey(0);
		// The frame-0 key is the one kept.
		if (frame != 0)
			channel->DeleteKey(frame);
	}
	ForgetLength();
}

// Control points

const K_Point* K_Curve::_PointAt(int32_t position) const
{
	const int32_t index = fPointIDs[size_t(position)];
	if (fMesh == nullptr || index < 0 || index >= fMesh->CountPoints())
		return nullptr;
	return fMesh->Point(index);
}

VD_Vector2 K_Curve::_PointPos(int32_t position, bool option) const
{
	const K_Point* point = Point(position);
	if (point == nullptr)
		return VD_Vector2();
	return option ? point->fTempPos : point->fPos;
}

VD_Vector2 K_Curve::_PointPosAt(int32_t position, int32_t frame) const
{
	const K_Point* point = Point(position);
	if (point == nullptr)
		return VD_Vector2();
	return point->fAnimPos.GetValue(frame);
}

void K_Curve::_Neighbours(int32_t position, bool option, int32_t frame, bool atFrame,
    VD_Vector2& prev, VD_Vector2& here, VD_Vector2& next, bool& hasPrev, bool& hasNext) const
{
	const int32_t count = CountPoints();
	auto pos = [&](int32_t p) { return atFrame ? _PointPosAt(p, frame) : _PointPos(p, option); };
	here = pos(position);
	hasPrev = count > 1 && (fClosed || position > 0);
	hasNext = count > 1 && (fClosed || position < count - 1);
	prev = hasPrev ? pos(position - 1) : here;
	next = hasNext ? pos(position + 1) : here;
}

namespace {

// The base direction of a point from its neighbours (see the comment at the top).
VD_Vector2 BaseDirection(const VD_Vector2& prev, const VD_Vector2& here, const VD_Vector2& next)
{
	VD_Vector2 d = next - prev;
	if (d.SquaredMag() < 1e-12f)
		d = next - here;
	if (d.SquaredMag() < 1e-12f)
		d = here - prev;
	if (d.SquaredMag() < 1e-12f)
		return VD_Vector2(1.0f, 0.0f);
	return d / d.Mag();
}

struct HandleInputs {
	VD_Vector2 prev, here, next;
	float curvature;
	float weight[2]; // before, after
	float offset[2];
};

VD_Vector2 HandleFrom(const HandleInputs& in, bool before)
{
	const VD_Vector2 d = BaseDirection(in.prev, in.here, in.next);
	const int32_t side = before ? 0 : 1;
	const float reach = before ? Distance(in.prev, in.here) : Distance(in.here, in.next);
	const VD_Vector2 arm = Rotated(d, in.offset[side]) * (in.curvature * in.weight[side] * reach);
	return before ? in.here - arm : in.here + arm;
}

// The Bezier of the segment starting at position first (inside the curve) as GetControlPoints
// gives it: the handles of its two ends from their neighbours, each point read once for the
// segment. pointAt(p) is the point at a position inside the curve; channels(p, in) sets the
// curvature, weights and offsets of a position.
template <typename PointAt, typename Channels>
void SegmentBezier(int32_t count, bool closed, int32_t first, VD_Vector2 points[4],
    const PointAt& pointAt, const Channels& channels)
{
	const int32_t second = first + 1 == count ? 0 : first + 1;
	const VD_Vector2 start = pointAt(first);
	const VD_Vector2 end = count > 1 ? pointAt(second) : start;
	const int32_t ends[2] = {first, second};
	for (int32_t e = 0; e < 2; e++) {
		const int32_t position = ends[e];
		HandleInputs in;
		in.here = e == 0 ? start : end;
		const bool hasPrev = count > 1 && (closed || position > 0);
		const bool hasNext = count > 1 && (closed || position < count - 1);
		if (!hasPrev)
			in.prev = in.here;
		else if (e == 1)
			in.prev = start;
		else
			in.prev = pointAt(position == 0 ? count - 1 : position - 1);
		if (!hasNext)
			in.next = in.here;
		else if (e == 0)
			in.next = end;
		else
			in.next = pointAt(position + 1 == count ? 0 : position + 1);
		channels(position, in);
		points[e == 0 ? 1 : 2] = HandleFrom(in, e == 1);
	}
	points[0] = start;
	points[3] = end;
}

} // namespace

void K_Curve::GetControlPoints(
    int32_t segment, VD_Vector2 points[4], bool option, bool applyWeights) const
{
	const int32_t count = CountPoints();
	if (count == 0) {
		for (int32_t i = 0; i < 4; i++)
			points[i] = VD_Vector2();
		return;
	}
	SegmentBezier(
	    count, fClosed, _Wrap(segment), points,
	    [&](int32_t position) {
		    const K_Point* point = _PointAt(position);
		    if (point == nullptr)
			    return VD_Vector2();
		    return option ? point->fTempPos : point->fPos;
	    },
	    [&](int32_t position, HandleInputs& in) {
		    in.curvature = fCurvatures[position]->CurValue();
		    for (int32_t side = 0; side < 2; side++) {
			    in.weight[side] = applyWeights ? fWeights[2 * position + side]->CurValue() : 1.0f;
			    in.offset[side] = applyWeights ? fOffsets[2 * position + side]->CurValue() : 0.0f;
		    }
	    });
}

void K_Curve::GetControlPoints(int32_t segment, VD_Vector2 points[4], int32_t frame) const
{
	const int32_t count = CountPoints();
	if (count == 0) {
		for (int32_t i = 0; i < 4; i++)
			points[i] = VD_Vector2();
		return;
	}
	SegmentBezier(
	    count, fClosed, _Wrap(segment), points,
	    [&](int32_t position) {
		    const K_Point* point = _PointAt(position);
		    if (point == nullptr)
			    return VD_Vector2();
		    return point->fAnimPos.GetValue(frame);
	    },
	    [&](int32_t position, HandleInputs& in) {
		    in.curvature = fCurvatures[position]->GetValue(frame);
		    for (int32_t side = 0; side < 2; side++) {
			    in.weight[side] = fWeights[2 * position + side]->GetValue(frame);
			    in.offset[side] = fOffsets[2 * position + side]->GetValue(frame);
		    }
	    });
}

VD_Vector2 K_Curve::PointOnSegment(int32_t segment, float t, bool option) const
{
	VD_Vector2 points[4];
	GetControlPoints(segment, points, option);
	float bezier[8];
	ToBezier(points, bezier);
	return BezierPoint(t, bezier);
}

// Handles

VD_Vector2 K_Curve::GetControlHandle(int32_t position, bool before) const
{
	if (!_ValidPosition(position)) {
		ConsolePrint("%s", "K_Curve:GetControlHandle - out of range");
		return VD_Vector2();
	}
	HandleInputs in;
	bool hasPrev = false, hasNext = false;
	_Neighbours(position, false, 0, false, in.prev, in.here, in.next, hasPrev, hasNext);
	in.curvature = fCurvatures[position]->CurValue();
	for (int32_t side = 0; side < 2; side++) {
		in.weight[side] = fWeights[2 * position + side]->CurValue();
		in.offset[side] = fOffsets[2 * position + side]->CurValue();
	}
	return HandleFrom(in, before);
}

void K_Curve::SetControlHandle(
    int32_t position, const VD_Vector2& handle, int32_t frame, bool before, bool keepSmooth)
{
	if (!_ValidPosition(position)) {
		ConsolePrint("%s", "K_Curve:SetControlHandle - out of range");
		return;
	}
	VD_Vector2 prev, here, next;
	bool hasPrev = false, hasNext = false;
	_Neighbours(position, false, 0, false, prev, here, next, hasPrev, hasNext);
	// An open curve has no handle before its first point nor after its last.
	if ((before && !hasPrev) || (!before && !hasNext))
		return;
	float curvature = fCurvatures[position]->GetValue(frame);
	if (std::fabs(curvature) < 1e-6f) {
		curvature = kDefaultCurvature;
		SetCurvature(position, curvature, frame);
	}
	const float reach = before ? Distance(prev, here) : Distance(here, next);
	const float base = std::fabs(curvature) * reach;
	if (base < 1e-9f)
		return;
	// The arm points away from the point on the after side and toward it on the before side.
	VD_Vector2 arm = before ? here - handle : handle - here;
	if (curvature < 0.0f)
		arm = arm * -1.0f;
	const VD_Vector2 d = BaseDirection(prev, here, next);
	const float weight = arm.Mag() / base;
	float offset = 0.0f;
	if (arm.SquaredMag() > 0.0f)
		offset = WrapAngle(std::atan2(arm.y, arm.x) - std::atan2(d.y, d.x));

	const int32_t side = before ? 0 : 1;
	const int32_t other = 1 - side;
	const bool wasSmooth = std::fabs(WrapAngle(fOffsets[2 * position + side]->GetValue(frame)
	                           - fOffsets[2 * position + other]->GetValue(frame)))
	    <= kSharpAngle;
	fWeights[2 * position + side]->SetValue(frame, weight);
	fOffsets[2 * position + side]->SetValue(frame, offset);
	if (keepSmooth && wasSmooth)
		fOffsets[2 * position + other]->SetValue(frame, offset);
	CorrectControlHandleAngles(position, frame, false);
	ForgetLength();
}

void K_Curve::ResetControlHandles(int32_t position, int32_t frame)
{
	if (!_ValidPosition(position)) {
		ConsolePrint("%s", "K_Curve:ResetControlHandles - out of range");
		return;
	}
	for (int32_t side = 0; side < 2; side++) {
		fWeights[2 * position + side]->SetValue(frame, 1.0f);
		fOffsets[2 * position + side]->SetValue(frame, 0.0f);
	}
	CorrectControlHandleAngles(position, frame, false);
	ForgetLength();
}

void K_Curve::CorrectControlHandleAngles(int32_t position, int32_t frame, bool allKeys)
{
	if (!_ValidPosition(position)) {
		ConsolePrint("%s", "K_Curve:CorrectControlHandleAngles - out of range");
		return;
	}
	auto correct = [](AnimVal& channel, int32_t at) {
		if (!channel.HasKey(at))
			return;
		float value = channel.GetValue(at);
		const int32_t previous = channel.KeyBefore(at);
		const float reference = previous >= 0 ? channel.GetValue(previous) : 0.0f;
		if (!std::isfinite(value) || !std::isfinite(reference))
			return;
		const float corrected = reference + WrapAngle(value - reference);
		if (std::fabs(corrected - value) > 1e-6f)
			channel.SetValue(at, corrected);
	};
	std::vector<int32_t> frames;
	AnimVal& first = *fOffsets[2 * position];
	if (allKeys) {
		for (int32_t i = 0; i < first.CountKeys(); i++)
			frames.push_back(first.GetKeyWhen(i));
	} else {
		frames.push_back(frame);
	}
	for (int32_t at : frames) {
		correct(*fOffsets[2 * position], at);
		correct(*fOffsets[2 * position + 1], at);
	}
}

void K_Curve::AimControlHandleAtNeighbor(int32_t position, int32_t frame, bool before)
{
	if (!_ValidPosition(position)) {
		ConsolePrint("%s", "K_Curve:AimControlHandleAtNeighbor - out of range");
		return;
	}
	VD_Vector2 prev, here, next;
	bool hasPrev = false, hasNext = false;
	_Neighbours(position, false, 0, false, prev, here, next, hasPrev, hasNext);
	if (before ? !hasPrev : !hasNext)
		return;
	const VD_Vector2 toward = (before ? prev : next) - here;
	const float length = (GetControlHandle(position, before) - here).Mag();
	const float distance = toward.Mag();
	if (length < 0.000001f || distance < 0.000001f)
		return;
	SetControlHandle(position, here + toward * (length / distance), frame, before, false);
}

bool K_Curve::AreHandlesSharp(int32_t position) const
{
	if (!_ValidPosition(position))
		return false;
	if (!fClosed && (position == 0 || position == CountPoints() - 1))
		return false;
	if (std::fabs(fCurvatures[position]->CurValue()) < 1e-6f)
		return true;
	const float difference
	    = WrapAngle(fOffsets[2 * position]->CurValue() - fOffsets[2 * position + 1]->CurValue());
	return std::fabs(difference) > kSharpAngle;
}

bool K_Curve::IsSegmentOn(int32_t segment) const
{
	if (segment < 0 || segment >= CountPoints()) {
		ConsolePrint("%s", "K_Curve:IsSegmentOn - out of range");
		return false;
	}
	return fSegmentOn[segment] != 0;
}

void K_Curve::SetSegmentOn(int32_t segment, bool on)
{
	if (segment < 0 || segment >= CountPoints()) {
		ConsolePrint("%s", "K_Curve:SetSegmentOn - out of range");
		return;
	}
	fSegmentOn[segment] = on ? 1 : 0;
}

// Lengths

void K_Curve::ForgetLength()
{
	fLength = -1.0f;
	fSegments.clear();
}

K_Curve::SegmentCache& K_Curve::_Segment(int32_t segment)
{
	if (fSegments.size() != size_t(CountSegments())) {
		fSegments.clear();
		fSegments.resize(size_t(CountSegments()));
	}
	SegmentCache& cache = fSegments[segment];
	if (cache.length < 0.0f) {
		VD_Vector2 points[4];
		GetControlPoints(segment, points, false);
		float bezier[8];
		ToBezier(points, bezier);
		cache.length = BezierLength(bezier);
		cache.table.reset(NewBezierArcLengthTable(kTableSteps, bezier));
	}
	return cache;
}

float K_Curve::SegmentLength(int32_t segment)
{
	if (segment < 0 || segment >= CountSegments()) {
		ConsolePrint("%s", "K_Curve:SegmentLength - out of range");
		return 0.0f;
	}
	return _Segment(segment).length;
}

float K_Curve::CurveLength()
{
	if (fLength < 0.0f) {
		float total = 0.0f;
		for (int32_t s = 0; s < CountSegments(); s++)
			total += _Segment(s).length;
		fLength = total;
	}
	return fLength;
}

void K_Curve::GetSegmentRange(int32_t segment, float& start, float& end)
{
	const int32_t count = CountSegments();
	start = 0.0f;
	end = 0.0f;
	if (segment < 0 || segment >= count)
		return;
	const float total = CurveLength();
	if (total <= 0.0f) {
		start = float(segment) / float(count);
		end = float(segment + 1) / float(count);
		return;
	}
	float before = 0.0f;
	for (int32_t s = 0; s < segment; s++)
		before += _Segment(s).length;
	start = before / total;
	end = (before + _Segment(segment).length) / total;
	if (segment == count - 1)
		end = 1.0f;
}

namespace {

// The parameter in a segment at a length along it, through the chord table scaled to the
// segment's true length.
float ParameterAtLength(const ArcLengthTable* table, float segmentLength, float along)
{
	if (table == nullptr || segmentLength <= 0.0f)
		return 0.0f;
	return table->ParameterAt(along / segmentLength * table->TotalLength());
}

} // namespace

VD_Vector2 K_Curve::GetPercentLocation(float t, bool flag)
{
	const int32_t count = CountSegments();
	if (count == 0)
		return VD_Vector2();
	if (t < 0.000001f)
		return _PointPos(0, flag);
	if (t > 0.999999f)
		return _PointPos(fClosed ? 0 : CountPoints() - 1, flag);
	const float target = t * CurveLength();
	float walked = 0.0f;
	for (int32_t s = 0; s < count; s++) {
		SegmentCache& cache = _Segment(s);
		if (walked + cache.length >= target || s == count - 1) {
			VD_Vector2 points[4];
			GetControlPoints(s, points, flag);
			float bezier[8];
			ToBezier(points, bezier);
			const float u = ParameterAtLength(cache.table.get(), cache.length, target - walked);
			return BezierPoint(std::clamp(u, 0.0f, 1.0f), bezier);
		}
		walked += cache.length;
	}
	return VD_Vector2();
}

VD_Vector2 K_Curve::GetPercentTangent(float t, bool flag)
{
	const int32_t count = CountSegments();
	if (count == 0)
		return VD_Vector2();
	t = std::clamp(t, 0.0f, 1.0f);
	if (t == 0.0f) {
		VD_Vector2 points[4];
		GetControlPoints(0, points, flag);
		return points[1] - points[0];
	}
	const float target = t * CurveLength();
	float walked = 0.0f;
	for (int32_t s = 0; s < count; s++) {
		SegmentCache& cache = _Segment(s);
		if (walked + cache.length >= target || s == count - 1) {
			VD_Vector2 points[4];
			GetControlPoints(s, points, flag);
			float bezier[8];
			ToBezier(points, bezier);
			const float u = ParameterAtLength(cache.table.get(), cache.length, target - walked);
			// A handle lying on its point has no derivative at that end; just inside it points
			// along the segment.
			return BezierTangent(std::clamp(u, 0.001f, 0.999f), bezier);
		}
		walked += cache.length;
	}
	return VD_Vector2();
}

// Colours and widths

VD_Vector2 K_Curve::ColorAt(int32_t segment, const VD_Vector2& position, const rgb_color& base,
    rgb_color& color, float& weight) const
{
	color = base;
	weight = 1.0f;
	if (CountSegments() == 0)
		return position;
	const K_Point* first = Point(segment);
	const K_Point* second = Point(segment + 1);
	if (first == nullptr || second == nullptr)
		return position;
	const VD_Vector2 a = first->fPos;
	const VD_Vector2 chord = second->fPos - a;
	const float length2 = chord.SquaredMag();
	float t = 0.0f;
	if (length2 > 0.0f)
		t = std::clamp((position - a).Dot(chord) / length2, 0.0f, 1.0f);
	const VD_Vector2 projected = a + chord * t;

	VD_ColorVector baseColor;
	baseColor.Set(base);
	const VD_ColorVector c0 = first->fColored ? first->fColor.CurValue() : baseColor;
	const VD_ColorVector c1 = second->fColored ? second->fColor.CurValue() : baseColor;
	const float s0 = first->fColorStrength.CurValue();
	const float s1 = second->fColorStrength.CurValue();
	const float w0 = (1.0f - t) * s0;
	const float w1 = t * s1;
	float mix = t;
	if (w0 + w1 > 1e-6f)
		mix = w1 / (w0 + w1);
	VD_ColorVector blended(c0.r + (c1.r - c0.r) * mix, c0.g + (c1.g - c0.g) * mix,
	    c0.b + (c1.b - c0.b) * mix, c0.a + (c1.a - c0.a) * mix);
	color = blended.AsColorStruct();
	weight = length2 > 0.0f ? s0 + (s1 - s0) * t : 1.0f;
	return projected;
}

void K_Curve::SegmentWidths(
    int32_t segment, float lineWidth, float& startWidth, float& endWidth) const
{
	startWidth = lineWidth;
	endWidth = lineWidth;
	if (CountSegments() == 0)
		return;
	const K_Point* first = Point(segment);
	const K_Point* second = Point(segment + 1);
	if (first != nullptr)
		startWidth = std::max(0.0f, lineWidth * first->fWidth.CurValue());
	if (second != nullptr)
		endWidth = std::max(0.0f, lineWidth * second->fWidth.CurValue());
}

// Profiles

void K_Curve::SetProfileCurve(KovoLayer* layer, K_Curve* curve)
{
	fProfileLayerID = -1;
	fProfileLayerUUID.Set("");
	fProfileCurve = nullptr;
	const K_Mesh* mesh = fMesh;
	if (layer != nullptr) {
		// Another layer's curve is stored by that layer's uuid and its index there.
		mesh = layer->LayerType() == LT_VECTOR ? static_cast<MeshLayer*>(layer)->Mesh() : nullptr;
		fProfileLayerUUID.Set(layer->UUID());
	}
	fProfileCurveID = (mesh != nullptr && curve != nullptr) ? mesh->CurveID(curve) : -1;
	if (fProfileCurveID >= 0)
		fProfileCurve = curve;
}

namespace {

KovoLayer* FindLayer(KovoDoc* document, const char* uuid)
{
	for (int32_t i = 0; i < document->CountLayers(); i++) {
		KovoLayer* layer = document->Layer(i);
		if (layer == nullptr)
			continue;
		if (std::strcmp(layer->UUID(), uuid) == 0)
			return layer;
		if (layer->IsGroupType()) {
			if (KovoLayer* found = static_cast<GroupLayer*>(layer)->FindLayerByUUID(uuid, true))
				return found;
		}
	}
	return nullptr;
}

} // namespace

K_Curve* K_Curve::ProfileCurve(KovoDoc* document)
{
	// While a snapshot is read back the layers are being replaced: a curve found or kept now
	// may be one that is about to go. Nothing is cached, so the next ask after the restore
	// looks again.
	const KovoLayer* layer = fMesh != nullptr ? fMesh->Layer() : nullptr;
	const KovoDoc* owner = layer != nullptr && layer->Document() != nullptr ? layer->Document()
	                                                                         : document;
	if (owner != nullptr && owner->IsRestoringSnapshot())
		return nullptr;
	if (fProfileCurve == nullptr && fProfileCurveID >= 0) {
		const K_Mesh* mesh = nullptr;
		if (fProfileLayerUUID.Length() == 0) {
			mesh = fMesh;
		} else if (document != nullptr) {
			KovoLayer* layer = FindLayer(document, fProfileLayerUUID.Buffer());
			if (layer != nullptr && layer->LayerType() == LT_VECTOR)
				mesh = static_cast<MeshLayer*>(layer)->Mesh();
		}
		if (mesh != nullptr && fProfileCurveID < mesh->CountCurves())
			fProfileCurve = mesh->Curve(fProfileCurveID);
	}
	return fProfileCurve == this ? nullptr : fProfileCurve;
}

void K_Curve::SetCurFrame(int32_t frame, bool useCache, bool playMuted)
{
	fStartPercent->SetCurFrame(frame, useCache, playMuted);
	fEndPercent->SetCurFrame(frame, useCache, playMuted);
	for (auto* channels : {&fCurvatures, &fWeights, &fOffsets}) {
		for (std::unique_ptr<AnimVal>& channel : *channels)
			channel->SetCurFrame(frame, useCache, playMuted);
	}
	ForgetLength();
}

void K_Curve::_RefreshChannels()
{
	// A read replaces the keys but not the values the channels show: without this the curve
	// draws with the defaults it was made with until something brings it to a frame.
	fStartPercent->RefreshCurValue(fStartPercent->GetCurFrame());
	fEndPercent->RefreshCurValue(fEndPercent->GetCurFrame());
	for (auto* list : {&fCurvatures, &fWeights, &fOffsets}) {
		for (std::unique_ptr<AnimVal>& channel : *list)
			channel->RefreshCurValue(channel->GetCurFrame());
	}
	ForgetLength();
}

// File forms

void K_Curve::WriteJSON(VD_JSONDocWriter& writer) const
{
	writer.StartObject();
	writer.String("type", "Curve");
	writer.Bool("closed", fClosed);
	writer.StartArray("points");
	for (int32_t index : fPointIDs)
		writer.Int(index);
	writer.EndArray();
	writer.StartArray("segments_on");
	for (uint8_t on : fSegmentOn)
		writer.Bool(on != 0);
	writer.EndArray();
	auto channels = [&writer](const char* name, const std::vector<std::unique_ptr<AnimVal>>& list) {
		writer.StartArray(name);
		for (const std::unique_ptr<AnimVal>& channel : list)
			channel->WriteJSON(writer, true, false);
		writer.EndArray();
	};
	channels("curvatures", fCurvatures);
	channels("weights", fWeights);
	channels("offsets", fOffsets);
	writer.Key("start_percent");
	fStartPercent->WriteJSON(writer, true, false);
	writer.Key("end_percent");
	fEndPercent->WriteJSON(writer, true, false);
	writer.String("profile_layer_uuid", fProfileLayerUUID.Buffer());
	writer.Int("profile_layer_id", fProfileLayerID);
	writer.Int("profile_curve_id", fProfileCurveID);
	writer.Int("profile_repeat", fProfileRepeat);
	writer.EndObject();
}

bool K_Curve::ReadJSON(VD_JSONDocReader& reader, int32_t pointOffset)
{
	reader.GetBool("closed", fClosed, false);
	std::vector<int32_t> points;
	reader.ForEachInArray("points", [&](int32_t) {
		points.push_back(CurrentInt(reader) + pointOffset);
		return true;
	});
	const size_t count = points.size();
	fPointIDs = std::move(points);
	fSegmentOn.assign(count, 1);
	size_t segment = 0;
	reader.ForEachInArray("segments_on", [&](int32_t) {
		// Written as booleans; any other kind is off when its text starts with a zero.
		bool on = true;
		if (!JsonValueBool(reader.CurrentValue(), on))
			on = JsonValueText(reader.CurrentValue()).Buffer()[0] != '0';
		if (segment < count)
			fSegmentOn[segment] = on ? 1 : 0;
		segment++;
		return true;
	});

	fCurvatures.clear();
	fWeights.clear();
	fOffsets.clear();
	for (size_t i = 0; i < count; i++)
		_AddChannels(int32_t(i), 0, kDefaultCurvature);
	auto channels = [&](const char* name, std::vector<std::unique_ptr<AnimVal>>& list) {
		size_t index = 0;
		reader.ForEachInArray(name, [&](int32_t) {
			if (index < list.size())
				ReadChannel(reader, *list[index]);
			index++;
			return true;
		});
	};
	channels("curvatures", fCurvatures);
	channels("weights", fWeights);
	channels("offsets", fOffsets);
	reader.WithObjectMember("start_percent", [&] {
		ReadChannel(reader, *fStartPercent);
		return true;
	});
	reader.WithObjectMember("end_percent", [&] {
		ReadChannel(reader, *fEndPercent);
		return true;
	});
	reader.GetString("profile_layer_uuid", fProfileLayerUUID);
	reader.GetInt("profile_layer_id", fProfileLayerID, false);
	reader.GetInt("profile_curve_id", fProfileCurveID, false);
	reader.GetInt("profile_repeat", fProfileRepeat, false);
	fProfileCurve = nullptr;
	_RefreshChannels();
	return true;
}

void K_Curve::WriteLegacy(VD_IoStream& stream) const
{
	stream.WriteIndent();
	stream.WriteBool(fClosed);
	stream.WriteSpace();
	stream.WriteInt(CountPoints());
	stream.WriteNewline();
	stream.IncreaseIndent();
	for (int32_t i = 0; i < CountPoints(); i++) {
		stream.WriteIndent();
		stream.WriteInt(fPointIDs[i]);
		stream.WriteSpace();
		stream.WriteBool(fSegmentOn[i] != 0);
		stream.WriteNewline();
		fCurvatures[i]->WriteLegacy(stream, true, false);
		for (int32_t side = 0; side < 2; side++) {
			fWeights[2 * i + side]->WriteLegacy(stream, true, false);
			fOffsets[2 * i + side]->WriteLegacy(stream, true, false);
		}
	}
	fStartPercent->WriteLegacy(stream, true, false);
	fEndPercent->WriteLegacy(stream, true, false);
	stream.WriteIndent();
	stream.WriteQuotedString(fProfileLayerUUID.Buffer());
	stream.WriteSpace();
	stream.WriteInt(fProfileLayerID);
	stream.WriteSpace();
	stream.WriteInt(fProfileCurveID);
	stream.WriteSpace();
	stream.WriteInt(fProfileRepeat);
	stream.WriteNewline();
	stream.DecreaseIndent();
}

bool K_Curve::ReadLegacy(VD_IoStream& stream, int32_t pointOffset)
{
	int32_t count = 0;
	if (!stream.ReadBool(fClosed) || !stream.ReadLong(count) || count < 0)
		return false;
	fPointIDs.clear();
	fSegmentOn.clear();
	fCurvatures.clear();
	fWeights.clear();
	fOffsets.clear();
	for (int32_t i = 0; i < count; i++) {
		int32_t index = 0;
		bool on = true;
		if (!stream.ReadLong(index) || !stream.ReadBool(on))
			return false;
		fPointIDs.push_back(index + pointOffset);
		fSegmentOn.push_back(on ? 1 : 0);
		_AddChannels(i, 0, kDefaultCurvature);
		if (!fCurvatures[i]->ReadLegacy(stream, true, false))
			return false;
		for (int32_t side = 0; side < 2; side++) {
			if (!fWeights[2 * i + side]->ReadLegacy(stream, true, false)
			    || !fOffsets[2 * i + side]->ReadLegacy(stream, true, false))
				return false;
		}
	}
	if (!fStartPercent->ReadLegacy(stream, true, false)
	    || !fEndPercent->ReadLegacy(stream, true, false))
		return false;
	if (!stream.ReadString(fProfileLayerUUID) || !stream.ReadLong(fProfileLayerID)
	    || !stream.ReadLong(fProfileCurveID) || !stream.ReadLong(fProfileRepeat))
		return false;
	fProfileCurve = nullptr;
	_RefreshChannels();
	return true;
}
