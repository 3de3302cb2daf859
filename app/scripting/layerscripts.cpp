#include "scripting/layerscripts.h"

#include <lua.hpp>

#include <cstdio>
#include <memory>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "scripting/scripthost.h"
#include "scripting/interface/scriptinterface.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "scripting/scriptmanager.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_lua/lua/vd_console.h"
#include "vd_lua/lua/vd_scriptlock.h"

namespace {

// The registry keys of the environment template and of the modules it reads through to.
char sTemplateKey;
char sModulesKey;
// The registry key of the modal windows' functions.
char sModalKey;

constexpr const char* kSafeBaseNames[] = {"assert", "error", "ipairs", "next", "pairs", "pcall",
    "print", "rawequal", "rawget", "rawlen", "rawset", "select", "tonumber", "tostring", "type",
    "unpack", "xpcall", "_VERSION"};
constexpr const char* kReadOnlyModules[] = {"KOVO", "VD", "math", "string", "table"};
constexpr const char* kToluaNames[] = {"cast", "type", "isnull"};
// The interface's modal windows: a layer script runs while a frame is drawn, often with no one
// to answer, so it may not open them.
constexpr const char* kModalGuiNames[] = {"SimpleDialog", "OpenFile", "SaveFile", "SelectFolder",
    "Alert", "PopupDialog"};

int RefuseWrite(lua_State* L)
{
	return luaL_error(L, "attempt to change a read-only module");
}

// getmetatable for tables only: the metatables of strings and program objects are shared with
// every other script.
int TableMetatable(lua_State* L)
{
	if (lua_type(L, 1) != LUA_TTABLE || !lua_getmetatable(L, 1)) {
		lua_pushnil(L);
		return 1;
	}
	lua_pushliteral(L, "__metatable");
	lua_rawget(L, -2);
	if (!lua_isnil(L, -1))
		return 1;
	lua_pop(L, 1);
	return 1;
}

// setmetatable without finalizers: Lua runs a __gc with hooks off, so no budget would stop it,
// and at a time when no script is named as running (a collection step after the call, or the
// engine's close). Lua marks a table for finalizing only when its metatable has __gc as it is
// set, so a field added later does nothing.
int SetMetatableWithoutFinalizer(lua_State* L)
{
	luaL_checktype(L, 1, LUA_TTABLE);
	if (lua_type(L, 2) == LUA_TTABLE) {
		lua_pushliteral(L, "__gc");
		lua_rawget(L, 2);
		if (!lua_isnil(L, -1))
			return luaL_error(L, "a layer script cannot give a table a finalizer (__gc)");
		lua_pop(L, 1);
	}
	lua_pushvalue(L, lua_upvalueindex(1));
	lua_insert(L, 1);
	lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
	return lua_gettop(L);
}

void PushView(lua_State* L, int source, int views);

int RefuseModal(lua_State* L)
{
	return luaL_error(L, "VD.GUI.%s - a layer script cannot open windows",
	    lua_tostring(L, lua_upvalueindex(1)));
}

// __index of a view: the source's value, a table seen through a view of its own, so that class
// tables and anything else reached through a module stay read-only too; a modal window's
// function is replaced by one that refuses.
int ViewIndex(lua_State* L)
{
	lua_pushvalue(L, 2);
	lua_gettable(L, lua_upvalueindex(1));
	if (lua_istable(L, -1)) {
		PushView(L, lua_gettop(L), lua_upvalueindex(2));
	} else if (lua_isfunction(L, -1)) {
		lua_rawgetp(L, LUA_REGISTRYINDEX, &sModalKey);
		if (lua_istable(L, -1)) {
			lua_pushvalue(L, -2);
			lua_rawget(L, -2);
			const bool modal = lua_isstring(L, -1);
			if (modal) {
				lua_pushcclosure(L, &RefuseModal, 1);
				return 1;
			}
			lua_pop(L, 1);
		}
		lua_pop(L, 1);
	}
	return 1;
}

// Pushes the environment's read-only view of the table at source (made once per table, kept in
// the weak table at views): it reads through and refuses writes.
void PushView(lua_State* L, int source, int views)
{
	source = lua_absindex(L, source);
	views = views < 0 && views > LUA_REGISTRYINDEX ? lua_absindex(L, views) : views;
	lua_pushvalue(L, source);
	lua_rawget(L, views);
	if (lua_istable(L, -1))
		return;
	lua_pop(L, 1);
	lua_newtable(L);
	lua_createtable(L, 0, 3);
	lua_pushvalue(L, source);
	lua_pushvalue(L, views);
	lua_pushcclosure(L, &ViewIndex, 2);
	lua_setfield(L, -2, "__index");
	lua_pushcfunction(L, &RefuseWrite);
	lua_setfield(L, -2, "__newindex");
	lua_pushboolean(L, 0);
	lua_setfield(L, -2, "__metatable");
	lua_setmetatable(L, -2);
	lua_pushvalue(L, source);
	lua_pushvalue(L, -2);
	lua_rawset(L, views);
}

// The template: the safe functions, and under sModulesKey the modules each environment gets a
// read-only view of. The views are made per environment, so that no layer's script can leave
// anything in one for another layer's script.
int BuildTemplate(lua_State* L)
{
	lua_newtable(L);
	const int templ = lua_gettop(L);
	lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
	const int globals = lua_gettop(L);
	for (const char* name : kSafeBaseNames) {
		lua_getfield(L, globals, name);
		lua_setfield(L, templ, name);
	}
	lua_pushcfunction(L, &TableMetatable);
	lua_setfield(L, templ, "getmetatable");
	lua_getfield(L, globals, "setmetatable");
	lua_pushcclosure(L, &SetMetatableWithoutFinalizer, 1);
	lua_setfield(L, templ, "setmetatable");
	lua_settop(L, globals);
	lua_pushvalue(L, templ);
	lua_rawsetp(L, LUA_REGISTRYINDEX, &sTemplateKey);

	lua_newtable(L);
	const int modules = lua_gettop(L);
	for (const char* name : kReadOnlyModules) {
		lua_getfield(L, globals, name);
		if (lua_istable(L, -1))
			lua_setfield(L, modules, name);
		else
			lua_pop(L, 1);
	}
	lua_getfield(L, globals, "tolua");
	if (lua_istable(L, -1)) {
		const int tolua = lua_gettop(L);
		lua_newtable(L);
		for (const char* name : kToluaNames) {
			lua_getfield(L, tolua, name);
			lua_setfield(L, -2, name);
		}
		lua_setfield(L, modules, "tolua");
	}
	lua_settop(L, modules);
	lua_rawsetp(L, LUA_REGISTRYINDEX, &sModulesKey);

	// The modal windows' functions, by function, with their names.
	lua_newtable(L);
	const int modal = lua_gettop(L);
	lua_getfield(L, globals, "VD");
	if (lua_istable(L, -1)) {
		lua_getfield(L, -1, "GUI");
		if (lua_istable(L, -1)) {
			for (const char* name : kModalGuiNames) {
				lua_getfield(L, -1, name);
				if (lua_isfunction(L, -1)) {
					lua_pushstring(L, name);
					lua_rawset(L, modal);
				} else {
					lua_pop(L, 1);
				}
			}
		}
	}
	lua_settop(L, modal);
	lua_rawsetp(L, LUA_REGISTRYINDEX, &sModalKey);
	return 0;
}

// Names the document of the layer script running, for the file checks, while it lives.
class RunningScope {
public:
	RunningScope(std::vector<std::string>& running, const KovoDoc* document)
	    : fRunning(running)
	{
		fRunning.emplace_back(document != nullptr ? document->FilePath() : "");
	}
	~RunningScope() { fRunning.pop_back(); }
	RunningScope(const RunningScope&) = delete;
	RunningScope& operator=(const RunningScope&) = delete;

private:
	std::vector<std::string>& fRunning;
};

bool ReadWholeFile(const char* path, std::string& text)
{
	std::unique_ptr<FILE, int (*)(FILE*)> file(OpenRegularFileForReading(path), &std::fclose);
	if (!file)
		return false;
	char buffer[8192];
	size_t got = 0;
	while ((got = std::fread(buffer, 1, sizeof(buffer), file.get())) > 0)
		text.append(buffer, got);
	return std::ferror(file.get()) == 0;
}

} // namespace

