// The fast inflate kernel.
//
// Compressed bytes are read from the source 64 KiB at a time into a chunk of
// our own, and bits are taken from a 64-bit buffer that is topped up with one
// unaligned eight-byte load and no branch per byte. Each code is decoded with
// one look-up in a table indexed by the next 11 (literal/length) or 8
// (distance) bits, in stream order. An entry holds the literal, or the length
// or distance base with the count of bits to consume for the codeword and its
// extra bits together (the extra value is then cut from the bits saved before
// the shift), or where a second-level table for longer codes starts; where two
// short literal codes fit the first level together, one entry holds both. Up
// to five entries of literals are decoded per refill, and matches are copied
// eight bytes at a time (40 at once for the common short ones) straight inside
// the output window, which has slack for the overrun.
//
// The hot loop runs only while at least kMargin bytes are left in the chunk,
// so it never reaches the end of the source and needs no checks for it; the
// last few codes of a stream are decoded by a careful loop that supplies zero
// bits past the end and fails as soon as one of them is used. The results, the
// errors and the order in which errors are found are those of the reference
// kernel. Bytes read ahead are given back to the source at the end.

#include "archive/deflate/decompressor.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>

#include "archive/basic/exception.h"
#include "archive/deflate/code_tables.h"
#include "archive/deflate/decompressor_p.h"
#include "archive/deflate/output_window.h"
#include "archive/nio/bit_input.h"
#include "archive/nio/input.h"

