#include "vd_platform/fs/vdp_folderwatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>

namespace vdp {

namespace {

// Written and closed, moved in, and new times as touch sets them (both times: the system reports
// a change of the modification time alone as a write in progress, which is not watched, so that
// a file is never reported half-written).
constexpr uint32_t kChangeMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_ATTRIB;
// What else changes a folder's listing: entries made, deleted or moved away, the folder going.
constexpr uint32_t kContentsMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF;
// Room for many events per read; each is at most the header plus NAME_MAX + 1 bytes.
constexpr size_t kEventBufferSize = 64 * 1024;

} // namespace

FolderWatch::FolderWatch(ChangeFunction onChange, ChangeFunction onContents)
    : fOnChange(std::move(onChange))
    , fOnContents(std::move(onContents))
{
}

FolderWatch::~FolderWatch()
{
	Stop();
}

bool FolderWatch::Start()
{
	if (fRunning.load())
		return true;
	fNotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	fWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
	if (fNotify < 0 || fWake < 0) {
		if (fNotify >= 0)
			close(fNotify);
		if (fWake >= 0)
			close(fWake);
		fNotify = fWake = -1;
		return false;
	}
	fStopping = false;
	fRunning.store(true);
	try {
		fThread = std::thread([this] { _Run(); });
	} catch (const std::system_error&) {
		fRunning.store(false);
		close(fNotify);
		close(fWake);
		fNotify = fWake = -1;
		return false;
	}
	return true;
}

void FolderWatch::Stop()
{
	if (!fThread.joinable())
		return;
	(void)Queue([this] {
		std::lock_guard lock(fRequestLock);
		fRunning.store(false);
		fStopping = true;
	});
	fThread.join();
	fRunning.store(false);
	for (auto& [descriptor, contexts] : fContexts)
		inotify_rm_watch(fNotify, descriptor);
	fContexts.clear();
	close(fNotify);
	close(fWake);
	fNotify = fWake = -1;
	std::lock_guard lock(fRequestLock);
	fRequests.clear();
}

bool FolderWatch::IsWatchThread() const
{
	return fThread.get_id() == std::this_thread::get_id();
}

bool FolderWatch::Queue(Request request)
{
	{
		std::lock_guard lock(fRequestLock);
		if (!fRunning.load())
			return false;
		fRequests.push_back(std::move(request));
	}
	const uint64_t one = 1;
	(void)!write(fWake, &one, sizeof(one));
	return true;
}

void FolderWatch::Flush()
{
	// A request dropped unrun by Stop destroys the promise, which also ends the wait.
	auto done = std::make_shared<std::promise<void>>();
	std::future<void> finished = done->get_future();
	// The events the kernel holds now are read before the answer is given.
	if (!Queue([this, done] {
		    (void)_ReadChanges();
		    done->set_value();
	    }))
		return;
	finished.wait();
}

int32_t FolderWatch::AddFolder(const char* path, void* context)
{
	if (path == nullptr || fNotify < 0)
		return -1;
	const int descriptor = inotify_add_watch(
	    fNotify, path, kChangeMask | (fOnContents ? kContentsMask : 0) | IN_ONLYDIR);
	if (descriptor < 0)
		return -1;
	fContexts[descriptor].push_back(context);
	return descriptor;
}

void FolderWatch::RemoveFolder(int32_t handle, void* context)
{
	auto found = fContexts.find(handle);
	if (found == fContexts.end())
		return;
	std::vector<void*>& contexts = found->second;
	auto at = std::find(contexts.begin(), contexts.end(), context);
	if (at != contexts.end())
		contexts.erase(at);
	if (contexts.empty()) {
		inotify_rm_watch(fNotify, handle);
		fContexts.erase(found);
	}
}

void FolderWatch::_Run()
{
	while (!fStopping) {
		pollfd waits[2] = {{fNotify, POLLIN, 0}, {fWake, POLLIN, 0}};
		if (poll(waits, 2, -1) < 0) {
			if (errno == EINTR)
				continue;
			break;
		}
		if (waits[0].revents & POLLIN)
			(void)_ReadChanges();
		if (waits[1].revents & POLLIN) {
			uint64_t count = 0;
			(void)!read(fWake, &count, sizeof(count));
			_RunRequests();
		}
	}
}

void FolderWatch::_RunRequests()
{
	std::vector<Request> requests;
	{
		std::lock_guard lock(fRequestLock);
		requests.swap(fRequests);
	}
	for (Request& request : requests)
		request();
}

bool FolderWatch::_ReadChanges()
{
	alignas(inotify_event) static thread_local char buffer[kEventBufferSize];
	for (;;) {
		const ssize_t length = read(fNotify, buffer, sizeof(buffer));
		if (length < 0)
			return errno == EAGAIN || errno == EINTR;
		if (length == 0)
			return true;
		for (ssize_t offset = 0; offset < length;) {
			const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
			offset += ssize_t(sizeof(inotify_event) + event->len);
			// An overflow loses the changes; a removed folder's descriptor is gone.
			if (event->mask & IN_Q_OVERFLOW)
				continue;
			if (event->mask & IN_IGNORED) {
				fContexts.erase(event->wd);
				continue;
			}
			const bool named = event->len != 0 && event->name[0] != '\0';
			if (!named && !(fOnContents && (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF))))
				continue;
			auto found = fContexts.find(event->wd);
			if (found == fContexts.end())
				continue;
			// A copy: the change function may add or remove folders.
			const std::vector<void*> contexts = found->second;
			for (void* context : contexts) {
				if (named && (event->mask & kChangeMask))
					fOnChange(context, event->name);
				if (fOnContents)
					fOnContents(context, named ? event->name : "");
			}
		}
	}
}

} // namespace vdp
