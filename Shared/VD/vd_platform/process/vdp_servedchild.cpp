#include "vd_platform/process/vdp_servedchild.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "vd_platform/process/vdp_childlimits.h"
#include "vd_platform/process/vdp_spawn.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VDP_SERVED_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VDP_SERVED_ADDRESS_SANITIZER 1
#endif
#ifdef VDP_SERVED_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace vdp {

namespace {

// The first byte of every message from the helper.
constexpr char kServedProgressMark = 'p';
constexpr char kServedAnswerMark = 'A';
constexpr char kServedOvertimeMark = 'X';
constexpr char kServedOutOfMemoryMark = 'M';
// The helper's exit codes when it leaves on a bound.
constexpr int kServedOvertimeExit = 3;
constexpr int kServedOutOfMemoryExit = 2;
// The largest message either side sends.
constexpr size_t kServedMessageBytes = 64 * 1024;
// Descriptors a request may carry.
constexpr int kServedMostDescriptors = 4;
// Reports of progress closer together than this are not passed on: each costs system calls on
// both sides, and the bounds are whole seconds.
constexpr auto kTellEvery = std::chrono::milliseconds(50);

bool SendAll(int socket, const void* bytes, size_t count, const std::vector<int>& descriptors)
{
	iovec part {const_cast<void*>(bytes), count};
	msghdr message {};
	message.msg_iov = &part;
	message.msg_iovlen = 1;
	alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kServedMostDescriptors)] = {};
	if (!descriptors.empty()) {
		if (descriptors.size() > size_t(kServedMostDescriptors)) {
			errno = E2BIG;
			return false;
		}
		const size_t length = sizeof(int) * descriptors.size();
		message.msg_control = control;
		message.msg_controllen = CMSG_SPACE(length);
		cmsghdr* header = CMSG_FIRSTHDR(&message);
		header->cmsg_level = SOL_SOCKET;
		header->cmsg_type = SCM_RIGHTS;
		header->cmsg_len = CMSG_LEN(length);
		std::memcpy(CMSG_DATA(header), descriptors.data(), length);
	}
	ssize_t sent = 0;
	do
		sent = sendmsg(socket, &message, MSG_NOSIGNAL);
	while (sent < 0 && errno == EINTR);
	if (sent >= 0 && sent != ssize_t(count))
		errno = EMSGSIZE;
	return sent == ssize_t(count);
}

} // namespace

ServedChild::ServedChild(pid_t pid, int socket)
    : fPid(pid)
    , fSocket(socket)
{
}

std::unique_ptr<ServedChild> ServedChild::Start(
    const std::string& executable, const std::vector<std::string>& arguments, std::string& why)
{
	int ends[2];
	if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
		why = std::string("no socket could be made for it (") + std::strerror(errno) + ")";
		return nullptr;
	}
	// The helper's end becomes its descriptor 3.
	const int theirs = ends[1];
	const int ours = ends[0];
	std::vector<std::string> words = arguments;
	words.push_back(std::to_string(getpid()));
	ChildStart start;
	start.argv = std::move(words);
	start.program = executable;
	start.output = kChildNull;
	start.errors = kChildNull;
	start.passed = theirs;
	int failed = 0;
	const pid_t pid = pid_t(StartChild(start, failed));
	close(theirs);
	if (pid < 0) {
		close(ours);
		why = std::string("no process could be started to decode it (") + std::strerror(failed) + ")";
		return nullptr;
	}
	return std::unique_ptr<ServedChild>(new ServedChild(pid, ours));
}

ServedChild::~ServedChild()
{
	int status = 0;
	if (fSocket >= 0)
		(void)_End(true, status);
}

bool ServedChild::_End(bool kill, int& status)
{
	if (kill)
		(void)::kill(fPid, SIGKILL);
	if (fSocket >= 0) {
		close(fSocket);
		fSocket = -1;
	}
	for (;;) {
		const pid_t ended = waitpid(fPid, &status, 0);
		if (ended == fPid)
			return true;
		if (ended < 0 && errno != EINTR)
			return false;
	}
}

