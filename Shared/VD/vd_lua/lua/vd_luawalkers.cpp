#include "vd_lua/lua/vd_luawalkers.h"

#include <lua.hpp>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "vd_lua/lua/vd_luaengine.h"

// A namespace of its own: the library compiles its files in batches.
namespace {
namespace walkers {

// What one element costs, in instructions of an empty Lua loop (as bench/luapatterns_bench's
// BM_Walk cases measure them): an element table.concat adds, a value pushed (unpack,
// string.byte, a piece of string.rep), an argument walked (math.max and min, bit32's), a code
// string.char writes, an element moved by table.insert or table.remove, an argument
// string.format converts; tonumber reads kNumberBytesPerInstruction digits an instruction. The
// bytes a call makes are counted apart, as the allocator counts every byte.
constexpr int64_t kPerConcatElement = 10;
constexpr int64_t kPerValue = 1;
constexpr int64_t kPerArgument = 2;
constexpr int64_t kPerCharacter = 3;
constexpr int64_t kPerMove = 3;
constexpr int64_t kPerFormatArgument = 14;
constexpr int64_t kNumberBytesPerInstruction = 4;

void Charge(lua_State* L, int64_t instructions)
{
	if (VD_LuaEngine* engine = VD_LuaEngine::Of(L); engine != nullptr)
		engine->ChargeWork(L, instructions);
}

// The elements from first to last; none when last is before first.
int64_t Span(int64_t first, int64_t last)
{
	return last >= first ? last - first + 1 : 0;
}

// Calls Lua's own function (upvalue 1) with the wrapper's arguments: its results are the
// wrapper's.
int HandOn(lua_State* L)
{
	lua_pushvalue(L, lua_upvalueindex(1));
	lua_insert(L, 1);
	lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
	return lua_gettop(L);
}

// The same for a function whose arguments the wrapper does not check: an argument error of
// Lua's function would name it "?", being called from C, so it is raised again as the wrapper's,
// named as Lua names the function the script called.
int HandOnNamed(lua_State* L)
{
	lua_pushvalue(L, lua_upvalueindex(1));
	lua_insert(L, 1);
	const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
	if (status == LUA_OK)
		return lua_gettop(L);
	if (status == LUA_ERRMEM)
		VD_LuaEngine::RaiseMemoryError(L);
	constexpr const char* kUnnamed = "bad argument #%d to '?' (%n";
	int argument = 0;
	int extraStart = 0;
	const char* message = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
	if (message != nullptr && std::sscanf(message, kUnnamed, &argument, &extraStart) == 1
	    && extraStart > 0) {
		std::string extra(message + extraStart);
		if (!extra.empty() && extra.back() == ')')
			extra.pop_back();
		luaL_argerror(L, argument, extra.c_str());
	}
	return lua_error(L);
}

// Charged by its arguments, each walked.
int HandOnByArguments(lua_State* L)
{
	Charge(L, lua_gettop(L) * kPerArgument);
	return HandOnNamed(L);
}

// string.char: a byte written for each argument.
int Char(lua_State* L)
{
	Charge(L, lua_gettop(L) * kPerCharacter);
	return HandOnNamed(L);
}

// collectgarbage, charged by the processor time it takes: a collection's work is the state's,
// not its arguments'.
int CollectGarbage(lua_State* L)
{
	static const char* const kOptions[] = {"stop", "restart", "collect", "count", "step",
	    "setpause", "setstepmul", "setmajorinc", "isrunning", "generational", "incremental",
	    nullptr};
	(void)luaL_checkoption(L, 1, "collect", kOptions);
	(void)luaL_optint(L, 2, 0);
	lua_pushvalue(L, lua_upvalueindex(1));
	lua_insert(L, 1);
	VD_LuaEngine::CallTimer timer(L);
	timer.Call(lua_gettop(L) - 1, LUA_MULTRET);
	return lua_gettop(L);
}

// string.rep: an empty text with an empty separator is empty however many times repeated (Lua's
// own loops once per repetition making nothing); anything else is charged a piece a repetition,
// whose bytes the allocator counts besides.
int Rep(lua_State* L)
{
	size_t length = 0;
	size_t separatorLength = 0;
	(void)luaL_checklstring(L, 1, &length);
	const int count = luaL_checkint(L, 2);
	(void)luaL_optlstring(L, 3, "", &separatorLength);
	if (length == 0 && separatorLength == 0) {
		lua_pushliteral(L, "");
		return 1;
	}
	Charge(L, Span(1, count) * kPerValue);
	return HandOn(L);
}

// string.byte: a value pushed for each byte of the slice, as Lua's own cuts it.
int Byte(lua_State* L)
{
	size_t length = 0;
	(void)luaL_checklstring(L, 1, &length);
	const auto relative = [length](lua_Integer position) -> int64_t {
		if (position >= 0)
			return position;
		if (static_cast<size_t>(0) - static_cast<size_t>(position) > length)
			return 0;
		return static_cast<int64_t>(length) + position + 1;
	};
	const int64_t given = relative(luaL_optinteger(L, 2, 1));
	const int64_t last = std::min<int64_t>(
	    relative(luaL_optinteger(L, 3, static_cast<lua_Integer>(given))), static_cast<int64_t>(length));
	Charge(L, Span(std::max<int64_t>(given, 1), last) * kPerValue);
	return HandOn(L);
}

// string.format: the format walked a byte at a time (the result's bytes are counted as made),
// and each argument converted.
int Format(lua_State* L)
{
	size_t length = 0;
	(void)luaL_checklstring(L, 1, &length);
	Charge(L, static_cast<int64_t>(length) / VD_LuaEngine::kBytesPerInstruction
	        + (lua_gettop(L) - 1) * kPerFormatArgument);
	return HandOnNamed(L);
}

// tonumber: a text is read digit by digit, whatever the number it gives.
int ToNumber(lua_State* L)
{
	if (lua_type(L, 1) == LUA_TSTRING)
		Charge(L, static_cast<int64_t>(lua_rawlen(L, 1)) / kNumberBytesPerInstruction);
	return HandOnNamed(L);
}

// The elements of the range in arguments `at` and `at + 1`, as Lua's table functions read it: from
// 1 to the table's length unless given. The end is handed on as an argument, so that a __len of
// the script's runs once.
int64_t Range(lua_State* L, int at)
{
	const int first = luaL_optint(L, at, 1);
	const int last = luaL_opt(L, luaL_checkint, at + 1, luaL_len(L, 1));
	lua_settop(L, at + 1);
	lua_pushinteger(L, last);
	lua_replace(L, at + 1);
	return Span(first, last);
}

// table.concat: an element added for each place of the range.
int Concat(lua_State* L)
{
	size_t separatorLength = 0;
	(void)luaL_optlstring(L, 2, "", &separatorLength);
	luaL_checktype(L, 1, LUA_TTABLE);
	Charge(L, Range(L, 3) * kPerConcatElement);
	return HandOn(L);
}

// unpack and table.unpack: a value pushed for each place of the range, unless the stack cannot
// hold them, which Lua refuses before it pushes any.
int Unpack(lua_State* L)
{
	luaL_checktype(L, 1, LUA_TTABLE);
	const int64_t count = Range(L, 2);
	if (count < INT_MAX && lua_checkstack(L, static_cast<int>(count)))
		Charge(L, count * kPerValue);
	return HandOn(L);
}

// table.insert and table.remove as Lua's own, with the elements they move counted as they go:
// the length they move by comes from a __len of the script's, which runs once.
constexpr int64_t kMovesPerCharge = 256;

void MoveCounted(lua_State* L, int to, int from, int64_t& moved)
{
	lua_rawgeti(L, 1, from);
	lua_rawseti(L, 1, to);
	if (++moved % kMovesPerCharge == 0)
		Charge(L, kMovesPerCharge * kPerMove);
}

int Insert(lua_State* L)
{
	luaL_checktype(L, 1, LUA_TTABLE);
	const int end = luaL_len(L, 1) + 1;
	int position = end;
	int64_t moved = 0;
	switch (lua_gettop(L)) {
	case 2:
		break;
	case 3:
		position = luaL_checkint(L, 2);
		luaL_argcheck(L, 1 <= position && position <= end, 2, "position out of bounds");
		for (int i = end; i > position; i--)
			MoveCounted(L, i, i - 1, moved);
		break;
	default:
		return luaL_error(L, "wrong number of arguments to 'insert'");
	}
	Charge(L, (moved % kMovesPerCharge) * kPerMove);
	lua_rawseti(L, 1, position);
	return 0;
}

int Remove(lua_State* L)
{
	luaL_checktype(L, 1, LUA_TTABLE);
	const int size = luaL_len(L, 1);
	int position = luaL_optint(L, 2, size);
	if (position != size)
		luaL_argcheck(L, 1 <= position && position <= size + 1, 1, "position out of bounds");
	lua_rawgeti(L, 1, position);
	int64_t moved = 0;
	for (; position < size; position++)
		MoveCounted(L, position, position + 1, moved);
	Charge(L, (moved % kMovesPerCharge) * kPerMove);
	lua_pushnil(L);
	lua_rawseti(L, 1, position);
	return 1;
}

// table.sort: the comparisons Lua's sort makes without a function of the script's run no
// instruction, so about n log n of them are counted before it starts.
int Sort(lua_State* L)
{
	luaL_checktype(L, 1, LUA_TTABLE);
	if (!lua_isnoneornil(L, 2))
		luaL_checktype(L, 2, LUA_TFUNCTION);
	const size_t count = lua_rawlen(L, 1);
	int64_t work = 0;
	for (size_t left = count; left > 1; left >>= 1)
		work += static_cast<int64_t>(count);
	Charge(L, work);
	lua_pushvalue(L, lua_upvalueindex(1));
	lua_insert(L, 1);
	lua_call(L, lua_gettop(L) - 1, 0);
	return 0;
}

// Replaces the table's field name, a function, by the closure of wrapper over it.
void Wrap(lua_State* L, int module, const char* name, lua_CFunction wrapper)
{
	lua_getfield(L, module, name);
	if (!lua_isfunction(L, -1)) {
		lua_pop(L, 1);
		return;
	}
	lua_pushcclosure(L, wrapper, 1);
	lua_setfield(L, module, name);
}

// Replaces the table's field name, a function, by one of ours.
void Replace(lua_State* L, int module, const char* name, lua_CFunction function)
{
	lua_getfield(L, module, name);
	const bool present = lua_isfunction(L, -1);
	lua_pop(L, 1);
	if (!present)
		return;
	lua_pushcfunction(L, function);
	lua_setfield(L, module, name);
}

struct Walker {
	const char* name;
	lua_CFunction wrapper;
	// Ours in place of Lua's, rather than around it.
	bool replaces = false;
};

void WrapModule(lua_State* L, const char* module, std::initializer_list<Walker> walkers)
{
	if (module != nullptr)
		lua_getglobal(L, module);
	else
		lua_pushglobaltable(L);
	if (lua_istable(L, -1)) {
		const int table = lua_gettop(L);
		for (const Walker& walker : walkers) {
			if (walker.replaces)
				Replace(L, table, walker.name, walker.wrapper);
			else
				Wrap(L, table, walker.name, walker.wrapper);
		}
	}
	lua_pop(L, 1);
}

} // namespace walkers
} // namespace

