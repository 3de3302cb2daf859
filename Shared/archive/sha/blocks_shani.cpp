// SHA-1 through the processor's SHA instructions: each sha1rnds4 runs four
// rounds on A..D held in one register, sha1nexte derives the next E from the
// previous A, and sha1msg1/sha1msg2 compute four message words at a time, so
// a block costs about twenty instruction groups instead of eighty rounds of
// scalar work. Used only when the processor reports the instructions.

#include "archive/sha/blocks_p.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define KOVO_HAVE_SHANI 1
#endif

namespace sha {

#if KOVO_HAVE_SHANI

namespace {

#define KOVO_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four rounds of group g, which uses round function F; m holds the message
// words of groups g - 4 ... g - 1 and receives those of group g.
template <int F>
KOVO_SHA_TARGET inline void Group(
    int g, __m128i (&m)[4], __m128i& abcd, __m128i& previous)
{
	if (g >= 4) {
		__m128i& slot = m[g & 3];
		slot = _mm_sha1msg2_epu32(
		    _mm_xor_si128(_mm_sha1msg1_epu32(slot, m[(g + 1) & 3]), m[(g + 2) & 3]),
		    m[(g + 3) & 3]);
	}
	const __m128i e = _mm_sha1nexte_epu32(previous, m[g & 3]);
	previous = abcd;
	abcd = _mm_sha1rnds4_epu32(abcd, e, F);
}

KOVO_SHA_TARGET void Compress(uint32_t state[5], const uint8_t* blocks, size_t count)
{
	// Big-endian words, the first in the highest lane.
	const __m128i reverse = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
	__m128i abcd = _mm_shuffle_epi32(
	    _mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
	__m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
	for (; count > 0; --count, blocks += 64) {
		const __m128i savedAbcd = abcd;
		const __m128i savedE = e0;
		__m128i m[4];
		for (int i = 0; i < 4; ++i)
			m[i] = _mm_shuffle_epi8(
			    _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)), reverse);
		__m128i previous = abcd;
		abcd = _mm_sha1rnds4_epu32(abcd, _mm_add_epi32(e0, m[0]), 0);
#pragma GCC unroll 5
		for (int g = 1; g < 5; ++g)
			Group<0>(g, m, abcd, previous);
#pragma GCC unroll 5
		for (int g = 5; g < 10; ++g)
			Group<1>(g, m, abcd, previous);
#pragma GCC unroll 5
		for (int g = 10; g < 15; ++g)
			Group<2>(g, m, abcd, previous);
#pragma GCC unroll 5
		for (int g = 15; g < 20; ++g)
			Group<3>(g, m, abcd, previous);
		e0 = _mm_sha1nexte_epu32(previous, savedE);
		abcd = _mm_add_epi32(abcd, savedAbcd);
	}
	_mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
	state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}

#undef KOVO_SHA_TARGET

} // namespace

bool have_sha_instructions()
{
	// Asked through cpuid: not every compiler's feature test knows "sha".
	static const bool sHave = [] {
		unsigned a = 0, b = 0, c = 0, d = 0;
		if (!__get_cpuid(1, &a, &b, &c, &d))
			return false;
		const bool ssse3 = (c & (1u << 9)) != 0;
		const bool sse41 = (c & (1u << 19)) != 0;
		if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
			return false;
		return ssse3 && sse41 && (b & (1u << 29)) != 0;
	}();
	return sHave;
}

void compress_blocks_shani(uint32_t state[5], const uint8_t* blocks, size_t count)
{
	Compress(state, blocks, count);
}

#else

bool have_sha_instructions()
{
	return false;
}

void compress_blocks_shani(uint32_t*, const uint8_t*, size_t)
{
}

#endif

compress_function best_compress()
{
	static const compress_function sBest
	    = have_sha_instructions() ? compress_blocks_shani : compress_blocks_reference;
	return sBest;
}

} // namespace sha
