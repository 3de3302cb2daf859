#pragma once

#include <cerrno>
#include <string>

namespace fs {

// The path as the system takes it, or null (with errno EINVAL) for a path
// holding a zero byte, which the system would silently cut short there.
inline const char* system_path(const std::string& path)
{
	if (path.find('\0') != std::string::npos) {
		errno = EINVAL;
		return nullptr;
	}
	return path.c_str();
}

} // namespace fs
