#include "archive/pk/aes_cipher.h"

#include <cstring>

namespace pk {

void aes_cipher::set_key(const void* key, size_t n)
{
	fRijndael.set_key(key, n);
	fCounter = 0;
	fPosition = sizeof(fKeystream);
}

void aes_cipher::_Refill()
{
	// A carry out of the 64-bit counter is lost, as the scheme has it.
	std::memset(fKeystream, 0, sizeof(fKeystream));
	for (int b = 0; b < kBatch; ++b) {
		const uint64_t counter = ++fCounter;
		for (int i = 0; i < 8; ++i)
			fKeystream[16 * b + i] = static_cast<uint8_t>(counter >> (8 * i));
	}
	fRijndael.encrypt(fKeystream, sizeof(fKeystream));
	fPosition = 0;
}

void aes_cipher::encrypt(void* buffer, size_t n)
{
	auto* p = static_cast<uint8_t*>(buffer);
	bool keystreamUsedUp = fPosition == sizeof(fKeystream);
	while (n > 0) {
		// Whole blocks, once no batch is part-used, go straight through the block cipher's
		// counter mode: no keystream buffer, no second pass.
		if (keystreamUsedUp && n >= 16) {
			const size_t blocks = n / 16;
			fRijndael.ctr_le64_xor(fCounter, p, blocks);
			p += 16 * blocks;
			n -= 16 * blocks;
			continue;
		}
		if (fPosition == sizeof(fKeystream))
			_Refill();
		size_t chunk = sizeof(fKeystream) - fPosition;
		if (chunk > n)
			chunk = n;
		const uint8_t* key = fKeystream + fPosition;
		size_t i = 0;
		for (; i + 8 <= chunk; i += 8) {
			uint64_t a;
			uint64_t b;
			std::memcpy(&a, p + i, 8);
			std::memcpy(&b, key + i, 8);
			a ^= b;
			std::memcpy(p + i, &a, 8);
		}
		for (; i < chunk; ++i)
			p[i] ^= key[i];
		p += chunk;
		n -= chunk;
		fPosition += static_cast<uint32_t>(chunk);
		keystreamUsedUp = fPosition == sizeof(fKeystream);
	}
}

} // namespace pk
