#pragma once

#include <cstdint>

#include "archive/nio/filter_input.h"

namespace range {

// The decoder of range::encoder<BottomBits, 1>. Bytes it needs past the end
// of its source read as zero and are counted (missing()): a complete stream
// never needs one.
template <int BottomBits> class decoder : public nio::filter_input {
public:
	static constexpr uint32_t kTop = uint32_t(1) << 24;
	static constexpr uint32_t kBottom = uint32_t(1) << BottomBits;

	explicit decoder(nio::input* source = nullptr)
	    : nio::filter_input(source)
	{
	}

	// Takes the first four code bytes.
	void open() override
	{
		fLow = 0;
		fRange = 0xFFFFFFFF;
		fCode = 0;
		for (int i = 0; i < 4; ++i)
			fCode = (fCode << 8) | _Next();
	}

	// Where the code lies in [0, total); scales range for decode().
	uint32_t threshold(uint32_t total) { return fCode / (fRange /= total); }
	// The same for a binary split of 2^bits.
	uint32_t threshold_bits(int bits) { return fCode / (fRange >>= bits); }

	// Removes the symbol [start, start + size) found with a threshold call.
	void decode(uint32_t start, uint32_t size)
	{
		start *= fRange;
		fLow += start;
		fCode -= start;
		fRange *= size;
		for (;;) {
			if ((fLow ^ (fLow + fRange)) >= kTop) {
				if (fRange >= kBottom)
					return;
				fRange = (0 - fLow) & (kBottom - 1);
			}
			fCode = (fCode << 8) | _Next();
			fRange <<= 8;
			fLow <<= 8;
		}
	}

	uint64_t missing() const noexcept { return fMissing; }

private:
	uint32_t _Next()
	{
		const int byte = fSource->get();
		if (byte >= 0)
			return static_cast<uint32_t>(byte);
		++fMissing;
		return 0;
	}

	uint32_t fLow = 0;
	uint32_t fRange = 0xFFFFFFFF;
	uint32_t fCode = 0;
	uint64_t fMissing = 0;
};

} // namespace range
