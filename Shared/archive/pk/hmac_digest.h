#pragma once

#include "archive/sha/digest.h"

namespace pk {

// HMAC (RFC 2104) over SHA-1. Keyed after each reset(), in one or more
// pieces, before the first update().
class hmac_digest : public nio::digest<20> {
public:
	hmac_digest() { reset(); }

	void reset() override;
	void key(const void* bytes, size_t n) override;
	void update(const void* bytes, size_t n) override;
	void finish() override;

private:
	void _EndKeyMode();

	uint8_t fKeyBlock[64];
	int64_t fKeyLength;
	sha::digest fInner;
};

} // namespace pk
