#include "library/database/kovosqlitedatabaseagent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "library/database/library_database_fixture.h"

namespace {

// The library's schema as the index file stores it, in creation order.
const std::vector<std::pair<std::string, std::string>> kKovoAgentTestSchema = {
	{"resource",
	 "CREATE TABLE resource(id INTEGER PRIMARY KEY, uti TEXT, label TEXT, uri TEXT UNIQUE COLLATE "
	 "NOCASE, thumbnail TEXT, description TEXT, library_item_url TEXT, user_comments TEXT, "
	 "framerate TEXT, dateAdded DATETIME, dateValidated DATETIME, dateLastUsed DATETIME, useCount "
	 "INT, creator TEXT, isDir INT, type TEXT, title TEXT, contributor TEXT, rights TEXT, "
	 "rightsholder TEXT, created TEXT, hasVersion TEXT, audience TEXT, instructionalMethod TEXT, "
	 "subject TEXT, requires TEXT)"},
	{"relations",
	 "CREATE TABLE relations(id INTEGER PRIMARY KEY, fileSignature1 INT, fileSignature2 INT, "
	 "UNIQUE (fileSignature1, fileSignature2) ON CONFLICT IGNORE)"},
	{"searchHistory",
	 "CREATE TABLE searchHistory(id INTEGER PRIMARY KEY, search TEXT, tally INT, dateLastSearched "
	 "DATETIME)"},
	{"tag", "CREATE TABLE tag(id INTEGER PRIMARY KEY, tagString TEXT, uri TEXT)"},
	{"directory",
	 "CREATE TABLE directory(id INTEGER PRIMARY KEY, path TEXT UNIQUE COLLATE NOCASE, "
	 "dateModified_Phase1 INT, dateModified_Phase2 INT, dateValidated INT)"},
	{"assets",
	 "CREATE TABLE assets(id INTEGER PRIMARY KEY, asset_name TEXT, asset_uri TEXT, uri TEXT)"},
};

std::vector<std::pair<std::string, std::string>> KovoAgentTestTables(sqlite3* db)
{
	std::vector<std::pair<std::string, std::string>> tables;
	sqlite3_stmt* statement = nullptr;
	sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master WHERE type='table' ORDER BY rowid",
	                   -1, &statement, nullptr);
	while (sqlite3_step(statement) == SQLITE_ROW)
		tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
		                    reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
	sqlite3_finalize(statement);
	return tables;
}

int64_t KovoAgentTestSchemaVersion(sqlite3* db)
{
	sqlite3_stmt* statement = nullptr;
	sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &statement, nullptr);
	int64_t version = -1;
	if (sqlite3_step(statement) == SQLITE_ROW)
		version = sqlite3_column_int64(statement, 0);
	sqlite3_finalize(statement);
	return version;
}

std::string sKovoAgentTestPrefs;

BString KovoAgentTestPrefsFolder()
{
	return BString(sKovoAgentTestPrefs.c_str());
}

} // namespace

using KovoSQLiteDatabaseAgentTest = LibraryDatabaseFixture;

TEST_F(KovoSQLiteDatabaseAgentTest, MakesTheSixTablesInOrderWithTheLibrarysColumns)
{
	EXPECT_EQ(KovoAgentTestTables(fConnection.db), kKovoAgentTestSchema);
	int64_t version = KovoAgentTestSchemaVersion(fConnection.db);
	KovoSQLiteDatabaseAgent again(&fConnection);
	EXPECT_EQ(KovoAgentTestSchemaVersion(fConnection.db), version);
	// A table dropped while the program runs comes back at the next construction.
	ASSERT_EQ(sqlite3_exec(fConnection.db, "DROP TABLE tag", nullptr, nullptr, nullptr), SQLITE_OK);
	KovoSQLiteDatabaseAgent restore(&fConnection);
	auto tables = KovoAgentTestTables(fConnection.db);
	ASSERT_EQ(tables.size(), 6u);
	EXPECT_EQ(tables.back(), kKovoAgentTestSchema[3]);
}

TEST_F(KovoSQLiteDatabaseAgentTest, AnExistingTableKeepsItsOlderLayout)
{
	LibraryTestFolder folder;
	TGSQLiteDatabaseConnection connection;
	ASSERT_EQ(connection.Open(folder.Join("old.db").c_str()), 0);
	ASSERT_EQ(sqlite3_exec(connection.db, "CREATE TABLE resource(id INTEGER PRIMARY KEY, label TEXT)",
	                       nullptr, nullptr, nullptr),
	          SQLITE_OK);
	KovoSQLiteDatabaseAgent agent(&connection);
	auto tables = KovoAgentTestTables(connection.db);
	ASSERT_EQ(tables.size(), 6u);
	EXPECT_EQ(tables[0].second, "CREATE TABLE resource(id INTEGER PRIMARY KEY, label TEXT)");
	// A statement that uses a missing column fails with SQLite's code.
	EXPECT_EQ(agent.InsertResource(FileRow("a", "file:///a")), 0);
	EXPECT_EQ(agent.Commit(), SQLITE_ERROR);
}

