#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

// Root kinds order a root set; their names are what files store.
enum : int32_t {
	ROOT_ABSOLUTE = 0,
	ROOT_CUSTOM = 1,
	ROOT_PROJECT = 2,
	ROOT_LIBRARY = 3,
	ROOT_CONTENT = 4,
	ROOT_APPLICATION = 5,
};

// "Absolute", "Custom", "Project", "Library", "Content", "Application"; "" for another value.
const char* RootName(int32_t kind);

// One search root: a named folder of a kind. Files below it are stored relative to it, under its
// name.
class RootedPath {
public:
	RootedPath();
	// A null or empty name takes the kind's name; one trailing separator of path is dropped.
	RootedPath(const char* name, const char* path, int32_t kind);

	const VD_String& Name() const { return fName; }
	const VD_Path& Path() const { return fPath; }
	int32_t Kind() const { return fKind; }

	// Kind, then path as unsigned bytes; the name takes no part.
	bool operator<(const RootedPath& other) const;
	bool Equals(const RootedPath& other) const;

private:
	VD_String fName;
	VD_Path fPath;
	int32_t fKind;
};
