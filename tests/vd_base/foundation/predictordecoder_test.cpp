#include "vd_base/foundation/predictordecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "vd_base/foundation/vd_memstream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The compressor of RFC 1978, to check the decoder against.
Bytes Compress(const Bytes& data)
{
	std::vector<uint8_t> table(65536, 0);
	uint16_t hash = 0;
	Bytes out;
	size_t at = 0;
	while (at < data.size()) {
		const size_t flagAt = out.size();
		out.push_back(0);
		for (int bit = 0; bit < 8 && at < data.size(); bit++) {
			const uint8_t byte = data[at++];
			if (table[hash] == byte) {
				out[flagAt] |= static_cast<uint8_t>(1 << bit);
			} else {
				table[hash] = byte;
				out.push_back(byte);
			}
			hash = static_cast<uint16_t>((hash << 4) ^ byte);
		}
	}
	return out;
}

Bytes Decode(const Bytes& compressed)
{
	VD_MemStream stream;
	(void)stream.OpenForWriting(0);
	PredictorDecoder decoder;
	decoder.Decode(compressed.data(), static_cast<int32_t>(compressed.size()), stream);
	const uint8_t* data = reinterpret_cast<const uint8_t*>(stream.Data());
	return Bytes(data, data + stream.Size());
}

// Counts the writes the decoder makes.
class CountingStream : public VD_MemStream {
public:
	int32_t WriteBytes(const void* data, int32_t count) override
	{
		fWrites++;
		return VD_MemStream::WriteBytes(data, count);
	}
	int fWrites = 0;
};

} // namespace

TEST(PredictorDecoder, LiteralGroupIsCopiedAndLearned)
{
	const Bytes input = {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
	PredictorDecoder decoder;
	decoder.Reset();
	uint8_t out[72];
	int32_t count = static_cast<int32_t>(input.size());
	EXPECT_EQ(decoder.DecodeBlock(input.data(), out, count, false), 8);
	EXPECT_EQ(count, 0);
	EXPECT_EQ(Bytes(out, out + 8), Bytes(input.begin() + 1, input.end()));

	// Each literal was stored under the hash before it. Four zero literals bring the hash back
	// to 0, from where the guesses replay the group.
	const Bytes replay = {0xF0, 0, 0, 0, 0};
	count = static_cast<int32_t>(replay.size());
	EXPECT_EQ(decoder.DecodeBlock(replay.data(), out, count, true), 8);
	EXPECT_EQ(count, 0);
	EXPECT_EQ(Bytes(out, out + 8), Bytes({0, 0, 0, 0, 'a', 'b', 'c', 'd'}));
}

TEST(PredictorDecoder, SetFlagsOnAFreshTableGiveZeros)
{
	EXPECT_EQ(Decode({0xFF}), Bytes(8, 0));
}

TEST(PredictorDecoder, FinalTailStopsAtTheFirstMissingLiteral)
{
	// Bits 0 and 1 set, bit 2 clear with no literal left.
	PredictorDecoder decoder;
	decoder.Reset();
	const Bytes input = {0x03};
	uint8_t out[8];
	int32_t count = 1;
	EXPECT_EQ(decoder.DecodeBlock(input.data(), out, count, true), 2);
	EXPECT_EQ(count, 0);
}

TEST(PredictorDecoder, NonFinalCallLeavesAPartialGroup)
{
	PredictorDecoder decoder;
	decoder.Reset();
	const Bytes input = {0xFF, 0x00, 'a', 'b'};
	uint8_t out[32];
	int32_t count = static_cast<int32_t>(input.size());
	// Fewer than nine bytes left: nothing is decoded without final.
	EXPECT_EQ(decoder.DecodeBlock(input.data(), out, count, false), 0);
	EXPECT_EQ(count, 4);
}

TEST(PredictorDecoder, EmptyOrNullInputWritesNothing)
{
	CountingStream stream;
	(void)stream.OpenForWriting(0);
	PredictorDecoder decoder;
	const uint8_t byte = 0;
	decoder.Decode(nullptr, 5, stream);
	decoder.Decode(&byte, 0, stream);
	EXPECT_EQ(stream.fWrites, 0);
	EXPECT_EQ(stream.Size(), 0);
}

TEST(PredictorDecoder, RoundTripsAcrossChunkBoundaries)
{
	const uint32_t seed = std::random_device {}();
	SCOPED_TRACE(testing::Message() << "seed " << seed);
	std::mt19937 random(seed);
	// Text-like data predicts well, noise hardly at all; both give chunks ending inside groups.
	for (size_t size : {0u, 1u, 7u, 8u, 9u, 8191u, 8192u, 8193u, 70000u}) {
		for (int kind = 0; kind < 2; kind++) {
			Bytes data(size);
			for (size_t i = 0; i < size; i++)
				data[i] = kind == 0 ? static_cast<uint8_t>("abcabcabd "[random() % 10])
				                    : static_cast<uint8_t>(random());
			SCOPED_TRACE(testing::Message() << "size " << size << " kind " << kind);
			EXPECT_EQ(Decode(Compress(data)), data);
		}
	}
}

TEST(PredictorDecoder, ExactChunkIsDecodedInTwoPasses)
{
	// 8,192 bytes of literal groups: 910 whole groups in a non-final pass, then a final pass over
	// the last two bytes (a flag byte and one literal).
	std::mt19937 random(7);
	Bytes input;
	Bytes expected;
	while (input.size() < 8192) {
		if (input.size() % 9 == 0) {
			input.push_back(0);
		} else {
			input.push_back(static_cast<uint8_t>(random()));
			expected.push_back(input.back());
		}
	}
	ASSERT_EQ(expected.size(), 910u * 8 + 1);
	CountingStream stream;
	(void)stream.OpenForWriting(0);
	PredictorDecoder decoder;
	decoder.Decode(input.data(), 8192, stream);
	EXPECT_EQ(stream.fWrites, 2);
	const uint8_t* out = reinterpret_cast<const uint8_t*>(stream.Data());
	EXPECT_EQ(Bytes(out, out + stream.Size()), expected);
}

TEST(PredictorDecoder, TruncatedInputNeverOverrunsTheStaging)
{
	// Flags only: every input byte yields eight guessed bytes, the most any input can give.
	const Bytes flags(20000, 0xFF);
	EXPECT_EQ(Decode(flags), Bytes(160000, 0));
}
