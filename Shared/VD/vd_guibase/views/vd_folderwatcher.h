#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "vd_base/foundation/vd_stringlist.h"

class VD_Handler;
class VD_Path;
namespace vdp {
class FolderWatch;
}

// Tells parts of the program when a file they care about was written by someone else. A
// registration names a handler, a message code, a user value and a file path; when the system
// reports a change in the file's folder and the file's modification time has moved past the one
// last reported, a VD_Message of that code with "UserData", "handler" and "path" is posted to
// the interface thread through the message target window and handed to the handler there.
//
// The folders are opened, read and closed on the watcher's own thread. The program's own writes
// are kept out by IgnorePath and StopIgnoringPath around them. Locks are taken in the order:
// the folder list, a folder, the ignored paths.
class VD_FolderWatcher {
public:
	// Starts the watcher's thread. The program uses the one of Instance.
	VD_FolderWatcher();
	// RemoveAll, then StopThread.
	~VD_FolderWatcher();
	VD_FolderWatcher(const VD_FolderWatcher&) = delete;
	VD_FolderWatcher& operator=(const VD_FolderWatcher&) = delete;

	// The process's watcher, made on first use and never destroyed.
	static VD_FolderWatcher* Instance();

	// Registers the handler for changes of the file (or sub-folder) at path. Registering the
	// same four values again counts up.
	void AddWatch(VD_Handler* handler, int32_t code, int64_t userData, const char* path);
	// With a path, counts that registration down (removing it at 0); without one, removes every
	// registration of the handler with that code and user data. With includeSubFolders, the
	// handler's registrations of the names of watched folders below path go too.
	void RemoveWatch(VD_Handler* handler, int32_t code, int64_t userData, const char* path,
	    bool includeSubFolders);
	// Registers the handler for any change of the folder's listing (an entry written, made,
	// deleted or moved, or the folder itself going); the message's "path" is the folder.
	void AddFolderWatch(VD_Handler* handler, int32_t code, int64_t userData, const char* folder);
	// Counts that registration down; with includeSubFolders the handler's folder registrations
	// of folders inside go too.
	void RemoveFolderWatch(VD_Handler* handler, int32_t code, int64_t userData, const char* folder,
	    bool includeSubFolders);
	// Removes every registration of the handler; owners call it before they go.
	void RemoveHandler(VD_Handler* handler);

	// The caller's own writes of a file: IgnorePath before, StopIgnoringPath after.
	void IgnorePath(const char* path);
	void StopIgnoringPath(const char* path);
	bool IsIgnored(const char* path) const;

	void RemoveAll();
	void StopThread();
	void StartThread();

	// Reporting is on unless suspended; suspensions nest (renders and exports on several
	// threads suspend it for their length). Changes reported while suspended are dropped.
	void Suspend();
	void Resume();
	bool IsEnabled() const { return fSuspensions.load() == 0; }

	// Waits until every change the system reported before the call was looked at (and, when
	// due, posted); for callers that must know a write has been seen.
	void Flush();
	// The number of watched folders; for tests and diagnostics.
	int32_t CountFolders() const;

private:
	struct WatchEntry;
	struct WatchedFolder;

	// With the list lock held.
	WatchedFolder* _FindFolder(const char* folderPath);
	// The watched folders inside the folder, at any depth (not the folder itself).
	std::vector<VD_Path> _FoldersBelow(const char* folder);
	void _SortFolders();
	void _RemoveFolder(WatchedFolder* folder);
	void _RemoveOne(VD_Handler* handler, int32_t code, int64_t userData, const char* path);
	// On the watcher thread.
	void _OpenFolder(WatchedFolder* folder);
	void _CloseFolder(WatchedFolder* folder);
	void _FolderChanged(WatchedFolder* folder, const char* name);
	void _FolderContentsChanged(WatchedFolder* folder);
	// With the list lock held: registers the entry in the folder's record, made when missing.
	void _AddEntry(const VD_Path& folderPath, WatchEntry entry, uint32_t firstReported);
	void _RemoveFolderEntry(VD_Handler* handler, int32_t code, int64_t userData, const char* folder);
	// Takes one count off the folder's entry matching the key; a folder left empty goes.
	void _DropEntry(const char* folderPath, const WatchEntry& key);

	std::atomic<int32_t> fSuspensions {0};
	// Sorted by path in byte order when fFoldersSorted.
	std::vector<WatchedFolder*> fFolders;
	bool fFoldersSorted = true;
	mutable std::recursive_mutex fListLock;
	mutable std::mutex fIgnoreLock;
	VD_StringList fIgnoredPaths;
	std::unique_ptr<vdp::FolderWatch> fWatch;
};
