#include "vd_base/foundation/vd_folderlistiterator.h"

#include "vd_base/foundation/vd_diriterator.h"

VD_FolderListIterator::VD_FolderListIterator(bool includeHidden)
    : fIndex(0)
    , fIncludeHidden(includeHidden)
{
}

VD_FolderListIterator::~VD_FolderListIterator()
{
	DeleteAll();
}

void VD_FolderListIterator::AddFolder(const char* folder)
{
	if (folder != nullptr)
		_Add(new VD_Path(folder));
}

void VD_FolderListIterator::AddFolderPath(std::unique_ptr<VD_Path> folder)
{
	if (folder != nullptr)
		_Add(folder.release());
}

void VD_FolderListIterator::_Add(VD_Path* folder)
{
	Append(folder);
	if (fFolderIterator == nullptr)
		fFolderIterator = std::make_unique<VD_DirIterator>(folder->Buffer(), fIncludeHidden);
}

const char* VD_FolderListIterator::Next()
{
	if (fFolderIterator == nullptr)
		return nullptr;
	const char* name = fFolderIterator->Next();
	while (name == nullptr) {
		if (fIndex >= Count())
			return nullptr;
		fIndex++;
		if (fIndex >= Count())
			return nullptr;
		auto* folder = static_cast<VD_Path*>(ItemAt(fIndex));
		fFolderIterator = std::make_unique<VD_DirIterator>(folder->Buffer(), fIncludeHidden);
		name = fFolderIterator->Next();
	}
	fCurrentPath = *fFolderIterator;
	fCurrentPath.Append(name);
	return fCurrentPath.Buffer();
}
