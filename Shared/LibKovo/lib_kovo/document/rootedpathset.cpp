#include "lib_kovo/document/rootedpathset.h"

#include <algorithm>
#include <cstring>

#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"

namespace {

bool IsSeparator(char c)
{
	return c == VD_Path::kSeparator || c == VD_Path::kForeignSeparator;
}

// The rest of path after root, less one leading separator; null when root is not a whole leading
// folder of path (a root /Art holds /Art/a.png but not /Artwork/a.png).
const char* RestBelow(const char* path, const VD_String& root)
{
	const size_t rootLength = size_t(root.Length());
	if (rootLength == 0 || strncmp(path, root.Buffer(), rootLength) != 0)
		return nullptr;
	const char* rest = path + rootLength;
	if (*rest == '\0')
		return rest;
	if (IsSeparator(*rest))
		return rest + 1;
	// A root that ends in a separator (the file-system root) ends at a boundary itself.
	return IsSeparator(root.CharAt(int32_t(rootLength) - 1)) ? rest : nullptr;
}

bool NamesEqual(const VD_String& name, const char* other)
{
	return name.Equals(other != nullptr ? other : "");
}

} // namespace

RootedPathSet::ProjectRootScope::ProjectRootScope(RootedPathSet& set, const char* projectFile)
    : fSet(set)
    , fFolder(VD_Path(projectFile).ParentFolder())
    , fAdded(false)
{
	if (!fFolder.IsEmpty())
		fAdded = fSet.Insert(RootedPath("Project", fFolder.Buffer(), ROOT_PROJECT)).second;
}

RootedPathSet::ProjectRootScope::~ProjectRootScope()
{
	// A project root the set held already stays.
	if (fAdded)
		fSet.Remove(fFolder.Buffer(), ROOT_PROJECT, nullptr);
}

RootedPathSet::RootedPathSet() = default;

RootedPathSet::RootedPathSet(const RootedPathSet& other) = default;

RootedPathSet& RootedPathSet::operator=(const RootedPathSet& other) = default;

RootedPathSet::~RootedPathSet() = default;

void RootedPathSet::Add(const char* path, int32_t kind, const char* name)
{
	if (path == nullptr || path[0] == '\0')
		return;
	Insert(RootedPath(name, path, kind));
}

void RootedPathSet::Remove(const char* path, int32_t kind, const char*)
{
	const RootedPath probe(nullptr, path, kind);
	const auto found = std::find_if(fEntries.begin(), fEntries.end(),
	    [&](const RootedPath& entry) { return entry.Equals(probe); });
	if (found != fEntries.end())
		fEntries.erase(found);
}

bool RootedPathSet::Contains(const char* path, const char*) const
{
	const RootedPath probe(nullptr, path, ROOT_CUSTOM);
	return std::any_of(fEntries.begin(), fEntries.end(),
	    [&](const RootedPath& entry) { return entry.Equals(probe); });
}

std::pair<int32_t, bool> RootedPathSet::Insert(const RootedPath& entry)
{
	const auto position = std::lower_bound(fEntries.begin(), fEntries.end(), entry);
	const int32_t index = int32_t(position - fEntries.begin());
	if (position != fEntries.end() && position->Equals(entry))
		return {index, false};
	fEntries.insert(position, entry);
	return {index, true};
}

void RootedPathSet::Assign(const RootedPathSet& other)
{
	fEntries = other.fEntries;
}

RootedPathSet::Relative RootedPathSet::MakeRelative(const char* path) const
{
	if (path == nullptr || path[0] == '\0')
		return {VD_String("Absolute"), VD_String()};
	const size_t length = strlen(path);
	for (const RootedPath& root : fEntries) {
		if (size_t(root.Path().Length()) > length)
			continue;
		// A root without a folder would claim every path.
		const char* rest = RestBelow(path, root.Path());
		if (rest != nullptr)
			return {root.Name(), VD_String(rest)};
	}
	return {VD_String("Absolute"), VD_String(path)};
}

VD_Path RootedPathSet::Resolve(const char* text, const char* rootName) const
{
	if (text == nullptr)
		text = "";
	const int32_t kind = KindForRootName(rootName);
	if (IsSeparator(text[0]) || (text[0] != '\0' && text[1] == ':') || kind == ROOT_ABSOLUTE)
		return VD_Path(text);

	VD_Path base;
	if (kind == ROOT_CUSTOM) {
		if (rootName == nullptr) {
			base = ProjectRootPath();
		} else {
			for (const RootedPath& root : fEntries) {
				if (root.Kind() == ROOT_CUSTOM && root.Name().Equals(rootName)) {
					base = root.Path();
					break;
				}
			}
		}
	} else {
		base = RootPath(kind, rootName);
	}
	base.ToSlashes();

	VD_Path result(base);
	if (!result.IsEmpty()) {
		if (!IsSeparator(result.CharAt(result.Length() - 1)) && !IsSeparator(text[0]))
			result.AppendChar(VD_Path::kSeparator);
		result.VD_String::Append(text);
	} else {
		result.Set(text);
	}
	result.ToSlashes();
	return result;
}

int32_t RootedPathSet::KindForRootName(const char* name) const
{
	for (const RootedPath& root : fEntries) {
		if (NamesEqual(root.Name(), name))
			return root.Kind();
	}
	return ROOT_PROJECT;
}

VD_Path RootedPathSet::ProjectRootPath() const
{
	for (const RootedPath& root : fEntries) {
		if (root.Kind() == ROOT_PROJECT)
			return root.Path();
	}
	return VD_Path();
}

VD_Path RootedPathSet::RootPath(int32_t kind, const char* name) const
{
	for (const RootedPath& root : fEntries) {
		if (root.Kind() == kind && NamesEqual(root.Name(), name))
			return root.Path();
	}
	return ProjectRootPath();
}

void WriteCustomRoots(const RootedPathSet& set, KovoDocWriter& writer)
{
	writer.StartArray("custom_roots");
	for (int32_t i = 0; i < set.Count(); i++) {
		const RootedPath& root = set.At(i);
		if (root.Kind() != ROOT_CUSTOM || root.Name().IsEmpty())
			continue;
		writer.StartObject();
		writer.WritePath("path", root.Path().Buffer());
		writer.WriteString("relativeTo", RootName(ROOT_CUSTOM));
		writer.WriteString("name", root.Name().Buffer());
		writer.EndObject();
	}
	writer.EndArray();
}

void ReadCustomRoots(RootedPathSet& set, KovoDocReader& reader)
{
	reader.ReadArray("custom_roots", false, [&](uint32_t) {
		VD_String path;
		VD_String name;
		reader.ReadRootedPathMember("path", path);
		reader.GetString("name", name, false);
		// A root is found by its name, and one without a folder would claim every path.
		if (name.IsEmpty() || path.IsEmpty())
			return;
		set.Insert(RootedPath(name.Buffer(), path.Buffer(), ROOT_CUSTOM));
	});
}

void WriteSourceRoots(const RootedPathSet& set, KovoDocWriter& writer)
{
	writer.StartObject("source_roots");
	WriteCustomRoots(set, writer);
	writer.EndObject();
}

void ReadSourceRoots(RootedPathSet& set, KovoDocReader& reader)
{
	reader.ReadObject("source_roots", false, [&]() { ReadCustomRoots(set, reader); });
}
