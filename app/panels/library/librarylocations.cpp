// The browser's top level: the factory Library, the user's Library and the custom locations,
// how a custom location is added, stored and removed, and how the two fixed locations follow
// the preferences and the content folder.
#include "panels/library/librarycontentview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "application/kovo.h"
#include "document/kovodoccontroller.h"
#include "lib_kovo/document/rootedpathset.h"
#include "library/database/kovolibraryindexer.h"
#include "library/database/kovosqlitedatabaseagent.h"
#include "panels/library/librarydockingview.h"
#include "panels/library/libraryitem.h"
#include "vd_base/foundation/vd_diriterator.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/tables/vd_tableview.h"

namespace {

constexpr char kLocationsPrefix[] = "_LibraryLocation_";
constexpr int32_t kLocationsPrefixLength = sizeof(kLocationsPrefix) - 1;
constexpr char kLocationsSuffix[] = ".lnk";
constexpr int32_t kLocationsSuffixLength = sizeof(kLocationsSuffix) - 1;
constexpr char kLocationsPrefKey[] = "LibraryPref_RootLocation";

LibraryBrowserHooks sLocationsHooks;

VD_Message* LocationsPrefs()
{
	return VD_App::Instance() != nullptr ? &VD_App::Instance()->GetPrefs() : nullptr;
}

VD_String LocationsPrefKey(int32_t index)
{
	return VD_String("%s%i", kLocationsPrefKey, index);
}

bool LocationsShowFactory()
{
	bool show = true;
	if (VD_Message* prefs = LocationsPrefs(); prefs != nullptr && prefs->HasKey("LibraryShowsFactoryContent"))
		(void)prefs->FindBool("LibraryShowsFactoryContent", show);
	return show;
}

VD_Path LocationsFactoryFolder()
{
	if (sLocationsHooks.factoryFolder)
		return sLocationsHooks.factoryFolder();
	Kovo* kovo = Kovo::Instance();
	return kovo != nullptr ? kovo->FactoryLibraryFolder() : VD_Path();
}

VD_Path LocationsUserFolder()
{
	if (sLocationsHooks.userFolder)
		return sLocationsHooks.userFolder();
	Kovo* kovo = Kovo::Instance();
	return kovo != nullptr ? kovo->UserLibraryFolder() : VD_Path();
}

KovoDocController* LocationsController()
{
	return sLocationsHooks.controller != nullptr ? sLocationsHooks.controller
	                                             : KovoDocController::Instance();
}

VD_Path LocationsJoin(const VD_Path& folder, const char* name)
{
	VD_Path path(folder);
	path.Append(name);
	return path;
}

// The folder of the custom locations' shortcuts inside the user Library.
VD_Path LocationsShortcutFolder(const VD_Path& userLibrary)
{
	return LocationsJoin(LocationsJoin(userLibrary, "_LibraryData"), "_Locations");
}

bool LocationsAskName(const char* prompt, VD_String& text)
{
	if (sLocationsHooks.askName)
		return sLocationsHooks.askName(prompt, text);
	return VD_DoTextEntryAlert(nullptr, prompt, text, false);
}

void LocationsAlert(const char* message, const char* informative)
{
	if (sLocationsHooks.alert) {
		sLocationsHooks.alert(message, informative);
		return;
	}
	(void)VD_QuickAlert(nullptr, message, VD_ALERT_WARNING, informative);
}

bool LocationsConfirm(const char* message, const char* informative)
{
	if (sLocationsHooks.confirm)
		return sLocationsHooks.confirm(message, informative);
	return VD_Alert(nullptr, VD_ALERT_WARNING, message, informative, nullptr,
	           Localize("/Windows/Library/Remove=Remove"), Localize("/Strings/Cancel=Cancel"))
	    == 0;
}

// Deletes the index rows of a folder leaving the library.
void LocationsForgetIndexRows(const VD_Path& folder)
{
	if (folder.IsEmpty())
		return;
	KovoSQLiteDatabaseAgent agent;
	(void)agent.DeleteFolderRows(folder.Buffer());
	// Even after a failed queuing: a thread that queued holds the queue until it commits.
	(void)agent.Commit();
}

} // namespace

