#include "vd_platform/window/vdp_sessionend.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>
#include <utility>

#include "vd_platform/process/vdp_stopsignals.h"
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
// Read and set on the pump's thread only.
std::function<void()> sKeepWork;

// The ends a person can still answer while the display lives.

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

// The work is kept before the question: a person may never answer it, and whoever sent the
// signal may follow it with SIGKILL.
class EndSessionMessage : public PumpMessage {
public:
	void Deliver(PumpTarget) override
	{
		if (!sAsking)
			(void)KeepWork();
		(void)EndSession();
	}
};

void Drain(int fd)
{
	uint64_t count = 0;
	(void)!read(fd, &count, sizeof count);
}

} // namespace

void SetKeepWorkHook(std::function<void()> hook)
{
	sKeepWork = std::move(hook);
}

bool KeepWork()
{
	if (!sKeepWork || !MessagePump::Shared().IsPumpThread())
		return false;
	// A copy: the hook may set another one.
	const std::function<void()> keep = sKeepWork;
	keep();
	return true;
}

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
	std::unique_ptr<StopSignals> signals;
	bool paused = false;
	std::thread thread;

	bool Start()
	{
		// One watch at a time: another one already has the signals.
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
		sWatcher = this;
		Catch();
		return true;
	}

	// Takes every watched signal that is not ignored.
	void Catch()
	{
		if (signals == nullptr)
			signals = std::make_unique<StopSignals>(&OnTerminate);
		else
			signals->Catch();
	}

	// Puts back what each caught signal did before.
	void Release()
	{
		if (signals != nullptr)
			signals->Release();
	}

	~Watcher()
	{
		if (sSignalFd.load() == signalFd && signalFd >= 0) {
			Release();
			sSignalFd.store(-1);
			sWatcher = nullptr;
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

	// The live watch; null without one.
	static Watcher* sWatcher;
};

SessionEndWatch::Watcher* SessionEndWatch::Watcher::sWatcher = nullptr;

SessionEndWatch::SessionEndWatch()
    : fWatcher(std::make_unique<Watcher>())
{
	if (!fWatcher->Start())
		fWatcher.reset();
}

SessionEndWatch::~SessionEndWatch() = default;

SessionEndWatchPause::SessionEndWatchPause()
{
	SessionEndWatch::Watcher* watcher = SessionEndWatch::Watcher::sWatcher;
	if (watcher == nullptr || watcher->paused)
		return;
	watcher->Release();
	watcher->paused = true;
	fPaused = true;
}

SessionEndWatchPause::~SessionEndWatchPause()
{
	SessionEndWatch::Watcher* watcher = SessionEndWatch::Watcher::sWatcher;
	if (!fPaused || watcher == nullptr)
		return;
	watcher->paused = false;
	watcher->Catch();
}

} // namespace vdp
