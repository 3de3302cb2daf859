#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_path.h"
#include "vd_widgets/menus/vd_menu.h"

class ExportSettingsStore;

// Where an export goes: the default place (the project file's folder, or the desktop), a folder
// chosen through the folder dialog, or one of the store's recent export folders, each with a
// remove button. The owner handles the messages; the menu maps between messages and folders.
class ExportDestinationMenu : public VD_Menu {
public:
	static constexpr int32_t kDefaultCode = 6420;
	static constexpr int32_t kFirstFolderCode = 6421;
	static constexpr int32_t kChooseCode = 6441;
	static constexpr int32_t kFirstRemoveCode = 6442;
	// The codes leave room for this many recent folders.
	static constexpr int32_t kMaxFolders = kChooseCode - kFirstFolderCode;

	ExportDestinationMenu(const char* title, ExportSettingsStore* store, bool sameFolderAsProject);
	~ExportDestinationMenu() override;

	void OptionChosen(int32_t index, VD_MenuItem item) override;

	// Every item anew, none checked.
	void Rebuild();
	// Rebuilt, the default item checked, no current folder.
	void Reset();
	// Makes the folder the current choice, adding it to the store's recent folders when missing;
	// an empty path selects the default item.
	void SelectFolder(const char* path);
	void SelectDefault() { Reset(); }
	// The folder of a save path (the path itself when it has no extension).
	void SetCurrentPath(const char* path);
	const VD_Path& CurrentFolder() const { return fCurrentFolder; }

	VD_Path FolderForCode(int32_t code) const;
	VD_Path FolderForRemoveCode(int32_t code) const;
	// -1 when the folder is not among the first recent folders.
	int32_t CodeForFolder(const char* path) const;
	static bool IsDefaultCode(int32_t code) { return code == kDefaultCode; }
	static bool IsRecentFolderCode(int32_t code)
	{
		return code >= kFirstFolderCode && code < kChooseCode;
	}
	static bool IsChooseFolderCode(int32_t code) { return code == kChooseCode; }
	static bool IsRemoveCode(int32_t code)
	{
		return code >= kFirstRemoveCode && code < kFirstRemoveCode + kMaxFolders;
	}
	static bool IsMenuCode(int32_t code) { return code >= kDefaultCode && code <= kChooseCode; }

	// The close feedback of the item with the message; never of the first item.
	void SetItemFeedback(int32_t code, int32_t feedback);
	// What a remove button of the folder does when chosen: flash for the current folder (or
	// without one), else close at once.
	void RemoveButtonChosen(const VD_MenuItem& item);

	// The folder part of a save path, as SetCurrentPath takes it.
	static VD_Path FolderOfPath(const char* path);

private:
	ExportSettingsStore* fStore;
	VD_Path fCurrentFolder;
	bool fSameFolderAsProject;
};
