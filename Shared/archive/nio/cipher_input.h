#pragma once

#include "archive/nio/filter_input.h"

namespace nio {

// A filter input that is also the cipher C: bytes read from the source are
// decrypted on their way through. It keeps no position of its own.
template <class C> class cipher_input : public filter_input, public C {
public:
	explicit cipher_input(input* source)
	    : filter_input(source)
	{
	}

	size_t raw_read(void* destination, size_t n) override
	{
		const size_t count = fSource->read(destination, n);
		C::decrypt(destination, count);
		return count;
	}

	uint64_t raw_tell() override { return fSource->tell(); }
};

} // namespace nio
