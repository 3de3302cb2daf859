#include "vd_guibase/views/vd_keybindingsfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_jsonreader.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/views/vd_keybindingnode.h"
#include "vd_guibase/views/vd_shortcutrules.h"
#include "vd_platform/fs/vdp_files.h"

namespace {

constexpr const char* kToolGroupPrefix = "[TOOLGROUP]";
// The version probe reads this many bytes and looks for the colon among the first 26.
constexpr int32_t kProbeLength = 30;
constexpr int32_t kProbeColonLimit = 26;

const char* _KeybindingsfileLookupString(const char* key)
{
	VD_App* app = VD_App::Instance();
	return app != nullptr ? app->LookupString(key) : key;
}

// The state of one read: the groups opened by the objects being read, innermost last.
class KeyBindingsFileReader {
public:
	KeyBindingsFileReader(const char* language, uint32_t platformMask)
	    : fLanguage(language)
	    , fPlatformMask(platformMask)
	{
	}

	// Parses the text and builds the tree; false on any malformed or mistyped input.
	bool Parse(const char* text, size_t length)
	{
		VD_JSONReader json;
		if (!json.Parse(text, length))
			return false;
		try {
			return json.WithObject([&] {
				VD_String versionText;
				(void)json.GetValueText("Version", versionText, true);
				if (sscanf(versionText.Buffer(), "%d", &version) != 1)
					version = 0;
				ReadObject(json);
				if (!fRoot)
					return false;
				ResolveAll(fRoot.get());
				return true;
			});
		} catch (const VD_JSONReader::MissingParameter&) {
			return false;
		} catch (const VD_JSONReader::TypeMismatch&) {
			return false;
		}
	}

	void ReadObject(VD_JSONReader& json)
	{
		bool openedGroup = false;
		auto openGroup = [&] {
			if (!openedGroup) {
				OpenGroup();
				openedGroup = true;
			}
		};
		// Action members of an object that is no action go to a node that is dropped.
		std::unique_ptr<VD_KeyBindingNode> stray;
		VD_KeyBindingNode* action = nullptr;
		auto currentAction = [&]() -> VD_KeyBindingNode* {
			if (action == nullptr) {
				stray = std::make_unique<VD_KeyBindingNode>(false);
				action = stray.get();
			}
			return action;
		};

		VD_String text;
		if (json.GetString("group_platform", text)) {
			openGroup();
			fGroups.back()->SetPlatformTags(ParsePlatformTags(text.Buffer()), fPlatformMask);
		}
		if (json.GetValueText("nodeTypeBranch", text, false) && text.Equals("0")) {
			auto node = std::make_unique<VD_KeyBindingNode>(false);
			action = node.get();
			if (fGroups.empty())
				stray = std::move(node);
			else
				fGroups.back()->AppendChild(node.release());
		}
		if (json.GetString("groupNameKey", text)) {
			openGroup();
			_SetGroupKey(*fGroups.back(), text);
		}
		if (json.GetString("actionDescriptionKey", text)) {
			VD_KeyBindingNode* node = currentAction();
			node->actionDescriptionKey = text;
			if (!text.StartsWith("[TOOL]"))
				node->description = _KeybindingsfileLookupString(text.Buffer());
		}
		_ReadEntries(
		    json, "boundKey", [&]() -> VD_StringList& { return *currentAction()->keyEntries; });
		_ReadEntries(json, "modifiers",
		    [&]() -> VD_StringList& { return *currentAction()->modifierEntries; });
		if (json.GetString("platform", text))
			currentAction()->SetPlatformTags(ParsePlatformTags(text.Buffer()), fPlatformMask);
		if (json.GetValueText("readonly", text, false))
			currentAction()->readonly = !text.Equals("0");
		json.ForEachInArray("Bindings", [&](int32_t) {
			ReadObject(json);
			return true;
		});
		if (openedGroup)
			fGroups.pop_back();
	}

	void OpenGroup()
	{
		auto* group = new VD_KeyBindingNode(true);
		if (fGroups.empty()) {
			if (fRoot) {
				// A second top-level group cannot happen in one object tree; keep it from leaking.
				fStrayGroups.emplace_back(group);
			} else {
				fRoot.reset(group);
			}
		} else {
			fGroups.back()->AppendChild(group);
		}
		fGroups.push_back(group);
	}

	void ResolveAll(VD_KeyBindingNode* group)
	{
		for (int32_t i = 0; i < group->CountChildren(); i++) {
			VD_KeyBindingNode* child = group->ChildAt(i);
			if (child->nodeTypeBranch)
				ResolveAll(child);
			else
				child->customised = child->ResolveBinding(
				    child->keyCode, child->modifiers, false, fLanguage.Buffer());
		}
	}