namespace deflate {

namespace {

constexpr int kLiteralBits = 11;
constexpr int kDistanceBits = 8;
// Code-length codes are at most 7 bits: one level is enough.
constexpr int kCodeLengthBits = 7;

// Second-level tables of a complete code: one of 2^k entries holds a complete
// subtree of depth k, so at least k + 1 codes, and 2^k / (k + 1) grows with k.
// So n symbols need at most n * 2^K / (K + 1) entries, K = 15 - first-level bits.
constexpr int second_level_entries(int symbols, int firstBits)
{
	const int k = 15 - firstBits;
	return (symbols * (1 << k) + k) / (k + 1);
}
constexpr int kLiteralEntries
    = (1 << kLiteralBits) + second_level_entries(inflate::kLiteralSymbols, kLiteralBits);
constexpr int kDistanceEntries
    = (1 << kDistanceBits) + second_level_entries(inflate::kDistanceSymbols, kDistanceBits);

// Entry layout: bits 0-7 the bits to consume (codeword and extra bits; for a
// second-level pointer, the first-level bits); 8-11 the codeword's own bits at
// this level (for a second-level pointer, its index bits); flags; 16-31 the
// value (literal, length or distance base, code-length symbol, second-level
// start, or for a distance code whose base needs more than 16 bits the code).
constexpr uint32_t kConsumedMask = 0xFF;
constexpr int kCodeShift = 8;
constexpr uint32_t kLiteral = 1u << 12;
constexpr uint32_t kSubtable = 1u << 13;
// Not a plain length or distance: end of block, no codeword, a far distance.
constexpr uint32_t kException = 1u << 14;
constexpr uint32_t kInvalid = 1u << 15;
constexpr int kValueShift = 16;
// With kLiteral: two literals (value bits 0-7 and 8-15) whose codes together
// fit the first level; the codeword bits are the first one's.
constexpr uint32_t kPair = kException;

constexpr uint32_t entry_of(uint32_t value, uint32_t codeBits, uint32_t extraBits, uint32_t flags)
{
	return value << kValueShift | flags | codeBits << kCodeShift | (codeBits + extraBits);
}

// The extra value of an entry, from the bits as they were before its shift.
inline uint32_t extra_of(uint32_t entry, uint64_t saved)
{
	const uint32_t total = entry & kConsumedMask;
	const uint32_t code = (entry >> kCodeShift) & 0xF;
	return static_cast<uint32_t>((saved & ((uint64_t(1) << total) - 1)) >> code);
}

// A codeword that maps to no symbol uses 15 bits, as the reference kernel's
// search of the length limits ends at 15 for it.
constexpr int kInvalidLength = 15;

// The hot loop tops the bit buffer up at most three times per code.
constexpr ptrdiff_t kMargin = 32;
// Compressed bytes read at a time: small enough that the whole kernel state
// (tables and chunk) stays a modest allocation per stream.
constexpr size_t kChunk = 16384;

// Bits the distance code and its extra bits may need (code 49: 23 extra).
constexpr unsigned kDistanceNeed = 15 + 23;

[[noreturn]] __attribute__((noinline, cold)) void FailFast(const char* message)
{
	throw basic::algorithm_exception(message);
}

inline void copy8(uint8_t* to, const uint8_t* from)
{
	std::memcpy(to, from, 8);
}

inline uint64_t load64(const uint8_t* p)
{
	uint64_t v;
	std::memcpy(&v, p, 8);
	if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
		v = __builtin_bswap64(v);
	return v;
}

inline uint32_t reverse_bits(uint32_t code, int length)
{
	const auto& r = nio::kByteReversal.entry;
	return (uint32_t(r[code & 0xFF]) << 8 | r[(code >> 8) & 0xFF]) >> (16 - length);
}

// Builds a decoding table from code lengths, which must be complete, empty or
// one 1-bit codeword (the canonical table's rules and messages). entryOf
// (symbol, codeword bits at its level) gives a symbol's entry.
//
// The first level is filled by length: the codes of one length take one entry
// each in a table as wide as they are long, which is then doubled by copying
// before the next length, so every entry is written by a copy, not by a strided
// loop per symbol. first, when given, receives the first canonical code of
// each length.
template <class EntryOf>
void build_table(uint32_t* table, [[maybe_unused]] int capacity, int bits, const uint8_t* lengths,
    int n, EntryOf entryOf, uint32_t* firstOut = nullptr)
{
	const uint32_t size = 1u << bits;
	const uint32_t mask = size - 1;
	// Four counts in turn, so that runs of one length do not wait on each other.
	uint32_t counts[4][16] = {};
	int s = 0;
	for (; s + 4 <= n; s += 4) {
		++counts[0][lengths[s]];
		++counts[1][lengths[s + 1]];
		++counts[2][lengths[s + 2]];
		++counts[3][lengths[s + 3]];
	}
	for (; s < n; ++s)
		++counts[0][lengths[s]];
	uint32_t count[16];
	for (int length = 0; length < 16; ++length)
		count[length]
		    = counts[0][length] + counts[1][length] + counts[2][length] + counts[3][length];
	count[0] = 0;
	// The checks of the canonical table, with its messages: code space used
	// in units of 2^-15.
	uint32_t space = 0;
	for (int length = 1; length <= 15; ++length)
		space += count[length] << (15 - length);
	if (space > 1u << 15)
		FailFast(inflate::kOverSubscribed);
	if (space != 0 && space != 1u << 14 && space != 1u << 15)
		FailFast(inflate::kIncomplete);
	const bool complete = space == 1u << 15;

	// Symbols in canonical order: by length, then by symbol.
	uint32_t first[16] = {};
	uint16_t offset[17] = {};
	uint32_t code = 0;
	for (int length = 1; length <= 15; ++length) {
		code = (code + count[length - 1]) << 1;
		first[length] = code;
		offset[length + 1] = static_cast<uint16_t>(offset[length] + count[length]);
	}
	if (firstOut)
		std::copy(first, first + 16, firstOut);
	uint16_t sorted[inflate::kLiteralSymbols];
	{
		uint16_t at[17];
		std::copy(offset, offset + 17, at);
		for (int s = 0; s < n; ++s) {
			if (lengths[s] != 0)
				sorted[at[lengths[s]]++] = static_cast<uint16_t>(s);
		}
	}

	// A complete code covers every entry; otherwise the gaps are no codewords.
	if (!complete)
		std::fill(table, table + size, entry_of(0, kInvalidLength, 0, kException | kInvalid));

	// Entries below the shortest codes' width that none of them takes belong
	// to longer codes and are written later; they start as zero so that the
	// copies never read an unset entry.
	uint32_t built = 0;
	for (int length = 1; length <= bits; ++length) {
		if (count[length] == 0)
			continue;
		if (built == 0) {
			built = 1u << length;
			if (complete)
				std::fill(table, table + built, 0);
		}
		for (; built < 1u << length; built *= 2)
			std::memcpy(table + built, table, built * sizeof(uint32_t));
		uint32_t next = first[length];
		for (int i = offset[length]; i < offset[length + 1]; ++i)
			table[reverse_bits(next++, length)] = entryOf(sorted[i], static_cast<uint32_t>(length));
	}
	// (No code that short: the code is empty and the table already filled.)
	for (; built != 0 && built < size; built *= 2)
		std::memcpy(table + built, table, built * sizeof(uint32_t));
	if (offset[bits + 1] == offset[16])
		return;

	// Second-level tables, sized by the longest code below each prefix, in the
	// order the prefixes are first met.
	uint8_t longest[1 << kLiteralBits];
	std::memset(longest, 0, size);
	uint16_t prefixes[inflate::kLiteralSymbols];
	int prefixCount = 0;
	for (int length = bits + 1; length <= 15; ++length) {
		uint32_t next = first[length];
		for (int i = offset[length]; i < offset[length + 1]; ++i) {
			const uint32_t prefix = reverse_bits(next++, length) & mask;
			if (longest[prefix] == 0)
				prefixes[prefixCount++] = static_cast<uint16_t>(prefix);
			longest[prefix] = static_cast<uint8_t>(length);
		}
	}
	uint32_t used = size;
	for (int p = 0; p < prefixCount; ++p) {
		const uint32_t prefix = prefixes[p];
		const uint32_t subBits = longest[prefix] - bits;
		table[prefix] = used << kValueShift | kSubtable | subBits << kCodeShift | bits;
		if (!complete)
			std::fill(table + used, table + used + (1u << subBits),
			    entry_of(0, kInvalidLength - bits, 0, kException | kInvalid));
		used += 1u << subBits;
	}
	assert(used <= static_cast<uint32_t>(capacity));

	for (int length = bits + 1; length <= 15; ++length) {
		uint32_t next = first[length];
		for (int i = offset[length]; i < offset[length + 1]; ++i) {
			const uint32_t reversed = reverse_bits(next++, length);
			const uint32_t pointer = table[reversed & mask];
			const uint32_t start = pointer >> kValueShift;
			const uint32_t subSize = 1u << ((pointer >> kCodeShift) & 0xF);
			const uint32_t entry = entryOf(sorted[i], static_cast<uint32_t>(length - bits));
			for (uint32_t k = reversed >> bits; k < subSize; k += 1u << (length - bits))
				table[start + k] = entry;
		}
	}
}

class fast_inflater {
public:
	fast_inflater(nio::input* source, output_window& window, bool deflate64, bool narrow)
	    : fSource(source)
	    , fWindow(window)
	    , fDeflate64(deflate64)
	    , fNarrowDistanceCount(narrow)
	    , fIn(fChunk)
	    , fEnd(fChunk)
	{
	}

