#include "archive/bzip2/decompressor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "archive/archive_test_support.h"
#include "archive/basic/exception.h"
#include "archive/bzip2/bzip2_test_support.h"
#include "archive/bzip2/input.h"
#include "archive/bzip2/random_numbers.h"
#include "archive/crc/digest.h"

namespace {

using archive_test::sample_bytes;
using bzip2_test::Compress;
using bzip2_test::Decompress;

uint32_t Crc(const std::string& data)
{
	crc::bzip2_digest d;
	d.update(data.data(), data.size());
	d.finish();
	return d.checksum();
}

bool Bit(const std::string& s, size_t bit)
{
	return (static_cast<uint8_t>(s[bit / 8]) >> (7 - bit % 8)) & 1;
}

void SetBits(std::string& s, size_t bit, uint32_t value, int n)
{
	for (int i = 0; i < n; ++i, ++bit) {
		const uint8_t mask = static_cast<uint8_t>(0x80 >> (bit % 8));
		if ((value >> (n - 1 - i)) & 1)
			s[bit / 8] = static_cast<char>(s[bit / 8] | mask);
		else
			s[bit / 8] = static_cast<char>(s[bit / 8] & ~mask);
	}
}

// The bit position of the end-of-stream magic.
size_t EndMagic(const std::string& s)
{
	const uint64_t magic = 0x177245385090;
	for (size_t bit = s.size() * 8 - 48; bit > 0; --bit) {
		uint64_t v = 0;
		for (int i = 0; i < 48; ++i)
			v = v << 1 | (Bit(s, bit + i) ? 1 : 0);
		if (v == magic)
			return bit;
	}
	return 0;
}

TEST(Bzip2DecompressorTest, ConcatenatedStreams)
{
	const std::string a = sample_bytes(5000, 1);
	const std::string b = std::string(700, 'r') + "end";
	const bzip2_test::decoded d = Decompress(Compress(a, 9) + Compress(b, 1) + Compress("", 3));
	EXPECT_EQ(d.error, "");
	EXPECT_TRUE(d.data == a + b);
}

TEST(Bzip2DecompressorTest, StopsWhereNoStreamStarts)
{
	// Bytes after the stream, and a stream without blocks, stay in the source.
	const std::string stream = Compress("payload", 9);
	const std::string trailing = "PK\x07\x08 and more";
	bzip2_test::decoded d = Decompress(stream + trailing);
	EXPECT_EQ(d.error, "");
	EXPECT_EQ(d.data, "payload");
	EXPECT_EQ(d.rest, trailing);

	const std::string noBlock = Compress("", 9);
	d = Decompress(noBlock);
	EXPECT_EQ(d.error, "");
	EXPECT_EQ(d.data, "");
	EXPECT_EQ(d.rest, noBlock);

	d = Decompress("BZh0" + stream.substr(4));
	EXPECT_EQ(d.data, "");
	EXPECT_EQ(d.rest.size(), stream.size());
}

TEST(Bzip2DecompressorTest, RandomisedBlock)
{
	// No runs, so the block holds the data itself: encode the data with the
	// randomising mask applied, then mark the block randomised and give it
	// the CRC of the unmasked data.
	std::string data(3000, '\0');
	for (size_t i = 0; i < data.size(); ++i)
		data[i] = static_cast<char>(i * 4);
	std::string masked = data;
	int countdown = 0;
	int next = 0;
	for (char& c : masked) {
		if (countdown == 0)
			countdown = bzip2::kRandomNumbers[next++ % 512];
		--countdown;
		if (countdown == 1)
			c = static_cast<char>(c ^ 1);
	}
	ASSERT_NE(masked, data);
	std::string stream = Compress(masked, 9);
	const uint32_t crc = Crc(data);
	SetBits(stream, 80, crc, 32);
	SetBits(stream, 112, 1, 1);
	const size_t end = EndMagic(stream);
	ASSERT_GT(end, 0u);
	SetBits(stream, end + 48, crc, 32);

	const bzip2_test::decoded d = Decompress(stream);
	EXPECT_EQ(d.error, "");
	EXPECT_TRUE(d.data == data);
}

TEST(Bzip2DecompressorTest, WrongCrcs)
{
	std::string stream = Compress(sample_bytes(2000, 4), 9);
	std::string badBlock = stream;
	badBlock[12] = static_cast<char>(badBlock[12] ^ 0x10);
	EXPECT_EQ(Decompress(badBlock).error, "block digest mismatch, data is invalid");

	std::string badFile = stream;
	SetBits(badFile, EndMagic(badFile) + 48 + 5, 1 - Bit(badFile, EndMagic(badFile) + 53), 1);
	EXPECT_EQ(Decompress(badFile).error, "file digest mismatch, data is invalid");

	std::string badOrigin = stream;
	SetBits(badOrigin, 113, 900011, 24);
	EXPECT_EQ(Decompress(badOrigin).error, "bad bz2 original pointer");
	SetBits(badOrigin, 113, 2001, 24);
	EXPECT_EQ(Decompress(badOrigin).error, "bad bz2 original pointer");

	std::string badMagic = stream;
	badMagic[4] = 0x31;
	badMagic[9] = 0x58;
	EXPECT_EQ(Decompress(badMagic).data, "");
}

TEST(Bzip2DecompressorTest, TruncatedStreamsFail)
{
	// Every cut of a stream ends with a failure (or, before a block starts,
	// is no stream at all); none decodes on without end.
	const std::string data = sample_bytes(3000, 8) + std::string(600, '#');
	const std::string first = Compress(data, 9);
	const std::string stream = first + Compress("second", 9);
	for (size_t cut = 0; cut < stream.size(); ++cut) {
		const bzip2_test::decoded d = Decompress(stream.substr(0, cut));
		if (cut < 10) {
			EXPECT_EQ(d.data, "") << cut;
			EXPECT_EQ(d.error, "") << cut;
		} else if (cut >= first.size() && cut < first.size() + 10) {
			EXPECT_EQ(d.error, "") << cut;
			EXPECT_TRUE(d.data == data) << cut;
		} else {
			EXPECT_FALSE(d.error.empty()) << cut;
		}
	}
}

TEST(Bzip2DecompressorTest, DamagedStreamsFailOrDecode)
{
	const uint32_t seed = std::random_device()();
	std::printf("bzip2 damage seed %u\n", seed);
	std::mt19937 rng(seed);
	const std::string data = sample_bytes(4000, 2) + std::string(300, 'x');
	const std::string stream = Compress(data, 9);
	for (int round = 0; round < 300; ++round) {
		std::string damaged = stream;
		const int flips = 1 + static_cast<int>(rng() % 3);
		for (int f = 0; f < flips; ++f) {
			const size_t at = 10 + rng() % (damaged.size() - 10);
			damaged[at] = static_cast<char>(damaged[at] ^ (1 << (rng() % 8)));
		}
		const bzip2_test::decoded d = Decompress(damaged);
		EXPECT_TRUE(!d.error.empty() || d.data == data) << "seed " << seed << ", round " << round;
	}
}

TEST(Bzip2DecompressorTest, RunLongerThanTheBlockFails)
{
	// A zero run that would pass the block size is damage, not a long loop:
	// the end-of-block symbol of a one-byte alphabet is 2, so a long string of
	// RUNB symbols (code lengths 1, 2, 2 give RUNA=0, RUNB=10, EOB=11).
	std::string s = "BZh1";
	std::string bits;
	auto put = [&](uint64_t v, int n) {
		for (int i = n - 1; i >= 0; --i)
			bits.push_back(((v >> i) & 1) ? '1' : '0');
	};
	put(0x314159265359, 48);
	put(0, 32);
	put(0, 1);
	put(0, 24);
	put(0x8000, 16);
	put(0x8000, 16); // byte 0 only
	put(2, 3);
	put(1, 15);
	put(0, 1);
	for (int t = 0; t < 2; ++t) {
		put(1, 5);
		put(0, 1); // RUNA: 1
		put(2, 2); // +1
		put(0, 1); // RUNB: 2
		put(0, 1); // EOB: 2
	}
	for (int i = 0; i < 60; ++i)
		put(2, 2);
	while (bits.size() % 8)
		bits.push_back('0');
	for (size_t i = 0; i < bits.size(); i += 8)
		s.push_back(static_cast<char>(std::stoi(bits.substr(i, 8), nullptr, 2)));
	EXPECT_EQ(Decompress(s).error, "bzip2 data error");
}

TEST(Bzip2InputTest, ReadsOnAWorker)
{
	const std::string data = sample_bytes(300000, 12);
	archive_test::memory_input source(Compress(data, 2) + "rest");
	bzip2::input in(&source);
	in.open();
	std::string out;
	char buffer[10000];
	size_t n;
	while ((n = in.read(buffer, sizeof(buffer))) > 0)
		out.append(buffer, n);
	in.close();
	EXPECT_TRUE(out == data);
	char rest[8] = {};
	EXPECT_EQ(source.read(rest, sizeof(rest)), 4u);
	EXPECT_STREQ(rest, "rest");
}

TEST(Bzip2InputTest, FailureReachesTheReader)
{
	std::string stream = Compress(sample_bytes(20000, 3), 9);
	stream[11] = static_cast<char>(stream[11] ^ 1);
	archive_test::memory_input source(stream);
	bzip2::input in(&source);
	in.open();
	char buffer[4096];
	try {
		while (in.read(buffer, sizeof(buffer)) > 0) { }
		in.close();
		FAIL() << "damage not reported";
	} catch (const basic::digest_exception& e) {
		EXPECT_STREQ(e.message(), "block digest mismatch, data is invalid");
	}
}

} // namespace
