#pragma once

#include <cstdint>
#include <vector>

struct lua_State;
class VD_String;

// Result codes of the engine's calls.
enum : int {
	kLuaOK = 0,
	kLuaFunctionMissing = -3,
	kLuaGlobalMissing = -4,
	kLuaRunError = -5,
	kLuaCannotOpen = -6,
	kLuaWrongResult = -10,
};

// How RunFile accepts a chunk: script folders may hold precompiled chunks, scripts that come
// from documents load as text only.
enum class VD_LuaChunks { kTextOrBinary, kTextOnly };

// The script interpreter: one Lua state with the standard libraries, lfs and the binding run
// time. Every call holds the script lock; a caller that prepares, pushes and calls holds a
// VD_ScriptLock around the whole sequence.
class VD_LuaEngine {
public:
	VD_LuaEngine();
	virtual ~VD_LuaEngine();
	VD_LuaEngine(const VD_LuaEngine&) = delete;
	VD_LuaEngine& operator=(const VD_LuaEngine&) = delete;

	// Closes the state (a second close does nothing).
	void Close();
	lua_State* State() const { return fState; }

	// Opens the modules VD and VD.GUI and the global SimpleDialogRegister.
	[[nodiscard]] int OpenFrameworkPackages();
	// Opens a package through its opener under a protected call: 0, or kLuaRunError with the
	// error printed.
	[[nodiscard]] int OpenPackage(int (*opener)(lua_State*), const char* name);

	// Loads and runs a file (UTF-8 path). A first line starting with "#" is skipped.
	[[nodiscard]] int RunFile(const char* path, VD_LuaChunks chunks = VD_LuaChunks::kTextOrBinary);
	// Loads and runs script text (always as text).
	[[nodiscard]] int RunString(const char* text, const char* chunkName);
	// Stores the global function LayerScript under a global name.
	[[nodiscard]] int StoreLayerScript(const char* globalName);

	void SaveTop();
	void RestoreTop();

	[[nodiscard]] int GetGlobalString(const char* name, VD_String& out);

	[[nodiscard]] int PrepareCall(const char* function);
	[[nodiscard]] int PrepareMethodCall(const char* table, const char* function);
	void PushNumber(int value);
	void PushObject(void* object, const char* typeName);
	int Call();
	[[nodiscard]] int CallBool(bool& out);
	[[nodiscard]] int CallString(VD_String& out);

	void StepGarbageCollector();
	bool HasMouseHandler(const char* name);

	// Every open engine (under the script lock).
	static const std::vector<VD_LuaEngine*>& Engines();

private:
	int _FinishCall(int results);

	lua_State* fState = nullptr;
	std::vector<int> fSavedTops;
	int fArgCount = 0;
	int fHandlerIndex = 0;
};
