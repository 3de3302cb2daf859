#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "lib_kovo/render/exportformat.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_base/foundation/vd_string.h"

class ExportSettings;
class KovoRenderMgrBase;
class VD_BaseImage;

// What a queue window offers the worker that exports its queue. Every call but the lock's own
// is made with the window's queue lock held, except PostProgress and SetTitleSuffix, which only
// post to the interface thread.
class ExportQueueWindow {
public:
	virtual ~ExportQueueWindow();

	// The window's queue lock, tried for up to the given time; false when it stayed busy.
	virtual bool LockQueue(int32_t milliseconds) = 0;
	virtual void UnlockQueue() = 0;
	// The head item's document path and settings; false when the queue is empty.
	virtual bool HeadItem(VD_String& documentPath, ExportSettings& settings) = 0;
	virtual void RemoveFirstItem() = 0;
	// A line for the user, such as the name of an item that could not be exported.
	virtual void PostStatus(const char* text) = 0;
	virtual void PostProgress(const char* fileName, int32_t percent, int32_t elapsedSeconds) = 0;
	virtual void SetTitleSuffix(const char* suffix) = 0;
	// 1 running, 2 paused.
	virtual int32_t RunState() const = 0;
	// The queue ran empty; sent once per run, never after a stop.
	virtual void FinishExport() = 0;
	// Lent to every render as its second image; may be null.
	virtual VD_BaseImage* WorkImage() = 0;
};

// The document's size and the frame image's size for one export.
struct ExportOutputSize {
	int32_t documentWidth = 0;
	int32_t documentHeight = 0;
	int32_t frameWidth = 0;
	int32_t frameHeight = 0;
};

// Half size, the multiples of 4 movies and presets need, and the size limits of legacy
// QuickTime (document and frame) and animated GIF (frame only) outputs.
ExportOutputSize ExportQueueOutputSize(
    const ExportFormat& format, bool halfSize, int32_t width, int32_t height);

// The frames a movie writer is opened for.
int32_t ExportQueueMovieFrames(int32_t startFrame, int32_t endFrame, bool halfFps);

// The output path of one item: the base name cut at its last "." (the document name when that
// leaves nothing), "-" and the composition name when there is one, made safe for a file name.
// Image sequences and SVG frames get a folder of their own (a fresh numbered one with
// overwrite off), created here; a file that exists is not overwritten with overwrite off: the
// first free name with a number after the base name is taken. Empty when the sequence folder
// cannot be made.
VD_Path ExportQueueOutputPath(const VD_String& folder, const VD_String& baseName,
    const VD_String& documentName, const VD_String& compName, const ExportFormat& format,
    bool overwrite);

// Exports a queue window's items one after another on a thread of its own, below normal
// priority; pause through the window's run state, stop through Stop.
class ExportQueueWorker {
public:
	using RenderManagerFactory = std::function<std::unique_ptr<KovoRenderMgrBase>(bool threaded)>;

	explicit ExportQueueWorker(ExportQueueWindow& window);
	ExportQueueWorker(const ExportQueueWorker&) = delete;
	ExportQueueWorker& operator=(const ExportQueueWorker&) = delete;
	// Stops and joins a worker still running.
	~ExportQueueWorker();

	// Replaces the render managers the worker makes (tests).
	void SetRenderManagerFactory(RenderManagerFactory factory);

	// Starts the thread; false when one runs already.
	bool Start();
	// Asks the worker to leave at its next pass and waits for it. Never called with the
	// window's queue lock held.
	void Stop();
	// Waits for a worker that runs to its end.
	void Join();
	bool Finished() const { return fFinished.load(); }
	bool StopRequested() const { return fStop.load(); }
	// The document paths of the items that could not be exported in the last run.
	const VD_PathList& FailedItems() const { return fFailed; }
	// The output paths written in the last run.
	const VD_PathList& Outputs() const { return fOutputs; }

private:
	struct Item;

	void _Run();
	void _RunQueue();
	// Sets up the head item; false when it failed or the queue is empty (empty set).
	bool _SetUpNext(bool& empty);
	void _ReportProgress();
	void _FinishItem();
	// Removes the head item under the lock tried for 3 seconds; false when it stayed busy.
	bool _RemoveHead();
	void _Fail(const char* path, const char* why);
	void _Release();

	ExportQueueWindow& fWindow;
	RenderManagerFactory fFactory;
	std::thread fThread;
	std::atomic<bool> fStop {false};
	std::atomic<bool> fFinished {true};
	VD_PathList fFailed;
	VD_PathList fOutputs;
	std::unique_ptr<Item> fItem;
	// The head item is done (or failed) but could not be removed yet: only its removal is
	// retried.
	bool fRemovalPending = false;
	bool fAllComps = false;
	int32_t fCompCount = 0;
	int32_t fCompIndex = -1;
	int32_t fLastPercent = -1;
};
