#pragma once

#include <cstdint>

class VD_ArrayList;
class VD_KeyBindingNode;
class VD_String;

// Which shortcuts an action may have, and the settling of clashes between actions.

// A shortcut as a pair: key code, then modifier bits.
struct VD_Shortcut {
	int32_t keyCode = 0;
	uint32_t modifiers = 0;

	bool operator==(const VD_Shortcut&) const = default;
};

// True when the action kind may use the shortcut; when refused and reason is given, it receives
// the localised reason. Key code 0 is always allowed.
bool ValidateShortcut(
    int32_t keyCode, uint32_t modifiers, int32_t actionKind, VD_String* reason = nullptr);
// F1 bare or with Shift, F2 and F3 bare, F4 bare or with Control or Alt alone, F10 bare.
bool IsSystemShortcut(int32_t keyCode, uint32_t modifiers);
// Clears the key code of every applying action below the group whose shortcut is refused;
// true when any was. With stopAtFirst the walk of this group's level ends at the first.
bool ValidateKeyBindings(VD_KeyBindingNode* group, bool stopAtFirst);
// Gives every shortcut to one action of the tree: usedShortcuts (actions, not owned) collects
// the shortcuts met so far and is kept sorted by key code, then modifier bits. A clash takes the
// shortcut from the action visited, unless only the earlier one is customised. True when any
// clash was found; with stopAtFirst nothing changes and the walk ends at the first.
bool ResolveShortcutConflicts(
    VD_ArrayList& usedShortcuts, VD_KeyBindingNode* group, bool stopAtFirst);
// The order of the press and release lookup lists: key code (signed), then modifier bits
// (unsigned); the arguments point at VD_KeyBindingNode* elements.
int CompareNodeShortcuts(const void* first, const void* second);
