#include "archive/pk/shrink_decoder.h"

#include "archive/basic/exception.h"
#include "archive/nio/bit_input.h"
#include "archive/nio/buffered_input.h"
#include "archive/nio/buffered_output.h"
#include "archive/nio/limited_input.h"

namespace pk {

namespace {

constexpr size_t kBuffer = 4096;
constexpr uint16_t kFree = 0xFFFF;
constexpr uint32_t kControl = 256;
constexpr uint32_t kFirstFree = 257;
constexpr int kFirstCodeSize = 9;
constexpr int kLastCodeSize = 13;

[[noreturn]] void EndsEarly()
{
	throw basic::algorithm_exception("legacy zip data ends early");
}

} // namespace

shrink_decoder::shrink_decoder(
    nio::input* source, nio::output* target, uint64_t compressedSize, uint64_t uncompressedSize)
    : nio::transform(source, target)
    , fCompressedSize(compressedSize)
    , fUncompressedSize(uncompressedSize)
    , fParent(new uint16_t[kCodes])
    , fSuffix(new uint8_t[kCodes])
    , fStack(new uint8_t[kCodes])
{
}

shrink_decoder::~shrink_decoder() = default;

// Frees every code from 257 below the next free one that is no other such
// code's parent (the leaves); the next free code is then the lowest free one.
void shrink_decoder::_PartialClear()
{
	bool parent[kCodes] = {};
	for (uint32_t c = kFirstFree; c < fNextFree; ++c)
		if (fParent[c] != kFree && fParent[c] >= kFirstFree)
			parent[fParent[c]] = true;
	for (uint32_t c = kFirstFree; c < fNextFree; ++c)
		if (!parent[c])
			fParent[c] = kFree;
	fNextFree = kFirstFree;
	while (fNextFree < kCodes && fParent[fNextFree] != kFree)
		++fNextFree;
}

void shrink_decoder::process()
{
	nio::buffered_input buffer(fSource, kBuffer);
	nio::limited_input limit(&buffer, fCompressedSize);
	nio::bit_input<1, 1, 1> bits(&limit);
	nio::buffered_output out(fTarget, kBuffer);
	buffer.open();
	limit.open();
	bits.open();
	out.open();

	for (int c = 0; c < kCodes; ++c)
		fParent[c] = kFree;
	for (int c = 0; c < 256; ++c) {
		fParent[c] = 0;
		fSuffix[c] = static_cast<uint8_t>(c);
	}
	fNextFree = kFirstFree;

	uint64_t left = fUncompressedSize;
	if (left > 0) {
		int codeSize = kFirstCodeSize;
		const int32_t first = bits.get_bits(codeSize);
		if (first < 0)
			throw basic::algorithm_exception("end of channel reading the first shrink code");
		if (first >= static_cast<int32_t>(kControl))
			throw basic::algorithm_exception("bad shrink code");
		out.put(static_cast<uint8_t>(first));
		--left;
		uint32_t previous = static_cast<uint32_t>(first);
		uint8_t previousFirst = static_cast<uint8_t>(first);

		while (left > 0) {
			int32_t code = bits.get_bits(codeSize);
			while (code == static_cast<int32_t>(kControl)) {
				const int32_t control = bits.get_bits(codeSize);
				if (control == 1) {
					if (++codeSize > kLastCodeSize)
						throw basic::algorithm_exception("bad shrink code");
				} else if (control == 2) {
					_PartialClear();
				} else if (control < 0) {
					EndsEarly();
				}
				code = bits.get_bits(codeSize);
			}
			if (code < 0)
				EndsEarly();

			// Push the string backwards; a free code is the previous string
			// plus its own first byte.
			size_t depth = 0;
			auto push = [&](uint8_t byte) {
				if (depth == kCodes)
					throw basic::algorithm_exception("bad shrink code");
				fStack[depth++] = byte;
			};
			uint32_t c = static_cast<uint32_t>(code);
			if (fParent[c] == kFree) {
				push(previousFirst);
				c = previous;
			}
			while (c > kControl) {
				if (fParent[c] == kFree) {
					push(previousFirst);
					c = previous;
					continue;
				}
				push(fSuffix[c]);
				c = fParent[c];
			}
			if (c == kControl)
				throw basic::algorithm_exception("bad shrink code");
			push(static_cast<uint8_t>(c));
			const uint8_t firstByte = static_cast<uint8_t>(c);

			while (depth > 0 && left > 0) {
				out.put(fStack[--depth]);
				--left;
			}

			if (fNextFree < kCodes) {
				fParent[fNextFree] = static_cast<uint16_t>(previous);
				fSuffix[fNextFree] = firstByte;
				while (++fNextFree < kCodes && fParent[fNextFree] != kFree) { }
			}
			previous = static_cast<uint32_t>(code);
			previousFirst = firstByte;
		}
	}
	bits.close();
	limit.close();
	buffer.close();
	out.close();
}

} // namespace pk
