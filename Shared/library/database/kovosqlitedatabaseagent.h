#pragma once

#include "library/database/tgsqlitedatabaseagent.h"

// The content library's agent: the first one of the process opens the index file in the user
// preferences folder; every construction makes the library's missing tables.
class KovoSQLiteDatabaseAgent : public TGSQLiteDatabaseAgent {
public:
	// The file name's parts: "%s_%d.db" of these.
	static constexpr const char* kIndexName = "LibraryIndex";
	static constexpr int kSchemaVersion = 1;

	// On the process's connection, made on first use.
	KovoSQLiteDatabaseAgent();
	// On a connection of the caller's, which gets the library's tables.
	explicit KovoSQLiteDatabaseAgent(TGSQLiteDatabaseConnection* connection);

	void CreateResourceTable() override;
	int SearchAssets(const BArray<BString>& terms,
	                 const BArray<TGSQLiteDatabaseCriterionGroup>& criteria,
	                 BArray<SearchResult>& results, int32_t limit, int32_t offset);

	// Queues the deletion of every row of the folder and of what lies inside it: its resources
	// (by their "file://" uri), the assets they list, and the folder records. Answers as
	// Commit's queueing does; -1 without a database.
	int DeleteFolderRows(const char* folder);

	// The folder that holds the index file; the application's user preferences folder unless
	// set (tests set a temporary one before the first agent is made).
	using PrefsFolderFunction = BString (*)();
	static void SetPrefsFolderFunction(PrefsFolderFunction function);
	// The index file's path in the preferences folder.
	static BString IndexPath();
	// The process's connection, null when it is not made yet or its file could not be opened.
	static TGSQLiteDatabaseConnection* ProcessConnection();

private:
	void _CreateTables();
};
