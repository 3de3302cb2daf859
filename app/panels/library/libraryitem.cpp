// Library items: the tree of entries the Library panel shows, their kinds by path, and the test
// that hides a picture which only accompanies another file of the same name.
#include "panels/library/libraryitem.h"

#include <algorithm>
#include <cstring>

#include "vd_base/foundation/vd_documentkinds.h"

bool IsFolderLikeKind(int32_t kind)
{
	return kind == LIBKIND_LOCATION || kind == LIBKIND_FOLDER || kind == LIBKIND_OPEN_DOCUMENT;
}

LibraryItem::LibraryItem() = default;

LibraryItem::~LibraryItem()
{
	DropChildren();
}

const char* LibraryItem::ClassName() const
{
	return "LibraryItem";
}

bool LibraryItem::IsKindOf(const char* name) const
{
	return name != nullptr && (std::strcmp(name, "LibraryItem") == 0 || VD_Object::IsKindOf(name));
}

const char* LibraryItem::Describe() const
{
	VD_String& text = _DescriptionCache();
	text.Set(VD_String("%s (%p) \"%s\"", ClassName(), static_cast<const void*>(this), path.Buffer()));
	return text.Buffer();
}

void LibraryItem::CopyFrom(const LibraryItem& source)
{
	if (&source == this)
		return;
	path = source.path;
	displayName.Set(source.displayName);
	kind = source.kind;
	modificationTime = source.modificationTime;
	creationTime = source.creationTime;
	kindText.Set(source.kindText);
	parent = source.parent;
	size = source.size;
	refreshing = source.refreshing;
	readOnly = source.readOnly;
	reviewedTime = source.reviewedTime;
	DropChildren();
	if (source.fChildren == nullptr)
		return;
	fChildren = std::make_unique<std::vector<LibraryItem*>>();
	fChildren->reserve(source.fChildren->size());
	for (const LibraryItem* child : *source.fChildren) {
		auto copy = std::make_unique<LibraryItem>();
		copy->CopyFrom(*child);
		copy->parent = this;
		fChildren->push_back(copy.release());
	}
}

std::unique_ptr<LibraryItem> LibraryItem::Copy() const
{
	auto copy = std::make_unique<LibraryItem>();
	copy->CopyFrom(*this);
	return copy;
}

std::unique_ptr<LibraryItem> LibraryItem::CopyWithoutChildren() const
{
	auto copy = std::make_unique<LibraryItem>();
	copy->path = path;
	copy->displayName.Set(displayName);
	copy->kind = kind;
	copy->modificationTime = modificationTime;
	copy->creationTime = creationTime;
	copy->kindText.Set(kindText);
	copy->parent = parent;
	copy->size = size;
	copy->refreshing = refreshing;
	copy->readOnly = readOnly;
	copy->reviewedTime = reviewedTime;
	return copy;
}

void LibraryItem::TakeChildrenFrom(LibraryItem& source)
{
	if (&source == this)
		return;
	std::vector<LibraryItem*>& mine = EnsureChildren();
	for (LibraryItem* child : mine)
		delete child;
	mine.clear();
	if (source.fChildren == nullptr)
		return;
	mine.swap(*source.fChildren);
	for (LibraryItem* child : mine)
		child->parent = this;
}

bool LibraryItem::IsDescendantOf(const LibraryItem* item) const
{
	if (item == nullptr)
		return false;
	for (const LibraryItem* up = parent; up != nullptr; up = up->parent) {
		if (up == item)
			return true;
	}
	return false;
}

bool LibraryItem::AssetChanged() const
{
	if (kind == LIBKIND_OPEN_DOCUMENT || parent == nullptr)
		return false;
	const int64_t modified = static_cast<int64_t>(modificationTime);
	return modified > parent->reviewedTime && (reviewedTime == 0 || reviewedTime < modified);
}

std::vector<LibraryItem*>& LibraryItem::EnsureChildren()
{
	if (fChildren == nullptr)
		fChildren = std::make_unique<std::vector<LibraryItem*>>();
	return *fChildren;
}

