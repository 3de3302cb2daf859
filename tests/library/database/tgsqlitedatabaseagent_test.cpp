#include "library/database/tgsqlitedatabaseagent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "library/database/library_database_fixture.h"

namespace {

using TGAgentTestGroups = BArray<TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterionGroup>;

TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterion TGAgentTestCriterion(
	const char* field, std::initializer_list<TGSQLiteDatabaseValue> values, int32_t comparison,
	bool negate = false)
{
	TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterion criterion;
	criterion.field = field;
	for (const TGSQLiteDatabaseValue& value : values)
		criterion.values.Add(value);
	criterion.comparison = comparison;
	criterion.negate = negate;
	return criterion;
}

TGAgentTestGroups TGAgentTestOneGroup(
	std::initializer_list<TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterion> criteria)
{
	TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterionGroup group;
	for (const auto& criterion : criteria)
		group.Add(criterion);
	TGAgentTestGroups groups;
	groups.Add(group);
	return groups;
}

TGSQLiteDatabaseValue TGAgentTestText(const char* text)
{
	return TGSQLiteDatabaseValue::Text(text);
}

constexpr int32_t kTGAgentLike = TGSQLiteDatabaseAgent::kCompareLike;
constexpr int32_t kTGAgentEqual = TGSQLiteDatabaseAgent::kCompareEqual;

} // namespace

using TGSQLiteDatabaseAgentTest = LibraryDatabaseFixture;