	std::unique_ptr<VD_KeyBindingNode> TakeRoot() { return std::move(fRoot); }

	int32_t version = 0;

private:
	static void _SetGroupKey(VD_KeyBindingNode& group, const VD_String& key)
	{
		group.groupNameKey = key;
		if (!key.StartsWith(kToolGroupPrefix)) {
			group.groupTitle = _KeybindingsfileLookupString(key.Buffer());
			return;
		}
		VD_String titleKey = key;
		const int32_t equals = titleKey.FindLastChar('=');
		if (equals >= 0)
			titleKey = titleKey.Left(equals);
		titleKey = titleKey.Length() > int32_t(strlen(kToolGroupPrefix))
		    ? titleKey.Substring(int32_t(strlen(kToolGroupPrefix)), -1)
		    : VD_String();
		group.groupTitle = _KeybindingsfileLookupString(titleKey.Buffer());
	}

	// The default member (an "EN" entry when not empty), then every "<name>_<owner>" member in
	// the order of the object.
	template <typename ListOf>
	static void _ReadEntries(VD_JSONReader& json, const char* name, ListOf list)
	{
		VD_String text;
		if (json.GetString(name, text) && !text.IsEmpty())
			list().Append(VD_String("EN ", text).Buffer());
		const VD_String prefix(name, VD_String("_"));
		std::vector<std::pair<VD_String, VD_String>> owned;
		bool mistyped = false;
		json.ForEachMember([&](const char* member, const char* typeName, const VD_String& value) {
			if (strncmp(member, prefix.Buffer(), size_t(prefix.Length())) != 0)
				return;
			if (strcmp(typeName, "STRING") != 0)
				mistyped = true;
			owned.emplace_back(VD_String(member + prefix.Length()), value);
		});
		if (mistyped)
			throw VD_JSONReader::TypeMismatch("STRING", "OTHER");
		for (const auto& [owner, value] : owned) {
			VD_String entry(owner, " ");
			entry.Append(value);
			list().Append(entry.Buffer());
		}
	}

