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

void code_builder::_DownHeap(int k)
{
	const int v = fHeap[k];
	int j = k << 1;
	while (j <= fHeapLength) {
		if (j < fHeapLength && _Smaller(fHeap[j + 1], fHeap[j]))
			++j;
		if (_Smaller(v, fHeap[j]))
			break;
		fHeap[k] = fHeap[j];
		k = j;
		j <<= 1;
	}
	fHeap[k] = v;
}

void code_builder::build()
{
	fEstimate = 0;
	fHeapLength = 0;
	fHeapMax = kNodes;
	int maxCode = -1;
	for (int n = 0; n < fSymbols; ++n) {
		if (fFrequency[n] != 0) {
			fHeap[++fHeapLength] = maxCode = n;
			fDepth[n] = 0;
			_SetKey(n);
		} else {
			fLengths[n] = 0;
		}
	}
	// A code has at least two symbols: add the ones above the largest used
	// (below 2), else symbol 0, each with frequency 1.
	while (fHeapLength < 2) {
		const int node = fHeap[++fHeapLength] = maxCode < 2 ? ++maxCode : 0;
		fFrequency[node] = 1;
		fDepth[node] = 0;
		_SetKey(node);
		--fEstimate;
	}
	fMaxCode = maxCode;

	for (int n = fHeapLength / 2; n >= 1; --n)
		_DownHeap(n);

	// Join the two least frequent nodes until one is left, keeping the nodes
	// in the order they leave the heap.
	int node = fSymbols;
	do {
		const int n = fHeap[1];
		fHeap[1] = fHeap[fHeapLength--];
		_DownHeap(1);
		const int m = fHeap[1];
		fHeap[--fHeapMax] = n;
		fHeap[--fHeapMax] = m;
		fFrequency[node] = fFrequency[n] + fFrequency[m];
		fDepth[node] = static_cast<uint16_t>(std::max(fDepth[n], fDepth[m]) + 1);
		_SetKey(node);
		fParent[n] = fParent[m] = static_cast<uint16_t>(node);
		fHeap[1] = node++;
		_DownHeap(1);
	} while (fHeapLength >= 2);
	fHeap[--fHeapMax] = fHeap[1];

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
