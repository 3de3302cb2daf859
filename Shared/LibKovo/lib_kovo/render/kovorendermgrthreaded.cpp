// The first worker renders the caller's document itself, from the range's first frame. After
// that frame, between two frames of its own, it weighs the frames left against what copies cost.
// Where every frame of the document is drawn from that frame alone it makes the copies that pay
// in memory (the layers cloned rather than written and read back, which took most of a copy's
// time), starts a worker on each and goes on drawing. Any other document gets one JSON snapshot:
// the first worker parses it, starts the copies, each read from the parsed snapshot, and draws
// a copy too; the last one to finish reading lets the snapshot go. Every worker takes its frames
// one at a time from one counter; the copies' PNG files go to writing threads they share. The
// caller only watches the shared done bytes and, for movies and GIFs, hands the frames the
// workers kept to the writer in order.
//
// What the threads share: the stop and pause flags, the frame counter, the worker count and the
// done bytes (atomics), the failure text (under a mutex), the kept movie or GIF frames and the
// next frame to write (under a mutex of their own), the shared writers (each taken by one copy
// at a time under a mutex), the preview image (worker 0 only) and the snapshot, which nobody
// changes while workers read it. Everything else a worker touches is its own: document (the caller's for the
// first worker, which the caller leaves alone until the render ends), settings, images, raster
// and render manager. Bone groups announce changes only on the main thread, so copies
// read on the workers send no notifications.

#include "lib_kovo/render/kovorendermgrthreaded.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/framefilewriter.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/kovorendermgr.h"
#include "lib_kovo/document/rootedpathset.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_raster3d.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_rand15.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_media/movies/vd_gifwriter.h"
#include "vd_media/movies/vd_moviewriter.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_platform/memory/vdp_memory.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/thread/vdp_thread.h"

namespace {

constexpr int32_t kSnapshotVersion = 1040;
constexpr const char* kSnapshotComment = "temp file - render animation";
constexpr int32_t kPauseMs = 100;
constexpr float kDefaultFps = 24.0f;

// The process-wide display-quality flags a draw-mode step of KovoRenderMgr sets around each
// layer it draws.
constexpr uint32_t kDrawModeFlags = 236;
constexpr uint32_t kDrawModeAntialiasFlag = 256;
constexpr uint32_t kDrawModeShapeEffectsFlag = 1024;

// Kept movie or GIF frames waiting for the writer: each worker may run this many frames ahead of
// it, and all of them together at most kKeptFrameBytes, but never fewer than one frame a worker
// (the frame the writer waits for is then always one a worker may keep).
constexpr int32_t kKeptFramesPerWorker = 3;
constexpr uint64_t kKeptFrameBytes = 512ull << 20;

// Copies may raise the process's peak memory to this share of the peak before them, which a
// single-threaded render of the range reaches as well.
constexpr double kPeakShare = 1.5;
// Before the snapshot is written its cost is guessed from the heap in use (which holds the
// document, and more): writing took up to 13 ns per heap byte (a document of 10,000 small vector
// layers, whose many default channels write long), parsing it 1.3 times as long and reading one
// copy from the parsed snapshot about as long as the writing.
constexpr double kWriteSecondsPerHeapByte = 13e-9;
constexpr double kParsePerWrite = 1.3;
constexpr double kCopyPerWrite = 1.0;
// Copies made in memory, side by side, took up to this share of what writing the snapshot is
// guessed to take (a document of 10,000 small vector layers; the reference scene's a twelfth).
constexpr double kInMemoryCopyPerWrite = 0.35;
// Encoding a frame's PNG file takes less than this per pixel (several times what it takes here).
constexpr double kEncodeSecondsPerPixelBound = 1e-7;
// Writing and parsing the snapshot held up to 3.3 times the heap in use before it at once, its
// text and its tree (the reference scene); the tree alone, which the copies read from once the
// text has gone, 1.5 times.
constexpr double kSnapshotPerHeapByte = 3.5;
constexpr double kSnapshotTreePerHeapByte = 1.6;
// A copy's resident pages against the heap bytes it was read into: the copies read side by
// side, each into its own thread's heap, which holds somewhat more than it hands out.
constexpr double kCopyResidentPerHeapByte = 1.25;
// A worker's padded drawing buffer holds more pages as later frames draw where the first did
// not: the reference scene's workers grew by half what its first frame drew over the range.
constexpr double kDrawnGrowthShare = 0.5;
// A copy that encodes its PNG frames itself renders this share of the frames one writing behind
// does: it took half as long again per frame.
constexpr double kEncodingItselfPace = 1.0 / 1.5;
// A writer the copies share is found busy now and then, when two copies finish at once: it
// encodes about three quarters of the frames it could.
constexpr double kSharedWriterUse = 0.75;
// Each frame drawn beside others takes longer: four workers of the reference scene each took
// about 1.45 times a lone worker's frame time.
constexpr double kSlowdownPerWorker = 0.15;
// Copies must save at least this share of the time one worker would take: the costs are
// estimates.
constexpr double kPayShare = 0.9;

double SecondsSince(std::chrono::steady_clock::time_point start)
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Whether every frame of the group is drawn from its frame alone: no layer keeps anything from
// the frames drawn before (a simulation, bone dynamics, a script's state), so that the document
// taken to frame 0 and back, as writing the snapshot does, draws its next frame as it would have.
// Only the kinds known to hold nothing of the kind pass.
bool DrawsEachFrameAlone(const GroupLayer& group)
{
	if (group.IsPhysicsEnabled(-1))
		return false;
	for (int32_t i = 0; i < group.CountLayers(); i++) {
		const KovoLayer* layer = group.Layer(i);
		if (layer == nullptr || !layer->LayerScript().IsEmpty())
			return false;
		switch (layer->LayerType()) {
		case LT_VECTOR:
		case LT_IMAGE:
		case LT_TEXT:
		case LT_NOTE:
		case LT_AUDIO:
			break;
		case LT_GROUP: {
			const auto* inner = dynamic_cast<const GroupLayer*>(layer);
			if (inner == nullptr || !DrawsEachFrameAlone(*inner))
				return false;
			break;
		}
		default:
			return false;
		}
	}
	return true;
}

} // namespace

// What every worker's document copy is made from.
struct KovoThreadedRenderMgr::Snapshot {
	// Written on the first worker's thread; dropped once parsed.
	std::unique_ptr<KovoDocWriter> text;
	// Parsed once, on a thread of its own; the workers read it side by side, each through a
	// reader of its own, and nobody parses it again.
	std::unique_ptr<KovoDocReader> parsed;
	RootedPathSet roots;
	// The caller's document's file: a copy's layer scripts reach the same folder as the
	// caller's, from the copy's first frame.
	std::string filePath;
	int32_t width = 0;
	int32_t height = 0;
	// The layer a single-layer render draws; empty for the whole document.
	std::string layerUuid;
	// What the copies were weighed with before it was written, and how many were wanted then.
	MemoryCosts held;
	bool knowsMemory = false;
	int32_t wanted = 1;
};

struct KovoThreadedRenderMgr::Worker {
	int32_t index = 0;
	uint32_t seed = 0;
	ExportSettings settings;
	std::unique_ptr<KovoRenderMgr> manager;
	std::unique_ptr<KovoDoc> document;
	std::unique_ptr<VD_BaseImage> targetImage;
	// The bytes the target's pixels lie in where a PNG frame can be encoded in them, else 0.
	size_t targetScratch = 0;
	int32_t targetWidth = 0;
	int32_t targetHeight = 0;
	std::unique_ptr<VD_BaseImage> workImage;
	std::unique_ptr<VD_Raster3D> raster;
	// Set by this worker's manager, on this worker's thread only; published from there.
	std::vector<uint8_t> doneFlags;
	// The frames this worker took, in order, and how many of them are published as done; on
	// this worker's thread only.
	std::vector<int32_t> taken;
	size_t published = 0;
	// When the worker started; the first worker weighs more workers once, after its first frame.
	std::chrono::steady_clock::time_point started;
	bool weighWorkers = false;
	int32_t previewFrame = INT_MIN;
	std::thread thread;
	std::atomic<bool> running {false};
	// Published after every step for the progress queries of the caller's thread.
	std::atomic<int32_t> currentFrame {0};
	std::atomic<float> renderedFraction {0.0f};
};

