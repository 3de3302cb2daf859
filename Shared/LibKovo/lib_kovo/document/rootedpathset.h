#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "lib_kovo/document/rootedpath.h"

class KovoDocReader;
class KovoDocWriter;

// The ordered set of search roots, unique by kind and path. A plain value: the document
// controller, every document and every reader and writer hold their own copy.
class RootedPathSet {
public:
	// A path taken apart by the root that holds it.
	struct Relative {
		VD_String rootName;
		VD_String path;
	};

	// While it lives, the set holds the project root {"Project", folder of projectFile}.
	class ProjectRootScope {
	public:
		ProjectRootScope(RootedPathSet& set, const char* projectFile);
		ProjectRootScope(const ProjectRootScope&) = delete;
		ProjectRootScope& operator=(const ProjectRootScope&) = delete;
		~ProjectRootScope();

	private:
		RootedPathSet& fSet;
		VD_Path fFolder;
		bool fAdded;
	};

	RootedPathSet();
	RootedPathSet(const RootedPathSet& other);
	RootedPathSet& operator=(const RootedPathSet& other);
	~RootedPathSet();

	int32_t Count() const { return int32_t(fEntries.size()); }
	const RootedPath& At(int32_t index) const { return fEntries[size_t(index)]; }

	// Nothing for an empty path; a null name takes the kind's name.
	void Add(const char* path, int32_t kind, const char* name);
	// The entry of that kind and path, whatever its name.
	void Remove(const char* path, int32_t kind, const char* name);
	// Whether a custom root with that path is in the set.
	bool Contains(const char* path, const char* name) const;
	// The entry's position and whether it was added (false when an equal one is present).
	std::pair<int32_t, bool> Insert(const RootedPath& entry);
	void Assign(const RootedPathSet& other);

	// {name of the first root holding path, the rest of path}; {"Absolute", path} when none.
	Relative MakeRelative(const char* path) const;
	// The full path of a text stored relative to the named root.
	VD_Path Resolve(const char* text, const char* rootName) const;
	// The kind of the first root carrying exactly that name; ROOT_PROJECT when none does.
	int32_t KindForRootName(const char* name) const;
	// Empty when there is no project root.
	VD_Path ProjectRootPath() const;
	// The first root of that kind and name, else the project root.
	VD_Path RootPath(int32_t kind, const char* name) const;

private:
	std::vector<RootedPath> fEntries;
};

// "custom_roots": the custom roots that have a name, in set order.
void WriteCustomRoots(const RootedPathSet& set, KovoDocWriter& writer);
void ReadCustomRoots(RootedPathSet& set, KovoDocReader& reader);
// "source_roots": {"custom_roots": [...]}, the contents of "SourceRoots.json".
void WriteSourceRoots(const RootedPathSet& set, KovoDocWriter& writer);
void ReadSourceRoots(RootedPathSet& set, KovoDocReader& reader);
