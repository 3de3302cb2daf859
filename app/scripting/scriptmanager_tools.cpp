// The tool list and the tools' shortcuts of the script manager.
#include "scripting/scriptmanager.h"

#include <algorithm>
#include <string>
#include <vector>

#include "scripting/toollistfile.h"
#include "scripting/toolscript.h"
#include "scripting/scriptfolders.h"
#include "vd_base/foundation/vd_diriterator.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_stringtable.h"
#include "vd_guibase/views/vd_keybindingnode.h"
#include "vd_guibase/views/vd_keybindings.h"
#include "vd_lua/lua/vd_console.h"

namespace {

constexpr const char kDefaultToolGroupKey[] = "/Tools/Group/Other=Other";
// The platform bits of the shortcut files' own platform: entries added to a file tree carry
// them, so files stay the same on every system.
constexpr uint32_t kShortcutFilePlatformBits = 8;

VD_Path ChildPath(const VD_Path& folder, const char* name)
{
	VD_Path path(folder);
	path.Append(name);
	return path;
}

bool IsLuaFile(const char* path)
{
	VD_String extension = VD_Path(path).Extension();
	extension.ToLower();
	return extension.Equals("lua");
}

std::vector<std::string> SortedToolEntries(const VD_Path& folder)
{
	std::vector<std::string> names;
	VD_DirIterator listing(folder.Buffer(), false);
	while (const char* name = listing.Next())
		names.emplace_back(name);
	std::sort(names.begin(), names.end());
	return names;
}

// One group of the Tools panel while the list is walked.
struct ToolGroupInLoad {
	std::vector<std::unique_ptr<ToolScript>> tools;
};

class TakenToolNames {
public:
	bool Has(const std::string& name) const
	{
		return std::binary_search(fNames.begin(), fNames.end(), name);
	}
	void Add(const std::string& name)
	{
		const auto at = std::lower_bound(fNames.begin(), fNames.end(), name);
		if (at == fNames.end() || *at != name)
			fNames.insert(at, name);
	}

private:
	std::vector<std::string> fNames;
};

// "[TOOLGROUP]" and the tool's group key, or the string table's name of the default group, cut
// before its last "=".
VD_String ToolGroupIdentifier(const ToolScript& tool)
{
	std::string identifier = "[TOOLGROUP]";
	if (!tool.groupKey.IsEmpty()) {
		identifier += tool.groupKey.Buffer();
	} else if (VD_StringTable* table = CurrentStringTable(); table != nullptr) {
		if (const char* text = table->LookupString("/Tools/Group/Other"); text != nullptr)
			identifier += text;
	}
	const size_t equals = identifier.rfind('=');
	if (equals != std::string::npos)
		identifier.erase(equals);
	return VD_String(identifier.c_str());
}

VD_KeyBindingNode* NewToolGroupNode(VD_KeyBindingNode& root, const VD_String& identifier,
    const VD_String& title, uint32_t platformBits, uint32_t platformMask)
{
	auto* group = new VD_KeyBindingNode(true);
	group->groupNameKey = identifier;
	group->groupTitle = title;
	group->SetPlatformTags(platformBits, platformMask);
	root.AppendChild(group);
	return group;
}

} // namespace

