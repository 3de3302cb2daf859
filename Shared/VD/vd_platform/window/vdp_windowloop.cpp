#include "vd_platform/window/vdp_windowloop.h"

#include <atomic>

#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_modalrun.h"

namespace vdp {

namespace {

std::atomic<bool> sQuitPending {false};
std::atomic<int32_t> sQuitCode {0};

// Takes the pending quit, if there is one.
bool _TakeQuit()
{
	return sQuitPending.exchange(false, std::memory_order_acq_rel);
}

} // namespace

void PostQuit(int32_t code)
{
	sQuitCode.store(code, std::memory_order_relaxed);
	sQuitPending.store(true, std::memory_order_release);
	MessagePump::Shared().Wake();
}

bool QuitPending()
{
	return sQuitPending.load(std::memory_order_acquire);
}

int32_t QuitCode()
{
	return sQuitCode.load(std::memory_order_relaxed);
}

void ClearQuit()
{
	sQuitPending.store(false, std::memory_order_release);
}

bool NextMessage()
{
	if (_TakeQuit())
		return false;
	MessagePump& pump = MessagePump::Shared();
	// Between the outermost loop's turns nothing holds what a close waiting for the modal runs
	// destroys.
	if (pump.PassDepth() == 0) {
		ModalRun::CarryOutWaiting();
		if (_TakeQuit())
			return false;
	}
	// A quit posted while the pump sleeps wakes it; it is seen on the next turn.
	pump.PumpOne(true);
	return true;
}

bool RunNestedLoop(const std::function<bool()>& done)
{
	for (;;) {
		if (done())
			return true;
		if (!NextMessage())
			break;
	}
	PostQuit(QuitCode());
	return false;
}

} // namespace vdp
