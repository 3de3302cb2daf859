#pragma once

#include <cstdint>
#include <list>

#include "vd_base/foundation/vd_handle.h"

class VD_Operation;

// Notification code: every operation of a queue has finished.
inline constexpr int32_t kOperationQueueEmptyCode = -100976;

// The operations that belong together, so that their owner can wait for all of them. An
// operation leaves its queue when its work is done; when that leaves the queue empty, the queue
// notifies kOperationQueueEmptyCode through the notification centre. The list is changed only
// under the queue's mutex; the queue does not own the operations.
class VD_OperationQueue {
public:
	VD_OperationQueue();
	// Waits for every operation; those never started are let go of the queue.
	~VD_OperationQueue();
	VD_OperationQueue(const VD_OperationQueue&) = delete;
	VD_OperationQueue& operator=(const VD_OperationQueue&) = delete;

	// Makes the operation one of the queue's; it must belong to no queue yet.
	void Add(VD_Operation* operation);
	// Waits for the thread of every listed operation, skipping the calling thread's own.
	void WaitAll();
	// Waits for the operation's thread (unless it is the calling thread), then takes it out of
	// the list as it would leave by itself. Nothing for an operation that is not listed.
	void Remove(VD_Operation* operation);
	int32_t Count() const;

private:
	friend class VD_Operation;

	// Takes the operation out of the list; notifies when that left the list empty.
	void _Leave(VD_Operation* operation);

	std::list<VD_Operation*> fOperations;
	VD_Handle fMutex;
};
