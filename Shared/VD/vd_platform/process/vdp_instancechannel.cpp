#include "vd_platform/process/vdp_instancechannel.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "vd_platform/fs/vdp_folders.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/pump/vdp_pumpmessage.h"

namespace vdp {
namespace {

// The receiver's answers: one byte once the text is read whole.
constexpr char kAccepted = 'A';
constexpr char kRefused = 'R';
constexpr char kFolderName[] = "kovo-instances";
// Escaped names are cut here, well inside a socket address with a long runtime folder.
constexpr size_t kMaxEscapedName = 48;

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline)
{
	const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
	return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for the events on the descriptor until the deadline; false on time-out or error.
bool WaitFor(int fd, short events, Clock::time_point deadline)
{
	for (;;) {
		pollfd entry {fd, events, 0};
		const int ready = poll(&entry, 1, RemainingMs(deadline));
		if (ready > 0)
			return true;
		if (ready == 0 || errno != EINTR)
			return false;
	}
}

bool FillAddress(const std::string& path, sockaddr_un& address)
{
	std::memset(&address, 0, sizeof(address));
	address.sun_family = AF_UNIX;
	if (path.empty() || path.size() >= sizeof(address.sun_path))
		return false;
	std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
	return true;
}

int64_t PeerUser(int fd)
{
	ucred credentials {};
	socklen_t size = sizeof(credentials);
	if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
		return -1;
	return credentials.uid;
}

// A connected socket to the receiver, checked to be the user's; -1 with the result set when
// there is none.
int Connect(const char* name, Clock::time_point deadline, InstanceSendResult& result)
{
	result = InstanceSendResult::kNoReceiver;
	sockaddr_un address;
	if (!FillAddress(InstanceEndpointPath(name), address))
		return -1;
	const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	if (fd < 0)
		return -1;
	if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
		// A full backlog: wait for room as long as the caller allows.
		int error = errno;
		if (error == EAGAIN || error == EINPROGRESS) {
			socklen_t size = sizeof(error);
			if (!WaitFor(fd, POLLOUT, deadline)) {
				result = InstanceSendResult::kTimedOut;
				close(fd);
				return -1;
			}
			if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
				error = errno;
		}
		if (error != 0) {
			close(fd);
			return -1;
		}
	}
	// The folder is the user's alone, but a socket of someone else's is never written to.
	if (PeerUser(fd) != static_cast<int64_t>(getuid())) {
		result = InstanceSendResult::kRefused;
		close(fd);
		return -1;
	}
	return fd;
}

bool WriteAll(int fd, const char* data, size_t size, Clock::time_point deadline)
{
	while (size > 0) {
		const ssize_t written = send(fd, data, size, MSG_NOSIGNAL);
		if (written > 0) {
			data += written;
			size -= size_t(written);
			continue;
		}
		if (written < 0 && errno == EINTR)
			continue;
		if (written < 0 && errno == EAGAIN && WaitFor(fd, POLLOUT, deadline))
			continue;
		return false;
	}
	return true;
}

} // namespace

struct InstanceReceiver::Shared {
	Handler handler;
	MessagePump* pump = nullptr;
};

struct InstanceReceiver::Thread {
	std::thread thread;
};

namespace {

class InstanceDelivery : public PumpMessage {
public:
	InstanceDelivery(std::shared_ptr<InstanceReceiver::Shared> shared, std::string text)
	    : fShared(std::move(shared))
	    , fText(std::move(text))
	{
	}
	void Deliver(PumpTarget) override;

private:
	std::shared_ptr<InstanceReceiver::Shared> fShared;
	std::string fText;
};

} // namespace

void InstanceDelivery::Deliver(PumpTarget)
{
	if (fShared->handler)
		fShared->handler(fText);
}

std::string InstanceEndpointPath(const char* name)
{
	if (name == nullptr || name[0] == '\0')
		return std::string();
	const std::string folder = PrivateRuntimeFolder(kFolderName);
	if (folder.empty())
		return std::string();
	std::string path = folder + "/" + EscapedFileName(name, kMaxEscapedName) + ".sock";
	if (path.size() >= sizeof(sockaddr_un::sun_path))
		return std::string();
	return path;
}

bool InstanceReceiverAnswers(const char* name, int32_t timeoutMs)
{
	InstanceSendResult result;
	const int fd = Connect(name, Clock::now() + std::chrono::milliseconds(timeoutMs), result);
	if (fd < 0)
		return result == InstanceSendResult::kTimedOut;
	close(fd);
	return true;
}

InstanceSendResult SendInstanceText(const char* name, const std::string& text, int32_t timeoutMs)
{
	if (text.empty() || text.size() > kMaxInstanceText)
		return InstanceSendResult::kRefused;
	const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
	InstanceSendResult result;
	const int fd = Connect(name, deadline, result);
	if (fd < 0)
		return result;
	if (!WriteAll(fd, text.data(), text.size(), deadline)) {
		// A receiver that stopped reading has refused the text; one that is slow has let the
		// time run out.
		result = RemainingMs(deadline) == 0 ? InstanceSendResult::kTimedOut
		                                    : InstanceSendResult::kRefused;
		close(fd);
		return result;
	}
	(void)shutdown(fd, SHUT_WR);
	result = InstanceSendResult::kTimedOut;
	while (WaitFor(fd, POLLIN, deadline)) {
		char answer = 0;
		const ssize_t got = recv(fd, &answer, 1, 0);
		if (got < 0 && (errno == EINTR || errno == EAGAIN))
			continue;
		result = got == 1 && answer == kAccepted ? InstanceSendResult::kAccepted
		                                         : InstanceSendResult::kRefused;
		break;
	}
	close(fd);
	return result;
}