TEST_F(TGSQLiteDatabaseAgentTest, SearchStatementsAreTheDesignsWithBoundValues)
{
	struct Case {
		const char* name;
		BArray<BString> terms;
		TGAgentTestGroups criteria;
		TGAgentTestGroups tags;
		bool assets;
		// The statement as the design writes it, values quoted; empty when SQLite refuses it.
		std::string statement;
		int result;
		// Set where a value the design prints unquoted (an integer) is bound too.
		const char* prepared = nullptr;
	};
	auto terms = [](std::initializer_list<const char*> list) {
		BArray<BString> out;
		for (const char* t : list)
			out.Add(BString(t));
		return out;
	};
	TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterion empty;
	empty.field = "label";
	empty.comparison = kTGAgentLike;
	TGAgentTestGroups twoGroups =
		TGAgentTestOneGroup({TGAgentTestCriterion("label", {TGAgentTestText("a%"), TGAgentTestText("b%")}, kTGAgentLike)});
	twoGroups.Add(TGAgentTestOneGroup({TGAgentTestCriterion("isDir", {TGSQLiteDatabaseValue::Integer(1)}, kTGAgentEqual)})[0]);
	const Case cases[] = {
		{"name", {}, TGAgentTestOneGroup({TGAgentTestCriterion("label", {TGAgentTestText("%tree%")}, kTGAgentLike)}), {}, false,
		 "SELECT DISTINCT resource.* FROM resource WHERE (1) AND ( ( label LIKE '%tree%' ESCAPE '\\' ) )  ORDER BY label  COLLATE NOCASE LIMIT 500 OFFSET 0;", 0},
		{"negated name", {},
		 TGAgentTestOneGroup({TGAgentTestCriterion("label", {TGAgentTestText("%tree%")}, kTGAgentLike),
		           TGAgentTestCriterion("label", {TGAgentTestText("%rock%")}, kTGAgentLike, true)}),
		 {}, false,
		 "SELECT DISTINCT resource.* FROM resource WHERE (1) AND ( ( label LIKE '%tree%' ESCAPE '\\' OR label NOT LIKE'%rock%' ESCAPE '\\' ) )  ORDER BY label  COLLATE NOCASE LIMIT 500 OFFSET 0;", 0},
		{"tag", {}, {}, TGAgentTestOneGroup({TGAgentTestCriterion("tag.tagString", {TGAgentTestText("%red%")}, kTGAgentLike)}), false,
		 "SELECT DISTINCT resource.* FROM resource, tag WHERE (1) AND (tag.uri=resource.uri AND ( ( tag.tagString LIKE '%red%' ESCAPE '\\' ) ) ) ORDER BY label  COLLATE NOCASE LIMIT 500 OFFSET 0;", 0},
		{"asset", {}, TGAgentTestOneGroup({TGAgentTestCriterion("assets.asset_name", {TGAgentTestText("%arm%")}, kTGAgentLike)}), {}, true,
		 "SELECT DISTINCT resource.* FROM resource, assets WHERE (1) AND (assets.uri=resource.uri AND ( ( assets.asset_name LIKE '%arm%' ESCAPE '\\' ) ) ) COLLATE NOCASE LIMIT 500 OFFSET 0;", 0},
		{"no terms", {}, {}, {}, false,
		 "SELECT DISTINCT resource.* FROM resource WHERE (1)  ORDER BY label  COLLATE NOCASE LIMIT 500 OFFSET 0;", 0},
		{"terms", terms({"tree", "O'Neil"}), {}, {}, false,
		 "SELECT DISTINCT resource.* FROM resource WHERE (label LIKE '%tree%' ESCAPE '\\' OR label LIKE '%O''Neil%' ESCAPE '\\')  ORDER BY label  COLLATE NOCASE LIMIT 500 OFFSET 0;", 0},
		{"two groups", {}, twoGroups, {}, false,
		 "SELECT DISTINCT resource.* FROM resource WHERE (1) AND ( ( label LIKE 'a%' ESCAPE '\\' OR label LIKE 'b%' ESCAPE '\\' )  AND  ( isDir = 1 ) )  ORDER BY label  COLLATE NOCASE LIMIT 500 OFFSET 0;", 0,
		 "SELECT DISTINCT resource.* FROM resource WHERE (1) AND ( ( label LIKE ? ESCAPE '\\' OR label LIKE ? ESCAPE '\\' )  AND  ( isDir = ? ) )  ORDER BY label  COLLATE NOCASE LIMIT 500 OFFSET 0;"},
		{"group without values", {}, TGAgentTestOneGroup({empty}), {}, false, "", SQLITE_ERROR},
	};
	for (const Case& c : cases) {
		ClearTrace();
		BArray<TGSQLiteDatabaseAgent::SearchResult> results;
		results.Add(TGSQLiteDatabaseAgent::SearchResult());
		int result;
		if (c.assets) {
			KovoSQLiteDatabaseAgent agent(&fConnection);
			ClearTrace();
			result = agent.SearchAssets(c.terms, c.criteria, results, 500, 0);
		} else {
			TGSQLiteDatabaseAgent agent(&fConnection);
			result = agent.Search(c.terms, c.criteria.Count() ? &c.criteria : nullptr,
			                      c.tags.Count() ? &c.tags : nullptr, results, 500, 0);
		}
		EXPECT_EQ(result, c.result) << c.name;
		EXPECT_EQ(results.Count(), 1) << c.name;
		if (c.statement.empty()) {
			EXPECT_TRUE(fPrepared.empty()) << c.name;
			continue;
		}
		ASSERT_EQ(fPrepared.size(), 1u) << c.name;
		EXPECT_EQ(fPrepared[0], c.prepared ? std::string(c.prepared)
		                                   : LibraryDatabaseTemplateToPrepared(c.statement))
			<< c.name;
		// SQLite writes the bound values back in quotes: the design's statement, byte for byte.
		EXPECT_EQ(fExpanded[0], c.statement) << c.name;
	}
}

