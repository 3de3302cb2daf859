#include "vd_base/foundation/vd_statics.h"

#include <ctime>

#include "vd_base/foundation/vd_string.h"
#include "vd_platform/text/vdp_text.h"
#include "vd_platform/thread/vdp_thread.h"

namespace {

// ctime's names, independent of the locale.
constexpr const char* kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[12]
    = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

int64_t CurrentTime()
{
	return static_cast<int64_t>(time(nullptr));
}

VD_String CurrentTimeText()
{
	const time_t now = time(nullptr);
	struct tm local;
	if (localtime_r(&now, &local) == nullptr || local.tm_wday < 0 || local.tm_wday > 6
	    || local.tm_mon < 0 || local.tm_mon > 11)
		return VD_String();
	return VD_String("%s %s %2d %02d:%02d:%02d %d", kWeekdays[local.tm_wday], kMonths[local.tm_mon],
	    local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, local.tm_year + 1900);
}

double SecondsSinceBoot()
{
	return static_cast<double>(vdp::TickCount() / 1000u);
}

VD_String NewUuidText()
{
	char text[vdp::kUuidTextSize];
	vdp::NewUuid(text);
	return VD_String(text);
}
