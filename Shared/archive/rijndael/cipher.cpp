#include "archive/rijndael/cipher.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "archive/basic/exception.h"
#include "archive/rijndael/blocks_p.h"

namespace rijndael {

namespace {

constexpr size_t kBlock = 16;

// Zeroing that the optimiser may not drop although the memory dies next.
void Wipe(void* memory, size_t n)
{
	auto* p = static_cast<volatile uint8_t*>(memory);
	while (n--)
		*p++ = 0;
}

uint32_t SubWord(const tables& t, uint32_t w)
{
	return uint32_t(t.sbox[w >> 24]) << 24 | uint32_t(t.sbox[(w >> 16) & 0xFF]) << 16
	    | uint32_t(t.sbox[(w >> 8) & 0xFF]) << 8 | t.sbox[w & 0xFF];
}

// InvMixColumns of one column: the decryption table holds InvMixColumns of
// (InvS[x], 0, 0, 0), so looking it up at S[b] gives the column of b.
uint32_t InverseMix(const tables& t, uint32_t w)
{
	const uint32_t* T = t.decrypt;
	return T[t.sbox[w >> 24]] ^ std::rotr(T[t.sbox[(w >> 16) & 0xFF]], 8)
	    ^ std::rotr(T[t.sbox[(w >> 8) & 0xFF]], 16) ^ std::rotr(T[t.sbox[w & 0xFF]], 24);
}

void SerializeKeys(const uint32_t* words, int count, uint8_t* bytes)
{
	for (int i = 0; i < count; ++i) {
		bytes[4 * i] = static_cast<uint8_t>(words[i] >> 24);
		bytes[4 * i + 1] = static_cast<uint8_t>(words[i] >> 16);
		bytes[4 * i + 2] = static_cast<uint8_t>(words[i] >> 8);
		bytes[4 * i + 3] = static_cast<uint8_t>(words[i]);
	}
}

} // namespace

cipher::cipher()
{
	shared_tables();
}

cipher::~cipher()
{
	Wipe(fEncryptKeys, sizeof(fEncryptKeys));
	Wipe(fDecryptKeys, sizeof(fDecryptKeys));
	Wipe(fEncryptBytes, sizeof(fEncryptBytes));
	Wipe(fDecryptBytes, sizeof(fDecryptBytes));
}

void cipher::set_key(const void* key, size_t n)
{
	const size_t words = n / 4;
	if (words != 4 && words != 6 && words != 8)
		throw basic::algorithm_exception("rijndael key size must be 128, 192 or 256 bits");
	const tables& t = shared_tables();
	fKeyWords = static_cast<int>(words);
	fRounds = std::max(kBlockWords, fKeyWords) + 6;
	const int total = kBlockWords * (fRounds + 1);

	const auto* k = static_cast<const uint8_t*>(key);
	for (int i = 0; i < fKeyWords; ++i)
		fEncryptKeys[i] = uint32_t(k[4 * i]) << 24 | uint32_t(k[4 * i + 1]) << 16
		    | uint32_t(k[4 * i + 2]) << 8 | k[4 * i + 3];
	uint8_t roundConstant = 1;
	for (int i = fKeyWords; i < total; ++i) {
		uint32_t temp = fEncryptKeys[i - 1];
		if (i % fKeyWords == 0) {
			temp = SubWord(t, std::rotl(temp, 8)) ^ (uint32_t(roundConstant) << 24);
			roundConstant
			    = static_cast<uint8_t>(roundConstant << 1) ^ ((roundConstant & 0x80) ? 0x1B : 0);
		} else if (fKeyWords > 6 && i % fKeyWords == 4) {
			temp = SubWord(t, temp);
		}
		fEncryptKeys[i] = fEncryptKeys[i - fKeyWords] ^ temp;
	}

	// The equivalent inverse cipher: round keys in reverse order, the inner
	// ones passed through InvMixColumns.
	for (int r = 0; r <= fRounds; ++r) {
		for (int c = 0; c < kBlockWords; ++c) {
			const uint32_t w = fEncryptKeys[kBlockWords * (fRounds - r) + c];
			fDecryptKeys[kBlockWords * r + c] = (r == 0 || r == fRounds) ? w : InverseMix(t, w);
		}
	}
	SerializeKeys(fEncryptKeys, total, fEncryptBytes);
	SerializeKeys(fDecryptKeys, total, fDecryptBytes);
}

void cipher::encrypt(void* buffer, size_t n)
{
	if (n % kBlock != 0)
		throw basic::algorithm_exception("rijndael must have a multiple of block size");
	assert(fRounds > 0 && "keyed before use");
	auto* data = static_cast<uint8_t*>(buffer);
	if (fKernel == kernel::fast && have_aes_instructions())
		encrypt_blocks_aesni(fEncryptBytes, fRounds, data, n / kBlock);
	else
		encrypt_blocks_reference(fEncryptKeys, fRounds, data, n / kBlock);
}

void cipher::decrypt(void* buffer, size_t n)
{
	if (n % kBlock != 0)
		throw basic::algorithm_exception("rijndael must have a multiple of block size");
	assert(fRounds > 0 && "keyed before use");
	auto* data = static_cast<uint8_t*>(buffer);
	if (fKernel == kernel::fast && have_aes_instructions())
		decrypt_blocks_aesni(fDecryptBytes, fRounds, data, n / kBlock);
	else
		decrypt_blocks_reference(fDecryptKeys, fRounds, data, n / kBlock);
}

void cipher::ctr_le64_xor(uint64_t& counter, void* data, size_t blocks)
{
	assert(fRounds > 0 && "keyed before use");
	auto* p = static_cast<uint8_t*>(data);
	if (fKernel == kernel::fast && have_aes_instructions()) {
		ctr_le64_xor_aesni(fEncryptBytes, fRounds, counter + 1, p, blocks);
		counter += blocks;
		return;
	}
	uint8_t block[kBlock];
	for (; blocks > 0; --blocks, p += kBlock) {
		const uint64_t value = ++counter;
		for (size_t i = 0; i < kBlock; ++i)
			block[i] = i < 8 ? static_cast<uint8_t>(value >> (8 * i)) : 0;
		encrypt_blocks_reference(fEncryptKeys, fRounds, block, 1);
		for (size_t i = 0; i < kBlock; ++i)
			p[i] ^= block[i];
	}
	Wipe(block, sizeof(block));
}

} // namespace rijndael
