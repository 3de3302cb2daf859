#include "archive/deflate/compressor.h"

#include <algorithm>
#include <type_traits>

#include "archive/basic/exception.h"
#include "archive/deflate/code_builder.h"
#include "archive/deflate/code_tables.h"
#include "archive/deflate/new_input.h"
#include "archive/deflate/old_input.h"
#include "archive/nio/bit_output.h"
#include "archive/nio/buffered_output.h"

namespace deflate {

namespace {

// Output goes through a buffer of this size.
constexpr size_t kOutputBuffer = 4096;
// Nice lengths of the optimal parse, levels 10 to 15.
constexpr uint32_t kNice[6] = {64, 96, 128, 160, 192, 256};
// The literal/length alphabet the encoder uses: literals, end of block, 29 lengths.
constexpr int kLiteralSymbols = 286;
constexpr int kDistanceSymbols = 50;
constexpr int kCodeLengthSymbols = 19;
constexpr uint8_t kCodeLengthExtra[3] = {2, 3, 7};
constexpr uint8_t kCodeLengthOrder[kCodeLengthSymbols]
    = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
// A stored block's length field is 16 bits.
constexpr uint64_t kLongestStored = 65535;

// Walks code lengths as they are sent, run-length coded: emit receives each
// code-length symbol with its extra value and extra-bit count.
template <class Emit> void walk_lengths(const uint8_t* lengths, int n, Emit emit)
{
	int previous = -1;
	int next = lengths[0];
	int run = 0;
	int longestRun = next == 0 ? 138 : 7;
	int shortestRun = next == 0 ? 3 : 4;
	for (int i = 0; i < n; ++i) {
		const int length = next;
		next = i + 1 < n ? lengths[i + 1] : -1;
		if (++run < longestRun && length == next)
			continue;
		if (run < shortestRun) {
			for (int k = 0; k < run; ++k)
				emit(length, 0, 0);
		} else if (length != 0) {
			if (length != previous) {
				emit(length, 0, 0);
				--run;
			}
			emit(16, run - 3, 2);
		} else if (run <= 10) {
			emit(17, run - 3, 3);
		} else {
			emit(18, run - 11, 7);
		}
		run = 0;
		previous = length;
		if (next == 0) {
			longestRun = 138;
			shortestRun = 3;
		} else if (length == next) {
			longestRun = 6;
			shortestRun = 3;
		} else {
			longestRun = 7;
			shortestRun = 4;
		}
	}
}

} // namespace

compressor::compressor(nio::input* source, nio::output* target, int extent, int level)
    : nio::transform(source, target)
    , fExtent(std::clamp(extent == -1 ? 15 : extent, 10, 25))
    , fLevel(level == -1 ? 6 : std::clamp(level, 1, 15))
    , fSymbols(std::make_unique<symbol[]>(kSymbols))
    , fLiteral(std::make_unique<code_builder>(kLiteralSymbols, kCodeTables.length_extra, 257, 15))
    , fCodeLength(std::make_unique<code_builder>(kCodeLengthSymbols, kCodeLengthExtra, 16, 7))
{
}

compressor::~compressor() = default;

void compressor::process()
{
	if (fExtent != 15 && fExtent != 16)
		throw basic::algorithm_exception("deflate extent is outside zip range");
	fBuffered = std::make_unique<nio::buffered_output>(fTarget, kOutputBuffer);
	fBuffered->open();
	fBits = std::make_unique<nio::bit_output<1>>(fBuffered.get());
	fBits->open();
	fWindow = 1u << fExtent;
	fDistance = std::make_unique<code_builder>(kDistanceSymbols, kCodeTables.distance_extra, 0, 15);
	fBlockBytes = 0;
	// deflate64 gives length symbol 285 16 extra bits: its matches stop at 257.
	fLongest = fExtent == 16 ? 257 : 258;
	fLiteral->clear();
	fCount = 0;

	if (fLevel <= 9) {
		auto source = std::make_unique<old_input>(fSource, fWindow, fLongest);
		old_input& matches = *source;
		fMatches = std::move(source);
		matches.set_level(fLevel);
		matches.reset();
		_Run(matches);
	} else {
		const uint32_t nice = kNice[fLevel - 10];
		auto source = std::make_unique<new_input>(fSource, fWindow, nice, fLongest - nice);
		new_input& matches = *source;
		fMatches = std::move(source);
		matches.set_level(fLevel);
		matches.reset();
		_Run(matches);
	}

	fBits->flush();
	fBuffered->close();
}

// The parse loop, for each match source's own class so that its calls are direct.
template <class Source> void compressor::_Run(Source& source)
{
	const auto& codes = kCodeTables;
	for (;;) {
		const bool end = source.at_end();
		bool endBlock = end || fCount == kSymbols;
		if constexpr (std::is_same_v<Source, new_input>)
			endBlock = endBlock || (fBlockBytes >= 65535 - fLongest && !source.pending());
		if (endBlock) {
			fBits->put_bits(end ? 1 : 0, 1);
			_EndBlock(source);
			fBlockBytes = 0;
			if (end)
				return;
		}
		uint32_t distance = 0;
		const uint32_t length = source.next(distance);
		if (length < 3) {
			const uint8_t byte = *source.bytes_at(-1);
			fSymbols[fCount++] = {0, 0, byte};
			fLiteral->count(byte);
			fBlockBytes += 1;
		} else {
			fSymbols[fCount++] = {distance, 1, static_cast<uint8_t>(length - 3)};
			fLiteral->count(257 + codes.length_code[length - 3]);
			fDistance->count(codes.distance_code(distance));
			fBlockBytes += length;
		}
	}
}

void compressor::_EndBlock(match_input& source)
{
	fLiteral->count(256);
	fLiteral->build();
	const uint8_t* literal = fLiteral->lengths();
	int literals = kLiteralSymbols;
	while (literals > 257 && literal[literals - 1] == 0)
		--literals;

	fDistance->build();
	const uint8_t* distance = fDistance->lengths();
	int distances = kDistanceSymbols;
	while (distances > 1 && distance[distances - 1] == 0)
		--distances;

	fCodeLength->clear();
	auto countSymbol = [&](int symbol, int, int) { fCodeLength->count(symbol); };
	walk_lengths(literal, literals, countSymbol);
	walk_lengths(distance, distances, countSymbol);
	fCodeLength->build();
	int codeLengths = kCodeLengthSymbols;
	while (codeLengths > 4 && fCodeLength->length(kCodeLengthOrder[codeLengths - 1]) == 0)
		--codeLengths;

	const uint64_t dynamicBits = 14 + 3 * uint64_t(codeLengths) + fLiteral->estimate()
	    + fDistance->estimate() + fCodeLength->estimate();
	const uint64_t storedBits = 8 * fBlockBytes + 32;
	// A stored block copies its bytes back out of the match source's window:
	// only when they are all still there, and no more than its length field holds.
	const bool storable = fBlockBytes <= fWindow && fBlockBytes <= kLongestStored
	    && fBlockBytes <= source.history();

	nio::bit_output<1>& bits = *fBits;
	if (dynamicBits < storedBits || !storable) {
		bits.put_bits(2, 2);
		bits.put_bits(static_cast<uint32_t>(literals - 257), 5);
		bits.put_bits(static_cast<uint32_t>(distances - 1), 5);
		bits.put_bits(static_cast<uint32_t>(codeLengths - 4), 4);
		for (int i = 0; i < codeLengths; ++i)
			bits.put_bits(fCodeLength->length(kCodeLengthOrder[i]), 3);
		auto sendSymbol = [&](int symbol, int value, int extra) {
			bits.put_code(*fCodeLength, symbol);
			if (extra > 0)
				bits.put_bits(static_cast<uint32_t>(value), extra);
		};
		walk_lengths(literal, literals, sendSymbol);
		walk_lengths(distance, distances, sendSymbol);
		_SendSymbols();
		bits.put_code(*fLiteral, 256);
	} else {
		const uint32_t length = static_cast<uint32_t>(fBlockBytes);
		bits.put_bits(0, 2);
		bits.flush();
		bits.put_bits(length, 16);
		bits.put_bits(~length & 0xFFFF, 16);
		bits.flush();
		fBuffered->write(source.bytes_at(-static_cast<int64_t>(fBlockBytes)), length);
	}

	source.set_literal_lengths(literal);
	source.set_distance_lengths(distance);
	fLiteral->clear();
	fDistance->clear();
	fCount = 0;
}

void compressor::_SendSymbols()
{
	const auto& codes = kCodeTables;
	nio::bit_output<1>& bits = *fBits;
	const code_builder& literal = *fLiteral;
	const code_builder& distance = *fDistance;
	for (uint32_t i = 0; i < fCount; ++i) {
		const symbol s = fSymbols[i];
		if (!s.match) {
			bits.put_code(literal, s.value);
			continue;
		}
		// Each code goes out with its extra bits in one field (at most 15 + 5
		// and 15 + 13 bits).
		const int lengthCode = codes.length_code[s.value];
		const uint32_t lengthBits = literal.length(257 + lengthCode);
		const uint32_t lengthExtra = s.value - (codes.length_base[lengthCode] - 3);
		bits.put_bits(literal.code(257 + lengthCode) | lengthExtra << lengthBits,
		    static_cast<int>(lengthBits + codes.length_extra[lengthCode]));
		const int distanceCode = codes.distance_code(s.distance);
		const uint32_t distanceBits = distance.length(distanceCode);
		const uint32_t distanceExtra = s.distance - (codes.distance_base[distanceCode] - 1);
		bits.put_bits(distance.code(distanceCode) | distanceExtra << distanceBits,
		    static_cast<int>(distanceBits + codes.distance_extra[distanceCode]));
	}
}

} // namespace deflate
