#include "vd_lua/lua/vd_luaengine.h"

#include <lua.hpp>
extern "C" {
#include <lfs.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_lua/bind/vd_luabind.h"
#include "vd_lua/lua/vd_console.h"
#include "vd_lua/lua/vd_luaconsole.h"
#include "vd_lua/lua/vd_luapatterns.h"
#include "vd_lua/lua/vd_luawalkers.h"
#include "vd_lua/lua/vd_scriptlock.h"
#include "vd_lua/packages/pkg_vd.h"
#include "vd_lua/packages/pkg_vd_gui.h"
#include "vd_platform/thread/vdp_thread.h"

namespace {

std::vector<VD_LuaEngine*>& EngineList()
{
	static std::vector<VD_LuaEngine*> sEngines;
	return sEngines;
}

VD_ScriptOverrunQuestion sOverrunQuestion = nullptr;

// The processor time the calling thread has used. A script's calls take as much of it on a
// busy machine as on an idle one, where the wall time they take grows with the load.
std::chrono::nanoseconds ThreadTime()
{
	return std::chrono::nanoseconds(vdp::ThreadProcessorNanoseconds());
}

void* Allocate(void* engine, void* block, size_t oldSize, size_t size)
{
	return static_cast<VD_LuaEngine*>(engine)->_Allocate(block, oldSize, size);
}

void CountHook(lua_State* L, lua_Debug*)
{
	if (VD_LuaEngine* engine = VD_LuaEngine::Of(L); engine != nullptr)
		engine->_CountInstructions(L);
}

// Lua ends the program when this returns: the reason goes to standard error, where it can still
// be read, rather than to a console window that will never draw it. Only a string is read, as
// converting a number would allocate. A failed allocation leaves the state's status a memory
// error and no message of its own: whatever is on top of the stack is not its reason.
int Panic(lua_State* L)
{
	const char* message = nullptr;
	if (lua_status(L) == LUA_ERRMEM)
		message = "not enough memory";
	else if (lua_type(L, -1) == LUA_TSTRING)
		message = lua_tostring(L, -1);
	std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n",
	    message != nullptr ? message : "no message");
	std::fflush(stderr);
	return 0;
}

// _ALERT: every text or number on the stack as one error line; as a message handler it hands
// the message on unchanged.
int Alert(lua_State* L)
{
	const int count = lua_gettop(L);
	for (int i = 1; i <= count; i++) {
		const int kind = lua_type(L, i);
		if (kind == LUA_TSTRING || kind == LUA_TNUMBER) {
			lua_pushvalue(L, i);
			ConsolePrintError("%s", lua_tostring(L, -1));
			lua_pop(L, 1);
		}
	}
	return count > 0 ? 1 : 0;
}

// print: the arguments through tostring, separated by tabs, as one console line.
int Print(lua_State* L)
{
	const int count = lua_gettop(L);
	std::string line;
	lua_getglobal(L, "tostring");
	for (int i = 1; i <= count; i++) {
		lua_pushvalue(L, -1);
		lua_pushvalue(L, i);
		lua_call(L, 1, 1);
		const char* text = lua_tostring(L, -1);
		if (text == nullptr)
			return luaL_error(L, "'tostring' must return a string to 'print'");
		if (i > 1)
			line += '\t';
		line += text;
		lua_pop(L, 1);
	}
	ConsolePrintColored(line.c_str(), kConsoleTextColor);
	return 0;
}

// load, loadstring and loadfile with their mode fixed to text: a binary chunk (string.dump makes
// them) can break the interpreter's checks.
int LoadText(lua_State* L)
{
	// A text chunk is compiled byte by byte in one call (a function handing pieces over costs
	// its instructions).
	if (lua_type(L, 1) == LUA_TSTRING) {
		if (VD_LuaEngine* engine = VD_LuaEngine::Of(L); engine != nullptr)
			engine->ChargeWork(L, static_cast<int64_t>(lua_rawlen(L, 1)));
	}
	const int modeArgument = lua_tointeger(L, lua_upvalueindex(2));
	lua_settop(L, std::max(lua_gettop(L), modeArgument));
	lua_pushliteral(L, "t");
	lua_replace(L, modeArgument);
	lua_pushvalue(L, lua_upvalueindex(1));
	lua_insert(L, 1);
	lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
	return lua_gettop(L);
}

int DoFileText(lua_State* L)
{
	const char* path = luaL_optstring(L, 1, nullptr);
	lua_settop(L, 1);
	if (luaL_loadfilex(L, path, "t") != LUA_OK)
		return lua_error(L);
	lua_call(L, 0, LUA_MULTRET);
	return lua_gettop(L) - 1;
}

// package.searchers' Lua-file searcher with the mode fixed to text, as Lua's own is but for
// the mode: the module's file found along package.path, loaded, and its name as the loader's
// extra value; a file that does not load as text is an error naming it.
int SearchTextModule(lua_State* L)
{
	const char* name = luaL_checkstring(L, 1);
	lua_getfield(L, lua_upvalueindex(1), "path");
	const char* path = lua_tostring(L, -1);
	if (path == nullptr)
		return luaL_error(L, "'package.path' must be a string");
	lua_getfield(L, lua_upvalueindex(1), "searchpath");
	lua_pushstring(L, name);
	lua_pushstring(L, path);
	lua_call(L, 2, 2);
	if (lua_isnil(L, -2)) {
		// Not found: the places tried, as Lua's searcher answers.
		return 1;
	}
	lua_pop(L, 1);
	const char* file = lua_tostring(L, -1);
	const int fileIndex = lua_gettop(L);
	if (luaL_loadfilex(L, file, "t") != LUA_OK) {
		return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s",
		    lua_tostring(L, 1), lua_tostring(L, fileIndex), lua_tostring(L, -1));
	}
	lua_pushvalue(L, fileIndex);
	return 2;
}

