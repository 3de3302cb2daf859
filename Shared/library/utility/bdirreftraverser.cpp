#include "library/utility/bdirreftraverser.h"

#include <algorithm>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include "library/utility/bfolderiterator.h"
#include "library/utility/bpath.h"


bool BFSRef::GetPath(BPath* path) const
{
	if (path == nullptr || fPath == nullptr)
		return false;
	path->Clear();
	path->SetTo(fPath->String(), BPath::kNativePath);
	return true;
}

int32_t BDirRefTraverser::Traverse(BFolderIterator* start, BDirRefTraverser* traverser,
                                   const BFSRef* folderRef, bool foldersOnly)
{
	if (traverser == nullptr)
		return 0;
	BString folder;
	if (folderRef != nullptr && folderRef->Path() != nullptr) {
		folder = *folderRef->Path();
	} else if (start != nullptr) {
		folder = start->folder;
		if (folder.FindChar('\\') >= 0)
			(void)folder.Replace("\\", "/", true);
		if (folder.Length() > 1 && folder.String()[folder.Length() - 1] == '/')
			folder.Truncate(folder.Length() - 1);
	} else {
		return 0;
	}
	Entered entered;
	// The start is followed even when it is a link (a "*.lnk" shortcut to a folder).
	struct stat info;
	if (::stat(folder.String(), &info) != 0 || !S_ISDIR(info.st_mode))
		return 0;
	entered.insert({uint64_t(info.st_dev), uint64_t(info.st_ino)});
	return _Walk(folder, traverser, foldersOnly, entered);
}

int32_t BDirRefTraverser::_Walk(const BString& folderPath, BDirRefTraverser* traverser,
                                bool foldersOnly, Entered& entered)
{
	BString folder = folderPath;
	if (folder.IsEmpty() || folder.String()[folder.Length() - 1] != '/')
		folder.Append('/');
	int32_t count = 0;

	// Folder pass, then file pass: each lists the folder again, as entries may change between.
	// Names come in byte order, as the listing the walk was designed on gives them.
	auto list = [&](bool folders, auto&& handle) {
		DIR* dir = ::opendir(folder.String());
		if (dir == nullptr)
			return;
		std::vector<std::string> names;
		while (dirent* entry = ::readdir(dir))
			if (!BFolderIterator::IsDotEntry(entry->d_name))
				names.emplace_back(entry->d_name);
		::closedir(dir);
		std::sort(names.begin(), names.end());
		for (const std::string& name : names) {
			BString child = folder;
			child.Append(name.c_str(), name.size());
			struct stat info;
			if (::lstat(child.String(), &info) != 0)
				continue;
			if (S_ISDIR(info.st_mode) != folders)
				continue;
			bool hidden = name[0] == '.';
			if (!handle(child, name.c_str(), hidden, info))
				break;
		}
	};

	list(true, [&](const BString& child, const char* name, bool hidden, const struct stat& info) {
		BFSRef ref(&child);
		int32_t answer = traverser->Visit(ref, name, kFolderEntry | (hidden ? kHiddenEntry : 0));
		if (answer == kVisitSkip)
			return true;
		if (answer != kVisitDescend && answer != kVisitDescendFoldersOnly)
			return false;
		if (!entered.insert({uint64_t(info.st_dev), uint64_t(info.st_ino)}).second)
			return true; // entered already: a loop
		traverser->EnterFolder();
		count += _Walk(child, traverser, answer == kVisitDescendFoldersOnly, entered);
		traverser->LeaveFolder();
		return true;
	});
	if (foldersOnly)
		return count;
	list(false, [&](const BString& child, const char* name, bool hidden, const struct stat&) {
		BFSRef ref(&child);
		if (traverser->Visit(ref, name, kFileEntry | (hidden ? kHiddenEntry : 0)) == kVisitStop)
			return false;
		++count;
		return true;
	});
	return count;
}
