#pragma once

#include <cstdint>

#include "archive/nio/filter_output.h"

namespace range {

template <int BottomBits, int Carryless> class encoder;

// The carry-less range encoder of PPMd var.I (Subbotin's): low and range are
// 32-bit; a byte leaves while the top bytes of low and low + range agree, or,
// once range has fallen below 2^BottomBits, after range is cut to what keeps
// low + range below the next 2^BottomBits boundary. No carry ever reaches
// bytes already written. Writing through it as a plain output passes bytes on.
template <int BottomBits> class encoder<BottomBits, 1> : public nio::filter_output {
public:
	static constexpr uint32_t kTop = uint32_t(1) << 24;
	static constexpr uint32_t kBottom = uint32_t(1) << BottomBits;

	explicit encoder(nio::output* target = nullptr)
	    : nio::filter_output(target)
	{
	}

	void open() override
	{
		fLow = 0;
		fRange = 0xFFFFFFFF;
	}

	// Writes the four bytes of low, most significant first.
	void close() override
	{
		for (int i = 0; i < 4; ++i, fLow <<= 8)
			fTarget->put(static_cast<uint8_t>(fLow >> 24));
	}

	// The symbol [start, start + size) of total.
	void encode(uint32_t start, uint32_t size, uint32_t total)
	{
		fLow += start * (fRange /= total);
		fRange *= size;
		_Normalize();
	}

	// The first or second part of a binary split of 2^bits at size0.
	void encode_bit_0(uint32_t size0, int bits)
	{
		fRange = (fRange >> bits) * size0;
		_Normalize();
	}

	void encode_bit_1(uint32_t size0, int bits)
	{
		fLow += size0 * (fRange >>= bits);
		fRange *= (uint32_t(1) << bits) - size0;
		_Normalize();
	}

private:
	void _Normalize()
	{
		for (;;) {
			if ((fLow ^ (fLow + fRange)) >= kTop) {
				if (fRange >= kBottom)
					return;
				fRange = (0 - fLow) & (kBottom - 1);
			}
			fTarget->put(static_cast<uint8_t>(fLow >> 24));
			fRange <<= 8;
			fLow <<= 8;
		}
	}

	uint32_t fLow = 0;
	uint32_t fRange = 0xFFFFFFFF;
};

} // namespace range