void FixModuleSearcher(lua_State* L)
{
	lua_getglobal(L, "package");
	if (!lua_istable(L, -1)) {
		lua_pop(L, 1);
		return;
	}
	lua_getfield(L, -1, "searchers");
	if (lua_istable(L, -1)) {
		lua_pushvalue(L, -2);
		lua_pushcclosure(L, &SearchTextModule, 1);
		lua_rawseti(L, -2, 2);
	}
	lua_pop(L, 2);
}

void FixLoadMode(lua_State* L, const char* name, int modeArgument)
{
	lua_getglobal(L, name);
	if (!lua_isfunction(L, -1)) {
		lua_pop(L, 1);
		return;
	}
	lua_pushinteger(L, modeArgument);
	lua_pushcclosure(L, &LoadText, 2);
	lua_setglobal(L, name);
}

// The message handler of xpcall, given as its upvalue, run only while the script's budget has
// not stopped it: Lua runs a handler for an error raised in the count hook with the hook off,
// so a handler that loops would never be stopped.
int GuardedMessageHandler(lua_State* L)
{
	if (VD_LuaEngine* engine = VD_LuaEngine::Of(L); engine != nullptr && engine->_BudgetStopped()) {
		lua_settop(L, 1);
		return 1;
	}
	lua_pushvalue(L, lua_upvalueindex(1));
	lua_insert(L, 1);
	lua_call(L, lua_gettop(L) - 1, 1);
	return 1;
}

// xpcall (f, handler, ...) with the handler guarded, through Lua's own xpcall (the upvalue).
int GuardedXPCall(lua_State* L)
{
	luaL_checkany(L, 2);
	lua_pushvalue(L, 2);
	lua_pushcclosure(L, &GuardedMessageHandler, 1);
	lua_replace(L, 2);
	lua_pushvalue(L, lua_upvalueindex(1));
	lua_insert(L, 1);
	lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
	return lua_gettop(L);
}

void GuardXPCall(lua_State* L)
{
	lua_getglobal(L, "xpcall");
	if (!lua_isfunction(L, -1)) {
		lua_pop(L, 1);
		return;
	}
	lua_pushcclosure(L, &GuardedXPCall, 1);
	lua_setglobal(L, "xpcall");
}

