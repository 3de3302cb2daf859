// bzip2 decoding: per block the Huffman-coded move-to-front symbols are
// expanded (zero runs in bijective base 2) into a block of bytes kept as
// 32-bit entries; the inverse block sort then links each entry to its
// successor in the entry's upper 24 bits, and one walk along the links gives
// the bytes in order, from which the first run-length step is undone into a
// 64 KiB chunk. Codewords are found from a 20-bit look-ahead: one look-up of
// its first 10 bits gives the length of short codewords, longer ones are
// searched from 11 bits on.

#include "archive/bzip2/decompressor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "archive/basic/exception.h"
#include "archive/bzip2/format.h"
#include "archive/bzip2/random_numbers.h"
#include "archive/nio/buffered_input.h"
#include "archive/nio/buffered_output.h"
#include "archive/nio/digest_output.h"
#include "archive/nio/huffman_table.h"

namespace bzip2 {

namespace {

constexpr size_t kBuffer = 4096;
constexpr size_t kChunk = 65536;
constexpr int kAlphabet = 258;
constexpr int kMaxLength = 20;
constexpr int kShortBits = 10;
// The original pointer may exceed neither the block size plus this.
constexpr int32_t kOriginSlack = 10;
constexpr uint64_t kBlockMagic = 0x314159265359;
constexpr uint64_t kEndMagic = 0x177245385090;

const char kDataError[] = "bzip2 data error";

[[noreturn]] void DataError()
{
	throw basic::algorithm_exception(kDataError);
}

} // namespace

decompressor::decompressor(nio::input* source, nio::output* target)
    : nio::transform(source, target)
{
}

decompressor::~decompressor() = default;

bool decompressor::_Need(int n)
{
	while (fBitCount < n) {
		const int byte = fInput->get();
		if (byte < 0)
			return false;
		fBits = (fBits << 8) | static_cast<uint32_t>(byte);
		fBitCount += 8;
	}
	return true;
}

uint32_t decompressor::_Bits(int n)
{
	if (!_Need(n))
		DataError();
	fBitCount -= n;
	return static_cast<uint32_t>(fBits >> fBitCount) & ((1u << n) - 1);
}

void decompressor::process()
{
	fInput = std::make_unique<nio::buffered_input>(fSource, kBuffer);
	fOutput = std::make_unique<nio::buffered_output>(fTarget, kBuffer);
	fCrc = std::make_unique<nio::digest_output<crc::bzip2_digest>>(fOutput.get());
	fTables.reset(new table[kMaxTables]);
	fShortLengths.reset(new uint8_t[kMaxTables << kShortBits]);
	fChunk.reset(new uint8_t[kChunk]);
	fInput->open();
	fOutput->open();
	while (_StartStream()) {
		while (_DecodeBlock()) { }
		_EndStream();
	}
	fLinks.reset();
	// Bytes given back to the buffered input lie before those it still
	// holds: both go back to the source, in that order.
	std::string pending;
	while (fInput->pushed_back())
		pending.push_back(static_cast<char>(fInput->get()));
	fInput->close();
	fSource->unread(pending.data(), pending.size());
	fOutput->close();
}

bool decompressor::_StartStream()
{
	uint8_t head[10];
	size_t got = 0;
	while (got < sizeof(head)) {
		const size_t n = fInput->read(head + got, sizeof(head) - got);
		if (n == 0)
			break;
		got += n;
	}
	const bool stream = got == sizeof(head) && head[0] == 'B' && head[1] == 'Z' && head[2] == 'h'
	    && head[3] >= '1' && head[3] <= '9' && head[4] == 0x31 && head[5] == 0x41 && head[6] == 0x59
	    && head[7] == 0x26 && head[8] == 0x53 && head[9] == 0x59;
	if (!stream) {
		fInput->unread(head, got);
		return false;
	}
	// The block magic is read again by the block loop.
	fInput->unread(head + 4, 6);
	fBlockSize = (head[3] - '0') * 100000;
	fLinks.reset(new uint32_t[static_cast<size_t>(fBlockSize)]);
	fCombinedCrc = 0;
	fBits = 0;
	fBitCount = 0;
	return true;
}

void decompressor::_EndStream()
{
	const uint32_t stored = _Bits(16) << 16 | _Bits(16);
	if (stored != fCombinedCrc)
		throw basic::digest_exception("file digest mismatch, data is invalid");
	// The stream ends at a byte; whole bytes read ahead belong to what follows.
	fBitCount -= fBitCount % 8;
	uint8_t back[8];
	int n = 0;
	while (fBitCount > 0) {
		fBitCount -= 8;
		back[n++] = static_cast<uint8_t>(fBits >> fBitCount);
	}
	fInput->unread(back, static_cast<size_t>(n));
	fBits = 0;
}

bool decompressor::_DecodeBlock()
{
	if (!_Need(48))
		throw basic::algorithm_exception("not a bzip2 compressed stream");
	const uint64_t magic = uint64_t(_Bits(24)) << 24 | _Bits(24);
	if (magic == kEndMagic)
		return false;
	if (magic != kBlockMagic)
		throw basic::algorithm_exception("not a bzip2 compressed stream");
	const uint32_t blockCrc = _Bits(16) << 16 | _Bits(16);
	const bool randomised = _Bits(1) != 0;
	const int32_t origin = static_cast<int32_t>(_Bits(24));
	if (origin > fBlockSize + kOriginSlack)
		throw basic::algorithm_exception("bad bz2 original pointer");

	// The bytes in use: 16 ranges of 16.
	uint8_t sequenceToByte[256];
	int usedCount = 0;
	const uint32_t ranges = _Bits(16);
	for (int i = 0; i < 16; ++i) {
		if (!(ranges & (0x8000u >> i)))
			continue;
		const uint32_t bits = _Bits(16);
		for (int j = 0; j < 16; ++j)
			if (bits & (0x8000u >> j))
				sequenceToByte[usedCount++] = static_cast<uint8_t>(i * 16 + j);
	}
	if (usedCount == 0)
		DataError();
	const int alphabet = usedCount + 2;

	const int tables = static_cast<int>(_Bits(3));
	if (tables < 2 || tables > kMaxTables)
		DataError();
	const int32_t selectorCount = static_cast<int32_t>(_Bits(15));
	if (selectorCount < 1)
		DataError();
	fSelectors.resize(static_cast<size_t>(selectorCount));
	uint8_t order[kMaxTables];
	for (int i = 0; i < tables; ++i)
		order[i] = static_cast<uint8_t>(i);
	for (int32_t s = 0; s < selectorCount; ++s) {
		int j = 0;
		while (_Bits(1)) {
			if (++j >= tables)
				DataError();
		}
		const uint8_t chosen = order[j];
		std::memmove(order + 1, order, static_cast<size_t>(j));
		order[0] = chosen;
		fSelectors[s] = chosen;
	}

	for (int t = 0; t < tables; ++t) {
		uint8_t lengths[kAlphabet] = {};
		int current = static_cast<int>(_Bits(5));
		for (int v = 0; v < alphabet; ++v) {
			for (;;) {
				if (current < 1 || current > kMaxLength)
					DataError();
				if (!_Bits(1))
					break;
				current += _Bits(1) ? -1 : 1;
			}
			lengths[v] = static_cast<uint8_t>(current);
		}
		table& tab = fTables[t];
		tab.build(lengths);
		uint8_t* shortLengths = fShortLengths.get() + (t << kShortBits);
		std::memset(shortLengths, 0, size_t(1) << kShortBits);
		for (int len = 1; len <= kShortBits; ++len)
			for (uint32_t p = tab.limit[len - 1] >> kShortBits; p < (tab.limit[len] >> kShortBits);
			     ++p)
				shortLengths[p] = static_cast<uint8_t>(len);
	}

	uint32_t counts[256] = {};
	const int32_t count = _DecodeSymbols(tables, selectorCount, usedCount, sequenceToByte, counts);
	if (origin >= count)
		throw basic::algorithm_exception("bad bz2 original pointer");

	fCrc->reset();
	_Undo(count, origin, randomised, counts);
	fCrc->finish();
	if (fCrc->checksum() != blockCrc)
		throw basic::digest_exception("block digest mismatch, data is invalid");
	fCombinedCrc = ((fCombinedCrc << 1) | (fCombinedCrc >> 31)) ^ blockCrc;
	return true;
}

int32_t decompressor::_DecodeSymbols(int tables, int32_t selectorCount, int usedCount,
    const uint8_t* sequenceToByte, uint32_t* counts)
{
	const int endOfBlock = usedCount + 1;
	uint8_t list[256];
	for (int i = 0; i < usedCount; ++i)
		list[i] = sequenceToByte[i];
	uint32_t* links = fLinks.get();
	const int32_t limit = fBlockSize;
	int32_t count = 0;
	int32_t group = -1;
	int left = 0;
	const table* tab = nullptr;
	const uint8_t* shortLengths = nullptr;
	// A zero run being gathered: its length so far and the next digit's weight.
	int32_t run = 0;
	int32_t weight = 1;

	for (;;) {
		if (left == 0) {
			if (++group >= selectorCount)
				DataError();
			left = kGroupSize;
			tab = &fTables[fSelectors[group]];
			shortLengths = fShortLengths.get() + (fSelectors[group] << kShortBits);
		}
		--left;

		// Past the end of the source the look-ahead is zero-filled; a codeword
		// that reaches into the fill is damage.
		const int available = _Need(kMaxLength) ? kMaxLength : fBitCount;
		const uint32_t c = available == kMaxLength
		    ? static_cast<uint32_t>(fBits >> (fBitCount - kMaxLength)) & 0xFFFFF
		    : static_cast<uint32_t>(fBits << (kMaxLength - fBitCount)) & 0xFFFFF;
		int length = shortLengths[c >> (kMaxLength - kShortBits)];
		if (length == 0) {
			length = kShortBits + 1;
			while (c >= tab->limit[length])
				++length;
		}
		if (length > available)
			DataError();
		const int symbol = tab->symbol_of(c, length);
		if (symbol < 0)
			throw basic::algorithm_exception("bad Huffman codeword");
		fBitCount -= length;

		if (symbol == kRunA || symbol == kRunB) {
			run += weight << symbol;
			weight <<= 1;
			if (run > limit - count)
				DataError();
			continue;
		}
		if (run > 0) {
			const uint8_t b = list[0];
			counts[b] += static_cast<uint32_t>(run);
			std::fill(links + count, links + count + run, b);
			count += run;
			run = 0;
			weight = 1;
		}
		if (symbol == endOfBlock)
			return count;
		if (count >= limit)
			DataError();
		const int index = symbol - 1;
		const uint8_t b = list[index];
		if (index < 16) {
			for (int i = index; i > 0; --i)
				list[i] = list[i - 1];
		} else {
			std::memmove(list + 1, list, static_cast<size_t>(index));
		}
		list[0] = b;
		++counts[b];
		links[count++] = b;
	}
}

void decompressor::_Undo(int32_t count, int32_t origin, bool randomised, const uint32_t* counts)
{
	// Successor links: the i-th occurrence of byte b in the block is followed,
	// in the original order, by the entry at (bytes below b) + i.
	uint32_t next[256];
	uint32_t sum = 0;
	for (int b = 0; b < 256; ++b) {
		next[b] = sum;
		sum += counts[b];
	}
	uint32_t* links = fLinks.get();
	for (int32_t i = 0; i < count; ++i) {
		const uint8_t b = static_cast<uint8_t>(links[i]);
		links[next[b]++] |= static_cast<uint32_t>(i) << 8;
	}
	const uint32_t start = links[origin] >> 8;
	if (randomised)
		_Emit<true>(count, start);
	else
		_Emit<false>(count, start);
}

template <bool Randomised> void decompressor::_Emit(int32_t count, uint32_t position)
{
	const uint32_t* links = fLinks.get();
	uint8_t* chunk = fChunk.get();
	size_t fill = 0;
	int countdown = 0;
	int tableIndex = 0;
	// After four equal bytes the next one is a repeat count.
	int last = -1;
	int same = 0;
	for (int32_t i = 0; i < count; ++i) {
		const uint32_t entry = links[position];
		position = entry >> 8;
		uint8_t b = static_cast<uint8_t>(entry);
		if constexpr (Randomised) {
			if (countdown == 0) {
				countdown = kRandomNumbers[tableIndex];
				tableIndex = (tableIndex + 1) & 511;
			}
			--countdown;
			b ^= countdown == 1 ? 1 : 0;
		}
		if (same == 4) {
			std::memset(chunk + fill, last, b);
			fill += b;
			same = 0;
		} else {
			if (b == last) {
				++same;
			} else {
				last = b;
				same = 1;
			}
			chunk[fill++] = b;
		}
		if (fill > kChunk - 256) {
			_Flush(chunk, fill);
			fill = 0;
		}
	}
	_Flush(chunk, fill);
}

void decompressor::_Flush(const uint8_t* bytes, size_t n)
{
	if (n > 0)
		fCrc->write(bytes, n);
}

} // namespace bzip2
