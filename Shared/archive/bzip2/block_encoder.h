#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace bzip2 {

class block_sorter;

// Turns blocks (bytes after the first run-length step) into bzip2 stream
// bits: block sort, move-to-front with zero-run coding, up to six Huffman
// tables chosen per 50 symbols. Complete bytes collect in bytes().
class block_encoder {
public:
	explicit block_encoder(int level);
	~block_encoder();

	// "BZh" and the level digit.
	void write_stream_header();
	// One block of n bytes (at least 1) with its CRC; used[b] tells the bytes present.
	void encode_block(const uint8_t* block, int32_t n, const bool* used, uint32_t blockCrc);
	// The end-of-stream magic and the combined CRC, padded to a byte.
	void write_stream_end(uint32_t combinedCrc);

	// Whole bytes written so far and not yet taken.
	std::string& bytes() noexcept { return fBytes; }

private:
	void _Put(uint32_t value, int n);
	void _MoveToFront(const uint8_t* block, int32_t n, const bool* used);
	void _SendSymbols(const bool* used);

	int fLevel;
	std::unique_ptr<block_sorter> fSorter;
	std::string fBytes;
	uint64_t fBits = 0;
	int fBitCount = 0;

	// Per block: move-to-front symbols and their frequencies.
	std::unique_ptr<uint16_t[]> fSymbols;
	int32_t fSymbolCount = 0;
	int32_t fUsedCount = 0;
	int32_t fFrequencies[258] = {};
};

} // namespace bzip2
