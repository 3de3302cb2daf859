// Scripts' view of a mesh's points, curves and point groups.
#include <cstdint>

#include "lib_kovo/channels/animval.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_pointgroup.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/script/pkg_kovo_p.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_lua/lua/vd_console.h"

namespace {

using namespace vdlua;
using P = K_Point;
using C = K_Curve;
using G = K_PointGroup;

// The weight and offset members guard the position before any channel is touched.
bool CurvePositionValid(const C* self, int32_t position, const char* member)
{
	if (position >= 0 && position < self->CountPoints())
		return true;
	ConsolePrintError("K_Curve:%s - out of range", member);
	return false;
}

// The failed lookup gives the position argument back unchanged.
K_Curve* PointCurve(P* self, int32_t index, int32_t& position)
{
	int32_t found = position;
	K_Curve* curve = self->Curve(index, found);
	if (curve != nullptr)
		position = found;
	return curve;
}

// The curve and segment arguments are read and not used.
void EndpointEdge(P* self, int32_t& curve, int32_t& segment)
{
	self->GetEndpointEdge(curve, segment);
}

void ControlPoints(C* self, int32_t segment, VD_Vector2& start, VD_Vector2& handle1,
    VD_Vector2& handle2, VD_Vector2& end, bool option)
{
	if (!CurvePositionValid(self, segment, "GetControlPoints"))
		return;
	VD_Vector2 points[4];
	self->GetControlPoints(segment, points, option, true);
	start = points[0];
	handle1 = points[1];
	handle2 = points[2];
	end = points[3];
}

float GetWeight(C* self, int32_t position, int32_t frame, bool before)
{
	if (!CurvePositionValid(self, position, "GetWeight"))
		return 1.0f;
	return self->Weight(position, before)->GetValue(frame);
}

void SetWeight(C* self, int32_t position, float weight, int32_t frame, bool before)
{
	if (!CurvePositionValid(self, position, "SetWeight"))
		return;
	self->Weight(position, before)->SetValue(frame, weight);
	self->ForgetLength();
}

float GetOffset(C* self, int32_t position, int32_t frame, bool before)
{
	if (!CurvePositionValid(self, position, "GetOffset"))
		return 0.0f;
	return self->Offset(position, before)->GetValue(frame);
}

void SetOffset(C* self, int32_t position, float offset, int32_t frame, bool before)
{
	if (!CurvePositionValid(self, position, "SetOffset"))
		return;
	self->Offset(position, before)->SetValue(frame, offset);
	self->CorrectControlHandleAngles(position, frame, false);
	self->ForgetLength();
}

// The start and end channels are held by pointer: the variables give the channel itself.
template <std::unique_ptr<AnimVal> C::* M> AnimVal& CurveChannel(C* self)
{
	return *(self->*M);
}

template <std::unique_ptr<AnimVal> C::* M> void SetCurveChannel(C* self, const AnimVal& value)
{
	if (&value != (self->*M).get())
		*(self->*M) = value;
}

// What a script gets for the trailing arguments it leaves out.
constexpr int32_t kOutUnset = 0; // an out-argument's value before the call fills it
constexpr int32_t kAnyPosition = -1;
constexpr bool kOff = false; // a setter called without its value turns the setting off
constexpr bool kAfterPoint = false; // the handle after the point, not the one before it
constexpr bool kSmoothnessNotKept = false;
constexpr bool kKeyedFrameOnly = false; // not every key of the curve
constexpr bool kCurrentPositions = false; // not the points' working positions
constexpr bool kCoarseSearch = false;

} // namespace

