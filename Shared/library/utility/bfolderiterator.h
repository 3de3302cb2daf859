#pragma once

#include <cstdint>
#include <memory>

#include "library/utility/bstring.h"

// Lists the entries of one folder. A name that begins with '.' is hidden; "." and ".." are
// listed only when asked for. Kinds are read without following links.
struct BFolderIterator {
	static constexpr uint32_t kListFiles = 1;
	static constexpr uint32_t kListFolders = 2;
	static constexpr uint32_t kListHidden = 4;
	static constexpr uint32_t kListDotEntries = 8;

	explicit BFolderIterator(const char* folder);
	~BFolderIterator();
	BFolderIterator(const BFolderIterator&) = delete;
	BFolderIterator& operator=(const BFolderIterator&) = delete;

	// Replaces the iterator by a new one over the folder.
	static void Open(std::unique_ptr<BFolderIterator>& iterator, const char* folder);
	// Closes the listing, sets the pattern (empty: every name) and flags, then acts as Next.
	bool Restart(BString& name, const char* pattern, uint32_t flags);
	bool Next(BString& name);
	void Close();

	static bool IsLinkName(const char* name);
	static bool IsDotEntry(const char* name);
	static bool IsSeparator(char c);

	void* handle = nullptr; // the open listing (a DIR*), null when none
	BString folder;
	BString pattern;
	uint32_t flags = 0;
};
