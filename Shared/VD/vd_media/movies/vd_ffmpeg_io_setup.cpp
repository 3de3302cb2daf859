#include "vd_media/movies/vd_ffmpeg_io_setup_p.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>

#include <pthread.h>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace {

// The largest block FFmpeg may allocate at once, by default 2 GiB, which a 71-byte file whose
// metadata item claims 2 GiB has it fill with zeros. Ours stay below: a decoded picture is at
// most 8192 x 8192 pixels (the limit of image files) of at most 8 bytes, 512 MiB, and the largest
// block an encoder of ours asks for is the ProRes encoder's packet for a 9000 x 9000 frame with
// alpha (the largest frame a render makes), 1.3 GB.
constexpr size_t kLargestBlock = size_t(1536) << 20;

// Who uses the libraries now: threads doing work, or one thread opening a file.
struct Gate {
	std::mutex lock;
	std::condition_variable changed;
	int32_t working = 0;
	bool opening = false;
	// Opens waiting go first, so that a stream of work cannot hold one back for good.
	int32_t opensWaiting = 0;
};

// This thread's part: how deep in work scopes, and whether it holds the open.
thread_local int32_t tWorkDepth = 0;
thread_local bool tOpening = false;

// Storage that outlives every thread, so that a forked child can make the gate anew.
alignas(Gate) unsigned char sGateStorage[sizeof(Gate)];

// A child forked while another thread held the gate (or its lock) would wait for that thread
// for ever: it starts with the gate as its forking thread alone left it, under the full limit.
void RenewGateInChild()
{
	const bool limitLowered = reinterpret_cast<Gate*>(sGateStorage)->opening && !tOpening;
	Gate* gate = new (sGateStorage) Gate();
	gate->working = tWorkDepth > 0 ? 1 : 0;
	gate->opening = tOpening;
	if (limitLowered)
		av_max_alloc(kLargestBlock);
}

Gate& TheGate()
{
	static Gate* sGate = [] {
		Gate* gate = new (sGateStorage) Gate();
		pthread_atfork(nullptr, nullptr, &RenewGateInChild);
		return gate;
	}();
	return *sGate;
}

} // namespace

void SetUpFFmpeg()
{
	static const bool done = [] {
		av_log_set_level(AV_LOG_QUIET);
		av_max_alloc(kLargestBlock);
		return true;
	}();
	(void)done;
}

FFmpegWork::FFmpegWork()
{
	if (tOpening || tWorkDepth++ > 0)
		return;
	Gate& gate = TheGate();
	std::unique_lock<std::mutex> hold(gate.lock);
	gate.changed.wait(hold, [&gate] { return !gate.opening && gate.opensWaiting == 0; });
	gate.working++;
	fEntered = true;
}

FFmpegWork::~FFmpegWork()
{
	if (tOpening)
		return;
	tWorkDepth--;
	if (!fEntered)
		return;
	Gate& gate = TheGate();
	const std::lock_guard<std::mutex> hold(gate.lock);
	if (--gate.working == 0)
		gate.changed.notify_all();
}

FFmpegBoundedOpen::FFmpegBoundedOpen()
{
	SetUpFFmpeg();
	if (tOpening || tWorkDepth > 0)
		return;
	Gate& gate = TheGate();
	std::unique_lock<std::mutex> hold(gate.lock);
	gate.opensWaiting++;
	gate.changed.wait(hold, [&gate] { return !gate.opening && gate.working == 0; });
	gate.opensWaiting--;
	gate.opening = true;
	tOpening = true;
	fEntered = true;
}

FFmpegBoundedOpen::~FFmpegBoundedOpen()
{
	if (!fEntered)
		return;
	av_max_alloc(kLargestBlock);
	tOpening = false;
	Gate& gate = TheGate();
	const std::lock_guard<std::mutex> hold(gate.lock);
	gate.opening = false;
	gate.changed.notify_all();
}

void FFmpegBoundedOpen::Limit(size_t largestBlock)
{
	if (fEntered)
		av_max_alloc(std::min(largestBlock, kLargestBlock));
}

size_t FFmpegBoundedOpen::FullLimit()
{
	return kLargestBlock;
}
