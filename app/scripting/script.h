#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

class KovoView;
class ScriptInterface;
class ScriptManager;
class ScriptPrefs;

// One loaded tool or menu script: its file, the name of its global table, the texts it gives,
// and every call the program makes into it. A call finds the function in the table, pushes the
// arguments, calls it protected and reads the result; a missing table or function, an error or
// a result of the wrong kind gives the callback's default. The objects pushed are invalid for
// the script once the call returns.
class Script {
public:
	explicit Script(ScriptManager* engine);
	virtual ~Script();
	Script(const Script&) = delete;
	Script& operator=(const Script&) = delete;

	// Reads the information functions of the table; 0 (always).
	virtual int32_t LoadInfo(const char* table);

	void HandleMessage(ScriptInterface& si, KovoView* view, int32_t code);
	// UpdateWidgets of the table when present, then RunUpdateTable of KOVO.
	void UpdateWidgets(ScriptInterface& si);
	bool HideConstructionCurves(ScriptInterface& si);
	bool IsRelevant(ScriptInterface& si);
	bool IsEnabled(ScriptInterface& si);
	bool IsBeginnerScript();
	// Refreshes description from the script.
	void Description();
	void ResetPrefs();
	void LoadPrefs(ScriptPrefs& prefs);
	void SavePrefs(ScriptPrefs& prefs);
	// Run of the table; when it changed the document's current layer, the main window hears
	// 1005.
	void Run(ScriptInterface& si);

	VD_Path path;
	VD_String tableName;
	VD_String name {"???"};
	VD_String version {"???"};
	VD_String description {"???"};
	VD_String creator {"???"};
	VD_String beginnerDescription;
	VD_String beginnerDisabledDescription;
	ScriptManager* engine;

protected:
	// One argument of a call: an object under its script type (invalidated for the script after
	// the call over its size; a size of 0 leaves it valid), or a number.
	struct Arg {
		void* object = nullptr;
		const char* typeName = nullptr;
		size_t size = 0;
		int32_t number = 0;
	};
	static Arg Object(void* object, const char* typeName, size_t size)
	{
		return Arg {object, typeName, size, 0};
	}
	static Arg Number(int32_t value) { return Arg {nullptr, nullptr, 0, value}; }
	// The size of an object that stays valid after the call: a document view lives on and
	// invalidates its script objects itself when it is destroyed.
	static constexpr size_t kViewOutlivesCall = 0;

	// Whether the table has the function.
	bool HasFunction(const char* function);
	// Calls the function with the arguments: the engine's result code (kLuaFunctionMissing
	// when there is nothing to call). boolOut and textOut receive a result of their kind.
	int CallFunction(const char* function, std::initializer_list<Arg> args, bool* boolOut = nullptr,
	    VD_String* textOut = nullptr);
	// The function's answer when it gives one of the right kind, else the default.
	bool CallBoolOr(const char* function, std::initializer_list<Arg> args, bool fallback);
	// Stores a text answer; false leaves the text as it was.
	bool CallStringInto(const char* function, VD_String& text);
};
