// The Keyboard Shortcuts dialog's sets: the set menu, choosing, checking, updating, saving,
// creating, deleting and resetting sets, the status line and the announcement of a change.
#include "keyboardshortcuts/keybindingeditor.h"

#include <memory>
#include <unistd.h>

#include "application/appprefs.h"
#include "application/kovo.h"
#include "keyboardshortcuts/keybindingsetfiles.h"
#include "scripting/scriptmanager.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_guibase/views/vd_keybindings.h"
#include "vd_guibase/views/vd_keybindingsfile.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

// CheckKeyBindingsFile's answer for a file that exists but cannot be read.
constexpr int32_t kKbsDamagedFile = -10;
constexpr rgb_color kKbsRed = {255, 0, 0, 255};
constexpr const char* kKbsDefaultStatus = "/Dialogs/KeyBindings/DefaultStatus=Default settings "
                                          "cannot be edited. Choose a custom settings file to edit.";

KeyBindingEditor::AlertRunner sKbsAlertRunner = nullptr;
KeyBindingEditor::NamePrompt sKbsNamePrompt = nullptr;
KeyBindingEditor::ToolShortcutAdder sKbsToolAdder = nullptr;
KeyBindingEditor::ToolShortcutRegistrar sKbsToolRegistrar = nullptr;
bool sKbsFoldersOverridden = false;
std::string sKbsSetsFolder;
std::string sKbsDefaultsPath;

int32_t KbsSystemAlert(VD_Wnd* parent, VD_AlertInfo& info)
{
	return VD_DoAlert(parent, info);
}

bool KbsSystemPrompt(VD_Wnd* parent, const char* prompt, VD_String& text)
{
	return VD_DoTextEntryAlert(parent, prompt, text, false);
}

void KbsSystemToolAdder(VD_KeyBindingNode* tree)
{
	AddToolShortcutsCallback(tree, nullptr);
}

void KbsSystemToolRegistrar(VD_KeyBindings* bindings)
{
	if (Kovo* kovo = Kovo::Instance())
		kovo->Scripts().RegisterToolShortcuts(bindings);
}

std::string KbsText(const VD_String& text)
{
	return text.Buffer() != nullptr ? text.Buffer() : "";
}

std::string KbsFileName(const std::string& path)
{
	const size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

VD_String KbsFill(const char* format, const std::string& label)
{
	return FormatWithTexts(format, {label.c_str()});
}

} // namespace

void KeyBindingEditor::SetAlertRunner(AlertRunner runner)
{
	sKbsAlertRunner = runner;
}

void KeyBindingEditor::SetNamePrompt(NamePrompt prompt)
{
	sKbsNamePrompt = prompt;
}

void KeyBindingEditor::SetToolShortcutHooks(
    ToolShortcutAdder adder, ToolShortcutRegistrar registrar)
{
	sKbsToolAdder = adder;
	sKbsToolRegistrar = registrar;
}

void KeyBindingEditor::SetFoldersForTesting(const char* setsFolder, const char* defaultsPath)
{
	sKbsFoldersOverridden = defaultsPath != nullptr;
	sKbsSetsFolder = setsFolder != nullptr ? setsFolder : "";
	sKbsDefaultsPath = defaultsPath != nullptr ? defaultsPath : "";
}

std::string KeyBindingEditor::DefaultBindingsFolder()
{
	VD_App* app = VD_App::Instance();
	if (app == nullptr)
		return {};
	VD_Path folder = app->UserPrefsDir().ParentFolder();
	folder.Append("Bindings");
	return KbsText(folder);
}

int32_t KeyBindingEditor::_Alert(VD_AlertInfo& info, bool withParent)
{
	AlertRunner runner = sKbsAlertRunner != nullptr ? sKbsAlertRunner : &KbsSystemAlert;
	return runner(withParent ? _AlertParent() : nullptr, info);
}

VD_Wnd* KeyBindingEditor::_AlertParent() const
{
	return DialogWindow() != nullptr ? DialogWindow() : Owner();
}

// #pragma mark - The set menu

