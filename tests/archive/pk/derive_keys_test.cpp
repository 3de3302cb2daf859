#include "archive/pk/derive_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string KeyHex(const uint8_t* bytes, size_t n)
{
	static const char kHex[] = "0123456789abcdef";
	std::string s;
	for (size_t i = 0; i < n; ++i) {
		s.push_back(kHex[bytes[i] >> 4]);
		s.push_back(kHex[bytes[i] & 15]);
	}
	return s;
}

std::string Pbkdf2(
    const std::string& passphrase, const std::string& salt, uint32_t iterations, size_t length)
{
	std::vector<uint8_t> out(length);
	pk::pbkdf2_sha1(passphrase, reinterpret_cast<const uint8_t*>(salt.data()), salt.size(),
	    iterations, out.data(), out.size());
	return KeyHex(out.data(), out.size());
}

// RFC 6070.
TEST(DeriveKeysTest, Rfc6070)
{
	EXPECT_EQ(Pbkdf2("password", "salt", 1, 20), "0c60c80f961f0e71f3a9b524af6012062fe037a6");
	EXPECT_EQ(Pbkdf2("password", "salt", 2, 20), "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957");
	EXPECT_EQ(Pbkdf2("password", "salt", 4096, 20), "4b007901b765489abead49d926f721d065a429c1");
	EXPECT_EQ(Pbkdf2("passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25),
	    "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038");
	EXPECT_EQ(Pbkdf2(std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16),
	    "56fa6aa75548099dcc37d7f03425e0c3");
}

TEST(DeriveKeysTest, SplitsOneOutputInOrder)
{
	// AES-256: 32 + 32 + 2 bytes of one 1,000-iteration output.
	const std::string salt = "0123456789abcdef";
	const auto* s = reinterpret_cast<const uint8_t*>(salt.data());
	uint8_t aes[32];
	uint8_t hmac[32];
	uint8_t verifier[2];
	pk::derive_keys(
	    "pw", s, salt.size(), aes, sizeof(aes), hmac, sizeof(hmac), verifier, sizeof(verifier));
	const std::string whole = Pbkdf2("pw", salt, 1000, 66);
	EXPECT_EQ(KeyHex(aes, 32) + KeyHex(hmac, 32) + KeyHex(verifier, 2), whole);
}

} // namespace
