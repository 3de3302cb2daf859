#include "vd_base/foundation/vd_fileoperation.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vd_base/foundation/vd_diriterator.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_platform/fs/vdp_files.h"

namespace {

// Progress counts bytes, plus this much for every file, folder and link, so that a tree of many
// small files shows its progress too.
constexpr uint64_t kItemWork = 4096;
// Files are copied in pieces of this size, with a chance to report and stop after each.
constexpr size_t kChunkSize = size_t(1) << 20;
// Progress is reported at most once per thousandth of the work, which bounds the number of
// synchronous round trips to the interface thread.
constexpr uint64_t kReportSteps = 1000;
// The hidden folder beside the destination in which a copy is built.
constexpr char kStagingPattern[] = "/.kovo-copy-XXXXXX";
// Nothing the program creates is writable by every user.
constexpr mode_t kCopiedModeMask = 0777 & ~mode_t(S_IWOTH);

// The flag is written on the interface thread and read on the worker; when no main window orders
// the two through synchronous delivery, the accesses must still not race.
uint8_t _ReadFlag(uint8_t* flag)
{
	return std::atomic_ref<uint8_t>(*flag).load(std::memory_order_acquire);
}

void _WriteFlag(uint8_t* flag, uint8_t value)
{
	std::atomic_ref<uint8_t>(*flag).store(value, std::memory_order_release);
}

// The flags of operations whose worker has not sent its final report yet; the value tells
// whether the requester has abandoned the flag to the operation.
std::mutex sInFlightLock;
std::unordered_map<uint8_t*, bool> sInFlight;

struct VD_FileOpRecord {
	uint8_t kind;
	VD_Path source;
	VD_Path destination;
	uint8_t* cancelFlag;
};

// Receives the copy engine's progress: reports it and tells the engine to stop once the
// requester has set its flag.
class VDFileOpProgressSink {
public:
	explicit VDFileOpProgressSink(uint8_t* cancelFlag)
	    : fCancelFlag(cancelFlag)
	    , fCancelled(false)
	{
	}

	// False: stop.
	bool UpdateProgress(uint64_t total, uint64_t done)
	{
		if (fCancelFlag == nullptr)
			return true;
		const double fraction = total == 0 ? 1.0 : double(done) / double(total);
		if (NotifyFileOpProgress(fCancelFlag, fraction, false, kFileOpDone))
			return true;
		fCancelled = true;
		return false;
	}

	bool Cancelled() const { return fCancelled; }

private:
	uint8_t* fCancelFlag;
	bool fCancelled;
};

// Closes a descriptor at the end of a scope.
class FileDescriptor {
public:
	explicit FileDescriptor(int fd)
	    : fFd(fd)
	{
	}
	~FileDescriptor()
	{
		if (fFd != -1)
			close(fFd);
	}
	FileDescriptor(const FileDescriptor&) = delete;
	FileDescriptor& operator=(const FileDescriptor&) = delete;

