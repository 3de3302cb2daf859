#pragma once

#include <cstdint>

namespace deflate {

// Builds a length-limited Huffman code from symbol frequencies, as the deflate
// encoder sends it: code lengths, canonical codes (stored bit-reversed, as the
// bit output sends the low bit first) and the size in bits of the symbols
// coded with it, extra bits included.
class code_builder {
public:
	static constexpr int kMaxSymbols = 286;

	// Symbols from extraBase on carry extra[symbol - extraBase] extra bits.
	code_builder(int symbols, const uint8_t* extra, int extraBase, int maxLength);

	void clear();
	void count(int symbol) { ++fFrequency[symbol]; }
	uint32_t frequency(int symbol) const { return fFrequency[symbol]; }

	// Throws basic::algorithm_exception when the lengths do not fill the code space.
	void build();

	int symbols() const noexcept { return fSymbols; }
	// The largest symbol with a code (at least 1: a code has two symbols or more).
	int max_code() const noexcept { return fMaxCode; }
	// Bits of the symbols counted, coded with this code.
	uint64_t estimate() const noexcept { return fEstimate; }
	const uint8_t* lengths() const noexcept { return fLengths; }
	uint32_t length(int symbol) const { return fLengths[symbol]; }
	uint32_t code(int symbol) const { return fCode[symbol]; }

private:
	static constexpr int kNodes = 2 * kMaxSymbols + 1;
	static constexpr int kMaxBits = 15;

	// Sort keys of the symbols: the frequency above the symbol number.
	static constexpr int kNodeBits = 10;
	static constexpr uint64_t kNodeMask = (1u << kNodeBits) - 1;
	void _Lengths();
	void _Codes();

	int fSymbols;
	const uint8_t* fExtra;
	int fExtraBase;
	int fMaxLength;

	uint32_t fFrequency[kNodes];
	uint16_t fParent[kNodes];
	uint16_t fNodeLength[kNodes];
	uint16_t fDepth[kNodes];
	uint8_t fLengths[kMaxSymbols];
	uint32_t fCode[kMaxSymbols];
	// Nodes in the order they were joined, growing down from the top.
	int fHeap[kNodes + 1];
	// The joined nodes, in the order they were made.
	int fJoined[kMaxSymbols];
	int fHeapMax = 0;
	uint16_t fCount[kMaxBits + 1];
	uint64_t fEstimate = 0;
	int fMaxCode = 0;
};

} // namespace deflate