KovoThreadedRenderMgr::KovoThreadedRenderMgr()
    : fWorkers(std::make_unique<Worker[]>(kMaxWorkers))
{
}

KovoThreadedRenderMgr::~KovoThreadedRenderMgr()
{
	Stop();
}

int32_t KovoThreadedRenderMgr::WorkersFor(
    int32_t startFrame, int32_t endFrame, bool halfFps, int32_t processors, int32_t maxThreads)
{
	if (endFrame < startFrame)
		return 0;
	int32_t frames = endFrame - startFrame + 1;
	if (halfFps)
		frames = (frames + 1) / 2;
	processors = std::max(processors, 1);
	maxThreads = std::clamp(maxThreads, 1, processors);
	return std::min({processors, frames, maxThreads, kMaxWorkers});
}

int32_t KovoThreadedRenderMgr::WorkersThatPay(const CopyCosts& costs, int32_t maxWorkers)
{
	if (maxWorkers < 2 || costs.framesLeft < 1 || !(costs.frameSeconds > 0.0))
		return 1;
	const double alone = costs.framesLeft * costs.frameSeconds;
	int32_t best = 1;
	double bestSeconds = alone;
	// A copy with no frame left to take adds nothing.
	const int32_t most = std::min(maxWorkers, costs.framesLeft + 1);
	for (int32_t workers = 2; workers <= most; workers++) {
		const double slowdown = 1.0 + kSlowdownPerWorker * (workers - 1);
		// Frames are not split: the worker with the most of them ends last.
		const int32_t mostFrames = (costs.framesLeft + workers - 1) / workers;
		const double shared
		    = (alone * slowdown + (workers - 1) * std::max(costs.copySeconds, 0.0)) / workers;
		const double seconds = std::max(costs.snapshotSeconds, 0.0)
		    + std::max(shared, mostFrames * costs.frameSeconds * slowdown);
		if (seconds < bestSeconds) {
			best = workers;
			bestSeconds = seconds;
		}
	}
	return bestSeconds <= kPayShare * alone ? best : 1;
}

int32_t KovoThreadedRenderMgr::WorkersThatFit(const MemoryCosts& costs, int32_t maxWorkers)
{
	const double room = kPeakShare * double(costs.peakBytes) - double(costs.residentBytes);
	// Nobody reads a copy before the snapshot has been written and parsed.
	if (room < double(std::max<int64_t>(costs.makingBytes, 0)))
		return 1;
	const double document = double(std::max<int64_t>(costs.documentBytes, 1));
	const double buffers = double(std::max<int64_t>(costs.bufferBytes, 0));
	const double snapshot = double(std::max<int64_t>(costs.snapshotBytes, 0));
	const double growth = double(std::max<int64_t>(costs.growthBytes, 0));
	for (int32_t workers = std::max(maxWorkers, 1); workers > 1; workers--) {
		// The first worker holds what it holds already, but for its copy where it reads one.
		const double copies = costs.firstReadsCopy ? workers : workers - 1;
		const bool reads = copies * document + snapshot + growth <= room;
		const bool draws = copies * document + (workers - 1) * buffers + workers * growth <= room;
		if (reads && draws)
			return workers;
	}
	return 1;
}

KovoThreadedRenderMgr::CopyWriting KovoThreadedRenderMgr::SharedWritersFor(
    const MemoryCosts& held, bool measured, int64_t writerBytes, int32_t processors, int32_t wanted)
{
	// A copy holds the buffers the first worker's frame added but for its writing thread's copy
	// of the frame. One that finds no writer free encodes its frame in the frame's own memory,
	// which takes longer: with writers for half of the copies or more no copy waits.
	MemoryCosts copies = held;
	copies.bufferBytes = std::max<int64_t>(held.bufferBytes - writerBytes, 0);
	CopyWriting best;
	double bestPace = 1.0;
	for (int32_t workers = measured ? 2 : std::max(wanted, 1); workers <= wanted; workers++) {
		// Every thread a processor: the workers, the first one's writing thread and the writers.
		const int32_t most = std::min(workers - 1, std::max(processors - workers - 1, 0));
		for (int32_t writers = 0; writers <= most; writers++) {
			MemoryCosts costs = copies;
			costs.residentBytes += writers * writerBytes;
			if (measured && WorkersThatFit(costs, workers) < workers)
				break;
			const double pace = 1.0
			    + std::min(double(workers - 1),
			        (workers - 1 + writers * kSharedWriterUse) * kEncodingItselfPace);
			// As many frames at once from more workers: they take more of them each second.
			if (pace > bestPace + 1e-9 || (pace > bestPace - 1e-9 && workers > best.workers)) {
				best = {workers, writers};
				bestPace = pace;
			}
		}
	}
	return best;
}

int32_t KovoThreadedRenderMgr::Begin(ExportSettings* settings)
{
	// A manager serves one range: anything of an earlier one ends first.
	Stop();
	fSettings = settings;
	if (settings == nullptr)
		return 0;
	PrepareFrameSteps(*settings);
	fStartPending = true;
	fStopRequested.store(false);
	fFailureKind.store(0);
	{
		std::lock_guard<std::mutex> lock(fFailureMutex);
		fFailureText.clear();
	}
	{
		std::lock_guard<std::mutex> lock(fKeptLock);
		fKeptFrames.clear();
		fNextFrameToWrite = settings->startFrame;
	}
	return settings->startFrame;
}

KovoRenderMgrBase::Failure KovoThreadedRenderMgr::FailureKind() const
{
	return static_cast<Failure>(fFailureKind.load());
}

std::string KovoThreadedRenderMgr::FailureText() const
{
	std::lock_guard<std::mutex> lock(fFailureMutex);
	return fFailureText;
}

void KovoThreadedRenderMgr::_Fail(Failure kind, const std::string& why)
{
	{
		std::lock_guard<std::mutex> lock(fFailureMutex);
		if (fFailureKind.load() != 0)
			return;
		fFailureText = why;
		fFailureKind.store(static_cast<int32_t>(kind));
	}
	// The other workers stop too: the render cannot be completed.
	_RequestStop();
}

void KovoThreadedRenderMgr::_RequestStop()
{
	{
		std::lock_guard<std::mutex> lock(fKeptLock);
		fStopRequested.store(true);
	}
	fKeptChanged.notify_all();
	{
		std::lock_guard<std::mutex> lock(fReadLock);
	}
	fReadsDone.notify_all();
}

bool KovoThreadedRenderMgr::_HandsFramesToWriter() const
{
	return fSettings != nullptr
	    && (fSettings->movieWriter != nullptr || fSettings->gifWriter != nullptr);
}

bool KovoThreadedRenderMgr::_KeepFrame(VD_BaseImage& frame, int32_t frameNumber, std::string& why)
{
	const int32_t step = std::max(fSettings->frameInc, 1);
	{
		// Waits while the writer is too far behind; the frame it waits for is never held here.
		std::unique_lock<std::mutex> lock(fKeptLock);
		fKeptChanged.wait(lock, [&]() {
			return fStopRequested.load() || (frameNumber - fNextFrameToWrite) / step < fKeptAhead;
		});
		// A stopped render writes nothing more: the frame is let go, and no failure is made of it.
		if (fStopRequested.load())
			return true;
	}
	auto kept = std::make_unique<VD_BaseImage>();
	if (!frame.HasPixels() || kept->Allocate(frame.Width(), frame.Height(), 32) != 0) {
		why = "Frame " + std::to_string(frameNumber)
		    + " could not be kept for the writer: memory was short for it.";
		return false;
	}
	kept->CopyFrom(frame);
	if (fFlipForMovie)
		kept->Buffer()->FlipVertical();
	{
		std::lock_guard<std::mutex> lock(fKeptLock);
		fKeptFrames[frameNumber] = std::move(kept);
	}
	_MarkProgress();
	return true;
}

