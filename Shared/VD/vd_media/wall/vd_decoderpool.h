#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vd_media/wall/vd_decoderequest.h"
#include "vd_platform/memory/vdp_sharedblock.h"
#include "vd_platform/process/vdp_servedchild.h"

// The decoding processes every file of other people's (pictures and sounds) is decoded in. Each
// is started from "kovo-decoder" beside the program (or where the build made it), once, and
// serves one request at a time; as many run as requests come at once, up to a few. One that
// crashes or passes a bound on a file is ended and another started for the next.

// How a request went.
struct VD_DecodeOutcome {
	vdp::ServedEnd end = vdp::ServedEnd::kNotStarted;
	// The signal that ended the decoding process, 0 when none or unknown.
	int signal = 0;
	// With kAnswered, the decoder's answer.
	VD_DecodeAnswer answer;
	// With kNotStarted, why no decoding process could take it.
	std::string notStarted;
	// With kCrashed: the process answered, but with an answer that does not hold together (a
	// process taken over by a file through a library's fault may say anything).
	bool unfit = false;
};

// Whether a request that was not answered failed for a passing cause rather than for its file:
// no process could be started, the process was ended from outside, or it went its wall time
// without progress (on a loaded machine). Asked again, the same file may decode.
[[nodiscard]] bool DecodeEndPasses(const VD_DecodeOutcome& outcome);

// A memory file a decoding process keeps from one request to the next goes with its picture
// when it holds more than this (a 3840 x 2160 picture fits), and the process is given a new one:
// a rare large picture is not copied out of it, and does not keep its size in memory for each of
// the processes.
constexpr uint64_t kDecoderKeptPixelsMost = uint64_t(36) << 20;
// Told when a decoding process was gone before a request reached it, for no signal known.
constexpr char kDecoderCouldNotTake[] = "the decoding process could not take it";

// Takes a picture's pixels out of the memory file the decoding process left them in, mapped here,
// before the process serves another request; false when the answer does not fit what the block
// holds.
using VD_TakeResult = std::function<bool(const VD_DecodeAnswer& answer, vdp::SharedBlock& block)>;
// Holds an answer against the memory file of its own request (the block handed in); false when
// it does not fit.
using VD_CheckAnswer = std::function<bool(const VD_DecodeAnswer& answer)>;

// Runs request in a decoding process, handing it file (when request.hasFile) and block, the
// memory file it leaves its result in; waits at most wallMilliseconds between two reports of
// progress. With block -1 the result goes to a memory file the process keeps from one request to
// the next (mapped on both sides, its pages made once), and take is handed it when the request is
// answered; take may keep the block's mapping (TakeMapping) when it holds more than
// kDecoderKeptPixelsMost. With a block of the caller's, check is handed the answer instead. An
// answer that take or check finds unfit ends kCrashed (unfit), and so does the process that gave
// it. When no decoding process can be started (a process limit), it is tried again a few times,
// briefly, then the request is refused: a file is never decoded in the program unbounded.
[[nodiscard]] VD_DecodeOutcome RunInDecoder(const VD_DecodeRequest& request, int file, int block,
    int64_t wallMilliseconds, const VD_TakeResult& take = {}, const VD_CheckAnswer& check = {});

// What a decoding process told, as an answer: whole (of its size, marked, its reason within its
// field), not an answer at all, or an answer whose reason claims more than its field holds.
enum class VD_AnswerEnvelope { kWhole, kNotAnAnswer, kReasonTooLong };
[[nodiscard]] VD_AnswerEnvelope ReadDecodeAnswer(const std::vector<char>& told, VD_DecodeAnswer& answer);

// Why a file is refused whose decoding process answered with what it did not hand back, or with
// an answer that does not hold together: decoder names what decoded it.
[[nodiscard]] std::string UnfitAnswerRefusal(const char* decoder);

// The memory files a decoding process leaves its results in are made here, and sealed here
// where they are handed back. One the process keeps from one request to the next (kept) can
// only grow, and no one can seal it further: a process gone wrong cannot take pages from under
// the program's mapping of it. One made for one request is the process's to size as it decodes,
// and is sealed whole by SealDecoderBlock once answered.
[[nodiscard]] vdp::SharedBlock NewDecoderBlock(bool kept);
// After the answer to its request: seals block against shrinking, growing and writing, and maps
// it as it then is, copy-on-write. False when the decoding process kept a way to change it (a
// writable mapping of it, a seal of its own) or it cannot be mapped.
[[nodiscard]] bool SealDecoderBlock(vdp::SharedBlock& block);

// Why a file is refused after a request that was not answered, decoder naming what decoded it
// ("the image library"): "" when it was answered.
[[nodiscard]] std::string DecodeRefusal(const char* decoder, const VD_DecodeOutcome& outcome,
    const VD_DecodeRequest& request, int64_t wallMilliseconds);

// Starts one decoding process ahead of the first request, while the program is small.
void StartDecoders();

// Requests handed to decoding processes so far, for tests that tell which files go there.
[[nodiscard]] uint64_t DecoderRequestsMade();

// The decoding processes now running, for tests that look at them.
[[nodiscard]] std::vector<pid_t> DecoderProcesses();

// The decoding program run for requests: "kovo-decoder" beside the running program, else the
// one the build made.
[[nodiscard]] std::string DecoderExecutable();