	VD_String fLanguage;
	uint32_t fPlatformMask;
	std::vector<VD_KeyBindingNode*> fGroups;
	std::unique_ptr<VD_KeyBindingNode> fRoot;
	std::vector<std::unique_ptr<VD_KeyBindingNode>> fStrayGroups;
};

// A text value between double quotes, with the characters JSON cannot hold as they are escaped.
void _AppendQuoted(VD_String& out, const char* text)
{
	out.AppendChar('"');
	for (const char* p = text; *p != '\0'; p++) {
		const unsigned char c = static_cast<unsigned char>(*p);
		if (c == '"' || c == '\\') {
			out.AppendChar('\\');
			out.AppendChar(char(c));
		} else if (c < 0x20) {
			out.Append(VD_String("\\u%04x", unsigned(c)));
		} else {
			out.AppendChar(char(c));
		}
	}
	out.AppendChar('"');
}

// A key text: a lone double quote or backslash (also in its six-character escaped form, as
// the shortcut editor writes it) goes out as the JSON escape.
void _AppendQuotedKey(VD_String& out, const VD_String& key)
{
	if (key.Equals("\"") || key.Equals("\\u0022")) {
		out.Append("\"\\u0022\"");
	} else if (key.Equals("\\") || key.Equals("\\u005C")) {
		out.Append("\"\\u005C\"");
	} else {
		_AppendQuoted(out, key.Buffer());
	}
}

void _AppendTabs(VD_String& out, int32_t count)
{
	for (int32_t i = 0; i < count; i++)
		out.AppendChar('\t');
}

void _AppendMemberName(VD_String& out, int32_t level, const char* name)
{
	_AppendTabs(out, level + 1);
	out.AppendChar('"');
	out.Append(name);
	out.Append("\": ");
}

void _AppendTextMember(VD_String& out, int32_t level, const char* name, const char* value)
{
	_AppendMemberName(out, level, name);
	_AppendQuoted(out, value);
	out.Append(",\n");
}

// "<base>" for an "EN" entry, "<base>_User" for a user entry, else "<base>_<owner>".
VD_String _EntryMemberName(const char* base, const VD_String& entry)
{
	if (entry.StartsWith("EN"))
		return VD_String(base);
	if (entry.StartsWith("User"))
		return VD_String("%s_User", base);
	return VD_String("%s_%s", base, entry.BeforeFirst(' ').Buffer());
}

VD_String _EntryValue(const VD_String& entry)
{
	const int32_t blank = entry.FindChar(' ');
	return blank < 0 ? VD_String() : entry.Substring(blank + 1, -1);
}

void _AppendEntries(
    VD_String& out, int32_t level, const char* base, const VD_StringList* entries, bool keyTexts)
{
	const int32_t count = entries != nullptr ? entries->Count() : 0;
	if (count == 0) {
		_AppendTextMember(out, level, base, "");
		return;
	}
	for (int32_t i = 0; i < count; i++) {
		const VD_String entry(entries->StringAt(i));
		const VD_String value = _EntryValue(entry);
		_AppendMemberName(out, level, _EntryMemberName(base, entry).Buffer());
		if (keyTexts)
			_AppendQuotedKey(out, value);
		else
			_AppendQuoted(out, value.Buffer());
		out.Append(",\n");
	}
}

void _WriteNode(VD_String& out, const VD_KeyBindingNode& node, int32_t level, int32_t version)
{
	_AppendTabs(out, level);
	out.Append("{\n");
	if (version >= 0)
		_AppendTextMember(out, level, "Version", VD_String("%d", version).Buffer());
	const std::unique_ptr<VD_String> platform(FormatPlatformTags(node.platformTags));
	if (node.nodeTypeBranch) {
		_AppendTextMember(out, level, "group_platform", platform->Buffer());
		_AppendMemberName(out, level, "nodeTypeBranch");
		out.Append("true,\n");
		_AppendTextMember(out, level, "groupNameKey", node.groupNameKey.Buffer());
		_AppendMemberName(out, level, "Bindings");
		out.Append("[\n");
		const int32_t count = node.CountChildren();
		for (int32_t i = 0; i < count; i++) {
			_WriteNode(out, *node.ChildAt(i), level + 2, -1);
			out.Append(i + 1 < count ? ",\n" : "\n");
		}
		_AppendTabs(out, level + 1);
		out.Append("]\n");
	} else {
		_AppendEntries(out, level, "modifiers", node.modifierEntries.get(), false);
		_AppendTextMember(out, level, "actionDescriptionKey", node.actionDescriptionKey.Buffer());
		_AppendEntries(out, level, "boundKey", node.keyEntries.get(), true);
		_AppendTextMember(out, level, "platform", platform->Buffer());
		_AppendMemberName(out, level, "readonly");
		out.Append(node.readonly ? "true,\n" : "false,\n");
		_AppendMemberName(out, level, "nodeTypeBranch");
		out.Append("false\n");
	}
	_AppendTabs(out, level);
	out.AppendChar('}');
}

// The renaming of KeepObsoleteKeyBindingsFile; the new path, or empty when nothing moved.
VD_Path _MoveAsideObsolete(const char* path)
{
	VD_Path file(path);
	if (path == nullptr || !file.IsFile())
		return VD_Path();
	const VD_Path folder = file.ParentFolder();
	VD_Path target(folder);
	target.Append(VD_String(file.FileName(), "_Obsolete.txt"));
	if (target.Exists()) {
		const VD_Path numbered = target.MakeUnique("_");
		target = numbered;
		for (int32_t n = 2; target.Exists(); n++)
			target = VD_Path(VD_String("%s %d", numbered.Buffer(), n));
	}
	const VD_String newName = target.FileName();
	if (!file.Rename(newName.Buffer()))
		return VD_Path();
	return file;
}

} // namespace

std::unique_ptr<VD_KeyBindingNode> ReadKeyBindingsFile(
    const char* path, int32_t& version, const char* language)
{
	VD_FileStream stream;
	if (path == nullptr || stream.Open(path, "rb") != 0)
		return nullptr;
	const int32_t size = stream.Size();
	if (size <= 0)
		return nullptr;
	std::vector<char> buffer(size_t(size) + 1, '\0');
	stream.Rewind();
	const int32_t read = stream.ReadBytes(buffer.data(), size);
	(void)stream.Close();
	if (read != size)
		return nullptr;

	const VD_String ownLanguage = language != nullptr ? VD_String(language) : ShortcutLanguage();
	KeyBindingsFileReader reader(ownLanguage.Buffer(), CurrentPlatformTags());
	if (!reader.Parse(buffer.data(), size_t(size)))
		return nullptr;
	version = reader.version;
	return reader.TakeRoot();
}

VD_String* WriteKeyBindingNode(const VD_KeyBindingNode* node, int32_t level)
{
	auto* text = new VD_String();
	if (node != nullptr)
		_WriteNode(*text, *node, level, -1);
	return text;
}

VD_String* KeyBindingsFileText(const VD_KeyBindingNode* root, int32_t version)
{
	auto* text = new VD_String();
	if (root != nullptr)
		_WriteNode(*text, *root, 0, version);
	return text;
}

