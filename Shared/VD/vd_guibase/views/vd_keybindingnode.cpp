#include "vd_guibase/views/vd_keybindingnode.h"

#include <cstring>
#include <string_view>

#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_app.h"

namespace {

constexpr int32_t kFirstFunctionKey = -20;
constexpr int32_t kLastFunctionKey = -39;
constexpr uint32_t kThisPlatform = 8;
constexpr const char* kFunctionKeyPrefix = "VD_KEY_F";

// Walks one entry list the resolution's way; answers whether a "User" entry was met.
bool _ResolveEntries(
    const VD_StringList* entries, bool ignoreUser, const char* language, VD_String& text)
{
	bool customised = false;
	text.Set("");
	if (entries == nullptr)
		return false;
	const size_t languageLength = strlen(language);
	for (int32_t i = 0; i < entries->Count(); i++) {
		const VD_String entry(entries->StringAt(i));
		if (entry.StartsWith("User")) {
			customised = true;
			if (ignoreUser)
				continue;
			text = entry.Length() > 5 ? entry.Substring(5, -1) : VD_String();
			break;
		}
		if (languageLength > 0 && entry.StartsWith(language)) {
			const int32_t start = int32_t(languageLength) + 1;
			text = entry.Length() > start ? entry.Substring(start, -1) : VD_String();
			continue;
		}
		if (text.IsEmpty() && entry.StartsWith("EN"))
			text = entry.Length() > 3 ? entry.Substring(3, -1) : VD_String();
	}
	return customised;
}

int32_t _FirstUserEntry(const VD_StringList* entries)
{
	if (entries == nullptr)
		return -1;
	for (int32_t i = 0; i < entries->Count(); i++) {
		if (strncmp(entries->StringAt(i), "User", 4) == 0)
			return i;
	}
	return -1;
}

// The words of a text split at single blanks; empty words stay (and are skipped by callers).
template <typename Visit> void _ForEachWord(const char* text, Visit visit)
{
	if (text == nullptr)
		return;
	const char* start = text;
	for (const char* p = text;; p++) {
		if (*p == ' ' || *p == '\0') {
			if (!visit(std::string_view(start, size_t(p - start))))
				return;
			if (*p == '\0')
				return;
			start = p + 1;
		}
	}
}

void _AppendWord(VD_String& text, const char* word)
{
	if (!text.IsEmpty())
		text.AppendChar(' ');
	text.Append(word);
}

} // namespace

VD_KeyBindingNode::VD_KeyBindingNode(bool isGroup)
    : nodeTypeBranch(isGroup)
{
	if (isGroup) {
		children = std::make_unique<VD_ArrayList>();
	} else {
		keyEntries = std::make_unique<VD_StringList>();
		modifierEntries = std::make_unique<VD_StringList>();
	}
}

VD_KeyBindingNode::~VD_KeyBindingNode()
{
	if (children)
		children->DeleteAll();
}

const char* VD_KeyBindingNode::ClassName() const
{
	return "VD_KeyBindingNode";
}

bool VD_KeyBindingNode::IsKindOf(const char* name) const
{
	return (name != nullptr && strcmp(name, "VD_KeyBindingNode") == 0) || VD_Object::IsKindOf(name);
}

bool VD_KeyBindingNode::ResolveBinding(
    int32_t& outKeyCode, uint32_t& outModifiers, bool ignoreUser, const char* language) const
{
	outKeyCode = 0;
	outModifiers = 0;
	if (nodeTypeBranch)
		return false;
	if (language == nullptr)
		language = "EN";

	VD_String text;
	bool isCustomised = _ResolveEntries(keyEntries.get(), ignoreUser, language, text);
	outKeyCode = ParseKeyName(text.Buffer());
	if (_ResolveEntries(modifierEntries.get(), ignoreUser, language, text))
		isCustomised = true;
	if (!text.IsEmpty())
		outModifiers = ParseModifierNames(text.Buffer());
	return isCustomised;
}

bool VD_KeyBindingNode::ResolveBindingEN(int32_t& outKeyCode, uint32_t& outModifiers) const
{
	return ResolveBinding(outKeyCode, outModifiers, false, "EN");
}