void ScriptManager::LoadToolScripts()
{
	if (!fModulesPathAdded)
		AddModulesPath();
	const VD_Path applicationScripts = ApplicationScriptsFolder();
	const VD_Path applicationTools = ChildPath(applicationScripts, "Tool");
	const VD_Path vantorTools = ChildPath(applicationScripts, "Tool_vantor");
	const VD_Path userScripts = UserScriptsFolder();
	const bool hasUser = !userScripts.IsEmpty();
	const VD_Path userTools = hasUser ? ScriptFolderPath(userScripts, ScriptFolder::kTool) : VD_Path();

	// Which list governs.
	const VD_Path factoryPath = ChildPath(applicationTools, "_tool_list.txt");
	ToolListFile factory(factoryPath.Buffer());
	const int32_t factoryVersion = factory.Read() ? factory.version : 0;
	ToolListFile* chosen = &factory;
	std::unique_ptr<ToolListFile> user;
	if (hasUser) {
		user = std::make_unique<ToolListFile>(ChildPath(userTools, "_tool_list.txt").Buffer());
		if (user->Read()) {
			if (user->version >= factoryVersion) {
				chosen = user.get();
			} else {
				const VD_Path referencePath = ChildPath(userTools, "_reference_tool_list.txt");
				ToolListFile reference(referencePath.Buffer());
				if (!reference.Read() || reference.version < factoryVersion) {
					// Failures here only cost the user the copy to compare with.
					(void)referencePath.Delete();
					if (!referencePath.Equals(factoryPath) && factoryPath.IsFile())
						(void)ToolListFile::CopyListFile(
						    factoryPath.Buffer(), referencePath.Buffer());
				}
				if (fAutoUpdateToolList) {
					if (user->MergeFactoryList(factoryPath.Buffer()) && !user->Write())
						ConsolePrintError("%s: the updated tool list could not be written",
						    user->path.Buffer());
					chosen = user.get();
				}
			}
		}
	}

	// Walk the list: its groups in their order, a later line of a group's name joining it.
	std::vector<ToolGroupInLoad> groups;
	ToolGroupInLoad* current = nullptr;
	VD_String currentKey;
	VD_String currentName;
	TakenToolNames taken;
	auto openDefaultGroup = [&]() {
		groups.emplace_back();
		current = &groups.back();
		currentKey = kDefaultToolGroupKey;
		currentName = Localize(kDefaultToolGroupKey);
	};
	auto loadListedTool = [&](const std::string& fileName) -> std::unique_ptr<ToolScript> {
		if (hasUser) {
			const VD_Path userFile = ChildPath(userTools, fileName.c_str());
			if (userFile.IsFile()) {
				if (std::unique_ptr<ToolScript> tool = LoadToolScript(userFile))
					return tool;
			}
		}
		VD_Path file = ChildPath(applicationTools, fileName.c_str());
		if (!file.IsFile())
			file = ChildPath(vantorTools, fileName.c_str());
		return LoadToolScript(file);
	};
	for (int32_t i = 0; i < chosen->CountEntries(); i++) {
		const ToolListEntry& entry = *chosen->EntryAt(i);
		switch (entry.kind) {
			case ToolListEntry::kGroup: {
				const std::string text = entry.name.Buffer();
				const size_t first = text.find('"');
				const size_t last = text.rfind('"');
				const bool quoted = first != std::string::npos && last != first
				    && std::count(text.begin(), text.end(), '"') == 2;
				if (quoted) {
					currentKey = text.substr(first + 1, last - first - 1).c_str();
					currentName = Localize(currentKey.Buffer());
				} else {
					currentKey = text.c_str();
					currentName = currentKey;
				}
				current = nullptr;
				for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
					if (!group->tools.empty() && group->tools.front()->groupName.Equals(currentName)) {
						current = &*group;
						break;
					}
				}
				if (current == nullptr) {
					groups.emplace_back();
					current = &groups.back();
				}
				break;
			}
			case ToolListEntry::kSpacer: {
				// A spacer before any group opens the default group, as a tool would.
				if (current == nullptr)
					openDefaultGroup();
				auto spacer = std::make_unique<ToolScript>(this);
				spacer->isSpacer = true;
				spacer->groupName = currentName;
				spacer->groupKey = currentKey;
				current->tools.push_back(std::move(spacer));
				break;
			}
			case ToolListEntry::kTool:
			case ToolListEntry::kButton: {
				const std::string fileName = std::string(entry.name.Buffer()) + ".lua";
				std::unique_ptr<ToolScript> tool = loadListedTool(fileName);
				if (!tool)
					break;
				if (current == nullptr)
					openDefaultGroup();
				taken.Add(fileName);
				tool->groupName = currentName;
				tool->groupKey = currentKey;
				current->tools.push_back(std::move(tool));
				break;
			}
			default:
				break;
		}
	}
	for (ToolGroupInLoad& group : groups) {
		for (std::unique_ptr<ToolScript>& tool : group.tools)
			fToolScripts.push_back(std::move(tool));
	}

	// The tools no list names, in the default group.
	// The first folder that offers a name wins; each folder in byte order, so every run gives
	// the panel one order.
	std::vector<VD_Path> unlistedFolders = {applicationTools, vantorTools};
	if (hasUser)
		unlistedFolders.push_back(userTools);
	for (size_t f = 0; f < unlistedFolders.size(); f++) {
		const bool applicationSide = f < 2;
		for (const std::string& fileName : SortedToolEntries(unlistedFolders[f])) {
			if (!IsLuaFile(fileName.c_str()) || taken.Has(fileName))
				continue;
			VD_Path load = ChildPath(unlistedFolders[f], fileName.c_str());
			if (hasUser && applicationSide) {
				const VD_Path userFile = ChildPath(userTools, fileName.c_str());
				if (userFile.IsFile())
					load = userFile;
			}
			std::unique_ptr<ToolScript> tool = LoadToolScript(load);
			if (!tool)
				continue;
			tool->groupName = Localize(kDefaultToolGroupKey);
			tool->groupKey = VD_String();
			taken.Add(fileName);
			fToolScripts.push_back(std::move(tool));
		}
	}

	fBeginnerTools.clear();
	fVisibleTools.clear();
	for (const std::unique_ptr<ToolScript>& tool : fToolScripts) {
		if (tool->IsBeginnerScript())
			fBeginnerTools.push_back(tool.get());
		fVisibleTools.push_back(tool.get());
	}
	if (fToolsLoadedHook != nullptr)
		fToolsLoadedHook(fToolsLoadedContext);
}