int32_t ReadKeyBindingsFileVersion(const char* path)
{
	if (path == nullptr || !VD_Path(path).IsFile())
		return 0;
	VD_FileStream stream;
	if (stream.Open(path, "rb") != 0)
		return 0;
	char head[kProbeLength + 1] = {};
	const int32_t read = stream.ReadBytes(head, kProbeLength);
	(void)stream.Close();
	if (read != kProbeLength)
		return 0;
	const char* colon = static_cast<const char*>(memchr(head, ':', kProbeColonLimit));
	if (colon == nullptr || colon[1] != ' ' || colon[2] != '"')
		return 0;
	int32_t version = 0;
	if (sscanf(colon + 3, "%d", &version) != 1)
		return 0;
	return version;
}

int32_t CheckKeyBindingsFile(
    const char* path, int32_t expectedVersion, bool* needsUpdate, bool checkClashes)
{
	if (path == nullptr)
		return -3;
	bool unused = false;
	bool& outdated = needsUpdate != nullptr ? *needsUpdate : unused;
	outdated = false;
	if (!VD_Path(path).IsFile())
		return -6;
	int32_t version = 0;
	std::unique_ptr<VD_KeyBindingNode> root = ReadKeyBindingsFile(path, version);
	if (!root) {
		outdated = true;
		return -10;
	}
	if (version != expectedVersion) {
		outdated = true;
		return 0;
	}
	outdated = ValidateKeyBindings(root.get(), true);
	if (!outdated && checkClashes) {
		VD_ArrayList used;
		outdated = ResolveShortcutConflicts(used, root.get(), true);
	}
	return 0;
}

bool SaveKeyBindingsFile(const char* userPath, const char* defaultsPath,
    const std::function<void(VD_KeyBindingNode* tree)>& prepare)
{
	if (userPath == nullptr || defaultsPath == nullptr || !VD_Path(userPath).IsFile()
	    || !VD_Path(defaultsPath).IsFile())
		return false;
	int32_t defaultsVersion = 0;
	std::unique_ptr<VD_KeyBindingNode> defaults
	    = ReadKeyBindingsFile(defaultsPath, defaultsVersion);
	if (!defaults)
		return false;
	if (prepare)
		prepare(defaults.get());
	int32_t userVersion = 0;
	std::unique_ptr<VD_KeyBindingNode> user = ReadKeyBindingsFile(userPath, userVersion);
	if (!user)
		return false;
	if (userVersion == defaultsVersion)
		return true;

	VD_ArrayList customised;
	CollectCustomisedActions(customised, user.get());
	for (int32_t i = 0; i < customised.Count(); i++) {
		auto* action = static_cast<VD_KeyBindingNode*>(customised.ItemAt(i));
		VD_KeyBindingNode* target = defaults->FindActionByID(action->actionDescriptionKey.Buffer());
		if (target == nullptr)
			continue;
		int32_t keyCode = 0;
		uint32_t modifiers = 0;
		(void)action->ResolveBindingEN(keyCode, modifiers);
		if (defaults->IsShortcutFree(keyCode, modifiers))
			target->SetUserBinding(keyCode, modifiers);
	}
	const std::unique_ptr<VD_String> text(KeyBindingsFileText(defaults.get(), defaultsVersion));

	// The new set is written whole before the old one is touched, so a failed write loses
	// nothing.
	// A temporary of its own: two instances saving at once never write into the same file.
	std::string temporary;
	const int descriptor = vdp::CreateSaveTemporary(userPath, temporary);
	if (descriptor == -1)
		return false;
	bool stored = true;
	for (int32_t done = 0; stored && done < text->Length();) {
		const ssize_t n = write(descriptor, text->Buffer() + done, size_t(text->Length() - done));
		if (n > 0)
			done += int32_t(n);
		else if (n == -1 && errno == EINTR)
			continue;
		else
			stored = false;
	}
	if (stored)
		stored = fsync(descriptor) == 0;
	if (close(descriptor) != 0)
		stored = false;
	VD_Path tempPath(temporary.c_str());
	if (!stored) {
		(void)tempPath.Delete();
		return false;
	}

	const VD_Path obsolete = _MoveAsideObsolete(userPath);
	const VD_String userName = VD_Path(userPath).FileName();
	if (tempPath.Rename(userName.Buffer()))
		return true;
	(void)tempPath.Delete();
	// The old set goes back in place when the new one cannot take it.
	if (!obsolete.IsEmpty()) {
		VD_Path back(obsolete);
		(void)back.Rename(userName.Buffer());
	}
	return false;
}

void KeepObsoleteKeyBindingsFile(const char* path)
{
	(void)_MoveAsideObsolete(path);
}
