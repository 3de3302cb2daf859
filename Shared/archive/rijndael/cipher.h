#pragma once

#include <cstdint>

#include "archive/nio/cipher.h"

namespace rijndael {

// Rijndael with 128-bit blocks and 128, 192 or 256-bit keys (the AES
// algorithm), each 16-byte block transformed on its own (ECB). Counter mode
// and the rest of a scheme are the caller's.
class cipher : public nio::cipher<16> {
public:
	cipher();
	// Overwrites the key schedule.
	~cipher() override;
	cipher(const cipher&) = delete;
	cipher& operator=(const cipher&) = delete;

	// Key length n / 4 (rounded down) must be 4, 6 or 8 words.
	void set_key(const void* key, size_t n) override;
	// n must be a multiple of 16.
	void encrypt(void* buffer, size_t n) override;
	void decrypt(void* buffer, size_t n) override;

	// Counter mode over whole blocks: the encryptions of the blocks holding
	// counter + 1, counter + 2, ... as 64-bit little-endian numbers (then 8 zero
	// bytes) are XORed over data; counter ends at the last one used. A carry
	// out of 64 bits is lost.
	void ctr_le64_xor(uint64_t& counter, void* data, size_t blocks);

	int rounds() const noexcept { return fRounds; }

	// The fast kernel uses the processor's AES instructions where it has them;
	// the reference one is the table-driven version it is tested against.
	enum class kernel { fast, reference };
	void set_kernel(kernel which) noexcept { fKernel = which; }

private:
	static constexpr int kBlockWords = 4;
	static constexpr int kMaxRounds = 14;
	static constexpr int kScheduleWords = kBlockWords * (kMaxRounds + 1);

	int fKeyWords = 0;
	int fRounds = 0;
	// Round keys as big-endian column words; the decryption keys are those
	// of the equivalent inverse cipher.
	uint32_t fEncryptKeys[kScheduleWords] = {};
	uint32_t fDecryptKeys[kScheduleWords] = {};
	// The same schedule as bytes, in the order the AES instructions load it.
	alignas(16) uint8_t fEncryptBytes[kScheduleWords * 4] = {};
	alignas(16) uint8_t fDecryptBytes[kScheduleWords * 4] = {};
	kernel fKernel = kernel::fast;
};

} // namespace rijndael