TEST_F(TGSQLiteDatabaseAgentTest, RowStatementsAreTheDesignsWithBoundValues)
{
	TGSQLiteDatabaseAgent agent(&fConnection);
	ClearTrace();
	ASSERT_EQ(agent.InsertResource(FileRow("O'Neil.kovo", "file:///lib/O'Neil.kovo")), 0);
	ASSERT_EQ(agent.UpdateResource(Pair("uri", TGAgentTestText("file:///lib/O'Neil.kovo")),
	                               FileRow("O'Neil.kovo", "file:///lib/O'Neil.kovo")),
	          0);
	ASSERT_EQ(agent.DeleteResource(Pair("uri", TGAgentTestText("file:///lib/none"))), 0);
	ASSERT_EQ(agent.DeleteDirectory("/lib/O'Neil"), 0);
	ASSERT_EQ(agent.Commit(), 0);
	const std::vector<std::string> expected = {
		"BEGIN;",
		"INSERT INTO resource (label, uri, thumbnail, dateAdded, dateValidated) VALUES ('O''Neil.kovo', 'file:///lib/O''Neil.kovo', '', DATETIME(), DATETIME());",
		"UPDATE resource SET label = 'O''Neil.kovo', uri = 'file:///lib/O''Neil.kovo', thumbnail = '', dateValidated=DATETIME() WHERE uri = 'file:///lib/O''Neil.kovo';",
		"DELETE FROM resource WHERE uri = 'file:///lib/none';",
		"DELETE FROM directory WHERE path = '/lib/O''Neil';",
		"COMMIT;",
	};
	ASSERT_EQ(fExpanded.size(), expected.size());
	for (size_t i = 0; i < expected.size(); ++i) {
		EXPECT_EQ(fExpanded[i], expected[i]);
		EXPECT_EQ(fPrepared[i], LibraryDatabaseTemplateToPrepared(expected[i]));
	}

	ClearTrace();
	bool exists = false;
	EXPECT_EQ(agent.ResourceExists(Pair("uri", TGAgentTestText("file:///lib/O'Neil.kovo")), exists), 0);
	EXPECT_TRUE(exists);
	EXPECT_EQ(agent.SetDirectoryPhaseDate(0, "/lib/O'Neil", 1000), 0);
	ASSERT_EQ(fExpanded.size(), 3u);
	EXPECT_EQ(fExpanded[0], "SELECT * FROM resource WHERE (uri='file:///lib/O''Neil.kovo')");
	EXPECT_EQ(fExpanded[1], "SELECT * FROM directory WHERE (path='/lib/O''Neil')");
	// The insert's validation time is the clock's: compare up to it.
	EXPECT_EQ(fPrepared[2], "INSERT INTO directory (path, dateModified_Phase1, dateValidated) VALUES(?, ?, ?);");
	EXPECT_EQ(fExpanded[2].rfind("INSERT INTO directory (path, dateModified_Phase1, dateValidated) VALUES('/lib/O''Neil', 1000, ", 0), 0u);
	ClearTrace();
	EXPECT_EQ(agent.SetDirectoryPhaseDate(1, "/lib/O'Neil", 2000), 0);
	ASSERT_EQ(fPrepared.size(), 2u);
	EXPECT_EQ(fPrepared[1], "UPDATE directory SET dateModified_Phase2=?, dateValidated=? WHERE path=?;");
}

TEST_F(TGSQLiteDatabaseAgentTest, QueueCommitsInBatchesOfAHundred)
{
	TGSQLiteDatabaseAgent agent(&fConnection);
	for (int i = 1; i <= 250; ++i) {
		std::string name = "item" + std::to_string(i);
		ASSERT_EQ(agent.InsertResource(FileRow(name, "file:///lib/" + name)), 0);
		int64_t rows = QueryInteger("SELECT count(*) FROM resource");
		EXPECT_EQ(rows, i >= 200 ? 200 : i >= 100 ? 100 : 0) << i;
		EXPECT_EQ(fConnection.pending.Count(), i % 100) << i;
		// The batch's commit ends this thread's hold on the queue.
		EXPECT_EQ(fConnection.queueOwner.load() == std::this_thread::get_id(), i % 100 != 0) << i;
	}
	EXPECT_EQ(agent.Commit(), 0);
	EXPECT_EQ(QueryInteger("SELECT count(*) FROM resource"), 250);
	EXPECT_EQ(fConnection.pending.Count(), 0);
	EXPECT_EQ(fConnection.queueOwner.load(), std::thread::id());
	EXPECT_TRUE(fConnection.queueLock.try_lock());
	fConnection.queueLock.unlock();
}

