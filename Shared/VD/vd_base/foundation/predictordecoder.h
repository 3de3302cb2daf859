#pragma once

#include <cstdint>
#include <memory>

class VD_IoStream;

// Decoder of the Predictor compression (RFC 1978). Each flag byte covers eight output bytes,
// least significant bit first: a set bit means the byte is the one that followed the same
// running hash last time, a clear bit that a literal byte follows in the input.
class PredictorDecoder {
public:
	PredictorDecoder();
	~PredictorDecoder();
	PredictorDecoder(const PredictorDecoder&) = delete;
	PredictorDecoder& operator=(const PredictorDecoder&) = delete;

	void Reset();
	// Decodes a whole block into the stream, chunk by chunk; nothing for null input or length 0.
	void Decode(const uint8_t* input, int32_t length, VD_IoStream& output);
	// Decodes whole groups, and with final set the rest too; count comes in as the number of
	// input bytes and goes out as the number not consumed. The output must hold 8 x count
	// bytes. Returns the number of bytes produced.
	int32_t DecodeBlock(const uint8_t* input, uint8_t* output, int32_t& count, bool final);

	// One input byte yields at most eight output bytes.
	static constexpr int32_t kChunkSize = 8192;
	static constexpr int32_t kStagingSize = kChunkSize * 8;

private:
	uint16_t fHash = 0;
	std::unique_ptr<uint8_t[]> fGuessTable;
};
