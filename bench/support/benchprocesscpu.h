#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "vd_media/wall/vd_decoderpool.h"

// The user and system seconds another process has used; 0 when it cannot be read.
inline double OtherProcessCpuSeconds(pid_t pid)
{
	std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
	std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	const size_t close = text.rfind(')');
	if (close == std::string::npos)
		return 0.0;
	// After the name: state is field 3; utime and stime are fields 14 and 15.
	unsigned long long user = 0;
	unsigned long long system = 0;
	if (std::sscanf(text.c_str() + close + 2,
	        "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system)
	    != 2)
		return 0.0;
	return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

// The seconds the decoding processes now running have used. They live on from one request to the
// next and are not waited for, so a record of the children's resource use leaves them out.
inline double DecodersCpuSeconds()
{
	double total = 0.0;
	for (const pid_t pid : DecoderProcesses())
		total += OtherProcessCpuSeconds(pid);
	return total;
}
