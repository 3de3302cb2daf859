#include "vd_base/foundation/vd_operation.h"

#include <cassert>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "vd_base/foundation/vd_operationqueue.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_platform/pump/vdp_messagepump.h"

// What the operation's thread and its waiters share. The thread must not begin the work before
// Start has recorded its handle (the work may finish and delete the operation at once), and
// waiters must learn of the end after the operation is gone.
struct VD_Operation::RunState {
	std::mutex lock;
	std::condition_variable changed;
	VD_Handle thread;
	bool started = false;
	bool finished = false;
};

VD_Operation::VD_Operation()
    : fState(std::make_shared<RunState>())
    , fQueue(nullptr)
{
}

VD_Operation::~VD_Operation() = default;

const char* VD_Operation::ClassName() const
{
	return "VD_Operation";
}

bool VD_Operation::IsKindOf(const char* name) const
{
	return (name != nullptr && strcmp(name, "VD_Operation") == 0) || VD_Object::IsKindOf(name);
}

int32_t VD_Operation::Start()
{
	std::shared_ptr<RunState> state = fState;
	assert(!state->started);
	const VD_Handle thread = StartThread(_Body, this, kThreadPriorityNormal);
	if (!thread)
		return 0;
	{
		std::lock_guard lock(state->lock);
		state->thread = thread;
		state->started = true;
	}
	state->changed.notify_all();
	return 1;
}

void VD_Operation::RunHere()
{
	assert(!fState->started);
	Run();
	_LeaveQueue();
}

void VD_Operation::Wait()
{
	// A copy: the operation may be deleted by its thread while this waits.
	const std::shared_ptr<RunState> state = fState;
	_WaitFor(state);
}

void VD_Operation::_Body(void* data)
{
	auto* operation = static_cast<VD_Operation*>(data);
	std::shared_ptr<RunState> state = operation->fState;
	{
		std::unique_lock lock(state->lock);
		state->changed.wait(lock, [&] { return state->started; });
	}

	operation->Run();
	operation->_LeaveQueue();
	delete operation;

	{
		std::lock_guard lock(state->lock);
		state->finished = true;
	}
	state->changed.notify_all();
	vdp::MessagePump::Shared().Wake();
}

void VD_Operation::_WaitFor(const std::shared_ptr<RunState>& state)
{
	VD_Handle thread;
	{
		std::lock_guard lock(state->lock);
		thread = state->thread;
	}
	if (!thread || IsCurrentThread(thread))
		return;

	vdp::MessagePump& pump = vdp::MessagePump::Shared();
	if (pump.IsPumpThread()) {
		// The operation may be sending its notifications to this very thread.
		for (;;) {
			{
				std::lock_guard lock(state->lock);
				if (state->finished)
					break;
			}
			pump.PumpOne(true);
		}
	} else {
		std::unique_lock lock(state->lock);
		state->changed.wait(lock, [&] { return state->finished; });
	}
	// The thread function returns right after marking the end.
	WaitForHandle(thread);
}

void VD_Operation::_LeaveQueue()
{
	if (fQueue != nullptr)
		fQueue->_Leave(this);
}
