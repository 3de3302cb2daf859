// Calls through the binder against the same calls hand-written on the Lua C API: a method with
// one number argument and result, and a VD.Vector2 value result (a new object per call).

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <new>

#include "vd_base/foundation/vd_objectgone.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_lua/bind/vd_luabind.h"
#include "vd_lua/lua/vd_console.h"
#include "vd_lua/lua/vd_luaengine.h"
#include "vd_lua/lua/vd_scriptlock.h"

namespace {

constexpr int kCallsPerRun = 1000;

class Counter {
public:
	int Add(int value) { return fTotal += value; }
	int fTotal = 0;
};

} // namespace

VD_LUA_TYPE(Counter, "BenchCounter");

namespace {

Counter sCounter;

// The hand-written forms: userdata holding a pointer, methods found through __index.
int RawAdd(lua_State* L)
{
	auto* counter = *static_cast<Counter**>(lua_touserdata(L, 1));
	lua_pushnumber(L, counter->Add(static_cast<int>(lua_tonumber(L, 2))));
	return 1;
}

int RawVectorAdd(lua_State* L)
{
	const auto* a = static_cast<const VD_Vector2*>(lua_touserdata(L, 1));
	const auto* b = static_cast<const VD_Vector2*>(lua_touserdata(L, 2));
	auto* result = static_cast<VD_Vector2*>(lua_newuserdata(L, sizeof(VD_Vector2)));
	new (result) VD_Vector2(*a + *b);
	luaL_setmetatable(L, "RawVector2");
	return 1;
}

int RawVectorNew(lua_State* L)
{
	new (lua_newuserdata(L, sizeof(VD_Vector2))) VD_Vector2(1, 2);
	luaL_setmetatable(L, "RawVector2");
	return 1;
}

void Silence(const char*, uint32_t, bool, void*) {}

class LuaBench {
public:
	LuaBench()
	{
		SetConsoleColorSink(&Silence, nullptr);
		VD_ScriptLock lock;
		(void)fEngine.OpenFrameworkPackages();
		lua_State* L = fEngine.State();

		vdlua::BeginModule(L, nullptr);
		vdlua::BeginClass(L, "BenchCounter", "BenchCounter", nullptr, nullptr);
		vdlua::Def<&Counter::Add>(L, "Add");
		vdlua::EndClass(L);
		vdlua::EndModule(L);
		vdlua::PushReference(L, &sCounter, vdlua::TypeOf<Counter>());
		lua_setglobal(L, "bound");

		luaL_newmetatable(L, "RawCounter");
		lua_newtable(L);
		lua_pushcfunction(L, &RawAdd);
		lua_setfield(L, -2, "Add");
		lua_setfield(L, -2, "__index");
		lua_pop(L, 1);
		*static_cast<Counter**>(lua_newuserdata(L, sizeof(Counter*))) = &sCounter;
		luaL_setmetatable(L, "RawCounter");
		lua_setglobal(L, "raw");

		luaL_newmetatable(L, "RawVector2");
		lua_newtable(L);
		lua_pushcfunction(L, &RawVectorAdd);
		lua_setfield(L, -2, "Add");
		lua_setfield(L, -2, "__index");
		lua_pop(L, 1);
		lua_register(L, "RawVectorNew", &RawVectorNew);

		(void)fEngine.RunString(R"(
			function CallLoop(object, n) for i = 1, n do object:Add(1) end end
			boundA = VD.Vector2:new_local() boundB = VD.Vector2:new_local()
			rawA = RawVectorNew() rawB = RawVectorNew()
			function VectorLoop(a, b, n) local r for i = 1, n do r = a:Add(b) end return r end
		)",
		    "=bench");
	}
	~LuaBench() { SetConsoleColorSink(nullptr, nullptr); }

	void Run(const char* script)
	{
		VD_ScriptLock lock;
		(void)fEngine.RunString(script, "=run");
	}
	lua_State* State() { return fEngine.State(); }

private:
	VD_LuaEngine fEngine;
};

LuaBench& Bench()
{
	static LuaBench sBench;
	return sBench;
}

void BM_BoundMethodCall(benchmark::State& state)
{
	LuaBench& bench = Bench();
	for (auto _ : state)
		bench.Run("CallLoop(bound, 1000)");
	state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}
BENCHMARK(BM_BoundMethodCall);

void BM_HandWrittenMethodCall(benchmark::State& state)
{
	LuaBench& bench = Bench();
	for (auto _ : state)
		bench.Run("CallLoop(raw, 1000)");
	state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}
BENCHMARK(BM_HandWrittenMethodCall);

void BM_BoundVector2ValueResult(benchmark::State& state)
{
	LuaBench& bench = Bench();
	for (auto _ : state)
		bench.Run("VectorLoop(boundA, boundB, 1000)");
	state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}
BENCHMARK(BM_BoundVector2ValueResult);

void BM_HandWrittenVector2ValueResult(benchmark::State& state)
{
	LuaBench& bench = Bench();
	for (auto _ : state)
		bench.Run("VectorLoop(rawA, rawB, 1000)");
	state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}
BENCHMARK(BM_HandWrittenVector2ValueResult);

// What a model object's destructor pays to tell the scripts it is going away when no script
// holds it, while the engine holds range(0) script objects elsewhere.
void BM_ObjectGoneNotHeld(benchmark::State& state)
{
	LuaBench& bench = Bench();
	static Counter sHeld[4096];
	const int held = static_cast<int>(state.range(0));
	{
		VD_ScriptLock lock;
		lua_State* L = bench.State();
		lua_newtable(L);
		for (int i = 0; i < held; i++) {
			vdlua::PushReference(L, &sHeld[i], vdlua::TypeOf<Counter>());
			lua_rawseti(L, -2, i + 1);
		}
		lua_setglobal(L, "heldCounters");
	}
	Counter gone[kCallsPerRun];
	for (auto _ : state) {
		for (const Counter& counter : gone)
			NotifyObjectGone(&counter, sizeof(counter));
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * kCallsPerRun);
	bench.Run("heldCounters = nil collectgarbage()");
}
BENCHMARK(BM_ObjectGoneNotHeld)->Arg(0)->Arg(4096);

} // namespace
