#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "library/database/library_indexer_queue_support.h"
#include "support/skip_missing.h"

namespace {

LibraryTestFolder& KovoQueueTestPrefs()
{
	static LibraryTestFolder prefs;
	return prefs;
}

class KovoLibraryIndexerQueueTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		LibraryIndexerUsePrivateIndex(KovoQueueTestPrefs());
		ASSERT_NE(KovoSQLiteDatabaseAgent().connection, nullptr);
		KovoLibraryIndexerThread::SetWalkHook(&LibraryIndexerWalkLog::Hook, &fLog);
	}
	void TearDown() override
	{
		EXPECT_TRUE(KovoLibraryIndexerThreadFactory::WaitUntilIdle(std::chrono::seconds(120)));
		KovoLibraryIndexerThread::SetWalkHook(nullptr, nullptr);
	}

	static int64_t Count(const std::string& sql)
	{
		sqlite3* db = KovoSQLiteDatabaseAgent::ProcessConnection()->db;
		sqlite3_stmt* statement = nullptr;
		EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
		int64_t value = -1;
		if (sqlite3_step(statement) == SQLITE_ROW)
			value = sqlite3_column_int64(statement, 0);
		sqlite3_finalize(statement);
		return value;
	}

	LibraryTestFolder fContent;
	LibraryIndexerWalkLog fLog;
};

} // namespace

TEST_F(KovoLibraryIndexerQueueTest, RequestsQueuedDuringALongWalkAddOneWalkPerFolderAndPass)
{
	std::string slow = fContent.Join("Slow");
	LibraryIndexerWriteFile(slow + "/s.kovo");
	std::vector<std::string> folders;
	for (int i = 0; i < 5; ++i) {
		folders.push_back(fContent.Join("F" + std::to_string(i)));
		LibraryIndexerWriteFile(folders.back() + "/item.kovo");
	}
	fLog.holdFolder = slow;
	KovoLibraryIndexerThreadFactory factory;
	TGSQLiteDatabaseUpdateThread* worker = factory.CreateThreadForFolder(BPath(slow.c_str()));
	ASSERT_NE(worker, nullptr);
	ASSERT_TRUE(fLog.WaitUntilHolding());

	BStringList list;
	for (const std::string& folder : folders)
		list.Add(BString(folder.c_str()));
	for (int i = 0; i < 50; ++i) {
		TGSQLiteDatabaseUpdateThread* answer =
			i % 2 == 0 ? factory.CreateThreadForFolders(list, 0)
			           : factory.CreateThreadForFolder(BPath(folders[size_t(i % 5)].c_str()));
		EXPECT_EQ(answer, worker) << "request " << i;
	}
	EXPECT_EQ(KovoLibraryIndexerThreadFactory::WaitingCount(), 1);
	fLog.Release();
	ASSERT_TRUE(KovoLibraryIndexerThreadFactory::WaitUntilIdle(std::chrono::seconds(120)));

	std::vector<LibraryIndexerWalkLog::Walk> walks = fLog.Walks();
	std::set<uint32_t> threads;
	for (const auto& walk : walks)
		threads.insert(walk.thread);
	EXPECT_EQ(threads.size(), 1u) << "one worker serves every request";
	EXPECT_NE(*threads.begin(), BThread::CurrentThreadId());
	for (const std::string& folder : folders)
		for (int32_t phase : {0, 1}) {
			size_t count = 0;
			for (const auto& walk : walks)
				count += walk.folder == folder && walk.phase == phase;
			EXPECT_EQ(count, 1u) << folder << " phase " << phase;
		}
	EXPECT_EQ(walks.size(), 12u);
	EXPECT_EQ(Count("SELECT COUNT(*) FROM resource WHERE uri LIKE 'file://" + fContent.Path() +
	                "/F%/item.kovo'"),
	          5);
	// Both passes marked each folder validated.
	EXPECT_EQ(Count("SELECT COUNT(*) FROM directory WHERE dateValidated > 0 AND path LIKE '" +
	                fContent.Path() + "/%'"),
	          6);
}

