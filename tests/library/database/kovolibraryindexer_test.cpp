#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "library/database/kovolibraryindexer.h"
#include "library/database/library_database_fixture.h"
#include "library/utility/bdirreftraverser.h"

namespace {

void KovoIndexerTestWrite(const std::string& path)
{
	std::filesystem::create_directories(std::filesystem::path(path).parent_path());
	std::ofstream(path) << "x";
}

// Sets a folder's last-write time to a whole second of the test's choosing.
void KovoIndexerTestSetTime(const std::string& path, time_t seconds)
{
	timespec times[2] = {{seconds, 0}, {seconds, 0}};
	ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The library's traverser, counting the files offered to it and the names it records.
class KovoIndexerTestTraverser : public KovoSQLiteDatabaseTraverser {
public:
	using KovoSQLiteDatabaseTraverser::KovoSQLiteDatabaseTraverser;
	bool ShouldIndexFile(const BPath& path, int32_t kind) override
	{
		if ((kind & kFileEntry) != 0)
			filesOffered.push_back(path.FullPath().String());
		return KovoSQLiteDatabaseTraverser::ShouldIndexFile(path, kind);
	}
	void RecordEntry(const BPath& path, const BString& name, bool isFolder) override
	{
		names.emplace_back(name.String());
		KovoSQLiteDatabaseTraverser::RecordEntry(path, name, isFolder);
	}
	std::vector<std::string> filesOffered;
	std::vector<std::string> names;
};

} // namespace

class KovoLibraryIndexerTest : public LibraryDatabaseFixture {
protected:
	void SetUp() override
	{
		LibraryDatabaseFixture::SetUp();
		fRoot = fFolder.Join("content");
		std::filesystem::create_directories(fRoot);
	}

	// One walk of the root in a phase, committed as the update thread does.
	std::vector<std::string> Walk(int32_t phase, std::vector<std::string>* names = nullptr)
	{
		TGSQLiteDatabaseAgent agent(&fConnection);
		KovoIndexerTestTraverser traverser(&agent, phase);
		BString folder(fRoot.c_str());
		BFSRef ref(&folder);
		BDirRefTraverser::Traverse(nullptr, &traverser, &ref, false);
		EXPECT_EQ(fConnection.CommitQueue(), 0);
		EXPECT_EQ(traverser.Depth(), 0);
		if (names != nullptr)
			*names = traverser.names;
		return traverser.filesOffered;
	}

	std::string Uri(const std::string& relative) const { return "file://" + fRoot + "/" + relative; }

	// uri relative to the root -> label, isDir.
	std::map<std::string, std::string> Rows()
	{
		std::map<std::string, std::string> rows;
		sqlite3_stmt* statement = nullptr;
		sqlite3_prepare_v2(fConnection.db, "SELECT uri, label, isDir FROM resource", -1, &statement,
		                   nullptr);
		std::string prefix = "file://" + fRoot + "/";
		while (sqlite3_step(statement) == SQLITE_ROW) {
			std::string uri = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
			std::string label = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
			int isDir = sqlite3_column_int(statement, 2);
			EXPECT_EQ(uri.rfind(prefix, 0), 0u) << uri;
			rows[uri.substr(prefix.size())] = label + (isDir == 1 ? " dir" : "");
		}
		sqlite3_finalize(statement);
		return rows;
	}