LayerScriptRunner::LayerScriptRunner(ScriptManager& engine)
    : fEngine(engine)
{
	VD_ScriptLock lock;
	lua_State* L = fEngine.State();
	if (L == nullptr)
		return;
	lua_pushcfunction(L, &BuildTemplate);
	if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
		ConsolePrintError("%s", lua_tostring(L, -1));
		lua_pop(L, 1);
	}
}

LayerScriptRunner::~LayerScriptRunner() = default;

void LayerScriptRunner::_PushEnvironment(lua_State* L)
{
	lua_newtable(L);
	const int env = lua_gettop(L);
	lua_rawgetp(L, LUA_REGISTRYINDEX, &sTemplateKey);
	if (lua_istable(L, -1)) {
		lua_pushnil(L);
		while (lua_next(L, -2) != 0) {
			lua_pushvalue(L, -2);
			lua_insert(L, -2);
			lua_rawset(L, env);
		}
	}
	lua_pop(L, 1);
	// The environment's views, weak by source table.
	lua_newtable(L);
	const int views = lua_gettop(L);
	lua_createtable(L, 0, 1);
	lua_pushliteral(L, "k");
	lua_setfield(L, -2, "__mode");
	lua_setmetatable(L, views);
	lua_rawgetp(L, LUA_REGISTRYINDEX, &sModulesKey);
	if (lua_istable(L, -1)) {
		lua_pushnil(L);
		while (lua_next(L, -2) != 0) {
			PushView(L, -1, views);
			lua_pushvalue(L, -3);
			lua_insert(L, -2);
			lua_rawset(L, env);
			lua_pop(L, 1);
		}
	}
	lua_pop(L, 2);
	lua_pushvalue(L, env);
	lua_setfield(L, env, "_G");
}

