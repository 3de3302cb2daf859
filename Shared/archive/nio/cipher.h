#pragma once

#include <cstddef>

namespace nio {

// Base of every cipher; N is the block size in bytes (1 for stream ciphers).
// set_key() keys the cipher and restarts it.
template <int N> class cipher {
public:
	static constexpr int kBlockSize = N;

	virtual ~cipher() = default;
	virtual void set_key(const void* key, size_t n) = 0;
	virtual void encrypt(void* buffer, size_t n) = 0;
	virtual void decrypt(void* buffer, size_t n) = 0;
};

} // namespace nio
