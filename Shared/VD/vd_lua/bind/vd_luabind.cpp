#include "vd_lua/bind/vd_luabind.h"

#include <lua.hpp>

#include <atomic>
#include <cstring>
#include <cxxabi.h>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "vd_base/foundation/vd_objectgone.h"
#include "vd_lua/lua/vd_luaengine.h"
#include "vd_lua/lua/vd_scriptlock.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VD_LUABIND_LEAK_CHECKER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VD_LUABIND_LEAK_CHECKER 1
#endif
#ifdef VD_LUABIND_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace vdlua {

// A registered type, shared by every engine of the process. "const X" names the same record
// as "X", so a plain object is accepted where its const twin is asked for.
struct TypeInfo {
	std::string name;
	int id = 0;
	const TypeInfo* base = nullptr;
	CFunction collector = nullptr;
	bool (*isInstance)(void* object) = nullptr;
	// Set once a package registers a class for the type.
	bool hasClass = false;

	const TypeInfo* Root() const
	{
		const TypeInfo* type = this;
		while (type->base != nullptr)
			type = type->base;
		return type;
	}
	bool IsKindOf(const TypeInfo* other) const
	{
		for (const TypeInfo* type = this; type != nullptr; type = type->base) {
			if (type == other)
				return true;
		}
		return false;
	}
};

} // namespace vdlua

