#include "library/utility/bfolderiterator.h"

#include <cstring>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

BFolderIterator::BFolderIterator(const char* folder) : folder(folder) {}

BFolderIterator::~BFolderIterator()
{
	Close();
}

void BFolderIterator::Open(std::unique_ptr<BFolderIterator>& iterator, const char* folder)
{
	iterator = std::make_unique<BFolderIterator>(folder);
}

bool BFolderIterator::IsLinkName(const char* name)
{
	size_t length = std::strlen(name);
	return length > 4 && std::strcmp(name + length - 4, ".lnk") == 0;
}

bool BFolderIterator::IsDotEntry(const char* name)
{
	return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

bool BFolderIterator::IsSeparator(char c)
{
	return c == ':' || c == '/';
}

void BFolderIterator::Close()
{
	if (handle != nullptr) {
		::closedir(static_cast<DIR*>(handle));
		handle = nullptr;
	}
}

bool BFolderIterator::Restart(BString& name, const char* newPattern, uint32_t newFlags)
{
	Close();
	pattern = newPattern;
	flags = newFlags;
	return Next(name);
}

bool BFolderIterator::Next(BString& name)
{
	if (handle == nullptr) {
		handle = ::opendir(folder.IsEmpty() ? "." : folder.String());
		if (handle == nullptr)
			return false;
	}
	// "*.*" is every name, as the listing call it stands for has it.
	bool everything = pattern.IsEmpty() || pattern == "*.*" || pattern == "*";
	while (dirent* entry = ::readdir(static_cast<DIR*>(handle))) {
		const char* entryName = entry->d_name;
		if (IsDotEntry(entryName)) {
			if ((flags & kListDotEntries) == 0)
				continue;
		} else {
			BString path = folder;
			if (!path.IsEmpty() && !IsSeparator(path.String()[path.Length() - 1]))
				path.Append('/');
			path.Append(entryName);
			struct stat info;
			if (::lstat(path.String(), &info) != 0)
				continue;
			bool isFolder = S_ISDIR(info.st_mode);
			if (isFolder && (flags & kListFolders) == 0)
				continue;
			if (!isFolder && (flags & kListFiles) == 0)
				continue;
			if (entryName[0] == '.' && (flags & kListHidden) == 0)
				continue;
		}
		if (!everything && ::fnmatch(pattern.String(), entryName, 0) != 0)
			continue;
		name = entryName;
		return true;
	}
	return false;
}
