#include "archive/pk/hmac_digest.h"

#include <gtest/gtest.h>

#include "archive/basic/exception.h"

namespace {

std::string HmacHex(const uint8_t* bytes, size_t n)
{
	static const char kHex[] = "0123456789abcdef";
	std::string s;
	for (size_t i = 0; i < n; ++i) {
		s.push_back(kHex[bytes[i] >> 4]);
		s.push_back(kHex[bytes[i] & 15]);
	}
	return s;
}

std::string Hmac(const std::string& key, const std::string& data)
{
	pk::hmac_digest h;
	h.reset();
	h.key(key.data(), key.size());
	if (!data.empty())
		h.update(data.data(), data.size());
	h.finish();
	return HmacHex(h.value(), 20);
}

// RFC 2202, HMAC-SHA1.
TEST(HmacDigestTest, Rfc2202)
{
	EXPECT_EQ(
	    Hmac(std::string(20, '\x0b'), "Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00");
	EXPECT_EQ(
	    Hmac("Jefe", "what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
	EXPECT_EQ(Hmac(std::string(20, '\xaa'), std::string(50, '\xdd')),
	    "125d7342b9ac11cd91a39af48aa17b4f63f175d3");
	EXPECT_EQ(
	    Hmac(std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First"),
	    "aa4ae5e15272d00e95705637ce8a3b55ed402112");
	EXPECT_EQ(Hmac(std::string(80, '\xaa'),
	              "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
	    "e8e99d0f45237d786d6bbaa7965c7808bbff1a91");
}

TEST(HmacDigestTest, KeyInPiecesMatchesKeyInOne)
{
	const std::string key(80, '\xaa');
	const std::string data = "Test Using Larger Than Block-Size Key - Hash Key First";
	pk::hmac_digest h;
	h.reset();
	h.key(key.data(), 40);
	h.key(key.data() + 40, 40);
	h.update(data.data(), data.size());
	h.finish();
	EXPECT_EQ(HmacHex(h.value(), 20), Hmac(key, data));

	h.reset();
	h.key("Je", 2);
	h.key("fe", 2);
	h.update("what do ya want for nothing?", 28);
	h.finish();
	EXPECT_EQ(HmacHex(h.value(), 20), Hmac("Jefe", "what do ya want for nothing?"));
}

TEST(HmacDigestTest, KeyWithoutData)
{
	// HMAC-SHA1("key", "") from RFC 2104's definition.
	EXPECT_EQ(Hmac("key", ""), "f42bb0eeb018ebbd4597ae7213711ec60760843f");
}

TEST(HmacDigestTest, KeyAfterDataFailsUntilReset)
{
	pk::hmac_digest h;
	h.reset();
	h.key("k", 1);
	h.update("d", 1);
	try {
		h.key("x", 1);
		FAIL();
	} catch (const basic::algorithm_exception& e) {
		EXPECT_STREQ(e.message(), "HMAC key input attempted in data mode");
	}
	h.reset();
	EXPECT_NO_THROW(h.key("x", 1));
}

} // namespace
