// Scripts' view of a vector mesh.
#include <cstdint>

#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_pointgroup.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/script/pkg_kovo_p.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

using namespace vdlua;
using M = K_Mesh;

// Selection changes made by tools end the timeline's key selection.
void EndTimelineKeySelection()
{
	KovoModelState::Instance().timelineKeysSelected = false;
}

void AddPointAtIndex(M* self, const VD_Vector2& position, int32_t pointIndex, int32_t frame)
{
	(void)self->AddPoint(position, pointIndex, frame);
}

void AddPointOnSegment(M* self, const VD_Vector2& position, int32_t curve, int32_t segment,
    int32_t frame, bool adjustHandles, bool flag)
{
	(void)self->AddPoint(position, curve, segment, frame, adjustHandles, flag);
}

// What a script gets for the trailing arguments it leaves out.
constexpr bool kOff = false; // a setter called without its value turns the setting off
constexpr bool kKeepCourse = true;
constexpr bool kUnusedFlagOff = false; // the model takes this flag and does not use it
constexpr bool kUnusedFlagOn = true;
constexpr auto kPositionTolerance = [] { return 0.01f; };
constexpr auto kAngleTolerance = [] { return 0.01f; };
constexpr auto kLengthTolerance = [] { return 0.1f; };
constexpr int32_t kNoPointSkipped = -1;
constexpr int32_t kUpToLastPoint = -1;
constexpr bool kAnyPoint = false; // not only curve ends
constexpr bool kNotFlipped = false;
constexpr bool kOneStep = false; // a shape lowered or raised one place, not to the end

} // namespace

namespace kovoscript {

void RegisterMeshMembers(lua_State* L)
{
	Def<[](M* self) { return self->fContinuousTriangulation; }>(L, "ContinuousTriangulation");
	Def<&M::Clear>(L, "Clear");
	Def<[](M* self) { return self->fCurveInterpretation; }>(L, "CurveInterpretation");
	Def<[](M* self, int32_t value) { self->fCurveInterpretation = value; }>(
	    L, "SetCurveInterpretation");
	Def<[](M* self) { return self->fAnimatedShapeOrder; }>(L, "AnimatedShapeOrder");
	Def<&M::SetAnimatedShapeOrder, kOff>(L, "SetAnimatedShapeOrder");
	Def<&M::CountPoints>(L, "CountPoints");
	Def<&M::CountVisiblePoints>(L, "CountVisiblePoints");
	Def<&M::CountCurves>(L, "CountCurves");
	Def<&M::CountShapes>(L, "CountShapes");
	Def<&M::CountGroups>(L, "CountGroups");
	Def<&M::Point>(L, "Point");
	Def<&M::VisiblePoint>(L, "VisiblePoint");
	Def<&M::Curve>(L, "Curve");
	Def<&M::Shape>(L, "Shape");
	Def<&M::ShapeByName>(L, "ShapeByName");
	Def<&M::ShapeByID>(L, "ShapeByID");
	Def<&M::Group>(L, "Group");
	Def<&M::UserEdgeShape>(L, "UserEdgeShape");
	// The point form first; the segment form hands calls that do not fit it to that one.
	Def<&AddPointAtIndex>(L, "AddPoint");
	Def<&AddPointOnSegment, kKeepCourse, kUnusedFlagOff>(L, "AddPoint");
	Def<&M::AddLonePoint>(L, "AddLonePoint");
	Def<&M::AppendPoint>(L, "AppendPoint");
	Def<&M::DeletePoint, kUnusedFlagOn>(L, "DeletePoint");
	Def<&M::DeleteSelectedPoints>(L, "DeleteSelectedPoints");
	Def<&M::WeldPoints>(L, "WeldPoints");
	Def<&M::ArePointsAdjacent>(L, "ArePointsAdjacent");
	Def<&M::MakePointConsistentWithNeighbors>(L, "MakePointConsistentWithNeighbors");
	Def<&M::SimplifyCurve>(L, "SimplifyCurve");
	Def<&M::AdvancedCurveSimplification, kPositionTolerance, kAngleTolerance, kLengthTolerance>(
	    L, "AdvancedCurveSimplification");
	Def<&M::CurveID>(L, "IsCurveValid");
	Def<&M::ClosestPoint, kNoPointSkipped, kUpToLastPoint, kAnyPoint>(L, "ClosestPoint");
	Def<&M::SelectedCenter>(L, "SelectedCenter");
	Def<&M::SelectedBounds>(L, "SelectedBounds");
	Def<&M::PrepMovePoints>(L, "PrepMovePoints");
	Def<&M::PrepFixedHandles>(L, "PrepFixedHandles");
	Def<&M::PreserveHandlePositions>(L, "PreserveHandlePositions");
	Def<&M::TranslatePoints>(L, "TranslatePoints");
	Def<&M::ScalePoints, kNotFlipped>(L, "ScalePoints");
	Def<&M::RotatePoints>(L, "RotatePoints");
	Def<&M::TransformPoints>(L, "TransformPoints");
	Def<[](M* self) {
		self->SelectNone();
		EndTimelineKeySelection();
	}>(L, "SelectNone");
	Def<[](M* self) {
		for (int32_t i = 0; i < self->CountPoints(); i++)
			self->Point(i)->fSelected = false;
		EndTimelineKeySelection();
	}>(L, "DeselectPoints");
	Def<[](M* self) {
		self->SelectAll();
		EndTimelineKeySelection();
	}>(L, "SelectAll");
	Def<[](M* self) {
		self->SelectInverse();
		EndTimelineKeySelection();
	}>(L, "SelectInverse");
	Def<&M::SelectConnected>(L, "SelectConnected");
	Def<&M::DeleteEdge, kUnusedFlagOn>(L, "DeleteEdge");
	Def<&M::DeleteShape>(L, "DeleteShape");
	Def<&M::LowerShape, kOneStep>(L, "LowerShape");
	Def<&M::RaiseShape, kOneStep>(L, "RaiseShape");
	Def<&M::PlaceShapeAbove>(L, "PlaceShapeAbove");
	Def<&M::PlaceShapeBehind>(L, "PlaceShapeBehind");
	Def<&M::StoreShapeOrder>(L, "StoreShapeOrder");
	Def<&M::ShapeIndex>(L, "IsShapeValid");
	Def<&M::AddGroup>(L, "AddGroup");
	Def<&M::SelectGroup>(L, "SelectGroup");
	Def<static_cast<void (M::*)(const char*)>(&M::DeleteGroup)>(L, "DeleteGroup");
	Def<&M::PointID>(L, "PointID");
	Def<&M::CurveID>(L, "CurveID");
	Def<&M::ShapeIndex>(L, "ShapeID");
	Def<&M::GroupIndex>(L, "GroupID");
}

} // namespace kovoscript
