#pragma once

#include <cstddef>
#include <cstdint>

// The block kernels behind rijndael::cipher.

namespace rijndael {

// The published Rijndael tables, computed once per process (thread-safe).
struct tables {
	uint8_t sbox[256];
	uint8_t inverse_sbox[256];
	// S-box times the MixColumns column (02 01 01 03), most significant byte
	// first; rotated right by 8 per row.
	uint32_t encrypt[256];
	// Inverse S-box times the InvMixColumns column (0E 09 0D 0B).
	uint32_t decrypt[256];
};

const tables& shared_tables();

// Keys: big-endian column words, 4 * (rounds + 1) of them.
void encrypt_blocks_reference(const uint32_t* keys, int rounds, uint8_t* data, size_t blocks);
void decrypt_blocks_reference(const uint32_t* keys, int rounds, uint8_t* data, size_t blocks);

// Whether the processor has the AES instructions; asked once.
bool have_aes_instructions();
// Keys: the round keys as bytes, 16 * (rounds + 1), 16-byte aligned.
void encrypt_blocks_aesni(const uint8_t* keys, int rounds, uint8_t* data, size_t blocks);
void decrypt_blocks_aesni(const uint8_t* keys, int rounds, uint8_t* data, size_t blocks);
// Counter mode with a 64-bit little-endian counter in the block's first 8
// bytes (the rest zero): blocks counter, counter + 1, ... encrypted and XORed
// over data.
void ctr_le64_xor_aesni(
    const uint8_t* keys, int rounds, uint64_t counter, uint8_t* data, size_t blocks);

} // namespace rijndael
