// Scripts' view of the interpolation record and the channel classes.
#include <lua.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "lib_kovo/channels/animbool.h"
#include "lib_kovo/channels/animchannel.h"
#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/channels/animvec3.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/script/pkg_kovo_p.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_colorvector.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

using namespace vdlua;
using I = InterpSetting;
using C = AnimChannel;

// The record form of GetKeyInterp and GetKeyInterpByID: a record with the defaults of a new one
// is filled by the channel and its mode and two values come back as three results. The three
// number arguments are in/out slots whose input is not used.
void KeyInterpByFrame(C* self, int32_t frame, int32_t& mode, float& val1, float& val2)
{
	InterpSetting record;
	self->GetKeyInterp(frame, record);
	mode = record.interpMode;
	val1 = record.val1;
	val2 = record.val2;
}

void KeyInterpByID(C* self, int32_t id, int32_t& mode, float& val1, float& val2)
{
	InterpSetting record;
	self->GetKeyInterpByID(id, record);
	mode = record.interpMode;
	val1 = record.val1;
	val2 = record.val2;
}

// The channels hand out their current value by const reference: the value variables give
// scripts a reference into the channel, which changes the value without making a key.
template <class Channel, class T> T& CurrentValue(Channel* self)
{
	return const_cast<T&>(self->CurValue());
}

// Nested calls of a counted method (an overload handing on to another) count once, outside.
thread_local int sKeyCountDepth = 0;

size_t ChannelKeyBytes(const C* channel)
{
	if (channel == nullptr)
		return 0;
	return static_cast<size_t>(std::max(channel->CountKeys(), 0)) * kovoscript::kScriptKeyBytes;
}

// A method that may add keys, with the keys a script adds counted against the scripts' memory
// limit until the channel goes: a script could otherwise fill a document's channels without
// end.
template <auto F, auto... D> int CountKeysAdded(lua_State* L)
{
	auto* channel = FitsObject(L, 1, TypeOf<C>()) ? static_cast<C*>(ToObject(L, 1)) : nullptr;
	if (channel == nullptr || sKeyCountDepth > 0)
		return Method<F, D...>(L);
	const size_t before = ChannelKeyBytes(channel);
	sKeyCountDepth++;
	int results = 0;
	try {
		results = Method<F, D...>(L);
	} catch (...) {
		sKeyCountDepth--;
		throw;
	}
	sKeyCountDepth--;
	ChargeHeld(L, channel, before, ChannelKeyBytes(channel));
	return results;
}

// The same for a text channel, whose keys also keep the texts they are given.
template <auto F> int CountTextKeysAdded(lua_State* L)
{
	const int results = CountKeysAdded<F>(L);
	if (lua_type(L, 3) == LUA_TSTRING && FitsObject(L, 1, TypeOf<C>()))
		ChargeAdded(L, ToObject(L, 1), lua_rawlen(L, 3));
	return results;
}

template <auto F, auto... D> void DefCounted(lua_State* L, const char* name)
{
	AddFunction(L, name, &CountKeysAdded<F, D...>);
}

// What a script gets for the trailing arguments it leaves out.
constexpr int32_t kFromFrameZero = 0;
constexpr bool kOff = false; // a setter called without its value turns the setting off
constexpr bool kDuplicatesKept = false;

} // namespace

