#include "archive/pk/aes_cipher.h"

#include <gtest/gtest.h>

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
