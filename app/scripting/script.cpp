#include "scripting/script.h"

#include "lib_kovo/document/kovodoc.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/scripthost.h"
#include "scripting/scriptmanager.h"
#include "scripting/scriptprefs.h"
#include "vd_lua/lua/vd_scriptlock.h"

namespace {

// The main window's message that makes the panels follow the current layer.
constexpr int32_t kCurrentLayerChanged = 1005;

} // namespace

Script::Script(ScriptManager* scriptEngine)
    : engine(scriptEngine)
{
}

Script::~Script() = default;

bool Script::HasFunction(const char* function)
{
	if (engine == nullptr || tableName.IsEmpty())
		return false;
	VD_ScriptLock lock;
	if (engine->PrepareMethodCall(tableName.Buffer(), function) != kLuaOK)
		return false;
	engine->RestoreTop();
	return true;
}

int Script::CallFunction(
    const char* function, std::initializer_list<Arg> args, bool* boolOut, VD_String* textOut)
{
	if (engine == nullptr || tableName.IsEmpty())
		return kLuaFunctionMissing;
	// Prepare, push and call are one sequence: no other thread's call may come between them.
	VD_ScriptLock lock;
	if (engine->PrepareMethodCall(tableName.Buffer(), function) != kLuaOK)
		return kLuaFunctionMissing;
	for (const Arg& arg : args) {
		if (arg.typeName != nullptr) {
			engine->BeginObjectUse(arg.object);
			engine->PushObject(arg.object, arg.typeName);
		} else {
			engine->PushNumber(arg.number);
		}
	}
	int result = kLuaOK;
	if (boolOut != nullptr)
		result = engine->CallBool(*boolOut);
	else if (textOut != nullptr)
		result = engine->CallString(*textOut);
	else
		result = engine->Call();
	engine->StepGarbageCollector();
	for (const Arg& arg : args) {
		if (arg.typeName != nullptr)
			engine->EndObjectUse(arg.object, arg.size);
	}
	return result;
}

bool Script::CallBoolOr(const char* function, std::initializer_list<Arg> args, bool fallback)
{
	bool answer = fallback;
	if (CallFunction(function, args, &answer) != kLuaOK)
		return fallback;
	return answer;
}

bool Script::CallStringInto(const char* function, VD_String& text)
{
	VD_String answer;
	if (CallFunction(function, {}, nullptr, &answer) != kLuaOK)
		return false;
	text.Set(answer);
	return true;
}

int32_t Script::LoadInfo(const char* table)
{
	tableName.Set(table != nullptr ? table : "");
	(void)CallStringInto("Name", name);
	(void)CallStringInto("Version", version);
	(void)CallStringInto("Description", description);
	(void)CallStringInto("Creator", creator);
	if (HasFunction("BeginnerDescription"))
		(void)CallStringInto("BeginnerDescription", beginnerDescription);
	else
		beginnerDescription.Set(description);
	if (HasFunction("BeginnerDisabledDescription"))
		(void)CallStringInto("BeginnerDisabledDescription", beginnerDisabledDescription);
	else
		beginnerDisabledDescription.Set(description);
	return 0;
}

void Script::HandleMessage(ScriptInterface& si, KovoView* view, int32_t code)
{
	(void)CallFunction("HandleMessage",
	    {Object(&si, "ScriptInterface", sizeof(si)), Object(view, "KovoView", kViewOutlivesCall),
	        Number(code)});
}

void Script::UpdateWidgets(ScriptInterface& si)
{
	(void)CallFunction("UpdateWidgets", {Object(&si, "ScriptInterface", sizeof(si))});
	if (engine == nullptr)
		return;
	// RunUpdateTable is defined by the scripts themselves, as a method of KOVO.
	VD_ScriptLock lock;
	if (engine->PrepareMethodCall("KOVO", "RunUpdateTable") != kLuaOK)
		return;
	engine->BeginObjectUse(&si);
	engine->PushObject(&si, "ScriptInterface");
	(void)engine->Call();
	engine->StepGarbageCollector();
	engine->EndObjectUse(&si, sizeof(si));
}

bool Script::HideConstructionCurves(ScriptInterface& si)
{
	return CallBoolOr(
	    "HideConstructionCurves", {Object(&si, "ScriptInterface", sizeof(si))}, false);
}

bool Script::IsRelevant(ScriptInterface& si)
{
	return CallBoolOr("IsRelevant", {Object(&si, "ScriptInterface", sizeof(si))}, true);
}

bool Script::IsEnabled(ScriptInterface& si)
{
	return CallBoolOr("IsEnabled", {Object(&si, "ScriptInterface", sizeof(si))}, true);
}

bool Script::IsBeginnerScript()
{
	return CallBoolOr("IsBeginnerScript", {}, false);
}

void Script::Description()
{
	(void)CallStringInto("Description", description);
}

void Script::ResetPrefs()
{
	(void)CallFunction("ResetPrefs", {});
}

void Script::LoadPrefs(ScriptPrefs& prefs)
{
	(void)CallFunction("LoadPrefs", {Object(&prefs, "ScriptPrefs", sizeof(prefs))});
}

void Script::SavePrefs(ScriptPrefs& prefs)
{
	(void)CallFunction("SavePrefs", {Object(&prefs, "ScriptPrefs", sizeof(prefs))});
}

void Script::Run(ScriptInterface& si)
{
	if (!HasFunction("Run"))
		return;
	KovoDoc* document = si.document;
	const KovoLayer* before = document != nullptr ? document->CurrentLayer() : nullptr;
	(void)CallFunction("Run", {Object(&si, "ScriptInterface", sizeof(si))});
	if (document != nullptr && document->CurrentLayer() != before)
		SendToMainWindow(kCurrentLayerChanged);
}
