#include "scripting/scriptmanager.h"

#include <lua.hpp>

#include <algorithm>
#include <string>

#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/layers/layerscripthost.h"
#include "lib_kovo/script/pkg_kovo.h"
#include "scripting/layerscripts.h"
#include "scripting/pkg_zelto/pkg_zelto.h"
#include "scripting/menuscript.h"
#include "scripting/toolscript.h"
#include "scripting/scripthost.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/scriptpreviews.h"
#include "scripting/scriptfolders.h"
#include "scripting/scriptprefs.h"
#include "vd_base/foundation/vd_diriterator.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_objectgone.h"
#include "vd_lua/lua/vd_console.h"
#include "vd_lua/lua/vd_scriptlock.h"

namespace {

bool IsScriptFile(const VD_String& path)
{
	VD_String extension = VD_Path(path).Extension();
	extension.ToLower();
	return extension.Equals("lua");
}

// The entry names of a folder, sorted by bytes so that every run loads in one order.
std::vector<std::string> FolderEntries(const VD_Path& folder)
{
	std::vector<std::string> names;
	if (folder.IsEmpty() || !folder.IsFolder())
		return names;
	VD_DirIterator iterator(folder.Buffer(), false);
	while (const char* name = iterator.Next())
		names.emplace_back(name);
	std::sort(names.begin(), names.end());
	return names;
}

bool AskToStopScript(const char* who)
{
	return CurrentScriptHost().AskToStopScript(who);
}

} // namespace

ScriptManager::ScriptManager()
{
	SetScriptOverrunQuestion(&AskToStopScript);
	int32_t megabytes = kDefaultScriptMemoryLimitMB;
	if (CurrentScriptHost().Prefs().FindInt("ScriptMemoryLimitMB", megabytes) && megabytes > 0)
		SetMemoryLimit(static_cast<size_t>(megabytes) << 20);
	(void)OpenFrameworkPackages();
	(void)OpenPackage(&OpenKovoPackage, "pkg_kovo");
	(void)OpenPackage(&OpenZeltoPackage, "pkg_zelto");
	fLayerScripts = std::make_unique<LayerScriptRunner>(*this);
}

ScriptManager::~ScriptManager()
{
	if (LayerScriptHost() == fLayerScripts.get())
		SetLayerScriptHost(nullptr);
	SaveScriptPrefs();
	Close();
	// What scripts made and left behind goes with the engine.
	ScriptInterface::DestroyLoadedDocuments();
	FreeUnplacedScriptPreviews();
}

VD_Path ScriptManager::ApplicationScriptsFolder() const
{
	return CurrentScriptHost().ApplicationScriptsFolder();
}

VD_Path ScriptManager::UserScriptsFolder() const
{
	// The installer's "scripts" and this "Scripts" are one folder.
	return ScriptFolderPath(CurrentScriptHost().UserContentFolder(nullptr), ScriptFolder::kScripts);
}

VD_Path ScriptManager::CustomResourcesFolder() const
{
	return CurrentScriptHost().UserContentFolder("Custom App Resources");
}

void ScriptManager::BeginObjectUse(const void* object)
{
	fObjectsInUse.push_back(object);
}

void ScriptManager::EndObjectUse(const void* object, size_t size)
{
	const auto found = std::find(fObjectsInUse.rbegin(), fObjectsInUse.rend(), object);
	if (found != fObjectsInUse.rend())
		fObjectsInUse.erase(std::next(found).base());
	if (object == nullptr
	    || std::find(fObjectsInUse.begin(), fObjectsInUse.end(), object) != fObjectsInUse.end())
		return;
	// The outermost call that handed it over has returned: a script that kept it gets an error
	// instead of a dangling reference.
	NotifyObjectGone(object, size);
}

void ScriptManager::LoadScripts()
{
	if (!fModulesPathAdded)
		AddModulesPath();
	SaveScriptPrefs();
	LoadUtilityScripts();
	LoadMenuScripts();
	LoadToolScripts();
	ScriptPrefs prefs(&CurrentScriptHost().Prefs());
	for (const std::unique_ptr<MenuScript>& script : fMenuScripts)
		script->LoadPrefs(prefs);
	for (const std::unique_ptr<ToolScript>& script : fToolScripts)
		script->LoadPrefs(prefs);
	RegisterToolShortcuts();
}

void ScriptManager::_AddModulesFolder(const VD_Path& scriptsFolder)
{
	VD_Path folder(scriptsFolder);
	folder.Append("Modules");
	const std::string entry = std::string(folder.Buffer()) + "/?.so";
	// Set through the C API: the folder's text never becomes code.
	VD_ScriptLock lock;
	lua_State* L = State();
	if (L == nullptr)
		return;
	const auto add = [&entry](lua_State* state) {
		lua_getglobal(state, "package");
		if (lua_istable(state, -1)) {
			lua_getfield(state, -1, "cpath");
			std::string path = lua_isstring(state, -1) ? lua_tostring(state, -1) : "";
			lua_pop(state, 1);
			path += ";";
			path += entry;
			lua_pushlstring(state, path.data(), path.size());
			lua_setfield(state, -2, "cpath");
		}
	};
	if (!RunProtected(L, 0, 0, add))
		ConsolePrintError("The modules folder %s could not be added: not enough memory", folder.Buffer());
}

void ScriptManager::AddModulesPath()
{
	fModulesPathAdded = true;
	_AddModulesFolder(ApplicationScriptsFolder());
	const VD_Path user = UserScriptsFolder();
	if (!user.IsEmpty())
		_AddModulesFolder(user);
}

