#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class VD_KeyBindingNode;
class VD_String;

// The keyboard-shortcut files: JSON text holding the whole binding tree with a version. The
// writer's layout is fixed ("{", a line feed, a tab and the "Version" member first), because the
// version probe reads the start of a file as text.

// The tree of the file with its version; null when the file cannot be opened, is empty, is not
// JSON, lacks "Version" or holds a member of the wrong type. Bindings resolve for the language
// (null: the string table's).
[[nodiscard]] std::unique_ptr<VD_KeyBindingNode> ReadKeyBindingsFile(
    const char* path, int32_t& version, const char* language = nullptr);
// The node's block of JSON text at the indentation level, without a final line feed.
[[nodiscard]] VD_String* WriteKeyBindingNode(const VD_KeyBindingNode* node, int32_t level);
// The whole file text of the tree with the version.
[[nodiscard]] VD_String* KeyBindingsFileText(const VD_KeyBindingNode* root, int32_t version);
// The version read from the first 30 bytes of the file; 0 for any other shape.
int32_t ReadKeyBindingsFileVersion(const char* path);
// 0, -3 without a path, -6 when the path is not an existing file, -10 when it cannot be read.
// needsUpdate tells whether the file is unreadable, of another version, or holds refused (or,
// with checkClashes, clashing) shortcuts.
[[nodiscard]] int32_t CheckKeyBindingsFile(
    const char* path, int32_t expectedVersion, bool* needsUpdate, bool checkClashes);
// Carries the customisations of the user's set into the defaults and replaces the user's file
// with the result, keeping the old one as "_Obsolete.txt". True when nothing needed doing or
// the new file is in place; a failed write leaves the user's file where it was.
[[nodiscard]] bool SaveKeyBindingsFile(const char* userPath, const char* defaultsPath,
    const std::function<void(VD_KeyBindingNode* tree)>& prepare = nullptr);
// Renames the file to its name followed by "_Obsolete.txt" (numbered when taken).
void KeepObsoleteKeyBindingsFile(const char* path);
