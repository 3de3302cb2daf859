#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

// Change notification for folders: inotify read on one thread of its own, which waits in poll on
// the inotify descriptor and an eventfd that wakes it for queued requests. Folders are opened
// and closed only on that thread (through Queue), and every change is reported there, so a
// request that closes a folder is never overtaken by a report about it.
//
// A change is a file of the folder written and closed, moved into the folder (saves done by
// rename), or given new rights or both new times (as touch sets them). Sub-folders are not
// watched. A contents function, when given, also hears of entries made, deleted or moved away
// and of the folder itself going (with an empty name).
namespace vdp {

class FolderWatch {
public:
	// Called on the watch thread with the context a folder was added with and the name of the
	// changed entry.
	using ChangeFunction = std::function<void(void* context, const char* name)>;
	using Request = std::function<void()>;

	explicit FolderWatch(ChangeFunction onChange, ChangeFunction onContents = nullptr);
	// Stops the thread.
	~FolderWatch();
	FolderWatch(const FolderWatch&) = delete;
	FolderWatch& operator=(const FolderWatch&) = delete;

	// Starts the thread; false when the system refuses the descriptors or the thread.
	[[nodiscard]] bool Start();
	// Runs the queued requests that came before, then ends the thread and waits for it.
	// Not from the watch thread.
	void Stop();
	bool IsRunning() const { return fRunning.load(); }
	bool IsWatchThread() const;

	// Runs the request on the watch thread, after those queued before; false (not run) when the
	// thread is not running.
	bool Queue(Request request);
	// Waits until every change the system reported before the call has been handed on.
	// Not from the watch thread; at once when the thread is not running.
	void Flush();

	// On the watch thread only. A handle for the folder (>= 0), or -1 when it cannot be
	// watched. The same folder may be added with several contexts.
	[[nodiscard]] int32_t AddFolder(const char* path, void* context);
	void RemoveFolder(int32_t handle, void* context);

private:
	void _Run();
	// Reads and hands on what the descriptor holds now; false when reading failed.
	bool _ReadChanges();
	void _RunRequests();

	ChangeFunction fOnChange;
	ChangeFunction fOnContents;
	int fNotify = -1;
	int fWake = -1;
	std::thread fThread;
	std::atomic<bool> fRunning {false};
	bool fStopping = false;
	std::mutex fRequestLock;
	std::vector<Request> fRequests;
	// Watch descriptor to the contexts added for it; watch thread only.
	std::unordered_map<int32_t, std::vector<void*>> fContexts;
};

} // namespace vdp
