#include "vd_guibase/views/vd_keybindings.h"

#include <cstring>

#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/views/vd_keybindingsfile.h"

namespace {

std::unique_ptr<VD_KeyBindings> sInstance;

constexpr int32_t kInitialListCapacity = 4;
constexpr int32_t kSuggestionLimit = 20;
constexpr int32_t kSuggestionsKept = 11;
constexpr const char* kSuggestionKeys = "abcdefghijklmnopqrstuvwxyz1234567890";

int _CompareHandlers(const void* first, const void* second)
{
	const auto* a = *static_cast<const VD_KeyBindingNode* const*>(first);
	const auto* b = *static_cast<const VD_KeyBindingNode* const*>(second);
	const auto x = reinterpret_cast<uintptr_t>(a->handler);
	const auto y = reinterpret_cast<uintptr_t>(b->handler);
	return x < y ? -1 : (x > y ? 1 : 0);
}

const char* _LookupString(const char* key)
{
	VD_App* app = VD_App::Instance();
	return app != nullptr ? app->LookupString(key) : key;
}

} // namespace

VD_KeyBindings::VD_KeyBindings()
    : probe(false)
    , platformMask(CurrentPlatformTags())
{
	for (VD_ArrayList* list : {&pressBound, &releaseBound, &pressUnbound, &releaseUnbound})
		list->SetCapacity(kInitialListCapacity);
}

VD_KeyBindings::~VD_KeyBindings() = default;

bool VD_KeyBindings::Create(const char* path, int32_t version)
{
	sInstance = std::make_unique<VD_KeyBindings>();
	sInstance->resolveConflictsOnReload = false;
	sInstance->includeMenuGroups = false;
	sInstance->includeToolGroups = false;
	sInstance->expectedVersion = version;
	if (!sInstance->ReloadFile(path)) {
		sInstance.reset();
		return false;
	}
	sInstance->enabled = true;
	return true;
}

VD_KeyBindings* VD_KeyBindings::Instance()
{
	return sInstance.get();
}

void VD_KeyBindings::Destroy()
{
	sInstance.reset();
}

bool VD_KeyBindings::ReloadFile(const char* path)
{
	int32_t version = 0;
	std::unique_ptr<VD_KeyBindingNode> newRoot = ReadKeyBindingsFile(path, version);
	if (!newRoot || version != expectedVersion)
		return false;
	(void)ValidateKeyBindings(newRoot.get(), false);
	if (root) {
		_CarryOver(newRoot.get(), pressBound, pressUnbound);
		_CarryOver(newRoot.get(), releaseBound, releaseUnbound);
	}
	root = std::move(newRoot);
	if (resolveConflictsOnReload) {
		VD_ArrayList used;
		(void)ResolveShortcutConflicts(used, root.get(), false);
	}
	filePath = path;
	return true;
}

void VD_KeyBindings::_CarryOver(
    VD_KeyBindingNode* newRoot, VD_ArrayList& bound, VD_ArrayList& unbound)
{
	// Handler, code and both direction flags move to the new node, so an action bound for
	// release stays a release action.
	auto carry = [&](VD_KeyBindingNode* old) -> VD_KeyBindingNode* {
		VD_KeyBindingNode* found = newRoot->FindActionByID(old->actionDescriptionKey.Buffer());
		if (found != nullptr) {
			found->handler = old->handler;
			found->messageCode = old->messageCode;
			found->onPress = old->onPress;
			found->onRelease = old->onRelease;
		}
		return found;
	};
	for (int32_t i = 0; i < bound.Count(); i++) {
		VD_KeyBindingNode* found = carry(static_cast<VD_KeyBindingNode*>(bound.ItemAt(i)));
		if (found == nullptr)
			bound.RemoveAt(i--);
		else
			bound.SetAt(i, found);
	}
	for (int32_t i = 0; i < unbound.Count(); i++) {
		VD_KeyBindingNode* found = carry(static_cast<VD_KeyBindingNode*>(unbound.ItemAt(i)));
		if (found == nullptr) {
			unbound.RemoveAt(i--);
		} else if (found->keyCode != 0) {
			unbound.RemoveAt(i--);
			bound.Append(found);
		} else {
			unbound.SetAt(i, found);
		}
	}
	bound.Sort(CompareNodeShortcuts);
	unbound.Sort(_CompareHandlers);
}

