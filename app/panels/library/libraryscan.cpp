// The browser's folder scan: requests queued on the interface thread, one worker listing one
// folder level per request, the merge of each result into the tree, and the folder watches that
// rescan a shown folder after five quiet seconds.
#include "panels/library/librarycontentview.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

#include "library/database/kovolibraryindexer.h"
#include "panels/library/librarydockingview.h"
#include "panels/library/libraryitem.h"
#include "vd_base/foundation/vd_diriterator.h"
#include "vd_base/foundation/vd_handlerdelivery.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_widgets/tables/vd_tableview.h"

namespace {

// The worker looks at its queue this often when nothing wakes it.
constexpr std::chrono::milliseconds kScanPoll {500};
// Changes are acted on after this many quiet seconds; the timer looks this often.
constexpr int64_t kScanQuietSeconds = 5;
constexpr float kScanChangeTimerSeconds = 5.0f;
// How long the interface thread waits for the worker between purges of its pending send.
constexpr std::chrono::milliseconds kScanStopStep {20};

VD_Path ScanJoin(const VD_Path& folder, const char* name)
{
	VD_Path path(folder);
	path.Append(name);
	return path;
}

// A symbolic link that is not a ".lnk" shortcut: never followed, so that a link to a parent
// cannot make a folder its own descendant.
bool ScanIsPlainLink(const VD_Path& path)
{
	struct stat info;
	return ::lstat(path.Buffer(), &info) == 0 && S_ISLNK(info.st_mode)
	    && !path.Extension().Equals("lnk");
}

std::atomic<LibraryContentView::ScanEntryHook> sScanEntryHook {nullptr};
std::atomic<void*> sScanEntryContext {nullptr};

} // namespace

void LibraryContentView::SetScanEntryHook(ScanEntryHook hook, void* context)
{
	sScanEntryContext.store(context);
	sScanEntryHook.store(hook);
}

// #pragma mark - Requests

bool LibraryContentView::RequestScan(LibraryItem* item)
{
	if (item == nullptr || item->path.IsEmpty() || !IsFolderLikeKind(item->kind))
		return false;
	{
		std::lock_guard<std::mutex> lock(fScanMutex);
		if (item->refreshing)
			return false;
		const auto samePath = [item](const LibraryItem* other) {
			return CompareLibraryItemPaths(item, other) == 0;
		};
		if (std::any_of(fScanQueue.begin(), fScanQueue.end(), samePath)
		    || std::any_of(fDoneList.begin(), fDoneList.end(), samePath))
			return false;
	}
	_IndexFolder(item->path);
	if (fLibraryTable != nullptr && fLibraryTable->RowForItem(item) != nullptr) {
		fLibraryTable->SetUpdatesSuspended(true, false);
		if (fOwner != nullptr)
			fOwner->SetRestoring(true);
		fLibraryTable->SetItemExpanded(item, false, false);
		if (fOwner != nullptr)
			fOwner->SetRestoring(false);
	}
	PruneHistory(item, false);
	{
		std::lock_guard<std::mutex> lock(fScanMutex);
		std::unique_ptr<LibraryItem> request = item->CopyWithoutChildren();
		item->refreshing = true;
		request->refreshing = true;
		fScanQueue.push_back(request.release());
	}
	fScanWake.notify_all();
	if (fLibraryTable != nullptr && fLibraryTable->UpdatesSuspended()) {
		fLibraryTable->SetUpdatesSuspended(false, false);
		fLibraryTable->UpdateLayout();
		fLibraryTable->Refresh();
	}
	return true;
}

// #pragma mark - The worker