void LibraryContentView::SetHooks(const LibraryBrowserHooks& hooks)
{
	sLocationsHooks = hooks;
}

const LibraryBrowserHooks& LibraryContentView::Hooks()
{
	return sLocationsHooks;
}

bool LibraryContentView::PathIsWithin(const VD_Path& folder, const VD_Path& base)
{
	const char* text = folder.Buffer();
	const char* prefix = base.Buffer();
	size_t length = std::strlen(prefix);
	while (length > 1 && prefix[length - 1] == VD_Path::kSeparator)
		length--;
	if (length == 0 || std::strncmp(text, prefix, length) != 0)
		return false;
	const char next = text[length];
	return next == '\0' || next == VD_Path::kSeparator || prefix[length - 1] == VD_Path::kSeparator;
}

VD_String LibraryContentView::CleanLocationName(const char* typed)
{
	VD_String name(typed != nullptr ? typed : "");
	static constexpr char kForbidden[] = "<>:\"/\\|?*^";
	VD_String cleaned;
	for (int32_t i = 0; i < name.Length(); i++) {
		const char c = name.CharAt(i);
		if (std::strchr(kForbidden, c) != nullptr)
			cleaned.AppendChar('_');
		else
			cleaned.AppendChar(c);
	}
	// Blanks only: bytes of 128 and above are never white space.
	int32_t first = 0;
	int32_t last = cleaned.Length();
	const auto blank = [](char c) {
		const auto byte = static_cast<unsigned char>(c);
		return byte < 128 && (byte == ' ' || (byte >= '\t' && byte <= '\r'));
	};
	while (first < last && blank(cleaned.CharAt(first)))
		first++;
	while (last > first && blank(cleaned.CharAt(last - 1)))
		last--;
	VD_String result;
	for (int32_t i = first; i < last; i++)
		result.AppendChar(cleaned.CharAt(i));
	return result;
}

// #pragma mark - The top level

void LibraryContentView::RebuildLocations()
{
	_DeleteItems(fFolders);

	auto factory = std::make_unique<LibraryItem>();
	if (LocationsShowFactory()) {
		const VD_Path folder = LocationsFactoryFolder();
		if (!folder.IsEmpty() && folder.IsFolder())
			InitLibraryItem(*factory, folder.Buffer(), LIBKIND_LOCATION);
	}
	// Factory content is never changed.
	factory->readOnly = true;
	fFolders.push_back(factory.release());

	auto user = std::make_unique<LibraryItem>();
	const VD_Path userFolder = LocationsUserFolder();
	const bool hasUser = !userFolder.IsEmpty() && userFolder.IsFolder();
	if (hasUser)
		InitLibraryItem(*user, userFolder.Buffer(), LIBKIND_LOCATION);
	fFolders.push_back(user.release());

	if (hasUser) {
		const VD_Path data = LocationsJoin(userFolder, "_LibraryData");
		if (!data.IsFolder())
			(void)data.CreateFolder(false, false);
		const VD_Path shortcuts = LocationsShortcutFolder(userFolder);
		if (!shortcuts.IsFolder()) {
			(void)shortcuts.CreateFolder(false, false);
		} else {
			VD_DirIterator listing(shortcuts.Buffer(), false);
			while (const char* name = listing.Next()) {
				const VD_Path entry = LocationsJoin(shortcuts, name);
				if (!entry.Extension().Equals("lnk"))
					continue;
				const VD_Path target = entry.ResolveShortcut();
				// A file made elsewhere (a Windows shortcut) resolves to itself: no folder.
				if (target.Equals(entry) || !target.IsFolder())
					continue;
				auto item = std::make_unique<LibraryItem>();
				InitLibraryItem(*item, target.Buffer(), LIBKIND_LOCATION);
				const VD_String fileName(name);
				if (fileName.Length() >= kLocationsPrefixLength
				    && std::strncmp(name, kLocationsPrefix, kLocationsPrefixLength) == 0) {
					KovoDocController* controller = LocationsController();
					if (controller != nullptr && !controller->HasSourceRoot(target.Buffer(), name)
					    && !controller->AddCustomRoot(target.Buffer(), name))
						std::fprintf(stderr, "The source roots could not be saved.\n");
					VD_String shown(name + kLocationsPrefixLength);
					if (shown.Length() >= kLocationsSuffixLength
					    && std::strcmp(shown.Buffer() + shown.Length() - kLocationsSuffixLength,
					           kLocationsSuffix)
					        == 0)
						shown.RemoveLast(kLocationsSuffixLength);
					item->displayName.Set(shown);
				}
				fFolders.push_back(item.release());
			}
		}
	}
	LoadRootLocations();
}

