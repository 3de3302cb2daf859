#pragma once

#include <chrono>
#include <cstdint>

#include "library/database/tgsqlitedatabaseupdatethread.h"

// Whether a PNG at path is the preview of an item beside it: a file of the same base name that
// is a document of the program's kinds, a movie (".mov", ".avi"), a JPEG or a ".lnk" shortcut.
bool HasCompanionItem(const char* path);

// The content library's item rules: which entries are items and the row each one gets.
class KovoSQLiteDatabaseTraverser : public TGSQLiteDatabaseTraverser {
public:
	using TGSQLiteDatabaseTraverser::TGSQLiteDatabaseTraverser;

	int64_t ModificationTime(const BPath& path) override;
	bool ShouldIndexFile(const BPath& path, int32_t kind) override;
	bool ShouldIndexFolder(const char* leaf, int32_t kind) override;
	void RecordEntry(const BPath& path, const BString& name, bool isFolder) override;

	static BArray<TGSQLiteDatabaseAgent::FieldValuePair> MakeItemRow(const char* uri,
	                                                                 const char* label,
	                                                                 bool isFolder);
};

// The one worker of the process's index queue: each request runs phase 0 over its folders, then
// phase 1 over the same folders, least recently validated first.
class KovoLibraryIndexerThread : public TGSQLiteDatabaseUpdateThread {
public:
	KovoLibraryIndexerThread(TGSQLiteDatabaseUpdateThreadFactory* factory, const BPath& folder,
	                         int32_t phase);

	bool Run() override;
	void GetAgent(TGSQLiteDatabaseAgent& agent) override;
	TGSQLiteDatabaseTraverser* NewTraverser(TGSQLiteDatabaseAgent& agent, int32_t phase) override;
	void ReportState(int32_t) override {}
	void WillWalkFolder(const char* path) override;

	// Called on the worker before each folder walk (tests count and hold walks with it).
	using WalkHook = void (*)(const char* folder, int32_t phase, void* context);
	static void SetWalkHook(WalkHook hook, void* context);

	// Sorts by each folder's "dateValidated" (read once each; 0 when unknown), oldest first,
	// then by the paths' bytes.
	static void SortByValidation(BStringList& folders);
};

// Queues requests for the process's one indexer worker, started with the first request.
// The answers are that worker (owned by the queue: not to be started or deleted), or null once
// indexing has stopped. A folder already waiting in the queue is not queued again.
class KovoLibraryIndexerThreadFactory : public TGSQLiteDatabaseUpdateThreadFactory {
public:
	TGSQLiteDatabaseUpdateThread* NewThreadForFolder(const BPath& path, int32_t phase) override;
	TGSQLiteDatabaseUpdateThread* NewThreadForFolders(const BStringList& folders,
	                                                  int32_t phase) override;

	// Sets the stop flag and empties the queue; the running walk ends at its next entry.
	static void StopAll();
	// Clears the stop flag: requests are taken again (by a new worker when the old one ended).
	static void Resume();
	// Waits at most bound for the queue to be empty and the worker idle.
	[[nodiscard]] static bool WaitUntilIdle(std::chrono::milliseconds bound);
	// Stops indexing, empties the queue and joins the worker within bound; true when no worker
	// is left running.
	[[nodiscard]] static bool Shutdown(std::chrono::milliseconds bound);
	// Requests waiting in the queue (not the one being walked).
	static int32_t WaitingCount();
};
