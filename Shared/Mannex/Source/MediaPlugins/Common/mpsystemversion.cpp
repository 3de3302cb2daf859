#include "MediaPlugins/Common/mpsystemversion.h"

#include <cstdio>
#include <sys/utsname.h>

namespace {

bool KernelVersion(uint32_t* major, uint32_t* minor)
{
	utsname name {};
	if (uname(&name) != 0)
		return false;
	unsigned first = 0;
	unsigned second = 0;
	if (std::sscanf(name.release, "%u.%u", &first, &second) != 2)
		return false;
	*major = first;
	*minor = second;
	return true;
}

MPSystemVersionQuery sQuery = nullptr;

} // namespace

bool SystemVersion(uint32_t* major, uint32_t* minor)
{
	return sQuery != nullptr ? sQuery(major, minor) : KernelVersion(major, minor);
}

void SetSystemVersionQuery(MPSystemVersionQuery query)
{
	sQuery = query;
}