void KeyBindingEditor::_BuildSetMenu()
{
	if (sKbsFoldersOverridden) {
		fSetsFolder = sKbsSetsFolder;
		fDefaultsPath = sKbsDefaultsPath;
	} else {
		Kovo* kovo = Kovo::Instance();
		if (kovo != nullptr)
			fSetsFolder = KbsText(
			    kovo->UserContentPath(Localize("/Application/KeyboardShortcuts=Keyboard Shortcuts")));
		fDefaultsPath = KbsText(Kovo::FactoryShortcutsPath());
	}
	VD_Menu* menu = fSetMenu->Menu();
	menu->RemoveAllItems();
	// Each item keeps the full path of its own file as its key, so that a label found in both
	// folders opens, saves and deletes each file on its own.
	for (const KeyBindingSetItem& set : ListKeyBindingSets(fSetsFolder, fBindingsFolder))
		menu->AddItem(set.label.c_str(), 0, kSetChosen, 0, set.path.c_str());
	menu->InsertItem(0, Localize("/Dialogs/KeyBindings/Default=Default"), 0, kSetChosen);
	std::vector<KeyBindingSetItem> listed;
	for (int32_t i = 1; i < menu->CountItems(); i++)
		listed.push_back({KbsText(menu->ItemLabelAt(i)), KbsText(menu->ItemKey(i))});
	fSelectedSet = KeyBindingSetIndex(listed, KbsText(AppPrefs().keyBindingsFileName));
	menu->UncheckAll();
	menu->CheckItemAt(fSelectedSet);
}

int32_t KeyBindingEditor::_CheckedSet() const
{
	return fSetMenu->Menu()->FirstChecked();
}

void KeyBindingEditor::_CheckSetItem(int32_t index)
{
	VD_Menu* menu = fSetMenu->Menu();
	menu->UncheckAll();
	if (index >= 0 && index < menu->CountItems())
		menu->CheckItemAt(index);
	fSetMenu->Redraw(true);
}

std::string KeyBindingEditor::_SetPath(int32_t index) const
{
	VD_Menu* menu = fSetMenu->Menu();
	return index > 0 && index < menu->CountItems() ? KbsText(menu->ItemKey(index)) : std::string();
}

std::string KeyBindingEditor::_SetLabel(int32_t index) const
{
	VD_Menu* menu = fSetMenu->Menu();
	return index >= 0 && index < menu->CountItems() ? KbsText(menu->ItemLabelAt(index))
	                                                : std::string();
}

// #pragma mark - Choosing and checking

void KeyBindingEditor::SelectSet(bool force)
{
	const int32_t chosen = _CheckedSet();
	if (!force) {
		if (chosen == fSelectedSet)
			return;
		if (fModified)
			(void)SaveSet();
	}
	VD_KeyBindings* bindings = VD_KeyBindings::Instance();
	if (chosen <= 0) {
		if (bindings != nullptr)
			(void)bindings->ReloadFile(fDefaultsPath.c_str());
		fModified = false;
		AnnounceShortcutsChanged(true);
		SetStatus(nullptr, false);
		AppPrefs().keyBindingsFileName.Set("");
		fSelectedSet = 0;
	} else {
		const std::string path = _SetPath(chosen);
		if (bindings != nullptr && CheckSetFile(path.c_str())
		    && bindings->ReloadFile(path.c_str())) {
			fModified = false;
			AnnounceShortcutsChanged(true);
			SetStatus("", false);
			AppPrefs().keyBindingsFileName.Set(KbsFileName(path).c_str());
			fSelectedSet = chosen;
		} else {
			_CheckSetItem(fSelectedSet);
		}
	}
	UpdateSelectionState();
}

