#include "vd_base/foundation/vd_operationqueue.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <vector>

#include "vd_base/foundation/vd_mutexlock.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_operation.h"
#include "vd_base/foundation/vd_thread.h"

VD_OperationQueue::VD_OperationQueue()
    : fMutex(NewMutex())
{
}

VD_OperationQueue::~VD_OperationQueue()
{
	WaitAll();
	{
		VD_MutexLock lock(fMutex);
		for (VD_Operation* operation : fOperations)
			operation->fQueue = nullptr;
		fOperations.clear();
	}
	CloseHandleIfAny(fMutex);
}

void VD_OperationQueue::Add(VD_Operation* operation)
{
	assert(operation != nullptr && operation->fQueue == nullptr);
	VD_MutexLock lock(fMutex);
	operation->fQueue = this;
	fOperations.push_back(operation);
}

void VD_OperationQueue::WaitAll()
{
	// Listed operations are alive (they leave the list before they delete themselves), so their
	// shared states are taken under the mutex; the waits happen without it, as finishing
	// operations need it to leave.
	std::vector<std::shared_ptr<VD_Operation::RunState>> states;
	{
		VD_MutexLock lock(fMutex);
		for (VD_Operation* operation : fOperations)
			states.push_back(operation->fState);
	}
	for (const auto& state : states)
		VD_Operation::_WaitFor(state);
}

void VD_OperationQueue::Remove(VD_Operation* operation)
{
	std::shared_ptr<VD_Operation::RunState> state;
	{
		VD_MutexLock lock(fMutex);
		if (std::find(fOperations.begin(), fOperations.end(), operation) == fOperations.end())
			return;
		state = operation->fState;
	}
	VD_Operation::_WaitFor(state);
	// A started operation has left and deleted itself by now; the pointer is only compared.
	_Leave(operation);
}

int32_t VD_OperationQueue::Count() const
{
	VD_MutexLock lock(fMutex);
	return static_cast<int32_t>(fOperations.size());
}

void VD_OperationQueue::_Leave(VD_Operation* operation)
{
	bool emptied = false;
	{
		VD_MutexLock lock(fMutex);
		if (!lock.IsHeld())
			return;
		const size_t before = fOperations.size();
		fOperations.remove(operation);
		// Only a removal empties the queue: an operation that already left (through Remove,
		// then at the end of its work) does not announce the empty queue twice.
		emptied = fOperations.size() < before && fOperations.empty();
		if (fOperations.size() < before)
			operation->fQueue = nullptr;
	}
	if (emptied)
		VD_NotificationCenter::Get()->NotifyCode(kOperationQueueEmptyCode);
}
