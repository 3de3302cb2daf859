#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lib_kovo/render/kovorendermgrbase.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_media/pictures/vd_imagecache.h"

class ExportSettings;
class KovoDoc;
class FrameFileWriter;
struct VD_PixelBuffer;
namespace vdp {
struct ProcessMemory;
}

// Renders a frame range on several worker threads, each running its own KovoRenderMgr on its
// own copy of the settings. The first worker renders the caller's document, which the caller
// must leave alone until the render ends; every other worker renders its own copy, so every
// worker renders exactly what a single-threaded render of that document would. Where every
// frame of the document is drawn from that frame alone the first worker goes on with the
// caller's document and makes the copies in memory (KovoDoc::CopiesInMemory); any other
// document is copied by one JSON snapshot of it, which the first worker then renders a copy of
// too.
//
// The first worker starts alone. Once its first frame is done it knows what a frame costs, and
// adds workers only where their copies pay: while the frames left, shared out, save more time
// than the snapshot and the copies take, and while the copies keep the peak memory within half
// as much again as the peak so far (which a single-threaded render reaches too). Each worker
// takes the next frame nobody has taken (every second frame at half rate), so workers started
// later, or slower, take fewer. Image sequences are written by the workers (the copies' PNG
// files by writing threads they share, or by a copy itself where none is free); movie and
// animated-GIF frames are kept in memory as the workers finish them (a bounded number
// ahead of the writer: a worker further ahead waits) and handed to the writer by the calling
// thread strictly in frame order.
//
// A worker that fails (an exception, or frames it could not render or keep) stops the others;
// the render then ends with Failed() set instead of waiting for frames that will never come. A
// movie or GIF never gets a stand-in for a frame it lacks.
class KovoThreadedRenderMgr : public KovoRenderMgrBase {
public:
	// The worker table's size: no render starts more workers than this.
	static constexpr int32_t kMaxWorkers = 32;
	// Movie frames handed over per RenderNext call, so that the calling window stays responsive.
	static constexpr int32_t kMovieFramesPerCall = 5;

	KovoThreadedRenderMgr();
	// Stops workers still running and waits for them.
	~KovoThreadedRenderMgr() override;

	int32_t Begin(ExportSettings* settings) override;
	bool RenderNext() override;
	// Worker 0's frame; 0 without workers.
	int32_t CurrentFrame() const override;
	// The next frame to hand to the movie or GIF writer.
	int32_t WrittenFrame() const override;
	int32_t WorkerCount() const override;
	// One worker's share of its frames; for any other index the progress of worker 0 over the
	// whole range.
	float RenderedFraction(int32_t worker) const override;
	float WrittenFraction() const override;
	// Ends the render: the workers finish their current step and are waited for; frames kept
	// for the writer and not yet written are dropped.
	void Stop() override;
	void SetPaused(int32_t paused) override;
	// Waits at most `most` for what a RenderNext call would act on: a worker ended or a movie or
	// GIF frame kept for the writer since the last RenderNext looked, or frames that call left
	// ready. A caller polling between calls so learns of the end at once rather than up to a poll
	// later. False when the time ran out first.
	bool WaitForProgress(std::chrono::milliseconds most);

	// Worker 0 copies every finished frame into the image (not owned); set before Begin.
	void SetPreviewImage(VD_BaseImage* image) { fPreviewImage = image; }

	// Why the render ended early: a worker failed (its manager's own failure passed on), the
	// copies could not be made, or the range holds no frame.
	Failure FailureKind() const override;
	std::string FailureText() const override;

	// The most workers a range may use: the smallest of the processors, the frames the range
	// renders (half of them, rounded up, at half rate), maxThreads (bounded by 1 and the
	// processors) and kMaxWorkers; 0 for an empty range.
	static int32_t WorkersFor(
	    int32_t startFrame, int32_t endFrame, bool halfFps, int32_t processors, int32_t maxThreads);
	// Plans for this many processors instead of the system's count; 0 asks the system.
	void SetProcessorCount(int32_t count) { fProcessorCount = count; }

