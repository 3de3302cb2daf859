// The standard library's walking functions as scripts get them: Lua's own answers and errors over
// a table of calls, their argument errors named after the function the script called, and their
// work paid for by what they walk.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "lua/lualibrarytest.h"

namespace {

// stock.* holds Lua's own functions, the globals ours; tables a call changes are shown after it.
const char* const kWalkerComparison = R"LUA(
local function list(t)
  local parts = {}
  for i = 1, 8 do parts[i] = tostring(rawget(t, i)) end
  return table.concat(parts, ',')
end
-- A call on a fresh table, then the table.
local function changing(name, a, b, make, ...)
  local args = pack(...)
  local function run(f)
    return function()
      local t = make()
      local r = pack(pcall(f, t, table.unpack(args, 1, args.n)))
      return show(r) .. ' => ' .. list(t)
    end
  end
  same(name, run(a), run(b))
end
local function five() return {1, 2, 3, 4, 5} end
local function empty() return {} end
local function long() return setmetatable({1, 2, 3}, {__len = function() return 5 end}) end
for _, args in ipairs({{}, {2}, {1}, {5}, {6}, {7}, {0}, {-1}, {'x'}, {2, 'v'}, {1, 'v'},
    {6, 'v'}, {7, 'v'}, {0, 'v'}, {'x', 'v'}, {1, 2, 3}}) do
  changing('insert', stock.insert, table.insert, five, table.unpack(args))
  changing('insert empty', stock.insert, table.insert, empty, table.unpack(args))
  changing('insert len', stock.insert, table.insert, long, table.unpack(args))
  changing('remove', stock.remove, table.remove, five, table.unpack(args))
  changing('remove empty', stock.remove, table.remove, empty, table.unpack(args))
  changing('remove len', stock.remove, table.remove, long, table.unpack(args))
end
same('insert none', stock.insert, table.insert)
same('remove none', stock.remove, table.remove)
same('insert nil', stock.insert, table.insert, nil, 1)
for _, t in ipairs({{}, {'a', 'b', 'c'}, {1, 2.5, 'x'}, {'a', {}, 'c'},
    setmetatable({'a', 'b'}, {__len = function() return 3 end})}) do
  for _, args in ipairs({{}, {','}, {',', 2}, {',', 2, 3}, {',', 3, 2}, {'', -1, 1}, {nil, 1, 2},
      {',', 'x'}, {{}}, {',', 1, 'y'}}) do
    same('concat', stock.concat, table.concat, t, table.unpack(args, 1, 3))
    same('unpack', stock.unpack, table.unpack, t, table.unpack(args, 2, 3))
  end
end
same('concat none', stock.concat, table.concat)
same('unpack none', stock.unpack, table.unpack, 5)
same('unpack huge', stock.unpack, table.unpack, {}, 1, 1e8)
same('unpack overflow', stock.unpack, table.unpack, {}, -2147483647, 2147483647)
same('unpack global', table.unpack, unpack, {1, 2})
for _, args in ipairs({{}, {1}, {2}, {-1}, {-2, -1}, {0}, {0, 0}, {3, 100}, {-100, 2}, {2, 1},
    {'x'}, {1, 'y'}}) do
  same('byte', stock.byte, string.byte, 'hello', table.unpack(args, 1, 2))
  same('byte empty', stock.byte, string.byte, '', table.unpack(args, 1, 2))
end
same('byte none', stock.byte, string.byte)
for _, args in ipairs({{}, {65}, {65, 66, 67}, {256}, {-1}, {'66'}, {'x'}, {65, nil, 66}}) do
  same('char', stock.char, string.char, table.unpack(args, 1, 3))
end
for _, args in ipairs({{'%d', 5}, {'%d', 'x'}, {'%s %s', 1}, {'%q', 'a\nb'}, {'%y'}, {'%5.2f', 3.14159},
    {'%', 1}, {'%c%c', 72, 105}, {'plain'}, {5}, {}, {'%d %d', 1, {}}}) do
  same('format', stock.format, string.format, table.unpack(args, 1, 3))
end
for _, args in ipairs({{}, {1}, {3, 1, 2}, {1, 'x'}, {'2', 1}, {1, nil}}) do
  same('max', stock.max, math.max, table.unpack(args, 1, 3))
  same('min', stock.min, math.min, table.unpack(args, 1, 3))
  same('band', stock.band, bit32.band, table.unpack(args, 1, 3))
  same('bor', stock.bor, bit32.bor, table.unpack(args, 1, 3))
  same('bxor', stock.bxor, bit32.bxor, table.unpack(args, 1, 3))
  same('btest', stock.btest, bit32.btest, table.unpack(args, 1, 3))
end
for _, args in ipairs({{}, {'12'}, {' 0x10 '}, {'z', 36}, {'10', 2}, {'10', 1}, {'10', 'x'}, {12},
    {{}}, {'1e5'}, {nil, 10}, {'ff', 16}}) do
  same('tonumber', stock.tonumber, tonumber, table.unpack(args, 1, 2))
end
for _, args in ipairs({{'ab', 3}, {'ab', 3, ','}, {'', 5}, {'x', 0}, {'x', -1}, {'x'}, {'', 3, '-'}}) do
  same('rep', stock.rep, string.rep, table.unpack(args, 1, 3))
end
for _, args in ipairs({{'count'}, {'bogus'}, {'step', 'x'}, {'isrunning'}}) do
  local a, b = function(...) return type((stock.collectgarbage(...))) end, function(...) return type((collectgarbage(...))) end
  same('collectgarbage', a, b, table.unpack(args, 1, 2))
end
compared, differ = count, bad or 0
)LUA";

