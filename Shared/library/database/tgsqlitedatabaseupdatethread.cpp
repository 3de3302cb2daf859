#include "library/database/tgsqlitedatabaseupdatethread.h"

#include "library/utility/bfolderiterator.h"

std::atomic<bool> gStopIndexing{false};

int32_t TGSQLiteDatabaseTraverser::Visit(const BFSRef& ref, const char* leaf, int32_t kind)
{
	if (gStopIndexing.load())
		return kVisitStop;
	if (fVisits > 100) {
		if (fAgent != nullptr && fAgent->connection != nullptr)
			fAgent->connection->CommitQueue();
		fVisits = 0;
	} else {
		++fVisits;
	}
	BPath path;
	if (!ref.GetPath(&path))
		return kVisitDescend;
	if ((kind & kFolderEntry) != 0 && fAgent != nullptr) {
		BString full = path.FullPath();
		int64_t stored = fAgent->GetDirectoryPhaseDate(fPhase, full.String());
		int64_t current = ModificationTime(path);
		// Unchanged: its files are not visited, its sub-folders are (their changes do not show
		// in this folder's time).
		if (stored == current)
			return kVisitDescendFoldersOnly;
		fAgent->SetDirectoryPhaseDate(fPhase, full.String(), int32_t(current));
	}
	bool isFolder = ShouldIndexFolder(leaf, kind);
	bool isFile = !isFolder && ShouldIndexFile(path, kind);
	if (isFolder || isFile) {
		// Values are bound, so the name goes over as it stands on disk.
		BString name = isFolder ? BString(leaf) : BString(leaf).WithoutExtension();
		RecordEntry(path, name, isFolder);
	}
	return kVisitDescend;
}

bool TGSQLiteDatabaseTraverser::ShouldIndexFile(const BPath&, int32_t)
{
	return true;
}

bool TGSQLiteDatabaseTraverser::ShouldIndexFolder(const char*, int32_t kind)
{
	return (kind & kFolderEntry) != 0;
}

TGSQLiteDatabaseUpdateThread::TGSQLiteDatabaseUpdateThread(
	TGSQLiteDatabaseUpdateThreadFactory* factory, const BPath& folder, int32_t phase)
	: fFactory(factory), fPhase(phase)
{
	BString full = folder.FullPath();
	if (!full.IsEmpty())
		fFolders.Add(full);
}

void TGSQLiteDatabaseUpdateThread::WalkFolders()
{
	for (int32_t i = 0; i < fFolders.Count(); ++i) {
		const char* folder = fFolders.ItemAt(i);
		WillStartFolder();
		WillWalkFolder(folder);
		TGSQLiteDatabaseAgent agent;
		GetAgent(agent);
		TGSQLiteDatabaseTraverser* traverser = NewTraverser(agent, fPhase);
		if (traverser == nullptr)
			continue;
		BFolderIterator iterator(folder);
		BDirRefTraverser::Traverse(&iterator, traverser, nullptr, false);
		if (agent.connection != nullptr)
			agent.connection->CommitQueue();
		agent.MarkDirectoryValidated(folder);
		delete traverser;
	}
}

TGSQLiteDatabaseUpdateThread* TGSQLiteDatabaseUpdateThreadFactory::CreateThreadForFolder(
	const BPath& path)
{
	if (gStopIndexing.load())
		return nullptr;
	return NewThreadForFolder(path, 0);
}

TGSQLiteDatabaseUpdateThread* TGSQLiteDatabaseUpdateThreadFactory::CreateThreadForFolders(
	const BStringList& folders, int32_t phase)
{
	if (gStopIndexing.load())
		return nullptr;
	return NewThreadForFolders(folders, phase);
}
