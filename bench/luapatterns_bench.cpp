// Time to spend one script budget: an empty loop against string.gsub with each kind of
// replacement, a string of captures, a table and a function, each called over and over until the
// budget stops it. Work the budget charges fairly takes about as long per budget as the loop.
// "instructions" is the budget spent per second.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "vd_lua/lua/vd_console.h"
#include "vd_lua/lua/vd_luaengine.h"
#include "vd_lua/lua/vd_scriptlock.h"

namespace {

constexpr int64_t kBudget = 10'000'000;

void Silence(const char*, uint32_t, bool, void*)
{
}

void SpendBudget(benchmark::State& state, const char* script, int64_t instructions = kBudget)
{
	SetConsoleColorSink(&Silence, nullptr);
	VD_LuaEngine engine;
	engine.SetInstructionBudget(instructions);
	bool stopped = true;
	for (auto _ : state) {
		VD_LuaEngine::Budget budget(engine, "bench", VD_ScriptOverrun::kStop, true);
		VD_ScriptLock lock;
		(void)engine.RunString(script, "=bench");
		stopped = stopped && budget.Stopped() && !budget.StoppedByTime();
	}
	SetConsoleColorSink(nullptr, nullptr);
	if (!stopped)
		state.SkipWithError("a run ended before its budget");
	// Budget instructions spent a second of processor time.
	state.counters["instructions"] = benchmark::Counter(
	    static_cast<double>(state.iterations()) * static_cast<double>(instructions), benchmark::Counter::kIsRate);
}

void BM_EmptyLoop(benchmark::State& state)
{
	SpendBudget(state, "while true do end");
}
BENCHMARK(BM_EmptyLoop)->Unit(benchmark::kMillisecond);

// Each case repeats its gsub without end; s is 8000 bytes.
#define GSUB_CASE(name, setup, call)                                                               \
	void BM_Gsub##name(benchmark::State& state)                                                    \
	{                                                                                              \
		SpendBudget(state, "local s = ('b'):rep(8000) " setup " while true do " call " end");      \
	}                                                                                              \
	BENCHMARK(BM_Gsub##name)->Unit(benchmark::kMillisecond)

// A string: an empty capture, a short and a long one, a position, the whole match, plain text.
GSUB_CASE(EmptyCaptures, "local r = ('%1'):rep(8000)", "string.gsub(s, '(x*)', r)");
GSUB_CASE(
    ShortCaptures, "local r = ('%1'):rep(100)", "string.gsub(s, '(' .. ('b'):rep(40) .. ')', r)");
GSUB_CASE(
    LongCaptures, "local r = ('%1'):rep(100)", "string.gsub(s, '(' .. ('b'):rep(1000) .. ')', r)");
// Positions into a 3 MB result, and the same pieces into results of 15 KB: the large result's
// cost is mostly its fresh memory, which string.rep of as large a text shows alone.
GSUB_CASE(PositionCaptures, "local r = ('%1'):rep(100)", "string.gsub(s, '()', r)");
GSUB_CASE(PositionCapturesShortText, "local r, t = ('%1'):rep(100), ('b'):rep(80)",
    "string.gsub(t, '()', r)");
GSUB_CASE(EmptyMatches, "local r = ('%0'):rep(8000)", "string.gsub(s, 'x*', r)");
GSUB_CASE(PlainText, "local r = ('c'):rep(8000)", "string.gsub(s, 'x*', r)");
// A table: a key it lacks (the match kept), one its __index function is asked for, a text, a
// number.
GSUB_CASE(TableMisses, "local t = {}", "string.gsub(s, '(x*)', t)");
GSUB_CASE(TableIndexFunction, "local t = setmetatable({}, {__index = function() end})",
    "string.gsub(s, '(x*)', t)");
GSUB_CASE(TableTexts, "local t = {b = 'c'}", "string.gsub(s, '.', t)");
GSUB_CASE(TableNumbers, "local t = {b = 1.5}", "string.gsub(s, '.', t)");
// A function: a script's that returns nothing, one that returns its capture, one of C's.
GSUB_CASE(FunctionNothing, "local f = function() end", "string.gsub(s, '(x*)', f)");
GSUB_CASE(FunctionCapture, "local f = function(c) return c end", "string.gsub(s, '(x*)', f)");
GSUB_CASE(FunctionInC, "local f = string.len", "string.gsub(s, '(x*)', f)");
// An __index of C's: a quick one, and table.concat over 20,000 empty texts, which walks them all
// at each match without making anything, under a budget of a million.
GSUB_CASE(TableIndexInC, "local t = setmetatable({}, {__index = rawget})", "string.gsub(s, '', t)");

void BM_GsubTableIndexConcat(benchmark::State& state)
{
	SpendBudget(state,
	    "local t = setmetatable({}, {__index = table.concat}) for i = 1, 20000 do t[i] = '' end"
	    " while true do string.gsub(('b'):rep(8000), '', t) end",
	    1'000'000);
}
BENCHMARK(BM_GsubTableIndexConcat)->Unit(benchmark::kMillisecond);

void BM_RepOfThreeMegabytes(benchmark::State& state)
{
	SpendBudget(state, "while true do string.rep('abcd', 800000) end");
}
BENCHMARK(BM_RepOfThreeMegabytes)->Unit(benchmark::kMillisecond);

// The standard library's walking functions, each over and over on an input of many elements
// that makes little or nothing: charged by the elements they walk, each takes about as long per
// budget as the empty loop.
#define WALKER_CASE(name, setup, call)                                                             \
	void BM_Walk##name(benchmark::State& state)                                                    \
	{                                                                                              \
		SpendBudget(state, setup " while true do " call " end");                                   \
	}                                                                                              \
	BENCHMARK(BM_Walk##name)->Unit(benchmark::kMillisecond)

WALKER_CASE(Concat, "local t = {} for i = 1, 20000 do t[i] = '' end", "table.concat(t)");
WALKER_CASE(Unpack, "local t = {} for i = 1, 20000 do t[i] = i end", "unpack(t)");
WALKER_CASE(InsertAndRemove, "local t = {} for i = 1, 20000 do t[i] = i end",
    "table.insert(t, 1, 0) table.remove(t, 1)");
WALKER_CASE(Byte, "local s = ('x'):rep(20000)", "s:byte(1, -1)");
WALKER_CASE(Char, "local a = {} for i = 1, 20000 do a[i] = 65 end", "string.char(unpack(a))");
WALKER_CASE(FormatArguments,
    "local f, a = ('%c'):rep(20000), {} for i = 1, 20000 do a[i] = 0 end",
    "string.format(f, unpack(a))");
WALKER_CASE(Max, "local a = {} for i = 1, 20000 do a[i] = i end", "math.max(unpack(a))");
WALKER_CASE(ToNumber, "local s = ('1'):rep(20000)", "tonumber(s)");
WALKER_CASE(LoadComment, "local s = '--' .. ('x'):rep(20000)", "load(s)");
WALKER_CASE(RepOfAByte, "", "string.rep('x', 20000)");
WALKER_CASE(Collect, "local t = {} for i = 1, 100000 do t[i] = {} end", "collectgarbage()");

} // namespace
