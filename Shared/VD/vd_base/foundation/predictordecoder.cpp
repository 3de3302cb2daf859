#include "vd_base/foundation/predictordecoder.h"

#include <cstring>

#include "vd_base/foundation/vd_iostream.h"

namespace {

constexpr int32_t kTableSize = 65536;
// A flag byte and eight literals.
constexpr int32_t kWholeGroup = 9;

} // namespace

PredictorDecoder::PredictorDecoder()
    : fGuessTable(std::make_unique<uint8_t[]>(kTableSize))
{
}

PredictorDecoder::~PredictorDecoder() = default;

void PredictorDecoder::Reset()
{
	fHash = 0;
	std::memset(fGuessTable.get(), 0, kTableSize);
}

int32_t PredictorDecoder::DecodeBlock(
    const uint8_t* input, uint8_t* output, int32_t& count, bool final)
{
	uint8_t* const table = fGuessTable.get();
	uint16_t hash = fHash;
	const uint8_t* in = input;
	const uint8_t* const end = input + (count > 0 ? count : 0);
	uint8_t* out = output;

	while (end - in >= kWholeGroup) {
		const uint8_t flags = *in++;
		for (int bit = 0; bit < 8; bit++) {
			uint8_t byte;
			if (flags & (1 << bit)) {
				byte = table[hash];
			} else {
				byte = *in++;
				table[hash] = byte;
			}
			*out++ = byte;
			hash = static_cast<uint16_t>((hash << 4) ^ byte);
		}
	}

	if (final) {
		bool literalMissing = false;
		while (in < end && !literalMissing) {
			const uint8_t flags = *in++;
			for (int bit = 0; bit < 8; bit++) {
				uint8_t byte;
				if (flags & (1 << bit)) {
					byte = table[hash];
				} else if (in == end) {
					literalMissing = true;
					break;
				} else {
					byte = *in++;
					table[hash] = byte;
				}
				*out++ = byte;
				hash = static_cast<uint16_t>((hash << 4) ^ byte);
			}
		}
	}
	fHash = hash;
	count = static_cast<int32_t>(end - in);
	return static_cast<int32_t>(out - output);
}

void PredictorDecoder::Decode(const uint8_t* input, int32_t length, VD_IoStream& output)
{
	if (input == nullptr || length <= 0)
		return;
	Reset();
	auto staging = std::make_unique<uint8_t[]>(kStagingSize);
	while (length > 0) {
		const int32_t chunk = length < kChunkSize ? length : kChunkSize;
		const bool final = length < kChunkSize;
		int32_t left = chunk;
		const int32_t produced = DecodeBlock(input, staging.get(), left, final);
		if (produced > 0)
			output.WriteBytes(staging.get(), produced);
		const int32_t consumed = chunk - left;
		input += consumed;
		length -= consumed;
		if (final)
			break;
	}
}