void LibraryContentView::LoadRootLocations()
{
	fRootRecords.clear();
	VD_Message* prefs = LocationsPrefs();
	if (prefs == nullptr)
		return;
	const int32_t count = static_cast<int32_t>(fFolders.size()) - 2;
	for (int32_t i = 0; i < count; i++) {
		VD_String path;
		if (prefs->FindString(LocationsPrefKey(i).Buffer(), path))
			fRootRecords.emplace_back(path);
	}
}

void LibraryContentView::PruneRootLocationPrefs()
{
	VD_Message* prefs = LocationsPrefs();
	if (prefs == nullptr)
		return;
	// The remaining custom locations' folders become the keys 0 to n - 1, in their order.
	int32_t index = 0;
	for (size_t i = 2; i < fFolders.size(); i++)
		prefs->Set(LocationsPrefKey(index++).Buffer(), fFolders[i]->path.Buffer());
	while (prefs->HasKey(LocationsPrefKey(index).Buffer()))
		prefs->Remove(LocationsPrefKey(index++).Buffer());
	fRootRecords.clear();
	for (size_t i = 2; i < fFolders.size(); i++)
		fRootRecords.push_back(fFolders[i]->path);
	VD_App* app = VD_App::Instance();
	if (app != nullptr && !app->SaveUserPrefs())
		std::fprintf(stderr, "The preferences could not be saved.\n");
}

const char* LibraryContentView::FirstLocationPath() const
{
	return fFolders.empty() ? nullptr : fFolders.front()->path.Buffer();
}

void LibraryContentView::_IndexFolder(const VD_Path& folder)
{
	if (folder.IsEmpty())
		return;
	KovoLibraryIndexerThreadFactory factory;
	(void)factory.NewThreadForFolder(BPath(folder.Buffer()), 0);
}

void LibraryContentView::IndexLocations()
{
	BStringList folders;
	for (const LibraryItem* item : fFolders) {
		if (IsFolderLikeKind(item->kind) && !item->path.IsEmpty() && item->path.IsFolder())
			folders.Add(BString(item->path.Buffer()));
	}
	if (folders.Count() == 0)
		return;
	KovoLibraryIndexerThreadFactory factory;
	(void)factory.NewThreadForFolders(folders, 0);
}

// #pragma mark - Adding a custom location

bool LibraryContentView::_NameInUse(const VD_String& name, const VD_Path& folder) const
{
	const VD_Path userFolder = fFolders.size() > 1 ? fFolders[1]->path : VD_Path();
	VD_String file(name);
	file.Append(kLocationsSuffix);
	if (LocationsJoin(LocationsShortcutFolder(userFolder), file.Buffer()).Exists())
		return true;
	KovoDocController* controller = LocationsController();
	if (controller == nullptr)
		return false;
	const RootedPathSet& roots = controller->SourceRoots();
	for (int32_t i = 0; i < roots.Count(); i++) {
		const RootedPath& root = roots.At(i);
		// A root of the folder itself under this name is the one reused.
		if (root.Name().Equals(name) && !root.Path().Equals(folder))
			return true;
	}
	return false;
}

