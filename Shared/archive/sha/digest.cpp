#include "archive/sha/digest.h"

#include <cstring>

namespace sha {

namespace {

uint32_t Rotate(uint32_t x, int n)
{
	return (x << n) | (x >> (32 - n));
}

} // namespace

void digest::reset()
{
	std::memset(fValue, 0, sizeof(fValue));
	fState[0] = 0x67452301;
	fState[1] = 0xEFCDAB89;
	fState[2] = 0x98BADCFE;
	fState[3] = 0x10325476;
	fState[4] = 0xC3D2E1F0;
	fLength = 0;
	std::memset(fBlock, 0, sizeof(fBlock));
}

void digest::_Compress(const uint8_t* block)
{
	uint32_t w[80];
	for (int i = 0; i < 16; ++i)
		w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16
		    | uint32_t(block[4 * i + 2]) << 8 | uint32_t(block[4 * i + 3]);
	for (int i = 16; i < 80; ++i)
		w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
	uint32_t a = fState[0], b = fState[1], c = fState[2], d = fState[3], e = fState[4];
	for (int i = 0; i < 80; ++i) {
		uint32_t f, k;
		if (i < 20) {
			f = (b & c) | (~b & d);
			k = 0x5A827999;
		} else if (i < 40) {
			f = b ^ c ^ d;
			k = 0x6ED9EBA1;
		} else if (i < 60) {
			f = (b & c) | (b & d) | (c & d);
			k = 0x8F1BBCDC;
		} else {
			f = b ^ c ^ d;
			k = 0xCA62C1D6;
		}
		const uint32_t t = Rotate(a, 5) + f + e + k + w[i];
		e = d;
		d = c;
		c = Rotate(b, 30);
		b = a;
		a = t;
	}
	fState[0] += a;
	fState[1] += b;
	fState[2] += c;
	fState[3] += d;
	fState[4] += e;
}

void digest::update(const void* bytes, size_t n)
{
	const auto* p = static_cast<const uint8_t*>(bytes);
	size_t used = static_cast<size_t>((fLength / 8) % 64);
	fLength += uint64_t(n) * 8;
	if (used) {
		const size_t take = n < 64 - used ? n : 64 - used;
		std::memcpy(fBlock + used, p, take);
		p += take;
		n -= take;
		used += take;
		if (used < 64)
			return;
		_Compress(fBlock);
	}
	// Whole blocks of the input are compressed where they lie.
	for (; n >= 64; p += 64, n -= 64)
		_Compress(p);
	if (n)
		std::memcpy(fBlock, p, n);
}

void digest::finish()
{
	const uint64_t length = fLength;
	const uint8_t one = 0x80;
	update(&one, 1);
	const uint8_t zero = 0;
	while ((fLength / 8) % 64 != 56)
		update(&zero, 1);
	uint8_t tail[8];
	for (int i = 0; i < 8; ++i)
		tail[i] = static_cast<uint8_t>(length >> (56 - 8 * i));
	update(tail, 8);
	for (int i = 0; i < 5; ++i) {
		fValue[4 * i] = static_cast<uint8_t>(fState[i] >> 24);
		fValue[4 * i + 1] = static_cast<uint8_t>(fState[i] >> 16);
		fValue[4 * i + 2] = static_cast<uint8_t>(fState[i] >> 8);
		fValue[4 * i + 3] = static_cast<uint8_t>(fState[i]);
	}
	std::memset(fState, 0, sizeof(fState));
	fLength = 0;
	std::memset(fBlock, 0, sizeof(fBlock));
}

} // namespace sha
