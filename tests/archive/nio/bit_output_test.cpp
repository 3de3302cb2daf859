#include "archive/nio/bit_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "archive/deflate/deflate_test_support.h"
#include "archive/nio/bit_input.h"

using namespace deflate_test;

namespace {

bytes written(void (*fill)(nio::bit_output<1>&))
{
	bytes_output target;
	nio::bit_output<1> bits(&target);
	bits.open();
	fill(bits);
	bits.close();
	return target.fBytes;
}

TEST(bit_output, fields_go_out_low_bit_first)
{
	EXPECT_EQ(written([](nio::bit_output<1>& b) { b.put_bits(5, 3); }), (bytes {0x05}));
	EXPECT_EQ(written([](nio::bit_output<1>& b) { b.put_bits(0x1FF, 9); }), (bytes {0xFF, 0x01}));
	// Only the low n bits of the value count.
	EXPECT_EQ(written([](nio::bit_output<1>& b) { b.put_bits(0xF5, 3); }), (bytes {0x05}));
	EXPECT_EQ(written([](nio::bit_output<1>&) {}), bytes {});
}

TEST(bit_output, a_flush_aligns_to_a_byte)
{
	const bytes out = written([](nio::bit_output<1>& b) {
		b.put_bits(1, 1);
		b.flush();
		b.put_bits(3, 2);
		b.put(0xAB);
	});
	// 1, padding; then 11 and 0xAB from bit 2 on.
	EXPECT_EQ(out, (bytes {0x01, 0xAF, 0x02}));
}

TEST(bit_output, tell_counts_the_partial_byte)
{
	bytes_output target;
	nio::bit_output<1> bits(&target);
	bits.open();
	EXPECT_EQ(bits.tell(), 0u);
	bits.put_bits(1, 1);
	EXPECT_EQ(bits.tell(), 1u);
	bits.put_bits(0, 7);
	EXPECT_EQ(bits.tell(), 1u);
	bits.put_bits(0, 1);
	EXPECT_EQ(bits.tell(), 2u);
}

TEST(bit_output, random_fields_read_back)
{
	const uint32_t seed = 1234567u;
	std::mt19937 rng(seed);
	std::vector<std::pair<uint32_t, int>> fields;
	bytes_output target;
	{
		nio::bit_output<1> bits(&target);
		bits.open();
		for (int i = 0; i < 5000; ++i) {
			const int n = 1 + static_cast<int>(rng() % 24);
			const uint32_t value = rng() & ((1u << n) - 1);
			fields.push_back({value, n});
			bits.put_bits(value, n);
		}
		bits.close();
	}
	bytes_input source(target.fBytes);
	nio::bit_input<1, 1, 1> in(&source);
	in.open();
	for (const auto& [value, n] : fields)
		ASSERT_EQ(in.get_bits(n), static_cast<int32_t>(value));
}

TEST(bit_output, long_streams_with_flushes_read_back_and_tell_their_size)
{
	// Fields up to 32 bits over many kilobytes, with flushes in between: the
	// bytes reach the target in order and tell counts every one held back.
	const uint32_t seed = 7654321u;
	std::mt19937 rng(seed);
	struct field {
		uint32_t value;
		int n;
		bool flushAfter;
	};
	std::vector<field> fields;
	bytes_output target;
	nio::bit_output<1> bits(&target);
	bits.open();
	uint64_t totalBits = 0;
	for (int i = 0; i < 20000; ++i) {
		const int n = static_cast<int>(rng() % 33);
		const uint32_t value = n == 32 ? rng() : rng() & ((1u << n) - 1);
		const bool flushAfter = rng() % 500 == 0;
		fields.push_back({value, n, flushAfter});
		bits.put_bits(value, n);
		totalBits += static_cast<uint64_t>(n);
		if (flushAfter) {
			bits.flush();
			totalBits = (totalBits + 7) / 8 * 8;
			ASSERT_EQ(target.fBytes.size(), totalBits / 8) << "seed " << seed;
		}
		ASSERT_EQ(bits.tell(), (totalBits + 7) / 8) << "seed " << seed;
	}
	bits.close();
	ASSERT_EQ(target.fBytes.size(), (totalBits + 7) / 8);

	bytes_input source(target.fBytes);
	nio::bit_input<1, 1, 1> in(&source);
	in.open();
	uint64_t readBits = 0;
	for (const auto& f : fields) {
		// The input takes at most 24 bits at a time.
		const uint32_t low = static_cast<uint32_t>(in.get_bits(std::min(f.n, 16)));
		const uint32_t high = f.n > 16 ? static_cast<uint32_t>(in.get_bits(f.n - 16)) : 0;
		ASSERT_EQ(low | high << 16, f.value) << "seed " << seed;
		readBits += static_cast<uint64_t>(f.n);
		if (f.flushAfter) {
			const int pad = static_cast<int>((8 - readBits % 8) % 8);
			ASSERT_EQ(in.get_bits(pad), 0);
			readBits += static_cast<uint64_t>(pad);
		}
	}
}

} // namespace
