#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "lib_kovo/render/kovorendermgrbase.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_media/pictures/vd_imagecache.h"

class ExportSettings;
struct VD_PixelBuffer;

// Renders a frame range on several worker threads, each running its own KovoRenderMgr on its
// own copy of the settings. The first worker renders the caller's document, which the caller
// must leave alone until the render ends; every other worker renders its own copy, read from one
// JSON snapshot of it, so every worker renders exactly what a single-threaded render of that
// document would.
//
// Frames are dealt out in a fixed interleave: with n workers worker g renders start + g x s,
// start + (g + n) x s, ... (s is 2 at half rate). Image sequences are written by the workers;
// movie and animated-GIF frames are kept in memory as the workers finish them (a bounded number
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

	// Worker 0 copies every finished frame into the image (not owned); set before Begin.
	void SetPreviewImage(VD_BaseImage* image) { fPreviewImage = image; }

	// Why the render ended early: a worker failed (its manager's own failure passed on), the
	// copies could not be made, or the range holds no frame.
	Failure FailureKind() const override;
	std::string FailureText() const override;

	// The workers a range needs: the smallest of the processors, the frames the range renders
	// (half of them, rounded up, at half rate), maxThreads (bounded by 1 and the processors) and
	// kMaxWorkers; 0 for an empty range.
	static int32_t WorkersFor(
	    int32_t startFrame, int32_t endFrame, bool halfFps, int32_t processors, int32_t maxThreads);
	// Plans for this many processors instead of the system's count; 0 asks the system.
	void SetProcessorCount(int32_t count) { fProcessorCount = count; }

protected:
	// The hand-over of one frame, in frame order; tests watch the order here.
	// False when the movie writer could not take the frame.
	[[nodiscard]] virtual bool _WriteMovieFrame(VD_PixelBuffer& frame, int32_t frameNumber);
	virtual void _WriteGifFrame(VD_PixelBuffer& frame, float seconds, int32_t frameNumber);
	// The render manager a worker runs.
	virtual std::unique_ptr<class KovoRenderMgr> _NewWorkerManager(int32_t index);
	// A worker's finished movie or GIF frame, copied for the writer (mirrored for a movie that
	// wants it), on the worker's thread; waits while the writer is too far behind. False, with
	// why, when no copy could be made: the render then fails.
	[[nodiscard]] virtual bool _KeepFrame(VD_BaseImage& frame, int32_t frameNumber, std::string& why);

private:
	struct Snapshot;
	struct Worker;

	// Snapshot, copies and threads; false (with the failure recorded) when nothing could start.
	bool _StartWorkers();
	bool _PrepareWorker(Worker& worker, int32_t workerCount);
	// Gives the worker its document, on the worker's thread: the caller's for the first, a copy
	// parsed and read from the snapshot for the others; false, with the failure recorded, when a
	// copy cannot be made.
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
	int32_t fWorkerCount = 0;
	std::unique_ptr<Worker[]> fWorkers;
	std::unique_ptr<Snapshot> fSnapshot;
	bool fWorkersEnded = true;
	std::atomic<int32_t> fFailureKind {0};
	mutable std::mutex fFailureMutex;
	std::string fFailureText;
	int32_t fProcessorCount = 0;
	// The display-quality flags from before a draw-mode render, put back when it ends.
	uint32_t fSavedQualityFlags = 0;
	bool fQualityFlagsHeld = false;
};
