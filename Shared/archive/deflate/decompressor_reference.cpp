// The plain inflate kernel, the one the fast kernel is tested against: bits
// come from a least-significant-first bit input that supplies zero bytes past
// the end of its source, each symbol is decoded from a 15-bit peek with the
// canonical tables (one look-up for codes of up to 8 bits, a search of the
// length limits for longer ones) and every byte is appended to the output
// window by itself.
//
// A stream that ends early shows as zero bits consumed past the end; the
// kernel fails as soon as a decoded value used one of them, so a truncated
// stream can never decode on forever.

#include "archive/deflate/decompressor.h"

#include <algorithm>
#include <memory>

#include "archive/basic/exception.h"
#include "archive/deflate/code_tables.h"
#include "archive/deflate/decompressor_p.h"
#include "archive/deflate/output_window.h"
#include "archive/nio/bit_input.h"
#include "archive/nio/huffman_table.h"

namespace deflate {

namespace {

using bits = nio::bit_input<1, 1, 0>;

struct tables {
	nio::huffman_table<inflate::kLiteralSymbols, 15> literal;
	nio::huffman_table<inflate::kDistanceSymbols, 15> distance;
	nio::huffman_table<inflate::kCodeLengthSymbols, 15> code_length;
};

[[noreturn]] void fail(const char* message)
{
	throw basic::algorithm_exception(message);
}

// Fails when a bit past the end of the source has been consumed: the invented
// zero bytes are the last ones read, so they are all still held until then.
void check_end(const bits& in)
{
	if (in.invented() * 8 > static_cast<uint64_t>(in.count()))
		fail(inflate::kUnexpectedEnd);
}

uint32_t read(bits& in, int n)
{
	return n == 0 ? 0 : static_cast<uint32_t>(in.get_bits(n));
}

// The symbol, or -1 for a codeword that maps to none.
template <class Table> int decode(bits& in, const Table& table)
{
	const uint32_t c = in.peek_code(15);
	const int length = table.length_of(c);
	in.skip_bits(length);
	return table.symbol_of(c, length);
}

void stored_block(bits& in, output_window& window)
{
	in.skip_bits(in.count() % 8);
	const uint32_t length = read(in, 16);
	const uint32_t complement = read(in, 16);
	// A source that ends between blocks shows here: the zero bits past its end
	// read as LEN 0 and NLEN 0.
	if (length != (~complement & 0xFFFF))
		fail(inflate::kSizeMismatch);
	check_end(in);
	window.room(length);
	uint8_t* out = window.data() + window.fFill;
	for (uint32_t i = 0; i < length; ++i)
		out[i] = static_cast<uint8_t>(in.get_bits(8));
	check_end(in);
	window.fFill += length;
}

void dynamic_tables(bits& in, tables& t, bool narrowDistanceCount)
{
	const int literals = static_cast<int>(read(in, 5)) + 257;
	const int distances = static_cast<int>(read(in, narrowDistanceCount ? 5 : 6)) + 1;
	const int codeLengths = static_cast<int>(read(in, 4)) + 4;
	uint8_t lengths[inflate::kLiteralSymbols + 64] = {};
	for (int i = 0; i < codeLengths; ++i)
		lengths[inflate::kCodeLengthOrder[i]] = static_cast<uint8_t>(read(in, 3));
	check_end(in);
	if (distances > inflate::kDistanceSymbols)
		fail(inflate::kTooManyDistanceCodes);
	t.code_length.build(lengths);

	const int total = literals + distances;
	std::fill(lengths, lengths + total, 0);
	int n = 0;
	while (n < total) {
		const int symbol = decode(in, t.code_length);
		check_end(in);
		if (symbol < 0)
			fail(inflate::kBadCodeword);
		if (symbol < 16) {
			lengths[n++] = static_cast<uint8_t>(symbol);
			continue;
		}
		uint8_t value = 0;
		int run;
		if (symbol == 16) {
			if (n == 0)
				fail(inflate::kRepeatWithoutLength);
			value = lengths[n - 1];
			run = 3 + static_cast<int>(read(in, 2));
		} else if (symbol == 17) {
			run = 3 + static_cast<int>(read(in, 3));
		} else {
			run = 11 + static_cast<int>(read(in, 7));
		}
		check_end(in);
		// A run past the end of the lengths is cut there.
		run = std::min(run, total - n);
		std::fill(lengths + n, lengths + n + run, value);
		n += run;
	}

	uint8_t literal[inflate::kLiteralSymbols] = {};
	uint8_t distance[inflate::kDistanceSymbols] = {};
	std::copy(lengths, lengths + literals, literal);
	std::copy(lengths + literals, lengths + total, distance);
	t.literal.build(literal);
	t.distance.build(distance);
}

void huffman_block(bits& in, const tables& t, output_window& window, bool deflate64)
{
	const auto& codes = kCodeTables;
	const size_t windowSize = window.history();
	for (;;) {
		const int symbol = decode(in, t.literal);
		check_end(in);
		if (symbol < 0)
			fail(inflate::kBadCodeword);
		if (symbol < 256) {
			window.room(1);
			window.data()[window.fFill++] = static_cast<uint8_t>(symbol);
			continue;
		}
		if (symbol == 256)
			return;

		uint32_t length;
		if (symbol == 285 && deflate64)
			length = 3 + read(in, 16);
		else if (symbol > 285)
			length = 3;
		else
			length = codes.length_base[symbol - 257] + read(in, codes.length_extra[symbol - 257]);
		check_end(in);

		const int code = decode(in, t.distance);
		check_end(in);
		if (code < 0)
			fail(inflate::kBadCodeword);
		const uint32_t distance = codes.distance_base[code] + read(in, codes.distance_extra[code]);
		check_end(in);
		if (distance > window.fFill || distance > windowSize)
			fail(inflate::kDistanceTooFar);

		window.room(length);
		uint8_t* out = window.data() + window.fFill;
		for (uint32_t i = 0; i < length; ++i)
			out[i] = out[static_cast<ptrdiff_t>(i) - static_cast<ptrdiff_t>(distance)];
		window.fFill += length;
	}
}

} // namespace

void decompressor::_ProcessReference()
{
	bits in(fSource);
	auto t = std::make_unique<tables>();
	in.open();
	for (;;) {
		const bool final = read(in, 1) == 1;
		const uint32_t type = read(in, 2);
		if (type == 0) {
			stored_block(in, *fWindow);
		} else if (type == 1) {
			uint8_t literal[inflate::kLiteralSymbols];
			uint8_t distance[inflate::kDistanceSymbols];
			inflate::fixed_lengths(literal, distance);
			t->literal.build(literal);
			t->distance.build(distance);
			huffman_block(in, *t, *fWindow, fDeflate64);
		} else if (type == 2) {
			dynamic_tables(in, *t, fNarrowDistanceCount);
			huffman_block(in, *t, *fWindow, fDeflate64);
		} else {
			check_end(in);
			fail(inflate::kBadBlockType);
		}
		if (final)
			break;
	}
	fWindow->emit();
	in.close();
}

} // namespace deflate