bool KovoThreadedRenderMgr::_StartWorkers()
{
	ExportSettings& settings = *fSettings;
	KovoDoc* document = settings.document;
	if (document != nullptr) {
		settings.renderStyle = document->GlobalRenderStyle();
		if (!document->Antialiasing())
			settings.antialiasing = false;
	}

	fPictureHold = std::make_unique<VD_ImageCache::Hold>();
	fFrameCount = std::max(settings.endFrame - settings.startFrame + 1, 0);
	fFrameDone = std::make_unique<std::atomic<uint8_t>[]>(static_cast<size_t>(fFrameCount) + 1);
	for (int32_t i = 0; i < fFrameCount; i++)
		fFrameDone[i].store(0);
	{
		std::lock_guard<std::mutex> lock(fKeptLock);
		fKeptFrames.clear();
		fNextFrameToWrite = settings.startFrame;
	}

	fWorkerCount.store(0);
	fWorkerLimit = WorkersFor(settings.startFrame, settings.endFrame, settings.halfFps,
	    fProcessorCount > 0 ? fProcessorCount : ProcessorCount(),
	    KovoModelState::Instance().maxRenderThreads);
	if (fWorkerLimit < 1) {
		_Fail(Failure::kEmptyRange, EmptyRangeText(settings.startFrame, settings.endFrame));
		return false;
	}
	// A live simulation runs in one document, frame after frame; copies would not move.
	if (document != nullptr && fWorkerLimit > 1
	    && document->HasLivePhysicsWithin(settings.startFrame, settings.endFrame))
		fWorkerLimit = 1;
	if (document != nullptr && settings.layer != nullptr
	    && document->LayerByUUID(settings.layer->UUID()) == nullptr) {
		// A layer the document does not hold has nothing to render: refused before any worker
		// starts.
		_Fail(Failure::kRender, "A render worker could not be prepared.");
		return false;
	}
	fSnapshot.reset();
	fCopyKind = CopyKind::kNone;
	fFrameStep = settings.halfFps ? 2 : 1;
	fNextFrame.store(settings.startFrame);
	vdp::ProcessMemory memory;
	const bool knowsMemory = _ReadMemory(MemoryMoment::kStart, memory);
	fStartHeap = knowsMemory ? memory.heapBytes : -1;

	fFlipForMovie = false;
	if (_HandsFramesToWriter()) {
		fFlipForMovie = settings.movieWriter != nullptr
		    && (settings.outputFormat.Matches("Movie|AVI Movie")
		        || settings.outputFormat.kind == ExportFormat::kPreset);
		// The frames go from the workers to the writer in memory: a frame is never written to a
		// file and read back, which cost a decode per frame and could fail on its own.
		int32_t width = 1, height = 1;
		if (settings.targetImage != nullptr && settings.targetImage->HasPixels()) {
			width = settings.targetImage->Width();
			height = settings.targetImage->Height();
		} else if (document != nullptr) {
			width = std::max(document->Width(), 1);
			height = std::max(document->Height(), 1);
		}
		const uint64_t frameBytes = uint64_t(width) * uint64_t(height) * 4;
		const int64_t byBytes = int64_t(kKeptFrameBytes / std::max<uint64_t>(frameBytes, 1));
		std::lock_guard<std::mutex> lock(fKeptLock);
		fKeptAhead = int32_t(std::clamp<int64_t>(
		    byBytes, fWorkerLimit, int64_t(fWorkerLimit) * kKeptFramesPerWorker));
	}

	const uint32_t seed = static_cast<uint32_t>(std::clock());
	for (int32_t i = 0; i < kMaxWorkers; i++) {
		fWorkers[i].index = i;
		fWorkers[i].seed = seed;
	}
	// A copy's PNG frames, one file each, go to writers the copies share.
	{
		VD_String probe("frame.");
		probe.Append(settings.outputFormat.FileExtension());
		fCopiesShareWriters = !_HandsFramesToWriter() && !settings.exportLayersIndividually
		    && !settings.savePath.IsEmpty() && settings.outputFormat.Matches("Image")
		    && ImageFormatIsPng(probe.Buffer());
	}
	fCopiesWriteBehind = false;
	fCopyTargetBytes = 0;
	fWriterCount = 0;
	fDrawingWorkers.store(kMaxWorkers);
	Worker& first = fWorkers[0];
	fWorkersEnded = false;
	if (!_PrepareWorker(first)) {
		_Fail(Failure::kRender, "A render worker could not be prepared.");
		return false;
	}

	// Draw-mode steps set the flags and put back what they found: with several workers one
	// would find another's value, draw with the wrong one and leave it behind. Holding the
	// draw-mode value for the whole render makes every worker set and find the same.
	if (settings.useDrawMode) {
		uint32_t& flags = KovoModelState::Instance().displayQualityFlags;
		fSavedQualityFlags = flags;
		fQualityFlagsHeld = true;
		flags = kDrawModeFlags | (settings.antialiasing ? kDrawModeAntialiasFlag : 0)
		    | (settings.shapeEffects ? kDrawModeShapeEffectsFlag : 0);
	}
	first.running.store(true);
	try {
		first.thread = std::thread([this, &first]() { _RunWorker(first); });
	} catch (const std::exception&) {
		first.running.store(false);
		_Fail(Failure::kRender, "A render thread could not be started.");
		return false;
	}
	fWorkerCount.store(1, std::memory_order_release);
	return true;
}

int32_t KovoThreadedRenderMgr::_FramesLeft() const
{
	const int32_t next = fNextFrame.load();
	return next > fSettings->endFrame ? 0 : (fSettings->endFrame - next) / fFrameStep + 1;
}

int32_t KovoThreadedRenderMgr::_TakeFrame(Worker& worker)
{
	if (fStopRequested.load())
		return fSettings->endFrame + 1;
	// Between the first worker's frames its document stands still: the snapshot is made then.
	if (worker.weighWorkers && !worker.taken.empty()) {
		worker.weighWorkers = false;
		_AddWorkers(worker);
		// A copy that could not be made has stopped the render.
		if (fStopRequested.load())
			return fSettings->endFrame + 1;
	}
	const int32_t frame = fNextFrame.fetch_add(fFrameStep);
	if (frame <= fSettings->endFrame)
		worker.taken.push_back(frame);
	return frame;
}

