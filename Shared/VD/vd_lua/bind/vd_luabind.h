#pragma once

// The binding run time: modules, classes with one base, one script object per native address and
// class family, getters and setters, constants, collectors and the script table `tolua`.
//
// A binding file declares each C++ type's script type name once with VD_LUA_TYPE, then registers
// members with one line each:
//
//   vdlua::BeginClassOf<VD_Vector2>(L, "Vector2", &vdlua::Collect<VD_Vector2>);
//   vdlua::Def<&VD_Vector2::Mag>(L, "Mag");
//   vdlua::Var<&VD_Vector2::x>(L, "x");
//   vdlua::Def<[](VD_Vector2* self, float f) { return *self * f; }>(L, "Scaled");
//   vdlua::Def<&VD_Graphics::AddLine, -1, -1>(L, "AddLine"); // two trailing defaults
//   vdlua::EndClass(L);
//
// Lua's own headers stay out of this file: the wrappers reach the state through the plain calls
// declared below. Script errors raised by those calls unwind as C++ exceptions (the engine links
// the C++ build of Lua), so destructors of wrapper frames always run; C++ exceptions thrown by
// bound code become script errors at the wrapper.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <tuple>
#include <type_traits>
#include <utility>

struct lua_State;

namespace vdlua {

using CFunction = int (*)(lua_State*);

struct TypeInfo;

// The script type name of a C++ type; specialised through VD_LUA_TYPE.
template <class T> struct TypeName;

#define VD_LUA_TYPE(CppType, scriptTypeName)                                                       \
	template <> struct vdlua::TypeName<CppType> {                                                  \
		static constexpr const char* kName = scriptTypeName;                                       \
	}

// ---- registration ----------------------------------------------------------------------------

// Installs the run time in a state (a repeated open does nothing).
void OpenRuntime(lua_State* L);
// Forgets the state; called before the state is closed.
void CloseRuntime(lua_State* L);
// Registers a type name and its "const " twin; registering again reuses the registration.
const TypeInfo* RegisterType(const char* typeName);
// Enters a module table in the current module (nullptr: the global table); an existing table
// of that name is reused.
void BeginModule(lua_State* L, const char* name);
void EndModule(lua_State* L);
// Creates (or reuses) the class table `scriptName` in the current module for the type
// `typeName` with an optional base type and class collector, and enters it.
void BeginClass(lua_State* L, const char* scriptName, const char* typeName, const char* baseType,
    CFunction collector);
void EndClass(lua_State* L);
// A function of the current class or module. A name registered twice keeps both: the later one
// is entered first and hands arguments that do not fit it to the earlier one.
void AddFunction(lua_State* L, const char* name, CFunction function);
void AddVariable(lua_State* L, const char* name, CFunction getter, CFunction setter);
void AddConstant(lua_State* L, const char* name, double value);
// Whether objects of the type (or the class table, for class-level variables) answer `name` as
// a function (variable false) or as a variable with a getter (variable true), its own or a
// base's.
bool HasMember(lua_State* L, const char* typeName, const char* name, bool variable);

// ---- objects ---------------------------------------------------------------------------------

// Pushes a reference the script does not own (nil for null). The same address and class family
// give the same script object; pushing it as a derived type upgrades the object's class.
void PushReference(lua_State* L, void* object, const TypeInfo* type);
void PushReference(lua_State* L, void* object, const char* typeName);
// Counts a native object a script is about to make against its engine's memory limit: a script
// error ("not enough memory") when it does not fit.
void ChargeNative(lua_State* L, size_t bytes);
// Gives back what ChargeNative counted for an object that was not made after all.
void CreditNative(lua_State* L, size_t bytes);
// After a script's call changed what a native object holds beyond itself (a text set, keys
// added), from `before` to `after` bytes: what it holds beyond what it held before the script
// first changed it counts against the engine's memory limit until the object goes (deleted,
// collected or destroyed by the program); holding less gives back. A script error ("not enough
// memory") when it does not fit: the call has happened, and the script stops.
void ChargeHeld(lua_State* L, const void* object, size_t before, size_t after);
// Counts bytes a script's call stored in a native object whose size cannot be read back (a text
// kept at a key) against the engine's memory limit until the object goes; the same error when
// they do not fit.
void ChargeAdded(lua_State* L, const void* object, size_t bytes);
// Pushes an object the script made: with a collector the script owns it and the collector frees
// it when the script object is collected. `charged`, the bytes ChargeNative counted for it, is
// given back when the script object lets go of it. A script error raised here (out of memory)
// leaves the object and its charge to the caller.
void PushOwned(lua_State* L, void* object, const TypeInfo* type, CFunction collector,
    size_t charged = 0);
// The native address of a script object, or null (a light userdata is no object).
void* ToObject(lua_State* L, int index);
// The same for an argument that must be of `type` (or derived from it): a script error for an
// object of another class, a light userdata, a table or another library's userdata; null for an
// invalidated object and any other value.
void* ToObjectOf(lua_State* L, int index, const TypeInfo* type);
// The native address of argument `index` when it is an object of `type` or a type derived from
// it; a script error names `what` when it is not (a nil or invalidated object included).
void* CheckObject(lua_State* L, int index, const TypeInfo* type, const char* what);
// Takes the object out of the run time: the script object now holds null and is no longer owned.
// Gives the native address (null for nil or an already detached object).
void* Detach(lua_State* L, int index);
// The same for an object that must be of `type` (or derived from it): a script error for an
// object of another class, which is left alone.
void* DetachAs(lua_State* L, int index, const TypeInfo* type);
// Invalidates every script object of every engine that refers to `object`: the native object is
// going away. Takes the script lock.
void Invalidate(void* object);
// The same for every script object that refers into [begin, begin + size): an object and the
// fields scripts hold references to. Costs one atomic load while no script object exists, and a
// short look-up otherwise; takes the script lock only when a script object refers into the range.
void InvalidateRange(const void* begin, size_t size);
// Objects made by New and value copies pushed, minus those freed by Delete and the collectors.
int64_t LiveAllocations();
void NoteAllocated();
void NoteFreed();

// ---- values ----------------------------------------------------------------------------------

int ArgCount(lua_State* L);
double ToNumber(lua_State* L, int index);
bool ToBoolean(lua_State* L, int index);
const char* ToString(lua_State* L, int index);
void PushNil(lua_State* L);
void PushNumber(lua_State* L, double value);
void PushBoolean(lua_State* L, bool value);
void PushString(lua_State* L, const char* text);
void PushStringLength(lua_State* L, const char* text, size_t length);

bool FitsNumber(lua_State* L, int index);
bool FitsString(lua_State* L, int index);
bool FitsBoolean(lua_State* L, int index);
bool FitsObject(lua_State* L, int index, const TypeInfo* type);

// Whether the wrapper being run has an earlier registration to hand unfitting arguments to.
bool HasFallback(lua_State* L);
int CallFallback(lua_State* L);

[[noreturn]] void RaiseError(lua_State* L, const char* message);
// Inside a catch (...) handler: lets the script engine's own unwinding go on, turns any other
// exception into a script error.
[[noreturn]] void RaiseForCurrentException(lua_State* L);

// Lets tolua.cast test the real class of an object before it casts down to `type`; without a
// test a cast down is taken on trust.
void SetCastCheck(const TypeInfo* type, bool (*isInstance)(void* object));

// Looks a type up by name, registering it on first use; cached by each wrapper.
const TypeInfo* FindType(const char* typeName);

template <class T> const TypeInfo* TypeOf()
{
	static const TypeInfo* const sType = FindType(TypeName<std::remove_cv_t<T>>::kName);
	return sType;
}

// A number read as an integer type: truncated toward zero and saturated to the type's range (NaN
// reads as 0).
template <class I> I SaturateInteger(double value)
{
	if (std::isnan(value))
		return 0;
	value = std::trunc(value);
	constexpr double kLow = static_cast<double>(std::numeric_limits<I>::lowest());
	constexpr double kHigh = static_cast<double>(std::numeric_limits<I>::max());
	if (value <= kLow)
		return std::numeric_limits<I>::lowest();
	if (value >= kHigh)
		return std::numeric_limits<I>::max();
	return static_cast<I>(value);
}

// ---- wrappers --------------------------------------------------------------------------------

// What a native object of type T a script makes holds: the object, and per object the
// allocator's share and the run time's entries that count it (about 128 bytes together).
template <class T> constexpr size_t NativeCost()
{
	return sizeof(T) + 128;
}

template <class T> int Collect(lua_State* L);

namespace detail {

template <class T>
inline constexpr bool kIsNumber
    = (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>;

template <class T> T ReadNumber(lua_State* L, int index)
{
	const double value = ToNumber(L, index);
	if constexpr (std::is_floating_point_v<T>)
		return static_cast<T>(value);
	else if constexpr (std::is_enum_v<T>)
		return static_cast<T>(SaturateInteger<std::underlying_type_t<T>>(value));
	else
		return SaturateInteger<T>(value);
}

template <class T> void PushNumberOf(lua_State* L, T value)
{
	PushNumber(L, static_cast<double>(value));
}

// How one parameter type is fetched, fitted, passed and, for in/out numbers, given back.
template <class P, class = void> struct Param;

template <class P> struct Param<P, std::enable_if_t<kIsNumber<P>>> {
	using Storage = P;
	static Storage Read(lua_State* L, int i) { return ReadNumber<P>(L, i); }
	static P Pass(lua_State*, int, Storage& s) { return s; }
	static bool Fits(lua_State* L, int i) { return FitsNumber(L, i); }
	static int PushOut(lua_State*, Storage&) { return 0; }
};

template <class P> struct Param<P, std::enable_if_t<std::is_same_v<P, bool>>> {
	using Storage = bool;
	static Storage Read(lua_State* L, int i) { return ToBoolean(L, i); }
	static bool Pass(lua_State*, int, Storage& s) { return s; }
	static bool Fits(lua_State* L, int i) { return FitsBoolean(L, i); }
	static int PushOut(lua_State*, Storage&) { return 0; }
};

template <class P>
struct Param<P, std::enable_if_t<std::is_same_v<P, const char*> || std::is_same_v<P, char*>>> {
	using Storage = const char*;
	static Storage Read(lua_State* L, int i) { return ToString(L, i); }
	static P Pass(lua_State*, int, Storage& s) { return const_cast<P>(s); }
	static bool Fits(lua_State* L, int i) { return FitsString(L, i); }
	static int PushOut(lua_State*, Storage&) { return 0; }
};

// In/out numbers: read as inputs, their final values pushed after the member's result.
template <class P>
struct Param<P,
    std::enable_if_t<(std::is_lvalue_reference_v<P> || std::is_pointer_v<P>)
        && !std::is_const_v<std::remove_pointer_t<std::remove_reference_t<P>>>
        && kIsNumber<std::remove_pointer_t<std::remove_reference_t<P>>>>> {
	using Value = std::remove_pointer_t<std::remove_reference_t<P>>;
	using Storage = Value;
	static Storage Read(lua_State* L, int i) { return ReadNumber<Value>(L, i); }
	static P Pass(lua_State*, int, Storage& s)
	{
		if constexpr (std::is_pointer_v<P>)
			return &s;
		else
			return s;
	}
	static bool Fits(lua_State* L, int i) { return FitsNumber(L, i); }
	static int PushOut(lua_State* L, Storage& s)
	{
		PushNumberOf(L, s);
		return 1;
	}
};

template <class C> inline constexpr bool kIsClass = std::is_class_v<std::remove_cv_t<C>>;

// Objects by pointer: null for nil or a plain value; an address, a table or an object of another
// class is a script error.
template <class P>
struct Param<P, std::enable_if_t<std::is_pointer_v<P> && kIsClass<std::remove_pointer_t<P>>>> {
	using Storage = P;
	static Storage Read(lua_State* L, int i)
	{
		return static_cast<P>(ToObjectOf(L, i, TypeOf<std::remove_pointer_t<P>>()));
	}
	static P Pass(lua_State*, int, Storage& s) { return s; }
	static bool Fits(lua_State* L, int i)
	{
		return FitsObject(L, i, TypeOf<std::remove_pointer_t<P>>());
	}
	static int PushOut(lua_State*, Storage&) { return 0; }
};

// Objects by reference or by value: a missing object is a script error, never a null reference.
template <class P>
struct Param<P,
    std::enable_if_t<(std::is_reference_v<P> || std::is_class_v<P>)
        && kIsClass<std::remove_reference_t<P>>>> {
	using Value = std::remove_cv_t<std::remove_reference_t<P>>;
	using Storage = Value*;
	static Storage Read(lua_State* L, int i)
	{
		return static_cast<Value*>(ToObjectOf(L, i, TypeOf<Value>()));
	}
	static P Pass(lua_State* L, int i, Storage& s)
	{
		if (s == nullptr)
			RaiseError(L, "an object argument is missing or invalid");
		return *s;
	}
	static bool Fits(lua_State* L, int i) { return FitsObject(L, i, TypeOf<Value>()); }
	static int PushOut(lua_State*, Storage&) { return 0; }
};

// Makes a native object for a script, charged at `cost` (0: not counted), pushes it and gives
// its address. The object is held here until its script object holds it: a script error on the
// way (no memory left for the script object or its slot) frees it and gives its charge back.
template <class T, class... A>
T* PushMade(lua_State* L, CFunction collector, size_t cost, A&&... arguments)
{
	if (cost != 0)
		ChargeNative(L, cost);
	T* object = nullptr;
	try {
		object = new T(std::forward<A>(arguments)...);
		PushOwned(L, object, TypeOf<T>(), collector, cost);
	} catch (...) {
		delete object;
		if (cost != 0)
			CreditNative(L, cost);
		throw;
	}
	NoteAllocated();
	return object;
}

template <class R> int PushResult(lua_State* L, R&& value)
{
	using V = std::remove_cv_t<std::remove_reference_t<R>>;
	if constexpr (std::is_same_v<V, bool>) {
		PushBoolean(L, value);
	} else if constexpr (kIsNumber<V>) {
		// Single precision widens exactly.
		PushNumberOf(L, value);
	} else if constexpr (std::is_same_v<V, const char*> || std::is_same_v<V, char*>) {
		PushString(L, value);
	} else if constexpr (requires(const V& v) { v.c_str(); v.size(); }) {
		// A standard string result: a script string.
		PushStringLength(L, value.c_str(), value.size());
	} else if constexpr (std::is_pointer_v<V>) {
		PushReference(L, const_cast<void*>(static_cast<const void*>(value)),
		    TypeOf<std::remove_cv_t<std::remove_pointer_t<V>>>());
	} else if constexpr (std::is_lvalue_reference_v<R>) {
		PushReference(L, const_cast<void*>(static_cast<const void*>(&value)), TypeOf<V>());
	} else {
		// A value result: a copy the script owns, freed by its type's collector.
		PushMade<V>(L, &Collect<V>, NativeCost<V>(), std::forward<R>(value));
	}
	return 1;
}

template <class... A> struct Pack {};

// A lambda without captures is described by its function pointer type.
template <class F> struct FnTraits : FnTraits<decltype(+std::declval<F&>())> {};
template <class R, class C, class... A> struct FnTraits<R (C::*)(A...)> {
	using Ret = R;
	using Self = C;
	using Args = Pack<A...>;
	static constexpr bool kMember = true;
};
template <class R, class C, class... A> struct FnTraits<R (C::*)(A...) const> {
	using Ret = R;
	using Self = const C;
	using Args = Pack<A...>;
	static constexpr bool kMember = true;
};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const noexcept> : FnTraits<R (C::*)(A...) const> {};
template <class R, class... A> struct FnTraits<R (*)(A...)> {
	using Ret = R;
	using Self = void;
	using Args = Pack<A...>;
	static constexpr bool kMember = false;
};
template <class R, class... A> struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};

// A default as given: a value, or a lambda without captures that gives it (for numbers that
// are not whole: not every compiler takes floating-point template arguments).
template <class S, auto V> S DefaultValue()
{
	if constexpr (std::is_invocable_v<decltype(V)>)
		return static_cast<S>(V());
	else
		return static_cast<S>(V);
}

// The trailing parameters of a parameter list that have defaults: D are their values, in order,
// for the last sizeof...(D) of N parameters. A script that passes fewer arguments than a
// parameter's position gets the default; one passed as nil is read by the argument rules.
template <auto... D> struct Defaults {
	static constexpr size_t kCount = sizeof...(D);

	template <size_t K, auto First, auto... Rest> struct At : At<K - 1, Rest...> {};
	template <auto First, auto... Rest> struct At<0, First, Rest...> {
		static constexpr auto kValue = First;
	};

	template <size_t I, size_t N> static constexpr bool Has() { return I + kCount >= N; }

	template <class P, size_t I, size_t N>
	static typename Param<P>::Storage Read(lua_State* L, int index)
	{
		using Storage = typename Param<P>::Storage;
		if constexpr (Has<I, N>()) {
			if (ArgCount(L) < index)
				return DefaultValue<Storage, At<I + kCount - N, D...>::kValue>();
		}
		return Param<P>::Read(L, index);
	}

	template <class P, size_t I, size_t N> static bool Fits(lua_State* L, int index)
	{
		if constexpr (Has<I, N>()) {
			if (ArgCount(L) < index)
				return true;
		}
		return Param<P>::Fits(L, index);
	}
};

template <class Dflt, class... A, size_t... I>
bool ArgsFit(lua_State* L, int first, Pack<A...>, std::index_sequence<I...>)
{
	static_assert(Dflt::kCount <= sizeof...(A), "more defaults than parameters");
	if (ArgCount(L) > first - 1 + static_cast<int>(sizeof...(A)))
		return false;
	return (Dflt::template Fits<A, I, sizeof...(A)>(L, first + static_cast<int>(I)) && ...);
}

template <auto F, class Dflt, class... A, size_t... I>
int CallWith(lua_State* L, void* self, int first, Pack<A...>, std::index_sequence<I...>)
{
	using T = FnTraits<decltype(F)>;
	static_assert(Dflt::kCount <= sizeof...(A), "more defaults than parameters");
	std::tuple<typename Param<A>::Storage...> storage {
	    Dflt::template Read<A, I, sizeof...(A)>(L, first + static_cast<int>(I))...};
	int results = 0;
	auto call = [&]() -> decltype(auto) {
		if constexpr (T::kMember) {
			using C = typename T::Self;
			return (static_cast<C*>(self)->*F)(
			    Param<A>::Pass(L, first + static_cast<int>(I), std::get<I>(storage))...);
		} else {
			return F(Param<A>::Pass(L, first + static_cast<int>(I), std::get<I>(storage))...);
		}
	};
	if constexpr (std::is_void_v<typename T::Ret>)
		call();
	else
		results = PushResult<typename T::Ret>(L, call());
	return results + (Param<A>::PushOut(L, std::get<I>(storage)) + ... + 0);
}

// Runs a wrapper body: a C++ exception becomes a script error once the body's frame is gone.
template <class Body> int Guarded(lua_State* L, Body&& body)
{
	try {
		return body();
	} catch (...) {
		RaiseForCurrentException(L);
	}
}

template <class Pk> struct PackInfo;
template <class First, class... Rest> struct PackInfo<Pack<First, Rest...>> {
	using FirstArg = First;
	using RestArgs = Pack<Rest...>;
	static constexpr size_t kSize = 1 + sizeof...(Rest);
};
template <> struct PackInfo<Pack<>> {
	using RestArgs = Pack<>;
	static constexpr size_t kSize = 0;
};

template <class T, bool kMember = T::kMember> struct MethodShape {
	using Self = typename T::Self;
	using Args = typename T::Args;
};
template <class T> struct MethodShape<T, false> {
	using Self = std::remove_pointer_t<typename PackInfo<typename T::Args>::FirstArg>;
	using Args = typename PackInfo<typename T::Args>::RestArgs;
};

template <class... A> constexpr auto IndexFor(Pack<A...>)
{
	return std::index_sequence_for<A...> {};
}

} // namespace detail

// A method: argument 1 is the object. F is a member function, or a plain function or lambda
// without captures whose first parameter is the object pointer. D are the defaults of F's last
// parameters: whole numbers, booleans, null, texts that are named constant arrays, or lambdas
// giving any other value, as in `Method<&VD_Graphics::AddLine, -1, -1>` or
// `Method<&VD_Graphics::Scale, [] { return 0.5f; }>`.
template <auto F, auto... D> int Method(lua_State* L)
{
	using T = detail::FnTraits<decltype(F)>;
	using Args = typename detail::MethodShape<T>::Args;
	using Cls = std::remove_cv_t<typename detail::MethodShape<T>::Self>;
	using Dflt = detail::Defaults<D...>;
	if (HasFallback(L)
	    && !(FitsObject(L, 1, TypeOf<Cls>())
	        && detail::ArgsFit<Dflt>(L, 2, Args {}, detail::IndexFor(Args {}))))
		return CallFallback(L);
	return detail::Guarded(L, [&]() -> int {
		void* self = CheckObject(L, 1, TypeOf<Cls>(), "self");
		if constexpr (T::kMember) {
			return detail::CallWith<F, Dflt>(L, self, 2, Args {}, detail::IndexFor(Args {}));
		} else {
			// The object goes first, the script's arguments from position 2.
			using Full = typename T::Args;
			return detail::CallWith<F, Dflt>(L, self, 1, Full {}, detail::IndexFor(Full {}));
		}
	});
}

// A module or class function: arguments from position 1; D as for Method.
template <auto F, auto... D> int Function(lua_State* L)
{
	using T = detail::FnTraits<decltype(F)>;
	using Args = typename T::Args;
	using Dflt = detail::Defaults<D...>;
	if (HasFallback(L) && !detail::ArgsFit<Dflt>(L, 1, Args {}, detail::IndexFor(Args {})))
		return CallFallback(L);
	return detail::Guarded(L, [&]() -> int {
		return detail::CallWith<F, Dflt>(L, nullptr, 1, Args {}, detail::IndexFor(Args {}));
	});
}

// The collector of a type: detaches the object, then frees it. Given nothing, frees nothing.
template <class T> int Collect(lua_State* L)
{
	T* object = static_cast<T*>(DetachAs(L, 1, TypeOf<T>()));
	if (object != nullptr) {
		NoteFreed();
		// References a script took into the object's fields go with it.
		InvalidateRange(object, sizeof(T));
		delete object;
	}
	return 0;
}

// `new` and `new_local`: a default-built object the script does not own until it is deleted or
// handed to tolua.takeownership. Arguments are ignored. kCost is what one object holds, counted
// against the scripts' memory limit until the object is deleted, collected or destroyed: the
// object itself unless it builds more on the heap.
template <class T, size_t kCost = NativeCost<T>()> int New(lua_State* L)
{
	return detail::Guarded(L, [&]() -> int {
		detail::PushMade<T>(L, nullptr, kCost);
		return 1;
	});
}

// `delete`: as the collector; deleting nil does nothing.
template <class T> int Delete(lua_State* L)
{
	return Collect<T>(L);
}

// A field: its getter pushes numbers and booleans by value, texts as strings, objects as
// references into the owner; its setter stores numbers and booleans as read, and copies objects.
template <class C, class V, V C::* M> struct FieldAccess {
	static int Get(lua_State* L)
	{
		C* self = static_cast<C*>(CheckObject(L, 1, TypeOf<C>(), "self"));
		V& field = self->*M;
		if constexpr (std::is_same_v<V, bool> || detail::kIsNumber<V>
		    || std::is_same_v<V, const char*> || std::is_same_v<V, char*>)
			return detail::PushResult<V>(L, V(field));
		else
			return detail::PushResult<V&>(L, field);
	}
	static int Set(lua_State* L)
	{
		C* self = static_cast<C*>(CheckObject(L, 1, TypeOf<C>(), "self"));
		if constexpr (std::is_same_v<V, bool> || detail::kIsNumber<V>) {
			self->*M = detail::Param<V>::Read(L, 2);
		} else {
			static_assert(!std::is_pointer_v<V>, "a pointer field needs its own setter");
			V* value = static_cast<V*>(CheckObject(L, 2, TypeOf<V>(), "value"));
			return detail::Guarded(L, [&]() -> int {
				if (value != &(self->*M))
					self->*M = *value;
				return 0;
			});
		}
		return 0;
	}
};

template <auto M> struct FieldOf;
template <class C, class V, V C::* M> struct FieldOf<M> {
	using Access = FieldAccess<C, V, M>;
};

// ---- one-line registration ---------------------------------------------------------------------

// The cast test of a polymorphic class T of the family whose root is Root: every object of the
// family is a Root at its script object's address (single inheritance keeps the address).
template <class T, class Root> void DefCastCheck()
{
	SetCastCheck(TypeOf<T>(),
	    [](void* object) { return dynamic_cast<T*>(static_cast<Root*>(object)) != nullptr; });
}

// BeginClass for the C++ type T with the C++ base Base (void: none) whose family root is Root,
// all declared with VD_LUA_TYPE. Where T is polymorphic and has a base, tolua.cast tests the
// real class before it casts down to T. Every package (the framework's, the model's and the
// application's) begins its classes this way, so each cast down it makes possible is checked.
template <class T, class Base = void, class Root = Base>
void BeginClassOf(lua_State* L, const char* scriptName, CFunction collector)
{
	if constexpr (std::is_void_v<Base>) {
		BeginClass(L, scriptName, TypeName<T>::kName, nullptr, collector);
	} else {
		static_assert(std::is_base_of_v<Base, T>, "the script base must be a C++ base");
		static_assert(std::is_base_of_v<Root, Base>, "the root must be a base of the base");
		BeginClass(L, scriptName, TypeName<T>::kName, TypeName<Base>::kName, collector);
		if constexpr (std::is_polymorphic_v<Root>)
			DefCastCheck<T, Root>();
	}
}

// A method or function whose last parameters have the defaults D (see Method): one registration
// answers every shorter call.
template <auto F, auto... D> void Def(lua_State* L, const char* name)
{
	AddFunction(L, name, &Method<F, D...>);
}
template <auto F, auto... D> void DefFunction(lua_State* L, const char* name)
{
	AddFunction(L, name, &Function<F, D...>);
}
template <auto M> void Var(lua_State* L, const char* name)
{
	using A = typename FieldOf<M>::Access;
	AddVariable(L, name, &A::Get, &A::Set);
}
// A variable computed by a getter method (and a setter method taking the value), both wrapped as
// methods; a null setter makes it read-only.
template <auto Get, auto Set = nullptr> void Property(lua_State* L, const char* name)
{
	if constexpr (std::is_same_v<decltype(Set), std::nullptr_t>)
		AddVariable(L, name, &Method<Get>, nullptr);
	else
		AddVariable(L, name, &Method<Get>, &Method<Set>);
}
// A class-level variable: it stands for a program-wide value and never reads an object. Get
// takes no arguments and gives the value (a reference gives a script object that refers to it);
// Set takes the new value, read by the argument rules from the script's value (a missing object
// is a script error); a null Set makes it read-only. Scripts read and write it on the class
// table itself (`KOVO.KovoGlobals.GridSize = 10`).
template <auto Get> int ClassGetter(lua_State* L)
{
	using T = detail::FnTraits<decltype(Get)>;
	static_assert(!T::kMember && std::is_same_v<typename T::Args, detail::Pack<>>,
	    "a class-level getter takes no arguments");
	return detail::Guarded(
	    L, [&]() -> int { return detail::PushResult<typename T::Ret>(L, Get()); });
}
template <auto Set> int ClassSetter(lua_State* L)
{
	using T = detail::FnTraits<decltype(Set)>;
	static_assert(!T::kMember && detail::PackInfo<typename T::Args>::kSize == 1,
	    "a class-level setter takes the value only");
	return detail::Guarded(L, [&]() -> int {
		// Argument 1 is the class table (or an object), argument 2 the value.
		return detail::CallWith<Set, detail::Defaults<>>(
		    L, nullptr, 2, typename T::Args {}, detail::IndexFor(typename T::Args {}));
	});
}
template <auto Get, auto Set = nullptr> void ClassVariable(lua_State* L, const char* name)
{
	if constexpr (std::is_same_v<decltype(Set), std::nullptr_t>)
		AddVariable(L, name, &ClassGetter<Get>, nullptr);
	else
		AddVariable(L, name, &ClassGetter<Get>, &ClassSetter<Set>);
}

// An opaque field: scripts read it as a reference of the script type `typeName` (a type with no
// class of its own) and can only store such a reference into a field of the same type, which
// copies the value it refers to. A missing or foreign value is a script error.
template <auto M> struct OpaqueFieldAccess;
template <class C, class V, V C::* M> struct OpaqueFieldAccess<M> {
	static int Get(lua_State* L, const char* typeName)
	{
		C* self = static_cast<C*>(CheckObject(L, 1, TypeOf<C>(), "self"));
		PushReference(L, &(self->*M), FindType(typeName));
		return 1;
	}
	static int Set(lua_State* L, const char* typeName)
	{
		C* self = static_cast<C*>(CheckObject(L, 1, TypeOf<C>(), "self"));
		const V* value = static_cast<const V*>(CheckObject(L, 2, FindType(typeName), "value"));
		self->*M = *value;
		return 0;
	}
};
template <auto M, const char* kTypeName> void OpaqueVar(lua_State* L, const char* name)
{
	AddVariable(
	    L, name, [](lua_State* S) { return OpaqueFieldAccess<M>::Get(S, kTypeName); },
	    [](lua_State* S) { return OpaqueFieldAccess<M>::Set(S, kTypeName); });
}

// The class functions new, new_local and delete.
template <class T> void DefNewDelete(lua_State* L)
{
	AddFunction(L, "new", &New<T>);
	AddFunction(L, "new_local", &New<T>);
	AddFunction(L, "delete", &Delete<T>);
}

} // namespace vdlua