namespace {

using vdlua::CFunction;
using vdlua::TypeInfo;

// Marks our userdata so that another library's userdata is never read as one of ours.
constexpr uint32_t kBoxMagic = 0x4b4f564f;

struct Box {
	uint32_t magic;
	void* object;
	const TypeInfo* type;
	// Set when the script owns the object.
	CFunction collector;
};

// Registry keys (addresses of these statics).
char sMetaKey;
char sUboxKey;

// The process-wide type table (touched under the script lock).
std::deque<TypeInfo>& Types()
{
	static std::deque<TypeInfo> sTypes;
	return sTypes;
}
std::unordered_map<std::string, TypeInfo*>& TypesByName()
{
	static std::unordered_map<std::string, TypeInfo*> sByName;
	return sByName;
}

// The registered type of that name, or null; registers nothing.
TypeInfo* FindExistingType(const char* typeName)
{
	auto& byName = TypesByName();
	auto found = byName.find(typeName != nullptr ? typeName : "");
	return found != byName.end() ? found->second : nullptr;
}

TypeInfo* FindOrAddType(const char* typeName)
{
	std::string name = typeName != nullptr ? typeName : "";
	if (name.starts_with("const "))
		name.erase(0, 6);
	auto& byName = TypesByName();
	auto found = byName.find(name);
	if (found != byName.end())
		return found->second;
	std::deque<TypeInfo>& types = Types();
	types.emplace_back();
	TypeInfo* type = &types.back();
	type->name = name;
	type->id = static_cast<int>(types.size());
	byName.emplace(name, type);
	byName.emplace("const " + name, type);
	return type;
}

struct StateData {
	std::vector<TypeInfo*> classStack;
};

std::unordered_map<lua_State*, StateData>& States()
{
	static std::unordered_map<lua_State*, StateData> sStates;
	return sStates;
}

std::atomic<int64_t> sLive {0};

// Every address a script object refers to, with the number of script objects (of any engine or
// class family) that do, so that a native object going away finds out cheaply whether a script
// holds it or one of its fields. Guarded by its own mutex, never held while taking the script
// lock.
std::mutex sAddressMutex;
std::map<const void*, int32_t>& Addresses()
{
	// Never destroyed: objects that live until program exit still look it up as they go.
	static auto* sAddresses = new std::map<const void*, int32_t>();
	return *sAddresses;
}
std::atomic<size_t> sAddressCount {0};

void IndexAddress(const void* object)
{
	std::lock_guard<std::mutex> guard(sAddressMutex);
	if (Addresses()[object]++ == 0)
		sAddressCount.fetch_add(1, std::memory_order_relaxed);
}

void UnindexAddress(const void* object)
{
	std::lock_guard<std::mutex> guard(sAddressMutex);
	auto found = Addresses().find(object);
	if (found == Addresses().end())
		return;
	if (--found->second <= 0) {
		Addresses().erase(found);
		sAddressCount.fetch_sub(1, std::memory_order_relaxed);
	}
}

// The native objects scripts made, by address, with the engine whose limit each counts against
// and its bytes: counted until the object is deleted, collected or destroyed by the program (a
// script object dropped without being owned leaves the object alive). Guarded by its own mutex,
// as the address index.
struct Charge {
	VD_LuaEngine* engine;
	size_t bytes;
	// Of an object a script's calls filled: what it held before the first such call (not the
	// script's), and what of bytes is counted for what it holds beyond that.
	size_t baseline = 0;
	size_t held = 0;
	// Made by a script (new, new_local or a value result) rather than filled by one.
	bool made = false;
};
std::mutex sChargeMutex;
std::map<const void*, Charge>& Charges()
{
	static auto* sCharges = new std::map<const void*, Charge>();
	return *sCharges;
}
std::atomic<size_t> sChargeCount {0};

// An object a script made lives on once its engine has closed, as the program's own objects may;
// the leak checker of sanitizer builds is told so, since nothing points to it any more.
void MarkKeptForLeakChecker([[maybe_unused]] const void* object)
{
#ifdef VD_LUABIND_LEAK_CHECKER
	__lsan_ignore_object(object);
#endif
}

void NoteCharge(const void* object, VD_LuaEngine* engine, size_t bytes)
{
	std::lock_guard<std::mutex> guard(sChargeMutex);
	const Charge charge {engine, bytes, 0, 0, true};
	auto [at, added] = Charges().try_emplace(object, charge);
	if (added) {
		sChargeCount.fetch_add(1, std::memory_order_relaxed);
		return;
	}
	// A fresh object where a charged one was: that one was freed unannounced.
	at->second.engine->CreditNative(at->second.bytes);
	at->second = charge;
}

// Gives back the charges of the objects in [begin, begin + size) (of one engine, or all). With
// closing, the engine closes: the objects its scripts made with new and kept (never deleted,
// collected or handed over) stay alive, and are marked for the leak checker.
void CreditCharges(
    const void* begin, size_t size, const VD_LuaEngine* only = nullptr, bool closing = false)
{
	if (sChargeCount.load(std::memory_order_relaxed) == 0)
		return;
	std::lock_guard<std::mutex> guard(sChargeMutex);
	std::map<const void*, Charge>& charges = Charges();
	const auto* first = static_cast<const char*>(begin);
	auto it = begin != nullptr ? charges.lower_bound(begin) : charges.begin();
	while (it != charges.end()
	    && (begin == nullptr || static_cast<size_t>(static_cast<const char*>(it->first) - first) < size)) {
		if (only != nullptr && it->second.engine != only) {
			++it;
			continue;
		}
		if (closing && it->second.made)
			MarkKeptForLeakChecker(it->first);
		it->second.engine->CreditNative(it->second.bytes);
		it = charges.erase(it);
		sChargeCount.fetch_sub(1, std::memory_order_relaxed);
	}
}

// The indexed addresses inside [begin, begin + size).
std::vector<const void*> IndexedIn(const void* begin, size_t size)
{
	std::vector<const void*> hits;
	if (sAddressCount.load(std::memory_order_relaxed) == 0)
		return hits;
	const auto* first = static_cast<const char*>(begin);
	std::lock_guard<std::mutex> guard(sAddressMutex);
	for (auto it = Addresses().lower_bound(begin); it != Addresses().end(); ++it) {
		const auto* address = static_cast<const char*>(it->first);
		if (static_cast<size_t>(address - first) >= size)
			break;
		hits.push_back(it->first);
	}
	return hits;
}

// Clears a box's object (it no longer refers to anything) and forgets the address.
void ClearBox(Box* box)
{
	if (box->object != nullptr)
		UnindexAddress(box->object);
	box->object = nullptr;
	box->collector = nullptr;
}

Box* ToBox(lua_State* L, int index)
{
	if (lua_type(L, index) != LUA_TUSERDATA || lua_rawlen(L, index) != sizeof(Box))
		return nullptr;
	Box* box = static_cast<Box*>(lua_touserdata(L, index));
	return box->magic == kBoxMagic ? box : nullptr;
}

int AbsIndex(lua_State* L, int index)
{
	return lua_absindex(L, index);
}

// Metatable slots besides the metamethods: the script-visible class table (its functions), the
// member table (functions, and getters as light userdata holding the C function, so that one
// lookup answers both) and the setter table. Member and setter tables inherit from the base's
// through their metatables.
enum { kSlotClass = 1, kSlotMembers = 2, kSlotSet = 3 };

void PushFunctionMarker(lua_State* L, CFunction function)
{
	lua_pushlightuserdata(L, reinterpret_cast<void*>(function));
}

CFunction FunctionFromMarker(lua_State* L, int index)
{
	return reinterpret_cast<CFunction>(lua_touserdata(L, index));
}

int ObjectIndex(lua_State* L);
int ObjectNewIndex(lua_State* L);
int ObjectGc(lua_State* L);
int ObjectToString(lua_State* L);
int ClassIndex(lua_State* L);
int ClassNewIndex(lua_State* L);

// Pushes the metatable of a type in this state, creating it with its class, getter and setter
// tables on first use.
void PushMeta(lua_State* L, const TypeInfo* type)
{
	lua_rawgetp(L, LUA_REGISTRYINDEX, &sMetaKey);
	lua_rawgeti(L, -1, type->id);
	if (!lua_isnil(L, -1)) {
		lua_remove(L, -2);
		return;
	}
	lua_pop(L, 1);
	lua_newtable(L); // mt
	const int mt = lua_gettop(L);
	lua_newtable(L); // class table
	const int cls = lua_gettop(L);
	lua_newtable(L); // members
	const int get = lua_gettop(L);
	lua_newtable(L); // setters
	const int set = lua_gettop(L);

	lua_pushvalue(L, cls);
	lua_rawseti(L, mt, kSlotClass);
	lua_pushvalue(L, get);
	lua_rawseti(L, mt, kSlotMembers);
	lua_pushvalue(L, set);
	lua_rawseti(L, mt, kSlotSet);

	lua_pushvalue(L, get);
	lua_pushcclosure(L, &ObjectIndex, 1);
	lua_setfield(L, mt, "__index");
	lua_pushvalue(L, set);
	lua_pushcclosure(L, &ObjectNewIndex, 1);
	lua_setfield(L, mt, "__newindex");
	lua_pushcfunction(L, &ObjectGc);
	lua_setfield(L, mt, "__gc");
	lua_pushcfunction(L, &ObjectToString);
	lua_setfield(L, mt, "__tostring");

	// The class table answers variables through the same getters and setters.
	lua_newtable(L);
	lua_pushvalue(L, get);
	lua_pushcclosure(L, &ClassIndex, 1);
	lua_setfield(L, -2, "__index");
	lua_pushvalue(L, set);
	lua_pushcclosure(L, &ClassNewIndex, 1);
	lua_setfield(L, -2, "__newindex");
	lua_setmetatable(L, cls);

	lua_settop(L, mt);
	lua_pushvalue(L, mt);
	lua_rawseti(L, -3, type->id);
	lua_remove(L, -2);
}

// Links a type's tables to those of its base.
void LinkBase(lua_State* L, const TypeInfo* type, const TypeInfo* base)
{
	PushMeta(L, type);
	const int mt = lua_gettop(L);
	PushMeta(L, base);
	const int baseMt = lua_gettop(L);
	for (int slot : {kSlotMembers, kSlotSet}) {
		lua_rawgeti(L, mt, slot);
		lua_newtable(L);
		lua_rawgeti(L, baseMt, slot);
		lua_setfield(L, -2, "__index");
		lua_setmetatable(L, -2);
		lua_pop(L, 1);
	}
	lua_settop(L, mt - 1);
}

// Pushes the weak table of the script objects of one class family.
void PushUbox(lua_State* L, const TypeInfo* root)
{
	lua_rawgetp(L, LUA_REGISTRYINDEX, &sUboxKey);
	lua_rawgeti(L, -1, root->id);
	if (lua_isnil(L, -1)) {
		lua_pop(L, 1);
		lua_newtable(L);
		lua_newtable(L);
		lua_pushliteral(L, "v");
		lua_setfield(L, -2, "__mode");
		lua_setmetatable(L, -2);
		lua_pushvalue(L, -1);
		lua_rawseti(L, -3, root->id);
	}
	lua_remove(L, -2);
}

// Removes a box's entry from its family table when the entry is this very box.
void Unlink(lua_State* L, int index, Box* box)
{
	if (box->object == nullptr)
		return;
	index = AbsIndex(L, index);
	PushUbox(L, box->type->Root());
	lua_rawgetp(L, -1, box->object);
	if (lua_touserdata(L, -1) == box) {
		lua_pushnil(L);
		lua_rawsetp(L, -3, box->object);
	}
	lua_pop(L, 2);
}

// A new script object for the address, entered in the family table at `ubox`. Each step that
// can run out of memory comes first, with the box still empty: an error on the way leaves no
// script object that refers to the address.
Box* NewBox(lua_State* L, void* object, const TypeInfo* type, int ubox)
{
	Box* box = static_cast<Box*>(lua_newuserdata(L, sizeof(Box)));
	box->magic = kBoxMagic;
	box->object = nullptr;
	box->type = type;
	box->collector = nullptr;
	PushMeta(L, type);
	lua_setmetatable(L, -2);
	lua_pushvalue(L, -1);
	lua_rawsetp(L, ubox, object);
	box->object = object;
	IndexAddress(object);
	return box;
}

int ObjectIndex(lua_State* L)
{
	if (lua_type(L, 2) == LUA_TSTRING) {
		lua_pushvalue(L, 2);
		lua_gettable(L, lua_upvalueindex(1));
		if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) {
			// A variable: its getter runs here, with the object as its only argument.
			const CFunction getter = FunctionFromMarker(L, -1);
			lua_settop(L, 1);
			return getter(L);
		}
		if (!lua_isnil(L, -1))
			return 1;
		lua_pop(L, 1);
	}
	// Fields a script stored on the object itself (the table may inherit through a metatable).
	lua_getuservalue(L, 1);
	if (lua_istable(L, -1)) {
		lua_pushvalue(L, 2);
		lua_gettable(L, -2);
		return 1;
	}
	lua_pushnil(L);
	return 1;
}