bool KeyBindingEditor::CheckSetFile(const char* path)
{
	VD_KeyBindings* bindings = VD_KeyBindings::Instance();
	if (bindings == nullptr || path == nullptr)
		return false;
	std::string label = KbsFileName(path);
	label = label.substr(0, label.rfind('.'));
	bool needsUpdate = false;
	const int32_t status = CheckKeyBindingsFile(
	    path, bindings->expectedVersion, &needsUpdate, bindings->resolveConflictsOnReload);
	if (status == kKbsDamagedFile) {
		VD_AlertInfo info;
		info.fKind = VD_ALERT_WARNING;
		info.fMessage = Localize("/Dialogs/KeyBindings/BadBindingsFile=An error occurred reading "
		                         "the keyboard shortcuts.");
		info.fInformativeText
		    = KbsFill(Localize("/Dialogs/KeyBindings/CannotReadFile=%s may be damaged."), label);
		info.fDetailText
		    = Localize("/Dialogs/KeyBindings/RemoveThisFile=Do you want to remove this file?");
		info.fButton1 = Localize("/Dialogs/KeyBindings/Remove=Remove");
		info.fButton2 = Localize("/Strings/Cancel=Cancel");
		if (_Alert(info, true) == 0)
			(void)::unlink(path);
		return false;
	}
	if (status < 0) {
		VD_AlertInfo info;
		info.fKind = VD_ALERT_WARNING;
		info.fMessage = Localize("/Dialogs/KeyBindings/BadBindingsFile=An error occurred reading "
		                         "the keyboard shortcuts.");
		info.fInformativeText = KbsFill(
		    Localize("/Dialogs/KeyBindings/FileIsMissing=The shortcuts file for %s is missing."),
		    label);
		info.fButton1 = Localize("/Strings/OK=OK");
		(void)_Alert(info, true);
		return false;
	}
	if (!needsUpdate)
		return true;

	VD_AlertInfo update;
	update.fKind = VD_ALERT_WARNING;
	update.fMessage = Localize("/Dialogs/KeyBindings/BindingsFileNeedsUpdate=The selected keyboard "
	                           "shortcuts file is not in sync with the current application state.");
	update.fInformativeText
	    = Localize("/Dialogs/KeyBindings/UpdatingMayLoseCustomShortcuts=It must be updated to use "
	               "it. Updating may cause some customized shortcuts to be reset.");
	update.fDetailText = KbsFill(
	    Localize("/Dialogs/KeyBindings/UpdateBindingsFile=Do you want to update the shortcuts in %s?"),
	    label);
	update.fButton1 = Localize("/Dialogs/KeyBindings/Update=Update");
	update.fButton2 = Localize("/Strings/Cancel=Cancel");
	if (_Alert(update, false) != 0)
		return false;
	VD_FolderWatcher* watcher = VD_FolderWatcher::Instance();
	watcher->IgnorePath(path);
	ToolShortcutAdder adder = sKbsToolAdder != nullptr ? sKbsToolAdder : &KbsSystemToolAdder;
	const bool updated = SaveKeyBindingsFile(path, fDefaultsPath.c_str(),
	    [adder](VD_KeyBindingNode* tree) { adder(tree); });
	if (!updated) {
		VD_AlertInfo failed;
		failed.fKind = VD_ALERT_WARNING;
		failed.fMessage = Localize("/Dialogs/KeyBindings/FailedUpdatingFile=An error occurred "
		                           "trying to update the keyboard shortcuts.");
		failed.fInformativeText
		    = Localize("/Dialogs/KeyBindings/WillUseDefaultKeyBindings=This file cannot be used.");
		failed.fDetailText
		    = Localize("/Dialogs/KeyBindings/RemoveThisFile=Do you want to remove this file?");
		failed.fButton1 = Localize("/Dialogs/KeyBindings/Remove=Remove");
		failed.fButton2 = Localize("/Strings/Cancel=Cancel");
		if (_Alert(failed, true) == 0)
			(void)::unlink(path);
	}
	watcher->StopIgnoringPath(path);
	return updated;
}

// #pragma mark - Saving

bool KeyBindingEditor::SaveSet()
{
	bool saved = true;
	VD_KeyBindings* bindings = VD_KeyBindings::Instance();
	if (fSelectedSet != 0 && bindings != nullptr) {
		const std::string path = _SetPath(fSelectedSet);
		std::unique_ptr<VD_String> text(bindings->ToFileText());
		saved = !path.empty()
		    && SaveKeyBindingSetText(path, KbsText(*text), VD_FolderWatcher::Instance());
		// The file now holds the bindings in place, whatever was read last.
		if (saved)
			bindings->filePath = path.c_str();
	}
	fModified = false;
	if (!saved) {
		VD_AlertInfo info;
		info.fKind = VD_ALERT_WARNING;
		info.fMessage = Localize("/Dialogs/KeyBindings/CouldNotSaveChanges=An system error "
		                         "occurred while saving changes to your keyboard shortcuts.");
		info.fInformativeText = KbsFill(Localize("/Dialogs/KeyBindings/ChangesToFileWillNotBeSaved="
		                                         "Changes to %s will not be saved to disk."),
		    _SetLabel(fSelectedSet));
		info.fButton1 = Localize("/Strings/OK=OK");
		(void)_Alert(info, true);
	}
	// Shortcuts given to actions that had none move into the lookup lists too.
	if (bindings != nullptr)
		bindings->Rebuild();
	return saved;
}

void KeyBindingEditor::UpdateValues(bool store)
{
	if (!store || !fModified)
		return;
	(void)SaveSet();
	AnnounceShortcutsChanged(false);
}

void KeyBindingEditor::AnnounceShortcutsChanged(bool rebuildList)
{
	ToolShortcutRegistrar registrar
	    = sKbsToolRegistrar != nullptr ? sKbsToolRegistrar : &KbsSystemToolRegistrar;
	if (VD_KeyBindings* bindings = VD_KeyBindings::Instance())
		registrar(bindings);
	fNotifying = true;
	VD_NotificationCenter::Get()->NotifyCode(kShortcutsChanged);
	fNotifying = false;
	if (rebuildList)
		RebuildList();
}

// #pragma mark - New, delete, reset

