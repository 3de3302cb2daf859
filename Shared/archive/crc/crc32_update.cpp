#include "archive/crc/crc32_update.h"

#include <cstring>

// The table-driven CRC-32 loops, one look-up per byte: the zip (reflected)
// form shifts right, the bzip2 form shifts left. The zip CRC, which every
// stored, deflated or extracted byte passes through, also has a slice-by-16
// loop: sixteen tables, table k giving a byte's contribution followed by k
// zero bytes, so sixteen independent look-ups consume sixteen bytes per step
// instead of a chain of sixteen dependent ones.

namespace crc {

namespace {

constexpr uint32_t kZipReversedPoly = 0xEDB88320;

struct SliceTables {
	uint32_t t[16][256];
};

SliceTables BuildZipSlices()
{
	SliceTables s {};
	for (uint32_t i = 0; i < 256; ++i) {
		uint32_t r = i;
		for (int k = 0; k < 8; ++k)
			r = (r >> 1) ^ ((r & 1) ? kZipReversedPoly : 0);
		s.t[0][i] = r;
	}
	for (int k = 1; k < 16; ++k)
		for (uint32_t i = 0; i < 256; ++i)
			s.t[k][i] = (s.t[k - 1][i] >> 8) ^ s.t[0][s.t[k - 1][i] & 0xFF];
	return s;
}

const SliceTables& ZipSlices()
{
	static const SliceTables sSlices = BuildZipSlices();
	return sSlices;
}

bool IsZipTable(const uint32_t* table)
{
	return table[1] == 0x77073096 && table[128] == kZipReversedPoly;
}

uint32_t LoadLe32(const uint8_t* p)
{
	uint32_t v;
	std::memcpy(&v, p, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
	v = __builtin_bswap32(v);
#endif
	return v;
}

} // namespace

uint32_t update_reflected_reference(
    const uint32_t* table, uint32_t reg, const uint8_t* bytes, size_t n)
{
	for (size_t i = 0; i < n; ++i)
		reg = (reg >> 8) ^ table[(reg ^ bytes[i]) & 0xFF];
	return reg;
}

uint32_t update_reflected(const uint32_t* table, uint32_t reg, const uint8_t* bytes, size_t n)
{
	if (n < 64 || !IsZipTable(table))
		return update_reflected_reference(table, reg, bytes, n);
	const auto& t = ZipSlices().t;
	for (; n >= 16; n -= 16, bytes += 16) {
		const uint32_t a = LoadLe32(bytes) ^ reg;
		const uint32_t b = LoadLe32(bytes + 4);
		const uint32_t c = LoadLe32(bytes + 8);
		const uint32_t d = LoadLe32(bytes + 12);
		reg = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24]
		    ^ t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24]
		    ^ t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24]
		    ^ t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
	}
	return update_reflected_reference(table, reg, bytes, n);
}

uint32_t update_msb_first(const uint32_t* table, uint32_t reg, const uint8_t* bytes, size_t n)
{
	for (size_t i = 0; i < n; ++i)
		reg = (reg << 8) ^ table[((reg >> 24) ^ bytes[i]) & 0xFF];
	return reg;
}

} // namespace crc