	// What adding workers would cost and save, in seconds, once the first worker has drawn a
	// frame: the frames nobody has taken yet, one frame's time, the part of the snapshot still to
	// be made (the first worker waits for it) and what each copy takes to read from it; for
	// copies made in memory, what the first worker waits for them and what each takes.
	struct CopyCosts {
		int32_t framesLeft = 0;
		double frameSeconds = 0.0;
		double snapshotSeconds = 0.0;
		double copySeconds = 0.0;
	};
	// The workers, the first one included, that finish the frames left soonest, at most
	// maxWorkers; 1 unless the copies save at least a tenth of the time one worker would take.
	// Frames drawn side by side each take longer (they share the memory bus), which the count
	// allows for.
	static int32_t WorkersThatPay(const CopyCosts& costs, int32_t maxWorkers);

	// What the workers would hold, in bytes: the process's peak resident memory so far and its
	// resident memory before the snapshot, the snapshot while it is made (0 once it is) and
	// while the copies read from it, the document each worker reads from it (the first worker
	// too, where it reads one), the frame buffers each worker after the first allocates and
	// what every worker's buffers may yet grow by over the range.
	struct MemoryCosts {
		int64_t peakBytes = 0;
		int64_t residentBytes = 0;
		int64_t makingBytes = 0;
		int64_t snapshotBytes = 0;
		int64_t documentBytes = 0;
		int64_t bufferBytes = 0;
		int64_t growthBytes = 0;
		bool firstReadsCopy = true;
	};
	// The most workers, at least 1 and at most maxWorkers, whose copies keep the peak within
	// half as much again as the peak so far: while the snapshot is made (1 where that alone
	// would not), while they read beside it, and once it has gone, with their frame buffers.
	static int32_t WorkersThatFit(const MemoryCosts& costs, int32_t maxWorkers);

	// The workers, the first one included, and the writing threads their copies share for PNG
	// files, that render the most frames at once: a copy that finds no writer free encodes its
	// frame itself, which takes longer. At most wanted workers, a thread a processor (the first
	// worker's own writing thread among them), and, where the memory is measured, within the
	// bound WorkersThatFit keeps with every writer holding writerBytes; unmeasured, wanted
	// workers. Where two plans render as many frames, the one with more workers.
	struct CopyWriting {
		int32_t workers = 1;
		int32_t writers = 0;
	};
	static CopyWriting SharedWritersFor(
	    const MemoryCosts& held, bool measured, int64_t writerBytes, int32_t processors, int32_t wanted);

	// How the workers are chosen: only those that pay (the default), or always as many as
	// WorkersFor allows, their copies made after the first worker's first frame all the same.
	enum class WorkerChoice { kWherePaid, kAll };
	void SetWorkerChoice(WorkerChoice choice) { fWorkerChoice = choice; }

	// How the last render's copies were made: none, read from a JSON snapshot, or in memory.
	enum class CopyKind { kNone, kSnapshot, kInMemory };
	CopyKind CopiesMade() const { return fCopyKind; }

protected:
	// The hand-over of one frame, in frame order; tests watch the order here.
	// False when the movie writer could not take the frame.
	[[nodiscard]] virtual bool _WriteMovieFrame(VD_PixelBuffer& frame, int32_t frameNumber);
	virtual void _WriteGifFrame(VD_PixelBuffer& frame, float seconds, int32_t frameNumber);
	// The render manager a worker runs.
	virtual std::unique_ptr<class KovoRenderMgr> _NewWorkerManager(int32_t index);
	// When the process's memory is read: as the render starts, after the first worker's first
	// frame, once the snapshot is parsed and once the first copies have been read from it, or
	// once the copies have been made in memory.
	enum class MemoryMoment { kStart, kFirstFrame, kParsed, kCopiesRead, kCopiedInMemory };
	// The process's memory at that moment; false when it cannot be told.
	[[nodiscard]] virtual bool _ReadMemory(MemoryMoment moment, vdp::ProcessMemory& memory);
	// A worker's finished movie or GIF frame, copied for the writer (mirrored for a movie that
	// wants it), on the worker's thread; waits while the writer is too far behind. False, with
	// why, when no copy could be made: the render then fails.
	[[nodiscard]] virtual bool _KeepFrame(VD_BaseImage& frame, int32_t frameNumber, std::string& why);

private:
	struct Snapshot;
	struct Worker;