std::vector<VD_String> ScriptManager::_ScriptFiles(const char* folderName) const
{
	std::vector<VD_String> userPaths;
	std::vector<std::string> taken;
	const VD_Path userScripts = UserScriptsFolder();
	if (!userScripts.IsEmpty()) {
		const VD_Path folder = FindChildNoCase(userScripts, folderName);
		for (const std::string& name : FolderEntries(folder)) {
			VD_Path path(folder);
			path.Append(name.c_str());
			userPaths.emplace_back(path);
			taken.push_back(name);
		}
	}
	std::vector<VD_String> paths;
	VD_Path folder = ApplicationScriptsFolder();
	folder.Append(folderName);
	for (const std::string& name : FolderEntries(folder)) {
		// A user entry of the same name hides the application's, even a folder or another kind.
		if (std::find(taken.begin(), taken.end(), name) != taken.end())
			continue;
		VD_Path path(folder);
		path.Append(name.c_str());
		paths.emplace_back(path);
	}
	paths.insert(paths.end(), userPaths.begin(), userPaths.end());
	std::erase_if(paths, [](const VD_String& path) { return !IsScriptFile(path); });
	return paths;
}

void ScriptManager::LoadUtilityScripts()
{
	if (!fModulesPathAdded)
		AddModulesPath();
	for (const VD_String& path : _ScriptFiles("Utility"))
		(void)RunFile(path.Buffer());
}

namespace {

// Runs the file with ScriptName cleared first, so that a file which sets none is not taken
// under the name the file before it left. Gives the table name, or false.
template <class S> std::unique_ptr<S> LoadScriptFile(ScriptManager& engine, const VD_String& path)
{
	VD_ScriptLock lock;
	if (lua_State* L = engine.State(); L != nullptr) {
		const auto clear = [](lua_State* state) {
			lua_pushnil(state);
			lua_setglobal(state, "ScriptName");
		};
		if (!VD_LuaEngine::RunProtected(L, 0, 0, clear)) {
			ConsolePrintError("%s: not enough memory (the scripts may hold %zu MB)", path.Buffer(),
			    engine.MemoryLimit() >> 20);
			return nullptr;
		}
	}
	if (engine.RunFile(path.Buffer()) != kLuaOK)
		return nullptr;
	engine.SaveTop();
	VD_String table;
	if (engine.GetGlobalString("ScriptName", table) != kLuaOK) {
		ConsolePrintError("%s: ScriptName not found", VD_Path(path).FileName().Buffer());
		engine.RestoreTop();
		return nullptr;
	}
	auto script = std::make_unique<S>(&engine);
	script->path = path;
	if (script->LoadInfo(table.Buffer()) != 0) {
		engine.RestoreTop();
		return nullptr;
	}
	engine.RestoreTop();
	return script;
}

} // namespace

std::unique_ptr<ToolScript> ScriptManager::LoadToolScript(const VD_String& path)
{
	std::unique_ptr<ToolScript> tool = LoadScriptFile<ToolScript>(*this, path);
	if (tool)
		tool->LoadImages(ApplicationScriptsFolder(), CustomResourcesFolder());
	return tool;
}

std::unique_ptr<MenuScript> ScriptManager::LoadMenuScript(const VD_String& path)
{
	return LoadScriptFile<MenuScript>(*this, path);
}

void ScriptManager::SaveScriptPrefs()
{
	ScriptPrefs prefs(&CurrentScriptHost().Prefs());
	fBeginnerTools.clear();
	fVisibleTools.clear();
	while (!fMenuScripts.empty()) {
		std::unique_ptr<MenuScript> script = std::move(fMenuScripts.back());
		fMenuScripts.pop_back();
		script->SavePrefs(prefs);
	}
	while (!fToolScripts.empty()) {
		std::unique_ptr<ToolScript> script = std::move(fToolScripts.back());
		fToolScripts.pop_back();
		script->SavePrefs(prefs);
	}
}

void ScriptManager::RunScriptFile(const char* path, ScriptInterface& si)
{
	if (RunFile(path) != kLuaOK)
		return;
	VD_ScriptLock lock;
	if (PrepareCall("KovoScript") != kLuaOK)
		return;
	BeginObjectUse(&si);
	PushObject(&si, "ScriptInterface");
	(void)Call();
	StepGarbageCollector();
	EndObjectUse(&si, sizeof(si));
}

ToolScript* ScriptManager::FindToolScript(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	for (const std::unique_ptr<ToolScript>& tool : fToolScripts) {
		if (!tool->isSpacer && VD_Path(tool->path).NameWithoutExtension().Equals(name))
			return tool.get();
	}
	return nullptr;
}

VD_String ScriptManager::ToolScriptName(const char* name) const
{
	const ToolScript* tool = FindToolScript(name);
	return tool != nullptr ? tool->tableName : VD_String();
}

bool ScriptManager::UpdateRelevantTools(ScriptInterface& si)
{
	if (KovoModelState::Instance().beginnerMode.Get()) {
		fVisibleTools.clear();
		for (const std::unique_ptr<ToolScript>& tool : fToolScripts)
			fVisibleTools.push_back(tool.get());
		return false;
	}
	const std::vector<ToolScript*> before = fVisibleTools;
	fVisibleTools.clear();
	for (const std::unique_ptr<ToolScript>& tool : fToolScripts) {
		if (tool->isSpacer || tool->IsRelevant(si))
			fVisibleTools.push_back(tool.get());
	}
	return fVisibleTools != before;
}

void ScriptManager::ReloadToolImages()
{
	const VD_Path application = ApplicationScriptsFolder();
	const VD_Path custom = CustomResourcesFolder();
	for (const std::unique_ptr<ToolScript>& tool : fToolScripts) {
		if (!tool->isSpacer)
			tool->LoadImages(application, custom);
	}
}
