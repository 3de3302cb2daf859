// The content library's outside files under libFuzzer; the first byte picks the kind.
//   0: the index database, opened as the program opens it, searched, and changed as a walk of
//      the library changes it.
//   1: location links: lines of "name<TAB>target", each made a link of that name in a
//      "_Locations" folder, then followed as the library follows them: resolved as shortcuts,
//      as parts of paths, and walked (a bounded walk, since a link may name any folder).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "../../support/fuzz_scratch.h"
#include "library/database/kovosqlitedatabaseagent.h"
#include "library/utility/bdirreftraverser.h"
#include "library/utility/bpath.h"
#include "vd_base/foundation/vd_path.h"

namespace {

void ReadIndexDatabase(const uint8_t* data, size_t size)
{
	const std::string path = FuzzScratchFolder() + "/LibraryIndex_1.db";
	std::filesystem::remove(path + "-journal");
	FuzzWriteFile(path, data, size);
	TGSQLiteDatabaseConnection connection;
	if (connection.Open(path.c_str()) != 0)
		return;
	// Makes the library's missing tables, as the program's first agent does.
	KovoSQLiteDatabaseAgent agent(&connection);
	BArray<TGSQLiteDatabaseAgent::SearchResult> results;
	BArray<BString> terms;
	const BArray<TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterionGroup> none;
	(void)agent.SearchAssets(terms, none, results, 50, 0);
	terms.Add(BString("tree"));
	terms.Add(BString("%_'"));
	TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterion criterion;
	criterion.field = "label";
	criterion.comparison = TGSQLiteDatabaseAgent::kCompareLike;
	criterion.values.Add(TGSQLiteDatabaseValue::Text("%o%"));
	TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterionGroup group;
	group.Add(criterion);
	BArray<TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterionGroup> groups;
	groups.Add(group);
	(void)agent.Search(terms, &groups, nullptr, results, 50, 0);
	(void)agent.SearchAssets(terms, groups, results, 50, 5);

	const char* folder = "/library/content";
	bool exists = false;
	(void)agent.DirectoryExists(folder, exists);
	(void)agent.GetDirectoryPhaseDate(0, folder);
	(void)agent.GetDirectoryDateValidated(folder);
	(void)agent.SetDirectoryPhaseDate(1, folder, 1000);
	(void)agent.MarkDirectoryValidated(folder);
	TGSQLiteDatabaseAgent::FieldValuePair key;
	key.field = "uri";
	key.value = TGSQLiteDatabaseValue::Text("file:///library/content/tree.kovo");
	(void)agent.ResourceExists(key, exists);
	BArray<TGSQLiteDatabaseAgent::FieldValuePair> pairs;
	pairs.Add(key);
	TGSQLiteDatabaseAgent::FieldValuePair label;
	label.field = "label";
	label.value = TGSQLiteDatabaseValue::Text("tree.kovo");
	pairs.Add(label);
	(void)agent.InsertResource(pairs);
	(void)agent.UpdateResource(key, pairs);
	(void)agent.Commit();
	(void)agent.DeleteFolderRows(folder);
	(void)agent.Commit();
}

// Stops after a few dozen entries and never goes deeper than two folders.
class BoundedWalk : public BDirRefTraverser {
public:
	int32_t Visit(const BFSRef& ref, const char*, int32_t kind) override
	{
		BPath path;
		(void)ref.GetPath(&path);
		if (++fVisits > 48)
			return kVisitStop;
		return (kind & kFolderEntry) != 0 && Depth() >= 2 ? kVisitSkip : kVisitDescend;
	}

private:
	int32_t fVisits = 0;
};

void FollowLocationLinks(const uint8_t* data, size_t size)
{
	const std::string folder = FuzzScratchFolder() + "/_Locations";
	std::filesystem::remove_all(folder);
	std::filesystem::create_directories(folder);
	const std::string text(reinterpret_cast<const char*>(data), size);
	std::vector<std::string> links;
	size_t start = 0;
	while (start < text.size() && links.size() < 8) {
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		const std::string line = text.substr(start, end - start);
		start = end + 1;
		const size_t tab = line.find('\t');
		if (tab == std::string::npos)
			continue;
		const std::string name = line.substr(0, tab);
		const std::string target = line.substr(tab + 1);
		// What no file system holds as one name.
		if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos
		    || name.find('\0') != std::string::npos || target.empty()
		    || target.find('\0') != std::string::npos)
			continue;
		const std::string link = folder + "/" + name;
		if (::symlink(target.c_str(), link.c_str()) == 0)
			links.push_back(link);
	}
	for (const std::string& link : links) {
		const VD_Path entry(link.c_str());
		const VD_Path target = entry.ResolveShortcut();
		(void)target.IsFolder();
		(void)entry.MimeType();
		BPath inside((link + "/inner/item.kovo").c_str());
		(void)inside.FullPath();
		const BString raw(link.c_str());
		const BFSRef ref(&raw);
		BoundedWalk walk;
		(void)BDirRefTraverser::Traverse(nullptr, &walk, &ref, false);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1)
		return 0;
	if (data[0] % 2 == 0)
		ReadIndexDatabase(data + 1, size - 1);
	else
		FollowLocationLinks(data + 1, size - 1);
	return 0;
}
