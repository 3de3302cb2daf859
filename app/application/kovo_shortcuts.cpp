// The user's keyboard-shortcut set over the factory set, and the watch that keeps the bindings
// in step with the set's file.
#include "application/kovo.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "application/appprefs.h"
#include "scripting/scriptmanager.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_guibase/views/vd_keybindings.h"
#include "vd_guibase/views/vd_keybindingsfile.h"
#include "vd_widgets/dialogs/vd_smartalert.h"

namespace {

// CheckKeyBindingsFile's answer for a file that exists but cannot be read.
constexpr int32_t kDamagedShortcutsFile = -10;

int64_t WatchData(VD_KeyBindings* bindings)
{
	return static_cast<int64_t>(reinterpret_cast<intptr_t>(bindings));
}

// The set's name as the alerts show it: up to its last dot.
VD_String SetTitle(const VD_String& setName)
{
	const char* dot = std::strrchr(setName.Buffer(), '.');
	return dot != nullptr ? setName.Left(static_cast<int32_t>(dot - setName.Buffer())) : setName;
}

// A damaged set is kept beside itself as "<name>.damaged" (numbered when taken) for the user to
// look at, never deleted.
void MoveAsideDamaged(const VD_Path& file)
{
	const VD_Path aside = VD_Path(VD_String(file, ".damaged")).MakeUnique(" ");
	VD_Path moved(file);
	if (!moved.Rename(aside.FileName().Buffer()))
		std::fprintf(stderr, "The damaged keyboard shortcuts file %s could not be moved aside.\n",
		    file.Buffer());
}

} // namespace

VD_Path Kovo::UserShortcutsFile(const char* setName)
{
	if (setName == nullptr || setName[0] == '\0')
		return VD_Path();
	const VD_Path contentFolder
	    = UserContentPath(Localize("/Application/KeyboardShortcuts=Keyboard Shortcuts"));
	if (!contentFolder.IsEmpty() && contentFolder.IsFolder()) {
		VD_Path candidate(contentFolder);
		candidate.Append(setName);
		if (candidate.IsFile())
			return candidate;
	}
	VD_Path candidate = UserPrefsDir().ParentFolder();
	candidate.Append("Bindings");
	candidate.Append(setName);
	return candidate.IsFile() ? candidate : VD_Path();
}

