#pragma once

#include <cstddef>
#include <cstdint>

namespace nio {

// Base of every digest of N bytes. The value is valid after finish().
template <int N> class digest {
public:
	static constexpr int kSize = N;

	virtual ~digest() = default;
	virtual void key(const void* bytes, size_t n) { }
	virtual void reset() { }
	virtual void finish() { }
	virtual void update(const void* bytes, size_t n) = 0;

	const uint8_t* value() const noexcept { return fValue; }

protected:
	uint8_t fValue[N] = {};
};

} // namespace nio