std::unique_ptr<InstanceReceiver> InstanceReceiver::Listen(
    const char* name, InstanceReceiverOptions options, Handler handler)
{
	const std::string path = InstanceEndpointPath(name);
	sockaddr_un address;
	if (!FillAddress(path, address))
		return nullptr;
	struct stat existing;
	if (lstat(path.c_str(), &existing) == 0) {
		// Another run's receiver keeps its name; a socket nobody answers on is left over.
		if (!S_ISSOCK(existing.st_mode) || InstanceReceiverAnswers(name, 500))
			return nullptr;
		(void)unlink(path.c_str());
	}
	const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	if (listener < 0)
		return nullptr;
	const mode_t oldMask = umask(0077);
	const bool bound = bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
	umask(oldMask);
	struct stat made;
	if (!bound || listen(listener, 8) != 0 || lstat(path.c_str(), &made) != 0) {
		if (bound)
			(void)unlink(path.c_str());
		close(listener);
		return nullptr;
	}
	const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	if (wake < 0) {
		(void)unlink(path.c_str());
		close(listener);
		return nullptr;
	}
	std::unique_ptr<InstanceReceiver> receiver(new InstanceReceiver);
	receiver->fPath = path;
	receiver->fDevice = made.st_dev;
	receiver->fInode = made.st_ino;
	receiver->fListener = listener;
	receiver->fWake = wake;
	if (options.heardUser < 0)
		options.heardUser = getuid();
	receiver->fShared = std::make_shared<Shared>();
	receiver->fShared->handler = std::move(handler);
	receiver->fShared->pump = options.pump != nullptr ? options.pump : &MessagePump::Shared();
	receiver->fOptions = std::move(options);
	receiver->fThread = std::make_unique<Thread>();
	receiver->fThread->thread = std::thread([raw = receiver.get()] { raw->_Run(); });
	return receiver;
}

InstanceReceiver::~InstanceReceiver()
{
	const uint64_t one = 1;
	if (fWake >= 0)
		(void)!write(fWake, &one, sizeof(one));
	if (fThread != nullptr && fThread->thread.joinable())
		fThread->thread.join();
	if (fShared != nullptr)
		(void)fShared->pump->Purge(this);
	// Only the socket this receiver made: a later run may have put its own in its place.
	struct stat current;
	if (!fPath.empty() && lstat(fPath.c_str(), &current) == 0 && current.st_dev == fDevice
	    && current.st_ino == fInode)
		(void)unlink(fPath.c_str());
	if (fListener >= 0)
		close(fListener);
	if (fWake >= 0)
		close(fWake);
}

void InstanceReceiver::_Run()
{
	for (;;) {
		pollfd entries[2] = {{fListener, POLLIN, 0}, {fWake, POLLIN, 0}};
		if (poll(entries, 2, -1) < 0) {
			if (errno == EINTR)
				continue;
			return;
		}
		if (entries[1].revents != 0)
			return;
		if ((entries[0].revents & POLLIN) == 0)
			continue;
		const int connection = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
		if (connection < 0)
			continue;
		std::string text;
		const bool deliver = _Serve(connection, text);
		close(connection);
		if (deliver)
			fShared->pump->Post(this, std::make_unique<InstanceDelivery>(fShared, std::move(text)));
	}
}

bool InstanceReceiver::_Serve(int connection, std::string& text)
{
	// Another user's process is cut off without a word.
	if (PeerUser(connection) != fOptions.heardUser)
		return false;
	const Clock::time_point deadline
	    = Clock::now() + std::chrono::milliseconds(fOptions.readTimeoutMs);
	char buffer[4096];
	bool tooLong = false;
	while (WaitFor(connection, POLLIN, deadline)) {
		const ssize_t got = recv(connection, buffer, sizeof(buffer), 0);
		if (got < 0 && (errno == EINTR || errno == EAGAIN))
			continue;
		if (got < 0)
			return false;
		if (got == 0) {
			// The whole text: a connection that brought none only asked whether we listen.
			if (text.empty())
				return false;
			const bool marked = fOptions.marker.empty()
			    || text.compare(0, fOptions.marker.size(), fOptions.marker) == 0;
			const char answer = marked ? kAccepted : kRefused;
			(void)send(connection, &answer, 1, MSG_NOSIGNAL);
			return marked;
		}
		if (text.size() + size_t(got) > fOptions.maxBytes) {
			tooLong = true;
			break;
		}
		text.append(buffer, size_t(got));
	}
	if (tooLong) {
		const char answer = kRefused;
		(void)send(connection, &answer, 1, MSG_NOSIGNAL);
	}
	text.clear();
	return false;
}

} // namespace vdp
