#pragma once

#include "archive/nio/input.h"

namespace pk {

// Bytes from the system's random source (getrandom), for encryption headers
// and salts. Never reproducible: a fixed sequence would reuse keystreams.
// Throws basic::exception when the system gives no random bytes.
class random_input : public nio::input {
public:
	size_t raw_read(void* destination, size_t n) override;
};

} // namespace pk