	std::string fRoot;
};

TEST_F(KovoLibraryIndexerTest, TreesGetRowsForTheFolderAndItsItemsOnly)
{
	for (const char* name : {"Trees/Oak.kovo", "Trees/Oak.png", "Trees/Bird.wav", "Trees/notes.txt",
	                         "Trees/_LibraryData/x.kovo", "Leaves/Leaf.png", "Leaves/TREE.KOVO"})
		KovoIndexerTestWrite(fRoot + "/" + name);
	Walk(0);
	std::map<std::string, std::string> expected = {
		{"Trees", "Trees dir"},
		{"Trees/Oak.kovo", "Oak.kovo"},
		{"Trees/Bird.wav", "Bird.wav"},
		{"Leaves", "Leaves dir"},
		{"Leaves/Leaf.png", "Leaf.png"},
		{"Leaves/TREE.KOVO", "TREE.KOVO"},
	};
	EXPECT_EQ(Rows(), expected);
	// The walk went into "_LibraryData" and recorded its time, but gave it no row.
	std::string sql = "SELECT COUNT(*) FROM directory WHERE path='" + fRoot + "/Trees/_LibraryData'";
	EXPECT_EQ(QueryInteger(sql.c_str()), 1);
	EXPECT_EQ(QueryInteger("SELECT COUNT(*) FROM resource WHERE dateAdded IS NULL OR dateValidated IS NULL"), 0);
}

TEST_F(KovoLibraryIndexerTest, ItemRulesByExtensionAndCompanion)
{
	struct Case {
		const char* file;
		const char* beside;
		bool indexed;
	};
	const Case cases[] = {
		{"a.kovo", nullptr, true},       {"b.ZELTOPROJ", nullptr, true},
		{"c.stridan", nullptr, true},    {"d.kovoaction", nullptr, true},
		{"e.mp3", nullptr, true},        {"f.mov", nullptr, true},
		{"g.jpg", nullptr, true},        {"h.txt", nullptr, false},
		{"i.json", nullptr, false},      {"j", nullptr, false},
		{"k.png", "k.mov", false},       {"l.png", "l.avi", false},
		{"m.png", "m.jpg", false},       {"n.png", "n.lnk", false},
		{"o.png", "o.kovoproj", false},  {"p.png", "p.txt", true},
		{"q.png", "q.wav", true},        {"r.gif", "r.kovo", true},
		{"s.png", "S.KOVO", false},      {"t.png", "tt.kovo", true},
	};
	for (const Case& one : cases) {
		std::string folder = fRoot + "/" + one.file + "-case";
		KovoIndexerTestWrite(folder + "/" + one.file);
		if (one.beside != nullptr)
			KovoIndexerTestWrite(folder + "/" + one.beside);
		TGSQLiteDatabaseAgent agent(&fConnection);
		KovoSQLiteDatabaseTraverser traverser(&agent, 0);
		EXPECT_EQ(traverser.ShouldIndexFile(BPath((folder + "/" + one.file).c_str()),
		                                    BDirRefTraverser::kFileEntry),
		          one.indexed)
			<< one.file << " beside " << (one.beside ? one.beside : "nothing");
	}
	TGSQLiteDatabaseAgent agent(&fConnection);
	KovoSQLiteDatabaseTraverser traverser(&agent, 0);
	EXPECT_FALSE(traverser.ShouldIndexFile(BPath((fRoot + "/a.kovo-case").c_str()),
	                                       BDirRefTraverser::kFolderEntry));
	EXPECT_TRUE(traverser.ShouldIndexFolder("Trees", BDirRefTraverser::kFolderEntry));
	EXPECT_TRUE(traverser.ShouldIndexFolder(".hidden", BDirRefTraverser::kFolderEntry |
	                                                       BDirRefTraverser::kHiddenEntry));
	EXPECT_FALSE(traverser.ShouldIndexFolder("_LibraryData", BDirRefTraverser::kFolderEntry));
	EXPECT_TRUE(traverser.ShouldIndexFolder("_librarydata", BDirRefTraverser::kFolderEntry));
	EXPECT_FALSE(traverser.ShouldIndexFolder("Trees", BDirRefTraverser::kFileEntry));
	EXPECT_FALSE(HasCompanionItem(nullptr));
	EXPECT_FALSE(HasCompanionItem((fRoot + "/missing/x.png").c_str()));
}

TEST_F(KovoLibraryIndexerTest, AnUnchangedFolderIsNotReadAgainButAChangedOneIs)
{
	for (const char* name : {"top.kovo", "A/a1.kovo", "A/a2.wav", "A/Deep/d.kovo", "B/b.kovo"})
		KovoIndexerTestWrite(fRoot + "/" + name);
	for (const char* folder : {"A", "A/Deep", "B"})
		KovoIndexerTestSetTime(fRoot + "/" + folder, 1000000000);
	EXPECT_EQ(Walk(0).size(), 5u);

	// Only the root's own files: the root itself is never compared.
	EXPECT_EQ(Walk(0), std::vector<std::string>{fRoot + "/top.kovo"});

	// A changed folder is recorded again and its files are offered; its sub-folder is not.
	KovoIndexerTestWrite(fRoot + "/A/a3.kovo");
	KovoIndexerTestSetTime(fRoot + "/A", 1000000500);
	std::vector<std::string> offered = Walk(0);
	std::sort(offered.begin(), offered.end());
	EXPECT_EQ(offered, (std::vector<std::string>{fRoot + "/A/a1.kovo", fRoot + "/A/a2.wav",
	                                             fRoot + "/A/a3.kovo", fRoot + "/top.kovo"}));
	std::string sql = "SELECT dateModified_Phase1 FROM directory WHERE path='" + fRoot + "/A'";
	EXPECT_EQ(QueryInteger(sql.c_str()), 1000000500);
	EXPECT_EQ(Rows().count("A/a3.kovo"), 1u);

	// Phase 1 keeps its own times: it sees every folder as new.
	EXPECT_EQ(Walk(1).size(), 6u);
	EXPECT_EQ(Walk(1).size(), 1u);
}

TEST_F(KovoLibraryIndexerTest, LinksPointingAtEachOtherAreBrokenLinksAndTheWalkEnds)
{
	KovoIndexerTestWrite(fRoot + "/Pair/tree.kovo");
	ASSERT_EQ(::symlink("bb.lnk", (fRoot + "/Pair/a.lnk").c_str()), 0);
	ASSERT_EQ(::symlink("a.lnk", (fRoot + "/Pair/bb.lnk").c_str()), 0);
	std::vector<std::string> offered = Walk(0);
	std::sort(offered.begin(), offered.end());
	// Offered as they stand, unresolved, and given no row.
	EXPECT_EQ(offered, (std::vector<std::string>{fRoot + "/Pair/a.lnk", fRoot + "/Pair/bb.lnk",
	                                             fRoot + "/Pair/tree.kovo"}));
	std::map<std::string, std::string> expected = {{"Pair", "Pair dir"},
	                                               {"Pair/tree.kovo", "tree.kovo"}};
	EXPECT_EQ(Rows(), expected);
}

TEST_F(KovoLibraryIndexerTest, PhaseOneInsertsWhatPhaseZeroMissedAndNeverUpdates)
{
	KovoIndexerTestWrite(fRoot + "/Trees/Oak.kovo");
	Walk(0);
	std::string oak = Uri("Trees/Oak.kovo");
	std::string sql = "UPDATE resource SET description='kept' WHERE uri='" + oak + "'";
	ASSERT_EQ(sqlite3_exec(fConnection.db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
	KovoIndexerTestWrite(fRoot + "/Trees/Elm.kovo");
	ClearTrace();
	Walk(1);
	for (const std::string& prepared : fPrepared)
		EXPECT_EQ(prepared.find("UPDATE resource"), std::string::npos) << prepared;
	std::map<std::string, std::string> rows = Rows();
	EXPECT_EQ(rows.count("Trees/Elm.kovo"), 1u);
	EXPECT_EQ(rows.count("Trees"), 1u);
	sql = "SELECT description FROM resource WHERE uri='" + oak + "'";
	EXPECT_EQ(QueryTexts(sql.c_str()), std::vector<std::string>{"kept"});
}

TEST_F(KovoLibraryIndexerTest, ReindexingKeepsDateAddedAndRefreshesTheRest)
{
	KovoIndexerTestWrite(fRoot + "/Trees/Oak.kovo");
	KovoIndexerTestSetTime(fRoot + "/Trees", 1000000000);
	Walk(0);
	ASSERT_EQ(sqlite3_exec(fConnection.db,
	                       "UPDATE resource SET dateAdded='2000-01-01 00:00:00', "
	                       "dateValidated='2000-01-01 00:00:00', description='old'",
	                       nullptr, nullptr, nullptr),
	          SQLITE_OK);
	KovoIndexerTestSetTime(fRoot + "/Trees", 1000000001);
	Walk(0);
	std::string sql = "SELECT dateAdded || '|' || dateValidated || '|' || description FROM resource "
	                  "WHERE uri='" + Uri("Trees/Oak.kovo") + "'";
	std::vector<std::string> row = QueryTexts(sql.c_str());
	ASSERT_EQ(row.size(), 1u);
	EXPECT_EQ(row[0].rfind("2000-01-01 00:00:00|", 0), 0u) << row[0];
	EXPECT_EQ(row[0].find("|2000-01-01"), std::string::npos) << row[0];
	EXPECT_EQ(row[0].substr(row[0].size() - 1), "|") << "descriptive columns are rewritten empty";
	EXPECT_EQ(QueryInteger("SELECT COUNT(*) FROM resource"), 2);
}

TEST_F(KovoLibraryIndexerTest, NamesGoOverAsTheyStandAndAreFound)
{
	KovoIndexerTestWrite(fRoot + "/O'Neil/O'Neil.kovo");
	std::vector<std::string> names;
	Walk(0, &names);
	EXPECT_EQ(names, (std::vector<std::string>{"O'Neil", "O'Neil"}));
	std::map<std::string, std::string> expected = {{"O'Neil", "O'Neil dir"},
	                                               {"O'Neil/O'Neil.kovo", "O'Neil.kovo"}};
	EXPECT_EQ(Rows(), expected);

	TGSQLiteDatabaseAgent agent(&fConnection);
	BArray<BString> terms;
	terms.Add(BString("Neil"));
	BArray<TGSQLiteDatabaseAgent::SearchResult> results;
	ASSERT_EQ(agent.Search(terms, nullptr, nullptr, results, 10, 0), 0);
	std::vector<std::string> labels;
	for (int32_t i = 0; i < results.Count(); ++i)
		labels.emplace_back(results[i].label.String());
	std::sort(labels.begin(), labels.end());
	EXPECT_EQ(labels, (std::vector<std::string>{"O'Neil", "O'Neil.kovo"}));
}

TEST_F(KovoLibraryIndexerTest, TheHundredAndSecondEntryCommitsFirst)
{
	for (int i = 0; i < 150; ++i)
		KovoIndexerTestWrite(fRoot + "/f" + std::to_string(1000 + i) + ".kovo");
	// Only the walk's own commits, not the queue's size limit.
	fConnection.batchSize = 1000;
	TGSQLiteDatabaseAgent agent(&fConnection);
	struct Probe : KovoSQLiteDatabaseTraverser {
		using KovoSQLiteDatabaseTraverser::KovoSQLiteDatabaseTraverser;
		void RecordEntry(const BPath& path, const BString& name, bool isFolder) override
		{
			pendingBefore.push_back(fAgent->connection->pending.Count());
			KovoSQLiteDatabaseTraverser::RecordEntry(path, name, isFolder);
		}
		std::vector<int32_t> pendingBefore;
	} probe(&agent, 0);
	BString folder(fRoot.c_str());
	BFSRef ref(&folder);
	BDirRefTraverser::Traverse(nullptr, &probe, &ref, false);
	EXPECT_EQ(fConnection.CommitQueue(), 0);
	ASSERT_EQ(probe.pendingBefore.size(), 150u);
	EXPECT_EQ(probe.pendingBefore[100], 100);
	EXPECT_EQ(probe.pendingBefore[101], 0) << "the 102nd entry commits before it is handled";
	EXPECT_EQ(QueryInteger("SELECT COUNT(*) FROM resource"), 150);
}
