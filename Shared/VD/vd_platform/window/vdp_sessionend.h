#pragma once

#include <memory>

// The end of the desktop session. A log-out ends the programs of the session with SIGTERM, and
// the window system may ask for a quit of its own; either becomes the system's question before
// a session ends, WM_QUERYENDSESSION with the log-off flag, to a window procedure, so that the
// application asks its front window whether it may close (and saves) before anything goes.
namespace vdp {

// Asks the first live top-level window; when it agrees, or no window is there to ask, the
// running loop is asked to end. True when the end was agreed to. On the pump's thread; a
// request that comes while the question is still open is dropped. One that comes during a modal
// run ends the runs first, as their Cancel would, and is asked once they have ended (ModalRun);
// the answer is then false.
bool EndSession();

// While one lives, SIGTERM asks EndSession on the pump's thread instead of ending the process
// at once; the disposition found before comes back when it goes. One at a time: a second one
// made meanwhile watches nothing.
class SessionEndWatch {
public:
	SessionEndWatch();
	~SessionEndWatch();
	SessionEndWatch(const SessionEndWatch&) = delete;
	SessionEndWatch& operator=(const SessionEndWatch&) = delete;

private:
	struct Watcher;
	std::unique_ptr<Watcher> fWatcher;
};

} // namespace vdp