std::string LayerScriptRunner::_Who(KovoLayer& layer) const
{
	const char* name = layer.Name();
	return std::string("The script of layer \"") + (name != nullptr ? name : "") + "\"";
}

void LayerScriptRunner::_NoteOverrun(KovoLayer& layer, const VD_LuaEngine::Budget& budget,
    const char* globalName)
{
	if (!budget.Stopped() && !budget.OutOfMemory())
		return;
	// Run again, the script would take its whole budget again: in the window on every redraw,
	// in a render on every frame and in every worker's copy of the document.
	const std::string key = _Key(layer);
	if (fDropped.insert(key).second) {
		if (budget.OutOfMemory()) {
			ConsolePrintError("%s ran out of the %zu MB scripts may hold and was stopped: the layer "
			                  "is drawn without it from now on",
			    _Who(layer).c_str(), fEngine.MemoryLimit() >> 20);
		} else if (budget.StoppedByTime()) {
			ConsolePrintError("%s ran past its budget of %.3g seconds of processor time and was "
			                  "stopped: the layer is drawn without it from now on",
			    _Who(layer).c_str(), static_cast<double>(fEngine.TimeBudget().count()) / 1000.0);
		} else {
			ConsolePrintError("%s ran past its budget of %lld instructions and was stopped: the "
			                  "layer is drawn without it from now on",
			    _Who(layer).c_str(), static_cast<long long>(fEngine.InstructionBudget()));
		}
	}
	// What the script holds goes, so that no other script is short of memory for it.
	_Free(globalName);
}

std::string LayerScriptRunner::_Key(KovoLayer& layer) const
{
	return std::string(layer.UUID()) + "\n" + layer.LayerScript().Buffer();
}

void LayerScriptRunner::_Free(const char* globalName)
{
	if (globalName != nullptr)
		UnloadLayerScript(globalName);
	lua_gc(fEngine.State(), LUA_GCCOLLECT, 0);
#if defined(__GLIBC__)
	// Each render worker's allocations come from an arena of its own, which keeps what is freed
	// for that thread: handed back, the next script's memory does not come on top of it.
	(void)malloc_trim(0);
#endif
}

void LayerScriptRunner::UnloadLayerScript(const char* globalName)
{
	VD_ScriptLock lock;
	lua_State* L = fEngine.State();
	if (L == nullptr || globalName == nullptr || globalName[0] == '\0')
		return;
	// A name that was never stored is a new string, which may not fit: then there is nothing to
	// unload either.
	lua_pushnil(L);
	(void)VD_LuaEngine::SetGlobalRaw(L, globalName);
}

std::vector<std::string> LayerScriptRunner::ContentFolders()
{
	std::vector<std::string> folders;
	ScriptHost& host = CurrentScriptHost();
	if (std::unique_ptr<VD_PathList> support = host.SupportFolders(nullptr, "Vantor")) {
		for (int32_t i = 0; i < support->Count(); i++)
			folders.emplace_back(support->StringAt(i));
	}
	folders.emplace_back(host.ApplicationScriptsFolder().Buffer());
	folders.emplace_back(host.UserContentFolder(nullptr).Buffer());
	return folders;
}

bool LayerScriptRunner::MayReach(const char* path)
{
	VD_ScriptLock lock;
	// A tool or menu script runs under a budget of its own; code that runs under none (a
	// finalizer run by a collection step or at close) cannot be named, so it reaches nothing.
	if (fRunning.empty() && fEngine.IsRunningScript())
		return true;
	if (!fRunning.empty() && LayerScriptMayReach(fRunning.back().c_str(), path))
		return true;
	ConsolePrintError("A layer script may not reach \"%s\": only its document's folder and the "
	                  "content folders",
	    path != nullptr ? path : "");
	return false;
}

