#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_handle.h"
#include "vd_base/foundation/vd_object.h"

class VD_OperationQueue;

// A piece of work run on a thread of its own. A started operation belongs to its thread: after
// Run it leaves its queue (if any) and deletes itself, so the starter must not touch it once it
// may have finished.
class VD_Operation : public VD_Object {
public:
	VD_Operation();
	~VD_Operation() override;
	VD_Operation(const VD_Operation&) = delete;
	VD_Operation& operator=(const VD_Operation&) = delete;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;

	// Starts the operation's thread at normal priority: 1, or 0 when no thread could be made (the
	// operation then still belongs to the caller). Called once.
	virtual int32_t Start();
	// The work itself.
	virtual void Run() = 0;
	// Runs the work on the calling thread instead, then leaves the queue; the operation is not
	// deleted.
	void RunHere();
	// Waits for the operation's thread, unless there is none or it is the calling thread. On
	// the interface thread the message pump is drained meanwhile, so the operation may still
	// deliver its notifications.
	void Wait();

	VD_OperationQueue* Queue() const { return fQueue; }

private:
	friend class VD_OperationQueue;
	struct RunState;

	static void _Body(void* data);
	static void _WaitFor(const std::shared_ptr<RunState>& state);
	void _LeaveQueue();

	// Shared with the thread and with waiters, so that it outlives the operation.
	std::shared_ptr<RunState> fState;
	VD_OperationQueue* fQueue;
};
