// The string library's pattern functions as layer and tool scripts get them: the same answers as
// Lua's own over a table of patterns, texts and replacements, and every step counted, so that a
// pattern that backtracks without end, a message handler that loops and a loop that makes a
// megabyte an instruction all end at the script's budget.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "lua/lualibrarytest.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_lua/lua/vd_luaengine.h"
#include "vd_lua/lua/vd_scriptlock.h"
#include "vd_platform/thread/vdp_thread.h"

namespace {

// Runs every function of both libraries over the table and counts the answers that differ; the
// stock functions are Lua's own, taken from a plain state.
const char* const kPatternComparison = R"LUA(
local subjects = {'', 'a', 'hello world', 'aaa', ' key = value ', 'THE (quick) fox',
  'x = [[a]] .. "b"', 'f(a(b)c)d', '\0a\0b', 'caf\195\169 1.5e10 -3', 'one two  three',
  'THE (quick) brown fox jumps over the lazy dog 12345', '%d%%', 'aXbXc'}
local patterns = {'', 'a', '^a', 'a$', '^$', '.', '.-', '.*', '%a+', '%A+', '%d+', '%D', '%s*',
  '%S+', '%w+', '%W', '%l+', '%u+', '%p', '%c', '%x+', '%g+', '%G', '%z', '[aeiou]', '[^aeiou]+',
  '[%a_][%w_]*', '[a-f]+', '[%]]', '[a-]', '[-a]', '[]]', '[^]]', '(%w+)', '(%w+)%s*=%s*(%w+)', '()a()',
  '(a)(b)', '((a)(b))', '%b()', '%b[]', '%f[%w]%w+', '%f[%W]', '(a*)%1', '(.)%1', 'a?b', 'a-b', 'a+',
  '[%d%.]+', '%.', '^(%s*)(.-)(%s*)$', 'x*$', '\0', '%z+', '[\0-\31]', '(', ')', '%', '[a', '%b',
  '%bx', '%f', '%fa', '%1', '(()', '(a)%2', '%0', '[%', 'a**', '$a', 'a$b', '^^a', '[^%s]+', '(h)(e)(l)(l)(o)',
  '%w-o', 'o.-o', '[%w%s]+', '%x%x', 'X', '[X]', '%%', '%d%%'}
for _, s in ipairs(subjects) do
  for _, p in ipairs(patterns) do
    same('find', stock.find, string.find, s, p)
    same('find init', stock.find, string.find, s, p, 3)
    same('find neg', stock.find, string.find, s, p, -4)
    same('find far', stock.find, string.find, s, p, 100)
    same('find plain', stock.find, string.find, s, p, 1, true)
    same('match', stock.match, string.match, s, p)
    same('match init', stock.match, string.match, s, p, -2)
    for _, r in ipairs({'<%0>', '%1-%1', '%%', '%2', 'x%y', '', {a = 'A', hello = false}, function(c, d) return d and c .. d or nil end, function() return {} end, 5,
        ('%1'):rep(40), ('[%0]'):rep(30) .. '%%', ('ab'):rep(50) .. '%', ('%1%2'):rep(20),
        string.upper, setmetatable({}, {__index = rawget}),
        setmetatable({'1', '2'}, {__index = table.concat}),
        setmetatable({}, {__index = setmetatable({}, {__index = string.len})})}) do
      same('gsub', stock.gsub, string.gsub, s, p, r)
      same('gsub n', stock.gsub, string.gsub, s, p, r, 1)
      same('gsub neg', stock.gsub, string.gsub, s, p, r, -1)
    end
    local function collect(f)
      return function(a, b)
        local out = {}
        for x, y in f(a, b) do out[#out + 1] = tostring(x) .. ',' .. tostring(y) if #out > 100 then break end end
        return table.concat(out, ';')
      end
    end
    same('gmatch', collect(stock.gmatch), collect(string.gmatch), s, p)
  end
end
same('find nil', stock.find, string.find, nil, 'a')
same('find nopat', stock.find, string.find, 'a')
same('gsub norepl', stock.gsub, string.gsub, 'a', 'a')
same('gsub badrepl', stock.gsub, string.gsub, 'a', 'a', true)
same('match num', stock.match, string.match, 12345, '%d%d')
same('deep', stock.find, string.find, string.rep('a', 300), string.rep('(a)', 33))
same('complex', stock.match, string.match, string.rep('a', 300), string.rep('a?', 250) .. 'b')
-- Items that match nothing where they stand take no level of their own: these fit.
same('empty stars', stock.find, string.find, '', string.rep('a*', 200))
same('empty classes', stock.find, string.find, string.rep(',', 200), string.rep('[^,]*,', 200))
same('empty digits', stock.gsub, string.gsub, 'abc', string.rep('%d*', 200), '#')
same('stars after a run', stock.match, string.match, string.rep('a', 300), string.rep('a*', 300))
same('empty lazy', stock.match, string.match, 'xyz', string.rep('a-', 250) .. 'x')
same('empty optional', stock.find, string.find, 'b', string.rep('a?', 250) .. 'b')
-- Items that match take one each: these do not.
same('stars that match', stock.find, string.find, string.rep('ab', 300), string.rep('a*b', 210))
same('lazy that match', stock.match, string.match, string.rep('ab', 300), string.rep('a-b', 210))
same('rep', stock.rep, string.rep, 'ab', 3, ',')
same('rep0', stock.rep, string.rep, '', 5)
same('rep neg', stock.rep, string.rep, 'x', -1)
same('rep bad', stock.rep, string.rep, 'x')
same('rep sep', stock.rep, string.rep, '', 3, '-')
same('sort bad', stock.sort, table.sort, nil)
same('sort badf', stock.sort, table.sort, {}, 5)
same('method', function(s) return s:find('l+') end, function(s) return s:find('l+') end, 'hello')
-- Long texts and replacements walked many times over.
local long = ('ab'):rep(3000)
same('long empty captures', stock.gsub, string.gsub, ('b'):rep(300), '(x*)', ('%1'):rep(300))
same('long empty matches', stock.gsub, string.gsub, ('b'):rep(300), 'x*', ('%0-'):rep(300))
same('long captures', stock.gsub, string.gsub, long, '(a)(b)', ('%2%1'):rep(100), 500)
same('long plain find', stock.find, string.find, long .. 'c', 'bc', 1, true)
same('long plain find none', stock.find, string.find, long, 'abc', 10, true)
same('long plain pattern', stock.find, string.find, 'ab', long)
same('long plain pattern found', stock.find, string.find, long .. long, long, 2)
compared, differ = count, bad or 0
)LUA";

int PatternConsoleLinesWith(const LuaTestConsole& console, const std::string& part)
{
	int count = 0;
	for (const std::string& text : console.Texts())
		count += text.find(part) != std::string::npos ? 1 : 0;
	return count;
}

class LuaPatternsTest : public LuaLibraryTest {};

TEST_F(LuaPatternsTest, AnswersAndErrorsAreLuasOwn)
{
	PushStockFunctions({{"string", "find"}, {"string", "match"}, {"string", "gmatch"},
	    {"string", "gsub"}, {"string", "rep"}, {"table", "sort"}});
	const std::string script = std::string(kSameAsStock) + kPatternComparison;
	ASSERT_EQ(fEngine.RunString(script.c_str(), "=compare"), kLuaOK);
	EXPECT_GT(Global("compared"), 40000);
	EXPECT_EQ(Global("differ"), 0) << testing::PrintToString(fConsole.Texts());
}

// Each runs for ever inside one C call or a message handler, or makes a megabyte an instruction:
// stopped at the budget, with the budget's error.
TEST_F(LuaPatternsTest, WorkInCAndInMessageHandlersEndsAtTheBudget)
{
	const char* const scripts[] = {
	    "string.find(string.rep('a', 40), string.rep('a*', 40) .. 'b')",
	    "string.match(string.rep('a', 40), string.rep('a-', 40) .. 'b')",
	    "for w in string.gmatch(string.rep('a', 40), string.rep('a?', 40) .. 'b') do end",
	    "string.gsub(string.rep('a', 40), string.rep('(a*)', 30) .. 'b', '')",
	    "local s = string.rep('a', 40) s:find(string.rep('a*', 40) .. 'b')",
	    // A class walked whole at every place: bytes the matcher goes over within one step.
	    "local s = string.rep('b', 20000) string.find(s, '[' .. string.rep('a', 20000) .. ']*x')",
	    "xpcall(function() while true do end end, function(m) while true do end end)",
	    "while true do pcall(string.find, string.rep('a', 40), string.rep('a*', 40) .. 'b') end",
	    "while true do local x = string.rep('x', 1048576) end",
	    "local t = {} for i = 1, 1000000 do t[i] = -i end while true do table.sort(t) end",
	    // A replacement walked once a match, each walk adding nothing: an empty capture, an
	    // empty match.
	    "string.gsub(('b'):rep(8000), '(x*)', ('%1'):rep(8000))",
	    "string.gsub(('b'):rep(20000), 'x*', ('%0'):rep(20000))",
	};
	fEngine.SetInstructionBudget(10'000'000);
	for (const char* script : scripts) {
		const size_t before = fConsole.Texts().size();
		VD_LuaEngine::Budget budget(fEngine, "runaway", VD_ScriptOverrun::kStop);
		EXPECT_EQ(fEngine.RunString(script, "=runaway"), kLuaRunError) << script;
		EXPECT_TRUE(budget.Stopped()) << script;
		EXPECT_FALSE(budget.StoppedByTime()) << script;
		ASSERT_GT(fConsole.Texts().size(), before) << script;
		EXPECT_NE(fConsole.Texts().back().find(
		              "runaway: stopped after running past its budget of 10000000 instructions"),
		    std::string::npos)
		    << script << ": " << fConsole.Texts().back();
	}
	// The engine runs on afterwards.
	EXPECT_EQ(
	    fEngine.RunString("ok = #string.rep('', 2147483647) + #string.rep('ab', 3)", "=after"),
	    kLuaOK);
	EXPECT_EQ(Global("ok"), 6);
}

// A back-reference compares its whole capture: a call that compares a megabyte so costs at least
// as much as a loop of a megabyte of instructions, and a handful of them spend the budget.
TEST_F(LuaPatternsTest, ABackReferenceIsChargedByTheBytesItCompares)
{
	fEngine.SetInstructionBudget(10'000'000);
	VD_LuaEngine::Budget budget(fEngine, "compare", VD_ScriptOverrun::kStop);
	EXPECT_EQ(
	    fEngine.RunString(
	        "local s = string.rep('a', 1000 * 1001)\n"
	        "local p = '^(' .. string.rep('a', 1000) .. ')' .. string.rep('%1', 1000) .. 'x'\n"
	        "calls = 0\n"
	        "while true do string.find(s, p) calls = calls + 1 end\n",
	        "=compare"),
	    kLuaRunError);
	EXPECT_TRUE(budget.Stopped());
	EXPECT_LT(Global("calls"), 10);
}

// Each piece a replacement adds costs at least what its work takes, in instructions of an empty
// loop (as bench/luapatterns_bench measures them): a "%1" walks two bytes and copies its capture,
// a position is written digit by digit, a lookup and a call push their captures and add what
// they give, a number is written as text. Calls repeated until the budget stops them make no
// more pieces than the budget pays for.
TEST_F(LuaPatternsTest, AReplacementPaysForEachPieceItAdds)
{
	struct Case {
		const char* what;
		// Sets r, the replacement, and k, the pieces one match adds.
		const char* replacement;
		const char* pattern;
		double instructionsPerPiece;
	};
	const Case cases[] = {
	    {"copies of an empty capture", "r, k = ('%1'):rep(100), 100", "(x*)", 2.5},
	    {"copies of a position", "r, k = ('%1'):rep(100), 100", "()", 4},
	    {"a table's lookups", "r, k = {}, 1", "(x*)", 10},
	    {"an __index function's lookups", "r, k = setmetatable({}, {__index = function() end}), 1",
	        "(x*)", 20},
	    {"a function's calls", "r, k = function() end, 1", "(x*)", 15},
	    {"numbers written as text", "r, k = string.len, 1", "(x*)", 40},
	};
	const int64_t budgetInstructions = 1'000'000;
	fEngine.SetInstructionBudget(budgetInstructions);
	for (const Case& c : cases) {
		VD_LuaEngine::Budget budget(fEngine, "pieces", VD_ScriptOverrun::kStop);
		const std::string script = std::string("local r, k\n") + c.replacement
		    + "\nlocal s = ('b'):rep(100)\npieces = 0\n"
		      "while true do\n  local _, n = string.gsub(s, '"
		    + c.pattern + "', r)\n  pieces = pieces + n * k\nend\n";
		EXPECT_EQ(fEngine.RunString(script.c_str(), "=pieces"), kLuaRunError) << c.what;
		EXPECT_TRUE(budget.Stopped()) << c.what;
		EXPECT_GT(Global("pieces"), 0) << c.what;
		EXPECT_LE(Global("pieces"), budgetInstructions / c.instructionsPerPiece) << c.what;
	}
}

// C functions handed to scripts: table.concat behind a count of its calls, and one that spins
// through a stretch of work without running an instruction or making a byte, as a slow call
// into the program may.
int sCCalls = 0;

int CountedConcat(lua_State* L)
{
	sCCalls++;
	lua_pushvalue(L, lua_upvalueindex(1));
	lua_insert(L, 1);
	lua_call(L, lua_gettop(L) - 1, 1);
	return 1;
}

int Spin(lua_State*)
{
	sCCalls++;
	volatile uint64_t sum = 0;
	for (uint64_t i = 0; i < 500'000; i++)
		sum = sum + i;
	return 0;
}

// Spins through the same work as Spin, then fails: the error leaves the call before any charge
// made on its return.
int SpinThenFail(lua_State* L)
{
	Spin(L);
	return luaL_error(L, "spun and failed");
}

// Asks for more memory than the scripts may hold.
int Hog(lua_State* L)
{
	(void)lua_newuserdata(L, size_t {64} << 20);
	return 1;
}

// A function of C's that string.gsub asks for each match, as a table's __index or as the
// replacement, costs what its work takes: a gsub over two thousand places stops at a budget of
// a few milliseconds' work after a few calls, not after the whole text at a fixed price a match.
// So does one that fails each time, in a loop of two thousand protected gsubs.
TEST_F(LuaPatternsTest, AFunctionOfCsAskedForEachMatchPaysForItsWork)
{
	{
		VD_ScriptLock lock;
		lua_State* L = fEngine.State();
		lua_getglobal(L, "table");
		lua_getfield(L, -1, "concat");
		lua_pushcclosure(L, &CountedConcat, 1);
		lua_setglobal(L, "concat");
		lua_pop(L, 1);
	}
	SetGlobalFunction("spin", &Spin);
	SetGlobalFunction("fail", &SpinThenFail);
	const struct {
		const char* what;
		const char* replacement;
		bool fails = false;
	} cases[] = {
	    {"table.concat over 20,000 texts as __index",
	        "setmetatable({}, {__index = concat}) for i = 1, 20000 do r[i] = '' end"},
	    {"a slow function as __index", "setmetatable({}, {__index = spin})"},
	    {"a slow function as __index of an __index",
	        "setmetatable({}, {__index = setmetatable({}, {__index = spin})})"},
	    {"a slow function as the replacement", "spin"},
	    {"a failing function as __index", "setmetatable({}, {__index = fail})", true},
	    {"a failing function as __index of an __index",
	        "setmetatable({}, {__index = setmetatable({}, {__index = fail})})", true},
	    {"a failing function as the replacement", "fail", true},
	};
	const int kPlaces = 2001;
	fEngine.SetInstructionBudget(1'000'000);
	for (const auto& c : cases) {
		sCCalls = 0;
		VD_LuaEngine::Budget budget(fEngine, "asked", VD_ScriptOverrun::kStop);
		const std::string script = std::string("r = ") + c.replacement
		    + (c.fails ? "\nfor i = 1, 2000 do pcall(string.gsub, 'b', '', r) end\n"
		               : "\nstring.gsub(('b'):rep(2000), '', r)\n");
		EXPECT_EQ(fEngine.RunString(script.c_str(), "=asked"), kLuaRunError) << c.what;
		EXPECT_TRUE(budget.Stopped()) << c.what;
		EXPECT_FALSE(budget.StoppedByTime()) << c.what;
		EXPECT_GT(sCCalls, 0) << c.what;
		EXPECT_LT(sCCalls, kPlaces / 10) << c.what;
	}
	// Their answers are Lua's.
	fEngine.SetInstructionBudget(VD_LuaEngine::kDefaultInstructionBudget);
	ASSERT_EQ(fEngine.RunString("a = string.gsub('x y', '%w', setmetatable({'1', '2'},"
	                            " {__index = concat}))\n"
	                            "b = string.gsub('x y', '%w', string.upper)\n",
	              "=answers"),
	    kLuaOK);
	VD_String text;
	ASSERT_EQ(fEngine.GetGlobalString("a", text), kLuaOK);
	EXPECT_STREQ(text.Buffer(), "1x2 1y2");
	ASSERT_EQ(fEngine.GetGlobalString("b", text), kLuaOK);
	EXPECT_STREQ(text.Buffer(), "X Y");
}

// A memory error in a function of C's that string.gsub asks for goes on as the memory error it
// is; any other error is the function's, caught by the script as before.
TEST_F(LuaPatternsTest, AFunctionOfCsAskedForEachMatchFailsWithItsOwnError)
{
	SetGlobalFunction("fail", &SpinThenFail);
	SetGlobalFunction("hog", &Hog);
	ASSERT_EQ(fEngine.RunString("ok, message = pcall(string.gsub, 'b', '', fail)", "=caught"),
	    kLuaOK);
	EXPECT_EQ(GlobalText("message"), "spun and failed");
	fEngine.SetMemoryLimit(size_t {32} << 20);
	{
		VD_LuaEngine::Budget budget(fEngine, "hogging", VD_ScriptOverrun::kStop);
		EXPECT_EQ(fEngine.RunString("string.gsub('b', '', setmetatable({}, {__index = hog}))",
		              "=hogging"),
		    kLuaRunError);
		EXPECT_TRUE(budget.OutOfMemory());
	}
	EXPECT_EQ(PatternConsoleLinesWith(fConsole, "hogging: not enough memory"), 1);
	fEngine.SetMemoryLimit(VD_LuaEngine::kDefaultMemoryLimit);
}

// The processor time the calls of ShortOrWaiting used.
std::chrono::nanoseconds sOwnTime {0};

// Short calls (key "a") spin briefly; a long one (key "b") first sleeps, as a thread waiting for
// a core does, then spins as briefly. Each adds the processor time it used to sOwnTime.
int ShortOrWaiting(lua_State* L)
{
	const int64_t start = vdp::ThreadProcessorNanoseconds();
	if (std::string(lua_tostring(L, 2)) == "b")
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	volatile uint64_t sum = 0;
	for (uint64_t i = 0; i < 20'000; i++)
		sum = sum + i;
	sOwnTime += std::chrono::nanoseconds(vdp::ThreadProcessorNanoseconds() - start);
	return 0;
}

// A call charged by its processor time pays for its own, not for what the thread did before it
// since the clock was last read (the shorter calls, charged already) nor for time it waited: a
// gsub of many short calls and a few waiting ones is charged about the processor time they used.
TEST_F(LuaPatternsTest, ACallOfCPaysForItsOwnProcessorTime)
{
	SetGlobalFunction("asked", &ShortOrWaiting);
	sOwnTime = std::chrono::nanoseconds {0};
	fEngine.SetInstructionBudget(int64_t {1} << 50);
	VD_LuaEngine::Budget budget(fEngine, "share", VD_ScriptOverrun::kStop);
	ASSERT_EQ(fEngine.RunString("string.gsub((('a'):rep(20) .. 'b'):rep(20), '.',"
	                            " setmetatable({}, {__index = asked}))",
	              "=share"),
	    kLuaOK);
	ASSERT_GT(sOwnTime.count(), 0);
	const int64_t own = sOwnTime.count() * (VD_LuaEngine::kInstructionsPerSecond / 1'000'000) / 1'000;
	// The matcher's steps and the script's instructions come on top: a few dozen a place.
	EXPECT_LT(fEngine.PeakCallInstructions(), own + own / 4 + 420 * 100);
}

// A plain search walks its text and its pattern in C: a loop of a few instructions around the
// search of a megabyte, or of a megabyte's pattern, spends the budget in a few dozen turns.
TEST_F(LuaPatternsTest, APlainSearchIsChargedByTheBytesItWalks)
{
	fEngine.SetInstructionBudget(10'000'000);
	for (const char* script :
	    {"local s = ('b'):rep(1048576) calls = 0\n"
	     "while true do s:find('x', 1, true) calls = calls + 1 end\n",
	        "local s = ('b'):rep(1048576) .. 'x' calls = 0\n"
	        "while true do s:find('x') calls = calls + 1 end\n",
	        "local p = ('b'):rep(1048576) calls = 0\n"
	        "while true do string.find('a', p) calls = calls + 1 end\n"}) {
		VD_LuaEngine::Budget budget(fEngine, "search", VD_ScriptOverrun::kStop);
		EXPECT_EQ(fEngine.RunString(script, "=search"), kLuaRunError) << script;
		EXPECT_TRUE(budget.Stopped()) << script;
		EXPECT_FALSE(budget.StoppedByTime()) << script;
		EXPECT_LT(Global("calls"), 200) << script;
	}
}

// Once the budget stopped a call, no message handler of the script runs again in it.
TEST_F(LuaPatternsTest, AStoppedCallRunsNoMessageHandler)
{
	fEngine.SetInstructionBudget(1'000'000);
	VD_LuaEngine::Budget budget(fEngine, "handled", VD_ScriptOverrun::kStop);
	EXPECT_EQ(fEngine.RunString("handled = 0\n"
	                            "for i = 1, 100 do\n"
	                            "  xpcall(function() while true do end end,\n"
	                            "    function(m) handled = handled + 1 return m end)\n"
	                            "end\n",
	              "=handled"),
	    kLuaRunError);
	EXPECT_TRUE(budget.Stopped());
	EXPECT_EQ(Global("handled"), 0);
	// An ordinary error still reaches the handler, which gets the message.
	VD_LuaEngine::Budget fresh(fEngine, "fresh", VD_ScriptOverrun::kStop);
	EXPECT_EQ(
	    fEngine.RunString(
	        "ok, got = xpcall(error, function(m) return 'handled: ' .. m end, 'x')", "=fresh"),
	    kLuaOK);
	VD_String got;
	ASSERT_EQ(fEngine.GetGlobalString("got", got), kLuaOK);
	EXPECT_STREQ(got.Buffer(), "handled: x");
}

// A call that spends processor time no count sees ends at the time limit of a stopping budget,
// whatever else the machine runs: here the count is out of reach, as a slow call into the
// program every few instructions would keep it.
TEST_F(LuaPatternsTest, ACallEndsAtItsProcessorTime)
{
	fEngine.SetInstructionBudget(int64_t {1} << 50);
	fEngine.SetTimeBudget(std::chrono::milliseconds(200));
	VD_LuaEngine::Budget budget(fEngine, "spinner", VD_ScriptOverrun::kStop);
	EXPECT_EQ(fEngine.RunString("while true do end", "=spinner"), kLuaRunError);
	EXPECT_TRUE(budget.Stopped());
	EXPECT_TRUE(budget.StoppedByTime());
	EXPECT_EQ(PatternConsoleLinesWith(fConsole,
	              "spinner: stopped after running past its budget of 0.2 seconds of processor time"),
	    1);
}

} // namespace
