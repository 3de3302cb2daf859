#include "scripting/scriptfolders.h"

#include <cstring>
#include <string>

#include <strings.h>

#include "vd_base/foundation/vd_diriterator.h"

namespace {

constexpr const char* kScriptFolderNames[] = {"Scripts", "Tool", "Utility", "Menu", "ScriptResources"};

} // namespace

const char* ScriptFolderName(ScriptFolder folder)
{
	return kScriptFolderNames[static_cast<int32_t>(folder)];
}

VD_Path FindChildNoCase(const VD_Path& parent, const char* name)
{
	if (parent.IsEmpty())
		return VD_Path();
	VD_Path exact(parent);
	exact.Append(name);
	if (exact.Exists())
		return exact;
	std::string found;
	VD_DirIterator entries(parent.Buffer(), true);
	while (const char* entry = entries.Next()) {
		if (strcasecmp(entry, name) == 0) {
			found = entry;
			break;
		}
	}
	if (found.empty())
		return exact;
	VD_Path path(parent);
	path.Append(found.c_str());
	return path;
}

VD_Path ScriptFolderPath(const VD_Path& parent, ScriptFolder folder)
{
	return FindChildNoCase(parent, ScriptFolderName(folder));
}
