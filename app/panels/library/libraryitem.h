#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/foundation/vd_object.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

// What a library entry is. Locations, folders and open-document entries are folder-like: only
// they have children, expand in a table and receive new items.
enum LibraryKind : int32_t {
	LIBKIND_NONE = 0,
	LIBKIND_LOCATION = 1,
	LIBKIND_FOLDER = 2,
	LIBKIND_DOCUMENT = 3,
	LIBKIND_LEGACY_DOCUMENT = 4,
	LIBKIND_STRIDAN_DOCUMENT = 5,
	LIBKIND_STRIDAN_LEGACY_DOCUMENT = 6,
	LIBKIND_FLECKO_DOCUMENT = 7,
	LIBKIND_KOVO_DOCUMENT = 8,
	LIBKIND_STYLE = 9,
	LIBKIND_ACTION = 10,
	LIBKIND_IMAGE = 11,
	LIBKIND_VIDEO = 12,
	LIBKIND_AUDIO = 13,
	LIBKIND_OPEN_DOCUMENT = 14,
};

bool IsFolderLikeKind(int32_t kind);

// One entry of the content library: a location, a folder, a file, an open document or a file it
// uses. Folder-like items own their children; every child points back at its parent.
class LibraryItem : public VD_Object {
public:
	LibraryItem();
	LibraryItem(const LibraryItem&) = delete;
	LibraryItem& operator=(const LibraryItem&) = delete;
	~LibraryItem() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	const char* Describe() const override;

	// Everything but the document key; the children become copies whose parent is this item,
	// or none when the source has no child list. Copying onto itself does nothing.
	void CopyFrom(const LibraryItem& source);
	[[nodiscard]] std::unique_ptr<LibraryItem> Copy() const;
	// The same fields as CopyFrom, without any child list.
	[[nodiscard]] std::unique_ptr<LibraryItem> CopyWithoutChildren() const;
	// Deletes this item's children, keeping its list (tables and the browser may hold it), and
	// takes over the source's children, which keeps an empty list.
	void TakeChildrenFrom(LibraryItem& source);
	// The given item is the parent or an ancestor further up; false for the item itself.
	bool IsDescendantOf(const LibraryItem* item) const;
	// A file of an open document that changed since the document was opened and since its last
	// review. Open-document entries never count.
	bool AssetChanged() const;

	bool HasChildren() const { return fChildren != nullptr; }
	std::vector<LibraryItem*>* Children() const { return fChildren.get(); }
	// Makes an empty child list when there is none.
	std::vector<LibraryItem*>& EnsureChildren();
	// Takes the child and points it at this item.
	void AppendChild(std::unique_ptr<LibraryItem> child);
	// Deletes the children and the list.
	void DropChildren();
	// Hands the child back without deleting it; null when it is not a child.
	[[nodiscard]] std::unique_ptr<LibraryItem> RemoveChild(LibraryItem* child);

	VD_Path path;
	LibraryItem* parent = nullptr;
	VD_String displayName;
	VD_String kindText;
	int32_t kind = LIBKIND_NONE;
	uint32_t modificationTime = 0;
	uint32_t creationTime = 0;
	int64_t size = 0;
	bool refreshing = false;
	bool readOnly = false;
	VD_String documentKey;
	int64_t reviewedTime = 0;

private:
	std::unique_ptr<std::vector<LibraryItem*>> fChildren;
};

// By the bytes of the paths (unsigned); a null item sorts first.
int32_t CompareLibraryItemPaths(const LibraryItem* a, const LibraryItem* b);

// The kind of the file or folder at a path: missing paths and unknown files are LIBKIND_NONE.
int32_t LibraryKindForPath(const char* path);
// A file (not a folder) named by the path's folder, its base name and the suffix exists.
bool CompanionFileExists(const char* path, const char* suffix);
// An image that only accompanies a document, movie, picture or shortcut of the same base name.
bool HasCompanionFile(const char* path);
