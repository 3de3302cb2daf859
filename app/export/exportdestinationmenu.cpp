#include "export/exportdestinationmenu.h"

#include <algorithm>

#include "lib_kovo/render/exportsettingsstore.h"
#include "vd_guibase/shell/vd_localize.h"

ExportDestinationMenu::ExportDestinationMenu(
    const char* title, ExportSettingsStore* store, bool sameFolderAsProject)
    : VD_Menu(title)
    , fStore(store)
    , fSameFolderAsProject(sameFolderAsProject)
{
	Reset();
}

ExportDestinationMenu::~ExportDestinationMenu() = default;

void ExportDestinationMenu::OptionChosen(int32_t index, VD_MenuItem item)
{
	if (IsRemoveCode(item.message)) {
		RemoveButtonChosen(item);
		return;
	}
	VD_Menu::OptionChosen(index, std::move(item));
}

void ExportDestinationMenu::Rebuild()
{
	RemoveAllItems();
	AddItem(fSameFolderAsProject ? Localize("/Dialogs/ExportDestinationMenu/"
	                                        "SameFolderAsProjectFile=Same folder as project file")
	                             : Localize("/Dialogs/ExportDestinationMenu/Desktop=Desktop"),
	    0, kDefaultCode);
	AddSeparator();
	AddItem(Localize("/Dialogs/ExportDestinationMenu/ChooseFolder=Choose Folder..."), 0,
	    kChooseCode);
	if (fStore == nullptr)
		return;
	const VD_PathList& folders = fStore->ExportFolders();
	// A longer list read from a settings file would run into the choose code.
	const int32_t count = std::min(folders.Count(), kMaxFolders);
	if (count > 0)
		AddSeparator();
	for (int32_t i = 0; i < count; i++) {
		AddItem(folders.StringAt(i), 0, kFirstFolderCode + i);
		AddRemoveButton(CountItems() - 1, kFirstRemoveCode + i);
	}
}

void ExportDestinationMenu::Reset()
{
	Rebuild();
	UncheckAll();
	SetChecked(kDefaultCode, true);
	fCurrentFolder.Set("");
}

void ExportDestinationMenu::SelectFolder(const char* path)
{
	if (path == nullptr || path[0] == '\0') {
		Reset();
		return;
	}
	if (fStore != nullptr && CodeForFolder(path) < 0)
		fStore->AddExportFolder(path);
	Rebuild();
	UncheckAll();
	const int32_t code = CodeForFolder(path);
	if (code >= 0) {
		SetChecked(code, true);
		fCurrentFolder.Set(path);
	} else {
		SetChecked(kDefaultCode, true);
		fCurrentFolder.Set("");
	}
}

VD_Path ExportDestinationMenu::FolderOfPath(const char* path)
{
	VD_Path folder(path != nullptr ? path : "");
	if (folder.Extension().IsEmpty())
		return folder;
	const int32_t keep = folder.Length() - folder.FileName().Length() - 1;
	return VD_Path(folder.Left(std::max(keep, 0)));
}

void ExportDestinationMenu::SetCurrentPath(const char* path)
{
	fCurrentFolder = FolderOfPath(path);
}

VD_Path ExportDestinationMenu::FolderForCode(int32_t code) const
{
	if (!IsRecentFolderCode(code) || fStore == nullptr)
		return VD_Path();
	const int32_t index = code - kFirstFolderCode;
	const VD_PathList& folders = fStore->ExportFolders();
	return index < folders.Count() ? VD_Path(folders.StringAt(index)) : VD_Path();
}

VD_Path ExportDestinationMenu::FolderForRemoveCode(int32_t code) const
{
	return FolderForCode(code - kFirstRemoveCode + kFirstFolderCode);
}

int32_t ExportDestinationMenu::CodeForFolder(const char* path) const
{
	if (fStore == nullptr || path == nullptr)
		return -1;
	const VD_PathList& folders = fStore->ExportFolders();
	const int32_t count = std::min(folders.Count(), kMaxFolders);
	for (int32_t i = 0; i < count; i++) {
		if (VD_String(folders.StringAt(i)).Equals(path))
			return kFirstFolderCode + i;
	}
	return -1;
}

void ExportDestinationMenu::SetItemFeedback(int32_t code, int32_t feedback)
{
	const int32_t index = FindItemIndex(code);
	if (index > 0)
		SetItemChooseMessage(index, feedback);
}

void ExportDestinationMenu::RemoveButtonChosen(const VD_MenuItem& item)
{
	const VD_Path removed = FolderForRemoveCode(item.message);
	const VD_Path current = FolderOfPath(fCurrentFolder.Buffer());
	const bool flash = current.IsEmpty() || current.Equals(removed.Buffer());
	SetItemFeedback(item.message, flash ? kBlinkMessage : kChooseNowMessage);
}
