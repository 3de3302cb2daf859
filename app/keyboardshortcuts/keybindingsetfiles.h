#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vd_guibase/views/vd_shortcutrules.h"

class VD_ArrayList;
class VD_FolderWatcher;
class VD_KeyBindingNode;
class VD_KeyBindings;
class VD_String;

// The files behind the Keyboard Shortcuts dialog's sets, and the decisions on one typed shortcut,
// kept apart from the dialog's views so that they can be checked on their own.

// One user set of the set menu: its label and the full path of its own file.
struct KeyBindingSetItem {
	std::string label;
	std::string path;
};

// The user sets after "Default": every entry of the sets folder whose name ends in ".json"
// (case-sensitive), then those of the bindings folder, ordered byte-wise by label with equal
// labels in that order. An empty or missing folder adds nothing. Each item keeps its own path, so
// a name present in both folders gives two items, each on its own file.
std::vector<KeyBindingSetItem> ListKeyBindingSets(
    const std::string& setsFolder, const std::string& bindingsFolder);

// The set-menu index (1 for the first user set) of the first item whose label and ".json" equal
// the preferred file name; 0 (Default) when none does.
int32_t KeyBindingSetIndex(const std::vector<KeyBindingSetItem>& sets, const std::string& fileName);

// The file name of a new set: unsafe characters made underscores, ".json" appended unless the
// name is at least five bytes long and already ends in ".json".
std::string KeyBindingSetFileName(const std::string& enteredName);

enum class KeyBindingNewSetStatus {
	kCreated,
	kNameTooLong,  // the file name is longer than 255 bytes
	kFailed,       // no usable folder, every numbered name taken, or the copy failed
};

struct KeyBindingNewSet {
	KeyBindingNewSetStatus status = KeyBindingNewSetStatus::kFailed;
	std::string path;
	std::string label;
};

// Creates a new set as a copy of the defaults file: in the sets folder (made when missing), or in
// the bindings folder when the sets folder is unset or cannot be used. The name is taken as it
// is when free, else the first free "_1" ... "_10000" variant; an existing file is never
// replaced.
KeyBindingNewSet CreateKeyBindingSet(const std::string& setsFolder,
    const std::string& bindingsFolder, const std::string& enteredName,
    const std::string& defaultsPath);

// Writes the text into the set's file: a temporary file beside it (".temp" appended) is written
// and synced, then renamed over the file, inside one ignore bracket of the watcher (when given).
// On failure the old file is left whole and no temporary file remains.
[[nodiscard]] bool SaveKeyBindingSetText(
    const std::string& path, const std::string& text, VD_FolderWatcher* watcher);

// A description or group title as the list shows it: one the string tables do not know stays
// its key ("/Menus/Edit/SelectNone") and shows as the key's last part in words ("Select None").
std::string KeyBindingReadableText(const VD_String& text);

// "F1" ... "F20" for the function keys, else the upper-cased character.
std::string ShortcutKeyText(int32_t key);
// The file's modifier names in display form: "shift" "Shift", "alt" "Alt", "cmd-ctrl" "Control".
std::string ShowModifierNames(const std::string& names);
// The display text of a shortcut: "Control S", "Alt Shift Control K", "F5"; empty for key 0.
std::string ShortcutDisplayText(int32_t key, uint32_t modifiers);

enum class KeyBindingCapture {
	kIgnored,    // a key that shortcuts cannot use (function keys, arrows, Return...)
	kUnchanged,  // the action already has this shortcut
	kCleared,    // Delete or Backspace
	kRefused,    // the rules refuse it for this kind of action; the reason is given
	kAccepted,   // to be set; the key is given in lower case
};

// What a key typed into an action's shortcut field does to that action.
KeyBindingCapture DecideKeyBindingCapture(int32_t key, uint32_t modifiers, int32_t actionKind,
    int32_t currentKey, uint32_t currentModifiers, int32_t* lowerKey, VD_String* reason);

// The warning for a shortcut that other actions already have (found: every action with it, the
// action itself may be among them); empty when no other action has it.
std::string KeyBindingConflictText(
    const std::string& shortcutText, const VD_ArrayList& found, const VD_KeyBindingNode* self);

// A row's conflict count and its tool tip: both empty unless more than one action has the
// shortcut; else the number of them and the descriptions of the others.
struct KeyBindingRowConflict {
	std::string count;
	std::string toolTip;
};
KeyBindingRowConflict KeyBindingRowConflictFor(const VD_ArrayList& found, const VD_KeyBindingNode* self);

// The dialog's suggestions for the kind: the manager's, cut to the last 10 found.
std::vector<VD_Shortcut> KeyBindingDialogSuggestions(const VD_KeyBindings& manager, int32_t actionKind);