void Kovo::LoadUserShortcuts()
{
	VD_KeyBindings* bindings = VD_KeyBindings::Instance();
	VD_String& setName = AppPrefs().keyBindingsFileName;
	if (bindings == nullptr || setName.IsEmpty())
		return;
	// The factory file beside the factory content (the resources folder's "Text").
	VD_Path factory = SupportFolder().ParentFolder();
	factory.Append("Text");
	factory.Append("KeyBindings.json");
	const int32_t version = ReadKeyBindingsFileVersion(factory.Buffer());
	VD_Path candidate = UserShortcutsFile(setName.Buffer());
	if (candidate.IsEmpty())
		return;

	bool needsUpdate = false;
	const int32_t status = CheckKeyBindingsFile(candidate.Buffer(), version, &needsUpdate, false);
	const VD_String title = SetTitle(setName);
	if (status == 0 && needsUpdate) {
		const VD_String question(Localize("/Strings/KeyBindings/UpdateBindingsFile=Do you want to "
		                                  "update the shortcuts in %s?"));
		const int32_t answer = _Alert(VD_ALERT_WARNING,
		    Localize("/Strings/KeyBindings/BindingsFileNeedsUpdate=Your custom keyboard shortcuts "
		             "are not in sync with the current application state."),
		    VD_String(question.Buffer(), title.Buffer()).Buffer(),
		    Localize("/Strings/KeyBindings/UpdatingMayLoseCustomShortcuts=Updating may cause some "
		             "customized shortcuts to be reset."),
		    Localize("/Strings/KeyBindings/Update=Update"),
		    Localize("/Strings/KeyBindings/UseDefaults=Use Defaults"));
		if (answer == 0) {
			VD_FolderWatcher* watcher = VD_FolderWatcher::Instance();
			const VD_String rewritten(candidate);
			watcher->IgnorePath(rewritten.Buffer());
			const bool saved = SaveKeyBindingsFile(candidate.Buffer(), factory.Buffer(),
			    [](VD_KeyBindingNode* tree) { AddToolShortcutsCallback(tree, nullptr); });
			if (!saved) {
				(void)_Alert(VD_ALERT_WARNING,
				    Localize("/Strings/KeyBindings/FailedUpdatingFile=An error occurred trying to "
				             "update your keyboard shortcuts."),
				    Localize("/Strings/KeyBindings/WillUseDefaultKeyBindings=The default shortcuts "
				             "will be used."),
				    nullptr, Localize("/Strings/OK=OK"));
				candidate.Set("");
				setName.Set("");
			}
			watcher->StopIgnoringPath(rewritten.Buffer());
		} else {
			candidate.Set("");
			setName.Set("");
		}
	} else if (status == kDamagedShortcutsFile) {
		const VD_String damaged(
		    Localize("/Strings/KeyBindings/CannotReadFile=%s may be damaged."));
		(void)_Alert(VD_ALERT_WARNING,
		    Localize("/Strings/KeyBindings/BadBindingsFile=An error occurred reading the keyboard "
		             "shortcuts."),
		    VD_String(damaged.Buffer(), title.Buffer()).Buffer(),
		    Localize("/Strings/KeyBindings/WillMoveFile=This file will be set aside and the default "
		             "shortcuts will be used."),
		    Localize("/Strings/OK=OK"));
		MoveAsideDamaged(candidate);
		candidate.Set("");
		setName.Set("");
	} else if (status != 0) {
		candidate.Set("");
	}
	if (candidate.IsEmpty())
		return;

	VD_FolderWatcher* watcher = VD_FolderWatcher::Instance();
	if (!fWatchedShortcutsPath.IsEmpty())
		watcher->RemoveWatch(this, kShortcutsFileChanged, WatchData(bindings),
		    fWatchedShortcutsPath.Buffer(), false);
	(void)bindings->ReloadFile(candidate.Buffer());
	fWatchedShortcutsPath = candidate;
	watcher->AddWatch(this, kShortcutsFileChanged, WatchData(bindings), candidate.Buffer());
	fScriptManager->RegisterToolShortcuts(bindings);
	VD_NotificationCenter::Get()->NotifyCode(kShortcutSetChanged);
}

void Kovo::_RenewShortcutsWatch()
{
	VD_KeyBindings* bindings = VD_KeyBindings::Instance();
	VD_FolderWatcher* watcher = VD_FolderWatcher::Instance();
	if (!fWatchedShortcutsPath.IsEmpty())
		watcher->RemoveWatch(this, kShortcutsFileChanged, WatchData(bindings),
		    fWatchedShortcutsPath.Buffer(), false);
	fWatchedShortcutsPath.Set(bindings != nullptr ? bindings->filePath.Buffer() : "");
	if (!fWatchedShortcutsPath.IsEmpty())
		watcher->AddWatch(
		    this, kShortcutsFileChanged, WatchData(bindings), fWatchedShortcutsPath.Buffer());
}

void Kovo::_ReloadWatchedShortcuts()
{
	VD_KeyBindings* bindings = VD_KeyBindings::Instance();
	// A notice for a set the user has left since is late: the watch moves with the set.
	if (bindings == nullptr || fWatchedShortcutsPath.IsEmpty()
	    || !fWatchedShortcutsPath.Equals(bindings->filePath.Buffer()))
		return;
	// A file of another version is refused by the reload, and the bindings stay.
	(void)bindings->ReloadFile(fWatchedShortcutsPath.Buffer());
	fScriptManager->RegisterToolShortcuts(bindings);
	VD_NotificationCenter::Get()->NotifyCode(kShortcutSetChanged);
}

void Kovo::HandleMessage(VD_Message* message)
{
	if (message == nullptr)
		return;
	switch (message->fWhat) {
	case kContentFolderMessage:
		_HandleContentFolderMessage(message);
		break;
	case kShortcutSetChanged:
		_RenewShortcutsWatch();
		break;
	case kShortcutsFileChanged:
		_ReloadWatchedShortcuts();
		break;
	default:
		// The application object is the last handler: nothing else is for it.
		break;
	}
}