ServedEnd ServedChild::Ask(const void* request, size_t bytes, const std::vector<int>& descriptors,
    int64_t wallMilliseconds, std::vector<char>& answer, int& signal)
{
	signal = 0;
	answer.clear();
	if (fSocket < 0)
		return ServedEnd::kNotStarted;
	int status = 0;
	if (!SendAll(fSocket, request, bytes, descriptors)) {
		// A helper that cannot take a request is gone: it is not the request's doing. One whose
		// end had closed already ended before the request, and its signal is told as any end's.
		const bool gone = errno == EPIPE || errno == ECONNRESET;
		const bool reaped = _End(true, status);
		if (gone && reaped && WIFSIGNALED(status))
			signal = WTERMSIG(status);
		return ServedEnd::kNotStarted;
	}
	using Clock = std::chrono::steady_clock;
	const auto allowance = std::chrono::milliseconds(wallMilliseconds);
	auto deadline = Clock::now() + allowance;
	char verdict = 0;
	std::vector<char> message(kServedMessageBytes);
	for (;;) {
		const auto left
		    = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
		if (left <= 0) {
			const bool reaped = _End(true, status);
			if (reaped && WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL) {
				// It ended on its own just before the bound.
				signal = WTERMSIG(status);
				return signal == SIGXCPU ? ServedEnd::kOvertimeCpu : ServedEnd::kCrashed;
			}
			signal = SIGKILL;
			return ServedEnd::kOvertimeWall;
		}
		pollfd wait {fSocket, POLLIN, 0};
		const int ready = poll(&wait, 1, int(left < 1000000 ? left : 1000000));
		if (ready < 0 && errno != EINTR) {
			(void)_End(true, status);
			signal = SIGKILL;
			return ServedEnd::kCrashed;
		}
		if (ready <= 0)
			continue;
		const ssize_t got = recv(fSocket, message.data(), message.size(), MSG_DONTWAIT);
		if (got < 0 && (errno == EINTR || errno == EAGAIN))
			continue;
		if (got > 0) {
			const char mark = message[0];
			if (mark == kServedProgressMark) {
				deadline = Clock::now() + allowance;
			} else if (mark == kServedAnswerMark) {
				answer.assign(message.begin() + 1, message.begin() + got);
				return ServedEnd::kAnswered;
			} else {
				verdict = mark;
			}
			continue;
		}
		// The helper's end closed: it ended.
		const bool reaped = _End(false, status);
		if (verdict == kServedOvertimeMark || (reaped && WIFEXITED(status) && WEXITSTATUS(status) == kServedOvertimeExit))
			return ServedEnd::kOvertimeCpu;
		if (verdict == kServedOutOfMemoryMark
		    || (reaped && WIFEXITED(status) && WEXITSTATUS(status) == kServedOutOfMemoryExit))
			return ServedEnd::kOutOfMemory;
		if (reaped && WIFSIGNALED(status)) {
			signal = WTERMSIG(status);
			if (signal == SIGXCPU)
				return ServedEnd::kOvertimeCpu;
		}
		return ServedEnd::kCrashed;
	}
}

namespace served {

namespace {

int32_t sCpuSeconds = 0;
std::chrono::steady_clock::time_point sLastTold;

void SendMark(char mark)
{
	ssize_t sent = 0;
	do
		sent = send(kSocket, &mark, 1, MSG_NOSIGNAL);
	while (sent < 0 && errno == EINTR);
}

void LeaveOvertime(int)
{
	SendMark(kServedOvertimeMark);
	_exit(kServedOvertimeExit);
}

#ifdef VDP_SERVED_ADDRESS_SANITIZER
// Under AddressSanitizer an allocation past the address-space bound ends the process with a
// report rather than a null answer: the report's kind gives the verdict.
void SanitizerReport(const char* report)
{
	if (report != nullptr
	    && (std::strstr(report, "out-of-memory") != nullptr
	        || std::strstr(report, "allocation-size-too-big") != nullptr))
		LeaveOutOfMemory();
}
#endif

void NewFailed()
{
	LeaveOutOfMemory();
}

} // namespace

bool Begin(int argc, char** argv)
{
	// StartChild asked for the parent-death signal and left nothing open but the socket; a
	// parent that died before that leaves this helper to another, which it does not serve.
	if (argc < 2 || std::strtol(argv[argc - 1], nullptr, 10) != long(getppid()))
		return false;
	limits::ResetSignals();
	limits::NoCoreFiles();
	limits::RememberInheritedLimits();
	struct sigaction overtime {};
	overtime.sa_handler = &LeaveOvertime;
	sigemptyset(&overtime.sa_mask);
	(void)sigaction(SIGXCPU, &overtime, nullptr);
	std::set_new_handler(&NewFailed);
#ifdef VDP_SERVED_ADDRESS_SANITIZER
	__asan_set_error_report_callback(&SanitizerReport);
#endif
	return true;
}

bool Receive(std::vector<char>& request, std::vector<int>& descriptors)
{
	request.resize(kServedMessageBytes);
	descriptors.clear();
	iovec part {request.data(), request.size()};
	msghdr message {};
	message.msg_iov = &part;
	message.msg_iovlen = 1;
	alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kServedMostDescriptors)] = {};
	message.msg_control = control;
	message.msg_controllen = sizeof control;
	ssize_t got = 0;
	do
		got = recvmsg(kSocket, &message, MSG_CMSG_CLOEXEC);
	while (got < 0 && errno == EINTR);
	if (got <= 0)
		return false;
	request.resize(size_t(got));
	for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
	     header = CMSG_NXTHDR(&message, header)) {
		if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
			continue;
		const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
		for (size_t i = 0; i < count; i++) {
			int descriptor = -1;
			std::memcpy(&descriptor, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
			descriptors.push_back(descriptor);
		}
	}
	return true;
}

void BeginRequest(int32_t cpuSeconds, uint64_t memoryBytes)
{
	sCpuSeconds = cpuSeconds;
	sLastTold = std::chrono::steady_clock::now();
	limits::AllowCpuSeconds(cpuSeconds);
	limits::LimitAddressSpace(memoryBytes);
}

void TellProgress()
{
	const auto now = std::chrono::steady_clock::now();
	if (now - sLastTold < kTellEvery)
		return;
	sLastTold = now;
	limits::AllowCpuSeconds(sCpuSeconds);
	SendMark(kServedProgressMark);
}

void AllowMoreMemory(uint64_t bytes)
{
	limits::AllowMoreAddressSpace(bytes);
}

void Answer(const void* answer, size_t bytes)
{
	limits::LiftAddressSpaceLimit();
	limits::LiftCpuLimit();
	std::vector<char> message(1 + bytes);
	message[0] = kServedAnswerMark;
	if (bytes > 0)
		std::memcpy(message.data() + 1, answer, bytes);
	(void)SendAll(kSocket, message.data(), message.size(), {});
}

void LeaveOutOfMemory()
{
	SendMark(kServedOutOfMemoryMark);
	_exit(kServedOutOfMemoryExit);
}

} // namespace served

} // namespace vdp