void KovoThreadedRenderMgr::_AddWorkers(Worker& first)
{
	KovoDoc* document = fSettings->document;
	int32_t wanted = std::min(fWorkerLimit, _FramesLeft() + 1);
	if (document == nullptr || wanted < 2 || fStopRequested.load())
		return;
	const bool all = fWorkerChoice == WorkerChoice::kAll;
	// A document whose frames stand each alone is drawn on by the first worker, copies or not;
	// any other goes to frame 0 and back while the snapshot is written, and from then on the
	// first worker renders a copy too.
	// Such a document's copies are made in memory: no snapshot is held, and a copy costs a clone.
	const bool inMemory = document->Root() != nullptr && DrawsEachFrameAlone(*document->Root());

	// Every worker reading a copy holds a document read from the snapshot (what the first copy's
	// reading took, and until it is read at most the heap in use before the render), and every
	// worker after the first its frames' buffers too: what the first worker's frame added. The
	// snapshot's text and tree are held while it is made, its tree while they read, and it is
	// gone before those buffers come. The peak they are weighed against stays the one from before
	// the snapshot, which a single-threaded render reaches too.
	vdp::ProcessMemory memory;
	MemoryCosts held;
	held.firstReadsCopy = !inMemory;
	const auto weigh = [&]() {
		held.peakBytes = memory.peakResidentBytes;
		held.residentBytes = memory.residentBytes;
		held.documentBytes = std::max<int64_t>(fStartHeap, 1);
		// What the first worker's frame added: the heap it took, whichever pages it reused, and
		// the pages its padded drawing buffer, which lies in pages of its own, drew. A copy that
		// encodes its frames itself holds a filtered picture as large as the frame the writing
		// thread keeps: it costs the same either way. A first worker drawing into the caller's
		// frame image added no frame of its own, which every copy allocates.
		held.bufferBytes = std::max<int64_t>(memory.heapBytes - fStartHeap, 0)
		    + first.manager->DrawnBytes();
		if (first.targetImage == nullptr)
			held.bufferBytes += int64_t(first.targetWidth) * first.targetHeight * 4 + first.targetHeight;
		held.growthBytes = int64_t(kDrawnGrowthShare * double(first.manager->DrawnBytes()));
		held.makingBytes = inMemory ? 0 : int64_t(kSnapshotPerHeapByte * double(held.documentBytes));
		held.snapshotBytes
		    = inMemory ? 0 : int64_t(kSnapshotTreePerHeapByte * double(held.documentBytes));
	};
	// The heap in use stands in for a copy until one has been read: two workers must fit even
	// so, but how many more is told by the first copies.
	bool knowsMemory = !all && fStartHeap >= 0;
	const double writeSeconds = double(std::max<int64_t>(fStartHeap, 1)) * kWriteSecondsPerHeapByte;
	const CopyCosts copying = inMemory
	    ? CopyCosts {_FramesLeft(), 0.0, writeSeconds * kInMemoryCopyPerWrite,
	        writeSeconds * kInMemoryCopyPerWrite}
	    : CopyCosts {_FramesLeft(), 0.0, writeSeconds * (1.0 + kParsePerWrite),
	        writeSeconds * kCopyPerWrite};
	double frameSeconds = SecondsSince(first.started);
	if (!all) {
		// Copies that would not pay even were the first frame's file as slow as encoding ever is
		// are not worth waiting for it: that wait held back the next frame of such a render.
		CopyCosts atMost = copying;
		atMost.frameSeconds = frameSeconds
		    + double(first.targetWidth) * double(first.targetHeight) * kEncodeSecondsPerPixelBound;
		if (WorkersThatPay(atMost, wanted) < 2)
			return;
		// A frame takes its drawing and its encoding: where the writing thread is the slower,
		// every later frame waits for it, and the frame is timed with its file written. Where
		// the drawing alone has every worker allowed pay, the file could only add to that.
		CopyCosts drawn = copying;
		drawn.frameSeconds = frameSeconds;
		if (WorkersThatPay(drawn, wanted) < wanted) {
			first.manager->FinishFrameFile();
			frameSeconds = SecondsSince(first.started);
		}
	}
	// What reading the document freed (its text and parsed tree, several times the document)
	// goes back before the memory is weighed, only where copies may pay: it would count against
	// their room, and a render without copies would only fault those pages in again.
	if (knowsMemory)
		vdp::ReleaseFreeHeap();
	knowsMemory = knowsMemory && _ReadMemory(MemoryMoment::kFirstFrame, memory);
	weigh();
	if (knowsMemory && WorkersThatFit(held, wanted) < 2)
		return;
	if (!all) {
		CopyCosts measured = copying;
		measured.framesLeft = _FramesLeft();
		measured.frameSeconds = frameSeconds;
		wanted = WorkersThatPay(measured, wanted);
	}
	if (wanted < 2)
		return;
	if (inMemory) {
		_StartCopiesInMemory(first, wanted, held, knowsMemory, memory);
		return;
	}
	_WriteSnapshot(wanted, frameSeconds);
	fSnapshot->held = held;
	fSnapshot->knowsMemory = knowsMemory;
	fSnapshot->wanted = wanted;
	// The first worker reads a copy too, whatever else is decided, with its frame file finished
	// so that nothing else allocates while the copies are weighed.
	first.manager->FinishFrameFile();
	(void)_StartCopies(first);
}

void KovoThreadedRenderMgr::_StartCopiesInMemory(Worker& first, int32_t wanted, MemoryCosts held,
    bool knowsMemory, const vdp::ProcessMemory& memory)
{
	fCopyKind = CopyKind::kInMemory;
	// As many copies as could be held were each as large as the heap in use before the render
	// (which overstates a copy several times over) are made at once, side by side: a copy takes
	// a fraction of a frame. Their heap growth then tells what each holds, and how many of them
	// draw, or how many more are made.
	int32_t made = wanted;
	if (knowsMemory) {
		MemoryCosts making = held;
		making.bufferBytes = 0;
		made = std::min(made, WorkersThatFit(making, wanted));
	}
	if (made < 2)
		return;
	std::vector<std::unique_ptr<KovoDoc>> copies = _CopiesInMemory(made - 1);
	if (copies.empty()) {
		_Fail(Failure::kRender, "The document could not be copied for rendering.");
		return;
	}
	// The resident memory weighed against stays the one from before them: they count among the
	// copies weighed.
	vdp::ProcessMemory copied;
	const bool measured = knowsMemory && _ReadMemory(MemoryMoment::kCopiedInMemory, copied);
	if (measured) {
		const int64_t grown = std::max<int64_t>(copied.heapBytes - memory.heapBytes, 0);
		held.documentBytes = std::max<int64_t>(
		    int64_t(kCopyResidentPerHeapByte * double(grown / int64_t(copies.size()))), 1);
	}
	const int32_t processors = fProcessorCount > 0 ? fProcessorCount : ProcessorCount();
	_ChooseCopyWriting(held, measured, first, processors, wanted);
	wanted = std::min(wanted, _FramesLeft() + 1);
	if (wanted > made) {
		std::vector<std::unique_ptr<KovoDoc>> more = _CopiesInMemory(wanted - made);
		for (std::unique_ptr<KovoDoc>& copy : more)
			copies.push_back(std::move(copy));
	}
	// Copies beyond what fits go before any worker allocates its frames.
	const size_t drawing = size_t(std::max(wanted - 1, 0));
	if (drawing < copies.size()) {
		copies.resize(drawing);
		vdp::ReleaseFreeHeap();
	}
	for (size_t i = 0; i < copies.size(); i++) {
		Worker& worker = fWorkers[i + 1];
		worker.document = std::move(copies[i]);
		if (fStopRequested.load() || !_StartWorker(worker)) {
			// The workers started go on; the copies nobody draws go.
			worker.document.reset();
			return;
		}
		fWorkerCount.store(int32_t(i) + 2, std::memory_order_release);
	}
}

std::vector<std::unique_ptr<KovoDoc>> KovoThreadedRenderMgr::_CopiesInMemory(int32_t count)
{
	KovoDoc& document = *fSettings->document;
	std::vector<std::unique_ptr<KovoDoc>> copies = document.CopiesInMemory(count, kSnapshotVersion);
	for (std::unique_ptr<KovoDoc>& made : copies) {
		// Copies are made only for ranges without a live simulation (see _StartWorkers).
		made->ResetLayerState();
		made->SetDimensions(document.Width(), document.Height());
	}
	return copies;
}

bool KovoThreadedRenderMgr::_StartWorker(Worker& worker)
{
	if (!_PrepareWorker(worker))
		return false;
	worker.running.store(true);
	try {
		worker.thread = std::thread([this, &worker]() { _RunWorker(worker); });
	} catch (const std::exception&) {
		worker.running.store(false);
		return false;
	}
	return true;
}