int ObjectNewIndex(lua_State* L)
{
	if (lua_type(L, 2) == LUA_TSTRING) {
		lua_pushvalue(L, 2);
		lua_gettable(L, lua_upvalueindex(1));
		if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) {
			// The setter takes the object and the value.
			const CFunction setter = FunctionFromMarker(L, -1);
			lua_settop(L, 3);
			lua_remove(L, 2);
			return setter(L);
		}
		lua_pop(L, 1);
	}
	lua_getuservalue(L, 1);
	if (!lua_istable(L, -1)) {
		lua_pop(L, 1);
		lua_newtable(L);
		lua_pushvalue(L, -1);
		lua_setuservalue(L, 1);
	}
	lua_pushvalue(L, 2);
	lua_pushvalue(L, 3);
	lua_rawset(L, -3);
	return 0;
}

int ObjectGc(lua_State* L)
{
	Box* box = ToBox(L, 1);
	if (box == nullptr || box->object == nullptr)
		return 0;
	if (box->collector != nullptr) {
		lua_settop(L, 1);
		return box->collector(L);
	}
	ClearBox(box);
	return 0;
}

int ObjectToString(lua_State* L)
{
	Box* box = ToBox(L, 1);
	if (box == nullptr)
		return 0;
	lua_pushfstring(L, "%s: %p", box->type->name.c_str(), box->object);
	return 1;
}

