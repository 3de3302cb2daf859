#include "archive/deflate/compressor.h"

#include <gtest/gtest.h>

#include <string>

#include "archive/basic/exception.h"
#include "archive/deflate/decompressor.h"
#include "archive/deflate/input.h"
#include "archive/deflate/output.h"
#include "archive/nio/bit_input.h"
#include "archive/deflate/deflate_test_support.h"

using namespace deflate_test;

namespace {

bytes deflate_bytes(const bytes& data, int level, int extent = 15)
{
	bytes_input source(data);
	bytes_output target;
	deflate::compressor coder(&source, &target, extent, level);
	coder.process();
	return target.fBytes;
}

bytes inflate_bytes(const bytes& stream, int extent = 15)
{
	bytes_input source(stream);
	bytes_output target;
	deflate::decompressor coder(&source, &target, extent);
	coder.process();
	return target.fBytes;
}

// The first block's header: BFINAL, BTYPE and, for a dynamic block, the
// HLIT, HDIST and HCLEN fields.
struct block_header {
	int final;
	int type;
	int literals;
	int distances;
};

block_header first_block(const bytes& stream)
{
	bytes_input source(stream);
	nio::bit_input<1, 1, 0> bits(&source);
	bits.open();
	block_header h {};
	h.final = bits.get_bits(1);
	h.type = bits.get_bits(2);
	if (h.type == 2) {
		h.literals = bits.get_bits(5) + 257;
		h.distances = bits.get_bits(5) + 1;
	}
	return h;
}

// Every three-symbol string over 16 letters once: text without a single
// three-byte repeat, so it has no match at all.
bytes de_bruijn_16_3()
{
	bytes out;
	std::vector<int> a(16 * 3, 0);
	auto db = [&](auto&& self, int t, int p) -> void {
		if (t > 3) {
			if (3 % p == 0)
				for (int j = 1; j <= p; ++j)
					out.push_back(static_cast<uint8_t>('a' + a[j]));
			return;
		}
		a[t] = a[t - p];
		self(self, t + 1, p);
		for (int j = a[t - p] + 1; j < 16; ++j) {
			a[t] = j;
			self(self, t + 1, t);
		}
	};
	db(db, 1, 1);
	return out;
}

TEST(compressor, round_trips_through_zlib_at_every_kind_of_level)
{
	scratch_folder scratch;
	struct sample {
		std::string name;
		bytes data;
	};
	std::vector<sample> samples = {
	    {"empty", {}},
	    {"byte", {0x42}},
	    {"text", text_data(400000, 11)},
	    {"random", random_bytes(150000, 12)},
	    {"repetitive", repetitive_data(300000)},
	};
	// Text with random stretches: blocks of both kinds.
	bytes mixed = text_data(100000, 13);
	for (int i = 0; i < 4; ++i) {
		const bytes noise = random_bytes(20000, 14 + i);
		mixed.insert(mixed.begin() + 20000 * i, noise.begin(), noise.end());
	}
	samples.push_back({"mixed", mixed});

	const int levels[] = {1, 2, 5, 6, 9, 10, 12, 15};
	std::vector<zlib_job> jobs;
	for (const auto& s : samples) {
		for (int level : levels) {
			const std::string name = s.name + "." + std::to_string(level);
			const bytes stream = deflate_bytes(s.data, level);
			// Our own decoder reads it back too.
			ASSERT_TRUE(inflate_bytes(stream) == s.data) << name;
			write_file(scratch / (name + ".z"), stream);
			jobs.push_back({"d", scratch / (name + ".z"), scratch / (name + ".out")});
		}
	}
	ASSERT_TRUE(run_zlib(jobs));
	for (const auto& s : samples) {
		for (int level : levels) {
			const std::string name = s.name + "." + std::to_string(level);
			EXPECT_TRUE(read_file(scratch / (name + ".out")) == s.data) << name;
		}
	}
}

TEST(compressor, deflate64_round_trips)
{
	// Long runs: with extent 16 no match may use length symbol 285 (which
	// would carry 16 extra bits there), and distances reach past 32 KiB.
	bytes data = repetitive_data(200000);
	const bytes text = text_data(100000, 21);
	data.insert(data.end(), text.begin(), text.end());
	data.insert(data.end(), text.begin(), text.begin() + 50000);
	for (int level : {1, 6, 9, 10, 15}) {
		const bytes stream = deflate_bytes(data, level, 16);
		EXPECT_TRUE(inflate_bytes(stream, 16) == data) << "level " << level;
	}
}

TEST(compressor, empty_input_is_one_empty_stored_block)
{
	for (int level : {1, 6, 12})
		EXPECT_EQ(deflate_bytes({}, level), (bytes {0x01, 0x00, 0x00, 0xFF, 0xFF}));
}

TEST(compressor, incompressible_data_is_stored)
{
	const bytes data = random_bytes(100000, 31);
	const bytes stream = deflate_bytes(data, 6);
	const block_header h = first_block(stream);
	EXPECT_EQ(h.type, 0);
	// Blocks of at most 8,192 bytes here, five bytes of framing each.
	EXPECT_LE(stream.size(), data.size() + 5 * (data.size() / 8000 + 1));
}

TEST(compressor, block_longer_than_the_window_is_dynamic)
{
	const bytes stream = deflate_bytes(bytes(1000000, 'r'), 1);
	EXPECT_EQ(first_block(stream).type, 2);
	EXPECT_TRUE(inflate_bytes(stream) == bytes(1000000, 'r'));
}

TEST(compressor, distance_code_count_of_a_block)
{
	// No match at all: the two added distance codes 0 and 1.
	const bytes plain = de_bruijn_16_3();
	ASSERT_EQ(plain.size(), 4096u);
	block_header h = first_block(deflate_bytes(plain, 9));
	ASSERT_EQ(h.type, 2);
	EXPECT_EQ(h.distances, 2);

	// Only distance 7 (code 5): codes 0 to 5 are described.
	bytes sevens;
	for (int i = 0; i < 5000; ++i)
		sevens.push_back(static_cast<uint8_t>("kovo-ab"[i % 7]));
	h = first_block(deflate_bytes(sevens, 6));
	ASSERT_EQ(h.type, 2);
	EXPECT_EQ(h.distances, 6);
}

TEST(compressor, extent_and_level_are_normalised)
{
	bytes_input source({});
	bytes_output target;
	struct expectation {
		int extent, level, wantExtent, wantLevel;
	};
	for (const auto& e : std::vector<expectation> {
	         {-1, -1, 15, 6}, {14, 0, 14, 1}, {30, 20, 25, 15}, {16, 12, 16, 12}, {5, -7, 10, 1}}) {
		deflate::compressor coder(&source, &target, e.extent, e.level);
		EXPECT_EQ(coder.extent(), e.wantExtent);
		EXPECT_EQ(coder.level(), e.wantLevel);
	}
}

TEST(compressor, runs_only_with_a_zip_extent)
{
	for (int extent : {14, 17, 25}) {
		bytes_input source({1, 2, 3});
		bytes_output target;
		deflate::compressor coder(&source, &target, extent, 6);
		try {
			coder.process();
			ADD_FAILURE() << "extent " << extent << " ran";
		} catch (const basic::algorithm_exception& e) {
			EXPECT_STREQ(e.message(), "deflate extent is outside zip range");
		}
	}
}

TEST(compressor, output_and_input_streams_round_trip_on_worker_threads)
{
	const bytes data = text_data(500000, 41);
	for (int level : {1, 6, 11}) {
		bytes_output packed;
		{
			deflate::output out(&packed, 15, level);
			out.open();
			// Writes of assorted sizes, single bytes among them.
			size_t at = 0;
			for (size_t step = 1; at < data.size(); step = step * 7 % 70001 + 1) {
				const size_t n = std::min(step, data.size() - at);
				if (n == 1)
					out.put(data[at]);
				else
					out.write(data.data() + at, n);
				at += n;
			}
			out.close();
		}
		bytes_input source(packed.fBytes);
		deflate::input in(&source, 15);
		in.open();
		bytes unpacked(data.size() + 10);
		size_t got = 0;
		for (;;) {
			const size_t n
			    = in.read(unpacked.data() + got, std::min<size_t>(33333, unpacked.size() - got));
			if (n == 0)
				break;
			got += n;
		}
		in.close();
		unpacked.resize(got);
		EXPECT_TRUE(unpacked == data) << "level " << level;
	}
}

TEST(compressor, decoder_failure_reaches_the_reader)
{
	// A stream that goes bad after many good blocks: the reader gets the
	// decoder's own exception, not a cancellation.
	bytes stream = deflate_bytes(text_data(300000, 51), 6);
	stream.resize(stream.size() / 2);
	stream.push_back(0xFF);
	bytes_input source(stream);
	deflate::input in(&source, 15);
	in.open();
	bytes buffer(65536);
	try {
		while (in.read(buffer.data(), buffer.size()) > 0) { }
		in.close();
		ADD_FAILURE() << "the damaged stream was read to its end";
	} catch (const basic::algorithm_exception& e) {
		SUCCEED() << e.message();
	}
}

} // namespace
