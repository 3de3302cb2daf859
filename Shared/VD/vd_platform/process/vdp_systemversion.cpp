#include "vd_platform/process/vdp_systemversion.h"

namespace vdp {

SystemVersion ReportedSystemVersion()
{
	return kReportedSystemVersion;
}

} // namespace vdp