TEST_F(KovoSQLiteDatabaseAgentTest, AssetSearchJoinsTheAssetsTable)
{
	KovoSQLiteDatabaseAgent agent(&fConnection);
	for (const char* name : {"arm.kovo", "leg.kovo", "body.kovo"})
		ASSERT_EQ(agent.InsertResource(FileRow(name, std::string("file:///lib/") + name)), 0);
	ASSERT_EQ(agent.Commit(), 0);
	BArray<TGSQLiteDatabaseAgent::SearchResult> results;
	ASSERT_EQ(agent.SearchAssets(BArray<BString>(), BArray<TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterionGroup>(), results, 500, 0), 0);
	EXPECT_EQ(results.Count(), 0); // no assets rows: nothing, even without criteria
	ASSERT_EQ(sqlite3_exec(fConnection.db,
	                       "INSERT INTO assets (asset_name, asset_uri, uri) VALUES "
	                       "('left arm', 'a1', 'file:///lib/body.kovo'), "
	                       "('right arm', 'a2', 'file:///lib/body.kovo'), "
	                       "('foot', 'a3', 'file:///lib/leg.kovo')",
	                       nullptr, nullptr, nullptr),
	          SQLITE_OK);
	TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterion criterion;
	criterion.field = "assets.asset_name";
	criterion.comparison = TGSQLiteDatabaseAgent::kCompareLike;
	criterion.values.Add(TGSQLiteDatabaseValue::Text("%arm%"));
	TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterionGroup group;
	group.Add(criterion);
	BArray<TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterionGroup> groups;
	groups.Add(group);
	ASSERT_EQ(agent.SearchAssets(BArray<BString>(), groups, results, 500, 0), 0);
	ASSERT_EQ(results.Count(), 1);
	EXPECT_EQ(results[0].label, "body.kovo");
}

// The process's own connection: this suite runs in a process of its own, and is the only one
// that makes it.
TEST(KovoSQLiteDatabaseAgentProcess, FirstConstructionsMakeTheIndexOnceAcrossThreads)
{
	if (KovoSQLiteDatabaseAgent::ProcessConnection() != nullptr)
		GTEST_SKIP() << "the process's connection was made by an earlier run";
	LibraryTestFolder prefs;
	sKovoAgentTestPrefs = prefs.Path();
	KovoSQLiteDatabaseAgent::SetPrefsFolderFunction(KovoAgentTestPrefsFolder);
	std::string file = prefs.Join("LibraryIndex_1.db");
	ASSERT_FALSE(std::filesystem::exists(file));
	EXPECT_EQ(KovoSQLiteDatabaseAgent::IndexPath(), file.c_str());

	std::vector<std::thread> threads;
	std::vector<TGSQLiteDatabaseConnection*> seen(8, nullptr);
	for (int i = 0; i < 8; ++i)
		threads.emplace_back([&seen, i] {
			KovoSQLiteDatabaseAgent agent;
			seen[size_t(i)] = agent.connection;
		});
	for (std::thread& thread : threads)
		thread.join();
	TGSQLiteDatabaseConnection* connection = KovoSQLiteDatabaseAgent::ProcessConnection();
	ASSERT_NE(connection, nullptr);
	for (TGSQLiteDatabaseConnection* one : seen)
		EXPECT_EQ(one, connection);
	EXPECT_TRUE(std::filesystem::exists(file));
	EXPECT_EQ(KovoAgentTestTables(connection->db), kKovoAgentTestSchema);
	int64_t version = KovoAgentTestSchemaVersion(connection->db);
	KovoSQLiteDatabaseAgent second;
	EXPECT_EQ(second.connection, connection);
	EXPECT_EQ(KovoAgentTestSchemaVersion(connection->db), version);
	EXPECT_EQ(KovoAgentTestTables(connection->db).size(), 6u);
}

// A child process of its own, so that its first agent makes the connection.
TEST(KovoSQLiteDatabaseAgentProcessDeathTest, AnIndexThatCannotBeOpenedIsReportedOnceAndRefused)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	LibraryTestFolder prefs;
	// A folder where the file should be: it cannot be opened as a database.
	std::filesystem::create_directories(prefs.Join("LibraryIndex_1.db"));
	sKovoAgentTestPrefs = prefs.Path();
	EXPECT_EXIT(
		{
			KovoSQLiteDatabaseAgent::SetPrefsFolderFunction(KovoAgentTestPrefsFolder);
			::testing::internal::CaptureStderr();
			KovoSQLiteDatabaseAgent first;
			KovoSQLiteDatabaseAgent second;
			std::string said = ::testing::internal::GetCapturedStderr();
			size_t reports = 0;
			for (size_t at = said.find("cannot be opened"); at != std::string::npos;
			     at = said.find("cannot be opened", at + 1))
				++reports;
			BArray<TGSQLiteDatabaseAgent::SearchResult> results;
			bool refused = first.Search(BArray<BString>(), nullptr, nullptr, results, 500, 0) == -1 &&
			               second.InsertResource(LibraryDatabaseFixture::FileRow("a", "file:///a")) == -1 &&
			               first.connection == nullptr;
			std::fprintf(stderr, "reports=%zu refused=%d\n", reports, refused ? 1 : 0);
			std::error_code ignored;
			std::filesystem::remove_all(prefs.Path(), ignored);
			std::exit(0);
		},
		::testing::ExitedWithCode(0), "reports=1 refused=1");
}
