#pragma once

#include <cstdint>
#include <set>
#include <utility>

#include "library/utility/bstring.h"

class BPath;
struct BFolderIterator;

// One entry found during a walk: its full path, which the reference does not own.
class BFSRef {
public:
	explicit BFSRef(const BString* path = nullptr) : fPath(path) {}
	virtual ~BFSRef() = default;
	// Sets the path's raw text to the entry's path; false without a path object or entry.
	[[nodiscard]] bool GetPath(BPath* path) const;
	const BString* Path() const { return fPath; }

private:
	const BString* fPath;
};

// Walks a folder tree, handing each entry to Visit. Folder links are not followed (a "*.lnk"
// link given as the walk's start is), and no folder is entered twice, so a link loop ends.
class BDirRefTraverser {
public:
	static constexpr int32_t kFileEntry = 1;
	static constexpr int32_t kFolderEntry = 2;
	static constexpr int32_t kHiddenEntry = 4;
	static constexpr int32_t kVisitStop = 0;
	static constexpr int32_t kVisitDescend = 1;
	static constexpr int32_t kVisitDescendFoldersOnly = 2;
	static constexpr int32_t kVisitSkip = -1;

	virtual ~BDirRefTraverser() = default;
	virtual int32_t Visit(const BFSRef& ref, const char* leaf, int32_t kind) = 0;
	virtual void EnterFolder() { ++fDepth; }
	virtual void LeaveFolder() { --fDepth; }

	// Walks from folderRef, or from the start iterator's folder when folderRef is null; the
	// number of files whose visit did not stop the walk.
	static int32_t Traverse(BFolderIterator* start, BDirRefTraverser* traverser,
	                        const BFSRef* folderRef, bool foldersOnly);

	int32_t Depth() const { return fDepth; }

protected:
	int32_t fDepth = 0;

private:
	using Entered = std::set<std::pair<uint64_t, uint64_t>>;
	static int32_t _Walk(const BString& folder, BDirRefTraverser* traverser, bool foldersOnly,
	                     Entered& entered);
};