int OpenBase(lua_State* L)
{
	luaL_openlibs(L);
	FixLoadMode(L, "load", 3);
	FixLoadMode(L, "loadstring", 3);
	FixLoadMode(L, "loadfile", 2);
	lua_pushcfunction(L, &DoFileText);
	lua_setglobal(L, "dofile");
	FixModuleSearcher(L);
	GuardXPCall(L);
	OpenBudgetedStrings(L);
	OpenBudgetedWalkers(L);
	luaL_requiref(L, "lfs", &luaopen_lfs, 1);
	lua_pop(L, 1);
	lua_pushcfunction(L, &Alert);
	lua_setglobal(L, "_ALERT");
	lua_pushcfunction(L, &Print);
	lua_setglobal(L, "print");
	vdlua::OpenRuntime(L);
	return 0;
}

// Pushes object[name], or nil when the lookup raises an error (a metamethod may, and so may
// making the name's string).
void PushFieldProtected(lua_State* L, int object, const char* name)
{
	lua_pushvalue(L, object);
	if (!VD_LuaEngine::RunProtected(L, 1, 1, [name](lua_State* state) { lua_getfield(state, 1, name); }))
		lua_pushnil(L);
}


// The C function of RunProtected: the work, then its arguments, on its stack.
struct ProtectedWork {
	void (*work)(lua_State*, const void*);
	const void* data;
	int results;
};

int RunProtectedWork(lua_State* L)
{
	const auto* work = static_cast<const ProtectedWork*>(lua_touserdata(L, 1));
	lua_remove(L, 1);
	work->work(L, work->data);
	return work->results;
}

// Reports a load error through _ALERT and drops it.
void ReportLoadError(lua_State* L)
{
	lua_pushcfunction(L, &Alert);
	lua_insert(L, -2);
	if (lua_pcall(L, 1, 0, 0) != LUA_OK)
		lua_pop(L, 1);
}

} // namespace

void SetScriptOverrunQuestion(VD_ScriptOverrunQuestion question)
{
	VD_ScriptLock lock;
	sOverrunQuestion = question;
}

VD_LuaEngine::Budget::Budget(
    VD_LuaEngine& engine, const char* who, VD_ScriptOverrun overrun, bool quiet)
    : fEngine(engine)
    , fOuter(engine.fBudget)
    , fWho(who != nullptr ? who : "script")
    , fOverrun(overrun)
    , fQuiet(quiet)
    , fStartTime(ThreadTime())
    , fLastLook(std::chrono::steady_clock::now())
    , fLastTimeLook(fLastLook)
{
	VD_ScriptLock lock;
	fEngine.fBudget = this;
}

VD_LuaEngine::Budget::~Budget()
{
	VD_ScriptLock lock;
	fEngine.fBudget = fOuter;
	// A stopped call, or the allocator, may have left the hook firing at every instruction.
	if (fEngine.fState != nullptr && (fOuter == nullptr || !fOuter->fStopped))
		lua_sethook(fEngine.fState, &CountHook, LUA_MASKCOUNT, kInstructionStep);
}

void VD_LuaEngine::SetInstructionBudget(int64_t instructions)
{
	VD_ScriptLock lock;
	fInstructionBudget = std::max<int64_t>(instructions, kInstructionStep);
}

void VD_LuaEngine::SetTimeBudget(std::chrono::milliseconds time)
{
	VD_ScriptLock lock;
	fTimeBudget = std::max(time, std::chrono::milliseconds {0});
}

void VD_LuaEngine::_CountInstructions(lua_State* L)
{
	_Spend(L, std::max(lua_gethookcount(L), 1));
}

void VD_LuaEngine::ChargeWork(lua_State* L, int64_t instructions)
{
	if (instructions > 0)
		_Spend(L, instructions);
}

int64_t VD_LuaEngine::_Counted() const
{
	return fBudget != nullptr ? fBudget->fUsed : 0;
}

VD_LuaEngine::CallTimer::CallTimer(lua_State* L)
    : fL(L)
    , fEngine(Of(L))
{
}

void VD_LuaEngine::CallTimer::Call(int arguments, int results)
{
	_Begin();
	const int status = lua_pcall(fL, arguments, results, 0);
	_End();
	if (status == LUA_ERRMEM)
		RaiseMemoryError(fL);
	if (status != LUA_OK)
		lua_error(fL);
}

