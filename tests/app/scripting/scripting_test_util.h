#pragma once

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app_test_util.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lua/luatestconsole.h"
#include "scripting/scripthost.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/scriptmanager.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_installedfonts.h"
#include "vd_lua/lua/vd_scriptlock.h"
#include "vd_platform/fonts/vdp_fonts.h"

// The scanned face name of DejaVu Sans (fonts-dejavu-core); the fonts folder becomes the one
// holding it. Empty when it is not installed. The font library is made ready on every call: a
// widget test shuts it down when it ends.
inline std::string DejaVuSansFace()
{
	if (!InitFontLibrary())
		return "";
	static const std::string face = [] {
		std::string found;
		vdp::FontMatch match;
		if (!InitFontLibrary() || !vdp::MatchFont("DejaVu Sans", 12, vdp::kFontRegular, match)
		    || match.family != "DejaVu Sans")
			return found;
		SetFontsFolder(match.path.substr(0, match.path.rfind('/')).c_str());
		ScanFonts(true);
		for (int32_t i = 0; i < InstalledFontCount(); i++) {
			if (std::string(InstalledFontFileName(i).Buffer()) == "DejaVuSans.ttf")
				found = InstalledFontFaceName(i).Buffer();
		}
		return found;
	}();
	return face;
}

// A main window that records the codes it is sent.
class RecordingMainWindow : public VD_Handler {
public:
	void HandleMessage(VD_Message* message) override
	{
		codes.push_back(message->fWhat);
		messages.push_back(*message);
	}
	std::vector<int32_t> codes;
	// Copies of the messages, parameters included.
	std::vector<VD_Message> messages;
};

// The application side of scripting for tests: folders, preferences and window of its own,
// alerts and beeps counted. Installed while it lives.
class FakeScriptHost : public ScriptHost {
public:
	FakeScriptHost()
	    : fThread(std::this_thread::get_id())
	{
		SetScriptHost(this);
	}
	~FakeScriptHost() override { SetScriptHost(nullptr); }
	FakeScriptHost(const FakeScriptHost&) = delete;
	FakeScriptHost& operator=(const FakeScriptHost&) = delete;

	VD_Path ApplicationScriptsFolder() override { return VD_Path(applicationScripts.c_str()); }
	VD_Path UserContentFolder(const char* subFolder) override
	{
		if (userContent.empty())
			return VD_Path();
		VD_Path folder(userContent.c_str());
		if (subFolder != nullptr && subFolder[0] != '\0')
			folder.Append(subFolder);
		return folder;
	}
	VD_Message& Prefs() override { return prefs; }
	VD_Handler* MainWindow() override { return hasWindow ? &window : nullptr; }
	void ShowLockedAlert() override { alerts++; }
	void WarningBeep() override { beeps++; }
	// Lets a script past its budget run on the first `continueTimes` times it is asked.
	bool AskToStopScript(const char*) override { return ++stopQuestions > continueTimes; }
	bool OnInterfaceThread() override { return std::this_thread::get_id() == fThread; }
	VD_Handler* MainLayerHandler() override { return hasWindow ? &mainLayer : nullptr; }
	bool PostToMainWindow(std::unique_ptr<VD_Message> message) override
	{
		posted.push_back(*message);
		return true;
	}

	std::string applicationScripts;
	std::string userContent;
	VD_Message prefs;
	bool hasWindow = true;
	RecordingMainWindow window;
	RecordingMainWindow mainLayer;
	std::vector<VD_Message> posted;
	int alerts = 0;
	int beeps = 0;
	int stopQuestions = 0;
	int continueTimes = 0;

private:
	std::thread::id fThread;
};

// A script manager on a fake host, the console captured and the program-wide settings restored
// afterwards.
class ScriptingTestBed {
public:
	ScriptingTestBed()
	    : fSavedState(KovoModelState::Instance())
	{
		KovoModelState::Instance().ApplyPreferenceDefaults();
		manager = std::make_unique<ScriptManager>();
	}
	~ScriptingTestBed()
	{
		manager.reset();
		KovoModelState::Instance() = fSavedState;
	}
	ScriptingTestBed(const ScriptingTestBed&) = delete;
	ScriptingTestBed& operator=(const ScriptingTestBed&) = delete;

