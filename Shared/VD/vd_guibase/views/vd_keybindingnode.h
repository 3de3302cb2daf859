#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_object.h"
#include "vd_base/foundation/vd_string.h"

class VD_ArrayList;
class VD_Handler;
class VD_StringList;

// One node of the keyboard-shortcut tree: a group of nodes or an action with its key bindings.
//
// An action keeps its bindings as entries "<owner> <text>", the owner being "EN" for the
// default, another language code for that language's binding or "User" for the user's
// override; keyCode and modifiers hold the binding resolved from them. Key codes are the
// framework's (printable keys their lower-case character, F1..F20 -20..-39), modifier bits
// 1 Shift, 2 Control, 4 Alt; key code 0 means no shortcut.
class VD_KeyBindingNode : public VD_Object {
public:
	// The kinds of action, by the prefix of the action's identifier or the group's key.
	enum ActionKindValue : int32_t {
		kOtherAction = 0,
		kMenuAction = 1,
		kToolAction = 2,
		kWindowAction = 3,
	};

	explicit VD_KeyBindingNode(bool isGroup);
	~VD_KeyBindingNode() override;
	VD_KeyBindingNode(const VD_KeyBindingNode&) = delete;
	VD_KeyBindingNode& operator=(const VD_KeyBindingNode&) = delete;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;

	// The binding of the entries for the language: a user entry first (unless ignored), then the
	// last entry of the language, then the first "EN" entry. Answers whether a user entry exists.
	bool ResolveBinding(
	    int32_t& keyCode, uint32_t& modifiers, bool ignoreUser, const char* language) const;
	bool ResolveBindingEN(int32_t& keyCode, uint32_t& modifiers) const;
	// Records the pair as the user's override, or drops the override when the pair is the
	// default binding. The resolved fields change only at the next resolution.
	void SetUserBinding(int32_t keyCode, uint32_t modifiers);
	int32_t ActionKind() const;
	void UpdateAppliesHere(uint32_t platformMask);
	// Sets the tags and whether they admit the platform mask.
	void SetPlatformTags(uint32_t tags, uint32_t platformMask);

	// Depth-first searches over the nodes that apply.
	VD_KeyBindingNode* FindActionByID(const char* identifier);
	VD_KeyBindingNode* FindGroupByKey(const char* key);
	bool IsShortcutFree(int32_t keyCode, uint32_t modifiers) const;
	// Appends (not owning) every applying action at or below this node with exactly the pair.
	void CollectActionsWithShortcut(int32_t keyCode, uint32_t modifiers, VD_ArrayList& list);

	// The children of a group, in order; null for an action.
	VD_KeyBindingNode* ChildAt(int32_t index) const;
	int32_t CountChildren() const;
	// Takes ownership of the child; a group without a child list gets one.
	void AppendChild(VD_KeyBindingNode* child);

	bool nodeTypeBranch;
	uint32_t platformTags = 0;
	VD_String actionDescriptionKey;
	VD_String description;
	int32_t keyCode = 0;
	std::unique_ptr<VD_StringList> keyEntries;
	uint32_t modifiers = 0;
	std::unique_ptr<VD_StringList> modifierEntries;
	bool readonly = false;
	VD_Handler* handler = nullptr;
	int32_t messageCode = 0;
	bool onPress = true;
	bool onRelease = false;
	VD_String groupNameKey;
	VD_String groupTitle;
	// Owns its nodes: destroyed with the group.
	std::unique_ptr<VD_ArrayList> children;
	VD_String editorRowKey;
	bool appliesHere = false;
	bool customised = false;
};

// Text forms of keys, modifiers and platforms, as the shortcut files write them.

// "" 0; one character, lowered; "\u0022" 34; "\u005C" 92; "VD_KEY_F1".."VD_KEY_F20"; else 0.
int32_t ParseKeyName(const char* text);
[[nodiscard]] VD_String* FormatKeyName(int32_t keyCode);
// The words "shift" 1, "cmd-ctrl" 2 and "alt" 4, separated by blanks.
uint32_t ParseModifierNames(const char* text);
// "alt", "shift", "cmd-ctrl" in that order; empty for 0.
[[nodiscard]] VD_String* FormatModifierNames(uint32_t modifiers);
// "mac" 2, "win32" 4, "win64" 8, "win" 12, "linux" 16; "All" makes 0.
uint32_t ParsePlatformTags(const char* text);
[[nodiscard]] VD_String* FormatPlatformTags(uint32_t tags);
// This build's platform tag bits.
uint32_t CurrentPlatformTags();
// The language whose entries bindings resolve to: the string table's "/Strings/Locale", or that
// key path itself when there is no table or no such entry (then only "EN" entries count).
VD_String ShortcutLanguage();
// Appends (not owning) every action at or below the node that has user entries.
void CollectCustomisedActions(VD_ArrayList& list, VD_KeyBindingNode* node);