void VD_LuaEngine::CallTimer::_Begin()
{
	if (fEngine == nullptr)
		return;
	fCounted = fEngine->_Counted();
	if (fThreadTime.count() < 0) {
		fThreadTime = ThreadTime();
		fCountedAtReading = fCounted;
	}
	fStart = std::chrono::steady_clock::now();
}

void VD_LuaEngine::CallTimer::_End()
{
	if (fEngine == nullptr)
		return;
	// The rate is taken per microsecond, so that hours of nanoseconds do not overflow.
	constexpr int64_t kPerMicrosecond = kInstructionsPerSecond / 1'000'000;
	const auto instructionsIn
	    = [](std::chrono::nanoseconds time) { return time.count() * kPerMicrosecond / 1'000; };
	const std::chrono::nanoseconds took = std::chrono::steady_clock::now() - fStart;
	const int64_t counted = fEngine->_Counted();
	// Whatever the call ran of the script's own, or made, was counted as it went.
	int64_t instructions = instructionsIn(took) - (counted - fCounted);
	if (took > kLongCall) {
		// The clock time may hold waits for a core. The processor time since the last reading
		// holds none, but holds work before the call that was paid for: by the budget's count
		// (instructions, steps, bytes and the charges of shorter calls). The rest is this call's.
		const std::chrono::nanoseconds now = ThreadTime();
		// A count given back by the user's "go on" is no measure of what was paid.
		const int64_t paid = std::max<int64_t>(counted - fCountedAtReading, 0);
		instructions = std::min(instructions, instructionsIn(now - fThreadTime) - paid);
		fThreadTime = now;
		fCountedAtReading = counted + std::max<int64_t>(instructions, 0);
	}
	fEngine->ChargeWork(fL, instructions);
}

void VD_LuaEngine::RaiseMemoryError(lua_State* L)
{
	// A block no allocation can give: the allocator refuses it, and Lua raises its memory
	// error as for any failed allocation.
	(void)lua_newuserdata(L, kUnallocatable);
}

bool VD_LuaEngine::_Overrun(Budget& budget, std::chrono::steady_clock::time_point now)
{
	const bool pastCount = budget.fUsed > fInstructionBudget;
	// Only a script that is stopped without asking has a time limit: a tool or menu script the
	// user started may take as long as the user lets it.
	bool pastTime = false;
	if (!pastCount && budget.fOverrun == VD_ScriptOverrun::kStop && fTimeBudget.count() > 0
	    && now - budget.fLastTimeLook >= kTimeLookInterval) {
		budget.fLastTimeLook = now;
		pastTime = ThreadTime() - budget.fStartTime > fTimeBudget;
	}
	if (!pastCount && !pastTime)
		return false;
	if (budget.fOverrun == VD_ScriptOverrun::kAsk && sOverrunQuestion != nullptr
	    && !sOverrunQuestion(budget.fWho.c_str())) {
		budget.fUsed = 0;
		budget.fBytesMade = 0;
		return false;
	}
	budget.fStoppedByTime = pastTime;
	return true;
}

void VD_LuaEngine::_Spend(lua_State* L, int64_t instructions)
{
	Budget* budget = fBudget;
	if (budget == nullptr)
		return;
	if (!budget->fStopped) {
		budget->fUsed += instructions;
		fPeakCallInstructions = std::max(fPeakCallInstructions, budget->fUsed);
		const auto now = std::chrono::steady_clock::now();
		if (!_Overrun(*budget, now)) {
			// Instructions that each take long (a slow call into the program every few) are
			// counted one at a time, so that the time limit is looked at soon enough; the
			// allocator may also have asked for a count at the next instruction.
			const int current = lua_gethookcount(L);
			int step = static_cast<int>(kInstructionStep);
			if (budget->fOverrun == VD_ScriptOverrun::kStop && fTimeBudget.count() > 0
			    && now - budget->fLastLook > kSlowInstruction * std::max(current, 1))
				step = 1;
			budget->fLastLook = now;
			if (current != step)
				lua_sethook(L, &CountHook, LUA_MASKCOUNT, step);
			return;
		}
		budget->fStopped = true;
		// From here every instruction raises the error again, so that no pcall of the
		// script's own can catch it and carry on.
		lua_sethook(L, &CountHook, LUA_MASKCOUNT, 1);
	}
	if (budget->fQuiet) {
		lua_pushboolean(L, 0);
		lua_error(L);
	}
	// Lua's own formatting knows no 64-bit integers.
	char limit[48];
	if (budget->fStoppedByTime) {
		std::snprintf(limit, sizeof(limit), "%.3g seconds of processor time",
		    static_cast<double>(fTimeBudget.count()) / 1000.0);
	} else {
		std::snprintf(
		    limit, sizeof(limit), "%lld instructions", static_cast<long long>(fInstructionBudget));
	}
	luaL_error(L, "%s: stopped after running past its budget of %s", budget->fWho.c_str(), limit);
}

void* VD_LuaEngine::_Allocate(void* block, size_t oldSize, size_t size)
{
	// Without a block, oldSize tells what kind of object is made.
	const size_t held = block != nullptr ? oldSize : 0;
	if (size == 0) {
		free(block);
		fMemoryInUse -= held;
		return nullptr;
	}
	// Shrinking never fails; growing past the limit fails as running out of memory does.
	if (size > held && fMemoryLimit != 0
	    && fMemoryInUse + fNativeInUse.load(std::memory_order_relaxed) - held + size > fMemoryLimit)
		return nullptr;
	if (size >= kUnallocatable)
		return nullptr;
	void* moved = realloc(block, size);
	if (moved == nullptr)
		return nullptr;
	fMemoryInUse = fMemoryInUse - held + size;
	if (Budget* budget = fBudget; budget != nullptr && size > held && !budget->fStopped) {
		// The bytes a script makes count as instructions: a C function called once per
		// instruction may make a megabyte each time.
		budget->fBytesMade += size - held;
		if (budget->fBytesMade >= kBytesPerInstruction) {
			budget->fUsed += static_cast<int64_t>(budget->fBytesMade / kBytesPerInstruction);
			budget->fBytesMade %= kBytesPerInstruction;
			// No error can be raised here: the hook stops the script at its next instruction.
			if (budget->fUsed > fInstructionBudget && fState != nullptr)
				lua_sethook(fState, &CountHook, LUA_MASKCOUNT, 1);
		}
	}
	return moved;
}

bool VD_LuaEngine::ChargeNative(lua_State* L, size_t bytes)
{
	VD_ScriptLock lock;
	const auto fits = [&] { return fMemoryLimit == 0 || MemoryInUse() + bytes <= fMemoryLimit; };
	// The collector sees only the small script objects: what they hold natively may be garbage.
	if (!fits() && L != nullptr)
		lua_gc(L, LUA_GCCOLLECT, 0);
	if (!fits()) {
		if (fBudget != nullptr)
			fBudget->fOutOfMemory = true;
		return false;
	}
	fNativeInUse += bytes;
	return true;
}

void VD_LuaEngine::CreditNative(size_t bytes)
{
	size_t held = fNativeInUse.load();
	while (!fNativeInUse.compare_exchange_weak(held, held - std::min(held, bytes))) {
	}
}

VD_LuaEngine::VD_LuaEngine()
{
	VD_ScriptLock lock;
	fState = lua_newstate(&Allocate, this);
	if (fState == nullptr) {
		ConsolePrintError("The script engine could not be created");
		return;
	}
	lua_atpanic(fState, &Panic);
	lua_sethook(fState, &CountHook, LUA_MASKCOUNT, kInstructionStep);
	lua_pushcfunction(fState, &OpenBase);
	if (lua_pcall(fState, 0, 0, 0) != LUA_OK) {
		ConsolePrintError("%s", lua_tostring(fState, -1));
		lua_pop(fState, 1);
	}
	EngineList().push_back(this);
	// The console window opens on the first line printed, unless output is captured elsewhere.
	VD_LuaConsole::Install();
}

VD_LuaEngine::~VD_LuaEngine()
{
	Close();
}

void VD_LuaEngine::Close()
{
	VD_ScriptLock lock;
	if (fState == nullptr)
		return;
	vdlua::CloseRuntime(fState);
	lua_close(fState);
	fState = nullptr;
	fSavedTops.clear();
	std::vector<VD_LuaEngine*>& engines = EngineList();
	engines.erase(std::remove(engines.begin(), engines.end(), this), engines.end());
}

const std::vector<VD_LuaEngine*>& VD_LuaEngine::Engines()
{
	return EngineList();
}

VD_LuaEngine* VD_LuaEngine::Of(lua_State* L)
{
	void* engine = nullptr;
	if (L == nullptr || lua_getallocf(L, &engine) != &Allocate)
		return nullptr;
	return static_cast<VD_LuaEngine*>(engine);
}

int VD_LuaEngine::OpenPackage(int (*opener)(lua_State*), const char* name)
{
	VD_ScriptLock lock;
	if (fState == nullptr)
		return kLuaRunError;
	lua_State* L = fState;
	const int top = lua_gettop(L);
	lua_pushcfunction(L, &Alert);
	lua_pushcfunction(L, opener);
	if (!RunProtected(L, 0, 1, [name](lua_State* state) { lua_pushstring(state, name); })) {
		lua_settop(L, top);
		_NoteMemoryError(name);
		return kLuaRunError;
	}
	const int status = lua_pcall(L, 1, 0, top + 1);
	lua_settop(L, top);
	return status == LUA_OK ? kLuaOK : kLuaRunError;
}

int VD_LuaEngine::OpenFrameworkPackages()
{
	int result = OpenPackage(&OpenVDPackage, "pkg_vd");
	if (result == kLuaOK)
		result = OpenPackage(&OpenVDGUIPackage, "pkg_vd_gui");
	if (result == kLuaOK) {
		VD_ScriptLock lock;
		lua_register(fState, "SimpleDialogRegister", &SimpleDialogRegister);
	}
	return result;
}

int VD_LuaEngine::RunFile(const char* path)
{
	VD_ScriptLock lock;
	if (fState == nullptr || path == nullptr)
		return kLuaCannotOpen;
	FILE* file = OpenRegularFileForReading(path);
	if (file == nullptr)
		return kLuaCannotOpen;
	std::string text;
	char buffer[8192];
	size_t got;
	while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0)
		text.append(buffer, got);
	const bool readFailed = ferror(file) != 0;
	fclose(file);
	if (readFailed)
		return kLuaCannotOpen;
	size_t start = 0;
	if (!text.empty() && text[0] == '#') {
		// A "#!" line: skipped, its line feed kept so that line numbers stay right.
		start = text.find('\n');
		if (start == std::string::npos)
			start = text.size();
	}
	const std::string chunkName = std::string("@") + path;
	lua_State* L = fState;
	const int top = lua_gettop(L);
	lua_pushcfunction(L, &Alert);
	if (luaL_loadbufferx(L, text.data() + start, text.size() - start, chunkName.c_str(), "t")
	    != LUA_OK) {
		ReportLoadError(L);
		lua_settop(L, top);
		return kLuaRunError;
	}
	const int status = ProtectedCall(0, 0, top + 1, path);
	lua_settop(L, top);
	return status == LUA_OK ? kLuaOK : kLuaRunError;
}

