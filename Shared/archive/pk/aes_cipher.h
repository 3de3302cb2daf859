#pragma once

#include <cstdint>

#include "archive/nio/cipher.h"
#include "archive/rijndael/cipher.h"

namespace pk {

// AES in the counter mode of the zip AES scheme: a 64-bit little-endian
// counter (then 8 zero bytes) starting at 1, its encryption XORed over the
// data. Data may arrive in pieces of any size; decrypt is encrypt.
class aes_cipher : public nio::cipher<16> {
public:
	// Key of 16, 24 or 32 bytes; restarts the counter.
	void set_key(const void* key, size_t n) override;
	void encrypt(void* buffer, size_t n) override;
	void decrypt(void* buffer, size_t n) override { encrypt(buffer, n); }

	rijndael::cipher& block_cipher() noexcept { return fRijndael; }

private:
	// Counter blocks encrypted in one call, so the block kernel can overlap them.
	static constexpr int kBatch = 16;

	void _Refill();

	rijndael::cipher fRijndael;
	uint64_t fCounter = 0;
	alignas(16) uint8_t fKeystream[16 * kBatch] = {};
	// Next keystream byte; the batch's size when it is used up.
	uint32_t fPosition = sizeof(fKeystream);
};

} // namespace pk
