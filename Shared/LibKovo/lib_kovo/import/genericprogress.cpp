#include "lib_kovo/import/genericprogress.h"

#include <atomic>

namespace {

std::atomic<GenericProgressHook> sHook {nullptr};

} // namespace

void GenericProgressReport(bool done, float fraction)
{
	if (GenericProgressHook hook = sHook.load(); hook != nullptr)
		hook(done, fraction);
}

GenericProgressHook SetGenericProgressHook(GenericProgressHook hook)
{
	return sHook.exchange(hook);
}
