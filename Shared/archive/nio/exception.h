#pragma once

#include "archive/basic/exception.h"

namespace nio {

// Stream misuse: seeking or writing past an end, an unknown open mode.
class exception : public basic::exception {
public:
	explicit exception(const char* message) noexcept
	    : basic::exception(message)
	{
	}
	[[nodiscard]] std::unique_ptr<basic::cloneable_exception> clone() const override;
	[[noreturn]] void raise() const override;
};

} // namespace nio