int VD_LuaEngine::RunString(const char* text, const char* chunkName)
{
	VD_ScriptLock lock;
	if (fState == nullptr || text == nullptr)
		return kLuaRunError;
	lua_State* L = fState;
	const int top = lua_gettop(L);
	lua_pushcfunction(L, &Alert);
	if (luaL_loadbufferx(L, text, strlen(text), chunkName != nullptr ? chunkName : "=script", "t")
	    != LUA_OK) {
		ReportLoadError(L);
		lua_settop(L, top);
		return kLuaRunError;
	}
	const int status = ProtectedCall(0, 0, top + 1, chunkName != nullptr ? chunkName : "script");
	lua_settop(L, top);
	return status == LUA_OK ? kLuaOK : kLuaRunError;
}

int VD_LuaEngine::StoreLayerScript(const char* globalName)
{
	VD_ScriptLock lock;
	if (fState == nullptr || globalName == nullptr)
		return kLuaRunError;
	lua_State* L = fState;
	PushGlobalRaw(L, "LayerScript");
	if (lua_isnil(L, -1)) {
		lua_pop(L, 1);
		return kLuaGlobalMissing;
	}
	if (!SetGlobalRaw(L, globalName)) {
		_NoteMemoryError(globalName);
		return kLuaRunError;
	}
	return kLuaOK;
}