// The class table: base functions through the member table, variables through their getters.
int ClassIndex(lua_State* L)
{
	lua_pushvalue(L, 2);
	lua_gettable(L, lua_upvalueindex(1));
	if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) {
		const CFunction getter = FunctionFromMarker(L, -1);
		lua_settop(L, 1);
		return getter(L);
	}
	return 1;
}

int ClassNewIndex(lua_State* L)
{
	lua_pushvalue(L, 2);
	lua_gettable(L, lua_upvalueindex(1));
	if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) {
		const CFunction setter = FunctionFromMarker(L, -1);
		lua_settop(L, 3);
		lua_remove(L, 2);
		return setter(L);
	}
	lua_pop(L, 1);
	lua_rawset(L, 1);
	return 0;
}

// tolua.type(value): the script type name of an object, else Lua's type name.
int ToluaType(lua_State* L)
{
	Box* box = ToBox(L, 1);
	if (box != nullptr) {
		lua_pushstring(L, box->type->name.c_str());
		return 1;
	}
	lua_pushstring(L, luaL_typename(L, 1));
	return 1;
}

// tolua.cast(object, typeName): the same native object seen as a related class; nil for an
// unrelated class, a name no class was registered under or anything that is not a live object.
// The name is only looked up: a script must not grow the process-wide type table.
int ToluaCast(lua_State* L)
{
	Box* box = ToBox(L, 1);
	const char* name = lua_tostring(L, 2);
	if (box == nullptr || box->object == nullptr || name == nullptr) {
		lua_pushnil(L);
		return 1;
	}
	const TypeInfo* target = FindExistingType(name);
	if (target == nullptr || !target->hasClass
	    || (!box->type->IsKindOf(target) && !target->IsKindOf(box->type))) {
		lua_pushnil(L);
		return 1;
	}
	if (box->type->IsKindOf(target)) {
		lua_pushvalue(L, 1);
		return 1;
	}
	// A cast down: the object must really be of the target class where that can be tested.
	for (const TypeInfo* type = target; type != nullptr && type != box->type; type = type->base) {
		if (type->isInstance != nullptr && !type->isInstance(box->object)) {
			lua_pushnil(L);
			return 1;
		}
	}
	vdlua::PushReference(L, box->object, target);
	return 1;
}

