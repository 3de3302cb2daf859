#include "archive/pk/reduce_input.h"

#include "archive/basic/exception.h"
#include "archive/pk/history_window.h"

namespace pk {

namespace {

constexpr size_t kWindow = 16384;
constexpr uint8_t kEscape = 144;
// The longest emission: a length of 0x7F + 255, plus 3.
constexpr size_t kLongest = 0x7F + 255 + 3;

// Bits of an index into a follower set of n bytes.
int IndexBits(int n)
{
	return n <= 2 ? 1 : n <= 4 ? 2 : n <= 8 ? 3 : n <= 16 ? 4 : n <= 32 ? 5 : 6;
}

} // namespace

reduce_input::reduce_input(nio::input* source, int factor, uint64_t uncompressedSize)
    : nio::filter_input(source)
    , fBits(source)
    , fWindow(std::make_unique<history_window>(kWindow))
    , fFactor(factor)
    , fLeft(uncompressedSize)
{
}

reduce_input::~reduce_input() = default;

void reduce_input::open()
{
	fBits.open();
	fOpen = true;
	fEnded = fLeft == 0;
	if (fEnded)
		return;
	// Follower sets from the last byte value 255 down to 0.
	for (int b = 255; b >= 0; --b) {
		const int32_t n = fBits.get_bits(6);
		if (n < 0)
			throw basic::algorithm_exception("legacy zip data ends early");
		fFollowerCount[b] = static_cast<uint8_t>(n);
		for (int i = 0; i < n; ++i) {
			const int32_t v = fBits.get_bits(8);
			if (v < 0)
				throw basic::algorithm_exception("legacy zip data ends early");
			fFollowers[b][i] = static_cast<uint8_t>(v);
		}
	}
}

void reduce_input::close()
{
	if (!fOpen)
		return;
	fOpen = false;
	fBits.close();
}

int reduce_input::_NextByte()
{
	const int n = fFollowerCount[fLast];
	int32_t v;
	if (n == 0 || fBits.get_bits(1) == 1) {
		v = fBits.get_bits(8);
	} else {
		const int32_t index = fBits.get_bits(IndexBits(n));
		v = index < 0 ? -1 : fFollowers[fLast][index];
	}
	if (v < 0)
		throw basic::algorithm_exception("legacy zip data ends early");
	fLast = static_cast<uint8_t>(v);
	return v;
}

void reduce_input::_Emit(uint8_t byte)
{
	fWindow->put(byte);
	if (--fLeft == 0)
		fEnded = true;
}

void reduce_input::_Decode()
{
	const uint32_t lengthMask = 0x7Fu >> (fFactor - 1);
	const int shift = 8 - fFactor;
	while (!fEnded && fWindow->room() >= kLongest) {
		const uint8_t c = static_cast<uint8_t>(_NextByte());
		switch (fState) {
		case 0:
			if (c == kEscape)
				fState = 1;
			else
				_Emit(c);
			break;
		case 1:
			if (c == 0) {
				_Emit(kEscape);
				fState = 0;
			} else {
				fCode = c;
				fLength = c & lengthMask;
				fState = fLength == lengthMask ? 2 : 3;
			}
			break;
		case 2:
			fLength += c;
			fState = 3;
			break;
		default: {
			const uint32_t distance = ((uint32_t(fCode) >> shift) * 256) + c + 1;
			const uint64_t length = fLength + 3;
			// A copy longer than what remains ends the data.
			const uint32_t take = static_cast<uint32_t>(length < fLeft ? length : fLeft);
			fWindow->copy(distance, take);
			fLeft -= take;
			fEnded = fLeft == 0;
			fState = 0;
			break;
		}
		}
	}
}

size_t reduce_input::raw_read(void* destination, size_t n)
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
