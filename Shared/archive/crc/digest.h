#pragma once

#include <cstdint>

#include "archive/crc/crc32_update.h"
#include "archive/nio/digest.h"

namespace crc {

// A 32-bit CRC over polynomial Poly. Reflected = 1, MsbFirst = 0 is the CRC-32
// of zip; Reflected = 0, MsbFirst = 1 the same polynomial most significant bit
// first, the CRC of bzip2. The value bytes hold the result most significant first.
template <int Width, uint32_t Poly, int Reflected, int MsbFirst, uint32_t Init, uint32_t XorOut>
class digest : public nio::digest<4> {
	static_assert(Width == 32, "only 32-bit CRCs are used");
	static_assert(Reflected + MsbFirst == 1, "one bit order");

public:
	digest()
	{
		if (Reflected) {
			uint32_t reversed = 0;
			for (int bit = 0; bit < 32; ++bit)
				if (Poly & (uint32_t(1) << bit))
					reversed |= uint32_t(1) << (31 - bit);
			for (uint32_t i = 0; i < 256; ++i) {
				uint32_t r = i;
				for (int k = 0; k < 8; ++k)
					r = (r >> 1) ^ ((r & 1) ? reversed : 0);
				fTable[i] = r;
			}
		} else {
			for (uint32_t i = 0; i < 256; ++i) {
				uint32_t r = i << 24;
				for (int k = 0; k < 8; ++k)
					r = (r << 1) ^ ((r & 0x80000000u) ? Poly : 0);
				fTable[i] = r;
			}
		}
	}

	void reset() override
	{
		fFinished = false;
		fRegister = Init;
	}

	void update(const void* bytes, size_t n) override
	{
		const auto* p = static_cast<const uint8_t*>(bytes);
		fRegister = Reflected ? update_reflected(fTable, fRegister, p, n)
		                      : update_msb_first(fTable, fRegister, p, n);
	}

	void finish() override
	{
		if (fFinished)
			return;
		fRegister ^= XorOut;
		fValue[0] = static_cast<uint8_t>(fRegister >> 24);
		fValue[1] = static_cast<uint8_t>(fRegister >> 16);
		fValue[2] = static_cast<uint8_t>(fRegister >> 8);
		fValue[3] = static_cast<uint8_t>(fRegister);
		fFinished = true;
	}

	// The register: the CRC after finish().
	uint32_t checksum() const noexcept { return fRegister; }
	const uint32_t* table() const noexcept { return fTable; }

private:
	uint32_t fTable[256];
	bool fFinished = false;
	uint32_t fRegister = Init;
};

// The CRC-32 of zip entries and the CRC of bzip2 blocks.
using zip_digest = digest<32, 0x4C11DB7, 1, 0, 0xFFFFFFFF, 0xFFFFFFFF>;
using bzip2_digest = digest<32, 0x4C11DB7, 0, 1, 0xFFFFFFFF, 0xFFFFFFFF>;

} // namespace crc
