#pragma once

#include <set>
#include <string>
#include <vector>

#include "lib_kovo/layers/layerscripthost.h"
#include "vd_lua/lua/vd_luaengine.h"

class ScriptManager;
struct lua_State;

// Runs the layers' scripts in the application's engine. A layer script comes with a document,
// so it is loaded as text only, each layer's copy in an environment of its own that holds the
// safe base functions, print, read-only views of KOVO, VD, math, string and table, and the
// casts of tolua; os, io, package, require, load, dofile and native modules stay out of reach.
// Two layers running one file therefore keep independent state.
class LayerScriptRunner : public KovoLayerScriptHost {
public:
	// Prepares the environment template in the engine; call before any script runs.
	explicit LayerScriptRunner(ScriptManager& engine);
	~LayerScriptRunner() override;

	bool LoadLayerScript(KovoLayer& layer, const char* path, const char* globalName) override;
	void CallLayerScript(KovoLayer& layer, KovoDoc& document, const char* globalName) override;
	void UnloadLayerScript(const char* globalName) override;
	std::vector<std::string> ContentFolders() override;
	// While a layer script runs: whether the path lies inside its document's roots, a console
	// line when not.
	bool MayReach(const char* path) override;

private:
	std::string _Who(KovoLayer& layer) const;
	// A layer's script, the same in every copy of the layer's document.
	std::string _Key(KovoLayer& layer) const;
	// Frees what the script stored under globalName (none: nothing) and hands the memory back.
	void _Free(const char* globalName);
	// After a load or call: a script stopped by its budget or the memory limit is reported once
	// per layer and script, freed and dropped.
	void _NoteOverrun(KovoLayer& layer, const VD_LuaEngine::Budget& budget, const char* globalName);

	// Pushes a fresh environment made from the template.
	void _PushEnvironment(lua_State* L);

	ScriptManager& fEngine;
	// The document paths of the layer scripts running, innermost last.
	std::vector<std::string> fRunning;
	// The scripts (by _Key) stopped by their budget or the memory limit: not loaded or run again
	// in this process, by any copy of their layer.
	std::set<std::string> fDropped;
};