void VD_KeyBindings::Rebuild()
{
	for (VD_ArrayList* list : {&pressBound, &releaseBound, &pressUnbound, &releaseUnbound})
		list->RemoveAll();
	if (!root)
		return;
	CollectBoundActions(root.get());
	SortLookupLists();
}

void VD_KeyBindings::SortLookupLists()
{
	pressBound.Sort(CompareNodeShortcuts);
	releaseBound.Sort(CompareNodeShortcuts);
	pressUnbound.Sort(_CompareHandlers);
	releaseUnbound.Sort(_CompareHandlers);
}

void VD_KeyBindings::CollectBoundActions(VD_KeyBindingNode* group)
{
	if (group == nullptr || !group->appliesHere)
		return;
	if (!includeMenuGroups && group->groupNameKey.StartsWith("/Menus/"))
		return;
	if (!includeToolGroups && group->groupNameKey.StartsWith("[TOOLGROUP]"))
		return;
	for (int32_t i = 0; i < group->CountChildren(); i++) {
		VD_KeyBindingNode* child = group->ChildAt(i);
		if (!child->appliesHere)
			continue;
		if (child->nodeTypeBranch) {
			CollectBoundActions(child);
			continue;
		}
		if (child->handler == nullptr)
			continue;
		if (child->keyCode != 0 && child->onPress)
			pressBound.Append(child);
		else if (child->keyCode != 0 && child->onRelease)
			releaseBound.Append(child);
		else if (child->keyCode == 0 && child->onPress)
			pressUnbound.Append(child);
		else if (child->keyCode == 0 && child->onRelease)
			releaseUnbound.Append(child);
	}
}

int32_t VD_KeyBindings::BindAction(const char* identifier, VD_Handler* handler, int32_t code)
{
	VD_KeyBindingNode* action = FindActionByID(identifier);
	if (action == nullptr)
		return -4;
	action->handler = handler;
	action->messageCode = code;
	action->onPress = true;
	action->onRelease = false;
	if (!batchOpen)
		Rebuild();
	return 0;
}

void VD_KeyBindings::RemoveHandler(VD_Handler* handler)
{
	if (!root)
		return;
	batchOpen = true;
	ForgetHandler(handler, root.get());
	batchOpen = false;
	Rebuild();
}

void VD_KeyBindings::ForgetHandler(VD_Handler* handler, VD_KeyBindingNode* group)
{
	if (handler == nullptr || group == nullptr)
		return;
	for (int32_t i = 0; i < group->CountChildren(); i++) {
		VD_KeyBindingNode* child = group->ChildAt(i);
		if (child->nodeTypeBranch) {
			ForgetHandler(handler, child);
		} else if (child->handler == handler) {
			child->handler = nullptr;
			child->messageCode = 0;
			child->onPress = false;
			child->onRelease = false;
		}
	}
}

bool VD_KeyBindings::_Dispatch(VD_ArrayList& list, int32_t keyCode, uint32_t modifiers, bool press)
{
	probe.keyCode = keyCode >= 'A' && keyCode <= 'Z' ? keyCode - 'A' + 'a' : keyCode;
	probe.modifiers = modifiers;
	const int32_t index = list.IndexOfSorted(&probe, CompareNodeShortcuts);
	if (index < 0)
		return false;
	auto* action = static_cast<VD_KeyBindingNode*>(list.ItemAt(index));
	if (action->handler == nullptr || !(press ? action->onPress : action->onRelease)
	    || action->messageCode == 0)
		return false;
	VD_Message message(action->messageCode);
	action->handler->HandleMessage(&message);
	return true;
}

bool VD_KeyBindings::HandleKeyDown(int32_t keyCode, uint32_t modifiers)
{
	if (!enabled)
		return false;
	return _Dispatch(pressBound, keyCode, modifiers, true);
}

bool VD_KeyBindings::HandleKeyUp(int32_t keyCode, uint32_t modifiers)
{
	if (!enabled || releaseBound.Count() == 0)
		return false;
	return _Dispatch(releaseBound, keyCode, modifiers, false);
}

VD_KeyBindingNode* VD_KeyBindings::FindActionByID(const char* identifier)
{
	return root ? root->FindActionByID(identifier) : nullptr;
}

