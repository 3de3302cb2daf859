#include "archive/pk/cipher.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Encrypt(const std::string& passphrase, std::string data)
{
	pk::cipher c;
	c.set_key(passphrase.data(), passphrase.size());
	c.encrypt(data.data(), data.size());
	return data;
}

std::string Decrypt(const std::string& passphrase, std::string data)
{
	pk::cipher c;
	c.set_key(passphrase.data(), passphrase.size());
	c.decrypt(data.data(), data.size());
	return data;
}

TEST(TraditionalCipherTest, RoundTripInPieces)
{
	const std::string plain = "The quick brown fox jumps over the lazy dog, twice over.";
	const std::string whole = Encrypt("secret", plain);
	EXPECT_NE(whole, plain);
	EXPECT_EQ(Decrypt("secret", whole), plain);

	// The keys carry over from one call to the next.
	pk::cipher c;
	c.set_key("secret", 6);
	std::string pieces = plain;
	c.encrypt(pieces.data(), 5);
	c.encrypt(pieces.data() + 5, 1);
	c.encrypt(pieces.data() + 6, pieces.size() - 6);
	EXPECT_EQ(pieces, whole);

	// Keying again restarts the cipher.
	c.set_key("secret", 6);
	std::string again = plain;
	c.encrypt(again.data(), again.size());
	EXPECT_EQ(again, whole);
}

TEST(TraditionalCipherTest, EmptyPassphraseKeepsInitialKeys)
{
	pk::cipher keyed;
	keyed.set_key("", 0);
	pk::cipher fresh;
	std::string a(32, 'x');
	std::string b(32, 'x');
	keyed.encrypt(a.data(), a.size());
	fresh.encrypt(b.data(), b.size());
	EXPECT_EQ(a, b);
	EXPECT_NE(a, Encrypt("a", std::string(32, 'x')));
}

TEST(TraditionalCipherTest, CheckByteRejectsOtherPassphrases)
{
	// A 12-byte header ending in the check byte: another passphrase matches
	// it in about one case in 256.
	std::string header(12, '\0');
	for (int i = 0; i < 11; ++i)
		header[i] = static_cast<char>(i * 37);
	header[11] = '\x5A';
	const std::string stored = Encrypt("right", header);
	EXPECT_EQ(Decrypt("right", stored)[11], '\x5A');
	int matches = 0;
	for (int i = 0; i < 2560; ++i)
		if (Decrypt("wrong" + std::to_string(i), stored)[11] == '\x5A')
			++matches;
	EXPECT_GT(matches, 0);
	EXPECT_LT(matches, 40);
}

} // namespace
