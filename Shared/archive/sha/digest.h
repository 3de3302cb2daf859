#pragma once

#include "archive/nio/digest.h"

namespace sha {

// SHA-1 (FIPS 180-1). After finish() the state is zero: a new message needs reset().
class digest : public nio::digest<20> {
public:
	digest();

	void reset() override;
	void update(const void* bytes, size_t n) override;
	void finish() override;

	// The fast kernel uses the processor's SHA instructions where it has them;
	// the reference one is the plain version it is tested against.
	enum class kernel { fast, reference };
	void set_kernel(kernel which) noexcept;

private:
	void (*fCompress)(uint32_t state[5], const uint8_t* blocks, size_t count);

	uint32_t fState[5];
	uint64_t fLength;
	uint8_t fBlock[64];
};

} // namespace sha
