#include "archive/basic/time_record.h"

namespace basic {

bool local_time(int64_t secondsSince1970, std::tm& out)
{
	const time_t t = static_cast<time_t>(secondsSince1970);
	return localtime_r(&t, &out) != nullptr;
}

int64_t make_local_time(std::tm& fields)
{
	fields.tm_isdst = -1;
	return static_cast<int64_t>(mktime(&fields));
}

} // namespace basic
