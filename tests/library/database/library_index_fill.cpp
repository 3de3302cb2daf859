// Fills a library index in the folder given as the first argument, as the program would, then
// prints the uris a name search for "tree" finds, one per line.
#include <cstdio>
#include <string>

#include "library/database/kovosqlitedatabaseagent.h"

namespace {

std::string sLibraryIndexFillFolder;

BString LibraryIndexFillFolder()
{
	return BString(sLibraryIndexFillFolder.c_str());
}

TGSQLiteDatabaseAgent::FieldValuePair LibraryIndexFillPair(const char* field, const char* text)
{
	TGSQLiteDatabaseAgent::FieldValuePair pair;
	pair.field = field;
	pair.value = TGSQLiteDatabaseValue::Text(text);
	return pair;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: %s <preferences folder>\n", argv[0]);
		return 2;
	}
	sLibraryIndexFillFolder = argv[1];
	KovoSQLiteDatabaseAgent::SetPrefsFolderFunction(LibraryIndexFillFolder);
	KovoSQLiteDatabaseAgent agent;
	if (agent.connection == nullptr)
		return 1;
	const char* labels[] = {"Big Tree.kovo", "rock.kovo", "O'Neil.kovo", "treehouse.png",
	                        "TREE top.kovo", "stone.kovo", "palm_tree.kovo"};
	for (const char* label : labels) {
		std::string uri = std::string("file://") + argv[1] + "/content/" + label;
		BArray<TGSQLiteDatabaseAgent::FieldValuePair> pairs;
		pairs.Add(LibraryIndexFillPair("label", label));
		pairs.Add(LibraryIndexFillPair("uri", uri.c_str()));
		pairs.Add(LibraryIndexFillPair("description", ""));
		if (agent.InsertResource(pairs) != 0)
			return 1;
	}
	if (agent.Commit() != 0 || agent.SetDirectoryPhaseDate(0, argv[1], 1000) != 0)
		return 1;

	TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterion criterion;
	criterion.field = "label";
	criterion.comparison = TGSQLiteDatabaseAgent::kCompareLike;
	criterion.values.Add(TGSQLiteDatabaseValue::Text("%tree%"));
	TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterionGroup group;
	group.Add(criterion);
	BArray<TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterionGroup> groups;
	groups.Add(group);
	BArray<TGSQLiteDatabaseAgent::SearchResult> results;
	if (agent.Search(BArray<BString>(), &groups, nullptr, results, 500, 0) != 0)
		return 1;
	for (int32_t i = 0; i < results.Count(); ++i)
		std::printf("%s\n", results[i].uri.String());
	return 0;
}
