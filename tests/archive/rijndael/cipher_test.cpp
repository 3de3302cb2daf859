#include "archive/rijndael/cipher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "archive/basic/exception.h"

namespace {

std::vector<uint8_t> FromHex(const std::string& hex)
{
	std::vector<uint8_t> bytes;
	for (size_t i = 0; i + 1 < hex.size(); i += 2)
		bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
	return bytes;
}

std::string CipherHex(const std::vector<uint8_t>& bytes)
{
	static const char kHex[] = "0123456789abcdef";
	std::string s;
	for (uint8_t b : bytes) {
		s.push_back(kHex[b >> 4]);
		s.push_back(kHex[b & 15]);
	}
	return s;
}

struct known_answer {
	const char* key;
	const char* plain;
	const char* encrypted;
};

// FIPS 197, appendices B and C.
constexpr known_answer kFips197[] = {
    {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
        "3925841d02dc09fbdc118597196a0b32"},
    {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
        "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
        "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
        "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
};

class RijndaelKernelTest : public testing::TestWithParam<rijndael::cipher::kernel> { };

TEST_P(RijndaelKernelTest, Fips197KnownAnswers)
{
	for (const known_answer& k : kFips197) {
		SCOPED_TRACE(k.key);
		rijndael::cipher c;
		c.set_kernel(GetParam());
		const std::vector<uint8_t> key = FromHex(k.key);
		c.set_key(key.data(), key.size());
		EXPECT_EQ(c.rounds(), static_cast<int>(key.size() / 4 + 6));
		std::vector<uint8_t> block = FromHex(k.plain);
		c.encrypt(block.data(), block.size());
		EXPECT_EQ(CipherHex(block), k.encrypted);
		c.decrypt(block.data(), block.size());
		EXPECT_EQ(CipherHex(block), k.plain);
	}
}

INSTANTIATE_TEST_SUITE_P(Kernels, RijndaelKernelTest,
    testing::Values(rijndael::cipher::kernel::fast, rijndael::cipher::kernel::reference),
    [](const auto& info) {
	    return info.param == rijndael::cipher::kernel::fast ? "fast" : "reference";
    });

TEST(RijndaelTest, FastKernelMatchesReference)
{
	const uint32_t seed = std::random_device()();
	std::printf("rijndael kernel seed %u\n", seed);
	std::mt19937 rng(seed);
	for (int round = 0; round < 30; ++round) {
		const size_t keyLength = 16 + 8 * (rng() % 3);
		std::vector<uint8_t> key(keyLength);
		for (uint8_t& b : key)
			b = static_cast<uint8_t>(rng());
		std::vector<uint8_t> data(16 * (rng() % 20));
		for (uint8_t& b : data)
			b = static_cast<uint8_t>(rng());
		rijndael::cipher fast;
		rijndael::cipher reference;
		reference.set_kernel(rijndael::cipher::kernel::reference);
		fast.set_key(key.data(), key.size());
		reference.set_key(key.data(), key.size());
		std::vector<uint8_t> a = data;
		std::vector<uint8_t> b = data;
		fast.encrypt(a.data(), a.size());
		reference.encrypt(b.data(), b.size());
		ASSERT_EQ(a, b) << "seed " << seed << ", round " << round;
		fast.decrypt(a.data(), a.size());
		reference.decrypt(b.data(), b.size());
		ASSERT_EQ(a, data) << "seed " << seed << ", round " << round;
		ASSERT_EQ(b, data) << "seed " << seed << ", round " << round;
	}
}

TEST(RijndaelTest, KeyLengthRoundsDown)
{
	// 17 to 19 bytes count as a 128-bit key; the extra bytes are not used.
	const std::vector<uint8_t> key = FromHex("000102030405060708090a0b0c0d0e0fffeedd");
	rijndael::cipher c;
	c.set_key(key.data(), key.size());
	std::vector<uint8_t> block = FromHex("00112233445566778899aabbccddeeff");
	c.encrypt(block.data(), block.size());
	EXPECT_EQ(CipherHex(block), "69c4e0d86a7b0430d8cdb78070b4c55a");
}

TEST(RijndaelTest, BadSizes)
{
	rijndael::cipher c;
	uint8_t key[32] = {};
	for (size_t n : {0, 15, 20, 28, 36}) {
		try {
			c.set_key(key, n);
			ADD_FAILURE() << n << "-byte key accepted";
		} catch (const basic::algorithm_exception& e) {
			EXPECT_STREQ(e.message(), "rijndael key size must be 128, 192 or 256 bits");
		}
	}
	c.set_key(key, 16);
	uint8_t data[32] = {};
	try {
		c.encrypt(data, 15);
		ADD_FAILURE() << "15 bytes encrypted";
	} catch (const basic::algorithm_exception& e) {
		EXPECT_STREQ(e.message(), "rijndael must have a multiple of block size");
	}
	EXPECT_THROW(c.decrypt(data, 17), basic::algorithm_exception);
}

} // namespace