void VD_LuaEngine::SaveTop()
{
	VD_ScriptLock lock;
	if (fState != nullptr)
		fSavedTops.push_back(lua_gettop(fState));
}

void VD_LuaEngine::RestoreTop()
{
	VD_ScriptLock lock;
	if (fState == nullptr || fSavedTops.empty())
		return;
	lua_settop(fState, fSavedTops.back());
	fSavedTops.pop_back();
}

int VD_LuaEngine::GetGlobalString(const char* name, VD_String& out)
{
	VD_ScriptLock lock;
	out.Set("");
	if (fState == nullptr || name == nullptr)
		return kLuaGlobalMissing;
	PushGlobalRaw(fState, name);
	const int kind = lua_type(fState, -1);
	int result = kLuaGlobalMissing;
	if (kind == LUA_TSTRING || kind == LUA_TNUMBER) {
		out.Set(lua_tostring(fState, -1));
		result = kLuaOK;
	}
	lua_pop(fState, 1);
	return result;
}

int VD_LuaEngine::PrepareCall(const char* function)
{
	VD_ScriptLock lock;
	if (fState == nullptr || function == nullptr)
		return kLuaFunctionMissing;
	SaveTop();
	fArgCount = 0;
	fArgumentFailed = false;
	fCallName = function;
	lua_pushcfunction(fState, &Alert);
	fHandlerIndex = lua_gettop(fState);
	// With no memory to look in, the call is prepared to fail as out of memory.
	if (!PushGlobalRaw(fState, function)) {
		fArgumentFailed = true;
		return kLuaOK;
	}
	if (!lua_isfunction(fState, -1)) {
		RestoreTop();
		return kLuaFunctionMissing;
	}
	return kLuaOK;
}

