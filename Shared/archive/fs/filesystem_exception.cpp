#include "archive/fs/filesystem_exception.h"

#include <cerrno>
#include <cstring>

namespace fs {

namespace {

// The system's text for an error code, at most 256 characters, without its
// trailing line breaks and full stops; empty when the system has none.
std::string SystemText(uint32_t code)
{
	char buffer[257] = {};
	const char* text = strerror_r(static_cast<int>(code), buffer, sizeof(buffer) - 1);
	std::string result = text ? text : "";
	if (result.size() > 256)
		result.resize(256);
	if (result.rfind("Unknown error", 0) == 0)
		return {};
	while (
	    !result.empty() && (result.back() == '\r' || result.back() == '\n' || result.back() == '.'))
		result.pop_back();
	return result;
}

} // namespace

filesystem_exception::filesystem_exception(const char* message, std::string path, uint32_t code)
    : nio::exception(message)
    , fPath(std::move(path))
    , fCode(code ? code : static_cast<uint32_t>(errno))
{
}

std::unique_ptr<basic::cloneable_exception> filesystem_exception::clone() const
{
	return std::make_unique<filesystem_exception>(nio::exception::message(), fPath, fCode);
}

void filesystem_exception::raise() const
{
	throw filesystem_exception(nio::exception::message(), fPath, fCode);
}

const char* filesystem_exception::message() const noexcept
{
	if (fDisplay.empty()) {
		try {
			fDisplay = std::string(nio::exception::message()) + " (" + fPath + ") "
			    + std::to_string(fCode) + " " + SystemText(fCode);
		} catch (...) {
			return nio::exception::message();
		}
	}
	return fDisplay.c_str();
}

} // namespace fs
