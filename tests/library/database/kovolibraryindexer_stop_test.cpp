#include <gtest/gtest.h>

#include <string>

#include <sqlite3.h>

#include "library/database/library_indexer_queue_support.h"

// Stopping is for good, so this program stops once, in a process of its own.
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
