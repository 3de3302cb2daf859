#include "MediaPlugins/Common/mpsystemversion.h"

#include "vd_platform/process/vdp_systemversion.h"

namespace {

bool PlatformVersion(uint32_t* major, uint32_t* minor)
{
	const vdp::SystemVersion version = vdp::ReportedSystemVersion();
	*major = version.major;
	*minor = version.minor;
	return true;
}

MPSystemVersionQuery sQuery = nullptr;

} // namespace

bool SystemVersion(uint32_t* major, uint32_t* minor)
{
	return sQuery != nullptr ? sQuery(major, minor) : PlatformVersion(major, minor);
}

void SetSystemVersionQuery(MPSystemVersionQuery query)
{
	sQuery = query;
}
