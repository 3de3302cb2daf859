#include "vd_guibase/views/vd_shortcutrules.h"

#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_keybindingnode.h"

namespace {

constexpr uint32_t kShortcutrulesShift = 1;
constexpr uint32_t kShortcutrulesControl = 2;
constexpr uint32_t kShortcutrulesAlt = 4;
// Return -1 through Down -13: the keys kept for general use.
constexpr int32_t kLastReservedKey = -13;
constexpr int32_t kF1 = -20;
constexpr int32_t kF2 = -21;
constexpr int32_t kF3 = -22;
constexpr int32_t kF4 = -23;
constexpr int32_t kF10 = -29;

// The reason key of the first rule that refuses the shortcut; null when it is allowed.
const char* _RefusalKey(int32_t keyCode, uint32_t modifiers, int32_t actionKind)
{
	if (keyCode == 0)
		return nullptr;
	if ((keyCode < 0 && keyCode >= kLastReservedKey) || keyCode == ' ')
		return "/Strings/KeyBindings/KeysReservedForGeneralUse=The arrows, tab, space, return, "
		       "enter, tab, delete, backspace, home, end, page up, page down and escape keys are "
		       "reserved for general application use";
	if (actionKind == VD_KeyBindingNode::kMenuAction && modifiers == 0)
		return "/Strings/KeyBindings/WinMenuKeysRequireModifier=Menu commands must include a "
		       "modifier key such as shift, alt or control";
	if (actionKind == VD_KeyBindingNode::kToolAction && (modifiers & (kShortcutrulesControl | kShortcutrulesAlt)) != 0)
		return "/Strings/KeyBindings/ToolKeysMayOnlyUseShift=Tool shortcuts may only include the "
		       "Shift modifier";
	if (keyCode == '.' && modifiers == kShortcutrulesControl)
		return "/Strings/KeyBindings/ControlPeriodIsReserved=Control period is reserved for Cancel "
		       "buttons and similar actions in dialogs";
	if (keyCode == 'a' && modifiers == kShortcutrulesAlt)
		return "/Strings/KeyBindings/AltAIsReserved=Alt + A is reserved to trigger alternate "
		       "buttons in dialogs, such as an 'Apply' button";
	if (IsSystemShortcut(keyCode, modifiers))
		return "/Strings/KeyBindings/ReservedForUseByTheSystem=The shortcut you entered is "
		       "reserved for use by the System";
	return nullptr;
}

} // namespace

bool ValidateShortcut(int32_t keyCode, uint32_t modifiers, int32_t actionKind, VD_String* reason)
{
	const char* refusal = _RefusalKey(keyCode, modifiers, actionKind);
	if (refusal == nullptr)
		return true;
	if (reason != nullptr)
		reason->Set(Localize(refusal));
	return false;
}

bool IsSystemShortcut(int32_t keyCode, uint32_t modifiers)
{
	switch (keyCode) {
	case kF1:
		return modifiers == 0 || modifiers == kShortcutrulesShift;
	case kF2:
	case kF3:
	case kF10:
		return modifiers == 0;
	case kF4:
		return modifiers == 0 || modifiers == kShortcutrulesControl || modifiers == kShortcutrulesAlt;
	default:
		return false;
	}
}

bool ValidateKeyBindings(VD_KeyBindingNode* group, bool stopAtFirst)
{
	if (group == nullptr)
		return false;
	bool refused = false;
	for (int32_t i = 0; i < group->CountChildren(); i++) {
		VD_KeyBindingNode* child = group->ChildAt(i);
		if (child->nodeTypeBranch) {
			if (ValidateKeyBindings(child, false)) {
				refused = true;
				if (stopAtFirst)
					return true;
			}
			continue;
		}
		if (!child->appliesHere || child->keyCode == 0)
			continue;
		if (!ValidateShortcut(child->keyCode, child->modifiers, child->ActionKind())) {
			child->keyCode = 0;
			refused = true;
			if (stopAtFirst)
				return true;
		}
	}
	return refused;
}

int CompareNodeShortcuts(const void* first, const void* second)
{
	const auto* a = *static_cast<const VD_KeyBindingNode* const*>(first);
	const auto* b = *static_cast<const VD_KeyBindingNode* const*>(second);
	if (a->keyCode != b->keyCode)
		return a->keyCode < b->keyCode ? -1 : 1;
	if (a->modifiers != b->modifiers)
		return a->modifiers < b->modifiers ? -1 : 1;
	return 0;
}

bool ResolveShortcutConflicts(
    VD_ArrayList& usedShortcuts, VD_KeyBindingNode* group, bool stopAtFirst)
{
	if (group == nullptr)
		return false;
	bool clashed = false;
	for (int32_t i = 0; i < group->CountChildren(); i++) {
		VD_KeyBindingNode* child = group->ChildAt(i);
		if (!child->appliesHere)
			continue;
		if (child->nodeTypeBranch) {
			if (ResolveShortcutConflicts(usedShortcuts, child, false)) {
				clashed = true;
				if (stopAtFirst)
					return true;
			}
			continue;
		}
		if (child->keyCode == 0)
			continue;
		const int32_t index = usedShortcuts.IndexOfSorted(child, CompareNodeShortcuts);
		if (index < 0) {
			usedShortcuts.Append(child);
			usedShortcuts.Sort(CompareNodeShortcuts);
			continue;
		}
		if (stopAtFirst)
			return true;
		clashed = true;
		auto* holder = static_cast<VD_KeyBindingNode*>(usedShortcuts.ItemAt(index));
		VD_KeyBindingNode* loser = child;
		if (holder->customised && !child->customised) {
			loser = holder;
			// The visited action has the same shortcut, so the order stays sorted.
			usedShortcuts.SetAt(index, child);
			usedShortcuts.Sort(CompareNodeShortcuts);
		}
		loser->keyCode = 0;
		loser->modifiers = 0;
	}
	return clashed;
}
