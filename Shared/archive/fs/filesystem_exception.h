#pragma once

#include <cstdint>
#include <string>

#include "archive/nio/exception.h"

namespace fs {

// A failed file-system call, with its path and system error code. message()
// reads: text " (" path ") " code " " system text.
class filesystem_exception : public nio::exception {
public:
	// A code of 0 takes the calling thread's last system error.
	filesystem_exception(const char* message, std::string path, uint32_t code = 0);

	[[nodiscard]] std::unique_ptr<basic::cloneable_exception> clone() const override;
	[[noreturn]] void raise() const override;
	const char* message() const noexcept override;

	const std::string& path() const noexcept { return fPath; }
	uint32_t code() const noexcept { return fCode; }

private:
	std::string fPath;
	uint32_t fCode;
	mutable std::string fDisplay;
};

} // namespace fs
