#include "scripting/scriptfolderinstaller.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "scripting/scriptfolders.h"
#include "vd_base/foundation/vd_fileoperation.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_platform/fs/vdp_files.h"
#include "vd_widgets/dialogs/vd_alert.h"

namespace {

// The source's item folders, in collecting order, with their installed folders.
struct InstallerItemFolder {
	const char* sourceName;
	ScriptFolder installed;
};
constexpr InstallerItemFolder kInstallerEntryFolders[] = {
    {"tool", ScriptFolder::kTool},
    {"utility", ScriptFolder::kUtility},
    {"ScriptResources", ScriptFolder::kScriptResources},
};
constexpr InstallerItemFolder kInstallerMenuFolder = {"menu", ScriptFolder::kMenu};
// The confirmation lists this many items, then how many more there are.
constexpr size_t kInstallerListedItems = 30;

enum class InstallerKind { kMissing, kFile, kFolder, kLink, kOther };

InstallerKind InstallerKindOf(const std::string& path)
{
	struct stat info;
	if (lstat(path.c_str(), &info) != 0)
		return InstallerKind::kMissing;
	if (S_ISLNK(info.st_mode))
		return InstallerKind::kLink;
	if (S_ISDIR(info.st_mode))
		return InstallerKind::kFolder;
	if (S_ISREG(info.st_mode))
		return InstallerKind::kFile;
	return InstallerKind::kOther;
}

// The entries of a folder that may be installed: not hidden, not links, files and folders only,
// sorted so that installations do not depend on the listing order.
std::vector<std::string> InstallerEntries(const std::string& folder)
{
	std::vector<std::string> names;
	DIR* dir = opendir(folder.c_str());
	if (dir == nullptr)
		return names;
	while (const dirent* entry = readdir(dir)) {
		if (entry->d_name[0] == '.')
			continue;
		const InstallerKind kind = InstallerKindOf(folder + "/" + entry->d_name);
		if (kind == InstallerKind::kFile || kind == InstallerKind::kFolder)
			names.emplace_back(entry->d_name);
	}
	closedir(dir);
	std::sort(names.begin(), names.end());
	return names;
}

// The real folder of that name inside parent, found without regard to letter case; empty when
// there is none (a link to a folder is none).
std::string InstallerSourceFolder(const std::string& parent, const char* name)
{
	const VD_Path found = FindChildNoCase(VD_Path(parent.c_str()), name);
	if (InstallerKindOf(found.Buffer()) != InstallerKind::kFolder)
		return std::string();
	return found.Buffer();
}

void InstallerFilesBelow(const std::string& folder, const std::string& relative,
    std::vector<std::string>& files)
{
	for (const std::string& name : InstallerEntries(folder)) {
		const std::string path = folder + "/" + name;
		const std::string inside = relative + "/" + name;
		if (InstallerKindOf(path) == InstallerKind::kFolder)
			InstallerFilesBelow(path, inside, files);
		else
			files.push_back(inside);
	}
}

std::vector<std::string> InstallerSplit(const std::string& relative)
{
	std::vector<std::string> parts;
	size_t start = 0;
	while (start <= relative.size()) {
		const size_t end = relative.find('/', start);
		const std::string part
		    = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
		if (!part.empty())
			parts.push_back(part);
		if (end == std::string::npos)
			break;
		start = end + 1;
	}
	return parts;
}

// The destination of an item below base: every component that exists is taken as it is spelled
// there (matched without regard to letter case); the first missing one is spelled as the table
// says when it is one of the script folders. False when an existing component (base included)
// is a link or anything but a folder where a folder is needed.
bool InstallerDestination(
    const std::string& base, const std::string& relative, std::string& destination)
{
	if (InstallerKindOf(base) == InstallerKind::kLink)
		return false;
	const std::vector<std::string> parts = InstallerSplit(relative);
	std::string path = base;
	bool missing = false;
	for (size_t i = 0; i < parts.size(); i++) {
		std::string name = parts[i];
		if (!missing) {
			const VD_Path found = FindChildNoCase(VD_Path(path.c_str()), name.c_str());
			const std::string candidate = found.Buffer();
			const InstallerKind kind = InstallerKindOf(candidate);
			if (kind == InstallerKind::kLink)
				return false;
			if (kind != InstallerKind::kMissing) {
				if (i + 1 < parts.size() && kind != InstallerKind::kFolder)
					return false;
				path = candidate;
				continue;
			}
			missing = true;
			if (i == 0) {
				for (const InstallerItemFolder& folder : kInstallerEntryFolders) {
					if (strcasecmp(name.c_str(), folder.sourceName) == 0)
						name = ScriptFolderName(folder.installed);
				}
				if (strcasecmp(name.c_str(), kInstallerMenuFolder.sourceName) == 0)
					name = ScriptFolderName(kInstallerMenuFolder.installed);
			}
		}
		path += "/" + name;
	}
	destination = path;
	return true;
}

// Makes the folders from base down to the item's parent; base must be a real folder already.
bool InstallerMakeParents(const std::string& base, const std::string& destination)
{
	if (destination.size() <= base.size() + 1 || destination.compare(0, base.size(), base) != 0)
		return false;
	size_t at = base.size() + 1;
	while (true) {
		const size_t slash = destination.find('/', at);
		if (slash == std::string::npos)
			return true;
		const std::string folder = destination.substr(0, slash);
		const InstallerKind kind = InstallerKindOf(folder);
		if (kind == InstallerKind::kMissing) {
			if (mkdir(folder.c_str(), 0755) != 0)
				return false;
		} else if (kind != InstallerKind::kFolder) {
			return false;
		}
		at = slash + 1;
	}
}

bool InstallerCopyFile(const std::string& from, const std::string& to)
{
	const int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
	if (in < 0)
		return false;
	struct stat info;
	if (fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
		close(in);
		return false;
	}
	// A new file only: nothing is written through whatever appeared at the destination.
	const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
	    (info.st_mode & 0755) | 0600);
	if (out < 0) {
		close(in);
		return false;
	}
	bool ok = vdp::CopyDescriptorBytes(in, out);
	close(in);
	if (close(out) != 0)
		ok = false;
	if (!ok)
		(void)unlink(to.c_str());
	return ok;
}

