#pragma once

#include <algorithm>
#include <cstring>

#include "archive/nio/filter_output.h"

namespace nio {

// A filter output that is also the cipher C: bytes are encrypted on their way
// to the target. A copy is encrypted, so the caller's bytes stay unchanged.
template <class C> class cipher_output : public filter_output, public C {
public:
	explicit cipher_output(output* target)
	    : filter_output(target)
	{
	}

	void write(const void* bytes, size_t n) override
	{
		const auto* from = static_cast<const char*>(bytes);
		while (n > 0) {
			const size_t chunk = std::min(n, sizeof(fCopy));
			std::memcpy(fCopy, from, chunk);
			C::encrypt(fCopy, chunk);
			fTarget->write(fCopy, chunk);
			fPosition += chunk;
			from += chunk;
			n -= chunk;
		}
	}

	uint64_t tell() override { return fTarget->tell(); }

private:
	// A multiple of every block size, so block ciphers see whole blocks.
	char fCopy[16384];
};

} // namespace nio
