#include "vd_guibase/views/vd_filesearch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

bool _NameContainsAny(const char* name, const VD_StringList& texts)
{
	for (int32_t i = 0; i < texts.Count(); i++) {
		if (strstr(name, texts.StringAt(i)) != nullptr)
			return true;
	}
	return false;
}

bool _PathEndsWithAny(const VD_String& path, const VD_StringList& texts)
{
	for (int32_t i = 0; i < texts.Count(); i++) {
		if (path.EndsWith(texts.StringAt(i)))
			return true;
	}
	return false;
}

// Whether the entry is a folder. A link to a folder counts as a folder that is not entered, so
// a link back up the tree cannot make the search endless.
bool _IsFolder(const char* path, const dirent* entry, bool& isLink)
{
	isLink = entry->d_type == DT_LNK;
	if (entry->d_type == DT_DIR)
		return true;
	if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK)
		return false;
	struct stat info;
	if (lstat(path, &info) != 0)
		return false;
	isLink = S_ISLNK(info.st_mode);
	if (isLink && stat(path, &info) != 0)
		return false;
	return S_ISDIR(info.st_mode);
}

} // namespace

VD_FileSearch::VD_FileSearch(const char* rootFolder, bool includeSub)
    : includeSubFolders(includeSub)
{
	if (rootFolder != nullptr)
		Set(rootFolder);
}

VD_FileSearch::~VD_FileSearch() = default;

int32_t VD_FileSearch::Search()
{
	results.RemoveAll();
	(void)ScanFolder(Buffer());
	return results.Count();
}

int32_t VD_FileSearch::ScanFolder(const char* folderPath)
{
	if (folderPath == nullptr)
		return -3;
	DIR* folder = opendir(folderPath);
	if (folder == nullptr)
		return -3;
	const VD_String base(folderPath);
	const bool baseEnds = base.EndsWith("/");

	for (;;) {
		errno = 0;
		const dirent* entry = readdir(folder);
		if (entry == nullptr)
			break;
		const char* name = entry->d_name;
		if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
			continue;
		if (skipHidden && name[0] == '.')
			continue;

		VD_String path(base);
		if (!baseEnds && name[0] != '/')
			path.AppendChar('/');
		path.Append(name);

		bool isLink = false;
		if (_IsFolder(path.Buffer(), entry, isLink)) {
			if (includeSubFolders && !isLink) {
				const int32_t answer = ScanFolder(path.Buffer());
				if (answer != 0) {
					closedir(folder);
					return answer;
				}
			}
			if (skipFolders)
				continue;
		}
		if (_PathEndsWithAny(path, pathExcludes) || _NameContainsAny(name, nameExcludes))
			continue;
		if (_PathEndsWithAny(path, pathIncludes) || _NameContainsAny(name, nameIncludes))
			results.Append(path.Buffer());
	}
	const bool failed = errno != 0;
	if (closedir(folder) != 0 || failed)
		return -5;
	return 0;
}