	// The first worker and its thread; false (with the failure recorded) when it could not start.
	bool _StartWorkers();
	bool _PrepareWorker(Worker& worker);
	// On the first worker's thread after its first frame, while its document stands still: has
	// the copies that pay made in memory and started, where the document's frames each stand
	// alone, or else writes the snapshot and starts the copies from it.
	void _AddWorkers(Worker& first);
	// On the first worker's thread, for a document whose frames each stand alone: makes the
	// copies wanted (as many as surely fit) in memory, weighs them by the heap they took and
	// starts as many workers as fit, each on a copy of its own (making more where more fit).
	// held and memory are what _AddWorkers weighed.
	void _StartCopiesInMemory(Worker& first, int32_t wanted, MemoryCosts held, bool knowsMemory,
	    const vdp::ProcessMemory& memory);
	// count copies of the caller's document made in memory, ready to render; empty on failure.
	std::vector<std::unique_ptr<KovoDoc>> _CopiesInMemory(int32_t count);
	// Prepares the worker and starts its thread; false when either fails.
	bool _StartWorker(Worker& worker);
	// On the reader's thread: parses the snapshot, starts the workers after the reader that could
	// draw were a copy next to nothing and reads the reader's copy beside theirs, then weighs the
	// copies by what those took: as many more as fit are started, or those beyond what fits draw
	// nothing. False, with the failure recorded, when the snapshot cannot be parsed or the copy
	// read.
	bool _StartCopies(Worker& reader);
	// Starts workers first..end - 1 as copies; the index of the first not started.
	int32_t _StartCopiesFrom(int32_t first, int32_t end);
	// Writes the snapshot of the caller's document the copies are read from, and lowers wanted
	// to what pays once the writing's time is known.
	void _WriteSnapshot(int32_t& wanted, double frameSeconds);
	// Parses the snapshot's text, which then goes; false when it could not be parsed.
	bool _ParseSnapshot();
	// The next frame nobody has taken, now the worker's; past the end when none is left.
	int32_t _TakeFrame(Worker& worker);
	int32_t _FramesLeft() const;
	// How many workers and how many writers shared by the copies (PNG files) render the most
	// frames at once within the memory, or for other files whether the copies write their frames
	// behind, and how many workers that lets fit.
	void _ChooseCopyWriting(const MemoryCosts& held, bool measured, const Worker& first,
	    int32_t processors, int32_t& wanted);
	// The worker's target, in memory a PNG frame can be encoded in where its copy does so.
	bool _AllocateTarget(Worker& worker);
	// A copy's finished PNG frame, on the copy's thread: handed to a shared writer that is free,
	// or else encoded here in the frame's own memory. False, with why and the render failed, when
	// the file, or the last one of the writer taken, could not be written.
	[[nodiscard]] bool _WriteCopyFrame(
	    Worker& worker, VD_BaseImage& frame, int32_t frameNumber, std::string& why);
	// The outcome of the writer's last file; false, with why and the render failed, for a file
	// that could not be written.
	[[nodiscard]] bool _TakeWriterResult(FrameFileWriter& writer, std::string& why);
	// Once every worker has ended: waits for the shared writers' files and lets them go.
	void _FinishWriters();
	// Reads the worker's own copy of the document from the snapshot; false, with the failure
	// recorded, when it cannot be made. Every copy read counts one off fCopiesToRead.
	bool _ReadCopy(Worker& worker);
	// Counts a read off: the last one lets the snapshot go and wakes the copies waiting for it.
	void _CopyRead();
	void _NotifyReads();
	// Gives the worker its document, on the worker's thread: the caller's for the first, for the
	// others the copy made in memory or else one read from the snapshot, and its first frame; false, with the failure
	// recorded, when a copy cannot be made, and false without one when no frame is left for it.
	bool _ReadWorkerDocument(Worker& worker);
	void _RunWorker(Worker& worker);
	// Copies the done bytes the worker's manager set into the shared ones.
	void _PublishDone(Worker& worker);
	void _CopyPreview(Worker& worker, bool lastFrame);
	bool _AnyWorkerRunning() const;
	// Waits for every thread and destroys what the workers held.
	void _EndWorkers();
	// Hands over the movie or GIF frames that are ready, in order; true when more are ready.
	bool _WriteReadyFrames();
	void _DropKeptFrames();
	void _Fail(Failure kind, const std::string& why);
	// Wakes a caller in WaitForProgress.
	void _MarkProgress();
	// Sets the stop flag and wakes workers waiting for the writer.
	void _RequestStop();
	bool _HandsFramesToWriter() const;

