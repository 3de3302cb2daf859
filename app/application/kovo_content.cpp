// The user content folder: where it is, how it is made from the factory content, and the shared
// resources inside it.
#include "application/kovo.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include <sys/stat.h>

#include "application/appprefs.h"
#include "lib_kovo/document/missingfilesearch.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_diriterator.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_base/foundation/vd_progresshook.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_platform/thread/vdp_beep.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/dialogs/vd_smartalert.h"

namespace {

constexpr char kVersionMarker[] = "UserFolderUpdatedForVersion_13.5.4";
constexpr char kPromptTimeKey[] = "LastUserContentFolderPromptTime";
constexpr char kFormerFolderName[] = "Zelto Studio Vantor";
constexpr char kSharedResources[] = "Shared Resources";
constexpr int64_t kSecondsPerDay = 86400;
// The progress bar is drawn again every this many files.
constexpr int32_t kProgressStep = 20;

// The C run time's time of day as the preferences keep it: 32 bits.
int32_t Now32()
{
	return static_cast<int32_t>(std::time(nullptr));
}

enum class Source { kNone, kEdition, kCommon, kCommonThenEdition, kScripts };

struct ContentRow {
	const char* folder;
	Source source;
	bool structureOnly;
};

// The content folder's sub-folders in the order they are made.
constexpr ContentRow kContentRows[] = {
    {"Brushes", Source::kNone, false},
    {"Character Wizard", Source::kEdition, true},
    {"Extra Files", Source::kCommonThenEdition, false},
    {"Readme 13.5.4", Source::kCommon, false},
    {"Samples", Source::kEdition, false},
    {"Scatter Brushes", Source::kEdition, true},
    {"Startup", Source::kEdition, true},
    {"Swatches", Source::kEdition, true},
    {"Templates", Source::kEdition, true},
    {"Tutorials", Source::kEdition, false},
    {"Library", Source::kNone, false},
    {"Scripts", Source::kScripts, true},
    {"Shared Resources", Source::kNone, false},
    {"Word Balloons", Source::kEdition, true},
    {"Workspace Templates", Source::kEdition, true},
};

// The factory folders of "Character Wizard" that are not reproduced.
constexpr const char* kSkippedWizardFolders[] = {"Giraffe", "Lion", "Meerkat"};

VD_Path Child(const VD_Path& folder, const char* name)
{
	VD_Path path(folder);
	path.Append(name);
	return path;
}

// Whether something is at the path as a link (which is never followed or written through).
bool IsLink(const char* path)
{
	struct stat info;
	return lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}

// A real folder, not a link to one.
bool IsOwnFolder(const char* path)
{
	struct stat info;
	return lstat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsOwnFile(const char* path)
{
	struct stat info;
	return lstat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// Makes the folder when missing; false when something else (a link included) is in its place.
bool MakeFolder(const VD_Path& folder)
{
	if (IsOwnFolder(folder.Buffer()))
		return true;
	if (IsLink(folder.Buffer()))
		return false;
	return folder.CreateFolder(false, false);
}

// The write test of a chosen location.
bool CanWriteAt(const VD_Path& location)
{
	if (location.IsFolder()) {
		const VD_Path probe = Child(location, NewUuidString().Buffer());
		VD_FileStream stream;
		if (stream.Open(probe.Buffer(), "wb") != 0)
			return false;
		(void)stream.Close();
		(void)probe.Delete();
		return true;
	}
	VD_FileStream stream;
	if (location.IsFile())
		return stream.Open(location.Buffer(), "r+b") == 0 && stream.Close() == 0;
	if (stream.Open(location.Buffer(), "wb") != 0)
		return false;
	(void)stream.Close();
	(void)location.Delete();
	return true;
}

} // namespace

void CopyFolderTree(const char* source, const char* target, VD_ProgressWnd* progress,
    int32_t& done, int32_t& total, bool structureOnly, const VD_StringList* skip)
{
	if (source == nullptr || target == nullptr || !MakeFolder(VD_Path(target)))
		return;
	if (!IsOwnFolder(source))
		return;
	VD_DirIterator entries(source, true);
	while (const char* name = entries.Next()) {
		const VD_Path from = Child(VD_Path(source), name);
		const VD_Path to = Child(VD_Path(target), name);
		// Links are neither followed in the factory content nor written through in the
		// user's folder: every copy stays inside the content folder.
		if (IsLink(from.Buffer()) || IsLink(to.Buffer()))
			continue;
		if (IsOwnFolder(from.Buffer())) {
			if (name[0] == '.' || (skip != nullptr && skip->Contains(from.Buffer())))
				continue;
			CopyFolderTree(from.Buffer(), to.Buffer(), progress, done, total, structureOnly, skip);
			continue;
		}
		if (!IsOwnFile(from.Buffer()))
			continue;
		if (!structureOnly && total > 0 && !from.Equals(to.Buffer()))
			(void)from.CopyTo(to);
		done++;
		if (total > 0 && done % kProgressStep == 0)
			SetProgressWindowValue(progress, float(done) / float(total));
	}
}

void RescanSharedResources()
{
	SetSharedResourceFolders(
	    BuildSharedResourceFolders(KovoModelState::Instance().editableFilesDir.Buffer()));
}

int32_t Kovo::_Alert(int32_t kind, const char* message, const char* informative,
    const char* detail, const char* button1, const char* button2, const char* button3)
{
	// The widget alerts installed for the lower layers let Escape press the last button; the
	// program's questions keep Escape on the second one, so that getting past a question never
	// picks a third answer such as "Never".
	if (AlertHook() != nullptr && !WidgetAlertHookInstalled())
		return ShowAlert(nullptr, kind, message, informative, detail, button1, button2, button3);
	VD_AlertInfo info;
	info.fKind = kind;
	info.fMessage.Set(message);
	info.fInformativeText.Set(informative != nullptr ? informative : "");
	info.fDetailText.Set(detail != nullptr ? detail : "");
	info.fButton1.Set(button1);
	info.fButton2.Set(button2 != nullptr ? button2 : "");
	info.fButton3.Set(button3 != nullptr ? button3 : "");
	return VD_DoAlert(nullptr, info);
}

void Kovo::CheckContentFolder()
{
	const VD_Path& folder = KovoModelState::Instance().editableFilesDir;
	const bool present = !folder.IsEmpty() && folder.IsFolder();
	VD_Message& prefs = GetPrefs();
	if (!present) {
		if (!AppPrefs().askToCopyAppFiles)
			return;
		int32_t last = 0;
		VD_String stored;
		if (prefs.FindString(kPromptTimeKey, stored) && std::sscanf(stored.Buffer(), "%d", &last) != 1)
			last = 0;
		if (!prefs.HasKey(kPromptTimeKey) || int64_t(Now32()) >= int64_t(last) + kSecondsPerDay) {
			VD_Message prompt(kContentFolderMessage);
			HandleMessage(&prompt);
		}
		return;
	}
	if (!prefs.HasKey(kVersionMarker)) {
		prefs.Set(kVersionMarker, true);
		const int32_t answer = _Alert(VD_ALERT_QUESTION,
		    Localize("/Application/YourCustomContentFolderMustBeUpdated=Your custom content folder "
		             "needs to be updated for this version."),
		    Localize("/Application/WouldYouLikeToUpdateNow=Would you like to update now?"),
		    Localize("/Application/YouCanUpdateByReselectingYourContentFolder=If not, you can "
		             "update it at any time by resetting the folder via the Help menu."),
		    Localize("/Strings/OK=OK"), Localize("/Strings/Cancel=Cancel"));
		if (answer == 0) {
			VD_Message update(kContentFolderMessage);
			update.Set("path", folder.Buffer());
			HandleMessage(&update);
			return;
		}
	}
	(void)MakeFolder(Child(folder, kSharedResources));
	RescanSharedResources();
}

void Kovo::_ChooseContentFolder()
{
	(void)SelectFolder(nullptr,
	    Localize("/Dialogs/FindEditableContent/ChooseWhereToInstallKovoContent=Choose a Folder For "
	             "Your Kovo Content"),
	    this, kContentFolderMessage);
}

void Kovo::_HandleContentFolderMessage(VD_Message* message)
{
	VD_Path& folder = KovoModelState::Instance().editableFilesDir;
	VD_String chosen;
	if (!message->FindString("path", chosen)) {
		// While the prompt is up there is no content folder; the old one comes back unless a
		// location was set up meanwhile.
		const VD_Path previous = folder;
		folder.Set("");
		const int32_t answer = _Alert(VD_ALERT_QUESTION,
		    Localize("/Dialogs/FindEditableContent/AskCreateUserFolder1=Would you like to choose a "
		             "location for your custom content folder?"),
		    Localize("/Dialogs/FindEditableContent/AskCreateUserFolder2=You may add items to this "
		             "folder, like brushes, word balloons, or library files to use them in the "
		             "application."),
		    Localize("/Dialogs/FindEditableContent/AskCreateUserFolder3=The folder will be created "
		             "in the location you choose, or if an existing content folder is within that "
		             "location it will be used."),
		    Localize("/Dialogs/FindEditableContent/ChooseBut=Choose..."),
		    Localize("/Dialogs/FindEditableContent/NowNow=Not Now"),
		    Localize("/Dialogs/FindEditableContent/Never=Never"));
		if (answer == 0)
			_ChooseContentFolder();
		else if (answer == 1)
			GetPrefs().Set(kPromptTimeKey, VD_String("%d", Now32()).Buffer());
		else if (answer == 2)
			AppPrefs().askToCopyAppFiles = false;
		if (folder.IsEmpty())
			folder = previous;
		return;
	}

	VD_Path location(chosen.Buffer());
	if (!_AcceptContentLocation(location)) {
		(void)_Alert(VD_ALERT_WARNING,
		    Localize("/Dialogs/FindEditableContent/YouDoNotHaveWriteAccess=You do not have "
		             "permission to write files to the folder you selected."),
		    Localize("/Dialogs/FindEditableContent/PleaseChooseAnotherFolder=Please choose another "
		             "folder."),
		    nullptr, Localize("/Strings/OK=OK"));
		_ChooseContentFolder();
		return;
	}

	VD_Path former = Child(location, kFormerFolderName);
	if (former.IsFolder() && !Child(location, kContentFolderName).Exists()) {
		const VD_String question(Localize("/Dialogs/FindEditableContent/"
		                                  "ThereIsAFolderNamedXAtTheLocation=There is a folder "
		                                  "named %s at the location you selected."));
		const VD_String offer(Localize("/Dialogs/FindEditableContent/WouldYouLikeToRenameXAndUseIt="
		                               "Would you like to rename that folder to %s and use it for "
		                               "your custom content?"));
		const int32_t answer = _Alert(VD_ALERT_QUESTION,
		    VD_String(question.Buffer(), kFormerFolderName).Buffer(),
		    VD_String(offer.Buffer(), kContentFolderName).Buffer(), nullptr,
		    Localize("/Strings/Yes=Yes"), Localize("/Strings/No=No"));
		if (answer == 0 && !former.Rename(kContentFolderName)) {
			const VD_String failure(Localize("/Dialogs/FindEditableContent/"
			                                 "TheFolderCouldNotBeRenamed=An error occurred "
			                                 "prevented renaming the folder. You could try "
			                                 "manually renaming the folder to %s to resolve the "
			                                 "issue before continuing."));
			if (_Alert(VD_ALERT_WARNING, VD_String(failure.Buffer(), kContentFolderName).Buffer(),
			        nullptr, nullptr, Localize("/Strings/Continue=Continue"),
			        Localize("/Strings/Cancel=Cancel"))
			    != 0)
				return;
		}
	}
	SetUpContentFolder(location);
	RescanSharedResources();
}

bool Kovo::_AcceptContentLocation(const VD_Path& location)
{
	if (location.Length() < 3 || location.IsRelative())
		return false;
	const VD_Path application = GetApplicationFolder();
	if (!application.IsEmpty() && location.BeginsWith(application))
		return false;
	return CanWriteAt(location);
}

void Kovo::SetUpContentFolder(VD_Path& location)
{
	VD_Message& prefs = GetPrefs();
	prefs.Set(kVersionMarker, true);
	if (location.FileName().Equals(kContentFolderName))
		location = location.ParentFolder();
	location.Append(kContentFolderName);
	// The setting names the new folder only once it is there.
	if (!MakeFolder(location)) {
		vdp::Beep(0);
		VD_NotificationCenter::Get()->NotifyCode(kContentFoldersChanged);
		return;
	}
	KovoModelState::Instance().editableFilesDir = location;

	VD_ProgressWnd* progress = OpenProgressWindow(
	    Localize("/Application/CreatingUserContentFolder=Creating Content Folder"), 0, nullptr,
	    nullptr);
	std::unique_ptr<VD_PathList> scriptsFolders = ResourceFolders("Scripts", nullptr);
	const VD_Path scripts(scriptsFolders != nullptr && scriptsFolders->Count() > 0
	        ? scriptsFolders->StringAt(0)
	        : "");
	// The common root comes first; the edition's follows when it is installed. Factory content
	// that is missing leaves its folders empty: the content folder is made all the same.
	std::unique_ptr<VD_PathList> roots = ResourceFolders(nullptr, "Vantor");
	const VD_Path common(roots != nullptr && roots->Count() > 0 ? roots->StringAt(0) : "");
	const VD_Path edition(roots != nullptr && roots->Count() > 1 ? roots->StringAt(1) : "");
	// A copy from a factory root that is not there makes the folder only.
	const auto copyFrom = [progress](const VD_Path& root, const char* folder,
	                          const VD_Path& target, int32_t& seen, int32_t& expected,
	                          bool structureOnly, const VD_StringList* skip) {
		if (root.IsEmpty())
			(void)MakeFolder(target);
		else
			CopyFolderTree(Child(root, folder).Buffer(), target.Buffer(), progress, seen,
			    expected, structureOnly, skip);
	};

	const VD_Path content = UserContentPath(nullptr);
	(void)MakeFolder(content);
	SavePreferences();

	const VD_Path presets = Child(content, "Media Presets");
	(void)MakeFolder(presets);
	(void)MakeFolder(Child(presets, "P1_MPMediaFoundation"));
	(void)MakeFolder(Child(presets, "P2_MPDirectShow"));

	int32_t done = 0;
	int32_t total = 0;
	for (int32_t pass = 0; pass < 2; pass++) {
		done = 0;
		for (const ContentRow& row : kContentRows) {
			const VD_Path target = Child(content, row.folder);
			switch (row.source) {
			case Source::kNone:
				(void)MakeFolder(target);
				if (VD_String(row.folder).Equals("Library"))
					(void)MakeFolder(Child(target,
					    Localize("/Windows/MainLayer/PastedImages=Pasted Images")));
				break;
			case Source::kEdition: {
				VD_StringList skip;
				if (VD_String(row.folder).Equals("Character Wizard") && !edition.IsEmpty()) {
					const VD_Path images
					    = Child(Child(Child(edition, "Character Wizard"), "Heads"), "Images");
					for (const char* name : kSkippedWizardFolders)
						skip.Append(Child(images, name).Buffer());
					skip.Sort();
				}
				copyFrom(edition, row.folder, target, done, total, row.structureOnly,
				    skip.Count() > 0 ? &skip : nullptr);
				break;
			}
			case Source::kCommon:
				copyFrom(common, "Readme", target, done, total, row.structureOnly, nullptr);
				break;
			case Source::kCommonThenEdition:
				copyFrom(common, row.folder, target, done, total, row.structureOnly, nullptr);
				copyFrom(edition, row.folder, target, done, total, row.structureOnly, nullptr);
				break;
			case Source::kScripts:
				if (!scripts.IsEmpty())
					CopyFolderTree(scripts.Buffer(), target.Buffer(), progress, done, total,
					    row.structureOnly, nullptr);
				else
					(void)MakeFolder(target);
				if (pass == 1) {
					// The user's own tool list is never replaced.
					const VD_Path toolList = Child(Child(scripts, "Tool"), "_tool_list.txt");
					const VD_Path tools = Child(target, "Tool");
					const VD_Path userList = Child(tools, "_tool_list.txt");
					if (!scripts.IsEmpty() && IsOwnFile(toolList.Buffer()) && MakeFolder(tools)
					    && !userList.Exists())
						(void)toolList.CopyTo(userList);
				}
				break;
			}
		}
		if (pass == 0)
			total = done;
	}
	CloseProgressWindow(progress);
	VD_NotificationCenter::Get()->NotifyCode(kContentFoldersChanged);
}
