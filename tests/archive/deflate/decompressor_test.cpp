#include "archive/deflate/decompressor.h"
#include "support/skip_missing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "archive/basic/exception.h"
#include "archive/deflate/code_builder.h"
#include "archive/deflate/code_tables.h"
#include "archive/deflate/deflate_test_support.h"
#include "archive/nio/bit_output.h"

using namespace deflate_test;

namespace {

using kernel = deflate::decompressor::kernel;

struct outcome {
	bytes data;
	std::string error; // empty on success
	bytes rest; // what the source still holds afterwards
};

outcome inflate(const bytes& stream, int extent, kernel which, size_t step = SIZE_MAX)
{
	outcome result;
	bytes_input source(stream, step);
	bytes_output target;
	try {
		deflate::decompressor coder(&source, &target, extent);
		coder.set_kernel(which);
		coder.process();
		result.data = target.fBytes;
		result.rest = source.rest();
	} catch (const basic::algorithm_exception& e) {
		result.error = e.message();
	}
	return result;
}

// Builds deflate streams bit by bit. Huffman codewords are sent first bit
// first, so they go in reversed.
class stream_builder {
public:
	stream_builder()
	    : fBits(&fOut)
	{
		fBits.open();
	}

	stream_builder& bits(uint32_t value, int n)
	{
		fBits.put_bits(value, n);
		return *this;
	}
	stream_builder& code(uint32_t codeword, int length)
	{
		uint32_t reversed = 0;
		for (int i = 0; i < length; ++i)
			reversed |= ((codeword >> i) & 1) << (length - 1 - i);
		return bits(reversed, length);
	}
	stream_builder& header(bool final, int type) { return bits(final, 1).bits(type, 2); }
	// A literal/length symbol of the fixed code.
	stream_builder& fixed(int symbol)
	{
		if (symbol < 144)
			return code(0x30 + symbol, 8);
		if (symbol < 256)
			return code(0x190 + symbol - 144, 9);
		if (symbol < 280)
			return code(symbol - 256, 7);
		return code(0xC0 + symbol - 280, 8);
	}
	stream_builder& fixed_distance(int distanceCode) { return code(distanceCode, 5); }
	stream_builder& raw(const bytes& data)
	{
		fBits.flush();
		fOut.write(data.data(), data.size());
		return *this;
	}
	bytes finish()
	{
		fBits.flush();
		return fOut.fBytes;
	}

private:
	bytes_output fOut;
	nio::bit_output<1> fBits;
};

bytes repeated(uint8_t value, size_t n)
{
	return bytes(n, value);
}

class decompressor_kernels : public ::testing::TestWithParam<kernel> {
protected:
	outcome Inflate(const bytes& stream, int extent = 15, size_t step = SIZE_MAX)
	{
		return inflate(stream, extent, GetParam(), step);
	}
};

INSTANTIATE_TEST_SUITE_P(both, decompressor_kernels,
    ::testing::Values(kernel::fast, kernel::reference),
    [](const auto& info) { return info.param == kernel::fast ? "fast" : "reference"; });

TEST_P(decompressor_kernels, decodes_what_zlib_makes)
{
	scratch_folder scratch;
	struct sample {
		std::string name;
		bytes data;
	};
	const std::vector<sample> samples = {
	    {"empty", {}},
	    {"byte", {0x42}},
	    {"text", text_data(300000, 1)},
	    {"random", random_bytes(200000, 2)},
	    {"repetitive", repetitive_data(400000)},
	};
	const int levels[] = {0, 1, 6, 9};
	std::vector<zlib_job> jobs;
	for (const auto& s : samples) {
		write_file(scratch / s.name, s.data);
		for (int level : levels) {
			const std::string packed = s.name + ".z" + std::to_string(level);
			jobs.push_back({"c" + std::to_string(level), scratch / s.name, scratch / packed});
		}
	}
	ASSERT_TRUE(run_zlib(jobs));

	const bytes trailer = {0xDE, 0xAD, 0xBE, 0xEF, 0x01};
	for (const auto& s : samples) {
		for (int level : levels) {
			SCOPED_TRACE(s.name + " at level " + std::to_string(level));
			bytes stream = read_file(scratch / (s.name + ".z" + std::to_string(level)));
			stream.insert(stream.end(), trailer.begin(), trailer.end());
			const outcome result = Inflate(stream);
			ASSERT_EQ(result.error, "");
			EXPECT_TRUE(result.data == s.data);
			// The source is left just behind the last byte of the stream.
			EXPECT_EQ(result.rest, trailer);
		}
	}
}

TEST_P(decompressor_kernels, short_reads_of_the_source_change_nothing)
{
	scratch_folder scratch;
	const bytes data = text_data(150000, 7);
	write_file(scratch / "in", data);
	ASSERT_TRUE(run_zlib({{"c6", scratch / "in", scratch / "out"}}));
	bytes stream = read_file(scratch / "out");
	stream.push_back(0x77);
	for (size_t step : {size_t(1), size_t(3), size_t(1000)}) {
		const outcome result = Inflate(stream, 15, step);
		ASSERT_EQ(result.error, "");
		EXPECT_TRUE(result.data == data);
		EXPECT_EQ(result.rest, bytes {0x77});
	}
}

TEST_P(decompressor_kernels, stored_blocks)
{
	// An empty stored block, then one with three bytes.
	const bytes stream = stream_builder()
	                         .header(false, 0)
	                         .raw({0x00, 0x00, 0xFF, 0xFF})
	                         .header(true, 0)
	                         .raw({0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c'})
	                         .finish();
	const outcome result = Inflate(stream);
	ASSERT_EQ(result.error, "");
	EXPECT_EQ(result.data, (bytes {'a', 'b', 'c'}));
}

TEST_P(decompressor_kernels, longest_match_at_distance_one)
{
	// 'x', then length 258 (symbol 285) at distance 1.
	const bytes stream = stream_builder()
	                         .header(true, 1)
	                         .fixed('x')
	                         .fixed(285)
	                         .fixed_distance(0)
	                         .fixed(256)
	                         .finish();
	const outcome result = Inflate(stream);
	ASSERT_EQ(result.error, "");
	EXPECT_EQ(result.data, repeated('x', 259));
}

TEST_P(decompressor_kernels, length_symbol_285_by_extent)
{
	// Extent 16 (deflate64): 16 extra bits give v + 3; extent 15: 258, no extra bits.
	const bytes deflate64 = stream_builder()
	                            .header(true, 1)
	                            .fixed('y')
	                            .fixed(285)
	                            .bits(1000, 16)
	                            .fixed_distance(0)
	                            .fixed(256)
	                            .finish();
	outcome result = Inflate(deflate64, 16);
	ASSERT_EQ(result.error, "");
	EXPECT_EQ(result.data, repeated('y', 1004));

	const bytes deflate = stream_builder()
	                          .header(true, 1)
	                          .fixed('y')
	                          .fixed(285)
	                          .fixed_distance(0)
	                          .fixed(256)
	                          .finish();
	result = Inflate(deflate, 15);
	ASSERT_EQ(result.error, "");
	EXPECT_EQ(result.data, repeated('y', 259));
}

TEST_P(decompressor_kernels, symbols_286_and_287_are_length_three)
{
	const bytes stream = stream_builder()
	                         .header(true, 1)
	                         .fixed('a')
	                         .fixed(286)
	                         .fixed_distance(0)
	                         .fixed(287)
	                         .fixed_distance(0)
	                         .fixed(256)
	                         .finish();
	const outcome result = Inflate(stream);
	ASSERT_EQ(result.error, "");
	EXPECT_EQ(result.data, repeated('a', 7));
}

TEST_P(decompressor_kernels, deflate64_distance_codes_in_a_fixed_block)
{
	// 40,000 bytes of a pattern, then a match 32,769 + 5 bytes back (code 30).
	bytes data(40000);
	stream_builder b;
	b.header(false, 0).raw({0x40, 0x9C, 0xBF, 0x63});
	for (size_t i = 0; i < data.size(); ++i)
		data[i] = static_cast<uint8_t>(i * 7 + i / 300);
	b.raw(data);
	b.header(true, 1).fixed(257).fixed_distance(30).bits(5, 14).fixed(256);
	const bytes stream = b.finish();

	bytes expected = data;
	for (int i = 0; i < 3; ++i)
		expected.push_back(expected[expected.size() - 32774]);
	outcome result = Inflate(stream, 16);
	ASSERT_EQ(result.error, "");
	EXPECT_TRUE(result.data == expected);

	// With a 32 KiB window the same distance is too far back.
	result = Inflate(stream, 15);
	EXPECT_EQ(result.error, "deflate distance is too far back");
}

TEST_P(decompressor_kernels, stream_form_with_extent_byte)
{
	EXPECT_EQ(Inflate({9, 0x03, 0x00}, 0).error, "bad deflate extent");
	EXPECT_EQ(Inflate({26, 0x03, 0x00}, 0).error, "bad deflate extent");
	EXPECT_EQ(Inflate({}, 0).error, "bad deflate extent");

	// Extent 25: a dynamic block whose distance count field is six bits wide,
	// describing distance code 49 only (reaching 2^25).
	stream_builder b;
	b.bits(25, 8);
	b.header(true, 2).bits(0, 5).bits(49, 6).bits(14, 4);
	// Code-length code: 18 with length 1, 0 and 1 with length 2; eighteen
	// lengths are sent (all but the one for 15).
	const int clOrder[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
	for (int s : clOrder)
		b.bits(s == 18 ? 1 : (s == 0 || s == 1) ? 2 : 0, 3);
	// Canonical code-length code: 18 -> "0", 0 -> "10", 1 -> "11".
	auto sym1 = [&] { b.code(3, 2); };
	auto zeros = [&](int n) { b.code(0, 1).bits(n - 11, 7); };
	// Literal/length lengths: 'a' (97) and 256 get length 1, the rest 0.
	zeros(97);
	sym1();
	zeros(138);
	zeros(20); // 98 + 158 = 256
	sym1();
	// Distance lengths: 49 zeros, then code 49 with length 1.
	zeros(49);
	sym1();
	// 'a' is "0", end of block "1".
	b.code(0, 1).code(1, 1);
	const outcome result = Inflate(b.finish(), 0);
	ASSERT_EQ(result.error, "");
	EXPECT_EQ(result.data, bytes {'a'});
}

TEST_P(decompressor_kernels, repeat_past_the_end_of_the_lengths_is_cut)
{
	// HLIT 257, HDIST 1; code-length code: 1 and 18 with length 1.
	stream_builder b;
	b.header(true, 2).bits(0, 5).bits(0, 5).bits(14, 4);
	const int clOrder[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
	for (int s : clOrder)
		b.bits(s == 18 || s == 1 ? 1 : 0, 3);
	// 1 -> "0", 18 -> "1". Literal 0 and 256 length 1; the last run of zeros
	// (138) passes the end of the 258 lengths and is cut.
	b.code(0, 1); // symbol 0: length 1
	b.code(1, 1).bits(127, 7); // 138 zeros: 1..138
	b.code(1, 1).bits(106, 7); // 117 zeros: 139..255
	b.code(0, 1); // 256: length 1
	b.code(1, 1).bits(127, 7); // distance: 138 zeros, only 1 wanted
	b.code(0, 1).code(0, 1).code(1, 1); // literal 0 twice, end of block
	const outcome result = Inflate(b.finish());
	ASSERT_EQ(result.error, "");
	EXPECT_EQ(result.data, (bytes {0, 0}));
}

TEST_P(decompressor_kernels, malformed_streams_fail)
{
	struct bad_case {
		const char* name;
		bytes stream;
		int extent;
		const char* error;
	};
	const int clOrder[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

	// Over-subscribed code-length code: three lengths of 1.
	stream_builder overSubscribed;
	overSubscribed.header(true, 2).bits(0, 5).bits(0, 5).bits(0, 4);
	for (int i = 0; i < 4; ++i)
		overSubscribed.bits(i < 3 ? 1 : 0, 3);

	// Incomplete literal/length code: one length-1 and one length-2 code.
	stream_builder incomplete;
	incomplete.header(true, 2).bits(0, 5).bits(0, 5).bits(14, 4);
	for (int i = 0; i < 18; ++i) {
		const int s = clOrder[i];
		incomplete.bits(s == 1 ? 1 : s == 2 || s == 18 ? 2 : 0, 3);
	}
	// Code-length codewords: 1 "0", 2 "10", 18 "11".
	incomplete.code(0, 1).code(2, 2); // symbols 0 and 1: lengths 1 and 2
	for (int i = 0; i < 2; ++i)
		incomplete.code(3, 2).bits(127, 7);

	// A repeat code with no length before it.
	stream_builder repeatFirst;
	repeatFirst.header(true, 2).bits(0, 5).bits(0, 5).bits(0, 4);
	for (int i = 0; i < 4; ++i)
		repeatFirst.bits(i == 0 || i == 3 ? 1 : 0, 3); // 16 and 0 have length 1
	repeatFirst.code(1, 1).bits(0, 2); // 16 first

	// Distance count of 51 in the stream form (six-bit field).
	stream_builder tooManyDistances;
	tooManyDistances.bits(15, 8).header(true, 2).bits(0, 5).bits(50, 6).bits(0, 4);
	for (int i = 0; i < 4; ++i)
		tooManyDistances.bits(1, 3);

	const std::vector<bad_case> cases = {
	    {"block type 3", stream_builder().header(true, 3).finish(), 15, "bad deflate block type"},
	    {"stored length mismatch", stream_builder().header(true, 0).raw({1, 0, 0, 0, 'x'}).finish(),
	        15, "deflate compressed size mismatch"},
	    {"distance before the start",
	        stream_builder()
	            .header(true, 1)
	            .fixed('a')
	            .fixed(257)
	            .fixed_distance(1)
	            .fixed(256)
	            .finish(),
	        15, "deflate distance is too far back"},
	    {"distance past an empty output",
	        stream_builder().header(true, 1).fixed(257).fixed_distance(0).fixed(256).finish(), 15,
	        "deflate distance is too far back"},
	    {"over-subscribed code lengths", overSubscribed.finish(), 15,
	        "invalid Huffman codeword size set"},
	    {"incomplete code lengths", incomplete.finish(), 15,
	        "incomplete Huffman codeword size set"},
	    {"repeat with no previous length", repeatFirst.finish(), 15,
	        "deflate length repeat without a previous length"},
	    {"too many distance codes", tooManyDistances.finish(), 0,
	        "too many deflate distance codes"},
	    {"nothing at all", {}, 15, "deflate compressed size mismatch"},
	    {"ends inside a fixed block", stream_builder().header(true, 1).fixed('a').finish(), 15,
	        "unexpected end of deflate data"},
	    {"ends inside a stored block",
	        stream_builder().header(true, 0).raw({5, 0, 0xFA, 0xFF, 'a'}).finish(), 15,
	        "unexpected end of deflate data"},
	    {"ends between blocks", stream_builder().header(false, 1).fixed(256).finish(), 15,
	        "deflate compressed size mismatch"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(Inflate(c.stream, c.extent).error, c.error);
	}
}

TEST_P(decompressor_kernels, every_truncation_of_a_stream_fails)
{
	scratch_folder scratch;
	bytes data = text_data(2000, 3);
	const bytes tail = random_bytes(300, 4);
	data.insert(data.end(), tail.begin(), tail.end());
	write_file(scratch / "in", data);
	std::vector<zlib_job> jobs;
	for (int level : {0, 1, 9})
		jobs.push_back({"c" + std::to_string(level), scratch / "in",
		    scratch / ("out" + std::to_string(level))});
	ASSERT_TRUE(run_zlib(jobs));
	for (int level : {0, 1, 9}) {
		const bytes stream = read_file(scratch / ("out" + std::to_string(level)));
		for (size_t cut = 0; cut < stream.size(); ++cut) {
			const outcome result = Inflate(bytes(stream.begin(), stream.begin() + cut));
			ASSERT_NE(result.error, "") << "level " << level << ", cut at " << cut;
		}
	}
}

uint32_t le(const bytes& b, size_t at, int n)
{
	uint32_t v = 0;
	for (int i = n - 1; i >= 0; --i)
		v = v << 8 | b.at(at + i);
	return v;
}

// The raw data and method of a zip's only entry, found through its central directory.
bool only_entry(const bytes& zip, bytes& raw, int& method)
{
	if (zip.size() < 22)
		return false;
	const size_t end = zip.size() - 22;
	if (le(zip, end, 4) != 0x06054B50)
		return false;
	const size_t central = le(zip, end + 16, 4);
	if (le(zip, central, 4) != 0x02014B50)
		return false;
	method = static_cast<int>(le(zip, central + 10, 2));
	const uint32_t packed = le(zip, central + 20, 4);
	const size_t local = le(zip, central + 42, 4);
	if (le(zip, local, 4) != 0x04034B50)
		return false;
	const size_t data = local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);
	raw.assign(zip.begin() + data, zip.begin() + data + packed);
	return true;
}

TEST_P(decompressor_kernels, decodes_deflate64_made_by_7z)
{
	if (run({"7z", "i"}) != 0)
		KOVO_SKIP_MISSING() << "7z is not installed";
	// Text, a long run (matches past 258 bytes), then a passage repeated
	// 50,000 bytes later (distances past 32 KiB).
	bytes data = text_data(200000, 8);
	const bytes repeats(70000, 'r');
	data.insert(data.end(), repeats.begin(), repeats.end());
	const bytes passage = text_data(30000, 10);
	const bytes noise = random_bytes(20000, 9);
	data.insert(data.end(), passage.begin(), passage.end());
	data.insert(data.end(), noise.begin(), noise.end());
	data.insert(data.end(), passage.begin(), passage.end());

	scratch_folder scratch;
	write_file(scratch / "entry.bin", data);
	ASSERT_EQ(run({"7z", "a", "-tzip", "-mm=Deflate64", "-mx=9", "-bd", "-bso0", "-bsp0",
	              (scratch / "packed.zip").string(), (scratch / "entry.bin").string()}),
	    0);
	bytes raw;
	int method = 0;
	ASSERT_TRUE(only_entry(read_file(scratch / "packed.zip"), raw, method));
	ASSERT_EQ(method, 9);
	raw.push_back(0x5A);
	const outcome result = Inflate(raw, 16);
	ASSERT_EQ(result.error, "");
	EXPECT_TRUE(result.data == data);
	EXPECT_EQ(result.rest, bytes {0x5A});
	// It does use what deflate64 adds: read as plain deflate it goes wrong.
	const outcome plain = Inflate(raw, 15);
	EXPECT_TRUE(plain.error != "" || plain.data != data);
}

// The fast kernel against the reference on damaged streams: both succeed with
// the same bytes or fail with the same message.
TEST(decompressor, fast_kernel_matches_the_reference_on_damaged_streams)
{
	scratch_folder scratch;
	bytes data = text_data(20000, 5);
	const bytes noise = random_bytes(3000, 6);
	data.insert(data.begin() + 9000, noise.begin(), noise.end());
	write_file(scratch / "in", data);
	ASSERT_TRUE(run_zlib({{"c6", scratch / "in", scratch / "out"}}));
	const bytes stream = read_file(scratch / "out");

	const uint32_t seed = std::random_device()();
	std::printf("damaged-stream seed %u\n", seed);
	std::mt19937 rng(seed);
	for (int round = 0; round < 300; ++round) {
		bytes damaged = stream;
		const int flips = 1 + static_cast<int>(rng() % 4);
		for (int i = 0; i < flips; ++i)
			damaged[rng() % damaged.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
		if (rng() % 4 == 0)
			damaged.resize(rng() % damaged.size());
		for (int extent : {15, 16}) {
			const outcome fast = inflate(damaged, extent, kernel::fast);
			const outcome reference = inflate(damaged, extent, kernel::reference);
			ASSERT_EQ(fast.error, reference.error) << "seed " << seed << ", round " << round;
			ASSERT_TRUE(fast.data == reference.data) << "seed " << seed << ", round " << round;
			ASSERT_TRUE(fast.rest == reference.rest) << "seed " << seed << ", round " << round;
		}
	}
}

// Dynamic blocks with random codes, from a single 1-bit literal code to codes
// of 15 bits, every symbol of them used: the fast kernel's tables (first
// level, second level, literal pairs) against the reference kernel.
TEST(decompressor, fast_kernel_matches_the_reference_on_random_codes)
{
	const auto& tables = deflate::kCodeTables;
	const uint32_t seed = std::random_device()();
	std::printf("random-code seed %u\n", seed);
	std::mt19937 rng(seed);
	for (int round = 0; round < 40; ++round) {
		stream_builder b;
		size_t produced = 0;
		const int blocks = 1 + static_cast<int>(rng() % 3);
		for (int block = 0; block < blocks; ++block) {
			// Frequencies from flat to steep: the steep ones give 1-bit and
			// 15-bit codes.
			const int steepness = static_cast<int>(rng() % 24);
			auto frequency
			    = [&] { return rng() % 3 == 0 ? 0u : 1u + (1u << (rng() % (steepness + 1))); };
			deflate::code_builder literal(286, tables.length_extra, 257, 15);
			deflate::code_builder distance(30, tables.distance_extra, 0, 15);
			literal.clear();
			distance.clear();
			for (int symbol = 0; symbol < 286; ++symbol) {
				for (uint32_t f = frequency(); f > 0; --f)
					literal.count(symbol);
			}
			literal.count('x');
			literal.count(256);
			for (int symbol = 0; symbol < 30; ++symbol) {
				for (uint32_t f = rng() % 2 == 0 ? frequency() : 0; f > 0; --f)
					distance.count(symbol);
			}
			literal.build();
			distance.build();

			// Header: all 286 and 30 lengths, sent with a code-length code
			// that gives lengths 0-15 four bits each (codeword = length).
			b.header(block + 1 == blocks, 2).bits(286 - 257, 5).bits(30 - 1, 5).bits(19 - 4, 4);
			for (int symbol : {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15})
				b.bits(symbol < 16 ? 4 : 0, 3);
			for (int symbol = 0; symbol < 286; ++symbol)
				b.code(literal.length(symbol), 4);
			for (int symbol = 0; symbol < 30; ++symbol)
				b.code(distance.length(symbol), 4);

			std::vector<int> used;
			for (int symbol = 0; symbol < 286; ++symbol) {
				if (literal.length(symbol) != 0 && symbol != 256)
					used.push_back(symbol);
			}
			std::vector<int> usedDistances;
			for (int symbol = 0; symbol < 30; ++symbol) {
				if (distance.length(symbol) != 0)
					usedDistances.push_back(symbol);
			}
			auto send = [&](const deflate::code_builder& code, int symbol) {
				b.bits(code.code(symbol), static_cast<int>(code.length(symbol)));
			};
			for (int i = 0; i < 3000; ++i) {
				int symbol = used[rng() % used.size()];
				const int d = usedDistances[rng() % usedDistances.size()];
				const uint32_t distanceExtra = rng() & ((1u << tables.distance_extra[d]) - 1);
				if (symbol > 256 && tables.distance_base[d] + distanceExtra > produced)
					symbol = 'x';
				send(literal, symbol);
				if (symbol < 256) {
					++produced;
					continue;
				}
				const int code = symbol - 257;
				const uint32_t lengthExtra = rng() & ((1u << tables.length_extra[code]) - 1);
				b.bits(lengthExtra, tables.length_extra[code]);
				send(distance, d);
				b.bits(distanceExtra, tables.distance_extra[d]);
				produced += tables.length_base[code] + lengthExtra;
			}
			send(literal, 256);
		}
		const bytes stream = b.finish();
		const outcome fast = inflate(stream, 15, kernel::fast);
		const outcome reference = inflate(stream, 15, kernel::reference);
		ASSERT_EQ(reference.error, "") << "seed " << seed << ", round " << round;
		ASSERT_EQ(fast.error, "") << "seed " << seed << ", round " << round;
		ASSERT_EQ(fast.data.size(), produced) << "seed " << seed << ", round " << round;
		ASSERT_TRUE(fast.data == reference.data) << "seed " << seed << ", round " << round;
	}
}

TEST(decompressor, extent_checks_at_construction)
{
	bytes_input source({});
	bytes_output target;
	for (int extent : {9, 26, -1}) {
		try {
			deflate::decompressor coder(&source, &target, extent);
			ADD_FAILURE() << "extent " << extent << " accepted";
		} catch (const basic::algorithm_exception& e) {
			EXPECT_STREQ(e.message(), "bad deflate extent");
		}
	}
	deflate::decompressor coder(&source, &target, 10);
	EXPECT_EQ(coder.extent(), 10);
}

TEST(decompressor, target_receives_pieces_of_about_64_kib)
{
	// 1 MB of one byte: 'z' then matches of 258 at distance 1.
	stream_builder b;
	b.header(true, 1).fixed('z');
	for (int i = 0; i < 4000; ++i)
		b.fixed(285).fixed_distance(0);
	b.fixed(256);
	bytes_input source(b.finish());
	bytes_output target;
	deflate::decompressor coder(&source, &target, 15);
	coder.process();
	EXPECT_EQ(target.fBytes, repeated('z', 1 + 4000 * 258));
	// About 96 KiB at first (history, longest match and a piece), then 64 KiB.
	EXPECT_GE(target.fWrites, 15u);
	EXPECT_LE(target.fWrites, 17u);
}

} // namespace
