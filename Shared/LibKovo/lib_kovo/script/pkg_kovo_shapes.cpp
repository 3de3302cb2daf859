// Scripts' view of a mesh's shapes and of styles.
#include <cstdint>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/script/pkg_kovo_p.h"
#include "lib_kovo/styles/k_style.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

using namespace vdlua;
using S = K_Shape;
using St = K_Style;

void GetEdge(S* self, int32_t edge, int32_t& curve, int32_t& segment)
{
	int32_t foundCurve = 0;
	int32_t foundSegment = 0;
	self->GetEdge(edge, foundCurve, foundSegment, curve, segment);
	curve = foundCurve;
	segment = foundSegment;
}

// A shape may only point at a style of its own document: a style of another document would
// dangle once that document closes. Anything else stores null.
K_Style* OwnStyleOrNull(const S* self, K_Style* style)
{
	if (style == nullptr || self->Mesh() == nullptr || self->Mesh()->Layer() == nullptr)
		return nullptr;
	const KovoDoc* document = self->Mesh()->Layer()->Document();
	return document != nullptr && document->HasStyle(style) ? style : nullptr;
}

template <K_Style* S::* M> int GetStylePointer(lua_State* L)
{
	S* self = static_cast<S*>(CheckObject(L, 1, TypeOf<S>(), "self"));
	PushReference(L, self->*M, TypeOf<K_Style>());
	return 1;
}

template <K_Style* S::* M> int SetStylePointer(lua_State* L)
{
	S* self = static_cast<S*>(CheckObject(L, 1, TypeOf<S>(), "self"));
	self->*M = OwnStyleOrNull(self, static_cast<K_Style*>(ToObjectOf(L, 2, TypeOf<K_Style>())));
	return 0;
}

// What a script gets for the trailing arguments it leaves out.
constexpr int32_t kOutUnset = 0; // an out-argument's value before the call fills it
constexpr bool kFillCopied = false;
constexpr bool kLineCopied = false;
constexpr bool kHaloAndShape = false; // not the halo alone

} // namespace

namespace kovoscript {

void RegisterShapeMembers(lua_State* L)
{
	Def<&S::Name>(L, "Name");
	Def<&S::SetName>(L, "SetName");
	Def<&S::ShapeID>(L, "ShapeID");
	Def<&S::CountEdges>(L, "CountEdges");
	Def<&GetEdge, kOutUnset, kOutUnset>(L, "GetEdge");
	Def<[](S* self, int32_t curve, int32_t segment) { self->AddEdge(curve, segment, 0); }>(
	    L, "AddEdge");
	Def<&S::ContainsEdge>(L, "ContainsEdge");
	Def<&S::ContainsPoint>(L, "ContainsPoint");
	Def<&S::CountPoints>(L, "CountPoints");
	Def<&S::GetPoint>(L, "GetPoint");
	Def<&S::HasPointColors>(L, "HasPointColors");
	Def<&S::ColorAtPoint>(L, "ColorAtPoint");
	Def<&S::AllPointsSelected>(L, "AllPointsSelected");
	// The two-vector form first; the frame form hands calls that do not fit it to that one.
	Def<static_cast<void (S::*)(VD_Vector2&, VD_Vector2&) const>(&S::ShapeBounds)>(
	    L, "ShapeBounds");
	Def<static_cast<void (S::*)(VD_Vector2&, VD_Vector2&, int32_t) const>(&S::ShapeBounds)>(
	    L, "ShapeBounds");
	Def<&S::ShapeCenter>(L, "ShapeCenter");
	Def<&S::EffectHandle1>(L, "EffectHandle1");
	Def<&S::EffectHandle2>(L, "EffectHandle2");
	Def<&S::CopyStyleProperties, kFillCopied, kLineCopied>(L, "CopyStyleProperties");
	Def<&S::ArePropertiesEqual>(L, "ArePropertiesEqual");
	Def<&S::RemoveStyles>(L, "RemoveStyles");
	Def<&S::MakePlain>(L, "MakePlain");
	Def<&S::HasPositionDependentStyles>(L, "HasPositionDependentStyles");
	Var<&S::fSelected>(L, "fSelected");
	Var<&S::fHidden>(L, "fHidden");
	Var<&S::fName>(L, "fName");
	Var<&S::fHasFill>(L, "fHasFill");
	Var<&S::fHasOutline>(L, "fHasOutline");
	Var<&S::fFillAllowed>(L, "fFillAllowed");
	Var<&S::fEffectScale>(L, "fEffectScale");
	Var<&S::fEffectRotation>(L, "fEffectRotation");
	Var<&S::fEffectOffset>(L, "fEffectOffset");
	Var<&S::f3DThickness>(L, "f3DThickness");
	Var<&S::fMyStyle>(L, "fMyStyle");
	Var<&S::fInheritedStyleName>(L, "fInheritedStyleName");
	AddVariable(L, "fInheritedStyle", &GetStylePointer<&S::fInheritedStyle>,
	    &SetStylePointer<&S::fInheritedStyle>);
	Var<&S::fInheritedStyleName2>(L, "fInheritedStyleName2");
	AddVariable(L, "fInheritedStyle2", &GetStylePointer<&S::fInheritedStyle2>,
	    &SetStylePointer<&S::fInheritedStyle2>);
}

void RegisterStyleMembers(lua_State* L)
{
	Def<&St::ArePropertiesEqual>(L, "ArePropertiesEqual");
	Def<&St::SetSoftEdge>(L, "SetSoftEdge");
	Def<&St::SetShading>(L, "SetShading");
	Def<&St::SetShadow>(L, "SetShadow");
	Def<&St::SetHalo, kHaloAndShape>(L, "SetHalo");
	Def<&St::SetStrokeSoftEdge>(L, "SetStrokeSoftEdge");
	Def<&St::SetStrokeHalo, kHaloAndShape>(L, "SetStrokeHalo");
	Var<&St::fName>(L, "fName");
	Var<&St::fUUID>(L, "fUUID");
	Var<&St::fDefineFillCol>(L, "fDefineFillCol");
	Var<&St::fFillCol>(L, "fFillCol");
	Var<&St::fDefineLineWidth>(L, "fDefineLineWidth");
	Var<&St::fLineWidth>(L, "fLineWidth");
	Var<&St::fDefineLineCol>(L, "fDefineLineCol");
	Var<&St::fLineCol>(L, "fLineCol");
	Var<&St::fLineCaps>(L, "fLineCaps");
	Var<&St::fBrushName>(L, "fBrushName");
	Var<&St::fBrushIsColor>(L, "fBrushIsColor");
	Var<&St::fBrushAlign>(L, "fBrushAlign");
	Var<&St::fBrushJitter>(L, "fBrushJitter");
	Var<&St::fBrushSpacing>(L, "fBrushSpacing");
	Var<&St::fBrushAngleDrift>(L, "fBrushAngleDrift");
	Var<&St::fBrushRandomize>(L, "fBrushRandomize");
	Var<&St::fBrushTint>(L, "fBrushTint");
	Var<&St::fBrushRandomOrder>(L, "fBrushRandomOrder");
	Var<&St::fBrushMergedAlpha>(L, "fBrushMergedAlpha");
}

} // namespace kovoscript