bool KovoThreadedRenderMgr::_StartCopies(Worker& reader)
{
	if (!_ParseSnapshot()) {
		fSnapshot.reset();
		_Fail(Failure::kRender, "The document could not be copied for rendering.");
		return false;
	}
	MemoryCosts held = fSnapshot->held;
	const int32_t processors = fProcessorCount > 0 ? fProcessorCount : ProcessorCount();
	vdp::ProcessMemory parsed;
	const bool measured = fSnapshot->knowsMemory && _ReadMemory(MemoryMoment::kParsed, parsed);
	if (measured) {
		held.makingBytes = 0;
		held.snapshotBytes = std::max<int64_t>(parsed.residentBytes - held.residentBytes, 0);
	}
	// As many copies as could draw were a copy next to nothing, and could be read were each as
	// large as the heap in use before the render (the whole program's, which overstates a copy
	// several times over), are read side by side with the reader's: what the heap grows by tells
	// what each holds, and how many of them draw, or how many more. Until that is known, one
	// count more keeps the snapshot.
	int32_t wanted = fSnapshot->wanted;
	if (measured) {
		MemoryCosts small = held;
		small.documentBytes = 1;
		_ChooseCopyWriting(small, true, fWorkers[0], processors, wanted);
		MemoryCosts reading = held;
		reading.bufferBytes = 0;
		wanted = std::min(wanted, WorkersThatFit(reading, wanted));
	} else {
		_ChooseCopyWriting(held, false, fWorkers[0], processors, wanted);
	}
	wanted = std::min(wanted, _FramesLeft() + 1);
	int32_t started = reader.index + 1;
	fCopiesToRead.store(1 + std::max(wanted - reader.index, 1));
	started = _StartCopiesFrom(started, wanted);
	if (!_ReadCopy(reader)) {
		_CopyRead();
		return false;
	}
	{
		std::unique_lock<std::mutex> lock(fReadLock);
		fReadsDone.wait(lock, [this]() { return fCopiesToRead.load() <= 1 || fStopRequested.load(); });
	}
	vdp::ProcessMemory copied;
	if (measured && !fStopRequested.load() && _ReadMemory(MemoryMoment::kCopiesRead, copied)) {
		const int64_t copyBytes
		    = std::max<int64_t>(copied.heapBytes - parsed.heapBytes, 0) / (started - reader.index);
		held.documentBytes = std::max<int64_t>(
		    int64_t(kCopyResidentPerHeapByte * double(copyBytes)), 1);
		int32_t more = fSnapshot->wanted;
		_ChooseCopyWriting(held, true, fWorkers[0], processors, more);
		more = std::min(more, _FramesLeft() + 1);
		if (more > started) {
			fCopiesToRead.fetch_add(more - started);
			started = _StartCopiesFrom(started, more);
		} else if (more < started) {
			// The copies read beyond what fits let their documents go, and the snapshot with
			// them, before the others allocate their frames.
			fCopiesToRead.fetch_add(started - more);
			fDrawingWorkers.store(more);
			fWorkerCount.store(more, std::memory_order_release);
		}
	}
	_CopyRead();
	return true;
}

int32_t KovoThreadedRenderMgr::_StartCopiesFrom(int32_t first, int32_t end)
{
	if (end <= first)
		return first;
	for (int32_t i = first; i < end; i++) {
		if (fStopRequested.load() || !_StartWorker(fWorkers[i])) {
			// The workers started go on; the snapshot goes once they have read it.
			fCopiesToRead.fetch_sub(end - i);
			_NotifyReads();
			return i;
		}
		fWorkerCount.store(i + 1, std::memory_order_release);
	}
	return end;
}

void KovoThreadedRenderMgr::_ChooseCopyWriting(
    const MemoryCosts& held, bool measured, const Worker& first, int32_t processors, int32_t& wanted)
{
	const int64_t frameBytes = int64_t(first.targetWidth) * first.targetHeight * 4;
	fCopiesWriteBehind = false;
	fCopyTargetBytes = 0;
	fWriterCount = 0;
	if (!fCopiesShareWriters) {
		// A copy writing behind draws its next frame while a writing thread of its own encodes
		// the last, which holds a copy of the frame; where the processors outnumber the workers
		// twice over, otherwise those threads would only compete with the workers.
		const int32_t fit = measured ? WorkersThatFit(held, wanted) : wanted;
		const int32_t behind = std::min(fit, std::max(processors / 2, 1));
		fCopiesWriteBehind = behind >= 2;
		wanted = fCopiesWriteBehind ? behind : fit;
		return;
	}
	// A writer holds the PNG scanlines of the frame it encodes, a filter byte more per row.
	const int64_t writerBytes = frameBytes + first.targetHeight;
	const CopyWriting plan = SharedWritersFor(held, measured, writerBytes, processors, wanted);
	wanted = plan.workers;
	fWriterCount = plan.writers;
	fCopyTargetBytes = size_t(writerBytes);
	fWriters = plan.writers > 0 ? std::make_unique<FrameFileWriter[]>(size_t(plan.writers)) : nullptr;
	fWriterTaken = std::make_unique<bool[]>(size_t(std::max(plan.writers, 1)));
}

bool KovoThreadedRenderMgr::_WriteCopyFrame(
    Worker& worker, VD_BaseImage& frame, int32_t frameNumber, std::string& why)
{
	const VD_Path path = FrameFileName(
	    worker.settings.savePath.Buffer(), OutputFrameNumber(worker.settings, frameNumber));
	int32_t taken = -1;
	{
		std::lock_guard<std::mutex> lock(fWritersLock);
		for (int32_t i = 0; i < fWriterCount && taken < 0; i++) {
			if (!fWriterTaken[i] && (!fWriters[i].Busy() || fWriters[i].Done())) {
				fWriterTaken[i] = true;
				taken = i;
			}
		}
	}
	if (taken >= 0) {
		FrameFileWriter& writer = fWriters[taken];
		const bool result = _TakeWriterResult(writer, why);
		const bool started = result && writer.Start(frame, path, frameNumber);
		{
			std::lock_guard<std::mutex> lock(fWritersLock);
			fWriterTaken[taken] = false;
		}
		if (!result)
			return false;
		if (started)
			return true;
	}
	// No writer free, or no memory for its copy of the frame: the frame is encoded here.
	errno = 0;
	const bool written = worker.targetScratch > 0
	    ? FrameFileWriter::WriteWholeInPlace(frame, worker.targetScratch, path)
	    : FrameFileWriter::WriteWhole(frame, path);
	if (written)
		return true;
	why = WriteFailureText("Unable to write the frame file", path, errno);
	_Fail(Failure::kWrite, why);
	return false;
}

bool KovoThreadedRenderMgr::_TakeWriterResult(FrameFileWriter& writer, std::string& why)
{
	if (!writer.Busy())
		return true;
	const FrameFileWriter::Result result = writer.Wait();
	if (result.written)
		return true;
	why = WriteFailureText("Unable to write the frame file", result.path, result.cause);
	_Fail(Failure::kWrite, why);
	return false;
}

void KovoThreadedRenderMgr::_FinishWriters()
{
	std::string why;
	for (int32_t i = 0; i < fWriterCount; i++) {
		// A stopped render's files are completed, their outcome dropped.
		if (fStopRequested.load())
			(void)fWriters[i].Wait();
		else
			(void)_TakeWriterResult(fWriters[i], why);
	}
	fWriters.reset();
	fWriterTaken.reset();
	fWriterCount = 0;
}

