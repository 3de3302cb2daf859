#include "archive/ppmdi/compressor.h"
#include "archive/ppmdi/decompressor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "archive/archive_test_support.h"
#include "archive/basic/exception.h"
#include "archive/ppmdi/input.h"
#include "archive/ppmdi/output.h"

namespace {

using archive_test::memory_input;
using archive_test::memory_output;
using archive_test::sample_bytes;

std::string PpmdCompress(const std::string& data, int memory, int order)
{
	memory_input source(data);
	memory_output target;
	ppmdi::compressor coder(&source, &target, memory, order);
	coder.process();
	return target.fData;
}

struct ppmd_decoded {
	std::string data;
	std::string error;
	std::string rest;
};

ppmd_decoded PpmdDecompress(const std::string& stream)
{
	ppmd_decoded d;
	memory_input source(stream);
	memory_output target;
	ppmdi::decompressor coder(&source, &target);
	try {
		coder.process();
	} catch (const basic::exception& e) {
		d.error = e.message();
	}
	d.data = target.fData;
	char buffer[256];
	for (size_t n; (n = source.read(buffer, sizeof(buffer))) > 0;)
		d.rest.append(buffer, n);
	return d;
}

uint16_t Word(const std::string& stream)
{
	return static_cast<uint16_t>(
	    static_cast<uint8_t>(stream[0]) | static_cast<uint8_t>(stream[1]) << 8);
}

TEST(PpmdCoderTest, ParameterWord)
{
	const struct {
		int memory;
		int order;
		uint16_t word;
	} cases[] = {
	    {-1, -1, 0x0317}, // order 8, 50 MB
	    {300, 20, 0x0FFF}, // order 16, 256 MB
	    {0, 1, 0x0001}, // order 2, 1 MB
	    {-5, -7, 0x0001},
	    {1, 2, 0x0001},
	    {16, 6, 0x00F5},
	};
	for (const auto& c : cases) {
		const std::string stream = PpmdCompress("", c.memory, c.order);
		EXPECT_EQ(Word(stream), c.word) << c.memory << " " << c.order;
	}
}

TEST(PpmdCoderTest, EmptyInput)
{
	// The parameter word, the end marker's bytes and the four closing bytes.
	const std::string stream = PpmdCompress("", 1, 6);
	EXPECT_GE(stream.size(), 6u);
	const ppmd_decoded d = PpmdDecompress(stream);
	EXPECT_EQ(d.error, "");
	EXPECT_EQ(d.data, "");
}

TEST(PpmdCoderTest, RoundTrips)
{
	std::string binary;
	std::mt19937 rng(7);
	for (int i = 0; i < 60000; ++i)
		binary.push_back(static_cast<char>(rng() % (i < 30000 ? 256 : 7)));
	const struct {
		const char* name;
		std::string data;
		int memory;
		int order;
	} cases[] = {
	    {"one byte", "x", 1, 2},
	    {"text, order 8", sample_bytes(200000, 1), -1, -1},
	    {"text, order 16", sample_bytes(100000, 2), 4, 16},
	    {"text, order 2", sample_bytes(100000, 3), 1, 2},
	    {"runs", std::string(50000, 'a') + std::string(3000, 'b') + "abc", 2, 8},
	    {"binary", binary, 1, 6},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const std::string stream = PpmdCompress(c.data, c.memory, c.order);
		const ppmd_decoded d = PpmdDecompress(stream);
		EXPECT_EQ(d.error, "");
		EXPECT_TRUE(d.data == c.data);
		EXPECT_LT(stream.size(), c.data.size() + 16);
	}
}

TEST(PpmdCoderTest, ModelRestartsWhenMemoryRunsOut)
{
	// Varied data through a 1 MB model fills its memory again and again.
	std::string data;
	std::mt19937 rng(11);
	while (data.size() < 3000000) {
		data += sample_bytes(2000, rng());
		for (int i = 0; i < 500; ++i)
			data.push_back(static_cast<char>(rng()));
	}
	const std::string stream = PpmdCompress(data, 1, 16);
	const ppmd_decoded d = PpmdDecompress(stream);
	EXPECT_EQ(d.error, "");
	EXPECT_TRUE(d.data == data);
}

TEST(PpmdCoderTest, StopsAtTheEndMarker)
{
	const std::string stream = PpmdCompress("some text, some text", 1, 4);
	const ppmd_decoded d = PpmdDecompress(stream + "trailing");
	EXPECT_EQ(d.error, "");
	EXPECT_EQ(d.data, "some text, some text");
	EXPECT_EQ(d.rest, "trailing");
}

TEST(PpmdCoderTest, BadParameterWord)
{
	EXPECT_EQ(PpmdDecompress(std::string("\x30\x00", 2) + std::string(20, 'x')).error,
	    "bad PPMd parameter word");
	EXPECT_FALSE(PpmdDecompress("").error.empty());
	EXPECT_FALSE(PpmdDecompress("\x17").error.empty());
}

TEST(PpmdCoderTest, TruncatedOrDamagedDataEnds)
{
	const std::string data = sample_bytes(20000, 5);
	const std::string stream = PpmdCompress(data, 1, 6);
	for (size_t cut = 0; cut < stream.size(); cut += 1 + cut / 16) {
		const ppmd_decoded d = PpmdDecompress(stream.substr(0, cut));
		EXPECT_FALSE(d.error.empty()) << cut;
	}
	const uint32_t seed = std::random_device()();
	std::printf("ppmd damage seed %u\n", seed);
	std::mt19937 rng(seed);
	for (int round = 0; round < 40; ++round) {
		std::string damaged = stream;
		const size_t at = 2 + rng() % (damaged.size() - 2);
		damaged[at] = static_cast<char>(damaged[at] ^ (1 << (rng() % 8)));
		// Damage decodes to other bytes or fails; it always ends.
		const ppmd_decoded d = PpmdDecompress(damaged);
		EXPECT_TRUE(!d.error.empty() || d.data.size() < 40 * data.size())
		    << "seed " << seed << ", round " << round;
	}
}

TEST(PpmdStreamTest, ThroughTheWorkers)
{
	const std::string data = sample_bytes(150000, 9);
	memory_output compressed;
	{
		ppmdi::output out(&compressed, 8, 6);
		out.open();
		for (size_t done = 0; done < data.size(); done += 777)
			out.write(data.data() + done, std::min<size_t>(777, data.size() - done));
		out.close();
	}
	memory_input source(compressed.fData);
	ppmdi::input in(&source);
	in.open();
	std::string back;
	char buffer[5000];
	for (size_t n; (n = in.read(buffer, sizeof(buffer))) > 0;)
		back.append(buffer, n);
	in.close();
	EXPECT_TRUE(back == data);
}

} // namespace