int VD_LuaEngine::PrepareMethodCall(const char* table, const char* function)
{
	VD_ScriptLock lock;
	if (fState == nullptr || table == nullptr || function == nullptr)
		return kLuaFunctionMissing;
	SaveTop();
	fArgCount = 0;
	fArgumentFailed = false;
	fCallName = std::string(table) + ":" + function;
	lua_State* L = fState;
	lua_pushcfunction(L, &Alert);
	fHandlerIndex = lua_gettop(L);
	if (!PushGlobalRaw(L, table)) {
		fArgumentFailed = true;
		return kLuaOK;
	}
	const int kind = lua_type(L, -1);
	if (kind != LUA_TTABLE && kind != LUA_TUSERDATA) {
		RestoreTop();
		return kLuaFunctionMissing;
	}
	PushFieldProtected(L, -1, function);
	if (!lua_isfunction(L, -1)) {
		RestoreTop();
		return kLuaFunctionMissing;
	}
	// The function, then the table as its first argument.
	lua_insert(L, -2);
	fArgCount = 1;
	return kLuaOK;
}

void VD_LuaEngine::PushNumber(int value)
{
	VD_ScriptLock lock;
	if (fState == nullptr)
		return;
	lua_pushnumber(fState, value);
	fArgCount++;
}

void VD_LuaEngine::PushObject(void* object, const char* typeName)
{
	VD_ScriptLock lock;
	if (fState == nullptr)
		return;
	// A new script object allocates: with no memory left the call goes without being made, not
	// with its arguments out of place.
	const auto push = [object, typeName](lua_State* L) { vdlua::PushReference(L, object, typeName); };
	if (!RunProtected(fState, 0, 1, push)) {
		fArgumentFailed = true;
		lua_pushnil(fState);
	}
	fArgCount++;
}

int VD_LuaEngine::ProtectedCall(int arguments, int results, int handler, const char* who)
{
	VD_ScriptLock lock;
	std::optional<Budget> budget;
	if (fBudget == nullptr)
		budget.emplace(*this, who, VD_ScriptOverrun::kAsk);
	const int status = lua_pcall(fState, arguments, results, handler);
	// The message handler never sees a memory error.
	if (status == LUA_ERRMEM)
		_NoteMemoryError(who);
	return status;
}

