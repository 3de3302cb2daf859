// The main layer's menu bar: built once from the menu table, with the templates and the content
// library found at that moment, and its shortcuts taken from the key bindings.
#include "mainlayer/mainlayer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "application/kovo.h"
#include "developer/markerfiles.h"
#include "mainlayer/menubartable.h"
#include "vd_base/foundation/vd_diriterator.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_keybindingnode.h"
#include "vd_guibase/views/vd_keybindings.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_menubar.h"

namespace {

// The texts of the main layer's own actions, looked up before any menu exists.
constexpr const char* kActionTexts[] = {"/Windows/MainLayer/Title=Main",
    "/Windows/MainLayer/Current_Edit_View=Current Edit View",
    "/Windows/MainLayer/CurrentEditView/ZoomOut=Zoom Out",
    "/Windows/MainLayer/CurrentEditView/ZoomIn=Zoom In",
    "/Windows/MainLayer/CurrentEditView/RotateViewLeft=Rotate View Left",
    "/Windows/MainLayer/CurrentEditView/RotateViewRight=Rotate View Right",
    "/Windows/MainLayer/ReloadToolsAndBrushes=Reload Tools And Brushes",
    "/Windows/MainLayer/ActivatePreviousTool=Activate Previous Tool",
    "/Windows/MainLayer/StepBackInterval=Step Back By Interval",
    "/Windows/MainLayer/StepForwardInterval=Step Forward By Interval"};

constexpr int32_t kLastLibraryItem = 19999;
// Endings of the files a PNG beside them is the thumbnail of, after the document kinds.
constexpr int32_t kThumbnailKinds[] = {20, 1, 3, 10, 12, 7, 4, 13};
constexpr const char* kThumbnailMedia[] = {".mov", ".mp4", ".jpg"};

// The Debug and Test menus follow the developer marker files of the shared data folder.
bool MenusDeveloperModeEnabled(bool testMenu)
{
	return testMenu ? IsTestModeEnabled() : IsDebugModeEnabled();
}

MainLayer::DeveloperMenuCheck sDeveloperMenuCheck = &MenusDeveloperModeEnabled;

// The entries of a folder sorted by name, for an order that does not depend on the file system.
std::vector<std::string> SortedEntries(const VD_Path& folder)
{
	std::vector<std::string> names;
	if (folder.IsEmpty() || !folder.IsFolder())
		return names;
	VD_DirIterator entries(folder.Buffer(), false);
	while (const char* name = entries.Next())
		names.emplace_back(name);
	std::sort(names.begin(), names.end());
	return names;
}

VD_Path Entry(const VD_Path& folder, const std::string& name)
{
	VD_Path path(folder);
	path.Append(name.c_str());
	return path;
}

// The developer menus' plain texts stay as they are; their label keys are localised.
const char* Text(const MenuTable& menu, const char* label)
{
	return menu.localized || label[0] == '/' ? Localize(label) : label;
}

// A PNG that sits beside a document or a movie of the same name is that file's thumbnail.
bool IsThumbnail(const VD_Path& file)
{
	if (!file.MimeType().Equals("image/png"))
		return false;
	VD_Path base(file.ParentFolder());
	base.Append(file.NameWithoutExtension().Buffer());
	for (int32_t kind : kThumbnailKinds) {
		if (VD_Path(VD_String(base, DocumentKindExtension(kind, true))).IsFile())
			return true;
	}
	for (const char* ending : kThumbnailMedia) {
		if (VD_Path(VD_String(base, ending)).IsFile())
			return true;
	}
	return false;
}

} // namespace

void MainLayer::SetDeveloperMenuCheck(DeveloperMenuCheck check)
{
	sDeveloperMenuCheck = check != nullptr ? check : &MenusDeveloperModeEnabled;
}