class LuaWalkersTest : public LuaLibraryTest {};

TEST_F(LuaWalkersTest, AnswersAndErrorsAreLuasOwn)
{
	PushStockFunctions({{"table", "insert"}, {"table", "remove"}, {"table", "concat"},
	    {"table", "unpack"}, {"string", "byte"}, {"string", "char"}, {"string", "format"},
	    {"string", "rep"}, {"math", "max"}, {"math", "min"}, {"bit32", "band"}, {"bit32", "bor"},
	    {"bit32", "bxor"}, {"bit32", "btest"}, {"_G", "tonumber"}, {"_G", "collectgarbage"}});
	const std::string script = std::string(kSameAsStock) + kWalkerComparison;
	ASSERT_EQ(fEngine.RunString(script.c_str(), "=compare"), kLuaOK)
	    << testing::PrintToString(fConsole.Texts());
	EXPECT_GT(Global("compared"), 300);
	EXPECT_EQ(Global("differ"), 0) << testing::PrintToString(fConsole.Texts());
}

// An argument error names the function as the script called it, as Lua's own errors do.
TEST_F(LuaWalkersTest, ArgumentErrorsNameTheFunctionCalled)
{
	const struct {
		const char* call;
		const char* error;
	} cases[] = {
	    {"string.char('x')", "bad argument #1 to 'char'"},
	    {"math.max(1, 'x')", "bad argument #2 to 'max'"},
	    {"bit32.bor({})", "bad argument #1 to 'bor'"},
	    {"string.format('%d', 'x')", "bad argument #2 to 'format'"},
	    {"('%d'):format('x')", "bad argument #1 to 'format'"},
	    {"tonumber('10', 99)", "bad argument #2 to 'tonumber'"},
	    {"collectgarbage('bogus')", "bad argument #1 to 'collectgarbage'"},
	    {"table.insert({}, 5, 1)", "bad argument #2 to 'insert'"},
	    {"table.concat({}, {})", "bad argument #2 to 'concat'"},
	    {"unpack(5)", "bad argument #1 to 'unpack'"},
	    {"('x'):byte('y')", "bad argument #1 to 'byte'"},
	};
	for (const auto& c : cases) {
		const std::string script = std::string("ok, message = pcall(function() ") + c.call + " end)";
		ASSERT_EQ(fEngine.RunString(script.c_str(), "=named"), kLuaOK) << c.call;
		EXPECT_NE(GlobalText("message").find(c.error), std::string::npos)
		    << c.call << ": " << GlobalText("message");
	}
}

// A load of a long text chunk is paid for by its bytes: a loop that compiles a long comment
// over and over ends at the budget within a few turns.
TEST_F(LuaWalkersTest, ALoadIsPaidForByTheTextItCompiles)
{
	fEngine.SetInstructionBudget(5'000'000);
	VD_LuaEngine::Budget budget(fEngine, "loader", VD_ScriptOverrun::kStop);
	EXPECT_EQ(fEngine.RunString("local s = '--' .. ('xxxxxxxxxx'):rep(50000)\n"
	                            "turns = 0\n"
	                            "for i = 1, 400 do load(s) turns = i end\n",
	              "=loader"),
	    kLuaRunError);
	EXPECT_TRUE(budget.Stopped());
	EXPECT_LE(Global("turns"), 20);
}

} // namespace
