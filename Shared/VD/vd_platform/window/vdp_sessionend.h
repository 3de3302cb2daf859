#pragma once

#include <functional>
#include <memory>

// The end of the desktop session, and the other ends a person can still answer. A log-out ends
// the programs of the session with SIGTERM, the terminal that started the program hangs up
// (SIGHUP) or is interrupted (SIGINT, Ctrl+C there), and the window system may ask for a quit of
// its own; each becomes the system's question before a session ends, WM_QUERYENDSESSION with the
// log-off flag, to a window procedure, so that the application asks its front window whether it
// may close (and saves) before anything goes.
namespace vdp {

// Asks the first live top-level window; when it agrees, or no window is there to ask, the
// running loop is asked to end. True when the end was agreed to. On the pump's thread; a
// request that comes while the question is still open is dropped. One that comes during a modal
// run ends the runs first, as their Cancel would, and is asked once they have ended (ModalRun);
// the answer is then false.
bool EndSession();

// What the application does to keep its unsaved work for the next start when the process may
// end without a question being answered: set by the application, run on the pump's thread by
// KeepWork. An empty function takes the hook away.
void SetKeepWorkHook(std::function<void()> hook);
// Runs the hook when one is set and this is the pump's thread; false otherwise.
bool KeepWork();

// While one lives, SIGTERM, SIGHUP and SIGINT first keep the work (KeepWork) and then ask
// EndSession, on the pump's thread, instead of ending the process at once; a signal found
// ignored stays ignored (a program started with nohup). The dispositions found before come back
// when it goes. One at a time: a second one made meanwhile watches nothing.
class SessionEndWatch {
public:
	SessionEndWatch();
	~SessionEndWatch();
	SessionEndWatch(const SessionEndWatch&) = delete;
	SessionEndWatch& operator=(const SessionEndWatch&) = delete;

private:
	friend class SessionEndWatchPause;
	struct Watcher;
	std::unique_ptr<Watcher> fWatcher;
};

// While one lives, the signals the live watch catches act as they did before it: for a run that
// ends without a message loop, where no question could be asked.
class SessionEndWatchPause {
public:
	SessionEndWatchPause();
	~SessionEndWatchPause();
	SessionEndWatchPause(const SessionEndWatchPause&) = delete;
	SessionEndWatchPause& operator=(const SessionEndWatchPause&) = delete;

private:
	bool fPaused = false;
};

} // namespace vdp
