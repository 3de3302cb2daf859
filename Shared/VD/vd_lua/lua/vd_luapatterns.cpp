// Lua's patterns, matched by backtracking as the string library matches them (the same items,
// classes, captures, limits and error texts), with every step of the matcher counted: a pattern
// such as forty "a*" before a "b" backtracks through exponentially many ways, all inside one C
// call where the instruction count never looks. Every kStepsPerCharge steps the count goes to
// the engine, which raises the script's budget error once the call has spent its budget.
#include "vd_lua/lua/vd_luapatterns.h"

#include <lua.hpp>

#include <cctype>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vd_lua/lua/vd_luaengine.h"

// A namespace of its own: the library compiles its files in batches.
namespace {
namespace patterns {

constexpr char kEscape = '%';
constexpr const char* kSpecials = "^$*+?.([%-";
// Nested calls of the matcher (Lua's own limit, the same "pattern too complex" past it).
constexpr int kMaxMatchDepth = 200;
// Captures in one pattern (Lua's LUA_MAXCAPTURES, which its headers do not give).
constexpr int kMaxCaptures = 32;
constexpr ptrdiff_t kCaptureUnfinished = -1;
constexpr ptrdiff_t kCapturePosition = -2;
constexpr int64_t kStepsPerCharge = 256;
// What gsub's replacements cost beyond the bytes they copy, in steps of about the time of one
// instruction of an empty Lua loop (as bench/luapatterns_bench measures them): a value pushed
// or added, a number written as text, a table lookup, a call.
constexpr int64_t kStepsPerValue = 4;
constexpr int64_t kStepsPerNumber = 48;
constexpr int64_t kStepsPerLookup = 6;
constexpr int64_t kStepsPerCall = 12;

struct Capture {
	const char* init;
	ptrdiff_t length;
};

struct MatchState {
	lua_State* L;
	VD_LuaEngine* engine;
	const char* sourceStart;
	const char* sourceEnd;
	const char* patternEnd;
	int depth;
	int level;
	int64_t steps;
	Capture capture[kMaxCaptures];
};

MatchState MakeState(lua_State* L, const char* source, size_t sourceLength, const char* pattern,
    size_t patternLength)
{
	MatchState ms {};
	ms.L = L;
	ms.engine = VD_LuaEngine::Of(L);
	ms.sourceStart = source;
	ms.sourceEnd = source + sourceLength;
	ms.patternEnd = pattern + patternLength;
	ms.depth = kMaxMatchDepth;
	return ms;
}

// Steps of work (one a byte walked or compared); the engine hears of them in batches.
inline void Step(MatchState& ms, int64_t count = 1)
{
	ms.steps += count;
	if (ms.steps < kStepsPerCharge)
		return;
	const int64_t steps = ms.steps;
	ms.steps = 0;
	if (ms.engine != nullptr)
		ms.engine->ChargeWork(ms.L, steps);
}

// The steps not yet told, at the end of a call.
void Settle(MatchState& ms)
{
	const int64_t steps = ms.steps;
	ms.steps = 0;
	if (ms.engine != nullptr && steps > 0)
		ms.engine->ChargeWork(ms.L, steps);
}

inline int Byte(char c)
{
	return static_cast<unsigned char>(c);
}

const char* ClassEnd(MatchState& ms, const char* p)
{
	const char* const item = p;
	switch (*p++) {
	case kEscape:
		if (p == ms.patternEnd)
			luaL_error(ms.L, "malformed pattern (ends with '%%')");
		return p + 1;
	case '[':
		if (*p == '^')
			p++;
		// Up to the closing bracket; an escaped one ("%]") does not close.
		do {
			if (p == ms.patternEnd)
				luaL_error(ms.L, "malformed pattern (missing ']')");
			if (*(p++) == kEscape && p < ms.patternEnd)
				p++;
		} while (*p != ']');
		Step(ms, p - item);
		return p + 1;
	default:
		return p;
	}
}

bool MatchClass(int c, int cl)
{
	bool result = false;
	switch (std::tolower(cl)) {
	case 'a':
		result = std::isalpha(c) != 0;
		break;
	case 'c':
		result = std::iscntrl(c) != 0;
		break;
	case 'd':
		result = std::isdigit(c) != 0;
		break;
	case 'g':
		result = std::isgraph(c) != 0;
		break;
	case 'l':
		result = std::islower(c) != 0;
		break;
	case 'p':
		result = std::ispunct(c) != 0;
		break;
	case 's':
		result = std::isspace(c) != 0;
		break;
	case 'u':
		result = std::isupper(c) != 0;
		break;
	case 'w':
		result = std::isalnum(c) != 0;
		break;
	case 'x':
		result = std::isxdigit(c) != 0;
		break;
	case 'z':
		result = c == 0;
		break;
	default:
		return cl == c;
	}
	// An upper-case class is the complement.
	return std::isupper(cl) != 0 ? !result : result;
}

// p at the '[', classEnd at its ']'.
bool MatchBracketClass(MatchState& ms, int c, const char* p, const char* classEnd)
{
	Step(ms, classEnd - p);
	bool inside = true;
	if (*(p + 1) == '^') {
		inside = false;
		p++;
	}
	while (++p < classEnd) {
		if (*p == kEscape) {
			p++;
			if (MatchClass(c, Byte(*p)))
				return inside;
		} else if (*(p + 1) == '-' && p + 2 < classEnd) {
			p += 2;
			if (Byte(*(p - 2)) <= c && c <= Byte(*p))
				return inside;
		} else if (Byte(*p) == c) {
			return inside;
		}
	}
	return !inside;
}

bool SingleMatch(MatchState& ms, const char* s, const char* p, const char* ep)
{
	if (s >= ms.sourceEnd)
		return false;
	const int c = Byte(*s);
	switch (*p) {
	case '.':
		return true;
	case kEscape:
		return MatchClass(c, Byte(*(p + 1)));
	case '[':
		return MatchBracketClass(ms, c, p, ep - 1);
	default:
		return Byte(*p) == c;
	}
}

const char* Match(MatchState& ms, const char* s, const char* p);

const char* MatchBalance(MatchState& ms, const char* s, const char* p)
{
	if (p >= ms.patternEnd - 1)
		luaL_error(ms.L, "malformed pattern (missing arguments to '%%b')");
	if (*s != *p)
		return nullptr;
	const char open = *p;
	const char close = *(p + 1);
	int depth = 1;
	while (++s < ms.sourceEnd) {
		Step(ms);
		if (*s == close) {
			if (--depth == 0)
				return s + 1;
		} else if (*s == open) {
			depth++;
		}
	}
	return nullptr;
}

const char* MaxExpand(MatchState& ms, const char* s, const char* p, const char* ep)
{
	ptrdiff_t count = 0;
	while (SingleMatch(ms, s + count, p, ep)) {
		Step(ms);
		count++;
	}
	// The longest run first, then one shorter at a time.
	while (count >= 0) {
		if (const char* result = Match(ms, s + count, ep + 1); result != nullptr)
			return result;
		count--;
	}
	return nullptr;
}

const char* MinExpand(MatchState& ms, const char* s, const char* p, const char* ep)
{
	for (;;) {
		if (const char* result = Match(ms, s, ep + 1); result != nullptr)
			return result;
		if (!SingleMatch(ms, s, p, ep))
			return nullptr;
		s++;
	}
}

const char* StartCapture(MatchState& ms, const char* s, const char* p, ptrdiff_t what)
{
	const int level = ms.level;
	if (level >= kMaxCaptures)
		luaL_error(ms.L, "too many captures");
	ms.capture[level].init = s;
	ms.capture[level].length = what;
	ms.level = level + 1;
	const char* result = Match(ms, s, p);
	if (result == nullptr)
		ms.level--;
	return result;
}

int CaptureToClose(MatchState& ms)
{
	for (int level = ms.level - 1; level >= 0; level--) {
		if (ms.capture[level].length == kCaptureUnfinished)
			return level;
	}
	return luaL_error(ms.L, "invalid pattern capture");
}

const char* EndCapture(MatchState& ms, const char* s, const char* p)
{
	const int level = CaptureToClose(ms);
	ms.capture[level].length = s - ms.capture[level].init;
	const char* result = Match(ms, s, p);
	if (result == nullptr)
		ms.capture[level].length = kCaptureUnfinished;
	return result;
}

int CheckCapture(MatchState& ms, int digit)
{
	const int level = digit - '1';
	if (level < 0 || level >= ms.level || ms.capture[level].length == kCaptureUnfinished)
		return luaL_error(ms.L, "invalid capture index %%%d", level + 1);
	return level;
}

const char* MatchCapture(MatchState& ms, const char* s, int digit)
{
	const int level = CheckCapture(ms, digit);
	// A position capture's length reads as a huge size, which never fits.
	const auto length = static_cast<size_t>(ms.capture[level].length);
	if (static_cast<size_t>(ms.sourceEnd - s) < length)
		return nullptr;
	Step(ms, static_cast<int64_t>(length));
	if (std::memcmp(ms.capture[level].init, s, length) == 0)
		return s + length;
	return nullptr;
}

const char* Match(MatchState& ms, const char* s, const char* p)
{
	if (ms.depth-- == 0)
		luaL_error(ms.L, "pattern too complex");
	// Every try is a step, an empty pattern's at every place of a long text too.
	Step(ms);
	while (p != ms.patternEnd) {
		// Items matched in place take no level, but each is a step.
		Step(ms);
		bool item = false;
		switch (*p) {
		case '(':
			if (*(p + 1) == ')')
				s = StartCapture(ms, s, p + 2, kCapturePosition);
			else
				s = StartCapture(ms, s, p + 1, kCaptureUnfinished);
			break;
		case ')':
			s = EndCapture(ms, s, p + 1);
			break;
		case '$':
			if (p + 1 == ms.patternEnd) {
				s = s == ms.sourceEnd ? s : nullptr;
				break;
			}
			item = true;
			break;
		case kEscape:
			switch (*(p + 1)) {
			case 'b':
				s = MatchBalance(ms, s, p + 2);
				if (s != nullptr) {
					p += 4;
					continue;
				}
				break;
			case 'f': {
				p += 2;
				if (*p != '[')
					luaL_error(ms.L, "missing '[' after '%%f' in pattern");
				const char* ep = ClassEnd(ms, p);
				const char previous = s == ms.sourceStart ? '\0' : *(s - 1);
				if (!MatchBracketClass(ms, Byte(previous), p, ep - 1)
				    && MatchBracketClass(ms, Byte(*s), p, ep - 1)) {
					p = ep;
					continue;
				}
				s = nullptr;
				break;
			}
			case '0':
			case '1':
			case '2':
			case '3':
			case '4':
			case '5':
			case '6':
			case '7':
			case '8':
			case '9':
				s = MatchCapture(ms, s, Byte(*(p + 1)));
				if (s != nullptr) {
					p += 2;
					continue;
				}
				break;
			default:
				item = true;
				break;
			}
			break;
		default:
			item = true;
			break;
		}
		if (!item)
			break;
		// A single item, perhaps with a repetition after it.
		const char* ep = ClassEnd(ms, p);
		if (!SingleMatch(ms, s, p, ep)) {
			// An item that may match nothing goes on with the rest in place, as Lua's does.
			if (*ep == '*' || *ep == '?' || *ep == '-') {
				p = ep + 1;
				continue;
			}
			s = nullptr;
			break;
		}
		if (*ep == '?') {
			if (const char* result = Match(ms, s + 1, ep + 1); result != nullptr) {
				s = result;
				break;
			}
			p = ep + 1;
			continue;
		}
		if (*ep == '+') {
			s = MaxExpand(ms, s + 1, p, ep);
			break;
		}
		if (*ep == '*') {
			s = MaxExpand(ms, s, p, ep);
			break;
		}
		if (*ep == '-') {
			s = MinExpand(ms, s, p, ep);
			break;
		}
		s++;
		p = ep;
	}
	ms.depth++;
	return s;
}

void PushOneCapture(MatchState& ms, int i, const char* s, const char* e)
{
	if (i >= ms.level) {
		// No captures: the whole match stands for the first.
		if (i == 0)
			lua_pushlstring(ms.L, s, static_cast<size_t>(e - s));
		else
			luaL_error(ms.L, "invalid capture index");
		return;
	}
	const ptrdiff_t length = ms.capture[i].length;
	if (length == kCaptureUnfinished)
		luaL_error(ms.L, "unfinished capture");
	if (length == kCapturePosition)
		lua_pushinteger(ms.L, (ms.capture[i].init - ms.sourceStart) + 1);
	else
		lua_pushlstring(ms.L, ms.capture[i].init, static_cast<size_t>(length));
}

int PushCaptures(MatchState& ms, const char* s, const char* e)
{
	const int count = ms.level == 0 && s != nullptr ? 1 : ms.level;
	luaL_checkstack(ms.L, count, "too many captures");
	for (int i = 0; i < count; i++)
		PushOneCapture(ms, i, s, e);
	return count;
}

// Whether the pattern, embedded zeros and all, holds none of the special characters.
bool NoSpecials(const char* p, size_t length)
{
	size_t upto = 0;
	do {
		if (std::strpbrk(p + upto, kSpecials) != nullptr)
			return false;
		upto += std::strlen(p + upto) + 1;
	} while (upto <= length);
	return true;
}

// A relative position: negative counts back from the end.
size_t Position(lua_Integer position, size_t length)
{
	if (position >= 0)
		return static_cast<size_t>(position);
	if (0u - static_cast<size_t>(position) > length)
		return 0;
	return length - static_cast<size_t>(-position) + 1;
}

const char* FindPlain(const char* s, size_t sLength, const char* p, size_t pLength)
{
	if (pLength == 0)
		return s;
	if (pLength > sLength)
		return nullptr;
	// Linear in the text whatever the two hold.
	return static_cast<const char*>(memmem(s, sLength, p, pLength));
}

// Bytes a plain search went over, counted as the bytes the allocator makes: a search runs through
// them many times faster than the matcher steps.
void ChargeSearch(lua_State* L, size_t bytes)
{
	if (VD_LuaEngine* engine = VD_LuaEngine::Of(L); engine != nullptr)
		engine->ChargeWork(
		    L, static_cast<int64_t>(bytes / VD_LuaEngine::kBytesPerInstruction));
}

int FindOrMatch(lua_State* L, bool find)
{
	size_t sLength = 0;
	size_t pLength = 0;
	const char* s = luaL_checklstring(L, 1, &sLength);
	const char* p = luaL_checklstring(L, 2, &pLength);
	size_t init = Position(luaL_optinteger(L, 3, 1), sLength);
	if (init < 1) {
		init = 1;
	} else if (init > sLength + 1) {
		lua_pushnil(L);
		return 1;
	}
	// A search walks the pattern, as does the look for specials in it.
	if (find)
		ChargeSearch(L, pLength);
	if (find && (lua_toboolean(L, 4) || NoSpecials(p, pLength))) {
		const char* const from = s + init - 1;
		const char* at = FindPlain(from, sLength - init + 1, p, pLength);
		// The text as far as the search went, walked in C: a loop of a few instructions around
		// a search of a long text does not run for ever uncounted.
		ChargeSearch(L, static_cast<size_t>((at != nullptr ? at : s + sLength) - from));
		if (at != nullptr) {
			lua_pushinteger(L, at - s + 1);
			lua_pushinteger(L, static_cast<lua_Integer>(at - s + pLength));
			return 2;
		}
		lua_pushnil(L);
		return 1;
	}
	const bool anchored = *p == '^';
	if (anchored) {
		p++;
		pLength--;
	}
	MatchState ms = MakeState(L, s, sLength, p, pLength);
	const char* from = s + init - 1;
	do {
		ms.level = 0;
		if (const char* end = Match(ms, from, p); end != nullptr) {
			Settle(ms);
			if (find) {
				lua_pushinteger(L, from - s + 1);
				lua_pushinteger(L, end - s);
				return PushCaptures(ms, nullptr, nullptr) + 2;
			}
			return PushCaptures(ms, from, end);
		}
	} while (from++ < ms.sourceEnd && !anchored);
	Settle(ms);
	lua_pushnil(L);
	return 1;
}

int Find(lua_State* L)
{
	return FindOrMatch(L, true);
}

int MatchFunction(lua_State* L)
{
	return FindOrMatch(L, false);
}

// The iterator of gmatch: the text, the pattern and where to go on as upvalues.
int GMatchNext(lua_State* L)
{
	size_t sLength = 0;
	size_t pLength = 0;
	const char* s = lua_tolstring(L, lua_upvalueindex(1), &sLength);
	const char* p = lua_tolstring(L, lua_upvalueindex(2), &pLength);
	MatchState ms = MakeState(L, s, sLength, p, pLength);
	for (const char* from = s + static_cast<size_t>(lua_tointeger(L, lua_upvalueindex(3)));
	     from <= ms.sourceEnd; from++) {
		ms.level = 0;
		if (const char* end = Match(ms, from, p); end != nullptr) {
			Settle(ms);
			lua_Integer next = end - s;
			// An empty match moves on by one.
			if (end == from)
				next++;
			lua_pushinteger(L, next);
			lua_replace(L, lua_upvalueindex(3));
			return PushCaptures(ms, from, end);
		}
	}
	Settle(ms);
	return 0;
}

int GMatch(lua_State* L)
{
	luaL_checkstring(L, 1);
	luaL_checkstring(L, 2);
	lua_settop(L, 2);
	lua_pushinteger(L, 0);
	lua_pushcclosure(L, &GMatchNext, 3);
	return 1;
}

// A piece copied into a gsub's result costs a step; its bytes are counted as the result grows
// to hold them (the allocator counts every byte made).
void AddPiece(MatchState& ms, luaL_Buffer& buffer, const char* text, size_t length)
{
	Step(ms);
	luaL_addlstring(&buffer, text, length);
}

// Capture i copied straight into the result, as Lua's push and add would write it, without
// a value made and hashed for it.
void AddCapture(MatchState& ms, luaL_Buffer& buffer, int i, const char* s, const char* e)
{
	if (i == 0 && ms.level == 0) {
		// No captures: the whole match stands for the first.
		AddPiece(ms, buffer, s, static_cast<size_t>(e - s));
		return;
	}
	if (i >= ms.level || ms.capture[i].length == kCaptureUnfinished) {
		// Raises Lua's error for the index.
		PushOneCapture(ms, i, s, e);
		return;
	}
	if (ms.capture[i].length != kCapturePosition) {
		AddPiece(ms, buffer, ms.capture[i].init, static_cast<size_t>(ms.capture[i].length));
		return;
	}
	// Written here at a step a digit, not pushed as a number and made text by a formatter at
	// many times the cost. A position is far below 10^14, where Lua's "%.14g" would turn to an
	// exponent: its digits are the same.
	char digits[24];
	const std::to_chars_result written
	    = std::to_chars(digits, digits + sizeof(digits), (ms.capture[i].init - ms.sourceStart) + 1);
	const auto length = static_cast<size_t>(written.ptr - digits);
	Step(ms, static_cast<int64_t>(length));
	AddPiece(ms, buffer, digits, length);
}

// The text is walked once a match: a step a byte, since what each walk adds may be nothing
// (an empty capture) and so never reach the memory limit.
void AddReplacementText(MatchState& ms, luaL_Buffer& buffer, const char* s, const char* e)
{
	size_t length = 0;
	const char* text = lua_tolstring(ms.L, 3, &length);
	Step(ms, static_cast<int64_t>(length));
	for (size_t i = 0; i < length; i++) {
		if (text[i] != kEscape) {
			luaL_addchar(&buffer, text[i]);
			continue;
		}
		i++;
		if (std::isdigit(Byte(text[i])) == 0) {
			if (text[i] != kEscape)
				luaL_error(ms.L, "invalid use of '%c' in replacement string", kEscape);
			luaL_addchar(&buffer, text[i]);
		} else if (text[i] == '0') {
			AddPiece(ms, buffer, s, static_cast<size_t>(e - s));
		} else {
			AddCapture(ms, buffer, text[i] - '1', s, e);
		}
	}
}

// How a table or function replacement is asked for a match's value.
struct Asking {
	// The table has an __index, which may be called at every match.
	bool indexed = false;
	// What is asked may run C: a function of C's, or an __index that is no function of the
	// script's. Such a call runs no instruction, and may make nothing, however long it takes: it
	// is charged by its time.
	bool runsC = false;
	VD_LuaEngine::CallTimer* timer = nullptr;
};

// table[key], metamethods and all.
int GetTable(lua_State* L)
{
	lua_gettable(L, 1);
	return 1;
}

// A table's lookup or a function's call: the work of the captures pushed and of the value added
// besides the instructions a function of the script's runs, or the time one of C's takes.
void AddReplacement(MatchState& ms, luaL_Buffer& buffer, const char* s, const char* e, int kind,
    const Asking& asking)
{
	lua_State* L = ms.L;
	if (kind == LUA_TFUNCTION) {
		lua_pushvalue(L, 3);
		const int count = PushCaptures(ms, s, e);
		Step(ms, count * kStepsPerValue + kStepsPerCall);
		if (asking.runsC)
			asking.timer->Call(count, 1);
		else
			lua_call(L, count, 1);
	} else if (kind == LUA_TTABLE) {
		PushOneCapture(ms, 0, s, e);
		Step(ms,
		    kStepsPerValue + (asking.indexed ? kStepsPerLookup + kStepsPerCall : kStepsPerLookup));
		if (asking.runsC) {
			// The lookup as a call of its own: the table and the key under a function that
			// looks up.
			lua_pushcfunction(L, &GetTable);
			lua_insert(L, -2);
			lua_pushvalue(L, 3);
			lua_insert(L, -2);
			asking.timer->Call(2, 1);
		} else {
			lua_gettable(L, 3);
		}
	} else {
		AddReplacementText(ms, buffer, s, e);
		return;
	}
	if (!lua_toboolean(L, -1)) {
		// Nil or false keeps the match as it was.
		lua_pop(L, 1);
		AddPiece(ms, buffer, s, static_cast<size_t>(e - s));
		return;
	}
	if (!lua_isstring(L, -1))
		luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
	// A number is written as text on the way in.
	Step(ms, lua_type(L, -1) == LUA_TNUMBER ? kStepsPerValue + kStepsPerNumber : kStepsPerValue);
	luaL_addvalue(&buffer);
}

int GSub(lua_State* L)
{
	size_t sLength = 0;
	size_t pLength = 0;
	const char* source = luaL_checklstring(L, 1, &sLength);
	const char* p = luaL_checklstring(L, 2, &pLength);
	const int kind = lua_type(L, 3);
	// As Lua reads it: a negative count becomes a huge one.
	const auto most
	    = static_cast<size_t>(luaL_optinteger(L, 4, static_cast<lua_Integer>(sLength + 1)));
	const bool anchored = *p == '^';
	luaL_argcheck(L,
	    kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TFUNCTION || kind == LUA_TTABLE,
	    3, "string/function/table expected");
	Asking asking;
	if (kind == LUA_TFUNCTION) {
		asking.runsC = lua_iscfunction(L, 3) != 0;
	} else if (kind == LUA_TTABLE && luaL_getmetafield(L, 3, "__index") != 0) {
		asking.indexed = true;
		asking.runsC = !lua_isfunction(L, -1) || lua_iscfunction(L, -1) != 0;
		lua_pop(L, 1);
	}
	VD_LuaEngine::CallTimer timer(L);
	asking.timer = &timer;
	luaL_Buffer buffer;
	luaL_buffinit(L, &buffer);
	if (anchored) {
		p++;
		pLength--;
	}
	MatchState ms = MakeState(L, source, sLength, p, pLength);
	const char* s = source;
	size_t count = 0;
	while (count < most) {
		ms.level = 0;
		const char* e = Match(ms, s, p);
		if (e != nullptr) {
			count++;
			AddReplacement(ms, buffer, s, e, kind, asking);
		}
		if (e != nullptr && e > s) {
			s = e;
		} else if (s < ms.sourceEnd) {
			luaL_addchar(&buffer, *s++);
		} else {
			break;
		}
		if (anchored)
			break;
	}
	Settle(ms);
	luaL_addlstring(&buffer, s, static_cast<size_t>(ms.sourceEnd - s));
	luaL_pushresult(&buffer);
	lua_pushinteger(L, static_cast<lua_Integer>(count));
	return 2;
}

} // namespace patterns
} // namespace

void OpenBudgetedStrings(lua_State* L)
{
	using namespace patterns;
	lua_getglobal(L, "string");
	if (lua_istable(L, -1)) {
		const luaL_Reg functions[] = {{"find", &Find}, {"match", &MatchFunction},
		    {"gmatch", &GMatch}, {"gsub", &GSub}, {nullptr, nullptr}};
		luaL_setfuncs(L, functions, 0);
	}
	lua_pop(L, 1);
}