bool InstallerCopyFolder(const std::string& from, const std::string& to)
{
	if (mkdir(to.c_str(), 0755) != 0)
		return false;
	for (const std::string& name : InstallerEntries(from)) {
		const std::string source = from + "/" + name;
		const std::string target = to + "/" + name;
		const bool ok = InstallerKindOf(source) == InstallerKind::kFolder
		    ? InstallerCopyFolder(source, target)
		    : InstallerCopyFile(source, target);
		if (!ok)
			return false;
	}
	return true;
}

int32_t InstallerFailed(const char* what, const std::string& path)
{
	std::fprintf(stderr, "Script installation stopped: %s \"%s\".\n", what, path.c_str());
	return kScriptInstallFailed;
}

} // namespace

std::vector<std::string> CollectScriptInstallItems(const VD_Path& source)
{
	std::vector<std::string> items;
	const std::string root = source.Buffer();
	if (root.empty() || InstallerKindOf(root) == InstallerKind::kLink)
		return items;
	for (const InstallerItemFolder& folder : kInstallerEntryFolders) {
		const std::string found = InstallerSourceFolder(root, folder.sourceName);
		if (found.empty())
			continue;
		const std::string name = found.substr(found.rfind('/') + 1);
		for (const std::string& entry : InstallerEntries(found))
			items.push_back(name + "/" + entry);
	}
	const std::string menu = InstallerSourceFolder(root, kInstallerMenuFolder.sourceName);
	if (!menu.empty())
		InstallerFilesBelow(menu, menu.substr(menu.rfind('/') + 1), items);
	return items;
}

void CollectFilesRecursively(const VD_Path& folder, VD_StringList& list)
{
	const std::string root = folder.Buffer();
	if (InstallerKindOf(root) != InstallerKind::kFolder)
		return;
	std::vector<std::string> files;
	InstallerFilesBelow(root, std::string(), files);
	for (const std::string& file : files)
		list.Append((root + file).c_str());
}

VD_Path UninstallFolderPath(const VD_Path& scriptsRoot)
{
	VD_String base(Localize("/ScriptInstaller/UninstallFolderName=Uninstalled Items"));
	base.Append(" ");
	base.Append(FormatDateTime(kDateShort, 0));
	for (int32_t number = 0;; number++) {
		VD_String name(base);
		if (number > 0)
			name.Append(VD_String(" %d", number));
		name.SafeFileName();
		VD_Path path(scriptsRoot);
		path.Append(name);
		if (InstallerKindOf(path.Buffer()) == InstallerKind::kMissing)
			return path;
	}
}

