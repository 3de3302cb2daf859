#include "vd_base/foundation/vd_diriterator.h"

#include <algorithm>
#include <cstring>

#include <dirent.h>

struct VD_DirIterator::Search {
	~Search()
	{
		if (folder != nullptr)
			closedir(folder);
	}
	DIR* folder = nullptr;
	// The entry read ahead, so the folder can be closed right after its last entry.
	char pending[kNameBufferSize] = {};
};

namespace {

// Reads the next entry's name into buffer; false at the end of the folder.
bool _ReadEntry(DIR* folder, char* buffer, size_t size)
{
	struct dirent* entry = readdir(folder);
	if (entry == nullptr)
		return false;
	size_t length = std::min(std::strlen(entry->d_name), size - 1);
	std::memcpy(buffer, entry->d_name, length);
	buffer[length] = 0;
	return true;
}

} // namespace

VD_DirIterator::VD_DirIterator(const char* folder, bool includeHidden)
    : VD_Path(folder)
    , fIncludeHidden(includeHidden)
    , fName()
{
	if (!IsFolder())
		return;
	auto search = std::make_unique<Search>();
	search->folder = opendir(fBuffer);
	if (search->folder == nullptr
	    || !_ReadEntry(search->folder, search->pending, sizeof(search->pending)))
		return;
	fSearch = std::move(search);
}

VD_DirIterator::~VD_DirIterator() = default;

const char* VD_DirIterator::Next()
{
	while (fSearch != nullptr) {
		std::memcpy(fName, fSearch->pending, sizeof(fName));
		if (!_ReadEntry(fSearch->folder, fSearch->pending, sizeof(fSearch->pending)))
			fSearch.reset();
		bool skipped = std::strcmp(fName, ".") == 0 || std::strcmp(fName, "..") == 0
		    || (!fIncludeHidden && fName[0] == '.');
		if (!skipped)
			return fName;
	}
	return nullptr;
}
