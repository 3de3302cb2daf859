#include <gtest/gtest.h>

#include <string>

#include <sqlite3.h>

#include "library/database/library_indexer_queue_support.h"

// Stopping lasts until a resume, so this program stops in a process of its own.
TEST(KovoLibraryIndexerStop, AfterStopAllTheFactoryAnswersNullAndTheWalkEndsAtItsNextEntry)
{
	static LibraryTestFolder prefs;
	LibraryIndexerUsePrivateIndex(prefs);
	LibraryTestFolder content;
	std::string big = content.Join("Big");
	std::string later = content.Join("Later");
	for (int i = 0; i < 20; ++i)
		LibraryIndexerWriteFile(big + "/Sub" + std::to_string(i) + "/item.kovo");
	LibraryIndexerWriteFile(later + "/l.kovo");

	LibraryIndexerWalkLog log;
	log.holdFolder = big;
	KovoLibraryIndexerThread::SetWalkHook(&LibraryIndexerWalkLog::Hook, &log);
	KovoLibraryIndexerThreadFactory factory;
	ASSERT_NE(factory.CreateThreadForFolder(BPath(big.c_str())), nullptr);
	ASSERT_TRUE(log.WaitUntilHolding());
	ASSERT_NE(factory.CreateThreadForFolder(BPath(later.c_str())), nullptr);
	EXPECT_EQ(KovoLibraryIndexerThreadFactory::WaitingCount(), 1);

	KovoLibraryIndexerThreadFactory::StopAll();
	EXPECT_EQ(KovoLibraryIndexerThreadFactory::WaitingCount(), 0) << "the queue is emptied";
	EXPECT_EQ(factory.CreateThreadForFolder(BPath(later.c_str())), nullptr);
	BStringList list;
	list.Add(BString(later.c_str()));
	EXPECT_EQ(factory.CreateThreadForFolders(list, 0), nullptr);
	EXPECT_EQ(factory.NewThreadForFolder(BPath(later.c_str()), 0), nullptr);

	log.Release();
	// A bound against a hang, not a speed limit.
	EXPECT_TRUE(KovoLibraryIndexerThreadFactory::Shutdown(std::chrono::seconds(120)));
	KovoLibraryIndexerThread::SetWalkHook(nullptr, nullptr);

	sqlite3* db = KovoSQLiteDatabaseAgent::ProcessConnection()->db;
	sqlite3_stmt* statement = nullptr;
	ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM resource", -1, &statement, nullptr),
	          SQLITE_OK);
	ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
	EXPECT_EQ(sqlite3_column_int(statement, 0), 0) << "the held walk stopped at its first entry";
	sqlite3_finalize(statement);
	for (const auto& walk : log.Walks())
		EXPECT_NE(walk.folder, later) << "the emptied queue walked nothing more";
	// Shutting down again finds no worker.
	EXPECT_TRUE(KovoLibraryIndexerThreadFactory::Shutdown(std::chrono::milliseconds(0)));
}

namespace {

int LibraryIndexerStopRows(const std::string& folder)
{
	sqlite3* db = KovoSQLiteDatabaseAgent::ProcessConnection()->db;
	sqlite3_stmt* statement = nullptr;
	if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM resource WHERE uri LIKE ?", -1, &statement,
	                       nullptr) != SQLITE_OK)
		return -1;
	const std::string pattern = "file://" + folder + "/%";
	sqlite3_bind_text(statement, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
	const int rows = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
	sqlite3_finalize(statement);
	return rows;
}

} // namespace

// After the test above: resumed, requests are walked again, by a new worker when the one
// before ended on the stop.
TEST(KovoLibraryIndexerStop, AfterResumeRequestsAreWalkedAgain)
{
	LibraryTestFolder content;
	const std::string first = content.Join("First");
	const std::string second = content.Join("Second");
	LibraryIndexerWriteFile(first + "/a.kovo");
	LibraryIndexerWriteFile(second + "/b.kovo");
	KovoLibraryIndexerThreadFactory factory;
	ASSERT_TRUE(KovoLibraryIndexerThreadFactory::Stopped());
	KovoLibraryIndexerThreadFactory::Resume();
	ASSERT_NE(factory.CreateThreadForFolder(BPath(first.c_str())), nullptr);
	ASSERT_TRUE(KovoLibraryIndexerThreadFactory::WaitUntilIdle(std::chrono::seconds(120)));
	EXPECT_GT(LibraryIndexerStopRows(first), 0);

	// Stopped without a shutdown, the worker ends by itself; a request after the resume gets
	// a worker that walks.
	KovoLibraryIndexerThreadFactory::StopAll();
	KovoLibraryIndexerThreadFactory::Resume();
	ASSERT_NE(factory.CreateThreadForFolder(BPath(second.c_str())), nullptr);
	ASSERT_TRUE(KovoLibraryIndexerThreadFactory::WaitUntilIdle(std::chrono::seconds(120)));
	EXPECT_GT(LibraryIndexerStopRows(second), 0);
	EXPECT_TRUE(KovoLibraryIndexerThreadFactory::Shutdown(std::chrono::seconds(120)));
}
