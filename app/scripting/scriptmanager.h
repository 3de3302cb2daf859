#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_lua/lua/vd_luaengine.h"

class LayerScriptRunner;
class MenuScript;
class ScriptInterface;
class ToolScript;
class VD_KeyBindingNode;
class VD_KeyBindings;

// The application's one script engine with the packages pkg_vd, pkg_vd_gui, pkg_kovo and
// pkg_zelto open, and its lists of tool and menu scripts. It loads the utility, menu and tool
// scripts of the application's and the user's Scripts folders (a user file takes the place of
// the application's file of the same name), runs single script files, and keeps its scripts'
// preferences in the user preferences. Interface thread only, except the layer scripts it runs
// for the layers (see LayerScripts).
class ScriptManager : public VD_LuaEngine {
public:
	// The preference "ScriptMemoryLimitMB": what the scripts' state may hold, in megabytes.
	static constexpr int32_t kDefaultScriptMemoryLimitMB = 512;

	ScriptManager();
	~ScriptManager() override;

	// Saves every script's preferences, drops the scripts and loads them all again.
	void LoadScripts();
	// Adds the "Modules" folders to package.cpath, once per engine.
	void AddModulesPath();
	void LoadUtilityScripts();
	void LoadMenuScripts();
	void LoadToolScripts();
	// One script file: null when it cannot be opened, fails, or sets no ScriptName.
	std::unique_ptr<ToolScript> LoadToolScript(const VD_String& path);
	std::unique_ptr<MenuScript> LoadMenuScript(const VD_String& path);
	// Lets every script save its preferences, menu scripts then tools, each list last to first,
	// and deletes them all.
	void SaveScriptPrefs();
	// Runs the file, then its function KovoScript with the interface.
	void RunScriptFile(const char* path, ScriptInterface& si);
	// The tool loaded from "<name>.lua" (case-sensitive); null for none or a null name.
	ToolScript* FindToolScript(const char* name) const;
	VD_String ToolScriptName(const char* name) const;
	// Rebuilds the visible tools from their relevance; true when the list changed.
	bool UpdateRelevantTools(ScriptInterface& si);
	// Loads the images of every tool again.
	void ReloadToolImages();

	// The menu scripts of one category folder: the user's (nested folders first) and the
	// application's of the same category; either path may be empty, parent may be null.
	void LoadMenuCategoryFolder(const VD_Path& userFolder, const VD_Path& applicationFolder,
	    const char* parentCategory);
	// Gives every tool an action "[TOOL]<table>" in a "[TOOLGROUP]<group>" branch of the
	// application's binding tree (or of the given manager), taking over the keys bound there.
	void RegisterToolShortcuts();
	void RegisterToolShortcuts(VD_KeyBindings* bindings);
	// The same for a tree the shortcut files read or write: missing entries only, no keys taken.
	void AddToolShortcuts(VD_KeyBindingNode* root, const char* filter);
	// Whether an outdated user tool list takes in the application's new entries and is written
	// back (the preference "AutoUpdateToolList"); off until the application sets it.
	void SetAutoUpdateToolList(bool on) { fAutoUpdateToolList = on; }
	// Called with the context after every load of the tool scripts (the application registers
	// the tools' names in its string table); null for none.
	void SetToolsLoadedHook(void (*hook)(void* context), void* context)
	{
		fToolsLoadedHook = hook;
		fToolsLoadedContext = context;
	}
	bool AutoUpdateToolList() const { return fAutoUpdateToolList; }

	// The runner of the layers' scripts in this engine; the application installs it as the
	// model's layer-script host (SetLayerScriptHost), and the manager removes it again when it
	// goes.
	LayerScriptRunner& LayerScripts() { return *fLayerScripts; }

	const std::vector<std::unique_ptr<MenuScript>>& MenuScripts() const { return fMenuScripts; }
	const std::vector<std::unique_ptr<ToolScript>>& ToolScripts() const { return fToolScripts; }
	const std::vector<ToolScript*>& BeginnerTools() const { return fBeginnerTools; }
	const std::vector<ToolScript*>& VisibleTools() const { return fVisibleTools; }
	bool ModulesPathAdded() const { return fModulesPathAdded; }

	// The object stays a live script object while a call that pushed it runs; when the
	// outermost such call returns, scripts that kept it find it invalid.
	void BeginObjectUse(const void* object);
	void EndObjectUse(const void* object, size_t size);

	// The folders of this run: the application's Scripts folder, the user's (empty when the
	// user content folder is not set), and the "Custom App Resources" override folder.
	VD_Path ApplicationScriptsFolder() const;
	VD_Path UserScriptsFolder() const;
	VD_Path CustomResourcesFolder() const;

private:
	// Script files of a kind's folder: the user's entries first hide the application's entries
	// of the same name; application paths come first, then the user's.
	std::vector<VD_String> _ScriptFiles(const char* folderName) const;
	// Adds one folder followed by "?.so" to package.cpath.
	void _AddModulesFolder(const VD_Path& scriptsFolder);

	std::vector<std::unique_ptr<MenuScript>> fMenuScripts;
	std::vector<std::unique_ptr<ToolScript>> fToolScripts;
	std::vector<ToolScript*> fBeginnerTools;
	std::vector<ToolScript*> fVisibleTools;
	bool fModulesPathAdded = false;
	bool fAutoUpdateToolList = false;
	void (*fToolsLoadedHook)(void* context) = nullptr;
	void* fToolsLoadedContext = nullptr;
	std::vector<const void*> fObjectsInUse;
	std::unique_ptr<LayerScriptRunner> fLayerScripts;
};

// The display name of a menu category path: the translation for the known categories, else the
// path itself (compared byte for byte).
const char* MenuScriptCategoryName(const char* categoryPath);