void KovoThreadedRenderMgr::_WriteSnapshot(int32_t& wanted, double frameSeconds)
{
	KovoDoc& document = *fSettings->document;
	fCopyKind = CopyKind::kSnapshot;
	auto source = std::make_unique<Snapshot>();
	source->roots = document.SearchRoots();
	source->filePath = document.FilePath();
	source->text = std::make_unique<KovoDocWriter>();
	const auto start = std::chrono::steady_clock::now();
	// The copies hold the very values of the caller's document: six decimals would move every
	// simulation (particles, swinging bones) a little off the caller's.
	source->text->SetExactNumbers(true);
	(void)document.WriteJson(*source->text, kSnapshotComment, false, nullptr, kSnapshotVersion);
	// What is written is spent; what is left is known better now.
	if (fWorkerChoice == WorkerChoice::kWherePaid) {
		const double writeSeconds = SecondsSince(start);
		wanted = WorkersThatPay({_FramesLeft(), frameSeconds, writeSeconds * kParsePerWrite,
		                            writeSeconds * kCopyPerWrite},
		    wanted);
	}
	source->width = document.Width();
	source->height = document.Height();
	if (fSettings->layer != nullptr)
		source->layerUuid = fSettings->layer->UUID();
	fSnapshot = std::move(source);
}

bool KovoThreadedRenderMgr::_ParseSnapshot()
{
	Snapshot& source = *fSnapshot;
	source.parsed = std::make_unique<KovoDocReader>(source.roots, nullptr);
	// The tree is parsed on a thread of its own, so that it lies in a heap arena no copy
	// allocates from: once it goes its pages go back whole, where tree nodes among the first
	// copy's kept most of them.
	bool parsed = false;
	const auto parse = [&]() {
		VD_Error* error = nullptr;
		parsed = ParseWriterOutput(*source.parsed, *source.text, &error);
		delete error;
	};
	try {
		std::thread parser(parse);
		parser.join();
	} catch (const std::system_error&) {
		parse();
	}
	// The written text has gone; its pages need not count beside the copies.
	source.text.reset();
	vdp::ReleaseFreeHeap();
	return parsed;
}

bool KovoThreadedRenderMgr::_PrepareWorker(Worker& worker)
{
	const ExportSettings& caller = *fSettings;
	ExportSettings& copy = worker.settings;
	copy.Assign(caller);
	// Nothing the caller holds is shared: each worker has its own of everything it changes or
	// destroys, or none.
	copy.auxRenderer = nullptr;
	copy.psdWriter = nullptr;
	copy.scratchImageA = nullptr;
	copy.scratchImageB = nullptr;
	copy.raster = nullptr;
	copy.document = nullptr;
	copy.layer = nullptr;

	int32_t width = 0, height = 0;
	if (caller.document != nullptr) {
		width = caller.document->Width();
		height = caller.document->Height();
	}
	// The frames come out at the size the caller asked for.
	if (caller.targetImage != nullptr && caller.targetImage->HasPixels()) {
		width = caller.targetImage->Width();
		height = caller.targetImage->Height();
	}
	if (width < 1 || height < 1)
		return false;
	// The pixels are allocated and filled on the worker's own thread: done here, one worker
	// after another, they held back every worker's start.
	worker.targetWidth = width;
	worker.targetHeight = height;
	worker.workImage = std::make_unique<VD_BaseImage>();
	worker.targetImage.reset();
	if (worker.index == 0 && fPreviewImage == nullptr && caller.targetImage != nullptr
	    && caller.targetImage->HasPixels() && caller.targetImage->Buffer()->depth == 32) {
		// Nobody watches the caller's frame image: the first worker draws its frames there, a
		// frame's memory less than one of its own and none to allocate before the first frame.
		copy.targetImage = caller.targetImage;
	} else {
		worker.targetImage = std::make_unique<VD_BaseImage>();
		copy.targetImage = worker.targetImage.get();
	}
	copy.workImage = worker.workImage.get();
	if (caller.raster != nullptr) {
		worker.raster = std::make_unique<VD_Raster3D>();
		copy.raster = worker.raster.get();
	}

	copy.frameInc = fFrameStep;
	copy.halfFps = false;
	const bool handsFrames = _HandsFramesToWriter();
	if (handsFrames) {
		copy.renderingForParentMovie = true;
		copy.movieWriter = nullptr;
		copy.gifWriter = nullptr;
		copy.imgFormat = -1;
		copy.outputFormat = ExportFormat::ParseKey("Image|PNG");
		copy.savePath = VD_Path();
		// A movie or GIF frame is the whole frame, as a single-threaded render makes it.
		copy.exportLayersIndividually = false;
	}

	worker.manager = _NewWorkerManager(worker.index);
	if (worker.manager == nullptr)
		return false;
	if (handsFrames) {
		worker.manager->SetFrameSink([this](VD_BaseImage& frame, int32_t number, std::string& why) {
			return _KeepFrame(frame, number, why);
		});
	}
	// The first worker encodes its last frame on a writing thread of its own while it draws the
	// next, as a single-threaded render does; the others as the plan says.
	worker.manager->SetBackgroundWrites(worker.index == 0 || fCopiesWriteBehind);
	if (worker.index > 0 && fCopiesShareWriters) {
		worker.manager->SetFrameSink([this, &worker](VD_BaseImage& frame, int32_t number, std::string& why) {
			return _WriteCopyFrame(worker, frame, number, why);
		});
	}
	worker.manager->SetFrameSource([this, &worker]() { return _TakeFrame(worker); });
	worker.doneFlags.assign(static_cast<size_t>(fFrameCount) + 1, 0);
	worker.manager->SetFrameDoneFlags(worker.doneFlags.data(), caller.startFrame);
	worker.taken.clear();
	worker.published = 0;
	worker.previewFrame = INT_MIN;
	worker.currentFrame.store(caller.startFrame);
	worker.renderedFraction.store(0.0f);
	return true;
}

void KovoThreadedRenderMgr::_PublishDone(Worker& worker)
{
	const size_t before = worker.published;
	while (worker.published < worker.taken.size()) {
		const int32_t index = worker.taken[worker.published] - fSettings->startFrame;
		if (worker.doneFlags[size_t(index)] == 0)
			break;
		fFrameDone[index].store(1, std::memory_order_release);
		worker.published++;
	}
	worker.currentFrame.store(worker.manager->CurrentFrame());
	worker.renderedFraction.store(worker.manager->RenderedFraction(0));
	// A kept frame is written only once it shows as done: a caller that looked between its
	// keeping and this would otherwise wait on while the workers wait for the writer.
	if (worker.published != before && _HandsFramesToWriter())
		_MarkProgress();
}

void KovoThreadedRenderMgr::_CopyPreview(Worker& worker, bool lastFrame)
{
	if (worker.index != 0 || fPreviewImage == nullptr || !fPreviewImage->HasPixels())
		return;
	// The frame number moves on once a frame is finished; the last one does not move it.
	const int32_t frame = worker.manager->CurrentFrame();
	if (frame == worker.previewFrame && !lastFrame)
		return;
	worker.previewFrame = frame;
	VD_PixelBuffer& from = *worker.settings.targetImage->Buffer();
	VD_PixelBuffer& to = *fPreviewImage->Buffer();
	if (from.depth != to.depth || (from.depth != 8 && from.depth != 16 && from.depth != 32))
		return;
	from.EnsureRowBytes();
	to.EnsureRowBytes();
	const size_t rowBytes = size_t(std::min(from.width, to.width)) * (from.depth / 8);
	const int32_t rows = std::min(from.height, to.height);
	for (int32_t y = 0; y < rows; y++)
		std::memcpy(to.data + ptrdiff_t(y) * to.rowBytes, from.data + ptrdiff_t(y) * from.rowBytes,
		    rowBytes);
}