void LibraryContentView::AddCustomLocation(VD_Message* message)
{
	// A location is kept as a link in the user Library: without a content folder there is
	// nowhere to keep it, and it would be gone at the next rebuild.
	const VD_Path userFolder = fFolders.size() >= 2 ? fFolders[1]->path : VD_Path();
	if (userFolder.IsEmpty() || !userFolder.IsFolder()) {
		LocationsAlert(Localize("/Windows/Library/LocationNeedsContentFolder=A custom location "
		                        "cannot be added without a custom content folder: its link is "
		                        "kept in the Library folder there."),
		    Localize("/Windows/Library/ChooseContentFolderFirst=Choose a custom content folder "
		             "first, then add the location again."));
		return;
	}
	VD_String chosen;
	if (message == nullptr || !message->FindString("path", chosen)) {
		const char* title = Localize(
		    "/Windows/Library/SelectANewLibraryLocation=Select A Library Content Folder To Add");
		if (sLocationsHooks.selectFolder)
			sLocationsHooks.selectFolder(this, title);
		else
			(void)SelectFolder(GetWnd(), title, this, kAddCustomLocation);
		return;
	}
	const VD_Path folder(chosen);
	if (folder.IsEmpty())
		return;
	for (const LibraryItem* item : fFolders) {
		if (!item->path.IsEmpty() && PathIsWithin(folder, item->path)) {
			LocationsAlert(Localize("/Windows/Library/LocationAlreadyExists=The folder you selected has already been added or is contained within an existing Library location."),
			    nullptr);
			return;
		}
	}

	VD_String shownName;
	VD_String rootName;
	for (;;) {
		VD_String typed;
		if (!LocationsAskName(Localize("/Windows/Library/EnterUniqueNameForRelativePathResolution=Enter a unique name to identify this location for relative path resolution:"),
		        typed))
			return;
		shownName = CleanLocationName(typed.Buffer());
		if (shownName.IsEmpty())
			continue;
		rootName.Set(kLocationsPrefix);
		rootName.Append(shownName);
		if (!_NameInUse(rootName, folder))
			break;
		const VD_String quoted("\"%s\"", shownName.Buffer());
		const VD_String inUse(
		    Localize("/Windows/Library/TheNameIsAlreadyInUse=The name %s is already in use."),
		    quoted.Buffer());
		LocationsAlert(inUse.Buffer(),
		    Localize("/Windows/Library/PleaseEnterAUniqueName=Please enter a unique name"));
	}

	KovoDocController* controller = LocationsController();
	if (controller != nullptr && !controller->HasSourceRoot(folder.Buffer(), rootName.Buffer())
	    && !controller->AddCustomRoot(folder.Buffer(), rootName.Buffer()))
		std::fprintf(stderr, "The source roots could not be saved.\n");

	const VD_Path data = LocationsJoin(userFolder, "_LibraryData");
	if (!data.IsFolder())
		(void)data.CreateFolder(false, false);
	const VD_Path shortcuts = LocationsShortcutFolder(userFolder);
	if (!shortcuts.IsFolder())
		(void)shortcuts.CreateFolder(false, false);
	VD_String file(rootName);
	file.Append(kLocationsSuffix);
	if (folder.CreateShortcut(LocationsJoin(shortcuts, file.Buffer())) != 0)
		return;

	auto item = std::make_unique<LibraryItem>();
	InitLibraryItem(*item, folder.Buffer(), LIBKIND_LOCATION);
	item->displayName.Set(shownName);
	fFolders.push_back(item.release());

	if (VD_Message* prefs = LocationsPrefs())
		prefs->Set(LocationsPrefKey(static_cast<int32_t>(fRootRecords.size())).Buffer(),
		    folder.Buffer());
	fRootRecords.push_back(folder);
	if (ShowsTopLevel())
		fLibraryTable->ReloadData();
	_IndexFolder(folder);
}

// #pragma mark - Location changes

