#include "vd_lua/packages/pkg_vd.h"

#include <lua.hpp>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_colorvector.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

using namespace vdlua;

// The members the two vector classes share.
template <class V>
void DefVectorMembers(lua_State* L)
{
	Def<&V::Dot>(L, "Dot");
	Def<&V::Cross>(L, "Cross");
	Def<&V::Mag>(L, "Mag");
	Def<&V::SquaredMag>(L, "SquaredMag");
	Def<&V::Norm>(L, "Norm");
	Def<&V::NormMe>(L, "NormMe");
	Def<&V::Rotate>(L, "Rotate");
	Def<[](const V* self, const V& other) { return *self + other; }>(L, "Add");
	Def<[](const V* self, const V& other) { return *self - other; }>(L, "Sub");
	Def<[](const V* self, float value) { return *self * value; }>(L, "Mul");
}

void OpenVector2(lua_State* L)
{
	using V = VD_Vector2;
	BeginClassOf<V>(L, "Vector2", &Collect<V>);
	DefNewDelete<V>(L);
	Var<&V::x>(L, "x");
	Var<&V::y>(L, "y");
	Def<static_cast<V (V::*)(const V&)>(&V::Set)>(L, "Set");
	Def<static_cast<V (V::*)(float, float)>(&V::Set)>(L, "Set");
	DefVectorMembers<V>(L);
	Def<&V::GetOrthogonal>(L, "GetOrthogonal");
	EndClass(L);
}

void OpenVector3(lua_State* L)
{
	using V = VD_Vector3;
	BeginClassOf<V>(L, "Vector3", &Collect<V>);
	DefNewDelete<V>(L);
	Var<&V::x>(L, "x");
	Var<&V::y>(L, "y");
	Var<&V::z>(L, "z");
	Def<static_cast<V (V::*)(const V&)>(&V::Set)>(L, "Set");
	Def<static_cast<V (V::*)(float, float, float)>(&V::Set)>(L, "Set");
	DefVectorMembers<V>(L);
	EndClass(L);
}

void OpenPoint(lua_State* L)
{
	using P = VD_Point;
	BeginClassOf<P>(L, "Point", &Collect<P>);
	DefNewDelete<P>(L);
	Var<&P::x>(L, "x");
	Var<&P::y>(L, "y");
	Def<static_cast<void (P::*)(const P&)>(&P::Set)>(L, "Set");
	Def<static_cast<void (P::*)(int32_t, int32_t)>(&P::Set)>(L, "Set");
	Def<[](const P* self, const P& other) { return *self + other; }>(L, "__add");
	Def<[](const P* self, const P& other) { return *self - other; }>(L, "__sub");
	EndClass(L);
}

void OpenRect(lua_State* L)
{
	using R = VD_Rect;
	BeginClassOf<R>(L, "Rect", &Collect<R>);
	DefNewDelete<R>(L);
	Var<&R::left>(L, "left");
	Var<&R::top>(L, "top");
	Var<&R::right>(L, "right");
	Var<&R::bottom>(L, "bottom");
	Def<&R::Set>(L, "Set");
	Def<&R::Normalize>(L, "Normalize");
	Def<static_cast<bool (R::*)(const VD_Point&) const>(&R::Contains)>(L, "Contains");
	Def<static_cast<bool (R::*)(const R&) const>(&R::Contains)>(L, "Contains");
	EndClass(L);
}

void OpenColorVector(lua_State* L)
{
	using C = VD_ColorVector;
	BeginClassOf<C>(L, "ColorVector", &Collect<C>);
	DefNewDelete<C>(L);
	Var<&C::r>(L, "r");
	Var<&C::g>(L, "g");
	Var<&C::b>(L, "b");
	Var<&C::a>(L, "a");
	Def<static_cast<C (C::*)(rgb_color)>(&C::Set)>(L, "Set");
	Def<static_cast<C (C::*)(const C&)>(&C::Set)>(L, "Set");
	Def<static_cast<C (C::*)(float, float, float)>(&C::Set)>(L, "Set");
	Def<static_cast<C (C::*)(float, float, float, float)>(&C::Set)>(L, "Set");
	Def<&C::Mag>(L, "Mag");
	Def<&C::Normalize>(L, "Normalize");
	Def<&C::Invert>(L, "Invert");
	Def<&C::IsBlack>(L, "IsBlack");
	Def<&C::IsWhite>(L, "IsWhite");
	Def<&C::IsOpaque>(L, "IsOpaque");
	Def<&C::IsTransparent>(L, "IsTransparent");
	Def<&C::AsColorStruct>(L, "AsColorStruct");
	Def<&C::AsPixel>(L, "AsPixel");
	EndClass(L);
}

void OpenRgbColor(lua_State* L)
{
	BeginClassOf<rgb_color>(L, "rgb_color", &Collect<rgb_color>);
	DefNewDelete<rgb_color>(L);
	Var<&rgb_color::r>(L, "r");
	Var<&rgb_color::g>(L, "g");
	Var<&rgb_color::b>(L, "b");
	Var<&rgb_color::a>(L, "a");
	EndClass(L);
}