bool KovoThreadedRenderMgr::_ReadCopy(Worker& worker)
{
	ExportSettings& copy = worker.settings;
	std::unique_ptr<KovoDoc> document;
	KovoLayer* layer = nullptr;
	bool read = false;
	{
		// The reader shares the parsed snapshot: it goes before the snapshot can.
		const Snapshot& source = *fSnapshot;
		KovoDocReader reader(source.roots, nullptr);
		read = reader.ShareParsed(*source.parsed);
		if (read) {
			reader.SetInMemoryCopy(true);
			// The snapshot was written with exact numbers.
			reader.SetReadsExactNumbers(true);
			document = std::make_unique<KovoDoc>();
			document->SetSearchRoots(source.roots);
			document->SetFilePath(source.filePath.c_str());
			document->SetLoading(true);
			document->ReadJson(reader, false);
			document->SetLoading(false);
			// Copies are made only for ranges without a live simulation (see _StartWorkers).
			document->ResetLayerState();
			document->SetDimensions(source.width, source.height);
			if (!source.layerUuid.empty()) {
				layer = document->LayerByUUID(source.layerUuid.c_str());
				read = layer != nullptr;
			}
		}
	}
	_CopyRead();
	if (!read) {
		_Fail(Failure::kRender, "The document could not be copied for rendering.");
		return false;
	}
	copy.document = document.get();
	copy.layer = layer;
	worker.document = std::move(document);
	return true;
}

void KovoThreadedRenderMgr::_CopyRead()
{
	// The last copy read lets the snapshot go, and its pages with it: it can be as large as
	// several documents.
	// The reader of the first copies waits for them too.
	if (fCopiesToRead.fetch_sub(1) == 1) {
		fSnapshot.reset();
		vdp::ReleaseFreeHeap();
	}
	_NotifyReads();
}

void KovoThreadedRenderMgr::_NotifyReads()
{
	{
		std::lock_guard<std::mutex> lock(fReadLock);
	}
	fReadsDone.notify_all();
}

bool KovoThreadedRenderMgr::_AllocateTarget(Worker& worker)
{
	const size_t bytes = worker.index == 0 ? 0 : fCopyTargetBytes;
	worker.targetScratch = 0;
	if (worker.targetImage == nullptr)
		return worker.settings.targetImage->HasPixels();
	if (bytes == 0)
		return worker.targetImage->Allocate(worker.targetWidth, worker.targetHeight, 32) == 0;
	bool fresh = false;
	if (!AllocateInFreshPages(*worker.targetImage, worker.targetWidth, worker.targetHeight, bytes, fresh))
		return false;
	if (fresh) {
		worker.targetScratch = bytes;
		worker.manager->SetTargetScratchBytes(bytes);
	}
	return true;
}

bool KovoThreadedRenderMgr::_ReadWorkerDocument(Worker& worker)
{
	ExportSettings& copy = worker.settings;
	if (worker.index == 0) {
		copy.document = fSettings->document;
		copy.layer = fSettings->layer;
	} else if (worker.document != nullptr) {
		// Made in memory by the first worker, which holds no snapshot: it draws at once.
		copy.document = worker.document.get();
		copy.layer = nullptr;
		if (fSettings->layer != nullptr) {
			copy.layer = worker.document->LayerByUUID(fSettings->layer->UUID());
			if (copy.layer == nullptr) {
				_Fail(Failure::kRender, "The document could not be copied for rendering.");
				return false;
			}
		}
		worker.manager->SetBackgroundWrites(fCopiesWriteBehind);
	} else {
		if (fSnapshot == nullptr)
			return false;
		if (!_ReadCopy(worker))
			return false;
		// A copy's frame buffers come once the snapshot has gone, so that the two are never
		// held at once.
		std::unique_lock<std::mutex> lock(fReadLock);
		fReadsDone.wait(lock, [this, &worker]() {
			return fCopiesToRead.load() == 0 || fStopRequested.load()
			    || worker.index >= fDrawingWorkers.load();
		});
		if (worker.index >= fDrawingWorkers.load()) {
			// Read before the copies were weighed, and one more than fit.
			lock.unlock();
			copy.document = nullptr;
			copy.layer = nullptr;
			worker.document.reset();
			_CopyRead();
			return false;
		}
		// Copies are started before the last weighing: they write their frames as it says.
		worker.manager->SetBackgroundWrites(fCopiesWriteBehind);
	}
	if (!_AllocateTarget(worker)) {
		_Fail(Failure::kRender, "A render worker could not be prepared.");
		return false;
	}
	if (copy.document != nullptr)
		copy.targetImage->Fill(copy.document->BackCol());

	// The worker's first frame is the next nobody has taken, once it can render it.
	const int32_t first = _TakeFrame(worker);
	if (first > fSettings->endFrame)
		return false;
	copy.startFrame = first;
	copy.halfFps = false;
	(void)worker.manager->Begin(&copy);
	copy.halfFps = fSettings->halfFps;
	copy.masterStartFrame = fSettings->startFrame;
	worker.currentFrame.store(first);
	return true;
}

void KovoThreadedRenderMgr::_RunWorker(Worker& worker)
{
	worker.started = std::chrono::steady_clock::now();
	worker.weighWorkers = worker.index == 0 && fWorkerLimit > 1;
	(void)vdp::SetCurrentThreadPriority(vdp::kPriorityBelowNormal);
	// Changes the render writes are not reported while it runs; suspensions nest.
	VD_FolderWatcher* watcher = VD_FolderWatcher::Instance();
	watcher->Suspend();
	// Effects that draw from the thread's sequence start alike in every worker.
	SeedRand15(worker.seed);
	bool stopped = false;
	try {
		if (!_ReadWorkerDocument(worker))
			stopped = true;
		while (!stopped) {
			if (fStopRequested.load()) {
				stopped = true;
				break;
			}
			if (fPaused.load() != 0) {
				std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
				continue;
			}
			const bool more = worker.manager->RenderNext();
			_PublishDone(worker);
			_CopyPreview(worker, !more);
			if (!more)
				break;
		}
		if (worker.manager->Failed()) {
			_Fail(worker.manager->FailureKind(), worker.manager->FailureText());
		} else if (!fStopRequested.load() && worker.published < worker.taken.size()) {
			char text[96];
			std::snprintf(text, sizeof(text), "Frame %d could not be rendered.",
			    worker.taken[worker.published]);
			_Fail(Failure::kRender, text);
		}
	} catch (const std::bad_alloc&) {
		_Fail(Failure::kRender, "Out of memory while rendering.");
	} catch (const std::exception& e) {
		_Fail(Failure::kRender, std::string("Rendering failed: ") + e.what());
	} catch (...) {
		_Fail(Failure::kRender, "Rendering failed.");
	}
	// The copy is torn down here, while the other workers still draw, rather than one copy
	// after another on the caller's thread once all are done. Nothing outside this thread reads
	// it; the manager keeps only its frame counters for the caller.
	worker.settings.document = nullptr;
	worker.settings.layer = nullptr;
	worker.document.reset();
	watcher->Resume();
	// The last touch of shared state: the caller may clean up from here on (the manager itself
	// lives until this thread is joined).
	worker.running.store(false, std::memory_order_release);
	_MarkProgress();
}

void KovoThreadedRenderMgr::_MarkProgress()
{
	{
		std::lock_guard<std::mutex> lock(fProgressLock);
		fProgress++;
	}
	fProgressChanged.notify_all();
}

bool KovoThreadedRenderMgr::WaitForProgress(std::chrono::milliseconds most)
{
	if (fFramesLeftReady)
		return true;
	std::unique_lock<std::mutex> lock(fProgressLock);
	return fProgressChanged.wait_for(
	    lock, most, [&]() { return fProgress != fProgressSeen || !_AnyWorkerRunning(); });
}

bool KovoThreadedRenderMgr::_AnyWorkerRunning() const
{
	if (fWorkersEnded)
		return false;
	// The first worker is looked at first: once it has ended, every worker it started shows as
	// running until it has ended too.
	for (int32_t i = 0; i < kMaxWorkers; i++) {
		if (fWorkers[i].running.load(std::memory_order_acquire))
			return true;
	}
	return false;
}

