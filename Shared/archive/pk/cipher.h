#pragma once

#include <cstdint>

#include "archive/crc/digest.h"
#include "archive/nio/cipher.h"

namespace pk {

// The traditional PKWARE encryption of zip entries: a byte-wise stream cipher
// keyed by three 32-bit words that every plain byte updates.
class cipher : public nio::cipher<1> {
public:
	cipher();

	// Keys with the passphrase bytes (an empty one leaves the initial keys).
	void set_key(const void* key, size_t n) override;
	void encrypt(void* buffer, size_t n) override;
	void decrypt(void* buffer, size_t n) override;

private:
	void _Update(uint8_t plain)
	{
		const uint32_t* table = fCrc.table();
		fKey0 = (fKey0 >> 8) ^ table[(fKey0 ^ plain) & 0xFF];
		fKey1 = (fKey1 + (fKey0 & 0xFF)) * 134775813u + 1;
		fKey2 = (fKey2 >> 8) ^ table[(fKey2 ^ (fKey1 >> 24)) & 0xFF];
	}

	uint8_t _StreamByte() const
	{
		const uint32_t t = (fKey2 | 2) & 0xFFFF;
		return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
	}

	uint32_t fKey0 = 0;
	uint32_t fKey1 = 0;
	uint32_t fKey2 = 0;
	crc::zip_digest fCrc;
};

} // namespace pk
