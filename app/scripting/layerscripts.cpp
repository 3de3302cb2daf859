#include "scripting/layerscripts.h"

#include <lua.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "lib_kovo/layers/kovolayer.h"
#include "scripting/scriptinterface.h"
#include "scripting/scriptmanager.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_lua/lua/vd_console.h"
#include "vd_lua/lua/vd_scriptlock.h"

namespace {

// The registry keys of the environment template and of the modules it reads through to.
char sTemplateKey;
char sModulesKey;

constexpr const char* kSafeBaseNames[] = {"assert", "error", "ipairs", "next", "pairs", "pcall",
    "print", "rawequal", "rawget", "rawlen", "rawset", "select", "setmetatable", "tonumber",
    "tostring", "type", "unpack", "xpcall", "_VERSION"};
constexpr const char* kReadOnlyModules[] = {"KOVO", "VD", "math", "string", "table"};
constexpr const char* kToluaNames[] = {"cast", "type", "isnull"};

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

// Pushes a table that reads through to the value on top of the stack (replaced) and refuses
// writes.
void WrapReadOnly(lua_State* L)
{
	const int source = lua_gettop(L);
	lua_newtable(L);
	lua_createtable(L, 0, 3);
	lua_pushvalue(L, source);
	lua_setfield(L, -2, "__index");
	lua_pushcfunction(L, &RefuseWrite);
	lua_setfield(L, -2, "__newindex");
	lua_pushboolean(L, 0);
	lua_setfield(L, -2, "__metatable");
	lua_setmetatable(L, -2);
	lua_replace(L, source);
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
	return 0;
}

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
	lua_rawgetp(L, LUA_REGISTRYINDEX, &sModulesKey);
	if (lua_istable(L, -1)) {
		lua_pushnil(L);
		while (lua_next(L, -2) != 0) {
			WrapReadOnly(L);
			lua_pushvalue(L, -2);
			lua_insert(L, -2);
			lua_rawset(L, env);
		}
	}
	lua_pop(L, 1);
	lua_pushvalue(L, env);
	lua_setfield(L, env, "_G");
}

bool LayerScriptRunner::LoadLayerScript(KovoLayer&, const char* path, const char* globalName)
{
	std::string text;
	if (path == nullptr || globalName == nullptr || !ReadWholeFile(path, text))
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
	_PushEnvironment(L);
	const int env = lua_gettop(L);
	lua_pushvalue(L, env);
	// The chunk's one upvalue is its _ENV.
	(void)lua_setupvalue(L, env - 1, 1);
	lua_pushvalue(L, env - 1);
	if (lua_pcall(L, 0, 0, handler) != LUA_OK) {
		lua_settop(L, top);
		return false;
	}
	lua_getfield(L, env, "LayerScript");
	bool stored = false;
	if (lua_isfunction(L, -1)) {
		lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
		lua_pushstring(L, globalName);
		lua_pushvalue(L, -3);
		lua_rawset(L, -3);
		stored = true;
	}
	lua_settop(L, top);
	return stored;
}

void LayerScriptRunner::CallLayerScript(KovoLayer& layer, KovoDoc& document, const char* globalName)
{
	VD_ScriptLock lock;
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
	(void)fEngine.Call();
	fEngine.StepGarbageCollector();
	fEngine.EndObjectUse(si.get(), sizeof(*si));
}