void VD_KeyBindingNode::SetUserBinding(int32_t newKeyCode, uint32_t newModifiers)
{
	if (nodeTypeBranch)
		return;
	int32_t defaultKey = 0;
	uint32_t defaultModifiers = 0;
	const VD_String language = ShortcutLanguage();
	(void)ResolveBinding(defaultKey, defaultModifiers, true, language.Buffer());

	const int32_t userKey = _FirstUserEntry(keyEntries.get());
	const int32_t userModifiers = _FirstUserEntry(modifierEntries.get());
	if (newKeyCode == defaultKey && newModifiers == defaultModifiers) {
		if (userKey >= 0)
			keyEntries->RemoveAt(userKey);
		if (userModifiers >= 0)
			modifierEntries->RemoveAt(userModifiers);
		customised = false;
		return;
	}

	std::unique_ptr<VD_String> keyName(FormatKeyName(newKeyCode));
	std::unique_ptr<VD_String> modifierNames(FormatModifierNames(newModifiers));
	const VD_String keyEntry("User ", *keyName);
	const VD_String modifierEntry("User ", *modifierNames);
	if (userKey >= 0)
		keyEntries->SetAt(userKey, keyEntry.Buffer());
	else
		keyEntries->Append(keyEntry.Buffer());
	if (userModifiers >= 0)
		modifierEntries->SetAt(userModifiers, modifierEntry.Buffer());
	else
		modifierEntries->Append(modifierEntry.Buffer());
	customised = true;
}

int32_t VD_KeyBindingNode::ActionKind() const
{
	const VD_String& key = nodeTypeBranch ? groupNameKey : actionDescriptionKey;
	if (key.StartsWith("/Menus"))
		return kMenuAction;
	if (key.StartsWith(nodeTypeBranch ? "[TOOLGROUP]" : "[TOOL]"))
		return kToolAction;
	if (key.StartsWith("/Windows") || key.StartsWith("/Dialogs"))
		return kWindowAction;
	return kOtherAction;
}

void VD_KeyBindingNode::UpdateAppliesHere(uint32_t platformMask)
{
	appliesHere = platformMask == 0 || platformTags == 0 || (platformTags & platformMask) != 0;
}

void VD_KeyBindingNode::SetPlatformTags(uint32_t tags, uint32_t platformMask)
{
	platformTags = tags;
	UpdateAppliesHere(platformMask);
}

VD_KeyBindingNode* VD_KeyBindingNode::FindActionByID(const char* identifier)
{
	if (!appliesHere || identifier == nullptr)
		return nullptr;
	if (!nodeTypeBranch)
		return actionDescriptionKey.Equals(identifier) ? this : nullptr;
	for (int32_t i = 0; i < CountChildren(); i++) {
		if (VD_KeyBindingNode* found = ChildAt(i)->FindActionByID(identifier))
			return found;
	}
	return nullptr;
}

VD_KeyBindingNode* VD_KeyBindingNode::FindGroupByKey(const char* key)
{
	if (!nodeTypeBranch || !appliesHere || key == nullptr)
		return nullptr;
	if (groupNameKey.Equals(key))
		return this;
	for (int32_t i = 0; i < CountChildren(); i++) {
		if (VD_KeyBindingNode* found = ChildAt(i)->FindGroupByKey(key))
			return found;
	}
	return nullptr;
}

bool VD_KeyBindingNode::IsShortcutFree(int32_t code, uint32_t bits) const
{
	if (code == 0 || !appliesHere)
		return true;
	if (!nodeTypeBranch)
		return !(keyCode == code && modifiers == bits);
	for (int32_t i = 0; i < CountChildren(); i++) {
		if (!ChildAt(i)->IsShortcutFree(code, bits))
			return false;
	}
	return true;
}

void VD_KeyBindingNode::CollectActionsWithShortcut(int32_t code, uint32_t bits, VD_ArrayList& list)
{
	if (code == 0 || !appliesHere)
		return;
	if (!nodeTypeBranch) {
		if (keyCode == code && modifiers == bits)
			list.Append(this);
		return;
	}
	for (int32_t i = 0; i < CountChildren(); i++)
		ChildAt(i)->CollectActionsWithShortcut(code, bits, list);
}

VD_KeyBindingNode* VD_KeyBindingNode::ChildAt(int32_t index) const
{
	return children ? static_cast<VD_KeyBindingNode*>(children->ItemAt(index)) : nullptr;
}

int32_t VD_KeyBindingNode::CountChildren() const
{
	return children ? children->Count() : 0;
}

