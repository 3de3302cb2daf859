#pragma once

#include <memory>

#include "vd_base/foundation/vd_path.h"

// Lists the entries of one folder (its text is the folder) as bare names, in the order the file
// system gives them, skipping "." and "..", and hidden entries (names beginning with a dot)
// unless asked for. A path that is no folder lists nothing. The folder is closed as soon as its
// last entry has been read.
class VD_DirIterator : public VD_Path {
public:
	VD_DirIterator(const char* folder, bool includeHidden);
	VD_DirIterator(const VD_DirIterator&) = delete;
	VD_DirIterator& operator=(const VD_DirIterator&) = delete;
	~VD_DirIterator() override;

	// The next entry's name, or null at the end. Valid until the next call or the iterator's
	// end; callers copy it to keep it.
	const char* Next();

private:
	struct Search;

	// The longest name the file system allows (NAME_MAX bytes of UTF-8) and its terminator.
	static constexpr int kNameBufferSize = 256;

	bool fIncludeHidden;
	// Open search with the entry read ahead; null once the listing has ended.
	std::unique_ptr<Search> fSearch;
	char fName[kNameBufferSize];
};