	// Runs script text in the engine as the program runs a tool script's call: the error
	// message, or "" when it ran.
	std::string Run(const char* text)
	{
		VD_ScriptLock lock;
		lua_State* L = manager->State();
		if (luaL_loadstring(L, text) != LUA_OK
		    || manager->ProtectedCall(0, 0, 0, "test script") != LUA_OK) {
			std::string message = lua_tostring(L, -1);
			lua_pop(L, 1);
			return message;
		}
		return "";
	}
	// A global's value through tostring.
	std::string Global(const char* name)
	{
		VD_ScriptLock lock;
		lua_State* L = manager->State();
		lua_getglobal(L, "tostring");
		lua_getglobal(L, name);
		lua_call(L, 1, 1);
		std::string text = lua_tostring(L, -1);
		lua_pop(L, 1);
		return text;
	}
	// Console lines that contain the text.
	int ConsoleLinesWith(const std::string& text) const
	{
		int count = 0;
		for (const std::string& line : console.Texts())
			count += line.find(text) != std::string::npos ? 1 : 0;
		return count;
	}

	FakeScriptHost host;
	LuaTestConsole console;
	std::unique_ptr<ScriptManager> manager;

private:
	KovoModelState fSavedState;
};

// Loops around one call of C that walks its input many times over, makes nothing and runs a few
// instructions a turn. Each runs kWalkingTurns turns at most, in a fraction of a second, which
// counts a few thousand instructions unless the calls are charged for what they walk; charged,
// each turn costs a good part of kWalkingBudget (setup is far below it) and the loop ends at
// the budget within kWalkingMostTurns turns. Both tool and layer scripts have every name used.
struct WalkingLoop {
	const char* what;
	const char* setup;
	const char* body;
};
inline constexpr int64_t kWalkingBudget = 5'000'000;
inline constexpr int kWalkingTurns = 400;
inline constexpr int kWalkingMostTurns = 40;
inline constexpr WalkingLoop kWalkingLoops[] = {
    {"a table.concat that fails, asked for by string.gsub",
        "local t = setmetatable({}, {__index = table.concat}) "
        "for i = 1, 49999 do t[i] = '' end t[50000] = {}",
        "pcall(string.gsub, 'b', '', t)"},
    {"table.concat", "local t = {} for i = 1, 50000 do t[i] = '' end", "table.concat(t)"},
    {"unpack", "local t = {} for i = 1, 250000 do t[i] = true end", "unpack(t)"},
    {"table.insert and table.remove at the front",
        "local t = {} for i = 1, 50000 do t[i] = true end",
        "table.insert(t, 1, true) table.remove(t, 1)"},
    {"string.byte", "local s = ('x'):rep(250000)", "s:byte(1, -1)"},
    {"string.format", "local f, a = ('%c'):rep(25000), {} for i = 1, 25000 do a[i] = 0 end",
        "string.format(f, unpack(a))"},
    {"math.max", "local a = {} for i = 1, 100000 do a[i] = i end", "math.max(unpack(a))"},
    {"tonumber", "local s = ('1'):rep(1000000)", "tonumber(s)"},
    {"string.find of a long pattern", "local p = ('bbbbbbbbbb'):rep(200000) .. '.'",
        "string.find('a', p)"},
};

// A 640 x 480 document whose current layer is a vector layer, and the interface scripts reach as
// the global si.
class VectorDocumentScriptTest : public ::testing::Test {
protected:
	VectorDocumentScriptTest()
	{
		document.SetDimensions(640, 480);
		auto owned = std::make_unique<MeshLayer>();
		layer = owned.get();
		(void)document.AddLayer(std::move(owned));
		document.SetCurrentLayer(layer);
	}
	~VectorDocumentScriptTest() override { Forget(); }

	// A fresh interface for the document and view, as the next script call gets.
	ScriptInterface& Interface(KovoView* view = nullptr)
	{
		Forget();
		si = std::make_unique<ScriptInterface>(&document, view);
		VD_ScriptLock lock;
		bed.manager->PushObject(si.get(), "ScriptInterface");
		lua_setglobal(bed.manager->State(), "si");
		return *si;
	}
	// The script's si goes before the interface does.
	void Forget()
	{
		if (si == nullptr)
			return;
		VD_ScriptLock lock;
		lua_pushnil(bed.manager->State());
		lua_setglobal(bed.manager->State(), "si");
		si.reset();
	}
	void Ok(const std::string& text) { EXPECT_EQ(bed.Run(text.c_str()), "") << text; }

	ScriptingTestBed bed;
	KovoDoc document;
	MeshLayer* layer = nullptr;
	std::unique_ptr<ScriptInterface> si;
};
