#pragma once

#include "lib_kovo/layers/layerscripthost.h"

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

private:
	// Pushes a fresh environment made from the template.
	void _PushEnvironment(lua_State* L);

	ScriptManager& fEngine;
};
