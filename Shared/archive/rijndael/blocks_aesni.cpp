// Rijndael through the processor's AES instructions, four blocks at a time
// (eight in counter mode) so the instructions of independent blocks overlap
// in the pipeline: a round instruction's latency is several cycles but one
// can start every cycle. Counter mode makes its counter blocks in registers
// and XORs the keystream straight over the data, with no keystream buffer.
// Used only when the processor reports the instructions; the table version
// is the reference.

#include "archive/rijndael/blocks_p.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KOVO_HAVE_AESNI 1
#endif

namespace rijndael {

#if KOVO_HAVE_AESNI

namespace {

template <bool Encrypt>
__attribute__((target("aes,sse2"))) inline __m128i Round(__m128i s, __m128i key)
{
	if constexpr (Encrypt)
		return _mm_aesenc_si128(s, key);
	else
		return _mm_aesdec_si128(s, key);
}

template <bool Encrypt>
__attribute__((target("aes,sse2"))) inline __m128i Last(__m128i s, __m128i key)
{
	if constexpr (Encrypt)
		return _mm_aesenclast_si128(s, key);
	else
		return _mm_aesdeclast_si128(s, key);
}

template <bool Encrypt>
__attribute__((target("aes,sse2"))) void Blocks(
    const uint8_t* keys, int rounds, uint8_t* data, size_t blocks)
{
	__m128i k[15];
	for (int r = 0; r <= rounds; ++r)
		k[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(keys + 16 * r));
	auto* p = reinterpret_cast<__m128i*>(data);
	for (; blocks >= 4; blocks -= 4, p += 4) {
		__m128i a = _mm_xor_si128(_mm_loadu_si128(p), k[0]);
		__m128i b = _mm_xor_si128(_mm_loadu_si128(p + 1), k[0]);
		__m128i c = _mm_xor_si128(_mm_loadu_si128(p + 2), k[0]);
		__m128i d = _mm_xor_si128(_mm_loadu_si128(p + 3), k[0]);
		for (int r = 1; r < rounds; ++r) {
			a = Round<Encrypt>(a, k[r]);
			b = Round<Encrypt>(b, k[r]);
			c = Round<Encrypt>(c, k[r]);
			d = Round<Encrypt>(d, k[r]);
		}
		_mm_storeu_si128(p, Last<Encrypt>(a, k[rounds]));
		_mm_storeu_si128(p + 1, Last<Encrypt>(b, k[rounds]));
		_mm_storeu_si128(p + 2, Last<Encrypt>(c, k[rounds]));
		_mm_storeu_si128(p + 3, Last<Encrypt>(d, k[rounds]));
	}
	for (; blocks > 0; --blocks, ++p) {
		__m128i a = _mm_xor_si128(_mm_loadu_si128(p), k[0]);
		for (int r = 1; r < rounds; ++r)
			a = Round<Encrypt>(a, k[r]);
		_mm_storeu_si128(p, Last<Encrypt>(a, k[rounds]));
	}
}

__attribute__((target("aes,sse2"))) void CounterBlocks(
    const uint8_t* keys, int rounds, uint64_t counter, uint8_t* data, size_t blocks)
{
	__m128i k[15];
	for (int r = 0; r <= rounds; ++r)
		k[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(keys + 16 * r));
	auto* p = reinterpret_cast<__m128i*>(data);
	constexpr int kLanes = 8;
	for (; blocks >= kLanes; blocks -= kLanes, p += kLanes, counter += kLanes) {
		__m128i s[kLanes];
		for (int i = 0; i < kLanes; ++i)
			s[i] = _mm_xor_si128(
			    _mm_set_epi64x(0, static_cast<long long>(counter + uint64_t(i))), k[0]);
		for (int r = 1; r < rounds; ++r)
			for (int i = 0; i < kLanes; ++i)
				s[i] = _mm_aesenc_si128(s[i], k[r]);
		for (int i = 0; i < kLanes; ++i)
			_mm_storeu_si128(p + i,
			    _mm_xor_si128(_mm_loadu_si128(p + i), _mm_aesenclast_si128(s[i], k[rounds])));
	}
	for (; blocks > 0; --blocks, ++p, ++counter) {
		__m128i a = _mm_xor_si128(_mm_set_epi64x(0, static_cast<long long>(counter)), k[0]);
		for (int r = 1; r < rounds; ++r)
			a = _mm_aesenc_si128(a, k[r]);
		_mm_storeu_si128(p, _mm_xor_si128(_mm_loadu_si128(p), _mm_aesenclast_si128(a, k[rounds])));
	}
}

} // namespace

bool have_aes_instructions()
{
	static const bool sHave = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2");
	return sHave;
}

void encrypt_blocks_aesni(const uint8_t* keys, int rounds, uint8_t* data, size_t blocks)
{
	Blocks<true>(keys, rounds, data, blocks);
}

void decrypt_blocks_aesni(const uint8_t* keys, int rounds, uint8_t* data, size_t blocks)
{
	Blocks<false>(keys, rounds, data, blocks);
}

void ctr_le64_xor_aesni(
    const uint8_t* keys, int rounds, uint64_t counter, uint8_t* data, size_t blocks)
{
	CounterBlocks(keys, rounds, counter, data, blocks);
}

#else

bool have_aes_instructions()
{
	return false;
}

void encrypt_blocks_aesni(const uint8_t*, int, uint8_t*, size_t)
{
}
void decrypt_blocks_aesni(const uint8_t*, int, uint8_t*, size_t)
{
}
void ctr_le64_xor_aesni(const uint8_t*, int, uint64_t, uint8_t*, size_t)
{
}

#endif

} // namespace rijndael
