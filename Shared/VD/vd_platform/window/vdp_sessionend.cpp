#include "vd_platform/window/vdp_sessionend.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>

#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_modalrun.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowloop.h"
#include "vd_platform/window/vdp_windowmessages.h"

namespace vdp {

namespace {

// Written by the signal handler: a write to an eventfd is safe there, waking the pump is not.
std::atomic<int> sSignalFd {-1};
bool sAsking = false;

void OnTerminate(int)
{
	const int saved = errno;
	const int fd = sSignalFd.load();
	if (fd >= 0) {
		const uint64_t one = 1;
		(void)!write(fd, &one, sizeof one);
	}
	errno = saved;
}

class EndSessionMessage : public PumpMessage {
public:
	void Deliver(PumpTarget) override { (void)EndSession(); }
};

void Drain(int fd)
{
	uint64_t count = 0;
	(void)!read(fd, &count, sizeof count);
}

} // namespace

bool EndSession()
{
	if (sAsking)
		return false;
	// Not inside a modal run, whose caller still holds what the end destroys: the runs end as
	// their Cancel would and the session ends after them.
	if (ModalRun::AnyRunning()) {
		ModalRun::WhenNoneRuns(&sAsking, [] { (void)EndSession(); });
		return false;
	}
	NativeWindow* front = nullptr;
	for (NativeWindow* window : NativeWindow::LiveWindows()) {
		if (window->Owner() == nullptr) {
			front = window;
			break;
		}
	}
	intptr_t answer = 1;
	if (front != nullptr) {
		sAsking = true;
		answer = NativeWindow::Send(front, kWmQueryEndSession, 0, kEndSessionLogoff);
		sAsking = false;
	}
	if (answer == 0)
		return false;
	PostQuit(0);
	return true;
}

struct SessionEndWatch::Watcher {
	int signalFd = -1;
	int stopFd = -1;
	struct sigaction previous {};
	std::thread thread;

	bool Start()
	{
		// One watch at a time: another one already has the signal.
		if (sSignalFd.load() >= 0)
			return false;
		signalFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
		stopFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
		if (signalFd < 0 || stopFd < 0)
			return false;
		try {
			thread = std::thread([this] { _Run(); });
		} catch (const std::system_error&) {
			return false;
		}
		sSignalFd.store(signalFd);
		struct sigaction action {};
		action.sa_handler = &OnTerminate;
		sigemptyset(&action.sa_mask);
		action.sa_flags = SA_RESTART;
		(void)sigaction(SIGTERM, &action, &previous);
		return true;
	}

	~Watcher()
	{
		if (sSignalFd.load() == signalFd && signalFd >= 0) {
			(void)sigaction(SIGTERM, &previous, nullptr);
			sSignalFd.store(-1);
		}
		if (thread.joinable()) {
			const uint64_t one = 1;
			(void)!write(stopFd, &one, sizeof one);
			thread.join();
		}
		if (signalFd >= 0)
			close(signalFd);
		if (stopFd >= 0)
			close(stopFd);
	}

	void _Run()
	{
		for (;;) {
			pollfd fds[2] = {{signalFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
			if (poll(fds, 2, -1) < 0) {
				if (errno == EINTR)
					continue;
				return;
			}
			if ((fds[1].revents & POLLIN) != 0)
				return;
			if ((fds[0].revents & POLLIN) != 0) {
				Drain(signalFd);
				MessagePump::Shared().Post(nullptr, std::make_unique<EndSessionMessage>());
			}
		}
	}
};

SessionEndWatch::SessionEndWatch()
    : fWatcher(std::make_unique<Watcher>())
{
	if (!fWatcher->Start())
		fWatcher.reset();
}

SessionEndWatch::~SessionEndWatch() = default;

} // namespace vdp