void LibraryContentView::ScanFolder(LibraryItem& request, const std::atomic<bool>& stop)
{
	request.DropChildren();
	request.EnsureChildren();
	const VD_Path& folder = request.path;
	VD_DirIterator listing(folder.Buffer(), false);
	int32_t index = 0;
	while (const char* name = listing.Next()) {
		if (ScanEntryHook hook = sScanEntryHook.load())
			hook(index, sScanEntryContext.load());
		index++;
		VD_Path entry = ScanJoin(folder, name);
		if (entry.Extension().Equals("lnk")) {
			entry = entry.ResolveShortcut();
			if (entry.Equals(folder))
				continue;
		} else if (ScanIsPlainLink(entry) && entry.IsFolder()) {
			continue;
		}
		std::unique_ptr<LibraryItem> item;
		if (entry.IsFolder()) {
			// Shortcuts to folders outside this one are dropped; the data folder is never shown.
			if (!PathIsWithin(entry, folder) || entry.FileName().Equals("_LibraryData"))
				continue;
			item = std::make_unique<LibraryItem>();
			item->path = entry;
			item->kind = LIBKIND_FOLDER;
			item->modificationTime = entry.ModificationTime();
		} else {
			const int32_t kind = LibraryKindForPath(entry.Buffer());
			if (kind == LIBKIND_NONE)
				continue;
			if (kind == LIBKIND_IMAGE && entry.MimeType().Equals("image/png")
			    && HasCompanionFile(entry.Buffer()))
				continue;
			item = std::make_unique<LibraryItem>();
			InitLibraryItem(*item, entry.Buffer(), kind);
		}
		if (request.readOnly)
			item->readOnly = true;
		request.AppendChild(std::move(item));
		if (stop.load())
			break;
	}
}

void LibraryContentView::StartScanWorker()
{
	if (fScanThread.joinable())
		return;
	fStopScan.store(false);
	fScanWorkerStopped.store(false);
	fScanThread = std::thread([this] { _ScanWorkerLoop(); });
}

void LibraryContentView::StopScanWorker()
{
	fStopScan.store(true);
	fScanWake.notify_all();
	if (fScanThread.joinable()) {
		// A result on its way to this browser is dropped, which wakes its sender.
		for (;;) {
			(void)vdp::MessagePump::Shared().Purge(this);
			std::unique_lock<std::mutex> lock(fScanMutex);
			if (fScanWake.wait_for(lock, kScanStopStep, [this] { return fScanWorkerStopped.load(); }))
				break;
		}
		fScanThread.join();
	}
	// Requests that will never be merged: their folders may be asked for again.
	std::vector<LibraryItem*> dropped;
	{
		std::lock_guard<std::mutex> lock(fScanMutex);
		dropped.swap(fScanQueue);
		dropped.insert(dropped.end(), fDoneList.begin(), fDoneList.end());
		fDoneList.clear();
	}
	for (LibraryItem* request : dropped) {
		if (LibraryItem* folder = FindItemByPath(request->path.Buffer(), fFolders))
			folder->refreshing = false;
		delete request;
	}
}

VD_Handler* LibraryContentView::_SendTarget() const
{
	return fSendTarget.load();
}

void LibraryContentView::_ScanWorkerLoop()
{
	while (!fStopScan.load()) {
		LibraryItem* request = nullptr;
		{
			std::unique_lock<std::mutex> lock(fScanMutex);
			if (!fScanQueue.empty() && _SendTarget() != nullptr)
				request = fScanQueue.front();
			else
				fScanWake.wait_for(lock, kScanPoll);
		}
		if (request == nullptr)
			continue;
		ScanFolder(*request, fStopScan);
		size_t remaining = 0;
		{
			std::lock_guard<std::mutex> lock(fScanMutex);
			fScanQueue.erase(std::find(fScanQueue.begin(), fScanQueue.end(), request));
			// A stopped listing is never sent; StopScanWorker deletes it with the rest.
			fDoneList.push_back(request);
			if (fStopScan.load())
				break;
			remaining = fScanQueue.size();
		}
		VD_Handler* target = _SendTarget();
		auto message = std::make_unique<VD_Message>(kScanDelivered);
		message->SetPtr("handler", this);
		message->SetPtr("LibraryItem", request);
		// Purged when the browser goes first: the request then stays on the done list.
		if (target != nullptr)
			(void)vdp::MessagePump::Shared().Send(
			    target, std::make_unique<VD_HandlerDelivery>(this, std::move(message)));
		if (remaining == 0) {
			std::unique_lock<std::mutex> lock(fScanMutex);
			fScanWake.wait_for(
			    lock, kScanPoll, [this] { return fStopScan.load() || !fScanQueue.empty(); });
		}
	}
	{
		std::lock_guard<std::mutex> lock(fScanMutex);
		fScanWorkerStopped.store(true);
	}
	fScanWake.notify_all();
}

