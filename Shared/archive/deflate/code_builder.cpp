#include "archive/deflate/code_builder.h"

#include <algorithm>

#include "archive/basic/exception.h"

namespace deflate {

code_builder::code_builder(int symbols, const uint8_t* extra, int extraBase, int maxLength)
    : fSymbols(symbols)
    , fExtra(extra)
    , fExtraBase(extraBase)
    , fMaxLength(maxLength)
{
	clear();
	std::fill(fLengths, fLengths + kMaxSymbols, 0);
	std::fill(fCode, fCode + kMaxSymbols, 0);
}

void code_builder::clear()
{
	std::fill(fFrequency, fFrequency + kNodes, 0);
}

void code_builder::build()
{
	// The symbols sorted by frequency, and the joined nodes in the order they
	// are made, which is also by frequency: the least frequent node is at the
	// front of one of the two queues, so no heap is needed.
	uint64_t leaves[kMaxSymbols];
	int leafCount = 0;
	fEstimate = 0;
	int maxCode = -1;
	for (int n = 0; n < fSymbols; ++n) {
		if (fFrequency[n] != 0) {
			maxCode = n;
			fDepth[n] = 0;
			leaves[leafCount++] = uint64_t(fFrequency[n]) << kNodeBits | uint64_t(n);
		} else {
			fLengths[n] = 0;
		}
	}
	// A code has at least two symbols: add the ones above the largest used
	// (below 2), else symbol 0, each with frequency 1.
	while (leafCount < 2) {
		const int node = maxCode < 2 ? ++maxCode : 0;
		fFrequency[node] = 1;
		fDepth[node] = 0;
		leaves[leafCount++] = uint64_t(1) << kNodeBits | uint64_t(node);
		--fEstimate;
	}
	fMaxCode = maxCode;
	std::sort(leaves, leaves + leafCount);

	int nextLeaf = 0;
	int* const joined = fJoined;
	int joinedHead = 0;
	int joinedTail = 0;
	// The least frequent node; on equal frequencies the shallower, so a
	// symbol (depth 0) before a joined node, and among joined nodes of one
	// frequency the one of least depth.
	auto take = [&]() -> int {
		if (nextLeaf < leafCount
		    && (joinedHead == joinedTail
		        || (leaves[nextLeaf] >> kNodeBits) <= fFrequency[joined[joinedHead]]))
			return static_cast<int>(leaves[nextLeaf++] & kNodeMask);
		const uint32_t frequency = fFrequency[joined[joinedHead]];
		int best = joinedHead;
		for (int k = joinedHead + 1; k < joinedTail && fFrequency[joined[k]] == frequency; ++k) {
			if (fDepth[joined[k]] < fDepth[joined[best]])
				best = k;
		}
		std::swap(joined[best], joined[joinedHead]);
		return joined[joinedHead++];
	};

	// Join the two least frequent nodes until one is left, keeping the nodes
	// in the order they are taken.
	fHeapMax = kNodes;
	int node = fSymbols;
	for (int left = leafCount; left >= 2; --left) {
		const int n = take();
		const int m = take();
		fHeap[--fHeapMax] = n;
		fHeap[--fHeapMax] = m;
		fFrequency[node] = fFrequency[n] + fFrequency[m];
		fDepth[node] = static_cast<uint16_t>(std::max(fDepth[n], fDepth[m]) + 1);
		fParent[n] = fParent[m] = static_cast<uint16_t>(node);
		joined[joinedTail++] = node++;
	}
	fHeap[--fHeapMax] = joined[joinedHead];

	_Lengths();
	_Codes();
}

void code_builder::_Lengths()
{
	std::fill(fCount, fCount + kMaxBits + 1, 0);
	fNodeLength[fHeap[fHeapMax]] = 0;
	int overflow = 0;
	int h;
	for (h = fHeapMax + 1; h < kNodes; ++h) {
		const int n = fHeap[h];
		int bits = fNodeLength[fParent[n]] + 1;
		if (bits > fMaxLength) {
			bits = fMaxLength;
			++overflow;
		}
		fNodeLength[n] = static_cast<uint16_t>(bits);
		if (n > fMaxCode)
			continue;
		++fCount[bits];
		const int extra = n >= fExtraBase ? fExtra[n - fExtraBase] : 0;
		fEstimate += uint64_t(fFrequency[n]) * static_cast<uint64_t>(bits + extra);
	}
	if (overflow > 0) {
		do {
			int bits = fMaxLength - 1;
			while (fCount[bits] == 0)
				--bits;
			--fCount[bits]; // a leaf moves one level down,
			fCount[bits + 1] += 2; // with an overflowed leaf as its brother
			--fCount[fMaxLength];
			overflow -= 2;
		} while (overflow > 0);

		// Hand the lengths out again, longest first, to the leaves in the
		// order they left the heap (least frequent first).
		h = kNodes;
		for (int bits = fMaxLength; bits != 0; --bits) {
			int n = fCount[bits];
			while (n != 0) {
				const int m = fHeap[--h];
				if (m > fMaxCode)
					continue;
				if (fNodeLength[m] != bits) {
					fEstimate += (uint64_t(bits) - fNodeLength[m]) * fFrequency[m];
					fNodeLength[m] = static_cast<uint16_t>(bits);
				}
				--n;
			}
		}
	}
	for (int n = 0; n < fSymbols; ++n)
		fLengths[n] = static_cast<uint8_t>(fFrequency[n] ? fNodeLength[n] : 0);
}

void code_builder::_Codes()
{
	uint32_t next[kMaxBits + 1];
	uint32_t code = 0;
	uint32_t space = 0;
	next[0] = 0;
	for (int bits = 1; bits <= kMaxBits; ++bits) {
		code = (code + fCount[bits - 1]) << 1;
		next[bits] = code;
		space += uint32_t(fCount[bits]) << (kMaxBits - bits);
	}
	if (space != 1u << kMaxBits)
		throw basic::algorithm_exception("invalid Huffman codeword size set");
	for (int n = 0; n <= fMaxCode; ++n) {
		const int length = fLengths[n];
		if (length == 0)
			continue;
		uint32_t c = next[length]++;
		uint32_t reversed = 0;
		for (int i = 0; i < length; ++i) {
			reversed = reversed << 1 | (c & 1);
			c >>= 1;
		}
		fCode[n] = reversed;
	}
}

} // namespace deflate