void KeyBindingEditor::NewSet()
{
	NamePrompt prompt = sKbsNamePrompt != nullptr ? sKbsNamePrompt : &KbsSystemPrompt;
	VD_String name;
	for (;;) {
		name.Set("");
		if (!prompt(_AlertParent(),
		        Localize("/Dialogs/KeyBindings/EnterNameForBindingsFile=Enter a name to give the "
		                 "new shortcuts file:"),
		        name))
			return;
		if (!name.IsEmpty())
			break;
		VD_AlertInfo empty;
		empty.fKind = VD_ALERT_WARNING;
		empty.fMessage = Localize("/Dialogs/KeyBindings/MustEnterAName=To create a new shortcuts "
		                          "file you must enter a name.");
		empty.fButton1 = Localize("/Strings/OK=OK");
		(void)_Alert(empty, true);
	}
	const KeyBindingNewSet created
	    = CreateKeyBindingSet(fSetsFolder, fBindingsFolder, KbsText(name), fDefaultsPath);
	if (created.status != KeyBindingNewSetStatus::kCreated) {
		VD_AlertInfo failed;
		failed.fKind = VD_ALERT_WARNING;
		failed.fMessage = Localize("/Dialogs/KeyBindings/ErrorPreventedCreatingNewBindingsFile=A "
		                           "system error prevented creating a new shortcuts file.");
		failed.fInformativeText = created.status == KeyBindingNewSetStatus::kNameTooLong
		    ? Localize("/Dialogs/KeyBindings/TryUsingAShorterName=Try using a shorter name for your "
		               "shortcuts file.")
		    : Localize("/Dialogs/KeyBindings/ErrorCreatingBindingsExplanation=This may be due to a "
		               "full disk, a problem with write access, or a problem on the disk.");
		failed.fButton1 = Localize("/Strings/OK=OK");
		(void)_Alert(failed, true);
		return;
	}
	VD_Menu* menu = fSetMenu->Menu();
	menu->AddItem(created.label.c_str(), 0, kSetChosen, 0, created.path.c_str());
	_CheckSetItem(menu->CountItems() - 1);
	SelectSet(false);
}

void KeyBindingEditor::DeleteSet()
{
	if (fSelectedSet == 0) {
		Beep(0);
		return;
	}
	const std::string label = _SetLabel(fSelectedSet);
	VD_AlertInfo confirm;
	confirm.fKind = VD_ALERT_WARNING;
	confirm.fMessage = KbsFill(
	    Localize("/Dialogs/KeyBindings/ConfirmDeleteBindings=Are you sure you want to delete %s?"),
	    label);
	confirm.fInformativeText
	    = Localize("/Dialogs/KeyBindings/ThisChangeCannotBeUndone=This change cannot be undone.");
	confirm.fButton1 = Localize("/Dialogs/KeyBindings/Delete=Delete");
	confirm.fButton2 = Localize("/Strings/Cancel=Cancel");
	// No default button: Return does nothing; Escape presses Cancel.
	confirm.fDefaultButton = -1;
	confirm.fCancelButton = 2;
	if (_Alert(confirm, true) != 0)
		return;
	const std::string path = _SetPath(fSelectedSet);
	if (!path.empty())
		(void)::unlink(path.c_str());
	fSetMenu->Menu()->RemoveItem(fSelectedSet);
	fSelectedSet = 0;
	_CheckSetItem(0);
	// The deleted set's pending edits are dropped.
	fModified = false;
	SelectSet(true);
}

void KeyBindingEditor::RestoreDefaults()
{
	if (fSelectedSet == 0)
		return;
	VD_AlertInfo confirm;
	confirm.fKind = VD_ALERT_WARNING;
	confirm.fMessage = Localize("/Dialogs/KeyBindings/ConfirmResetDefaults=Are you sure you want to "
	                            "reset all the shortuts in this file to defaults?");
	confirm.fInformativeText
	    = Localize("/Dialogs/KeyBindings/ThisChangeCannotBeUndone=This change cannot be undone.");
	confirm.fButton1 = Localize("/Dialogs/KeyBindings/RestoreTheDefaults=Restore Defaults");
	confirm.fButton2 = Localize("/Strings/Cancel=Cancel");
	confirm.fDefaultButton = -1;
	confirm.fCancelButton = 2;
	if (_Alert(confirm, true) != 0)
		return;
	if (VD_KeyBindings* bindings = VD_KeyBindings::Instance())
		(void)bindings->ReloadFile(fDefaultsPath.c_str());
	(void)SaveSet();
	AnnounceShortcutsChanged(true);
	SetStatus("", false);
	UpdateSelectionState();
}

void KeyBindingEditor::SetStatus(const char* text, bool warning)
{
	fStatusWarning = warning;
	fStatusText->SetTextColor(warning ? kKbsRed : VD_ThemeColors::Text);
	fStatusText->Redraw(true);
	fStatusText->SetValue(text != nullptr ? text : Localize(kKbsDefaultStatus), true, true);
}
