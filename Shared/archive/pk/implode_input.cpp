#include "archive/pk/implode_input.h"

#include "archive/basic/exception.h"
#include "archive/pk/history_window.h"
#include "archive/pk/inverted_code_table.h"

namespace pk {

namespace {

constexpr size_t kImplodeWindow = 8192;
// The longest copy: length code 63 plus 255, plus 3.
constexpr size_t kImplodeLongest = 63 + 255 + 3;
constexpr int kLengthSymbols = 64;
constexpr int kDistanceSymbols = 64;
constexpr int kLiteralSymbols = 256;

[[noreturn]] void ImplodeEndsEarly()
{
	throw basic::algorithm_exception("legacy zip data ends early");
}

} // namespace

implode_input::implode_input(
    nio::input* source, uint64_t uncompressedSize, bool literalTree, bool bigDictionary)
    : nio::filter_input(source)
    , fBits(source)
    , fWindow(std::make_unique<history_window>(kImplodeWindow))
    , fLeft(uncompressedSize)
    , fLiteralTree(literalTree)
    , fBigDictionary(bigDictionary)
{
}

implode_input::~implode_input() = default;

// Bits past the end of the source read as zeros; once one of them is used
// the data has ended early.
uint32_t implode_input::_Bits(int n)
{
	const uint32_t v = static_cast<uint32_t>(fBits.get_bits(n));
	if (fBits.invented() * 8 > static_cast<uint64_t>(fBits.count()))
		ImplodeEndsEarly();
	return v;
}

void implode_input::_ReadTree(inverted_code_table& table, int symbols, const char* badTree)
{
	// A byte n, then n + 1 bytes of (count - 1) << 4 | (length - 1).
	uint8_t lengths[kLiteralSymbols];
	const int records = static_cast<int>(_Bits(8)) + 1;
	int filled = 0;
	for (int r = 0; r < records; ++r) {
		const uint32_t record = _Bits(8);
		const int count = static_cast<int>(record >> 4) + 1;
		const uint8_t length = static_cast<uint8_t>((record & 15) + 1);
		if (filled + count > symbols)
			throw basic::algorithm_exception(badTree);
		for (int i = 0; i < count; ++i)
			lengths[filled++] = length;
	}
	if (filled != symbols)
		throw basic::algorithm_exception(badTree);
	switch (table.build(lengths, symbols)) {
	case inverted_code_table::status::ok:
		break;
	case inverted_code_table::status::too_many_short_codes:
		throw basic::algorithm_exception("bad input, too many Huffman codewords");
	case inverted_code_table::status::too_many_longest_codes:
		throw basic::algorithm_exception("short Huffman codeword set input");
	}
}

void implode_input::open()
{
	fBits.open();
	fOpen = true;
	fLengths = std::make_unique<inverted_code_table>();
	fDistances = std::make_unique<inverted_code_table>();
	if (fLiteralTree) {
		fLiterals = std::make_unique<inverted_code_table>();
		_ReadTree(*fLiterals, kLiteralSymbols, "bad implode literal tree");
	}
	_ReadTree(*fLengths, kLengthSymbols, "bad implode length tree");
	_ReadTree(*fDistances, kDistanceSymbols, "bad implode distance tree");
}

void implode_input::close()
{
	if (fClosed)
		return;
	fClosed = true;
	fOpen = false;
	fLiterals.reset();
	fLengths.reset();
	fDistances.reset();
}

int implode_input::_Symbol(const inverted_code_table& table, const char* badCode)
{
	int length = 0;
	const int symbol = table.decode(fBits.peek_code(16), length);
	if (symbol < 0)
		throw basic::algorithm_exception(badCode);
	fBits.skip_bits(length);
	if (fBits.invented() * 8 > static_cast<uint64_t>(fBits.count()))
		ImplodeEndsEarly();
	return symbol;
}

void implode_input::_Decode()
{
	const int lowBits = fBigDictionary ? 7 : 6;
	const uint32_t minimum = fLiteralTree ? 3 : 2;
	while (fLeft > 0 && fWindow->room() >= kImplodeLongest) {
		if (_Bits(1)) {
			const uint32_t literal = fLiteralTree
			    ? static_cast<uint32_t>(_Symbol(*fLiterals, "bad implode literal code"))
			    : _Bits(8);
			fWindow->put(static_cast<uint8_t>(literal));
			--fLeft;
			continue;
		}
		const uint32_t low = _Bits(lowBits);
		const uint32_t distance
		    = (static_cast<uint32_t>(_Symbol(*fDistances, "bad implode distance code")) << lowBits)
		    + low + 1;
		uint32_t length = static_cast<uint32_t>(_Symbol(*fLengths, "bad implode length code"));
		if (length == 63)
			length += _Bits(8);
		length += minimum;
		const uint32_t take = static_cast<uint32_t>(length < fLeft ? length : fLeft);
		fWindow->copy(distance, take);
		fLeft -= take;
	}
}

size_t implode_input::raw_read(void* destination, size_t n)
{
	if (!fOpen || n == 0)
		return 0;
	for (;;) {
		if (fWindow->waiting() > 0) {
			const size_t count = fWindow->serve(destination, n);
			fPosition += count;
			return count;
		}
		if (fLeft == 0)
			return 0;
		_Decode();
	}
}

} // namespace pk