	int Get() const { return fFd; }
	// Written data may fail only here.
	bool Close()
	{
		const int fd = fFd;
		fFd = -1;
		return fd == -1 || close(fd) == 0;
	}

private:
	int fFd;
};

std::string _Join(const std::string& folder, const std::string& relative)
{
	return relative.empty() ? folder : folder + "/" + relative;
}

std::string _ParentOf(const std::string& path)
{
	const size_t slash = path.find_last_of('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr(0, slash);
}

std::string _NameOf(const std::string& path)
{
	const size_t slash = path.find_last_of('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool _ReadLink(const std::string& path, std::string& target)
{
	std::vector<char> buffer(4096);
	for (;;) {
		const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
		if (length < 0)
			return false;
		if (size_t(length) < buffer.size()) {
			target.assign(buffer.data(), size_t(length));
			return true;
		}
		buffer.resize(buffer.size() * 2);
	}
}

// The path with every link and "." or ".." resolved, as far as it exists; the missing rest is
// appended as it stands. Empty when not even the start can be resolved.
std::string _Resolved(std::string path)
{
	std::vector<std::string> missing;
	for (;;) {
		if (char* real = realpath(path.c_str(), nullptr)) {
			std::string resolved = real;
			free(real);
			for (auto name = missing.rbegin(); name != missing.rend(); ++name) {
				if (resolved.back() != '/')
					resolved += '/';
				resolved += *name;
			}
			return resolved;
		}
		if (path == "." || path == "/")
			return std::string();
		const std::string name = _NameOf(path);
		if (!name.empty())
			missing.push_back(name);
		path = _ParentOf(path);
	}
}

// Whether the path lies inside the folder (not the folder itself), links resolved.
bool _LiesInside(const std::string& path, const std::string& folder)
{
	const std::string inner = _Resolved(path);
	std::string outer = _Resolved(folder);
	if (inner.empty() || outer.empty())
		return false;
	if (outer.back() != '/')
		outer += '/';
	return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0;
}

// The copy engine: copies one item (a file, a link, or a folder with everything in it) to a
// destination where nothing exists yet. The copy is built in a hidden folder beside the
// destination and moved into place (never replacing anything) only when complete; on failure or
// when stopped, the hidden folder goes with everything in it.
class ItemCopier {
public:
	explicit ItemCopier(VDFileOpProgressSink& sink)
	    : fSink(sink)
	{
	}

	// kFileOpDone or kFileOpFailed (also when stopped; the sink knows).
	int32_t Copy(const std::string& source, const std::string& destination)
	{
		struct stat info;
		if (lstat(source.c_str(), &info) != 0)
			return kFileOpFailed;
		fEntries.push_back(Entry {std::string(), info.st_mode, _Size(info), info.st_mtim});
		if (S_ISDIR(info.st_mode)) {
			// The shell refuses this too: the copy would contain itself.
			if (_LiesInside(destination, source) || !_Scan(source, std::string()))
				return kFileOpFailed;
		}
		struct stat existing;
		if (lstat(destination.c_str(), &existing) == 0)
			return kFileOpFailed;
		for (const Entry& entry : fEntries)
			fTotal += entry.size + kItemWork;

		std::string staging = _ParentOf(destination) + kStagingPattern;
		if (mkdtemp(staging.data()) == nullptr)
			return kFileOpFailed;
		const std::string built = staging + "/" + _NameOf(destination);
		bool ok = true;
		for (const Entry& entry : fEntries) {
			if (!_CopyEntry(_Join(source, entry.relative), _Join(built, entry.relative), entry)) {
				ok = false;
				break;
			}
		}
		ok = ok && vdp::MoveNoReplace(built.c_str(), destination.c_str()) == vdp::kMoveDone;
		(void)vdp::RemoveTree(staging.c_str());
		if (!ok)
			return kFileOpFailed;
		_FinishFolders(destination);
		return kFileOpDone;
	}

private:
	struct Entry {
		// Below the item; empty for the item itself.
		std::string relative;
		mode_t mode;
		uint64_t size;
		struct timespec modified;
	};

	static uint64_t _Size(const struct stat& info)
	{
		return S_ISREG(info.st_mode) && info.st_size > 0 ? uint64_t(info.st_size) : 0;
	}

	// Lists the folder's content, folders before what they hold; links are not followed.
	bool _Scan(const std::string& folder, const std::string& relative)
	{
		DIR* listing = opendir(folder.c_str());
		if (listing == nullptr)
			return false;
		std::vector<std::string> names;
		while (struct dirent* entry = readdir(listing)) {
			if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
				names.emplace_back(entry->d_name);
		}
		closedir(listing);

		for (const std::string& name : names) {
			const std::string path = folder + "/" + name;
			const std::string below = relative.empty() ? name : relative + "/" + name;
			struct stat info;
			if (lstat(path.c_str(), &info) != 0)
				return false;
			fEntries.push_back(Entry {below, info.st_mode, _Size(info), info.st_mtim});
			if (S_ISDIR(info.st_mode) && !_Scan(path, below))
				return false;
		}
		return true;
	}

	bool _CopyEntry(const std::string& from, const std::string& to, const Entry& entry)
	{
		if (S_ISDIR(entry.mode)) {
			// Owner-only while the copy is built; the folder's own rights come at the end.
			if (mkdir(to.c_str(), 0700) != 0)
				return false;
		} else if (S_ISLNK(entry.mode)) {
			std::string target;
			if (!_ReadLink(from, target) || symlink(target.c_str(), to.c_str()) != 0)
				return false;
		} else if (S_ISREG(entry.mode)) {
			if (!_CopyFile(from, to, entry))
				return false;
		} else {
			// Devices, pipes and sockets are not copied; a pipe would block the copy.
			return false;
		}
		return _Advance(kItemWork);
	}

	bool _CopyFile(const std::string& from, const std::string& to, const Entry& entry)
	{
		FileDescriptor in(open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
		if (in.Get() == -1)
			return false;
		FileDescriptor out(
		    open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
		if (out.Get() == -1)
			return false;
		if (fBuffer.empty())
			fBuffer.resize(kChunkSize);
		for (;;) {
			const ssize_t got = read(in.Get(), fBuffer.data(), fBuffer.size());
			if (got < 0 && errno == EINTR)
				continue;
			if (got < 0)
				return false;
			if (got == 0)
				break;
			for (ssize_t written = 0; written < got;) {
				const ssize_t put
				    = write(out.Get(), fBuffer.data() + written, size_t(got - written));
				if (put < 0 && errno == EINTR)
					continue;
				if (put <= 0)
					return false;
				written += put;
			}
			if (!_Advance(uint64_t(got)))
				return false;
		}
		struct timespec times[2];
		times[0].tv_sec = 0;
		times[0].tv_nsec = UTIME_OMIT;
		times[1] = entry.modified;
		return fchmod(out.Get(), entry.mode & kCopiedModeMask) == 0
		    && futimens(out.Get(), times) == 0 && out.Close();
	}

	// Gives the copied folders their rights and times, innermost first (a folder's time
	// changes while things are made in it). Done once the copy is in place, since a folder
	// without write rights could neither be filled nor moved.
	void _FinishFolders(const std::string& destination)
	{
		for (auto entry = fEntries.rbegin(); entry != fEntries.rend(); ++entry) {
			if (!S_ISDIR(entry->mode))
				continue;
			const std::string path = _Join(destination, entry->relative);
			struct timespec times[2];
			times[0].tv_sec = 0;
			times[0].tv_nsec = UTIME_OMIT;
			times[1] = entry->modified;
			(void)utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
			(void)chmod(path.c_str(), entry->mode & kCopiedModeMask);
		}
	}

	// Counts work done; false when the requester stopped the copy.
	bool _Advance(uint64_t work)
	{
		fDone += work;
		const uint64_t step = fTotal == 0 ? kReportSteps : fDone * kReportSteps / fTotal;
		if (step <= fReportedStep || step >= kReportSteps)
			return true;
		fReportedStep = step;
		return fSink.UpdateProgress(fTotal, fDone);
	}

	VDFileOpProgressSink& fSink;
	std::vector<Entry> fEntries;
	std::vector<char> fBuffer;
	uint64_t fTotal = 0;
	uint64_t fDone = 0;
	uint64_t fReportedStep = 0;
};

int32_t _MoveItem(
    const std::string& source, const std::string& destination, VDFileOpProgressSink& sink)
{
	struct stat from, into;
	if (lstat(source.c_str(), &from) != 0 || stat(_ParentOf(destination).c_str(), &into) != 0)
		return kFileOpFailed;
	if (from.st_dev == into.st_dev)
		return vdp::MoveNoReplace(source.c_str(), destination.c_str()) == vdp::kMoveDone
		    ? kFileOpDone
		    : kFileOpFailed;
	// Another file system: a copy, then the source goes. A stopped or failed copy leaves the
	// source as it was.
	ItemCopier copier(sink);
	const int32_t result = copier.Copy(source, destination);
	if (result != kFileOpDone)
		return result;
	return vdp::RemoveTree(source.c_str()) ? kFileOpDone : kFileOpFailed;
}

void RunFileOperation(void* data)
{
	std::unique_ptr<VD_FileOpRecord> record(static_cast<VD_FileOpRecord*>(data));
	VDFileOpProgressSink sink(record->cancelFlag);
	int32_t result;
	if (record->kind == kFileOpCopy) {
		ItemCopier copier(sink);
		result = copier.Copy(record->source.Buffer(), record->destination.Buffer());
	} else {
		result = _MoveItem(record->source.Buffer(), record->destination.Buffer(), sink);
	}
	if (sink.Cancelled())
		result = kFileOpCancelled;

	// Out of the in-flight table before the final report: the requester may free the flag
	// while handling it, and make a new one at the same address for its next operation.
	bool abandoned = false;
	if (record->cancelFlag != nullptr) {
		std::lock_guard lock(sInFlightLock);
		auto found = sInFlight.find(record->cancelFlag);
		if (found != sInFlight.end()) {
			abandoned = found->second;
			sInFlight.erase(found);
		}
	}
	NotifyFileOpProgress(record->cancelFlag, 1.0, true, result);
	if (abandoned)
		delete record->cancelFlag;
}

bool _CopyLink(const VD_Path& from, const VD_Path& to)
{
	std::string target;
	if (!_ReadLink(from.Buffer(), target))
		return false;
	struct stat existing;
	if (lstat(to.Buffer(), &existing) == 0) {
		if (S_ISDIR(existing.st_mode) || unlink(to.Buffer()) != 0)
			return false;
	}
	return symlink(target.c_str(), to.Buffer()) == 0;
}

bool _IsLink(const VD_Path& path)
{
	struct stat info;
	return lstat(path.Buffer(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool _CopyFolderContent(const VD_Path& source, const VD_Path& destination)
{
	VD_DirIterator entries(source.Buffer(), true);
	if (!destination.IsFolder() && !destination.CreateFolder(false, false))
		return false;
	while (const char* name = entries.Next()) {
		VD_Path from(source);
		from.Append(name);
		VD_Path to(destination);
		to.Append(name);
		if (from.IsFolder()) {
			if (name[0] == '.')
				continue;
			// Followed, a link to a folder could lead back up the tree and never end.
			if (_IsLink(from)) {
				if (!_CopyLink(from, to))
					return false;
			} else if (!_CopyFolderContent(from, to)) {
				return false;
			}
			continue;
		}
		if (from.Equals(to))
			continue;
		if (!from.IsFile() || !from.CopyTo(to))
			return false;
	}
	return true;
}

} // namespace

int32_t StartFileOperation(
    uint8_t kind, const VD_Path* source, const VD_Path* destination, uint8_t* cancelFlag)
{
	if (cancelFlag != nullptr)
		_WriteFlag(cancelFlag, 0);
	if (source == nullptr || destination == nullptr)
		return kFileOpMissingArgument;
	if (source->Equals(*destination)) {
		NotifyFileOpProgress(cancelFlag, 1.0, true, kFileOpDone);
		return kFileOpDone;
	}
	if (!source->Exists())
		return kFileOpSourceMissing;
	if (!destination->ParentFolder().IsFolder())
		return kFileOpFolderMissing;

	auto record = std::make_unique<VD_FileOpRecord>(
	    VD_FileOpRecord {kind, *source, *destination, cancelFlag});
	if (cancelFlag != nullptr) {
		std::lock_guard lock(sInFlightLock);
		sInFlight[cancelFlag] = false;
	}
	if (!StartThread(RunFileOperation, record.get(), kThreadPriorityNormal)) {
		if (cancelFlag != nullptr) {
			std::lock_guard lock(sInFlightLock);
			sInFlight.erase(cancelFlag);
		}
		return kFileOpFailed;
	}
	record.release();
	return kFileOpDone;
}

int32_t StartCopyItem(uint8_t* cancelFlag, const VD_Path* source, const VD_Path* destination)
{
	return StartFileOperation(kFileOpCopy, source, destination, cancelFlag);
}

int32_t StartMoveItem(uint8_t* cancelFlag, const VD_Path* source, const VD_Path* destination)
{
	return StartFileOperation(kFileOpMove, source, destination, cancelFlag);
}

bool NotifyFileOpProgress(uint8_t* cancelFlag, double fraction, bool complete, int32_t error)
{
	VD_Message report(kFileOpReportCode);
	report.SetPtr("VD_FileOp", cancelFlag);
	report.Set("percentDone", VD_String("%f", fraction).Buffer());
	report.Set("complete", complete ? "TRUE" : "FALSE");
	report.Set("Error", VD_String("%d", error).Buffer());
	VD_NotificationCenter::Get()->Notify(&report);
	// After the final report the requester may already have freed its flag.
	if (complete || cancelFlag == nullptr)
		return true;
	return _ReadFlag(cancelFlag) == 0;
}

void AbandonFileOperation(uint8_t* cancelFlag)
{
	if (cancelFlag == nullptr)
		return;
	_WriteFlag(cancelFlag, 1);
	{
		std::lock_guard lock(sInFlightLock);
		auto found = sInFlight.find(cancelFlag);
		if (found != sInFlight.end()) {
			found->second = true;
			return;
		}
	}
	delete cancelFlag;
}

bool CopyFolder(const VD_Path& source, const VD_Path& destination)
{
	// Copying into itself would never end.
	if (_LiesInside(destination.Buffer(), source.Buffer()))
		return false;
	return _CopyFolderContent(source, destination);
}

int32_t RenameItem(const VD_Path* source, const VD_Path* destination)
{
	if (source == nullptr || destination == nullptr)
		return kFileOpMissingArgument;
	if (!source->Exists())
		return kFileOpSourceMissing;
	if (destination->Exists())
		return kFileOpDestinationExists;
	switch (vdp::MoveNoReplace(source->Buffer(), destination->Buffer())) {
	case vdp::kMoveDone:
		return kFileOpDone;
	case vdp::kMoveDestinationExists:
		// Something appeared there since the test above.
		return kFileOpDestinationExists;
	default:
		return kFileOpRenameFailed;
	}
}
