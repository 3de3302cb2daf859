#pragma once

#include "archive/nio/digest.h"

namespace sha {

// SHA-1 (FIPS 180-1). After finish() the state is zero: a new message needs reset().
class digest : public nio::digest<20> {
public:
	digest() { reset(); }

	void reset() override;
	void update(const void* bytes, size_t n) override;
	void finish() override;

private:
	void _Compress(const uint8_t* block);

	uint32_t fState[5];
	uint64_t fLength;
	uint8_t fBlock[64];
};

} // namespace sha
