#include "vd_guibase/views/vd_folderwatcher.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <tuple>

#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_handlerdelivery.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_platform/fs/vdp_folderwatch.h"
#include "vd_platform/pump/vdp_messagepump.h"

namespace {

// The folder's path and the name with one separator between.
VD_Path _Join(const VD_Path& folder, const char* name)
{
	VD_String path(folder);
	const bool folderEnds = !path.IsEmpty()
	    && (path.CharAt(path.Length() - 1) == VD_Path::kSeparator
	        || path.CharAt(path.Length() - 1) == VD_Path::kForeignSeparator);
	const bool nameBegins = name[0] == VD_Path::kSeparator || name[0] == VD_Path::kForeignSeparator;
	if (!folderEnds && !nameBegins)
		path.AppendChar(VD_Path::kSeparator);
	path.Append(name);
	return VD_Path(path);
}

// What tells a file apart from itself later, finer than its modification time's seconds: a
// file saved by a rename over it is another file.
struct FileStamp {
	ino_t inode = 0;
	off_t size = -1;
	int64_t modifiedNs = 0;

	bool operator==(const FileStamp&) const = default;
};

FileStamp _StampOf(const char* path)
{
	struct stat status;
	if (stat(path, &status) != 0)
		return {};
	return {status.st_ino, status.st_size,
	    int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

} // namespace

struct VD_FolderWatcher::WatchEntry {
	VD_Handler* handler;
	int32_t code;
	int64_t userData;
	VD_String name;
	uint32_t lastReported = 0;
	int32_t count = 1;
	// The file as it was when registered, for a change made before its folder is open.
	FileStamp registeredAs {};

	// By name (bytes), handler address, code, then user data (unsigned).
	auto Key() const
	{
		return std::make_tuple(std::string_view(name.Buffer(), size_t(name.Length())),
		    reinterpret_cast<uintptr_t>(handler), code, static_cast<uint64_t>(userData));
	}
	bool operator<(const WatchEntry& other) const { return Key() < other.Key(); }
	bool SameAs(const WatchEntry& other) const { return Key() == other.Key(); }
};

struct VD_FolderWatcher::WatchedFolder {
	explicit WatchedFolder(const VD_Path& folderPath)
	    : path(folderPath)
	{
	}

	VD_Path path;
	std::vector<WatchEntry> entries;
	std::recursive_mutex lock;
	// The platform's handle once the folder is open; -1 before.
	int32_t handle = -1;
	// Taken out of the folder list: the close request queued for it frees it.
	bool removed = false;
};

VD_FolderWatcher::VD_FolderWatcher()
{
	StartThread();
}

VD_FolderWatcher::~VD_FolderWatcher()
{
	RemoveAll();
	StopThread();
}

VD_FolderWatcher* VD_FolderWatcher::Instance()
{
	// Never destroyed: reports may still be on their way while the process ends.
	static VD_FolderWatcher* sWatcher = new VD_FolderWatcher();
	return sWatcher;
}

void VD_FolderWatcher::StartThread()
{
	if (fWatch && fWatch->IsRunning())
		return;
	fWatch = std::make_unique<vdp::FolderWatch>(
	    [this](void* context, const char* name) {
		    _FolderChanged(static_cast<WatchedFolder*>(context), name);
	    },
	    [this](void* context, const char*) {
		    _FolderContentsChanged(static_cast<WatchedFolder*>(context));
	    });
	(void)fWatch->Start();
}

void VD_FolderWatcher::StopThread()
{
	if (fWatch)
		fWatch->Stop();
}

void VD_FolderWatcher::Suspend()
{
	fSuspensions.fetch_add(1);
}

void VD_FolderWatcher::Resume()
{
	int32_t count = fSuspensions.load();
	while (count > 0 && !fSuspensions.compare_exchange_weak(count, count - 1)) { }
}

void VD_FolderWatcher::Flush()
{
	if (fWatch && !fWatch->IsWatchThread())
		fWatch->Flush();
}

int32_t VD_FolderWatcher::CountFolders() const
{
	std::lock_guard lock(fListLock);
	return int32_t(fFolders.size());
}

void VD_FolderWatcher::_SortFolders()
{
	if (fFoldersSorted)
		return;
	std::sort(fFolders.begin(), fFolders.end(), [](const WatchedFolder* a, const WatchedFolder* b) {
		return strcmp(a->path.Buffer(), b->path.Buffer()) < 0;
	});
	fFoldersSorted = true;
}

VD_FolderWatcher::WatchedFolder* VD_FolderWatcher::_FindFolder(const char* folderPath)
{
	_SortFolders();
	auto at = std::lower_bound(fFolders.begin(), fFolders.end(), folderPath,
	    [](const WatchedFolder* folder, const char* path) {
		    return strcmp(folder->path.Buffer(), path) < 0;
	    });
	if (at == fFolders.end() || strcmp((*at)->path.Buffer(), folderPath) != 0)
		return nullptr;
	return *at;
}

void VD_FolderWatcher::AddWatch(
    VD_Handler* handler, int32_t code, int64_t userData, const char* path)
{
	if (handler == nullptr || path == nullptr)
		return;
	const VD_Path file(path);
	WatchEntry entry {handler, code, userData, file.FileName()};
	entry.registeredAs = _StampOf(file.Buffer());
	const auto modified = uint32_t(entry.registeredAs.modifiedNs / 1000000000);
	std::lock_guard listLock(fListLock);
	// A change made before the registration is not reported.
	_AddEntry(file.ParentFolder(), std::move(entry), modified);
}

void VD_FolderWatcher::AddFolderWatch(
    VD_Handler* handler, int32_t code, int64_t userData, const char* folder)
{
	if (handler == nullptr || folder == nullptr || folder[0] == '\0')
		return;
	std::lock_guard listLock(fListLock);
	// The entry without a name stands for the folder's whole listing.
	_AddEntry(VD_Path(folder), WatchEntry {handler, code, userData, VD_String()}, 0);
}

void VD_FolderWatcher::_AddEntry(const VD_Path& folderPath, WatchEntry entry, uint32_t firstReported)
{
	if (WatchedFolder* folder = _FindFolder(folderPath.Buffer())) {
		std::lock_guard folderLock(folder->lock);
		for (WatchEntry& existing : folder->entries) {
			if (existing.SameAs(entry)) {
				existing.count++;
				return;
			}
		}
		folder->entries.push_back(std::move(entry));
		std::sort(folder->entries.begin(), folder->entries.end());
		return;
	}

	entry.lastReported = firstReported;
	auto* folder = new WatchedFolder(folderPath);
	folder->entries.push_back(std::move(entry));
	// Entered at once, so later registrations for the folder find this record even before the
	// watcher thread has opened it.
	fFolders.push_back(folder);
	fFoldersSorted = fFolders.size() < 2;
	if (!fWatch || !fWatch->Queue([this, folder] { _OpenFolder(folder); })) {
		fFolders.erase(std::find(fFolders.begin(), fFolders.end(), folder));
		delete folder;
	}
}

void VD_FolderWatcher::_OpenFolder(WatchedFolder* folder)
{
	const int32_t handle = fWatch->AddFolder(folder->path.Buffer(), folder);
	{
		std::lock_guard listLock(fListLock);
		if (handle < 0) {
			// A folder that cannot be watched loses its registrations; one already taken out of
			// the list is freed by its close request.
			if (!folder->removed) {
				fFolders.erase(std::find(fFolders.begin(), fFolders.end(), folder));
				delete folder;
			}
			return;
		}
		folder->handle = handle;
	}
	// A file changed between its registration and now made no event. Only this thread frees
	// the folder, so it stays while it is read.
	std::vector<VD_String> changed;
	{
		std::lock_guard folderLock(folder->lock);
		for (const WatchEntry& entry : folder->entries) {
			if (entry.name.IsEmpty() || (!changed.empty() && changed.back().Equals(entry.name)))
				continue;
			const VD_Path path = _Join(folder->path, entry.name.Buffer());
			if (_StampOf(path.Buffer()) != entry.registeredAs)
				changed.push_back(entry.name);
		}
	}
	for (const VD_String& name : changed)
		_FolderChanged(folder, name.Buffer());
}

void VD_FolderWatcher::_CloseFolder(WatchedFolder* folder)
{
	if (folder->handle >= 0)
		fWatch->RemoveFolder(folder->handle, folder);
	delete folder;
}

void VD_FolderWatcher::_RemoveFolder(WatchedFolder* folder)
{
	{
		std::lock_guard listLock(fListLock);
		auto at = std::find(fFolders.begin(), fFolders.end(), folder);
		if (at == fFolders.end())
			return;
		fFolders.erase(at);
		folder->removed = true;
	}
	// Without a running thread nothing reads the folder any more.
	if (!fWatch || !fWatch->Queue([this, folder] { _CloseFolder(folder); }))
		delete folder;
}

void VD_FolderWatcher::_FolderChanged(WatchedFolder* folder, const char* name)
{
	VD_Handler* target = MessageTargetWindow();
	if (!IsEnabled() || target == nullptr)
		return;
	std::lock_guard folderLock(folder->lock);
	for (WatchEntry& entry : folder->entries) {
		if (!entry.name.Equals(name))
			continue;
		const VD_Path path = _Join(folder->path, name);
		const uint32_t modified = path.ModificationTime();
		if (modified <= entry.lastReported || IsIgnored(path.Buffer()))
			continue;
		auto message = std::make_unique<VD_Message>(entry.code);
		message->Set(
		    "UserData", VD_String("%lld", static_cast<long long>(entry.userData)).Buffer());
		message->SetPtr("handler", entry.handler);
		message->Set("path", path.Buffer());
		vdp::MessagePump::Shared().Post(
		    target, std::make_unique<VD_HandlerDelivery>(entry.handler, std::move(message)));
		entry.lastReported = path.ModificationTime();
	}
}

void VD_FolderWatcher::_FolderContentsChanged(WatchedFolder* folder)
{
	VD_Handler* target = MessageTargetWindow();
	if (!IsEnabled() || target == nullptr)
		return;
	std::lock_guard folderLock(folder->lock);
	for (WatchEntry& entry : folder->entries) {
		if (!entry.name.IsEmpty())
			continue;
		auto message = std::make_unique<VD_Message>(entry.code);
		message->Set(
		    "UserData", VD_String("%lld", static_cast<long long>(entry.userData)).Buffer());
		message->SetPtr("handler", entry.handler);
		message->Set("path", folder->path.Buffer());
		vdp::MessagePump::Shared().Post(
		    target, std::make_unique<VD_HandlerDelivery>(entry.handler, std::move(message)));
	}
}

void VD_FolderWatcher::RemoveFolderWatch(VD_Handler* handler, int32_t code, int64_t userData,
    const char* folder, bool includeSubFolders)
{
	if (folder == nullptr || folder[0] == '\0')
		return;
	if (includeSubFolders) {
		for (const VD_Path& path : _FoldersBelow(folder))
			_RemoveFolderEntry(handler, code, userData, path.Buffer());
	}
	_RemoveFolderEntry(handler, code, userData, folder);
}

std::vector<VD_Path> VD_FolderWatcher::_FoldersBelow(const char* folder)
{
	VD_String prefix(folder);
	prefix.AppendChar(VD_Path::kSeparator);
	std::vector<VD_Path> below;
	std::lock_guard listLock(fListLock);
	for (WatchedFolder* watched : fFolders) {
		if (watched->path.StartsWith(prefix.Buffer()))
			below.push_back(watched->path);
	}
	return below;
}

void VD_FolderWatcher::_RemoveFolderEntry(
    VD_Handler* handler, int32_t code, int64_t userData, const char* folderPath)
{
	_DropEntry(folderPath, WatchEntry {handler, code, userData, VD_String()});
}

void VD_FolderWatcher::_DropEntry(const char* folderPath, const WatchEntry& key)
{
	// The list lock is held throughout, so no other thread can free the folder meanwhile.
	std::lock_guard listLock(fListLock);
	WatchedFolder* folder = _FindFolder(folderPath);
	if (folder == nullptr)
		return;
	{
		std::lock_guard folderLock(folder->lock);
		auto at = std::lower_bound(folder->entries.begin(), folder->entries.end(), key);
		if (at != folder->entries.end() && at->SameAs(key) && --at->count < 1)
			folder->entries.erase(at);
	}
	if (folder->entries.empty())
		_RemoveFolder(folder);
}

void VD_FolderWatcher::RemoveWatch(
    VD_Handler* handler, int32_t code, int64_t userData, const char* path, bool includeSubFolders)
{
	if (path == nullptr) {
		std::vector<WatchedFolder*> emptied;
		{
			std::lock_guard listLock(fListLock);
			for (WatchedFolder* folder : fFolders) {
				std::lock_guard folderLock(folder->lock);
				std::erase_if(folder->entries, [&](const WatchEntry& entry) {
					return entry.handler == handler && entry.code == code
					    && entry.userData == userData;
				});
				if (folder->entries.empty())
					emptied.push_back(folder);
			}
			for (WatchedFolder* folder : emptied)
				_RemoveFolder(folder);
		}
		return;
	}
	if (includeSubFolders) {
		for (const VD_Path& folderPath : _FoldersBelow(path))
			_RemoveOne(handler, code, userData, folderPath.Buffer());
	}
	_RemoveOne(handler, code, userData, path);
}

void VD_FolderWatcher::_RemoveOne(
    VD_Handler* handler, int32_t code, int64_t userData, const char* path)
{
	const VD_Path file(path);
	_DropEntry(file.ParentFolder().Buffer(), WatchEntry {handler, code, userData, file.FileName()});
}

void VD_FolderWatcher::RemoveHandler(VD_Handler* handler)
{
	std::lock_guard listLock(fListLock);
	std::vector<WatchedFolder*> emptied;
	for (WatchedFolder* folder : fFolders) {
		std::lock_guard folderLock(folder->lock);
		std::erase_if(
		    folder->entries, [&](const WatchEntry& entry) { return entry.handler == handler; });
		if (folder->entries.empty())
			emptied.push_back(folder);
	}
	for (WatchedFolder* folder : emptied)
		_RemoveFolder(folder);
}

void VD_FolderWatcher::RemoveAll()
{
	std::vector<WatchedFolder*> folders;
	{
		std::lock_guard listLock(fListLock);
		for (WatchedFolder* folder : fFolders) {
			std::lock_guard folderLock(folder->lock);
			folder->entries.clear();
		}
		folders = fFolders;
	}
	for (WatchedFolder* folder : folders)
		_RemoveFolder(folder);
}

void VD_FolderWatcher::IgnorePath(const char* path)
{
	if (path == nullptr)
		return;
	std::lock_guard lock(fIgnoreLock);
	fIgnoredPaths.Append(path);
	if (fIgnoredPaths.Count() > 1)
		fIgnoredPaths.Sort();
}

bool VD_FolderWatcher::IsIgnored(const char* path) const
{
	if (path == nullptr)
		return false;
	std::lock_guard lock(fIgnoreLock);
	return fIgnoredPaths.Contains(path);
}

void VD_FolderWatcher::StopIgnoringPath(const char* path)
{
	if (!IsIgnored(path))
		return;
	const VD_Path file(path);
	const uint32_t modified = file.ModificationTime();
	{
		std::lock_guard listLock(fListLock);
		WatchedFolder* folder = _FindFolder(file.ParentFolder().Buffer());
		if (folder == nullptr)
			folder = _FindFolder(path);
		if (folder != nullptr) {
			const VD_String name = file.FileName();
			const bool isTheFolder = folder->path.Equals(path);
			std::lock_guard folderLock(folder->lock);
			// The report of the caller's own write, which comes later, is then not due.
			for (WatchEntry& entry : folder->entries) {
				if (entry.name.Equals(name) || (isTheFolder && entry.name.IsEmpty()))
					entry.lastReported = modified;
			}
		}
	}
	std::lock_guard lock(fIgnoreLock);
	const int32_t index = fIgnoredPaths.IndexOf(path);
	if (index >= 0)
		fIgnoredPaths.RemoveAt(index);
}
