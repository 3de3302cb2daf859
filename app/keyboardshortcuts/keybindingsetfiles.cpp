#include "keyboardshortcuts/keybindingsetfiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_guibase/views/vd_keybindingnode.h"
#include "vd_guibase/views/vd_keybindings.h"
#include "vd_guibase/views/vd_shortcutrules.h"

namespace {

constexpr std::string_view kKeyBindingSetExtension = ".json";
constexpr std::string_view kKeyBindingSetTempSuffix = ".temp";
// The longest file name the file systems take.
constexpr size_t kKeyBindingSetMaxNameBytes = 255;
// The numbered variants tried for a taken name, as the path operations do.
constexpr int kKeyBindingSetMaxVariant = 10000;
constexpr int32_t kKeyBindingSetDeleteKey = -5;
constexpr int32_t kKeyBindingSetBackspaceKey = -4;
// The suggestions menu shows at most this many.
constexpr size_t kKeyBindingSetSuggestionsShown = 10;

std::string KeyBindingSetText(const VD_String& text)
{
	return text.Buffer() ? text.Buffer() : "";
}

std::string KeyBindingSetDescription(const VD_KeyBindingNode* node)
{
	return KeyBindingReadableText(node->description);
}

bool KeyBindingSetIsFolder(const std::string& path)
{
	std::error_code error;
	return !path.empty() && std::filesystem::is_directory(path, error);
}

void KeyBindingSetListFolder(const std::string& folder, std::vector<KeyBindingSetItem>& sets)
{
	if (!KeyBindingSetIsFolder(folder))
		return;
	std::error_code error;
	std::vector<KeyBindingSetItem> found;
	for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
	     it.increment(error)) {
		const std::string name = it->path().filename().string();
		if (name.size() < kKeyBindingSetExtension.size() || !name.ends_with(kKeyBindingSetExtension))
			continue;
		found.push_back({name.substr(0, name.rfind('.')), it->path().string()});
	}
	// The folder's own order is the file system's; a stable order within one folder keeps the
	// menu the same from run to run.
	std::sort(found.begin(), found.end(),
	    [](const KeyBindingSetItem& a, const KeyBindingSetItem& b) { return a.path < b.path; });
	sets.insert(sets.end(), found.begin(), found.end());
}

// Makes the folder (one level) when it is missing; true when it is a folder afterwards.
bool KeyBindingSetUsableFolder(const std::string& folder)
{
	if (folder.empty())
		return false;
	if (KeyBindingSetIsFolder(folder))
		return true;
	return ::mkdir(folder.c_str(), 0755) == 0 && KeyBindingSetIsFolder(folder);
}

// Copies the file to a path that must not exist yet; a partial copy is removed.
bool KeyBindingSetCopyNew(const std::string& from, const std::string& to)
{
	const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
	if (in < 0)
		return false;
	struct stat info {};
	if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
		::close(in);
		return false;
	}
	const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
	if (out < 0) {
		::close(in);
		return false;
	}
	bool ok = true;
	char buffer[16384];
	for (;;) {
		const ssize_t got = ::read(in, buffer, sizeof buffer);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0) {
			ok = got == 0;
			break;
		}
		for (ssize_t done = 0; done < got;) {
			const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
			if (put < 0 && errno == EINTR)
				continue;
			if (put <= 0) {
				ok = false;
				break;
			}
			done += put;
		}
		if (!ok)
			break;
	}
	::close(in);
	if (::fsync(out) != 0)
		ok = false;
	if (::close(out) != 0)
		ok = false;
	if (!ok)
		::unlink(to.c_str());
	return ok;
}

