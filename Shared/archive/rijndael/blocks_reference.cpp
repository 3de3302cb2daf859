// Table-driven Rijndael: each round of a column is four look-ups in one
// 256-word table (rotated per row) and the round key; the last round uses
// the S-box alone. The tables are computed from GF(2^8) arithmetic once.

#include "archive/rijndael/blocks_p.h"

#include <bit>

namespace rijndael {

namespace {

uint32_t LoadBig(const uint8_t* p)
{
	return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void StoreBig(uint8_t* p, uint32_t v)
{
	p[0] = static_cast<uint8_t>(v >> 24);
	p[1] = static_cast<uint8_t>(v >> 16);
	p[2] = static_cast<uint8_t>(v >> 8);
	p[3] = static_cast<uint8_t>(v);
}

tables BuildTables()
{
	// Exponents and logarithms of GF(2^8) over x^8 + x^4 + x^3 + x + 1 with generator 3.
	uint8_t power[256];
	uint8_t log[256] = {};
	uint8_t x = 1;
	for (int i = 0; i < 256; ++i) {
		power[i] = x;
		log[x] = static_cast<uint8_t>(i);
		x ^= static_cast<uint8_t>(x << 1) ^ ((x & 0x80) ? 0x1B : 0);
	}
	auto multiply = [&](uint8_t a, uint8_t b) -> uint32_t {
		return (a && b) ? power[(log[a] + log[b]) % 255] : 0;
	};

	tables t {};
	for (int i = 0; i < 256; ++i) {
		const uint8_t inv = i ? power[255 - log[i]] : 0;
		const uint8_t s = inv ^ std::rotl(inv, 1) ^ std::rotl(inv, 2) ^ std::rotl(inv, 3)
		    ^ std::rotl(inv, 4) ^ 0x63;
		t.sbox[i] = s;
		t.inverse_sbox[s] = static_cast<uint8_t>(i);
	}
	for (int i = 0; i < 256; ++i) {
		const uint8_t s = t.sbox[i];
		t.encrypt[i] = multiply(s, 2) << 24 | uint32_t(s) << 16 | uint32_t(s) << 8 | multiply(s, 3);
		const uint8_t v = t.inverse_sbox[i];
		t.decrypt[i]
		    = multiply(v, 14) << 24 | multiply(v, 9) << 16 | multiply(v, 13) << 8 | multiply(v, 11);
	}
	return t;
}

} // namespace

const tables& shared_tables()
{
	static const tables sTables = BuildTables();
	return sTables;
}

void encrypt_blocks_reference(const uint32_t* keys, int rounds, uint8_t* data, size_t blocks)
{
	const tables& t = shared_tables();
	const uint32_t* T = t.encrypt;
	const uint8_t* S = t.sbox;
	for (; blocks > 0; --blocks, data += 16) {
		const uint32_t* k = keys;
		uint32_t s0 = LoadBig(data) ^ k[0];
		uint32_t s1 = LoadBig(data + 4) ^ k[1];
		uint32_t s2 = LoadBig(data + 8) ^ k[2];
		uint32_t s3 = LoadBig(data + 12) ^ k[3];
		for (int r = 1; r < rounds; ++r) {
			k += 4;
			const uint32_t t0 = T[s0 >> 24] ^ std::rotr(T[(s1 >> 16) & 0xFF], 8)
			    ^ std::rotr(T[(s2 >> 8) & 0xFF], 16) ^ std::rotr(T[s3 & 0xFF], 24) ^ k[0];
			const uint32_t t1 = T[s1 >> 24] ^ std::rotr(T[(s2 >> 16) & 0xFF], 8)
			    ^ std::rotr(T[(s3 >> 8) & 0xFF], 16) ^ std::rotr(T[s0 & 0xFF], 24) ^ k[1];
			const uint32_t t2 = T[s2 >> 24] ^ std::rotr(T[(s3 >> 16) & 0xFF], 8)
			    ^ std::rotr(T[(s0 >> 8) & 0xFF], 16) ^ std::rotr(T[s1 & 0xFF], 24) ^ k[2];
			const uint32_t t3 = T[s3 >> 24] ^ std::rotr(T[(s0 >> 16) & 0xFF], 8)
			    ^ std::rotr(T[(s1 >> 8) & 0xFF], 16) ^ std::rotr(T[s2 & 0xFF], 24) ^ k[3];
			s0 = t0;
			s1 = t1;
			s2 = t2;
			s3 = t3;
		}
		k += 4;
		auto last = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t key) {
			return (uint32_t(S[a >> 24]) << 24 | uint32_t(S[(b >> 16) & 0xFF]) << 16
			           | uint32_t(S[(c >> 8) & 0xFF]) << 8 | S[d & 0xFF])
			    ^ key;
		};
		StoreBig(data, last(s0, s1, s2, s3, k[0]));
		StoreBig(data + 4, last(s1, s2, s3, s0, k[1]));
		StoreBig(data + 8, last(s2, s3, s0, s1, k[2]));
		StoreBig(data + 12, last(s3, s0, s1, s2, k[3]));
	}
}

void decrypt_blocks_reference(const uint32_t* keys, int rounds, uint8_t* data, size_t blocks)
{
	const tables& t = shared_tables();
	const uint32_t* T = t.decrypt;
	const uint8_t* S = t.inverse_sbox;
	for (; blocks > 0; --blocks, data += 16) {
		const uint32_t* k = keys;
		uint32_t s0 = LoadBig(data) ^ k[0];
		uint32_t s1 = LoadBig(data + 4) ^ k[1];
		uint32_t s2 = LoadBig(data + 8) ^ k[2];
		uint32_t s3 = LoadBig(data + 12) ^ k[3];
		for (int r = 1; r < rounds; ++r) {
			k += 4;
			const uint32_t t0 = T[s0 >> 24] ^ std::rotr(T[(s3 >> 16) & 0xFF], 8)
			    ^ std::rotr(T[(s2 >> 8) & 0xFF], 16) ^ std::rotr(T[s1 & 0xFF], 24) ^ k[0];
			const uint32_t t1 = T[s1 >> 24] ^ std::rotr(T[(s0 >> 16) & 0xFF], 8)
			    ^ std::rotr(T[(s3 >> 8) & 0xFF], 16) ^ std::rotr(T[s2 & 0xFF], 24) ^ k[1];
			const uint32_t t2 = T[s2 >> 24] ^ std::rotr(T[(s1 >> 16) & 0xFF], 8)
			    ^ std::rotr(T[(s0 >> 8) & 0xFF], 16) ^ std::rotr(T[s3 & 0xFF], 24) ^ k[2];
			const uint32_t t3 = T[s3 >> 24] ^ std::rotr(T[(s2 >> 16) & 0xFF], 8)
			    ^ std::rotr(T[(s1 >> 8) & 0xFF], 16) ^ std::rotr(T[s0 & 0xFF], 24) ^ k[3];
			s0 = t0;
			s1 = t1;
			s2 = t2;
			s3 = t3;
		}
		k += 4;
		auto last = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t key) {
			return (uint32_t(S[a >> 24]) << 24 | uint32_t(S[(b >> 16) & 0xFF]) << 16
			           | uint32_t(S[(c >> 8) & 0xFF]) << 8 | S[d & 0xFF])
			    ^ key;
		};
		StoreBig(data, last(s0, s3, s2, s1, k[0]));
		StoreBig(data + 4, last(s1, s0, s3, s2, k[1]));
		StoreBig(data + 8, last(s2, s1, s0, s3, k[2]));
		StoreBig(data + 12, last(s3, s2, s1, s0, k[3]));
	}
}

} // namespace rijndael