bool VD_LuaEngine::_RunProtected(lua_State* L, int arguments, int results,
    void (*work)(lua_State*, const void*), const void* data)
{
	// Neither push allocates: a C function without upvalues and a light userdata.
	ProtectedWork protectedWork {work, data, results};
	lua_pushcfunction(L, &RunProtectedWork);
	lua_insert(L, -(arguments + 1));
	lua_pushlightuserdata(L, &protectedWork);
	lua_insert(L, -(arguments + 1));
	if (lua_pcall(L, arguments + 1, results, 0) == LUA_OK)
		return true;
	lua_pop(L, 1);
	return false;
}

bool VD_LuaEngine::PushGlobalRaw(lua_State* L, const char* name)
{
	const auto push = [name](lua_State* state) {
		lua_rawgeti(state, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
		lua_pushstring(state, name);
		lua_rawget(state, -2);
	};
	if (RunProtected(L, 0, 1, push))
		return true;
	lua_pushnil(L);
	return false;
}

bool VD_LuaEngine::SetGlobalRaw(lua_State* L, const char* name)
{
	const auto store = [name](lua_State* state) {
		lua_rawgeti(state, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
		lua_pushstring(state, name);
		lua_pushvalue(state, 1);
		lua_rawset(state, -3);
	};
	return RunProtected(L, 1, 0, store);
}

void VD_LuaEngine::_NoteMemoryError(const char* who)
{
	if (fBudget != nullptr) {
		if (fBudget->fOutOfMemory)
			return;
		fBudget->fOutOfMemory = true;
		if (fBudget->fQuiet)
			return;
		who = fBudget->fWho.c_str();
	}
	ConsolePrintError("%s: not enough memory (the scripts may hold %zu MB)",
	    who != nullptr ? who : "script", fMemoryLimit >> 20);
}

int VD_LuaEngine::_FinishCall(int results)
{
	int status = LUA_ERRMEM;
	if (fArgumentFailed)
		_NoteMemoryError(fCallName.c_str());
	else
		status = ProtectedCall(fArgCount, results, fHandlerIndex, fCallName.c_str());
	fArgCount = 0;
	fArgumentFailed = false;
	return status == LUA_OK ? kLuaOK : kLuaRunError;
}

int VD_LuaEngine::Call()
{
	VD_ScriptLock lock;
	if (fState == nullptr)
		return kLuaRunError;
	const int result = _FinishCall(0);
	RestoreTop();
	return result;
}

int VD_LuaEngine::CallBool(bool& out)
{
	VD_ScriptLock lock;
	if (fState == nullptr)
		return kLuaRunError;
	int result = _FinishCall(1);
	if (result == kLuaOK) {
		if (lua_isboolean(fState, -1))
			out = lua_toboolean(fState, -1) != 0;
		else
			result = kLuaWrongResult;
	}
	RestoreTop();
	return result;
}

int VD_LuaEngine::CallString(VD_String& out)
{
	VD_ScriptLock lock;
	if (fState == nullptr)
		return kLuaRunError;
	int result = _FinishCall(1);
	if (result == kLuaOK) {
		const int kind = lua_type(fState, -1);
		if (kind == LUA_TSTRING || kind == LUA_TNUMBER)
			out.Set(lua_tostring(fState, -1));
		else
			result = kLuaWrongResult;
	}
	RestoreTop();
	return result;
}

void VD_LuaEngine::StepGarbageCollector()
{
	VD_ScriptLock lock;
	if (fState != nullptr)
		lua_gc(fState, LUA_GCSTEP, 0);
}

bool VD_LuaEngine::HasMouseHandler(const char* name)
{
	VD_ScriptLock lock;
	if (fState == nullptr || name == nullptr)
		return false;
	lua_State* L = fState;
	const int top = lua_gettop(L);
	PushGlobalRaw(L, name);
	bool has = false;
	if (lua_istable(L, -1)) {
		PushFieldProtected(L, -1, "OnMouseDown");
		has = lua_isfunction(L, -1);
	}
	lua_settop(L, top);
	return has;
}