bool KeyBindingSetExists(const std::string& path)
{
	struct stat info {};
	return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::string KeyBindingReadableText(const VD_String& text)
{
	std::string key = KeyBindingSetText(text);
	if (key.empty() || key[0] != '/')
		return key;
	const std::string last = key.substr(key.rfind('/') + 1);
	std::string words;
	for (size_t i = 0; i < last.size(); i++) {
		const auto c = static_cast<unsigned char>(last[i]);
		const bool upper = std::isupper(c) != 0;
		const bool afterLower = i > 0 && std::islower(static_cast<unsigned char>(last[i - 1])) != 0;
		const bool beforeLower = i + 1 < last.size()
		    && std::islower(static_cast<unsigned char>(last[i + 1])) != 0
		    && i > 0 && std::isupper(static_cast<unsigned char>(last[i - 1])) != 0;
		if (upper && (afterLower || beforeLower))
			words += ' ';
		words += last[i];
	}
	return words.empty() ? key : words;
}

std::vector<KeyBindingSetItem> ListKeyBindingSets(
    const std::string& setsFolder, const std::string& bindingsFolder)
{
	std::vector<KeyBindingSetItem> sets;
	KeyBindingSetListFolder(setsFolder, sets);
	KeyBindingSetListFolder(bindingsFolder, sets);
	std::stable_sort(sets.begin(), sets.end(),
	    [](const KeyBindingSetItem& a, const KeyBindingSetItem& b) { return a.label < b.label; });
	return sets;
}

int32_t KeyBindingSetIndex(const std::vector<KeyBindingSetItem>& sets, const std::string& fileName)
{
	for (size_t i = 0; i < sets.size(); ++i) {
		if (sets[i].label + std::string(kKeyBindingSetExtension) == fileName)
			return static_cast<int32_t>(i) + 1;
	}
	return 0;
}

std::string KeyBindingSetFileName(const std::string& enteredName)
{
	VD_String safe(enteredName.c_str());
	safe.SafeFileName();
	std::string name = safe.Buffer() ? safe.Buffer() : "";
	if (name.size() < kKeyBindingSetExtension.size() || !name.ends_with(kKeyBindingSetExtension))
		name += kKeyBindingSetExtension;
	return name;
}

KeyBindingNewSet CreateKeyBindingSet(const std::string& setsFolder,
    const std::string& bindingsFolder, const std::string& enteredName,
    const std::string& defaultsPath)
{
	KeyBindingNewSet result;
	std::string folder;
	if (KeyBindingSetUsableFolder(setsFolder))
		folder = setsFolder;
	else if (KeyBindingSetUsableFolder(bindingsFolder))
		folder = bindingsFolder;
	const std::string fileName = KeyBindingSetFileName(enteredName);
	const size_t dot = fileName.rfind('.');
	const std::string stem = fileName.substr(0, dot);
	const std::string extension = fileName.substr(dot);
	std::string chosen;
	if (!folder.empty()) {
		for (int variant = 0; variant <= kKeyBindingSetMaxVariant; ++variant) {
			const std::string candidate = variant == 0
			    ? fileName
			    : stem + "_" + std::to_string(variant) + extension;
			if (!KeyBindingSetExists(folder + "/" + candidate)) {
				chosen = candidate;
				break;
			}
		}
	}
	const std::string& reported = chosen.empty() ? fileName : chosen;
	if (reported.size() > kKeyBindingSetMaxNameBytes) {
		result.status = KeyBindingNewSetStatus::kNameTooLong;
		return result;
	}
	if (chosen.empty() || !KeyBindingSetCopyNew(defaultsPath, folder + "/" + chosen))
		return result;
	result.status = KeyBindingNewSetStatus::kCreated;
	result.path = folder + "/" + chosen;
	result.label = chosen.substr(0, chosen.rfind('.'));
	return result;
}

bool SaveKeyBindingSetText(const std::string& path, const std::string& text, VD_FolderWatcher* watcher)
{
	const std::string temp = path + std::string(kKeyBindingSetTempSuffix);
	if (watcher)
		watcher->IgnorePath(path.c_str());
	::unlink(temp.c_str());
	bool ok = false;
	const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
	if (out >= 0) {
		ok = true;
		for (size_t done = 0; done < text.size();) {
			const ssize_t put = ::write(out, text.data() + done, text.size() - done);
			if (put < 0 && errno == EINTR)
				continue;
			if (put <= 0) {
				ok = false;
				break;
			}
			done += static_cast<size_t>(put);
		}
		if (ok && ::fsync(out) != 0)
			ok = false;
		if (::close(out) != 0)
			ok = false;
		if (ok && ::rename(temp.c_str(), path.c_str()) != 0)
			ok = false;
		if (!ok)
			::unlink(temp.c_str());
	}
	if (watcher)
		watcher->StopIgnoringPath(path.c_str());
	return ok;
}

std::string ShortcutKeyText(int32_t key)
{
	if (key >= -39 && key <= -20) {
		std::string text = std::to_string(-key - 19);
		text.insert(text.begin(), 'F');
		return text;
	}
	return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(key))));
}

