#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/views/vd_keybindingnode.h"
#include "vd_guibase/views/vd_shortcutrules.h"

class VD_Handler;
class VD_String;

// The process's keyboard shortcuts: the binding tree read from a shortcuts file, and the sorted
// lookup lists of the actions that windows bound to themselves, through which key presses and
// releases become messages to those windows. Used on the interface thread only.
class VD_KeyBindings {
public:
	VD_KeyBindings();
	~VD_KeyBindings();
	VD_KeyBindings(const VD_KeyBindings&) = delete;
	VD_KeyBindings& operator=(const VD_KeyBindings&) = delete;

	// Builds the process-wide manager from the file (replacing any earlier one); on failure
	// there is none afterwards and the answer is false.
	[[nodiscard]] static bool Create(const char* path, int32_t expectedVersion);
	static VD_KeyBindings* Instance();
	// Destroys the process-wide manager; windows must have removed their handlers.
	static void Destroy();

	// Reads the file and puts its tree in place, carrying the bound handlers over by
	// identifier. False (nothing changed) when the file cannot be read or has another version.
	[[nodiscard]] bool ReloadFile(const char* path);
	void Rebuild();
	void SortLookupLists();
	void CollectBoundActions(VD_KeyBindingNode* group);
	// 0, or -4 when there is no tree or no applying action has the identifier.
	[[nodiscard]] int32_t BindAction(const char* identifier, VD_Handler* handler, int32_t code);
	void RemoveHandler(VD_Handler* handler);
	void ForgetHandler(VD_Handler* handler, VD_KeyBindingNode* group);
	// True when a bound action took the key; modifier bits must match exactly.
	bool HandleKeyDown(int32_t keyCode, uint32_t modifiers);
	bool HandleKeyUp(int32_t keyCode, uint32_t modifiers);
	VD_KeyBindingNode* FindActionByID(const char* identifier);
	bool IsShortcutFree(int32_t keyCode, uint32_t modifiers) const;
	// Empties the list, then appends (not owning) every applying action with the shortcut.
	void ActionsWithShortcut(int32_t keyCode, uint32_t modifiers, VD_ArrayList& list);
	// The command an action runs, as the program declares it (a menu item's message number, and
	// the same number for a window's action that runs that command): one command reached two
	// ways, so a shortcut the two share is no conflict. 0 forgets the declaration. Kept by
	// identifier, across reloads of the tree.
	void SetActionCommand(const char* identifier, int32_t command);
	// 0 when none was declared.
	int32_t ActionCommand(const char* identifier) const;
	// ActionsWithShortcut for the pair, less the other actions declared to run the action's
	// command: the actions the action would conflict with with that shortcut, itself among them
	// when it has it. Empty for key 0.
	void ConflictingActions(const VD_KeyBindingNode* action, int32_t keyCode, uint32_t modifiers,
	    VD_ArrayList& list);
	// The shortcuts file text of the tree with expectedVersion; empty without a tree.
	[[nodiscard]] VD_String* ToFileText() const;

	// The pair when the kind may use it and no action of the tree has it; else null.
	[[nodiscard]] std::unique_ptr<VD_Shortcut> CandidateShortcut(
	    int32_t keyCode, uint32_t modifiers, int32_t actionKind) const;
	// Replaces the list with up to 11 free shortcuts for the kind.
	void SuggestShortcuts(int32_t actionKind, std::vector<VD_Shortcut>& list) const;

	// The root group; null before the first load.
	VD_KeyBindingNode* Root() const { return root.get(); }

	VD_Path filePath;
	std::unique_ptr<VD_KeyBindingNode> root;
	VD_KeyBindingNode probe;
	VD_ArrayList pressBound;
	VD_ArrayList releaseBound;
	VD_ArrayList pressUnbound;
	VD_ArrayList releaseUnbound;
	bool batchOpen = false;
	bool includeMenuGroups = false;
	bool includeToolGroups = false;
	bool enabled = false;
	int32_t expectedVersion = 0;
	bool resolveConflictsOnReload = true;
	uint32_t platformMask;

private:
	std::map<std::string, int32_t> fCommands;

	bool _Dispatch(VD_ArrayList& list, int32_t keyCode, uint32_t modifiers, bool press);
	// Replaces the entries of the lists by the new tree's actions of the same identifiers.
	void _CarryOver(VD_KeyBindingNode* newRoot, VD_ArrayList& bound, VD_ArrayList& unbound);
};

// A new group under the parent (the manager's root when null); null without a parent or key.
VD_KeyBindingNode* AddBindingGroup(
    const char* key, uint32_t platformTags, VD_KeyBindingNode* parent = nullptr);