void OpenBudgetedWalkers(lua_State* L)
{
	using namespace walkers;
	// The global unpack is table.unpack: both become the one wrapper.
	lua_getglobal(L, "table");
	lua_getfield(L, -1, "unpack");
	lua_getglobal(L, "unpack");
	const bool sameUnpack = lua_rawequal(L, -1, -2) != 0;
	lua_pop(L, 3);
	WrapModule(L, "string",
	    {{"rep", &Rep}, {"byte", &Byte}, {"char", &Char}, {"format", &Format}});
	WrapModule(L, "table",
	    {{"concat", &Concat}, {"unpack", &Unpack}, {"sort", &Sort}, {"insert", &Insert, true},
	        {"remove", &Remove, true}});
	WrapModule(L, "math", {{"max", &HandOnByArguments}, {"min", &HandOnByArguments}});
	WrapModule(L, "bit32",
	    {{"band", &HandOnByArguments}, {"bor", &HandOnByArguments}, {"bxor", &HandOnByArguments},
	        {"btest", &HandOnByArguments}});
	WrapModule(L, nullptr,
	    {{"tonumber", &ToNumber}, {"collectgarbage", &CollectGarbage}});
	if (sameUnpack) {
		lua_getglobal(L, "table");
		lua_getfield(L, -1, "unpack");
		lua_setglobal(L, "unpack");
		lua_pop(L, 1);
	} else {
		WrapModule(L, nullptr, {{"unpack", &Unpack}});
	}
}
