#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Texts handed from one run of the program to another that already runs, in place of a window
// message between processes: each receiving window kind listens on a Unix-domain socket of its
// own name in a folder of the user's runtime folder that only the user can enter. Only processes
// of the same user are heard, a text must begin with the receiver's marker and stay under a size
// cap, and the receiver acknowledges a text as soon as it holds it whole (the window handles it
// later, on the interface thread), so a sender never waits on what the text makes the receiver
// do.
namespace vdp {

class MessagePump;

// Room for 256 paths of PATH_MAX (4096 bytes) with their separators.
constexpr size_t kMaxInstanceText = size_t(1) << 20;

enum class InstanceSendResult {
	// The receiver holds the text.
	kAccepted,
	// Nobody listens under the name (no socket, or a stale one).
	kNoReceiver,
	// The receiver refused the text (too long, without its marker), or it is not the user's.
	kRefused,
	// No answer in time.
	kTimedOut,
};

struct InstanceReceiverOptions {
	// What every text must begin with; empty accepts any text.
	std::string marker;
	size_t maxBytes = kMaxInstanceText;
	// The user whose processes are heard; others are cut off unanswered. Negative: the user
	// running this process.
	int64_t heardUser = -1;
	// How long one sender may take to hand its text over.
	int32_t readTimeoutMs = 2000;
	// The pump the texts are delivered through; null for the process's.
	MessagePump* pump = nullptr;
};

class InstanceReceiver {
public:
	// Runs on the pump's thread with a text that was accepted.
	using Handler = std::function<void(const std::string& text)>;

	// Listens under the name on a thread of its own. Null when the socket cannot be made, the
	// runtime folder cannot be used, or another receiver already answers under the name (a
	// stale socket left by a run that ended is replaced).
	[[nodiscard]] static std::unique_ptr<InstanceReceiver> Listen(
	    const char* name, InstanceReceiverOptions options, Handler handler);
	// Stops listening, removes the socket and drops the texts not yet delivered.
	~InstanceReceiver();
	InstanceReceiver(const InstanceReceiver&) = delete;
	InstanceReceiver& operator=(const InstanceReceiver&) = delete;

	const std::string& Path() const { return fPath; }

	// What the receiver shares with its deliveries waiting in the pump.
	struct Shared;

private:

	InstanceReceiver() = default;
	void _Run();
	// Reads one sender's text and answers it; true when the text is to be delivered.
	bool _Serve(int connection, std::string& text);

	std::string fPath;
	// The socket file's identity, so that only our own socket is removed.
	uint64_t fDevice = 0;
	uint64_t fInode = 0;
	int fListener = -1;
	int fWake = -1;
	InstanceReceiverOptions fOptions;
	std::shared_ptr<Shared> fShared;
	struct Thread;
	std::unique_ptr<Thread> fThread;
};

// The socket's path for the name; empty when the runtime folder cannot be used or the path
// would not fit a socket address.
std::string InstanceEndpointPath(const char* name);
// Whether a receiver of the user listens under the name (it is connected to and left again
// without a text).
bool InstanceReceiverAnswers(const char* name, int32_t timeoutMs);
// Hands the text to the receiver under the name and waits up to timeoutMs for its answer. A
// text over kMaxInstanceText is refused without being sent.
InstanceSendResult SendInstanceText(const char* name, const std::string& text, int32_t timeoutMs);

} // namespace vdp