	ExportSettings* fSettings = nullptr;
	bool fStartPending = true;
	int32_t fFrameCount = 0;
	std::unique_ptr<std::atomic<uint8_t>[]> fFrameDone;
	bool fFlipForMovie = false;
	// Changed by the caller's thread under fKeptLock; workers read it under the lock.
	int32_t fNextFrameToWrite = 0;
	// The finished movie or GIF frames not yet written, by frame number.
	std::mutex fKeptLock;
	std::condition_variable fKeptChanged;
	std::map<int32_t, std::unique_ptr<VD_BaseImage>> fKeptFrames;
	// How many frames past the next one to write a worker may keep.
	int32_t fKeptAhead = 1;
	// Keeps the pictures any worker decodes until every worker has ended: the copies of the
	// document share one decode of each file.
	std::unique_ptr<VD_ImageCache::Hold> fPictureHold;
	std::atomic<bool> fStopRequested {false};
	VD_BaseImage* fPreviewImage = nullptr;
	std::atomic<int32_t> fPaused {0};
	// Workers started so far; the first worker adds to it from its thread.
	std::atomic<int32_t> fWorkerCount {0};
	// The most workers this range may have (WorkersFor, 1 with a live simulation).
	int32_t fWorkerLimit = 0;
	WorkerChoice fWorkerChoice = WorkerChoice::kWherePaid;
	CopyKind fCopyKind = CopyKind::kNone;
	// The next frame to take, and the step between frames (2 at half rate).
	std::atomic<int32_t> fNextFrame {0};
	int32_t fFrameStep = 1;
	// Whether the workers after the first write their frames on a thread of their own.
	bool fCopiesWriteBehind = false;
	// Whether the copies' PNG frames go to the shared writers (or are encoded by the copies
	// themselves where none is free), and the writers; a writer is taken under fWritersLock by
	// one copy at a time.
	bool fCopiesShareWriters = false;
	std::unique_ptr<FrameFileWriter[]> fWriters;
	std::unique_ptr<bool[]> fWriterTaken;
	int32_t fWriterCount = 0;
	std::mutex fWritersLock;
	// The memory a copy's target lies in, where its PNG frames are encoded; 0 for its pixels
	// alone.
	size_t fCopyTargetBytes = 0;
	// The heap in use as the render started: what the first worker's frame added to it, and an
	// upper bound of what a copy holds.
	int64_t fStartHeap = -1;
	std::unique_ptr<Worker[]> fWorkers;
	// Kept until the last copy has been read from it; the copies wait for that before they draw.
	std::unique_ptr<Snapshot> fSnapshot;
	std::atomic<int32_t> fCopiesToRead {0};
	// Copies from this index on were read before the copies were weighed and do not fit: they
	// let their documents go instead of drawing.
	std::atomic<int32_t> fDrawingWorkers {kMaxWorkers};
	std::mutex fReadLock;
	std::condition_variable fReadsDone;
	// Counts the workers ended and the frames kept, for WaitForProgress.
	std::mutex fProgressLock;
	std::condition_variable fProgressChanged;
	uint64_t fProgress = 0;
	// What the caller's last RenderNext had seen of it, and whether that call left kept frames
	// unwritten: progress made meanwhile must not be waited for again (the caller's thread only,
	// the first under the lock).
	uint64_t fProgressSeen = 0;
	bool fFramesLeftReady = false;
	bool fWorkersEnded = true;
	std::atomic<int32_t> fFailureKind {0};
	mutable std::mutex fFailureMutex;
	std::string fFailureText;
	int32_t fProcessorCount = 0;
	// The display-quality flags from before a draw-mode render, put back when it ends.
	uint32_t fSavedQualityFlags = 0;
	bool fQualityFlagsHeld = false;
};