void ScriptManager::RegisterToolShortcuts()
{
	RegisterToolShortcuts(VD_KeyBindings::Instance());
}

void ScriptManager::RegisterToolShortcuts(VD_KeyBindings* bindings)
{
	if (bindings == nullptr)
		return;
	for (const std::unique_ptr<ToolScript>& tool : fToolScripts) {
		if (tool->isSpacer)
			continue;
		const VD_String identifier("[TOOL]", tool->tableName);
		if (VD_KeyBindingNode* action = bindings->FindActionByID(identifier.Buffer())) {
			action->description = tool->label;
			tool->keyCode = action->keyCode;
			tool->keyModifiers = static_cast<int32_t>(action->modifiers);
			continue;
		}
		tool->keyCode = 0;
		tool->keyModifiers = 0;
		VD_KeyBindingNode* root = bindings->Root();
		if (root == nullptr)
			continue;
		const VD_String groupIdentifier = ToolGroupIdentifier(*tool);
		VD_KeyBindingNode* group = root->FindGroupByKey(groupIdentifier.Buffer());
		if (group == nullptr)
			group = NewToolGroupNode(*root, groupIdentifier, tool->groupName,
			    bindings->platformMask, bindings->platformMask);
		auto* action = new VD_KeyBindingNode(false);
		action->actionDescriptionKey = identifier;
		action->description = tool->label;
		action->SetPlatformTags(bindings->platformMask, bindings->platformMask);
		group->AppendChild(action);
	}
}

void ScriptManager::AddToolShortcuts(VD_KeyBindingNode* root, const char*)
{
	if (root == nullptr)
		return;
	for (const std::unique_ptr<ToolScript>& tool : fToolScripts) {
		if (tool->isSpacer)
			continue;
		const VD_String identifier("[TOOL]", tool->tableName);
		if (root->FindActionByID(identifier.Buffer()) != nullptr)
			continue;
		const VD_String groupIdentifier = ToolGroupIdentifier(*tool);
		VD_KeyBindingNode* group = root->FindGroupByKey(groupIdentifier.Buffer());
		if (group == nullptr)
			group = NewToolGroupNode(*root, groupIdentifier, tool->groupName,
			    kShortcutFilePlatformBits, CurrentPlatformTags());
		auto* action = new VD_KeyBindingNode(false);
		action->actionDescriptionKey = identifier;
		action->description = tool->label;
		// Applies on every platform.
		action->SetPlatformTags(0, CurrentPlatformTags());
		group->AppendChild(action);
	}
}