// Set and Append, with what the text then holds counted against the scripts' memory limit: a
// script could otherwise keep any number of texts of any length outside it.
template <auto F> int SetStringCounted(lua_State* L)
{
	const auto* text
	    = FitsObject(L, 1, TypeOf<VD_String>()) ? static_cast<VD_String*>(ToObject(L, 1)) : nullptr;
	const size_t before = text != nullptr ? static_cast<size_t>(text->Length()) : 0;
	const int results = Method<F>(L);
	if (text != nullptr)
		ChargeHeld(L, text, before, static_cast<size_t>(text->Length()));
	return results;
}

void OpenString(lua_State* L)
{
	using S = VD_String;
	BeginClassOf<S>(L, "String", &Collect<S>);
	DefNewDelete<S>(L);
	Def<&S::Buffer>(L, "Buffer");
	Def<&S::Length>(L, "Length");
	Def<&S::IsEmpty>(L, "IsEmpty");
	AddFunction(L, "Set", &SetStringCounted<static_cast<void (S::*)(const char*)>(&S::Set)>);
	AddFunction(L, "Append", &SetStringCounted<static_cast<void (S::*)(const char*)>(&S::Append)>);
	Def<static_cast<bool (S::*)(const char*) const>(&S::Equals)>(L, "Equals");
	Def<static_cast<int32_t (S::*)(const char*) const>(&S::Find)>(L, "Find");
	Def<&S::Contains>(L, "Contains");
	Def<&S::StartsWith>(L, "StartsWith");
	Def<&S::EndsWith>(L, "EndsWith");
	EndClass(L);
}

void OpenBBox(lua_State* L)
{
	using B = VD_BBox;
	BeginClassOf<B>(L, "BBox", &Collect<B>);
	DefNewDelete<B>(L);
	Var<&B::fEmpty>(L, "fEmpty");
	Var<&B::fMin>(L, "fMin");
	Var<&B::fMax>(L, "fMax");
	Def<&B::IsEmpty>(L, "IsEmpty");
	Def<&B::Clear>(L, "Clear");
	Def<static_cast<void (B::*)(const VD_Vector2&)>(&B::AccumulatePoint)>(L, "AccumulatePoint");
	Def<static_cast<void (B::*)(const VD_Vector3&)>(&B::AccumulatePoint)>(L, "AccumulatePoint");
	Def<&B::AccumulateBBox>(L, "AccumulateBBox");
	Def<&B::Normalize>(L, "Normalize");
	Def<static_cast<bool (B::*)(const VD_Vector2&) const>(&B::Contains)>(L, "Contains");
	Def<static_cast<bool (B::*)(const VD_Vector3&) const>(&B::Contains)>(L, "Contains");
	Def<&B::MaxDimension>(L, "MaxDimension");
	Def<&B::MinDimension>(L, "MinDimension");
	Def<&B::MaxDimension2D>(L, "MaxDimension2D");
	Def<&B::MinDimension2D>(L, "MinDimension2D");
	Def<&B::MaxAxis>(L, "MaxAxis");
	Def<&B::Center>(L, "Center");
	Def<&B::Center2D>(L, "Center2D");
	Def<&B::TransformBy>(L, "TransformBy");
	EndClass(L);
}

void OpenMatrix(lua_State* L)
{
	using M = VD_Matrix;
	BeginClassOf<M>(L, "Matrix", &Collect<M>);
	DefNewDelete<M>(L);
	Def<&M::Identity>(L, "Identity");
	Def<&M::Set>(L, "Set");
	Def<&M::Multiply>(L, "Multiply");
	Def<&M::Translate>(L, "Translate");
	Def<&M::Scale>(L, "Scale");
	Def<&M::Rotate>(L, "Rotate");
	Def<&M::Invert>(L, "Invert");
	Def<&M::Determinant>(L, "Determinant");
	Def<&M::IsFlipped>(L, "IsFlipped");
	// Transforms the point in place.
	Def<static_cast<void (M::*)(VD_Vector2&) const>(&M::Transform)>(L, "Transform");
	Def<static_cast<float (M::*)(VD_Vector3&) const>(&M::Transform)>(L, "Transform");
	EndClass(L);
}

} // namespace

int OpenVDPackage(lua_State* L)
{
	const int top = lua_gettop(L);
	OpenRuntime(L);
	for (const char* name : {"VD_Vector2", "VD_Vector3", "VD_Point", "VD_Rect", "VD_ColorVector",
	         "rgb_color", "VD_String", "VD_BBox", "VD_Matrix", "VD_Path", "VD_Message"})
		RegisterType(name);
	BeginModule(L, nullptr);
	BeginModule(L, "VD");
	OpenVector2(L);
	OpenVector3(L);
	OpenPoint(L);
	OpenRect(L);
	OpenColorVector(L);
	OpenRgbColor(L);
	OpenString(L);
	OpenBBox(L);
	OpenMatrix(L);
	EndModule(L);
	EndModule(L);
	lua_settop(L, top);
	return 0;
}