TEST_F(KovoLibraryIndexerQueueTest, TheFolderValidatedEarlierIsWalkedFirstInPhaseOne)
{
	std::string a = fContent.Join("A");
	std::string b = fContent.Join("B");
	std::string c = fContent.Join("C");
	for (const std::string& folder : {a, b, c})
		LibraryIndexerWriteFile(folder + "/x.kovo");
	sqlite3* db = KovoSQLiteDatabaseAgent::ProcessConnection()->db;
	// B was validated long ago, A later; C never.
	for (const auto& [path, date] : {std::pair{a, 2000}, std::pair{b, 1000}}) {
		std::string sql = "INSERT INTO directory (path, dateValidated) VALUES ('" + path + "', " +
		                  std::to_string(date) + ")";
		ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
	}
	BStringList list;
	for (const std::string& folder : {a, b, c})
		list.Add(BString(folder.c_str()));
	BStringList sorted = list;
	KovoLibraryIndexerThread::SortByValidation(sorted);
	ASSERT_EQ(sorted.Count(), 3);
	EXPECT_EQ(std::string(sorted.ItemAt(0)), c);
	EXPECT_EQ(std::string(sorted.ItemAt(1)), b);
	EXPECT_EQ(std::string(sorted.ItemAt(2)), a);

	KovoLibraryIndexerThreadFactory factory;
	ASSERT_NE(factory.CreateThreadForFolders(list, 1), nullptr);
	ASSERT_TRUE(KovoLibraryIndexerThreadFactory::WaitUntilIdle(std::chrono::seconds(120)));
	std::vector<std::string> order;
	for (const auto& walk : fLog.Walks()) {
		EXPECT_EQ(walk.phase, 1);
		order.push_back(walk.folder);
	}
	EXPECT_EQ(order, (std::vector<std::string>{c, b, a}));

	// Never validated: byte order of the paths; afterwards both carry the second pass's time.
	std::string upper = fContent.Join("Z");
	std::string lower = fContent.Join("a");
	LibraryIndexerWriteFile(upper + "/z.kovo");
	LibraryIndexerWriteFile(lower + "/a.kovo");
	BStringList fresh;
	fresh.Add(BString(lower.c_str()));
	fresh.Add(BString(upper.c_str()));
	KovoLibraryIndexerThread::SortByValidation(fresh);
	EXPECT_EQ(std::string(fresh.ItemAt(0)), upper);
	EXPECT_EQ(std::string(fresh.ItemAt(1)), lower);
}

TEST_F(KovoLibraryIndexerQueueTest, ARequestForANewFolderRunsBothPassesAndAnotherReaderSeesTheRows)
{
	std::string root = fContent.Join("Lib");
	for (const char* name : {"Trees/Oak.kovo", "Trees/Oak.png", "Trees/Bird.wav", "Trees/notes.txt",
	                         "Trees/_LibraryData/x.kovo", "Leaf.png"})
		LibraryIndexerWriteFile(root + "/" + name);
	KovoLibraryIndexerThreadFactory factory;
	ASSERT_NE(factory.CreateThreadForFolder(BPath(root.c_str())), nullptr);
	ASSERT_TRUE(KovoLibraryIndexerThreadFactory::WaitUntilIdle(std::chrono::seconds(120)));
	std::vector<LibraryIndexerWalkLog::Walk> walks = fLog.Walks();
	ASSERT_EQ(walks.size(), 2u);
	EXPECT_EQ(walks[0].phase, 0);
	EXPECT_EQ(walks[1].phase, 1);

	// Python's own sqlite3 module reads the file the index wrote.
	std::string script =
		"import sqlite3, sys\n"
		"db = sqlite3.connect(sys.argv[1])\n"
		"root = sys.argv[2]\n"
		"r = db.execute(\"SELECT label, isDir FROM resource WHERE uri LIKE ? ORDER BY label\", "
		"('file://' + root + '/%',)).fetchall()\n"
		"d = db.execute(\"SELECT COUNT(*) FROM directory WHERE path = ? OR path LIKE ?\", "
		"(root, root + '/%')).fetchone()[0]\n"
		"print(';'.join('%s:%s' % (l, i) for l, i in r) + '|' + str(d))\n";
	std::string scriptPath = fContent.Join("check.py");
	std::ofstream(scriptPath) << script;
	std::string command = "python3 '" + scriptPath + "' '" +
	                      KovoSQLiteDatabaseAgent::IndexPath().String() + "' '" + root + "' 2>&1";
	FILE* pipe = ::popen(command.c_str(), "r");
	ASSERT_NE(pipe, nullptr);
	std::string output;
	char buffer[512];
	while (size_t n = std::fread(buffer, 1, sizeof(buffer), pipe))
		output.append(buffer, n);
	int status = ::pclose(pipe);
	if (status != 0 && output.find("No module named") != std::string::npos)
		KOVO_SKIP_MISSING() << output;
	ASSERT_EQ(status, 0) << output;
	// Items: Bird.wav, Leaf.png, Oak.kovo, Trees; folders: Lib, Trees, _LibraryData.
	EXPECT_EQ(output, "Bird.wav:None;Leaf.png:None;Oak.kovo:None;Trees:1|3\n");
}