	void run();

private:
	void _RefillChunk();
	void _Refill();
	void _RefillSlow();
	void _Consume(unsigned n)
	{
		fBitbuf >>= n;
		fBitsleft -= n;
	}
	uint32_t _Bits(unsigned n);
	uint32_t _Decode(const uint32_t* table, int bits, uint64_t& saved);
	void _CheckEnd() const
	{
		if (fInvented * 8 > fBitsleft)
			FailFast(inflate::kUnexpectedEnd);
	}

	void _Stored();
	void _Fixed();
	void _Dynamic();
	void _BuildLiteral(const uint8_t* lengths);
	void _BuildDistance(const uint8_t* lengths);
	void _Huffman();
	bool _HuffmanFast();
	void _HuffmanCareful();
	void _GiveBack();

	nio::input* fSource;
	output_window& fWindow;
	const bool fDeflate64;
	const bool fNarrowDistanceCount;

	const uint8_t* fIn;
	const uint8_t* fEnd;
	bool fSourceDone = false;
	uint64_t fBitbuf = 0;
	unsigned fBitsleft = 0;
	uint64_t fInvented = 0;

	bool fFixedBuilt = false;
	uint32_t fLiteral[kLiteralEntries];
	uint32_t fDistance[kDistanceEntries];
	uint32_t fCodeLength[1 << kCodeLengthBits];
	uint8_t fChunk[kChunk];
};

void fast_inflater::_RefillChunk()
{
	const size_t keep = static_cast<size_t>(fEnd - fIn);
	uint8_t* chunk = fChunk;
	std::memmove(chunk, fIn, keep);
	size_t fill = keep;
	while (!fSourceDone && fill < kChunk) {
		const size_t got = fSource->read(chunk + fill, kChunk - fill);
		if (got == 0)
			fSourceDone = true;
		fill += got;
	}
	fIn = chunk;
	fEnd = chunk + fill;
}

// Tops the bit buffer up to at least 56 bits.
inline void fast_inflater::_Refill()
{
	if (fEnd - fIn >= 8) {
		fBitbuf |= load64(fIn) << fBitsleft;
		fIn += (63 - fBitsleft) >> 3;
		fBitsleft |= 56;
	} else {
		_RefillSlow();
	}
}

void fast_inflater::_RefillSlow()
{
	if (fEnd - fIn < 8 && !fSourceDone)
		_RefillChunk();
	if (fEnd - fIn >= 8) {
		_Refill();
		return;
	}
	// Past the end of the source come zero bytes, counted.
	fBitbuf &= fBitsleft ? ~uint64_t(0) >> (64 - fBitsleft) : 0;
	while (fBitsleft <= 56) {
		uint64_t byte = 0;
		if (fIn < fEnd)
			byte = *fIn++;
		else
			++fInvented;
		fBitbuf |= byte << fBitsleft;
		fBitsleft += 8;
	}
}

uint32_t fast_inflater::_Bits(unsigned n)
{
	if (fBitsleft < n)
		_Refill();
	const uint32_t value = static_cast<uint32_t>(fBitbuf & ((uint64_t(1) << n) - 1));
	_Consume(n);
	return value;
}

// One code and its extra bits, with the end check; fails on a codeword that
// maps to no symbol. Answers the entry; saved receives the bits before it.
uint32_t fast_inflater::_Decode(const uint32_t* table, int bits, uint64_t& saved)
{
	if (fBitsleft < kDistanceNeed)
		_Refill();
	uint32_t entry = table[fBitbuf & ((1u << bits) - 1)];
	if (entry & kSubtable) {
		_Consume(bits);
		entry = table[(entry >> kValueShift)
		    + (fBitbuf & ((1u << ((entry >> kCodeShift) & 0xF)) - 1))];
	}
	saved = fBitbuf;
	// One literal at a time here: a pair entry gives its first.
	_Consume(entry & kLiteral ? (entry >> kCodeShift) & 0xF : entry & kConsumedMask);
	_CheckEnd();
	if (entry & kInvalid)
		FailFast(inflate::kBadCodeword);
	return entry;
}

void fast_inflater::_Stored()
{
	_Consume(fBitsleft % 8);
	const uint32_t length = _Bits(16);
	const uint32_t complement = _Bits(16);
	if (length != (~complement & 0xFFFF))
		FailFast(inflate::kSizeMismatch);
	_CheckEnd();
	fWindow.room(length);
	uint8_t* out = fWindow.data() + fWindow.fFill;
	uint32_t left = length;
	// Whole bytes still in the bit buffer come first.
	while (left > 0 && fBitsleft >= 8) {
		*out++ = static_cast<uint8_t>(fBitbuf);
		_Consume(8);
		--left;
	}
	_CheckEnd();
	if (left > 0)
		fBitbuf = 0;
	while (left > 0) {
		if (fIn == fEnd) {
			if (fSourceDone)
				FailFast(inflate::kUnexpectedEnd);
			_RefillChunk();
			continue;
		}
		const size_t n = std::min<size_t>(left, static_cast<size_t>(fEnd - fIn));
		std::memcpy(out, fIn, n);
		out += n;
		fIn += n;
		left -= static_cast<uint32_t>(n);
	}
	fWindow.fFill += length;
}

void fast_inflater::_BuildLiteral(const uint8_t* lengths)
{
	const auto& codes = kCodeTables;
	const bool deflate64 = fDeflate64;
	uint32_t next[16];
	build_table(
	    fLiteral, kLiteralEntries, kLiteralBits, lengths, inflate::kLiteralSymbols,
	    [&](int s, uint32_t codeBits) -> uint32_t {
		    if (s < 256)
			    return entry_of(static_cast<uint32_t>(s), codeBits, 0, kLiteral);
		    if (s == 256)
			    return entry_of(0, codeBits, 0, kException);
		    if (s > 285)
			    return entry_of(3, codeBits, 0, 0);
		    if (s == 285 && deflate64)
			    return entry_of(3, codeBits, 16, 0);
		    return entry_of(codes.length_base[s - 257], codeBits, codes.length_extra[s - 257], 0);
	    },
	    next);

	// Where a short literal code is followed, within the first-level bits, by
	// another whole literal code, one entry gives both. The entries of a first
	// code c of n bits are c + (k << n): the second code is the one at k, read
	// from a copy of the entries below 2^(bits - shortest) taken before any pair
	// is made. (Nothing to pair when the shortest literal codes are too long.)
	uint32_t shortest = 16;
	for (int s = 0; s < 256; ++s) {
		if (lengths[s] != 0 && lengths[s] < shortest)
			shortest = lengths[s];
	}
	if (2 * shortest > kLiteralBits)
		return;
	uint32_t single[1 << (kLiteralBits - 1)];
	std::copy(fLiteral, fLiteral + (1u << (kLiteralBits - shortest)), single);
	// Canonical codes are handed out in symbol order within a length, so the
	// literals (0-255) take the first codes of each length.
	for (int s = 0; s < 256; ++s) {
		const uint32_t firstBits = lengths[s];
		if (firstBits == 0)
			continue;
		const uint32_t reversed = reverse_bits(next[firstBits]++, static_cast<int>(firstBits));
		if (firstBits + shortest > kLiteralBits)
			continue;
		const uint32_t room = kLiteralBits - firstBits;
		const uint32_t firstEntry = fLiteral[reversed];
		const uint32_t pairBase = static_cast<uint32_t>(s) << kValueShift | kLiteral | kPair
		    | firstBits << kCodeShift | firstBits;
		for (uint32_t k = 0; k < 1u << room; ++k) {
			const uint32_t second = single[k];
			const uint32_t secondBits = second & kConsumedMask;
			const bool pair = (second & kLiteral) && secondBits <= room;
			const uint32_t both
			    = pairBase + ((second >> kValueShift) << (kValueShift + 8)) + secondBits;
			fLiteral[reversed + (k << firstBits)] = pair ? both : firstEntry;
		}
	}
}

void fast_inflater::_BuildDistance(const uint8_t* lengths)
{
	const auto& codes = kCodeTables;
	build_table(fDistance, kDistanceEntries, kDistanceBits, lengths, inflate::kDistanceSymbols,
	    [&](int s, uint32_t codeBits) -> uint32_t {
		    const uint32_t base = codes.distance_base[s];
		    if (base > 0xFFFF)
			    return entry_of(
			        static_cast<uint32_t>(s), codeBits, codes.distance_extra[s], kException);
		    return entry_of(base, codeBits, codes.distance_extra[s], 0);
	    });
}

// A distance from its entry and the bits saved before it.
inline uint32_t distance_of(uint32_t entry, uint64_t saved)
{
	const uint32_t value = entry >> kValueShift;
	const uint32_t base = entry & kException ? kCodeTables.distance_base[value] : value;
	return base + extra_of(entry, saved);
}

void fast_inflater::_Fixed()
{
	if (fFixedBuilt)
		return;
	uint8_t literal[inflate::kLiteralSymbols];
	uint8_t distance[inflate::kDistanceSymbols];
	inflate::fixed_lengths(literal, distance);
	_BuildLiteral(literal);
	_BuildDistance(distance);
	fFixedBuilt = true;
}

void fast_inflater::_Dynamic()
{
	fFixedBuilt = false;
	const int literals = static_cast<int>(_Bits(5)) + 257;
	const int distances = static_cast<int>(_Bits(fNarrowDistanceCount ? 5 : 6)) + 1;
	const int codeLengths = static_cast<int>(_Bits(4)) + 4;
	uint8_t lengths[inflate::kLiteralSymbols + 64] = {};
	for (int i = 0; i < codeLengths; ++i)
		lengths[inflate::kCodeLengthOrder[i]] = static_cast<uint8_t>(_Bits(3));
	_CheckEnd();
	if (distances > inflate::kDistanceSymbols)
		FailFast(inflate::kTooManyDistanceCodes);
	build_table(fCodeLength, 1 << kCodeLengthBits, kCodeLengthBits, lengths,
	    inflate::kCodeLengthSymbols, [](int s, uint32_t codeBits) -> uint32_t {
		    return entry_of(static_cast<uint32_t>(s), codeBits, 0, 0);
	    });

	const int total = literals + distances;
	std::fill(lengths, lengths + total, 0);
	// The bits are kept in locals here; a refill leaves enough for a code
	// (one level; one that maps to no symbol uses 15 bits) and its 7 extra.
	uint64_t bitbuf = fBitbuf;
	unsigned bitsleft = fBitsleft;
	auto take = [&](unsigned k) {
		const uint32_t value = static_cast<uint32_t>(bitbuf & ((uint64_t(1) << k) - 1));
		bitbuf >>= k;
		bitsleft -= k;
		return value;
	};
	auto checkEnd = [&] {
		if (fInvented * 8 > bitsleft)
			FailFast(inflate::kUnexpectedEnd);
	};
	int n = 0;
	while (n < total) {
		if (bitsleft < kInvalidLength + 7) {
			fBitbuf = bitbuf;
			fBitsleft = bitsleft;
			_Refill();
			bitbuf = fBitbuf;
			bitsleft = fBitsleft;
		}
		const uint32_t entry = fCodeLength[bitbuf & ((1u << kCodeLengthBits) - 1)];
		take(entry & kConsumedMask);
		checkEnd();
		if (entry & kInvalid)
			FailFast(inflate::kBadCodeword);
		const int symbol = static_cast<int>(entry >> kValueShift);
		if (symbol < 16) {
			lengths[n++] = static_cast<uint8_t>(symbol);
			continue;
		}
		uint8_t value = 0;
		int run;
		if (symbol == 16) {
			if (n == 0)
				FailFast(inflate::kRepeatWithoutLength);
			value = lengths[n - 1];
			run = 3 + static_cast<int>(take(2));
		} else if (symbol == 17) {
			run = 3 + static_cast<int>(take(3));
		} else {
			run = 11 + static_cast<int>(take(7));
		}
		checkEnd();
		run = std::min(run, total - n);
		std::fill(lengths + n, lengths + n + run, value);
		n += run;
	}
	fBitbuf = bitbuf;
	fBitsleft = bitsleft;

	uint8_t literal[inflate::kLiteralSymbols] = {};
	uint8_t distance[inflate::kDistanceSymbols] = {};
	std::copy(lengths, lengths + literals, literal);
	std::copy(lengths + literals, lengths + total, distance);
	_BuildLiteral(literal);
	_BuildDistance(distance);
}

void fast_inflater::_Huffman()
{
	for (;;) {
		if (fEnd - fIn >= kMargin) {
			if (_HuffmanFast())
				return;
			continue;
		}
		if (!fSourceDone) {
			_RefillChunk();
			if (fEnd - fIn >= kMargin)
				continue;
		}
		_HuffmanCareful();
		return;
	}
}

// The hot loop: true at the end of the block, false when fewer than kMargin
// bytes are left in the chunk.
bool fast_inflater::_HuffmanFast()
{
	const uint32_t* const literalTable = fLiteral;
	const uint32_t* const distanceTable = fDistance;
	const size_t windowSize = fWindow.history();
	const size_t longest = fWindow.longest();
	uint8_t* const base = fWindow.data();
	const uint8_t* const inLimit = fEnd - kMargin;

	const uint8_t* in = fIn;
	uint64_t bitbuf = fBitbuf;
	unsigned bitsleft = fBitsleft;
	uint8_t* out = base + fWindow.fFill;
	uint8_t* const outLimit = base + fWindow.capacity() - longest;

	auto save = [&] {
		fIn = in;
		fBitbuf = bitbuf;
		fBitsleft = bitsleft;
		fWindow.fFill = static_cast<size_t>(out - base);
	};
	auto refill = [&] {
		bitbuf |= load64(in) << bitsleft;
		in += (63 - bitsleft) >> 3;
		bitsleft |= 56;
	};
	// At most 38 bits go at once: masking with 63 is what the shift does
	// anyway, so it adds nothing to the decoding chain.
	auto consume = [&](uint32_t entry) {
		bitbuf >>= entry & 63;
		bitsleft -= entry & 63;
	};
	auto second = [&](const uint32_t* table, uint32_t entry) {
		return table[(entry >> kValueShift)
		    + (bitbuf & ((1u << ((entry >> kCodeShift) & 0xF)) - 1))];
	};
	constexpr uint64_t kLiteralMask = (1u << kLiteralBits) - 1;
	constexpr uint64_t kDistanceMask = (1u << kDistanceBits) - 1;

	for (;;) {
		if (in > inLimit) {
			save();
			return false;
		}
		if (out > outLimit) {
			save();
			fWindow.room(longest);
			out = base + fWindow.fFill;
		}
		refill();

		uint32_t entry = literalTable[bitbuf & kLiteralMask];
		// One or two literals per entry: both bytes are stored, the output
		// moves on by one or two (the room kept for a match covers the spare).
		auto literal = [&](uint32_t e) {
			consume(e);
			out[0] = static_cast<uint8_t>(e >> kValueShift);
			out[1] = static_cast<uint8_t>(e >> (kValueShift + 8));
			out += 1 + ((e >> 14) & 1);
		};
		// A refill leaves at least 56 bits and a first-level literal entry
		// takes at most kLiteralBits of them: five go without another.
		static_assert(5 * kLiteralBits <= 56);
		if (entry & kLiteral) {
			literal(entry);
			entry = literalTable[bitbuf & kLiteralMask];
			if (entry & kLiteral) {
				literal(entry);
				entry = literalTable[bitbuf & kLiteralMask];
				if (entry & kLiteral) {
					literal(entry);
					entry = literalTable[bitbuf & kLiteralMask];
					if (entry & kLiteral) {
						literal(entry);
						entry = literalTable[bitbuf & kLiteralMask];
						if (entry & kLiteral) {
							literal(entry);
							continue;
						}
					}
				}
			}
			// A long code and 16 extra bits may follow.
			if (bitsleft < 32)
				refill();
		}
		if (entry & kSubtable) {
			bitbuf >>= kLiteralBits;
			bitsleft -= kLiteralBits;
			entry = second(literalTable, entry);
		}
		uint64_t saved = bitbuf;
		if (entry & kLiteral) {
			literal(entry);
			continue;
		}
		consume(entry);
		if (entry & kException) {
			save();
			if (entry & kInvalid)
				FailFast(inflate::kBadCodeword);
			return true;
		}
		const size_t length = (entry >> kValueShift) + extra_of(entry, saved);

		if (bitsleft < kDistanceNeed)
			refill();
		entry = distanceTable[bitbuf & kDistanceMask];
		if (entry & kSubtable) {
			bitbuf >>= kDistanceBits;
			bitsleft -= kDistanceBits;
			entry = second(distanceTable, entry);
		}
		saved = bitbuf;
		consume(entry);
		size_t distance;
		if (entry & kException) [[unlikely]] {
			if (entry & kInvalid) {
				save();
				FailFast(inflate::kBadCodeword);
			}
			distance = distance_of(entry, saved);
		} else {
			distance = (entry >> kValueShift) + extra_of(entry, saved);
		}
		if (distance > static_cast<size_t>(out - base) || distance > windowSize) {
			save();
			FailFast(inflate::kDistanceTooFar);
		}

		const uint8_t* src = out - distance;
		uint8_t* const end = out + length;
		if (distance >= 8) {
			// Most matches are short: five words at once (the room kept for
			// the longest match covers them).
			copy8(out, src);
			copy8(out + 8, src + 8);
			copy8(out + 16, src + 16);
			copy8(out + 24, src + 24);
			copy8(out + 32, src + 32);
			if (length > 40) {
				out += 40;
				src += 40;
				do {
					copy8(out, src);
					out += 8;
					src += 8;
				} while (out < end);
			}
		} else if (distance == 1) {
			const uint64_t pattern = src[0] * 0x0101010101010101ull;
			do {
				std::memcpy(out, &pattern, 8);
				out += 8;
			} while (out < end);
		} else {
			// A short period: bytes up to a multiple of it of at least eight,
			// then words copied from that far back.
			const size_t step = (8 + distance - 1) / distance * distance;
			size_t i = 0;
			for (; i < step && i < length; ++i)
				out[i] = src[i];
			for (; i < length; i += 8)
				copy8(out + i, out + i - step);
		}
		out = end;
	}
}

// The end of a block near the end of the source, one code at a time.
void fast_inflater::_HuffmanCareful()
{
	const size_t windowSize = fWindow.history();
	for (;;) {
		uint64_t saved;
		uint32_t entry = _Decode(fLiteral, kLiteralBits, saved);
		if (entry & kLiteral) {
			fWindow.room(1);
			fWindow.data()[fWindow.fFill++] = static_cast<uint8_t>(entry >> kValueShift);
			continue;
		}
		if (entry & kException)
			return;
		const uint32_t length = (entry >> kValueShift) + extra_of(entry, saved);
		entry = _Decode(fDistance, kDistanceBits, saved);
		const uint32_t distance = distance_of(entry, saved);
		if (distance > fWindow.fFill || distance > windowSize)
			FailFast(inflate::kDistanceTooFar);
		fWindow.room(length);
		uint8_t* out = fWindow.data() + fWindow.fFill;
		for (uint32_t i = 0; i < length; ++i)
			out[i] = out[static_cast<ptrdiff_t>(i) - static_cast<ptrdiff_t>(distance)];
		fWindow.fFill += length;
	}
}

// Gives back the whole bytes read ahead: the unread part of the chunk, and in
// front of it the whole bytes still in the bit buffer (invented ones excepted).
void fast_inflater::_GiveBack()
{
	_Consume(fBitsleft % 8);
	const unsigned whole = fBitsleft / 8;
	const unsigned real = whole - static_cast<unsigned>(std::min<uint64_t>(fInvented, whole));
	if (fEnd > fIn)
		fSource->unread(fIn, static_cast<size_t>(fEnd - fIn));
	uint8_t bytes[8];
	for (unsigned i = 0; i < real; ++i)
		bytes[i] = static_cast<uint8_t>(fBitbuf >> (8 * i));
	if (real > 0)
		fSource->unread(bytes, real);
	fIn = fEnd;
	fBitbuf = 0;
	fBitsleft = 0;
}

void fast_inflater::run()
{
	for (;;) {
		const bool final = _Bits(1) == 1;
		const uint32_t type = _Bits(2);
		if (type == 0) {
			_Stored();
		} else if (type == 1) {
			_Fixed();
			_Huffman();
		} else if (type == 2) {
			_Dynamic();
			_Huffman();
		} else {
			_CheckEnd();
			FailFast(inflate::kBadBlockType);
		}
		if (final)
			break;
	}
	fWindow.emit();
	_GiveBack();
}

} // namespace

void decompressor::_ProcessFast()
{
	auto inflater
	    = std::make_unique<fast_inflater>(fSource, *fWindow, fDeflate64, fNarrowDistanceCount);
	inflater->run();
}

} // namespace deflate