VD_Menu* MainLayer::_BuildMenu(const MenuTable& table, size_t& row, bool topLevel)
{
	auto* menu = new VD_Menu(topLevel ? Text(table, table.title) : "");
	while (row < table.rows.size()) {
		const MenuRow& entry = table.rows[row++];
		switch (entry.kind) {
		case MenuRowKind::kEnd:
			return menu;
		case MenuRowKind::kSeparator:
			menu->AddSeparator();
			break;
		case MenuRowKind::kItem:
			menu->AddItem(Text(table, entry.label), entry.key, entry.id, entry.modifiers,
			    menubar::BindingName(entry, table.localized).Buffer());
			break;
		case MenuRowKind::kSubmenu: {
			VD_Menu* submenu = _BuildMenu(table, row, false);
			menu->AddSubmenu(Localize(entry.label), submenu);
			break;
		}
		case MenuRowKind::kTemplates: {
			auto* templates = new VD_Menu("");
			_ScanTemplates(templates);
			menu->AddSubmenu(Localize(entry.label), templates);
			break;
		}
		case MenuRowKind::kOpenRecent: {
			fRecentMenu = new VD_Menu("");
			for (int32_t i = 0; i < menubar::kRecentFileCount; i++)
				fRecentMenu->AddItem("-", 0, menubar::kFirstRecentFile + i);
			fRecentMenu->AddSeparator();
			fRecentMenu->AddItem(
			    Localize("/Menus/File/ClearMenu=Clear Menu"), 0, menubar::kClearRecentMenu);
			menu->AddSubmenu(Localize(entry.label), fRecentMenu);
			break;
		}
		case MenuRowKind::kLibrary: {
			auto* library = new VD_Menu("");
			BuildLibraryMenu(library, _LibraryFolder());
			menu->AddSubmenu(Localize(entry.label), library);
			break;
		}
		case MenuRowKind::kRelaunch:
			if (!Find32BitInstallPath().IsEmpty()) {
				menu->AddSeparator();
				menu->AddItem(Localize(entry.label), 0, entry.id, 0,
				    menubar::BindingName(entry, true).Buffer());
			}
			break;
		}
	}
	return menu;
}

void MainLayer::BuildMenuBar()
{
	for (const char* text : kActionTexts)
		(void)Localize(text);
	fMenuBar = new VD_MenuBar();
	const std::span<const MenuTable> menus = menubar::MainMenus();
	for (size_t i = 0; i < menus.size(); i++) {
		size_t row = 0;
		VD_Menu* menu = _BuildMenu(menus[i], row, true);
		fMenuBar->AddMenu(menu);
		if (int32_t(i) == menubar::kScriptsMenu) {
			menu->RemoveAllItems();
			BuildScriptsMenu(menu);
		} else if (int32_t(i) == menubar::kViewMenu)
			fViewMenu = menu;
		else if (int32_t(i) == menubar::kWindowMenu)
			fWindowMenu = menu;
	}
	for (const MenuTable* developer : {&menubar::DebugMenu(), &menubar::TestMenu()}) {
		if (!sDeveloperMenuCheck(developer == &menubar::TestMenu()))
			continue;
		size_t row = 0;
		fMenuBar->AddMenu(_BuildMenu(*developer, row, true));
		(developer == &menubar::TestMenu() ? fTestMenuIndex : fDebugMenuIndex)
		    = fMenuBar->CountMenus() - 1;
	}
	UpdateRecentFilesMenu();
	SetRootView(fMenuBar);
}

void MainLayer::_ScanTemplates(VD_Menu* menu)
{
	std::vector<VD_Path> folders;
	if (VD_App* app = VD_App::Instance()) {
		if (std::unique_ptr<VD_PathList> support = app->SupportFolders("Templates", "Vantor")) {
			for (int32_t i = 0; i < support->Count(); i++)
				folders.emplace_back(support->StringAt(i));
		}
	}
	if (auto* kovo = dynamic_cast<Kovo*>(VD_App::Instance())) {
		const VD_Path custom = kovo->UserContentPath("Templates");
		if (!custom.IsEmpty())
			folders.push_back(custom);
	}
	for (const VD_Path& folder : folders) {
		for (const std::string& name : SortedEntries(folder)) {
			const VD_Path path = Entry(folder, name);
			bool isFolder = false;
			if (!path.Exists(&isFolder) || isFolder)
				continue;
			const VD_String major = path.MimeMajorType();
			if (!path.MimeType().Equals("application/x-vnd.vd_kovodoc") && !major.Equals("image")
			    && !major.Equals("video"))
				continue;
			const int32_t id = menubar::kFirstTemplate + int32_t(fTemplatePaths.size());
			fTemplatePaths.push_back(path);
			menu->AddItem(VD_String(path.NameWithoutExtension(), " ").Buffer(), 0, id);
		}
	}
}