// tolua.takeownership(object): the class collector frees it when the script drops it.
int ToluaTakeOwnership(lua_State* L)
{
	Box* box = ToBox(L, 1);
	bool taken = false;
	if (box != nullptr && box->object != nullptr) {
		for (const TypeInfo* type = box->type; type != nullptr; type = type->base) {
			if (type->collector != nullptr) {
				box->collector = type->collector;
				taken = true;
				break;
			}
		}
	}
	lua_pushboolean(L, taken);
	return 1;
}

// tolua.releaseownership(object): the script no longer frees it.
int ToluaReleaseOwnership(lua_State* L)
{
	Box* box = ToBox(L, 1);
	const bool owned = box != nullptr && box->collector != nullptr;
	if (box != nullptr)
		box->collector = nullptr;
	lua_pushboolean(L, owned);
	return 1;
}

// tolua.isnull(value): true for nil and for objects whose native object is gone.
int ToluaIsNull(lua_State* L)
{
	if (lua_isnoneornil(L, 1)) {
		lua_pushboolean(L, 1);
		return 1;
	}
	Box* box = ToBox(L, 1);
	lua_pushboolean(L, box != nullptr && box->object == nullptr);
	return 1;
}

[[noreturn]] void RaiseTypeError(lua_State* L, int index, const char* what, const char* problem)
{
	luaL_error(L, "invalid '%s' (argument #%d): %s", what, index, problem);
	std::terminate(); // not reached: the error unwinds
}

} // namespace

