#pragma once

#include <memory>

#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_path.h"

class VD_DirIterator;

// Lists the entries of several folders, one folder after the other in the order they were
// added, as full paths. Empty, missing and unreadable folders are passed over. Unlike a plain
// VD_ArrayList it owns its folder paths.
class VD_FolderListIterator : public VD_ArrayList {
public:
	explicit VD_FolderListIterator(bool includeHidden);
	VD_FolderListIterator(const VD_FolderListIterator&) = delete;
	VD_FolderListIterator& operator=(const VD_FolderListIterator&) = delete;
	~VD_FolderListIterator() override;

	// A null folder is ignored.
	void AddFolder(const char* folder);
	void AddFolderPath(std::unique_ptr<VD_Path> folder);

	// The next entry's full path, or null at the end. Valid until the next call.
	const char* Next();

private:
	void _Add(VD_Path* folder);

	std::unique_ptr<VD_DirIterator> fFolderIterator;
	int32_t fIndex;
	VD_Path fCurrentPath;
	bool fIncludeHidden;
};