// #pragma mark - Merging

void LibraryContentView::_DeliverScanResult(LibraryItem* result)
{
	{
		std::lock_guard<std::mutex> lock(fScanMutex);
		if (std::find(fDoneList.begin(), fDoneList.end(), result) == fDoneList.end())
			return;
	}
	const auto started = std::chrono::steady_clock::now();
	fLibraryTable->SetUpdatesSuspended(true, false);
	if (fOwner != nullptr)
		fOwner->SetBusy(true);
	(void)MergeScanResult(result, fFolders);
	{
		std::lock_guard<std::mutex> lock(fScanMutex);
		fDoneList.erase(std::find(fDoneList.begin(), fDoneList.end(), result));
	}
	delete result;
	fLibraryTable->SetUpdatesSuspended(false, false);
	fLibraryTable->UpdateLayout();
	fLibraryTable->Refresh();
	if (fOwner != nullptr)
		fOwner->SetBusy(false);
	fMergeCount++;
	fMergeNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(
	    std::chrono::steady_clock::now() - started)
	                         .count();
	// A folder asked for may be held now.
	if (fGoingToFolder)
		_GoToRequestedFolder();
}

namespace {

LibraryItem* ScanFindTarget(const VD_Path& path, std::vector<LibraryItem*>& list)
{
	for (LibraryItem* item : list) {
		if (!IsFolderLikeKind(item->kind) || item->path.IsEmpty())
			continue;
		if (item->path.Equals(path))
			return item;
		if (item->HasChildren() && LibraryContentView::PathIsWithin(path, item->path)) {
			if (LibraryItem* found = ScanFindTarget(path, *item->Children()))
				return found;
		}
	}
	return nullptr;
}

} // namespace

bool LibraryContentView::MergeScanResult(LibraryItem* result, std::vector<LibraryItem*>& list)
{
	if (result == nullptr)
		return false;
	LibraryItem* target = ScanFindTarget(result->path, list);
	if (target == nullptr)
		return false;
	// Everything below the target is replaced: no level inside it may stay shown or remembered.
	PruneHistory(target, false);
	const bool showsInside = fShownOwner != nullptr && fShownOwner->IsDescendantOf(target);
	target->path = result->path;
	target->kind = result->kind;
	target->modificationTime = result->modificationTime;
	target->creationTime = result->creationTime;
	target->kindText.Set(result->kindText);
	target->size = result->size;
	target->readOnly = result->readOnly;
	target->reviewedTime = result->reviewedTime;
	if (!result->displayName.IsEmpty())
		target->displayName.Set(result->displayName);
	target->TakeChildrenFrom(*result);
	target->refreshing = false;
	if (showsInside) {
		// The shown level was inside: the history's current level (pruned above) shows now.
		ShowHistoryEntry();
	} else if (!fSearchMode.load()) {
		if (fShownOwner == target) {
			fLibraryTable->ReloadData();
			if (fOwner != nullptr)
				fOwner->ReexpandUnder(target);
		} else if (fLibraryTable->RowForItem(target) != nullptr) {
			fLibraryTable->RebuildChildren(target);
			if (fOwner != nullptr && fOwner->ExpandedPaths().count(target->path.Buffer()) != 0)
				fLibraryTable->SetItemExpanded(target, true, false);
		}
	}
	_AddWatch(target->path.Buffer());
	return true;
}

LibraryItem* LibraryContentView::FindItemByPath(
    const char* path, const std::vector<LibraryItem*>& list) const
{
	if (path == nullptr)
		return nullptr;
	const VD_Path wanted(path);
	for (LibraryItem* item : list) {
		if (item->path.Equals(wanted))
			return item;
		if (IsFolderLikeKind(item->kind) && item->HasChildren() && !item->path.IsEmpty()
		    && PathIsWithin(wanted, item->path)) {
			if (LibraryItem* found = FindItemByPath(path, *item->Children()))
				return found;
		}
	}
	return nullptr;
}