void VD_KeyBindingNode::AppendChild(VD_KeyBindingNode* child)
{
	if (!children)
		children = std::make_unique<VD_ArrayList>();
	children->Append(child);
}

int32_t ParseKeyName(const char* text)
{
	if (text == nullptr || text[0] == '\0')
		return 0;
	if (text[1] == '\0') {
		const unsigned char c = static_cast<unsigned char>(text[0]);
		return c >= 'A' && c <= 'Z' ? int32_t(c - 'A' + 'a') : int32_t(c);
	}
	if (strcmp(text, "\\u0022") == 0)
		return '"';
	if (strcmp(text, "\\u005C") == 0)
		return '\\';
	const size_t prefixLength = strlen(kFunctionKeyPrefix);
	if (strncmp(text, kFunctionKeyPrefix, prefixLength) == 0) {
		const char* digits = text + prefixLength;
		const size_t count = strlen(digits);
		if (count == 0 || count > 2 || digits[0] == '0')
			return 0;
		int32_t number = 0;
		for (const char* p = digits; *p != '\0'; p++) {
			if (*p < '0' || *p > '9')
				return 0;
			number = number * 10 + (*p - '0');
		}
		if (number >= 1 && number <= 20)
			return kFirstFunctionKey - (number - 1);
	}
	return 0;
}

VD_String* FormatKeyName(int32_t keyCode)
{
	if (keyCode == 0)
		return new VD_String();
	if (keyCode == '"')
		return new VD_String("\\u0022");
	if (keyCode == '\\')
		return new VD_String("\\u005C");
	if (keyCode <= kFirstFunctionKey && keyCode >= kLastFunctionKey)
		return new VD_String("%s%d", kFunctionKeyPrefix, kFirstFunctionKey - keyCode + 1);
	auto* text = new VD_String();
	text->AppendChar(char(keyCode & 0xFF));
	return text;
}

uint32_t ParseModifierNames(const char* text)
{
	uint32_t bits = 0;
	_ForEachWord(text, [&](std::string_view word) {
		if (word == "shift")
			bits += 1;
		else if (word == "cmd-ctrl")
			bits += 2;
		else if (word == "alt")
			bits += 4;
		return true;
	});
	return bits;
}

VD_String* FormatModifierNames(uint32_t modifiers)
{
	auto* text = new VD_String();
	if (modifiers & 4)
		_AppendWord(*text, "alt");
	if (modifiers & 1)
		_AppendWord(*text, "shift");
	if (modifiers & 2)
		_AppendWord(*text, "cmd-ctrl");
	return text;
}

uint32_t ParsePlatformTags(const char* text)
{
	uint32_t tags = 0;
	_ForEachWord(text, [&](std::string_view word) {
		if (word == "mac")
			tags |= 2;
		else if (word == "win32")
			tags |= 4;
		else if (word == "win64")
			tags |= 8;
		else if (word == "win")
			tags |= 12;
		else if (word == "linux")
			tags |= 16;
		else if (word == "All") {
			tags = 0;
			return false;
		}
		return true;
	});
	return tags;
}

VD_String* FormatPlatformTags(uint32_t tags)
{
	auto* text = new VD_String();
	if (tags & 2)
		_AppendWord(*text, "mac");
	if ((tags & 12) == 12) {
		_AppendWord(*text, "win");
	} else {
		if (tags & 4)
			_AppendWord(*text, "win32");
		if (tags & 8)
			_AppendWord(*text, "win64");
	}
	if (tags & 16)
		_AppendWord(*text, "linux");
	return text;
}

uint32_t CurrentPlatformTags()
{
	return kThisPlatform;
}

VD_String ShortcutLanguage()
{
	const char* key = "/Strings/Locale";
	VD_App* app = VD_App::Instance();
	return VD_String(app != nullptr ? app->LookupString(key) : key);
}

void CollectCustomisedActions(VD_ArrayList& list, VD_KeyBindingNode* node)
{
	if (node == nullptr)
		return;
	if (!node->nodeTypeBranch) {
		int32_t keyCode = 0;
		uint32_t modifiers = 0;
		if (node->ResolveBindingEN(keyCode, modifiers))
			list.Append(node);
		return;
	}
	for (int32_t i = 0; i < node->CountChildren(); i++)
		CollectCustomisedActions(list, node->ChildAt(i));
}