namespace kovoscript {

void RegisterInterpSettingMembers(lua_State* L)
{
	AddFunction(L, "new", &New<I>);
	AddFunction(L, "delete", &Delete<I>);
	AddFunction(L, "new_local", &New<I>);
	Def<&I::Reset>(L, "Reset");
	Def<&I::IsAdditiveCycle>(L, "IsAdditiveCycle");
	Def<&I::SetAdditiveCycle>(L, "SetAdditiveCycle");
	Def<&I::BezierOutAngle>(L, "BezierOutAngle");
	Def<&I::SetBezierOutAngle>(L, "SetBezierOutAngle");
	Def<&I::BezierInAngle>(L, "BezierInAngle");
	Def<&I::SetBezierInAngle>(L, "SetBezierInAngle");
	Def<&I::BezierOutPercentage>(L, "BezierOutPercentage");
	Def<&I::SetBezierOutPercentage>(L, "SetBezierOutPercentage");
	Def<&I::BezierInPercentage>(L, "BezierInPercentage");
	Def<&I::SetBezierInPercentage>(L, "SetBezierInPercentage");
	Var<&I::interpMode>(L, "interpMode");
	Var<&I::val1>(L, "val1");
	Var<&I::val2>(L, "val2");
	Var<&I::interval>(L, "interval");
	Var<&I::hold>(L, "hold");
	Var<&I::stagger>(L, "stagger");
	Var<&I::tags>(L, "tags");
	OpaqueVar<&I::flags, kUint8Type>(L, "flags");
}

void RegisterAnimChannelMembers(lua_State* L)
{
	Def<&C::ChannelType>(L, "ChannelType");
	Def<&C::CountKeys>(L, "CountKeys");
	Def<&C::Duration>(L, "Duration");
	Def<&C::Clear, kFromFrameZero>(L, "Clear");
	Def<&C::ClearAfter>(L, "ClearAfter");
	Def<&C::ClearBefore>(L, "ClearBefore");
	Def<&C::Mute, kOff>(L, "Mute");
	Def<&C::IsMuted>(L, "IsMuted");
	DefCounted<&C::StoreValue>(L, "StoreValue");
	DefCounted<&C::AddKey>(L, "AddKey");
	Def<&C::Reset>(L, "Reset");
	Def<&C::HasKey>(L, "HasKey");
	Def<&C::FindKeyIndex>(L, "GetClosestKeyID");
	Def<&C::DeleteKey>(L, "DeleteKey");
	Def<&C::DeleteKeyByID>(L, "DeleteKeyByID");
	Def<&C::SwapKeys>(L, "SwapKeys");
	Def<&C::GetKeyWhen>(L, "GetKeyWhen");
	Def<&C::SetKeyWhen>(L, "SetKeyWhen");
	Def<&C::SetKeyWhenNoRestriction>(L, "SetKeyWhenNoRestriction");
	Def<&C::MakeKeyframesConsistent, kDuplicatesKept>(L, "MakeKeyframesConsistent");
	// Each overloaded name: the mode-and-values or record-filling form first, the later form
	// hands arguments that do not fit it to the earlier one.
	Def<static_cast<void (C::*)(int32_t, int32_t, float, float)>(&C::SetKeyInterp)>(
	    L, "SetKeyInterp");
	Def<static_cast<void (C::*)(int32_t, int32_t, float, float)>(&C::SetKeyInterpByID)>(
	    L, "SetKeyInterpByID");
	Def<static_cast<void (C::*)(int32_t, const InterpSetting&)>(&C::SetKeyInterp)>(
	    L, "SetKeyInterp");
	Def<static_cast<void (C::*)(int32_t, const InterpSetting&)>(&C::SetKeyInterpByID)>(
	    L, "SetKeyInterpByID");
	Def<&C::GetKeyInterp>(L, "GetKeyInterp");
	Def<&C::GetKeyInterpByID>(L, "GetKeyInterpByID");
	Def<&KeyInterpByFrame>(L, "GetKeyInterp");
	Def<&KeyInterpByID>(L, "GetKeyInterpByID");
	Def<&C::GetKeyInterpMode>(L, "GetKeyInterpMode");
	Def<&C::GetKeyInterpModeByID>(L, "GetKeyInterpModeByID");
	Def<&C::SetKeySelected, kOff>(L, "SetKeySelected");
	Def<&C::IsKeySelected>(L, "IsKeySelected");
	Def<&C::SetKeySelectedByID, kOff>(L, "SetKeySelectedByID");
	Def<&C::IsKeySelectedByID>(L, "IsKeySelectedByID");
	Def<&C::CountActions>(L, "CountActions");
	Def<&C::ActionName>(L, "ActionName");
	Def<[](C* self) -> const char* {
		return self->ActiveAction() != nullptr ? self->CurrentAction() : nullptr;
	}>(L, "CurrentAction");
	Def<&C::ActivateAction>(L, "ActivateAction");
	Def<&C::Action>(L, "Action");
	Def<&C::ActionByName>(L, "ActionByName");
	DefCounted<&C::InsertAction>(L, "InsertAction");
	DefCounted<&C::InsertActionByReference>(L, "InsertActionByReference");
}

void RegisterAnimValMembers(lua_State* L)
{
	using V = AnimVal;
	DefCounted<[](V* self, int32_t frame, float value) { self->SetValue(frame, value); }>(
	    L, "SetValue");
	Def<[](V* self, int32_t frame) { return self->GetValue(frame); }>(L, "GetValue");
	Def<[](V* self, int32_t id, float value) { self->SetValueByID(id, value); }>(
	    L, "SetValueByID");
	Def<[](V* self, int32_t id) { return self->GetValueByID(id); }>(L, "GetValueByID");
	Property<[](V* self) { return self->CurValue(); },
	    [](V* self, float value) { self->SetCurValue(value); }>(L, "value");
}

template <class V, class T> void RegisterSplitMembers(lua_State* L)
{
	DefCounted<[](V* self, int32_t frame, const T& value) { self->SetValue(frame, value); }>(
	    L, "SetValue");
	Def<[](V* self, int32_t frame) { return self->GetValue(frame); }>(L, "GetValue");
	Def<[](V* self, int32_t id, const T& value) { self->SetValueByID(id, value); }>(
	    L, "SetValueByID");
	Def<[](V* self, int32_t id) { return self->GetValueByID(id); }>(L, "GetValueByID");
	// The split members belong to a template base that has no script type of its own.
	Def<[](V* self, bool split) { self->SplitDimensions(split); }, kOff>(L, "SplitDimensions");
	Def<[](V* self) { return self->AreDimensionsSplit(); }>(L, "AreDimensionsSplit");
	Def<[](V* self) { self->SyncSplitDimensionsBack(); }>(L, "SyncSplitDimensionsBack");
	Def<[](V* self, int32_t dimension) { return self->DimensionChannel(dimension); }>(
	    L, "DimensionChannel");
	Property<&CurrentValue<V, T>, [](V* self, const T& value) { self->SetCurValue(value); }>(
	    L, "value");
}

void RegisterAnimVec2Members(lua_State* L)
{
	RegisterSplitMembers<AnimVec2, VD_Vector2>(L);
}

void RegisterAnimVec3Members(lua_State* L)
{
	RegisterSplitMembers<AnimVec3, VD_Vector3>(L);
}

void RegisterAnimColorMembers(lua_State* L)
{
	using V = AnimColor;
	DefCounted<[](V* self, int32_t frame, const VD_ColorVector& value) {
		self->SetValue(frame, value);
	}>(L, "SetValue");
	DefCounted<[](V* self, int32_t frame, const rgb_color& value) {
		self->SetValue(frame, value);
	}>(L, "SetValue");
	Def<[](V* self, int32_t frame) { return self->GetValue(frame); }>(L, "GetValue");
	Def<[](V* self, int32_t id, const VD_ColorVector& value) { self->SetValueByID(id, value); }>(
	    L, "SetValueByID");
	Def<[](V* self, int32_t id, const rgb_color& value) { self->SetValueByID(id, value); }>(
	    L, "SetValueByID");
	Def<[](V* self, int32_t id) { return self->GetValueByID(id); }>(L, "GetValueByID");
	// The channel keeps its value as four floats: reading gives the packed colour as a copy.
	Property<[](V* self) { return self->CurRGB(); },
	    [](V* self, const rgb_color& value) { self->SetCurValue(AnimColor::FromRGB(value)); }>(
	    L, "value");
}

void RegisterAnimBoolMembers(lua_State* L)
{
	using V = AnimBool;
	DefCounted<[](V* self, int32_t frame, bool value) { self->SetValue(frame, value); }, kOff>(
	    L, "SetValue");
	Def<[](V* self, int32_t frame) { return self->GetValue(frame); }>(L, "GetValue");
	Def<[](V* self, int32_t id, bool value) { self->SetValueByID(id, value); }, kOff>(
	    L, "SetValueByID");
	Def<[](V* self, int32_t id) { return self->GetValueByID(id); }>(L, "GetValueByID");
	Property<[](V* self) { return self->CurValue(); },
	    [](V* self, bool value) { self->SetCurValue(value); }>(L, "value");
}

void RegisterAnimStringMembers(lua_State* L)
{
	using V = AnimString;
	AddFunction(L, "SetValue",
	    &CountTextKeysAdded<static_cast<void (V::*)(int32_t, const char*)>(&V::SetValue)>);
	Def<static_cast<const char* (V::*)(int32_t) const>(&V::GetValue)>(L, "GetValue");
	AddFunction(L, "SetValueByID",
	    &CountTextKeysAdded<static_cast<void (V::*)(int32_t, const char*)>(&V::SetValueByID)>);
	Def<static_cast<const char* (V::*)(int32_t) const>(&V::GetValueByID)>(L, "GetValueByID");
	Property<&CurrentValue<V, VD_String>,
	    [](V* self, const VD_String& value) { self->SetCurValue(value); }>(L, "value");
}

} // namespace kovoscript
