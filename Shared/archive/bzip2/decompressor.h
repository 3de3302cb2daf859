#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "archive/crc/digest.h"
#include "archive/nio/transform.h"

namespace nio {
class buffered_input;
class buffered_output;
template <class D> class digest_output;
template <int N, int L> struct huffman_table;
} // namespace nio

namespace bzip2 {

// Decodes bzip2 streams from its source into its target; runs as the coder
// of a bzip2::input. Concatenated streams decode one after another; decoding
// ends without an error where no further stream starts, and the bytes from
// there on stay in the source. Damage is a basic::algorithm_exception (or a
// basic::digest_exception for a wrong CRC), also when the source ends early.
class decompressor : public nio::transform {
public:
	decompressor(nio::input* source, nio::output* target);
	~decompressor() override;

	void process() override;

private:
	using table = nio::huffman_table<258, 20>;

	bool _StartStream();
	// False at the end of the stream.
	bool _DecodeBlock();
	int32_t _DecodeSymbols(int tables, int32_t selectorCount, int usedCount,
	    const uint8_t* sequenceToByte, uint32_t* counts);
	void _Undo(int32_t count, int32_t origin, bool randomised, const uint32_t* counts);
	template <bool Randomised> void _Emit(int32_t count, uint32_t position);
	void _EndStream();

	bool _Need(int n);
	uint32_t _Bits(int n);
	void _Flush(const uint8_t* bytes, size_t n);

	std::unique_ptr<nio::buffered_input> fInput;
	std::unique_ptr<nio::buffered_output> fOutput;
	std::unique_ptr<nio::digest_output<crc::bzip2_digest>> fCrc;

	// Most significant bit first; the next bit is bit fBitCount - 1.
	uint64_t fBits = 0;
	int fBitCount = 0;

	int32_t fBlockSize = 0;
	uint32_t fCombinedCrc = 0;
	// The block's bytes, then their successor links; allocated per stream.
	std::unique_ptr<uint32_t[]> fLinks;
	std::unique_ptr<table[]> fTables;
	// Per table: the codeword length of each 10-bit prefix (0: longer than 10).
	std::unique_ptr<uint8_t[]> fShortLengths;
	std::vector<uint8_t> fSelectors;
	std::unique_ptr<uint8_t[]> fChunk;
};

} // namespace bzip2
