#include "archive/pk/aes_cipher.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "archive/basic/exception.h"
#include "archive/rijndael/cipher.h"

namespace {

std::vector<uint8_t> Key(size_t n)
{
	std::vector<uint8_t> key(n);
	for (size_t i = 0; i < n; ++i)
		key[i] = static_cast<uint8_t>(i * 11 + 3);
	return key;
}

TEST(AesCipherTest, PiecesGiveTheSameOutput)
{
	for (size_t keyLength : {16, 24, 32}) {
		SCOPED_TRACE(keyLength);
		const std::vector<uint8_t> key = Key(keyLength);
		std::vector<uint8_t> plain(600);
		for (size_t i = 0; i < plain.size(); ++i)
			plain[i] = static_cast<uint8_t>(i);

		pk::aes_cipher whole;
		whole.set_key(key.data(), key.size());
		std::vector<uint8_t> a = plain;
		whole.encrypt(a.data(), a.size());

		pk::aes_cipher pieces;
		pieces.set_key(key.data(), key.size());
		std::vector<uint8_t> b = plain;
		size_t done = 0;
		for (size_t piece : {7, 16, 17, 1, 0, 255, 304}) {
			pieces.encrypt(b.data() + done, piece);
			done += piece;
		}
		ASSERT_EQ(done, b.size());
		EXPECT_EQ(a, b);

		// Counter mode is its own inverse; keying again restarts the counter.
		whole.set_key(key.data(), key.size());
		whole.decrypt(a.data(), a.size());
		EXPECT_EQ(a, plain);
	}
}

TEST(AesCipherTest, FastKernelMatchesTheReferenceOverRandomPieces)
{
	const uint32_t seed = std::random_device {}();
	SCOPED_TRACE(testing::Message() << "seed " << seed);
	std::mt19937 random(seed);
	std::uniform_int_distribution<size_t> piece(0, 3000);
	for (size_t keyLength : {16, 24, 32}) {
		SCOPED_TRACE(keyLength);
		std::vector<uint8_t> key(keyLength);
		for (uint8_t& b : key)
			b = static_cast<uint8_t>(random());
		std::vector<uint8_t> fast(100000);
		for (uint8_t& b : fast)
			b = static_cast<uint8_t>(random());
		std::vector<uint8_t> reference = fast;
		pk::aes_cipher a;
		a.set_key(key.data(), key.size());
		pk::aes_cipher b;
		b.set_key(key.data(), key.size());
		b.block_cipher().set_kernel(rijndael::cipher::kernel::reference);
		// Each side cut into its own random pieces: the keystream must not depend on them.
		for (size_t at = 0; at < fast.size();) {
			const size_t n = std::min(piece(random), fast.size() - at);
			a.encrypt(fast.data() + at, n);
			at += n;
		}
		for (size_t at = 0; at < reference.size();) {
			const size_t n = std::min(piece(random) % 40, reference.size() - at);
			b.encrypt(reference.data() + at, n);
			at += n;
		}
		ASSERT_EQ(fast, reference);
	}
}

TEST(AesCipherTest, CounterModeOfTheBlockCipherMatchesTheReference)
{
	const uint32_t seed = std::random_device {}();
	SCOPED_TRACE(testing::Message() << "seed " << seed);
	std::mt19937 random(seed);
	const std::vector<uint8_t> key = Key(32);
	for (size_t blocks : {0, 1, 7, 8, 9, 15, 16, 17, 100}) {
		rijndael::cipher fast;
		fast.set_key(key.data(), key.size());
		rijndael::cipher reference;
		reference.set_key(key.data(), key.size());
		reference.set_kernel(rijndael::cipher::kernel::reference);
		std::vector<uint8_t> a(16 * blocks);
		for (uint8_t& b : a)
			b = static_cast<uint8_t>(random());
		std::vector<uint8_t> b = a;
		// Near the top of the 64-bit counter, where the carry is lost.
		uint64_t ca = ~uint64_t(0) - 5;
		uint64_t cb = ca;
		fast.ctr_le64_xor(ca, a.data(), blocks);
		reference.ctr_le64_xor(cb, b.data(), blocks);
		EXPECT_EQ(a, b) << blocks;
		EXPECT_EQ(ca, cb);
	}
}

TEST(AesCipherTest, KeystreamIsTheCounterFromOne)
{
	const std::vector<uint8_t> key = Key(32);
	rijndael::cipher block;
	block.set_key(key.data(), key.size());
	uint8_t counters[48] = {};
	counters[0] = 1;
	counters[16] = 2;
	counters[32] = 3;
	block.encrypt(counters, sizeof(counters));

	pk::aes_cipher c;
	c.set_key(key.data(), key.size());
	uint8_t zeros[40] = {};
	c.encrypt(zeros, sizeof(zeros));
	for (size_t i = 0; i < sizeof(zeros); ++i)
		EXPECT_EQ(zeros[i], counters[i]) << i;
}

TEST(AesCipherTest, BadKeySize)
{
	pk::aes_cipher c;
	const std::vector<uint8_t> key = Key(20);
	EXPECT_THROW(c.set_key(key.data(), key.size()), basic::algorithm_exception);
}

} // namespace