void KovoThreadedRenderMgr::_EndWorkers()
{
	if (fWorkersEnded)
		return;
	// A worker may be waiting for the writer; a render that ends writes no more.
	if (fStopRequested.load())
		fKeptChanged.notify_all();
	vdp::MessagePump& pump = vdp::MessagePump::Shared();
	const bool pumpThread = pump.IsPumpThread();
	// A worker may be waiting for this thread to deliver one of its notifications.
	while (_AnyWorkerRunning()) {
		if (pumpThread)
			(void)pump.PumpOne(false);
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	for (int32_t i = 0; i < kMaxWorkers; i++) {
		Worker& worker = fWorkers[i];
		if (worker.thread.joinable())
			worker.thread.join();
		if (worker.manager != nullptr)
			worker.currentFrame.store(worker.manager->CurrentFrame());
		worker.manager.reset();
		worker.settings.document = nullptr;
		worker.settings.layer = nullptr;
		worker.settings.targetImage = nullptr;
		worker.settings.workImage = nullptr;
		worker.settings.raster = nullptr;
		worker.document.reset();
		worker.targetImage.reset();
		worker.workImage.reset();
		worker.raster.reset();
	}
	_FinishWriters();
	fWorkersEnded = true;
	fSnapshot.reset();
	fPictureHold.reset();
	if (fQualityFlagsHeld) {
		KovoModelState::Instance().displayQualityFlags = fSavedQualityFlags;
		fQualityFlagsHeld = false;
	}
	// The render owns the caller's auxiliary renderer, as a single-threaded one does.
	if (fSettings != nullptr) {
		delete fSettings->auxRenderer;
		fSettings->auxRenderer = nullptr;
	}
}

bool KovoThreadedRenderMgr::_ReadMemory(MemoryMoment /*moment*/, vdp::ProcessMemory& memory)
{
	return vdp::ReadProcessMemory(memory);
}

std::unique_ptr<KovoRenderMgr> KovoThreadedRenderMgr::_NewWorkerManager(int32_t /*index*/)
{
	return std::make_unique<KovoRenderMgr>();
}

bool KovoThreadedRenderMgr::_WriteMovieFrame(VD_PixelBuffer& frame, int32_t /*frameNumber*/)
{
	// A writer that was never opened takes nothing and fails nothing.
	return fSettings->movieWriter->WriteFrame(frame)
	    || fSettings->movieWriter->BackEnd() == nullptr;
}

void KovoThreadedRenderMgr::_WriteGifFrame(
    VD_PixelBuffer& frame, float seconds, int32_t /*frameNumber*/)
{
	fSettings->gifWriter->AddFrame(frame, seconds);
}

bool KovoThreadedRenderMgr::_WriteReadyFrames()
{
	ExportSettings& settings = *fSettings;
	const bool movie = settings.movieWriter != nullptr;
	float seconds = 1.0f / kDefaultFps;
	if (!movie && settings.document != nullptr && settings.document->Fps() > 0.0f)
		seconds = 1.0f / settings.document->Fps();
	if (!movie && settings.halfFps)
		seconds *= 2.0f;

	int32_t handed = 0;
	while (fNextFrameToWrite <= settings.endFrame) {
		if (movie && handed >= kMovieFramesPerCall)
			return true;
		const int32_t index = fNextFrameToWrite - settings.startFrame;
		if (fFrameDone[index].load(std::memory_order_acquire) == 0)
			return false;
		std::unique_ptr<VD_BaseImage> frame;
		{
			std::lock_guard<std::mutex> lock(fKeptLock);
			const auto found = fKeptFrames.find(fNextFrameToWrite);
			if (found != fKeptFrames.end()) {
				frame = std::move(found->second);
				fKeptFrames.erase(found);
			}
		}
		// A frame finished but not kept is a frame the movie would lack: the export fails
		// rather than put anything in its place.
		if (frame == nullptr || !frame->HasPixels()) {
			_Fail(Failure::kRender,
			    "Frame " + std::to_string(fNextFrameToWrite) + " could not be rendered.");
			return false;
		}
		if (movie) {
			if (!_WriteMovieFrame(*frame->Buffer(), fNextFrameToWrite)) {
				_Fail(Failure::kWrite,
				    "Unable to write frame " + std::to_string(fNextFrameToWrite)
				        + " to the movie.");
				return false;
			}
		} else {
			_WriteGifFrame(*frame->Buffer(), seconds, fNextFrameToWrite);
		}
		handed++;
		frame.reset();
		{
			std::lock_guard<std::mutex> lock(fKeptLock);
			fNextFrameToWrite += settings.frameInc;
		}
		fKeptChanged.notify_all();
	}
	return false;
}

void KovoThreadedRenderMgr::_DropKeptFrames()
{
	std::lock_guard<std::mutex> lock(fKeptLock);
	fKeptFrames.clear();
}

bool KovoThreadedRenderMgr::RenderNext()
{
	if (fSettings == nullptr)
		return false;
	if (fStartPending) {
		fStartPending = false;
		if (!_StartWorkers()) {
			_RequestStop();
			_EndWorkers();
			_DropKeptFrames();
			return false;
		}
	}

	// Before anything is looked at: what comes after this is what a wait is for.
	{
		std::lock_guard<std::mutex> lock(fProgressLock);
		fProgressSeen = fProgress;
	}
	const bool running = _AnyWorkerRunning();
	if (!running)
		_EndWorkers();
	bool moreReady = false;
	if (_HandsFramesToWriter() && fFrameDone != nullptr && !Failed()
	    && !fStopRequested.load())
		moreReady = _WriteReadyFrames();
	fFramesLeftReady = moreReady;
	if (running || moreReady)
		return true;

	// Every worker has ended: a frame still missing will never come.
	if (_HandsFramesToWriter() && !Failed() && !fStopRequested.load()
	    && fNextFrameToWrite <= fSettings->endFrame) {
		char text[96];
		std::snprintf(text, sizeof(text), "Frame %d could not be rendered.", fNextFrameToWrite);
		_Fail(Failure::kRender, text);
	}
	_DropKeptFrames();
	return false;
}

void KovoThreadedRenderMgr::Stop()
{
	_RequestStop();
	_EndWorkers();
	_DropKeptFrames();
}

void KovoThreadedRenderMgr::SetPaused(int32_t paused)
{
	fPaused.store(paused);
}

int32_t KovoThreadedRenderMgr::CurrentFrame() const
{
	return fWorkerCount > 0 ? fWorkers[0].currentFrame.load() : 0;
}

int32_t KovoThreadedRenderMgr::WrittenFrame() const
{
	return fNextFrameToWrite;
}

int32_t KovoThreadedRenderMgr::WorkerCount() const
{
	return fWorkerCount;
}

float KovoThreadedRenderMgr::RenderedFraction(int32_t worker) const
{
	if (fWorkerCount < 1 || fSettings == nullptr)
		return 0.0f;
	if (worker >= 0 && worker < fWorkerCount)
		return fWorkers[worker].renderedFraction.load();
	const int32_t span = fSettings->endFrame - fSettings->startFrame + 1;
	if (span < 1)
		return 0.0f;
	const int32_t reached = std::min(CurrentFrame(), fSettings->endFrame + 1);
	return static_cast<float>(reached - fSettings->startFrame) / span;
}

float KovoThreadedRenderMgr::WrittenFraction() const
{
	if (fSettings == nullptr)
		return 0.0f;
	const int32_t span = fSettings->endFrame - fSettings->startFrame + 1;
	return span > 0 ? static_cast<float>(fNextFrameToWrite - fSettings->startFrame) / span : 0.0f;
}