bool VD_KeyBindings::IsShortcutFree(int32_t keyCode, uint32_t modifiers) const
{
	return root ? root->IsShortcutFree(keyCode, modifiers) : false;
}

void VD_KeyBindings::ActionsWithShortcut(int32_t keyCode, uint32_t modifiers, VD_ArrayList& list)
{
	list.RemoveAll();
	if (root)
		root->CollectActionsWithShortcut(keyCode, modifiers, list);
}

void VD_KeyBindings::SetActionCommand(const char* identifier, int32_t command)
{
	if (identifier == nullptr || identifier[0] == '\0')
		return;
	if (command == 0)
		fCommands.erase(identifier);
	else
		fCommands[identifier] = command;
}

int32_t VD_KeyBindings::ActionCommand(const char* identifier) const
{
	if (identifier == nullptr)
		return 0;
	const auto found = fCommands.find(identifier);
	return found != fCommands.end() ? found->second : 0;
}

void VD_KeyBindings::ConflictingActions(
    const VD_KeyBindingNode* action, int32_t keyCode, uint32_t modifiers, VD_ArrayList& list)
{
	list.RemoveAll();
	if (keyCode == 0)
		return;
	ActionsWithShortcut(keyCode, modifiers, list);
	const int32_t command
	    = action != nullptr ? ActionCommand(action->actionDescriptionKey.Buffer()) : 0;
	if (command == 0)
		return;
	for (int32_t i = list.Count() - 1; i >= 0; i--) {
		const auto* other = static_cast<const VD_KeyBindingNode*>(list.ItemAt(i));
		if (other != action && ActionCommand(other->actionDescriptionKey.Buffer()) == command)
			list.RemoveAt(i);
	}
}

VD_String* VD_KeyBindings::ToFileText() const
{
	if (!root)
		return new VD_String();
	return KeyBindingsFileText(root.get(), expectedVersion);
}

std::unique_ptr<VD_Shortcut> VD_KeyBindings::CandidateShortcut(
    int32_t keyCode, uint32_t modifiers, int32_t actionKind) const
{
	// Key code 0 passes the rules but is no shortcut to offer.
	if (keyCode == 0 || !ValidateShortcut(keyCode, modifiers, actionKind))
		return nullptr;
	if (!root || !root->IsShortcutFree(keyCode, modifiers))
		return nullptr;
	return std::make_unique<VD_Shortcut>(VD_Shortcut {keyCode, modifiers});
}

void VD_KeyBindings::SuggestShortcuts(int32_t actionKind, std::vector<VD_Shortcut>& list) const
{
	list.clear();
	std::vector<uint32_t> combinations;
	if (actionKind == VD_KeyBindingNode::kMenuAction)
		combinations = {2, 3};
	else if (actionKind == VD_KeyBindingNode::kToolAction)
		combinations = {0, 1};
	else
		combinations = {5, 7, 6};
	for (uint32_t modifiers : combinations) {
		for (const char* key = kSuggestionKeys; *key != '\0'; key++) {
			if (int32_t(list.size()) == kSuggestionLimit)
				break;
			if (auto candidate = CandidateShortcut(*key, modifiers, actionKind))
				list.push_back(*candidate);
		}
	}
	// The last ones found are kept.
	if (int32_t(list.size()) > kSuggestionsKept - 1)
		list.erase(list.begin(), list.end() - kSuggestionsKept);
}

VD_KeyBindingNode* AddBindingGroup(
    const char* key, uint32_t platformTags, VD_KeyBindingNode* parent)
{
	if (parent == nullptr) {
		VD_KeyBindings* manager = VD_KeyBindings::Instance();
		parent = manager != nullptr ? manager->Root() : nullptr;
	}
	if (parent == nullptr || key == nullptr || key[0] == '\0')
		return nullptr;
	auto* group = new VD_KeyBindingNode(true);
	group->groupNameKey = key;
	const char* titleKey = key;
	if (group->groupNameKey.StartsWith("[TOOLGROUP]"))
		titleKey = key + strlen("[TOOLGROUP]");
	group->groupTitle = _LookupString(titleKey);
	group->SetPlatformTags(platformTags, CurrentPlatformTags());
	parent->AppendChild(group);
	return group;
}
