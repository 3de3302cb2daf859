#pragma once

#include <atomic>
#include <cstdint>

#include "library/database/tgsqlitedatabaseagent.h"
#include "library/utility/bdirreftraverser.h"
#include "library/utility/bpath.h"
#include "library/utility/bstring.h"
#include "library/utility/bthread.h"

// Set once when indexing must end; never cleared. Walks stop at their next entry.
extern std::atomic<bool> gStopIndexing;

// The visitor of one folder walk: skips folders unchanged since this pass last saw them,
// records changed folders' times and hands the entries its subclass accepts to RecordEntry.
class TGSQLiteDatabaseTraverser : public BDirRefTraverser {
public:
	TGSQLiteDatabaseTraverser(TGSQLiteDatabaseAgent* agent, int32_t phase)
		: fAgent(agent), fPhase(phase)
	{
	}

	int32_t Visit(const BFSRef& ref, const char* leaf, int32_t kind) override;

	// Seconds since 1970 of the entry's last write.
	virtual int64_t ModificationTime(const BPath& path) = 0;
	virtual bool ShouldIndexFile(const BPath& path, int32_t kind);
	virtual bool ShouldIndexFolder(const char* leaf, int32_t kind);
	// name: a folder's leaf, or a file's leaf without its extension, as it stands on disk.
	virtual void RecordEntry(const BPath& path, const BString& name, bool isFolder) = 0;

	int32_t Phase() const { return fPhase; }

protected:
	TGSQLiteDatabaseAgent* fAgent;
	int32_t fPhase;
	int32_t fVisits = 0;
};

class TGSQLiteDatabaseUpdateThreadFactory;

// Walks a list of folders in one pass, one traverser per folder, committing after each.
class TGSQLiteDatabaseUpdateThread : public BThread {
public:
	static constexpr int32_t kUpdateFirstPassStarting = 0;
	static constexpr int32_t kUpdateFirstPassDone = 1;
	static constexpr int32_t kUpdateSecondPassDone = 2;

	TGSQLiteDatabaseUpdateThread(TGSQLiteDatabaseUpdateThreadFactory* factory, const BPath& folder,
	                             int32_t phase);

	virtual void WillStartFolder() {}
	// Points agent at the index connection.
	virtual void GetAgent(TGSQLiteDatabaseAgent& agent) = 0;
	// A new traverser owned by the caller, or null to skip the folder.
	virtual TGSQLiteDatabaseTraverser* NewTraverser(TGSQLiteDatabaseAgent& agent,
	                                                int32_t phase) = 0;
	virtual void ReportState(int32_t state) = 0;
	virtual void WillWalkFolder(const char* path) = 0;

	// One pass over the folder list in list order: walk, commit, mark validated.
	void WalkFolders();

	void SetPass(const BStringList& folders, int32_t phase)
	{
		fFolders = folders;
		fPhase = phase;
	}
	const BStringList& Folders() const { return fFolders; }
	int32_t Phase() const { return fPhase; }
	TGSQLiteDatabaseUpdateThreadFactory* Factory() const { return fFactory; }

protected:
	TGSQLiteDatabaseUpdateThreadFactory* fFactory;
	int32_t fPhase;
	BStringList fFolders;
};

// Makes update threads; once StopAll is called it makes none.
class TGSQLiteDatabaseUpdateThreadFactory {
public:
	virtual ~TGSQLiteDatabaseUpdateThreadFactory() = default;
	virtual TGSQLiteDatabaseUpdateThread* NewThreadForFolder(const BPath& path, int32_t phase) = 0;
	virtual TGSQLiteDatabaseUpdateThread* NewThreadForFolders(const BStringList& folders,
	                                                          int32_t phase) = 0;

	// Null once stopped.
	TGSQLiteDatabaseUpdateThread* CreateThreadForFolder(const BPath& path);
	TGSQLiteDatabaseUpdateThread* CreateThreadForFolders(const BStringList& folders, int32_t phase);

	static void StopAll() { gStopIndexing.store(true); }
	static bool Stopped() { return gStopIndexing.load(); }
};
