#include "lib_kovo/document/rootedpath.h"

#include <cstring>

const char* RootName(int32_t kind)
{
	switch (kind) {
	case ROOT_ABSOLUTE:
		return "Absolute";
	case ROOT_CUSTOM:
		return "Custom";
	case ROOT_PROJECT:
		return "Project";
	case ROOT_LIBRARY:
		return "Library";
	case ROOT_CONTENT:
		return "Content";
	case ROOT_APPLICATION:
		return "Application";
	default:
		return "";
	}
}

RootedPath::RootedPath()
    : fKind(ROOT_ABSOLUTE)
{
}

RootedPath::RootedPath(const char* name, const char* path, int32_t kind)
    : fName(name != nullptr && name[0] != '\0' ? name : RootName(kind))
    , fPath(path)
    , fKind(kind)
{
	// The file-system root keeps its only separator.
	const int32_t length = fPath.Length();
	if (length > 1) {
		const char last = fPath.CharAt(length - 1);
		if (last == VD_Path::kSeparator || last == VD_Path::kForeignSeparator)
			fPath.RemoveLast(1);
	}
}

bool RootedPath::operator<(const RootedPath& other) const
{
	if (fKind != other.fKind)
		return fKind < other.fKind;
	// strcmp compares as unsigned bytes, and a leading part sorts first.
	return strcmp(fPath.Buffer(), other.fPath.Buffer()) < 0;
}

bool RootedPath::Equals(const RootedPath& other) const
{
	return fKind == other.fKind && fPath.Equals(other.fPath);
}
