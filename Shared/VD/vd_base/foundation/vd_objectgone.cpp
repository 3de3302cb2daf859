#include "vd_base/foundation/vd_objectgone.h"

#include <atomic>

namespace {

std::atomic<VD_ObjectGoneFunction> sObjectGoneHook {nullptr};

} // namespace

void SetObjectGoneHook(VD_ObjectGoneFunction function)
{
	sObjectGoneHook.store(function, std::memory_order_release);
}

void NotifyObjectGone(const void* object, size_t size)
{
	if (object == nullptr)
		return;
	if (VD_ObjectGoneFunction hook = sObjectGoneHook.load(std::memory_order_acquire))
		hook(object, size);
}