bool LayerScriptRunner::LoadLayerScript(KovoLayer& layer, const char* path, const char* globalName)
{
	std::string text;
	if (path == nullptr || globalName == nullptr || fDropped.contains(_Key(layer))
	    || !ReadWholeFile(path, text))
		return false;
	size_t start = 0;
	if (!text.empty() && text[0] == '#') {
		// A "#!" line: skipped, its line feed kept so that line numbers stay right.
		start = text.find('\n');
		if (start == std::string::npos)
			start = text.size();
	}

	VD_ScriptLock lock;
	lua_State* L = fEngine.State();
	if (L == nullptr)
		return false;
	const int top = lua_gettop(L);
	lua_getglobal(L, "_ALERT");
	const int handler = lua_isfunction(L, -1) ? top + 1 : 0;
	const std::string chunkName = std::string("@") + path;
	// Text only: a precompiled chunk in a document's script could do anything.
	if (luaL_loadbufferx(L, text.data() + start, text.size() - start, chunkName.c_str(), "t")
	    != LUA_OK) {
		const char* message = lua_tostring(L, -1);
		ConsolePrintError("%s", message != nullptr ? message : "cannot load the layer script");
		lua_settop(L, top);
		return false;
	}
	// The environment's tables are the first the script's memory holds.
	if (!VD_LuaEngine::RunProtected(L, 0, 1, [this](lua_State* state) { _PushEnvironment(state); })) {
		ConsolePrintError("%s was not loaded: the scripts hold all of the %zu MB they may",
		    _Who(layer).c_str(), fEngine.MemoryLimit() >> 20);
		lua_settop(L, top);
		return false;
	}
	const int env = lua_gettop(L);
	lua_pushvalue(L, env);
	// The chunk's one upvalue is its _ENV.
	(void)lua_setupvalue(L, env - 1, 1);
	lua_pushvalue(L, env - 1);
	int status = LUA_OK;
	{
		const RunningScope running(fRunning, layer.Document());
		VD_LuaEngine::Budget budget(fEngine, _Who(layer).c_str(), VD_ScriptOverrun::kStop, true);
		status = fEngine.ProtectedCall(0, 0, handler, nullptr);
		_NoteOverrun(layer, budget, nullptr);
	}
	if (status != LUA_OK) {
		lua_settop(L, top);
		return false;
	}
	// The function goes under the global name, a new key that may not fit.
	lua_pushvalue(L, env);
	const auto look = [](lua_State* state) { lua_getfield(state, 1, "LayerScript"); };
	const bool stored = VD_LuaEngine::RunProtected(L, 1, 1, look) && lua_isfunction(L, -1)
	    && VD_LuaEngine::SetGlobalRaw(L, globalName);
	lua_settop(L, top);
	return stored;
}

void LayerScriptRunner::CallLayerScript(KovoLayer& layer, KovoDoc& document, const char* globalName)
{
	VD_ScriptLock lock;
	if (fDropped.contains(_Key(layer))) {
		// Loaded before another copy of the layer was stopped: what this copy holds goes too.
		// Looking the name up makes its string when it is no key, which may not fit: then it
		// was never loaded.
		lua_State* L = fEngine.State();
		const int top = lua_gettop(L);
		const bool loaded = VD_LuaEngine::PushGlobalRaw(L, globalName) && !lua_isnil(L, -1);
		lua_settop(L, top);
		if (loaded)
			_Free(globalName);
		return;
	}
	if (fEngine.PrepareCall(globalName) != kLuaOK)
		return;
	auto si = std::make_unique<ScriptInterface>(&document, nullptr);
	// The interface describes the script's own layer, in that layer's time.
	si->layer = &layer;
	si->layerFrame = layer.DocToLayerFrame(si->frame);
	si->drawingLayer = &layer;
	si->drawingFrame = si->frame;
	si->drawingLayerFrame = si->layerFrame;
	si->PickDrawingLayer();
	si->runsLayerScript = true;
	fEngine.BeginObjectUse(si.get());
	fEngine.PushObject(si.get(), "ScriptInterface");
	{
		const RunningScope running(fRunning, &document);
		VD_LuaEngine::Budget budget(fEngine, _Who(layer).c_str(), VD_ScriptOverrun::kStop, true);
		(void)fEngine.Call();
		_NoteOverrun(layer, budget, globalName);
	}
	fEngine.StepGarbageCollector();
	fEngine.EndObjectUse(si.get(), sizeof(*si));
}