// #pragma mark - Watching

void LibraryContentView::_AddWatch(const char* path)
{
	if (path == nullptr || path[0] == '\0' || fWatched.count(path) != 0)
		return;
	fWatched.insert(path);
	VD_FolderWatcher::Instance()->AddFolderWatch(this, kFolderChanged, 0, path);
}

void LibraryContentView::_RemoveWatch(const char* path, bool includeSubFolders)
{
	if (path == nullptr || path[0] == '\0')
		return;
	VD_FolderWatcher::Instance()->RemoveFolderWatch(this, kFolderChanged, 0, path, includeSubFolders);
	if (!includeSubFolders)
		fWatched.erase(path);
}

void LibraryContentView::ForgetWatchedFolders(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return;
	const VD_Path base(path);
	for (auto it = fWatched.begin(); it != fWatched.end();) {
		if (PathIsWithin(VD_Path(it->c_str()), base))
			it = fWatched.erase(it);
		else
			++it;
	}
}

void LibraryContentView::DropFolderWatches(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return;
	_RemoveWatch(path, true);
	ForgetWatchedFolders(path);
}

int64_t LibraryContentView::_Now() const
{
	const LibraryBrowserHooks& hooks = Hooks();
	return hooks.now ? hooks.now() : static_cast<int64_t>(std::time(nullptr));
}

void LibraryContentView::FolderChanged(VD_Message* message)
{
	VD_String text;
	if (message == nullptr || !message->FindString("path", text) || text.IsEmpty())
		return;
	const VD_Path path(text);
	if (FindItemByPath(path.Buffer(), fFolders) != nullptr) {
		{
			std::lock_guard<std::mutex> lock(fChangeMutex);
			const auto at = std::lower_bound(fChanges.begin(), fChanges.end(), path,
			    [](const LibraryChangeEntry& entry, const VD_Path& wanted) {
				    return std::strcmp(entry.path.Buffer(), wanted.Buffer()) < 0;
			    });
			// The first change's time stays: the rescan follows five seconds after it.
			if (at == fChanges.end() || !at->path.Equals(path))
				fChanges.insert(at, LibraryChangeEntry {path, _Now()});
			if (fChangeTimer == 0 && GetWnd() != nullptr)
				fChangeTimer = GetWnd()->StartTimer(
				    kScanChangeTimerSeconds, this, kProcessChanges, nullptr);
		}
		if (path.IsFolder())
			return;
	}
	_RemoveWatch(path.Buffer(), false);
}

void LibraryContentView::ProcessFolderChanges()
{
	std::vector<LibraryChangeEntry> due;
	{
		std::lock_guard<std::mutex> lock(fChangeMutex);
		const int64_t now = _Now();
		for (auto it = fChanges.begin(); it != fChanges.end();) {
			if (it->queued <= now - kScanQuietSeconds) {
				due.push_back(*it);
				it = fChanges.erase(it);
			} else {
				++it;
			}
		}
	}
	for (const LibraryChangeEntry& entry : due) {
		LibraryItem* item = FindItemByPath(entry.path.Buffer(), fFolders);
		if (entry.path.IsFolder()) {
			if (item != nullptr)
				(void)RequestScan(item);
			else
				_RemoveWatch(entry.path.Buffer(), false);
		} else {
			if (item != nullptr && item->parent != nullptr)
				(void)RequestScan(item->parent);
			_RemoveWatch(entry.path.Buffer(), false);
		}
	}
	std::lock_guard<std::mutex> lock(fChangeMutex);
	if (fChanges.empty())
		_StopChangeTimer();
}

void LibraryContentView::_StopChangeTimer()
{
	if (fChangeTimer != 0 && GetWnd() != nullptr)
		GetWnd()->StopTimer(fChangeTimer);
	fChangeTimer = 0;
}
