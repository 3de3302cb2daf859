#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

// One line of a tool list: a group heading, a spacer, a tool, a button or a colour. Owned by
// the list that holds it.
struct ToolListEntry {
	enum Kind : int32_t {
		kNone = 0,
		kGroup = 1,
		kSpacer = 2,
		kTool = 3,
		kButton = 4,
		kColor = 5,
	};

	ToolListEntry() = default;
	ToolListEntry(int32_t entryKind, const char* entryName) : kind(entryKind), name(entryName) {}

	// Same kind and byte-equal name.
	bool SameAs(const ToolListEntry& other) const;

	int32_t kind = kNone;
	// Group heading, script name, "spacer" for a spacer read from a file, or "r g b a".
	VD_String name;
};

// The tool list file "_tool_list.txt" of a tool-scripts folder in memory: its version and its
// entries in file order. The file is a sequence of white-space separated words behind a
// "/* zelto_version N */" header line. Writing replaces the file whole through a temporary file
// beside it, so a failed write leaves the old list in place.
class ToolListFile {
public:
	// Null gives an empty path.
	explicit ToolListFile(const char* path);
	~ToolListFile();
	ToolListFile(const ToolListFile&) = delete;
	ToolListFile& operator=(const ToolListFile&) = delete;

	void Clear();
	// Replaces the entries and the version by the file's; false (empty list, version 0) when
	// the path is no file or cannot be opened. A damaged file is read as far as it goes.
	[[nodiscard]] bool Read();
	// Writes the list to the path, or to its own path for null; false when the path is empty or
	// the file cannot be written, the old file then staying as it was.
	[[nodiscard]] bool Write(const char* path = nullptr) const;
	// Merges the application's own list into this one when that list is newer; false only when
	// it cannot be read. The caller writes the list.
	[[nodiscard]] bool MergeFactoryList();
	[[nodiscard]] bool MergeFactoryList(const char* factoryPath);

	int32_t CountEntries() const { return static_cast<int32_t>(fEntries.size()); }
	// Null when the index is out of range.
	ToolListEntry* EntryAt(int32_t index) const;
	// The first same entry; -1 for none or a null entry.
	int32_t FindEntry(const ToolListEntry* entry) const;
	// Appends when the index is out of range.
	void InsertEntry(std::unique_ptr<ToolListEntry> entry, int32_t index);
	void MoveEntry(int32_t from, int32_t to);
	void SwapEntries(int32_t first, int32_t second);
	// Null for an index out of range.
	std::unique_ptr<ToolListEntry> RemoveEntry(int32_t index);

	// Copies one list file over another through a temporary file beside the target.
	[[nodiscard]] static bool CopyListFile(const char* from, const char* to);

	// The file text Write produces.
	VD_String FileText() const;

	int32_t version = 0;
	VD_Path path;
	// Off: colour lines are read and dropped, and never written.
	bool keepColors = false;

private:
	// The first group entry of that name at or after the index; -1 for none.
	int32_t _FindGroup(const char* name, int32_t from = 0) const;
	int32_t _NextGroupIndex(int32_t from) const;

	std::vector<std::unique_ptr<ToolListEntry>> fEntries;
};
