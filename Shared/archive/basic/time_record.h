#pragma once

#include <cstdint>
#include <ctime>

namespace basic {

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01 (UTC).
inline constexpr int64_t kUnixEpochTicks = 116444736000000000;
inline constexpr int64_t kTicksPerSecond = 10000000;

// A time stamp: 100-nanosecond intervals since 1601-01-01 UTC, 0 = no time.
struct time_record {
	time_record() = default;
	explicit time_record(int64_t t)
	    : time(t)
	{
	}

	uint8_t flag = 0;
	int64_t time = 0;
	int64_t second = 0;
};

// The C run time's local-time breakdown and its inverse; false / -1 on failure.
bool local_time(int64_t secondsSince1970, std::tm& out);
int64_t make_local_time(std::tm& fields);

} // namespace basic