namespace vdlua {

const TypeInfo* FindType(const char* typeName)
{
	VD_ScriptLock lock;
	return FindOrAddType(typeName);
}

void SetCastCheck(const TypeInfo* type, bool (*isInstance)(void* object))
{
	VD_ScriptLock lock;
	const_cast<TypeInfo*>(type)->isInstance = isInstance;
}

const TypeInfo* RegisterType(const char* typeName)
{
	return FindType(typeName);
}

void OpenRuntime(lua_State* L)
{
	VD_ScriptLock lock;
	if (States().count(L) != 0)
		return;
	States().emplace(L, StateData {});
	// Native objects that scripts may hold report their destruction here.
	SetObjectGoneHook(&InvalidateRange);
	lua_newtable(L);
	lua_rawsetp(L, LUA_REGISTRYINDEX, &sMetaKey);
	lua_newtable(L);
	lua_rawsetp(L, LUA_REGISTRYINDEX, &sUboxKey);

	static const luaL_Reg kTolua[] = {
	    {"type", &ToluaType},
	    {"cast", &ToluaCast},
	    {"takeownership", &ToluaTakeOwnership},
	    {"releaseownership", &ToluaReleaseOwnership},
	    {"isnull", &ToluaIsNull},
	    {nullptr, nullptr},
	};
	lua_getglobal(L, "tolua");
	if (!lua_istable(L, -1)) {
		lua_pop(L, 1);
		lua_newtable(L);
		lua_pushvalue(L, -1);
		lua_setglobal(L, "tolua");
	}
	luaL_setfuncs(L, kTolua, 0);
	lua_pop(L, 1);
}

void CloseRuntime(lua_State* L)
{
	VD_ScriptLock lock;
	States().erase(L);
	// What the engine's scripts made and left alive is no longer counted anywhere.
	if (const VD_LuaEngine* engine = VD_LuaEngine::Of(L); engine != nullptr)
		CreditCharges(nullptr, 0, engine, true);
}

void BeginModule(lua_State* L, const char* name)
{
	if (name == nullptr) {
		lua_pushglobaltable(L);
		return;
	}
	lua_getfield(L, -1, name);
	if (lua_istable(L, -1))
		return;
	lua_pop(L, 1);
	lua_newtable(L);
	lua_pushvalue(L, -1);
	lua_setfield(L, -3, name);
}

void EndModule(lua_State* L)
{
	lua_pop(L, 1);
}

void BeginClass(lua_State* L, const char* scriptName, const char* typeName, const char* baseType,
    CFunction collector)
{
	VD_ScriptLock lock;
	TypeInfo* type = FindOrAddType(typeName);
	type->hasClass = true;
	if (collector != nullptr)
		type->collector = collector;
	if (baseType != nullptr && type->base == nullptr) {
		const TypeInfo* base = FindOrAddType(baseType);
		if (base != type && !base->IsKindOf(type))
			type->base = base;
	}
	if (type->base != nullptr)
		LinkBase(L, type, type->base);
	PushMeta(L, type);
	lua_rawgeti(L, -1, kSlotClass);
	lua_remove(L, -2);
	lua_pushvalue(L, -1);
	lua_setfield(L, -3, scriptName);
	States()[L].classStack.push_back(type);
}

void EndClass(lua_State* L)
{
	VD_ScriptLock lock;
	std::vector<TypeInfo*>& stack = States()[L].classStack;
	if (!stack.empty())
		stack.pop_back();
	lua_pop(L, 1);
}

void AddFunction(lua_State* L, const char* name, CFunction function)
{
	lua_pushstring(L, name);
	lua_rawget(L, -2);
	if (lua_isfunction(L, -1)) {
		// The earlier registration becomes the fall-back of the later one.
		lua_pushcclosure(L, function, 1);
	} else {
		lua_pop(L, 1);
		lua_pushcfunction(L, function);
	}
	VD_ScriptLock lock;
	std::vector<TypeInfo*>& stack = States()[L].classStack;
	if (!stack.empty()) {
		// Objects find it through the member table.
		PushMeta(L, stack.back());
		lua_rawgeti(L, -1, kSlotMembers);
		lua_pushvalue(L, -3);
		lua_setfield(L, -2, name);
		lua_pop(L, 1);
		// Operators: Lua looks them up in the metatable, not through __index.
		if (std::strcmp(name, "__add") == 0 || std::strcmp(name, "__sub") == 0 ||
		    std::strcmp(name, "__eq") == 0) {
			lua_pushvalue(L, -2);
			lua_setfield(L, -2, name);
		}
		lua_pop(L, 1);
	}
	lua_setfield(L, -2, name);
}

void AddVariable(lua_State* L, const char* name, CFunction getter, CFunction setter)
{
	VD_ScriptLock lock;
	std::vector<TypeInfo*>& stack = States()[L].classStack;
	if (stack.empty()) {
		// Module variables are not used: a plain field keeps the value.
		return;
	}
	PushMeta(L, stack.back());
	lua_rawgeti(L, -1, kSlotMembers);
	PushFunctionMarker(L, getter);
	lua_setfield(L, -2, name);
	lua_pop(L, 1);
	if (setter != nullptr) {
		lua_rawgeti(L, -1, kSlotSet);
		PushFunctionMarker(L, setter);
		lua_setfield(L, -2, name);
		lua_pop(L, 1);
	}
	lua_pop(L, 1);
}

void AddConstant(lua_State* L, const char* name, double value)
{
	lua_pushnumber(L, value);
	lua_setfield(L, -2, name);
}

bool HasMember(lua_State* L, const char* typeName, const char* name, bool variable)
{
	VD_ScriptLock lock;
	const int top = lua_gettop(L);
	PushMeta(L, FindOrAddType(typeName));
	lua_rawgeti(L, -1, kSlotMembers);
	lua_getfield(L, -1, name);
	const bool found = variable ? lua_type(L, -1) == LUA_TLIGHTUSERDATA : lua_isfunction(L, -1);
	lua_settop(L, top);
	return found;
}

void PushReference(lua_State* L, void* object, const TypeInfo* type)
{
	if (object == nullptr) {
		lua_pushnil(L);
		return;
	}
	PushUbox(L, type->Root());
	lua_rawgetp(L, -1, object);
	Box* box = ToBox(L, -1);
	if (box != nullptr && box->object == object) {
		lua_remove(L, -2);
		if (box->type != type && type->IsKindOf(box->type)) {
			// Pushed as a derived type: the object's class becomes the derived one.
			box->type = type;
			PushMeta(L, type);
			lua_setmetatable(L, -2);
		}
		return;
	}
	lua_pop(L, 1);
	const int ubox = lua_gettop(L);
	NewBox(L, object, type, ubox);
	lua_remove(L, ubox);
}

void PushReference(lua_State* L, void* object, const char* typeName)
{
	PushReference(L, object, FindType(typeName));
}

void ChargeNative(lua_State* L, size_t bytes)
{
	VD_LuaEngine* engine = VD_LuaEngine::Of(L);
	if (engine != nullptr && !engine->ChargeNative(L, bytes))
		luaL_error(L, "not enough memory (the scripts may hold %d MB)",
		    static_cast<int>(engine->MemoryLimit() >> 20));
}

void CreditNative(lua_State* L, size_t bytes)
{
	if (VD_LuaEngine* engine = VD_LuaEngine::Of(L); engine != nullptr)
		engine->CreditNative(bytes);
}

void ChargeHeld(lua_State* L, const void* object, size_t before, size_t after)
{
	VD_LuaEngine* engine = VD_LuaEngine::Of(L);
	if (engine == nullptr || object == nullptr)
		return;
	size_t counted = 0;
	size_t baseline = before;
	{
		std::lock_guard<std::mutex> guard(sChargeMutex);
		auto found = Charges().find(object);
		if (found == Charges().end() && after <= before)
			return;
		if (found != Charges().end()) {
			counted = found->second.held;
			baseline = found->second.baseline;
		}
	}
	const size_t wanted = after > baseline ? after - baseline : 0;
	if (wanted == counted)
		return;
	if (wanted > counted) {
		// Collecting may free other objects, never this one: the call holds it.
		if (!engine->ChargeNative(L, wanted - counted)) {
			luaL_error(L, "not enough memory (the scripts may hold %d MB)",
			    static_cast<int>(engine->MemoryLimit() >> 20));
		}
	} else {
		engine->CreditNative(counted - wanted);
	}
	std::lock_guard<std::mutex> guard(sChargeMutex);
	auto [at, added] = Charges().try_emplace(object, Charge {engine, 0, baseline, 0});
	if (added)
		sChargeCount.fetch_add(1, std::memory_order_relaxed);
	at->second.bytes = at->second.bytes - at->second.held + wanted;
	at->second.held = wanted;
}

void ChargeAdded(lua_State* L, const void* object, size_t bytes)
{
	VD_LuaEngine* engine = VD_LuaEngine::Of(L);
	if (engine == nullptr || object == nullptr || bytes == 0)
		return;
	if (!engine->ChargeNative(L, bytes)) {
		luaL_error(L, "not enough memory (the scripts may hold %d MB)",
		    static_cast<int>(engine->MemoryLimit() >> 20));
	}
	std::lock_guard<std::mutex> guard(sChargeMutex);
	auto [at, added] = Charges().try_emplace(object, Charge {engine, 0});
	if (added)
		sChargeCount.fetch_add(1, std::memory_order_relaxed);
	at->second.bytes += bytes;
}

void PushOwned(
    lua_State* L, void* object, const TypeInfo* type, CFunction collector, size_t charged)
{
	VD_LuaEngine* engine = charged != 0 ? VD_LuaEngine::Of(L) : nullptr;
	if (object == nullptr) {
		if (engine != nullptr)
			engine->CreditNative(charged);
		lua_pushnil(L);
		return;
	}
	// A fresh allocation: a script object left at this address refers to freed memory.
	PushUbox(L, type->Root());
	const int ubox = lua_gettop(L);
	lua_rawgetp(L, ubox, object);
	if (Box* stale = ToBox(L, -1); stale != nullptr)
		ClearBox(stale);
	lua_pop(L, 1);
	NewBox(L, object, type, ubox)->collector = collector;
	lua_remove(L, ubox);
	if (engine != nullptr)
		NoteCharge(object, engine, charged);
}

// A light userdata is only an address: it carries no class, so it is never taken for an object.
void* ToObject(lua_State* L, int index)
{
	if (Box* box = ToBox(L, index); box != nullptr)
		return box->object;
	return nullptr;
}

void* ToObjectOf(lua_State* L, int index, const TypeInfo* type)
{
	Box* box = ToBox(L, index);
	if (box == nullptr) {
		// What could pass for an object's address is refused; other values read as no object.
		const int kind = lua_type(L, index);
		if (kind == LUA_TLIGHTUSERDATA || kind == LUA_TUSERDATA || kind == LUA_TTABLE) {
			luaL_error(L, "invalid argument #%d: %s is not a %s", index, luaL_typename(L, index),
			    type->name.c_str());
		}
		return nullptr;
	}
	if (box->object != nullptr && !box->type->IsKindOf(type)) {
		luaL_error(L, "invalid argument #%d: %s is not a %s", index, box->type->name.c_str(),
		    type->name.c_str());
	}
	return box->object;
}

void* CheckObject(lua_State* L, int index, const TypeInfo* type, const char* what)
{
	Box* box = ToBox(L, index);
	if (box == nullptr) {
		RaiseTypeError(L, index, what, lua_isnoneornil(L, index) ? "nil" : "not an object");
	}
	if (box->object == nullptr)
		RaiseTypeError(L, index, what, "the object was deleted");
	if (!box->type->IsKindOf(type)) {
		luaL_error(L, "invalid '%s' (argument #%d): %s is not a %s", what, index,
		    box->type->name.c_str(), type->name.c_str());
	}
	return box->object;
}

void* Detach(lua_State* L, int index)
{
	Box* box = ToBox(L, index);
	if (box == nullptr)
		return nullptr;
	void* object = box->object;
	Unlink(L, index, box);
	ClearBox(box);
	// Deleted or handed to the program: no longer the script's to count.
	if (object != nullptr)
		CreditCharges(object, 1);
	return object;
}

void* DetachAs(lua_State* L, int index, const TypeInfo* type)
{
	Box* box = ToBox(L, index);
	if (box != nullptr && box->object != nullptr && !box->type->IsKindOf(type)) {
		luaL_error(L, "invalid 'self' (argument #%d): %s is not a %s", index,
		    box->type->name.c_str(), type->name.c_str());
	}
	return Detach(L, index);
}

void Invalidate(void* object)
{
	InvalidateRange(object, 1);
}

void InvalidateRange(const void* begin, size_t size)
{
	if (begin == nullptr || size == 0)
		return;
	CreditCharges(begin, size);
	const std::vector<const void*> hits = IndexedIn(begin, size);
	if (hits.empty())
		return;
	VD_ScriptLock lock;
	for (auto& [L, data] : States()) {
		lua_rawgetp(L, LUA_REGISTRYINDEX, &sUboxKey);
		const int families = lua_gettop(L);
		lua_pushnil(L);
		while (lua_next(L, families) != 0) {
			for (const void* object : hits) {
				lua_rawgetp(L, -1, object);
				if (Box* box = ToBox(L, -1); box != nullptr && box->object == object) {
					ClearBox(box);
					lua_pushnil(L);
					lua_rawsetp(L, -3, object);
				}
				lua_pop(L, 1);
			}
			lua_pop(L, 1);
		}
		lua_pop(L, 1);
	}
}

int64_t LiveAllocations()
{
	return sLive.load();
}

void NoteAllocated()
{
	sLive++;
}

void NoteFreed()
{
	sLive--;
}

int ArgCount(lua_State* L)
{
	return lua_gettop(L);
}

double ToNumber(lua_State* L, int index)
{
	return lua_tonumber(L, index);
}

bool ToBoolean(lua_State* L, int index)
{
	return lua_toboolean(L, index) != 0;
}

const char* ToString(lua_State* L, int index)
{
	const int kind = lua_type(L, index);
	if (kind != LUA_TSTRING && kind != LUA_TNUMBER)
		return nullptr;
	return lua_tostring(L, index);
}

void PushNil(lua_State* L)
{
	lua_pushnil(L);
}

void PushNumber(lua_State* L, double value)
{
	lua_pushnumber(L, value);
}

void PushBoolean(lua_State* L, bool value)
{
	lua_pushboolean(L, value ? 1 : 0);
}

void PushString(lua_State* L, const char* text)
{
	if (text == nullptr)
		lua_pushnil(L);
	else
		lua_pushstring(L, text);
}

void PushStringLength(lua_State* L, const char* text, size_t length)
{
	lua_pushlstring(L, text, length);
}

bool FitsNumber(lua_State* L, int index)
{
	return lua_isnumber(L, index) != 0;
}

bool FitsString(lua_State* L, int index)
{
	const int kind = lua_type(L, index);
	return kind == LUA_TNONE || kind == LUA_TNIL || kind == LUA_TSTRING || kind == LUA_TNUMBER;
}

bool FitsBoolean(lua_State* L, int index)
{
	const int kind = lua_type(L, index);
	return kind == LUA_TNONE || kind == LUA_TNIL || kind == LUA_TBOOLEAN;
}

bool FitsObject(lua_State* L, int index, const TypeInfo* type)
{
	const int kind = lua_type(L, index);
	if (kind == LUA_TNONE || kind == LUA_TNIL)
		return true;
	Box* box = ToBox(L, index);
	return box != nullptr && box->type->IsKindOf(type);
}

bool HasFallback(lua_State* L)
{
	return lua_type(L, lua_upvalueindex(1)) == LUA_TFUNCTION;
}

int CallFallback(lua_State* L)
{
	lua_pushvalue(L, lua_upvalueindex(1));
	lua_insert(L, 1);
	lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
	return lua_gettop(L);
}

void RaiseError(lua_State* L, const char* message)
{
	luaL_error(L, "%s", message);
	std::terminate(); // not reached: the error unwinds
}

void RaiseForCurrentException(lua_State* L)
{
	// The engine's own errors travel as a thrown lua_longjmp pointer: let them pass.
	const std::type_info* current = abi::__cxa_current_exception_type();
	if (current != nullptr && std::strcmp(current->name(), "P11lua_longjmp") == 0)
		throw;
	std::string message = "C++ exception";
	try {
		throw;
	} catch (const std::exception& error) {
		message = std::string("C++ exception: ") + error.what();
	} catch (...) {
	}
	lua_pushstring(L, message.c_str());
	lua_error(L);
	std::terminate(); // not reached
}

} // namespace vdlua