void LibraryContentView::_RetargetRoot(int32_t index, const VD_Path& folder)
{
	if (index < 0 || index >= static_cast<int32_t>(fFolders.size()))
		return;
	LibraryItem* root = fFolders[static_cast<size_t>(index)];
	fLibraryTable->SetUpdatesSuspended(true, false);
	if (!ShowsTopLevel() || fSearchMode.load()) {
		if (fSearchMode.load())
			EndSearch();
		_ShowChildrenOf(nullptr);
		fLibraryTable->ReloadData();
		fLibraryTable->SetScrollPosition(VD_Point(0, 0));
	}
	const VD_Path old = root->path;
	const bool exists = !folder.IsEmpty() && folder.IsFolder();
	if (exists && folder.Equals(old)) {
		fLibraryTable->SetUpdatesSuspended(false, true);
		return;
	}
	if (!old.IsEmpty()) {
		if (fOwner != nullptr)
			fOwner->ForgetExpandedPathsUnder(old.Buffer());
		// The levels inside the old folder go with its items.
		PruneHistory(root, false);
		_RemoveWatch(old.Buffer(), true);
		ForgetWatchedFolders(old.Buffer());
		LocationsForgetIndexRows(old);
	}
	if (exists) {
		InitLibraryItem(*root, folder.Buffer(), LIBKIND_LOCATION);
		root->creationTime = 0;
		root->size = 0;
		root->refreshing = false;
		root->DropChildren();
		if (fLibraryTable->RowForItem(root) != nullptr)
			fLibraryTable->ReloadItem(root);
		else
			fLibraryTable->ReloadData();
		_IndexFolder(folder);
	} else if (!old.IsEmpty()) {
		fLibraryTable->RemoveItem(root);
		root->path = VD_Path();
		root->DropChildren();
	}
	RebuildLocationMenu();
	fLibraryTable->SetUpdatesSuspended(false, false);
	fLibraryTable->UpdateLayout();
	fLibraryTable->Refresh();
}

void LibraryContentView::UpdateContentFolderLocation()
{
	_RetargetRoot(1, LocationsUserFolder());
}

void LibraryContentView::UpdateFactoryLocation(bool show)
{
	_RetargetRoot(0, show ? LocationsFactoryFolder() : VD_Path());
}

void LibraryContentView::RemoveCustomLocation()
{
	auto* location = static_cast<LibraryItem*>(fLibraryTable->AnchorItem());
	const int32_t index = LocationIndex(location);
	if (location == nullptr || location->kind != LIBKIND_LOCATION || index < 2)
		return;
	const VD_Path folder = location->path;
	const VD_String informative(Localize("/Windows/Library/ThisLocationWillBeRemoved=This item will be removed from the library, but will remain untouched on disk: %s"),
	    folder.Buffer());
	if (!LocationsConfirm(Localize("/Windows/Library/ConfirmRemoveCustomLibraryLocation=Are you sure you want to remove the selected custom library location?"),
	        informative.Buffer()))
		return;

	fRootRecords.erase(std::remove_if(fRootRecords.begin(), fRootRecords.end(),
	                       [&folder](const VD_Path& record) { return record.Equals(folder); }),
	    fRootRecords.end());

	// The shortcut, never the folder it points at.
	VD_String shortcutName;
	const VD_Path userFolder = fFolders[1]->path;
	const VD_Path shortcuts = LocationsShortcutFolder(userFolder);
	if (!userFolder.IsEmpty() && shortcuts.IsFolder()) {
		VD_DirIterator listing(shortcuts.Buffer(), false);
		while (const char* name = listing.Next()) {
			const VD_Path entry = LocationsJoin(shortcuts, name);
			if (!entry.Extension().Equals("lnk") || !entry.ResolveShortcut().Equals(folder))
				continue;
			shortcutName.Set(name);
			break;
		}
	}
	_RemoveWatch(folder.Buffer(), true);
	ForgetWatchedFolders(folder.Buffer());
	if (!shortcutName.IsEmpty())
		(void)LocationsJoin(shortcuts, shortcutName.Buffer()).Delete();
	if (shortcutName.Length() >= kLocationsPrefixLength
	    && std::strncmp(shortcutName.Buffer(), kLocationsPrefix, kLocationsPrefixLength) == 0) {
		KovoDocController* controller = LocationsController();
		if (controller != nullptr && controller->HasSourceRoot(folder.Buffer(), shortcutName.Buffer())
		    && !controller->RemoveCustomRoot(folder.Buffer(), shortcutName.Buffer()))
			std::fprintf(stderr, "The source roots could not be saved.\n");
	}

	PruneHistory(location, true);
	const bool showsInside = fShownOwner != nullptr
	    && (fShownOwner == location || fShownOwner->IsDescendantOf(location));
	fFolders.erase(fFolders.begin() + index);
	fLibraryTable->RemoveItem(location);
	LocationsForgetIndexRows(folder);
	delete location;
	if (showsInside)
		ShowHistoryEntry();
	else
		fLibraryTable->ReloadData();
	RebuildLocationMenu();
	PruneRootLocationPrefs();
}