TEST_F(TGSQLiteDatabaseAgentTest, AFailingBatchKeepsTheOtherRowsAndEndsItsTransaction)
{
	TGSQLiteDatabaseAgent agent(&fConnection);
	ASSERT_EQ(agent.InsertResource(FileRow("a", "file:///lib/a")), 0);
	// The same uri in another case: the unique key refuses it.
	ASSERT_EQ(agent.InsertResource(FileRow("A", "file:///lib/A")), 0);
	ASSERT_EQ(agent.InsertResource(FileRow("b", "file:///lib/b")), 0);
	EXPECT_EQ(agent.Commit(), SQLITE_CONSTRAINT);
	EXPECT_EQ(QueryInteger("SELECT count(*) FROM resource"), 2);
	EXPECT_EQ(fConnection.pending.Count(), 0);
	EXPECT_NE(sqlite3_get_autocommit(fConnection.db), 0);
	EXPECT_EQ(fConnection.queueOwner.load(), std::thread::id());
	// The next batch begins cleanly.
	ASSERT_EQ(agent.InsertResource(FileRow("c", "file:///lib/c")), 0);
	EXPECT_EQ(agent.Commit(), 0);
	EXPECT_EQ(QueryInteger("SELECT count(*) FROM resource"), 3);
	EXPECT_EQ(QueryTexts("SELECT label FROM resource ORDER BY label"),
	          (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(TGSQLiteDatabaseAgentTest, InsertWithoutPairsQueuesNothing)
{
	TGSQLiteDatabaseAgent agent(&fConnection);
	EXPECT_EQ(agent.InsertResource(BArray<TGSQLiteDatabaseAgent::FieldValuePair>()), -2);
	EXPECT_EQ(agent.UpdateResource(Pair("uri", TGAgentTestText("x")),
	                               BArray<TGSQLiteDatabaseAgent::FieldValuePair>()),
	          -2);
	EXPECT_EQ(fConnection.pending.Count(), 0);
	EXPECT_EQ(fConnection.queueOwner.load(), std::thread::id());
}

TEST_F(TGSQLiteDatabaseAgentTest, ValuesAreStoredAndMatchedAsWritten)
{
	TGSQLiteDatabaseAgent agent(&fConnection);
	ASSERT_EQ(agent.InsertResource(FileRow("O'Neil.kovo", "file:///lib/O'Neil.kovo")), 0);
	ASSERT_EQ(agent.InsertResource(FileRow("Tree.kovo", "file:///lib/Tree.kovo")), 0);
	ASSERT_EQ(agent.Commit(), 0);

	auto search = [&](const char* pattern, int expectResult = 0) {
		BArray<TGSQLiteDatabaseAgent::SearchResult> results;
		TGAgentTestGroups groups = TGAgentTestOneGroup({TGAgentTestCriterion("label", {TGAgentTestText(pattern)}, kTGAgentLike)});
		EXPECT_EQ(agent.Search(BArray<BString>(), &groups, nullptr, results, 500, 0), expectResult)
			<< pattern;
		std::vector<std::string> labels;
		for (int32_t i = 0; i < results.Count(); ++i)
			labels.emplace_back(results[i].label.String());
		return labels;
	};
	EXPECT_EQ(search("%Neil%"), std::vector<std::string>{"O'Neil.kovo"});
	EXPECT_EQ(search("%O'N%"), std::vector<std::string>{"O'Neil.kovo"});
	EXPECT_TRUE(search("%x'); DROP TABLE resource;--%").empty());
	EXPECT_TRUE(search("%' OR '1'='1%").empty());
	EXPECT_EQ(QueryInteger("SELECT count(*) FROM resource"), 2);
	// A user's "%" and "_" stay wildcards.
	EXPECT_EQ(search("%T_ee%"), std::vector<std::string>{"Tree.kovo"});
	// A value holding a NUL byte is refused, not cut short.
	BArray<TGSQLiteDatabaseAgent::SearchResult> results;
	TGAgentTestGroups nul = TGAgentTestOneGroup({TGAgentTestCriterion("label", {}, kTGAgentLike)});
	TGSQLiteDatabaseValue cut;
	cut.type = TGSQLiteDatabaseValue::kValueText;
	cut.text.Assign("%Tree\0x%", 8);
	nul[0][0].values.Add(cut);
	EXPECT_EQ(agent.Search(BArray<BString>(), &nul, nullptr, results, 500, 0), SQLITE_MISUSE);
	EXPECT_EQ(results.Count(), 0);
	BArray<TGSQLiteDatabaseAgent::FieldValuePair> row = FileRow("n", "file:///lib/n");
	row[0].value = cut;
	ASSERT_EQ(agent.InsertResource(row), 0);
	EXPECT_EQ(agent.Commit(), SQLITE_MISUSE);
	EXPECT_EQ(QueryInteger("SELECT count(*) FROM resource"), 2);
}

TEST_F(TGSQLiteDatabaseAgentTest, UrisDifferingOnlyInCaseShareOneRow)
{
	TGSQLiteDatabaseAgent agent(&fConnection);
	ASSERT_EQ(agent.InsertResource(FileRow("Tree.kovo", "file:///lib/Tree.kovo")), 0);
	ASSERT_EQ(agent.Commit(), 0);
	bool exists = false;
	EXPECT_EQ(agent.ResourceExists(Pair("uri", TGAgentTestText("file:///LIB/tree.KOVO")), exists), 0);
	EXPECT_TRUE(exists);
	ASSERT_EQ(agent.InsertResource(FileRow("tree.kovo", "file:///lib/tree.kovo")), 0);
	EXPECT_EQ(agent.Commit(), SQLITE_CONSTRAINT);
	EXPECT_EQ(QueryInteger("SELECT count(*) FROM resource"), 1);
}

TEST_F(TGSQLiteDatabaseAgentTest, PagesComeSortedByLabelWithoutRegardToCase)
{
	TGSQLiteDatabaseAgent agent(&fConnection);
	for (int i = 0; i < 1200; ++i) {
		char label[32];
		// Mixed case, inserted out of order.
		int n = (i * 7919) % 1200;
		std::snprintf(label, sizeof label, n % 2 ? "ITEM%04d" : "item%04d", n);
		ASSERT_EQ(agent.InsertResource(FileRow(label, std::string("file:///lib/") + label)), 0);
	}
	ASSERT_EQ(agent.Commit(), 0);
	std::vector<int32_t> pages;
	std::vector<std::string> labels;
	for (int32_t offset = 0;;) {
		BArray<TGSQLiteDatabaseAgent::SearchResult> results;
		ASSERT_EQ(agent.Search(BArray<BString>(), nullptr, nullptr, results, 500, offset), 0);
		pages.push_back(results.Count());
		for (int32_t i = 0; i < results.Count(); ++i)
			labels.emplace_back(results[i].label.String());
		offset += results.Count();
		if (results.Count() < 500)
			break;
	}
	EXPECT_EQ(pages, (std::vector<int32_t>{500, 500, 200}));
	ASSERT_EQ(labels.size(), 1200u);
	for (size_t i = 0; i < labels.size(); ++i) {
		char expected[32];
		std::snprintf(expected, sizeof expected, i % 2 ? "ITEM%04zu" : "item%04zu", i);
		ASSERT_EQ(labels[i], expected) << i;
	}
}

TEST_F(TGSQLiteDatabaseAgentTest, NullColumnsReadAsEmptyAndUnknownColumnsAreIgnored)
{
	TGSQLiteDatabaseAgent agent(&fConnection);
	BArray<TGSQLiteDatabaseAgent::FieldValuePair> pairs;
	pairs.Add(Pair("label", TGAgentTestText("bare")));
	pairs.Add(Pair("uri", TGAgentTestText("file:///lib/bare")));
	pairs.Add(Pair("framerate", TGAgentTestText("24")));
	ASSERT_EQ(agent.InsertResource(pairs), 0);
	ASSERT_EQ(agent.Commit(), 0);
	EXPECT_EQ(QueryInteger("SELECT count(*) FROM resource WHERE description IS NULL"), 1);
	BArray<TGSQLiteDatabaseAgent::SearchResult> results;
	ASSERT_EQ(agent.Search(BArray<BString>(), nullptr, nullptr, results, 500, 0), 0);
	ASSERT_EQ(results.Count(), 1);
	EXPECT_EQ(results[0].uri, "file:///lib/bare");
	EXPECT_EQ(results[0].label, "bare");
	EXPECT_EQ(results[0].description, "");
	EXPECT_EQ(results[0].price, "");
}

TEST_F(TGSQLiteDatabaseAgentTest, FolderRowsReadWriteAndDelete)
{
	TGSQLiteDatabaseAgent agent(&fConnection);
	EXPECT_EQ(agent.GetDirectoryPhaseDate(0, "/lib/art"), 0);
	EXPECT_EQ(agent.GetDirectoryDateValidated("/lib/art"), 0);
	EXPECT_EQ(agent.SetDirectoryPhaseDate(2, "/lib/art", 5), -1);
	EXPECT_EQ(QueryInteger("SELECT count(*) FROM directory"), 0);
	EXPECT_EQ(agent.SetDirectoryPhaseDate(0, "/lib/art", 1000), 0);
	EXPECT_EQ(agent.GetDirectoryPhaseDate(0, "/lib/art"), 1000);
	EXPECT_EQ(agent.GetDirectoryPhaseDate(1, "/lib/art"), 0);
	EXPECT_EQ(agent.GetDirectoryPhaseDate(7, "/lib/art"), 0);
	EXPECT_GT(agent.GetDirectoryDateValidated("/lib/art"), 0);
	EXPECT_EQ(agent.SetDirectoryPhaseDate(1, "/LIB/Art", 2000), 0);
	EXPECT_EQ(agent.GetDirectoryPhaseDate(1, "/lib/art"), 2000);
	EXPECT_EQ(agent.GetDirectoryPhaseDate(0, "/lib/art"), 1000);
	EXPECT_EQ(QueryInteger("SELECT count(*) FROM directory"), 1);
	EXPECT_EQ(agent.MarkDirectoryValidated("/lib/new"), 0);
	EXPECT_EQ(QueryInteger("SELECT count(*) FROM directory WHERE dateModified_Phase1 IS NULL"), 1);
	bool exists = false;
	EXPECT_EQ(agent.DirectoryExists("/lib/new", exists), 0);
	EXPECT_TRUE(exists);
	EXPECT_EQ(agent.DeleteDirectory("/lib/art"), 0);
	EXPECT_EQ(agent.Commit(), 0);
	EXPECT_EQ(agent.DirectoryExists("/lib/art", exists), 0);
	EXPECT_FALSE(exists);
	EXPECT_EQ(agent.GetDirectoryPhaseDate(0, "/lib/art"), 0);
}

TEST_F(TGSQLiteDatabaseAgentTest, ACommitWaitsForTheThreadThatHoldsTheQueue)
{
	TGSQLiteDatabaseAgent agent(&fConnection);
	std::atomic<int> stage{0};
	std::atomic<bool> otherDone{false};
	std::thread owner([&] {
		TGSQLiteDatabaseAgent mine(&fConnection);
		ASSERT_EQ(mine.InsertResource(FileRow("one", "file:///lib/one")), 0);
		stage = 1;
		while (stage != 2)
			std::this_thread::yield();
		ASSERT_EQ(mine.InsertResource(FileRow("two", "file:///lib/two")), 0);
		EXPECT_EQ(mine.Commit(), 0);
	});
	while (stage != 1)
		std::this_thread::yield();
	EXPECT_FALSE(fConnection.queueLock.try_lock());
	std::thread other([&] {
		EXPECT_EQ(agent.Commit(), 0);
		otherDone = true;
	});
	// However long this takes, the other commit cannot finish while the owner holds the queue.
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_FALSE(otherDone.load());
	EXPECT_EQ(fConnection.pending.Count(), 1);
	stage = 2;
	owner.join();
	other.join();
	EXPECT_EQ(QueryInteger("SELECT count(*) FROM resource"), 2);
}

TEST_F(TGSQLiteDatabaseAgentTest, WithoutADatabaseEveryOperationAnswersMinusOne)
{
	TGSQLiteDatabaseConnection unopened;
	// A folder that does not exist cannot hold the file.
	EXPECT_NE(unopened.Open(fFolder.Join("missing/LibraryIndex_1.db").c_str()), 0);
	EXPECT_EQ(unopened.db, nullptr);
	// Nor is a file that is not a database taken for one.
	std::string notADatabase = fFolder.Join("text.db");
	if (FILE* file = std::fopen(notADatabase.c_str(), "w")) {
		std::fputs("this is not a database file, only text long enough to be read as a header", file);
		std::fclose(file);
	}
	EXPECT_EQ(unopened.Open(notADatabase.c_str()), SQLITE_NOTADB);
	EXPECT_EQ(unopened.db, nullptr);
	for (TGSQLiteDatabaseConnection* connection : {&unopened, static_cast<TGSQLiteDatabaseConnection*>(nullptr)}) {
		KovoSQLiteDatabaseAgent agent(connection);
		bool exists = true;
		EXPECT_EQ(agent.TableExists("resource", exists), -1);
		EXPECT_FALSE(exists);
		EXPECT_EQ(agent.InsertResource(FileRow("a", "file:///a")), -1);
		EXPECT_EQ(agent.Commit(), -1);
		BArray<TGSQLiteDatabaseAgent::SearchResult> results;
		EXPECT_EQ(agent.Search(BArray<BString>(), nullptr, nullptr, results, 500, 0), -1);
		EXPECT_EQ(agent.SearchAssets(BArray<BString>(), TGAgentTestGroups(), results, 500, 0), -1);
		EXPECT_EQ(agent.SetDirectoryPhaseDate(0, "/x", 1), -1);
		EXPECT_EQ(agent.GetDirectoryPhaseDate(0, "/x"), 0);
		EXPECT_EQ(agent.DeleteDirectory("/x"), -1);
	}
	EXPECT_EQ(unopened.pending.Count(), 0);
}

TEST_F(TGSQLiteDatabaseAgentTest, OneCallRunsOneStatement)
{
	TGSQLiteDatabaseStatement two("SELECT 1; DROP TABLE resource;");
	EXPECT_EQ(fConnection.Execute(two, nullptr, nullptr, nullptr), SQLITE_MISUSE);
	EXPECT_EQ(QueryInteger("SELECT count(*) FROM sqlite_master WHERE name='resource'"), 1);
	BString error;
	EXPECT_EQ(fConnection.Execute(TGSQLiteDatabaseStatement("SELECT * FROM nowhere;"), nullptr,
	                              nullptr, &error),
	          SQLITE_ERROR);
	EXPECT_NE(error.FindText("nowhere"), -1);
	// A row callback that answers non-zero aborts the statement.
	EXPECT_EQ(fConnection.Execute(TGSQLiteDatabaseStatement("SELECT 1;"),
	                              TGSQLiteDatabaseAgent::CountRows, nullptr, nullptr),
	          SQLITE_ABORT);
}
