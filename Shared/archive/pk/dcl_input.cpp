#include "archive/pk/dcl_input.h"

#include "archive/basic/exception.h"
#include "archive/pk/history_window.h"
#include "archive/pk/inverted_code_table.h"

namespace pk {

namespace {

constexpr size_t kDclBuffer = 65536;
constexpr size_t kDclWindow = 4096;
constexpr size_t kDclLongest = 518;
constexpr uint32_t kEndMarker = 519;

// The format's fixed codes, as runs: (count - 1) << 4 | length.
constexpr uint8_t kLiteralLengths[]
    = {11, 124, 8, 7, 28, 7, 188, 13, 76, 4, 10, 8, 12, 10, 12, 10, 8, 23, 8, 9, 7, 6, 7, 8, 7, 6,
        55, 8, 23, 24, 12, 11, 7, 9, 11, 12, 6, 7, 22, 5, 7, 24, 6, 11, 9, 6, 7, 22, 7, 11, 38, 7,
        9, 8, 25, 11, 8, 11, 9, 12, 8, 12, 5, 38, 5, 38, 5, 11, 7, 5, 6, 21, 6, 10, 53, 8, 7, 24,
        10, 27, 44, 253, 253, 253, 252, 252, 252, 13, 12, 45, 12, 45, 12, 61, 12, 45, 44, 173};
constexpr uint8_t kLengthLengths[] = {2, 35, 36, 53, 38, 23};
constexpr uint8_t kDistanceLengths[] = {2, 20, 53, 230, 247, 151, 248};
// Copy lengths: base and extra bits per length code.
constexpr uint16_t kLengthBase[16] = {3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
constexpr uint8_t kLengthExtra[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

std::unique_ptr<inverted_code_table> Table(const uint8_t* runs, size_t n)
{
	uint8_t lengths[256];
	int symbols = 0;
	for (size_t i = 0; i < n; ++i)
		for (int k = (runs[i] >> 4) + 1; k > 0; --k)
			lengths[symbols++] = runs[i] & 15;
	auto table = std::make_unique<inverted_code_table>();
	const auto built = table->build(lengths, symbols);
	(void)built;
	return table;
}

[[noreturn]] void DclEndsEarly()
{
	throw basic::algorithm_exception("legacy zip data ends early");
}

} // namespace

dcl_input::dcl_input(nio::input* source)
    : nio::filter_input(source)
    , fBuffer(source, kDclBuffer)
    , fBits(&fBuffer)
    , fWindow(std::make_unique<history_window>(kDclWindow))
{
}

dcl_input::~dcl_input() = default;

void dcl_input::open()
{
	fBuffer.open();
	fBits.open();
	fOpen = true;
	const int32_t literals = fBits.get_bits(8);
	if (literals != 0 && literals != 1)
		throw basic::algorithm_exception("bad dcl literal flag byte");
	const int32_t dictionary = fBits.get_bits(8);
	if (dictionary < 4 || dictionary > 6)
		throw basic::algorithm_exception("bad dcl window size flag byte");
	fCodedLiterals = literals == 1;
	fDictionaryBits = dictionary;
	if (fCodedLiterals)
		fLiterals = Table(kLiteralLengths, sizeof(kLiteralLengths));
	fLengths = Table(kLengthLengths, sizeof(kLengthLengths));
	fDistances = Table(kDistanceLengths, sizeof(kDistanceLengths));
}

void dcl_input::close()
{
	if (fClosed)
		return;
	fClosed = true;
	if (fOpen) {
		// Bytes read ahead go back to the source.
		fBits.close();
		fBuffer.close();
	}
	fOpen = false;
}

uint32_t dcl_input::_Bits(int n)
{
	const int32_t v = fBits.get_bits(n);
	if (v < 0)
		DclEndsEarly();
	return static_cast<uint32_t>(v);
}

int dcl_input::_Symbol(const inverted_code_table& table)
{
	const bool whole = fBits.need(16);
	const int available = fBits.count();
	int length = 0;
	const int symbol = table.decode(fBits.peek_code(16), length);
	// The fixed codes are complete, so only missing bits stop a code.
	if (symbol < 0 || (!whole && length > available))
		DclEndsEarly();
	fBits.skip_bits(length);
	return symbol;
}

void dcl_input::_Decode()
{
	while (!fEnded && fWindow->room() >= kDclLongest) {
		if (!_Bits(1)) {
			fWindow->put(static_cast<uint8_t>(fCodedLiterals ? _Symbol(*fLiterals) : _Bits(8)));
			continue;
		}
		const int code = _Symbol(*fLengths);
		const uint32_t length = kLengthBase[code] + _Bits(kLengthExtra[code]);
		if (length == kEndMarker) {
			fEnded = true;
			break;
		}
		const int bits = length == 2 ? 2 : fDictionaryBits;
		const uint32_t distance
		    = (static_cast<uint32_t>(_Symbol(*fDistances)) << bits) + _Bits(bits) + 1;
		fWindow->copy(distance, length);
	}
}

size_t dcl_input::raw_read(void* destination, size_t n)
{
	if (!fOpen || n == 0)
		return 0;
	for (;;) {
		if (fWindow->waiting() > 0) {
			const size_t count = fWindow->serve(destination, n);
			fPosition += count;
			return count;
		}
		if (fEnded)
			return 0;
		_Decode();
	}
}

} // namespace pk