namespace kovoscript {

void RegisterPointMembers(lua_State* L)
{
	Def<&P::CountCurves>(L, "CountCurves");
	Def<&PointCurve, kOutUnset>(L, "Curve");
	Def<&P::IsPointOnCurve, kAnyPosition>(L, "IsPointOnCurve");
	Def<&P::SetPos>(L, "SetPos");
	Def<&P::SetCurvature>(L, "SetCurvature");
	Def<&P::ResetControlHandles>(L, "ResetControlHandles");
	Def<&P::FlipControlHandles>(L, "FlipControlHandles");
	Def<&P::IsEndpoint>(L, "IsEndpoint");
	Def<&EndpointEdge, kOutUnset, kOutUnset>(L, "GetEndpointEdge");
	Var<&P::fSelected>(L, "fSelected");
	Var<&P::fPrevSelected>(L, "fPrevSelected");
	Var<&P::fHidden>(L, "fHidden");
	Var<&P::fPos>(L, "fPos");
	Var<&P::fTempPos>(L, "fTempPos");
	Var<&P::fAnimPos>(L, "fAnimPos");
	Var<&P::fWidth>(L, "fWidth");
	Var<&P::fTempWidth>(L, "fTempWidth");
	Var<&P::fParent>(L, "fParent");
	Var<&P::fColored>(L, "fColored");
	Var<&P::fColor>(L, "fColor");
	Var<&P::fColorStrength>(L, "fColorStrength");
}

void RegisterCurveMembers(lua_State* L)
{
	Def<&C::CountPoints>(L, "CountPoints");
	Def<&C::Point>(L, "Point");
	Def<&C::PointID>(L, "PointID");
	Def<&C::Curvature>(L, "Curvature");
	Def<&C::DeleteCurvatureKey>(L, "DeleteCurvatureKey");
	// An open curve without points has -1 segments.
	Def<[](C* self) { return self->fClosed ? self->CountPoints() : self->CountPoints() - 1; }>(
	    L, "CountSegments");
	Def<&C::IsSegmentSelected>(L, "IsSegmentSelected");
	Def<[](C* self, int32_t pointIndex, int32_t segment) {
		return self->IsPointOnSegment(pointIndex, segment);
	}>(L, "IsPointOnSegment");
	Def<&ControlPoints, kCurrentPositions>(L, "GetControlPoints");
	Def<&C::IsSegmentOn>(L, "IsSegmentOn");
	Def<&C::SetSegmentOn, kOff>(L, "SetSegmentOn");
	Def<&C::GetCurvature>(L, "GetCurvature");
	Def<&C::SetCurvature>(L, "SetCurvature");
	Def<&GetWeight, kAfterPoint>(L, "GetWeight");
	Def<&SetWeight, kAfterPoint>(L, "SetWeight");
	Def<&GetOffset, kAfterPoint>(L, "GetOffset");
	Def<&SetOffset, kAfterPoint>(L, "SetOffset");
	// The frame is read and not used: handles come from the current values.
	Def<[](C* self, int32_t position, int32_t, bool before) {
		return self->GetControlHandle(position, before);
	},
	    kAfterPoint>(L, "GetControlHandle");
	Def<&C::SetControlHandle, kAfterPoint, kSmoothnessNotKept>(L, "SetControlHandle");
	Def<&C::ResetControlHandles>(L, "ResetControlHandles");
	Def<&C::CorrectControlHandleAngles, kKeyedFrameOnly>(L, "CorrectControlHandleAngles");
	Def<&C::AimControlHandleAtNeighbor, kAfterPoint>(L, "AimControlHandleAtNeighbor");
	Def<&C::PointOnSegment, kCurrentPositions>(L, "PointOnSegment");
	Def<&C::ClosestPointOnSegment, kCurrentPositions, kCoarseSearch>(L, "ClosestPointOnSegment");
	Def<&C::IsSelected>(L, "IsSelected");
	Def<&C::IsPartiallySelected>(L, "IsPartiallySelected");
	Def<&C::SelectCurvePoints>(L, "SelectCurvePoints");
	Def<&C::DeselectCurvePoints>(L, "DeselectCurvePoints");
	Def<&C::CurveLength>(L, "CurveLength");
	Def<&C::SegmentLength>(L, "SegmentLength");
	Def<[](C* self, float t) { return self->GetPercentLocation(t, false); }>(
	    L, "GetPercentLocation");
	Def<[](C* self, float t) { return self->GetPercentTangent(t, false); }>(
	    L, "GetPercentTangent");
	Def<&C::GetSegmentRange, kOutUnset, kOutUnset>(L, "GetSegmentRange");
	Def<&C::SetProfileCurve>(L, "SetProfileCurve");
	Var<&C::fClosed>(L, "fClosed");
	Property<&CurveChannel<&C::fStartPercent>, &SetCurveChannel<&C::fStartPercent>>(
	    L, "fStartPercent");
	Property<&CurveChannel<&C::fEndPercent>, &SetCurveChannel<&C::fEndPercent>>(
	    L, "fEndPercent");
	Var<&C::fProfileRepeat>(L, "fProfileRepeat");
}

void RegisterPointGroupMembers(lua_State* L)
{
	Def<&G::Name>(L, "Name");
	Def<&G::CountPoints>(L, "CountPoints");
	Def<&G::Point>(L, "Point");
	Def<&G::ContainsPointID>(L, "ContainsPointID");
	Def<&G::AddPointID>(L, "AddPointID");
	Var<&G::fName>(L, "fName");
}

} // namespace kovoscript
