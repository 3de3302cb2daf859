// SHA-1 in plain C++: the 80 rounds in four loops of twenty, each with its
// own round function and constant, over a 16-word rolling message schedule,
// so the compiler keeps the state in registers and no branch sits in a round.

#include "archive/sha/blocks_p.h"

#include <bit>

namespace sha {

namespace {

uint32_t LoadBig(const uint8_t* p)
{
	return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

} // namespace

void compress_blocks_reference(uint32_t state[5], const uint8_t* blocks, size_t count)
{
	for (; count > 0; --count, blocks += 64) {
		uint32_t w[16];
		for (int i = 0; i < 16; ++i)
			w[i] = LoadBig(blocks + 4 * i);
		uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
		auto word = [&w](int i) {
			if (i < 16)
				return w[i];
			const uint32_t v
			    = std::rotl(w[(i - 3) & 15] ^ w[(i - 8) & 15] ^ w[(i - 14) & 15] ^ w[i & 15], 1);
			w[i & 15] = v;
			return v;
		};
		auto step = [&](uint32_t f, uint32_t k, uint32_t x) {
			const uint32_t t = std::rotl(a, 5) + f + e + k + x;
			e = d;
			d = c;
			c = std::rotl(b, 30);
			b = a;
			a = t;
		};
		for (int i = 0; i < 20; ++i)
			step(d ^ (b & (c ^ d)), 0x5A827999, word(i));
		for (int i = 20; i < 40; ++i)
			step(b ^ c ^ d, 0x6ED9EBA1, word(i));
		for (int i = 40; i < 60; ++i)
			step((b & c) | (d & (b | c)), 0x8F1BBCDC, word(i));
		for (int i = 60; i < 80; ++i)
			step(b ^ c ^ d, 0xCA62C1D6, word(i));
		state[0] += a;
		state[1] += b;
		state[2] += c;
		state[3] += d;
		state[4] += e;
	}
}

} // namespace sha
