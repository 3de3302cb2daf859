// The menu scripts of the script manager and their categories.
#include "scripting/scriptmanager.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "scripting/menuscript.h"
#include "scripting/scriptfolders.h"
#include "vd_base/foundation/vd_diriterator.h"
#include "vd_guibase/shell/vd_localize.h"

namespace {

struct KnownMenuCategory {
	const char* path;
	const char* key;
};

constexpr KnownMenuCategory kKnownMenuCategories[] = {
    {"3D", "/Scripts/Menu/Categories/3D=3D"},
    {"Camera", "/Scripts/Menu/Categories/Camera=Camera"},
    {"Draw", "/Scripts/Menu/Categories/Draw=Draw"},
    {"Image", "/Scripts/Menu/Categories/Image=Image"},
    {"Layer Effects", "/Scripts/Menu/Categories/LayerEffects=Layer Effects"},
    {"Other", "/Scripts/Menu/Categories/Other=Other"},
    {"Particle Effects", "/Scripts/Menu/Categories/ParticleEffects=Particle Effects"},
    {"Script Writing", "/Scripts/Menu/Categories/ScriptWriting=Script Writing"},
    {"Sound", "/Scripts/Menu/Categories/Sound=Sound"},
    {"Visibility", "/Scripts/Menu/Categories/Visibility=Visibility"},
    {"Warp", "/Scripts/Menu/Categories/Warp=Warp"},
    {"Text", "/Scripts/Menu/Categories/Text=Text"},
    {"Tiling", "/Scripts/Menu/Categories/Tiling=Tiling"},
};

bool IsMenuScriptName(const char* name)
{
	VD_String extension = VD_Path(name).Extension();
	extension.ToLower();
	return extension.Equals("lua");
}

// A real folder: a symbolic link is not followed, so a link loop cannot make a walk endless.
bool IsRealFolder(const char* path)
{
	struct stat info {};
	return lstat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool HasMenuName(const std::vector<std::string>& names, const std::string& name)
{
	return std::find(names.begin(), names.end(), name) != names.end();
}

// A folder's entry names in byte order, so every run loads (and numbers) the menu in one order.
std::vector<std::string> SortedMenuEntries(const VD_Path& folder)
{
	std::vector<std::string> names;
	if (folder.IsEmpty())
		return names;
	VD_DirIterator listing(folder.Buffer(), false);
	while (const char* name = listing.Next())
		names.emplace_back(name);
	std::sort(names.begin(), names.end());
	return names;
}

VD_Path MenuChildPath(const VD_Path& folder, const char* name)
{
	VD_Path path(folder);
	path.Append(name);
	return path;
}

// The last component of a path.
std::string LastComponent(const char* path)
{
	std::string text = path;
	while (text.size() > 1 && (text.back() == '/' || text.back() == '\\'))
		text.pop_back();
	const size_t slash = text.find_last_of("/\\");
	return slash == std::string::npos ? text : text.substr(slash + 1);
}

} // namespace

const char* MenuScriptCategoryName(const char* categoryPath)
{
	if (categoryPath == nullptr)
		return nullptr;
	for (const KnownMenuCategory& category : kKnownMenuCategories) {
		if (std::strcmp(category.path, categoryPath) == 0)
			return Localize(category.key);
	}
	return categoryPath;
}

void ScriptManager::LoadMenuScripts()
{
	if (!fModulesPathAdded)
		AddModulesPath();
	const VD_Path userScripts = UserScriptsFolder();
	const bool hasUser = !userScripts.IsEmpty();
	const VD_Path userMenu = hasUser ? ScriptFolderPath(userScripts, ScriptFolder::kMenu) : VD_Path();
	const VD_Path applicationMenu = MenuChildPath(ApplicationScriptsFolder(), "Menu");

	std::vector<VD_String> userPaths;
	std::vector<VD_String> applicationPaths;
	std::vector<std::string> taken;
	std::vector<std::string> userCategories;
	std::vector<std::string> applicationCategories;
	if (hasUser) {
		for (const std::string& name : SortedMenuEntries(userMenu)) {
			if (IsMenuScriptName(name.c_str())) {
				userPaths.emplace_back(MenuChildPath(userMenu, name.c_str()));
				taken.push_back(name);
			} else {
				userCategories.push_back(name);
			}
		}
	}
	{
		for (const std::string& name : SortedMenuEntries(applicationMenu)) {
			if (IsMenuScriptName(name.c_str())) {
				// The user's file of the same name takes its place.
				if (HasMenuName(taken, name))
					continue;
				applicationPaths.emplace_back(MenuChildPath(applicationMenu, name.c_str()));
				taken.push_back(name);
			} else {
				applicationCategories.push_back(name);
			}
		}
	}
	for (const std::vector<VD_String>* paths : {&applicationPaths, &userPaths}) {
		for (const VD_String& path : *paths) {
			if (std::unique_ptr<MenuScript> script = LoadMenuScript(path))
				fMenuScripts.push_back(std::move(script));
		}
	}
	// Already in byte order from the listings.
	for (const std::string& name : userCategories) {
		const VD_Path application = HasMenuName(applicationCategories, name)
		    ? MenuChildPath(applicationMenu, name.c_str())
		    : VD_Path();
		LoadMenuCategoryFolder(MenuChildPath(userMenu, name.c_str()), application, nullptr);
	}
	for (const std::string& name : applicationCategories) {
		if (!HasMenuName(userCategories, name))
			LoadMenuCategoryFolder(
			    VD_Path(), MenuChildPath(applicationMenu, name.c_str()), nullptr);
	}
}

void ScriptManager::LoadMenuCategoryFolder(
    const VD_Path& userFolder, const VD_Path& applicationFolder, const char* parentCategory)
{
	std::vector<VD_String> userPaths;
	std::vector<VD_String> applicationPaths;
	std::vector<std::string> taken;
	if (!userFolder.IsEmpty()) {
		std::string nested = LastComponent(userFolder.Buffer());
		if (parentCategory != nullptr)
			nested = std::string(parentCategory) + "\\" + nested;
		for (const std::string& name : SortedMenuEntries(userFolder)) {
			const VD_Path entry = MenuChildPath(userFolder, name.c_str());
			if (IsMenuScriptName(name.c_str())) {
				userPaths.emplace_back(entry);
				taken.emplace_back(name);
			} else if (IsRealFolder(entry.Buffer())) {
				// Nested user categories load before the rest of this folder.
				LoadMenuCategoryFolder(entry, VD_Path(), nested.c_str());
			}
		}
	}
	if (!applicationFolder.IsEmpty()) {
		// Application category folders have no nested categories.
		for (const std::string& name : SortedMenuEntries(applicationFolder)) {
			if (IsMenuScriptName(name.c_str()) && !HasMenuName(taken, name)) {
				applicationPaths.emplace_back(MenuChildPath(applicationFolder, name.c_str()));
				taken.push_back(name);
			}
		}
	}
	for (const std::vector<VD_String>* paths : {&applicationPaths, &userPaths}) {
		for (const VD_String& path : *paths) {
			std::unique_ptr<MenuScript> script = LoadMenuScript(path);
			if (!script)
				continue;
			std::string folderName = LastComponent(VD_Path(path).ParentFolder().Buffer());
			std::erase_if(folderName, [](char c) { return c == '/' || c == '\\'; });
			std::string category = folderName;
			if (parentCategory != nullptr)
				category = std::string(parentCategory) + "\\" + folderName;
			const char* name = MenuScriptCategoryName(category.c_str());
			script->category = name != nullptr ? name : "";
			fMenuScripts.push_back(std::move(script));
		}
	}
}
