#include "vd_guibase/shell/vd_stockcontent.h"

#include <cstdlib>
#include <string>

#include "vd_base/foundation/vd_path.h"

namespace {

constexpr char kContentFolder[] = "kovo";

std::vector<std::string> _ContentBases()
{
	std::vector<std::string> bases;
	VD_Path installation = GetApplicationFolder().ParentFolder();
	if (!installation.IsEmpty()) {
		installation.Append("share");
		bases.emplace_back(installation.Buffer());
	}
	const char* dirs = std::getenv("XDG_DATA_DIRS");
	const std::string list
	    = dirs != nullptr && dirs[0] != '\0' ? dirs : "/usr/local/share:/usr/share";
	size_t start = 0;
	while (start <= list.size()) {
		size_t end = list.find(':', start);
		if (end == std::string::npos)
			end = list.size();
		std::string dir = list.substr(start, end - start);
		// Relative entries are ignored, as the XDG rules ask.
		if (!dir.empty() && dir[0] == '/')
			bases.push_back(dir);
		start = end + 1;
	}
	return bases;
}

} // namespace

std::vector<VD_Path> StockContentFolders(const char* kind)
{
	std::vector<VD_Path> folders;
	if (kind == nullptr || kind[0] == '\0')
		return folders;
	for (const std::string& base : _ContentBases()) {
		VD_Path folder(base.c_str());
		folder.Append(kContentFolder);
		folder.Append(kind);
		if (!folder.IsFolder())
			continue;
		bool known = false;
		for (const VD_Path& other : folders)
			known = known || other == folder;
		if (!known)
			folders.push_back(folder);
	}
	return folders;
}