std::string ShowModifierNames(const std::string& names)
{
	std::string shown = names;
	auto replaceAll = [&shown](std::string_view from, std::string_view to) {
		for (size_t at = shown.find(from); at != std::string::npos;
		     at = shown.find(from, at + to.size()))
			shown.replace(at, from.size(), to);
	};
	replaceAll("shift", "Shift");
	replaceAll("alt", "Alt");
	replaceAll("cmd-ctrl", "Control");
	return shown;
}

std::string ShortcutDisplayText(int32_t key, uint32_t modifiers)
{
	if (key == 0)
		return {};
	std::string text;
	if (modifiers != 0) {
		std::unique_ptr<VD_String> names(FormatModifierNames(modifiers));
		if (names && names->Buffer())
			text = ShowModifierNames(names->Buffer()) + " ";
	}
	return text + ShortcutKeyText(key);
}

KeyBindingCapture DecideKeyBindingCapture(int32_t key, uint32_t modifiers, int32_t actionKind,
    int32_t currentKey, uint32_t currentModifiers, int32_t* lowerKey, VD_String* reason)
{
	if (key == kKeyBindingSetDeleteKey || key == kKeyBindingSetBackspaceKey)
		return KeyBindingCapture::kCleared;
	if (key < 32 || key > 127)
		return KeyBindingCapture::kIgnored;
	const int32_t lower = std::tolower(key);
	if (lowerKey)
		*lowerKey = lower;
	if (lower == currentKey && modifiers == currentModifiers)
		return KeyBindingCapture::kUnchanged;
	if (!ValidateShortcut(lower, modifiers, actionKind, reason))
		return KeyBindingCapture::kRefused;
	return KeyBindingCapture::kAccepted;
}

std::string KeyBindingConflictText(
    const std::string& shortcutText, const VD_ArrayList& found, const VD_KeyBindingNode* self)
{
	const VD_KeyBindingNode* first = nullptr;
	int32_t more = 0;
	for (int32_t i = 0; i < found.Count(); ++i) {
		const auto* node = static_cast<const VD_KeyBindingNode*>(found.ItemAt(i));
		if (node == self)
			continue;
		if (first == nullptr)
			first = node;
		else
			++more;
	}
	if (first == nullptr)
		return {};
	const std::string name = KeyBindingSetDescription(first);
	if (more == 0)
		return KeyBindingSetText(FormatWithTexts(
		    Localize("/Dialogs/KeyBindings/ConflictWithBinding=The shortcut %s is already in use "
		             "by the action: %s"),
		    {shortcutText.c_str(), name.c_str()}));
	// The count is the one number of the format: it goes in as text.
	std::string format = Localize("/Dialogs/KeyBindings/ShortcutConflictsWithBindings=The shortcut "
	                              "%s is already in use by %d action(s), including: %s");
	if (const size_t at = format.find("%d"); at != std::string::npos)
		format[at + 1] = 's';
	const std::string count = std::to_string(more + 1);
	return KeyBindingSetText(
	    FormatWithTexts(format.c_str(), {shortcutText.c_str(), count.c_str(), name.c_str()}));
}

KeyBindingRowConflict KeyBindingRowConflictFor(const VD_ArrayList& found, const VD_KeyBindingNode* self)
{
	KeyBindingRowConflict conflict;
	if (found.Count() <= 1)
		return conflict;
	conflict.count = std::to_string(found.Count());
	std::string others;
	const std::string separator = std::string(Localize("/Dialogs/KeyBindings/Comma=,")) + " ";
	for (int32_t i = 0; i < found.Count(); ++i) {
		const auto* node = static_cast<const VD_KeyBindingNode*>(found.ItemAt(i));
		if (node == self)
			continue;
		if (!others.empty())
			others += separator;
		others += KeyBindingSetDescription(node);
	}
	conflict.toolTip = KeyBindingSetText(FormatWithTexts(
	    Localize("/Dialogs/KeyBindings/ThisShortcutIsAlsoUsedBy=This shortcut is also used by: %s"),
	    {others.c_str()}));
	return conflict;
}

std::vector<VD_Shortcut> KeyBindingDialogSuggestions(const VD_KeyBindings& manager, int32_t actionKind)
{
	std::vector<VD_Shortcut> list;
	manager.SuggestShortcuts(actionKind, list);
	if (list.size() > kKeyBindingSetSuggestionsShown)
		list.erase(list.begin(), list.end() - kKeyBindingSetSuggestionsShown);
	return list;
}
