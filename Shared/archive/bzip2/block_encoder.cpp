#include "archive/bzip2/block_encoder.h"

#include <algorithm>

#include "archive/bzip2/block_sorter.h"
#include "archive/bzip2/format.h"

namespace bzip2 {

namespace {

constexpr int kMaxAlphabet = 258;
constexpr int kRefinements = 4;
// The decoder's limit on codeword lengths.
constexpr int kMaxCodeLength = 20;
// Initial costs: a table's own part of the alphabet is free, the rest dear.
constexpr uint8_t kLesserCost = 0;
constexpr uint8_t kGreaterCost = 15;

// Huffman code lengths by the usual heap construction; a frequency of 0
// counts as 1. Node weights carry the subtree depth in their low 8 bits, so
// that among equal weights the shallower subtree is merged first. When a
// length above the limit comes out, the frequencies are flattened and the
// build repeats.
void MakeCodeLengths(uint8_t* lengths, const int32_t* frequencies, int alphabet, int limit)
{
	int32_t heap[kMaxAlphabet + 2];
	int32_t weight[kMaxAlphabet * 2];
	int32_t parent[kMaxAlphabet * 2];
	for (int i = 0; i < alphabet; ++i)
		weight[i + 1] = (frequencies[i] == 0 ? 1 : frequencies[i]) << 8;

	auto up = [&](int z) {
		const int32_t tmp = heap[z];
		while (weight[tmp] < weight[heap[z >> 1]]) {
			heap[z] = heap[z >> 1];
			z >>= 1;
		}
		heap[z] = tmp;
	};
	for (;;) {
		int nodes = alphabet;
		int count = 0;
		heap[0] = 0;
		weight[0] = 0;
		parent[0] = -2;
		for (int i = 1; i <= alphabet; ++i) {
			parent[i] = -1;
			heap[++count] = i;
			up(count);
		}
		auto down = [&](int z) {
			const int32_t tmp = heap[z];
			for (;;) {
				int y = z << 1;
				if (y > count)
					break;
				if (y < count && weight[heap[y + 1]] < weight[heap[y]])
					++y;
				if (weight[tmp] < weight[heap[y]])
					break;
				heap[z] = heap[y];
				z = y;
			}
			heap[z] = tmp;
		};
		while (count > 1) {
			const int32_t n1 = heap[1];
			heap[1] = heap[count--];
			down(1);
			const int32_t n2 = heap[1];
			heap[1] = heap[count--];
			down(1);
			++nodes;
			parent[n1] = parent[n2] = nodes;
			const int32_t w1 = weight[n1];
			const int32_t w2 = weight[n2];
			weight[nodes] = ((w1 & ~0xFF) + (w2 & ~0xFF)) | (1 + std::max(w1 & 0xFF, w2 & 0xFF));
			parent[nodes] = -1;
			heap[++count] = nodes;
			up(count);
		}

		bool tooLong = false;
		for (int i = 1; i <= alphabet; ++i) {
			int depth = 0;
			for (int k = i; parent[k] >= 0; k = parent[k])
				++depth;
			lengths[i - 1] = static_cast<uint8_t>(depth);
			if (depth > limit)
				tooLong = true;
		}
		if (!tooLong)
			return;
		for (int i = 1; i <= alphabet; ++i)
			weight[i] = (1 + (weight[i] >> 8) / 2) << 8;
	}
}

// Canonical codes: increasing symbol order within each length, shortest first.
void AssignCodes(uint32_t* codes, const uint8_t* lengths, int alphabet)
{
	int minLength = 32;
	int maxLength = 0;
	for (int i = 0; i < alphabet; ++i) {
		minLength = std::min<int>(minLength, lengths[i]);
		maxLength = std::max<int>(maxLength, lengths[i]);
	}
	uint32_t code = 0;
	for (int n = minLength; n <= maxLength; ++n) {
		for (int i = 0; i < alphabet; ++i)
			if (lengths[i] == n)
				codes[i] = code++;
		code <<= 1;
	}
}

} // namespace

block_encoder::block_encoder(int level)
    : fLevel(level)
    , fSorter(std::make_unique<block_sorter>())
    , fSymbols(new uint16_t[static_cast<size_t>(level) * 100000 + 2])
{
}

block_encoder::~block_encoder() = default;

void block_encoder::_Put(uint32_t value, int n)
{
	fBits = (fBits << n) | value;
	fBitCount += n;
	while (fBitCount >= 8) {
		fBitCount -= 8;
		fBytes.push_back(static_cast<char>(fBits >> fBitCount));
	}
}

void block_encoder::write_stream_header()
{
	_Put('B', 8);
	_Put('Z', 8);
	_Put('h', 8);
	_Put('0' + fLevel, 8);
}

void block_encoder::write_stream_end(uint32_t combinedCrc)
{
	for (uint8_t b : {0x17, 0x72, 0x45, 0x38, 0x50, 0x90})
		_Put(b, 8);
	_Put(combinedCrc >> 16, 16);
	_Put(combinedCrc & 0xFFFF, 16);
	if (fBitCount > 0)
		_Put(0, 8 - fBitCount);
}

void block_encoder::encode_block(
    const uint8_t* block, int32_t n, const bool* used, uint32_t blockCrc)
{
	const int32_t origin = fSorter->sort(block, n);
	for (uint8_t b : {0x31, 0x41, 0x59, 0x26, 0x53, 0x59})
		_Put(b, 8);
	_Put(blockCrc >> 16, 16);
	_Put(blockCrc & 0xFFFF, 16);
	_Put(0, 1);
	_Put(static_cast<uint32_t>(origin), 24);
	_MoveToFront(block, n, used);
	_SendSymbols(used);
}

void block_encoder::_MoveToFront(const uint8_t* block, int32_t n, const bool* used)
{
	uint8_t toSequence[256];
	fUsedCount = 0;
	for (int i = 0; i < 256; ++i)
		if (used[i])
			toSequence[i] = static_cast<uint8_t>(fUsedCount++);
	const int32_t endOfBlock = fUsedCount + 1;
	std::fill(fFrequencies, fFrequencies + endOfBlock + 1, 0);

	uint8_t list[256];
	for (int i = 0; i < fUsedCount; ++i)
		list[i] = static_cast<uint8_t>(i);
	uint16_t* out = fSymbols.get();
	int32_t written = 0;
	int32_t zeros = 0;
	// A run of zeros in bijective base 2, least significant digit first:
	// RUNA is the digit 1, RUNB the digit 2.
	auto flushZeros = [&] {
		if (zeros == 0)
			return;
		--zeros;
		for (;;) {
			const int symbol = (zeros & 1) ? kRunB : kRunA;
			out[written++] = static_cast<uint16_t>(symbol);
			++fFrequencies[symbol];
			if (zeros < 2)
				break;
			zeros = (zeros - 2) / 2;
		}
		zeros = 0;
	};

	const uint32_t* rows = fSorter->rows();
	for (int32_t i = 0; i < n; ++i) {
		// The transformed byte of a row is the byte before its start.
		const int32_t at = rows[i] == 0 ? n - 1 : static_cast<int32_t>(rows[i]) - 1;
		const uint8_t symbol = toSequence[block[at]];
		if (list[0] == symbol) {
			++zeros;
			continue;
		}
		flushZeros();
		uint8_t carried = list[1];
		list[1] = list[0];
		int j = 1;
		while (symbol != carried) {
			++j;
			std::swap(carried, list[j]);
		}
		list[0] = carried;
		out[written++] = static_cast<uint16_t>(j + 1);
		++fFrequencies[j + 1];
	}
	flushZeros();
	out[written++] = static_cast<uint16_t>(endOfBlock);
	++fFrequencies[endOfBlock];
	fSymbolCount = written;
}

void block_encoder::_SendSymbols(const bool* used)
{
	const int alphabet = fUsedCount + 2;
	const uint16_t* symbols = fSymbols.get();
	const int32_t count = fSymbolCount;
	const int tables = count < 200 ? 2 : count < 600 ? 3 : count < 1200 ? 4 : count < 2400 ? 5 : 6;

	uint8_t lengths[kMaxTables][kMaxAlphabet];
	for (auto& row : lengths)
		std::fill(std::begin(row), std::end(row), kGreaterCost);

	// Initial tables: consecutive parts of the alphabet of about equal total frequency.
	{
		int32_t remaining = count;
		int start = 0;
		for (int part = tables; part > 0; --part) {
			const int32_t target = remaining / part;
			int end = start - 1;
			int32_t sum = 0;
			while (sum < target && end < alphabet - 1)
				sum += fFrequencies[++end];
			if (end > start && part != tables && part != 1 && ((tables - part) % 2 == 1))
				sum -= fFrequencies[end--];
			for (int v = 0; v < alphabet; ++v)
				lengths[part - 1][v] = (v >= start && v <= end) ? kLesserCost : kGreaterCost;
			start = end + 1;
			remaining -= sum;
		}
	}

	const int32_t groups = (count + kGroupSize - 1) / kGroupSize;
	std::unique_ptr<uint8_t[]> selectors(new uint8_t[static_cast<size_t>(groups)]);
	int32_t frequencies[kMaxTables][kMaxAlphabet];
	for (int pass = 0; pass < kRefinements; ++pass) {
		for (auto& row : frequencies)
			std::fill(std::begin(row), std::end(row), 0);
		for (int32_t g = 0; g < groups; ++g) {
			const int32_t gs = g * kGroupSize;
			const int32_t ge = std::min(gs + kGroupSize, count);
			uint32_t cost[kMaxTables] = {};
			for (int32_t i = gs; i < ge; ++i) {
				const uint16_t s = symbols[i];
				for (int t = 0; t < tables; ++t)
					cost[t] += lengths[t][s];
			}
			int best = 0;
			for (int t = 1; t < tables; ++t)
				if (cost[t] < cost[best])
					best = t;
			selectors[g] = static_cast<uint8_t>(best);
			for (int32_t i = gs; i < ge; ++i)
				++frequencies[best][symbols[i]];
		}
		for (int t = 0; t < tables; ++t)
			MakeCodeLengths(lengths[t], frequencies[t], alphabet, kMaxCodeLength);
	}

	uint32_t codes[kMaxTables][kMaxAlphabet];
	for (int t = 0; t < tables; ++t)
		AssignCodes(codes[t], lengths[t], alphabet);

	// The used-byte map: 16 bits for the 16-byte ranges, then 16 for each range in use.
	bool rangeUsed[16];
	for (int i = 0; i < 16; ++i) {
		rangeUsed[i] = false;
		for (int j = 0; j < 16; ++j)
			rangeUsed[i] = rangeUsed[i] || used[i * 16 + j];
	}
	for (bool r : rangeUsed)
		_Put(r ? 1 : 0, 1);
	for (int i = 0; i < 16; ++i)
		if (rangeUsed[i])
			for (int j = 0; j < 16; ++j)
				_Put(used[i * 16 + j] ? 1 : 0, 1);

	// Selectors, move-to-front coded, each in unary.
	_Put(static_cast<uint32_t>(tables), 3);
	_Put(static_cast<uint32_t>(groups), 15);
	uint8_t order[kMaxTables];
	for (int i = 0; i < tables; ++i)
		order[i] = static_cast<uint8_t>(i);
	for (int32_t g = 0; g < groups; ++g) {
		const uint8_t s = selectors[g];
		int j = 0;
		uint8_t carried = order[0];
		while (carried != s) {
			++j;
			std::swap(carried, order[j]);
		}
		order[0] = carried;
		for (int k = 0; k < j; ++k)
			_Put(1, 1);
		_Put(0, 1);
	}

	// Code lengths as a walk: 10 is +1, 11 is -1, 0 ends the symbol.
	for (int t = 0; t < tables; ++t) {
		int current = lengths[t][0];
		_Put(static_cast<uint32_t>(current), 5);
		for (int v = 0; v < alphabet; ++v) {
			for (; current < lengths[t][v]; ++current)
				_Put(2, 2);
			for (; current > lengths[t][v]; --current)
				_Put(3, 2);
			_Put(0, 1);
		}
	}

	for (int32_t g = 0; g < groups; ++g) {
		const uint8_t* length = lengths[selectors[g]];
		const uint32_t* code = codes[selectors[g]];
		const int32_t gs = g * kGroupSize;
		const int32_t ge = std::min(gs + kGroupSize, count);
		for (int32_t i = gs; i < ge; ++i)
			_Put(code[symbols[i]], length[symbols[i]]);
	}
}

} // namespace bzip2