void LibraryItem::AppendChild(std::unique_ptr<LibraryItem> child)
{
	if (child == nullptr)
		return;
	child->parent = this;
	EnsureChildren().push_back(child.release());
}

void LibraryItem::DropChildren()
{
	if (fChildren == nullptr)
		return;
	for (LibraryItem* child : *fChildren)
		delete child;
	fChildren.reset();
}

std::unique_ptr<LibraryItem> LibraryItem::RemoveChild(LibraryItem* child)
{
	if (fChildren == nullptr)
		return nullptr;
	auto found = std::find(fChildren->begin(), fChildren->end(), child);
	if (found == fChildren->end())
		return nullptr;
	fChildren->erase(found);
	return std::unique_ptr<LibraryItem>(child);
}

int32_t CompareLibraryItemPaths(const LibraryItem* a, const LibraryItem* b)
{
	if (a == nullptr || b == nullptr)
		return a == b ? 0 : (a == nullptr ? -1 : 1);
	const int result = std::strcmp(a->path.Buffer(), b->path.Buffer());
	return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

namespace {

// The document kind table's answer for an extension: legacy rows give the legacy kind.
int32_t LibraryItemTableKind(const VD_String& extension, int32_t plain, int32_t legacy)
{
	const int32_t row = DocumentKindForExtension(extension.Buffer());
	if (row != kUnknownDocumentKind && DocumentKindIsLegacy(row))
		return legacy;
	return plain;
}

} // namespace

int32_t LibraryKindForPath(const char* text)
{
	if (text == nullptr || text[0] == '\0')
		return LIBKIND_NONE;
	const VD_Path path(text);
	bool folder = false;
	if (!path.Exists(&folder))
		return LIBKIND_NONE;
	if (folder)
		return LIBKIND_FOLDER;
	const VD_String extension = path.Extension();
	const char* e = extension.Buffer();
	if (extension.Equals("kovo"))
		return LIBKIND_KOVO_DOCUMENT;
	if (IsDocumentExtension(e))
		return LibraryItemTableKind(extension, LIBKIND_DOCUMENT, LIBKIND_LEGACY_DOCUMENT);
	if (IsStridanExtension(e))
		return LibraryItemTableKind(
		    extension, LIBKIND_STRIDAN_DOCUMENT, LIBKIND_STRIDAN_LEGACY_DOCUMENT);
	if (extension.Equals("flecko") || extension.Equals("fleckox") || extension.Equals("fleckoproj"))
		return LIBKIND_FLECKO_DOCUMENT;
	if (extension.Equals("kovostyle") || extension.Equals("zeltostyle"))
		return LIBKIND_STYLE;
	if (extension.Equals("kovoaction"))
		return LIBKIND_ACTION;
	const VD_String major = path.MimeMajorType();
	if (major.Equals("image"))
		return LIBKIND_IMAGE;
	if (major.Equals("video"))
		return LIBKIND_VIDEO;
	if (major.Equals("audio"))
		return LIBKIND_AUDIO;
	return LIBKIND_NONE;
}

bool CompanionFileExists(const char* text, const char* suffix)
{
	if (text == nullptr || suffix == nullptr)
		return false;
	const VD_Path path(text);
	VD_Path companion = path.ParentFolder();
	VD_String name = path.NameWithoutExtension();
	name.Append(suffix);
	companion.Append(name);
	return companion.IsFile();
}

bool HasCompanionFile(const char* path)
{
	static constexpr int32_t kDocumentKinds[] = {1, 3, 10, 12, 20, 7, 13, 4, 6, 30, 32, 33, 42};
	for (const int32_t kind : kDocumentKinds) {
		if (CompanionFileExists(path, DocumentKindExtension(kind, true).Buffer()))
			return true;
	}
	for (const char* suffix : {".mov", ".avi", ".jpg", ".lnk"}) {
		if (CompanionFileExists(path, suffix))
			return true;
	}
	return false;
}