VD_Path MainLayer::_LibraryFolder() const
{
	bool factoryContent = true;
	if (VD_App* app = VD_App::Instance())
		(void)app->GetPrefs().FindBool("LibraryShowsFactoryContent", factoryContent);
	auto* kovo = dynamic_cast<Kovo*>(VD_App::Instance());
	if (!factoryContent && kovo != nullptr) {
		const VD_Path custom = kovo->UserContentPath("Library");
		if (!custom.IsEmpty() && custom.IsFolder())
			return custom;
	}
	return kovo != nullptr ? kovo->FactoryLibraryFolder() : VD_Path();
}

void MainLayer::BuildLibraryMenu(VD_Menu* menu, const VD_Path& folder)
{
	for (const std::string& name : SortedEntries(folder)) {
		const VD_Path path = Entry(folder, name);
		bool isFolder = false;
		if (!path.Exists(&isFolder))
			continue;
		if (isFolder) {
			auto* submenu = new VD_Menu("");
			BuildLibraryMenu(submenu, path);
			if (submenu->CountItems() > 0)
				menu->AddSubmenu(name.c_str(), submenu);
			else
				delete submenu;
			continue;
		}
		const VD_String major = path.MimeMajorType();
		const bool document = ExtensionIsJsonFormat(path.Buffer())
		    || ExtensionIsLegacyFormat(path.Buffer()) || IsStyleExtension(path.Buffer());
		if (!document && !major.Equals("video") && !major.Equals("audio") && !major.Equals("image"))
			continue;
		if (IsThumbnail(path))
			continue;
		const int32_t id = kFirstLibraryItem + int32_t(fLibraryItemPaths.size());
		if (id >= kLastLibraryItem)
			return;
		fLibraryItemPaths.push_back(path);
		const size_t dot = name.rfind('.');
		menu->AddItemAlphabetically(
		    (dot == std::string::npos ? name : name.substr(0, dot)).c_str(), 0, id);
	}
}

void MainLayer::UpdateMenuShortcuts()
{
	VD_KeyBindings* bindings = VD_KeyBindings::Instance();
	if (fMenuBar == nullptr || bindings == nullptr)
		return;
	std::vector<VD_Menu*> pending;
	for (int32_t i = 0; i < fMenuBar->CountMenus(); i++)
		pending.push_back(fMenuBar->MenuAt(i));
	while (!pending.empty()) {
		VD_Menu* menu = pending.back();
		pending.pop_back();
		for (int32_t i = 0; i < menu->CountItems(); i++) {
			if (VD_Menu* submenu = menu->ItemSubmenu(i))
				pending.push_back(submenu);
			const VD_String& binding = menu->ItemKey(i);
			if (menu->ItemMessage(i) == 0 || binding.IsEmpty())
				continue;
			// A window action running the same command may share the item's shortcut.
			bindings->SetActionCommand(binding.Buffer(), menu->ItemMessage(i));
			const VD_KeyBindingNode* action = bindings->FindActionByID(binding.Buffer());
			if (action == nullptr)
				continue;
			menu->SetItemShortcut(i, char(action->keyCode), int32_t(action->modifiers));
		}
	}
}

VD_Menu* MainLayer::MenuAt(int32_t index) const
{
	return fMenuBar != nullptr ? fMenuBar->MenuAt(index) : nullptr;
}
