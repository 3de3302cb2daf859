#pragma once

#include <functional>

// A modal run on the pump's thread: a modal window's nested loop, a progress window's run, the
// wait for a chooser. Our other windows take no input meanwhile, and the code that started the
// run holds on its stack what a close of the program destroys (the document, the main layer).
// So a close of a window the runs block, or a session's end, that comes meanwhile is not carried
// out inside them: the innermost run is ended as its Cancel would end it, each run around it in
// turn once the inner one has ended, and the request is carried out by the outermost loop once
// no run is left.
namespace vdp {

class ModalRun {
public:
	// cancel ends the run as its Cancel would, and is asked at most once; empty for a run that
	// ends only when its work does (a progress window's), which the request then waits for.
	explicit ModalRun(std::function<void()> cancel);
	~ModalRun();
	ModalRun(const ModalRun&) = delete;
	ModalRun& operator=(const ModalRun&) = delete;

	static bool AnyRunning();
	// On the pump's thread. At once when no run lives; else the innermost run is cancelled and
	// the request waits. A request whose key is already waiting, or being carried out (its save
	// question open), is dropped: a second click on a close box asks nothing twice.
	static void WhenNoneRuns(const void* key, std::function<void()> request);
	// Called by the outermost loop before each of its turns, when no message is being handled:
	// once no run lives, the waiting requests are carried out, oldest first.
	static void CarryOutWaiting();

private:
	// Cancels the innermost run not cancelled yet, when it can be.
	static void _CancelInnermost();

	std::function<void()> fCancel;
	bool fCancelled = false;
};

} // namespace vdp