int32_t InstallScriptFolder(const VD_Path& source, const VD_Path& scriptsRoot, bool overwrite)
{
	const std::vector<std::string> items = CollectScriptInstallItems(source);
	if (items.empty())
		return kScriptInstallNothing;
	const std::string root = scriptsRoot.Buffer();
	const std::string from = source.Buffer();
	if (root.empty())
		return InstallerFailed("no scripts folder is set for", from);
	const InstallerKind rootKind = InstallerKindOf(root);
	if (rootKind == InstallerKind::kMissing)
		(void)mkdir(root.c_str(), 0755);
	else if (rootKind != InstallerKind::kFolder)
		return InstallerFailed("the scripts folder is a link or no folder", root);

	// Conflicts first, so that declining changes nothing.
	std::string uninstall;
	for (const std::string& item : items) {
		std::string destination;
		if (!InstallerDestination(root, item, destination))
			return InstallerFailed("the way passes through a link or a file", root + "/" + item);
		if (InstallerKindOf(destination) == InstallerKind::kMissing)
			continue;
		if (!overwrite)
			return kScriptInstallConflict;
		if (uninstall.empty())
			uninstall = UninstallFolderPath(scriptsRoot).Buffer();
		const std::string inside = destination.substr(root.size() + 1);
		if (InstallerKindOf(uninstall) == InstallerKind::kMissing
		    && mkdir(uninstall.c_str(), 0755) != 0)
			return InstallerFailed("could not make", uninstall);
		std::string aside;
		if (!InstallerDestination(uninstall, inside, aside)
		    || !InstallerMakeParents(uninstall, aside))
			return InstallerFailed("could not make the folders for", aside);
		const VD_Path moveFrom(destination.c_str());
		const VD_Path moveTo(aside.c_str());
		if (RenameItem(&moveFrom, &moveTo) != kFileOpDone)
			return InstallerFailed("could not move aside", destination);
	}

	for (const std::string& item : items) {
		std::string destination;
		if (!InstallerDestination(root, item, destination))
			return InstallerFailed("the way passes through a link or a file", root + "/" + item);
		if (InstallerKindOf(destination) != InstallerKind::kMissing)
			return InstallerFailed("something is in the way at", destination);
		if (!InstallerMakeParents(root, destination))
			return InstallerFailed("could not make the folders for", destination);
		const std::string path = from + "/" + item;
		const InstallerKind kind = InstallerKindOf(path);
		const bool copied = kind == InstallerKind::kFolder ? InstallerCopyFolder(path, destination)
		    : kind == InstallerKind::kFile                 ? InstallerCopyFile(path, destination)
		                                                   : false;
		if (!copied)
			return InstallerFailed("could not copy", path);
	}
	return kScriptInstallDone;
}

bool RunScriptInstaller(VD_Wnd* owner, const char* source, const char* scriptsRoot)
{
	const VD_Path from(source != nullptr ? source : "");
	const VD_Path root(scriptsRoot != nullptr ? scriptsRoot : "");
	const std::vector<std::string> items = CollectScriptInstallItems(from);
	if (!items.empty()) {
		// Scripts run with the user's rights: what is about to be installed is shown first.
		VD_String list;
		for (size_t i = 0; i < items.size() && i < kInstallerListedItems; i++) {
			list.Append("\n");
			list.Append(items[i].c_str());
		}
		if (items.size() > kInstallerListedItems) {
			list.Append("\n");
			list.Append(FormatWithTexts(Localize("/Dialogs/InstallScript/AndMore=... and %s more"),
			    {std::to_string(items.size() - kInstallerListedItems).c_str()})
			                .Buffer());
		}
		VD_String informative(Localize("/Dialogs/InstallScript/ScriptsRunWithYourRights=Scripts "
		                               "run with your rights and can change your files: install "
		                               "only scripts from people you trust."));
		informative.Append("\n");
		informative.Append(list);
		if (VD_QuickAlert(owner,
		        Localize("/Dialogs/InstallScript/ConfirmInstall=Install these items?"),
		        VD_ALERT_QUESTION, informative.Buffer(),
		        Localize("/Dialogs/InstallScript/Install=Install"),
		        Localize("/Strings/Cancel=Cancel"))
		    != 0)
			return false;
	}
	bool overwrite = false;
	while (true) {
		const int32_t result = InstallScriptFolder(from, root, overwrite);
		switch (result) {
		case kScriptInstallDone:
			(void)VD_QuickAlert(owner,
			    Localize("/Dialogs/InstallScript/InstallationComplete=Installation Complete!"),
			    VD_ALERT_INFO);
			return true;
		case kScriptInstallConflict:
			if (overwrite)
				break;
			if (VD_QuickAlert(owner,
			        Localize("/Dialogs/InstallScript/ExistingFileConflict=There is a conflict "
			                 "with one or more existing items already installed!"),
			        VD_ALERT_WARNING,
			        Localize("/Dialogs/InstallScript/OverwriteInstalledFiles=Do you want to "
			                 "overwrite the existing files and install anyway?"),
			        Localize("/Strings/Yes=Yes"), Localize("/Strings/No=No"))
			    != 0)
				return false;
			overwrite = true;
			continue;
		case kScriptInstallFailed:
			(void)VD_QuickAlert(owner,
			    Localize("/Dialogs/InstallScript/InstallationFailed=Installation failed!"),
			    VD_ALERT_WARNING,
			    Localize("/Dialogs/InstallScript/ErrorCopying=An error occurred copying files to "
			             "their destination."));
			return false;
		case kScriptInstallNothing:
			(void)VD_QuickAlert(owner,
			    Localize("/Dialogs/InstallScript/NoFileWereFoundToInstall=No files were found to "
			             "install!"),
			    VD_ALERT_WARNING,
			    Localize("/Dialogs/InstallScript/ScriptFolderIsEmptyOrWrong=The folder you "
			             "selected is missing the files to install or does not have the required "
			             "structure for identifying the files to install."));
			return false;
		default:
			break;
		}
		(void)VD_QuickAlert(owner,
		    Localize("/Dialogs/InstallScript/InstallationFailed=Installation failed!"),
		    VD_ALERT_WARNING,
		    FormatWithTexts(Localize("/Dialogs/InstallScript/ErrorOccurred=An error (%s) caused "
		                             "the failure."),
		        {std::to_string(result).c_str()})
		        .Buffer());
		return false;
	}
}
