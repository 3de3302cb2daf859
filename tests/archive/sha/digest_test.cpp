#include "archive/sha/digest.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

std::string Hex(const uint8_t* bytes, size_t n)
{
	static const char kHex[] = "0123456789abcdef";
	std::string s;
	for (size_t i = 0; i < n; ++i) {
		s.push_back(kHex[bytes[i] >> 4]);
		s.push_back(kHex[bytes[i] & 15]);
	}
	return s;
}

std::string Sha1(const std::string& data)
{
	sha::digest d;
	d.reset();
	d.update(data.data(), data.size());
	d.finish();
	return Hex(d.value(), 20);
}

std::string Sha1With(sha::digest::kernel kernel, const std::string& data, size_t piece)
{
	sha::digest d;
	d.set_kernel(kernel);
	d.reset();
	for (size_t at = 0; at < data.size(); at += piece)
		d.update(data.data() + at, std::min(piece, data.size() - at));
	d.finish();
	return Hex(d.value(), 20);
}

TEST(ShaDigestTest, KnownValues)
{
	for (auto kernel : {sha::digest::kernel::fast, sha::digest::kernel::reference})
		EXPECT_EQ(Sha1With(kernel, std::string(1000000, 'a'), 4096),
		    "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
	EXPECT_EQ(Sha1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
	EXPECT_EQ(Sha1(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
	EXPECT_EQ(Sha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
	    "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
	EXPECT_EQ(Sha1(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(ShaDigestTest, PiecesOfAnyLengthMatchTheWhole)
{
	std::string data;
	for (int i = 0; i < 1000; ++i)
		data.push_back(static_cast<char>(i * 7));
	sha::digest d;
	d.reset();
	for (size_t at = 0, step = 1; at < data.size(); at += step, step = step % 97 + 13)
		d.update(data.data() + at, std::min(step, data.size() - at));
	d.finish();
	EXPECT_EQ(Hex(d.value(), 20), Sha1(data));
}

TEST(ShaDigestTest, FastKernelMatchesTheReferenceOverRandomSizes)
{
	const uint32_t seed = std::random_device {}();
	SCOPED_TRACE(testing::Message() << "seed " << seed);
	std::mt19937 random(seed);
	std::string data(20000, '\0');
	for (char& c : data)
		c = static_cast<char>(random());
	std::uniform_int_distribution<size_t> size(0, data.size());
	std::uniform_int_distribution<size_t> piece(1, 700);
	for (int round = 0; round < 200; ++round) {
		const std::string message = data.substr(0, round < 70 ? size_t(round) : size(random));
		const size_t step = piece(random);
		ASSERT_EQ(Sha1With(sha::digest::kernel::fast, message, step),
		    Sha1With(sha::digest::kernel::reference, message, message.size() + 1))
		    << "size " << message.size() << " pieces of " << step;
	}
}

TEST(ShaDigestTest, UpdateAfterFinishStartsFromZeroState)
{
	sha::digest d;
	d.reset();
	d.update("abc", 3);
	d.finish();
	d.update("abc", 3);
	d.finish();
	EXPECT_NE(Hex(d.value(), 20), Sha1("abc"));
}

} // namespace
